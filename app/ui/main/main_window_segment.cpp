// The segment edits and buttons, the output settings' handlers, and the start of a conversion.
#include "ui/main/main_window.h"

#include "ui/controls/znq_button.h"
#include "core/run/extraction_run.h"
#include "core/video/clip_values.h"
#include "core/timeline/timeline_math.h"
#include "ui/extraction/wait_form.h"
#include "ui/main/program.h"
#include "ui/output/run_form.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace fw::ui::main {

// Applies a typed start or end time: the three fields are read together, checked against the video
// and the other end of the segment, then the player seeks there and the marker follows.
void TForm1::TimeEditChange(QLineEdit* edit)
{
    // One character is a half-typed field, so nothing happens until there are two. EditsLocked
    // lets a marker drag write the edits without coming back here.
    if (TotalFrames == 0 || EditsLocked || edit->text().size() < 2 || !FAVProbe)
        return;
    const bool start = edit == SH_EDIT || edit == SM_EDIT || edit == SS_EDIT;
    const auto read = [&] {
        return start ? timeline::TimeFromFields(SH_EDIT->text().toStdString(), SM_EDIT->text().toStdString(),
                                                SS_EDIT->text().toStdString())
                     : timeline::TimeFromFields(EH_EDIT->text().toStdString(), EM_EDIT->text().toStdString(),
                                                ES_EDIT->text().toStdString());
    };
    std::int64_t t = read();
    // Only the field just changed is reset. In a 90-second video, minutes 02 with seconds 10 makes
    // 130 s; the minutes become 00 and the second read gives 10 s.
    if (t >= FAVProbe->ReadVideoInfo().Duration) {
        BusyScope busy(*this);
        edit->setText(QStringLiteral("00")); // runs this handler again for the edit
        if (m_closing)
            return;
        t = read();
    }
    // The segment may not be empty, so a start equal to the end is refused as well.
    if (start ? t >= SegmentEnd : t <= SegmentStart)
        return; // the typed text stays; the segment is unchanged
    BusyScope busy(*this);
    (start ? SegmentStart : SegmentEnd) = t;
    setCursor(Qt::WaitCursor);
    SeekToTime(t);
    // The seek pumps messages, so the window may have begun to close meanwhile.
    if (m_closing)
        return;
    unsetCursor();
    // Set before PlaceMarker, which takes the marker's place from CurrentFrame.
    CurrentFrame = timeline::TimeToFrame(t, VideoFps);
    PaintBox1Paint();
    PlaceMarker(start);
    RefreshSegmentInfo();
}

void TForm1::SpeedButton1Click()
{
    if (TotalFrames == 0)
        return;
    const std::int64_t p = ShownPosition();
    // Zero is a valid start, while SpeedButton2Click refuses it as an end.
    if (p < 0 || p >= SegmentEnd)
        return;
    SegmentStart = p;
    CurrentFrame = timeline::TimeToFrame(p, VideoFps);
    PlaceMarker(true);
    RefreshSegmentInfo();
    PaintBox1Paint();
}

void TForm1::SpeedButton2Click()
{
    if (TotalFrames == 0)
        return;
    const std::int64_t p = ShownPosition();
    if (p <= 0 || p <= SegmentStart)
        return;
    SegmentEnd = p;
    CurrentFrame = timeline::TimeToFrame(p, VideoFps);
    PlaceMarker(false);
    RefreshSegmentInfo();
    PaintBox1Paint();
    ShowTimeInEdits(SegmentEnd, false);
}

void TForm1::IPSChange()
{
    // The call also fills SegmentSeconds and ImageEstimate through the pointers, so they change
    // together with the text.
    total_info->setText(
        QString::fromStdString(video::TotalInfoText(SegmentStart, SegmentEnd, IPS->value(), &SegmentSeconds, &ImageEstimate)));
    total_info->adjustSize();
}

void TForm1::ComboBox2Change(int index)
{
    // Off while both sizes are written; otherwise pic_widthChange would recompute the height from
    // the old ratio.
    ConstrainActive = false;
    // Without a crop the video's size; with one, the size of what is kept.
    pic_width->setValue(pixel::CroppedWidth(Crop, VideoWidth));
    pic_height->setValue(pixel::CroppedHeight(Crop, VideoHeight));
    if (index == 1)
        pic_width->setFocus();
    // Turns the constraint back on if the box is checked, with the ratio of the sizes just set.
    CheckBox5Click();
}

void TForm1::RUN_BUTTONClick()
{
    if (!FAVProbe || FAVProbe->VideoStreamCount() <= 0) {
        showMessage(QStringLiteral("Please input video file."));
        return;
    }
    if (path->text().isEmpty() || IPS->value() == 0)
        return;
    SaveChoices();
    BusyScope busy(*this);
    // The extraction's worker owns the decoder until it ends: the player must not read it.
    PlaybackStopped = true;
    Timer1.stop();
    setCursor(Qt::WaitCursor);
    // Leaves the decoder at the segment's start before the wait window runs.
    SeekToTime(SegmentStart);
    if (m_closing)
        return;
    CurrentFrame = timeline::TimeToFrame(SegmentStart, VideoFps);
    PaintBox1Paint();
    ShowTimeInEdits(SegmentStart, true);
    unsetCursor();
    if (!m_windows.Form_wait || !m_windows.RUN_FORM)
        return;
    const int result = m_windows.Form_wait->exec();
    if (m_closing)
        return;
    // Looked at before the dialog's result, so an error is told even when the dialog was also
    // rejected.
    if (const run::ExtractionOutcome& outcome = m_windows.Form_wait->outcome(); outcome.failed()) {
        showMessage(QString::fromStdString(outcome.error));
        return;
    }
    if (result == QDialog::Rejected)
        return;
    if (Frames.KeptCount == 0) {
        // An empty strip has nothing to show, adjust or write.
        showMessage(QString::fromStdString(run::EmptySegmentMessage(SegmentStart, SegmentEnd)));
        return;
    }
    // RUN_FORM applies the same offset to hostPosition in its showEvent.
    m_windows.RUN_FORM->move(x() + 160, y() - 50);
    m_windows.RUN_FORM->exec();
}

} // namespace fw::ui::main
