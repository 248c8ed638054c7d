// `convert --estimate` against the files written, and `convert --max-size` on real clips: the
// estimate within 15 %, every limit kept, nothing written when nothing fits.
#include "support/convert_cli.h"
#include "support/engine_support.h"
#include "fixture_video.h"
#include "cli/convert_options.h"
#include "cli/headless_convert.h"
#include "core/run/size_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace fw::enginetest {
namespace {

namespace fs = std::filesystem;

using Cli = testsupport::ConvertResult;

Cli convert(std::vector<std::string> args)
{
    return testsupport::RunConvert(std::move(args));
}

// The folder is a macro set by the build. Nothing here checks that the file is there, so each test
// that uses the path asks fs::exists first and skips when it is missing.
fs::path realClip(const std::string& name)
{
    return fs::path(FW_REAL_CLIPS_DIR) / name;
}

// Takes `a` by value, so appending leaves the caller's list as it was, and nested calls build one
// command line from left to right: with({"a.mp4"}, {"--max-size", "8M"}) gives a.mp4 --max-size
// 8M.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ConvertMaxSize, ReadsSizesWithKilobytesOf1024Bytes)
{
    // Each row puts the size text second, since the messages below print args[1]. A number without
    // a letter counts bytes, 5MB reads like 5M, and a fraction is allowed: 2.5 × 1048576 =
    // 2621440.
    const std::vector<std::pair<std::vector<std::string>, std::uint64_t>> accepted{
        {{"--max-size", "8M"}, 8 * run::kMegabyte},
        {{"--max-size", "256K"}, 256 * run::kKilobyte},
        {{"--max-size", "2.5M"}, 2621440},
        {{"--max-size", "5MB"}, 5 * run::kMegabyte},
        {{"--max-size", "300000"}, 300000},
        {{"--max-size", "1M", "--tvwall", "2x2", "--format", "jpg"}, run::kMegabyte}, // a wall is one file
    };
    for (const auto& [args, bytes] : accepted) {
        std::string error;
        const auto o = cli::ParseConvertOptions(with({"a.mp4"}, args), error);
        ASSERT_TRUE(o) << args[1] << ": " << error;
        EXPECT_EQ(o->generation.sizeLimit, bytes) << args[1];
    }
    std::string error;
    const auto none = cli::ParseConvertOptions({"a.mp4"}, error);
    ASSERT_TRUE(none) << error;
    // Without the option the limit is empty, which is distinct from a limit of zero; zero is
    // refused below.
    EXPECT_FALSE(none->generation.sizeLimit);

    // Besides malformed sizes, jpg and png are refused when no wall makes them a single file. The
    // last row names the format first, so the refusal must hold in either order of the options.
    const std::vector<std::vector<std::string>> refused{
        {"--max-size", "0"},  {"--max-size", "8G"},        {"--max-size", "abc"}, {"--max-size", ""},
        {"--max-size", "8MM"}, {"--max-size"},              {"--max-size", "1M", "--format", "jpg"},
        {"--format", "png", "--max-size", "1M"}};
    for (const auto& args : refused) {
        // Runs the whole command rather than the parser alone, because the exit code matters: 2
        // stands for a refused command line, while a conversion that cannot fit its limit ends
        // with 1.
        const Cli cli = convert(with({"a.mp4"}, args));
        EXPECT_EQ(cli.code, 2) << args.back() << "\n" << cli.err;
    }
    const Cli still = convert({"a.mp4", "--format", "bmp", "--max-size", "1M"});
    EXPECT_NE(still.err.find("--max-size needs one file"), std::string::npos) << still.err;
    EXPECT_NE(cli::ConvertHelpText().find("--max-size N[K|M]"), std::string::npos);
    EXPECT_NE(cli::ConvertHelpText().find("[Fit under list]"), std::string::npos);
}

// ---- Estimates -----------------------------------------------------------------------------

struct EstimateCase {
    // Becomes the last part of the test's name, so it must be unique in the list and use letters,
    // digits and underscores only.
    const char* name;
    const char* clip;
    std::vector<std::string> segment; // --start, --end, --ips, --size
    std::vector<std::string> output;
    friend void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.name; }
};

class ConvertEstimate : public testing::TestWithParam<EstimateCase> {};

// The bytes of the line "About 4.2 MB (4404019 bytes)" among the lines convert printed.
std::optional<double> estimatedBytes(const std::string& printed)
{
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        // All parts have to match, so that other messages on the same stream are passed over. A
        // size shown in a unit other than KB or MB does not count as an estimate.
        const bool unit = line.ends_with(" bytes)") && line.starts_with("About ")
            && (line.find(" KB (") != std::string::npos || line.find(" MB (") != std::string::npos);
        if (!unit)
            continue;
        // Cuts out the digits between the last bracket and " bytes)", which is 7 characters long.
        // In "About 4.2 MB (4404019 bytes)" the bracket is at index 13 of 28 characters, so the
        // length is 28 - 13 - 1 - 7 = 7 and the text is 4404019.
        const std::string number = line.substr(line.rfind('(') + 1, line.size() - line.rfind('(') - 1 - 7);
        // Only plain digits reach stod, which throws on text it cannot read; a line that fails
        // this is skipped and the search goes on.
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            return std::stod(number);
    }
    return std::nullopt;
}

// The bytes the estimate prints are within 15 % of the files written, over clips of different
// kinds, every kind of output and enough frames that the estimate samples runs of them.
TEST_P(ConvertEstimate, IsWithinFifteenPercentOfTheFilesWritten)
{
    const EstimateCase& c = GetParam();
    const fs::path clip = realClip(c.clip);
    if (!fs::exists(clip))
        GTEST_SKIP() << "no real clip at " << clip;
    fixtures::TempDir dir;
    // One run supplies both sides of the comparison: the estimate is read from its error text,
    // which must carry it even under --quiet, and the files are measured while `dir` still holds
    // them.
    const Cli cli = convert(with(with({clip.string(), "--estimate", "--out-dir", dir.path().string(), "--quiet"},
                                      c.segment),
                                 c.output));
    ASSERT_EQ(cli.code, 0) << cli.err;
    const std::optional<double> estimate = estimatedBytes(cli.err);
    ASSERT_TRUE(estimate) << cli.err;
    // Adds up every file, because the output can be one file or many depending on the format.
    double written = 0;
    for (const std::string& file : cli.files)
        written += static_cast<double>(fs::file_size(file));
    // Keeps the division below away from zero and fails a run that wrote nothing.
    ASSERT_GT(written, 0);
    // The error is relative to the bytes written: for 100000 written, an estimate of 110000 gives
    // 1.1 and passes, while 120000 gives 1.2 and fails.
    EXPECT_NEAR(*estimate / written, 1.0, 0.15) << "estimate " << *estimate << ", written " << written << " in "
                                               << cli.files.size() << " files";
}

// The span times --ips is kept alike over the four clips: 10 × 6, 4 × 15, 12 × 5 and 9 × 8, so
// from 60 to 72. A much shorter span could leave too few frames for the sampling that the test
// above wants to reach.
const std::vector<std::string> kBottle{"--start", "0", "--end", "10", "--ips", "6", "--size", "160x90"};
const std::vector<std::string> kBunny{"--start", "0", "--end", "4", "--ips", "15", "--size", "200x160"};
const std::vector<std::string> kStreet{"--start", "2", "--end", "14", "--ips", "5", "--size", "192x108"};
const std::vector<std::string> kBee{"--start", "0", "--end", "9", "--ips", "8"};

// Rows for one clip share its segment and vary only the output options, so their results can be
// compared with each other. The lambda at the end supplies the test name from `name`.
INSTANTIATE_TEST_SUITE_P(Clips, ConvertEstimate, testing::Values(
    EstimateCase{"bottle_gif_best", "intel_bottle-detection.mp4", kBottle, {"--gif-quality", "best"}},
    EstimateCase{"bottle_gif_smaller", "intel_bottle-detection.mp4", kBottle, {"--gif-quality", "best", "--optimize"}},
    EstimateCase{"bottle_gif_win256", "intel_bottle-detection.mp4", kBottle, {"--gif-quality", "win256"}},
    EstimateCase{"bottle_jpg", "intel_bottle-detection.mp4", kBottle, {"--format", "jpg", "--jpeg-quality", "60"}},
    EstimateCase{"bunny_gif_best", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny, {"--gif-quality", "best"}},
    EstimateCase{"bunny_gif_smaller", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny,
                 {"--gif-quality", "best", "--optimize", "--no-dither"}},
    EstimateCase{"bunny_png", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny, {"--format", "png"}},
    EstimateCase{"bunny_wall_gif", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny, {"--tvwall", "3x4+4"}},
    EstimateCase{"street_gif_gray", "intel_car-detection.mp4", kStreet, {"--gif-quality", "gray"}},
    EstimateCase{"street_gif_effect", "intel_car-detection.mp4", kStreet,
                 {"--gif-quality", "best", "--optimize", "--effect", "Noise"}},
    EstimateCase{"street_tif", "intel_car-detection.mp4", kStreet, {"--format", "tif", "--tif-compression", "lzw"}},
    EstimateCase{"street_wall_jpg", "intel_car-detection.mp4", kStreet, {"--tvwall", "4x4", "--format", "jpg"}},
    EstimateCase{"bee_gif_best", "wpf_bee.wmv", kBee, {"--gif-quality", "best"}},
    EstimateCase{"bee_gif_web216", "wpf_bee.wmv", kBee, {"--gif-quality", "web216"}},
    EstimateCase{"bee_bmp", "wpf_bee.wmv", kBee, {"--format", "bmp", "--bmp", "256"}},
    EstimateCase{"bottle_webp", "intel_bottle-detection.mp4", kBottle, {"--format", "webp"}},
    EstimateCase{"bunny_apng", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny, {"--format", "apng"}},
    EstimateCase{"street_gif_bounce", "intel_car-detection.mp4", kStreet, {"--gif-quality", "best", "--bounce"}},
    EstimateCase{"bunny_webp_bounce", "media3_bbb_800x640_avc_pyramid_3b.mp4", kBunny,
                 {"--format", "webp", "--webp-lossless", "--bounce"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Limits --------------------------------------------------------------------------------

struct LimitCase {
    const char* name;
    const char* clip;
    std::vector<std::string> args;
    // Written as on the command line. The test also passes each one to ParseSizeLimit and reads
    // the result unchecked, so a text which that function refuses must not be put here.
    std::vector<const char*> limits;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class ConvertLimit : public testing::TestWithParam<LimitCase> {};

// Every limit is kept: the file written is never larger, and the user is told what changed
// whenever something did.
TEST_P(ConvertLimit, TheFileWrittenIsNeverOverTheLimit)
{
    const LimitCase& c = GetParam();
    const fs::path clip = realClip(c.clip);
    if (!fs::exists(clip))
        GTEST_SKIP() << "no real clip at " << clip;
    for (const char* limit : c.limits) {
        fixtures::TempDir dir;
        const Cli cli = convert(with({clip.string(), "--max-size", limit, "--out-dir", dir.path().string(), "--quiet"},
                                     c.args));
        // A failure here ends the case, so the limits after it are not tried.
        ASSERT_EQ(cli.code, 0) << limit << "\n" << cli.err;
        ASSERT_EQ(cli.files.size(), 1u) << limit;
        const std::uint64_t bytes = *run::ParseSizeLimit(limit);
        EXPECT_LE(fs::file_size(cli.files.front()), bytes) << limit;
        // Passes when the note names this very limit or when nothing at all was printed; any other
        // text without the note fails.
        const std::size_t told = cli.err.find("Fitted under " + run::SizeLimitText(bytes) + ": ");
        EXPECT_TRUE(told != std::string::npos || cli.err.empty()) << limit << "\n" << cli.err;
    }
}

// Where a row has two limits the second is the tighter, such as 256K = 262144 bytes and then 40K =
// 40960, so the same settings are tried with more and with less room. The png row can take a limit
// because its wall is one file.
INSTANTIATE_TEST_SUITE_P(Clips, ConvertLimit, testing::Values(
    LimitCase{"bottle_best", "intel_bottle-detection.mp4",
              {"--start", "0", "--end", "8", "--ips", "10", "--size", "200x112", "--gif-quality", "best"},
              {"256K", "40K"}},
    LimitCase{"bunny_win256", "media3_bbb_800x640_avc_pyramid_3b.mp4",
              {"--start", "0", "--end", "4", "--ips", "10", "--size", "160x128", "--gif-quality", "win256"},
              {"256K", "50K"}},
    LimitCase{"street_smaller", "intel_car-detection.mp4",
              {"--start", "0", "--end", "10", "--ips", "5", "--size", "192x108", "--gif-quality", "best", "--optimize"},
              {"64K"}},
    LimitCase{"street_wall_png", "intel_car-detection.mp4",
              {"--start", "0", "--end", "10", "--ips", "2", "--size", "192x108", "--tvwall", "4x5", "--format", "png"},
              {"256K", "100K"}},
    // A long clip: two minutes, small in pixels so that the test stays quick.
    LimitCase{"long_best", "intel_one-by-one-person-detection.mp4",
              {"--start", "0", "--end", "120", "--ips", "2", "--size", "96x54", "--gif-quality", "best"},
              {"256K", "20K"}},
    LimitCase{"bottle_webp_bounce", "intel_bottle-detection.mp4",
              {"--start", "0", "--end", "6", "--ips", "10", "--size", "200x112", "--format", "webp", "--bounce"},
              {"100K"}},
    LimitCase{"bunny_apng", "media3_bbb_800x640_avc_pyramid_3b.mp4",
              {"--start", "0", "--end", "4", "--ips", "10", "--size", "160x128", "--format", "apng"},
              {"200K"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ConvertLimitNone, NothingIsWrittenWhenNothingFits)
{
    const fs::path clip = realClip("wpf_bee.wmv");
    if (!fs::exists(clip))
        GTEST_SKIP() << "no real clip at " << clip;
    fixtures::TempDir dir;
    // The limit has no letter, so it means 200 bytes, which this clip must exceed even at the
    // lowest size named in the message below.
    const Cli cli = convert({clip.string(), "--start", "0", "--end", "3", "--ips", "5", "--gif-quality", "best",
                             "--max-size", "200", "--out-dir", dir.path().string(), "--quiet"});
    EXPECT_EQ(cli.code, 1) << cli.err;
    EXPECT_TRUE(cli.files.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()) || !fs::exists(dir.path() / "wpf_bee.gif"));
    EXPECT_NE(cli.err.find("Nothing was written: even at 10 % size"), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find("more than the limit of 200 bytes."), std::string::npos) << cli.err;
    // The general closing line must not follow the detailed one. This search cannot hit the
    // detailed message itself, which has a colon after "written" where this text has a full stop
    // and a line break.
    EXPECT_EQ(cli.err.find("Nothing was written.\n"), std::string::npos) << "said once:\n" << cli.err;
}

} // namespace
} // namespace fw::enginetest
