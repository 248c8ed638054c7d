// Trial driver, not shipped: the real program's windows, with the main window's Convert going on
// to an extraction and the output window as the extraction window will do it.
//   run_form_trial [VIDEO]
#include "support/run_form_handover.h"

#include "platform/shell_services.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    fw::platform::DesktopShell desktop;
    fw::ui::main::ProgramWindows windows(desktop);
    windows.CreateWindows().reset();
    fw::ui::main::TForm1& main = *windows.Form1;
    // Runs after the main window's own handler, which seeks to the segment start.
    QObject::connect(main.RUN_BUTTON, &fw::ui::controls::TZNQButton::clicked, &main, [&] {
        if (!main.decoder() || main.decoder()->VideoStreamCount() <= 0)
            return;
        main.Timer1.stop();
        if (fw::testsupport::ExtractSegment(main).cancelled)
            return;
        fw::testsupport::HandOverToRunForm(*windows.RUN_FORM, main.Frames);
        windows.RUN_FORM->exec();
    });
    main.show();
    if (argc > 1) {
        const QString video = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(0, &main, [&main, video] { main.LoadVideo(video); });
    }
    return QApplication::exec();
}
