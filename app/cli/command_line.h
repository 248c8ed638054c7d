#pragma once

#include <iosfwd>
#include <optional>

namespace fw::cli {

// What the program does with its arguments before any window system is touched: the info and
// convert commands, --help and --version, and a one-line refusal when the window has no display
// to open on. Empty when the window is to start.
std::optional<int> RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                                  std::ostream& err, bool interactive, bool displayAvailable);

// A display the window system can open: a platform named by QT_QPA_PLATFORM, or an X11 or
// Wayland display in the environment.
bool DisplayAvailable();

} // namespace fw::cli
