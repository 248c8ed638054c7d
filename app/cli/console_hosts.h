#pragma once

#include "cli/console_progress.h"
#include "cli/convert_options.h"
#include "core/run/extraction_run.h"
#include "core/run/generation_run.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace fw::cli {

// A message of the question dialog as console text: its lines are centred with blanks and
// broken with \r.
std::string ConsoleText(std::string message);

// The extraction window's side of the run, on a terminal: the progress in percent.
class ConsoleExtractionUi final : public run::ExtractionUi {
public:
    ConsoleExtractionUi(std::ostream& err, bool quiet) : m_line(err, quiet) {}
    void setProgressMaximum(std::int64_t maximum) override { m_maximum = maximum; }
    void setProgressPosition(std::int64_t position) override;
    void pumpEvents() override {}
    // Ends the redrawn line before the caller prints again.
    void endLine() { m_line.end(); }

private:
    ProgressLine m_line;
    std::int64_t m_maximum = 0;
    std::int64_t m_lastStep = -1;
};

// The output window's side of the run, on a terminal: the stage on the progress line, no pauses,
// no folder to open, overwrite questions answered by the policy or by the user on standard
// input, and an interrupt in place of the close button.
class ConsoleGenerationUi final : public run::GenerationUi {
public:
    ConsoleGenerationUi(std::istream& in, std::ostream& err, bool quiet, OverwritePolicy policy, std::string delay);
    // The stage tells the progress; the gauge has nothing to add on a terminal.
    void setGaugeRange(int, int) override {}
    void setGaugeValue(int) override {}
    void showStage(run::Stage stage, int current, int total) override;
    // Ends the redrawn line before the caller prints again.
    void endLine() { m_line.end(); }
    // From now on pumpEvents asks `run` to stop once `interrupted` says so.
    void stopOn(std::function<bool()> interrupted, run::GenerationRun& run)
    {
        m_interrupted = std::move(interrupted);
        m_run = &run;
    }
    void pumpEvents() override
    {
        if (m_run && m_interrupted && m_interrupted())
            m_run->CancelRequested = true;
    }
    void reportStopped(const std::string& message) override;
    bool stopReported() const { return m_stopReported; }
    // The window pauses to repaint; a terminal needs no time, only the look at an interrupt.
    void pause(int) override { pumpEvents(); }
    void notice(const std::string& message) override;
    void reportError(const std::string& message) override;
    run::AskAnswer askOverwrite(const std::string& message, const std::string& fullName) override;
    bool askClosing(const std::string&) override { return false; } // the paths are printed instead
    void openFolder(const std::string&) override {}
    std::string delayText() override { return m_delay; }
    void setDelayText(const std::string& text) override { m_delay = text; }
    void outputNamed(const std::string&) override {}
    void setWindowEnabled(bool) override {}

private:
    std::istream& m_in;
    std::ostream& m_err;
    ProgressLine m_line;
    OverwritePolicy m_policy;
    std::string m_delay;
    std::function<bool()> m_interrupted;
    run::GenerationRun* m_run = nullptr;
    bool m_stopReported = false;
    std::optional<run::Stage> m_stage; // the stage and step the progress line shows
    int m_step = -1;
};

} // namespace fw::cli
