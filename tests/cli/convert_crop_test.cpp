// --crop on a picture whose four corners differ: each output keeps the chosen part of the
// upright picture, before scaling, whatever the format or layout.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "cli/convert_options.h"
#include "cli/headless_convert.h"
#include "support/convert_cli.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace fw::enginetest {
namespace {

using fixtures::Corner;
using fixtures::VideoPlan;

// Writes small clips whose four corners carry different marks, converts them with --crop through
// the command line code, then reads the written pictures back and checks which marks sit in their
// corners. The helpers form a chain: writeCorners makes the clip, convert or convertDecodingTwice
// runs it, and cornersText turns both the found and the expected corners into text to compare. The
// tests go from single marks and strips, through the output formats, to turned or widened
// pictures, and end with crops that must be refused. Output directories sit inside the test's own
// temporary directory, so tests share no files.
constexpr Corner TL = Corner::TopLeft, TR = Corner::TopRight, BL = Corner::BottomLeft, BR = Corner::BottomRight;

using Cli = testsupport::ConvertResult;

Cli convert(std::vector<std::string> args)
{
    return testsupport::RunConvert(std::move(args));
}

// The same, with the generation decoding the segment again instead of taking the pictures the
// extraction prepared.
Cli convertDecodingTwice(const std::vector<std::string>& args)
{
    std::string error;
    // Parsing and running are separate steps here so that onePass can be changed on the parsed
    // options in between.
    std::optional<cli::ConvertOptions> options = cli::ParseConvertOptions(args, error);
    EXPECT_TRUE(options) << error;
    // EXPECT_TRUE records a failure but goes on, and ASSERT_TRUE cannot be used in a function that
    // returns a value. Without this return the empty optional would be dereferenced below.
    if (!options)
        return {};
    options->onePass = false;
    return testsupport::RunParsedConvert(*options);
}

// Joins the names in the order top left, top right, bottom left, bottom right. Comparing these
// texts instead of the arrays makes a failed check print corner names.
std::string cornersText(const std::array<Corner, 4>& corners)
{
    std::string text;
    for (const Corner c : corners)
        text += std::string(text.empty() ? "" : ", ") + fixtures::CornerName(c);
    return text;
}

// For a crop that lies within a single mark, where all four output corners show the same one.
std::string cornersText(Corner all) { return cornersText({all, all, all, all}); }

// 160 x 96, lossless; each corner mark is 24 x 24.
std::filesystem::path writeCorners(const fixtures::TempDir& dir, VideoPlan plan = {}, const char* name = "clip.mkv")
{
    // These settings overwrite whatever the caller's plan held, as the crops and expected sizes
    // below are worked out for 160 x 96. Codec, container, rotation and pixel aspect stay as the
    // caller set them.
    plan.width = 160;
    plan.height = 96;
    plan.frames = 10;
    plan.cornerMarks = true;
    const auto clip = dir / name;
    EXPECT_TRUE(fixtures::writeVideo(clip, plan).ok());
    return clip;
}

struct CornerCase {
    const char* crop;
    std::array<Corner, 4> shown; // what the output's corners show
    const char* why;
};

// Each corner alone, and strips along two sides: the output is the crop's size, or the size
// asked for, and its corners show the crop's part of the picture the right way round.
TEST(ConvertCrop, KeepsTheChosenCornerWithAndWithoutScaling)
{
    fixtures::TempDir dir;
    const auto clip = writeCorners(dir);
    // A mark of 24 pixels at the right edge starts at 160 - 24 = 136, and one at the bottom at 96
    // - 24 = 72, so the first four crops each cover one mark exactly. The top strip spans the full
    // width, so its left corners show TL and its right corners TR.
    const CornerCase cases[] = {
        {"24x24+0+0", {TL, TL, TL, TL}, "the top left mark"},
        {"24x24+136+0", {TR, TR, TR, TR}, "the top right mark"},
        {"24x24+0+72", {BL, BL, BL, BL}, "the bottom left mark"},
        {"24x24+136+72", {BR, BR, BR, BR}, "the bottom right mark"},
        {"160x24+0+0", {TL, TR, TL, TR}, "the top strip"},
        {"24x96+136+0", {TR, TR, BR, BR}, "the right strip"},
    };
    int run = 0;
    for (const CornerCase& c : cases) {
        // Parsed here as well because, without --size, the output must have the crop's own width
        // and height.
        const auto parsed = pixel::ParseCropText(c.crop);
        ASSERT_TRUE(parsed);
        struct Size {
            std::vector<std::string> args;
            int width, height;
        };
        // The asked sizes do not keep the crop's proportions: 24 x 24 to 60 x 45 grows 2.5 times
        // across but 1.875 times down. The 24 x 96 strip at 240 x 36 is even widened and flattened
        // at once, and its corners must still match.
        for (const Size& size : {Size{{}, parsed->width, parsed->height}, Size{{"--size", "60x45"}, 60, 45},
                                 Size{{"--size", "240x36", "--interp", "smooth"}, 240, 36}}) {
            // run keeps counting across both loops, so 6 crops at 3 sizes write to out0 up to
            // out17 and no run finds another's files.
            std::vector<std::string> args{clip.string(), "--crop",    c.crop,
                                          "--end",       "0.1",       "--format",
                                          "bmp",         "--out-dir", (dir / ("out" + std::to_string(run++))).string(),
                                          "--quiet"};
            args.insert(args.end(), size.args.begin(), size.args.end());
            const Cli cli = convert(args);
            // Must stop the test on failure, since files.at(0) throws when nothing was written.
            ASSERT_EQ(cli.code, 0) << c.why << ": " << cli.err;
            const auto still = ReadBmp24(cli.files.at(0));
            ASSERT_TRUE(still);
            EXPECT_EQ(still->width(), size.width) << c.why;
            EXPECT_EQ(still->height(), size.height) << c.why;
            EXPECT_EQ(cornersText(fixtures::CornersOf(*still)), cornersText(c.shown))
                << c.why << " at " << size.width << " x " << size.height;
        }
    }
}

// Animated GIF (both colour reductions), a still format read by another decoder, the TV Wall,
// and the generation decoding the pictures again: all of them crop.
TEST(ConvertCrop, EveryOutputIsCropped)
{
    fixtures::TempDir dir;
    const auto clip = writeCorners(dir);
    const std::vector<std::string> common{clip.string(), "--crop", "24x24+136+72", "--end",
                                          "0.2",         "--ips",  "10",           "--quiet"};
    struct Output {
        std::vector<std::string> args;
        const char* what;
    };
    int run = 0;
    // The first and last outputs give no --size and come out at the crop's 24 x 24; the other two
    // also scale it. The GIF cases name no --format, so they take the default.
    for (const Output& o :
         {Output{{"--gif-quality", "win256"}, "an animated GIF"},
          Output{{"--gif-quality", "best", "--size", "48x48"}, "a Best Quality GIF"},
          Output{{"--format", "png", "--size", "30x30"}, "a PNG"}, Output{{"--format", "jpg"}, "a JPEG"}}) {
        std::vector<std::string> args = common;
        args.insert(args.end(), o.args.begin(), o.args.end());
        args.insert(args.end(), {"--out-dir", (dir / ("out" + std::to_string(run++))).string()});
        const Cli cli = convert(args);
        ASSERT_EQ(cli.code, 0) << o.what << ": " << cli.err;
        const auto picture = ReadWithFfmpeg(cli.files.at(0));
        ASSERT_TRUE(picture) << o.what;
        EXPECT_EQ(cornersText(fixtures::CornersOf(*picture)), cornersText(BR)) << o.what;
    }

    const Cli wall = convert({clip.string(), "--crop", "24x24+0+72", "--end", "0.2", "--ips", "5", "--tvwall", "1x2+8",
                              "--format", "bmp", "--out-dir", (dir / "wall").string(), "--quiet"});
    ASSERT_EQ(wall.code, 0) << wall.err;
    const auto tiles = ReadBmp24(wall.files.at(0));
    ASSERT_TRUE(tiles);
    // Two tiles and three gaps make 48 + 24 = 72 pixels across, and one row between two gaps 24 +
    // 16 = 40 down.
    EXPECT_EQ(tiles->width(), 2 * 24 + 3 * 8) << "tiles of the crop's size";
    EXPECT_EQ(tiles->height(), 24 + 2 * 8);
    // The tiles start at x = 8 and x = 40, and 23 is the offset of the last pixel in a tile of 24.
    // These are the outermost pixels, so a tile shifted by one pixel would put a gap under some of
    // them.
    for (const int left : {8, 8 + 24 + 8})
        for (const int y : {8, 8 + 23})
            for (const int x : {left, left + 23})
                EXPECT_EQ(fixtures::CornerAt(*tiles, x, y), BL) << "tile pixel " << x << "," << y;

    const Cli twice = convertDecodingTwice({clip.string(), "--crop", "24x24+136+0", "--size", "40x40", "--end", "0.2",
                                            "--ips", "10", "--format", "bmp", "--out-dir", (dir / "twice").string(),
                                            "--quiet"});
    ASSERT_EQ(twice.code, 0) << twice.err;
    // Both ends count: pictures at 0, 0.1 and 0.2 s.
    ASSERT_EQ(twice.files.size(), 3u);
    for (const std::string& file : twice.files) {
        const auto still = ReadBmp24(file);
        ASSERT_TRUE(still);
        EXPECT_EQ(still->width(), 40);
        EXPECT_EQ(cornersText(fixtures::CornersOf(*still)), cornersText(TR)) << file;
    }
}

// The crop is in the pixels of the picture as shown: turned, or widened by its pixel aspect.
// Each of these crops lies outside the picture as stored.
TEST(ConvertCrop, CountsInThePixelsOfTheUprightPicture)
{
    struct Shape {
        int rotation;
        // 0 to 1 is used for clips that are given no pixel aspect.
        int sarNum, sarDen;
        const char* crop;
        int width, height;
        std::array<Corner, 4> shown;
        const char* why;
    };
    fixtures::TempDir dir;
    int run = 0;
    // The first crop starts at y = 142, which exists only once the 160 x 96 picture is turned to
    // 96 x 160. In the last one the width doubles to 320 and each mark to 48, so the bottom right
    // mark begins at x = 272 and holds the crop's 282 to 314.
    for (const Shape& s :
         {Shape{90, 0, 1, "16x16+2+142", 16, 16, {BR, BR, BR, BR}, "turned a quarter clockwise, 96 x 160"},
          Shape{90, 0, 1, "16x16+78+2", 16, 16, {TL, TL, TL, TL}, "the same, its top right"},
          Shape{270, 0, 1, "96x16+0+142", 96, 16, {TL, BL, TL, BL}, "a strip only the turned picture has"},
          Shape{0, 2, 1, "32x16+282+76", 32, 16, {BR, BR, BR, BR}, "pixels twice as wide, 320 x 96"}}) {
        VideoPlan plan;
        plan.codec = fixtures::Codec::H264;
        plan.container = fixtures::Container::Mp4;
        plan.rotation = s.rotation;
        plan.sarNum = s.sarNum;
        plan.sarDen = s.sarDen;
        // The clip takes its number before run++ in the conversion below, so clip0.mp4 goes with
        // out0.
        const auto clip = writeCorners(dir, plan, ("clip" + std::to_string(run) + ".mp4").c_str());
        const Cli cli = convert({clip.string(), "--crop", s.crop, "--end", "0.1", "--format", "bmp", "--out-dir",
                                 (dir / ("out" + std::to_string(run++))).string(), "--quiet"});
        ASSERT_EQ(cli.code, 0) << s.why << ": " << cli.err;
        const auto still = ReadBmp24(cli.files.at(0));
        ASSERT_TRUE(still);
        EXPECT_EQ(still->width(), s.width) << s.why;
        EXPECT_EQ(still->height(), s.height) << s.why;
        EXPECT_EQ(cornersText(fixtures::CornersOf(*still)), cornersText(s.shown)) << s.why;
    }
}

TEST(ConvertCrop, RefusesMalformedTextsAndRectanglesOutsideThePicture)
{
    fixtures::TempDir dir;
    const auto clip = writeCorners(dir);
    struct Case {
        const char* crop;
        int code;
        const char* says;
    };
    // Exit code 2 stands for a text that is no valid crop, 1 for a valid crop that does not fit
    // this clip. The near misses are one pixel over: 137 + 24 = 161 and 73 + 24 = 97. In the last
    // case x plus width exceeds a 32-bit int, and the crop must be refused all the same.
    for (const Case& c :
         {Case{"24x24", 2, "WxH+X+Y"}, Case{"24x24+0", 2, "WxH+X+Y"}, Case{"a", 2, "WxH+X+Y"},
          Case{"24x24-1+0", 2, "WxH+X+Y"}, Case{"0x24+0+0", 2, "at least 1 x 1"}, Case{"", 2, "WxH+X+Y"},
          Case{"161x24+0+0", 1, "reaches past"}, Case{"24x24+137+0", 1, "reaches past"},
          Case{"24x24+0+73", 1, "reaches past"}, Case{"2147483647x1+1+0", 1, "reaches past"}}) {
        // The cases can share one directory because none may create it.
        const auto out = dir / "out";
        const Cli cli = convert({clip.string(), "--crop", c.crop, "--format", "bmp", "--out-dir", out.string()});
        EXPECT_EQ(cli.code, c.code) << '"' << c.crop << "\": " << cli.err;
        EXPECT_NE(cli.err.find("--crop"), std::string::npos) << cli.err;
        EXPECT_NE(cli.err.find(c.says), std::string::npos) << cli.err;
        EXPECT_TRUE(cli.files.empty());
        EXPECT_FALSE(std::filesystem::exists(out)) << c.crop << ": nothing is written";
    }
    // The largest crop that fits: a right edge at exactly 160 is accepted, while 161 is refused
    // above.
    const Cli whole = convert({clip.string(), "--crop", "160x96+0+0", "--end", "0.1", "--format", "bmp", "--out-dir",
                               (dir / "whole").string(), "--quiet"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    const auto still = ReadBmp24(whole.files.at(0));
    ASSERT_TRUE(still);
    EXPECT_EQ(cornersText(fixtures::CornersOf(*still)), cornersText({TL, TR, BL, BR})) << "the whole picture";

    EXPECT_NE(cli::ConvertHelpText().find("  --crop WxH+X+Y"), std::string::npos) << cli::ConvertHelpText();
}

} // namespace
} // namespace fw::enginetest
