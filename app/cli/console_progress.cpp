/*
 * Shows progress by redrawing one terminal line or appending log lines; end() adds a newline only
 * after a redraw.
 */
#include "cli/console_progress.h"

#include <iostream>
#include <ostream>

#include <unistd.h>

namespace fw::cli {

// isatty describes descriptor 2, so another stream never counts as a terminal.
ProgressLine::ProgressLine(std::ostream& err, bool quiet)
    : m_err(err), m_quiet(quiet), m_inPlace(&err == &std::cerr && isatty(STDERR_FILENO) != 0)
{
}

void ProgressLine::show(const std::string& text)
{
    if (m_quiet)
        return;
    if (!m_inPlace) {
        m_err << text << "\n";
        return;
    }
    m_err << "\r" << text << "\x1b[K" << std::flush;
    m_open = true;
}

void ProgressLine::end()
{
    if (m_open)
        m_err << "\n" << std::flush;
    m_open = false;
}

} // namespace fw::cli
