#pragma once

#include "core/base/result.h"
#include "core/run/generation_settings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <vector>

namespace fw::video {
class FrameSource;
}

// How large an output will be, measured before it is written: a few short runs of frames spread
// over the kept range are made ready and encoded by the output's own writers, and the run's
// bytes are scaled up to the whole range. An output of few frames is encoded whole.
namespace fw::run {

class FrameStore;

// A kept frame of the strip: its record in the frame store and the time of its picture.
struct KeptFrame {
    std::size_t record = 0;
    std::int64_t time = 0; // video::kNoPictureTime when the decoder gave none
};

// What an estimate reads, copied from the windows so that it can go on while they change.
struct SizeEstimateRequest {
    GenerationSettings settings;
    std::vector<KeptFrame> kept;
    std::uint16_t delay = 10; // hundredths of a second, each frame of an animation
    std::optional<std::int64_t> passedSlots; // the store's PassedSlots
};
SizeEstimateRequest MakeEstimateRequest(const GenerationSettings& settings, const FrameStore& store,
                                        std::uint16_t delay);

// True once the work is no longer wanted.
using StopRequested = std::function<bool()>;

// The message of an estimate that was stopped.
inline constexpr const char* kEstimateStoppedText = "The estimate was stopped.";

// The bytes a run with the request's settings would write: the animation or TV Wall file, or
// the numbered files together. Decodes what it samples from `source`, finding each picture by
// its time (by its place in the segment when the times are unknown).
Result<std::uint64_t> EstimateOutputBytes(video::FrameSource& source, const SizeEstimateRequest& request,
                                          const StopRequested& stop = {});

// Runs of frames an estimate encodes: `runs` runs of `length` consecutive frames spread evenly
// over `count` frames, the first at the start and the last at the end; one run of every frame
// when they are not more than the runs would hold.
struct SampleRun {
    std::size_t first = 0;
    std::size_t length = 0;
};
inline constexpr std::size_t kSampleRuns = 4;
inline constexpr std::size_t kSampleRunLength = 8;
std::vector<SampleRun> SampleRuns(std::size_t count, std::size_t runs = kSampleRuns,
                                  std::size_t length = kSampleRunLength);
// The runs of a "Smaller file" GIF: each of kSettledWarmUp frames that set the screen up, then
// kSettledRunLength frames measured.
inline constexpr std::size_t kSettledRuns = 12;
inline constexpr std::size_t kSettledWarmUp = 4;
inline constexpr std::size_t kSettledRunLength = 4;

// One run encoded as an animation of its own, and its first frame alone.
struct RunBytes {
    std::uint64_t run = 0;
    std::uint64_t first = 0;
    std::size_t frames = 0;
};
// Frames an animation of `count` pictures shows: with "Forward and back", forward and then
// back to the second.
std::size_t ShownFrameCount(const GenerationSettings& settings, std::size_t count);

// An animation of `count` frames from its runs: what a first frame costs, once (the file's
// header and tables come with it), then each further frame at the runs' mean cost of a frame
// after their first. A run of every frame is the answer itself.
std::uint64_t ScaleRunsUp(std::span<const RunBytes> runs, std::size_t count);

} // namespace fw::run
