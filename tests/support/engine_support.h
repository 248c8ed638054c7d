#pragma once

#include "core/base/dib.h"
#include "core/run/generation_run.h"
#include "core/run/extraction_run.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw::enginetest {

// The output window's side of the run, scripted: answers come from queues and every call is
// recorded.
class ScriptedUi : public run::GenerationUi {
public:
    void setGaugeRange(int, int maximum) override { gaugeMaximum = maximum; }
    void setGaugeValue(int value) override
    {
        gaugeValue = value;
        if (onGauge)
            onGauge(value);
    }
    void showStage(run::Stage stage, int current, int total) override
    {
        stages.push_back({stage, current, total, pumps});
        if (onStage)
            onStage(stages.back());
    }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    // The window processes events while it waits.
    void pause(int ms) override
    {
        pausedMs += ms;
        pumpEvents();
    }
    void notice(const std::string& message) override { notices.push_back(message); }
    void reportError(const std::string& message) override { errors.push_back(message); }
    void reportStopped(const std::string& message) override { stopped.push_back(message); }
    run::AskAnswer askOverwrite(const std::string& message, const std::string&) override
    {
        questions.push_back(message);
        if (answers.empty())
            return run::AskAnswer::Cancel;
        const run::AskAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool askClosing(const std::string& message) override
    {
        closing.push_back(message);
        return openFolderAnswer;
    }
    void openFolder(const std::string& folder) override { opened.push_back(folder); }
    std::string delayText() override
    {
        if (!delays.empty()) {
            delay = delays.front();
            delays.pop_front();
        }
        return delay;
    }
    void setDelayText(const std::string& text) override { delay = text; }
    void outputNamed(const std::string& path) override { named.push_back(path); }
    void setWindowEnabled(bool enabled) override { windowStates.push_back(enabled); }

    std::deque<run::AskAnswer> answers;
    std::deque<std::string> delays; // texts the user types, one per frame added
    std::string delay = "0.1";
    bool openFolderAnswer = false;
    std::function<void(int)> onGauge;
    // A stage shown, with the pumps made before it.
    struct StageShown {
        run::Stage stage;
        int current, total, pumpsBefore;
    };
    std::function<void(const StageShown&)> onStage;
    std::function<void(int)> onPump;

    int gaugeMaximum = 0, gaugeValue = 0, pumps = 0, pausedMs = 0;
    std::vector<StageShown> stages;
    std::vector<std::string> notices, errors, stopped, questions, closing, opened, named;
    std::vector<bool> windowStates;
};

class SilentExtractionUi : public run::ExtractionUi {
public:
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void pumpEvents() override {}
};

// A store of `count` records, all kept, as an extraction from 0 at one image per frame leaves it.
void FillAllKept(run::FrameStore& store, int count);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

// An uncompressed 24-bit BMP read by hand (the layout is fixed by the format), as a 24-bit Dib.
std::optional<Dib> ReadBmp24(const std::filesystem::path& file);

// Any picture file read by FFmpeg's image demuxers and decoders, as a 32-bit Dib.
std::optional<Dib> ReadWithFfmpeg(const std::filesystem::path& file);

// The frame number the scripted source wrote into a picture (its blue and green bytes).
int ScriptedNumber(const Dib& picture, int x = 0, int y = 0);

// The hard-seek clips of the fixture maker, written once per test run into a shared folder.
const std::filesystem::path& HardSeekClips();

} // namespace fw::enginetest
