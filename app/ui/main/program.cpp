#include "ui/main/program.h"

#include "platform/host_names.h"
#include "platform/programs.h"
#include "platform/shell_services.h"
#include "ui/controls/picture_box.h"
#include "ui/extraction/effect_chooser.h"
#include "ui/extraction/wait_form.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/main/splash_window.h"
#include "ui/output/run_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace fw::ui::main {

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
    RUN_FORM = std::make_unique<output::TRUN_FORM>(output::RunFormContext{*Form1, ask, sure_Form, shell});
    about_form = std::make_unique<Tabout_form>(shell);
    auto splash = std::make_unique<Tlogo_flash>();
    sure_Form = std::make_unique<controls::Tsure_Form>(ask, Form1->main_button3->picture());
    Form3 = std::make_unique<extraction::TForm3>(Form1->chooserHost());
    Form_wait = std::make_unique<extraction::TForm_wait>(*Form1, *RUN_FORM);
    return splash;
}

int RunProgram(QApplication& app)
{
    QApplication::setApplicationName(platform::kProductName);
    QApplication::setApplicationDisplayName(platform::kProductName);
    platform::DesktopShell desktop;
    ProgramWindows windows(desktop);
    std::unique_ptr<Tlogo_flash> splash = windows.CreateWindows();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        splash->move(s.width() / 2 - splash->width() / 2, s.height() / 2 - splash->height() / 2);
    }
    splash->exec();
    splash.reset();

    windows.Form1->show();
    const QStringList args = app.arguments();
    // "--" lets a video's name start with "-".
    const qsizetype videoAt = args.size() > 1 && args.at(1) == QStringLiteral("--") ? 2 : 1;
    if (args.size() > videoAt) {
        const QString video = args.at(videoAt);
        QTimer::singleShot(0, windows.Form1.get(), [&windows, video] { windows.Form1->LoadVideo(video); });
    }
    // One window holds one video: each further file given at once gets a process of its own,
    // as a file manager starts one per file, so none is dropped. The path goes whole, so a file
    // called "convert" or "--help" is opened, not taken for a command.
    for (qsizetype i = videoAt + 1; i < args.size(); ++i) {
        const QString video = QFileInfo(args.at(i)).absoluteFilePath();
        if (!platform::startProgram(QCoreApplication::applicationFilePath(), {video})) {
            QMessageBox box(QMessageBox::NoIcon, platform::kProductName,
                            QStringLiteral("Cannot open \"%1\": a second window could not be started.").arg(video),
                            QMessageBox::Ok, windows.Form1.get());
            box.exec();
        }
    }
    return QApplication::exec();
}

} // namespace fw::ui::main
