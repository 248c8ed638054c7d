// Timing helper for bench/windows_vs_convert.sh, not a test: the offscreen windows convert a
// segment as a user would (Convert, then Run in the output window, GIF Best Quality) and the
// time from the Convert click to the output window's run end is printed, in seconds.
//   window_convert_timing CLIP START_S END_S IPS WIDTH OUT_DIR [gif|bmp]
// gif: GIF Best Quality (the default); bmp: numbered 24-bit BMP.
// Prints "SECONDS WxH EXTRACTION_S RUN_S": the whole, the size the main window made of WIDTH
// (for convert's --size), then the time to the output window's showing and that of the run.
#include "support/recording_shell.h"
#include "support/user_input.h"

#include "ui/controls/question_dialog.h"
#include "ui/controls/znq_button.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "ui/output/run_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config; // no settings of a real user are read or written
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: window_convert_timing CLIP START_S END_S IPS WIDTH OUT_DIR [gif|bmp]\n");
        return 2;
    }
    const bool bmp = argc == 8 && QLatin1String(argv[7]) == QLatin1String("bmp");
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows(shell);
    windows.CreateWindows().reset();
    fw::ui::main::TForm1& main = *windows.Form1;
    fw::ui::output::TRUN_FORM& out = *windows.RUN_FORM;
    QStringList messages;
    main.setMessageBox([&](const QString& text) { messages.append(text); });
    out.setMessageBox([&](const QString& text) { messages.append(text); });
    windows.sure_Form->setModalRunner([](fw::ui::controls::Tsure_Form& d) { d.handOver().AskResult = false; });

    main.LoadVideo(QString::fromLocal8Bit(argv[1]));
    main.SegmentStart = std::llround(std::atof(argv[2]) * 1e6);
    main.SegmentEnd = std::llround(std::atof(argv[3]) * 1e6);
    main.IPS->setValue(std::atof(argv[4]));
    main.ComboBox2->setCurrentIndex(1); // a size of one's own, the height kept in proportion
    main.pic_width->setValue(std::atoi(argv[5]));
    const fw::run::ClipSettings clip = main.clipSettings();

    QElapsedTimer clock;
    bool ran = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!out.isVisible() || ran)
            return;
        ran = true;
        watch.stop();
        const double extracted = clock.nsecsElapsed() / 1e9;
        out.ComboBox1->setCurrentIndex(bmp ? 3 : 0);
        out.ComboBox2->setCurrentIndex(static_cast<int>(fw::run::GifQuality::BestQuality));
        out.RadioButton2->setChecked(true);
        out.Edit1->setText(QString::fromLocal8Bit(argv[6]));
        QElapsedTimer run;
        run.start();
        fw::testsupport::ClickAt(out.ZNQButton1);
        std::printf("%.3f %dx%d %.3f %.3f\n", clock.nsecsElapsed() / 1e9, clip.picWidth, clip.picHeight, extracted,
                    run.nsecsElapsed() / 1e9);
        fw::testsupport::ClickAt(out.ZNQButton2);
    });
    watch.start();
    main.show();
    QApplication::processEvents();
    clock.start();
    fw::testsupport::ClickAt(main.RUN_BUTTON);
    for (const QString& m : messages)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    return ran && messages.isEmpty() ? 0 : 1;
}
