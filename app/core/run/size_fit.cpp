#include "core/run/size_fit.h"

#include "core/gif/gif_image.h"
#include "core/pixel/output_resampler.h"
#include "core/pixel/ssim.h"
#include "core/run/output_encoding.h"
#include "core/run/pacing.h"
#include "core/run/size_estimate.h"
#include "core/run/size_text.h"
#include "core/video/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace fw::run {

namespace {

struct Fraction {
    int num;
    int den;
};

// The steps of each lever, gentlest first. Tolerances go past what "Smaller file" uses on its
// own (3) up to where the grain of camera pictures freezes; the share of frames kept stops at a
// tenth, the size at a tenth of each side.
constexpr int kToleranceSteps[] = {gif::kSmallerFileTolerance, 6, 10, 16, 24};
constexpr Fraction kKeepSteps[] = {{3, 4}, {2, 3}, {1, 2}, {2, 5}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 8}, {1, 10}};
constexpr int kScaleSteps[] = {90, 80, 70, 60, 50, 40, 30, 20, 10};

// A prediction aims this far below the limit, for what sampling misses.
constexpr double kAim = 0.97;
// Files encoded whole before the smallest choice is tried.
constexpr int kMaxAttempts = 8;
// Unchanged frames compared with each shown picture, at most.
constexpr std::size_t kComparedPerFrame = 3;
// Frames compared when a tolerance is played through the whole output, about.
constexpr std::size_t kStaleComparisons = 48;
// Progress steps a fit is said to take.
constexpr int kNominalSteps = 24;

// Output frame j shows original kept[j] until original kept[j + 1] is due.
std::vector<std::size_t> keptOriginals(std::size_t count, int num, int den)
{
    std::vector<std::size_t> kept;
    const auto n = static_cast<std::size_t>(num), d = static_cast<std::size_t>(den);
    for (std::size_t j = 0;; ++j) {
        const std::size_t i = (2 * j * d + n) / (2 * n); // j x den / num, halves up
        if (i >= count)
            break;
        kept.push_back(i);
    }
    return kept;
}

int scaledSide(int side, int percent)
{
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(side) * percent / 100.0)));
}

// Images per second of video the output shows: the pacing's, times the share kept.
double imagesPerSecond(const GenerationSettings& s, const FitChange& c)
{
    const double fps = static_cast<double>(s.VideoFps.perSecond());
    const double taken = fps > 0 ? fps / static_cast<double>(FrameStepFor(s.VideoFps, s.IPS)) : s.IPS;
    return taken * c.keepNumerator / c.keepDenominator;
}

// What was changed, in the order the user meets the settings: size, rate, tolerance.
std::string changeText(const GenerationSettings& s, const FitChange& c, const char* join)
{
    std::vector<std::string> parts;
    if (c.scalePercent != 100)
        parts.push_back(std::to_string(c.scalePercent) + " % size");
    if (c.keepNumerator != c.keepDenominator) {
        const std::string rate = video::FormatHundredths(imagesPerSecond(s, c));
        parts.push_back(rate + (rate == "1" ? " image per second" : " images per second"));
    }
    if (c.tolerance > 0)
        parts.push_back(std::string(s.gifQuality == GifQuality::BestQuality ? "Smaller file with tolerance "
                                                                             : "frame tolerance ")
                        + std::to_string(c.tolerance));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += i + 1 == parts.size() ? join : ", ";
        text += parts[i];
    }
    return text;
}

struct Sample {
    double bytes = 0;
    double ssim = 1;
};

// One lever: its steps, gentlest first, as changes.
struct Lever {
    std::vector<FitChange> steps;
};

class Fitter {
public:
    Fitter(const GenerationSettings& s, const HeldFrames& frames, std::uint64_t limit, const FitProgress& progress)
        : m_s(s), m_sampled(s), m_frames(frames), m_limit(limit), m_progress(progress)
    {
        // The runs are measured as they are shown forward; the way back is counted in scaling.
        m_sampled.bounce = false;
        m_width = frames.pictures.front().width();
        m_height = frames.pictures.front().height();
    }

    Result<FitOutcome> run()
    {
        using Out = Result<FitOutcome>;
        FitChange unchanged;
        Result<std::vector<std::uint8_t>> whole = encodeWhole(unchanged);
        if (!whole)
            return Out::failure(whole.error());
        if (whole->size() <= m_limit)
            return FitOutcome{std::move(*whole), unchanged, {}};
        const double unchangedBytes = static_cast<double>(whole->size());
        whole->clear();

        buildLevers();
        m_measureLoss = m_levers.size() > 1;
        // One lever measured on every frame predicts exactly: no room is kept.
        const std::size_t count = m_frames.pictures.size();
        const bool exact = m_levers.size() == 1 && count <= kSampleRuns * kSampleRunLength
            && ShownFrameCount(m_s, count) == count;
        const double aim = static_cast<double>(m_limit) * (exact ? 1.0 : kAim);

        // From the unchanged output, one step of one lever at a time, each measured with the
        // steps taken before: the step that fits and loses least, or else the one that loses
        // least for the bytes it saves.
        std::vector<std::size_t> at(m_levers.size(), 0);
        Result<Sample> here = sample(combine(at));
        if (!here)
            return Out::failure(here.error());
        Sample current = *here;
        // Sampled bytes against the file's: corrected by every file encoded whole.
        double correction = unchangedBytes / std::max(current.bytes, 1.0);
        std::optional<std::pair<FitChange, std::uint64_t>> last; // the file last encoded whole
        for (int attempts = 0;;) {
            struct Candidate {
                std::size_t lever;
                Sample measured;
            };
            std::vector<Candidate> candidates;
            for (std::size_t k = 0; k < m_levers.size(); ++k) {
                if (at[k] >= m_levers[k].steps.size())
                    continue;
                std::vector<std::size_t> next = at;
                ++next[k];
                Result<Sample> measured = sample(combine(next));
                if (!measured)
                    return Out::failure(measured.error());
                candidates.push_back({k, *measured});
            }
            if (candidates.empty())
                break; // every lever at its last step: the smallest choice
            const Candidate* chosen = nullptr;
            bool fits = false;
            for (const Candidate& c : candidates)
                if (c.measured.bytes * correction <= aim
                    && (!chosen || c.measured.ssim > chosen->measured.ssim
                        || (c.measured.ssim == chosen->measured.ssim && c.measured.bytes > chosen->measured.bytes)))
                    chosen = &c;
            fits = chosen != nullptr;
            if (!fits) {
                double best = std::numeric_limits<double>::infinity();
                for (const Candidate& c : candidates) {
                    const double saved = std::log(current.bytes / std::max(c.measured.bytes, 1.0));
                    const double cost = saved > 0 ? (current.ssim - c.measured.ssim) / saved
                                                  : std::numeric_limits<double>::max() - c.measured.bytes;
                    if (!chosen || cost < best) {
                        chosen = &c;
                        best = cost;
                    }
                }
            }
            ++at[chosen->lever];
            current = chosen->measured;
            if (!fits)
                continue;
            // Predicted to fit: the whole file decides.
            Result<FitOutcome> made = attemptWhole(combine(at), last);
            if (!made || !made->bytes.empty())
                return made;
            correction = static_cast<double>(last->second) / std::max(current.bytes, 1.0);
            if (++attempts >= kMaxAttempts)
                break;
        }
        // The smallest choice reached, or the attempts spent: the last step taken, whole.
        const FitChange least = combine(at);
        if (!last || !(last->first == least)) {
            Result<FitOutcome> made = attemptWhole(least, last);
            if (!made || !made->bytes.empty())
                return made;
        }
        const std::string change = changeText(m_s, least, " and ");
        return Out::failure("even at " + (change.empty() ? std::string("the output's own settings") : change)
                            + " the file would take " + ApproximateSizeText(last->second)
                            + ", more than the limit of " + SizeLimitText(m_limit));
    }

private:
    bool animation() const
    {
        return IsAnimated(m_s.format) && !m_s.tvWall && m_frames.pictures.size() >= 2;
    }

    void buildLevers()
    {
        const std::size_t count = m_frames.pictures.size();
        if (animation() && m_s.format == OutputFormat::AnimatedGif) {
            Lever tolerance;
            const int current = m_s.gifQuality == GifQuality::BestQuality && m_s.optimizeFrames
                ? gif::kSmallerFileTolerance
                : 0;
            for (int t : kToleranceSteps)
                if (t > current)
                    tolerance.steps.push_back(FitChange{100, 1, 1, t});
            if (!tolerance.steps.empty())
                m_levers.push_back(std::move(tolerance));
        }
        if (animation()) {
            Lever keep;
            std::size_t last = count;
            for (const Fraction& f : kKeepSteps) {
                const std::size_t kept = keptOriginals(count, f.num, f.den).size();
                if (kept < last && kept >= 1) {
                    keep.steps.push_back(FitChange{100, f.num, f.den, 0});
                    last = kept;
                }
            }
            if (!keep.steps.empty())
                m_levers.push_back(std::move(keep));
        }
        Lever scale;
        int lastW = m_width, lastH = m_height;
        for (int p : kScaleSteps) {
            const int w = scaledSide(m_width, p), h = scaledSide(m_height, p);
            if (w != lastW || h != lastH) {
                scale.steps.push_back(FitChange{p, 1, 1, 0});
                lastW = w;
                lastH = h;
            }
        }
        if (!scale.steps.empty())
            m_levers.push_back(std::move(scale));
    }

    FitChange combine(const std::vector<std::size_t>& at) const
    {
        FitChange c;
        for (std::size_t k = 0; k < m_levers.size(); ++k) {
            if (at[k] == 0)
                continue;
            const FitChange& step = m_levers[k].steps[at[k] - 1];
            if (step.scalePercent != 100)
                c.scalePercent = step.scalePercent;
            if (step.keepNumerator != step.keepDenominator) {
                c.keepNumerator = step.keepNumerator;
                c.keepDenominator = step.keepDenominator;
            }
            if (step.tolerance > 0)
                c.tolerance = step.tolerance;
        }
        return c;
    }

    // Encodes the change whole: a fitting file comes back in the outcome, one over the limit
    // leaves the outcome empty; `last` is the change and the size of the file encoded.
    Result<FitOutcome> attemptWhole(const FitChange& c, std::optional<std::pair<FitChange, std::uint64_t>>& last)
    {
        Result<std::vector<std::uint8_t>> whole = encodeWhole(c);
        if (!whole)
            return Result<FitOutcome>::failure(whole.error());
        last = std::pair{c, static_cast<std::uint64_t>(whole->size())};
        if (whole->size() <= m_limit)
            return FitOutcome{std::move(*whole), c, FittedMessage(m_s, c, m_limit)};
        return FitOutcome{};
    }

    Status step()
    {
        ++m_done;
        if (m_progress && !m_progress(std::min(m_done, kNominalSteps - 1), kNominalSteps))
            return Status::failure(kFitStoppedText);
        return {};
    }

    Status scaleInto(const Dib& picture, Dib& out, int percent)
    {
        if (percent == 100) {
            out = picture;
            return {};
        }
        return m_resampler.ResampleInto(picture, out, scaledSide(picture.width(), percent),
                                        scaledSide(picture.height(), percent), m_s.interpolation);
    }

    std::vector<std::uint16_t> keptDelays(const std::vector<std::size_t>& kept) const
    {
        const std::size_t count = m_frames.pictures.size();
        std::vector<std::uint16_t> delays(kept.size());
        for (std::size_t j = 0; j < kept.size(); ++j) {
            const std::size_t end = j + 1 < kept.size() ? kept[j + 1] : count;
            std::uint32_t sum = 0;
            for (std::size_t i = kept[j]; i < end; ++i)
                sum += i < m_frames.delays.size() ? m_frames.delays[i] : 0;
            delays[j] = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
        }
        return delays;
    }

    Result<std::vector<std::uint8_t>> encodeWhole(const FitChange& c)
    {
        using Bytes = Result<std::vector<std::uint8_t>>;
        const std::vector<std::size_t> kept = keptOriginals(m_frames.pictures.size(), c.keepNumerator, c.keepDenominator);
        const std::vector<std::uint16_t> delays = keptDelays(kept);
        MemorySink sink;
        Status encoded;
        if (c.scalePercent == 100 && kept.size() == m_frames.pictures.size()) {
            encoded = EncodeOutputFile(m_s, m_frames.pictures, delays, sink, {c.tolerance});
        } else {
            std::vector<Dib> pictures(kept.size());
            for (std::size_t j = 0; j < kept.size(); ++j)
                if (Status scaled = scaleInto(m_frames.pictures[kept[j]], pictures[j], c.scalePercent); !scaled)
                    return Bytes::failure(scaled.error());
            encoded = EncodeOutputFile(m_s, pictures, delays, sink, {c.tolerance});
        }
        if (!encoded)
            return Bytes::failure(encoded.error());
        if (Status stepped = step(); !stepped)
            return Bytes::failure(stepped.error());
        return sink.take();
    }

    // The change measured on runs spread over the output: its predicted bytes, and the mean
    // SSIM of what a viewer sees against the unchanged frames it stands for.
    Result<Sample> sample(const FitChange& c)
    {
        const std::size_t count = m_frames.pictures.size();
        const std::vector<std::size_t> kept = keptOriginals(count, c.keepNumerator, c.keepDenominator);
        const std::vector<std::uint16_t> delays = keptDelays(kept);
        const std::vector<SampleRun> runs = SampleRuns(kept.size());
        // Every run's pictures first, reduced together as the whole file's frames would be. The
        // tolerance steps share their pictures: only the frame optimiser differs between them.
        const Prepared key{c.scalePercent, c.keepNumerator, c.keepDenominator, c.tolerance > 0};
        if (!(m_prepared == key)) {
            m_pictures.clear();
            m_pictures.reserve(runs.size() * kSampleRunLength);
            for (const SampleRun& run : runs)
                for (std::size_t j = 0; j < run.length; ++j) {
                    m_pictures.emplace_back();
                    if (Status scaled =
                            scaleInto(m_frames.pictures[kept[run.first + j]], m_pictures.back(), c.scalePercent);
                        !scaled)
                        return Result<Sample>::failure(scaled.error());
                }
            m_prepared = {};
            if (m_measureLoss) {
                const Result<double> seen = framesLikeness(c, kept, runs);
                if (!seen)
                    return Result<Sample>::failure(seen.error());
                m_preparedLikeness = *seen;
            }
            std::vector<std::size_t> runStarts;
            for (std::size_t r = 1, at = 0; r < runs.size(); ++r)
                runStarts.push_back(at += runs[r - 1].length);
            if (Status reduced = ReduceTogether(m_sampled, {c.tolerance}, m_pictures, std::move(runStarts)); !reduced)
                return Result<Sample>::failure(reduced.error());
            m_prepared = key;
        }
        std::vector<RunBytes> bytes;
        std::size_t at = 0;
        for (const SampleRun& run : runs) {
            const std::span<const Dib> runPictures(m_pictures.data() + at, run.length);
            at += run.length;
            const std::span<const std::uint16_t> runDelays(delays.data() + run.first, run.length);
            CountingSink whole;
            if (Status encoded = EncodeOutputFile(m_sampled, runPictures, runDelays, whole, {c.tolerance}); !encoded)
                return Result<Sample>::failure(encoded.error());
            RunBytes measured{whole.written(), whole.written(), run.length};
            if (runs.size() > 1) {
                CountingSink first;
                if (Status encoded =
                        EncodeOutputFile(m_sampled, runPictures.first(1), runDelays.first(1), first, {c.tolerance});
                    !encoded)
                    return Result<Sample>::failure(encoded.error());
                measured.first = first.written();
            }
            bytes.push_back(measured);
            if (Status stepped = step(); !stepped)
                return Result<Sample>::failure(stepped.error());
        }
        Sample out;
        out.bytes = static_cast<double>(ScaleRunsUp(bytes, ShownFrameCount(m_s, kept.size())));
        out.ssim = m_measureLoss ? m_preparedLikeness - toleranceLoss(c.tolerance) : 1;
        return out;
    }

    // How like the unchanged frames the sampled pictures look, as a viewer sees them: each
    // kept picture at its size, brought back to the output size, against the frames it stands
    // for. The colours the writer loses are left out: every change loses them alike.
    Result<double> framesLikeness(const FitChange& c, const std::vector<std::size_t>& kept,
                                  const std::vector<SampleRun>& runs)
    {
        const std::size_t count = m_frames.pictures.size();
        double sum = 0;
        std::size_t compared = 0;
        std::size_t at = 0;
        Dib full;
        for (const SampleRun& run : runs)
            for (std::size_t j = 0; j < run.length; ++j, ++at) {
                const Dib* seen = &m_pictures[at];
                if (c.scalePercent != 100) {
                    if (Status up = m_resampler.ResampleInto(*seen, full, m_width, m_height, pixel::ResizeFilter::Sharpen);
                        !up)
                        return Result<double>::failure(up.error());
                    seen = &full;
                }
                const std::size_t first = kept[run.first + j];
                const std::size_t end = run.first + j + 1 < kept.size() ? kept[run.first + j + 1] : count;
                const std::size_t span = end - first;
                const std::size_t picks = std::min(span, kComparedPerFrame);
                for (std::size_t p = 0; p < picks; ++p) {
                    const std::size_t i = picks == 1 ? first : first + p * (span - 1) / (picks - 1);
                    sum += pixel::MeanSsim(*seen, m_frames.pictures[i]);
                    ++compared;
                }
            }
        return compared > 0 ? sum / static_cast<double>(compared) : 1.0;
    }

    // What a tolerance loses of SSIM against the output's own. A pixel stays as shown until it
    // differs by more than the tolerance, so the loss builds over many frames, more than a
    // short run shows: it is played through every frame, in true colour at the output size.
    double toleranceLoss(int tolerance)
    {
        const int own = m_s.gifQuality == GifQuality::BestQuality && m_s.optimizeFrames ? gif::kSmallerFileTolerance : 0;
        return tolerance > own ? staleLoss(tolerance) - staleLoss(own) : 0;
    }

    double staleLoss(int tolerance)
    {
        if (tolerance <= 0)
            return 0;
        for (const auto& [t, loss] : m_staleLoss)
            if (t == tolerance)
                return loss;
        const std::size_t count = m_frames.pictures.size();
        const std::size_t every = std::max<std::size_t>(1, count / kStaleComparisons);
        Dib screen = m_frames.pictures.front();
        double sum = 0;
        std::size_t compared = 0;
        for (std::size_t i = 1; i < count; ++i) {
            const Dib& frame = m_frames.pictures[i];
            for (int y = 0; y < frame.height(); ++y) {
                std::uint8_t* shown = screen.scanLine(y);
                const std::uint8_t* now = frame.scanLine(y);
                for (int x = 0; x < frame.width() * 3; x += 3)
                    if (std::abs(shown[x] - now[x]) > tolerance || std::abs(shown[x + 1] - now[x + 1]) > tolerance
                        || std::abs(shown[x + 2] - now[x + 2]) > tolerance) {
                        shown[x] = now[x];
                        shown[x + 1] = now[x + 1];
                        shown[x + 2] = now[x + 2];
                    }
            }
            if (i % every == 0) {
                sum += 1 - pixel::MeanSsim(screen, frame);
                ++compared;
            }
        }
        const double loss = compared > 0 ? sum / static_cast<double>(compared) : 0;
        m_staleLoss.emplace_back(tolerance, loss);
        return loss;
    }

    const GenerationSettings& m_s;
    GenerationSettings m_sampled;
    const HeldFrames& m_frames;
    const std::uint64_t m_limit;
    const FitProgress& m_progress;
    int m_width = 0;
    int m_height = 0;
    int m_done = 0;
    bool m_measureLoss = false;
    std::vector<Lever> m_levers;
    // The sampled pictures last made ready, and for which change.
    struct Prepared {
        int scalePercent = 0;
        int keepNumerator = 0;
        int keepDenominator = 0;
        bool tolerance = false;
        friend bool operator==(const Prepared&, const Prepared&) = default;
    };
    Prepared m_prepared;
    std::vector<Dib> m_pictures;
    double m_preparedLikeness = 1;
    std::vector<std::pair<int, double>> m_staleLoss; // by tolerance
    pixel::OutputResampler m_resampler;
};

} // namespace

Status CheckHeldBudget(int width, int height, std::int64_t frames)
{
    if (width <= 0 || height <= 0 || frames <= 0)
        return {};
    const std::uint64_t bytes = Dib::strideFor(width, 24) * static_cast<std::uint64_t>(height)
        * static_cast<std::uint64_t>(frames);
    if (bytes <= kMaxHeldBytes)
        return {};
    return Status::failure("Fitting " + std::to_string(frames) + " frames of " + std::to_string(width) + " x "
                           + std::to_string(height) + " under the size limit would hold "
                           + std::to_string(bytes / kMegabyte) + " MB; at most "
                           + std::to_string(kMaxHeldBytes / kMegabyte)
                           + " MB can be held. Choose a smaller output size, fewer images per second or a "
                             "shorter segment.");
}

std::string FittedMessage(const GenerationSettings& settings, const FitChange& change, std::uint64_t limit)
{
    if (change.unchanged())
        return {};
    return "Fitted under " + SizeLimitText(limit) + ": " + changeText(settings, change, ", ");
}

Result<FitOutcome> FitUnderLimit(const GenerationSettings& settings, const HeldFrames& frames, std::uint64_t limit,
                                 const FitProgress& progress)
{
    if (frames.pictures.empty())
        return Result<FitOutcome>::failure("There is no frame to write.");
    Fitter fitter(settings, frames, limit, progress);
    return fitter.run();
}

} // namespace fw::run
