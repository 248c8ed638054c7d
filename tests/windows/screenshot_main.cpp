// Debug helper, not shipped: grabs the main window to a PNG, optionally with a video loaded.
// screenshot_main OUT.png [VIDEO]
#include "recording_shell.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/splash_window.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    RecordingShell shell;
    fw::shell::ProgramWindows windows(shell);
    windows.CreateWindows().reset();
    fw::shell::TForm1& form = *windows.Form1;
    form.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString video = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(200, &form, [&] {
        if (!video.isEmpty())
            form.LoadVideo(video);
        QTimer::singleShot(300, &form, [&] {
            const bool ok = form.grab().save(out);
            QApplication::exit(ok ? 0 : 1);
        });
    });
    return QApplication::exec();
}
