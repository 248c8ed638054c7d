#include "cli/command_line.h"
#include "core/base/picture_memory.h"
#include "ui/main/program.h"

#include <QApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    fw::KeepFreedPictureMemory();
    // The commands, the help and the version run before any window system is touched.
    if (const auto code = fw::cli::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                                                  isatty(STDIN_FILENO) != 0, fw::cli::DisplayAvailable()))
        return *code;
    QApplication app(argc, argv);
    return fw::ui::main::RunProgram(app);
}
