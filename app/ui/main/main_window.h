#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/pixel/crop.h"
#include "core/pixel/fit_rect.h"
#include "core/pixel/image_effects.h"
#include "core/pixel/noise_source.h"
#include "core/pixel/output_resampler.h"
#include "core/run/frame_store.h"
#include "core/stills/working_image.h"
#include "core/video/frame_rate.h"
#include "core/video/video_decoder.h"
#include "ui/extraction/effect_chooser.h"
#include "ui/output/run_host.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QKeyEvent;
class QMimeData;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace fw::ui::controls {
class PictureBox;
class TZNQButton;
} // namespace fw::ui::controls

namespace fw::ui::main {

struct ProgramWindows;
class CropOverlay;
class HelpWindow;

// What the capture's save dialog gives back: the name, its extension already added, and the
// type chosen in it (an index into SaveDialogTypes(), -1 when not known).
struct CaptureTarget {
    CaptureTarget(QString name, int chosenType = -1) : fileName(std::move(name)), type(chosenType) {}
    QString fileName;
    int type = -1;
};

// The main window: 805 x 546, borderless, its whole surface a background picture. Controls
// keep their names so the handlers read as they are documented. It is the host of both runs:
// the extraction and output windows reach it only through RunHost.
class TForm1 : public QWidget, public output::RunHost {
    Q_OBJECT
public:
    explicit TForm1(ProgramWindows& windows, QWidget* parent = nullptr);
    ~TForm1() override;

    // The open dialog's filter list, in order, in the file dialog's "caption (patterns)" form.
    static QStringList OpenDialogFilters();
    // Index of the filter selected at first ("All Media").
    static constexpr int kInitialFilter = 6;

    // Replaceable for tests: the open dialog (empty when cancelled) and the message box.
    void setOpenDialog(std::function<std::optional<QString>()> dialog) { m_openDialog = std::move(dialog); }
    void setMessageBox(std::function<void(const QString&)> box) { m_messageBox = std::move(box); }
    // The capture's save dialog: the chosen name and type, or empty when cancelled.
    void setSaveDialog(std::function<std::optional<CaptureTarget>()> dialog) { m_saveDialog = std::move(dialog); }

    // The capture's save dialog types, in order, in the file dialog's "caption (pattern)" form:
    // the picture types of the form's list that the still writers write.
    static QStringList SaveDialogFilters();
    // The types the dialog offers: the form's list, then the 24-bit PNG.
    static QStringList SaveDialogTypes();
    static constexpr int kTrueColorPngType = 7;
    // Index of the type selected at first (the third).
    static constexpr int kInitialSaveFilter = 2;
    // `fileName` with the extension of save type `filterIndex` added when it has none.
    static QString WithTypeExtension(const QString& fileName, int filterIndex);

    // Handlers.
    void OPEN_BUTTONClick();
    // Loads `fileName` as if it had been chosen in the open dialog.
    void LoadVideo(const QString& fileName);
    void MAIN_IMAGEMouseDown();
    void MIN_BUTTONClick();
    void EXIT_BUTTONClick();
    void HELP_BUTTONClick();
    void HOME_BUTTONClick();
    void EMAIL_BUTTONClick();
    void ABOUT_BUTTONClick();
    void ZNQButton1Click();
    void ZNQButton3Click();
    void CheckBox5Click();
    // Locks the size edits to this proportion and shows it on the check box.
    void LockProportion(double aspect);
    void pic_widthChange();
    void pic_heightChange();
    void CAP_BUTTONClick();
    // Player and timeline.
    void PLAY_BUTTONClick();
    void PAUSE_BUTTONClick();
    void STOP_BUTTONClick();
    void PREV_BUTTONClick();
    void NEXT_BUTTONClick();
    void Timer1Timer();
    void PaintBox1MouseDown(int x);
    void displayClick();
    // Home and End: the preview goes to the segment's start or end.
    void GoToSegmentEdge(bool start);
    // Segment and output settings.
    void TimeEditChange(QLineEdit* edit);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void IPSChange();
    void ComboBox2Change(int index);
    void RUN_BUTTONClick();
    // The crop: a rectangle dragged on the preview or typed into crop_edit keeps that part of
    // every picture (outputs, strip, capture); crop_clear keeps the whole picture again.
    void crop_editDone();
    void crop_clearClick();
    // Takes the crop (none: the whole picture), shows it, and with "Original Size" makes it the
    // output size; the proportion lock follows it.
    void SetCrop(const std::optional<pixel::CropRect>& crop);
    // The size, filter, images per second, effect and layout as the last start left them, and
    // keeping them for the next (Setup.ini). Saved when a conversion starts and at closing.
    void RestoreChoices();
    void SaveChoices();

    // Shared helpers of the main window.
    bool ShowNextFrame();
    // Draws `source` fitted into `canvas` on black, with the current effect; afterwards source
    // holds the scaled picture with the effect. An empty source leaves the canvas as it was; a
    // picture that cannot be scaled or take its effect leaves it black and is told.
    void RenderPreview(QImage& canvas, Dib& source);
    // RenderPreview of PreviewBitmap on display.
    void RenderPreview();
    // The decoder's current picture rendered again (after a new effect was chosen).
    void ShowCurrentPicture();
    void RefreshSegmentInfo();
    void ShowTimeInEdits(std::int64_t us, bool start);
    void PaintBox1Paint();
    void FitWorkImage();
    // Processes window messages for at least `ms` milliseconds (at least once).
    void PumpDelay(int ms);
    // Shows the frame after the first one at or past `target`; false when Escape or a close
    // interrupted the decoding.
    bool SeekToTime(std::int64_t target);
    void PlaceMarker(bool start);
    // The decoder's picture time, 0 when it has none (the decoder's "unknown").
    std::int64_t PictureTimeOrZero() const;
    // The position shown: the picture time, or FrameClock when that is 0.
    std::int64_t ShownPosition() const;

    // What the runs ask of this window (RunHost). closing() is true once closing has released
    // (or scheduled the release of) the decoder.
    video::VideoDecoder* decoder() override { return FAVProbe.get(); }
    bool closing() const override { return m_closing; }
    void beginBusy() override;
    void endBusy() override;
    run::FrameStore& frames() override { return Frames; }
    stills::WorkingImage& workingImage() override { return WorkingImage; }
    run::ExtractionSettings extractionSettings() const override;
    run::ClipSettings clipSettings() const override;
    QPoint hostPosition() const override { return pos(); }
    void outputNamed(const QString& file) override;

    // What the effect chooser needs of this window.
    extraction::ChooserHost chooserHost();
    // Shows the caption and icon of the chosen effect.
    void ShowEffect(pixel::Effect effect);
    // The effect of Label11's caption and the interpolation of ComboBox1: the controls read as
    // the runs and the capture take them.
    pixel::Effect ChosenEffect() const;
    pixel::ResizeFilter ChosenFilter() const;

    // State of the main window.
    QString AppFolder;
    std::int64_t VideoDuration = 0;
    std::int64_t SegmentStart = 0;
    std::int64_t SegmentEnd = 0;
    std::int64_t FrameSpan = 0;
    video::FrameRate VideoFps;
    std::int64_t TotalFrames = 0;
    int VideoWidth = 0;
    int VideoHeight = 0;
    double VideoAspect = 0;
    double SegmentSeconds = 0;
    int ImageEstimate = 0;
    std::int64_t FrameClock = 0;
    std::int64_t CurrentFrame = 0;
    bool PlaybackStopped = false;
    bool SeekAbort = false;
    bool EditsLocked = false;
    bool ConstrainActive = true;
    bool ChooserDocked = false;
    QString LastOutputFile;
    Dib PreviewBitmap;
    // save_image: the 24-bit working picture of the capture and the generation run.
    stills::WorkingImage WorkingImage;
    // The Noise effect's generator, seeded once per run of the program.
    pixel::NoiseSource Noise = pixel::NoiseSource::fromClock();
    // The effect icons, by effect number.
    std::vector<QImage> ImageList1;
    QImage TimelineBitmap;
    // Owner of FrameList and its indices.
    run::FrameStore Frames;
    // The part of the upright picture kept; none keeps all of it. It belongs to the loaded
    // video: loading another clears it.
    std::optional<pixel::CropRect> Crop;

    // Controls.
    controls::PictureBox* MAIN_IMAGE = nullptr;
    controls::TZNQButton* MIN_BUTTON = nullptr;
    controls::TZNQButton* EXIT_BUTTON = nullptr;
    QLineEdit* path = nullptr;
    controls::TZNQButton* OPEN_BUTTON = nullptr;
    QFrame* Panel3 = nullptr;
    controls::PictureBox* display = nullptr;
    controls::TZNQButton* PLAY_BUTTON = nullptr;
    controls::TZNQButton* PAUSE_BUTTON = nullptr;
    controls::TZNQButton* STOP_BUTTON = nullptr;
    controls::TZNQButton* PREV_BUTTON = nullptr;
    controls::TZNQButton* NEXT_BUTTON = nullptr;
    controls::TZNQButton* CAP_BUTTON = nullptr;
    controls::PictureBox* PaintBox1 = nullptr;
    controls::PictureBox* Image1 = nullptr;
    controls::PictureBox* Image2 = nullptr;
    QFrame* Panel1 = nullptr;
    controls::PictureBox* Image3 = nullptr;
    QFrame* Panel2 = nullptr;
    controls::PictureBox* Image4 = nullptr;
    controls::PictureBox* work_image = nullptr;
    QLineEdit* SH_EDIT = nullptr;
    QLineEdit* SM_EDIT = nullptr;
    QLineEdit* SS_EDIT = nullptr;
    QLineEdit* EH_EDIT = nullptr;
    QLineEdit* EM_EDIT = nullptr;
    QLineEdit* ES_EDIT = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLabel* duration_info = nullptr;
    QLabel* frame_info = nullptr;
    QLabel* size_info = nullptr;
    QLabel* aspect_info = nullptr;
    QLabel* fps_info = nullptr;
    QLabel* work_info = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QSpinBox* pic_width = nullptr;
    QSpinBox* pic_height = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QDoubleSpinBox* IPS = nullptr;
    QLabel* total_info = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QSpinBox* row_info = nullptr;
    QSpinBox* col_info = nullptr;
    QSpinBox* space_info = nullptr;
    controls::PictureBox* effects_Image = nullptr;
    QLabel* Label11 = nullptr;
    controls::TZNQButton* ZNQButton1 = nullptr;
    controls::TZNQButton* RUN_BUTTON = nullptr;
    controls::TZNQButton* HELP_BUTTON = nullptr;
    controls::TZNQButton* ABOUT_BUTTON = nullptr;
    controls::TZNQButton* HOME_BUTTON = nullptr;
    controls::TZNQButton* EMAIL_BUTTON = nullptr;
    controls::TZNQButton* ZNQButton3 = nullptr;
    controls::PictureBox* main_button3 = nullptr;
    QTimer Timer1;
    QLineEdit* crop_edit = nullptr;
    QToolButton* crop_clear = nullptr;
    CropOverlay* crop_overlay = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void wireControls();
    // Ctrl+O, F1 and dropped files.
    void wireKeys();
    // The first local file of a drag's payload.
    static std::optional<QString> DroppedVideo(const QMimeData* data);
    // Answers a drag or drop on any control of the window; false for other events.
    bool DropEvent(QEvent* event);
    void FormCreate();
    void FormCloseQuery();
    void releaseResources();
    void showMessage(const QString& text);
    // Tells a failed preview picture once, until a picture is drawn again.
    void previewFailed(const Status& failure);
    void showNotice();
    std::optional<QString> runOpenDialog();
    std::optional<CaptureTarget> runSaveDialog();
    // Steps of the load between the dialog and the final clean-up.
    void loadChosenFile(const QString& fileName);
    void beginLoad();
    void endLoad();
    // Processes pending events; false when a close arrived meanwhile.
    bool pump();
    // The extraction window's run is under way; its worker reads the decoder meanwhile.
    bool extracting() const;
    // Key preview: Space and Escape for the whole window, any key in a size edit.
    void FormKeyDown(QObject* watched, QKeyEvent* event);
    void FormKeyUp(QKeyEvent* event);
    // The marker drag, on every mouse event the application delivers.
    void MarkerMouseHook(QObject* watched, QEvent* event);
    void DropMarker(bool start);
    // The crop drag on the preview, on every mouse event the application delivers.
    void CropMouseHook(QObject* watched, QEvent* event);
    // Where the picture lies on the preview, and a preview point as a picture edge (clamped).
    pixel::Rect PreviewPictureArea() const;
    QPoint PreviewToPicture(QPoint at) const;
    // The edit's text and the preview's outline for `crop` (none: nothing marked).
    void ShowCrop(const std::optional<pixel::CropRect>& crop);

    ProgramWindows& m_windows;
    std::unique_ptr<video::VideoDecoder> FAVProbe;
    std::function<std::optional<QString>()> m_openDialog;
    std::function<void(const QString&)> m_messageBox;
    std::function<std::optional<CaptureTarget>()> m_saveDialog;
    // Set while one size edit writes the other, so the written value does not write back.
    bool m_sizeSync = false;
    int m_busy = 0;
    bool m_closing = false;
    bool m_releasePending = false;
    bool m_previewFailing = false;
    bool m_choicesErrorShown = false;
    // Marker drag: screen x of the last mouse position seen, and whether a drag began.
    int m_dragX = 0;
    bool m_dragging = false;
    // Crop drag: the preview point pressed, whether the press may start a drag, whether the
    // pointer moved far enough to make it one, and whether the last release ended one (so that
    // it does not also toggle playback as a click on the preview does).
    QPoint m_cropPress;
    bool m_cropArmed = false;
    bool m_cropDragging = false;
    bool m_cropDragEnded = false;
    bool m_cropEditing = false;
    // The key event last previewed and its receiver: a key a control leaves unused travels up
    // to the parents and passes the application filter again.
    const QEvent* m_previewedKey = nullptr;
    QObject* m_previewedReceiver = nullptr;
    // The help pages read in the program, made on first need.
    HelpWindow* m_help = nullptr;
};

// Marks a handler that processes pending events while it works, so that a close arriving
// inside it defers releasing the decoder until the handler has left.
using output::BusyScope;

} // namespace fw::ui::main
