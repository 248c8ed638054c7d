#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// Small test videos made on demand. Every frame carries its own number as a row of large
// black and white blocks at the top, over a coloured background, so that a test can tell which
// source frame it got even after lossy coding.
namespace fw::fixtures {

enum class Codec {
    Ffv1,     // lossless, pixels compare exactly
    RawBgr24, // rawvideo, pixels compare exactly
    Mpeg4,
    H264,     // libx264
    Mjpeg,
    Mpeg1,    // MPEG-1 video
    Mpeg2,    // MPEG-2 video
    Hevc,     // libx265, its own open GOPs: CRA key frames with leading pictures
};

enum class Container {
    Avi,
    Mkv,
    Mp4,
    RawStream, // elementary stream without a container: no duration, no index
    MpegPs,    // MPEG program stream (MPEG-1 or MPEG-2 video): no index, seeks by searching time
               // stamps, and the stream starts at the multiplexer's delay, not at 0
};

// How H.264 key frames are made. The open kinds are flagged as key frames in the container but
// are no clean entry points: decoding must start earlier to show the pictures after them.
enum class KeyFrames {
    Closed,       // IDR pictures
    OpenGop,      // I pictures whose leading B pictures refer to the GOP before
    IntraRefresh, // no I pictures at all: a column of intra blocks sweeps the picture; the
                  // flagged frames are recovery points, clean only some frames later
};

struct VideoPlan {
    int width = 160;
    int height = 120;
    int rateNum = 25; // frame rate as a fraction
    int rateDen = 1;
    int frames = 25;
    Codec codec = Codec::Ffv1;
    Container container = Container::Mkv;
    int gop = 12;    // key frame interval
    int bFrames = 0; // MPEG-1, MPEG-2, MPEG-4, H.264 and HEVC
    KeyFrames keyFrames = KeyFrames::Closed; // H.264 only
    bool indexFirst = false; // MP4: the index before the pictures, so that a cut copy still opens

    // A variable rate: from `fromSeconds` on, pictures follow at this rate (the plan's rate
    // holds before the first change).
    struct RateChange {
        double fromSeconds = 0;
        int rateNum = 25;
        int rateDen = 1;
    };
    std::vector<RateChange> rateChanges;
    // The stream's display matrix (MP4 and MOV keep it): a player turns the picture by
    // `rotation` degrees clockwise (90, 180, 270), after mirroring it left to right (`hflip`)
    // or top to bottom (`vflip`). A phone held upright writes 90 (FFmpeg reads it as -90).
    int rotation = 0;
    bool hflip = false;
    bool vflip = false;
    // Sample aspect ratio, the width of one pixel over its height; 0 gives none.
    int sarNum = 0;
    int sarDen = 1;
    // Each corner in its own colour (see CornerAt); the corners cover the ends of the block row,
    // so the frame number no longer reads back.
    bool cornerMarks = false;
};

// Picture times, in seconds, of the frames of a plan.
std::vector<double> FrameTimes(const VideoPlan& plan);

// A small coded clip, 96 x 64, for tests that go through codecs, containers, rates, key frame
// intervals and B-frames.
VideoPlan smallCodedPlan(Codec codec, Container container, int rateNum, int rateDen, int frames, int gop, int bFrames);

// Writes the video; the plan's codec must fit the container (raw streams take MPEG-4, H.264 and
// MJPEG). Frames are numbered from 0.
Status writeVideo(const std::filesystem::path& file, const VideoPlan& plan);

// Clips of 15 s at 25 frames per second, 160 x 120, on which a plain seek to 5 s or 10 s does
// not reach its target cleanly: the program stream lands after the target; the open GOP's key
// frames at 5.04 s and 10.08 s are found for 5 s and 10 s by their decoding times (MP4) and their
// leading pictures cannot be decoded; the recovery points at 4.96 s and 9.92 s are clean only
// some frames later. The first plan is the all-intra copy they are compared with.
struct NamedPlan {
    const char* name; // file name, with the container's extension
    VideoPlan plan;
};
std::vector<NamedPlan> hardSeekPlans();

// One Matroska file holding the first video stream of each source, in that order, with only
// the stream at `mainStream` marked as the default one: a file whose main video is not its first.
Status writeVideoStreams(const std::filesystem::path& target, const std::vector<std::filesystem::path>& sources,
                         int mainStream);

// A copy of `source` cut to its first `fraction` of bytes: a recording cut off, a partial
// download.
Status writeCutCopy(const std::filesystem::path& source, const std::filesystem::path& target, double fraction);

// A copy of `source` with `bits` bits flipped at places chosen by `seed`, none in the first
// `spare` bytes (where the container's header usually is).
Status writeFlippedCopy(const std::filesystem::path& source, const std::filesystem::path& target, int bits,
                        unsigned seed, std::size_t spare = 0);

// A sound-only file: a 440 Hz sine, 16-bit PCM in WAV, or AAC in Matroska when the name ends
// in ".mka".
Status writeSoundOnly(const std::filesystem::path& file, double seconds);

// The picture written as frame `number`, 24 bits per pixel.
Dib paintFrame(int number, int width, int height, bool cornerMarks = false);

// The marked corners: which corner of the painted picture a place of a decoded (24- or 32-bit)
// picture shows, by its colour; None when the colour is none of the four.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight, None };
Corner CornerAt(const Dib& picture, int x, int y);
// The corners the four corners of a picture show, in the order top left, top right, bottom
// left, bottom right, read a little inside each so that scaling and lossy coding do not blur
// them.
std::array<Corner, 4> CornersOf(const Dib& picture);
const char* CornerName(Corner corner);

// The number carried by a decoded 24- or 32-bit picture; -1 when the block row is not there.
int readFrameNumber(const Dib& picture);

// Widths below this leave the blocks too small to survive lossy coding.
inline constexpr int kMinWidth = 64;
inline constexpr int kMinHeight = 32;

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace fw::fixtures
