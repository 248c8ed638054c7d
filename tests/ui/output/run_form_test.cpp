// The output window: Setup.ini, the format boxes, the strip editor and preview, and the
// generation run driven from the window.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/recording_shell.h"
#include "support/run_form_handover.h"
#include "support/user_input.h"
#include "support/ffmpeg_anim_reader.h"
#include "support/png_header.h"
#include "support/webp_anim_reader.h"

#include "core/base/parallel.h"
#include "core/run/extraction_run.h"
#include "core/run/settings_file.h"
#include "core/run/size_estimate.h"
#include "core/run/size_text.h"
#include "core/video/video_decoder.h"
#include "core/video/frame_source.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "ui/controls/question_dialog.h"
#include "ui/output/run_form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using fw::ui::output::TRUN_FORM;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" as it stands on disk, which the byte-for-byte Setup.ini comparisons
// need. A file that cannot be opened reads as an empty string, so a check on its content fails
// instead of throwing.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line runs. An existing file is emptied first. The parent folder must already exist: a failed
// open is not reported here.
void writeAll(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// One showing of the question dialog. The tests meet three kinds: 0 is the closing question after
// a run, 1 a notice such as the missing folder, 2 the question about overwriting a file.
struct Question {
    int kind;
    QString message;
};

// The program's windows with the settings file in a scratch folder, the desktop and the
// message boxes recorded and the question dialog answered from a queue ("ok", "yesall", "no",
// "cancel"; "ok" when the queue is empty).
struct Program {
    // Member initialisers have run by now, so the scratch folder and the windows object exist. The
    // body then sets the environment, creates the windows and only then hooks their message boxes
    // and the question dialog, which need created windows.
    Program()
    {
        // Set before the windows are created, so that Setup.ini is looked for in the scratch
        // folder. The variable belongs to the whole process: a second Program in the same test
        // points it at its own folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        windows.CreateWindows().reset();
        main().setMessageBox([this](const QString& text) { messages.append(text); });
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        // Stands in for the dialog's blocking loop, so a run goes on without a user. It activates
        // the dialog, records what it asks, then writes the answer into the same hand-over object
        // the question came in.
        windows.sure_Form->setModalRunner([this](fw::ui::controls::Tsure_Form& d) {
            fw::ui::controls::QuestionHandOver& a = d.handOver();
            d.FormActivate();
            questions.push_back({a.AskKind, a.AskMessage});
            // With nothing queued the answer is "ok", so a test queues answers only when they
            // matter. An answer is used up by the question it was given to.
            const std::string answer = answers.empty() ? "ok" : answers.front();
            if (!answers.empty())
                answers.pop_front();
            // "yesall" sets both AskResult and YesToAll, and "cancel" sets AskCancelled alone.
            // "no" leaves all three false, and so would a misspelt answer. All three are written
            // each time, so nothing stays from the question before.
            a.AskResult = answer == "ok" || answer == "yesall";
            a.YesToAll = answer == "yesall";
            a.AskCancelled = answer == "cancel";
        });
    }
    fw::ui::main::TForm1& main() { return *windows.Form1; }
    TRUN_FORM& form() { return *windows.RUN_FORM; }
    fw::run::FrameStore& store() { return main().Frames; }
    // Must agree with where the program looks below XDG_CONFIG_HOME. It only builds the path: a
    // test that puts a file there first creates the parent folder.
    fs::path settingsFile() const { return config.path() / "Corvalith" / "Framewick" / "Setup.ini"; }

    // Passes the main window's frames to the output window. Repeat it after the store changes, as
    // fillStore and loadAndExtract do, or the output window keeps working from what it was last
    // given.
    void handOver() { fw::testsupport::HandOverToRunForm(form(), store()); }

    // A store of `count` black thumbnails with first..last kept.
    void fillStore(int count, int first, int last)
    {
        fw::run::FrameStore& s = store();
        // Clearing first lets one test fill the store several times, as tenFrameLimits does with
        // different ranges.
        s.ClearFrames();
        for (int i = 0; i < count; ++i) {
            fw::run::FrameRecord r = s.NewFrameRecord();
            // Both ends are kept: fillStore(60, 10, 49) marks 40 frames, not 39.
            r.Kept = i >= first && i <= last;
            s.FrameList.push_back(std::move(r));
        }
        // The list range spans every record while the kept range is the part inside it, so the
        // "+1" and "+10" buttons have frames left to admit. The count is taken from the flags just
        // set, so that the two agree.
        s.ListFirstIndex = 0;
        s.ListLastIndex = count - 1;
        s.FirstKeptIndex = first;
        s.LastKeptIndex = last;
        s.KeptCount = s.CountKept();
        handOver();
    }

    // Loads a numbered clip and runs the extraction over all of it at `ips` images per second.
    fs::path loadAndExtract(const std::string& name, int frames, double ips)
    {
        // The frames carry numbers that can be read back from the output. 25 frames at 25 fps and
        // 5 images per second keep five, the numbers 0, 5, 10, 15 and 20.
        fw::fixtures::VideoPlan plan;
        plan.frames = frames;
        const fs::path file = fw::testsupport::WriteFixtureVideo(videos.path() / name, plan);
        main().LoadVideo(QString::fromStdString(file.string()));
        // The rate must be in place before the extraction, which decides from it how many frames
        // are kept.
        main().IPS->setValue(ips);
        fw::testsupport::ExtractSegment(main());
        handOver();
        return file;
    }

    void toFolder(const fs::path& folder)
    {
        // Call this after show(): showing the window reads the destination back from Setup.ini and
        // would replace what is set here.
        form().RadioButton2->setChecked(true);
        form().Edit1->setText(QString::fromStdString(folder.string()));
    }

    // Declaration order matters. The scratch folders and the shell are built before the windows,
    // which are constructed with the shell, and are destroyed after them, so the folders are still
    // there while the windows go.
    fw::fixtures::TempDir config;
    fw::fixtures::TempDir videos;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
    // In the order asked, so a test can tell a first notice from the closing question behind it.
    std::vector<Question> questions;
    std::deque<std::string> answers;
};

// The mark is a dynamic property. A button on which it was not set gives an invalid variant, which
// reads as false, so it counts as not muted.
bool muted(const QRadioButton* b)
{
    return b->property("muted").toBool();
}

// Directory order is unspecified, so the names are sorted before lists are compared or a first
// name is taken. Folders are listed too. The order is by text, which would put clip10 before
// clip2; tests that rely on positions write fewer than ten files.
QStringList filesIn(const fs::path& folder)
{
    QStringList names;
    for (const auto& e : fs::directory_iterator(folder))
        names.append(QString::fromStdString(e.path().filename().string()));
    names.sort();
    return names;
}

} // namespace

// Qt Test calls the private slots in the order declared, running a test once for each row of the
// slot with the same name and "_data". Each test builds its own Program, so windows, settings and
// recorded messages do not pass from one to the next.
class RunFormTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the setup is done before a window is made.
    void initTestCase() { quietOffscreen(); }
    void layoutAndPlace();
    void delayBoxEditingKeysAndRefusal();
    void thumbnailsShowTheOutput();
    void settingsRows_data();
    void settingsRows();
    void settingsWrittenAfterEveryRunClick();
    void unwritableSettingsReportedOnce();
    void settingsThatAreAFolderReportedOnce();
    void smallerFileBox();
    void formatBoxes_data();
    void formatBoxes();
    void jpegQualityCaption();
    void swatchOnlyWithTranspColor();
    void settingsFromBothWindows();
    void stripWidthAndScroll();
    void tenFrameLimits();
    void delayPresets_data();
    void delayPresets();
    void lettersRefusedByDelay();
    void twoTimesStopsThePreview();
    void loopCountByCycle();
    void addedControlsAreOffAndInPlace();
    void addedFormatBoxes_data();
    void addedFormatBoxes();
    void webpQualityIsTheJpegBar();
    void previewPlaysForwardAndBack();
    void animatedPngChosenByKeysAndRun();
    void gifQualityAndDitherRemembered();
    void losslessWebpHasThePixelsOfTheBmps();
    void trueColourPngFromTheWindow();
    void generationPerFormat_data();
    void generationPerFormat();
    void cancelDuringRun();
    void clickStopsTheRunAtItsStage_data();
    void clickStopsTheRunAtItsStage();
    void overwriteAnswers_data();
    void overwriteAnswers();
    void folderThatCannotBeMade();
    void oneFrameThatCannotBeWritten();
    void folderThatCannotBeWritten_data();
    void folderThatCannotBeWritten();
    void sizeEstimateFollowsTheFormat();
    void fitUnderList();
};

void RunFormTest::layoutAndPlace()
{
    Program p;
    TRUN_FORM& f = p.form();
    QCOMPARE(f.size(), QSize(476, 640));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.ComboBox1->count(), 11); // the nine, then the two animations added after them
    QCOMPARE(f.ComboBox1->itemText(7), QStringLiteral("Portable Network Graphics (*.png)"));
    QCOMPARE(f.CycleTimes->itemText(0), QStringLiteral("Always cycling"));
    QCOMPARE(f.ani_delay1->currentText(), QStringLiteral("0.1 Sec."));
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("Windows 256 Colors"));
    QCOMPARE(f.ScrollBox1->geometry(), QRect(24, 185, 427, 95));
    QCOMPARE(f.Gauge1->geometry(), QRect(24, 545, 321, 15));
    QCOMPARE(f.ZNQButton1->geometry(), QRect(364, 529, 84, 84));
    QCOMPARE(f.openfolderbutton->size(), QSize(20, 20));
    // Nothing has been chosen yet, so "To Folder" is off and its edit is disabled with it.
    QVERIFY(!f.Edit1->isEnabled());
    // The main window is moved before the output window is shown, so that the placement can start
    // from it: from (300, 200) the output window comes out 160 to the right and 50 higher.
    p.main().move(300, 200);
    f.show();
    QCOMPARE(f.pos(), QPoint(460, 150));
    // With no run going the close button hides the window. During a run the same button stops the
    // run instead, which cancelDuringRun covers.
    f.ZNQButton2Click();
    QVERIFY(!f.isVisible());
}

void RunFormTest::settingsRows_data()
{
    QTest::addColumn<QString>("text"); // empty: no file
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("format");
    QTest::newRow("no file: defaults") << QString() << false << QString() << 0;
    QTest::newRow("a folder with option 1")
        << QStringLiteral("[Setup]\r\nOutputDir=/data/out\r\nOutputOption=1\r\nOutputFormat=7\r\n") << true
        << QStringLiteral("/data/out") << 7;
    // "yes" turns the folder option on just as 1 does. Without an OutputDir line the folder stays
    // empty, and the option holds all the same.
    QTest::newRow("option yes") << QStringLiteral("[Setup]\r\nOutputOption=yes\r\n") << true << QString() << 0;
    // A value that is not a number falls back to index 0, the animated GIF, and the other settings
    // are read as usual.
    QTest::newRow("unreadable format") << QStringLiteral("[Setup]\r\nOutputFormat=x2\r\n") << false << QString() << 0;
    QTest::newRow("the animated PNG") << QStringLiteral("[Setup]\r\nOutputFormat=10\r\n") << false << QString() << 10;
    // The list has 11 items, indices 0 to 10, so 11 is the first value outside it and falls back
    // to 0.
    QTest::newRow("past the list") << QStringLiteral("[Setup]\r\nOutputFormat=11\r\n") << false << QString() << 0;
}

void RunFormTest::settingsRows()
{
    QFETCH(QString, text);
    QFETCH(bool, toFolder);
    QFETCH(QString, folder);
    QFETCH(int, format);
    Program p;
    // The first row carries a null string, which means no file is written at all rather than an
    // empty one.
    if (!text.isEmpty()) {
        fs::create_directories(p.settingsFile().parent_path());
        writeAll(p.settingsFile(), text.toStdString());
    }
    TRUN_FORM& f = p.form();
    f.ComboBox1->setCurrentIndex(3); // what the window shows before must not survive the read
    f.show();
    QCOMPARE(f.RadioButton2->isChecked(), toFolder);
    // The muted mark is the reverse of the choice: the destination not chosen is the muted one.
    QCOMPARE(muted(f.RadioButton1), toFolder);
    QCOMPARE(muted(f.RadioButton2), !toFolder);
    QCOMPARE(f.Edit1->isEnabled(), toFolder);
    QCOMPARE(f.openfolderbutton->isEnabled(), toFolder);
    QCOMPARE(f.Edit1->text(), folder);
    QCOMPARE(f.ComboBox1->currentIndex(), format);
    // isVisible() on a child is true only when the window itself is shown, so this check has to
    // follow show().
    QCOMPARE(f.gif_setup->isVisible(), format == 0);
}

void RunFormTest::settingsWrittenAfterEveryRunClick()
{
    Program p;
    fs::create_directories(p.settingsFile().parent_path());
    // A comment, a foreign section and mixed line ends: saving must leave every byte outside
    // [Setup] as it was, with the lone "\n" not turned into "\r\n".
    const std::string other = "; installed\r\n[Other]\nKey = v\n\n";
    writeAll(p.settingsFile(), other + "[Setup]\r\nOutputFormat=1\r\n");
    p.fillStore(4, 0, 3);
    TRUN_FORM& f = p.form();
    f.show();
    // "To Folder " with no folder stops at the notice; the settings are written all the same.
    f.RadioButton2->setChecked(true);
    // Showing the window has just filled the edit from Setup.ini, so it is emptied here to bring
    // up the notice.
    f.Edit1->clear();
    f.ComboBox1->setCurrentIndex(5);
    f.ZNQButton1Click();
    QCOMPARE(p.questions.size(), std::size_t{1});
    QCOMPARE(p.questions[0].kind, 1);
    QCOMPARE(p.questions[0].message, QStringLiteral("          Please select output folder!"));
    QVERIFY(!f.Generating);
    // OutputFormat keeps its line and gets the new value, and the keys that were absent follow it
    // in this order. Comparing the whole file also shows that GifQuality, DitherColor,
    // ForwardAndBack and SizeLimit are left out while the user has not touched them.
    QCOMPARE(readAll(p.settingsFile()),
             other + "[Setup]\r\nOutputFormat=5\r\nOutputDir=\r\nOutputOption=1\r\nOptimizeFrames=0\r\n");

    // A folder typed but not used for a run is replaced by the stored one at the next showing.
    f.Edit1->setText(QStringLiteral("/not/used"));
    f.hide();
    f.show();
    QCOMPARE(f.Edit1->text(), QString());
    QCOMPARE(f.ComboBox1->currentIndex(), 5);
}

void RunFormTest::unwritableSettingsReportedOnce()
{
    Program p;
    // A file where the settings folder belongs: it cannot be created.
    writeAll(p.config.path() / "Corvalith", "x");
    p.fillStore(4, 0, 3);
    TRUN_FORM& f = p.form();
    f.show();
    f.RadioButton2->setChecked(true);
    f.Edit1->clear();
    // Each click tries to save and then stops at the notice for the empty folder. Two clicks give
    // two notices but one report of the failed save, and that report must name the path.
    f.ZNQButton1Click();
    f.ZNQButton1Click();
    QCOMPARE(p.questions.size(), std::size_t{2}); // the run happened both times
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages[0].contains(QStringLiteral("Corvalith")), qPrintable(p.messages[0]));
}

void RunFormTest::settingsThatAreAFolderReportedOnce()
{
    Program p;
    // Reading it used to throw out of the window's showing.
    fs::create_directories(p.settingsFile());
    p.fillStore(4, 0, 3);
    TRUN_FORM& f = p.form();
    f.show();
    // The report comes from reading at show(). The failed save at the later click is not reported
    // again, so the count is still one at the end.
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages[0].contains(QStringLiteral("Setup.ini\" is not a regular file")), qPrintable(p.messages[0]));
    QVERIFY(!f.RadioButton2->isChecked());
    QCOMPARE(f.ComboBox1->currentIndex(), 0);
    f.RadioButton2->setChecked(true);
    f.Edit1->clear();
    f.ZNQButton1Click();
    QCOMPARE(p.questions.size(), std::size_t{1}); // the run went on with the defaults
    QCOMPARE(p.messages.size(), 1);
    // The save must not have removed the folder to put a file in its place.
    QVERIFY(fs::is_directory(p.settingsFile()));
}

void RunFormTest::smallerFileBox()
{
    fw::fixtures::TempDir out;
    // Carries the text of Setup.ini from one Program to the next, because each has its own scratch
    // folder and the first one's goes when its scope ends.
    std::string remembered;
    {
        Program p;
        p.loadAndExtract("clip.mkv", 25, 5);
        TRUN_FORM& f = p.form();
        f.show();
        // Under "Dither Color", inside the GIF box, clear of its other controls; not ticked.
        QCOMPARE(f.SmallerFile->parentWidget(), f.gif_setup);
        QCOMPARE(f.SmallerFile->text(), QStringLiteral("Smaller file"));
        QVERIFY(!f.SmallerFile->isChecked());
        QCOMPARE(f.SmallerFile->x(), f.DitherColor->x());
        QVERIFY(f.SmallerFile->y() >= f.DitherColor->geometry().bottom());
        QVERIFY(f.gif_setup->rect().contains(f.SmallerFile->geometry()));
        // The casts give the braced list a single element type, since the label, the combo box and
        // the check box are different classes.
        for (QWidget* other : {static_cast<QWidget*>(f.Label14), static_cast<QWidget*>(f.ComboBox2),
                               static_cast<QWidget*>(f.DitherColor)})
            QVERIFY(!other->geometry().intersects(f.SmallerFile->geometry()));
        QCOMPARE(f.gif_setup->height(), 57);

        // Ticked with Best Quality: the run writes one global table (the plain Best Quality file
        // has none), and the choice is written to Setup.ini.
        p.toFolder(out.path());
        f.ComboBox1->setCurrentIndex(0);
        f.ComboBox2->setCurrentIndex(0);
        f.SmallerFile->setChecked(true);
        f.ZNQButton1Click();
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
        const std::string gif = readAll(out.path() / "clip.gif");
        // A GIF begins with a 6-byte signature and a 7-byte screen descriptor, 13 bytes together.
        // Byte 10 is the descriptor's flag byte, and its top bit, 0x80, says that a global colour
        // table follows.
        QVERIFY(gif.size() > 13);
        QVERIFY(static_cast<unsigned char>(gif[10]) & 0x80);
        // Read inside the scope, while this Program's settings folder still exists.
        remembered = readAll(p.settingsFile());
        QVERIFY(remembered.find("OptimizeFrames=1\r\n") != std::string::npos);
    }
    // A new start of the program reads it back.
    Program again;
    // The file is put in place after the windows are created but before show(), which is the
    // moment the settings are read.
    fs::create_directories(again.settingsFile().parent_path());
    writeAll(again.settingsFile(), remembered);
    again.form().show();
    QVERIFY(again.form().SmallerFile->isChecked());
}

void RunFormTest::formatBoxes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::newRow("animated gif") << 0 << QStringLiteral("gif_setup");
    QTest::newRow("still gif") << 1 << QString();
    QTest::newRow("jpeg") << 2 << QStringLiteral("jpeg_setup");
    QTest::newRow("bmp") << 3 << QStringLiteral("bmp_setup");
    QTest::newRow("tga") << 4 << QStringLiteral("tga_setup");
    QTest::newRow("tiff") << 5 << QStringLiteral("TIF_SETUP");
    QTest::newRow("pcx") << 6 << QString();
    // Expects none because this test looks at six boxes only; the PNG box is checked in
    // addedFormatBoxes.
    QTest::newRow("png") << 7 << QString();
    QTest::newRow("ico") << 8 << QStringLiteral("ICO_SETUP");
}

void RunFormTest::formatBoxes()
{
    QFETCH(int, index);
    QFETCH(QString, box);
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    // Another format is chosen first because setting a combo box to the index it already has sends
    // no change signal. Index 0 therefore goes by way of 8, and the others by way of 0.
    f.ComboBox1->setCurrentIndex(index == 0 ? 8 : 0);
    f.ComboBox1->setCurrentIndex(index);
    for (QGroupBox* b : {f.gif_setup, f.jpeg_setup, f.bmp_setup, f.tga_setup, f.TIF_SETUP, f.ICO_SETUP}) {
        // A null box name matches no group box, so those rows require all six to be hidden. The
        // boxes share one place, which means that two shown at once would cover each other.
        QCOMPARE(b->isVisible(), b->objectName() == box);
        if (b->isVisible())
            QCOMPARE(b->pos(), QPoint(120, 450));
    }
    for (QLabel* l : {f.Label13, f.Label15, f.Label16})
        QCOMPARE(l->isVisible(), index == 0);
}

void RunFormTest::jpegQualityCaption()
{
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    QCOMPARE(f.Label8->text(), QStringLiteral("Quality : 80"));
    // Set by code, not by dragging: the caption must follow the value however it changes.
    f.jpeg_quality->setValue(55);
    QCOMPARE(f.Label8->text(), QStringLiteral("Quality : 55"));
}

void RunFormTest::swatchOnlyWithTranspColor()
{
    Program p;
    TRUN_FORM& f = p.form();
    QList<QColor> offered;
    // Replaces the colour dialog and notes the colour it is opened with, so the test sees both
    // that it opened and where it started.
    f.setColorDialog([&](const QColor& initial) {
        offered.append(initial);
        return std::optional<QColor>(QColor(10, 200, 30));
    });
    // With the transparent colour unticked a press on the swatch must do nothing: no dialog, and
    // the swatch stays white.
    f.ico_cMouseDown();
    QVERIFY(offered.isEmpty());
    QCOMPARE(f.ico_c->picture().pixelColor(5, 5), QColor(Qt::white));
    f.ico_tc->setChecked(true);
    f.ico_cMouseDown();
    f.ico_cMouseDown();
    // The first opening starts from black, the second from the colour picked in the first, so the
    // choice is kept between openings. It must reach the settings as well as the swatch.
    QCOMPARE(offered, (QList<QColor>{QColor(Qt::black), QColor(10, 200, 30)}));
    QCOMPARE(f.ico_c->picture().pixelColor(5, 5), QColor(10, 200, 30));
    QCOMPARE(f.CollectSettings().still.iconTransparentColor, (fw::PaletteEntry{10, 200, 30}));
}

// The run's settings: the main window's part through its host, this window's own, as typed
// values. A list whose items and values drift apart shows here.
void RunFormTest::settingsFromBothWindows()
{
    Program p;
    fw::ui::main::TForm1& m = p.main();
    m.path->setText(QStringLiteral("/videos/clip.avi"));
    m.pic_height->setValue(90);
    m.pic_width->setValue(160);
    m.IPS->setValue(2.5);
    m.row_info->setValue(3); // a grid value selects TV Wall
    m.col_info->setValue(4);
    m.space_info->setValue(6);
    m.ComboBox1->setCurrentIndex(0);
    // The effect is taken from the label's text, so the words on the main window and the names the
    // settings look up have to stay the same.
    m.Label11->setText(QStringLiteral("Emboss"));
    m.SegmentStart = 1'500'000;
    TRUN_FORM& f = p.form();
    f.ComboBox1->setCurrentIndex(5);
    f.ComboBox2->setCurrentIndex(5);
    f.CycleTimes->setCurrentIndex(3);

    const fw::run::GenerationSettings s = f.CollectSettings();
    QCOMPARE(s.path, std::string("/videos/clip.avi"));
    QCOMPARE(s.picWidth, 160);
    QCOMPARE(s.picHeight, 90);
    QCOMPARE(s.IPS, 2.5);
    QVERIFY(s.tvWall);
    QCOMPARE(s.rowInfo, 3);
    QCOMPARE(s.colInfo, 4);
    QCOMPARE(s.spaceInfo, 6);
    QVERIFY(s.interpolation == fw::pixel::ResizeFilter::Smooth);
    QVERIFY(s.effect == fw::pixel::Effect::Emboss);
    QCOMPARE(s.SegmentStart, std::int64_t{1'500'000});
    QVERIFY(s.format == fw::run::OutputFormat::Tiff);
    QVERIFY(s.gifQuality == fw::run::GifQuality::FourGray);
    // The fourth item gives no loop count at all, which is different from a count of 0.
    QVERIFY(!s.loopCount);

    // A second set of positions, so that a mapping stuck on one value, or shifted by one, cannot
    // pass both halves.
    f.ComboBox1->setCurrentIndex(0);
    f.ComboBox2->setCurrentIndex(0);
    f.CycleTimes->setCurrentIndex(1);
    m.ComboBox1->setCurrentIndex(2);
    m.Label11->setText(QStringLiteral("None"));
    const fw::run::GenerationSettings t = f.CollectSettings();
    QVERIFY(t.format == fw::run::OutputFormat::AnimatedGif);
    QVERIFY(t.gifQuality == fw::run::GifQuality::BestQuality);
    QCOMPARE(t.loopCount, std::optional<std::uint16_t>(4));
    QVERIFY(t.interpolation == fw::pixel::ResizeFilter::Sawtooth);
    QVERIFY(t.effect == fw::pixel::Effect::None);
}

void RunFormTest::stripWidthAndScroll()
{
    Program p;
    // Frames 10 to 49 are 40 kept frames, and each takes 100 pixels of the strip: 4000 wide, then
    // 4100 after one more.
    p.fillStore(60, 10, 49);
    TRUN_FORM& f = p.form();
    f.show();
    QCOMPARE(f.PaintBox2->width(), 4000);
    QScrollBar* bar = f.ScrollBox1->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    f.ZNQButton5Click(); // +1 at the end
    QCOMPARE(f.PaintBox2->width(), 4100);
    QCOMPARE(f.Label17->text(), QStringLiteral("Total 41 frames."));
    QCOMPARE(bar->value(), bar->maximum());
    // The bar's range is the strip's width less the visible part. It has to grow with the strip
    // before the scroll to the end, or the view would stop one frame short.
    QCOMPARE(bar->maximum(), 4100 - f.ScrollBox1->viewport()->width());
    // An added first frame is brought into view by scrolling to 0. The first kept frame moves from
    // 10 to 9, with no message since there was one to admit.
    f.ZNQButton3Click(); // +1 at the front
    QCOMPARE(bar->value(), 0);
    QCOMPARE(f.PreviewIndex, 0);
    QCOMPARE(p.store().FirstKeptIndex, 9);
    QVERIFY(p.messages.isEmpty());
}

void RunFormTest::tenFrameLimits()
{
    Program p;
    TRUN_FORM& f = p.form();
    const QString cannotAdd = QStringLiteral(
        "You can not keep adding frames. If you want to add more frames, \nplease back to main interface to set time "
        "length.");
    // Frames 3 to 20 are 18 kept. Only 0, 1 and 2 lie in front, so +10 adds three and gives 21
    // without a message; a second click finds none and is refused.
    p.fillStore(30, 3, 20);
    f.ZNQButton9Click(); // +10 at the front admits the 3 there are
    QCOMPARE(p.store().FirstKeptIndex, 0);
    QCOMPARE(p.store().KeptCount, 21);
    QVERIFY(p.messages.isEmpty());
    QVERIFY(f.Timer2->isActive());
    f.ZNQButton9Click();
    QCOMPARE(p.messages, QStringList{cannotAdd});
    QCOMPARE(p.store().KeptCount, 21);

    p.messages.clear();
    // Ten fewer would leave one frame, but two must stay. Frames 5 and 6 remain, so the last kept
    // index is 6 and the strip 2 x 100 pixels wide. The next click has nothing it may drop and
    // says so.
    p.fillStore(30, 5, 15); // 11 kept: -10 drops 9
    f.ZNQButton12Click();
    QCOMPARE(p.store().KeptCount, 2);
    QCOMPARE(p.store().LastKeptIndex, 6);
    QCOMPARE(f.PaintBox2->width(), 200);
    f.ZNQButton10Click();
    QCOMPARE(p.messages, QStringList{QStringLiteral("You can not delete the last two frames.")});
    QCOMPARE(p.store().KeptCount, 2);
    // A refused edit must leave the preview running.
    QVERIFY(f.Timer2->isActive());
}

void RunFormTest::delayPresets_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");
    // No delay still gives the timer 30 ms instead of a zero interval. The other rows are seconds
    // times 1000: 0.05 becomes 50.
    QTest::newRow("No Time Delay") << 0 << QStringLiteral("0") << 30;
    QTest::newRow("0.05 Sec.") << 1 << QStringLiteral("0.05") << 50;
    QTest::newRow("0.8 Sec.") << 4 << QStringLiteral("0.8") << 800;
    QTest::newRow("5 Sec.") << 7 << QStringLiteral("5") << 5000;
}

void RunFormTest::delayPresets()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(int, interval);
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    f.ani_delay1->setCurrentIndex(item);
    // Setting the index in code does not send the signal of a user's pick, so the handler is
    // called by hand.
    f.ani_delay1Select();
    QCOMPARE(f.ani_delay->text(), text);
    QCOMPARE(f.Timer2->interval(), interval);
    // The new text is left selected, so the user can type straight over it.
    QCOMPARE(f.ani_delay->selectedText(), text);
    f.ani_delay->setText(QStringLiteral("."));
    QCOMPARE(f.Timer2->interval(), 50); // not a number
}

void RunFormTest::lettersRefusedByDelay()
{
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    f.ani_delay->clear();
    // Of these keys only 1, the point, 2 and 5 are taken. The letters, the comma, the minus sign
    // and the space are dropped, which leaves "1.25".
    QTest::keyClicks(f.ani_delay, QStringLiteral("a1x.,2-5 "));
    QCOMPARE(f.ani_delay->text(), QStringLiteral("1.25"));
    QTest::keyClick(f.ani_delay, Qt::Key_Backspace);
    QCOMPARE(f.ani_delay->text(), QStringLiteral("1.2"));
    // 1.2 seconds: the interval follows the edit after every change, Backspace included.
    QCOMPARE(f.Timer2->interval(), 1200);
}

void RunFormTest::twoTimesStopsThePreview()
{
    Program p;
    p.fillStore(6, 1, 3); // three kept frames: a pass is three ticks and one empty tick
    TRUN_FORM& f = p.form();
    f.CycleTimes->setCurrentIndex(2);
    f.CycleTimesSelect();
    QList<int> shown;
    // Two passes of four ticks each make eight, and the timer must still be active before the last
    // of them.
    for (int tick = 0; tick < 8; ++tick) {
        QVERIFY2(f.Timer2->isActive(), qPrintable(QStringLiteral("stopped before tick %1").arg(tick)));
        f.Timer2Timer();
        shown.append(f.PreviewIndex);
    }
    // PreviewIndex is where the next tick starts looking. Showing frame 1 leaves 2, showing 3
    // leaves 4, and the empty tick sets it to 0, from where the next pass finds frame 1 again.
    QCOMPARE(shown, (QList<int>{2, 3, 4, 0, 2, 3, 4, 0}));
    QVERIFY(!f.Timer2->isActive());
    QVERIFY(f.ZNQButton7->isEnabled());
    QVERIFY(!f.ZNQButton8->isEnabled());
    // Set back at the stop, so that starting the preview again plays the full two times.
    QCOMPARE(f.PreviewCycles, 0);
    f.ZNQButton7Click();
    QVERIFY(f.Timer2->isActive());
    QVERIFY(!f.ZNQButton7->isEnabled());
}

void RunFormTest::loopCountByCycle()
{
    Program p;
    TRUN_FORM& f = p.form();
    // The count is the number of repeats after the first pass, so "2 Times" gives 1. Items 0 and 3
    // both give 0; they are told apart in CollectSettings, where item 3 has no loop count.
    const int expected[] = {0, 4, 1, 0};
    for (int item = 0; item < 4; ++item) {
        f.CycleTimes->setCurrentIndex(item);
        f.CycleTimesSelect();
        QCOMPARE(f.LoopCount, expected[item]);
    }
}

void RunFormTest::addedControlsAreOffAndInPlace()
{
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    QCOMPARE(f.ComboBox1->itemText(9), QStringLiteral("Animated WebP (*.webp)"));
    QCOMPARE(f.ComboBox1->itemText(10), QStringLiteral("Animated PNG (*.png)"));
    QCOMPARE(f.ForwardAndBack->text(), QStringLiteral("Forward and back"));
    QCOMPARE(f.webp_lossless->text(), QStringLiteral("Lossless"));
    QCOMPARE(f.png_24->text(), QStringLiteral("24-bit"));
    for (QCheckBox* off : {f.ForwardAndBack, f.webp_lossless, f.png_24})
        QVERIFY2(!off->isChecked(), qPrintable(off->objectName()));
    // On the format heading's row, clear of the heading, the destination and the list, and
    // reached by a click on the window.
    QVERIFY(f.rect().contains(f.ForwardAndBack->geometry()));
    for (QWidget* other : std::initializer_list<QWidget*>{f.Label2, f.Label3, f.ComboBox1, f.RadioButton2, f.Edit1,
                                                          f.openfolderbutton})
        QVERIFY2(!other->geometry().intersects(f.ForwardAndBack->geometry()), qPrintable(other->objectName()));
    // ClickAt goes through the window, so the window must be exposed before the first click.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::testsupport::ClickAt(f.ForwardAndBack);
    QVERIFY(f.ForwardAndBack->isChecked());
    // Ticking one added control must leave the other two at their start values.
    const fw::run::GenerationSettings s = f.CollectSettings();
    QVERIFY(s.bounce);
    QVERIFY(!s.webpLossless);
    QVERIFY(s.still.png == fw::stills::PngColors::Colors256);
}

void RunFormTest::addedFormatBoxes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<bool>("animated");
    QTest::newRow("animated gif") << 0 << QStringLiteral("gif_setup") << true;
    QTest::newRow("jpeg") << 2 << QStringLiteral("jpeg_setup") << false;
    QTest::newRow("png") << 7 << QStringLiteral("png_setup") << false;
    QTest::newRow("animated webp") << 9 << QStringLiteral("webp_setup") << true;
    // The animated PNG has no options of its own, so all eight boxes are hidden for it.
    QTest::newRow("animated png") << 10 << QString() << true;
}

void RunFormTest::addedFormatBoxes()
{
    QFETCH(int, index);
    QFETCH(QString, box);
    QFETCH(bool, animated);
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    // As in formatBoxes, a detour through another item makes the change real: index 0 comes from
    // 10, the others from 0.
    f.ComboBox1->setCurrentIndex(index == 0 ? 10 : 0);
    f.ComboBox1->setCurrentIndex(index);
    for (QGroupBox* b : {f.gif_setup, f.jpeg_setup, f.bmp_setup, f.tga_setup, f.TIF_SETUP, f.ICO_SETUP, f.webp_setup,
                         f.png_setup}) {
        QCOMPARE(b->isVisible(), b->objectName() == box);
        if (b->isVisible())
            QCOMPARE(b->pos(), QPoint(120, 450));
    }
    for (QLabel* l : {f.Label13, f.Label15, f.Label16})
        QCOMPARE(l->isVisible(), index == 0); // the advice speaks of the GIF qualities
    // A still picture has no order to go back in.
    QCOMPARE(f.ForwardAndBack->isEnabled(), animated);
}

void RunFormTest::webpQualityIsTheJpegBar()
{
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    f.ComboBox1->setCurrentIndex(9);
    QCOMPARE(f.webp_caption->text(), QStringLiteral("Quality : 80"));
    // The two bars are two views of one quality. Moving either must move the other and both
    // captions, and the settings hold the single value for both formats.
    f.jpeg_quality->setValue(55);
    QCOMPARE(f.webp_quality->value(), 55);
    QCOMPARE(f.webp_caption->text(), QStringLiteral("Quality : 55"));
    f.webp_quality->setValue(30);
    QCOMPARE(f.jpeg_quality->value(), 30);
    QCOMPARE(f.Label8->text(), QStringLiteral("Quality : 30"));
    QCOMPARE(f.CollectSettings().still.jpegQuality, 30);
    // Lossless has no quality to choose.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::testsupport::ClickAt(f.webp_lossless);
    QVERIFY(f.webp_lossless->isChecked());
    QVERIFY(!f.webp_quality->isEnabled());
    QVERIFY(f.CollectSettings().webpLossless);
}

void RunFormTest::previewPlaysForwardAndBack()
{
    Program p;
    p.fillStore(8, 2, 5); // four kept frames, each thumbnail its own grey
    // Frame i is filled with grey 20 * i, at most 140 for eight frames, so the colour alone tells
    // which frame is on the screen.
    for (std::size_t i = 0; i < p.store().FrameList.size(); ++i)
        p.store().FrameList[i].Bitmap.fill(static_cast<std::uint8_t>(20 * i));
    TRUN_FORM& f = p.form();
    f.ForwardAndBack->setChecked(true);
    f.CycleTimes->setCurrentIndex(2); // "2 Times"
    f.CycleTimesSelect();
    // Turns the grey back into the frame number: 100 / 20 is frame 5.
    auto shown = [&] { return qRed(f.PaintBox3->picture().pixel(10, 10)) / 20; };
    QList<int> seen;
    // A pass is four frames forward, two back and one empty tick, seven in all, so two passes take
    // 14. The way back ends at the second frame, because the next pass opens with the first and
    // would otherwise show it twice.
    for (int tick = 0; tick < 14; ++tick) {
        QVERIFY2(f.Timer2->isActive(), qPrintable(QStringLiteral("stopped before tick %1").arg(tick)));
        f.Timer2Timer();
        seen.append(shown());
    }
    // Forward, back to the second, the pass's empty tick (the picture stays), twice.
    QCOMPARE(seen, (QList<int>{2, 3, 4, 5, 4, 3, 3, 2, 3, 4, 5, 4, 3, 3}));
    QVERIFY(!f.Timer2->isActive());

    // The same box with a still format: the preview plays forward, as the files are written.
    f.ComboBox1->setCurrentIndex(2);
    f.ZNQButton7Click();
    seen.clear();
    // Four frames and the empty tick make one whole pass, so the next block starts at the first
    // kept frame again.
    for (int tick = 0; tick < 5; ++tick) {
        f.Timer2Timer();
        seen.append(shown());
    }
    QCOMPARE(seen, (QList<int>{2, 3, 4, 5, 5}));

    // An animation of one TV Wall picture has no way back either.
    f.ComboBox1->setCurrentIndex(0);
    p.main().RadioButton2->setChecked(true);
    seen.clear();
    for (int tick = 0; tick < 5; ++tick) {
        f.Timer2Timer();
        seen.append(shown());
    }
    QCOMPARE(seen, (QList<int>{2, 3, 4, 5, 5}));
}

namespace {
// The frames of an animation as FFmpeg or libwebp composes them, with their frame numbers.
QList<int> numbersOf(const std::vector<std::vector<std::uint8_t>>& frames, int width, int height)
{
    // readFrameNumber works on the program's own bitmap, so each decoded picture is copied into
    // one first.
    QList<int> numbers;
    for (const auto& rgb : frames) {
        fw::Dib picture(width, height, 24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The decoded rows lie one after another, three bytes a pixel with no padding. The
                // bitmap is addressed through scanLine, so its own row length does not matter
                // here.
                const std::uint8_t* s = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
                std::uint8_t* d = picture.scanLine(y) + 3 * x;
                // Red and blue change places: the decoders give RGB while the bitmap holds BGR.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        numbers.append(fw::fixtures::readFrameNumber(picture));
    }
    return numbers;
}

// The braces pick the vector's range constructor, since string iterators do not convert to bytes,
// so the result is the file's bytes and not a list of two.
std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    const std::string text = readAll(file);
    return {text.begin(), text.end()};
}
} // namespace

void RunFormTest::animatedPngChosenByKeysAndRun()
{
    Program p;
    p.loadAndExtract("clip.mkv", 25, 5); // five kept frames
    TRUN_FORM& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::testsupport::ClickAt(f.RadioButton2);
    f.Edit1->clear();
    fw::fixtures::TempDir out;
    QTest::keyClicks(f.Edit1, QString::fromStdString(out.path().string()));
    // The list opened with a click at its place, the last item taken with End and Return.
    fw::testsupport::ClickAt(f.ComboBox1);
    QVERIFY(QApplication::activePopupWidget());
    // While the list is open its view takes the keys, so they are sent there and not to the combo
    // box.
    QTest::keyClick(f.ComboBox1->view(), Qt::Key_End);
    QTest::keyClick(f.ComboBox1->view(), Qt::Key_Return);
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Animated PNG (*.png)"));
    QVERIFY(!f.gif_setup->isVisible());
    fw::testsupport::ClickAt(f.ForwardAndBack);
    fw::testsupport::ClickAt(f.ZNQButton1);

    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("clip.png")});
    // The format is named because the file ends in .png like a still picture, and it must be read
    // as an animation.
    const fw::testsupport::DecodedAnimation read =
        fw::testsupport::DecodeAnimationWithFfmpeg(bytesOf(out.path() / "clip.png"), "apng");
    QVERIFY2(read.ok, read.error.c_str());
    QVERIFY(!read.frames.empty());
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& frame : read.frames) {
        // The duration counts hundredths of a second: 0.1 seconds is 10.
        QCOMPARE(frame.duration, std::int64_t{10}); // "0.1"
        frames.push_back(frame.rgb);
    }
    const QList<int> numbers = numbersOf(frames, read.frames[0].width, read.frames[0].height);
    // Five kept frames forward, then the three between the ends backward, eight in all. Frame 0 is
    // not repeated, since the loop begins with it.
    QCOMPARE(numbers, (QList<int>{0, 5, 10, 15, 20, 15, 10, 5}));
    // Both choices are remembered, and read back by the next start.
    const std::string remembered = readAll(p.settingsFile());
    QVERIFY(remembered.find("OutputFormat=10\r\n") != std::string::npos);
    QVERIFY(remembered.find("ForwardAndBack=1\r\n") != std::string::npos);
    Program again;
    fs::create_directories(again.settingsFile().parent_path());
    writeAll(again.settingsFile(), remembered);
    again.form().show();
    QCOMPARE(again.form().ComboBox1->currentIndex(), 10);
    QVERIFY(again.form().ForwardAndBack->isChecked());
}

void RunFormTest::gifQualityAndDitherRemembered()
{
    fw::fixtures::TempDir out;
    std::string remembered;
    {
        Program p;
        p.loadAndExtract("clip.mkv", 10, 5); // two kept frames
        TRUN_FORM& f = p.form();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        p.toFolder(out.path());
        QCOMPARE(f.ComboBox1->currentIndex(), 0); // Animated GIF: its quality box is shown
        // Best Quality picked from the opened list with Home and Return, dithering unticked.
        fw::testsupport::ClickAt(f.ComboBox2);
        QVERIFY(QApplication::activePopupWidget());
        // Keys in the opened list, Home for the first item and Return to take it, bring about the
        // change the way a user does.
        QTest::keyClick(f.ComboBox2->view(), Qt::Key_Home);
        QTest::keyClick(f.ComboBox2->view(), Qt::Key_Return);
        QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("Best Quality (slowest)"));
        fw::testsupport::ClickAt(f.DitherColor);
        QVERIFY(!f.DitherColor->isChecked());
        fw::testsupport::ClickAt(f.ZNQButton1);
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
        QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("clip.gif")});
        // Both choices are written although their values are 0: once the user has changed them,
        // the keys must be in the file.
        remembered = readAll(p.settingsFile());
        QVERIFY(remembered.find("GifQuality=0\r\n") != std::string::npos);
        QVERIFY(remembered.find("DitherColor=0\r\n") != std::string::npos);
    }
    // The next start shows both choices again.
    Program again;
    fs::create_directories(again.settingsFile().parent_path());
    writeAll(again.settingsFile(), remembered);
    again.form().show();
    QCOMPARE(again.form().ComboBox2->currentIndex(), 0);
    QVERIFY(!again.form().DitherColor->isChecked());
}

void RunFormTest::losslessWebpHasThePixelsOfTheBmps()
{
    Program p;
    p.loadAndExtract("clip.mkv", 15, 5); // three kept frames
    TRUN_FORM& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::fixtures::TempDir bmps, webp;
    // The same kept frames are written twice, first as BMP for the reference and then as WebP,
    // into separate folders so that neither listing holds the other's files.
    p.toFolder(bmps.path());
    f.ComboBox1->setCurrentIndex(3);
    fw::testsupport::ClickAt(f.ZNQButton1);
    p.toFolder(webp.path());
    f.ComboBox1->setCurrentIndex(9);
    // The lossless box can be clicked only now, because it is shown when the WebP format is
    // chosen.
    fw::testsupport::ClickAt(f.webp_lossless);
    fw::testsupport::ClickAt(f.ZNQButton1);
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));

    const fw::testsupport::DemuxedWebp read = fw::testsupport::DemuxWebp(bytesOf(webp.path() / "clip.webp"));
    QVERIFY(read.ok);
    QCOMPARE(read.loopCount, 0u); // "Always cycling"
    const QStringList stills = filesIn(bmps.path());
    QCOMPARE(read.frames.size(), std::size_t(stills.size()));
    for (int i = 0; i < stills.size(); ++i) {
        QImage bmp(QString::fromStdString((bmps.path() / stills[i].toStdString()).string()));
        // Brought to the byte order of the decoded WebP, so the two can be compared byte by byte.
        bmp = bmp.convertToFormat(QImage::Format_RGB888);
        const auto& rgb = read.frames[std::size_t(i)].rgb;
        QCOMPARE(std::size_t(bmp.width() * bmp.height() * 3), rgb.size());
        bool same = true;
        // Compared row by row, because QImage pads each row to a multiple of four bytes and the
        // decoded picture has no padding.
        for (int y = 0; y < bmp.height(); ++y)
            same = same && std::equal(bmp.constScanLine(y), bmp.constScanLine(y) + 3 * bmp.width(),
                                      rgb.begin() + 3 * std::ptrdiff_t(y) * bmp.width());
        QVERIFY2(same, qPrintable(stills[i]));
        // Milliseconds here: the preset 0.1 seconds is 100.
        QCOMPARE(read.frames[std::size_t(i)].duration, 100);
    }
}

void RunFormTest::trueColourPngFromTheWindow()
{
    Program p;
    p.loadAndExtract("clip.mkv", 10, 5); // two kept frames
    TRUN_FORM& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox1->setCurrentIndex(7);
    QVERIFY(f.png_setup->isVisible());
    // The second round writes over the first one's files. One "yesall", queued before the click,
    // answers for both.
    for (const bool trueColour : {false, true}) {
        if (trueColour) {
            fw::testsupport::ClickAt(f.png_24);
            p.answers = {"yesall"};
        }
        fw::testsupport::ClickAt(f.ZNQButton1);
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
        const QStringList written = filesIn(out.path());
        QCOMPARE(written.size(), 2);
        for (const QString& name : written) {
            const fw::testsupport::PngHeader header = fw::testsupport::ReadPngHeader(out.path() / name.toStdString());
            QVERIFY(header.ok);
            // In a PNG header colour type 3 means a palette and 2 means plain RGB.
            QCOMPARE(header.colorType, trueColour ? 2 : 3);
        }
    }
}

void RunFormTest::generationPerFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("tvWall");
    QTest::addColumn<QString>("first"); // first file written
    QTest::addColumn<int>("files");
    QTest::newRow("animated gif") << 0 << false << QStringLiteral("clip.gif") << 1;
    QTest::newRow("still gif") << 1 << false << QStringLiteral("clip0.gif") << 5;
    QTest::newRow("jpeg") << 2 << false << QStringLiteral("clip0.jpg") << 5;
    QTest::newRow("bmp") << 3 << false << QStringLiteral("clip0.bmp") << 5;
    QTest::newRow("tga") << 4 << false << QStringLiteral("clip0.tga") << 5;
    QTest::newRow("tiff") << 5 << false << QStringLiteral("clip0.tif") << 5;
    QTest::newRow("pcx") << 6 << false << QStringLiteral("clip0.pcx") << 5;
    QTest::newRow("png") << 7 << false << QStringLiteral("clip0.png") << 5;
    QTest::newRow("ico") << 8 << false << QStringLiteral("clip0.ico") << 5;
    // A wall is one picture, so there is one file and no number in its name, even with a still
    // format.
    QTest::newRow("tv wall png") << 7 << true << QStringLiteral("clip.png") << 1;
    QTest::newRow("animated webp") << 9 << false << QStringLiteral("clip.webp") << 1;
    QTest::newRow("animated png") << 10 << false << QStringLiteral("clip.png") << 1;
}

void RunFormTest::generationPerFormat()
{
    QFETCH(int, format);
    QFETCH(bool, tvWall);
    QFETCH(QString, first);
    QFETCH(int, files);
    Program p;
    p.loadAndExtract("clip.mkv", 25, 5); // 25 frames at 25 fps, five images per second
    QCOMPARE(p.store().KeptCount, 5);
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    // This folder does not exist yet: the run has to make it.
    const fs::path folder = out.path() / "made";
    p.toFolder(folder);
    f.ComboBox1->setCurrentIndex(format);
    if (tvWall) {
        p.main().RadioButton2->setChecked(true);
        p.main().row_info->setValue(2);
        p.main().col_info->setValue(2);
    }
    f.ZNQButton1Click();

    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
    const QStringList written = filesIn(folder);
    QCOMPARE(written.size(), files);
    QCOMPARE(written.first(), first);
    QVERIFY(fs::file_size(folder / first.toStdString()) > 0);
    if (format == 0)
        QCOMPARE(readAll(folder / "clip.gif").substr(0, 3), std::string("GIF"));
    // The closing question, answered Ok, opens the folder.
    QCOMPARE(p.questions.size(), std::size_t{1});
    QCOMPARE(p.questions[0].kind, 0);
    // Nothing is queued, so the closing question gets "ok" and the folder is opened through the
    // recorded shell. The address ends in a slash because the folder is meant, not a file.
    QCOMPARE(p.shell.opened, QStringList{QUrl::fromLocalFile(QString::fromStdString(folder.string() + "/")).toString()});
    // The main window's show-in-folder button knows the last file named.
    QVERIFY(p.main().ZNQButton3->isEnabled());
    QCOMPARE(QFileInfo(p.main().LastOutputFile).dir().absolutePath(), QString::fromStdString(folder.string()));
    QVERIFY(!f.Generating);
    QVERIFY(f.isEnabled());
    QVERIFY(!f.Timer2->isActive()); // the preview stays stopped after a run
    // The format used for the run is the one a later start will find.
    QCOMPARE(fw::run::ReadSetupIni(p.settingsFile().string()).OutputFormat, format);
}

void RunFormTest::cancelDuringRun()
{
    Program p;
    p.loadAndExtract("clip.mkv", 25, 25);
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox1->setCurrentIndex(2);
    // The close button pressed while the third frame is on its way.
    QObject::connect(f.Gauge1, &QProgressBar::valueChanged, &f, [&f](int v) {
        if (v == 3 && f.Generating)
            f.ZNQButton2Click();
    });
    f.ZNQButton1Click();
    QVERIFY(f.lastOutcome().cancelled);
    // A cancel keeps the files already finished. The gauge stood at 3, so three are there.
    QCOMPARE(filesIn(out.path()).size(), 3);
    QVERIFY(p.questions.empty()); // no closing question after a cancel
    QVERIFY(!f.Generating);
    QVERIFY(f.isVisible());
    f.ZNQButton2Click();
    QVERIFY(!f.isVisible());
}

void RunFormTest::clickStopsTheRunAtItsStage_data()
{
    QTest::addColumn<int>("format");
    // Used by the GIF rows only; the JPEG row passes 0 because the column needs a value.
    QTest::addColumn<int>("quality"); // of the GIF
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<QString>("stage"); // the click comes when the window shows it
    QTest::addColumn<bool>("closeBox"); // else the run button
    QTest::addColumn<bool>("finishing"); // only the run and close buttons answer then
    QTest::newRow("best quality, palette, close box") << 0 << 0 << false << "Building the palette" << true << true;
    QTest::newRow("best quality, mapping, run button") << 0 << 0 << false << "Applying the palette" << false << true;
    QTest::newRow("smaller file, optimising, close box") << 0 << 0 << true << "Optimising the frames" << true << true;
    QTest::newRow("smaller file, saving, run button") << 0 << 0 << true << "Saving" << false << true;
    // In the frame-by-frame stages the other controls stay enabled, so finishing is false. In the
    // palette, optimising and saving rows above they are off and only the two buttons answer.
    QTest::newRow("best quality, reading, close box") << 0 << 0 << false << "Reading 3 of" << true << false;
    QTest::newRow("fast gif, writing, close box") << 0 << 1 << false << "Writing 3 of" << true << false;
    QTest::newRow("numbered jpeg, writing, close box") << 2 << 0 << false << "Writing 3 of" << true << false;
}

// The user clicks the close box or the run button (mouse events to the window at the button's
// place) while the window shows a stage: the click is taken at the run's next look at the
// window, and nothing of a one-file output stays.
void RunFormTest::clickStopsTheRunAtItsStage()
{
    QFETCH(int, format);
    QFETCH(int, quality);
    QFETCH(bool, smaller);
    QFETCH(QString, stage);
    QFETCH(bool, closeBox);
    QFETCH(bool, finishing);
    // The save looks at the window after each batch of a frame per core: on more cores than
    // the five frames, only when it is done, too late for a click during it.
    fw::SetWorkerThreads(2);
    // The thread count belongs to the whole process. The guard puts it back to 0 even when a
    // failed check leaves the function early.
    const auto restore = qScopeGuard([] { fw::SetWorkerThreads(0); });
    Program p;
    p.loadAndExtract("clip.mkv", 25, 5); // five kept frames
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox1->setCurrentIndex(format);
    f.ComboBox2->setCurrentIndex(quality);
    f.SmallerFile->setChecked(smaller);
    const bool oneFile = format == 0;
    // An older file stands under the output's name, so that a stopped run can be shown to have
    // left it alone.
    if (oneFile)
        writeAll(out.path() / "clip.gif", "older");
    QStringList shown;
    // A failed check inside the callback would only leave the callback, so what it sees is stored
    // here and checked after the run.
    bool clicked = false, othersOff = false, buttonsOn = false, whole = false;
    auto onText = [&]() {
        const QString text = f.Label4->text();
        if (shown.isEmpty() || shown.back() != text)
            shown.append(text);
        // The callback comes many times while one text is shown. Only the first match during a run
        // may click, since a later click would hit the window after the stop.
        if (clicked || !f.Generating || !text.contains(stage))
            return;
        clicked = true;
        othersOff = !f.ComboBox1->isEnabled() && !f.ani_delay->isEnabled();
        buttonsOn = f.ZNQButton1->isEnabled() && f.ZNQButton2->isEnabled();
        // The whole text is on the window, left of the run button.
        whole = f.Label4->width() >= f.Label4->fontMetrics().horizontalAdvance(text)
            && f.Label4->geometry().right() < f.ZNQButton1->x();
        // Given to the window as the next event, as a click is while the run works.
        QTimer::singleShot(0, &f, [&f, closeBox] { fw::testsupport::ClickAt(closeBox ? f.ZNQButton2 : f.ZNQButton1); });
    };
    // Two sources feed the callback: the gauge catches each step of the count, and the zero timer
    // the stages in which the gauge stands still.
    QObject::connect(f.Gauge1, &QProgressBar::valueChanged, &f, onText);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &f, onText);
    p.answers.push_back("ok"); // the older file may be replaced
    // The label's text is read at every pump: a zero timer runs at each.
    watch.start(0);
    // The run works inside this click and handles events as it goes, so the call returns only when
    // the run has ended and the timer can be stopped at once.
    fw::testsupport::ClickAt(f.ZNQButton1);
    watch.stop();

    // Checked first: if the stage did not come up there was no click and the checks below would
    // mean nothing. The texts seen are printed to show what came instead.
    QVERIFY2(clicked, qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY(f.lastOutcome().cancelled);
    QVERIFY(!f.Generating);
    QCOMPARE(othersOff, finishing);
    QVERIFY(buttonsOn);
    QVERIFY(whole);
    // The window is whole again: its controls answer, the destination edit as it was.
    QVERIFY(f.isEnabled());
    QVERIFY(f.ComboBox1->isEnabled());
    QVERIFY(f.Edit1->isEnabled());
    QCOMPARE(f.Label4->text(), QStringLiteral("Current Progress :"));
    for (const Question& q : p.questions)
        QVERIFY(q.kind != 0); // no closing question after a stop
    // A one-file output is all or nothing: after the stop the folder holds the older file with its
    // old content and nothing half-made beside it.
    if (oneFile) {
        QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("clip.gif")});
        QCOMPARE(readAll(out.path() / "clip.gif"), std::string("older"));
        QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('|'))));
    } else {
        // Numbered files finished before the stop remain, and the message counts them. The exact
        // number is left open, since the click takes effect at the run's next look at the window.
        const QStringList written = filesIn(out.path());
        QVERIFY(!written.isEmpty());
        QCOMPARE(p.messages, QStringList{QStringLiteral("Stopped: %1 of 5 files written in %2/")
                                             .arg(written.size())
                                             .arg(QString::fromStdString(out.path().string()))});
    }
    // The stage was in the window's words while it worked.
    QVERIFY2(std::any_of(shown.begin(), shown.end(),
                         [&](const QString& t) { return t.startsWith(QStringLiteral("Current Progress : ")) && t.contains(stage); }),
             qPrintable(shown.join(QLatin1Char('|'))));
}

void RunFormTest::overwriteAnswers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<bool>>("replaced"); // per existing file
    QTest::addColumn<int>("questions");        // overwrite questions asked
    QTest::addColumn<bool>("closing");
    using L = QList<bool>;
    QTest::newRow("ok each") << 2 << QStringList{"ok", "ok", "ok"} << L{true, true, true} << 3 << true;
    QTest::newRow("yes all") << 2 << QStringList{"yesall"} << L{true, true, true} << 1 << true;
    QTest::newRow("no skips one") << 2 << QStringList{"ok", "no", "ok"} << L{true, false, true} << 3 << true;
    // The first file was written before the cancel, so the closing question still comes. The "gif
    // no" and "gif cancel" rows write nothing and get none.
    QTest::newRow("cancel stops") << 2 << QStringList{"ok", "cancel"} << L{true, false, false} << 2 << true;
    QTest::newRow("gif ok once") << 0 << QStringList{"ok"} << L{true} << 1 << true;
    QTest::newRow("gif no") << 0 << QStringList{"no"} << L{false} << 1 << false;
    QTest::newRow("gif cancel") << 0 << QStringList{"cancel"} << L{false} << 1 << false;
}

void RunFormTest::overwriteAnswers()
{
    QFETCH(int, format);
    QFETCH(QStringList, answers);
    QFETCH(QList<bool>, replaced);
    QFETCH(int, questions);
    QFETCH(bool, closing);
    Program p;
    p.loadAndExtract("clip.mkv", 15, 5); // three kept frames
    QCOMPARE(p.store().KeptCount, 3);
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox1->setCurrentIndex(format);
    std::vector<fs::path> existing;
    // The names the run will choose: one plain name for the animation, numbers from 0 for the
    // stills. They must match exactly or no overwrite question would come.
    if (format == 0)
        existing.push_back(out.path() / "clip.gif");
    else
        for (int i = 0; i < 3; ++i)
            existing.push_back(out.path() / ("clip" + std::to_string(i) + ".jpg"));
    for (const fs::path& file : existing)
        writeAll(file, "old");
    for (const QString& a : answers)
        p.answers.push_back(a.toStdString());
    f.ZNQButton1Click();

    for (std::size_t i = 0; i < existing.size(); ++i)
        QCOMPARE(readAll(existing[i]) != "old", replaced[static_cast<qsizetype>(i)]);
    int asked = 0;
    bool closingAsked = false;
    for (const Question& q : p.questions) {
        // Overwrite questions are counted apart from the closing one, which goes through the same
        // dialog and the same list.
        if (q.kind == 2) {
            ++asked;
            QVERIFY(q.message.endsWith(QStringLiteral("\ralready exist,overwrite currently file?")));
        }
        closingAsked |= q.kind == 0;
    }
    QCOMPARE(asked, questions);
    QCOMPARE(closingAsked, closing);
    QVERIFY(f.isEnabled());
    QVERIFY(!f.Generating);
}

void RunFormTest::folderThatCannotBeMade()
{
    Program p;
    p.loadAndExtract("clip.mkv", 10, 5);
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    // A plain file where a folder is needed: nothing can be created below it, whatever rights the
    // user has.
    writeAll(out.path() / "blocker", "x");
    const fs::path folder = out.path() / "blocker" / "out";
    p.toFolder(folder);
    f.ZNQButton1Click();
    QCOMPARE(p.questions.size(), std::size_t{1});
    QCOMPARE(p.questions[0].kind, 1);
    QCOMPARE(p.questions[0].message, QStringLiteral("          Error! current path is disabled!\r")
                                         + QString::fromStdString(folder.string())
                                         + QStringLiteral("\ra file stands where a folder above it should be"));
    // Told once, in the question dialog; the message box stays silent.
    QVERIFY(p.messages.isEmpty());
    QVERIFY(f.isEnabled());
    QVERIFY(!f.Generating);
    QCOMPARE(filesIn(out.path()), QStringList{QStringLiteral("blocker")});
}

void RunFormTest::oneFrameThatCannotBeWritten()
{
    Program p;
    p.loadAndExtract("clip.mkv", 15, 5); // three kept frames
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox1->setCurrentIndex(2);
    // A folder under the second frame's name: asked about, confirmed, and then not writable.
    fs::create_directory(out.path() / "clip1.jpg");
    f.ZNQButton1Click();
    // The third frame is still written after the second has failed. clip1.jpg is in the list
    // because filesIn names folders as well.
    QCOMPARE(filesIn(out.path()), (QStringList{"clip0.jpg", "clip1.jpg", "clip2.jpg"}));
    QVERIFY(fs::is_directory(out.path() / "clip1.jpg"));
    QCOMPARE(f.lastOutcome().framesFailed, 1);
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages[0].startsWith(QStringLiteral("1 frame(s) could not be written")), qPrintable(p.messages[0]));
    QVERIFY(p.messages[0].contains(QString::fromStdString((out.path() / "clip1.jpg").string())));
    QVERIFY(f.isEnabled());
}

void RunFormTest::folderThatCannotBeWritten_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("numbered jpeg") << 2;
    QTest::newRow("animated gif") << 0;
}

void RunFormTest::folderThatCannotBeWritten()
{
    QFETCH(int, format);
    Program p;
    p.loadAndExtract("clip.mkv", 15, 5);
    TRUN_FORM& f = p.form();
    f.show();
    fw::fixtures::TempDir out;
    fs::path folder = out.path() / "locked";
    fs::create_directory(folder);
    // Decides how the folder is made unwritable, and whether it has to be given its rights back
    // below.
    const bool root = ::geteuid() == 0;
    // Permissions do not stop the superuser; no one may create files in /proc.
    if (root)
        folder = "/proc/self";
    else
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    p.toFolder(folder);
    f.ComboBox1->setCurrentIndex(format);
    f.ZNQButton1Click();
    // One message for the whole run, even where three numbered files were to be written. It names
    // a path beginning with "clip" in that folder.
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages[0].contains(QString::fromStdString(folder.string() + "/clip")), qPrintable(p.messages[0]));
    QVERIFY(p.questions.empty()); // no closing question for a run that wrote nothing
    QVERIFY(f.isEnabled());
    QVERIFY(!f.Generating);
    if (!root) {
        // Listing works because the owner kept the right to read and enter the folder; only
        // writing was taken away.
        QVERIFY(filesIn(folder).isEmpty());
        fs::permissions(out.path() / "locked", fs::perms::owner_all);
    }
    // The window stays usable: the next run into a good folder writes.
    p.toFolder(out.path());
    f.ZNQButton1Click();
    QVERIFY(f.lastOutcome().wroteSomething());
}

void RunFormTest::delayBoxEditingKeysAndRefusal()
{
    Program p;
    TRUN_FORM& f = p.form();
    f.show();
    f.activateWindow();
    // Keys sent to a window reach the edit only when the window is active and the edit has the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QWindow* window = f.windowHandle();
    fw::testsupport::ClickAt(f.ani_delay);
    QCOMPARE(QApplication::focusWidget(), f.ani_delay);
    // Select all and type over "0.1".
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    // Everything is selected, so the first key replaces "0.1" and the next two follow it. Each
    // step on the way, "0" and "0.", must be accepted without a message.
    for (const char c : {'0', '.', '2'})
        QTest::keyClick(window, c);
    QCOMPARE(f.ani_delay->text(), QStringLiteral("0.2"));
    QVERIFY(p.messages.isEmpty());
    // A second point would make it no number: refused and said.
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, '.');
    QCOMPARE(f.ani_delay->text(), QStringLiteral("0.2"));
    QCOMPARE(p.messages, QStringList{QString::fromLatin1(fw::ui::output::kDelayRefusedText)});
    // A paste is held to the same rule; a number pasted over the selection is taken.
    QGuiApplication::clipboard()->setText(QStringLiteral("fast"));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.ani_delay->text(), QStringLiteral("0.2"));
    QCOMPARE(p.messages.size(), 2);
    // "1.5" is taken because the selection goes first. Put behind "0.2" it would give a second
    // point and be refused.
    QGuiApplication::clipboard()->setText(QStringLiteral("1.5"));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.ani_delay->text(), QStringLiteral("1.5"));
    QCOMPARE(f.Timer2->interval(), 1500);
    // Copy and letters as before: copied out, letters dropped without a word.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1.5"));
    QTest::keyClick(window, Qt::Key_End);
    // A letter is dropped silently, unlike a second point or a bad paste, so the message count
    // stays at two.
    QTest::keyClick(window, 'x');
    QCOMPARE(f.ani_delay->text(), QStringLiteral("1.5"));
    QCOMPARE(p.messages.size(), 2);
}

void RunFormTest::thumbnailsShowTheOutput()
{
    // A 160 x 120 clip written 2:1 with Invert: the thumbnails are letterboxed to 2:1 and
    // inverted, in the strip and in the animation preview alike.
    Program p;
    fw::fixtures::VideoPlan plan;
    plan.frames = 75;
    const fs::path file = fw::testsupport::WriteFixtureVideo(p.videos.path() / "clip.mkv", plan);
    fw::ui::main::TForm1& m = p.main();
    m.LoadVideo(QString::fromStdString(file.string()));
    m.CheckBox5->click(); // the proportion no longer follows the video's
    m.pic_width->setValue(160);
    m.pic_height->setValue(80);
    m.IPS->setValue(5);
    // The effect is set before the extraction because the thumbnails are made with it. The
    // hand-over follows, and the first kept thumbnail is returned as an image.
    const auto extract = [&](fw::pixel::Effect effect) {
        m.ShowEffect(effect);
        fw::testsupport::ExtractSegment(m);
        p.handOver();
        const fw::run::FrameStore& s = p.store();
        return fw::ui::controls::ImageFromDib(s.FrameList[static_cast<std::size_t>(s.FirstKeptIndex)].Bitmap);
    };
    const QImage plain = extract(fw::pixel::Effect::None);
    const QImage inverted = extract(fw::pixel::Effect::Invert);
    QCOMPARE(inverted.size(), QSize(100, 75));
    // 95 x 73 holds a 2:1 picture of 95 x 48 (rounded), 12 rows of black above and below.
    for (const QImage& thumb : {plain, inverted}) {
        // The three channels add up to 0 only for black. The bars are black in the inverted
        // thumbnail too, so the effect applies to the picture and not to the bars around it.
        QCOMPARE(qRed(thumb.pixel(50, 6)) + qGreen(thumb.pixel(50, 6)) + qBlue(thumb.pixel(50, 6)), 0);
        QCOMPARE(qRed(thumb.pixel(50, 70)) + qGreen(thumb.pixel(50, 70)) + qBlue(thumb.pixel(50, 70)), 0);
    }
    int differing = 0;
    // Rows 20 to 53 and columns 5 to 89 lie well inside the picture, clear of the bars and of the
    // edges where scaling mixes colours.
    for (int y = 20; y < 55; y += 3)
        for (int x = 5; x < 95; x += 7) {
            const QRgb a = plain.pixel(x, y), b = inverted.pixel(x, y);
            QCOMPARE(qRed(b), 255 - qRed(a));
            QCOMPARE(qGreen(b), 255 - qGreen(a));
            QCOMPARE(qBlue(b), 255 - qBlue(a));
            differing += qRed(a) != qRed(b);
        }
    QVERIFY(differing > 0);
    TRUN_FORM& f = p.form();
    // One tick draws the first kept frame in the preview. The strip's first 100 pixels show that
    // same frame, so one point serves for both comparisons.
    f.Timer2Timer();
    QCOMPARE(f.PaintBox3->picture().pixel(50, 37), inverted.pixel(50, 37));
    QCOMPARE(f.PaintBox2->grab().toImage().pixel(50, 37), inverted.pixel(50, 37));

    // General: no word of a wall. TV Wall of 2 x 3: six of the kept frames.
    QVERIFY(f.wall_info->isHidden());
    m.row_info->setValue(2);
    m.col_info->setValue(3);
    fw::testsupport::ExtractSegment(m);
    p.handOver();
    QCOMPARE(f.Label17->text(), QStringLiteral("Total %1 frames.").arg(p.store().KeptCount));
    QVERIFY(p.store().KeptCount > 6);
    QVERIFY(!f.wall_info->isHidden());
    QCOMPARE(f.wall_info->text(), QStringLiteral("The TV Wall uses 6 of %1 frames.").arg(p.store().KeptCount));
    // 75 frames at 25 fps and 5 images per second give 15 kept, and ten fewer leave 5. That is
    // less than the wall's 2 x 3 = 6 places, so the text says 5 of 5.
    f.ZNQButton12Click(); // ten fewer at the end
    QCOMPARE(f.wall_info->text(), QStringLiteral("The TV Wall uses %1 of %1 frames.").arg(p.store().KeptCount));
}

namespace {

// What the estimate label says for the window's settings now, computed apart from the window.
QString expectedEstimate(TRUN_FORM& f, const fw::run::FrameStore& store)
{
    const fw::run::GenerationSettings s = f.CollectSettings();
    // A decoder of its own, so the expected value does not depend on the one the window's worker
    // uses.
    fw::video::VideoDecoder decoder;
    // The texts for a failure do not begin with "About ", which the callers check, so a clip that
    // cannot be read fails the test there.
    if (!decoder.OpenVideo(s.path))
        return QStringLiteral("unreadable clip");
    fw::video::DecoderFrameSource source(decoder);
    const fw::run::SizeEstimateRequest request =
        fw::run::MakeEstimateRequest(s, store, fw::gif::DelayFromText(f.ani_delay->text().toStdString()));
    const fw::Result<std::uint64_t> bytes = fw::run::EstimateOutputBytes(source, request);
    return bytes ? QStringLiteral("About ") + QString::fromStdString(fw::run::ApproximateSizeText(*bytes))
                 : QString::fromStdString(bytes.error());
}

// Keys as the user types them, delivered to the window, which hands them to the focus.
void typeInto(QWidget* window, const QString& text)
{
    // Selecting all first makes the text replace what is there, and Return at the end hands it
    // over. Call focusList before this, since the keys go to whatever has the focus.
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
}

// A click on a list opens its popup; Escape closes it and leaves the list focused.
void focusList(QComboBox* list)
{
    fw::testsupport::ClickAt(list);
    // No popup need appear: a click into the text of an editable list just places the cursor. The
    // focus then sits in the line edit, which is why the check below accepts either.
    if (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(list->hasFocus() || (list->lineEdit() && list->lineEdit()->hasFocus()));
}

// An upper limit of two minutes for a slow machine. The waits end as soon as the label matches.
constexpr int kEstimateWaitMs = 120000;

} // namespace

// The estimate comes once the strip is ready and follows the format the user chooses, never
// holding the window up: the label changes when the worker's answer arrives.
void RunFormTest::sizeEstimateFollowsTheFormat()
{
    Program p;
    p.loadAndExtract("clip.mkv", 60, 25);
    QVERIFY(p.store().KeptCount > 32); // sampled in runs, not encoded whole
    TRUN_FORM& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QString gif = expectedEstimate(f, p.store());
    QVERIFY2(gif.startsWith(QStringLiteral("About ")), qPrintable(gif));
    QTRY_COMPARE_WITH_TIMEOUT(f.size_estimate->text(), gif, kEstimateWaitMs);

    // "JPEG Bitmap (*.jpg)", two down the format list, chosen with the keyboard.
    focusList(f.ComboBox1);
    // Each Down moves the choice by one, from the animated GIF at 0 over the still GIF to JPEG at
    // 2.
    QTest::keyClick(f.windowHandle(), Qt::Key_Down);
    QTest::keyClick(f.windowHandle(), Qt::Key_Down);
    QCOMPARE(f.ComboBox1->currentIndex(), 2);
    // Straight after the choice the label may show the old answer or the waiting text, but not yet
    // the new size: the window has not waited for the worker.
    QVERIFY(f.size_estimate->text() == gif || f.size_estimate->text() == QString::fromLatin1(fw::ui::output::kEstimatingText));
    const QString jpeg = expectedEstimate(f, p.store());
    // The two texts must differ, or the wait below would be satisfied by the GIF's answer still on
    // the label.
    QVERIFY2(jpeg.startsWith(QStringLiteral("About ")) && jpeg != gif, qPrintable(jpeg + " / " + gif));
    QTRY_COMPARE_WITH_TIMEOUT(f.size_estimate->text(), jpeg, kEstimateWaitMs);

    // Narrowing the kept frames asks again; closing the window with an estimate under way is safe.
    f.ZNQButton12Click();
    f.ZNQButton2Click();
    QVERIFY(!f.isVisible());
}

// The "Fit under" list: its items, a typed size, a refused text, numbered stills, the run
// fitting its file under the limit and Setup.ini keeping the choice.
void RunFormTest::fitUnderList()
{
    Program p;
    p.loadAndExtract("clip.mkv", 25, 25);
    TRUN_FORM& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QStringList items;
    for (int i = 0; i < f.fit_under->count(); ++i)
        items << f.fit_under->itemText(i);
    QCOMPARE(items, (QStringList{"No limit", "256 KB", "1 MB", "5 MB", "8 MB", "10 MB", "25 MB"}));
    QCOMPARE(f.fit_under->currentText(), QStringLiteral("No limit"));
    // No limit is an empty optional and not a limit of 0 bytes.
    QVERIFY(!f.SizeLimit());

    focusList(f.fit_under);
    typeInto(&f, QStringLiteral("3.5 mb"));
    // 3.5 x 1024 x 1024 = 3670016. The case of the unit does not matter, and the text is written
    // back in the list's own form, "3.5 MB".
    QCOMPARE(f.SizeLimit(), std::optional<std::uint64_t>(3670016));
    QCOMPARE(f.fit_under->currentText(), QStringLiteral("3.5 MB"));
    // A text that is no size brings the message and puts the last accepted value back, both on the
    // list and in SizeLimit.
    typeInto(&f, QStringLiteral("lots"));
    QCOMPARE(p.messages, QStringList{QString::fromLatin1(fw::ui::output::kSizeLimitRefusedText)});
    QCOMPARE(f.SizeLimit(), std::optional<std::uint64_t>(3670016));
    QCOMPARE(f.fit_under->currentText(), QStringLiteral("3.5 MB"));
    typeInto(&f, QStringLiteral("8 MB"));
    // A typed size that equals one of the items selects that item, here the fifth.
    QCOMPARE(f.fit_under->currentIndex(), 4);
    QCOMPARE(f.SizeLimit(), std::optional<std::uint64_t>(8 * 1024 * 1024));

    // Numbered stills are not fitted: the list waits, keeping its choice.
    f.ComboBox1->setCurrentIndex(2);
    QVERIFY(!f.fit_under->isEnabled());
    f.ComboBox1->setCurrentIndex(0);
    QVERIFY(f.fit_under->isEnabled());

    // The run fits the animation under 20 KB and says what it changed.
    focusList(f.fit_under);
    // The short form "20K" is understood and shown in full as "20 KB". This is also the form
    // written to Setup.ini.
    typeInto(&f, QStringLiteral("20K"));
    QCOMPARE(f.fit_under->currentText(), QStringLiteral("20 KB"));
    fw::fixtures::TempDir out;
    p.toFolder(out.path());
    f.ComboBox2->setCurrentIndex(0); // Best Quality
    f.ZNQButton1Click();
    const fs::path gif = out.path() / "clip.gif";
    QVERIFY(fs::exists(gif));
    // A file of exactly 20480 bytes would still be within the limit.
    QVERIFY(fs::file_size(gif) <= 20 * 1024);
    QVERIFY(!p.questions.empty());
    // The notice on what was changed to fit comes first and the closing question last, so both are
    // found by their place in the list.
    QCOMPARE(p.questions.front().kind, 1);
    QVERIFY2(p.questions.front().message.startsWith(QStringLiteral("Fitted under 20 KB: ")),
             qPrintable(p.questions.front().message));
    QCOMPARE(p.questions.back().kind, 0); // then the closing question
    QVERIFY(readAll(p.settingsFile()).find("SizeLimit=20 KB\r\n") != std::string::npos);

    // Read again when the window shows next.
    focusList(f.fit_under);
    // Dropped without a run, so it is not saved. Hiding and showing the window reads Setup.ini
    // again and brings back the 20 KB of the last run.
    typeInto(&f, QStringLiteral("No limit"));
    QVERIFY(!f.SizeLimit());
    f.ZNQButton2Click();
    f.show();
    QCOMPARE(f.SizeLimit(), std::optional<std::uint64_t>(20 * 1024));
    QCOMPARE(f.fit_under->currentText(), QStringLiteral("20 KB"));
}

// Supplies main() with a QApplication and runs the slots. The moc output is included below it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(RunFormTest)
#include "run_form_test.moc"
