// The output window's size limit ("Fit under") and its size estimate, made on a worker.
#include "ui/output/run_form.h"

#include "core/run/output_encoding.h"
#include "core/run/size_estimate.h"
#include "core/run/size_text.h"
#include "ui/output/run_host.h"
#include "ui/output/size_estimate_worker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace fw::ui::output {

bool TRUN_FORM::OneFileOutput() const
{
    return m_context.host.clipSettings().tvWall || run::IsAnimated(chosenFormat().value_or(run::OutputFormat::AnimatedGif));
}

void TRUN_FORM::fit_underSelect(int index)
{
    m_sizeLimit = index <= 0 ? std::nullopt : run::ParseSizeLimit(fit_under->itemText(index).toStdString());
    ShowSizeLimit();
}

void TRUN_FORM::fit_underEdited()
{
    const QString text = fit_under->currentText().trimmed();
    if (text.isEmpty() || text.compare(fit_under->itemText(0), Qt::CaseInsensitive) == 0) {
        m_sizeLimit.reset();
    } else if (const std::optional<std::uint64_t> limit = run::ParseSizeLimit(text.toStdString())) {
        m_sizeLimit = limit;
    } else {
        // Refused and said so; the limit in force stays.
        showMessage(QString::fromLatin1(kSizeLimitRefusedText));
    }
    ShowSizeLimit();
}

void TRUN_FORM::ShowSizeLimit()
{
    // One of the list's items when it is one, else the typed value in its own words.
    const QString text =
        m_sizeLimit ? QString::fromStdString(run::SizeLimitText(*m_sizeLimit)) : fit_under->itemText(0);
    const int item = fit_under->findText(text);
    if (item >= 0)
        fit_under->setCurrentIndex(item);
    if (fit_under->currentText() != text)
        fit_under->setEditText(text);
    // Numbered stills are not fitted: the list waits for a one-file output.
    fit_under->setEnabled(OneFileOutput());
    fit_label->setEnabled(fit_under->isEnabled());
    ShowEstimateText();
}

void TRUN_FORM::RequestEstimate()
{
    fit_under->setEnabled(OneFileOutput());
    fit_label->setEnabled(fit_under->isEnabled());
    if (m_context.host.frames().KeptCount <= 0) {
        // Nothing kept, nothing to write.
        EstimateTimer->stop();
        m_estimator->cancel();
        m_estimatedBytes.reset();
        size_estimate->clear();
        size_estimate->setToolTip({});
        return;
    }
    if (Generating)
        m_estimateDeferred = true; // the choices changed during a run
    else
        EstimateTimer->start();
}

void TRUN_FORM::StartEstimate()
{
    RunHost& host = m_context.host;
    if (Generating || !host.decoder() || host.closing() || host.frames().KeptCount <= 0) {
        m_estimator->cancel();
        return;
    }
    const std::uint16_t delay = gif::DelayFromText(ani_delay->text().toStdString());
    m_estimateTicket = m_estimator->request(run::MakeEstimateRequest(CollectSettings(), host.frames(), delay));
    m_estimateOpen = true;
    m_estimatedBytes.reset();
    size_estimate->setToolTip({});
    size_estimate->setText(QString::fromLatin1(kEstimatingText));
}

void TRUN_FORM::ShowEstimate(std::uint64_t ticket, const Result<std::uint64_t>& bytes)
{
    if (ticket != m_estimateTicket || !m_estimateOpen)
        return; // a newer estimate is on its way, or none is wanted any more
    m_estimateOpen = false;
    if (!bytes) {
        m_estimatedBytes.reset();
        size_estimate->setText(QStringLiteral("Size unknown"));
        size_estimate->setToolTip(QString::fromStdString(bytes.error()));
        return;
    }
    m_estimatedBytes = *bytes;
    ShowEstimateText();
}

void TRUN_FORM::ShowEstimateText()
{
    if (!m_estimatedBytes)
        return;
    QString text = QStringLiteral("About ") + QString::fromStdString(run::ApproximateSizeText(*m_estimatedBytes));
    if (m_sizeLimit && *m_estimatedBytes > *m_sizeLimit && OneFileOutput())
        text += QStringLiteral(", to be fitted under ") + QString::fromStdString(run::SizeLimitText(*m_sizeLimit));
    size_estimate->setText(text);
}

} // namespace fw::ui::output
