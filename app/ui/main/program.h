#pragma once

#include "ui/controls/question_dialog.h"

#include <memory>

class QApplication;

namespace fw::platform {
class ShellServices;
}
namespace fw::ui::output {
class TRUN_FORM;
}
namespace fw::ui::extraction {
class TForm3;
class TForm_wait;
} // namespace fw::ui::extraction

namespace fw::ui::main {

class TForm1;
class Tabout_form;
class Tlogo_flash;

// Every window of the program, created once at start-up and alive until it ends, and the
// question hand-over they share. The extraction, output and chooser windows reach the main
// window only through what this hands them at creation.
struct ProgramWindows {
    explicit ProgramWindows(platform::ShellServices& shellServices);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Creates the windows in their fixed order; returns the splash window (fourth), which
    // the caller frees after showing it.
    std::unique_ptr<Tlogo_flash> CreateWindows();

    platform::ShellServices& shell;
    controls::QuestionHandOver ask;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<output::TRUN_FORM> RUN_FORM;
    std::unique_ptr<Tabout_form> about_form;
    std::unique_ptr<controls::Tsure_Form> sure_Form;
    std::unique_ptr<extraction::TForm3> Form3;
    std::unique_ptr<extraction::TForm_wait> Form_wait;
};

// Start-up after argument dispatch: title, windows, splash, the main window and its loop.
// A video named on the command line is loaded once the main window shows.
int RunProgram(QApplication& app);

} // namespace fw::ui::main
