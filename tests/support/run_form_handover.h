#pragma once

#include "core/run/extraction_run.h"
#include "core/video/frame_source.h"
#include "ui/main/main_window.h"
#include "ui/output/run_form.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "ui/controls/znq_button.h"

// What the extraction window does around the output window, for tests and the trial driver
// until that window drives it: run the extraction over the main window's segment and hand the
// strip and the preview over.
namespace fw::testsupport {

class QuietExtraction final : public run::ExtractionUi {
public:
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void pumpEvents() override {}
};

inline void HandOverToRunForm(ui::output::TRUN_FORM& f, const run::FrameStore& store)
{
    f.PaintBox2->resize(store.KeptCount * run::FrameStore::kThumbWidth, f.PaintBox2->height());
    f.PaintBox2->update();
    f.PreviewIndex = 0;
    f.ani_delayChange();
    f.Timer2->start();
    f.ZNQButton7->setEnabled(false);
    f.ZNQButton8->setEnabled(true);
    f.CycleTimes->setCurrentIndex(0);
    f.Label17->setText(QStringLiteral("Total %1 frames.").arg(store.KeptCount));
    f.PreviewCycles = 0;
    f.LoopCount = 0;
    f.ScrollBox1->horizontalScrollBar()->setValue(0);
}

inline run::ExtractionOutcome ExtractSegment(ui::main::TForm1& main)
{
    video::DecoderFrameSource source(*main.decoder());
    QuietExtraction ui;
    run::ExtractionRun extraction(source, main.Frames, ui);
    return extraction.Run({main.SegmentStart, main.SegmentEnd, main.VideoFps, main.IPS->value()});
}

} // namespace fw::testsupport
