// What the program does with its arguments before a window system is touched.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace fw::cli {
namespace {

// An empty code is the answer that the window should start; a number is the exit status of a run
// that ended here.
struct Outcome {
    std::optional<int> code;
    std::string out, err;
};

Outcome run(std::vector<std::string> args, bool display)
{
    // RunCommandLine gets a main-style argv, so the program's name takes place 0.
    args.insert(args.begin(), "Framewick");
    std::vector<const char*> argv;
    // The pointers borrow the strings in args, which must not change again before the call.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out, err;
    Outcome o;
    o.code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err, false, display);
    o.out = out.str();
    o.err = err.str();
    return o;
}

TEST(CommandLine, HelpNamesTheWindowAndBothCommands)
{
    for (const char* option : {"--help", "-h"}) {
        const Outcome o = run({option}, false);
        ASSERT_EQ(o.code, 0) << option;
        for (const char* word : {"Framewick [VIDEO]", "Framewick info", "Framewick convert", "--version"})
            EXPECT_NE(o.out.find(word), std::string::npos) << option << ": " << word;
        EXPECT_TRUE(o.err.empty());
    }
}

TEST(CommandLine, VersionIsOneLine)
{
    const Outcome o = run({"--version"}, false);
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.out.rfind("Framewick ", 0), 0u) << o.out;
    // The first newline has to be the last character. Empty output would pass this too, as npos
    // equals 0 - 1, but it fails the prefix check above.
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
}

TEST(CommandLine, WithoutADisplayTheWindowSaysSoInOneLine)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"clip.mp4"}}) {
        const Outcome o = run(args, false);
        ASSERT_EQ(o.code, 1);
        EXPECT_NE(o.err.find("needs a display"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("'Framewick info' and 'Framewick convert' work without one"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    }
}

TEST(CommandLine, TheWindowStartsWhereThereIsADisplay)
{
    EXPECT_FALSE(run({}, true).code);
    EXPECT_FALSE(run({"clip.mp4"}, true).code);
    // Naming a platform is enough to let the window start although display is false.
    EXPECT_FALSE(run({"-platform", "offscreen"}, false).code) << "Qt's own choice of platform";
}

TEST(CommandLine, DoubleDashEndsTheOptions)
{
    // What follows "--" is a video for the window, not a command or Qt's platform choice.
    EXPECT_FALSE(run({"--", "--help"}, true).code);
    EXPECT_FALSE(run({"--", "info"}, true).code);
    // The words that started the window above without a display count as videos here, so the run
    // ends with 1.
    EXPECT_EQ(run({"--", "-platform", "offscreen"}, false).code, 1);
}

TEST(CommandLine, CommandsNeedNoDisplay)
{
    // Status 2 answers a missing file name, 1 a file that can't be opened.
    EXPECT_EQ(run({"info"}, false).code, 2);
    EXPECT_EQ(run({"info", "--verbose", "/nonexistent/clip.mp4"}, false).code, 1);
    EXPECT_EQ(run({"convert", "--help"}, false).code, 0);
}

} // namespace
} // namespace fw::cli
