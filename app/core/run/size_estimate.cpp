#include "core/run/size_estimate.h"

#include "core/pixel/image_effects.h"
#include "core/pixel/noise_source.h"
#include "core/run/frame_store.h"
#include "core/run/generation_run.h"
#include "core/run/output_encoding.h"
#include "core/run/pacing.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <algorithm>
#include <cmath>

namespace fw::run {

namespace {

// Numbered stills sampled for their mean size.
constexpr std::size_t kSampledStills = 8;
// The noise of the Noise effect in an estimate: any seed measures the same.
constexpr std::uint32_t kEstimateNoiseSeed = 20261215;

Status stopped()
{
    return Status::failure(kEstimateStoppedText);
}

// An empty function counts as "go on", which is what the default argument of EstimateOutputBytes
// relies on.
bool isStopped(const StopRequested& stop)
{
    return stop && stop();
}

// Decodes and makes ready (24 bits, output size, effect) the pictures of the kept frames at
// `positions` (ascending places in request.kept). A picture the decoder does not give again is
// left empty.
class SampleReader {
public:
    // Source, request and stop are held by reference, so they must outlive the reader.
    SampleReader(video::FrameSource& source, const SizeEstimateRequest& request, const StopRequested& stop)
        : m_source(source), m_request(request), m_stop(stop), m_noise(kEstimateNoiseSeed)
    {
    }

    // The result has one slot for each position, in the same order, so a caller can match pictures
    // to frames even when some are empty. One wanted frame without a time sends the whole set
    // through byPlace.
    Result<std::vector<Dib>> read(std::span<const std::size_t> positions)
    {
        std::vector<Dib> pictures(positions.size());
        const bool timed = std::all_of(positions.begin(), positions.end(), [&](std::size_t p) {
            return m_request.kept[p].time != video::kNoPictureTime;
        });
        const Status read = timed ? byTime(positions, pictures) : byPlace(positions, pictures);
        if (!read)
            return Result<std::vector<Dib>>::failure(read.error());
        return pictures;
    }

private:
    // One seek for each stretch of consecutive kept frames, then the pictures by their times.
    Status byTime(std::span<const std::size_t> positions, std::vector<Dib>& pictures)
    {
        video::AlignedReader reader(m_source);
        reader.SetOutputBits(32);
        // Half a frame either way, so that neighbouring frames are not confused: with a duration
        // of 40, a kept time of 1000 accepts pictures from 980 to 1020. The floor of 1 keeps a
        // window open when the duration is 0 or 1.
        const std::int64_t tolerance = std::max<std::int64_t>(m_source.FrameDuration() / 2, 1);
        std::size_t i = 0;
        while (i < positions.size()) {
            // Positions 3, 4, 5, 9 make two stretches, 3 to 5 and 9 alone, hence two seeks.
            std::size_t end = i + 1;
            while (end < positions.size() && positions[end] == positions[end - 1] + 1)
                ++end;
            const std::int64_t first = m_request.kept[positions[i]].time;
            // Aims one tolerance early, so that a picture slightly ahead of its recorded time is
            // not passed over. The callback answers true to go on, the reverse of m_stop.
            if (!reader.SeekTo(std::max<std::int64_t>(first - tolerance, 0), [&] { return !isStopped(m_stop); }))
                return stopped();
            std::size_t next = i;
            while (next < end) {
                if (isStopped(m_stop))
                    return stopped();
                if (!reader.DecodeNext())
                    break; // the rest of the stretch stays empty
                const std::int64_t t = reader.PictureTime();
                while (next < end && m_request.kept[positions[next]].time < t - tolerance)
                    ++next; // a picture that did not come again
                // A picture that is still earlier than the wanted window matches neither test and
                // is dropped; the loop then decodes the next one with `next` unchanged.
                if (next < end && m_request.kept[positions[next]].time <= t + tolerance) {
                    if (Status made = take(reader, pictures[next]); !made)
                        return made;
                    ++next;
                }
            }
            // Moves on even when the stretch was cut short, so the following stretch still gets a
            // seek of its own.
            i = end;
        }
        return {};
    }

    // The run's own pass: from the segment's seek, every taken picture is the next record.
    Status byPlace(std::span<const std::size_t> positions, std::vector<Dib>& pictures)
    {
        const GenerationSettings& s = m_request.settings;
        video::AlignedReader reader(m_source);
        reader.SetOutputBits(32);
        if (!reader.SeekTo(SeekStartFor(s.SegmentStart), [&] { return !isStopped(m_stop); }))
            return stopped();
        const float frameStep = FrameStepFor(s.VideoFps, s.IPS);
        PacedReader paced(reader, s.VideoFps, frameStep);
        if (m_request.passedSlots)
            paced.EndAfter(LastPassAfter(*m_request.passedSlots, frameStep));
        std::size_t record = 0;
        std::size_t next = 0;
        while (next < positions.size()) {
            if (isStopped(m_stop))
                return stopped();
            const PacedReader::Step step = paced.Next();
            if (step == PacedReader::Step::End)
                break;
            if (step == PacedReader::Step::Skip)
                continue;
            if (record++ != m_request.kept[positions[next]].record)
                continue;
            if (Status made = take(reader, pictures[next]); !made)
                return made;
            ++next;
        }
        return {};
    }

    Status take(video::AlignedReader& reader, Dib& picture)
    {
        Dib decoded;
        if (!reader.PictureToBitmap(decoded))
            return {}; // left empty, as a picture that did not come
        if (Status prepared = PrepareOutputPicture(decoded, picture, m_resampler,
                                                   OutputShapeOf(m_request.settings));
            !prepared)
            return prepared;
        return pixel::ApplyEffect(picture, m_request.settings.effect, m_noise);
    }

    video::FrameSource& m_source;
    const SizeEstimateRequest& m_request;
    const StopRequested& m_stop;
    pixel::NoiseSource m_noise;
    pixel::OutputResampler m_resampler;
};

// The TV Wall as the run composes it: white, the cells row by row, `space` pixels apart.
Result<Dib> composeWall(const GenerationSettings& s, std::span<const Dib> cells)
{
    const WallSize size = TvWallSize(s);
    Dib wall;
    // The sizes are checked in their wider type before the casts, since a wall of many cells can
    // exceed what an int holds.
    if (size.width > INT32_MAX || size.height > INT32_MAX
        || !wall.resize(static_cast<int>(size.width), static_cast<int>(size.height), 24))
        return Result<Dib>::failure("The TV Wall is too large to estimate.");
    wall.fill(255);
    // At least one column, as the loop divides by this number.
    const auto columns = static_cast<std::size_t>(std::max(s.colInfo, 1));
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // With 5 columns, pictures of 100 x 80 and a space of 8, cell 7 is column 2 of row 1: left
        // is 8 + 2 x 108 = 224 and top is 8 + 1 x 88 = 96.
        const std::int64_t left = s.spaceInfo + static_cast<std::int64_t>(k % columns) * (s.picWidth + s.spaceInfo);
        const std::int64_t top = s.spaceInfo + static_cast<std::int64_t>(k / columns) * (s.picHeight + s.spaceInfo);
        DrawOnWall(wall, cells[k], static_cast<int>(left), static_cast<int>(top));
    }
    return wall;
}

Result<std::uint64_t> encodedBytes(const GenerationSettings& s, std::span<const Dib> pictures,
                                   std::span<const std::uint16_t> delays)
{
    CountingSink sink;
    if (Status encoded = EncodeOutputFile(s, pictures, delays, sink); !encoded)
        return Result<std::uint64_t>::failure(encoded.error());
    return sink.written();
}

// Closes the gaps, after which an index no longer tells which position a picture came from. The
// wall must not use it, as its cells would shift.
std::vector<Dib> withoutEmpty(std::vector<Dib> pictures)
{
    std::erase_if(pictures, [](const Dib& d) { return d.isEmpty(); });
    return pictures;
}

constexpr const char* kNothingDecoded = "No frame could be decoded for the estimate.";

} // namespace

SizeEstimateRequest MakeEstimateRequest(const GenerationSettings& settings, const FrameStore& store,
                                        std::uint16_t delay)
{
    SizeEstimateRequest request{settings, {}, delay, store.PassedSlots};
    for (std::size_t i = 0; i < store.FrameList.size(); ++i)
        if (store.FrameList[i].Kept)
            request.kept.push_back({i, store.FrameList[i].PictureTime});
    return request;
}

std::vector<SampleRun> SampleRuns(std::size_t count, std::size_t runs, std::size_t length)
{
    if (count == 0)
        return {};
    // Also keeps the division by runs - 1 below from meeting zero.
    if (runs <= 1 || length == 0 || count <= runs * length)
        return {{0, count}};
    std::vector<SampleRun> out;
    for (std::size_t r = 0; r < runs; ++r) {
        // For 100 frames and 4 runs of 8 the starts are r x 92 / 3, rounded: 0, 31, 61 and 92, the
        // last run ending at frame 99. Since count exceeds runs x length here, the starts lie at
        // least `length` apart and runs do not overlap.
        const std::size_t first = static_cast<std::size_t>(
            std::llround(static_cast<double>(r) * static_cast<double>(count - length) / static_cast<double>(runs - 1)));
        out.push_back({first, length});
    }
    return out;
}

// Neither end is shown twice: 5 pictures play as 1 2 3 4 5 4 3 2, which is 8. Two pictures have
// nothing between the ends to go back through, so they stay 2.
std::size_t ShownFrameCount(const GenerationSettings& settings, std::size_t count)
{
    return settings.bounce && !settings.tvWall && count > 2 ? 2 * count - 2 : count;
}

// Two runs of 8 frames, each 4500 bytes with a first frame of 1000, give 7000 / 14 = 500 for a
// further frame; 100 frames then come to 1000 + 99 x 500 = 50500.
std::uint64_t ScaleRunsUp(std::span<const RunBytes> runs, std::size_t count)
{
    if (runs.empty() || count == 0)
        return 0;
    if (runs.size() == 1 && runs.front().frames == count)
        return runs.front().run;
    double first = 0, after = 0, afterFrames = 0;
    for (const RunBytes& r : runs) {
        first += static_cast<double>(r.first);
        // Converted before subtracting: a run smaller than its first frame alone would wrap around
        // in unsigned arithmetic.
        after += static_cast<double>(r.run) - static_cast<double>(r.first);
        afterFrames += static_cast<double>(r.frames) - 1;
    }
    first /= static_cast<double>(runs.size());
    // When the runs hold single frames there is no later frame to measure, so each frame is
    // charged as a first one. The floor at 0 stops a negative mean from shrinking the estimate as
    // count grows.
    const double perFrame = afterFrames > 0 ? std::max(after / afterFrames, 0.0) : first;
    return static_cast<std::uint64_t>(std::llround(first + perFrame * static_cast<double>(count - 1)));
}

Result<std::uint64_t> EstimateOutputBytes(video::FrameSource& source, const SizeEstimateRequest& request,
                                          const StopRequested& stop)
{
    using Bytes = Result<std::uint64_t>;
    // The runs are measured as they are shown forward; the way back is counted in scaling.
    GenerationSettings s = request.settings;
    s.bounce = false;
    const std::size_t count = request.kept.size();
    if (count == 0)
        return std::uint64_t{0};
    SampleReader reader(source, request, stop);

    if (s.tvWall) {
        // The one picture, of the frames the wall takes.
        const std::size_t cells =
            std::min<std::size_t>(count, static_cast<std::size_t>(std::max(s.rowInfo, 0)) *
                                             static_cast<std::size_t>(std::max(s.colInfo, 0)));
        std::vector<std::size_t> positions(cells);
        for (std::size_t i = 0; i < cells; ++i)
            positions[i] = i;
        Result<std::vector<Dib>> pictures = reader.read(positions);
        if (!pictures)
            return Bytes::failure(pictures.error());
        // A cell whose picture did not come stays white, as the run leaves it.
        Result<Dib> wall = composeWall(s, *pictures);
        if (!wall)
            return Bytes::failure(wall.error());
        const std::uint16_t delay = request.delay;
        return encodedBytes(s, std::span<const Dib>(&*wall, 1), std::span<const std::uint16_t>(&delay, 1));
    }

    if (!IsAnimated(s.format)) {
        // The numbered files: the mean of a few spread over the range, times their number.
        const std::size_t sampled = std::min(count, kSampledStills);
        std::vector<std::size_t> positions(sampled);
        for (std::size_t i = 0; i < sampled; ++i)
            positions[i] = sampled == 1 ? 0 : static_cast<std::size_t>(std::llround(
                static_cast<double>(i) * static_cast<double>(count - 1) / static_cast<double>(sampled - 1)));
        Result<std::vector<Dib>> read = reader.read(positions);
        if (!read)
            return Bytes::failure(read.error());
        const std::vector<Dib> pictures = withoutEmpty(std::move(*read));
        if (pictures.empty())
            return Bytes::failure(kNothingDecoded);
        std::uint64_t sum = 0;
        for (const Dib& picture : pictures) {
            if (isStopped(stop))
                return Bytes::failure(kEstimateStoppedText);
            const Bytes one = encodedBytes(s, std::span<const Dib>(&picture, 1), {});
            if (!one)
                return one;
            sum += *one;
        }
        return static_cast<std::uint64_t>(
            std::llround(static_cast<double>(sum) * static_cast<double>(count) / static_cast<double>(pictures.size())));
    }

    // The runs are read first and reduced together, so that Best Quality's one palette is
    // drawn from frames spread over the whole range, as the file's is.
    // "Smaller file" keeps what the screen shows until it strays too far from the picture, so the
    // first frames over a fresh screen cost less than the file's, and where the picture stands
    // still the cost lies where something moves: more runs, each led in by frames that only set
    // the screen up.
    const bool settled = SettlingFor(s).has_value();
    const std::size_t warmUp = settled ? kSettledWarmUp : 0;
    const std::vector<SampleRun> runs = settled ? SampleRuns(count, kSettledRuns, kSettledWarmUp + kSettledRunLength)
                                                : SampleRuns(count);
    std::vector<Dib> pictures;
    std::vector<std::size_t> runLengths;
    std::vector<std::size_t> runStarts;
    for (const SampleRun& run : runs) {
        if (!pictures.empty())
            runStarts.push_back(pictures.size());
        std::vector<std::size_t> positions(run.length);
        for (std::size_t i = 0; i < run.length; ++i)
            positions[i] = run.first + i;
        Result<std::vector<Dib>> read = reader.read(positions);
        if (!read)
            return Bytes::failure(read.error());
        std::vector<Dib> got = withoutEmpty(std::move(*read));
        runLengths.push_back(got.size());
        for (Dib& picture : got)
            pictures.push_back(std::move(picture));
    }
    if (isStopped(stop))
        return Bytes::failure(kEstimateStoppedText);
    if (Status reduced = ReduceTogether(s, {}, pictures, std::move(runStarts)); !reduced)
        return Bytes::failure(reduced.error());
    std::vector<RunBytes> measured;
    std::size_t at = 0;
    for (const std::size_t length : runLengths) {
        const std::span<const Dib> run(pictures.data() + at, length);
        at += length;
        if (length == 0)
            continue;
        if (isStopped(stop))
            return Bytes::failure(kEstimateStoppedText);
        const std::vector<std::uint16_t> delays(length, request.delay);
        const Bytes whole = encodedBytes(s, run, delays);
        if (!whole)
            return whole;
        RunBytes bytes{*whole, *whole, length};
        if (runs.size() > 1 || length < count) {
            const Bytes first = encodedBytes(s, run.first(1), {delays.data(), 1});
            if (!first)
                return first;
            bytes.first = *first;
            if (warmUp > 0 && length > warmUp + 1) {
                // The frames after the lead-in, counted as if they followed the first.
                const Bytes lead = encodedBytes(s, run.first(warmUp), {delays.data(), warmUp});
                if (!lead)
                    return lead;
                bytes.run = *first + (*whole - std::min(*lead, *whole));
                bytes.frames = length - warmUp + 1;
            }
        }
        measured.push_back(bytes);
    }
    if (measured.empty())
        return Bytes::failure(kNothingDecoded);
    return ScaleRunsUp(measured, ShownFrameCount(request.settings, count));
}

} // namespace fw::run
