// The main window's player, timeline, markers and segment settings on generated videos whose
// frames carry their numbers.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/fresh_settings.h"
#include "support/recording_shell.h"
#include "support/user_input.h"

#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/question_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/output/run_form.h"
#include "ui/main/splash_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <fstream>

using fw::ui::main::TForm1;

namespace {

struct Program {
    Program()
    {
        windows.CreateWindows().reset();
        form().show();
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        windows.sure_Form->setModalRunner([](fw::ui::controls::Tsure_Form& d) { d.handOver().AskResult = true; });
    }
    TForm1& form() { return *windows.Form1; }
    void load(const std::filesystem::path& file) { form().LoadVideo(QString::fromStdString(file.string())); }

    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
};

// 25 frames per second, FFV1 in AVI; `gop` frames from one key frame to the next.
std::filesystem::path makeVideo(const fw::fixtures::TempDir& dir, const std::string& name, int frames, int gop = 12,
                                int rate = 25, int width = 64, int height = 48)
{
    fw::fixtures::VideoPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frames = frames;
    plan.rateNum = rate;
    plan.gop = gop;
    plan.container = fw::fixtures::Container::Avi;
    return fw::testsupport::WriteFixtureVideo(dir / name, plan);
}

// The number of the frame in the preview.
int shownFrame(TForm1& f)
{
    return fw::fixtures::readFrameNumber(f.PreviewBitmap);
}

QStringList startEdits(TForm1& f)
{
    return {f.SH_EDIT->text(), f.SM_EDIT->text(), f.SS_EDIT->text()};
}

QStringList endEdits(TForm1& f)
{
    return {f.EH_EDIT->text(), f.EM_EDIT->text(), f.ES_EDIT->text()};
}

// A left-button mouse event at screen x, delivered as the window system would.
void mouse(QWidget* target, QEvent::Type type, int screenX)
{
    const QPointF local(5, 5);
    const QPointF global(screenX, 400);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The strip's column is filled when it shows the fill picture rather than the background.
bool columnFilled(TForm1& f, int column)
{
    return f.PaintBox1->picture().pixel(column, 7) == f.Image2->picture().pixel(0, 7);
}

} // namespace

class PlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void timelineClickMapsPixelToFrameAndTime();
    void seekInsideFirstKeyFrameInterval();
    void seekOnFilesThatDoNotSeekWell_data();
    void seekOnFilesThatDoNotSeekWell();
    void previousFrameStepsBackEightTenths();
    void escapeAbortsSeek();
    void playbackStopsAtSegmentEnd();
    void secondPlayInsideFirstLoop();
    void closingDuringSeekDefersRelease();
    void spaceWithoutVideo();
    void markerDragLimitsAndDrops();
    void markerDragThroughTheWindow();
    void timeEditsTakeTwoCharacters();
    void startAndEndButtons();
    void proportionExchange();
    void imageEstimates();
    void layoutAndSizeKeys();
    void runButton();
};

void PlayerTest::timelineClickMapsPixelToFrameAndTime()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    p.load(makeVideo(dir, "ten.avi", 250));
    QCOMPARE(f.TotalFrames, 250);
    QCOMPARE(shownFrame(f), 0);
    QVERIFY(f.Image1->picture().pixel(50, 7) != f.Image2->picture().pixel(0, 7));

    // Offset 100 is column 106: frame 121 at 4.84 s; the frame after it is drawn.
    QTest::mouseClick(f.PaintBox1, Qt::RightButton, {}, QPoint(106, 7));
    QCOMPARE(f.CurrentFrame, 121);
    QCOMPARE(shownFrame(f), 122);
    QCOMPARE(f.PictureTimeOrZero(), 4880000);
    QCOMPARE(startEdits(f), (QStringList{"00", "00", "04"}));
    QCOMPARE(f.SegmentStart, 0);
    QCOMPARE(f.SegmentEnd, 10000000);
    QVERIFY(columnFilled(f, 6));
    QVERIFY(columnFilled(f, 106));
    QVERIFY(!columnFilled(f, 107));

    // Left of column 6 nothing happens.
    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(5, 7));
    QCOMPARE(f.CurrentFrame, 121);
    QCOMPARE(shownFrame(f), 122);

    // Right of the track's end: past the last frame, the preview keeps its frame and the strip
    // fills up to the clicked column.
    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(216, 7));
    QCOMPARE(f.CurrentFrame, 254);
    QCOMPARE(shownFrame(f), 122);
    QVERIFY(columnFilled(f, 216));
    QVERIFY(!columnFilled(f, 217));
    QCOMPARE(startEdits(f), (QStringList{"00", "00", "10"}));
}

void PlayerTest::seekInsideFirstKeyFrameInterval()
{
    // The first key frame's time is a real 0: the seek still decodes forward to its target.
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    p.load(makeVideo(dir, "one gop.avi", 100, 250));
    QVERIFY(f.SeekToTime(5 * 40000));
    QCOMPARE(shownFrame(f), 6);
    QVERIFY(f.SeekToTime(0));
    QCOMPARE(shownFrame(f), 1);
    QCOMPARE(f.FrameClock, 80000);
}

void PlayerTest::seekOnFilesThatDoNotSeekWell_data()
{
    QTest::addColumn<QString>("name");
    for (const fw::fixtures::NamedPlan& p : fw::fixtures::hardSeekPlans())
        QTest::newRow(p.name) << QString::fromLatin1(p.name);
}

void PlayerTest::seekOnFilesThatDoNotSeekWell()
{
    // Program streams, open GOPs and recovery points show what the all-intra copy shows: the
    // frame after the first one at the target.
    QFETCH(QString, name);
    static fw::fixtures::TempDir dir;
    const auto file = dir / name.toStdString();
    if (!std::filesystem::exists(file))
        for (const fw::fixtures::NamedPlan& p : fw::fixtures::hardSeekPlans())
            if (name == QLatin1String(p.name))
                QVERIFY(fw::fixtures::writeVideo(file, p.plan).ok());
    Program p;
    TForm1& f = p.form();
    p.load(file);
    for (const auto& [target, frame] : {std::pair{10'000'000, 251}, std::pair{5'000'000, 126}, std::pair{9'960'000, 250}}) {
        QVERIFY(f.SeekToTime(target));
        QCOMPARE(shownFrame(f), frame);
    }
}

void PlayerTest::previousFrameStepsBackEightTenths()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    p.load(makeVideo(dir, "ten.avi", 250));
    // At frame 0 (shown position 40000 µs from the clock) going back is below 0.
    f.PREV_BUTTONClick();
    QCOMPARE(shownFrame(f), 0);
    QCOMPARE(f.CurrentFrame, 0);

    f.NEXT_BUTTONClick();
    QCOMPARE(shownFrame(f), 1);
    QCOMPARE(f.CurrentFrame, 1);

    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(106, 7));
    QCOMPARE(shownFrame(f), 122);
    f.PREV_BUTTONClick(); // 4.88 s - 0.8 s = 4.08 s, frame 102
    QCOMPARE(f.CurrentFrame, 102);
    QCOMPARE(shownFrame(f), 103);
    QCOMPARE(startEdits(f), (QStringList{"00", "00", "04"}));
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "10"}));
}

void PlayerTest::escapeAbortsSeek()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    p.load(makeVideo(dir, "one gop.avi", 250, 250));
    QCOMPARE(shownFrame(f), 0);
    // Escape goes down while the seek decodes forward from the only key frame.
    QTimer::singleShot(0, &f, [&] { QTest::keyPress(&f, Qt::Key_Escape); });
    QVERIFY(!f.SeekToTime(9000000));
    QVERIFY(f.SeekAbort);
    QCOMPARE(shownFrame(f), 0);
    QVERIFY(f.PictureTimeOrZero() < 9000000);

    // A held key repeats as release and press pairs; those releases do not end the hold.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&f, &repeated);
    QVERIFY(f.SeekAbort);

    // Released: the next seek runs to its target.
    QTest::keyRelease(&f, Qt::Key_Escape);
    QVERIFY(!f.SeekAbort);
    QVERIFY(f.SeekToTime(9000000));
    QCOMPARE(shownFrame(f), 226);
}

void PlayerTest::playbackStopsAtSegmentEnd()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    p.load(makeVideo(dir, "ten.avi", 250));
    f.ES_EDIT->setText(QStringLiteral("02"));
    QCOMPARE(f.SegmentEnd, 2000000);
    QCOMPARE(shownFrame(f), 51);
    QCOMPARE(f.Panel2->x(), 282 + 41);
    QCOMPARE(f.work_image->geometry(), QRect(293, 419, 41, 4));
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:3 frames."));

    f.STOP_BUTTONClick();
    QCOMPARE(shownFrame(f), 1);
    QCOMPARE(f.CurrentFrame, 0);
    QVERIFY(f.PLAY_BUTTON->isEnabled());
    QVERIFY(!f.STOP_BUTTON->isEnabled());

    int ticks = 0;
    connect(&f.Timer1, &QTimer::timeout, &f, [&] { ++ticks; });
    f.PLAY_BUTTONClick();
    QCOMPARE(shownFrame(f), 50); // the first frame at the segment end
    QVERIFY(f.PlaybackStopped);
    QVERIFY(!f.Timer1.isActive());
    QVERIFY(ticks > 0);
    QVERIFY(f.PLAY_BUTTON->isEnabled());
    QVERIFY(!f.PAUSE_BUTTON->isEnabled());
    QVERIFY(f.STOP_BUTTON->isEnabled());
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "02"}));

    // Pause inside the loop ends it where it is.
    f.STOP_BUTTONClick();
    QTimer::singleShot(100, &f, [&] {
        QVERIFY(!f.PLAY_BUTTON->isEnabled());
        QVERIFY(f.PAUSE_BUTTON->isEnabled());
        QTest::mouseClick(f.display, Qt::LeftButton);
    });
    f.PLAY_BUTTONClick();
    QVERIFY(shownFrame(f) < 50);
    QVERIFY(shownFrame(f) > 1);
    QVERIFY(f.PlaybackStopped);
}

void PlayerTest::secondPlayInsideFirstLoop()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    p.load(makeVideo(dir, "ten.avi", 250));
    f.ES_EDIT->setText(QStringLiteral("03"));
    f.STOP_BUTTONClick();
    int innerEnded = -1;
    int steppedTo = -1;
    QTimer::singleShot(60, &f, [&] {
        // A step inside the loop moves the shared decoder on; Space pauses, Space plays again.
        f.NEXT_BUTTONClick();
        steppedTo = shownFrame(f);
        QTest::keyClick(&f, Qt::Key_Space);
        QVERIFY(f.PlaybackStopped);
        QTest::keyClick(&f, Qt::Key_Space); // the inner loop runs here to the segment end
        innerEnded = shownFrame(f);
    });
    f.PLAY_BUTTONClick();
    QVERIFY(steppedTo > 1);
    QCOMPARE(innerEnded, 75);
    QCOMPARE(shownFrame(f), 75); // the outer loop drew nothing more
    QVERIFY(f.PlaybackStopped);
    QVERIFY(f.PLAY_BUTTON->isEnabled());
}

void PlayerTest::closingDuringSeekDefersRelease()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    p.load(makeVideo(dir, "one gop.avi", 250, 250));
    bool aliveInside = false;
    QTimer::singleShot(0, &f, [&] {
        f.close();
        aliveInside = f.decoder() != nullptr;
    });
    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(200, 7));
    QVERIFY(aliveInside);
    QVERIFY(!f.decoder());
    // Handlers after the close find no decoder and do nothing.
    f.NEXT_BUTTONClick();
    f.PLAY_BUTTONClick();
    QVERIFY(!f.SeekToTime(1000000));
}

void PlayerTest::spaceWithoutVideo()
{
    Program p;
    TForm1& f = p.form();
    f.show();
    QVERIFY(!f.PlaybackStopped);
    // Pause, as playback is not marked stopped. A label leaves the key to its parents, which
    // must not run the preview again.
    QTest::keyClick(f.work_info, Qt::Key_Space);
    QVERIFY(f.PlaybackStopped);
    QVERIFY(!f.PLAY_BUTTON->isEnabled());
    f.SS_EDIT->clear();
    QTest::keyClick(f.SS_EDIT, Qt::Key_Space); // Play, whose loop ends at once
    QVERIFY(f.PlaybackStopped);
    QVERIFY(f.PLAY_BUTTON->isEnabled());
    QVERIFY(!f.PAUSE_BUTTON->isEnabled());
    QVERIFY(f.STOP_BUTTON->isEnabled());
    QCOMPARE(f.SS_EDIT->text(), QStringLiteral(" ")); // the key still reached the edit
    // The markers and the strip do nothing without a video.
    mouse(f.Image4, QEvent::MouseButtonPress, 600);
    mouse(f.Image4, QEvent::MouseMove, 500);
    mouse(f.Image4, QEvent::MouseButtonRelease, 500);
    QCOMPARE(f.Panel2->x(), 489);
    f.SpeedButton1Click();
    f.SpeedButton2Click();
    QCOMPARE(f.SegmentEnd, 0);
}

void PlayerTest::markerDragLimitsAndDrops()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    p.load(makeVideo(dir, "ten.avi", 250));

    // End marker dragged far left stops one right of the start marker; back right it moves by
    // the mouse's movement, no longer under the same point.
    mouse(f.Image4, QEvent::MouseButtonPress, 1000);
    mouse(f.Image4, QEvent::MouseMove, 700);
    QCOMPARE(f.Panel2->x(), 283);
    mouse(f.Image4, QEvent::MouseMove, 710);
    QCOMPARE(f.Panel2->x(), 293);
    QCOMPARE(f.work_image->geometry(), QRect(293, 419, 11, 4));
    QVERIFY(!f.EditsLocked);
    mouse(f.Image4, QEvent::MouseButtonRelease, 710);
    // Offset 11 is frame 13 at 0.52 s.
    QCOMPARE(f.SegmentEnd, 520000);
    QCOMPARE(f.CurrentFrame, 13);
    QCOMPARE(shownFrame(f), 14);
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "00"}));
    QCOMPARE(f.work_info->text(), QStringLiteral("00:00:00:520"));

    // Start marker at the far left drops at 1 µs, not 0.
    mouse(f.Image3, QEvent::MouseButtonPress, 500);
    mouse(f.Image3, QEvent::MouseMove, 480);
    QCOMPARE(f.Panel1->x(), 282);
    mouse(f.Image3, QEvent::MouseButtonRelease, 480);
    QCOMPARE(f.SegmentStart, 1);
    QCOMPARE(shownFrame(f), 2);

    // End marker at the far right drops at the duration less 1 µs.
    mouse(f.Image4, QEvent::MouseButtonPress, 100);
    mouse(f.Image4, QEvent::MouseMove, 600);
    QCOMPARE(f.Panel2->x(), 489);
    mouse(f.Image4, QEvent::MouseButtonRelease, 600);
    QCOMPARE(f.SegmentEnd, 9999999);
    QCOMPARE(f.CurrentFrame, 250);
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "10"})); // the clock text rounds to milliseconds

    // Start marker dragged far right stops one left of the end marker.
    mouse(f.Image3, QEvent::MouseButtonPress, 0);
    mouse(f.Image3, QEvent::MouseMove, 400);
    QCOMPARE(f.Panel1->x(), 488);
    mouse(f.Image3, QEvent::MouseMove, 390);
    QCOMPARE(f.Panel1->x(), 478);
    // A release elsewhere than on a marker ends the drag without a drop.
    const std::int64_t start = f.SegmentStart;
    mouse(f.PaintBox1, QEvent::MouseButtonRelease, 390);
    mouse(f.Image3, QEvent::MouseMove, 300);
    QCOMPARE(f.Panel1->x(), 478);
    QCOMPARE(f.SegmentStart, start);

    // While playing (Play disabled) the markers stay.
    f.PLAY_BUTTON->setEnabled(false);
    mouse(f.Image3, QEvent::MouseButtonPress, 300);
    mouse(f.Image3, QEvent::MouseMove, 250);
    mouse(f.Image3, QEvent::MouseButtonRelease, 250);
    QCOMPARE(f.Panel1->x(), 478);
    QCOMPARE(f.SegmentStart, start);
}

void PlayerTest::markerDragThroughTheWindow()
{
    // The pointer's events reach the window first and the marker under it after; the drag must
    // move and drop the marker on that road, not only when the marker is told directly.
    using namespace fw::testsupport;
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    p.load(makeVideo(dir, "ten.avi", 250));

    // End marker 100 pixels left, in two moves: offset 107 is frame 129 at 5.16 s.
    QPoint at = PlaceOf(f.Image4);
    PressAt(&f, at);
    MoveTo(&f, at - QPoint(60, 0));
    QCOMPARE(f.Panel2->x(), 489 - 60);
    MoveTo(&f, at - QPoint(100, 3));
    QCOMPARE(f.Panel2->x(), 389);
    QCOMPARE(f.work_image->geometry(), QRect(293, 419, 389 - 282, 4));
    ReleaseAt(&f, at - QPoint(100, 3));
    QCOMPARE(f.SegmentEnd, 5160000);
    QCOMPARE(f.CurrentFrame, 129);
    QCOMPARE(shownFrame(f), 130);
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "05"}));

    // Start marker right against the end marker: held one left of it while the pointer runs on,
    // and back by the pointer's movement since the last event.
    at = PlaceOf(f.Image3);
    PressAt(&f, at);
    MoveTo(&f, at + QPoint(150, 0));
    QCOMPARE(f.Panel1->x(), 388);
    MoveTo(&f, at + QPoint(90, 0));
    QCOMPARE(f.Panel1->x(), 328);
    ReleaseAt(&f, at + QPoint(90, 0));
    // Offset 46 is frame 56 at 2.24 s.
    QCOMPARE(f.SegmentStart, 2240000);
    QCOMPARE(startEdits(f), (QStringList{"00", "00", "02"}));
    QCOMPARE(f.work_info->text(), QStringLiteral("00:00:02:920"));

    // A drag that starts beside the markers moves neither.
    PressAt(&f, PlaceOf(f.PaintBox1, QPoint(150, 7)));
    MoveTo(&f, PlaceOf(f.PaintBox1, QPoint(50, 7)));
    ReleaseAt(&f, PlaceOf(f.PaintBox1, QPoint(50, 7)));
    QCOMPARE(f.Panel1->x(), 328);
    QCOMPARE(f.Panel2->x(), 389);
    QCOMPARE(f.SegmentStart, 2240000);
    QCOMPARE(f.SegmentEnd, 5160000);
}

void PlayerTest::timeEditsTakeTwoCharacters()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    f.show();
    // 80 seconds at 5 frames per second.
    p.load(makeVideo(dir, "eighty.avi", 400, 12, 5));
    QCOMPARE(f.SegmentEnd, 80000000);
    QCOMPARE(endEdits(f), (QStringList{"00", "01", "20"}));

    f.SS_EDIT->clear();
    QTest::keyClick(f.SS_EDIT, Qt::Key_7);
    QCOMPARE(f.SegmentStart, 0); // one character runs nothing
    QTest::keyClick(f.SS_EDIT, Qt::Key_5);
    QCOMPARE(f.SegmentStart, 75000000); // seconds above 59 count as they are
    QCOMPARE(f.CurrentFrame, 375);
    QCOMPARE(shownFrame(f), 376);
    QCOMPARE(f.Panel1->x(), 282 + 194);
    QCOMPARE(f.work_info->text(), QStringLiteral("00:00:05:000"));

    // At or beyond the duration the edit falls back to "00" and that time is taken.
    f.SM_EDIT->setText(QStringLiteral("05"));
    QCOMPARE(f.SM_EDIT->text(), QStringLiteral("00"));
    QCOMPARE(f.SegmentStart, 75000000);

    // An end at or before the start leaves everything, the typed text too.
    f.EM_EDIT->setText(QStringLiteral("00"));
    QCOMPARE(f.SegmentEnd, 80000000);
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "20"}));
    QCOMPARE(f.Panel2->x(), 489);
    f.ES_EDIT->setText(QStringLiteral("xy")); // not a number: 0 seconds
    QCOMPARE(f.SegmentEnd, 80000000);
    f.EM_EDIT->setText(QStringLiteral("01"));
    f.ES_EDIT->setText(QStringLiteral("17"));
    QCOMPARE(f.SegmentEnd, 77000000);
    QCOMPARE(shownFrame(f), 386);
}

void PlayerTest::startAndEndButtons()
{
    fw::fixtures::TempDir dir;
    Program p;
    TForm1& f = p.form();
    p.load(makeVideo(dir, "ten.avi", 250));
    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(106, 7)); // frame 122 at 4.88 s
    f.SpeedButton2Click();
    QCOMPARE(f.SegmentEnd, 4880000);
    QCOMPARE(endEdits(f), (QStringList{"00", "00", "04"}));
    QCOMPARE(f.Panel2->x(), 282 + 101);
    f.SpeedButton1Click(); // at the segment end: nothing
    QCOMPARE(f.SegmentStart, 0);

    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(56, 7)); // offset 50: frame 60
    QCOMPARE(shownFrame(f), 61);
    f.SpeedButton1Click();
    QCOMPARE(f.SegmentStart, 2440000);
    QCOMPARE(f.Panel1->x(), 282 + 51);
    QCOMPARE(f.work_info->text(), QStringLiteral("00:00:02:440"));
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:3 frames."));
}

void PlayerTest::proportionExchange()
{
    Program p;
    TForm1& f = p.form();
    f.CheckBox5->click(); // off: the edits are free
    QCOMPARE(f.CheckBox5->text(), QStringLiteral("  Constrain Proportion"));
    f.pic_width->setValue(1280);
    f.pic_height->setValue(720);
    f.CheckBox5->click(); // on: the proportion of the edits is locked
    QCOMPARE(f.CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.78 : 1"));
    f.pic_width->setValue(640);
    QCOMPARE(f.pic_height->value(), 360);
    f.pic_height->setValue(100);
    QCOMPARE(f.pic_width->value(), 178);
    QCOMPARE(f.pic_height->value(), 100);
}

void PlayerTest::imageEstimates()
{
    Program p;
    TForm1& f = p.form();
    f.IPS->setValue(2);
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:1 frames.")); // no video

    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, "ten.avi", 250));
    f.IPS->setValue(1);
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:11 frames."));
    f.IPS->setValue(2.5);
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:26 frames."));
    QCOMPARE(f.ImageEstimate, 25);
    f.ES_EDIT->setText(QStringLiteral("05"));
    f.IPS->setValue(0.5);
    QCOMPARE(f.total_info->text(), QStringLiteral("Total about:3 frames.")); // round(2.5) = 2
    QCOMPARE(f.SegmentSeconds, 5.0);
}

void PlayerTest::layoutAndSizeKeys()
{
    Program p;
    TForm1& f = p.form();
    f.show();
    for (QSpinBox* grid : {f.row_info, f.col_info, f.space_info}) {
        f.RadioButton1->setChecked(true);
        grid->setValue(grid->value() + 1);
        QVERIFY(f.RadioButton2->isChecked());
    }

    f.pic_width->setValue(300);
    QCOMPARE(f.ComboBox2->currentIndex(), 0);
    QTest::keyClick(f.pic_width, Qt::Key_A); // any key marks the size as user-defined
    QCOMPARE(f.ComboBox2->currentIndex(), 1);
    QCOMPARE(f.pic_width->value(), 300);

    // Picking an item resets the size to the video's: 0 x 0 without a video.
    emit f.ComboBox2->activated(1);
    QCOMPARE(f.pic_width->value(), 0);
    QCOMPARE(f.pic_height->value(), 0);
    QVERIFY(f.ConstrainActive);
}

void PlayerTest::runButton()
{
    Program p;
    TForm1& f = p.form();
    f.RUN_BUTTONClick();
    QCOMPARE(p.messages, QStringList{QStringLiteral("Please input video file.")});

    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, "ten.avi", 250));
    f.ES_EDIT->setText(QStringLiteral("08"));
    f.SS_EDIT->setText(QStringLiteral("03"));
    QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(190, 7));
    // The extraction window and the output window follow; the latter is closed once it shows.
    QTimer closeOutput;
    int outputShown = 0;
    QObject::connect(&closeOutput, &QTimer::timeout, [&] {
        if (p.windows.RUN_FORM->isVisible()) {
            ++outputShown;
            p.windows.RUN_FORM->done(QDialog::Accepted);
        }
    });
    closeOutput.start(5);
    f.RUN_BUTTONClick(); // to the segment start
    QCOMPARE(p.messages.size(), 1);
    QCOMPARE(f.CurrentFrame, 75);
    QCOMPARE(shownFrame(f), 76);
    QCOMPARE(startEdits(f), (QStringList{"00", "00", "03"}));
    QCOMPARE(outputShown, 1);

    // A failed second load leaves no file open.
    const auto broken = dir / "broken.avi";
    std::ofstream(broken) << "not a video";
    p.load(broken);
    f.RUN_BUTTONClick();
    QCOMPARE(p.messages.size(), 2);
    QCOMPARE(p.messages.last(), QStringLiteral("Please input video file."));
}

QTEST_MAIN(PlayerTest)
#include "player_test.moc"
