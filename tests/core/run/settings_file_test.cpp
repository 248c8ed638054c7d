/*
 * Pins down, byte for byte, how the settings file is read and rewritten. Apart from the test of
 * the default path, each test makes its own ScratchDir, lays down raw text with put, calls the
 * reader or writer, and compares the values or the raw bytes from get. Reading has to turn missing
 * or unusable values into defaults, while writing has to change its own keys in place and leave
 * the other lines alone. The output window's values and the main window's choices live in the same
 * [Setup] section, so the last test checks that neither writer disturbs the other's keys. The path
 * test alone touches state shared by the whole process, the environment, and puts it back.
 */
#include "core/run/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using fw::run::ReadSetupIni;
using fw::run::SetupValues;
using fw::run::WriteSetupIni;

namespace fs = std::filesystem;

// A folder that lives as long as the test's local variable. The destructor also runs when an
// ASSERT leaves the test early, so a failed test does not leave its files to the next one.
struct ScratchDir {
    ScratchDir()
    {
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for folders within one process: the first is fw_settings_<pid>_1, the next ends in
        // _2.
        path = fs::temp_directory_path() / ("fw_settings_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        fs::create_directories(path);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the tests that link to
    // /dev/zero or in a circle can be cleaned up this way too.
    ~ScratchDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
    static inline int count = 0;
};

// Replaces the whole file, which lets the table loops reuse one name for row after row. The folder
// must already exist.
void put(const std::string& file, const std::string& text)
{
    // Binary mode keeps CR and LF exactly as given. The stream is a temporary, so it is flushed
    // and closed at the end of this statement, before the code under test opens the file.
    std::ofstream(file, std::ios::binary) << text;
}

// Returns the raw bytes, line endings included, so that the comparisons see a CR that was lost or
// added. A file that cannot be opened gives an empty string.
std::string get(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One row: the complete file text, then the three values expected from it, then the reason, which
// is printed when a check fails.
struct ReadCase {
    const char* text;
    const char* dir;
    bool toFolder;
    int format;
    const char* why;
};

class SetupIniRead : public testing::TestWithParam<ReadCase> {};

// Uses EXPECT throughout, so a row that breaks several values reports each of them with its
// reason.
TEST_P(SetupIniRead, GivesTheValuesOrTheDefaults)
{
    const ReadCase& c = GetParam();
    ScratchDir dir;
    put(dir.file("Setup.ini"), c.text);
    const SetupValues v = ReadSetupIni(dir.file("Setup.ini"));
    EXPECT_EQ(v.OutputDir, c.dir) << c.why;
    EXPECT_EQ(v.toFolder, c.toFolder) << c.why;
    EXPECT_EQ(v.OutputFormat, c.format) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SetupIniRead,
    testing::Values(
        ReadCase{"[Setup]\r\nOutputDir=/data/out\r\nOutputOption=1\r\nOutputFormat=2\r\n", "/data/out", true, 2,
                 "a folder with option 1"},
        ReadCase{"[Setup]\r\nOutputOption=yes\r\n", "", true, 0, "any text but 0 selects To Folder"},
        ReadCase{"[Setup]\r\nOutputOption=0\r\nOutputFormat=abc\r\n", "", false, 0, "a format that is no number"},
        ReadCase{"[Setup]\r\nOutputFormat=11\r\n", "", false, 0, "a format past the list"},
        ReadCase{"[Setup]\r\nOutputFormat=9\r\n", "", false, 9, "the animated WebP after the nine"},
        ReadCase{"[Setup]\r\nOutputFormat=10\r\n", "", false, 10, "the animated PNG, last of the list"},
        ReadCase{"[Setup]\r\nOutputFormat=-1\r\n", "", false, 0, "a negative format"},
        ReadCase{"[Setup]\r\nOutputFormat=3.5\r\n", "", false, 0, "a format that is not whole"},
        ReadCase{"[Setup]\r\nOutputFormat= 8 \r\n", "", false, 8, "blanks around a value"},
        ReadCase{"[Other]\r\nOutputDir=/elsewhere\r\nOutputFormat=5\r\n", "", false, 0,
                 "keys of another section are not ours"},
        ReadCase{"[setup]\nOUTPUTDIR = \"/quoted dir\"\noutputoption=1\n", "/quoted dir", true, 0,
                 "names match without case, LF lines, quotes dropped"},
        ReadCase{"; installed copy\r\n[Version]\r\nBuild=12\r\n", "", false, 0, "no Setup section: defaults"},
        ReadCase{"", "", false, 0, "an empty file"}));

// The plain reader has no way to report an error, so a first start without a file has to look the
// same as a file holding the defaults.
TEST(SetupIni, MissingFileGivesDefaults)
{
    ScratchDir dir;
    const SetupValues v = ReadSetupIni(dir.file("absent.ini"));
    EXPECT_EQ(v.OutputDir, "");
    EXPECT_FALSE(v.toFolder);
    EXPECT_EQ(v.OutputFormat, 0);
}

// Two rules meet here: a key already in the section is replaced on its own line, and a key not
// there yet is added at the end of the section.
TEST(SetupIni, WriteKeepsEveryOtherByte)
{
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    // Mixed line endings, a comment, a key of ours in another section, an unterminated last line.
    put(file, "; kept\n[Other]\r\nOutputDir=not ours\r\n\r\n[Setup]\r\nOutputFormat=4\nExtra = x \r\n\r\n"
              "[Tail]\r\nz=1");
    ASSERT_TRUE(WriteSetupIni(file, {"/data/out", true, 7}).ok());
    // OutputFormat goes from 4 to 7 and keeps its bare LF, though the lines around it end in CRLF.
    // The three added keys come after Extra but before the blank line, so the gap ahead of [Tail]
    // stays. The OutputDir under [Other] is not touched, and z=1 still has no line ending.
    EXPECT_EQ(get(file), "; kept\n[Other]\r\nOutputDir=not ours\r\n\r\n[Setup]\r\nOutputFormat=7\nExtra = x \r\n"
                         "OutputDir=/data/out\r\nOutputOption=1\r\nOptimizeFrames=0\r\n\r\n[Tail]\r\nz=1");
    const SetupValues v = ReadSetupIni(file);
    EXPECT_EQ(v.OutputDir, "/data/out");
    EXPECT_TRUE(v.toFolder);
    EXPECT_EQ(v.OutputFormat, 7);
}

TEST(SetupIni, WriteCreatesFolderFileAndSectionWithCrLf)
{
    ScratchDir dir;
    // Neither of the two folders exists yet, so the writer has to create both before the file.
    const std::string file = (dir.path / "Corvalith" / "Framewick" / "Setup.ini").string();
    ASSERT_TRUE(WriteSetupIni(file, {"", false, 0}).ok());
    // An empty folder is still written, as a key without a value. The size limit, forward and
    // back, GIF quality and dither keys are absent because they hold their defaults and the file
    // did not have them.
    EXPECT_EQ(get(file), "[Setup]\r\nOutputDir=\r\nOutputOption=0\r\nOutputFormat=0\r\nOptimizeFrames=0\r\n");

    // The installer's copy has no Setup section and may lack a final line ending.
    put(file, "[Version]\r\nBuild=12");
    ASSERT_TRUE(WriteSetupIni(file, {"/x", false, 1}).ok());
    // The unterminated Build=12 is given a CRLF first; without it the section header would be
    // glued to that line and not be found again.
    EXPECT_EQ(get(file), "[Version]\r\nBuild=12\r\n[Setup]\r\nOutputDir=/x\r\nOutputOption=0\r\nOutputFormat=1\r\n"
                         "OptimizeFrames=0\r\n");
}

TEST(SetupIni, ALoneCarriageReturnAtTheEndGetsItsLineFeed)
{
    // A key added after a last line ending in CR alone used to join that line and was never read.
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    put(file, "[Setup]\r\nOutputFormat=3\r");
    ASSERT_TRUE(WriteSetupIni(file, {"/x", true, 3}).ok());
    // The last line ended in CR, so only an LF is added, making 3\r into 3\r\n. Adding a full CRLF
    // would leave a stray CR in the file.
    EXPECT_EQ(get(file), "[Setup]\r\nOutputFormat=3\r\nOutputDir=/x\r\nOutputOption=1\r\nOptimizeFrames=0\r\n");
    EXPECT_EQ(ReadSetupIni(file).OutputDir, "/x");
    // The same ending, but with no [Setup] section: here it is the new section header, not a key,
    // that must start on a line of its own.
    put(file, "[Other]\r\nz=1\r");
    ASSERT_TRUE(WriteSetupIni(file, {"/y", false, 0}).ok());
    EXPECT_EQ(get(file), "[Other]\r\nz=1\r\n[Setup]\r\nOutputDir=/y\r\nOutputOption=0\r\nOutputFormat=0\r\n"
                         "OptimizeFrames=0\r\n");
}

TEST(SetupIni, SmallerFileIsRememberedInPlace)
{
    // Whole file text and the expected tick. A missing key, and the key in another section, both
    // read as off.
    const std::pair<const char*, bool> reads[] = {
        {"[Setup]\r\nOutputFormat=0\r\n", false}, // files written before the key existed
        {"[Setup]\r\nOptimizeFrames=0\r\n", false},
        {"[Setup]\r\nOptimizeFrames=1\r\n", true},
        {"[setup]\noptimizeframes = 1\n", true},
        {"[Other]\r\nOptimizeFrames=1\r\n", false},
    };
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    for (const auto& [text, ticked] : reads) {
        put(file, text);
        EXPECT_EQ(ReadSetupIni(file).OptimizeFrames, ticked) << text;
    }
    put(file, "[Setup]\r\nOptimizeFrames=0\r\nOutputDir=/a\r\n; note\r\n");
    // Positional: folder, to-folder, format, then OptimizeFrames.
    SetupValues values{"/a", false, 0, true};
    ASSERT_TRUE(WriteSetupIni(file, values).ok());
    // OptimizeFrames changes on the first line, where it already stood, although the writer puts
    // it last when it adds the keys itself. The two missing keys follow the note, at the end of
    // the section.
    EXPECT_EQ(get(file), "[Setup]\r\nOptimizeFrames=1\r\nOutputDir=/a\r\n; note\r\nOutputOption=0\r\nOutputFormat=0\r\n");
    EXPECT_TRUE(ReadSetupIni(file).OptimizeFrames);
}

TEST(SetupIni, SizeLimitIsRememberedAsTheListShowsIt)
{
    // Units count in 1024s, so 2.5 MB is 2.5 * 1048576 = 2621440 bytes. Zero stands for no limit,
    // and text that gives no size, such as No limit or -5, reads as zero too.
    const std::pair<const char*, std::uint64_t> reads[] = {
        {"[Setup]\r\nOutputFormat=0\r\n", 0}, // files written before the key existed
        {"[Setup]\r\nSizeLimit=0\r\n", 0},
        {"[Setup]\r\nSizeLimit=8 MB\r\n", 8 * 1024 * 1024},
        {"[setup]\nsizelimit = 256K\n", 256 * 1024},
        {"[Setup]\r\nSizeLimit=2.5 MB\r\n", 2621440},
        {"[Setup]\r\nSizeLimit=No limit\r\n", 0},
        {"[Setup]\r\nSizeLimit=-5\r\n", 0},
        {"[Other]\r\nSizeLimit=8 MB\r\n", 0},
    };
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    for (const auto& [text, limit] : reads) {
        put(file, text);
        EXPECT_EQ(ReadSetupIni(file).SizeLimit, limit) << text;
    }
    // No limit adds nothing to a file without the key; a limit is written, and taken back in place.
    const std::string old = "[Setup]\r\nOutputDir=/a\r\nOutputOption=0\r\nOutputFormat=0\r\nOptimizeFrames=0\r\n";
    put(file, old);
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false, false, 0}).ok());
    EXPECT_EQ(get(file), old);
    // 3000000 is no whole number of kilobytes (3000000 / 1024 = 2929.6875), so it is written in
    // bytes; a rounded text would read back as another limit.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false, false, 3000000}).ok());
    EXPECT_EQ(get(file), old + "SizeLimit=3000000 bytes\r\n");
    EXPECT_EQ(ReadSetupIni(file).SizeLimit, 3000000u);
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false, false, 8 * 1024 * 1024}).ok());
    EXPECT_EQ(get(file), old + "SizeLimit=8 MB\r\n");
    // Once the key is in the file, no limit is written as 0 and the line is not removed. Leaving
    // the line as it was would bring the old 8 MB back at the next read.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false, false, 0}).ok());
    EXPECT_EQ(get(file), old + "SizeLimit=0\r\n");
    EXPECT_EQ(ReadSetupIni(file).SizeLimit, 0u);
}

// Unlike OptimizeFrames, which is written even when off, this key first appears when it is on.
// From then on it is updated like the others.
TEST(SetupIni, ForwardAndBackIsWrittenOnceTicked)
{
    const std::pair<const char*, bool> reads[] = {
        {"[Setup]\r\nOutputFormat=0\r\n", false}, // files written before the key existed
        {"[Setup]\r\nForwardAndBack=0\r\n", false},
        {"[Setup]\r\nForwardAndBack=1\r\n", true},
        {"[setup]\nforwardandback = yes\n", true},
        {"[Other]\r\nForwardAndBack=1\r\n", false},
    };
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    for (const auto& [text, ticked] : reads) {
        put(file, text);
        EXPECT_EQ(ReadSetupIni(file).ForwardAndBack, ticked) << text;
    }
    // Never ticked: the file is what it was before the choice existed.
    put(file, "[Setup]\r\nOutputFormat=2\r\n");
    // The fifth value is ForwardAndBack. With it off and the key absent from the file, the result
    // must not mention it.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 10, false, false}).ok());
    const std::string unticked = "[Setup]\r\nOutputFormat=10\r\nOutputDir=/a\r\nOutputOption=0\r\nOptimizeFrames=0\r\n";
    EXPECT_EQ(get(file), unticked);
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 10, false, true}).ok());
    EXPECT_EQ(get(file), unticked + "ForwardAndBack=1\r\n");
    EXPECT_TRUE(ReadSetupIni(file).ForwardAndBack);
    EXPECT_EQ(ReadSetupIni(file).OutputFormat, 10);
    // Once there, unticking is written in its place.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 9, false, false}).ok());
    EXPECT_EQ(get(file), "[Setup]\r\nOutputFormat=9\r\nOutputDir=/a\r\nOutputOption=0\r\nOptimizeFrames=0\r\n"
                         "ForwardAndBack=0\r\n");
    EXPECT_FALSE(ReadSetupIni(file).ForwardAndBack);
}

// Same rule as for the size limit, but these defaults are not zero: quality 1 and dither on.
// Leaving a key out therefore has to mean 1 and true when read.
TEST(SetupIni, GifQualityAndDitherAreWrittenOnceChanged)
{
    struct Read {
        const char* text;
        int quality;
        bool dither;
    };
    // Qualities 0 and 6 are accepted; 7, -1 and a word give 1. The dither switch takes any text
    // but 0 as on, so even no reads as true.
    const Read reads[] = {
        {"[Setup]\r\nOutputFormat=0\r\n", 1, true}, // files written before the keys existed
        {"[Setup]\r\nGifQuality=0\r\nDitherColor=0\r\n", 0, false},
        {"[Setup]\r\nGifQuality=6\r\nDitherColor=1\r\n", 6, true},
        {"[setup]\ngifquality = 3\nditherColor=no\n", 3, true},
        {"[Setup]\r\nGifQuality=7\r\n", 1, true}, // no such quality
        {"[Setup]\r\nGifQuality=-1\r\n", 1, true},
        {"[Setup]\r\nGifQuality=best\r\n", 1, true},
        {"[Other]\r\nGifQuality=0\r\nDitherColor=0\r\n", 1, true},
    };
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    for (const auto& [text, quality, dither] : reads) {
        put(file, text);
        EXPECT_EQ(ReadSetupIni(file).GifQuality, quality) << text;
        EXPECT_EQ(ReadSetupIni(file).DitherColor, dither) << text;
    }
    // Left as the window first shows them: the file is what it was before the choices existed.
    const std::string plain = "[Setup]\r\nOutputDir=/a\r\nOutputOption=0\r\nOutputFormat=0\r\nOptimizeFrames=0\r\n";
    put(file, "");
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false}).ok());
    EXPECT_EQ(get(file), plain);
    // GifQuality and DitherColor are set by name, so these lines do not depend on where the two
    // stand among the members.
    SetupValues changed{"/a", false, 0, false};
    changed.GifQuality = 0;
    changed.DitherColor = false;
    ASSERT_TRUE(WriteSetupIni(file, changed).ok());
    EXPECT_EQ(get(file), plain + "GifQuality=0\r\nDitherColor=0\r\n");
    EXPECT_EQ(ReadSetupIni(file).GifQuality, 0);
    EXPECT_FALSE(ReadSetupIni(file).DitherColor);
    // Once there, going back to the first choices is written in their place.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/a", false, 0, false}).ok());
    // Both keys now hold their defaults yet stay in the file. Dropping the write because the
    // values are defaults would leave the earlier 0 and 0 in force.
    EXPECT_EQ(get(file), plain + "GifQuality=1\r\nDitherColor=1\r\n");
    EXPECT_EQ(ReadSetupIni(file).GifQuality, 1);
    EXPECT_TRUE(ReadSetupIni(file).DitherColor);
}

TEST(SetupIni, LineBreakInAFolderCannotAddAKey)
{
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    // Written as it stands, the folder would put a line OutputFormat=8 into the section, ahead of
    // the real OutputFormat=2. The value read back must be the 2 that was passed.
    ASSERT_TRUE(WriteSetupIni(file, {"/a\r\nOutputFormat=8", false, 2}).ok());
    EXPECT_EQ(ReadSetupIni(file).OutputFormat, 2);
}

TEST(SetupIni, UnwritablePlaceFailsAndLeavesNothingBehind)
{
    ScratchDir dir;
    // A regular file where the settings folder should be: no user can create it.
    put(dir.file("blocker"), "x");
    const fw::Status s = WriteSetupIni(dir.file("blocker") + "/Setup.ini", {"/x", true, 3});
    EXPECT_FALSE(s.ok());
    // The message has to name the path that failed, so that the user can tell which place could
    // not be written.
    EXPECT_NE(s.error().find("blocker"), std::string::npos) << s.error();
    // Only the blocker itself may be left in the folder; a second entry would be a half-made or
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(SetupIni, OldMacLineEndingsHoldOneKeyPerLine)
{
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    // There is no LF anywhere in this text. A reader that split lines at LF alone would see one
    // long line and find none of the keys.
    put(file, "[Setup]\rOutputDir=/a\rOutputOption=1\rOutputFormat=4\r[Other]\rz=1\r");
    const SetupValues v = ReadSetupIni(file);
    EXPECT_EQ(v.OutputDir, "/a");
    EXPECT_TRUE(v.toFolder);
    EXPECT_EQ(v.OutputFormat, 4);
    ASSERT_TRUE(WriteSetupIni(file, {"/b", false, 2}).ok());
    // The replaced lines keep their bare CR, while the one added key ends in CRLF, as added lines
    // do in the other tests. Mixed endings are accepted here, since each existing line keeps its
    // own.
    EXPECT_EQ(get(file), "[Setup]\rOutputDir=/b\rOutputOption=0\rOutputFormat=2\rOptimizeFrames=0\r\n[Other]\rz=1\r");
}

// Names that hold something else than a settings file: each is refused with a message that
// names it, at once (a FIFO without a writer would block an open for reading, /dev/zero never
// ends), and left as it was.
TEST(SetupIni, NamesThatAreNoRegularFileAreRefused)
{
    // what labels the row, make puts the object at the given path, and says is the part of the
    // error text that must appear.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* says;
    };
    // The lambdas return void because ASSERT_EQ needs that. It leaves only the lambda, not the
    // test around it.
    const Case cases[] = {
        {"a folder", [](const std::string& f) { fs::create_directory(f); }, "not a regular file"},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
        {"a file of 1 MB and a byte",
         [](const std::string& f) { put(f, "[Setup]\r\n" + std::string(1024 * 1024 - 8, ';') + "\r\n"); },
         "larger than 1 MB"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string file = dir.file("Setup.ini");
        c.make(file);
        // symlink_status looks at the link itself. With status, the /dev/zero row would report a
        // character device, and a link replaced by another kind of entry could be missed.
        const auto before = fs::symlink_status(file).type();
        // LoadSetupIni reports why it refused, while ReadSetupIni, called below on the same path,
        // hides the failure behind the defaults.
        const fw::Result<SetupValues> read = fw::run::LoadSetupIni(file);
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_NE(read.error().find(c.says), std::string::npos) << c.what << ": " << read.error();
        EXPECT_NE(read.error().find(file), std::string::npos) << c.what << ": " << read.error();
        EXPECT_EQ(ReadSetupIni(file).OutputDir, "") << c.what << ": the defaults";
        // Writing must be refused as well, since it has to keep the other lines and cannot do so
        // for a file it was not able to read.
        const fw::Status written = WriteSetupIni(file, {"/x", true, 3});
        ASSERT_FALSE(written.ok()) << c.what;
        EXPECT_NE(written.error().find(c.says), std::string::npos) << c.what << ": " << written.error();
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.what;
        // One entry means that the refused write left no extra file beside the original.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << c.what;
    }
}

// Replacing the link with a regular file would cut the user's settings off from the place they are
// really kept, so the link has to survive and its target has to change.
TEST(SetupIni, ALinkedFileIsWrittenWhereTheLinkLeads)
{
    ScratchDir dir;
    fs::create_directory(dir.path / "real");
    const std::string file = dir.file("Setup.ini");
    put(dir.file("real/Setup.ini"), "[Other]\r\nz=1\r\n");
    fs::create_symlink("real/Setup.ini", file); // relative, to the link's own folder
    ASSERT_TRUE(WriteSetupIni(file, {"/x", true, 3}).ok());
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(get(dir.file("real/Setup.ini")),
              "[Other]\r\nz=1\r\n[Setup]\r\nOutputDir=/x\r\nOutputOption=1\r\nOutputFormat=3\r\nOptimizeFrames=0\r\n");
    EXPECT_EQ(ReadSetupIni(file).OutputFormat, 3);

    // A link to a file not made yet: the file is made there; a chain going round is refused.
    const std::string dangling = dir.file("dangling.ini");
    // This target is an absolute path, where the link above was relative, so both ways of
    // resolving a link are covered.
    fs::create_symlink(dir.file("real/new.ini"), dangling);
    ASSERT_TRUE(WriteSetupIni(dangling, {"/y", false, 1}).ok());
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadSetupIni(dir.file("real/new.ini")).OutputFormat, 1);
    // loop1 leads to loop2 and back again, so following the links has to stop by itself and end in
    // an error.
    fs::create_symlink("loop2.ini", dir.file("loop1.ini"));
    fs::create_symlink("loop1.ini", dir.file("loop2.ini"));
    const fw::Status looped = WriteSetupIni(dir.file("loop1.ini"), {"/z", false, 1});
    EXPECT_FALSE(looped.ok());
    EXPECT_TRUE(fs::is_symlink(dir.file("loop1.ini")));
}

// A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask, and the path
// falls back to .config under HOME.
TEST(SetupIni, PathFollowsXdgConfigHome)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, because the text getenv points to may change or go away
    // then. Afterwards old serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(fw::run::SetupIniPath(), "/tmp/cfg/Corvalith/Framewick/Setup.ini");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(fw::run::SetupIniPath(), "/home/u/.config/Corvalith/Framewick/Setup.ini");
    ::setenv("HOME", home.c_str(), 1);
    // A variable that was unset must be unset again; an empty value would not be the same
    // environment for the tests that follow.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

// The test puts the [Setup] header in front of text, so a row gives only the key lines.
struct ChoicesCase {
    const char* text; // the section's lines
    fw::run::MainChoices expected;
    const char* why;
};

// GoogleTest finds this through the namespace of ChoicesCase, so it must stay beside that type.
// Failures then show the reason in place of the raw bytes of the struct.
void PrintTo(const ChoicesCase& c, std::ostream* os)
{
    *os << c.why;
}

// Fills MainChoices by position, so the parameters must follow the order of its members. Several
// neighbours are plain ints, and a swapped pair would still compile.
fw::run::MainChoices choices(int sizeMode, int w, int h, bool constrain, int filter, double ips, const char* effect,
                             bool wall, int rows, int cols, int space)
{
    return {sizeMode, w, h, constrain, filter, ips, effect, wall, rows, cols, space};
}

class MainChoicesRead : public testing::TestWithParam<ChoicesCase> {};

} // namespace

TEST_P(MainChoicesRead, GivesTheValuesOrTheStartValues)
{
    const ChoicesCase& c = GetParam();
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    put(file, std::string("[Setup]\r\n") + c.text);
    EXPECT_EQ(fw::run::ReadMainChoices(file), c.expected) << c.why;
}

// Each bad value falls back on its own start value: 10001 is past the limit of 10000 for a width,
// Rows=0 is below 1, and 0.05 images per second is too slow, while the next test keeps 0.1. Effect
// names are matched against a list, which invert is not in.
INSTANTIATE_TEST_SUITE_P(Cases, MainChoicesRead, testing::Values(
    ChoicesCase{"", choices(0, 0, 0, true, 1, 1, "None", false, 5, 5, 8), "no keys: the controls' start values"},
    ChoicesCase{"SizeMode=1\r\nOutputWidth=640\r\nOutputHeight=10000\r\nConstrainProportion=0\r\nInterpolation=2\r\n"
                "ImagesPerSecond=12.5\r\nEffect=Black/White\r\nLayout=1\r\nRows=1\r\nColumns=10000\r\nSpace=0\r\n",
                choices(1, 640, 10000, false, 2, 12.5, "Black/White", true, 1, 10000, 0), "every key at a bound"},
    ChoicesCase{"SizeMode=2\r\nOutputWidth=10001\r\nOutputHeight=-1\r\nInterpolation=3\r\nImagesPerSecond=0.05\r\n"
                "Effect=invert\r\nLayout=2\r\nRows=0\r\nColumns=x\r\nSpace=-1\r\n",
                choices(0, 0, 0, true, 1, 1, "None", false, 5, 5, 8), "out of range or not a name: start values"},
    ChoicesCase{"ImagesPerSecond=2,5\r\n", choices(0, 0, 0, true, 1, 1, "None", false, 5, 5, 8),
                "a decimal comma is no number"}));

// Checks the main window's writer by the rules used above, then lets the two writers take turns on
// one file.
TEST(MainChoices, WrittenInPlaceBesideTheOutputWindowsKeys)
{
    ScratchDir dir;
    const std::string file = dir.file("Setup.ini");
    put(file, "; kept\n[Setup]\nOutputDir=/srv\nRows = 9\nOutputFormat=2\n[Other]\nRows=1\n");
    const fw::run::MainChoices c = choices(1, 320, 240, false, 0, 0.1, "Noise", true, 3, 4, 2);
    ASSERT_TRUE(fw::run::WriteMainChoices(file, c));
    const std::string text = get(file);
    // rfind with position 0 tests whether the text starts with this prefix. Rows = 9 has become
    // Rows=3 on its own line, with its LF kept and the blanks around the sign gone.
    EXPECT_EQ(text.rfind("; kept\n[Setup]\nOutputDir=/srv\nRows=3\nOutputFormat=2\n", 0), 0u) << text;
    // The rate must be written in short form, with a point as the decimal sign, because the reader
    // takes a comma as no number. The CRLF shows that the line was added, since the file had only
    // LF.
    EXPECT_NE(text.find("ImagesPerSecond=0.1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Other]\nRows=1\n"), std::string::npos) << text;
    EXPECT_EQ(fw::run::ReadMainChoices(file), c);
    // The output window's writing leaves them alone, and the other way round.
    ASSERT_TRUE(WriteSetupIni(file, SetupValues{"/out", true, 5, false}));
    EXPECT_EQ(fw::run::ReadMainChoices(file), c);
    EXPECT_EQ(ReadSetupIni(file).OutputFormat, 5);
}
