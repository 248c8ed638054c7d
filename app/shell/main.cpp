/*
 * Picks the headless info or convert command by the first argument alone; with anything else
 * there, such as a video path, or with no argument, it starts the window program.
 */
#include "shell/headless_convert.h"
#include "shell/headless_info.h"
#include "shell/program.h"

#include <QApplication>

#include <iostream>
#include <unistd.h>
#include <string>

int main(int argc, char* argv[])
{
    // Headless commands run before any window system is touched.
    if (argc >= 2 && std::string(argv[1]) == "info")
        return fw::RunInfoCommand(argc, argv, std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "convert")
        return fw::RunConvertCommand(argc, argv, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
    QApplication app(argc, argv);
    return fw::shell::RunProgram(app);
}
