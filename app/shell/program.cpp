/*
 * Builds the program's windows, runs the splash, then shows the main window and stays in the event
 * loop until the program ends. RunProgram keeps the windows in a local object, and CreateWindows
 * has to fill it before Form1 is used.
 */
#include "shell/program.h"

#include "controls/picture_box.h"
#include "output/run_form.h"
#include "pipeline/effect_chooser.h"
#include "pipeline/wait_form.h"
#include "platform/host_names.h"
#include "platform/shell_services.h"
#include "shell/about_window.h"
#include "shell/main_window.h"
#include "shell/splash_window.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace fw::shell {

ProgramWindows::ProgramWindows(platform::ShellServices& shellServices) : shell(shellServices) {}

ProgramWindows::~ProgramWindows()
{
    // The main window goes last: the others may still refer to it while they close.
    Form_wait.reset();
    Form3.reset();
    sure_Form.reset();
    about_form.reset();
    RUN_FORM.reset();
    Form1.reset();
}

std::unique_ptr<Tlogo_flash> ProgramWindows::CreateWindows()
{
    Form1 = std::make_unique<TForm1>(*this);
    RUN_FORM = std::make_unique<output::TRUN_FORM>();
    about_form = std::make_unique<Tabout_form>(shell);
    auto splash = std::make_unique<Tlogo_flash>();
    // Form1 must exist by now, since this window takes the picture of one of its buttons.
    sure_Form = std::make_unique<output::Tsure_Form>(ask, Form1->main_button3->picture());
    Form3 = std::make_unique<pipeline::TForm3>();
    Form_wait = std::make_unique<pipeline::TForm_wait>();
    return splash;
}

int RunProgram(QApplication& app)
{
    QApplication::setApplicationName(platform::kProductName);
    QApplication::setApplicationDisplayName(platform::kProductName);
    platform::DesktopShell desktop;
    // Declared after desktop so that it is destroyed first: about_form was given those shell
    // services.
    ProgramWindows windows(desktop);
    std::unique_ptr<Tlogo_flash> splash = windows.CreateWindows();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centres the splash: a width of 420 on a 1920-pixel screen gives x = 960 - 210 = 750.
        splash->move(s.width() / 2 - splash->width() / 2, s.height() / 2 - splash->height() / 2);
    }
    splash->exec();
    splash.reset();

    windows.Form1->show();
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        const QString video = args.at(1);
        // Runs once the event loop has started, with the window already shown. Form1 as the
        // context drops the call if that window is gone, and video is captured by value because
        // the local ends before the call runs.
        QTimer::singleShot(0, windows.Form1.get(), [&windows, video] { windows.Form1->LoadVideo(video); });
    }
    return QApplication::exec();
}

} // namespace fw::shell
