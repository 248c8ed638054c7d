#pragma once

#include "core/gif/gif_timing.h"
#include "core/run/generation_run.h"
#include "core/run/kept_range.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPainter;
class QProgressBar;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTimer;

namespace fw::platform {
class ShellServices;
}
namespace fw::ui::controls {
class PictureBox;
class TZNQButton;
class Tsure_Form;
struct QuestionHandOver;
} // namespace fw::ui::controls

namespace fw::ui::output {

// What the delay box says when it refuses a text that is not a number of seconds.
inline constexpr const char* kDelayRefusedText = "The speed is a number of seconds per frame, such as 0.1 or 2.5.";


class RunHost;
class SizeEstimateWorker;

// What the "Fit under" list says when it refuses a typed limit.
inline constexpr const char* kSizeLimitRefusedText =
    "The size limit is a number of kilobytes or megabytes, such as 256 KB or 2.5 MB (1 KB = 1024 bytes).";
// The estimate label while an estimate is under way.
inline constexpr const char* kEstimatingText = "Estimating the size...";

// What the output window is handed when it is made: the window its runs start from and what
// it shares with the other windows.
struct RunFormContext {
    RunHost& host;
    controls::QuestionHandOver& ask;
    // The question dialog, made after this window.
    const std::unique_ptr<controls::Tsure_Form>& question;
    platform::ShellServices& shell;
};

// What the extraction hands over once it has filled the frame store.
struct ExtractedStrip {
    std::int32_t keptCount = 0;
    // The output pictures the pass prepared, if any; the first run takes them while they fit.
    std::unique_ptr<run::PreparedPictures> pictures;
};

// The output window, 476 x 640: the frame strip editor and animation preview above, the
// destination, format and run below. Shown modally by the main window after an extraction.
class TRUN_FORM : public QDialog {
    Q_OBJECT
public:
    explicit TRUN_FORM(const RunFormContext& context, QWidget* parent = nullptr);
    ~TRUN_FORM() override;

    // Replaceable for tests: the plain message box, the folder browser (empty when cancelled)
    // and the colour dialog (empty when cancelled).
    void setMessageBox(std::function<void(const QString&)> box) { m_messageBox = std::move(box); }
    void setFolderDialog(std::function<std::optional<QString>(const QString& start)> dialog)
    {
        m_folderDialog = std::move(dialog);
    }
    void setColorDialog(std::function<std::optional<QColor>(const QColor& initial)> dialog)
    {
        m_colorDialog = std::move(dialog);
    }

    // Destination, format and settings file.
    void FormShow();
    void FormActivate();
    void Image1MouseDown();
    void RadioButton1Click();
    void RadioButton2Click();
    void Edit1Click();
    void openfolderbuttonClick();
    void ComboBox1Change();
    void jpeg_qualityChange();
    void ico_cMouseDown();
    // The WebP box's quality bar moves the JPEG one, whose value both formats use.
    void webp_qualityChange();
    void webp_losslessClick();
    // Strip editor and preview.
    void PaintBox2Paint(QPainter& painter, const QRect& exposed);
    void ZNQButton3Click();
    void ZNQButton4Click();
    void ZNQButton5Click();
    void ZNQButton6Click();
    void ZNQButton9Click();
    void ZNQButton10Click();
    void ZNQButton11Click();
    void ZNQButton12Click();
    void ZNQButton7Click();
    void ZNQButton8Click();
    void Timer2Timer();
    void ani_delay1Select();
    // True when the typed character is refused.
    // True when the key is discarded.
    bool ani_delayKeyPress(const QKeyEvent& key);
    // Typing or a paste that the delay box refused.
    void ani_delayRejected();
    // wall_info for the host's layout and the kept count.
    void ShowWallUse();
    void ani_delayChange();
    void CycleTimesSelect();
    // Run and close.
    void ZNQButton1Click();
    void ZNQButton2Click();
    void GenerateOutput();
    // The size limit and the size estimate.
    void fit_underSelect(int index);
    void fit_underEdited();
    // Asks for a new estimate once the choices have settled; the label shows it when it comes.
    void RequestEstimate();
    // The limit in force; none for "No limit".
    std::optional<std::uint64_t> SizeLimit() const { return m_sizeLimit; }

    // Before an extraction refills the frame store: the preview stops reading it.
    void StopPreview();
    // The height of the strip's thumbnails.
    int StripHeight() const;
    // After the extraction: the strip of its kept frames, the preview playing from the start.
    void TakeStrip(ExtractedStrip strip);
    // Whether the next run may take the pictures the extraction prepared.
    bool holdsPictures() const { return m_heldPictures != nullptr; }

    // The settings the run reads: the host's, then this window's controls.
    run::GenerationSettings CollectSettings() const;
    // What the last run reported.
    const run::GenerationOutcome& lastOutcome() const { return m_outcome; }

    // Shared state of the run.
    bool Generating = false;
    bool CancelRequested = false;
    // Preview and loop count.
    int PreviewIndex = 0;
    int PreviewCycles = 0;
    int LoopCount = 0;
    // "Forward and back": the list index where the way back looks next, below the last kept
    // frame; -1 while the preview goes forward.
    int PreviewBackIndex = -1;

    // Controls, as named in the window's declaration.
    controls::PictureBox* Image1 = nullptr;
    controls::PictureBox* MAIN_BUTTON5 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    controls::TZNQButton* openfolderbutton = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* gif_setup = nullptr;
    QLabel* Label14 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* DitherColor = nullptr;
    QCheckBox* SmallerFile = nullptr;
    QGroupBox* jpeg_setup = nullptr;
    QLabel* Label8 = nullptr;
    QSlider* jpeg_quality = nullptr;
    QGroupBox* bmp_setup = nullptr;
    QRadioButton* bmp_bw = nullptr;
    QRadioButton* bmp_bw1 = nullptr;
    QRadioButton* bmp_16 = nullptr;
    QRadioButton* bmp_256 = nullptr;
    QRadioButton* bmp_24 = nullptr;
    QGroupBox* tga_setup = nullptr;
    QRadioButton* tga_bw = nullptr;
    QRadioButton* tga_256 = nullptr;
    QRadioButton* tga_24 = nullptr;
    QCheckBox* tga_comession = nullptr;
    QGroupBox* TIF_SETUP = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* TIF_COMBOBOX1 = nullptr;
    QRadioButton* TIF_BW = nullptr;
    QRadioButton* TIF_256 = nullptr;
    QRadioButton* TIF_24 = nullptr;
    QGroupBox* ICO_SETUP = nullptr;
    QCheckBox* ico_tc = nullptr;
    controls::PictureBox* ico_c = nullptr;
    QLabel* Label10 = nullptr;
    QRadioButton* ico_size_16 = nullptr;
    QRadioButton* ico_size_32 = nullptr;
    QRadioButton* ico_size_64 = nullptr;
    QLabel* Label11 = nullptr;
    QRadioButton* ico_16 = nullptr;
    QRadioButton* ico_256 = nullptr;
    QRadioButton* ico_32 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label4 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    controls::TZNQButton* ZNQButton1 = nullptr;
    controls::TZNQButton* ZNQButton2 = nullptr;
    // Added after the window's own controls: an animation played forward and back, the WebP
    // box (its quality bar shows the JPEG bar's value; lossless) and the PNG box (24-bit).
    QCheckBox* ForwardAndBack = nullptr;
    QGroupBox* webp_setup = nullptr;
    QLabel* webp_caption = nullptr;
    QSlider* webp_quality = nullptr;
    QCheckBox* webp_lossless = nullptr;
    QGroupBox* png_setup = nullptr;
    QCheckBox* png_24 = nullptr;

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox2 = nullptr;
    controls::PictureBox* PaintBox3 = nullptr;
    QLabel* Label17 = nullptr;
    // With TV Wall: how many of the kept frames the wall takes.
    QLabel* wall_info = nullptr;
    controls::TZNQButton* ZNQButton3 = nullptr;
    controls::TZNQButton* ZNQButton4 = nullptr;
    controls::TZNQButton* ZNQButton9 = nullptr;
    controls::TZNQButton* ZNQButton10 = nullptr;
    controls::TZNQButton* ZNQButton5 = nullptr;
    controls::TZNQButton* ZNQButton6 = nullptr;
    controls::TZNQButton* ZNQButton11 = nullptr;
    controls::TZNQButton* ZNQButton12 = nullptr;
    controls::TZNQButton* ZNQButton7 = nullptr;
    controls::TZNQButton* ZNQButton8 = nullptr;
    QTimer* Timer2 = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* ani_delay1 = nullptr;
    QLineEdit* ani_delay = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* CycleTimes = nullptr;
    // After the run's controls: the "Fit under" list and the size estimate.
    QLabel* fit_label = nullptr;
    QComboBox* fit_under = nullptr;
    QLabel* size_estimate = nullptr;
    QTimer* EstimateTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void reject() override;

private:
    class WindowGenerationUi;

    void createControls();
    void createFormatBoxes();
    void createStrip(const QImage& background);
    void wireControls();
    void FormCreate();
    void showMessage(const QString& text);
    // The format and the "Cycle:" item chosen; no format while the list has no selection.
    std::optional<run::OutputFormat> chosenFormat() const;
    gif::CycleChoice chosenCycle() const;
    QGroupBox* boxOfFormat(std::optional<run::OutputFormat> format) const;
    // Every format box, the added ones too.
    std::array<QGroupBox*, 8> formatBoxes() const;
    // The preview shows the frames as the file will: forward and back when the box is ticked
    // for an animation of the kept frames.
    bool previewBounces() const;
    // The edits' common tail after the kept run changed.
    void AfterEdit(const run::KeptEdit& edit);
    // Runs a kept-range edit with the preview timer stopped meanwhile and started after.
    void EditWithTimerStopped(run::KeptEdit (*edit)(run::FrameStore&));
    void ApplyEdit(run::KeptEdit (*edit)(run::FrameStore&));
    void WriteSettings();
    void createFitControls();
    void StartEstimate();
    void ShowEstimate(std::uint64_t ticket, const Result<std::uint64_t>& bytes);
    // The list shows the limit in force; the estimate label says whether the output is fitted.
    void ShowSizeLimit();
    void ShowEstimateText();
    bool OneFileOutput() const;

    RunFormContext m_context;
    QColor m_lastPickedColor = Qt::black;
    run::GenerationRun* m_run = nullptr;
    run::GenerationOutcome m_outcome;
    // The extraction's prepared pictures until a run uses them or they no longer fit the
    // settings or the strip; then the run decodes the segment again.
    std::unique_ptr<run::PreparedPictures> m_heldPictures;
    bool m_settingsErrorShown = false;
    std::function<void(const QString&)> m_messageBox;
    std::function<std::optional<QString>(const QString&)> m_folderDialog;
    std::function<std::optional<QColor>(const QColor&)> m_colorDialog;
    std::optional<std::uint64_t> m_sizeLimit;
    std::optional<std::uint64_t> m_estimatedBytes;
    std::uint64_t m_estimateTicket = 0;
    bool m_estimateOpen = false;     // asked and not answered yet
    bool m_estimateDeferred = false; // to be asked once the run has ended
    std::unique_ptr<SizeEstimateWorker> m_estimator;
};

} // namespace fw::ui::output
