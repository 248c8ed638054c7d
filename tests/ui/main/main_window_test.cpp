// The main window: its controls at start, the small buttons, and loading a video.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/fresh_settings.h"
#include "support/recording_shell.h"
#include "support/user_input.h"

#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/question_dialog.h"
#include "ui/extraction/effect_chooser.h"
#include "platform/window_region.h"
#include "platform/host_names.h"
#include "ui/main/about_window.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fstream>

using fw::ui::main::TForm1;

namespace {

// A copy of what the question dialog was handed. The fields are copied while the dialog would be
// running, so a test can look at them after the load that raised the notice has returned.
struct Notice {
    int kind;
    QString message;
};

// The program's windows with the desktop, the message box and the question dialog recorded.
struct Program {
    // `setupIni`: the settings file as an earlier start left it.
    explicit Program(const QByteArray& setupIni = {})
    {
        // The file has to be in place before CreateWindows, because the windows take their start
        // values from it. An empty `setupIni` writes no file, which gives a first start. The
        // folder is made first, since QFile creates a file but not the folders above it.
        if (!setupIni.isEmpty()) {
            QDir().mkpath(QFileInfo(settings.file()).path());
            QFile file(settings.file());
            if (file.open(QIODevice::WriteOnly))
                file.write(setupIni);
        }
        // What CreateWindows hands back is released on the spot; the tests reach the windows
        // through `windows`. The hooks are set after this call because they reach into Form1 and
        // sure_Form.
        windows.CreateWindows().reset();
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        // Takes the place of the dialog's modal run, which would block the test until somebody
        // answered. It notes the kind and message and answers yes by setting AskResult, so the
        // calling code goes on as after a click.
        windows.sure_Form->setModalRunner([this](fw::ui::controls::Tsure_Form& d) {
            notices.push_back({d.handOver().AskKind, d.handOver().AskMessage});
            d.handOver().AskResult = true;
        });
    }
    TForm1& form() { return *windows.Form1; }
    void load(const std::filesystem::path& file)
    {
        // Takes the user's path: the file dialog is replaced by one that answers with this file,
        // then the open button's handler runs. `name` is captured by value because the hook stays
        // installed after this call; a later click on the open button gets the same file until
        // another hook is set.
        const QString name = QString::fromStdString(file.string());
        form().setOpenDialog([name] { return std::optional<QString>(name); });
        form().OPEN_BUTTONClick();
    }

    // The order of the members matters: they are built from the top down and destroyed from the
    // bottom up. The fresh settings therefore exist before the windows are made and outlast them,
    // and `shell` exists when `windows` is built from it.
    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
    std::vector<Notice> notices;
};

// Compared character by character, so the leading spaces and the wording must match what the
// program hands to the dialog.
const QString kNotice = QStringLiteral("       Can not be recognize the video format!");

// Writes a clip into `dir` and returns its path. The frame rate is left at the plan's default, and
// the expected values in the tests rest on it being 25 per second: 250 frames last 10 s and 125
// last 5 s.
std::filesystem::path makeVideo(const fw::fixtures::TempDir& dir, const std::string& name, int width, int height,
                                int frames, fw::fixtures::Container container = fw::fixtures::Container::Avi)
{
    fw::fixtures::VideoPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frames = frames;
    plan.container = container;
    // A raw stream gets its codec set here; for the other containers the plan's own default codec
    // stays.
    if (container == fw::fixtures::Container::RawStream)
        plan.codec = fw::fixtures::Codec::Mpeg4;
    return fw::testsupport::WriteFixtureVideo(dir / name, plan);
}

QStringList infoTexts(TForm1& f)
{
    // The expected lists are compared by position, so this order counts: duration, frame count,
    // size, aspect, frame rate, work area.
    return {f.duration_info->text(), f.frame_info->text(), f.size_info->text(),
            f.aspect_info->text(),   f.fps_info->text(),   f.work_info->text()};
}

QStringList editTexts(TForm1& f)
{
    // Hours, minutes and seconds of the segment's start, then the same three of its end.
    return {f.SH_EDIT->text(), f.SM_EDIT->text(), f.SS_EDIT->text(),
            f.EH_EDIT->text(), f.EM_EDIT->text(), f.ES_EDIT->text()};
}

QList<bool> playerStates(TForm1& f)
{
    // The order behind the expected lists: play, pause, stop, previous, next, capture.
    return {f.PLAY_BUTTON->isEnabled(), f.PAUSE_BUTTON->isEnabled(), f.STOP_BUTTON->isEnabled(),
            f.PREV_BUTTON->isEnabled(), f.NEXT_BUTTON->isEnabled(), f.CAP_BUTTON->isEnabled()};
}

} // namespace

// Tests that need the windows build a Program of their own, so settings, messages and notices do
// not carry over from one test to the next. Qt Test finds the slots by name and feeds a test from
// the slot with the same name plus `_data`; renaming one of such a pair means renaming the other.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test function, so the offscreen setup is done
    // before a Program makes its windows.
    void initTestCase() { quietOffscreen(); }
    void controlPlaces_data();
    void controlPlaces();
    void captionsAndHints_data();
    void captionsAndHints();
    void captionLabelsBesideValues();
    void initialStates();
    void typingIntoPathOnlyShowsHint();
    void droppedFileLoadsAsTheOpenButton();
    void shortcutKeys();
    void editingKeysStayWithEditBoxes();
    void choicesKeptAcrossStarts();
    void choicesOutOfRangeGiveStartValues();
    void helpPagesWithoutChmReader();
    void showInFolderWithoutFileManagerSaysWhere();
    void startsWithNoTextFieldFocused();
    void shellOpens();
    void helpReadInProgramWhenNothingOpensIt();
    void showInFolderOnlyForExistingFile();
    void openDialogFilterList();
    void cancelledDialogChangesNothing();
    void loadsVideoAndFillsWindow();
    void secondLoadReplacesFirst();
    void unreadableFileGivesNotice();
    void derivationErrorDisablesPlayer();
    void soundOnlyFileLoadsWithoutNotice();
    void closeDuringLoadDefersRelease();
    void aboutWindow();
    void outlinesFollowTheirCorners();
    void chooserButtonAndDocking();
};

void MainWindowTest::controlPlaces_data()
{
    // Places are relative to the control's parent widget, as QWidget::geometry gives them. That is
    // why `display`, `Image3` and `Image4` stand at (0, 0) although they do not sit in the
    // window's corner.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // width -1: only the position is fixed
    const struct {
        const char* name;
        QRect place;
    } rows[] = {
        {"MAIN_IMAGE", {0, 0, 805, 546}},     {"MIN_BUTTON", {708, 1, 39, 27}},
        {"EXIT_BUTTON", {747, 1, 49, 27}},    {"path", {40, 58, 332, 21}},
        {"OPEN_BUTTON", {378, 53, 112, 30}},  {"Panel3", {29, 90, 478, 319}},
        {"display", {0, 0, 478, 321}},        {"PLAY_BUTTON", {34, 423, 34, 31}},
        {"PAUSE_BUTTON", {74, 423, 34, 31}},  {"STOP_BUTTON", {114, 423, 34, 31}},
        {"PREV_BUTTON", {154, 423, 34, 31}},  {"NEXT_BUTTON", {194, 423, 34, 31}},
        {"CAP_BUTTON", {234, 423, 34, 31}},   {"PaintBox1", {282, 431, 219, 15}},
        {"Panel1", {282, 412, 11, 18}},       {"Panel2", {489, 412, 11, 18}},
        {"Image3", {0, 0, 11, 18}},           {"Image4", {0, 0, 11, 18}},
        {"work_image", {293, 419, 195, 4}},   {"SH_EDIT", {313, 448, 18, 17}},
        {"SM_EDIT", {338, 448, 18, 17}},      {"SS_EDIT", {363, 448, 18, 17}},
        {"EH_EDIT", {431, 448, 18, 17}},      {"EM_EDIT", {456, 448, 18, 17}},
        {"ES_EDIT", {481, 448, 18, 17}},      {"SpeedButton1", {282, 448, 30, 16}},
        {"SpeedButton2", {400, 448, 30, 16}}, {"duration_info", {571, 82, -1, 0}},
        {"frame_info", {705, 82, -1, 0}},     {"size_info", {571, 98, -1, 0}},
        {"fps_info", {705, 98, -1, 0}},       {"aspect_info", {571, 114, -1, 0}},
        {"work_info", {705, 114, -1, 0}},     {"ComboBox2", {600, 163, 172, 20}},
        {"pic_width", {633, 195, 46, 20}},    {"pic_height", {725, 195, 46, 20}},
        {"CheckBox5", {601, 228, 173, 18}},   {"ComboBox1", {666, 253, 105, 20}},
        {"IPS", {521, 312, 43, 20}},          {"total_info", {644, 315, -1, 0}},
        {"RadioButton1", {521, 362, -1, 0}},  {"RadioButton2", {521, 385, -1, 0}},
        {"row_info", {612, 383, -1, 0}},      {"col_info", {666, 383, -1, 0}},
        {"space_info", {736, 383, -1, 0}},    {"effects_Image", {534, 430, 20, 20}},
        {"Label11", {575, 433, -1, 0}},       {"ZNQButton1", {688, 426, 66, 25}},
        {"RUN_BUTTON", {650, 478, 108, 43}},  {"HELP_BUTTON", {15, 500, 67, 21}},
        {"ABOUT_BUTTON", {87, 500, 67, 21}},  {"HOME_BUTTON", {159, 500, 67, 21}},
        {"EMAIL_BUTTON", {231, 500, 67, 21}}, {"ZNQButton3", {427, 501, 30, 21}},
    };
    // The control's name is also the row's tag, so a failure names the control and a single row
    // can be run as `controlPlaces:PLAY_BUTTON`.
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.place;
}

void MainWindowTest::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    Program p;
    // The lookup goes by objectName, so a control must carry the name used in the table. QVERIFY2
    // leaves the function when nothing is found, before the pointer is used below.
    const QWidget* w = p.form().findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // A row such as {571, 82, -1, 0} reports a width of -1 and has its position compared alone; a
    // row with a real width has its size checked as well.
    if (place.width() < 0)
        QCOMPARE(w->pos(), place.topLeft());
    else
        QCOMPARE(w->geometry(), place);
}

void MainWindowTest::captionsAndHints_data()
{
    // A null text means the control's text is not looked at. The hint is compared for all rows, so
    // an empty string there demands that the control has no tooltip.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    const struct {
        const char *name, *text, *hint;
    } rows[] = {
        {"path", "Please click \"Load Video\" to start.", ""},
        {"PLAY_BUTTON", nullptr, "Play"},
        {"PAUSE_BUTTON", nullptr, "Pause"},
        {"STOP_BUTTON", nullptr, "Stop"},
        {"PREV_BUTTON", nullptr, "Previous frame"},
        {"NEXT_BUTTON", nullptr, "Next frame"},
        {"CAP_BUTTON", nullptr, "Capture"},
        {"Image3", nullptr, "Start"},
        {"Image4", nullptr, "End"},
        {"SpeedButton1", "Start", "Set Start"},
        {"SpeedButton2", "End", "Set End"},
        {"duration_info", " ", ""},
        {"frame_info", " ", ""},
        {"size_info", " ", ""},
        {"aspect_info", " ", ""},
        {"fps_info", " ", ""},
        {"work_info", " ", ""},
        {"Label11", "None", ""},
        {"CheckBox5", "Constrain Proportion", ""},
        {"RadioButton1", "General", ""},
        {"RadioButton2", "TV Wall", ""},
        {"SH_EDIT", "00", ""},
        {"SM_EDIT", "00", ""},
        {"SS_EDIT", "00", ""},
        {"EH_EDIT", "00", ""},
        {"EM_EDIT", "00", ""},
        {"ES_EDIT", "00", ""},
    };
    // The null pointer becomes a null QString, which captionsAndHints tells apart with isNull().
    // An empty literal would give an empty but non-null string and would be compared.
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name)
                              << (r.text ? QString::fromLatin1(r.text) : QString()) << QString::fromLatin1(r.hint);
}

void MainWindowTest::captionsAndHints()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    Program p;
    QWidget* w = p.form().findChild<QWidget*>(name);
    QVERIFY(w);
    // The three casts cover labels, edit boxes and buttons. A widget of another kind leaves
    // `actual` empty, so a row that expects some text fails instead of passing unnoticed.
    if (!text.isNull()) {
        QString actual;
        if (auto* l = qobject_cast<QLabel*>(w))
            actual = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            actual = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            actual = b->text();
        QCOMPARE(actual, text);
    }
    QCOMPARE(w->toolTip(), hint);
}

void MainWindowTest::captionLabelsBesideValues()
{
    Program p;
    // These labels are looked up by their text instead of an object name. Their heights are those
    // of the value labels in controlPlaces_data: "Duration:" at (523, 82) stands left of
    // `duration_info` at (571, 82), and the rows below follow at 98 and 114.
    const QList<std::pair<QString, QPoint>> captions = {
        {"Duration:", {523, 82}},  {"Total frames:", {643, 82}}, {"Size:", {523, 98}},
        {"Frame Rate:", {643, 98}}, {"Aspect:", {523, 114}},     {"Work Area:", {643, 114}},
    };
    const QList<QLabel*> labels = p.form().findChildren<QLabel*>();
    for (const auto& [text, place] : captions) {
        // Takes the first label with exactly this text; the end iterator is ruled out on the next
        // line before it is dereferenced.
        const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
        QVERIFY2(it != labels.end(), qPrintable(text));
        QCOMPARE((*it)->pos(), place);
    }
}

void MainWindowTest::initialStates()
{
    Program p;
    TForm1& f = p.form();
    QCOMPARE(f.size(), QSize(805, 546));
    QCOMPARE(f.windowTitle(), QStringLiteral("Corvalith Framewick Converter"));
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(playerStates(f), (QList<bool>{false, false, false, false, false, false}));
    // This button shows the last output file in its folder, and at the start LastOutputFile is
    // still empty.
    QVERIFY(!f.ZNQButton3->isEnabled());
    for (auto* b : {f.OPEN_BUTTON, f.RUN_BUTTON, f.ZNQButton1, f.HELP_BUTTON, f.ABOUT_BUTTON, f.HOME_BUTTON,
                    f.EMAIL_BUTTON, f.MIN_BUTTON, f.EXIT_BUTTON})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    // isHidden() tells whether the widget itself was hidden. The window is not shown in this test,
    // so isVisible() would be false for all its children and would prove nothing.
    QVERIFY(f.work_image->isHidden());
    QVERIFY(f.Image1->isHidden() && f.Image2->isHidden() && f.main_button3->isHidden());
    QCOMPARE(f.Image1->picture().size(), QSize(219, 15));
    QCOMPARE(f.Image2->picture().size(), QSize(1, 15));
    QCOMPARE(f.main_button3->picture().size(), QSize(300, 261));
    QVERIFY(f.path->isReadOnly());
    // A widget is normally polished when it is first shown, and this window is not shown. Without
    // this call the palette might not yet hold the colour that a style sheet gives.
    f.path->ensurePolished();
    QCOMPARE(f.path->palette().color(QPalette::Text), QColor(QStringLiteral("silver")));
    QVERIFY(f.CheckBox5->isChecked());
    QCOMPARE(f.ComboBox2->count(), 2);
    QCOMPARE(f.ComboBox2->itemText(0), QStringLiteral("Original Size"));
    QCOMPARE(f.ComboBox2->itemText(1), QStringLiteral("User-defined"));
    QCOMPARE(f.ComboBox2->currentIndex(), 0);
    QCOMPARE(f.ComboBox1->count(), 3);
    QCOMPARE(f.ComboBox1->itemText(0), QStringLiteral("Smooth"));
    QCOMPARE(f.ComboBox1->itemText(2), QStringLiteral("Sawtooth"));
    // With three entries, and Smooth and Sawtooth found at 0 and 2, the start choice is the entry
    // at index 1.
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Sharpen"));
    QCOMPARE(f.IPS->value(), 1.0);
    QCOMPARE(f.IPS->minimum(), 0.1);
    QCOMPARE(f.IPS->maximum(), 10000.0);
    QCOMPARE(f.IPS->singleStep(), 0.5);
    QCOMPARE(f.pic_width->maximum(), 10000);
    QCOMPARE(f.pic_height->maximum(), 10000);
    QCOMPARE(f.row_info->value(), 5);
    QCOMPARE(f.row_info->minimum(), 1);
    QCOMPARE(f.col_info->value(), 5);
    QCOMPARE(f.col_info->minimum(), 1);
    QCOMPARE(f.space_info->value(), 8);
    QCOMPARE(f.space_info->maximum(), 10000);
    QVERIFY(f.RadioButton1->isChecked() && !f.RadioButton2->isChecked());
    for (QLineEdit* e : {f.SH_EDIT, f.SM_EDIT, f.SS_EDIT, f.EH_EDIT, f.EM_EDIT, f.ES_EDIT}) {
        QCOMPARE(e->maxLength(), 2);
        QCOMPARE(e->contextMenuPolicy(), Qt::PreventContextMenu);
    }
    QCOMPARE(f.Timer1.interval(), 200);
    QVERIFY(!f.Timer1.isActive());
    // File names are appended to AppFolder without a separator, as in AppFolder + "Help.CHM", so
    // the slash at the end must be there.
    QVERIFY(f.AppFolder.endsWith(QLatin1Char('/')));
    QCOMPARE(f.VideoFps, 0);
    QCOMPARE(f.TotalFrames, 0);
    QVERIFY(f.ConstrainActive);
    QVERIFY(!f.ChooserDocked && !f.PlaybackStopped && !f.SeekAbort && !f.EditsLocked);
    QVERIFY(f.LastOutputFile.isEmpty());
    // The decoder exists before a video is loaded and counts no streams. It becomes null when the
    // window is closed, which closeDuringLoadDefersRelease checks.
    QVERIFY(f.decoder());
    QCOMPARE(f.decoder()->VideoStreamCount(), 0);
}

void MainWindowTest::typingIntoPathOnlyShowsHint()
{
    Program p;
    const QString before = p.form().path->text();
    // The key is sent straight to the edit box, so the window needs neither showing nor focus. The
    // box is read-only: the key brings one message and leaves the text alone.
    QTest::keyClick(p.form().path, Qt::Key_A);
    QCOMPARE(p.messages, QStringList{QStringLiteral("Please click 'Open' button to load your video.")});
    QCOMPARE(p.form().path->text(), before);
}

void MainWindowTest::startsWithNoTextFieldFocused()
{
    Program p;
    p.form().show();
    p.form().activateWindow();
    // Without an active window QApplication::focusWidget() is null and the check below would pass
    // without testing anything.
    QVERIFY(QTest::qWaitForWindowActive(&p.form()));
    QWidget* focused = QApplication::focusWidget();
    // qobject_cast gives null for a null pointer, so having no focused widget at all is accepted
    // too.
    QVERIFY2(!qobject_cast<QLineEdit*>(focused) && !qobject_cast<QAbstractSpinBox*>(focused),
             focused ? focused->metaObject()->className() : "none");
    // Space goes to the player: without a video the first Space pauses, the second plays.
    QWidget* target = focused ? focused : &p.form();
    QTest::keyClick(target, Qt::Key_Space);
    QVERIFY(p.form().PlaybackStopped);
    QTest::keyClick(target, Qt::Key_Escape);
    // An empty list also shows that Space did not land in the path box, where a typed key brings
    // the hint.
    QVERIFY(p.messages.isEmpty());
    // Typing into the path after clicking it still brings the hint.
    QTest::mouseClick(p.form().path, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), p.form().path);
    QTest::keyClick(p.form().path, Qt::Key_A);
    QCOMPARE(p.messages, QStringList{QStringLiteral("Please click 'Open' button to load your video.")});
}

void MainWindowTest::shellOpens()
{
    Program p;
    p.form().HELP_BUTTONClick();
    p.form().HOME_BUTTONClick();
    p.form().EMAIL_BUTTONClick();
    // The list is in the order of the three calls above. The addresses come from the same
    // functions and folder the program has, so a changed address needs no change here.
    QCOMPARE(p.shell.opened,
             (QStringList{QUrl::fromLocalFile(p.form().AppFolder + QStringLiteral("Help.CHM")).toString(),
                          QUrl(fw::platform::homePageAddress()).toString(),
                          QStringLiteral("mailto:") + fw::platform::supportMailAddress()}));
}

void MainWindowTest::helpReadInProgramWhenNothingOpensIt()
{
    // Nothing opens any file: F1 shows the pages in the program, and a link there leads on.
    Program p;
    p.shell.opensFiles = false;
    p.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.form()));
    // Sent to the window instead of a widget, so Qt passes the key on to a shortcut or the focused
    // widget as it does with a real press. windowHandle() is null until the native window exists,
    // hence the show and the wait before it.
    QTest::keyClick(p.form().windowHandle(), Qt::Key_F1);
    QVERIFY(p.shell.opened.isEmpty());
    QVERIFY(p.messages.isEmpty());
    // The reader is looked up as a child of the main window, yet it must be a window in its own
    // right; isWindow() below checks that.
    auto* reader = p.form().findChild<fw::ui::main::HelpWindow*>(QStringLiteral("help_window"));
    QVERIFY(reader);
    QVERIFY(reader->isVisible());
    QVERIFY(reader->isWindow());
    // The pages are expected under the cache folder of this test's fresh settings, not beside the
    // program.
    const QString index = p.settings.cache() + QStringLiteral("/Corvalith/Framewick/Help/index.html");
    QCOMPARE(reader->browser->source(), QUrl::fromLocalFile(index));
    QVERIFY(reader->browser->toPlainText().contains(QStringLiteral("Framewick")));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    // Tab to the first link, Return follows it, as a keyboard user reads on.
    reader->browser->setFocus();
    QTest::keyClick(reader->windowHandle(), Qt::Key_Tab);
    QTest::keyClick(reader->windowHandle(), Qt::Key_Return);
    // Which link comes first is left open. The test asks that the page changed, that the new one
    // lies in the same folder and that its file exists.
    QVERIFY(reader->browser->source() != QUrl::fromLocalFile(index));
    QCOMPARE(QFileInfo(reader->browser->source().toLocalFile()).path(), QFileInfo(index).path());
    QVERIFY(QFileInfo::exists(reader->browser->source().toLocalFile()));

    // Help again brings the same window back with the first page, not a second one.
    reader->hide();
    fw::testsupport::ClickAt(p.form().HELP_BUTTON);
    QCOMPARE(p.form().findChildren<fw::ui::main::HelpWindow*>().size(), 1);
    QVERIFY(reader->isVisible());
    // The reader was left on a linked page when it was hidden, so this shows that Help goes back
    // to the index and does more than show the window again.
    QCOMPARE(reader->browser->source(), QUrl::fromLocalFile(index));
    QVERIFY(p.messages.isEmpty());
}

void MainWindowTest::showInFolderOnlyForExistingFile()
{
    Program p;
    QTemporaryDir dir;
    // The first click comes with LastOutputFile empty, the second with a path to a file that does
    // not exist. Neither may reach the shell.
    p.form().ZNQButton3Click();
    p.form().LastOutputFile = dir.filePath(QStringLiteral("gone.gif"));
    p.form().ZNQButton3Click();
    QVERIFY(p.shell.shown.isEmpty());
    const QString file = dir.filePath(QStringLiteral("clip 0001.gif"));
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the click.
    std::ofstream(file.toStdString()) << "GIF89a";
    p.form().LastOutputFile = file;
    p.form().ZNQButton3Click();
    QCOMPARE(p.shell.shown, QStringList{file});
}

void MainWindowTest::openDialogFilterList()
{
    const QStringList filters = TForm1::OpenDialogFilters();
    QStringList captions;
    // The captions contain patterns themselves, so the cut is made at the last " (", where the
    // pattern list in brackets begins. What is left of the first filter is "AVI *.avi".
    for (const QString& f : filters)
        captions.append(f.left(f.lastIndexOf(QStringLiteral(" ("))));
    QCOMPARE(captions, (QStringList{"AVI *.avi", "MPEG *.mpg;*.mpeg;*.m1v;*.mp2", "Windows Media *.wmv;*.wm;*.asf",
                                    "DVD *.vob", "MicroSoft TV *.dvr-ms", "RealMedia *.rm;*.rmvb", "All Media",
                                    "Other Media *.*"}));
    // The index counts from 0, so 6 is the seventh entry, "All Media". Inserting a filter before
    // it would shift it.
    QCOMPARE(TForm1::kInitialFilter, 6);
    const QString all = filters.at(6);
    // A pattern must be bounded by spaces or brackets, the three forms standing for one in the
    // middle, at the front and at the end of the list. A plain search for *.rm would also succeed
    // inside *.rmvb, and one for *.wm inside *.wmv.
    for (const char* pattern : {"*.avi", "*.mpg", "*.mpeg", "*.m1v", "*.mp2", "*.wmv", "*.wm", "*.asf", "*.vob",
                                "*.dvr-ms", "*.rm", "*.rmvb", "*.mp4", "*.3gp", "*.mov", "*.mkv"})
        QVERIFY2(all.contains(QLatin1Char(' ') + QLatin1String(pattern) + QLatin1Char(' '))
                     || all.contains(QLatin1Char('(') + QLatin1String(pattern) + QLatin1Char(' '))
                     || all.contains(QLatin1Char(' ') + QLatin1String(pattern) + QLatin1Char(')')),
                 pattern);
}

void MainWindowTest::cancelledDialogChangesNothing()
{
    Program p;
    const QString before = p.form().path->text();
    // An empty optional stands for a dialog that was cancelled.
    p.form().setOpenDialog([] { return std::optional<QString>(); });
    p.form().OPEN_BUTTONClick();
    QCOMPARE(p.form().path->text(), before);
    QVERIFY(p.form().OPEN_BUTTON->isEnabled());
    QVERIFY(p.messages.isEmpty());
    QVERIFY(p.notices.empty());
}

void MainWindowTest::loadsVideoAndFillsWindow()
{
    fw::fixtures::TempDir dir;
    const auto file = makeVideo(dir, "ten seconds.avi", 128, 72, 250);
    Program p;
    TForm1& f = p.form();
    // The load has finished when this returns, so the checks below need no waiting.
    p.load(file);
    QVERIFY(p.notices.empty());
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(f.path->text(), QString::fromStdString(file.string()));
    // 250 frames at 25 per second make 10 s, and 128 / 72 rounds to 1.78. The work area starts as
    // the whole video, so it equals the duration.
    QCOMPARE(infoTexts(f), (QStringList{"00:00:10:000", "250", "128 x 72", "1.78 : 1", "25 FPS", "00:00:10:000"}));
    // The work area of 10 s at the start value of 1.0 image per second gives 10, plus one makes
    // 11. With no video loaded the same label shows 1, as choicesKeptAcrossStarts expects.
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:11 frames."));
    QCOMPARE(editTexts(f), (QStringList{"00", "00", "00", "00", "00", "10"}));
    // Loaded but not playing: play, the two step buttons and capture can be used, while pause and
    // stop have nothing to act on.
    QCOMPARE(playerStates(f), (QList<bool>{true, false, false, true, true, true}));
    QVERIFY(f.OPEN_BUTTON->isEnabled());
    QCOMPARE(f.VideoFps, 25);
    QCOMPARE(f.TotalFrames, 250);
    // Times are in microseconds: 10000000 / 250 frames = 40000 for one frame.
    QCOMPARE(f.FrameSpan, 40000);
    QCOMPARE(f.FrameClock, 40000); // advanced by the first frame shown
    QCOMPARE(f.SegmentStart, 0);
    QCOMPARE(f.SegmentEnd, 10000000);
    QCOMPARE(f.CurrentFrame, 0);
    QCOMPARE(f.pic_width->value(), 128);
    QCOMPARE(f.pic_height->value(), 72);
    QCOMPARE(f.CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.78 : 1"));
    QVERIFY(!f.work_image->isHidden());
    // The bar now begins at the right edge of Panel1, 282 + 11 = 293, and ends at the right edge
    // of Panel2, 489 + 11 = 500, which makes it 207 wide. Before a load it is 195 wide, as in
    // controlPlaces_data.
    QCOMPARE(f.work_image->geometry(), QRect(293, 419, 207, 4));
    QCOMPARE(f.Panel1->x(), 282);
    QCOMPARE(f.Panel2->x(), 489);
    QVERIFY(!f.PreviewBitmap.isEmpty());
    // Letterboxed: a 16:9 picture in the 478 x 321 surface leaves black bands above and below.
    const QImage& shown = f.display->picture();
    // At the full width of 478 the picture is 478 * 72 / 128, about 269, pixels high. That leaves
    // about 26 rows above and below, so y = 3 lies in the band and y = 200 in the picture.
    QCOMPARE(shown.pixelColor(239, 3), QColor(Qt::black));
    QVERIFY(shown.pixelColor(239, 200) != QColor(Qt::black));
    QVERIFY(!f.PaintBox1->picture().isNull());
}

void MainWindowTest::secondLoadReplacesFirst()
{
    fw::fixtures::TempDir dir;
    const auto first = makeVideo(dir, "first.avi", 128, 72, 250);
    const auto second = makeVideo(dir, "second.mkv", 96, 96, 125, fw::fixtures::Container::Mkv);
    Program p;
    TForm1& f = p.form();
    p.load(first);
    // The two marks, a time box and the segment start are moved off their start values, so that
    // the checks after the second load can tell a reset from values that were never touched.
    f.Panel1->move(300, f.Panel1->y());
    f.Panel2->move(400, f.Panel2->y());
    f.SH_EDIT->setText(QStringLiteral("01"));
    f.SegmentStart = 3000000;
    p.load(second);
    QVERIFY(p.notices.empty());
    QCOMPARE(infoTexts(f), (QStringList{"00:00:05:000", "125", "96 x 96", "1 : 1", "25 FPS", "00:00:05:000"}));
    QCOMPARE(editTexts(f), (QStringList{"00", "00", "00", "00", "00", "05"}));
    QCOMPARE(f.Panel1->x(), 282);
    QCOMPARE(f.Panel2->x(), 489);
    QCOMPARE(f.SegmentStart, 0);
    QCOMPARE(f.SegmentEnd, 5000000);

    // A file that cannot be read afterwards closes the video but keeps what the window shows.
    const auto text = dir / "notes.avi";
    std::ofstream(text) << "not a video at all\n";
    p.load(text);
    QCOMPARE(p.notices.size(), std::size_t{1});
    QVERIFY(f.path->text().isEmpty());
    QCOMPARE(f.duration_info->text(), QStringLiteral("00:00:05:000"));
    // The buttons stay as the good load left them, unlike in derivationErrorDisablesPlayer, where
    // the file opens and the failure comes later.
    QCOMPARE(playerStates(f), (QList<bool>{true, false, false, true, true, true}));
    // After the failed load the count may be 0 or negative; the test accepts both as having no
    // video.
    QVERIFY(f.decoder()->VideoStreamCount() <= 0);
}

void MainWindowTest::unreadableFileGivesNotice()
{
    fw::fixtures::TempDir dir;
    const auto text = dir / "readme.txt";
    std::ofstream(text) << "plain text, no video here\n";
    Program p;
    p.load(text);
    QCOMPARE(p.notices.size(), std::size_t{1});
    QCOMPARE(p.notices[0].kind, 1);
    QCOMPARE(p.notices[0].message, kNotice);
    QVERIFY(p.form().path->text().isEmpty());
    // The failure is told through the question dialog, so the plain message box must stay silent
    // and the user gets one notice, not two.
    QVERIFY(p.messages.isEmpty());
    QVERIFY(p.form().OPEN_BUTTON->isEnabled());
    QCOMPARE(playerStates(p.form()), (QList<bool>{false, false, false, false, false, false}));
}

void MainWindowTest::derivationErrorDisablesPlayer()
{
    fw::fixtures::TempDir dir;
    const auto good = makeVideo(dir, "good.avi", 128, 72, 50);
    // An elementary stream has no duration: no frame count, so the frame span divides by zero.
    const auto raw = makeVideo(dir, "stream.m4v", 160, 120, 25, fw::fixtures::Container::RawStream);
    Program p;
    TForm1& f = p.form();
    // A good video goes first so that the buttons are enabled and the labels filled. Otherwise the
    // checks for disabled buttons and empty labels could pass without the failed load having done
    // anything.
    p.load(good);
    p.load(raw);
    QCOMPARE(p.notices.size(), std::size_t{1});
    QCOMPARE(p.notices[0].message, kNotice);
    QVERIFY(f.path->text().isEmpty());
    QCOMPARE(playerStates(f), (QList<bool>{false, false, false, false, false, false}));
    // Here the labels are empty strings, while at the start they hold a single space.
    QCOMPARE(infoTexts(f), (QStringList{"", "", "", "", "", ""}));
    // Values derived before the division stay.
    QCOMPARE(f.VideoWidth, 160);
    QCOMPARE(f.VideoDuration, -1);
    QCOMPARE(f.TotalFrames, 0);
    QVERIFY(f.OPEN_BUTTON->isEnabled());
}

void MainWindowTest::soundOnlyFileLoadsWithoutNotice()
{
    fw::fixtures::TempDir dir;
    const auto tone = dir / "tone.wav";
    QVERIFY(fw::fixtures::writeSoundOnly(tone, 3.0).ok());
    Program p;
    p.load(tone);
    QVERIFY(p.notices.empty());
    // Without a video stream the width and height are -1. The load still counts as a success, and
    // the aspect shows 1 : 1, which is what -1 to -1 gives.
    QCOMPARE(p.form().size_info->text(), QStringLiteral("-1 x -1"));
    QCOMPARE(p.form().aspect_info->text(), QStringLiteral("1 : 1"));
    QCOMPARE(p.form().fps_info->text(), QStringLiteral("1 FPS"));
    QCOMPARE(p.form().decoder()->VideoStreamCount(), 0);
}

void MainWindowTest::closeDuringLoadDefersRelease()
{
    fw::fixtures::TempDir dir;
    const auto file = makeVideo(dir, "clip.avi", 128, 72, 50);
    Program p;
    TForm1& f = p.form();
    f.show();
    bool decoderAliveInside = false;
    // The hook runs in the middle of OPEN_BUTTONClick, which makes it a place to close the window
    // while a load is under way. It still returns a real file name, so the load cannot end merely
    // because the dialog was cancelled.
    f.setOpenDialog([&]() -> std::optional<QString> {
        f.close(); // the close arrives while the load processes events
        // Noted inside the hook because the decoder is gone once the click has returned. Releasing
        // it during the close would pull it away from the load that is still running.
        decoderAliveInside = f.decoder() != nullptr;
        return QString::fromStdString(file.string());
    });
    f.OPEN_BUTTONClick();
    QVERIFY(decoderAliveInside);
    QVERIFY(f.PlaybackStopped);
    QVERIFY(f.SeekAbort);
    QVERIFY(!f.decoder()); // released once the load had left
    // A load given up because the window closed is not reported as an unreadable file.
    QVERIFY(p.notices.empty());

    // With nothing running, closing releases at once.
    Program idle;
    idle.form().show();
    idle.form().close();
    QVERIFY(!idle.form().decoder());
}

void MainWindowTest::aboutWindow()
{
    Program p;
    fw::ui::main::Tabout_form& about = *p.windows.about_form;
    QCOMPARE(about.size(), QSize(431, 267));
    QCOMPARE(about.Label4->text(), QStringLiteral("Learn more information please visit"));
    QCOMPARE(about.Label2->text(), fw::platform::homePageAddress());
    QVERIFY(about.Label4->y() < about.Label2->y());
    QCOMPARE(about.Label6->text(), QStringLiteral("1.2"));
    QCOMPARE(about.sys_max->geometry(), QRect(388, 4, 34, 33));
    QTest::mouseClick(about.Label2, Qt::LeftButton);
    QCOMPARE(p.shell.opened, QStringList{QUrl(fw::platform::homePageAddress()).toString()});
    bool closedByButton = false;
    // ABOUT_BUTTONClick does not return until the about window is closed, so the click on its
    // close button must be queued beforehand and run from that window's event loop. If the button
    // did not close the window, the test would hang here.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(about.sys_max, Qt::LeftButton, {}, QPoint(5, 5));
        // Read right after the click, so that it is the button, and not the end of the call, that
        // is seen to hide the window.
        closedByButton = !about.isVisible();
    });
    p.form().ABOUT_BUTTONClick();
    QVERIFY(closedByButton);
}

void MainWindowTest::outlinesFollowTheirCorners()
{
    // Main window: (0, 0) to (width + 1, height + 1), so only the top-left corner is fully round.
    const QRegion main = fw::platform::roundRectRegion(0, 0, 806, 547, 9, 9);
    QVERIFY(!main.contains(QPoint(0, 0)));
    QVERIFY(main.contains(QPoint(402, 0)));
    QVERIFY(main.contains(QPoint(0, 273)));
    // (804, 545) is the last pixel of the 805 x 546 window. The outline reaches one pixel beyond
    // it, so the rounding at the bottom right takes less away than at the top left, where (0, 0)
    // is lost.
    QVERIFY(main.contains(QPoint(804, 545)));
    QVERIFY(!main.contains(QPoint(805, 546)));
    // About window and question dialog: from (1, 1), so the first row and column are cut off.
    const QRegion about = fw::platform::roundRectRegion(1, 1, 431, 267, 9, 9);
    QVERIFY(!about.contains(QPoint(0, 100)));
    QVERIFY(!about.contains(QPoint(200, 0)));
    QVERIFY(about.contains(QPoint(1, 100)));
    // (430, 266) is the last pixel of the 431 x 267 window. Here the outline ends at the window's
    // own size, so this corner is rounded off, unlike the main window's.
    QVERIFY(!about.contains(QPoint(430, 266)));
    // The middle of the last row is inside, so nothing but the corners is missing along the bottom
    // edge.
    QVERIFY(about.contains(QPoint(215, 266)));
}

void MainWindowTest::chooserButtonAndDocking()
{
    Program p;
    TForm1& f = p.form();
    // A place away from (0, 0), so that the chooser's expected position, 100 + 805 - 1 = 904
    // across and 80 down, can come about only by following the main window.
    f.move(100, 80);
    f.ZNQButton1Click();
    QVERIFY(!f.ZNQButton1->isEnabled());
    QVERIFY(p.windows.Form3->isVisible());
    // Slid out to 1 pixel inside the right edge; docked moves keep it 2 pixels inside.
    QCOMPARE(p.windows.Form3->pos(), QPoint(100 + 805 - 1, 80));
    // Hiding the chooser is what gives the button back; while the chooser is open the button stays
    // disabled.
    p.windows.Form3->hide();
    QVERIFY(f.ZNQButton1->isEnabled());

    // Qt holds back the move event of a hidden window until it is shown, so the window must be
    // visible for the chooser to follow.
    f.show();
    f.ChooserDocked = true;
    f.move(140, 60);
    QTRY_COMPARE(p.windows.Form3->pos(), QPoint(140 + 805 - 2, 60));
    QVERIFY(f.ChooserDocked);
    f.ChooserDocked = false;
    f.move(10, 10);
    // The chooser is expected to stay where it is, and QTRY_COMPARE would be satisfied at once,
    // before a wrong move could arrive. The wait lets pending events run first.
    QTest::qWait(20);
    QCOMPARE(p.windows.Form3->pos(), QPoint(140 + 805 - 2, 60));
}

void MainWindowTest::droppedFileLoadsAsTheOpenButton()
{
    using namespace fw::testsupport;
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The two clips differ in size and frame count, 64 x 48 with 50 frames against 80 x 48 with
    // 30, so the values in the window tell which one was loaded.
    const QString first = QString::fromStdString(makeVideo(dir, "dropped clip.avi", 64, 48, 50).string());
    const QString second = QString::fromStdString(makeVideo(dir, "second.avi", 80, 48, 30).string());

    // Something that is not a file here is refused at the door.
    QVERIFY(!DropFilesAt(&f, PlaceOf(f.display), {QUrl(QStringLiteral("https://example.org/clip.avi"))}));
    // A file dropped on the preview loads as the open button's chosen file does.
    QVERIFY(DropFilesAt(&f, PlaceOf(f.display), {QUrl::fromLocalFile(first)}));
    // A drop may return before its load has run, so the results are waited for and not compared at
    // once as after `load`.
    QTRY_COMPARE(f.path->text(), first);
    QTRY_COMPARE(f.TotalFrames, 50);
    QCOMPARE(f.size_info->text(), QStringLiteral("64 x 48"));
    QVERIFY(f.PLAY_BUTTON->isEnabled());
    QVERIFY(f.OPEN_BUTTON->isEnabled());

    // Dropped on the file name box, a second file replaces the first rather than being typed
    // into the box; of several files the first is taken.
    QVERIFY(DropFilesAt(&f, PlaceOf(f.path), {QUrl::fromLocalFile(second), QUrl::fromLocalFile(first)}));
    QTRY_COMPARE(f.TotalFrames, 30);
    QCOMPARE(f.path->text(), second);
    QCOMPARE(f.size_info->text(), QStringLiteral("80 x 48"));

    // A file that is no video is told as after the dialog.
    const QString text = QString::fromStdString((dir / "notes.avi").string());
    std::ofstream(text.toStdString()) << "not a video";
    // Dropped on a time box this time: a child that takes text of its own must still leave a file
    // to the window.
    QVERIFY(DropFilesAt(&f, PlaceOf(f.SS_EDIT), {QUrl::fromLocalFile(text)}));
    QTRY_COMPARE(p.notices.size(), std::size_t{1});
    QCOMPARE(p.notices.front().message, kNotice);
    QVERIFY(p.messages.isEmpty());
}

void MainWindowTest::shortcutKeys()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QWindow* window = f.windowHandle();
    const QString name = QString::fromStdString(makeVideo(dir, "keys.avi", 64, 48, 250).string());
    int dialogs = 0;
    // Counts the calls, so that Ctrl+O is seen to open the dialog exactly once, and answers with
    // the clip.
    f.setOpenDialog([&] {
        ++dialogs;
        return std::optional<QString>(name);
    });
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs, 1);
    QCOMPARE(f.TotalFrames, 250);
    // Reads the frame number out of the picture in the preview. This checks what the user sees,
    // which CurrentFrame alone does not: after End the picture is frame 151 while CurrentFrame is
    // 150.
    const auto shown = [&f] { return fw::fixtures::readFrameNumber(f.PreviewBitmap); };
    QCOMPARE(shown(), 0);

    QTest::keyClick(window, Qt::Key_F1);
    QCOMPARE(p.shell.opened, QStringList{QUrl::fromLocalFile(f.AppFolder + QStringLiteral("Help.CHM")).toString()});

    // Right steps one frame on, Left 0.8 s back, as the two step buttons.
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(shown(), 1);
    f.SS_EDIT->setText(QStringLiteral("02"));
    f.ES_EDIT->setText(QStringLiteral("06"));
    // The focus is taken to the window itself, because a focused time box would use Home and End
    // for its own cursor.
    f.setFocus();
    QTest::keyClick(window, Qt::Key_End); // the frame after the first at 6 s
    // 6 s at 25 frames per second is frame 150, and the picture shown is the one after it.
    QCOMPARE(shown(), 151);
    QCOMPARE(f.CurrentFrame, 150);
    QTest::keyClick(window, Qt::Key_Left); // 6.04 s - 0.8 s
    // Frame 151 stands at 6.04 s. Less 0.8 s that is 5.24 s, or frame 131, and again the picture
    // shown is the next one, 132.
    QCOMPARE(shown(), 132);
    QTest::keyClick(window, Qt::Key_Home);
    // The start box says 2 s, which is frame 50, so the picture is frame 51.
    QCOMPARE(shown(), 51);
    QCOMPARE(f.CurrentFrame, 50);
    QCOMPARE(f.SegmentStart, 2000000);
    QCOMPARE(f.SegmentEnd, 6000000);
    QVERIFY(p.messages.isEmpty());
}

void MainWindowTest::editingKeysStayWithEditBoxes()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QWindow* window = f.windowHandle();
    p.load(makeVideo(dir, "edit keys.avi", 64, 48, 250));
    const int before = fw::fixtures::readFrameNumber(f.PreviewBitmap);

    // In a time box the arrows, Home and End move the cursor, not the video.
    fw::testsupport::ClickAt(f.SS_EDIT);
    // The keys below go to the window and from there to the focused widget, so the click must
    // really have given the box the focus.
    QCOMPARE(QApplication::focusWidget(), f.SS_EDIT);
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Left);
    // End puts the cursor after the two digits, at 2, and Left takes it back to 1.
    QCOMPARE(f.SS_EDIT->cursorPosition(), 1);
    QTest::keyClick(window, Qt::Key_Home);
    QCOMPARE(f.SS_EDIT->cursorPosition(), 0);
    QCOMPARE(fw::fixtures::readFrameNumber(f.PreviewBitmap), before);
    // Select all and type over it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.SS_EDIT->selectedText(), QStringLiteral("00"));
    // The selection matters: the box holds two characters at most, so without it the new digits
    // would find no room.
    QTest::keyClick(window, '0');
    QTest::keyClick(window, '3');
    QCOMPARE(f.SS_EDIT->text(), QStringLiteral("03"));
    // The segment start follows the typing at once, without Return: 3 s in microseconds.
    QCOMPARE(f.SegmentStart, 3000000);

    // The read-only file name can be selected and copied; only typing brings the hint.
    fw::testsupport::ClickAt(f.path);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(f.path->selectedText(), f.path->text());
    QCOMPARE(QGuiApplication::clipboard()->text(), f.path->text());
    QTest::keyClick(window, Qt::Key_X);
    QCOMPARE(p.messages, QStringList{QStringLiteral("Please click 'Open' button to load your video.")});
}

void MainWindowTest::choicesKeptAcrossStarts()
{
    // Another program's section and the output window's keys stay as they were; a key already
    // there is replaced on its own line.
    const QByteArray before = "[Other]\r\nRows=1\r\n[Setup]\r\nOutputDir=/srv/out\r\nRows=9\r\nOutputFormat=3\r\n";
    QByteArray written;
    {
        Program p(before);
        TForm1& f = p.form();
        // The value comes from [Setup]. Reading the first Rows line in the file regardless of its
        // section would give 1.
        QCOMPARE(f.row_info->value(), 9);
        // The size mode and the lock are changed before the size is set. With the lock still on, a
        // new width would recompute the height and the two numbers could not be chosen freely.
        f.ComboBox2->setCurrentIndex(1);
        f.CheckBox5->click(); // off
        f.pic_width->setValue(320);
        f.pic_height->setValue(200);
        f.ComboBox1->setCurrentIndex(0);
        f.IPS->setValue(2.5);
        f.ShowEffect(fw::pixel::Effect::Invert);
        f.row_info->setValue(3);
        f.col_info->setValue(4);
        f.space_info->setValue(2);
        f.RadioButton1->setChecked(true);
        f.RadioButton2->setChecked(true);
        // Closing the window writes the choices. The file is read inside this block, while the
        // fresh settings that hold it still exist.
        f.close();
        QFile file(p.settings.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    // Rows changes from 9 to 3 in its old place, and the lines around it, the order and the line
    // ends stay byte for byte.
    QVERIFY2(written.startsWith("[Other]\r\nRows=1\r\n[Setup]\r\nOutputDir=/srv/out\r\nRows=3\r\nOutputFormat=3\r\n"),
             written.constData());
    // The keys that were not in the file may stand anywhere after that. The line end is part of
    // the search, so that Space=2 does not match a longer number such as Space=25.
    for (const char* line : {"SizeMode=1", "OutputWidth=320", "OutputHeight=200", "ConstrainProportion=0",
                             "Interpolation=0", "ImagesPerSecond=2.5", "Effect=Invert", "Layout=1", "Columns=4",
                             "Space=2"})
        QVERIFY2(written.contains(QByteArray(line) + "\r\n"), line);

    // A second start from exactly the bytes the first one wrote.
    Program again(written);
    TForm1& f = again.form();
    QCOMPARE(f.ComboBox2->currentText(), QStringLiteral("User-defined"));
    QCOMPARE(f.pic_width->value(), 320);
    QCOMPARE(f.pic_height->value(), 200);
    QVERIFY(!f.CheckBox5->isChecked());
    QVERIFY(!f.ConstrainActive);
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Smooth"));
    QCOMPARE(f.IPS->value(), 2.5);
    // No video is loaded, so there is no time span and the kept rate of 2.5 adds nothing: the
    // count is 1.
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:1 frames."));
    QCOMPARE(f.Label11->text(), QStringLiteral("Invert"));
    QCOMPARE(f.ChosenEffect(), fw::pixel::Effect::Invert);
    QVERIFY(f.RadioButton2->isChecked());
    QCOMPARE(f.row_info->value(), 3);
    QCOMPARE(f.col_info->value(), 4);
    QCOMPARE(f.space_info->value(), 2);

    // The proportion lock comes back with the proportion of the kept size.
    QByteArray locked = written;
    locked.replace("ConstrainProportion=0", "ConstrainProportion=1");
    Program third(locked);
    QVERIFY(third.form().ConstrainActive);
    // 320 / 200 = 1.6. With the lock back on, setting the width to 160 must give a height of 160 /
    // 1.6 = 100.
    QCOMPARE(third.form().CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.6 : 1"));
    third.form().pic_width->setValue(160);
    QCOMPARE(third.form().pic_height->value(), 100);
}

void MainWindowTest::choicesOutOfRangeGiveStartValues()
{
    Program p("[Setup]\r\nSizeMode=7\r\nOutputWidth=-4\r\nInterpolation=x\r\nImagesPerSecond=0.01\r\n"
              "Effect=Sepia\r\nLayout=yes\r\nRows=0\r\nColumns=10001\r\nSpace=-1\r\n");
    TForm1& f = p.form();
    // Bad values fall back to the start value and are not drawn to the nearest limit:
    // ImagesPerSecond=0.01 gives 1.0 and not the minimum 0.1, and Rows=0 gives 5 and not 1. The
    // entries cover numbers out of range, text where a number belongs and an unknown effect name.
    QCOMPARE(f.ComboBox2->currentIndex(), 0);
    QCOMPARE(f.pic_width->value(), 0);
    QCOMPARE(f.ComboBox1->currentText(), QStringLiteral("Sharpen"));
    QCOMPARE(f.IPS->value(), 1.0);
    QCOMPARE(f.Label11->text(), QStringLiteral("None"));
    QVERIFY(f.RadioButton1->isChecked());
    QCOMPARE(f.row_info->value(), 5);
    QCOMPARE(f.col_info->value(), 5);
    QCOMPARE(f.space_info->value(), 8);
    // ConstrainProportion is missing from the file above, so the lock must keep its start state.
    QVERIFY(f.CheckBox5->isChecked());
}

void MainWindowTest::helpPagesWithoutChmReader()
{
    Program p;
    // File types the recording shell refuses to open; other types still open.
    p.shell.unopened = QStringList{QStringLiteral("chm")};
    p.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.form()));
    fw::testsupport::ClickAt(p.form().HELP_BUTTON);
    const QString page = p.settings.cache() + QStringLiteral("/Corvalith/Framewick/Help/index.html");
    // The refused attempt with the CHM file is not recorded, so the page is the single entry.
    QCOMPARE(p.shell.opened, QStringList{QUrl::fromLocalFile(page).toString()});
    QVERIFY(p.messages.isEmpty());
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<html"));
    // The index alone would not do: the other pages, the style sheet and the pictures must have
    // been put beside it too.
    for (const char* other : {"main_window.html", "output_window.html", "install.html", "style.css",
                              "images/main_window.png"})
        QVERIFY2(QFileInfo::exists(QFileInfo(page).path() + QLatin1Char('/') + QLatin1String(other)), other);

    // Neither CHM nor HTML opens: the pages are read in the program, nothing to install.
    p.shell.unopened = QStringList{QStringLiteral("chm"), QStringLiteral("html")};
    fw::testsupport::ClickAt(p.form().HELP_BUTTON);
    // Still the one entry from the first click, since the second click opened nothing outside the
    // program.
    QCOMPARE(p.shell.opened.size(), 1);
    QVERIFY(p.messages.isEmpty());
    auto* reader = p.form().findChild<fw::ui::main::HelpWindow*>(QStringLiteral("help_window"));
    QVERIFY(reader && reader->isVisible());
    QCOMPARE(reader->browser->source(), QUrl::fromLocalFile(page));
}

void MainWindowTest::showInFolderWithoutFileManagerSaysWhere()
{
    Program p;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip 0001.gif"));
    std::ofstream(file.toStdString()) << "GIF89a";
    p.form().LastOutputFile = file;
    // The shell now reports failure but still notes the request, so `shown` holds the file
    // although no folder was opened.
    p.shell.showsFolders = false;
    p.form().ZNQButton3Click();
    QCOMPARE(p.shell.shown, QStringList{file});
    // The message carries the full path, so the user can find the file without a file manager.
    QCOMPARE(p.messages, QStringList{QStringLiteral("No file manager could be opened. The file is:\n") + file});
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
