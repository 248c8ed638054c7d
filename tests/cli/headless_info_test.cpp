/*
 * Runs the info command inside the test process and compares its exit code and the text of its two
 * streams. Each test writes its own media into a temporary folder, passes the path through info()
 * and checks the InfoRun that comes back. Code 0 goes with a report on the output stream, 1 with a
 * file that cannot be read and 2 with a wrong command line.
 */
#include "fixture_video.h"
#include "cli/headless_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using fw::fixtures::TempDir;

struct InfoRun {
    int code;
    std::string out, err;
};

// The first two entries stand for the program and the command, so the count passed on is
// args.size() + 2. The pointers borrow from `args`, which outlives the call.
InfoRun info(const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"Framewick", "info"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = fw::cli::RunInfoCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

TEST(InfoCommand, PrintsWhatTheWindowShowsAfterLoading)
{
    TempDir dir;
    fw::fixtures::VideoPlan plan;
    plan.width = 128;
    plan.height = 72;
    plan.frames = 250;
    plan.container = fw::fixtures::Container::Avi;
    ASSERT_TRUE(fw::fixtures::writeVideo(dir / "ten seconds.avi", plan).ok());
    const InfoRun r = info({(dir / "ten seconds.avi").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The plan sets no rate, so the 25 FPS is its default, and 250 / 25 gives the ten seconds. The
    // aspect is 128 / 72 = 1.777…, rounded to 1.78. The last line is one more than the seconds,
    // here 11 and for the three-second sound 4.
    EXPECT_EQ(r.out, "Duration: 00:00:10:000\n"
                     "Total frames: 250\n"
                     "Size: 128 x 72\n"
                     "Aspect: 1.78 : 1\n"
                     "Frame Rate: 25 FPS\n"
                     "Work Area: 00:00:10:000\n"
                     "Total about:11 frames.\n");
    EXPECT_EQ(r.err, "");
}

TEST(InfoCommand, DoubleDashEndsTheOptions)
{
    TempDir dir;
    ASSERT_TRUE(fw::fixtures::writeVideo(dir / "--verbose", fw::fixtures::VideoPlan{}).ok());
    const std::string video = (dir / "--verbose").string();
    const std::filesystem::path cwd = std::filesystem::current_path();
    // Only a relative name can begin with dashes; the full path would never be taken for an
    // option. The folder is process-wide, so it is put back before the checks and before `dir`
    // goes.
    std::filesystem::current_path(dir.path());
    const InfoRun named = info({"--", "--verbose"});
    // The first --verbose is the option, the one after the double dash is the file.
    const InfoRun both = info({"--verbose", "--", "--verbose"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_NE(named.out.find("Duration:"), std::string::npos);
    EXPECT_EQ(both.code, 0) << both.err;
    EXPECT_EQ(info({"--"}).code, 2);
}

TEST(InfoCommand, SoundOnlyFileLoadsWithMinusOneSize)
{
    TempDir dir;
    ASSERT_TRUE(fw::fixtures::writeSoundOnly(dir / "tone.wav", 3.0).ok());
    const InfoRun r = info({(dir / "tone.wav").string()});
    EXPECT_EQ(r.code, 0);
    // With no picture the size is -1 each way, yet the aspect stays 1 : 1 and the rate is 1 FPS,
    // so three seconds count as 3 frames.
    EXPECT_EQ(r.out, "Duration: 00:00:03:000\n"
                     "Total frames: 3\n"
                     "Size: -1 x -1\n"
                     "Aspect: 1 : 1\n"
                     "Frame Rate: 1 FPS\n"
                     "Work Area: 00:00:03:000\n"
                     "Total about:4 frames.\n");
}

TEST(InfoCommand, UnreadableVideosAndUsage)
{
    TempDir dir;
    fw::fixtures::VideoPlan raw;
    raw.codec = fw::fixtures::Codec::Mpeg4;
    raw.container = fw::fixtures::Container::RawStream;
    raw.frames = 5;
    ASSERT_TRUE(fw::fixtures::writeVideo(dir / "raw.m4v", raw).ok());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(dir / "text.mkv") << "not a video";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
        const char* why;
    };
    const std::string notice = "Can not be recognize the video format!\n";
    for (const Case& c : {Case{{(dir / "raw.m4v").string()}, 1, notice, "no duration: the frame span division fails"},
                          Case{{(dir / "text.mkv").string()}, 1, notice, "not a video"},
                          Case{{(dir / "missing.avi").string()}, 1, notice, "no such file"},
                          Case{{"--verbose", (dir / "text.mkv").string()}, 1, notice, "--verbose before the file"},
                          Case{{}, 2, "usage: Framewick info [--verbose] VIDEO\n", "no file named"},
                          Case{{"--verbose"}, 2, "usage: Framewick info [--verbose] VIDEO\n", "only --verbose"},
                          Case{{"a", "b"}, 2, "usage: Framewick info [--verbose] VIDEO\n", "two files"}}) {
        const InfoRun r = info(c.args);
        EXPECT_EQ(r.code, c.code) << c.why;
        // An exact match, so even the --verbose row may print nothing beyond the notice.
        EXPECT_EQ(r.err, c.err) << c.why;
        EXPECT_EQ(r.out, "") << c.why;
    }
}

} // namespace
