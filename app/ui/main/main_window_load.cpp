// Loading a video, and the helpers that show what was loaded.
#include "ui/main/main_window.h"

#include "core/base/arith.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/question_dialog.h"
#include "core/pixel/bilinear_resize.h"
#include "core/pixel/fit_rect.h"
#include "core/pixel/image_effects.h"
#include "core/video/clip_values.h"
#include "core/video/load_messages.h"
#include "ui/main/program.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace fw::ui::main {

// The position in the list matters, as runOpenDialog preselects an entry by the index
// kInitialFilter. Inserting or moving a line can change which one that is.
QStringList TForm1::OpenDialogFilters()
{
    // Captions as shown; the patterns in brackets are what the dialog matches. "*.*" means
    // every file on the system the captions come from, so it becomes "*" here.
    return {
        QStringLiteral("AVI *.avi (*.avi)"),
        QStringLiteral("MPEG *.mpg;*.mpeg;*.m1v;*.mp2 (*.mpg *.mpeg *.m1v *.mp2)"),
        QStringLiteral("Windows Media *.wmv;*.wm;*.asf (*.wmv *.wm *.asf)"),
        QStringLiteral("DVD *.vob (*.vob)"),
        QStringLiteral("MicroSoft TV *.dvr-ms (*.dvr-ms)"),
        QStringLiteral("RealMedia *.rm;*.rmvb (*.rm *.rmvb)"),
        QStringLiteral("All Media (*.avi *.mpg *.mpeg *.m1v *.mp2 *.wmv *.wm *.asf *.vob *.dvr-ms *.rm *.rmvb "
                       "*.mp4 *.3gp *.mov *.mkv)"),
        QStringLiteral("Other Media *.* (*)"),
    };
}

// An empty result means the user cancelled. When m_openDialog is set, it answers in place of the
// dialog and its result is returned as it is.
std::optional<QString> TForm1::runOpenDialog()
{
    if (m_openDialog)
        return m_openDialog();
    // No parent: the dialog keeps the desktop's look rather than this window's dark sheet.
    QFileDialog dialog(nullptr, QStringLiteral("Open"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFileMode(QFileDialog::ExistingFile); // the chosen file must exist
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(OpenDialogFilters());
    dialog.selectNameFilter(OpenDialogFilters().at(kInitialFilter));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Lets waiting events run, so the wait cursor and the disabled button become visible. One of those
// events may close the window, so a caller must stop its work when this returns false.
bool TForm1::pump()
{
    QCoreApplication::processEvents();
    return !m_closing;
}

// The button is disabled before the first pump, so that a click, shortcut or drop handled there
// cannot start a second load inside this one; DropEvent and the Open shortcut check the same
// state. The display has a cursor of its own and would not follow the window's.
void TForm1::beginLoad()
{
    setCursor(Qt::WaitCursor);
    display->setCursor(Qt::WaitCursor);
    OPEN_BUTTON->setEnabled(false);
}

// Events are handled while the button is still disabled, so clicks made during the load are
// swallowed instead of opening the dialog again.
void TForm1::endLoad()
{
    QCoreApplication::processEvents();
    OPEN_BUTTON->setEnabled(true);
    unsetCursor();
    display->setCursor(Qt::PointingHandCursor);
}

// loadChosenFile returns early in several places, so beginLoad and endLoad stand around it here.
// The button and cursors come back after a cancel, a failure or a close as well.
void TForm1::OPEN_BUTTONClick()
{
    BusyScope busy(*this);
    beginLoad();
    if (pump()) {
        if (const std::optional<QString> chosen = runOpenDialog())
            loadChosenFile(*chosen);
    }
    endLoad();
}

void TForm1::LoadVideo(const QString& fileName)
{
    BusyScope busy(*this);
    beginLoad();
    if (pump())
        loadChosenFile(fileName);
    endLoad();
}

void TForm1::showNotice()
{
    if (!m_windows.sure_Form)
        return;
    m_windows.ask.AskKind = 1;
    m_windows.ask.AskMessage = QStringLiteral("       ") + QString::fromLatin1(video::kUnrecognisedVideo);
    m_windows.sure_Form->Ask(this);
}

void TForm1::loadChosenFile(const QString& fileName)
{
    // The window's own text colour instead of the silver hint (black would vanish on the dark edit).
    path->setProperty("hint", false);
    // A style sheet is matched against properties when a widget is polished, so the changed hint
    // shows only after this pair of calls.
    path->style()->unpolish(path);
    path->style()->polish(path);
    path->setText(fileName);
    if (!pump())
        return;
    // The libraries are bound by the first load that needs them; later loads find them ready and
    // skip the second call.
    if (!FAVProbe->LibrariesReady() && !FAVProbe->BindLibraries()) {
        showMessage(QString::fromLatin1(video::kLaunchError));
        return;
    }
    if (!pump())
        return;
    // The crop belongs to the picture of the video it was made on, which is closed now.
    Crop.reset();
    ShowCrop(Crop);
    if (!FAVProbe->OpenVideo(QFile::encodeName(fileName).toStdString())) {
        showNotice();
        path->clear();
        return;
    }

    // Derive the values; the size edits and the proportion run their handlers on the way.
    ComboBox2->setCurrentIndex(0);
    const video::FileStreamInfo file = FAVProbe->ReadFileInfo();
    const video::VideoStreamInfo stream = FAVProbe->ReadVideoInfo();
    video::ClipValues partial;
    // When a value cannot be derived the result is empty, but partial still holds what was worked
    // out before that point. The lines below therefore read partial first and test the result
    // afterwards.
    const std::optional<video::ClipValues> derived = video::DeriveClipValues(file, stream, &partial);
    SegmentStart = partial.SegmentStart;
    SegmentEnd = partial.SegmentEnd;
    VideoWidth = partial.VideoWidth;
    VideoHeight = partial.VideoHeight;
    VideoAspect = partial.VideoAspect;
    // The members are set before the edits, so handlers run by these calls already find the new
    // video's size and not the last one's.
    pic_width->setValue(VideoWidth);
    pic_height->setValue(VideoHeight);
    CheckBox5Click();
    VideoDuration = partial.VideoDuration;
    if (!derived) {
        // Values derived before the failed division stay; the frame rate only when it was.
        if (video::VideoFpsFrom(stream.FrameRateNum, stream.FrameRateDen)) {
            VideoFps = partial.VideoFps;
            TotalFrames = partial.TotalFrames;
        }
        showNotice();
        path->clear();
        for (controls::TZNQButton* b :
             {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
            b->setEnabled(false);
        for (QLabel* l : {duration_info, frame_info, size_info, aspect_info, fps_info, work_info})
            l->clear();
        return;
    }
    VideoFps = derived->VideoFps;
    TotalFrames = derived->TotalFrames;
    FrameSpan = derived->FrameSpan;
    // Must be zero before ShowNextFrame, which adds one FrameSpan for the picture it decodes.
    FrameClock = 0;
    ShowNextFrame();

    EditsLocked = true;
    duration_info->setText(QString::fromStdString(video::FormatClock(VideoDuration, true)));
    frame_info->setText(QString::number(TotalFrames));
    size_info->setText(QStringLiteral("%1 x %2").arg(VideoWidth).arg(VideoHeight));
    aspect_info->setText(QString::fromStdString(video::AspectText(VideoWidth, VideoHeight)));
    fps_info->setText(QString::fromStdString(video::FormatRate(VideoFps)) + QStringLiteral(" FPS"));
    RefreshSegmentInfo();
    SH_EDIT->setText(QStringLiteral("00"));
    SM_EDIT->setText(QStringLiteral("00"));
    SS_EDIT->setText(QStringLiteral("00"));
    // ShowTimeInEdits clears EditsLocked when it ends, so the start edits are filled before this
    // call; a field set after it would be changed unlocked.
    ShowTimeInEdits(VideoDuration, false);
    EditsLocked = false;
    for (QLabel* l : {duration_info, frame_info, size_info, aspect_info, fps_info, work_info, total_info})
        l->adjustSize();
    work_image->show();
    CurrentFrame = 0;
    PaintBox1Paint();
    PLAY_BUTTON->setEnabled(true);
    PAUSE_BUTTON->setEnabled(false);
    STOP_BUTTON->setEnabled(false);
    PREV_BUTTON->setEnabled(true);
    NEXT_BUTTON->setEnabled(true);
    CAP_BUTTON->setEnabled(true);
    // Both markers must be back at their ends before FitWorkImage, which takes the bar's place
    // from them.
    Panel1->move(282, Panel1->y());
    Panel2->move(489, Panel2->y());
    FitWorkImage();
}

// On false nothing has moved: FrameClock and the preview stay as they were. The clock advances
// only with a decoded picture, which keeps the two in step.
bool TForm1::ShowNextFrame()
{
    if (!FAVProbe || !FAVProbe->DecodeNext())
        return false;
    FrameClock += FrameSpan;
    FAVProbe->SetOutputBits(32);
    FAVProbe->PictureToBitmap(PreviewBitmap);
    RenderPreview();
    return true;
}

// The source is used up: it ends as the scaled picture with the effect in it. Drawing it again
// would apply the effect twice, so fetch the frame anew, as ShowCurrentPicture does.
void TForm1::RenderPreview(QImage& canvas, Dib& source)
{
    if (source.isEmpty() || canvas.isNull())
        return;
    const pixel::Rect fit =
        pixel::FitRect({0, 0, source.width(), source.height()}, {0, 0, canvas.width(), canvas.height()});
    // Clears the borders a fitted picture leaves free, and the last picture too when a later step
    // fails.
    canvas.fill(Qt::black);
    if (fit.width() <= 0 || fit.height() <= 0)
        return;
    Dib scaled;
    if (!scaled.resize(fit.width(), fit.height(), source.bitsPerPixel())) {
        previewFailed(Status::failure("Out of memory for the preview picture."));
        return;
    }
    if (const Status resized = pixel::BilinearResize(source, scaled); !resized) {
        previewFailed(resized);
        return;
    }
    source = std::move(scaled);
    if (const Status effected = pixel::ApplyPreviewEffect(source, ChosenEffect(), Noise); !effected) {
        previewFailed(effected);
        return;
    }
    // A picture that succeeds lets the next failure be reported again.
    m_previewFailing = false;
    QPainter painter(&canvas);
    painter.drawImage(fit.left, fit.top, controls::ImageFromDib(source));
}

void TForm1::previewFailed(const Status& failure)
{
    // Playback would otherwise raise one message a frame.
    if (m_previewFailing)
        return;
    m_previewFailing = true;
    showMessage(QString::fromStdString(failure.error()));
}

void TForm1::RenderPreview()
{
    RenderPreview(display->canvas(), PreviewBitmap);
    display->update();
}

// Fetches the frame already decoded, without DecodeNext, so a new effect or crop can be shown
// without moving the video or FrameClock.
void TForm1::ShowCurrentPicture()
{
    if (!FAVProbe)
        return;
    FAVProbe->SetOutputBits(32);
    if (FAVProbe->PictureToBitmap(PreviewBitmap))
        RenderPreview();
}

void TForm1::RefreshSegmentInfo()
{
    const video::SegmentSummary s = video::SummariseSegment(SegmentStart, SegmentEnd, IPS->value());
    work_info->setText(QString::fromStdString(s.workInfo));
    SegmentSeconds = s.SegmentSeconds;
    ImageEstimate = s.ImageEstimate;
    total_info->setText(QString::fromStdString(s.totalInfo));
    work_info->adjustSize();
    total_info->adjustSize();
}

// The clock text has two digits a field: from "01:02:03" the offsets 0, 3 and 6 give "01", "02"
// and "03", skipping the colons.
void TForm1::ShowTimeInEdits(std::int64_t us, bool start)
{
    EditsLocked = true;
    const QString clock = QString::fromStdString(video::FormatClock(us, false));
    (start ? SH_EDIT : EH_EDIT)->setText(clock.mid(0, 2));
    (start ? SM_EDIT : EM_EDIT)->setText(clock.mid(3, 2));
    (start ? SS_EDIT : ES_EDIT)->setText(clock.mid(6, 2));
    EditsLocked = false;
}

// Each call starts from a fresh background, so the fill also shrinks when the position goes back.
// Frame 30 of 90 gives 30 * 207 / 90 = 69, which fills columns 6 to 75. The check for zero frames
// also guards the division.
void TForm1::PaintBox1Paint()
{
    if (TotalFrames == 0 || TimelineBitmap.isNull())
        return;
    TimelineBitmap = Image1->picture().copy();
    const std::int64_t n = roundHalfEven(static_cast<long double>(CurrentFrame)
                                         * (207.0L / static_cast<long double>(TotalFrames)));
    if (n >= 0) {
        QPainter painter(&TimelineBitmap);
        for (std::int64_t k = 0; k <= n && 6 + k < TimelineBitmap.width(); ++k)
            painter.drawImage(static_cast<int>(6 + k), 0, Image2->picture());
    }
    PaintBox1->setPicture(TimelineBitmap);
}

// The bar starts at the right edge of the start marker, which is 11 wide, and ends under the end
// marker: with markers at 282 and 489 it runs from 293 to 500.
void TForm1::FitWorkImage()
{
    work_image->setGeometry(Panel1->x() + 11, work_image->y(), Panel2->x() - Panel1->x(), work_image->height());
}

} // namespace fw::ui::main
