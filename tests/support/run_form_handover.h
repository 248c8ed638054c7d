#pragma once

#include "core/run/extraction_run.h"
#include "core/video/frame_source.h"
#include "ui/main/main_window.h"
#include "ui/output/run_form.h"

// The extraction window's work around the output window without showing it: run the
// extraction over the main window's segment and hand the strip and the preview over.
namespace fw::testsupport {

class QuietExtraction final : public run::ExtractionUi {
public:
    void setProgressMaximum(std::int64_t) override {}
    void setProgressPosition(std::int64_t) override {}
    void pumpEvents() override {}
};

inline void HandOverToRunForm(ui::output::TRUN_FORM& f, const run::FrameStore& store)
{
    f.TakeStrip({store.KeptCount, nullptr});
}

inline run::ExtractionOutcome ExtractSegment(ui::main::TForm1& main)
{
    video::DecoderFrameSource source(*main.decoder());
    QuietExtraction ui;
    run::ExtractionRun extraction(source, main.Frames, ui);
    return extraction.Run(main.extractionSettings());
}

} // namespace fw::testsupport
