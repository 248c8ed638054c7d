#include "ui/extraction/wait_form.h"

#include "core/run/generation_run.h"
#include "core/run/pacing.h"
#include "core/run/prepared_pictures.h"
#include "core/video/frame_source.h"
#include "ui/controls/artwork.h"
#include "ui/output/run_form.h"
#include "ui/output/run_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

namespace fw::ui::extraction {

TForm_wait::TForm_wait(output::RunHost& host, output::TRUN_FORM& runForm, QWidget* parent)
    : QDialog(parent), m_host(host), m_runForm(runForm)
{
    setWindowTitle(QStringLiteral("Please waiting..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(371, 79);
    setFont(controls::art::WindowFont());
    setStyleSheet(controls::art::WindowStyleSheet());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, controls::art::colour::kCard);
    setPalette(pal);
    setAutoFillBackground(true);

    Label4 = new QLabel(QStringLiteral("Current Progress :"), this);
    Label4->move(12, 10);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(12, 30, 262, 18);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setGeometry(284, 27, 75, 25);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Button2"), this);
    Button2->setGeometry(284, 52, 75, 25);
    Button2->setAutoDefault(false);
    Button2->hide();
    Timer1.setInterval(100);
    Timer1.setSingleShot(false);

    connect(Button1, &QPushButton::clicked, this, &TForm_wait::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(&Timer1, &QTimer::timeout, this, &TForm_wait::Timer1Timer);

    Label4->setObjectName(QStringLiteral("Label4"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
}

void TForm_wait::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_startedThisShowing = false;
    m_outcome = {};
    // The run goes on inside the modal loop, once the window is up and painted.
    QTimer::singleShot(0, this, &TForm_wait::FormActivate);
}

void TForm_wait::done(int result)
{
    // Neither Cancel nor the close box ends the window while the run decodes; the run's own
    // end decides the result.
    if (m_running)
        return;
    Timer1.stop(); // FormClose
    QDialog::done(result);
}

void TForm_wait::Button1Click()
{
    ExtractCancel = true;
    if (m_run)
        m_run->ExtractCancel = true;
    else
        done(QDialog::Rejected);
}

void TForm_wait::Timer1Timer()
{
    Timer1.stop();
    if (ExtractCancel)
        Button1->click();
    else
        Button2->click();
}

void TForm_wait::setProgressMaximum(std::int64_t maximum)
{
    ProgressBar1->setMaximum(static_cast<int>(std::clamp<std::int64_t>(maximum, 0, INT_MAX)));
}

void TForm_wait::setProgressPosition(std::int64_t position)
{
    ProgressBar1->setValue(static_cast<int>(std::clamp<std::int64_t>(position, 0, ProgressBar1->maximum())));
}

void TForm_wait::pumpEvents()
{
    QCoreApplication::processEvents();
    // The main window closing: its decoder goes once the run has ended, so the run ends now.
    if (m_host.closing())
        ExtractCancel = true;
    if (m_passObserver)
        m_passObserver(ProgressBar1->value());
    if (ExtractCancel && m_run)
        m_run->ExtractCancel = true;
}

void TForm_wait::FormActivate()
{
    if (m_startedThisShowing || m_running || !isVisible())
        return;
    m_startedThisShowing = true;
    video::VideoDecoder* decoder = m_host.decoder();
    if (!decoder) {
        Timer1.start();
        return;
    }
    m_running = true;
    ExtractCancel = false;
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    // The preview reads the frame store, which the run empties and refills.
    m_runForm.StopPreview();
    run::FrameStore& frames = m_host.frames();
    frames.StripHeight = m_runForm.StripHeight();

    output::BusyScope busy(m_host); // a close of the main window waits for the run
    const run::ExtractionSettings settings = m_host.extractionSettings();
    // The output pictures are prepared on the way, for the shape the output window's run will
    // ask for, so that it need not decode the segment again.
    run::GenerationSettings shaped;
    static_cast<run::ClipSettings&>(shaped) = m_host.clipSettings();
    std::unique_ptr<run::PreparedPictures> pictures = run::PicturesForStrip(
        run::OutputShapeOf(shaped),
        run::ComputePacing(settings.SegmentStart, settings.SegmentEnd, settings.VideoFps, settings.ImagesPerSecond));
    video::DecoderFrameSource source(*decoder);
    run::ExtractionRun extraction(source, frames, *this);
    extraction.HoldPictures(pictures.get());
    // The decoder is the worker's until Run returns: the main window's player is stopped, and
    // nothing else reaches the decoder while this window is up (see the main window's drop).
    extraction.SetReadAhead(run::kReadAheadFrames);
    m_run = &extraction;
    m_outcome = extraction.Run(settings);
    m_run = nullptr;
    if (m_outcome.failed())
        ExtractCancel = true; // closes as cancelled; the main window tells why
    if (m_outcome.failed() || m_outcome.cancelled || m_outcome.empty())
        pictures.reset();
    m_runForm.TakeStrip({frames.KeptCount, std::move(pictures)});
    m_running = false;
    Timer1.start();
}

} // namespace fw::ui::extraction
