#pragma once

#include <iosfwd>
#include <string>

namespace fw::cli {

// One progress line on standard error. On a terminal it is redrawn in place (carriage return,
// then the text, then erase to the end of the line) and ended before anything else is printed;
// otherwise each step is a line of its own, as a log file wants it.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool quiet);
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool inPlace() const { return m_inPlace; }
    void show(const std::string& text);
    void end();

private:
    std::ostream& m_err;
    bool m_quiet;
    bool m_inPlace;
    bool m_open = false;
};

} // namespace fw::cli
