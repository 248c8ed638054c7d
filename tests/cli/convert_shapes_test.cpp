// Clips at every frame rate, turned by a display matrix or with pixels that are not square,
// converted as a user would: the frames written are those of the marked seconds, upright and
// in proportion.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "cli/headless_convert.h"
#include "support/convert_cli.h"
#include "cli/headless_info.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <utility>

namespace fw::enginetest {
namespace {

using fixtures::Corner;
using fixtures::VideoPlan;

using Cli = testsupport::ConvertResult;

// Writes clips with chosen frame rates, rotations, mirrorings and pixel aspects, converts them
// through the command line code and checks the size, orientation and timing of the pictures that
// come out. Most tests are parameterized: a case struct holds the clip's shape with the expected
// result, and the table after the test supplies the values. Timing is checked by reading the frame
// number drawn in each output picture and looking up when that frame was due; orientation by the
// marks in the corners. The last tests use real clips, which must be present in FW_REAL_CLIPS_DIR,
// and convert damaged copies of some of them. Each test works in its own temporary directory.
Cli convert(std::vector<std::string> args, const std::string& input = "", bool interactive = false)
{
    return testsupport::RunConvert(std::move(args), input, interactive);
}

// ---- Frame rates ---------------------------------------------------------------------------

struct RateCase {
    const char* name;
    int num, den;
    // Each entry is the second from which a new rate holds, then that rate as a fraction: {4.0,
    // 60, 1} means 60 frames per second from 4 s on.
    std::vector<VideoPlan::RateChange> changes;
    // Sets the tolerance of the time check, so for a variable clip it must be the lowest of its
    // rates.
    double slowest; // frames per second where the pictures come slowest
    // GoogleTest finds this friend by the argument's type and prints the name in its messages;
    // without it a failing case would show up as raw bytes.
    friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class ConvertRate : public testing::TestWithParam<RateCase> {};

// --start 6 --end 12 --ips 10: 61 frames, frame k showing the picture on show at 6 + k / 10 s,
// within one source frame.
TEST_P(ConvertRate, WritesTheMarkedSecondsAtTheImagesPerSecond)
{
    const RateCase& c = GetParam();
    fixtures::TempDir dir;
    VideoPlan plan;
    plan.width = 96;
    plan.height = 48;
    plan.rateNum = c.num;
    plan.rateDen = c.den;
    plan.rateChanges = c.changes;
    // A generous count, used only to list frame times: even at 120 frames per second it reaches
    // beyond 16 s, past the 13 s cut below.
    plan.frames = 2000;
    const std::vector<double> all = fixtures::FrameTimes(plan);
    // Keeps the frames that start before 13 s, one second more than --end needs. At 25 frames per
    // second that makes 325.
    plan.frames = static_cast<int>(std::count_if(all.begin(), all.end(), [](double t) { return t < 13.0; }));
    plan.container = fixtures::Container::Mkv;
    const auto clip = dir / "clip.mkv";
    ASSERT_TRUE(fixtures::writeVideo(clip, plan).ok());
    // Listed again for the shortened clip, so that the bound check below matches the frames really
    // written.
    const std::vector<double> times = fixtures::FrameTimes(plan);

    const Cli cli = convert({clip.string(), "--start", "6", "--end", "12", "--ips", "10", "--format", "bmp",
                             "--out-dir", (dir / "out").string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    // Six seconds in steps of a tenth make 60 steps, and both ends are written, hence 61.
    ASSERT_EQ(cli.files.size(), 61u) << c.name;
    // One frame at the slowest rate plus a millisecond, which leaves room for timestamps rounded
    // to whole milliseconds as is usual in Matroska. At 25 frames per second this is 0.041 s.
    const double frame = 1.0 / c.slowest + 1e-3;
    for (std::size_t k = 0; k < cli.files.size(); ++k) {
        const auto picture = ReadBmp24(cli.files[k]);
        ASSERT_TRUE(picture) << cli.files[k];
        const int number = fixtures::readFrameNumber(*picture);
        // Both checks must stop the test before number is used as an index; a negative one would
        // turn into a huge unsigned value.
        ASSERT_GE(number, 0) << c.name << ", file " << k;
        ASSERT_LT(number, static_cast<int>(times.size()));
        const double wanted = 6.0 + static_cast<double>(k) / 10.0;
        // File 25 wants 8.5 s. At 25 frames per second, frame 212 at 8.48 s and frame 213 at 8.52
        // s both pass, so the frame may lie on either side.
        EXPECT_NEAR(times[static_cast<std::size_t>(number)], wanted, frame) << c.name << ", file " << k;
    }
}

// The 1001 rates are divided as floating point; 24000 / 1001 in integers would give 23. In the
// variable clips one change comes before the 6 s start and one inside the marked seconds. In the
// first of them 80 frames fill 4 s and 240 the next 4, so 8 s is frame 320, where a constant 20
// would give 160.
INSTANTIATE_TEST_SUITE_P(
    Rates, ConvertRate,
    testing::Values(RateCase{"23.976", 24000, 1001, {}, 24000.0 / 1001}, RateCase{"25", 25, 1, {}, 25},
                    RateCase{"29.97", 30000, 1001, {}, 30000.0 / 1001}, RateCase{"50", 50, 1, {}, 50},
                    RateCase{"59.94", 60000, 1001, {}, 60000.0 / 1001}, RateCase{"60", 60, 1, {}, 60},
                    RateCase{"120", 120, 1, {}, 120},
                    RateCase{"variable: 20, 60 from 4 to 8 s", 20, 1, {{4.0, 60, 1}, {8.0, 20, 1}}, 20},
                    RateCase{"variable: 60, 24 from 5 to 9 s", 60, 1, {{5.0, 24, 1}, {9.0, 60, 1}}, 24}));

// ---- Display rotation and mirroring -------------------------------------------------------

struct TurnCase {
    // In degrees clockwise. The flips apply after the turn.
    int rotation;
    bool hflip, vflip;
    std::array<Corner, 4> shown; // the stored corners shown at top left, top right, bottom left, bottom right
    const char* why;
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.why; }
};

// Gives both sides of a comparison as names in reading order, so a mismatch tells which corner
// went where.
std::string cornersText(const std::array<Corner, 4>& corners)
{
    std::string text;
    for (const Corner c : corners)
        text += std::string(text.empty() ? "" : ", ") + fixtures::CornerName(c);
    return text;
}

// The part of a 24- or 32-bit picture at (left, top), as 24 bits.
Dib cut(const Dib& picture, int left, int top, int width, int height)
{
    Dib part(width, height, 24);
    // Three or four bytes for each source pixel. The copy steps by this count but takes only the
    // first three, which drops the fourth byte of a 32-bit picture. The rectangle is not checked
    // against the picture, so the caller must make sure that it fits.
    const int bytes = picture.bitsPerPixel() / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                part.scanLine(y)[3 * x + k] = picture.scanLine(top + y)[bytes * (left + x) + k];
    return part;
}

class ConvertTurned : public testing::TestWithParam<TurnCase> {};

TEST_P(ConvertTurned, EveryPictureIsShownAndWrittenUpright)
{
    const TurnCase& c = GetParam();
    fixtures::TempDir dir;
    VideoPlan plan;
    plan.width = 160;
    plan.height = 96;
    plan.frames = 25;
    plan.codec = fixtures::Codec::H264;
    plan.container = fixtures::Container::Mp4;
    plan.rotation = c.rotation;
    plan.hflip = c.hflip;
    plan.vflip = c.vflip;
    plan.cornerMarks = true;
    const auto clip = dir / "clip.mp4";
    ASSERT_TRUE(fixtures::writeVideo(clip, plan).ok());
    // A quarter turn either way swaps the sides: 90 and 270 leave a remainder of 90, so 160 x 96
    // is expected as 96 x 160. A half turn leaves 0 and keeps the size.
    const bool sideways = c.rotation % 180 != 0;
    const int width = sideways ? plan.height : plan.width;
    const int height = sideways ? plan.width : plan.height;

    // The decoder is checked on its own before the converter, so a failure here points to decoding
    // rather than to writing.
    video::VideoDecoder decoder;
    ASSERT_TRUE(decoder.OpenVideo(clip.string())) << decoder.LastError();
    const video::VideoStreamInfo info = decoder.ReadVideoInfo();
    EXPECT_EQ(info.Width, width) << c.why;
    EXPECT_EQ(info.Height, height) << c.why;
    // One flip mirrors the picture, but both together equal a half turn, which is no mirroring.
    EXPECT_EQ(info.Mirrored, c.hflip != c.vflip) << c.why;
    // A mirrored picture can be described by more than one pair of turn and flip: top to bottom,
    // for example, equals a half turn plus left to right. The rotation is therefore compared only
    // for unmirrored cases.
    if (!c.hflip && !c.vflip) {
        EXPECT_EQ(info.Rotation, c.rotation) << c.why;
    }
    ASSERT_TRUE(decoder.DecodeNext());
    Dib picture;
    ASSERT_TRUE(decoder.PictureToBitmap(picture));
    EXPECT_EQ(cornersText(fixtures::CornersOf(picture)), cornersText(c.shown)) << c.why << ": the decoded picture";

    const Cli stills = convert({clip.string(), "--end", "0.2", "--ips", "5", "--format", "bmp", "--out-dir",
                                (dir / "bmp").string(), "--quiet"});
    ASSERT_EQ(stills.code, 0) << stills.err;
    const auto still = ReadBmp24(stills.files.at(0));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width(), width);
    EXPECT_EQ(still->height(), height);
    EXPECT_EQ(cornersText(fixtures::CornersOf(*still)), cornersText(c.shown)) << c.why << ": a written still";

    const Cli gif = convert(
        {clip.string(), "--end", "0.2", "--ips", "5", "--out-dir", (dir / "gif").string(), "--quiet"});
    ASSERT_EQ(gif.code, 0) << gif.err;
    // The GIF needs the general reader, since ReadBmp24 serves the BMP files.
    const auto frame = ReadWithFfmpeg(gif.files.at(0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(cornersText(fixtures::CornersOf(*frame)), cornersText(c.shown)) << c.why << ": a GIF frame";

    const Cli wall = convert({clip.string(), "--end", "0.2", "--ips", "5", "--tvwall", "1x2+8", "--format", "bmp",
                              "--out-dir", (dir / "wall").string(), "--quiet"});
    ASSERT_EQ(wall.code, 0) << wall.err;
    const auto tiles = ReadBmp24(wall.files.at(0));
    ASSERT_TRUE(tiles);
    // For a sideways clip this is 2 x 96 + 24 = 216 by 160 + 16 = 176. The sizes must be asserted
    // before cut copies from the picture.
    ASSERT_EQ(tiles->width(), 2 * width + 3 * 8);
    ASSERT_EQ(tiles->height(), height + 2 * 8);
    // Takes the second tile, which begins after a gap, the first tile and another gap: x = 8 + 96
    // + 8 = 112 for a sideways clip. It is correct only if the first tile has the right width too.
    EXPECT_EQ(cornersText(fixtures::CornersOf(cut(*tiles, 8 + width + 8, 8, width, height))), cornersText(c.shown))
        << c.why << ": a TV Wall tile";
}

constexpr Corner TL = Corner::TopLeft, TR = Corner::TopRight, BL = Corner::BottomLeft, BR = Corner::BottomRight;

// Each row lists which stored corner ends up in each shown place. Turned a quarter clockwise, the
// stored bottom left moves to the top left, so that row starts with BL. The last row is the same
// turn with left and right swapped: BL, TL becomes TL, BL.
INSTANTIATE_TEST_SUITE_P(
    Matrices, ConvertTurned,
    testing::Values(TurnCase{0, false, false, {TL, TR, BL, BR}, "no display matrix"},
                    TurnCase{90, false, false, {BL, TL, BR, TR}, "a phone held upright: turned a quarter clockwise"},
                    TurnCase{180, false, false, {BR, BL, TR, TL}, "upside down"},
                    TurnCase{270, false, false, {TR, BR, TL, BL}, "turned a quarter counterclockwise"},
                    TurnCase{0, true, false, {TR, TL, BR, BL}, "mirrored left to right (a front camera)"},
                    TurnCase{0, false, true, {BL, BR, TL, TR}, "mirrored top to bottom"},
                    TurnCase{90, true, false, {TL, BL, TR, BR}, "turned a quarter, then mirrored"}));

// ---- Pixel shape ---------------------------------------------------------------------------

struct SarCase {
    // sarNum to sarDen is the width of a stored pixel to its height; above one the picture gets
    // wider, below one narrower.
    int sarNum, sarDen, rotation;
    int width, height; // written
    const char* why;
    friend void PrintTo(const SarCase& c, std::ostream* os) { *os << c.why; }
};

class ConvertPixelShape : public testing::TestWithParam<SarCase> {};

TEST_P(ConvertPixelShape, WritesTheShownSize)
{
    const SarCase& c = GetParam();
    fixtures::TempDir dir;
    VideoPlan plan;
    plan.width = 160;
    plan.height = 96;
    plan.frames = 10;
    plan.sarNum = c.sarNum;
    plan.sarDen = c.sarDen;
    plan.rotation = c.rotation;
    plan.cornerMarks = true;
    plan.codec = fixtures::Codec::H264;
    plan.container = fixtures::Container::Mp4;
    const auto clip = dir / "clip.mp4";
    ASSERT_TRUE(fixtures::writeVideo(clip, plan).ok());
    const Cli cli = convert(
        {clip.string(), "--end", "0.1", "--format", "bmp", "--out-dir", (dir / "out").string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    const auto still = ReadBmp24(cli.files.at(0));
    ASSERT_TRUE(still);
    // The width is corrected and rounded to the nearest pixel while the stored height stays: 160 x
    // 8 / 9 = 142.2 gives 142. With 2:1 and a quarter turn, 160 x 96 first becomes 320 x 96 and is
    // then turned to 96 x 320.
    EXPECT_EQ(still->width(), c.width) << c.why;
    EXPECT_EQ(still->height(), c.height) << c.why;
    // BL fits because the only turned case in the table is 90 degrees; a case with 180 or 270
    // would need another corner here.
    EXPECT_EQ(fixtures::CornersOf(*still)[0], c.rotation ? BL : TL) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Aspects, ConvertPixelShape,
                         testing::Values(SarCase{64, 45, 0, 228, 96, "anamorphic 64:45: 160 x 64 / 45 = 227.6"},
                                         SarCase{8, 9, 0, 142, 96, "NTSC 8:9 narrows"},
                                         SarCase{1, 1, 0, 160, 96, "square pixels said outright"},
                                         SarCase{2, 1, 90, 96, 320,
                                                 "wide pixels of a turned picture: scaled as stored, then turned"}));

TEST(InfoShape, SaysWhenAClipIsTurnedOrItsPixelsAreNotSquare)
{
    fixtures::TempDir dir;
    VideoPlan plan;
    plan.width = 160;
    plan.height = 96;
    plan.frames = 5;
    plan.codec = fixtures::Codec::H264;
    plan.container = fixtures::Container::Mp4;
    plan.rotation = 90;
    ASSERT_TRUE(fixtures::writeVideo(dir / "turned.mp4", plan).ok());
    // One plan serves all three clips, so the rotation has to be cleared before the pixel aspect
    // is set, or the second clip would have both.
    plan.rotation = 0;
    plan.sarNum = 64;
    plan.sarDen = 45;
    ASSERT_TRUE(fixtures::writeVideo(dir / "wide.mp4", plan).ok());
    // A zero numerator is enough to leave the pixel aspect out, even though sarDen still holds 45.
    plan.sarNum = 0;
    ASSERT_TRUE(fixtures::writeVideo(dir / "plain.mp4", plan).ok());
    std::string lines, error;
    ASSERT_TRUE(cli::InfoLines((dir / "turned.mp4").string(), lines, error)) << error;
    EXPECT_NE(lines.find("Size: 96 x 160\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Stored as: 160 x 96, shown turned 90 degrees clockwise\n"), std::string::npos) << lines;
    ASSERT_TRUE(cli::InfoLines((dir / "wide.mp4").string(), lines, error)) << error;
    EXPECT_NE(lines.find("Size: 228 x 96\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Pixel aspect: 64:45, pixels are not square (stored as 160 x 96)\n"), std::string::npos)
        << lines;
    ASSERT_TRUE(cli::InfoLines((dir / "plain.mp4").string(), lines, error)) << error;
    // An ordinary clip must get neither line. The same string held both phrases after the earlier
    // calls, so this also needs InfoLines to replace the text rather than add to it.
    EXPECT_EQ(lines.find("Stored as"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Pixel aspect"), std::string::npos) << lines;
}

// ---- The shared real clips, as a user meets them ------------------------------------------

struct RealCase {
    const char* clip;
    const char* size;  // the info line
    const char* shape; // the shape line, if any
    int width, height; // written at the video's size
    friend void PrintTo(const RealCase& c, std::ostream* os) { *os << c.clip; }
};

class RealShapes : public testing::TestWithParam<RealCase> {};

TEST_P(RealShapes, InfoAndConvertShowThemAsPlayersDo)
{
    const RealCase& c = GetParam();
    const std::filesystem::path clip = std::filesystem::path(FW_REAL_CLIPS_DIR) / c.clip;
    // A clip that is not there fails the test instead of skipping it.
    ASSERT_TRUE(std::filesystem::exists(clip)) << clip << " is missing";
    std::string lines, error;
    ASSERT_TRUE(cli::InfoLines(clip.string(), lines, error)) << error;
    EXPECT_NE(lines.find(std::string("Size: ") + c.size + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(c.shape), std::string::npos) << lines;
    fixtures::TempDir dir;
    const Cli cli = convert({clip.string(), "--start", "0.1", "--end", "0.2", "--ips", "10", "--format", "bmp",
                             "--out-dir", (dir / "out").string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    const auto still = ReadBmp24(cli.files.at(0));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width(), c.width);
    EXPECT_EQ(still->height(), c.height);

    // Damaged copies convert what they hold, or say why they cannot.
    ASSERT_TRUE(fixtures::writeFlippedCopy(clip, dir / "flipped", 40, 7, 4096).ok());
    // Neither copy has a file extension, so its name gives no hint of the container.
    ASSERT_TRUE(fixtures::writeCutCopy(clip, dir / "cut", 0.6).ok());
    for (const char* copy : {"flipped", "cut"}) {
        const Cli damaged = convert({(dir / copy).string(), "--end", "0.3", "--ips", "10", "--format", "bmp",
                                     "--out-dir", (dir / (std::string(copy) + "-out")).string(), "--quiet"});
        // Success or failure are both accepted, but a failure without any error text is not.
        EXPECT_TRUE(damaged.code == 0 || !damaged.err.empty()) << copy;
        // Applies to a failed run as well: whatever it wrote before stopping must be readable and
        // of full size. Having written nothing passes.
        for (const std::string& file : damaged.files) {
            const auto picture = ReadBmp24(file);
            ASSERT_TRUE(picture) << file;
            EXPECT_EQ(picture->width(), c.width) << copy;
            EXPECT_EQ(picture->height(), c.height) << copy;
        }
    }
}

// The second clip is stored 800 wide, and 800 x 64 / 45 = 1137.8 rounds to 1138.
INSTANTIATE_TEST_SUITE_P(
    Clips, RealShapes,
    testing::Values(RealCase{"streamio_sideways_movie.mov", "480 x 640",
                             "Stored as: 640 x 480, shown turned 90 degrees clockwise", 480, 640},
                    RealCase{"media3_bbb_800x640_avc_pyramid_3b.mp4", "1138 x 640", "Pixel aspect: 64:45", 1138, 640},
                    RealCase{"exoplayer_video_desks.3gp", "384 x 288", "Pixel aspect: 12:11", 384, 288}));

// The 4K portrait phone clip at 60 fps: its own rate, upright, at a small output size.
TEST(RealShapes, PortraitPhoneClipAtSixty)
{
    const std::filesystem::path clip = std::filesystem::path(FW_REAL_CLIPS_DIR) / "exoplayer_portrait_4k60.mp4";
    ASSERT_TRUE(std::filesystem::exists(clip)) << clip << " is missing";
    std::string lines, error;
    ASSERT_TRUE(cli::InfoLines(clip.string(), lines, error)) << error;
    EXPECT_NE(lines.find("Size: 2160 x 3840\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Frame Rate: 60.06 FPS\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Total frames: 19\n"), std::string::npos) << lines;
    fixtures::TempDir dir;
    // No --start or --end, so the whole clip is converted. 54 x 96 is the upright 2160 x 3840
    // divided by 40, which keeps its proportions.
    const Cli cli = convert({clip.string(), "--ips", "60", "--size", "54x96", "--format", "bmp", "--out-dir",
                             (dir / "out").string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    // The clip holds 19 frames, so the bound of 17 leaves room for two to be lost at the ends.
    EXPECT_GE(cli.files.size(), 17u) << "every picture of the 0.31 s, not the 8 a rate of 25 takes";
}

} // namespace
} // namespace fw::enginetest
