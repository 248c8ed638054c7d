/*
 * Puts the progress, messages and questions of the extraction and generation runs on a text
 * console. The runs call in through the UI interfaces, and both classes turn fine-grained progress
 * into a step, printing when that step changes. Progress may leave a redrawn line open, so the
 * message and question methods end it before they write to the same stream.
 */
#include "cli/console_hosts.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

namespace fw::cli {

using run::AskAnswer;

// Blanks at the start of a line go, while those inside it stay: "  A b\r  C" becomes "A b\nC".
std::string ConsoleText(std::string message)
{
    for (char& c : message)
        if (c == '\r')
            c = '\n';
    std::string out;
    bool lineStart = true;
    for (char c : message) {
        if (lineStart && c == ' ')
            continue;
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

void ConsoleExtractionUi::setProgressPosition(std::int64_t position)
{
    // The maximum is zero until the run sets it; this also guards the division below.
    if (m_maximum <= 0)
        return;
    const std::int64_t percent = std::min<std::int64_t>(100, position * 100 / m_maximum);
    // Every percent in place; a line per tenth otherwise.
    const std::int64_t step = m_line.inPlace() ? percent : percent / 10;
    // In a log, 37% and 38% both give step 3, so the second prints nothing.
    if (step != m_lastStep) {
        m_lastStep = step;
        m_line.show("Reading frames: " + std::to_string(percent) + "%");
    }
}

ConsoleGenerationUi::ConsoleGenerationUi(std::istream& in, std::ostream& err, bool quiet, OverwritePolicy policy,
                                         std::string delay)
    : m_in(in), m_err(err), m_line(err, quiet), m_policy(policy), m_delay(std::move(delay))
{
}

void ConsoleGenerationUi::showStage(run::Stage stage, int current, int total)
{
    // Every frame in place; in a log, a line when the stage starts and one per tenth of it.
    const bool counted = run::StageCountsFrames(stage) && total > 0;
    // Frame 57 of 200 gives step 57 in place and 570 / 200 = 2 in a log. The product is widened so
    // that large frame counts cannot overflow int.
    const int step = !counted ? 0
        : m_line.inPlace()    ? current
                              : static_cast<int>(static_cast<long long>(current) * 10 / total);
    if (m_stage == stage && step == m_step)
        return;
    m_stage = stage;
    m_step = step;
    m_line.show(run::StageText(stage, current, total));
}

void ConsoleGenerationUi::reportStopped(const std::string& message)
{
    m_line.end();
    m_err << ConsoleText(message) << "\n";
    // RunConvert reads this after an interrupt, to avoid a second stop message.
    m_stopReported = true;
}

void ConsoleGenerationUi::notice(const std::string& message)
{
    m_line.end();
    m_err << ConsoleText(message) << "\n";
}

void ConsoleGenerationUi::reportError(const std::string& message)
{
    m_line.end();
    m_err << ConsoleText(message) << "\n";
}

AskAnswer ConsoleGenerationUi::askOverwrite(const std::string& message, const std::string& fullName)
{
    m_line.end();
    switch (m_policy) {
    case OverwritePolicy::Yes:
        return AskAnswer::YesAll;
    case OverwritePolicy::No:
        m_err << "Not overwritten: " << fullName << "\n";
        return AskAnswer::No;
    case OverwritePolicy::Ask:
        break;
    }
    m_err << ConsoleText(message) << " [o]k, [a]ll, [n]o, [c]ancel: " << std::flush;
    std::string answer;
    // End of input cancels, so a closed stdin cannot approve an overwrite.
    if (!std::getline(m_in, answer))
        return AskAnswer::Cancel;
    // The first character decides; an empty or unknown answer cancels.
    switch (answer.empty() ? 'c' : answer[0]) {
    case 'o': case 'O': case 'y': case 'Y': return AskAnswer::Ok;
    case 'a': case 'A': return AskAnswer::YesAll;
    case 'n': case 'N': return AskAnswer::No;
    default: return AskAnswer::Cancel;
    }
}

} // namespace fw::cli
