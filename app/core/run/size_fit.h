#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/run/generation_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Fitting a one-file output (an animation, a TV Wall) under a size limit: the file is made from
// the frames the run held back, unchanged when it fits, otherwise with the change a viewer
// notices least among those that fit. Nothing is ever handed back over the limit.
namespace fw::run {

// What a one-file output with a size limit holds back until its frames are all in: the
// pictures ready for the writer (scaled, with the effect) and the delay of each, in hundredths.
struct HeldFrames {
    std::vector<Dib> pictures;
    std::vector<std::uint16_t> delays;
};

// Memory the held pictures may take: the fit's own encodes make copies of about as much again.
inline constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{1} << 30;
// Fails, saying what to change, when `frames` pictures of width x height at 24 bits would pass
// kMaxHeldBytes. Computed before anything is held.
Status CheckHeldBudget(int width, int height, std::int64_t frames);

// How a fitted file differs from the settings.
struct FitChange {
    int scalePercent = 100; // the pictures' size, in percent of the output size
    int keepNumerator = 1;  // the share of the frames kept, with their delays added up
    int keepDenominator = 1;
    int tolerance = 0;      // the GIF frame optimiser's tolerance; 0: as the settings ask
    bool unchanged() const { return scalePercent == 100 && keepNumerator == keepDenominator && tolerance == 0; }
    friend bool operator==(const FitChange&, const FitChange&) = default;
};

struct FitOutcome {
    std::vector<std::uint8_t> bytes; // the whole file, at most the limit
    FitChange change;
    // "Fitted under 8 MB: 80 % size, 5 images per second"; empty when nothing changed.
    std::string message;
};

// Told after each file or sample encoded, with the steps done of about `total`; false stops
// the fit.
using FitProgress = std::function<bool(int done, int total)>;

inline constexpr const char* kFitStoppedText = "The fit under the size limit was stopped.";

// Makes the file of `settings` (an animation or a TV Wall) from `frames`, at most `limit`
// bytes. When the unchanged file is larger, it steps from the unchanged output one lever at a
// time: a larger tolerance of "Smaller file" (an animated GIF), fewer images per second with the
// delays of the frames left out added to the ones before (an animation), a smaller size in
// steps of 10 % (any). Each step is measured with the steps taken before it, on runs of frames
// spread over the output: its bytes, and its SSIM against the unchanged frames. The step that
// fits and loses least is taken, else the one that loses least for the bytes it saves; a file
// predicted to fit is encoded whole, and while it is over the limit the prediction is corrected
// by what it missed and the walk goes on. Fails, saying what the smallest choice still takes,
// when even that is over the limit.
Result<FitOutcome> FitUnderLimit(const GenerationSettings& settings, const HeldFrames& frames, std::uint64_t limit,
                                 const FitProgress& progress = {});

// "Fitted under 8 MB: 80 % size, 5 images per second" for a change from `settings`.
std::string FittedMessage(const GenerationSettings& settings, const FitChange& change, std::uint64_t limit);

} // namespace fw::run
