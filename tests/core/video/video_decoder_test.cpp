/*
 * Writes small videos into a temporary folder, opens them with VideoDecoder and checks the values,
 * pictures, times, seeks and failures it reports. A VideoPlan goes through write to a file,
 * OpenVideo takes the file, DecodeNext makes a picture current, PictureToBitmap converts it, and
 * readFrameNumber tells which frame it is. A conversion needs a current picture, and a seek drops
 * it, so each seek has to be followed by a decode. The builders small and coded set the sizes and
 * frame counts that the expected numbers rest on.
 */
#include "fixture_video.h"
#include "core/video/clip_values.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <vector>

namespace {

using fw::fixtures::Codec;
using fw::fixtures::Container;
using fw::fixtures::TempDir;
using fw::fixtures::VideoPlan;
using fw::video::VideoDecoder;

// A failed ASSERT leaves only this helper: the test is marked as failed but runs on with whatever
// file is there.
void write(const std::filesystem::path& file, const VideoPlan& plan)
{
    const fw::Status s = fw::fixtures::writeVideo(file, plan);
    ASSERT_TRUE(s.ok()) << s.error();
}

std::int64_t frameTimeUs(const VideoPlan& s, int n)
{
    // Multiplying first keeps the fraction until the one division, which truncates. Frame 30 at
    // 30000/1001 is 30 x 1000000 x 1001 / 30000 = 1001000; the product exceeds 32 bits, hence the
    // cast of n.
    return static_cast<std::int64_t>(n) * 1000000 * s.rateDen / s.rateNum;
}

// ---- Values derived on load ----------------------------------------------------------------

struct LoadCase {
    VideoPlan plan;
    fw::video::FrameRate fps;
    std::int64_t totalFrames, frameSpan;
    const char* why;    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.why; }
};

class LoadedValues : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadedValues, DerivedAsTheLoaderDoes)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const auto file = dir / "clip.avi";
    write(file, c.plan);
    VideoDecoder dec;
    // Binding is called on its own here to check its result; the other tests go straight to
    // OpenVideo, which does not need the call made first.
    ASSERT_TRUE(dec.BindLibraries());
    ASSERT_TRUE(dec.OpenVideo(file)) << dec.LastError();
    EXPECT_EQ(dec.VideoStreamCount(), 1);
    const auto v = fw::video::DeriveClipValues(dec.ReadFileInfo(), dec.ReadVideoInfo());
    ASSERT_TRUE(v) << c.why;
    EXPECT_EQ(v->VideoWidth, c.plan.width);
    EXPECT_EQ(v->VideoHeight, c.plan.height);
    // The duration runs to the end of the last frame: 250 frames at 25 per second give 10000000,
    // not the 9960000 at which the last one starts.
    EXPECT_EQ(v->VideoDuration, frameTimeUs(c.plan, c.plan.frames)) << c.why;
    EXPECT_EQ(v->VideoFps, c.fps) << c.why;
    EXPECT_EQ(v->TotalFrames, c.totalFrames) << c.why;
    EXPECT_EQ(v->FrameSpan, c.frameSpan) << c.why;
}

// Sets an AVI of 64 x 48. Tests that need another size, codec or container overwrite those fields
// before they write the file.
VideoPlan small(int num, int den, int frames)
{
    VideoPlan s;
    s.width = 64;
    s.height = 48;
    s.rateNum = num;
    s.rateDen = den;
    s.frames = frames;
    s.container = Container::Avi;
    return s;
}

// Spans are whole microseconds: 30 frames at 30000/1001 last 1001000, and a thirtieth of that is
// cut to 33366. Four frames at one every 2 s last 8 s, with a span of 2000000.
INSTANTIATE_TEST_SUITE_P(Rates, LoadedValues,
    testing::Values(LoadCase{small(25, 1, 250), 25, 250, 40000, "ten seconds at 25"},
                    LoadCase{small(30000, 1001, 30), {30000, 1001}, 30, 1001000 / 30, "29.97 counts as 29.97"},
                    LoadCase{small(50, 1, 100), 50, 100, 20000, "50 counts as 50"},
                    LoadCase{small(1, 2, 4), {1, 2}, 4, 2000000, "half a frame per second"}));

TEST(LoadedValues, RawStreamHasNoDurationAndFailsTheDerivation)
{
    TempDir dir;
    VideoPlan plan = small(25, 1, 10);
    plan.codec = Codec::Mpeg4;
    plan.container = Container::RawStream;
    write(dir / "clip.m4v", plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / "clip.m4v")) << dec.LastError();
    // A bare stream has no header that states a length, so the duration is -1. The frame count
    // then rounds to 0 and the derivation fails at the span.
    EXPECT_EQ(dec.ReadFileInfo().Duration, -1);
    fw::video::ClipValues partial;
    EXPECT_FALSE(fw::video::DeriveClipValues(dec.ReadFileInfo(), dec.ReadVideoInfo(), &partial));
    EXPECT_EQ(partial.TotalFrames, 0);
}

TEST(LoadedValues, SoundOnlyFileHasNoVideoStream)
{
    TempDir dir;
    for (const char* name : {"tone.wav", "tone.mka"}) {
        ASSERT_TRUE(fw::fixtures::writeSoundOnly(dir / name, 2.0).ok());
        VideoDecoder dec;
        ASSERT_TRUE(dec.OpenVideo(dir / name)) << name << ": " << dec.LastError();
        EXPECT_EQ(dec.VideoStreamCount(), 0) << name;
        const auto info = dec.ReadVideoInfo();
        // Without a video stream the size and rate read as -1 instead of failing, and the rate of
        // -1/-1 becomes 1, which lets the derivation succeed.
        EXPECT_EQ(info.Width, -1);
        EXPECT_EQ(info.FrameRateNum, -1);
        const auto v = fw::video::DeriveClipValues(dec.ReadFileInfo(), info);
        ASSERT_TRUE(v) << name << ": loads without a notice";
        EXPECT_EQ(v->VideoFps, 1);
        // The tone is written 2 s long; the bound leaves 0.1 s of slack for how a container states
        // its length.
        EXPECT_GT(v->VideoDuration, 1900000) << name;
        EXPECT_FALSE(dec.DecodeNext()) << name << ": nothing to decode";
        fw::Dib bmp;
        EXPECT_FALSE(dec.PictureToBitmap(bmp));
    }
}

// ---- Decoding every frame ------------------------------------------------------------------

struct DecodeCase {
    VideoPlan plan;
    const char* file;
    // Set only for the lossless codecs, FFV1 and raw BGR. The others change pixel values, so their
    // pictures are told apart by the painted number alone.
    bool exactPixels;
    // AVI keeps decoding times only: its writer shifts the stream by the reorder delay, so the
    // first picture comes one frame after the stream's start, and the last drained picture has
    // no time. -1: the stream carries no times at all.
    std::int64_t maxLeadUs;
    const char* why;    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.why; }
};

// The rate stays at the plan's default. The key frame distance is 12 unless given, so the 40
// frames hold several groups and reordering is tried across their borders.
VideoPlan coded(Codec codec, Container container, int bFrames, int gop = 12)
{
    VideoPlan s;
    s.width = 128;
    s.height = 96;
    s.frames = 40;
    s.codec = codec;
    s.container = container;
    s.bFrames = bFrames;
    s.gop = gop;
    return s;
}

class DecodeAll : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeAll, EveryFrameInOrderWithItsOwnTimeThenEndOfStream)
{
    const DecodeCase& c = GetParam();
    TempDir dir;
    write(dir / c.file, c.plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / c.file)) << dec.LastError();
    ASSERT_TRUE(dec.SetOutputBits(24));
    fw::Dib bmp;
    int n = 0;
    std::int64_t lead = 0;
    while (dec.DecodeNext()) {
        if (n == 0)
            lead = dec.PictureTime();
        // True only for the last frame of a stream that may start late, here the AVI with
        // B-frames. That picture may come without a time; if it has one, the time is checked like
        // the others.
        const bool lastOfGuessed = c.maxLeadUs > 0 && n == c.plan.frames - 1;
        ASSERT_TRUE(dec.PictureToBitmap(bmp)) << dec.LastError();
        ASSERT_EQ(bmp.width(), c.plan.width);
        ASSERT_EQ(bmp.height(), c.plan.height);
        // Counting n along with the decoder makes a skipped, repeated or swapped frame fail at the
        // first place it happens.
        ASSERT_EQ(fw::fixtures::readFrameNumber(bmp), n) << c.why;
        // The picture's own presentation time, even where B-frames reorder the packets.
        if (c.maxLeadUs < 0 || (lastOfGuessed && dec.PictureTime() == fw::video::kNoPictureTime))
            EXPECT_EQ(dec.PictureTime(), fw::video::kNoPictureTime) << c.why;
        else
            EXPECT_NEAR(static_cast<double>(dec.PictureTime() - lead), static_cast<double>(frameTimeUs(c.plan, n)),
                        1000.0)
                << c.why << ", frame " << n;
        if (c.exactPixels) {
            ASSERT_EQ(bmp, fw::fixtures::paintFrame(n, c.plan.width, c.plan.height)) << c.why << ", frame " << n;
        }
        ++n;
    }
    // A limit of 0 demands that the first picture be at exactly 0; 40000 allows the shift of one
    // frame at 25 per second. Streams without times skip this check.
    if (c.maxLeadUs >= 0) {
        EXPECT_GE(lead, 0) << c.why;
        EXPECT_LE(lead, c.maxLeadUs) << c.why;
    }
    EXPECT_EQ(n, c.plan.frames) << c.why << ": delayed pictures are drained at the end";
    EXPECT_TRUE(dec.EndOfStream());
    EXPECT_FALSE(dec.DecodeNext()) << "stays at the end";
    // Reaching the end does not drop the current picture, so a caller may still convert the last
    // frame after DecodeNext has returned false.
    EXPECT_TRUE(dec.PictureToBitmap(bmp)) << "the last picture is still there";
    EXPECT_EQ(fw::fixtures::readFrameNumber(bmp), c.plan.frames - 1);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DecodeAll,
    testing::Values(DecodeCase{coded(Codec::Ffv1, Container::Mkv, 0), "a.mkv", true, 0, "lossless FFV1"},
                    DecodeCase{coded(Codec::RawBgr24, Container::Avi, 0), "b.avi", true, 0, "raw BGR in AVI"},
                    DecodeCase{coded(Codec::Mpeg4, Container::Avi, 2), "c.avi", false, 40000,
                               "MPEG-4 with B-frames in AVI"},
                    DecodeCase{coded(Codec::Mpeg4, Container::Mkv, 2), "c.mkv", false, 0,
                               "MPEG-4 with B-frames in Matroska"},
                    DecodeCase{coded(Codec::H264, Container::Mp4, 3), "d.mp4", false, 0, "H.264 B-pyramid in MP4"},
                    DecodeCase{coded(Codec::H264, Container::Mkv, 2), "e.mkv", false, 0, "H.264 in Matroska"},
                    DecodeCase{coded(Codec::Mjpeg, Container::Avi, 0), "f.avi", false, 0, "MJPEG, full range"},
                    DecodeCase{coded(Codec::H264, Container::RawStream, 2), "g.h264", false, -1,
                               "raw H.264 stream with B-frames: no times"}));

TEST(PictureToBitmap, ThirtyTwoBitsCarryTheSamePixelsAndAZeroFourthByte)
{
    TempDir dir;
    const VideoPlan plan = coded(Codec::Ffv1, Container::Mkv, 0);
    write(dir / "a.mkv", plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / "a.mkv"));
    fw::Dib bmp;
    // The conversion fails before it touches its argument, so a caller's bitmap keeps what it
    // held.
    EXPECT_FALSE(dec.PictureToBitmap(bmp)) << "nothing decoded yet";
    EXPECT_TRUE(bmp.isEmpty()) << "bitmap untouched";
    ASSERT_TRUE(dec.DecodeNext());
    // The second decode makes frame 1 current, which is why the comparison picture below is
    // painted with number 1.
    ASSERT_TRUE(dec.DecodeNext());
    ASSERT_TRUE(dec.PictureToBitmap(bmp)) << "32 bits is the default";
    ASSERT_EQ(bmp.bitsPerPixel(), 32);
    const fw::Dib want = fw::fixtures::paintFrame(1, plan.width, plan.height);
    for (int y = 0; y < plan.height; ++y)
        for (int x = 0; x < plan.width; ++x) {
            const std::uint8_t* p = bmp.scanLine(y) + 4 * x;
            const std::uint8_t* q = want.scanLine(y) + 3 * x;
            // The codec is lossless, so blue, green and red must match exactly, and the unused
            // fourth byte must be 0 and not leftover memory.
            ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == 0) << x << "," << y;
        }
    EXPECT_FALSE(dec.SetOutputBits(12));
    for (int bits : {8, 15, 16}) {
        ASSERT_TRUE(dec.SetOutputBits(bits));
        EXPECT_TRUE(dec.PictureToBitmap(bmp)) << bits;
        // 15-bit pixels are kept in 16-bit units, so the bitmap reports 16. No decode happens
        // between the rounds: one picture can be converted repeatedly at different depths.
        EXPECT_EQ(bmp.bitsPerPixel(), bits == 15 ? 16 : bits);
    }
    ASSERT_TRUE(dec.Seek(0));
    EXPECT_FALSE(dec.PictureToBitmap(bmp)) << "a seek drops the current picture";
    EXPECT_EQ(dec.PictureTime(), fw::video::kNoPictureTime);
}

TEST(PictureToBitmap, WidthsThatAreNoMultipleOfTheConvertersBlockKeepTheirLeftEdge)
{
    // swscale writes a block of pixels past a row's end for such widths (1080: 24 to 32 bytes).
    // Written straight into a bottom-up bitmap, that block lands on the start of the row above,
    // and past the end of the buffer for the top row.
    TempDir dir;
    // The codec is lossy, so the check below uses a threshold and not exact pixels.
    VideoPlan plan = coded(Codec::H264, Container::Mkv, 0);
    plan.width = 1080;
    plan.height = 64;
    plan.frames = 2;
    write(dir / "wide.mkv", plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / "wide.mkv"));
    ASSERT_TRUE(dec.DecodeNext());
    for (int bits : {24, 32}) {
        ASSERT_TRUE(dec.SetOutputBits(bits));
        fw::Dib bmp;
        ASSERT_TRUE(dec.PictureToBitmap(bmp));
        // Blue is the first byte of a pixel at both depths, so stepping by this size reads the
        // blue of pixel x. At x = 11 of 1080 it is about 61, and near the right edge about 180, so
        // 100 separates the two clearly.
        const int bytes = bits / 8;
        // Below the number blocks the background's blue runs from 60 at the left to 180 at the
        // right; a copy of the right edge at the left stands out.
        for (int y = plan.height / 4; y < plan.height; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_LT(bmp.scanLine(y)[bytes * x], 100) << bits << " bits, pixel " << x << "," << y;
    }
}

// ---- Seeking -------------------------------------------------------------------------------

struct SeekCase {
    std::int64_t targetUs;
    // The frame on show at the target, that is the last one starting at or before it: 3990000 /
    // 40000 is 99.75, so frame 99. Negative targets count as 0.
    int targetFrame;
    const char* why;    friend void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.why; }
};

struct GopFile {
    Codec codec;
    Container container;
    const char* name;    friend void PrintTo(const GopFile& c, std::ostream* os) { *os << c.name; }
};

class SeekLongGop : public testing::TestWithParam<std::tuple<GopFile, SeekCase>> {};

// Ten seconds at 25 frames per second, a key frame every 2 s.
TEST_P(SeekLongGop, LandsAtOrBeforeTheTargetAndDecodingForwardReachesIt)
{
    const auto& [f, c] = GetParam();
    TempDir dir;
    // Only H.264 gets B-frames. The AVI case goes without, so its picture times carry no reorder
    // shift and can be compared with the target directly.
    VideoPlan plan = coded(f.codec, f.container, f.codec == Codec::H264 ? 2 : 0, 50);
    plan.width = 96;
    plan.height = 64;
    plan.frames = 250;
    write(dir / f.name, plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / f.name));
    fw::Dib bmp;
    ASSERT_TRUE(dec.Seek(c.targetUs)) << dec.LastError();
    ASSERT_TRUE(dec.DecodeNext());
    ASSERT_TRUE(dec.PictureToBitmap(bmp));
    const int landed = fw::fixtures::readFrameNumber(bmp);
    EXPECT_LE(landed, c.targetFrame) << f.name << ": " << c.why;
    // Key frames are 0, 50, 100, 150 and 200. For the target of 5 s, frame 125, the seek should
    // come down on 100 or an earlier one.
    EXPECT_EQ(landed % 50, 0) << f.name << ": " << c.why << ": a key frame";
    // The target is raised to 0 first, because the picture at the start has time 0, which is later
    // than -7.
    EXPECT_LE(dec.PictureTime(), std::max<std::int64_t>(c.targetUs, 0)) << f.name << ": " << c.why;
    // The time is tested before decoding, so a seek that landed on the target decodes nothing
    // more. For frame 99 the loop runs from the key frame at 2000000 up to 3960000.
    while (dec.PictureTime() < frameTimeUs(plan, c.targetFrame) && dec.DecodeNext()) {
    }
    ASSERT_TRUE(dec.PictureToBitmap(bmp));
    EXPECT_EQ(fw::fixtures::readFrameNumber(bmp), c.targetFrame) << f.name << ": " << c.why;
}

// Each of the two files is tried with each of the six targets, 12 runs in all.
INSTANTIATE_TEST_SUITE_P(Targets, SeekLongGop,
    testing::Combine(
        testing::Values(GopFile{Codec::H264, Container::Mp4, "gop.mp4"},
                        GopFile{Codec::Mpeg4, Container::Avi, "gop.avi"}),
        testing::Values(SeekCase{5000000, 125, "mid-GOP, where a forward seek lands a second late"},
                        SeekCase{4000000, 100, "exactly on a key frame"},
                        SeekCase{3990000, 99, "just before a key frame, between two frame times"},
                        SeekCase{0, 0, "the start"},
                        SeekCase{-7, 0, "a negative position counts as 0"},
                        SeekCase{9960000, 249, "the last frame"})));

TEST(Seek, RawStreamWithoutIndexRestartsAtTheBeginning)
{
    TempDir dir;
    VideoPlan plan = coded(Codec::H264, Container::RawStream, 0);
    write(dir / "g.h264", plan);
    VideoDecoder dec;
    ASSERT_TRUE(dec.OpenVideo(dir / "g.h264"));
    // Reads to the end first, so that the seek has to undo both the file position and the end
    // state.
    while (dec.DecodeNext()) {
    }
    ASSERT_TRUE(dec.EndOfStream());
    ASSERT_TRUE(dec.Seek(0)) << dec.LastError();
    EXPECT_FALSE(dec.EndOfStream()) << "a seek clears the end";
    ASSERT_TRUE(dec.DecodeNext());
    fw::Dib bmp;
    ASSERT_TRUE(dec.PictureToBitmap(bmp));
    EXPECT_EQ(fw::fixtures::readFrameNumber(bmp), 0);
}

// ---- Bad inputs ----------------------------------------------------------------------------

// With two video streams the one FFmpeg takes as the main one is read, whichever comes first.
TEST(VideoStreamCount, TwoStreamsReadTheMainOne)
{
    TempDir dir;
    VideoPlan side = small(25, 1, 5);
    side.width = 64;
    side.height = 48;
    VideoPlan main = small(10, 1, 8);
    main.width = 96;
    main.height = 64;
    write(dir / "side.mkv", side);
    write(dir / "main.mkv", main);
    for (const int mainStream : {0, 1}) {
        const auto both = dir / ("both" + std::to_string(mainStream) + ".mkv");
        // Puts main.mkv at the index given by mainStream, so the marked stream is once the first
        // and once the second in the file.
        const std::vector<std::filesystem::path> order = mainStream == 1
            ? std::vector<std::filesystem::path>{dir / "side.mkv", dir / "main.mkv"}
            : std::vector<std::filesystem::path>{dir / "main.mkv", dir / "side.mkv"};
        const fw::Status made = fw::fixtures::writeVideoStreams(both, order, mainStream);
        ASSERT_TRUE(made.ok()) << made.error();
        VideoDecoder dec;
        ASSERT_TRUE(dec.OpenVideo(both)) << dec.LastError();
        EXPECT_EQ(dec.VideoStreamCount(), 2);
        // Width 96 and rate 10 belong to main.mkv alone; the side stream has 64 and 25, so a wrong
        // choice shows at once.
        EXPECT_EQ(dec.ReadVideoInfo().Width, 96) << "main stream at " << mainStream;
        EXPECT_EQ(dec.ReadVideoInfo().FrameRateNum, 10) << mainStream;
        ASSERT_TRUE(dec.DecodeNext());
        fw::Dib picture;
        ASSERT_TRUE(dec.PictureToBitmap(picture));
        EXPECT_EQ(picture.width(), 96);
    }
}

TEST(VideoStreamCount, ZeroBeforeTheFirstOpenMinusOneAfterClosing)
{
    TempDir dir;
    write(dir / "a.mkv", small(25, 1, 3));
    VideoDecoder dec;
    // Before a file is open the calls answer with plain failure values, so callers need no
    // separate check for an open file.
    EXPECT_EQ(dec.VideoStreamCount(), 0);
    EXPECT_EQ(dec.ReadFileInfo().Duration, -1);
    EXPECT_FALSE(dec.DecodeNext());
    EXPECT_FALSE(dec.Seek(0));
    ASSERT_TRUE(dec.OpenVideo(dir / "a.mkv"));
    EXPECT_EQ(dec.VideoStreamCount(), 1);
    dec.Close();
    EXPECT_EQ(dec.VideoStreamCount(), -1);
    EXPECT_EQ(dec.ReadVideoInfo().Width, -1);
    ASSERT_TRUE(dec.OpenVideo(dir / "a.mkv"));
    EXPECT_FALSE(dec.OpenVideo(dir / "missing.mkv"));
    // OpenVideo closes the current file before it tries the new one, so a failed open leaves
    // nothing to go back to and the count is that of a closed decoder.
    EXPECT_EQ(dec.VideoStreamCount(), -1) << "the previous file was closed";
    EXPECT_FALSE(dec.LastError().empty());
}

struct BadCase {
    const char* name;
    std::string bytes; // written as the file; "<truncated>" keeps the head of a real video
    bool opens;
    const char* why;    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.why; }
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, FailsCleanlyOrDecodesWhatIsThere)
{
    const BadCase& c = GetParam();
    TempDir dir;
    const auto file = dir / c.name;
    if (c.bytes == "<truncated>") {
        write(dir / "whole.mkv", coded(Codec::H264, Container::Mkv, 2));
        std::ifstream in(dir / "whole.mkv", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The unnamed stream is closed at the end of the statement, so the bytes are on disk
        // before the decoder opens the file.
        std::ofstream(file, std::ios::binary).write(all.data(), static_cast<std::streamsize>(all.size() / 2));
    } else if (c.bytes != "<none>") {
        std::ofstream(file, std::ios::binary) << c.bytes;
    }
    VideoDecoder dec;
    const bool opened = dec.OpenVideo(file);
    EXPECT_EQ(opened, c.opens) << c.why << ": " << dec.LastError();
    if (!opened) {
        EXPECT_FALSE(dec.LastError().empty());
        EXPECT_EQ(dec.ReadFileInfo().Duration, -1);
        EXPECT_FALSE(dec.DecodeNext());
        return;
    }
    int n = 0;
    fw::Dib bmp;
    // The limit of 1000 ends the loop should a broken file yield pictures without end.
    while (dec.DecodeNext() && n < 1000) {
        EXPECT_TRUE(dec.PictureToBitmap(bmp));
        ++n;
    }
    EXPECT_GT(n, 0) << c.why;
    // The whole video has 40 frames, so a file cut in half must give at least one and fewer than
    // 40.
    EXPECT_LT(n, 40) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
    testing::Values(BadCase{"missing.mkv", "<none>", false, "no such file"},
                    BadCase{"empty.mp4", "", false, "empty file"},
                    BadCase{"notes.avi", "This is a text file, not a video.\n", false, "text"},
                    BadCase{"half.mkv", "<truncated>", true, "second half cut off: the first half decodes"}));

TEST(Rewind, ADecoderThatKeepsItsStateAcrossAFlushStartsAfresh)
{
    // A damaged JPEG XL picture (found by fuzzing): FFmpeg's decoder for it has no flush, and
    // fed the start of the file again after the rewind it crashed the program.
    static const unsigned char damaged[] = {
        0xff, 0x0a, 0x0a, 0x08, 0x0a, 0x0a, 0x08, 0x00, 0x00, 0xd3, 0x26, 0x7a, 0xff, 0x0a, 0x0a, 0x08, 0x00, 0xca,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x00, 0x00, 0x00, 0xae, 0x00, 0x00, 0x00, 0xd3, 0x26, 0x7a, 0x00, 0xca,
        0x00, 0x00, 0x00, 0x00, 0x00, 0xca, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TempDir dir;
    const auto file = dir / "damaged.jxl";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(damaged), sizeof damaged);
    VideoDecoder dec;
    // JPEG XL is an optional part of FFmpeg, so a build without it skips the test and does not
    // fail.
    if (!dec.OpenVideo(file))
        GTEST_SKIP() << "this FFmpeg does not open JPEG XL: " << dec.LastError();
    while (dec.DecodeNext()) {
    }
    // Rewinds twice, because the second rewind meets a decoder stopped after at most five
    // pictures, while the first meets one that has read to the end. How many pictures come is not
    // checked: Rewind has to succeed and the program has to survive.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(dec.Rewind()) << dec.LastError();
        for (int n = 0; n < 5 && dec.DecodeNext(); ++n) {
        }
    }
}

// Opens names relative to the folder, as a user's working folder would give them.
class InFolder {
public:
    // The old folder is stored before the body switches to the new one. The working folder belongs
    // to the whole process, so it changes for other threads too.
    explicit InFolder(const std::filesystem::path& dir) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    // Runs on an early return from a failed ASSERT as well, so later tests do not start in a
    // deleted folder.
    ~InFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

TEST(FileNames, SpacesNonAsciiAndProtocolLookalikesAreJustFiles)
{
    TempDir dir;
    // Declared after dir and so destroyed before it: the working folder is restored before the
    // temporary one is removed, which Windows refuses for a folder in use.
    InFolder here(dir.path());
    // FFmpeg reads a name such as "http:clip.mkv" or "pipe:0" as a protocol with an address, and
    // its tools take "-i" as an option. Files are written by full path but opened by bare name, so
    // that prefix reaches the decoder.
    for (const char* name : {"my clip \u00e9t\u00e9 \u52d5\u753b.mkv", "http:clip.mkv", "pipe:0", "-i clip.mkv"}) {
        write(dir / name, small(25, 1, 3));
        VideoDecoder dec;
        ASSERT_TRUE(dec.OpenVideo(name)) << name << ": " << dec.LastError();
        EXPECT_TRUE(dec.DecodeNext()) << name;
    }
}

} // namespace
