/*
 * Runs the `convert` command line from its arguments to the pictures it writes, and checks exit
 * codes, messages, file lists and pixels. Most tests write a small video whose frames carry a
 * readable number, convert a segment of it, and read the numbers back from the output to prove
 * which source frames were taken. Suites that share a video write it once before their first test
 * and remove it after the last. The single-pass tests fill the options themselves and compare the
 * resulting files byte for byte with those of a two-pass run. The interrupt tests fork a child
 * process, because the way that process ends is part of what they check.
 */
#include "support/engine_support.h"
#include "support/test_names.h"
#include "fixture_video.h"
#include "cli/headless_convert.h"
#include "support/convert_cli.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace fw::enginetest {
namespace {

using Cli = testsupport::ConvertResult;

// `input` is what the command reads as typed answers, and `interactive` says whether it may ask at
// all. With the defaults it has neither, so an overwrite question cannot come up.
Cli convert(std::vector<std::string> args, const std::string& input = "", bool interactive = false)
{
    return testsupport::RunConvert(std::move(args), input, interactive);
}

// A command line that must be refused. `why` goes into the failure message, since the arguments
// alone do not say which rule they break.
struct UsageCase {
    std::vector<std::string> args;
    const char* why;
};

// An empty fixture that only carries the parameter: these cases need no video on disk.
class ConvertUsage : public testing::TestWithParam<UsageCase> {};

// Exit code 2 is kept for command lines that cannot be accepted; a run that starts and then fails
// gives 1, as the unreadable video further down does. No file may be listed either.
TEST_P(ConvertUsage, ExitsWithTwo)
{
    const Cli cli = convert(GetParam().args);
    EXPECT_EQ(cli.code, 2) << GetParam().why << "\n" << cli.err;
    EXPECT_TRUE(cli.files.empty());
}

// None of the tests creates a.mp4, so the 2 has to come from the arguments alone. Each case has
// one thing wrong with it, apart from the first, which is empty; a second mistake in the same line
// would hide whether the intended rule still works.
INSTANTIATE_TEST_SUITE_P(Errors, ConvertUsage, testing::Values(
    UsageCase{{}, "no video"},
    UsageCase{{"a.mp4", "--bogus"}, "unknown option"},
    UsageCase{{"a.mp4", "--size", "100"}, "size without height"},
    UsageCase{{"a.mp4", "--size", "0x10"}, "size below 1"},
    UsageCase{{"a.mp4", "--ips", "0.05"}, "images per second below 0.1"},
    UsageCase{{"a.mp4", "--start", "00:00:05", "--end", "00:00:02"}, "start after end"},
    UsageCase{{"a.mp4", "--start", "1:2"}, "incomplete clock time"},
    UsageCase{{"a.mp4", "--format", "avif"}, "unknown format"},
    UsageCase{{"a.mp4", "--effect", "Sepia"}, "unknown effect"},
    UsageCase{{"a.mp4", "--tvwall", "0x3"}, "no rows"},
    UsageCase{{"a.mp4", "--delay", "1s"}, "the delay box takes digits and points only"},
    UsageCase{{"a.mp4", "--overwrite", "ask"}, "ask without a terminal"},
    UsageCase{{"a.mp4", "b.mp4"}, "two videos"},
    UsageCase{{"a.mp4", "--ips"}, "option without value"}));

// Results are in microseconds: "00:01:02" is 62 s, so 62 x 1,000,000. A plain number counts as
// seconds, while a clock time needs its three fields, as the "1:2" usage case shows.
TEST(ConvertClock, ReadsClockTimesAndSeconds)
{
    EXPECT_EQ(cli::ParseClockTime("00:01:02"), 62'000'000);
    EXPECT_EQ(cli::ParseClockTime("01:00:00.5"), 3'600'500'000);
    // The fraction is read by its decimal places: ".250" is 250 ms and gives 250,000, just as ".5"
    // above gives 500,000 and not 5.
    EXPECT_EQ(cli::ParseClockTime("00:00:01.250"), 1'250'000);
    EXPECT_EQ(cli::ParseClockTime("2.5"), 2'500'000);
    // Minutes past 59 are refused rather than carried into the hours, and a fourth decimal is
    // refused rather than rounded away.
    EXPECT_FALSE(cli::ParseClockTime("00:61:00"));
    EXPECT_FALSE(cli::ParseClockTime("00:00:01.2345"));
}

TEST(ConvertHelp, ListsEveryOptionWithItsControl)
{
    const Cli cli = convert({"--help"});
    EXPECT_EQ(cli.code, 0);
    const std::string text = [] { std::string t = cli::ConvertHelpText(); return t; }();
    // The names are listed by hand, so a new option is covered here only once it is added to this
    // list.
    for (const char* option : {"--start", "--end", "--ips", "--size", "--interp", "--effect", "--tvwall", "--format",
                               "--gif-quality", "--no-dither", "--optimize", "--delay", "--loop", "--jpeg-quality", "--bmp", "--tga",
                               "--tga-rle", "--tif-compression", "--tif-color", "--ico-size", "--ico-color",
                               "--ico-transparent", "--front", "--back", "--out-dir", "--overwrite", "--quiet"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    // The help names the control of the window that an option stands for, in square brackets; one
    // label is checked as a sample.
    EXPECT_NE(text.find("[Images per sec. (IPS)]"), std::string::npos);
}

TEST(ConvertOptions, OptimizeTicksSmallerFile)
{
    std::string error;
    // The two command lines differ only in --optimize, so a difference in `optimizeFrames` can
    // come from nothing else.
    const auto plain = cli::ParseConvertOptions({"a.mp4", "--gif-quality", "best"}, error);
    const auto smaller = cli::ParseConvertOptions({"a.mp4", "--gif-quality", "best", "--optimize"}, error);
    ASSERT_TRUE(plain && smaller) << error;
    EXPECT_FALSE(plain->generation.optimizeFrames);
    EXPECT_TRUE(smaller->generation.optimizeFrames);
    EXPECT_NE(cli::ConvertHelpText().find("[Smaller file check box]"), std::string::npos);
}

// What each named choice becomes in the run's settings; a wrong row of the option tables shows.
TEST(ConvertOptions, DoubleDashEndsTheOptions)
{
    std::string error;
    // An option before the "--" still counts, and what follows is taken as a name even when it is
    // spelled like an option. "--start" therefore becomes the video and does not ask for a value.
    const auto dashed = cli::ParseConvertOptions({"--quiet", "--", "--start"}, error);
    ASSERT_TRUE(dashed) << error;
    EXPECT_EQ(dashed->video, "--start");
    EXPECT_TRUE(dashed->quiet);
    // "-h" after the separator must not turn on the help, or a video of that name could not be
    // converted.
    const auto help = cli::ParseConvertOptions({"--", "-h"}, error);
    ASSERT_TRUE(help) << error;
    EXPECT_FALSE(help->help);
    EXPECT_EQ(help->video, "-h");
    // Only the first "--" separates. The second is already a name, which makes two videos, and two
    // videos are refused.
    const auto twice = cli::ParseConvertOptions({"--", "--", "a.mp4"}, error);
    EXPECT_FALSE(twice) << "a second \"--\" is a video, and so is a.mp4";
    // Past the separator "--ips" and "2" are no longer an option with its value but two more names
    // beside a.mp4.
    EXPECT_FALSE(cli::ParseConvertOptions({"a.mp4", "--", "--ips", "2"}, error));
}

TEST(ConvertOptions, NamedChoicesBecomeTypedSettings)
{
    using run::GifQuality;
    using run::OutputFormat;
    std::string error;
    // The defaults are pinned first: a plain command line makes an endlessly looping animated GIF
    // in 256 colours without an effect.
    const auto defaults = cli::ParseConvertOptions({"a.mp4"}, error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->generation.format, OutputFormat::AnimatedGif);
    EXPECT_EQ(defaults->generation.gifQuality, GifQuality::Windows256);
    EXPECT_EQ(defaults->generation.effect, pixel::Effect::None);
    EXPECT_EQ(defaults->generation.loopCount, std::optional<std::uint16_t>(0));

    // Each name doubles as the file extension, with one exception: "animated-gif" and "gif" both
    // write .gif files, which is why the extension check below treats the first one apart.
    const std::vector<std::pair<std::string, OutputFormat>> formats{
        {"animated-gif", OutputFormat::AnimatedGif}, {"gif", OutputFormat::StillGif}, {"jpg", OutputFormat::Jpeg},
        {"bmp", OutputFormat::Bmp}, {"tga", OutputFormat::Tga}, {"tif", OutputFormat::Tiff},
        {"pcx", OutputFormat::Pcx}, {"png", OutputFormat::Png}, {"ico", OutputFormat::Ico}};
    for (const auto& [name, format] : formats) {
        const auto o = cli::ParseConvertOptions({"a.mp4", "--format", name}, error);
        ASSERT_TRUE(o) << name << ": " << error;
        EXPECT_EQ(o->generation.format, format) << name;
        EXPECT_EQ(run::OutputExtensionFor(format), name == "animated-gif" ? std::string("gif") : name) << name;
    }
    const std::vector<std::pair<std::string, GifQuality>> qualities{
        {"best", GifQuality::BestQuality}, {"win256", GifQuality::Windows256}, {"web216", GifQuality::Netscape216},
        {"gray", GifQuality::GrayScale}, {"win20", GifQuality::Windows20}, {"gray4", GifQuality::FourGray},
        {"bw", GifQuality::Monochrome}};
    for (const auto& [name, quality] : qualities) {
        const auto o = cli::ParseConvertOptions({"a.mp4", "--gif-quality", name}, error);
        ASSERT_TRUE(o) << name << ": " << error;
        EXPECT_EQ(o->generation.gifQuality, quality) << name;
    }
    // The option counts how often the animation plays, the setting how often it repeats after the
    // first play: "5" becomes 4 and "2" becomes 1. Playing once has no repeat and is stored as no
    // count at all, because 0 already stands for looping without end.
    const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> loops{
        {"always", 0}, {"5", 4}, {"2", 1}, {"1", std::nullopt}};
    for (const auto& [name, count] : loops) {
        const auto o = cli::ParseConvertOptions({"a.mp4", "--loop", name}, error);
        ASSERT_TRUE(o) << name << ": " << error;
        EXPECT_EQ(o->generation.loopCount, count) << name;
    }
    // The position of a name in `kEffectNames` is taken as the value of the enum, so the names and
    // `pixel::Effect` have to stay in the same order. Moving an entry in just one of them shows up
    // here.
    for (std::size_t i = 0; i < pixel::kEffectNames.size(); ++i) {
        const std::string name(pixel::kEffectNames[i]);
        const auto o = cli::ParseConvertOptions({"a.mp4", "--effect", name}, error);
        ASSERT_TRUE(o) << name << ": " << error;
        EXPECT_EQ(o->generation.effect, static_cast<pixel::Effect>(i)) << name;
    }
}

TEST(ConvertErrors, UnreadableVideoGivesTheProgramsMessage)
{
    fixtures::TempDir dir;
    // The file exists and can be opened but holds no video, so the failure belongs to the run
    // (exit 1) and not to the command line (exit 2). --quiet must not swallow the message.
    std::ofstream(dir / "junk.avi") << "not a video";
    const Cli cli = convert({(dir / "junk.avi").string(), "--quiet"});
    EXPECT_EQ(cli.code, 1);
    EXPECT_NE(cli.err.find("Can not be recognize the video format!"), std::string::npos) << cli.err;
}

// A fixture video written once for a whole suite, in a folder removed after its last test.
template <typename Base>
class SuiteVideo : public Base {
protected:
    // To be called from the `SetUpTestSuite` of the derived fixture. The folder and name are set
    // before writing because `video()` is built from them; calling `video()` earlier would
    // dereference a null pointer.
    static void WriteSuiteVideo(const fixtures::VideoPlan& plan, const char* name)
    {
        s_dir = new fixtures::TempDir;
        s_name = name;
        ASSERT_TRUE(fixtures::writeVideo(video(), plan));
    }
    // googletest calls this after the last test of a suite. The pointer is cleared as well, so
    // that the next suite sharing it starts from the same state as the first.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path video() { return *s_dir / s_name; }

private:
    // There is one pair of these per `Base`, not per fixture. `ConvertFixture`, `ConvertFormats`
    // and `ConvertInterrupt` all build on `testing::Test` and so share it, which works because
    // googletest finishes one suite, teardown included, before it sets up the next.
    static inline fixtures::TempDir* s_dir = nullptr;
    static inline const char* s_name = "";
};

class ConvertFixture : public SuiteVideo<testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        // Two seconds at 10 frames per second, each frame a key frame. The round rate keeps
        // expected frame numbers easy to work out: time in seconds times 10.
        fixtures::VideoPlan plan;
        plan.width = 96;
        plan.height = 64;
        plan.rateNum = 10;
        plan.frames = 20;
        plan.gop = 1;
        WriteSuiteVideo(plan, "tiny.mkv");
    }
};

// Options added to a common command line, and what must come out of it.
struct FormatCase {
    std::vector<std::string> options;
    // The number of files expected: 1 where the pictures end up in a single file, otherwise one
    // per picture.
    int files;
    bool numbered; // frame numbers survive (not an icon)
    const char* why;
};

// The parameter comes in through `WithParamInterface` because `ConvertFixture` already derives
// from `testing::Test`; `TestWithParam` would bring in that base a second time.
class ConvertFormats : public ConvertFixture, public testing::WithParamInterface<FormatCase> {};

TEST_P(ConvertFormats, WritesFilesAnIndependentReaderOpens)
{
    const FormatCase& c = GetParam();
    fixtures::TempDir out;
    // From 0 to 1 s at 2 images per second the pictures fall at 0, 0.5 and 1 s, the end included.
    // That makes three pictures, frames 0, 5 and 10 of the 10 fps video.
    std::vector<std::string> args{video().string(), "--end", "00:00:01", "--ips", "2", "--out-dir", out.path().string(), "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Cli cli = convert(args);
    ASSERT_EQ(cli.code, 0) << c.why << "\n" << cli.err;
    ASSERT_EQ(cli.files.size(), static_cast<std::size_t>(c.files)) << c.why;
    for (std::size_t i = 0; i < cli.files.size(); ++i) {
        const auto picture = ReadWithFfmpeg(cli.files[i]);
        // The file is opened by a separate reader, so an encoder that writes something only this
        // program understands does not pass.
        ASSERT_TRUE(picture) << c.why << ": " << cli.files[i];
        // The numbers are compared only where each picture has a file of its own. File i then
        // holds frame i x 5; a single animation or TV Wall file is only checked for being
        // readable.
        if (c.numbered && c.files == 3) {
            EXPECT_EQ(fixtures::readFrameNumber(*picture), static_cast<int>(i) * 5) << c.why << ": " << cli.files[i];
        }
    }
}

// The entries marked false are those whose drawn number is not read back: the icon, and the
// picture that is scaled and run through an effect. Cases without --format rely on the animated
// GIF default.
INSTANTIATE_TEST_SUITE_P(Formats, ConvertFormats, testing::Values(
    FormatCase{{}, 1, true, "animated GIF by default"},
    FormatCase{{"--format", "animated-gif", "--gif-quality", "best"}, 1, true, "Best Quality"},
    FormatCase{{"--gif-quality", "best", "--optimize"}, 1, true, "Best Quality, smaller file"},
    FormatCase{{"--format", "gif"}, 3, true, "still GIF"},
    FormatCase{{"--format", "jpg", "--jpeg-quality", "90"}, 3, true, "JPEG"},
    FormatCase{{"--format", "bmp"}, 3, true, "BMP"},
    FormatCase{{"--format", "tga", "--tga-rle"}, 3, true, "TGA"},
    FormatCase{{"--format", "tif", "--tif-compression", "lzw"}, 3, true, "TIFF"},
    FormatCase{{"--format", "pcx"}, 3, true, "PCX"},
    FormatCase{{"--format", "png"}, 3, true, "PNG"},
    FormatCase{{"--format", "ico", "--ico-size", "64"}, 3, false, "icon"},
    FormatCase{{"--format", "png", "--tvwall", "1x3+4"}, 1, true, "TV Wall as one PNG"},
    FormatCase{{"--format", "jpg", "--size", "200x100", "--interp", "smooth", "--effect", "GrayScale"}, 3, false,
               "scaled, with an effect"}));

TEST_F(ConvertFixture, KeptRangeEditsMoveTheWrittenFrames)
{
    fixtures::TempDir out;
    // 10 fps at 5 images per second from 1 s to 1.5 s: frames 10, 12, 14 and, as the lead-out is
    // cut at round(5 / 2) = 2 records (halves to even), 16.
    const Cli cli = convert({video().string(), "--start", "1", "--end", "1.5", "--ips", "5", "--format", "bmp",
                             "--front", "2", "--back", "-1", "--out-dir", out.path().string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    std::vector<int> numbers;
    for (const std::string& file : cli.files) {
        const auto picture = ReadBmp24(file);
        // A file that cannot be read becomes -1 instead of being left out, so the list keeps its
        // length and the comparison shows which picture failed.
        numbers.push_back(picture ? fixtures::readFrameNumber(*picture) : -1);
    }
    // Two admitted at the front (6, 8), one dropped at the end.
    EXPECT_EQ(numbers, (std::vector<int>{6, 8, 10, 12, 14}));
}

// The steps build on each other: the first run fills the folder with three pictures, and each
// later run meets the files the earlier ones left.
TEST_F(ConvertFixture, OverwritePolicies)
{
    fixtures::TempDir out;
    const std::vector<std::string> base{video().string(), "--end", "1", "--ips", "2", "--format", "bmp", "--out-dir",
                                        out.path().string(), "--quiet"};
    const Cli first = convert(base);
    ASSERT_EQ(first.code, 0) << first.err;
    // Works on a copy of `base`, so the options of one step do not pile up in the next.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // The same command again, now with its files in the way and no policy given.
    const Cli refused = convert(base);
    EXPECT_EQ(refused.code, 1) << "without a terminal nothing is overwritten: nothing written";
    EXPECT_TRUE(refused.files.empty());
    EXPECT_EQ(convert(with({"--overwrite", "yes"})).files.size(), 3u);
    // Asking needs the interactive flag, since "ask" without a terminal is a usage error. Three
    // existing files meet three answers; the one answered "n" keeps its old content and is not
    // listed, which leaves two.
    const Cli asked = convert(with({"--overwrite", "ask"}), "o\nn\na\n", true);
    EXPECT_EQ(asked.files.size(), 2u) << asked.err;
}

TEST_F(ConvertFixture, AFrameThatCannotBeWrittenIsReportedAndExitsWithOne)
{
    fixtures::TempDir out;
    // Even --overwrite yes cannot put a file where a folder stands, which makes exactly one of the
    // three pictures fail. Output names are the video's name without its extension plus the
    // picture number, so tiny.mkv gives tiny0, tiny1 and tiny2.
    std::filesystem::create_directory(out / "tiny1.bmp"); // a folder under the second picture's name
    const Cli cli = convert({video().string(), "--end", "1", "--ips", "2", "--format", "bmp", "--out-dir",
                             out.path().string(), "--overwrite", "yes", "--quiet"});
    EXPECT_EQ(cli.code, 1) << cli.err;
    // The run goes on past the failure: the picture after it is still written, and the list names
    // only the files that were. The exit code is 1 all the same.
    EXPECT_EQ(cli.files, (std::vector<std::string>{(out / "tiny0.bmp").string(), (out / "tiny2.bmp").string()}));
    EXPECT_NE(cli.err.find("1 frame(s) could not be written:\n"), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find((out / "tiny1.bmp").string()), std::string::npos) << cli.err;
}

TEST_F(ConvertFixture, TheDestinationNoticeSaysWhy)
{
    fixtures::TempDir out;
    std::ofstream(out / "taken") << "x";
    const Cli cli = convert({video().string(), "--end", "1", "--out-dir", (out / "taken").string(), "--quiet"});
    EXPECT_EQ(cli.code, 1);
    // Compares the whole error output, not a part of it, so an extra line after the reason would
    // fail too.
    EXPECT_EQ(cli.err, "Error! current path is disabled!\n" + (out / "taken").string() + ": a file, not a folder\n");
}

TEST_F(ConvertFixture, AnEmptySegmentIsReported)
{
    // The suite's video is 2 s long, so a segment starting at 5 s holds no picture. The command
    // line itself is valid, hence 1 and not 2.
    const Cli cli = convert({video().string(), "--start", "00:00:05", "--quiet"});
    EXPECT_EQ(cli.code, 1);
    EXPECT_NE(cli.err.find("is empty"), std::string::npos) << cli.err;
}

// A long-GOP video and an all-intra one give the same source frames for the same segment: the
// seek lands on an earlier key frame, and the runs drop the pictures before their target.
TEST(ConvertGop, LongGopAndAllIntraGiveTheSameFrames)
{
    fixtures::TempDir dir;
    // The long-GOP numbers come first and the all-intra ones second, in the order of the loop.
    std::vector<std::vector<int>> results;
    for (const auto& [codec, gop] : {std::pair{fixtures::Codec::Mpeg4, 50}, std::pair{fixtures::Codec::Ffv1, 1}}) {
        fixtures::VideoPlan plan;
        plan.width = 96;
        plan.height = 64;
        plan.frames = 250; // 10 s at 25 fps
        plan.codec = codec;
        plan.gop = gop;
        const auto file = dir / ("gop" + std::to_string(gop) + ".mkv");
        ASSERT_TRUE(fixtures::writeVideo(file, plan));
        // A folder per round: with a shared one the second conversion could meet files of the
        // first.
        fixtures::TempDir out;
        // Starts at 6.6 s: the pre-roll seeks to 1.6 s, in the middle of the first 2-second GOP.
        const Cli cli = convert({file.string(), "--start", "00:00:06.600", "--end", "00:00:07.400", "--ips", "5",
                                 "--format", "jpg", "--out-dir", out.path().string(), "--quiet"});
        ASSERT_EQ(cli.code, 0) << cli.err;
        std::vector<int> numbers;
        for (const std::string& f : cli.files) {
            const auto picture = ReadWithFfmpeg(f);
            numbers.push_back(picture ? fixtures::readFrameNumber(*picture) : -1);
        }
        results.push_back(numbers);
    }
    EXPECT_EQ(results[0], results[1]);
    // 6.6 s x 25 fps is frame 165 and 7.4 s is frame 185; 5 images per second take one frame in 5.
    // The fixed list matters beside the comparison above, which two equally wrong results would
    // pass.
    EXPECT_EQ(results[1], (std::vector<int>{165, 170, 175, 180, 185}));
}

} // namespace
} // namespace fw::enginetest

namespace fw::enginetest {
namespace {

// The source frame numbers of the written pictures, in the order the run listed them, with -1 for
// a picture that cannot be read.
std::vector<int> numbersOf(const Cli& cli)
{
    std::vector<int> numbers;
    for (const std::string& f : cli.files) {
        const auto picture = ReadWithFfmpeg(f);
        numbers.push_back(picture ? fixtures::readFrameNumber(*picture) : -1);
    }
    return numbers;
}

// A segment from 10 s to 12 s at 5 images per second: the pre-roll seek goes to 5 s, where none
// of these files seeks cleanly by itself.
class ConvertHardSeek : public testing::TestWithParam<fixtures::NamedPlan> {};

TEST_P(ConvertHardSeek, WritesTheFramesOfTheAllIntraCopy)
{
    const auto& folder = HardSeekClips();
    ASSERT_FALSE(folder.empty());
    fixtures::TempDir out;
    const Cli cli = convert({(folder / GetParam().name).string(), "--start", "10", "--end", "12", "--ips", "5",
                             "--format", "bmp", "--out-dir", out.path().string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    std::vector<int> expected;
    // 10 s and 12 s at 25 fps are frames 250 and 300, both included, with a step of 25 / 5 = 5:
    // eleven pictures.
    for (int n = 250; n <= 300; n += 5)
        expected.push_back(n);
    EXPECT_EQ(numbersOf(cli), expected) << GetParam().name;
}

// googletest allows only letters, digits and underscores in test names, so the file name is
// converted before it serves as one.
INSTANTIATE_TEST_SUITE_P(Containers, ConvertHardSeek, testing::ValuesIn(fixtures::hardSeekPlans()),
                         [](const auto& plan) { return enginetest::TestNameOf(plan.param.name); });

// Cut and damaged copies: the intact part converts to the same pictures as the whole file, and
// nothing is ever left under a name that is not a whole picture.
class ConvertDamaged : public testing::TestWithParam<const char*> {};

// H.264 with B-frames and the index first, so that a cut copy still opens.
fixtures::VideoPlan DamagedPlan(int frames, const std::string& ext)
{
    fixtures::VideoPlan plan;
    plan.frames = frames;
    plan.codec = fixtures::Codec::H264;
    plan.gop = 25;
    plan.bFrames = 2;
    plan.indexFirst = true;
    // An extension other than "mp4" gives Matroska, so a new container in the parameter list needs
    // its own branch here.
    plan.container = ext == "mp4" ? fixtures::Container::Mp4 : fixtures::Container::Mkv;
    return plan;
}

TEST_P(ConvertDamaged, CutCopiesConvertTheirIntactPart)
{
    fixtures::TempDir dir;
    const std::string ext = GetParam();
    const auto whole = dir / ("whole." + ext);
    ASSERT_TRUE(fixtures::writeVideo(whole, DamagedPlan(250, ext)));
    // The whole file and its cut copies go through the same options; otherwise their picture lists
    // could not be compared one by one.
    auto run = [&](const std::filesystem::path& file, const fixtures::TempDir& out) {
        return convert({file.string(), "--end", "10", "--ips", "5", "--format", "png", "--out-dir",
                        out.path().string(), "--quiet"});
    };
    fixtures::TempDir wholeOut;
    const Cli all = run(whole, wholeOut);
    ASSERT_EQ(all.code, 0) << all.err;
    const std::vector<int> allNumbers = numbersOf(all);
    for (const double fraction : {0.3, 0.6}) {
        const auto cut = dir / ("cut" + std::to_string(static_cast<int>(fraction * 100)) + "." + ext);
        ASSERT_TRUE(fixtures::writeCutCopy(whole, cut, fraction));
        fixtures::TempDir out;
        const Cli part = run(cut, out);
        ASSERT_EQ(part.code, 0) << fraction << ": " << part.err;
        const std::vector<int> numbers = numbersOf(part);
        // The lower bound keeps the prefix check below from passing on an empty or nearly empty
        // list.
        ASSERT_GE(numbers.size(), 3u) << fraction;
        // A cut copy that yields as many pictures as the whole was not really cut. Staying shorter
        // also keeps `std::equal` inside `allNumbers`, as its three-iterator form does not check
        // the length of the second range.
        ASSERT_LT(numbers.size(), allNumbers.size()) << fraction;
        // The pictures must be the beginning of the whole file's list: a skipped, repeated or
        // unreadable picture in the middle breaks the match.
        EXPECT_TRUE(std::equal(numbers.begin(), numbers.end(), allNumbers.begin())) << fraction;
        EXPECT_EQ(part.err.find("Nothing was written"), std::string::npos) << part.err;
    }
}

TEST_P(ConvertDamaged, FlippedBitsGiveTheirPicturesOrOneMessage)
{
    fixtures::TempDir dir;
    const std::string ext = GetParam();
    const auto whole = dir / ("whole." + ext);
    ASSERT_TRUE(fixtures::writeVideo(whole, DamagedPlan(125, ext)));
    // The seed picks the damage, so a failing round can be repeated from the number in its
    // message.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const auto flipped = dir / ("flipped" + std::to_string(seed) + "." + ext);
        ASSERT_TRUE(fixtures::writeFlippedCopy(whole, flipped, 40, seed));
        fixtures::TempDir out;
        const Cli cli = convert({flipped.string(), "--ips", "5", "--format", "png", "--out-dir", out.path().string(),
                                 "--quiet"});
        // Damage may or may not stop the conversion, so both outcomes are accepted. What is
        // excluded is any other code, such as the 2 of a refused command line.
        ASSERT_TRUE(cli.code == 0 || cli.code == 1) << seed << ": " << cli.err;
        if (cli.code == 1) {
            EXPECT_FALSE(cli.err.empty()) << seed << ": a failure says why";
        }
        // Looks at the folder instead of the run's own list, so a leftover under a temporary name
        // or a half-written picture is found even when the run did not mention it, and also after
        // a failure.
        for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
            EXPECT_EQ(entry.path().extension(), ".png") << seed << ": " << entry.path();
            EXPECT_TRUE(ReadWithFfmpeg(entry.path())) << seed << ": " << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ConvertDamaged, testing::Values("mkv", "mp4"));

// Real clips of odd shapes, from the shared test data beside the project.
class ConvertRealClip : public testing::TestWithParam<const char*> {};

TEST_P(ConvertRealClip, ConvertsOneSecondToBmp)
{
    const std::filesystem::path clip = std::filesystem::path(FW_REAL_CLIPS_DIR) / GetParam();
    // Missing clips fail the test instead of skipping it, so an incomplete checkout cannot look
    // like a pass.
    ASSERT_TRUE(std::filesystem::exists(clip)) << clip << " is missing: the shared test data belongs beside the project";
    fixtures::TempDir out;
    // The output size is given, so whatever the shape of the clip, odd dimensions included, it has
    // to be scaled to 64 x 48.
    const Cli cli = convert({clip.string(), "--end", "00:00:00.500", "--ips", "4", "--size", "64x48", "--format", "bmp",
                             "--out-dir", out.path().string(), "--quiet"});
    EXPECT_EQ(cli.code, 0) << cli.err;
    EXPECT_FALSE(cli.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Clips, ConvertRealClip, testing::Values(
    "exoplayer_sample.mp4",                  // 1080 x 720 H.264
    "exoplayer_bear-vp9-odd-dimensions.webm" // 161 x 121
    ));

// The truncated recording of the report: a cut copy of a real clip converts what it holds.
TEST(ConvertRealClipCut, ATruncatedRecordingWritesItsFrames)
{
    const std::filesystem::path clip = std::filesystem::path(FW_REAL_CLIPS_DIR) / "intel_car-detection.mp4";
    ASSERT_TRUE(std::filesystem::exists(clip)) << clip << " is missing";
    fixtures::TempDir dir;
    // Keeps the first 30 percent of the file, which has to hold the three seconds asked for below.
    ASSERT_TRUE(fixtures::writeCutCopy(clip, dir / "car.mp4", 0.3));
    // The "out" folder does not exist yet; the run has to create it.
    const Cli cli = convert({(dir / "car.mp4").string(), "--start", "0", "--end", "3", "--ips", "5", "--format",
                             "png", "--size", "96x54", "--out-dir", (dir / "out").string(), "--quiet"});
    EXPECT_EQ(cli.code, 0) << cli.err;
    // 3 s x 5 images per second is 15 steps, and with both ends included 16 pictures.
    EXPECT_EQ(cli.files.size(), 16u) << cli.err;
}

} // namespace
} // namespace fw::enginetest

namespace fw::enginetest {
namespace {

// The files of one conversion by name, with their bytes.
std::map<std::string, std::string> filesOf(const std::filesystem::path& folder)
{
    // Keyed by the bare file name, without the folder, so that the results of two runs into
    // different folders can be compared directly.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// One decode pass, the pictures kept from the extraction, writes the bytes of two passes.
struct PassCase {
    // Options added to those that `run` always passes.
    std::vector<std::string> options;
    const char* why;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.why;
}

// With its own `Base` this suite has its own `SuiteVideo` folder and name, apart from the fixtures
// that build on `testing::Test`.
class ConvertOnePass : public SuiteVideo<testing::TestWithParam<PassCase>> {
protected:
    static void SetUpTestSuite()
    {
        // Long GOPs with B-frames, 10 s at 25 fps: a lossy stream decoded from a seek.
        fixtures::VideoPlan plan;
        plan.width = 96;
        plan.height = 64;
        plan.frames = 250;
        plan.codec = fixtures::Codec::H264;
        plan.gop = 25;
        plan.bFrames = 2;
        WriteSuiteVideo(plan, "clip.mkv");
    }

    // Converts the suite's video and returns the exit code, with the messages in `err`. It parses
    // and runs in two steps instead of going through `convert`, because the number of passes and
    // the noise seed are set on the parsed options in between.
    static int run(const std::vector<std::string>& extra, bool onePass, const fixtures::TempDir& out, std::string& err)
    {
        // From 6.2 s to 7.4 s at 5 per second, the kept run widened at the front, narrowed at the back.
        std::vector<std::string> args{video().string(), "--start", "6.2", "--end", "7.4", "--ips", "5", "--front", "2",
                                      "--back", "-1", "--out-dir", out.path().string(), "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        std::optional<cli::ConvertOptions> options = cli::ParseConvertOptions(args, error);
        if (!options) {
            err = error;
            // The same code the command gives for a bad command line, so the caller's check for 0
            // fails with the parser's words.
            return 2;
        }
        options->onePass = onePass;
        // Both runs need the same seed: the noise effect would otherwise differ between them, and
        // the byte comparison would fail without any fault in the passes.
        options->noiseSeed = 20261215;
        std::istringstream in;
        std::ostringstream o, e;
        const int code = cli::RunConvert(*options, in, o, e, false);
        err = e.str();
        return code;
    }
};

TEST_P(ConvertOnePass, WritesTheBytesOfTwoPasses)
{
    const PassCase& c = GetParam();
    fixtures::TempDir once, twice;
    std::string errOnce, errTwice;
    ASSERT_EQ(run(c.options, true, once, errOnce), 0) << c.why << "\n" << errOnce;
    ASSERT_EQ(run(c.options, false, twice, errTwice), 0) << c.why << "\n" << errTwice;
    // The messages have to agree as well, so a warning given by only one of the two ways is a
    // difference.
    EXPECT_EQ(errOnce, errTwice) << c.why;
    const auto a = filesOf(once.path());
    const auto b = filesOf(twice.path());
    // Two empty folders would compare as equal.
    ASSERT_FALSE(a.empty()) << c.why;
    ASSERT_EQ(a.size(), b.size()) << c.why;
    for (const auto& [name, bytes] : b) {
        // Equal counts together with each name of the second run being found in the first mean
        // that both wrote the same set of names.
        ASSERT_TRUE(a.count(name)) << c.why << ": " << name;
        // Compares inside `EXPECT_TRUE`, so a difference prints the file name and not the binary
        // content of both files.
        EXPECT_TRUE(a.at(name) == bytes) << c.why << ": " << name << " differs";
    }
}

// Tests are named by index, as the descriptions contain spaces and commas that test names may not
// have. Inserting a case in the middle therefore renames those after it. Noise appears with
// several formats because it is the effect that depends on the seed.
INSTANTIATE_TEST_SUITE_P(Outputs, ConvertOnePass, testing::Values(
    PassCase{{"--gif-quality", "win256", "--effect", "Noise"}, "animated GIF, Windows 256 colours, noise"},
    PassCase{{"--gif-quality", "best", "--effect", "Noise", "--size", "120x80"}, "Best Quality, scaled, noise"},
    PassCase{{"--gif-quality", "best", "--no-dither"}, "Best Quality without dither"},
    PassCase{{"--gif-quality", "web216", "--interp", "smooth", "--size", "50x40"}, "web palette, reduced smoothly"},
    PassCase{{"--gif-quality", "gray"}, "grey palette"},
    PassCase{{"--gif-quality", "win20", "--effect", "Emboss"}, "20 colours, emboss"},
    PassCase{{"--gif-quality", "gray4", "--no-dither"}, "4 greys"},
    PassCase{{"--gif-quality", "bw", "--effect", "Blur"}, "black and white, blur"},
    PassCase{{"--format", "gif", "--effect", "Noise"}, "still GIFs, noise"},
    PassCase{{"--format", "jpg", "--size", "64x48", "--interp", "sawtooth"}, "JPEG"},
    PassCase{{"--format", "bmp", "--effect", "Invert"}, "BMP"},
    PassCase{{"--format", "tga", "--effect", "Red"}, "TGA"},
    PassCase{{"--format", "tif", "--tif-compression", "lzw", "--effect", "Sharpen"}, "TIFF"},
    PassCase{{"--format", "pcx", "--effect", "Black/White"}, "PCX"},
    PassCase{{"--format", "png", "--effect", "Noise", "--size", "100x70"}, "PNG, scaled, noise"},
    PassCase{{"--format", "ico"}, "icons"},
    PassCase{{"--format", "png", "--tvwall", "2x2+3", "--effect", "Noise"}, "TV Wall, full before the end, noise"},
    PassCase{{"--format", "animated-gif", "--tvwall", "3x4", "--effect", "Brighten"}, "TV Wall GIF, cells left white"},
    PassCase{{"--format", "webp", "--bounce", "--effect", "Noise"}, "WebP forward and back, noise"},
    PassCase{{"--format", "apng", "--bounce", "--size", "64x40"}, "APNG forward and back, scaled"}),
    [](const testing::TestParamInfo<PassCase>& param) { return std::to_string(param.index); });

// The widening asked for is more than the lead-in holds: the refusal is reported and the
// frames that could be admitted are written as two passes write them.
TEST_F(ConvertOnePass, WideningPastTheRecordsWritesTheSameFiles)
{
    // The first pair asks for far more than there is on both sides; the second narrows the front
    // and widens the back, the reverse of what `run` puts on the line ahead of these. This test
    // belongs to no parameter, so it must not call `GetParam`.
    for (const std::vector<std::string>& widen : {std::vector<std::string>{"--front", "40", "--back", "40"},
                                                  std::vector<std::string>{"--front", "-3", "--back", "3"}}) {
        std::vector<std::string> options{"--format", "bmp", "--effect", "Noise"};
        options.insert(options.end(), widen.begin(), widen.end());
        fixtures::TempDir once, twice;
        std::string errOnce, errTwice;
        ASSERT_EQ(run(options, true, once, errOnce), 0) << errOnce;
        ASSERT_EQ(run(options, false, twice, errTwice), 0) << errTwice;
        EXPECT_EQ(errOnce, errTwice);
        // Elements 1 and 3 are the two values, so a failure shows which widening it was.
        EXPECT_EQ(filesOf(once.path()), filesOf(twice.path())) << widen[1] << " " << widen[3];
    }
}

// The pictures of the lead-in that nothing looks at are not decoded where the packets can stand
// for them, on videos of every common kind; the one pass still writes the bytes of two.
struct LeadInCase {
    // Serves as the file name, so its extension should fit the plan's container; the test name is
    // made from it too.
    const char* name;
    fixtures::VideoPlan plan;
    bool skips; // the one pass leaves part of the lead-in undecoded
};

void PrintTo(const LeadInCase& c, std::ostream* os)
{
    *os << c.name;
}

// `seconds` of a small coded video.
fixtures::VideoPlan CodedPlan(fixtures::Codec codec, fixtures::Container container, int num, int den, int gop,
                              int bFrames, double seconds)
{
    // `seconds` is a double, so the product is not cut until the end: 9.5 s at 24000/1001 is
    // 227.77 and gives 227 frames. The video can thus be up to one frame shorter than asked.
    return fixtures::smallCodedPlan(codec, container, num, den, static_cast<int>(seconds * num / den), gop, bFrames);
}

// Videos of every common kind, `seconds` each: the rates, the codecs with packets the scan
// reads, and a turned one with wide pixels. The MPEG-2 program stream is the one the scan
// cannot vouch for.
std::vector<LeadInCase> EveryKindOfVideo(double seconds)
{
    using fixtures::Codec;
    using fixtures::Container;
    // The flag says whether the packets may replace decoding. It holds for the lead-in and the
    // lead-out alike, as both lists below start from these cases.
    std::vector<LeadInCase> cases = {
        {"h264_23_976.mp4", CodedPlan(Codec::H264, Container::Mp4, 24000, 1001, 24, 3, seconds), true},
        {"h264_29_97.mkv", CodedPlan(Codec::H264, Container::Mkv, 30000, 1001, 15, 2, seconds), true},
        {"h264_50.mp4", CodedPlan(Codec::H264, Container::Mp4, 50, 1, 50, 0, seconds), true},
        {"mpeg4_59_94.avi", CodedPlan(Codec::Mpeg4, Container::Avi, 60000, 1001, 60, 0, seconds), true},
        {"mpeg2_60.mpg", CodedPlan(Codec::Mpeg2, Container::MpegPs, 60, 1, 30, 2, seconds), false},
        {"hevc_25.mp4", CodedPlan(Codec::Hevc, Container::Mp4, 25, 1, 25, 3, seconds), true},
    };
    // Rotation and non-square pixels change the picture's shape but not its timing, so the packets
    // can still be used.
    fixtures::VideoPlan turned = CodedPlan(Codec::H264, Container::Mp4, 30, 1, 30, 2, seconds);
    turned.rotation = 90;
    turned.sarNum = 3;
    turned.sarDen = 2;
    cases.push_back({"h264_turned_wide_pixels.mp4", turned, true});
    return cases;
}

std::vector<LeadInCase> LeadInCases()
{
    // 9.5 s of each.
    auto plan = [](fixtures::Codec codec, fixtures::Container container, int num, int den, int gop, int bFrames) {
        return CodedPlan(codec, container, num, den, gop, bFrames, 9.5);
    };
    using fixtures::Codec;
    using fixtures::Container;
    std::vector<LeadInCase> cases = EveryKindOfVideo(9.5);
    // A key frame interval of 1000 is longer than the 237 frames of the video, so only the first
    // frame is one. There is no later key frame at which decoding could start, and the whole
    // lead-in has to be decoded.
    cases.push_back({"h264_one_key_frame.mkv", plan(Codec::H264, Container::Mkv, 25, 1, 1000, 2), false});
    fixtures::VideoPlan variable = plan(Codec::H264, Container::Mkv, 30, 1, 30, 2);
    variable.rateChanges = {{1.5, 15, 1}, {4.0, 30, 1}}; // before the first key frame after the seek
    cases.push_back({"h264_variable_rate_in_the_lead_in.mkv", variable, false});
    fixtures::VideoPlan later = variable;
    // The change at 7.5 s lies inside the segment from 6.3 to 8.1 s. The lead-in before it keeps
    // one steady rate, so it can be skipped again.
    later.rateChanges = {{7.5, 15, 1}};
    cases.push_back({"h264_variable_rate_in_the_segment.mkv", later, true});
    fixtures::VideoPlan open = plan(Codec::H264, Container::Mp4, 25, 1, 25, 2);
    // In an open GOP, pictures around a key frame may refer to the group before it, so decoding
    // cannot simply begin there.
    open.keyFrames = fixtures::KeyFrames::OpenGop;
    cases.push_back({"h264_open_gop.mp4", open, false});
    return cases;
}

class ConvertLeadIn : public testing::TestWithParam<LeadInCase> {};

// Converts `file` in one pass and in two with `options`: the one pass must say `said` exactly
// when `says`, and both must write the same files.
void ExpectOnePassAsTwo(const std::filesystem::path& file, std::vector<std::string> options, const std::string& said,
                        bool says)
{
    // Index 0 holds the files of the single pass, index 1 those of two passes.
    std::map<std::string, std::string> written[2];
    for (const bool onePass : {true, false}) {
        const fixtures::TempDir out;
        std::vector<std::string> args{file.string()};
        args.insert(args.end(), options.begin(), options.end());
        // --verbose is what makes the run report the packets it read; without it `said` would
        // never be found.
        for (const char* more : {"--out-dir", out.path().c_str(), "--verbose"})
            args.emplace_back(more);
        std::string error;
        std::optional<cli::ConvertOptions> parsed = cli::ParseConvertOptions(args, error);
        ASSERT_TRUE(parsed) << error;
        parsed->onePass = onePass;
        std::istringstream in;
        std::ostringstream o, e;
        ASSERT_EQ(cli::RunConvert(*parsed, in, o, e, false), 0) << e.str();
        if (onePass) {
            // Works in both directions: the message must be there when `says` is true and absent
            // when it is false, so a skip that should not happen fails as well.
            EXPECT_EQ(e.str().find(said) != std::string::npos, says) << e.str();
        }
        written[onePass ? 0 : 1] = filesOf(out.path());
    }
    ASSERT_FALSE(written[0].empty());
    EXPECT_TRUE(written[0] == written[1]);
}

TEST_P(ConvertLeadIn, LeavesItUndecodedAndWritesTheBytesOfTwoPasses)
{
    const fixtures::TempDir dir;
    const std::filesystem::path file = dir / GetParam().name;
    ASSERT_TRUE(fixtures::writeVideo(file, GetParam().plan));
    // The segment starts at 6.3 s, which with the 5 s pre-roll puts the seek at 1.3 s. 7 images
    // per second divides none of the frame rates, so the pictures taken are not evenly spaced in
    // frames, and a miscounted lead-in would shift them.
    ExpectOnePassAsTwo(file,
                       {"--start", "6.3", "--end", "8.1", "--ips", "7", "--front", "2", "--gif-quality", "best",
                        "--size", "48x32"},
                       "of the lead-in read from their packets", GetParam().skips);
}

INSTANTIATE_TEST_SUITE_P(Videos, ConvertLeadIn, testing::ValuesIn(LeadInCases()),
                         [](const auto& param) { return enginetest::TestNameOf(param.param.name); });

// The lead-out past the last picture held is only counted: where its packets can stand for the
// pictures, they are read instead of decoded, and the one pass still writes the bytes of two.
std::vector<LeadInCase> LeadOutCases()
{
    // 14 s unless a case says otherwise, which leaves plenty of video after a segment that ends at
    // 4.3 s.
    auto plan = [](fixtures::Codec codec, fixtures::Container container, int num, int den, int gop, int bFrames,
                   double seconds = 14) { return CodedPlan(codec, container, num, den, gop, bFrames, seconds); };
    using fixtures::Codec;
    using fixtures::Container;
    std::vector<LeadInCase> cases = EveryKindOfVideo(14);
    // Only 7 s long, so the video ends 2.7 s after the segment and the packets run out during the
    // lead-out.
    cases.push_back({"h264_ends_in_the_lead_out.mp4", plan(Codec::H264, Container::Mp4, 25, 1, 25, 2, 7), true});
    fixtures::VideoPlan variable = plan(Codec::H264, Container::Mkv, 30, 1, 30, 2);
    // The rate changes at 7 s, after the segment's end at 4.3 s, so the packets of the lead-out
    // cannot stand for its pictures.
    variable.rateChanges = {{7.0, 15, 1}};
    cases.push_back({"h264_variable_rate_in_the_lead_out.mkv", variable, false});
    fixtures::VideoPlan earlier = variable;
    // Here the rate drops at 3 s and is back at 3.6 s, both within the segment from 2 to 4.3 s.
    // The lead-out runs at one rate and can be read from packets.
    earlier.rateChanges = {{3.0, 15, 1}, {3.6, 30, 1}};
    cases.push_back({"h264_variable_rate_in_the_segment.mkv", earlier, true});
    // Key frames that are no clean entry points change nothing past the cut: it only stops.
    fixtures::VideoPlan open = plan(Codec::H264, Container::Mp4, 25, 1, 25, 2);
    open.keyFrames = fixtures::KeyFrames::OpenGop;
    cases.push_back({"h264_open_gop.mp4", open, true});
    fixtures::VideoPlan refresh = plan(Codec::H264, Container::Mkv, 25, 1, 25, 0);
    refresh.keyFrames = fixtures::KeyFrames::IntraRefresh;
    cases.push_back({"h264_intra_refresh.mkv", refresh, true});
    return cases;
}

class ConvertLeadOut : public testing::TestWithParam<LeadInCase> {};

TEST_P(ConvertLeadOut, LeavesItUndecodedAndWritesTheBytesOfTwoPasses)
{
    const fixtures::TempDir dir;
    const std::filesystem::path file = dir / GetParam().name;
    ASSERT_TRUE(fixtures::writeVideo(file, GetParam().plan));
    // Moves the last picture held to either side of the segment's end: 2 keeps two more, -3 drops
    // three. The place where decoding may stop moves with it.
    for (const char* back : {"2", "-3"}) {
        // `ExpectOnePassAsTwo` does its checks in another function, so the trace is what tells
        // which value was in use when one fails.
        SCOPED_TRACE(std::string("--back ") + back);
        ExpectOnePassAsTwo(file,
                           {"--start", "2", "--end", "4.3", "--ips", "7", "--back", back, "--gif-quality", "best",
                            "--size", "48x32"},
                           "of the lead-out read from their packets", GetParam().skips);
    }
}

INSTANTIATE_TEST_SUITE_P(Videos, ConvertLeadOut, testing::ValuesIn(LeadOutCases()),
                         [](const auto& param) { return enginetest::TestNameOf(param.param.name); });

// Ctrl-C during the generation run, as the output window's close button: the run stops, says
// what it wrote, and the process still ends by the interrupt.
class ConvertInterrupt : public SuiteVideo<testing::Test> {
protected:
    static void SetUpTestSuite()
    {
        fixtures::VideoPlan plan;
        plan.width = 320;
        plan.height = 240;
        // 100 frames are 4 s at 25 fps, which is the most pictures a run at 25 images per second
        // can write.
        plan.frames = 100;
        plan.gop = 1;
        WriteSuiteVideo(plan, "long.mkv");
    }

    // What is left of a child process after it has ended.
    struct Ended {
        // The raw value from `waitpid`, to be read with `WIFSIGNALED` and `WTERMSIG`.
        int status = 0;
        std::vector<std::string> files;
        std::string err;
        bool interrupted = false; // `ready` came before the end
    };

    // Runs convert in a child process into `folder` and interrupts it once `ready` (looked at
    // every few milliseconds with what it said so far) says so.
    static Ended interruptWhen(std::vector<std::string> options, const std::filesystem::path& folder,
                               const std::function<bool(const std::string& err)>& ready)
    {
        // The logs have a folder of their own, because the tests count what is in the output
        // folder.
        const fixtures::TempDir logs;
        const std::filesystem::path outFile = logs / "out.txt", errFile = logs / "err.txt";
        std::vector<std::string> args{"Framewick", "convert", video().string(), "--out-dir", folder.string()};
        args.insert(args.end(), options.begin(), options.end());
        // The conversion needs a process of its own: it is expected to die by SIGINT, which would
        // otherwise end the test program.
        const pid_t child = ::fork();
        if (child == 0) {
            std::ofstream out(outFile), err(errFile);
            // Flushes after each write. The parent follows the progress by reading these files
            // while the child runs, and text still in a buffer would be lost when the signal ends
            // the process.
            out << std::unitbuf;
            err << std::unitbuf;
            // Holds pointers into the strings of `args`, which stay unchanged until the child
            // ends.
            std::vector<const char*> argv;
            for (const std::string& a : args)
                argv.push_back(a.c_str());
            // The child has to leave through `_exit`. Returning from here would continue the test
            // in a second process, whose `TempDir` destructors would remove the folders the parent
            // is still using.
            std::istringstream in;
            ::_exit(cli::RunConvertCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, false));
        }
        Ended ended;
        auto readAll = [](const std::filesystem::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        // `waitpid` with WNOHANG gives 0 while the child runs. Once it has ended on its own the
        // loop stops with `status` filled and `interrupted` still false, which the tests treat as
        // a failure. 12000 polls of 5 ms wait for about a minute.
        for (int polls = 0; polls < 12000 && ::waitpid(child, &ended.status, WNOHANG) == 0; ++polls) {
            if (ready(readAll(errFile))) {
                ::kill(child, SIGINT);
                // Waits for the end without a time limit after the signal, so `status` tells how
                // the child died and both logs are complete before they are read below.
                ended.interrupted = true;
                ::waitpid(child, &ended.status, 0);
                break;
            }
            ::usleep(5000);
        }
        // The command prints one path per line for each file it wrote.
        std::istringstream lines(readAll(outFile));
        for (std::string line; std::getline(lines, line);)
            ended.files.push_back(line);
        ended.err = readAll(errFile);
        return ended;
    }
};

TEST_F(ConvertInterrupt, NumberedFilesStayAndAreCounted)
{
    fixtures::TempDir out;
    const Ended ended = interruptWhen({"--format", "bmp", "--size", "640x480", "--ips", "25"}, out.path(), [&](const std::string&) {
        // Waits until the folder has at least three entries, so the interrupt falls into the
        // middle of the writing.
        return std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()) >= 3;
    });
    ASSERT_TRUE(ended.interrupted) << ended.err;
    // The process must be ended by the signal itself. Catching it and leaving with an exit code
    // would not do, as a calling shell could not tell that the user had interrupted.
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status << "\n" << ended.err;
    EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
    // The files listed are the files there, whole, and the message counts them.
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        there.push_back(entry.path().string());
    // A directory is read in no fixed order. As the printed list is compared unsorted, it has to
    // come in name order by itself.
    std::sort(there.begin(), there.end());
    EXPECT_EQ(ended.files, there);
    ASSERT_GE(there.size(), 3u);
    // Fewer than the 100 pictures of a full run, so the interrupt really cut it short.
    EXPECT_LT(there.size(), 100u);
    for (const std::string& file : there)
        EXPECT_TRUE(ReadBmp24(file)) << file;
    const std::string said = "Stopped: " + std::to_string(there.size()) + " of ";
    const std::string where = " files written in " + out.path().string() + "/\n";
    const std::size_t at = ended.err.find(said);
    ASSERT_NE(at, std::string::npos) << ended.err;
    // Only the planned total may stand between `said` and `where`, and `where` has to close the
    // line. It ends with the line break, so it must start at the break's position minus its size
    // plus 1: with the break at 80 and 40 characters in `where`, at 41.
    EXPECT_EQ(ended.err.find(where, at), ended.err.find('\n', at) - where.size() + 1) << ended.err;
}

TEST_F(ConvertInterrupt, ABestQualityGifLeavesNoFile)
{
    // A best-quality GIF is made in two stages, and each is interrupted in a run of its own. The
    // stage is recognised from the progress text, so these runs do without --quiet.
    for (const char* stage : {"Building the palette", "Applying the palette"}) {
        fixtures::TempDir out;
        const Ended ended = interruptWhen({"--gif-quality", "best", "--size", "640x480"}, out.path(),
                                          [&](const std::string& err) { return err.find(stage) != std::string::npos; });
        ASSERT_TRUE(ended.interrupted) << ended.err;
        ASSERT_TRUE(WIFSIGNALED(ended.status)) << ended.status << "\n" << ended.err;
        EXPECT_EQ(WTERMSIG(ended.status), SIGINT);
        EXPECT_TRUE(ended.files.empty());
        // A directory iterator equal to the end iterator means an empty folder: no unfinished GIF
        // and no temporary file may remain.
        EXPECT_EQ(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()) << stage;
        EXPECT_NE(ended.err.find("Stopped: no file written.\n"), std::string::npos) << ended.err;
    }
}

} // namespace
} // namespace fw::enginetest
