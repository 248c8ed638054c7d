// The output window's frame strip (as the extraction hands it over) and its editor, the
// animation preview, delay and loop count.
#include "ui/output/run_form.h"

#include "core/gif/gif_timing.h"
#include "core/run/kept_range.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/output/run_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw::ui::output {

namespace {
constexpr int kThumbWidth = run::FrameStore::kThumbWidth;
constexpr int kBackspace = 8;
} // namespace

void TRUN_FORM::StopPreview()
{
    Timer2->stop();
}

int TRUN_FORM::StripHeight() const
{
    return PaintBox2->height();
}

void TRUN_FORM::TakeStrip(ExtractedStrip strip)
{
    m_heldPictures = std::move(strip.pictures);
    PaintBox2->resize(strip.keptCount * kThumbWidth, PaintBox2->height());
    PaintBox2->update();
    PreviewIndex = 0;
    PreviewBackIndex = -1;
    const int interval = gif::PreviewIntervalMs(ani_delay->text().toStdString());
    Timer2->setInterval(interval);
    // A zero delay leaves the preview standing, as a timer without an interval never fires.
    if (interval > 0)
        Timer2->start();
    ZNQButton7->setEnabled(false);
    ZNQButton8->setEnabled(true);
    CycleTimes->setCurrentIndex(0);
    Label17->setText(QStringLiteral("Total %1 frames.").arg(strip.keptCount));
    Label17->adjustSize();
    ShowWallUse();
    PreviewCycles = 0;
    LoopCount = 0;
    ScrollBox1->horizontalScrollBar()->setValue(0);
    RequestEstimate();
}

void TRUN_FORM::ShowWallUse()
{
    const run::ClipSettings clip = m_context.host.clipSettings();
    if (!clip.tvWall) {
        wall_info->hide();
        return;
    }
    const std::int64_t kept = m_context.host.frames().KeptCount;
    const std::int64_t cells = std::int64_t{clip.rowInfo} * clip.colInfo;
    wall_info->setText(QStringLiteral("The TV Wall uses %1 of %2 frames.").arg(std::min(kept, cells)).arg(kept));
    wall_info->show();
}

void TRUN_FORM::PaintBox2Paint(QPainter& painter, const QRect& exposed)
{
    painter.fillRect(exposed, Qt::black);
    const run::FrameStore& store = m_context.host.frames();
    int k = 0;
    for (const run::FrameRecord& record : store.FrameList) {
        if (!record.Kept)
            continue;
        const QRect place(k * kThumbWidth, 0, kThumbWidth, record.Bitmap.height());
        if (place.intersects(exposed))
            painter.drawImage(place.topLeft(), controls::ImageFromDib(record.Bitmap));
        ++k;
        if (k * kThumbWidth > exposed.right())
            break;
    }
}

void TRUN_FORM::AfterEdit(const run::KeptEdit& edit)
{
    const run::FrameStore& store = m_context.host.frames();
    PaintBox2->resize(store.KeptCount * kThumbWidth, PaintBox2->height());
    Label17->setText(QStringLiteral("Total ") + QString::number(store.KeptCount) + QStringLiteral(" frames."));
    Label17->adjustSize();
    ShowWallUse();
    PaintBox2->update();
    QScrollBar* bar = ScrollBox1->horizontalScrollBar();
    bar->setValue(edit.end == run::KeptEnd::Front ? 0 : bar->maximum());
    PreviewIndex = 0;
    RequestEstimate();
    PreviewBackIndex = -1;
}

void TRUN_FORM::ApplyEdit(run::KeptEdit (*edit)(run::FrameStore&))
{
    const run::KeptEdit result = edit(m_context.host.frames());
    if (!result.message.empty()) {
        QString text = QString::fromStdString(result.message);
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        showMessage(text);
    }
    if (result.changed())
        AfterEdit(result);
}

void TRUN_FORM::EditWithTimerStopped(run::KeptEdit (*edit)(run::FrameStore&))
{
    Timer2->stop();
    ApplyEdit(edit);
    // Started again whatever it was before, as the buttons always did.
    Timer2->start();
}

void TRUN_FORM::ZNQButton3Click() { ApplyEdit(run::AdmitFrontOne); }
void TRUN_FORM::ZNQButton4Click() { EditWithTimerStopped(run::DropFrontOne); }
void TRUN_FORM::ZNQButton9Click() { EditWithTimerStopped(run::AdmitFrontTen); }
void TRUN_FORM::ZNQButton10Click() { EditWithTimerStopped(run::DropFrontTen); }
void TRUN_FORM::ZNQButton5Click() { ApplyEdit(run::AdmitBackOne); }
void TRUN_FORM::ZNQButton6Click() { EditWithTimerStopped(run::DropBackOne); }
void TRUN_FORM::ZNQButton11Click() { EditWithTimerStopped(run::AdmitBackTen); }
void TRUN_FORM::ZNQButton12Click() { EditWithTimerStopped(run::DropBackTen); }

bool TRUN_FORM::previewBounces() const
{
    // A TV Wall is one picture: its file has no way back either.
    const std::optional<run::OutputFormat> format = chosenFormat();
    return ForwardAndBack->isChecked() && format && run::IsAnimated(*format) && !m_context.host.clipSettings().tvWall;
}

void TRUN_FORM::Timer2Timer()
{
    const run::FrameStore& store = m_context.host.frames();
    const auto count = static_cast<int>(store.FrameList.size());
    if (count == 0)
        return;
    auto kept = [&](int i) { return store.FrameList[static_cast<std::size_t>(i)].Kept; };
    auto show = [&](int i) {
        PaintBox3->setPicture(controls::ImageFromDib(store.FrameList[static_cast<std::size_t>(i)].Bitmap));
    };
    if (PreviewBackIndex < 0) {
        int i = std::max(PreviewIndex, 0);
        while (i < count && !kept(i))
            ++i;
        if (i < count) {
            show(i);
            PreviewIndex = i + 1;
            return;
        }
        // Forward and back turns at the last kept frame, without showing it twice.
        if (previewBounces()) {
            int last = count - 1;
            while (last >= 0 && !kept(last))
                --last;
            PreviewBackIndex = std::max(last - 1, 0);
        }
    }
    if (PreviewBackIndex >= 0 && previewBounces()) {
        // The way back ends at the second kept frame: the first starts the next pass.
        int first = 0;
        while (first < count && !kept(first))
            ++first;
        int j = std::min(PreviewBackIndex, count - 1);
        while (j > first && !kept(j))
            --j;
        if (j > first) {
            show(j);
            PreviewBackIndex = j - 1;
            return;
        }
    }
    // The end of the pass: one empty tick, and one pass done.
    PreviewBackIndex = -1;
    PreviewIndex = 0;
    // The preview plays as often as the animation will: the first play and its repeats, and
    // never stops when the animation loops for ever.
    const std::optional<std::uint16_t> repeats = gif::LoopCountFor(chosenCycle());
    const int limit = !repeats ? 1 : *repeats == 0 ? 0 : *repeats + 1;
    if (limit == 0)
        return;
    if (++PreviewCycles >= limit) {
        PreviewCycles = 0;
        Timer2->stop();
        ZNQButton7->setEnabled(true);
        ZNQButton8->setEnabled(false);
    }
}

void TRUN_FORM::ZNQButton7Click()
{
    Timer2->start();
    ZNQButton8->setEnabled(true);
    ZNQButton7->setEnabled(false);
}

void TRUN_FORM::ZNQButton8Click()
{
    Timer2->stop();
    ZNQButton7->setEnabled(true);
    ZNQButton8->setEnabled(false);
}

void TRUN_FORM::ani_delay1Select()
{
    const QString item = ani_delay1->currentText();
    const QString number = item.left(item.indexOf(QLatin1Char(' ')));
    const long double seconds = gif::ParseDecimalSeconds(number.toStdString()).value_or(0);
    ani_delay->setText(QString::number(static_cast<double>(seconds), 'g', QLocale::FloatingPointShortest));
    ani_delay->setFocus();
    ani_delay->selectAll();
}

bool TRUN_FORM::ani_delayKeyPress(const QKeyEvent& key)
{
    // Keys that type nothing (arrows, Delete, Home) and editing commands (Ctrl+A, Ctrl+V) are
    // not characters and pass; what a paste would bring is checked by the box's validator.
    const QString text = key.text();
    if (text.isEmpty() || (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.unicode() == kBackspace; }))
        return false;
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c.unicode() != kBackspace)
            return true;
    return false;
}

void TRUN_FORM::ani_delayRejected()
{
    // Typing or pasting that would leave something other than a number of seconds, such as a
    // second point, is refused and said so, rather than read as the 0.1 s of a text that is
    // not a number.
    showMessage(QString::fromLatin1(kDelayRefusedText));
}

void TRUN_FORM::ani_delayChange()
{
    int interval = gif::PreviewIntervalMs(ani_delay->text().toStdString());
    if (interval == 0)
        interval = 30;
    Timer2->setInterval(interval);
}

void TRUN_FORM::CycleTimesSelect()
{
    LoopCount = gif::LoopCountFor(chosenCycle()).value_or(0);
}

} // namespace fw::ui::output
