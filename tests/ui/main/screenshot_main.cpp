// Debug helper, not shipped: grabs a window to a PNG.
//   screenshot_main OUT.png [VIDEO]     the main window, optionally with a video loaded
//   screenshot_main --about OUT.png     the about window
//   screenshot_main --notice OUT.png    the question dialog showing the loading notice
#include "support/recording_shell.h"
#include "ui/controls/question_dialog.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows(shell);
    windows.CreateWindows().reset();
    fw::ui::main::TForm1& form = *windows.Form1;
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (first == QLatin1String("--about") || first == QLatin1String("--notice")) {
        if (argc < 3)
            return 2;
        const QString out = QString::fromLocal8Bit(argv[2]);
        QWidget* window = windows.about_form.get();
        if (first == QLatin1String("--notice")) {
            windows.ask.AskKind = 2;
            windows.ask.AskMessage = QStringLiteral("clip 0001.gif\ralready exist,overwrite currently file?");
            window = windows.sure_Form.get();
        }
        window->show();
        QTimer::singleShot(300, window, [window, out] { QApplication::exit(window->grab().save(out) ? 0 : 1); });
        return QApplication::exec();
    }
    form.show();
    const QString video = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(200, &form, [&] {
        if (!video.isEmpty())
            form.LoadVideo(video);
        QTimer::singleShot(300, &form, [&] { QApplication::exit(form.grab().save(first) ? 0 : 1); });
    });
    return QApplication::exec();
}
