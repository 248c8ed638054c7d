// The preview player, the timeline and the marker drag.
#include "ui/main/main_window.h"

#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "core/timeline/timeline_math.h"
#include "core/video/frame_source.h"
#include "core/video/playback_pace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <QThread>

namespace fw::ui::main {

std::int64_t TForm1::PictureTimeOrZero() const
{
    if (!FAVProbe)
        return 0;
    const std::int64_t t = FAVProbe->PictureTime();
    return t == video::kNoPictureTime ? 0 : t;
}

std::int64_t TForm1::ShownPosition() const
{
    const std::int64_t t = PictureTimeOrZero();
    return t != 0 ? t : FrameClock;
}

void TForm1::PumpDelay(int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (m_closing || clock.elapsed() >= ms)
            return;
        // A short sleep instead of spinning: the wait is for the eye, not for the messages.
        QThread::msleep(1);
    }
}

bool TForm1::SeekToTime(std::int64_t target)
{
    if (!FAVProbe || m_closing)
        return false;
    BusyScope busy(*this);
    FrameClock = target;
    // The aligned seek hands over the first picture at or after the target, decoded cleanly
    // even where the file's key frames are no clean entry points; the pictures before it are
    // decoded but not drawn.
    video::DecoderFrameSource source(*FAVProbe);
    video::AlignedReader reader(source);
    const bool reached = reader.SeekTo(target, [this] {
        FrameClock += FrameSpan;
        PumpDelay(1);
        // A close inside the pump leaves the decoder to be released; nothing more may be read.
        return !(m_closing || !FAVProbe || SeekAbort);
    });
    if (!reached || m_closing || !FAVProbe)
        return false;
    // A first picture at the very start (or without a time) is shown as it comes; otherwise the
    // frame drawn is the one after the first that reaches the target.
    bool atOnce = false;
    if (reader.DecodeNext()) {
        FrameClock += FrameSpan;
        const std::int64_t time = FAVProbe->PictureTime();
        atOnce = reader.droppedBeforeTarget() == 0 && (time == video::kNoPictureTime || time <= 0);
    }
    ShowNextFrame();
    if (!atOnce)
        FrameClock += FrameSpan;
    return true;
}

void TForm1::PlaceMarker(bool start)
{
    QFrame* marker = start ? Panel1 : Panel2;
    marker->move(static_cast<int>(timeline::FrameToPixel(CurrentFrame, TotalFrames)) + timeline::kStripLeft,
                 marker->y());
    FitWorkImage();
}

void TForm1::PLAY_BUTTONClick()
{
    BusyScope busy(*this);
    Timer1.start();
    PlaybackStopped = false;
    PLAY_BUTTON->setEnabled(false);
    PAUSE_BUTTON->setEnabled(true);
    STOP_BUTTON->setEnabled(true);
    // Each picture at its time; those decoded too late for theirs are dropped.
    video::PlaybackPace pace(FAVProbe ? FAVProbe->FrameDuration() : 40000);
    QElapsedTimer wall;
    wall.start();
    bool behind = false; // the decoder's picture is not the one shown
    while (!PlaybackStopped && !m_closing && FAVProbe) {
        const std::int64_t t = PictureTimeOrZero();
        if (t == 0 && FrameClock >= SegmentEnd)
            break;
        if (t >= SegmentEnd || !FAVProbe->DecodeNext())
            break;
        FrameClock += FrameSpan;
        const video::PlaybackPace::Decision due = pace.Place(FAVProbe->PictureTime(), wall.nsecsElapsed() / 1000);
        behind = !due.show;
        if (behind) {
            QCoreApplication::processEvents();
            continue;
        }
        if (due.waitUs >= 1000)
            PumpDelay(static_cast<int>(due.waitUs / 1000));
        if (m_closing || !FAVProbe)
            break;
        ShowCurrentPicture();
        QCoreApplication::processEvents();
    }
    // A pause after a dropped picture still shows where the player stands.
    if (behind && !m_closing && FAVProbe)
        ShowCurrentPicture();
    Timer1.stop();
    PlaybackStopped = true;
    PLAY_BUTTON->setEnabled(true);
    PAUSE_BUTTON->setEnabled(false);
}

void TForm1::PAUSE_BUTTONClick()
{
    PlaybackStopped = true;
    Timer1.stop();
}

void TForm1::STOP_BUTTONClick()
{
    BusyScope busy(*this);
    PlaybackStopped = true;
    Timer1.stop();
    SeekToTime(SegmentStart);
    if (m_closing)
        return;
    CurrentFrame = timeline::TimeToFrame(SegmentStart, VideoFps);
    ShowTimeInEdits(SegmentStart, true);
    PaintBox1Paint();
    STOP_BUTTON->setEnabled(false);
    PLAY_BUTTON->setEnabled(true);
    PAUSE_BUTTON->setEnabled(false);
}

void TForm1::PREV_BUTTONClick()
{
    BusyScope busy(*this);
    const std::int64_t target = ShownPosition() - 800000;
    if (target < 0 || !SeekToTime(target) || m_closing)
        return;
    ShowTimeInEdits(target, true);
    ShowTimeInEdits(SegmentEnd, false);
    CurrentFrame = timeline::TimeToFrame(target, VideoFps);
    PaintBox1Paint();
}

void TForm1::Timer1Timer()
{
    const std::int64_t position = ShownPosition();
    if (position <= 0)
        return;
    ShowTimeInEdits(position, true);
    ShowTimeInEdits(SegmentEnd, false);
    CurrentFrame = timeline::TimeToFrame(position, VideoFps);
    PaintBox1Paint();
}

void TForm1::NEXT_BUTTONClick()
{
    ShowNextFrame();
    Timer1Timer();
}

void TForm1::PaintBox1MouseDown(int x)
{
    if (TotalFrames == 0 || x - timeline::kTrackColumn < 0)
        return;
    BusyScope busy(*this);
    CurrentFrame = timeline::PixelToFrame(x - timeline::kTrackColumn, TotalFrames);
    const std::int64_t t = timeline::FrameToTime(CurrentFrame, VideoFps);
    if (!SeekToTime(t) || m_closing)
        return;
    PaintBox1Paint();
    ShowTimeInEdits(t, true);
}

void TForm1::displayClick()
{
    if (PlaybackStopped)
        PLAY_BUTTONClick();
    else
        PAUSE_BUTTONClick();
}

void TForm1::FormKeyDown(QObject* watched, QKeyEvent* event)
{
    // Seen already on its way up from a child that left it unused.
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* previous = qobject_cast<QWidget*>(m_previewedReceiver);
    if (event == m_previewedKey && widget && previous && (widget == previous || widget->isAncestorOf(previous)))
        return;
    m_previewedKey = event;
    m_previewedReceiver = watched;
    if (widget && (widget == pic_width || widget == pic_height || pic_width->isAncestorOf(widget)
                   || pic_height->isAncestorOf(widget)))
        ComboBox2->setCurrentIndex(1); // pic_widthEditKeyDown: the size is now user-defined
    if (event->key() == Qt::Key_Space)
        displayClick();
    else if (event->key() == Qt::Key_Escape)
        SeekAbort = true;
}

void TForm1::FormKeyUp(QKeyEvent* event)
{
    // The window system repeats a held key as release and press pairs; only the real release
    // ends the hold.
    m_previewedKey = nullptr;
    m_previewedReceiver = nullptr;
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        SeekAbort = false;
}

void TForm1::MarkerMouseHook(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    // The window system hands a pointer event to the top-level window before the window passes
    // it to the control under the pointer (or holding the grab); only that second delivery
    // names the control, as the hook's message names its window. Taking the first as well
    // would end the drag, or use up the movement, before the marker sees the event.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QFrame* panel = nullptr;
    if (widget == Panel1 || Panel1->isAncestorOf(widget))
        panel = Panel1;
    else if (widget == Panel2 || Panel2->isAncestorOf(widget))
        panel = Panel2;
    const int x = mouse->globalPosition().toPoint().x();

    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && panel) {
        m_dragX = x;
        m_dragging = true;
    }
    if (TotalFrames == 0)
        return;
    EditsLocked = true;
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        if (panel && PLAY_BUTTON->isEnabled())
            DropMarker(panel == Panel1);
    }
    if (type == QEvent::MouseMove && m_dragging && PLAY_BUTTON->isEnabled()) {
        if (panel == Panel1)
            Panel1->move(timeline::DragStartMarker(Panel1->x(), x - m_dragX, Panel2->x()), Panel1->y());
        else if (panel == Panel2)
            Panel2->move(timeline::DragEndMarker(Panel2->x(), x - m_dragX, Panel1->x()), Panel2->y());
        m_dragX = x;
        FitWorkImage();
    }
    EditsLocked = false;
}

void TForm1::DropMarker(bool start)
{
    BusyScope busy(*this);
    const QFrame* marker = start ? Panel1 : Panel2;
    CurrentFrame = timeline::PixelToFrame(marker->x() - timeline::kStripLeft, TotalFrames);
    const std::int64_t t = timeline::DropTime(timeline::FrameToTime(CurrentFrame, VideoFps), VideoDuration);
    (start ? SegmentStart : SegmentEnd) = t;
    setCursor(Qt::WaitCursor);
    SeekToTime(t);
    if (m_closing)
        return;
    unsetCursor();
    PaintBox1Paint();
    ShowTimeInEdits(t, start);
    RefreshSegmentInfo();
}

} // namespace fw::ui::main
