// The windows write what `convert` writes for the same job: Convert in the main window, the
// extraction window's pass (which holds the output pictures), then Run in the output window;
// and Run again once the held pictures are used up, when the run decodes the segment again.
#include "support/convert_cli.h"
#include "support/quiet_offscreen.h"
#include "support/recording_shell.h"
#include "support/user_input.h"
#include "support/window_fixture_video.h"

#include "cli/convert_options.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/znq_button.h"
#include "ui/extraction/wait_form.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "ui/output/run_form.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>

using fw::ui::output::TRUN_FORM;
namespace fs = std::filesystem;

namespace {

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// What one Run click in the output window left.
struct WindowRun {
    bool heldBefore = false;
    bool heldAfter = true;
    bool fromHeld = false;
    std::map<std::string, std::string> files;
    QStringList messages;
};

struct Program {
    Program()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        windows.CreateWindows().reset();
        main().setMessageBox([this](const QString& text) { messages.append(text); });
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        // "Open the destination folder?" is answered Cancel; notices are only recorded.
        windows.sure_Form->setModalRunner([this](fw::ui::controls::Tsure_Form& d) {
            asked.append(d.handOver().AskMessage);
            d.handOver().AskResult = false;
        });
    }
    fw::ui::main::TForm1& main() { return *windows.Form1; }
    TRUN_FORM& form() { return *windows.RUN_FORM; }

    fw::fixtures::TempDir config;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
    QStringList asked;
};

} // namespace

class WindowConvertTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void windowsWriteTheBytesOfConvert_data();
    void windowsWriteTheBytesOfConvert();
};

void WindowConvertTest::windowsWriteTheBytesOfConvert_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("gifQuality");
    QTest::newRow("GIF Best Quality") << 0 << static_cast<int>(fw::run::GifQuality::BestQuality);
    QTest::newRow("numbered BMP") << 3 << 0;
}

void WindowConvertTest::windowsWriteTheBytesOfConvert()
{
    QFETCH(int, format);
    QFETCH(int, gifQuality);
    fw::fixtures::TempDir dir;
    fw::fixtures::VideoPlan plan;
    plan.width = 96;
    plan.height = 72;
    plan.frames = 150; // 6 s
    const fs::path video = fw::testsupport::WriteFixtureVideo(dir / "clip.mkv", plan);
    const fs::path windowOut = dir / "window";
    const fs::path firstRun = dir / "first";
    const fs::path secondRun = dir / "second";
    const fs::path convertOut = dir / "convert";

    Program p;
    p.main().LoadVideo(QString::fromStdString(video.string()));
    QVERIFY(p.messages.isEmpty());
    // 1.5 s to 4 s at 10 per second: a lead-in before the segment and a lead-out after it.
    p.main().SegmentStart = 1500000;
    p.main().SegmentEnd = 4000000;
    p.main().IPS->setValue(10);

    std::vector<WindowRun> runs;
    fw::run::GenerationSettings used;
    std::pair<bool, bool> stoppedEarly{false, false};
    QStringList askedEarly;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TRUN_FORM& r = p.form();
        if (!r.isVisible() || !runs.empty())
            return;
        watch.stop();
        r.Timer2->stop();
        r.ComboBox1->setCurrentIndex(format);
        r.ComboBox2->setCurrentIndex(gifQuality);
        r.RadioButton2->setChecked(true);
        // A run that stops at the destination takes no picture: they wait for the next.
        r.Edit1->clear();
        fw::testsupport::ClickAt(r.ZNQButton1);
        stoppedEarly = {r.lastOutcome().validationFailed, r.holdsPictures()};
        askedEarly = p.asked;
        p.asked.clear();
        r.Edit1->setText(QString::fromStdString(windowOut.string()));
        used = r.CollectSettings();
        // Run twice: the first takes the held pictures, the second decodes again.
        for (const fs::path& keep : {firstRun, secondRun}) {
            WindowRun run;
            run.heldBefore = r.holdsPictures();
            fw::testsupport::ClickAt(r.ZNQButton1);
            run.heldAfter = r.holdsPictures();
            run.fromHeld = r.lastOutcome().fromPreparedPictures;
            run.messages = p.messages;
            p.messages.clear();
            fs::rename(windowOut, keep);
            run.files = filesOf(keep);
            runs.push_back(std::move(run));
        }
        fw::testsupport::ClickAt(r.ZNQButton2);
    });
    watch.start();
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    fw::testsupport::ClickAt(p.main().RUN_BUTTON);
    QCOMPARE(runs.size(), std::size_t{2});
    QVERIFY(!p.form().holdsPictures()); // nothing stays held once the window is closed

    // The same job through convert: its options read, then the window's choices.
    std::string error;
    std::optional<fw::cli::ConvertOptions> options = fw::cli::ParseConvertOptions(
        {video.string(), "--start", "1.5", "--end", "4", "--ips", "10", "--out-dir", convertOut.string(), "--quiet"},
        error);
    QVERIFY2(options, error.c_str());
    fw::run::GenerationSettings& g = options->generation;
    g.format = used.format;
    g.gifQuality = used.gifQuality;
    g.ditherColor = used.ditherColor;
    g.optimizeFrames = used.optimizeFrames;
    g.loopCount = used.loopCount;
    g.bounce = used.bounce;
    g.still = used.still;
    g.interpolation = used.interpolation;
    g.effect = used.effect;
    options->delay = p.form().ani_delay->text().toStdString();
    const fw::testsupport::ConvertResult converted = fw::testsupport::RunParsedConvert(*options);
    QVERIFY2(converted.code == 0, converted.err.c_str());
    const std::map<std::string, std::string> expected = filesOf(convertOut);
    QVERIFY(!expected.empty());
    if (format == 3)
        QCOMPARE(expected.size(), std::size_t{26}); // 1.5 s to 4 s, both ends kept

    QCOMPARE(askedEarly, QStringList{QString::fromLatin1(fw::run::kSelectFolderMessage)});
    QCOMPARE(stoppedEarly, std::make_pair(true, true));
    QVERIFY(runs[0].heldBefore);  // the extraction window handed its pictures over
    QVERIFY(runs[0].fromHeld);    // the run took them
    QVERIFY(!runs[0].heldAfter);
    QVERIFY(!runs[1].heldBefore); // so the second run decoded the segment again
    QVERIFY(!runs[1].fromHeld);
    for (const WindowRun& run : runs) {
        QVERIFY2(run.messages.isEmpty(), qPrintable(run.messages.join(QLatin1Char('\n'))));
        QCOMPARE(run.files.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            const auto found = run.files.find(name);
            QVERIFY2(found != run.files.end(), name.c_str());
            QVERIFY2(found->second == bytes, name.c_str());
        }
    }
}

QTEST_MAIN(WindowConvertTest)
#include "window_convert_test.moc"
