#include "cli/headless_convert.h"
#include "cli/headless_info.h"
#include "ui/main/program.h"

#include <QApplication>

#include <iostream>
#include <unistd.h>
#include <string>

int main(int argc, char* argv[])
{
    // Headless commands run before any window system is touched.
    if (argc >= 2 && std::string(argv[1]) == "info")
        return fw::cli::RunInfoCommand(argc, argv, std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "convert")
        return fw::cli::RunConvertCommand(argc, argv, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
    QApplication app(argc, argv);
    return fw::ui::main::RunProgram(app);
}
