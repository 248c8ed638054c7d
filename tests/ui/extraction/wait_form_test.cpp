// The extraction window on numbered fixture videos: its results, cancel and close during the
// run, and what it hands over to the output window.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/fresh_settings.h"
#include "support/recording_shell.h"
#include "support/refused_allocation.h"
#include "support/user_input.h"

#include "ui/controls/znq_button.h"
#include "ui/extraction/wait_form.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "ui/controls/question_dialog.h"
#include "ui/output/run_form.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using fw::ui::extraction::TForm_wait;
using fw::ui::main::TForm1;
using fw::ui::output::TRUN_FORM;

namespace {

// What the output window looked like when it opened.
struct OutputSeen {
    // The starting values are ones the tests do not expect of an opened window, such as -1 or an
    // enabled start button, so a field that was never recorded fails its check.
    bool opened = false;
    QPoint pos;
    int stripWidth = -1;
    int previewIndex = -1, previewCycles = -1, loopCount = -1;
    bool timer2Active = false;
    int timer2Interval = -1;
    bool startEnabled = true, stopEnabled = false;
    int cycleIndex = -1;
    QString label17;
    int scroll = -1;
};

// Runs whole extractions without a user. Messages are collected, questions are agreed to, and a
// timer closes the output window, so convert comes back once the run and that window are done.
struct Program {
    Program()
    {
        windows.CreateWindows().reset();
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        windows.sure_Form->setModalRunner([](fw::ui::controls::Tsure_Form& d) { d.handOver().AskResult = true; });
        // The output window is recorded and closed as soon as it shows.
        watch.setInterval(5);
        // Ticks while the output window is open, from the event loop running at that time. Ticks
        // before it shows or after it has closed do nothing.
        QObject::connect(&watch, &QTimer::timeout, [this] {
            TRUN_FORM& r = *windows.RUN_FORM;
            if (!r.isVisible())
                return;
            seen.opened = true;
            seen.pos = r.pos();
            seen.stripWidth = r.PaintBox2->width();
            seen.previewIndex = r.PreviewIndex;
            seen.previewCycles = r.PreviewCycles;
            seen.loopCount = r.LoopCount;
            seen.timer2Active = r.Timer2->isActive();
            seen.timer2Interval = r.Timer2->interval();
            seen.startEnabled = r.ZNQButton7->isEnabled();
            seen.stopEnabled = r.ZNQButton8->isEnabled();
            seen.cycleIndex = r.CycleTimes->currentIndex();
            seen.label17 = r.Label17->text();
            seen.scroll = r.ScrollBox1->horizontalScrollBar()->value();
            // Stopped only after its state was recorded, or timer2Active would be false. done then
            // closes the window, which lets convert return.
            r.Timer2->stop();
            r.done(QDialog::Accepted);
        });
        watch.start();
    }
    TForm1& form() { return *windows.Form1; }
    TForm_wait& wait() { return *windows.Form_wait; }
    void load(const std::filesystem::path& file) { form().LoadVideo(QString::fromStdString(file.string())); }
    // A segment of whole seconds at `ips` images per second, then Convert.
    void convert(int startSeconds, int endSeconds, double ips)
    {
        // The segment's limits are held in microseconds, so 2 seconds become 2000000. The LL keeps
        // the product in 64 bits.
        form().SegmentStart = startSeconds * 1000000LL;
        form().SegmentEnd = endSeconds * 1000000LL;
        form().IPS->setValue(ips);
        form().RUN_BUTTONClick();
    }

    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
    // Declared after the windows and so destroyed before them: no tick can reach a window that is
    // gone.
    QTimer watch;
    OutputSeen seen;
};

// 10 s at 25 frames per second.
std::filesystem::path makeVideo(const fw::fixtures::TempDir& dir)
{
    fw::fixtures::VideoPlan plan;
    plan.width = 64;
    plan.height = 48;
    plan.frames = 250;
    plan.container = fw::fixtures::Container::Avi;
    return fw::testsupport::WriteFixtureVideo(dir / "ten.avi", plan);
}

// Lets the output window's preview look busy and dirty before a run, so the hand-over shows.
void dirtyOutputWindow(TRUN_FORM& r)
{
    // A scroll bar clamps its value to its range, so the strip is made wide before the bar is
    // moved to 700.
    r.PaintBox2->resize(5000, r.PaintBox2->height());
    r.ScrollBox1->horizontalScrollBar()->setValue(700);
    r.PreviewIndex = 9;
    r.PreviewCycles = 3;
    r.LoopCount = 4;
    r.ZNQButton7->setEnabled(true);
    r.ZNQButton8->setEnabled(false);
    r.CycleTimes->setCurrentIndex(2);
    // The delay is in seconds. The run has to turn it into a Timer2 interval of 250 milliseconds,
    // in place of the 1000 set below.
    r.ani_delay->setText(QStringLiteral("0.25"));
    r.Timer2->setInterval(1000);
    r.Timer2->start();
}

} // namespace

// The tests act from the pass observer, which is called in the middle of a run with its progress.
// That is how they cancel, close or fail it at a known point.
class WaitFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void windowAtRest();
    void runToTheEndOpensOutputWindow();
    void cancelDuringRunKeepsDecodedFrames();
    void closeBoxDuringRunFinishesWithOk();
    void cancelAfterRunClosesAtOnce();
    void failedRunIsToldAndLeavesNothingHeld();
};

void WaitFormTest::windowAtRest()
{
    Program p;
    TForm_wait& w = p.wait();
    QCOMPARE(w.windowTitle(), QStringLiteral("Please waiting..."));
    QCOMPARE(w.size(), QSize(371, 79));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.Label4->text(), QStringLiteral("Current Progress :"));
    QCOMPARE(w.ProgressBar1->maximum(), 0);
    QCOMPARE(w.Button1->text(), QStringLiteral("Cancel"));
    QCOMPARE(w.Button2->text(), QStringLiteral("Button2"));
    // isHidden tells that the button itself was hidden. isVisible would be false for any child
    // here, since the window has not been shown.
    QVERIFY(w.Button2->isHidden());
    QCOMPARE(w.Timer1.interval(), 100);
    QVERIFY(!w.Timer1.isActive());
    QCOMPARE(p.windows.RUN_FORM->size(), QSize(476, 640));
}

void WaitFormTest::runToTheEndOpensOutputWindow()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir));
    p.form().move(300, 200);
    dirtyOutputWindow(*p.windows.RUN_FORM);
    bool previewStoppedDuringRun = true;
    p.wait().setPassObserver([&](std::int64_t) {
        // The flag is only ever combined with and, so a single pass with the preview still playing
        // leaves it false.
        previewStoppedDuringRun = previewStoppedDuringRun && !p.windows.RUN_FORM->Timer2->isActive();
    });

    // 2 s to 4 s at every frame: 2 s of lead-in, then the segment, then lead-out to the end.
    p.convert(2, 4, 25);
    QCOMPARE(p.wait().result(), int(QDialog::Accepted));
    QVERIFY(previewStoppedDuringRun);
    // At 25 frames per second: 2 seconds of lead-in give 50, the 2 second segment 50, and the
    // remaining 6 seconds 150.
    QCOMPARE(p.wait().ProgressBar1->maximum(), 50 + 50 + 150);
    const fw::run::FrameStore& s = p.form().Frames;
    QCOMPARE(s.FrameList.size(), std::size_t{250});
    // Both ends of the kept range count. Seconds 2 and 4 are frames 50 and 100, and 100 - 50 + 1 =
    // 51 frames are kept out of the 250 stored.
    QCOMPARE(s.FirstKeptIndex, 50);
    QCOMPARE(s.LastKeptIndex, 100);
    QCOMPARE(s.KeptCount, 51);

    QVERIFY(p.seen.opened);
    QCOMPARE(p.seen.pos, QPoint(300 + 160, 200 - 50));
    // The strip takes 100 pixels for each kept frame, and frames of the lead-in and lead-out take
    // none.
    QCOMPARE(p.seen.stripWidth, 5100);
    QCOMPARE(p.seen.previewIndex, 0);
    QCOMPARE(p.seen.previewCycles, 0);
    QCOMPARE(p.seen.loopCount, 0);
    QVERIFY(p.seen.timer2Active);
    QCOMPARE(p.seen.timer2Interval, 250);
    // The preview is already playing when the window opens, so start is disabled and stop enabled,
    // the reverse of what dirtyOutputWindow left.
    QVERIFY(!p.seen.startEnabled);
    QVERIFY(p.seen.stopEnabled);
    QCOMPARE(p.seen.cycleIndex, 0);
    QCOMPARE(p.seen.label17, QStringLiteral("Total 51 frames."));
    QCOMPARE(p.seen.scroll, 0);
    QVERIFY(p.messages.isEmpty());
}

void WaitFormTest::cancelDuringRunKeepsDecodedFrames()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir));
    bool closedEarly = false;
    p.wait().setPassObserver([&](std::int64_t progress) {
        if (progress == 20)
            p.wait().Button1->click(); // only asks the run to stop
        // The window may close only once the run has ended, so it must still be visible at any
        // pass that follows the click.
        if (progress > 20 && !p.wait().isVisible())
            closedEarly = true;
    });

    p.convert(0, 4, 25);
    QCOMPARE(p.wait().result(), int(QDialog::Rejected));
    QVERIFY(!closedEarly);
    QVERIFY(!p.seen.opened);
    const fw::run::FrameStore& s = p.form().Frames;
    // The run stopped at the next pass: the frames decoded so far stay, flagged by the kept range.
    QVERIFY(s.FrameList.size() >= 21 && s.FrameList.size() <= 22);
    // The kept range shrinks to what was decoded: with 21 frames it is 0 to 20, and not the 0 to
    // 100 the segment asked for.
    QCOMPARE(s.FirstKeptIndex, 0);
    QCOMPARE(s.LastKeptIndex, static_cast<std::int64_t>(s.FrameList.size()) - 1);
    QCOMPARE(s.KeptCount, static_cast<std::int32_t>(s.FrameList.size()));
    // The output window's label is brought up to date although the window is not opened after a
    // cancel.
    QCOMPARE(p.windows.RUN_FORM->Label17->text(), QStringLiteral("Total %1 frames.").arg(s.KeptCount));
}

void WaitFormTest::closeBoxDuringRunFinishesWithOk()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir));
    bool stayedOpen = true;
    p.wait().setPassObserver([&](std::int64_t progress) {
        if (progress == 10) {
            // Unlike Cancel, closing does not stop the run or end in a rejected result. The window
            // stays up until the last frame, and the output window follows.
            p.wait().close();         // the close box
            p.wait().FormActivate(); // a second activation starts no second run
        }
        if (progress > 10)
            stayedOpen = stayedOpen && p.wait().isVisible();
    });

    p.convert(0, 4, 25);
    QVERIFY(stayedOpen);
    QCOMPARE(p.wait().result(), int(QDialog::Accepted));
    QVERIFY(p.seen.opened);
    // Seconds 0 to 4 are frames 0 to 100, so 101 are kept. All 250 are stored, which shows that
    // the lead-out ran to the end as well.
    QCOMPARE(p.form().Frames.KeptCount, 101);
    QCOMPARE(p.form().Frames.FrameList.size(), std::size_t{250});
}

void WaitFormTest::cancelAfterRunClosesAtOnce()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir));
    QTimer poll;
    poll.setInterval(1);
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TForm_wait& w = p.wait();
        // Catches the short time after the run has ended while Timer1 has yet to close the window.
        // Polling every millisecond is fine enough for Timer1's 100 milliseconds.
        if (!clicked && w.isVisible() && !w.running() && w.Timer1.isActive()) {
            clicked = true;
            w.Button1->click();
            QVERIFY(!w.isVisible()); // closed at once, not at the timer's tick
            QVERIFY(!w.Timer1.isActive());
        }
    });
    poll.start();

    p.convert(0, 2, 5);
    QVERIFY(clicked);
    QCOMPARE(p.wait().result(), int(QDialog::Rejected));
    QVERIFY(!p.seen.opened);
    // Five images a second from 0 to 2 seconds, both ends included, are 2 * 5 + 1 = 11.
    QCOMPARE(p.form().Frames.KeptCount, 11);
}

void WaitFormTest::failedRunIsToldAndLeavesNothingHeld()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir));
    p.form().SegmentStart = 0;
    p.form().SegmentEnd = 2000000;
    p.form().IPS->setValue(25);
    // The memory runs out once the run is under way, at the first thumbnail.
    bool armed = false;
    // armed stays true after the first pass, so the second run further down, which calls the same
    // observer, is not made to fail.
    p.wait().setPassObserver([&](std::int64_t) {
        if (!armed) {
            armed = true;
            fw::testsupport::RefuseNextAllocationOver(20000);
        }
    });
    p.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.form()));
    fw::testsupport::ClickAt(p.form().RUN_BUTTON);
    fw::testsupport::StopRefusingAllocations();

    // Shows that an allocation really was refused, so the message below comes from the intended
    // cause.
    QVERIFY(fw::testsupport::AllocationRefused());
    QCOMPARE(p.messages, QStringList{QStringLiteral("The frames could not be extracted: Out of memory for the thumbnails.")});
    QCOMPARE(p.wait().result(), int(QDialog::Rejected));
    QVERIFY(!p.wait().isVisible());
    QVERIFY(!p.wait().running());
    QVERIFY(!p.seen.opened);
    // A failed run drops its frames, whereas a cancelled one keeps those decoded so far.
    QVERIFY(p.form().Frames.FrameList.empty());
    QCOMPARE(p.form().Frames.KeptCount, 0);

    // Nothing stayed held by the failed run: the next click extracts and hands over as usual.
    p.messages.clear();
    fw::testsupport::ClickAt(p.form().RUN_BUTTON);
    QCOMPARE(p.wait().result(), int(QDialog::Accepted));
    QVERIFY(p.seen.opened);
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(p.form().Frames.KeptCount, 51);
}

QTEST_MAIN(WaitFormTest)
#include "wait_form_test.moc"
