#include "cli/command_line.h"
#include "ui/main/program.h"

#include <QApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // The commands, the help and the version run before any window system is touched.
    if (const auto code = fw::cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                                                  isatty(STDIN_FILENO) != 0, fw::cli::DisplayAvailable()))
        return *code;
    QApplication app(argc, argv);
    return fw::ui::main::RunProgram(app);
}
