#include "core/run/size_fit.h"

#include "core/gif/gif_image.h"
#include "core/pixel/output_resampler.h"
#include "core/pixel/ssim.h"
#include "core/run/output_encoding.h"
#include "core/run/pacing.h"
#include "core/run/size_estimate.h"
#include "core/run/size_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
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
        const std::string rate = numberText(imagesPerSecond(s, c));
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

// One lever: its steps as changes, and what each measured alone (its bytes against the
// unchanged output's and what it loses of SSIM).
struct Lever {
    std::vector<FitChange> steps;
    std::vector<double> ratio;
    std::vector<double> loss;
};

class Fitter {
public:
    Fitter(const GenerationSettings& s, const HeldFrames& frames, std::uint64_t limit, const FitProgress& progress)
        : m_s(s), m_frames(frames), m_limit(limit), m_progress(progress)
    {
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
        const bool exact = m_levers.size() == 1 && m_frames.pictures.size() <= kSampleRuns * kSampleRunLength;
        Result<Sample> base = sample(unchanged);
        if (!base)
            return Out::failure(base.error());
        m_base = *base;

        double correction = 1;
        std::vector<FitChange> tried;
        std::optional<std::pair<FitChange, std::uint64_t>> smallest;
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            const double aim = static_cast<double>(m_limit) * (exact ? 1.0 : kAim) / (unchangedBytes * correction);
            if (Status measured = extendLevers(aim); !measured)
                return Out::failure(measured.error());
            const std::optional<std::pair<FitChange, double>> choice = choose(aim, tried);
            if (!choice)
                break;
            Result<FitOutcome> made = attemptWhole(choice->first, tried, smallest);
            if (!made)
                return made;
            if (!made->bytes.empty())
                return made;
            // Over the limit: the next aim is corrected by what this prediction missed.
            correction = choice->second > 0 ? static_cast<double>(m_lastSize) / (unchangedBytes * choice->second)
                                            : correction * 1.25;
        }
        // Even the smallest choice, if it was not among those tried.
        if (Status measured = extendLevers(0); !measured)
            return Out::failure(measured.error());
        const FitChange least = smallestChange();
        if (std::find(tried.begin(), tried.end(), least) == tried.end()) {
            Result<FitOutcome> made = attemptWhole(least, tried, smallest);
            if (!made || !made->bytes.empty())
                return made;
        }
        const FitChange& c = smallest ? smallest->first : least;
        const std::string change = changeText(m_s, c, " and ");
        return Out::failure("even at " + (change.empty() ? std::string("the output's own settings") : change)
                            + " the file would take " + ApproximateSizeText(smallest ? smallest->second : 0)
                            + ", more than the limit of " + SizeLimitText(m_limit));
    }

private:
    bool animation() const
    {
        return IsAnimationFormat(m_s.format) && !m_s.tvWall && m_frames.pictures.size() >= 2;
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

    // Measures each lever's steps until one alone is predicted to fit the aim, or none is left.
    Status extendLevers(double aim)
    {
        for (Lever& lever : m_levers) {
            while (lever.ratio.size() < lever.steps.size() && (lever.ratio.empty() || lever.ratio.back() > aim)) {
                Result<Sample> measured = sample(lever.steps[lever.ratio.size()]);
                if (!measured)
                    return Status::failure(measured.error());
                lever.ratio.push_back(m_base.bytes > 0 ? measured->bytes / m_base.bytes : 1);
                // A step that measures as no loss still costs a little, so fewer steps win ties.
                lever.loss.push_back(std::max(0.0, m_base.ssim - measured->ssim) + 1e-5 * static_cast<double>(lever.ratio.size()));
            }
        }
        return {};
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

    // The measured combination that loses least among those predicted under the aim (the larger
    // file among equals), with its predicted share of the unchanged size.
    std::optional<std::pair<FitChange, double>> choose(double aim, const std::vector<FitChange>& tried) const
    {
        std::optional<std::pair<FitChange, double>> best;
        double bestLoss = std::numeric_limits<double>::infinity();
        std::vector<std::size_t> at(m_levers.size(), 0);
        for (;;) {
            double ratio = 1, loss = 0;
            for (std::size_t k = 0; k < m_levers.size(); ++k)
                if (at[k] > 0) {
                    ratio *= m_levers[k].ratio[at[k] - 1];
                    loss += m_levers[k].loss[at[k] - 1];
                }
            if (ratio <= aim && (loss < bestLoss || (loss == bestLoss && best && ratio > best->second))) {
                const FitChange c = combine(at);
                if (std::find(tried.begin(), tried.end(), c) == tried.end()) {
                    best = std::pair{c, ratio};
                    bestLoss = loss;
                }
            }
            std::size_t k = 0;
            while (k < at.size() && ++at[k] > m_levers[k].ratio.size())
                at[k++] = 0;
            if (k == at.size())
                break;
        }
        return best;
    }

    FitChange smallestChange() const
    {
        std::vector<std::size_t> at;
        for (const Lever& lever : m_levers)
            at.push_back(lever.steps.size());
        return combine(at);
    }

    // Encodes the change whole: a fitting file comes back in the outcome, one over the limit
    // leaves the outcome empty and is remembered when it is the smallest so far.
    Result<FitOutcome> attemptWhole(const FitChange& c, std::vector<FitChange>& tried,
                                    std::optional<std::pair<FitChange, std::uint64_t>>& smallest)
    {
        tried.push_back(c);
        Result<std::vector<std::uint8_t>> whole = encodeWhole(c);
        if (!whole)
            return Result<FitOutcome>::failure(whole.error());
        m_lastSize = whole->size();
        if (whole->size() <= m_limit)
            return FitOutcome{std::move(*whole), c, FittedMessage(m_s, c, m_limit)};
        if (!smallest || whole->size() < smallest->second)
            smallest = std::pair{c, static_cast<std::uint64_t>(whole->size())};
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
            if (Status reduced = ReduceTogether(m_s, {c.tolerance}, m_pictures); !reduced)
                return Result<Sample>::failure(reduced.error());
            m_prepared = key;
        }
        const std::vector<Dib>& pictures = m_pictures;
        std::vector<RunBytes> bytes;
        double ssimSum = 0;
        std::size_t compared = 0;
        std::size_t at = 0;
        for (const SampleRun& run : runs) {
            const std::span<const Dib> runPictures(pictures.data() + at, run.length);
            at += run.length;
            const std::span<const std::uint16_t> runDelays(delays.data() + run.first, run.length);
            std::vector<gif::ShownPicture> shown;
            CountingSink whole;
            if (Status encoded = EncodeOutputFile(m_s, runPictures, runDelays, whole, {c.tolerance},
                                                  m_measureLoss ? &shown : nullptr);
                !encoded)
                return Result<Sample>::failure(encoded.error());
            RunBytes measured{whole.written(), whole.written(), run.length};
            if (runs.size() > 1) {
                CountingSink first;
                if (Status encoded = EncodeOutputFile(m_s, runPictures.first(1), runDelays.first(1), first,
                                                      {c.tolerance});
                    !encoded)
                    return Result<Sample>::failure(encoded.error());
                measured.first = first.written();
            }
            bytes.push_back(measured);
            if (m_measureLoss) {
                if (Status scored = score(c, kept, runDelays, run, shown, ssimSum, compared); !scored)
                    return Result<Sample>::failure(scored.error());
            }
            if (Status stepped = step(); !stepped)
                return Result<Sample>::failure(stepped.error());
        }
        Sample out;
        out.bytes = static_cast<double>(ScaleRunsUp(bytes, kept.size()));
        out.ssim = compared > 0 ? ssimSum / static_cast<double>(compared) : 1;
        return out;
    }

    // Adds the SSIM of each shown picture of a run against the unchanged frames it stands for.
    Status score(const FitChange& c, const std::vector<std::size_t>& kept, std::span<const std::uint16_t> delays,
                 const SampleRun& run, const std::vector<gif::ShownPicture>& shown, double& sum, std::size_t& compared)
    {
        if (shown.empty())
            return {};
        const std::size_t count = m_frames.pictures.size();
        std::uint64_t total = 0;
        for (std::uint16_t d : delays)
            total += d;
        int start = 0;
        Dib full;
        for (std::size_t j = 0; j < run.length; ++j) {
            // The picture on screen when frame j is due; frames without delays pair by place.
            std::size_t k = std::min(j, shown.size() - 1);
            if (total > 0) {
                k = 0;
                while (k + 1 < shown.size() && shown[k + 1].startHundredths <= start)
                    ++k;
            }
            start += delays[j];
            const Dib* seen = &shown[k].picture;
            if (c.scalePercent != 100) {
                if (Status up = m_resampler.ResampleInto(*seen, full, m_width, m_height, pixel::ResizeFilter::Sharpen);
                    !up)
                    return up;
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
        return {};
    }

    const GenerationSettings& m_s;
    const HeldFrames& m_frames;
    const std::uint64_t m_limit;
    const FitProgress& m_progress;
    int m_width = 0;
    int m_height = 0;
    int m_done = 0;
    bool m_measureLoss = false;
    std::vector<Lever> m_levers;
    Sample m_base;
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
    pixel::OutputResampler m_resampler;
    std::uint64_t m_lastSize = 0; // of the last file encoded whole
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
