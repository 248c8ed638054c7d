/*
 * Runs the convert command from its arguments to its exit code, without a window. One decoder,
 * wrapped in a frame source, serves two runs in turn: the extraction run fills the frame store,
 * the front and back edits change which frames are kept, and the generation run writes files from
 * that store. Pictures prepared during the first run go to the second when they cover every kept
 * frame. Written paths go to the output stream and all other text to the error stream, so a script
 * can read the paths alone.
 */
#include "cli/headless_convert.h"

#include "cli/console_hosts.h"
#include "cli/headless_info.h"
#include "cli/interrupt_cleanup.h"
#include "core/gif/gif_timing.h"
#include "core/pixel/crop.h"
#include "core/pixel/noise_source.h"
#include "core/run/extraction_run.h"
#include "core/run/kept_range.h"
#include "core/run/pacing.h"
#include "core/run/prepared_pictures.h"
#include "core/run/size_estimate.h"
#include "core/run/size_text.h"
#include "core/stills/working_image.h"
#include "core/video/clip_values.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <filesystem>
#include <istream>
#include <new>
#include <ostream>

namespace fw::cli {

int RunConvertCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
                      bool interactive)
{
    // The clamp keeps the range from running backwards: with argc 2 or less both ends are argv + 2
    // and the list is empty, while argc 5 gives the three arguments argv[2] to argv[4].
    std::vector<std::string> args(argv + 2, argv + std::max(argc, 2));
    std::string error;
    std::optional<ConvertOptions> parsed = ParseConvertOptions(args, error);
    if (!parsed) {
        err << "Framewick convert: " << error << "\n" << "Try 'Framewick convert --help'.\n";
        return 2;
    }
    if (parsed->help) {
        out << ConvertHelpText();
        return 0;
    }
    // Made after parsing, so help and usage errors start no watcher thread, and before the
    // decoder, so threads started during the conversion inherit the blocked signals. It stands
    // outside the try block and so is still alive in the handler.
    InterruptCleanup cleanup; // Ctrl-C leaves no hidden temporary file
    try {
        return RunConvert(*parsed, in, out, err, interactive, &cleanup);
    } catch (const std::bad_alloc&) {
        // The runs say so themselves; this is for what lies between them. The stack is unwound
        // by now, so the message has memory again, and what was written stays.
        err << "\n" << kOutOfMemoryText << "\n";
        return 1;
    }
}

int RunConvert(const ConvertOptions& o, std::istream& in, std::ostream& out, std::ostream& err, bool interactive,
               InterruptCleanup* interrupt)
{
    // An explicit choice wins; without one the default is to ask on a terminal and to keep
    // existing files elsewhere. Only an explicit "ask" can therefore meet the refusal below, which
    // comes before the video is opened.
    const OverwritePolicy policy = o.overwrite.value_or(interactive ? OverwritePolicy::Ask : OverwritePolicy::No);
    if (policy == OverwritePolicy::Ask && !interactive) {
        err << "Framewick convert: --overwrite ask needs a terminal\n";
        return 2;
    }

    // Load the video as the main window does.
    video::ShowLibraryLog(o.verbose);
    video::VideoDecoder decoder;
    if (!decoder.LibrariesReady() && !decoder.BindLibraries()) {
        err << kLaunchError << "\n";
        return 1;
    }
    std::error_code ec;
    // The path is made absolute and its dot parts are folded by text alone: in /work,
    // "./a/../clip.mp4" becomes "/work/clip.mp4". If that fails, ec is set and OpenVideo is not
    // called.
    const std::string path = std::filesystem::absolute(o.video, ec).lexically_normal().string();
    if (ec || !decoder.OpenVideo(path)) {
        err << kUnrecognisedVideo << "\n";
        return 1;
    }
    const auto clip = video::DeriveClipValues(decoder.ReadFileInfo(), decoder.ReadVideoInfo());
    if (!clip) {
        err << kUnrecognisedVideo << "\n";
        return 1;
    }
    // Times are in microseconds. Only the end is clamped: in a 10 s video, 4 s to 20 s becomes 4 s
    // to 10 s, while a start of 12 s stays at 12000000, is not below 10000000 and is refused as
    // empty.
    const std::int64_t segmentStart = o.start.value_or(0);
    const std::int64_t segmentEnd = std::min(o.end.value_or(clip->VideoDuration), clip->VideoDuration);
    if (segmentStart >= segmentEnd) {
        err << "The segment " << video::FormatClock(segmentStart, true) << " - " << video::FormatClock(segmentEnd, true)
            << " is empty: the video lasts " << video::FormatClock(clip->VideoDuration, true) << ".\n";
        return 1;
    }

    // A copy, because the options are const; the values known only once the video is open are
    // filled in below. This must be complete before OutputShapeOf and the estimate read it.
    run::GenerationSettings g = o.generation;
    if (g.crop) {
        if (const Status inside = pixel::CheckCropInside(*g.crop, clip->VideoWidth, clip->VideoHeight); !inside) {
            err << "Framewick convert: --crop: " << inside.error() << "\n";
            return 1;
        }
    }
    g.path = path;
    g.VideoFps = clip->VideoFps;
    g.VideoWidth = clip->VideoWidth;
    g.VideoHeight = clip->VideoHeight;
    g.SegmentStart = segmentStart;
    g.IPS = o.ips;
    // As "Original Size" does: the size of what is kept.
    g.picWidth = o.size ? o.size->first : pixel::CroppedWidth(g.crop, clip->VideoWidth);
    g.picHeight = o.size ? o.size->second : pixel::CroppedHeight(g.crop, clip->VideoHeight);
    g.toFolder = o.outDir.has_value();
    g.folderText = o.outDir.value_or(std::string());

    // Extraction run, then the strip editor's edits. No editor waits between the runs here, so
    // one pass can also keep the output pictures (beyond the memory budget, in a temporary file).
    video::DecoderFrameSource source(decoder);
    run::FrameStore store;
    ConsoleExtractionUi extractionUi(err, o.quiet);
    run::ExtractionRun extraction(source, store, extractionUi);
    std::optional<run::PreparedPictures> pictures;
    if (o.onePass) {
        pictures.emplace(run::OutputShapeOf(g), o.front, o.back);
        extraction.HoldPictures(&*pictures);
    }
    extraction.SkipThumbnails(); // no strip shows them
    extraction.SetReadAhead(run::kReadAheadFrames);
    const run::ExtractionOutcome extracted =
        extraction.Run({segmentStart, segmentEnd, clip->VideoFps, o.ips});
    // The progress line may still be open on a terminal, and the next message would run on from
    // it.
    extractionUi.endLine();
    if (extracted.failed()) {
        err << extracted.error << "\n";
        return 1;
    }
    if (o.verbose) {
        const video::SeekCost& cost = extracted.seekCost;
        err << "Seek to " << video::FormatClock(extracted.pacing.SeekStart, true) << ": " << cost.seeks
            << (cost.seeks == 1 ? " seek" : " seeks") << (cost.rewound ? " (the last from the start)" : "") << ", "
            << cost.decoded << " pictures decoded before the first one taken";
        if (cost.undecoded > 0)
            err << ", " << cost.undecoded << " of the lead-in read from their packets, not decoded";
        if (extracted.tailUndecoded > 0)
            err << "; " << extracted.tailUndecoded << " of the lead-out read from their packets, not decoded";
        err << "\n";
    }
    if (extracted.empty()) {
        err << run::EmptySegmentMessage(segmentStart, segmentEnd) << "\n";
        return 1;
    }
    // Front goes first, so the back edit works on the store as the front edit left it. A message
    // from an edit is printed but does not end the conversion.
    for (const auto& [end, n] : {std::pair{run::KeptEnd::Front, o.front}, std::pair{run::KeptEnd::Back, o.back}}) {
        if (n == 0)
            continue;
        const run::KeptEdit edit = run::WidenBy(store, end, n);
        if (!edit.message.empty())
            err << ConsoleText(edit.message) << "\n";
    }
    if (!o.quiet)
        err << "Total " << store.KeptCount << " frames.\n";

    // Generation run, from the kept pictures when every kept frame has one.
    if (pictures && !pictures->KeepOnly(store)) {
        if (o.verbose)
            err << "A kept frame has no picture from the first pass: the segment is decoded again.\n";
        // All or nothing: emptying the optional means UsePreparedPictures is not called below.
        pictures.reset();
    }

    if (o.estimate) {
        // What the output window's label would say, and the bytes behind it.
        const run::SizeEstimateRequest request = run::MakeEstimateRequest(g, store, gif::DelayFromText(o.delay));
        // A failed estimate is only reported; the conversion goes on.
        const Result<std::uint64_t> bytes = run::EstimateOutputBytes(source, request);
        if (bytes)
            err << "About " << run::ApproximateSizeText(*bytes) << " (" << *bytes << " bytes)\n";
        else
            err << "The size could not be estimated: " << bytes.error() << "\n";
    }

    stills::WorkingImage image;
    // The test is for presence, so a seed of 0 counts as a seed.
    pixel::NoiseSource noise = o.noiseSeed ? pixel::NoiseSource(*o.noiseSeed) : pixel::NoiseSource::fromClock();
    ConsoleGenerationUi ui(in, err, o.quiet, policy, o.delay);
    run::GenerationRun run(source, store, image, noise, ui);
    if (pictures)
        run.UsePreparedPictures(&*pictures);
    if (interrupt) {
        // As the output window's close button: the run stops within half a second.
        ui.stopOn([interrupt] { return interrupt->Interrupted(); }, run);
        // Comes only now that the ui polls for the interrupt. Any earlier, a signal during
        // extraction would merely be marked, and the process would carry on until the grace time
        // of 3000 ms ran out instead of ending at once.
        interrupt->LetRunsStop();
    }
    const run::GenerationOutcome outcome = run.GenerateOutput(g);
    ui.endLine();
    for (const std::string& file : outcome.written)
        out << file << "\n";
    // Ending by a signal flushes no stream, so the paths must leave the buffer first. The flush
    // also brings out a write error for the test of `out` below.
    out.flush();
    if (interrupt && interrupt->Interrupted()) {
        if (outcome.cancelled && !ui.stopReported())
            err << run::StoppedFilesMessage(0, 0, {}) << "\n";
        err.flush();
        // Does not return here, since the signal is already recorded; the exit codes below are for
        // runs without an interrupt.
        interrupt->EndIfInterrupted();
    }
    if (outcome.framesFailed > 0 && outcome.wroteSomething()) {
        // Said as the output window says it; the run itself reports only a run that wrote nothing.
        err << outcome.framesFailed << " frame(s) could not be written:\n" << outcome.error << "\n";
        return 1;
    }
    // If the list of paths could not be delivered, the result is 1 even though the files exist.
    if (outcome.wroteSomething())
        return out ? 0 : 1;
    if (!outcome.validationFailed && outcome.error.empty())
        err << "Nothing was written.\n";
    return 1;
}

} // namespace fw::cli
