// Clips at every frame rate, turned by a display matrix or with pixels that are not square,
// converted as a user would: the frames written are those of the marked seconds, upright and
// in proportion.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "cli/headless_convert.h"
#include "cli/headless_info.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace fw::enginetest {
namespace {

using fixtures::Corner;
using fixtures::VideoPlan;

struct Cli {
    int code = -1;
    std::vector<std::string> files;
    std::string err;
};

Cli convert(std::vector<std::string> args)
{
    args.insert(args.begin(), {"Framewick", "convert"});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    Cli result;
    result.code = cli::RunConvertCommand(static_cast<int>(argv.size()), argv.data(), in, out, err, false);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        result.files.push_back(line);
    result.err = err.str();
    return result;
}

// ---- Frame rates ---------------------------------------------------------------------------

struct RateCase {
    const char* name;
    int num, den;
    std::vector<VideoPlan::RateChange> changes;
    double slowest; // frames per second where the pictures come slowest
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
    plan.frames = 2000;
    const std::vector<double> all = fixtures::FrameTimes(plan);
    plan.frames = static_cast<int>(std::count_if(all.begin(), all.end(), [](double t) { return t < 13.0; }));
    plan.container = fixtures::Container::Mkv;
    const auto clip = dir / "clip.mkv";
    ASSERT_TRUE(fixtures::writeVideo(clip, plan).ok());
    const std::vector<double> times = fixtures::FrameTimes(plan);

    const Cli cli = convert({clip.string(), "--start", "6", "--end", "12", "--ips", "10", "--format", "bmp",
                             "--out-dir", (dir / "out").string(), "--quiet"});
    ASSERT_EQ(cli.code, 0) << cli.err;
    ASSERT_EQ(cli.files.size(), 61u) << c.name;
    const double frame = 1.0 / c.slowest + 1e-3;
    for (std::size_t k = 0; k < cli.files.size(); ++k) {
        const auto picture = ReadBmp24(cli.files[k]);
        ASSERT_TRUE(picture) << cli.files[k];
        const int number = fixtures::readFrameNumber(*picture);
        ASSERT_GE(number, 0) << c.name << ", file " << k;
        ASSERT_LT(number, static_cast<int>(times.size()));
        const double wanted = 6.0 + static_cast<double>(k) / 10.0;
        EXPECT_NEAR(times[static_cast<std::size_t>(number)], wanted, frame) << c.name << ", file " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ConvertRate, testing::Values(
    RateCase{"23.976", 24000, 1001, {}, 24000.0 / 1001},
    RateCase{"25", 25, 1, {}, 25},
    RateCase{"29.97", 30000, 1001, {}, 30000.0 / 1001},
    RateCase{"50", 50, 1, {}, 50},
    RateCase{"59.94", 60000, 1001, {}, 60000.0 / 1001},
    RateCase{"60", 60, 1, {}, 60},
    RateCase{"120", 120, 1, {}, 120},
    RateCase{"variable: 20, 60 from 4 to 8 s", 20, 1, {{4.0, 60, 1}, {8.0, 20, 1}}, 20},
    RateCase{"variable: 60, 24 from 5 to 9 s", 60, 1, {{5.0, 24, 1}, {9.0, 60, 1}}, 24}));

} // namespace
} // namespace fw::enginetest
