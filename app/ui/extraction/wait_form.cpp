#include "ui/extraction/wait_form.h"

#include "core/gif/gif_timing.h"
#include "core/video/frame_source.h"
#include "ui/controls/artwork.h"
#include "ui/controls/znq_button.h"
#include "ui/main/main_window.h"
#include "ui/output/run_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace fw::ui::extraction {

TForm_wait::TForm_wait(main::TForm1& main, output::TRUN_FORM& runForm, QWidget* parent)
    : QDialog(parent), m_main(main), m_runForm(runForm)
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
    video::VideoDecoder* decoder = m_main.decoder();
    if (!decoder) {
        Timer1.start();
        return;
    }
    m_running = true;
    ExtractCancel = false;
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);
    // The preview timer reads the frame store, which the run empties and refills.
    m_runForm.Timer2->stop();
    m_main.Frames.StripHeight = m_runForm.PaintBox2->height();

    main::BusyScope busy(m_main); // a close of the main window waits for the run
    video::DecoderFrameSource source(*decoder);
    run::ExtractionRun extraction(source, m_main.Frames, *this);
    m_run = &extraction;
    m_outcome = extraction.Run({m_main.SegmentStart, m_main.SegmentEnd, m_main.VideoFps, m_main.IPS->value()});
    m_run = nullptr;
    if (m_outcome.failed())
        ExtractCancel = true; // closes as cancelled; the main window tells why
    HandOver(m_runForm, m_main.Frames.KeptCount);
    m_running = false;
    Timer1.start();
}

int TForm_wait::PreviewInterval(const QString& delayText)
{
    return gif::PreviewIntervalMs(delayText.toStdString());
}

void TForm_wait::HandOver(output::TRUN_FORM& r, std::int32_t kept)
{
    r.PaintBox2->resize(kept * run::FrameStore::kThumbWidth, r.PaintBox2->height());
    r.PaintBox2->update();
    r.PreviewIndex = 0;
    const int interval = PreviewInterval(r.ani_delay->text());
    r.Timer2->setInterval(interval);
    // A zero delay leaves the preview standing, as a timer without an interval never fires.
    if (interval > 0)
        r.Timer2->start();
    r.ZNQButton7->setEnabled(false);
    r.ZNQButton8->setEnabled(true);
    r.CycleTimes->setCurrentIndex(0);
    r.Label17->setText(QStringLiteral("Total %1 frames.").arg(kept));
    r.Label17->adjustSize();
    r.PreviewCycles = 0;
    r.LoopCount = 0;
    r.ScrollBox1->horizontalScrollBar()->setValue(0);
}

} // namespace fw::ui::extraction
