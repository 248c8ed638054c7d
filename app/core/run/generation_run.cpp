#include "core/run/generation_run.h"

#include "core/anim/apng_writer.h"
#include "core/anim/webp_writer.h"
#include "core/base/picture_memory.h"
#include "core/gif/gif_image.h"
#include "core/gif/gif_timing.h"
#include "core/gif/spooled_gif.h"
#include "core/run/frame_order.h"
#include "core/run/output_files.h"
#include "core/run/output_encoding.h"
#include "core/run/quality_strip.h"
#include "core/run/size_fit.h"
#include "core/stills/working_image.h"
#include "core/video/frame_source.h"
#include "core/pixel/image_effects.h"
#include "core/run/pacing.h"
#include "core/video/clip_values.h"
#include "core/video/video_decoder.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace fw::run {

namespace {

constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{1} << 31; // one working picture or wall
constexpr int kGifMaxSide = 65535;
constexpr int kWebpMaxSide = 16383;

} // namespace

gif::PaletteMode PaletteModeFor(GifQuality quality)
{
    switch (quality) {
    case GifQuality::BestQuality: return gif::PaletteMode::QuantizedPalette;
    case GifQuality::Windows256: return gif::PaletteMode::HalftonePalette;
    case GifQuality::Netscape216: return gif::PaletteMode::WebPalette;
    case GifQuality::GrayScale: return gif::PaletteMode::GrayPalette;
    case GifQuality::Windows20: return gif::PaletteMode::StaticPalette;
    case GifQuality::FourGray: return gif::PaletteMode::FourGrayPalette;
    case GifQuality::Monochrome: return gif::PaletteMode::BlackWhitePalette;
    }
    return gif::PaletteMode::HalftonePalette;
}

stills::StillFormat StillFormatFor(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Jpeg: return stills::StillFormat::Jpeg;
    case OutputFormat::Bmp: return stills::StillFormat::Bmp;
    case OutputFormat::Tga: return stills::StillFormat::Tga;
    case OutputFormat::Tiff: return stills::StillFormat::Tiff;
    case OutputFormat::Pcx: return stills::StillFormat::Pcx;
    case OutputFormat::Png: return stills::StillFormat::Png;
    case OutputFormat::Ico: return stills::StillFormat::Ico;
    case OutputFormat::AnimatedGif:
    case OutputFormat::StillGif:
    case OutputFormat::AnimatedWebp:
    case OutputFormat::AnimatedPng: break;
    }
    return stills::StillFormat::Gif;
}

WallSize TvWallSize(const GenerationSettings& s)
{
    const std::int64_t c = s.colInfo, r = s.rowInfo, sp = s.spaceInfo;
    return {s.picWidth * c + (c + 1) * sp, s.picHeight * r + (r + 1) * sp};
}

void DrawOnWall(Dib& target, const Dib& picture, int left, int top)
{
    for (int y = 0; y < picture.height(); ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= target.height())
            continue;
        const int x0 = std::max(0, -left);
        const int x1 = std::min(picture.width(), target.width() - left);
        if (x1 <= x0)
            continue;
        std::memcpy(target.scanLine(ty) + static_cast<std::size_t>(left + x0) * 3, picture.scanLine(y) + static_cast<std::size_t>(x0) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
    }
}

namespace {

std::uint64_t pictureBytes(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return ((static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3}) * static_cast<std::uint64_t>(height);
}

// "Forward and back" needs frames to go back through: an animation of the kept frames, not
// the one picture of a wall.
bool bouncesFrames(const GenerationSettings& s)
{
    return s.bounce && IsAnimated(s.format) && !s.tvWall;
}

// The animation's name in a message.
const char* animationName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::AnimatedWebp: return "WebP";
    case OutputFormat::AnimatedPng: return "APNG";
    default: return "GIF";
    }
}

// Why an animation cannot be width x height; empty when it can.
std::string animationSideProblem(OutputFormat format, std::int64_t width, std::int64_t height)
{
    if (format == OutputFormat::AnimatedGif && (width > kGifMaxSide || height > kGifMaxSide))
        return "A GIF picture can be at most 65535 pixels wide and high.";
    if (format == OutputFormat::AnimatedWebp && (width > kWebpMaxSide || height > kWebpMaxSide))
        return "A WebP picture can be at most 16383 pixels wide and high.";
    return {};
}

// The first size the output cannot be made at, in the user's words; empty when all fit.
std::string sizeProblem(const GenerationSettings& s)
{
    const int w = s.picWidth, h = s.picHeight;
    if (pictureBytes(w, h) > kMaxPictureBytes)
        return "The output size " + std::to_string(w) + " x " + std::to_string(h)
            + " is too large: one picture may take at most 2048 MB.";
    if (!s.tvWall) {
        return animationSideProblem(s.format, w, h);
    }
    const WallSize wall = TvWallSize(s);
    if (pictureBytes(wall.width, wall.height) > kMaxPictureBytes || wall.width > INT32_MAX || wall.height > INT32_MAX)
        return "The TV Wall of " + std::to_string(wall.width) + " x " + std::to_string(wall.height)
            + " pixels is too large: one picture may take at most 2048 MB.";
    return animationSideProblem(s.format, wall.width, wall.height);
}

// The GIF image's progress handler while it is saved: drives the gauge.
class GifSaveProgress final : public gif::ProgressHandler {
public:
    explicit GifSaveProgress(GenerationUi& ui) : m_ui(ui) {}
    void Progress(gif::ProgressStage stage, int percentDone) override
    {
        switch (stage) {
        case gif::ProgressStage::Starting:
            m_ui.setGaugeRange(0, 100);
            m_ui.setGaugeValue(0);
            break;
        case gif::ProgressStage::Ending:
            m_ui.setGaugeValue(100);
            break;
        case gif::ProgressStage::Running:
            m_ui.setGaugeValue(percentDone);
            break;
        }
    }

private:
    GenerationUi& m_ui;
};

// The video's file name without its last extension.
std::string baseNameOf(const std::string& videoPath)
{
    const std::size_t slash = videoPath.find_last_of('/');
    std::string name = slash == std::string::npos ? videoPath : videoPath.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string withTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// n padded with "0" on the left to the number of digits of framesToWrite.
std::string paddedNumber(int n, int framesToWrite)
{
    const std::size_t digits = std::to_string(framesToWrite).size();
    std::string number = std::to_string(n);
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    return number;
}

// The overwrite question: the file name, shortened to 40 characters and "...".
std::string overwriteQuestionFor(const std::string& outputName)
{
    const std::size_t slash = outputName.find_last_of('/');
    std::string name = slash == std::string::npos ? outputName : outputName.substr(slash + 1);
    if (name.size() > 40)
        name = name.substr(0, 40) + "...";
    return name + "\r" + kOverwriteQuestionTail;
}

} // namespace

bool StageCountsFrames(Stage stage)
{
    switch (stage) {
    case Stage::Reading:
    case Stage::Writing:
    case Stage::ApplyingPalette:
    case Stage::Adding:
    case Stage::Saving: return true;
    case Stage::BuildingPalette:
    case Stage::Optimising:
    case Stage::ColourTable:
    case Stage::Fitting: break;
    }
    return false;
}

std::string StageText(Stage stage, int current, int total)
{
    const std::string count = std::to_string(current) + " of " + std::to_string(total);
    switch (stage) {
    case Stage::Reading: return "Reading " + count;
    case Stage::Writing: return "Writing " + count;
    case Stage::BuildingPalette: return "Building the palette";
    case Stage::ApplyingPalette: return "Applying the palette to " + count;
    case Stage::Adding: return "Adding " + count;
    case Stage::Optimising: return "Optimising the frames";
    case Stage::ColourTable: return "Building the colour table";
    case Stage::Saving: return "Saving " + count;
    case Stage::Fitting: return "Fitting under the size limit";
    }
    return {};
}

std::string StoppedFilesMessage(int written, int toWrite, const std::string& folder)
{
    if (written <= 0)
        return "Stopped: no file written.";
    return "Stopped: " + std::to_string(written) + " of " + std::to_string(toWrite) + " files written in " + folder;
}

OutputShape OutputShapeOf(const GenerationSettings& settings)
{
    return {settings.picWidth,    settings.picHeight,     settings.VideoWidth,
            settings.VideoHeight, settings.interpolation, settings.crop};
}

struct GenerationRun::State {
    const GenerationSettings& s;
    GenerationOutcome out;
    OutputFormat format = OutputFormat::AnimatedGif;
    bool oneFile = false;
    std::string extension;
    std::string OutputFolder;
    std::string base;
    std::string OutputName;
    int FramesToWrite = 0;
    int FramesDone = 0;
    int FramesRefused = 0;

    std::unique_ptr<gif::SpooledGif> gif;
    std::unique_ptr<anim::WebpWriter> webp;
    std::unique_ptr<anim::ApngWriter> apng;
    bool bestStrip = false;
    QualityStrip strip;
    int framesAdded = 0;      // pictures the animation took, the way back included
    bool bounce = false;      // "Forward and back"
    Spool<Dib> wayBack;       // the frames added after the first, set aside for the way back

    Dib WallImage;
    int WallX = 0, WallY = 0, WallRow = 1, WallColumn = 1;
    bool wallPending = false; // cells drawn since the wall was last written

    std::optional<HeldFrames> held; // with a size limit: the one file's frames, until the fit

    std::string missingReason; // the first kept frame the decoder did not give again, and why
    std::size_t recordIndex = 0; // the store's record of the frame being written

    explicit State(const GenerationSettings& settings) : s(settings) {}
    void fail(const std::string& message)
    {
        ++out.framesFailed;
        if (out.error.empty())
            out.error = message;
    }
};

GenerationRun::GenerationRun(video::FrameSource& source, const run::FrameStore& store,
                             stills::WorkingImage& image, pixel::NoiseSource& noise, GenerationUi& ui)
    : m_source(source), m_store(store), m_image(image), m_noise(noise), m_ui(ui)
{
}

GenerationOutcome GenerationRun::GenerateOutput(const GenerationSettings& settings)
{
    // Whatever the end, the memory the run's pictures took goes back once they are gone.
    struct GiveBack {
        ~GiveBack() { ReturnFreedPictureMemory(); }
    } giveBack;
    // The GIF writer's workers rethrow here what they threw, after they have stopped.
    std::string reason;
    try {
        return generate(settings);
    } catch (const std::bad_alloc&) {
        reason = "out of memory.";
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "an unknown error.";
    }
    GenerationOutcome failed;
    failed.error = kGenerationFailedText + reason;
    Generating = false;
    m_ui.setWindowEnabled(true);
    m_ui.reportError(failed.error);
    return failed;
}

GenerationOutcome GenerationRun::generate(const GenerationSettings& settings)
{
    MadeFolder madeFolder; // removed again at the end when the run put nothing in it
    State st(settings);
    Generating = true;
    YesToAll = false;
    if (!chooseFolder(st, madeFolder))
        return stopBeforeWriting(st);
    st.format = settings.format;
    st.extension = OutputExtensionFor(settings.format);
    st.oneFile = IsAnimated(st.format) || settings.tvWall;
    st.base = baseNameOf(settings.path);
    if (Status cleared = RemoveStaleTemporaries(st.OutputFolder, st.base, st.extension); !cleared)
        m_ui.reportError(cleared.error());

    video::AlignedReader reader(m_source);
    if (!m_pictures) {
        reader.SetOutputBits(32);
        reader.SeekTo(run::SeekStartFor(settings.SegmentStart));
    }

    st.FramesToWrite = m_store.CountKept();
    CancelRequested = false;
    m_ui.setGaugeRange(0, st.FramesToWrite);
    m_ui.setGaugeValue(0);
    m_ui.pumpEvents();
    if (const Status started = startOutput(st); !started) {
        m_ui.reportError(started.error());
        st.out.error = started.error();
        return stopBeforeWriting(st);
    }

    if (m_pictures) {
        st.out.fromPreparedPictures = true;
        writePrepared(st); // every kept frame is there: none goes missing
    } else if (pairDecoded(st, reader) && st.wallPending && st.out.framesMissing > 0) {
        // The wall holds the frames that came: it is written as the last frame would have.
        m_image.assign(std::move(st.WallImage));
        st.wallPending = false;
        if (const Status written = writeFrame(st); !written && written.error() == kStoppedText)
            st.out.cancelled = true;
        else if (!written)
            st.fail(written.error());
    }
    if (!st.out.cancelled && st.bounce && !st.bestStrip && st.FramesRefused == 0)
        addWayBack(st);

    if (st.held && !st.out.cancelled && st.FramesRefused == 0)
        fitHeld(st);

    if (st.out.cancelled) {
        // Nothing more is written: an animation or wall being built is dropped. The numbered
        // files written are whole, and stay: the user is told how many and where.
        st.gif.reset();
        st.webp.reset();
        st.apng.reset();
        st.wayBack.Clear();
        st.strip.Clear();
        st.WallImage.clear();
        if (!st.oneFile)
            m_ui.reportStopped(
                StoppedFilesMessage(static_cast<int>(st.out.written.size()), st.FramesToWrite, st.OutputFolder));
    } else {
        finish(st);
    }
    st.out.FramesToWrite = st.FramesToWrite;
    st.out.FramesDone = st.FramesDone;
    st.out.FramesRefused = st.FramesRefused;
    Generating = false;
    return st.out;
}

GenerationOutcome GenerationRun::stopBeforeWriting(State& st)
{
    st.out.validationFailed = true;
    Generating = false;
    return st.out;
}

bool GenerationRun::chooseFolder(State& st, MadeFolder& madeFolder)
{
    const GenerationSettings& s = st.s;
    if (!s.toFolder) {
        const std::size_t slash = s.path.find_last_of('/');
        st.OutputFolder = slash == std::string::npos ? std::string("./") : s.path.substr(0, slash + 1);
        return true;
    }
    if (s.folderText.empty()) {
        m_ui.notice(kSelectFolderMessage);
        return false;
    }
    const Result<bool> made = MakeDestinationFolder(s.folderText);
    if (!made) {
        m_ui.notice(std::string(kPathDisabledMessage) + "\r" + made.error());
        return false;
    }
    if (*made)
        madeFolder.Take(s.folderText);
    st.OutputFolder = withTrailingSeparator(s.folderText);
    return true;
}

Status GenerationRun::startOutput(State& st)
{
    const GenerationSettings& s = st.s;
    if (std::string problem = sizeProblem(s); !problem.empty())
        return Status::failure(std::move(problem));
    if (st.format == OutputFormat::AnimatedGif)
        st.gif = std::make_unique<gif::SpooledGif>(PaletteModeFor(s.gifQuality),
                                                  s.ditherColor ? gif::DitherChoice::FloydSteinbergDither
                                                                : gif::DitherChoice::NoDither);
    else if (st.format == OutputFormat::AnimatedWebp)
        st.webp = std::make_unique<anim::WebpWriter>(anim::WebpOptions{s.webpLossless, s.still.jpegQuality}, s.loopCount);
    else if (st.format == OutputFormat::AnimatedPng)
        st.apng = std::make_unique<anim::ApngWriter>(s.loopCount);
    // Best Quality reduces the colours of the frames together once all are in; the wall is one
    // picture and is reduced as every other GIF frame.
    st.bestStrip = UsesStripPalette(s);
    st.bounce = bouncesFrames(s);
    if (s.sizeLimit && st.oneFile) {
        const WallSize wall = TvWallSize(s);
        const Status budget = s.tvWall ? CheckHeldBudget(static_cast<int>(wall.width), static_cast<int>(wall.height), 1)
                                       : CheckHeldBudget(s.picWidth, s.picHeight, st.FramesToWrite);
        if (!budget)
            return budget;
        st.held.emplace();
    }
    if (!s.tvWall)
        return {};
    const WallSize wall = TvWallSize(s);
    // A wall of large frames takes a while to make: the window is pumped on the way.
    if (!st.WallImage.resize(static_cast<int>(wall.width), static_cast<int>(wall.height), 24))
        return Status::failure("Out of memory for the TV Wall picture.");
    m_ui.pumpEvents();
    st.WallImage.fill(255);
    m_ui.pumpEvents();
    st.WallX = s.spaceInfo;
    st.WallY = s.spaceInfo;
    const int r = s.rowInfo, c = s.colInfo;
    if (st.FramesToWrite >= std::int64_t{r} * c) {
        st.FramesToWrite = static_cast<int>(std::max(0, r * c));
        m_ui.setGaugeRange(0, st.FramesToWrite);
    }
    return {};
}

bool GenerationRun::pairDecoded(State& st, video::AlignedReader& reader)
{
    // Pacing, with the extraction's pre-roll, so that frames pair with the store by position.
    const float frameStep = run::FrameStepFor(st.s.VideoFps, st.s.IPS);
    run::PacedReader paced(reader, st.s.VideoFps, frameStep);
    if (m_store.PassedSlots)
        paced.EndAfter(run::LastPassAfter(*m_store.PassedSlots, frameStep));
    std::size_t stripIndex = 0;

    // Pictures pair with the store by position, as the extraction took them. Both runs decode
    // the same pictures from the same aligned seek, so the times agree; when they do not (the
    // decoder refused a picture this time), pairing goes by time from there on, and a kept
    // frame whose picture did not come again is counted, not replaced by another.
    const std::size_t listCount = m_store.FrameList.size();
    const std::int64_t tolerance = m_source.FrameDuration() / 2;
    bool byTime = false;
    bool stopped = false; // the loop ended for another reason than the end of the video
    for (;;) {
        if (CancelRequested) {
            st.out.cancelled = true;
            break;
        }
        m_ui.pumpEvents();
        if (paced.EndOfStream())
            break;
        const run::PacedReader::Step step = paced.Next();
        if (step == run::PacedReader::Step::Skip) {
            m_ui.pumpEvents();
            continue;
        }
        if (step == run::PacedReader::Step::End)
            break;
        if (stripIndex >= listCount) {
            stopped = true;
            break;
        }
        const std::int64_t t = reader.PictureTime();
        auto timeOf = [&](std::size_t i) { return m_store.FrameList[i].PictureTime; };
        const bool timed = t != video::kNoPictureTime && timeOf(stripIndex) != video::kNoPictureTime;
        if (timed && !byTime && std::llabs(t - timeOf(stripIndex)) > tolerance) {
            byTime = true;
            paced.TakeEvery();
        }
        if (byTime && timed) {
            for (; stripIndex < listCount && timeOf(stripIndex) != video::kNoPictureTime
                   && timeOf(stripIndex) < t - tolerance;
                 ++stripIndex)
                if (m_store.FrameList[stripIndex].Kept)
                    noteMissing(st, stripIndex, "the decoder did not give it again");
            if (stripIndex >= listCount) {
                stopped = true;
                break;
            }
            if (timeOf(stripIndex) > t + tolerance)
                continue; // a picture the extraction did not take
        }
        if (!m_store.FrameList[stripIndex].Kept) {
            ++stripIndex;
            continue;
        }
        ++stripIndex;
        const int n = st.FramesDone++;
        m_ui.setGaugeValue(st.FramesDone);
        m_ui.showStage(st.bestStrip ? Stage::Reading : Stage::Writing, st.FramesDone, st.FramesToWrite);
        const Step written = processFrame(st, n);
        // A cancel during the last frame stops the run all the same.
        if (CancelRequested) {
            st.out.cancelled = true;
            break;
        }
        if (written == Step::Stop) {
            stopped = true;
            break;
        }
    }
    if (stopped || st.out.cancelled)
        return false;
    // The video ended before every kept frame came again.
    const std::string why = reader.LastError().empty() ? std::string("the video ended") : reader.LastError();
    for (; stripIndex < listCount && st.FramesDone < st.FramesToWrite; ++stripIndex)
        if (m_store.FrameList[stripIndex].Kept)
            noteMissing(st, stripIndex, why);
    return true;
}

void GenerationRun::writePrepared(State& st)
{
    for (std::size_t i = 0; i < m_store.FrameList.size(); ++i) {
        if (CancelRequested) {
            st.out.cancelled = true;
            return;
        }
        m_ui.pumpEvents();
        if (!m_store.FrameList[i].Kept)
            continue;
        st.recordIndex = i;
        const int n = st.FramesDone++;
        m_ui.setGaugeValue(st.FramesDone);
        m_ui.showStage(st.bestStrip ? Stage::Reading : Stage::Writing, st.FramesDone, st.FramesToWrite);
        const Step step = processFrame(st, n);
        m_pictures->Drop(i); // a refused frame's picture too
        if (CancelRequested) {
            st.out.cancelled = true;
            return;
        }
        if (step == Step::Stop)
            return;
    }
}

void GenerationRun::noteMissing(State& st, std::size_t index, const std::string& why)
{
    // Its number stays taken, so that the written files keep the numbers of their frames.
    const int n = st.FramesDone++;
    ++st.out.framesMissing;
    if (!st.missingReason.empty())
        return;
    std::string when;
    if (const std::int64_t t = m_store.FrameList[index].PictureTime; t != video::kNoPictureTime)
        when = " (" + video::FormatClock(t, true) + ")";
    st.missingReason = "kept frame " + std::to_string(n + 1) + " of " + std::to_string(st.FramesToWrite) + when
        + " could not be decoded again: " + why;
}

GenerationRun::Step GenerationRun::processFrame(State& st, int n)
{
    const GenerationSettings& s = st.s;
    // Naming.
    st.OutputName = st.OutputFolder + st.base;
    if (!st.oneFile)
        st.OutputName += paddedNumber(n, st.FramesToWrite);
    st.OutputName += "." + st.extension;
    LastOutputFile = st.OutputName;
    m_ui.outputNamed(LastOutputFile);

    // Overwrite question; `skip` leaves this frame out, Stop ends the loop.
    if (!YesToAll && OutputNameTaken(st.OutputName)) {
        const AskAnswer answer = m_ui.askOverwrite(overwriteQuestionFor(st.OutputName), st.OutputName);
        m_ui.pumpEvents();
        switch (answer) {
        case AskAnswer::Cancel:
            ++st.FramesRefused;
            return Step::Stop;
        case AskAnswer::No:
            ++st.FramesRefused;
            return st.oneFile ? Step::Stop : Step::Next;
        case AskAnswer::YesAll:
            YesToAll = true;
            break;
        case AskAnswer::Ok:
            if (st.oneFile)
                YesToAll = true;
            break;
        }
    }

    const Status prepared = prepareFrame(st);
    if (!prepared) {
        st.fail(prepared.error());
        return Step::Next;
    }

    if (s.tvWall) {
        if (st.WallRow > s.rowInfo)
            return Step::Stop;
        if (!placeOnWall(st))
            return Step::Next;
    }

    const Status written = writeFrame(st);
    if (!written && written.error() == kStoppedText) {
        st.out.cancelled = true; // the frame's file, or the wall's, is not left half made
        return Step::Stop;
    }
    if (!written) {
        // That frame only: the loop goes on without the end test.
        st.fail(written.error());
        return Step::Next;
    }
    if (st.FramesDone >= st.FramesToWrite)
        return Step::Stop;
    return Step::Next;
}

bool GenerationRun::placeOnWall(State& st)
{
    const GenerationSettings& s = st.s;
    DrawOnWall(st.WallImage, m_image.picture(), st.WallX, st.WallY);
    st.wallPending = true;
    st.WallX += s.picWidth + s.spaceInfo;
    if (++st.WallColumn > s.colInfo) {
        st.WallColumn = 1;
        ++st.WallRow;
        st.WallX = s.spaceInfo;
        st.WallY += s.picHeight + s.spaceInfo;
    }
    if (!(st.WallRow > s.rowInfo || st.FramesDone >= st.FramesToWrite))
        return false;
    // Written once, the wall is not drawn on again: it is handed over, not copied (a copy of a
    // wall of 1080p frames took most of a second).
    m_image.assign(std::move(st.WallImage));
    st.wallPending = false;
    return true;
}

Status GenerationRun::prepareFrame(State& st)
{
    const GenerationSettings& s = st.s;
    // A frame is made in the buffer of the one before unless that was handed on (to a strip,
    // say): a fresh buffer of a large picture costs a page fault per page.
    if (m_pictures) {
        if (Status taken = m_pictures->Take(st.recordIndex, m_spare); !taken)
            return taken;
    } else {
        // The window is pumped between the parts of a large frame's preparation.
        if (!m_source.PictureToBitmap(m_decoded))
            return Status::failure("The frame could not be read.");
        m_ui.pumpEvents();
        const Status prepared = PrepareOutputPicture(m_decoded, m_spare, m_resampler, OutputShapeOf(s));
        if (!prepared)
            return prepared;
        m_ui.pumpEvents();
    }
    m_spare = m_image.replace(std::move(m_spare));
    if (Status effected = pixel::ApplyEffect(m_image.picture(), s.effect, m_noise); !effected)
        return effected;
    m_ui.pumpEvents();
    return {};
}

Status GenerationRun::writeFrame(State& st)
{
    if (st.held)
        return holdFrame(st);
    if (!IsAnimated(st.format))
        return saveStill(st);
    if (st.bestStrip) // the strip takes the picture over: the next frame replaces it anyway
        return st.strip.Add(m_image.picture());
    if (Status added = addAnimationFrame(st, m_image.picture()); !added)
        return added;
    // The first frame is not shown again: the way back ends at the second.
    if (st.bounce && st.framesAdded > 1)
        return st.wayBack.Put(m_image.picture());
    return {};
}

Status GenerationRun::holdFrame(State& st)
{
    // The delay box is read as each animation frame reads it, when it is added.
    const std::uint16_t delay = IsAnimated(st.format) ? readDelay() : 0;
    st.held->pictures.push_back(std::exchange(m_image.picture(), Dib{}));
    st.held->delays.push_back(delay);
    return {};
}

void GenerationRun::fitHeld(State& st)
{
    HeldFrames& held = *st.held;
    if (held.pictures.empty())
        return; // no kept frame was reached: there is nothing to write
    const FitProgress progress = [this](int done, int total) {
        m_ui.setGaugeRange(0, total);
        m_ui.setGaugeValue(done);
        m_ui.showStage(Stage::Fitting, done, total);
        m_ui.pumpEvents();
        return !CancelRequested;
    };
    const Result<FitOutcome> fitted = FitUnderLimit(st.s, held, *st.s.sizeLimit, progress);
    st.held.reset();
    if (CancelRequested) {
        st.out.cancelled = true;
        return;
    }
    // Said by the closing step as what was not written.
    if (!fitted) {
        st.out.error = fitted.error();
        return;
    }
    ReplacingFileSink file(st.OutputName);
    file.write(fitted->bytes.data(), fitted->bytes.size());
    if (Status saved = file.commit(); !saved) {
        st.out.error = "the file " + st.OutputName + " could not be saved: " + saved.error();
        return;
    }
    st.out.written.push_back(st.OutputName);
    if (!fitted->message.empty()) {
        st.out.fitted = fitted->message;
        m_ui.notice(fitted->message);
    }
}

Status GenerationRun::addAnimationFrame(State& st, const Dib& picture)
{
    switch (st.format) {
    case OutputFormat::AnimatedGif: {
        Result<int> index = st.gif->AppendFrame(picture, pumpCheck());
        if (!index)
            return Status::failure(index.error());
        addLoopExtension(st, *index);
        addDelayExtension(st, *index);
        break;
    }
    case OutputFormat::AnimatedWebp:
        if (Status added = st.webp->addFrame(picture, readDelay()); !added)
            return added;
        break;
    case OutputFormat::AnimatedPng:
        if (Status added = st.apng->addFrame(picture, readDelay()); !added)
            return added;
        break;
    default: return Status::failure("Not an animation.");
    }
    ++st.framesAdded;
    return {};
}

void GenerationRun::addWayBack(State& st)
{
    // The held frames are 1 … n−1 of the n added; the bounce order's tail names n−2 … 1.
    const auto forward = static_cast<int>(st.wayBack.Count()) + 1;
    const std::vector<int> order = BounceOrder(forward);
    const int back = static_cast<int>(order.size()) - forward;
    m_ui.setGaugeRange(0, back);
    m_ui.setGaugeValue(0);
    Dib picture; // each one shown once more, its buffer used for the next read back
    for (int k = 0; k < back; ++k) {
        m_ui.pumpEvents();
        if (CancelRequested) {
            st.out.cancelled = true;
            return;
        }
        Status added = st.wayBack.Take(static_cast<std::size_t>(order[static_cast<std::size_t>(forward + k)] - 1), picture);
        if (added)
            added = addAnimationFrame(st, picture);
        if (!added && added.error() == kStoppedText) {
            st.out.cancelled = true;
            return;
        } else if (!added) {
            st.fail(added.error());
        }
        m_ui.setGaugeValue(k + 1);
        m_ui.showStage(Stage::Writing, forward + k + 1, forward + back);
    }
    st.wayBack.Clear();
}

Status GenerationRun::saveStill(State& st)
{
    const stills::StillFormat format = StillFormatFor(st.format);
    if (Status prepared = stills::ApplyStillOptions(m_image, format, st.s.still); !prepared)
        return prepared;
    // A numbered file is one frame's work, finished once begun; the wall is stopped even at
    // its last byte, since nothing of a stopped one-file output may stay.
    if (Status saved = m_image.save(st.OutputName, st.oneFile ? pumpCheck() : ProgressCheck{}); !saved)
        return saved;
    st.out.written.push_back(st.OutputName);
    return {};
}

void GenerationRun::addLoopExtension(State& st, int index)
{
    gif_parts::AddLoopBlock(st.gif->Image(), index, st.s.loopCount);
}

void GenerationRun::addDelayExtension(State& st, int index)
{
    gif_parts::AddDelayBlock(st.gif->Image(), index, readDelay());
}

std::uint16_t GenerationRun::readDelay()
{
    // Read now: a delay typed during the run applies to the frames added after it.
    const std::string text = m_ui.delayText();
    const std::uint16_t delay = gif::DelayFromText(text);
    m_ui.setDelayText(gif::ShortestDelayText(text));
    return delay;
}

void GenerationRun::finish(State& st)
{
    // The run and close buttons stay usable: the finishing can be stopped too.
    m_ui.setWindowEnabled(false);
    bool reported = false;
    if (st.FramesRefused == 0 && IsAnimated(st.format)) {
        if (Status saved = finishAnimation(st); !saved && saved.error() == kStoppedText) {
            st.out.cancelled = true; // the file is not written: its temporary is gone
        } else if (!saved) {
            const std::string message = std::string("The ") + animationName(st.format) + " file " + st.OutputName
                + " could not be saved: " + saved.error();
            m_ui.reportError(message);
            st.out.error = message;
            reported = true;
        }
    }
    st.gif.reset();
    st.webp.reset();
    st.apng.reset();
    st.wayBack.Clear();
    st.strip.Clear();
    st.WallImage.clear();
    if (st.out.cancelled) {
        m_ui.setWindowEnabled(true);
        m_ui.pumpEvents();
        return;
    }
    if (st.out.framesMissing > 0 && st.out.wroteSomething()) {
        const std::string message = std::to_string(st.out.framesMissing) + " of " + std::to_string(st.FramesToWrite)
            + " kept frames were not written; the first: " + st.missingReason + ".";
        m_ui.reportError(message);
        if (st.out.error.empty())
            st.out.error = message;
    }
    if (st.FramesRefused != st.FramesDone) {
        if (st.out.wroteSomething()) {
            if (m_ui.askClosing(kFinishedQuestion)) {
                const std::size_t slash = st.OutputName.find_last_of('/');
                m_ui.openFolder(st.OutputName.substr(0, slash + 1));
            }
        } else if (!reported) {
            // Every frame failed: the closing message would announce a success that did not happen.
            std::string reason = st.out.error;
            if (reason.empty())
                reason = st.missingReason.empty() ? std::string("no frame could be written") : st.missingReason;
            const std::string message = "Nothing was written: " + reason + (reason.back() == '.' ? "" : ".");
            m_ui.reportError(message);
            if (st.out.error.empty())
                st.out.error = message;
        }
    }
    m_ui.setWindowEnabled(true);
    m_ui.pumpEvents();
}

Status GenerationRun::finishAnimation(State& st)
{
    if (st.format == OutputFormat::AnimatedGif)
        return finishGif(st);
    // No kept frame was reached: there is nothing to save, as with a GIF.
    const int frames = st.webp ? st.webp->frameCount() : st.apng->frameCount();
    if (frames == 0)
        return {};
    if (Status saved = st.webp ? st.webp->saveToFile(st.OutputName) : st.apng->saveToFile(st.OutputName); !saved)
        return saved;
    st.out.written.push_back(st.OutputName);
    return {};
}

Status GenerationRun::finishGif(State& st)
{
    const Status stopped = Status::failure(kStoppedText);
    gif::SpooledGif& image = *st.gif;
    if (st.bestStrip) {
        const int frames = st.strip.StripFrames();
        if (frames == 0)
            return {}; // no kept frame was reached: there is nothing to save
        // "Forward and back" shows the strip's slices again on the way back.
        const std::vector<int> order = ShownOrder(frames, st.bounce);
        const auto slices = static_cast<int>(order.size());
        m_ui.setGaugeRange(0, slices - 1);
        m_ui.setGaugeValue(0);
        m_ui.pumpEvents();
        if (Status reduced = st.strip.Reduce(st.s.ditherColor, gif_parts::StripColours(st.s.optimizeFrames),
                                             stageCheck(Stage::BuildingPalette), stageCheck(Stage::ApplyingPalette),
                                             SettlingFor(st.s));
            !reduced)
            return reduced;
        m_ui.setGaugeRange(0, slices - 1);
        Dib buffer; // a slice read back from the temporary file
        for (int i = 0; i < slices; ++i) {
            m_ui.setGaugeValue(i);
            m_ui.showStage(Stage::Adding, i + 1, slices);
            m_ui.pause(10);
            if (CancelRequested)
                return stopped;
            const Dib* slice = nullptr;
            if (Status had = st.strip.Frame(order[static_cast<std::size_t>(i)], buffer, slice); !had)
                return had;
            Result<int> index = image.AppendFrame(*slice);
            if (!index)
                return Status::failure(index.error());
            addLoopExtension(st, *index);
            m_ui.pause(50);
            if (CancelRequested)
                return stopped;
            addDelayExtension(st, *index);
        }
        st.strip.Clear();
        if (st.s.optimizeFrames) {
            // The frames share one palette, so the shared table is that palette, written once.
            if (Status compacted = image.CompactFrames(gif::CompactOptions::SmallerFile(), stageCheck(Stage::Optimising)); !compacted)
                return compacted;
            if (Status shared = image.BuildSharedColorTable(stageCheck(Stage::ColourTable)); !shared)
                return shared;
        } else if (Status compacted = image.CompactFrames(gif::CompactOptions::BestQuality(), stageCheck(Stage::Optimising));
                   !compacted) {
            return compacted;
        }
    } else {
        if (image.FrameCount() == 0)
            return {};
        if (Status compacted = image.CompactFrames(gif::CompactOptions::Standard(), stageCheck(Stage::Optimising)); !compacted)
            return compacted;
        if (Status shared = image.BuildSharedColorTable(stageCheck(Stage::ColourTable)); !shared)
            return shared;
    }
    GifSaveProgress progress(m_ui);
    image.SetProgressHandler(&progress);
    const Status saved = image.SaveToFile(st.OutputName, stageCheck(Stage::Saving, false));
    image.SetProgressHandler(nullptr);
    if (!saved)
        return saved;
    st.out.written.push_back(st.OutputName);
    return {};
}

ProgressCheck GenerationRun::pumpCheck()
{
    return [this](int, int) {
        m_ui.pumpEvents();
        return CancelRequested;
    };
}

ProgressCheck GenerationRun::stageCheck(Stage stage, bool movesGauge)
{
    return [this, stage, movesGauge](int done, int total) {
        if (movesGauge) {
            m_ui.setGaugeRange(0, total);
            m_ui.setGaugeValue(done);
        }
        // A stage that counts frames shows the one it is at.
        m_ui.showStage(stage, std::min(done + 1, total), total);
        m_ui.pumpEvents();
        return CancelRequested;
    };
}

} // namespace fw::run
