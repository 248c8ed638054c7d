/*
 * Turns a video path into the text that the info command prints. RunInfoCommand reads the
 * arguments and passes the path to InfoLines, which opens the video, derives the clip values and
 * builds the lines, with ShapeLines adding those about rotation, mirroring and pixel shape. Errors
 * come back as text, so only RunInfoCommand writes to a stream and picks the exit code.
 */
#include "cli/headless_info.h"

#include "core/video/clip_values.h"
#include "core/video/video_decoder.h"

#include <ostream>

namespace fw::cli {

namespace {

constexpr double kDefaultImagesPerSecond = 1; // the initial value of the images-per-second edit

} // namespace

// Returns an empty string for an upright, unmirrored stream with no pixel aspect set, so such a
// video gets no extra lines. A 1920 x 1080 stream with rotation 90 gives "Stored as: 1920 x 1080,
// shown turned 90 degrees clockwise".
std::string ShapeLines(const video::VideoStreamInfo& stream)
{
    std::string lines;
    const std::string stored = std::to_string(stream.CodedWidth) + " x " + std::to_string(stream.CodedHeight);
    if (stream.Rotation != 0 || stream.Mirrored) {
        lines += "Stored as: " + stored + ", shown";
        if (stream.Rotation != 0)
            lines += " turned " + std::to_string(stream.Rotation) + " degrees clockwise";
        if (stream.Rotation != 0 && stream.Mirrored)
            lines += " and";
        if (stream.Mirrored)
            lines += " mirrored";
        lines += "\n";
    }
    if (stream.SarNum > 0) {
        lines += "Pixel aspect: " + std::to_string(stream.SarNum) + ":" + std::to_string(stream.SarDen)
            + ", pixels are not square";
        // The stored size is added here only when the line above has not already given it.
        if (stream.Rotation == 0 && !stream.Mirrored)
            lines += " (stored as " + stored + ")";
        lines += "\n";
    }
    return lines;
}

// On failure only `error` is assigned; `lines` keeps what the caller passed in.
bool InfoLines(const std::string& path, std::string& lines, std::string& error)
{
    video::VideoDecoder decoder;
    if (!decoder.LibrariesReady() && !decoder.BindLibraries()) {
        error = kLaunchError;
        return false;
    }
    if (!decoder.OpenVideo(path)) {
        error = kUnrecognisedVideo;
        return false;
    }
    const video::VideoStreamInfo stream = decoder.ReadVideoInfo();
    const auto clip = video::DeriveClipValues(decoder.ReadFileInfo(), stream);
    if (!clip) {
        error = kUnrecognisedVideo;
        return false;
    }
    const video::SegmentSummary segment = video::SummariseSegment(clip->SegmentStart, clip->SegmentEnd, kDefaultImagesPerSecond);
    lines = "Duration: " + video::FormatClock(clip->VideoDuration, true) + "\n"
        + "Total frames: " + std::to_string(clip->TotalFrames) + "\n"
        + "Size: " + std::to_string(clip->VideoWidth) + " x " + std::to_string(clip->VideoHeight) + "\n"
        + "Aspect: " + video::AspectText(clip->VideoWidth, clip->VideoHeight) + "\n"
        + "Frame Rate: " + video::FormatRate(clip->VideoFps) + " FPS\n"
        + "Work Area: " + segment.workInfo + "\n"
        + segment.totalInfo + "\n" + ShapeLines(stream);
    return true;
}

int RunInfoCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    std::string video;
    bool verbose = false;
    bool optionsEnded = false; // after "--" the argument is the video even when it starts with "-"
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--verbose" && !verbose) {
            // A second --verbose fails this test and the next one, so it ends as a usage error.
            verbose = true;
        } else if (video.empty() && !a.empty() && (optionsEnded || a != "--verbose")) {
            video = a;
        } else {
            // An empty argument or a second video lands here; clearing the path makes the check
            // after the loop print the usage.
            video.clear();
            break;
        }
    }
    video::ShowLibraryLog(verbose);
    if (video.empty()) {
        err << "usage: Framewick info [--verbose] VIDEO\n";
        return 2;
    }
    std::string lines, error;
    if (!InfoLines(video, lines, error)) {
        err << error << "\n";
        return 1;
    }
    out << lines;
    // Flushing first brings a buffered write failure to light, so that the exit code can report
    // it.
    out.flush();
    return out ? 0 : 1;
}

} // namespace fw::cli
