// The output window's run and close buttons: the generation run driven through the window.
#include "ui/output/run_form.h"

#include "core/pixel/noise_source.h"
#include "core/video/frame_source.h"
#include "platform/shell_services.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/znq_button.h"
#include "ui/output/run_host.h"
#include "ui/output/size_estimate_worker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace fw::ui::output {

namespace {
// What the question dialog's text has room for right of its sign.
constexpr int kFolderLineWidth = 280;
} // namespace

// The run's view of the window: the gauge, the question dialog, the delay box, the host's
// show-in-folder button, and the cancel requests the buttons make while it pumps.
class TRUN_FORM::WindowGenerationUi final : public run::GenerationUi {
public:
    WindowGenerationUi(TRUN_FORM& form, run::GenerationRun*& run, std::string folder)
        : m_form(form), m_run(run), m_folder(std::move(folder))
    {
    }

    void setGaugeRange(int minimum, int maximum) override
    {
        // An empty range would make the bar a busy indicator.
        m_form.Gauge1->setRange(minimum, std::max(maximum, minimum + 1));
    }
    void setGaugeValue(int value) override { m_form.Gauge1->setValue(value); }
    void showStage(run::Stage stage, int current, int total) override
    {
        m_form.Label4->setText(QStringLiteral("Current Progress : ")
                               + QString::fromStdString(run::StageText(stage, current, total)));
        m_form.Label4->adjustSize(); // made to fit its first text only
    }
    void pumpEvents() override
    {
        QCoreApplication::processEvents();
        // The host closing ends the run: its decoder is about to go.
        if (m_form.m_context.host.closing())
            m_form.CancelRequested = true;
        if (m_form.CancelRequested && m_run)
            m_run->CancelRequested = true;
    }
    void pause(int ms) override
    {
        // Short sleeps between the pumps, the last one only as long as is left: sleeping whole
        // milliseconds overshot each pause by up to one, and a Best Quality frame pauses twice.
        QElapsedTimer clock;
        clock.start();
        const qint64 total = qint64{ms} * 1000000;
        for (;;) {
            pumpEvents();
            const qint64 left = total - clock.nsecsElapsed();
            if (left <= 0)
                return;
            QThread::usleep(static_cast<unsigned long>(std::min<qint64>(left, 1000000) / 1000 + 1));
        }
    }
    void notice(const std::string& message) override
    {
        QString text = QString::fromStdString(message);
        // Under the notice: the folder, shortened in its middle to fit its line, and the reason.
        const std::string head = std::string(run::kPathDisabledMessage) + "\r" + m_folder + ": ";
        if (!m_folder.empty() && message.rfind(head, 0) == 0) {
            const QFontMetrics metrics(m_form.m_context.question->Label1->font());
            text = QString::fromLatin1(run::kPathDisabledMessage) + QStringLiteral("\r")
                + metrics.elidedText(QString::fromStdString(m_folder), Qt::ElideMiddle, kFolderLineWidth)
                + QStringLiteral("\r") + QString::fromStdString(message.substr(head.size()));
        }
        ask(1, text);
    }
    void reportError(const std::string& message) override
    {
        m_form.showMessage(QString::fromStdString(message));
    }
    void reportStopped(const std::string& message) override
    {
        // A run stopped because the program is closing has no one left to tell.
        if (!m_form.m_context.host.closing())
            m_form.showMessage(QString::fromStdString(message));
    }
    run::AskAnswer askOverwrite(const std::string&, const std::string& fullName) override
    {
        const QString name = QFileInfo(QString::fromStdString(fullName)).fileName();
        controls::Tsure_Form& dialog = *m_form.m_context.question;
        dialog.AskAboutFile(&m_form, 2, name, QStringLiteral("\r") + QString::fromLatin1(run::kOverwriteQuestionTail));
        const controls::QuestionHandOver& a = m_form.m_context.ask;
        if (a.AskCancelled)
            return run::AskAnswer::Cancel;
        if (!a.AskResult)
            return run::AskAnswer::No;
        return a.YesToAll ? run::AskAnswer::YesAll : run::AskAnswer::Ok;
    }
    bool askClosing(const std::string& message) override
    {
        ask(0, QString::fromStdString(message));
        return m_form.m_context.ask.AskResult;
    }
    void openFolder(const std::string& folder) override
    {
        const QString name = QString::fromStdString(folder);
        // Opening a folder that nothing opens would fail unseen: the user is told where it is.
        if (!m_form.m_context.shell.canOpenFile(name)) {
            m_form.showMessage(QStringLiteral("No file manager opens folders on this computer. The output is in:\n")
                               + name);
            return;
        }
        m_form.m_context.shell.openUrl(QUrl::fromLocalFile(name));
    }
    std::string delayText() override { return m_form.ani_delay->text().toStdString(); }
    void setDelayText(const std::string& text) override
    {
        const QString t = QString::fromStdString(text);
        if (m_form.ani_delay->text() != t)
            m_form.ani_delay->setText(t);
    }
    void outputNamed(const std::string& path) override
    {
        m_form.m_context.host.outputNamed(QString::fromStdString(path));
    }
    // While the run finishes, only the run and close buttons answer, so that it can be stopped;
    // the controls that were off stay off afterwards.
    void setWindowEnabled(bool enabled) override
    {
        if (enabled) {
            for (const QPointer<QWidget>& control : m_disabled)
                if (control)
                    control->setEnabled(true);
            m_disabled.clear();
            return;
        }
        for (QWidget* control : m_form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control == m_form.ZNQButton1 || control == m_form.ZNQButton2 || control == m_form.Image1
                || control->isWindow() || !control->isEnabled())
                continue;
            control->setEnabled(false);
            m_disabled.push_back(control);
        }
    }

private:
    void ask(int kind, const QString& message)
    {
        controls::QuestionHandOver& a = m_form.m_context.ask;
        a.AskKind = kind;
        a.AskMessage = message;
        m_form.m_context.question->Ask(&m_form);
    }

    TRUN_FORM& m_form;
    run::GenerationRun*& m_run;
    std::string m_folder;
    std::vector<QPointer<QWidget>> m_disabled;
};

run::GenerationSettings TRUN_FORM::CollectSettings() const
{
    run::GenerationSettings s;
    static_cast<run::ClipSettings&>(s) = m_context.host.clipSettings();
    s.format = chosenFormat().value_or(run::OutputFormat::AnimatedGif);
    s.gifQuality = run::GifQualityFromIndex(ComboBox2->currentIndex()).value_or(run::GifQuality::Windows256);
    s.ditherColor = DitherColor->isChecked();
    s.optimizeFrames = SmallerFile->isChecked();
    s.loopCount = gif::LoopCountFor(chosenCycle());
    s.bounce = ForwardAndBack->isChecked();
    s.webpLossless = webp_lossless->isChecked();
    s.toFolder = RadioButton2->isChecked();
    s.folderText = Edit1->text().toStdString();
    s.sizeLimit = m_sizeLimit;

    stills::StillOptions& o = s.still;
    o.jpegQuality = jpeg_quality->value();
    o.bmp = bmp_bw->isChecked()    ? stills::BmpColors::BlackWhite
        : bmp_bw1->isChecked()     ? stills::BmpColors::BlackWhiteDithering
        : bmp_16->isChecked()      ? stills::BmpColors::Colors16
        : bmp_256->isChecked()     ? stills::BmpColors::Colors256
                                   : stills::BmpColors::TrueColor;
    auto colours = [](const QRadioButton* mono, const QRadioButton* c256) {
        return mono->isChecked() ? stills::ColorChoice::Monochrome
            : c256->isChecked()  ? stills::ColorChoice::Colors256
                                 : stills::ColorChoice::TrueColor;
    };
    o.tga = colours(tga_bw, tga_256);
    o.tgaCompression = tga_comession->isChecked();
    o.tiff = colours(TIF_BW, TIF_256);
    static constexpr stills::TiffCompression kCompressions[] = {
        stills::TiffCompression::None, stills::TiffCompression::Lzw, stills::TiffCompression::Jpeg,
        stills::TiffCompression::Zip};
    o.tiffCompression = kCompressions[std::clamp(TIF_COMBOBOX1->currentIndex(), 0, 3)];
    o.iconSize = ico_size_16->isChecked() ? 16 : ico_size_64->isChecked() ? 64 : 32;
    o.icon = ico_16->isChecked() ? stills::IconColors::Colors16
        : ico_32->isChecked()    ? stills::IconColors::TrueColor
                                 : stills::IconColors::Colors256;
    o.png = png_24->isChecked() ? stills::PngColors::TrueColor : stills::PngColors::Colors256;
    o.iconTransparent = ico_tc->isChecked();
    const QColor swatch = ico_c->picture().pixelColor(0, 0);
    o.iconTransparentColor = {static_cast<std::uint8_t>(swatch.red()), static_cast<std::uint8_t>(swatch.green()),
                              static_cast<std::uint8_t>(swatch.blue())};
    return s;
}

void TRUN_FORM::ZNQButton1Click()
{
    if (Generating) {
        CancelRequested = true;
        if (m_run)
            m_run->CancelRequested = true;
        return;
    }
    controls::QuestionHandOver& a = m_context.ask;
    a.AskResult = false;
    a.YesToAll = false;
    a.AskCancelled = false;
    a.AskKind = 0;
    setCursor(Qt::WaitCursor);
    GenerateOutput();
    unsetCursor();
    WriteSettings();
}

void TRUN_FORM::ZNQButton2Click()
{
    if (Generating) {
        CancelRequested = true;
        if (m_run)
            m_run->CancelRequested = true;
        return;
    }
    done(QDialog::Accepted);
}

void TRUN_FORM::GenerateOutput()
{
    Timer2->stop();
    ZNQButton7->setEnabled(true);
    ZNQButton8->setEnabled(false);
    // The run needs the cores more than an estimate of what it is about to write; one left
    // unanswered is asked again afterwards.
    m_estimateDeferred = m_estimateOpen || EstimateTimer->isActive();
    EstimateTimer->stop();
    m_estimator->cancel();
    m_estimateOpen = false;
    RunHost& host = m_context.host;
    video::VideoDecoder* decoder = host.decoder();
    if (!decoder || host.closing())
        return;
    // The run pumps events: a close of the host meanwhile must not free the decoder.
    BusyScope busy(host);
    const run::GenerationSettings settings = CollectSettings();
    video::DecoderFrameSource source(*decoder);
    pixel::NoiseSource noise = pixel::NoiseSource::fromClock();
    WindowGenerationUi ui(*this, m_run, settings.folderText);
    run::GenerationRun generation(source, host.frames(), host.workingImage(), noise, ui);
    // The pictures serve one run, when the shape they were prepared for still holds and the
    // strip kept nothing beyond them; they leave with it either way.
    std::unique_ptr<run::PreparedPictures> pictures = std::move(m_heldPictures);
    if (pictures && pictures->shape() == run::OutputShapeOf(settings) && pictures->KeepOnly(host.frames()))
        generation.UsePreparedPictures(pictures.get());
    else
        pictures.reset();
    Generating = true;
    CancelRequested = false;
    m_run = &generation;
    m_outcome = generation.GenerateOutput(settings);
    m_run = nullptr;
    // A run stopped at the destination took no picture: the next one may still use them.
    if (m_outcome.validationFailed)
        m_heldPictures = std::move(pictures);
    Generating = false;
    setEnabled(true);
    Label4->setText(QStringLiteral("Current Progress :"));
    Label4->adjustSize();

    if (std::exchange(m_estimateDeferred, false))
        RequestEstimate();

    // Frames that failed while others were written: the closing question alone would hide them.
    if (m_outcome.framesFailed > 0 && m_outcome.wroteSomething()) {
        showMessage(QString::number(m_outcome.framesFailed) + QStringLiteral(" frame(s) could not be written:\n")
                    + QString::fromStdString(m_outcome.error));
    }
}

} // namespace fw::ui::output
