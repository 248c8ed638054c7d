/*
 * Runs the output generator end to end against a scripted video and checks which files appear,
 * under which names, and what the user is asked or told. A test builds a Bench and fills its frame
 * store, either through a real extraction or directly with frames numbered from 0. It then adjusts
 * the settings and scripted answers and calls generate(). Frame numbers are recoverable from the
 * pictures, so the list of kept numbers can be compared with the numbers read back from the
 * written files. Settings, store and recorded messages live in the Bench and carry over between
 * runs, so a test that generates twice clears what it wants to count afresh.
 */
#include "support/engine_support.h"
#include "fixture_video.h"
#include "core/run/kept_range.h"
#include "core/stills/working_image.h"
#include "core/pixel/noise_source.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fw::enginetest {
namespace {

using run::AskAnswer;
using run::GenerationOutcome;
using run::GenerationSettings;
using testing_support::ScriptedSource;

// One output window over a scripted video: the store, the working picture and the run.
struct Bench {
    // gop is the distance between key frames in frames, so the default 1 makes every frame a key
    // frame, and 50 at 25 fps gives one every 2 s. Output size and IPS start equal to the video's,
    // so a test changes only what it is about.
    Bench(int frames, int fps, int gop = 1, int width = 16, int height = 12) : source(frames, fps, gop, width, height)
    {
        settings.path = (dir.path() / "clip.avi").string();
        settings.VideoFps = fps;
        settings.VideoWidth = width;
        settings.VideoHeight = height;
        settings.picWidth = width;
        settings.picHeight = height;
        settings.IPS = fps;
        settings.format = run::OutputFormat::Bmp;
    }
    // start and end are in microseconds: with 10 fps, 1'000'000 is frame 10. The start and rate
    // are also stored in settings, because the later generation must walk the same segment at the
    // same pace for its pictures to pair with the kept records.
    run::ExtractionOutcome extract(std::int64_t start, std::int64_t end, double ips)
    {
        SilentExtractionUi extractionUi;
        run::ExtractionRun run(source, store, extractionUi);
        settings.SegmentStart = start;
        settings.IPS = ips;
        return run.Run({start, end, settings.VideoFps, ips});
    }
    GenerationOutcome generate()
    {
        run::GenerationRun run(source, store, image, noise, ui);
        // Lets a gauge callback reach the run while it is working, which is how the cancel tests
        // set CancelRequested. It points at a local, so it is reset to null before that local goes
        // away.
        current = &run;
        // An earlier extraction or generation may have converted frames too. Clearing here makes
        // the list describe this run alone.
        source.converted.clear();
        GenerationOutcome outcome = run.GenerateOutput(settings);
        current = nullptr;
        return outcome;
    }
    // Numbers of the frames the store keeps, read from their thumbnails.
    std::vector<int> keptNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& record : store.FrameList)
            if (record.Kept)
                numbers.push_back(ScriptedNumber(record.Bitmap, 10, 10));
        return numbers;
    }
    // Reads the files back from disk in the order the run reported them. A file that cannot be
    // read gives -1 instead of being left out, so a comparison fails at that position and the
    // later numbers do not shift.
    std::vector<int> writtenNumbers(const GenerationOutcome& outcome) const
    {
        std::vector<int> numbers;
        for (const std::string& file : outcome.written) {
            const auto picture = ReadBmp24(file);
            numbers.push_back(picture ? ScriptedNumber(*picture) : -1);
        }
        return numbers;
    }

    fixtures::TempDir dir;
    ScriptedSource source;
    run::FrameStore store;
    stills::WorkingImage image;
    pixel::NoiseSource noise{7};
    ScriptedUi ui;
    GenerationSettings settings;
    run::GenerationRun* current = nullptr;
};

// start and end are in seconds. A positive front or back widens the kept range at that end by so
// many frames, a negative one narrows it, and 0 leaves it alone.
struct PairingCase {
    double start, end, ips;
    int gop;
    int front, back; // kept-range edits before the run
    const char* why;
};

class GenerationPairing : public testing::TestWithParam<PairingCase> {};

// Takes the numbers kept after extraction and edits as the expected result, then demands the same
// list twice: from the files, which proves pairing and order, and from the source's conversions,
// which proves no frame outside the range was converted.
TEST_P(GenerationPairing, WritesExactlyTheKeptFramesInOrder)
{
    const PairingCase& c = GetParam();
    Bench bench(400, 25, c.gop); // 16 s
    const auto extracted = bench.extract(static_cast<std::int64_t>(c.start * 1e6), static_cast<std::int64_t>(c.end * 1e6), c.ips);
    // Guards against an empty success: two empty lists would compare equal below.
    ASSERT_GT(extracted.keptCount, 1) << c.why;
    if (c.front)
        run::WidenBy(bench.store, run::KeptEnd::Front, c.front);
    if (c.back)
        run::WidenBy(bench.store, run::KeptEnd::Back, c.back);
    const std::vector<int> kept = bench.keptNumbers();

    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.writtenNumbers(outcome), kept) << c.why;
    EXPECT_EQ(bench.source.converted, kept) << c.why << ": only the kept frames are converted";
    EXPECT_EQ(bench.ui.closing.size(), 1u) << c.why;
}

// The cases vary how far the decoder starts before the segment and how frames are picked. For
// example, 25 fps at 10 per second gives a step of 2.5 frames, so picks cannot all be evenly
// spaced whole numbers.
INSTANTIATE_TEST_SUITE_P(Segments, GenerationPairing, testing::Values(
    PairingCase{3.2, 4.0, 25, 1, 0, 0, "start 3.2 s seeks to 0: the pre-roll frames pair with the lead-in"},
    PairingCase{12.0, 13.0, 10, 12, 0, 0, "start 12 s seeks to 7 s on a 12-frame GOP, step 2.5"},
    PairingCase{0.0, 2.0, 5, 50, 0, 0, "no lead-in, one key frame every 2 s"},
    PairingCase{6.0, 7.0, 10, 25, 4, -3, "front widened by 4 and end narrowed by 3"},
    PairingCase{6.0, 7.0, 10, 25, -2, 6, "front narrowed, end widened into the lead-out"},
    PairingCase{14.0, 16.0, 25, 10, 0, 0, "segment reaching the end of the video"}));

// first and last are the expected names of the first and last files, both in the folder of the
// video.
struct NamingCase {
    int kept;
    const char* video;
    const char* first;
    const char* last;
    const char* why;
};

class GenerationNaming : public testing::TestWithParam<NamingCase> {};

// The width comes from the count, not from the highest index: 10 frames are numbered 0 to 9, yet
// the last one is party09 because 10 has two digits.
TEST_P(GenerationNaming, PadsTheNumberToTheDigitsOfTheCount)
{
    const NamingCase& c = GetParam();
    Bench bench(c.kept + 5, 25, 1, 4, 4);
    bench.settings.path = (bench.dir.path() / c.video).string();
    FillAllKept(bench.store, c.kept);
    const GenerationOutcome outcome = bench.generate();
    // Must stop the test on failure, since front() and back() below need a non-empty list.
    ASSERT_EQ(outcome.written.size(), static_cast<std::size_t>(c.kept)) << c.why;
    EXPECT_EQ(outcome.written.front(), (bench.dir.path() / c.first).string()) << c.why;
    EXPECT_EQ(outcome.written.back(), (bench.dir.path() / c.last).string()) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Counts, GenerationNaming, testing::Values(
    NamingCase{9, "party.avi", "party0.bmp", "party8.bmp", "9 frames: one digit"},
    NamingCase{10, "party.avi", "party00.bmp", "party09.bmp", "10 frames: two digits"},
    NamingCase{100, "party.avi", "party000.bmp", "party099.bmp", "100 frames: three digits"},
    NamingCase{3, "movie", "movie0.bmp", "movie2.bmp", "a name without extension stays whole"},
    NamingCase{2, "a.b.mkv", "a.b0.bmp", "a.b1.bmp", "only the last extension goes"}));

TEST(GenerationNamingOneFile, AnimatedGifAndTvWallUseTheBareName)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 3);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    EXPECT_EQ(bench.generate().written, std::vector<std::string>{(bench.dir.path() / "clip.gif").string()});
    // One file is written, but the interface is given its name once for each of the 3 frames.
    EXPECT_EQ(bench.ui.named.size(), 3u);
    EXPECT_EQ(bench.ui.named.back(), (bench.dir.path() / "clip.gif").string()) << "LastOutputFile follows every frame";
}

// written counts files while framesDone counts frames drawn into the wall. They differ because
// several frames share one picture.
struct WallCase {
    int kept;
    int written;      // files
    int framesDone;
    int filledCells;  // cells carrying a frame, the rest stay white
    const char* why;
};

class GenerationTvWall : public testing::TestWithParam<WallCase> {};

// With 2 rows, 3 columns, 160x120 pictures and a spacing of 8, the wall is 8 + 3 * 168 = 512 wide
// and 8 + 2 * 128 = 264 high: spacing surrounds the grid as well as separating the cells.
TEST_P(GenerationTvWall, ComposesTheGridAndWritesItOnce)
{
    const WallCase& c = GetParam();
    Bench bench(c.kept + 5, 25, 1, 160, 120);
    FillAllKept(bench.store, c.kept);
    bench.settings.tvWall = true;
    bench.settings.rowInfo = 2;
    bench.settings.colInfo = 3;
    bench.settings.spaceInfo = 8;
    const GenerationOutcome outcome = bench.generate();
    ASSERT_EQ(outcome.written.size(), static_cast<std::size_t>(c.written)) << c.why;
    EXPECT_EQ(outcome.FramesDone, c.framesDone) << c.why;
    EXPECT_EQ(bench.source.converted.size(), static_cast<std::size_t>(c.framesDone)) << c.why;
    const auto wall = ReadBmp24(outcome.written[0]);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->width(), 512);
    EXPECT_EQ(wall->height(), 264);
    for (int cell = 0; cell < 6; ++cell) {
        // Samples the centre of a cell, counted row by row. Cell 4 is column 1, row 1, so x = 8 +
        // 168 + 80 = 256 and y = 8 + 128 + 60 = 196.
        const int x = 8 + (cell % 3) * 168 + 80, y = 8 + (cell / 3) * 128 + 60;
        // The picture holds 24 bits per pixel, hence three bytes for each step in x.
        const std::uint8_t* p = wall->scanLine(y) + x * 3;
        if (cell < c.filledCells)
            EXPECT_EQ(ScriptedNumber(*wall, x, y), cell) << c.why << " cell " << cell;
        else
            EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << c.why << " cell " << cell << " stays white";
    }
    // Pixel (4, 4) lies inside the 8-pixel margin at the top left, which no cell covers.
    const std::uint8_t* gap = wall->scanLine(4) + 4 * 3;
    EXPECT_TRUE(gap[0] == 255 && gap[1] == 255 && gap[2] == 255) << "the spacing is white";
}

INSTANTIATE_TEST_SUITE_P(Grids, GenerationTvWall, testing::Values(
    WallCase{10, 1, 6, 6, "10 kept: only the first 6 are used, written when the sixth cell is drawn"},
    WallCase{4, 1, 4, 4, "4 kept: written after the fourth, the last two cells white"},
    WallCase{6, 1, 6, 6, "exactly full"}));

// Five by five pictures of 10000x10000 ask for a wall of at least 50000x50000 pixels, about 7.5 GB
// at three bytes each. The run must refuse it with one error and without the closing question.
TEST(GenerationTvWallLimits, AWallTooLargeToHoldFailsWithAMessage)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 3);
    bench.settings.tvWall = true;
    bench.settings.picWidth = 10000;
    bench.settings.picHeight = 10000;
    bench.settings.rowInfo = 5;
    bench.settings.colInfo = 5;
    const GenerationOutcome outcome = bench.generate();
    EXPECT_FALSE(outcome.wroteSomething());
    ASSERT_EQ(bench.ui.errors.size(), 1u);
    EXPECT_NE(bench.ui.errors[0].find("too large"), std::string::npos);
    EXPECT_TRUE(bench.ui.closing.empty());
    EXPECT_TRUE(bench.source.converted.empty()) << "checked before any frame is decoded";
}

// Creates a file that occupies an output name. The default content "old" is what the overwrite
// tests look for byte by byte to prove a refused file was left alone. The stream is a temporary,
// so the file is closed before the path is returned.
std::filesystem::path touch(const std::filesystem::path& file, const std::string& content = "old")
{
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

TEST(GenerationOverwrite, OneFileIsAskedAboutOnce)
{
    Bench bench(10, 25, 1, 8, 8);
    FillAllKept(bench.store, 4);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    touch(bench.dir / "clip.gif");
    bench.ui.answers = {AskAnswer::Ok};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.ui.questions, std::vector<std::string>{"clip.gif\ralready exist,overwrite currently file?"});
    ASSERT_EQ(outcome.written.size(), 1u);
    // A GIF starts with the letter G and has a six-byte signature and version, so this tells the
    // new file from the three bytes "old" that stood there.
    EXPECT_EQ(ReadBytes(outcome.written[0]).size() > 6 && ReadBytes(outcome.written[0])[0] == 'G', true);
    EXPECT_EQ(bench.ui.closing.size(), 1u);
}

class GenerationOneFileRefused : public testing::TestWithParam<AskAnswer> {};

// With a single output file, No and Cancel lead to the same end, as there is no other frame to go
// on with. The question comes before any decoding, which the empty conversion list shows.
TEST_P(GenerationOneFileRefused, EndsWithNothingWrittenAndNoClosingQuestion)
{
    Bench bench(10, 25, 1, 8, 8);
    FillAllKept(bench.store, 4);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    const auto file = touch(bench.dir / "clip.gif");
    bench.ui.answers = {GetParam()};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(bench.ui.questions.size(), 1u);
    EXPECT_TRUE(bench.ui.closing.empty());
    EXPECT_EQ(bench.source.converted.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, GenerationOneFileRefused, testing::Values(AskAnswer::No, AskAnswer::Cancel));

TEST(GenerationOverwrite, PerFrameNoSkipsOneAndYesAllOverwritesTheRest)
{
    Bench bench(10, 25, 1, 8, 8);
    FillAllKept(bench.store, 6);
    for (int i = 0; i < 6; ++i)
        touch(bench.dir / ("clip" + std::to_string(i) + ".bmp"));
    // Answers are used up in order: frames 0 and 1 are overwritten, 2 is refused, and Yes all at
    // frame 3 also covers 4 and 5. That makes four questions for six existing files.
    bench.ui.answers = {AskAnswer::Ok, AskAnswer::Ok, AskAnswer::No, AskAnswer::YesAll};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.ui.questions.size(), 4u) << "no question after Yes all";
    EXPECT_EQ(outcome.FramesRefused, 1);
    EXPECT_EQ(ReadBytes(bench.dir / "clip2.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << "frame 2 untouched";
    EXPECT_EQ(bench.writtenNumbers(outcome), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(bench.ui.closing.size(), 1u);
}

TEST(GenerationOverwrite, PerFrameCancelStopsButKeepsWhatWasWritten)
{
    Bench bench(10, 25, 1, 8, 8);
    FillAllKept(bench.store, 5);
    // Only the third name is taken, so frames 0 and 1 are written without a question and Cancel is
    // the answer for frame 2. Unlike a cancel through CancelRequested, this end still brings the
    // closing question.
    touch(bench.dir / "clip2.bmp");
    bench.ui.answers = {AskAnswer::Cancel};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.writtenNumbers(outcome), (std::vector<int>{0, 1}));
    EXPECT_EQ(bench.ui.closing.size(), 1u) << "not every frame reached was refused";
}

TEST(GenerationCancel, StopsAfterTheCurrentFrameAndKeepsItsFiles)
{
    Bench bench(20, 25, 1, 8, 8);
    FillAllKept(bench.store, 10);
    // The gauge reaches 3 once frames 0, 1 and 2 are done. The request made there is honoured
    // before frame 3 is written, so clip3.bmp must not exist.
    bench.ui.onGauge = [&](int value) {
        if (value == 3 && bench.current)
            bench.current->CancelRequested = true;
    };
    const GenerationOutcome outcome = bench.generate();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(bench.writtenNumbers(outcome), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(bench.ui.closing.empty());
    EXPECT_FALSE(std::filesystem::exists(bench.dir / "clip3.bmp"));
}

// Separate pictures are complete on their own and survive a cancel, but an animation cut short is
// dropped as a whole, even though frames had already gone into it.
TEST(GenerationCancel, DiscardsTheAnimatedGif)
{
    Bench bench(20, 25, 1, 8, 8);
    FillAllKept(bench.store, 10);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    bench.ui.onGauge = [&](int value) {
        if (value == 5 && bench.current)
            bench.current->CancelRequested = true;
    };
    const GenerationOutcome outcome = bench.generate();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_FALSE(std::filesystem::exists(bench.dir / "clip.gif"));
    EXPECT_TRUE(bench.ui.closing.empty());
}

// A destination that cannot be a folder: the notice keeps its text and says why on a second
// line, and nothing is made or changed there.
TEST(GenerationDestination, TheNoticeSaysWhyTheFolderCannotBeUsed)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 2);
    bench.settings.toFolder = true;
    const std::filesystem::path d = bench.dir.path();
    std::ofstream(d / "file") << "x";
    // create_symlink takes the target first, then the link. "gone" is never made, so this link
    // leads nowhere, and the next two point at each other.
    std::filesystem::create_symlink(d / "gone", d / "dangling");
    std::filesystem::create_symlink(d / "loop2", d / "loop1");
    std::filesystem::create_symlink(d / "loop1", d / "loop2");
    const std::pair<std::string, std::string> cases[] = {
        {(d / "file").string(), "a file, not a folder"},
        {(d / "dangling").string(), "a link to \"" + (d / "gone").string() + "\", which does not exist"},
        {(d / "loop1").string(), "its links lead round in a loop"},
        {(d / "file" / "out").string(), "a file stands where a folder above it should be"},
    };
    for (const auto& [folder, reason] : cases) {
        // The same Bench serves all cases, so the notices of the previous one must go before the
        // exact comparison.
        bench.ui.notices.clear();
        bench.settings.folderText = folder;
        EXPECT_TRUE(bench.generate().validationFailed) << folder;
        EXPECT_EQ(bench.ui.notices,
                  std::vector<std::string>{"          Error! current path is disabled!\r" + folder + ": " + reason});
    }
    // Creating a folder through the dangling link would have made its target.
    EXPECT_FALSE(std::filesystem::exists(d / "gone"));
}

// A run that writes nothing leaves no folder it made: refused by a size, or by every question.
TEST(GenerationDestination, ARunThatWritesNothingTakesItsNewFolderAway)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 2);
    bench.settings.toFolder = true;
    bench.settings.folderText = (bench.dir / "out").string();
    // The destination itself is usable here; the oversized picture is what fails validation, so
    // the test covers the folder being left behind by a refused run.
    bench.settings.picWidth = 100000;
    bench.settings.picHeight = 100000;
    EXPECT_TRUE(bench.generate().validationFailed);
    EXPECT_FALSE(std::filesystem::exists(bench.dir / "out"));

    // A folder that was there before stays, empty or not.
    std::filesystem::create_directory(bench.dir / "out");
    EXPECT_TRUE(bench.generate().validationFailed);
    EXPECT_TRUE(std::filesystem::is_directory(bench.dir / "out"));
    // With a valid size the same existing folder is accepted and receives both files.
    bench.settings.picWidth = 4;
    bench.settings.picHeight = 4;
    EXPECT_EQ(bench.generate().written.size(), 2u);
}

// A link at the output name is a name taken: the question is asked for it, also when it leads
// nowhere; No keeps it, and an overwrite replaces the link itself, never what it leads to.
TEST(GenerationOverwrite, ALinkAtTheOutputNameIsAskedAboutAndNeverFollowed)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 2);
    const std::filesystem::path d = bench.dir.path();
    // target.bmp is not an output name of this run, so its content can change only if a write goes
    // through the clip1.bmp link.
    std::ofstream(d / "target.bmp") << "keep";
    std::filesystem::create_symlink(d / "nowhere.bmp", d / "clip0.bmp");
    std::filesystem::create_symlink(d / "target.bmp", d / "clip1.bmp");
    bench.ui.answers = {AskAnswer::No, AskAnswer::No};
    GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.ui.questions.size(), 2u);
    EXPECT_TRUE(outcome.written.empty());
    // is_symlink looks at the link itself, whereas exists follows it. The pair shows that the
    // refused link is still there and that nothing was created at its target.
    EXPECT_TRUE(std::filesystem::is_symlink(d / "clip0.bmp"));
    EXPECT_FALSE(std::filesystem::exists(d / "nowhere.bmp"));

    bench.ui.questions.clear();
    // Both names are still links, but Yes all at the first settles the second as well, so one
    // question is expected where the refusing run had two.
    bench.ui.answers = {AskAnswer::YesAll};
    outcome = bench.generate();
    EXPECT_EQ(bench.ui.questions.size(), 1u);
    EXPECT_EQ(outcome.written.size(), 2u);
    EXPECT_FALSE(std::filesystem::is_symlink(d / "clip0.bmp"));
    EXPECT_FALSE(std::filesystem::is_symlink(d / "clip1.bmp"));
    EXPECT_FALSE(std::filesystem::exists(d / "nowhere.bmp"));
    std::ifstream kept(d / "target.bmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

// Hidden temporaries that an ended run left for this run's names go; others' stay.
TEST(GenerationOutput, StaleTemporariesOfItsOwnNamesAreRemoved)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 2);
    const std::filesystem::path d = bench.dir.path();
    // A name matches when it has a leading dot, the stem, an optional number, the extension, eight
    // lower-case hex digits and ".part". The number need not belong to this run: clip7 goes
    // although only clip0 and clip1 are written.
    const char* stale[] = {".clip0.bmp.0badf00d.part", ".clip7.bmp.12345678.part", ".clip.bmp.deadbeef.part"};
    // Each of these breaks one part of the pattern: no hex digits, upper-case digits, another
    // extension, a longer stem, a different stem, and no leading dot. Loosening the match would
    // delete files that are not this run's.
    const char* others[] = {".clip0.bmp.part", ".clip0.bmp.0BADF00D.part", ".clip.gif.deadbeef.part",
                            ".clipper0.bmp.12345678.part", ".other0.bmp.12345678.part", "clip0.bmp.12345678.part"};
    for (const char* name : stale)
        std::ofstream(d / name) << "half";
    for (const char* name : others)
        std::ofstream(d / name) << "theirs";
    EXPECT_EQ(bench.generate().written.size(), 2u);
    for (const char* name : stale)
        EXPECT_FALSE(std::filesystem::exists(d / name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(std::filesystem::exists(d / name)) << name;
}

TEST(GenerationDestination, ChecksTheFolderAndCreatesOneLevel)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 2);
    bench.settings.toFolder = true;
    bench.settings.folderText = "";
    EXPECT_TRUE(bench.generate().validationFailed);
    EXPECT_EQ(bench.ui.notices, std::vector<std::string>{"          Please select output folder!"});

    bench.ui.notices.clear();
    // Neither "a" nor "b" exists. Only the last level may be created, so a missing parent is
    // refused, while "out" below, directly inside an existing folder, is made.
    bench.settings.folderText = (bench.dir / "a" / "b").string();
    EXPECT_TRUE(bench.generate().validationFailed) << "parents are not created";
    EXPECT_EQ(bench.ui.notices, std::vector<std::string>{"          Error! current path is disabled!\r"
                                                         + bench.settings.folderText
                                                         + ": the folder it belongs in does not exist"});

    bench.settings.folderText = (bench.dir / "out").string();
    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(outcome.written, (std::vector<std::string>{(bench.dir / "out" / "clip0.bmp").string(),
                                                         (bench.dir / "out" / "clip1.bmp").string()}));
}

TEST(GenerationErrors, AFrameThatCannotBeWrittenIsSkipped)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 3);
    std::filesystem::create_directory(bench.dir / "clip1.bmp"); // a folder where the file should go
    // The answer allows overwriting, so losing clip1 is due to the failed write and is counted in
    // framesFailed, not as a refusal. The frames around it keep their own numbers.
    bench.ui.answers = {AskAnswer::YesAll};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_EQ(bench.writtenNumbers(outcome), (std::vector<int>{0, 2}));
    EXPECT_EQ(outcome.framesFailed, 1);
    EXPECT_EQ(bench.ui.closing.size(), 1u);
}

// The one output name is held by a folder, so the whole run yields nothing. That must produce one
// error and no closing question, whereas a run that loses just some frames still asks it.
TEST(GenerationErrors, NothingWrittenIsReportedNotAnnouncedAsFinished)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 3);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    std::filesystem::create_directory(bench.dir / "clip.gif");
    bench.ui.answers = {AskAnswer::Ok};
    const GenerationOutcome outcome = bench.generate();
    EXPECT_FALSE(outcome.wroteSomething());
    ASSERT_EQ(bench.ui.errors.size(), 1u);
    EXPECT_NE(bench.ui.errors[0].find("could not be saved"), std::string::npos);
    EXPECT_TRUE(bench.ui.closing.empty());
}

TEST(GenerationErrors, AThrownFailureEndsTheRunReportedOnceWithTheWindowBack)
{
    // What the GIF writer's workers throw reaches the run the same way: here the window side
    // throws in the middle of an animation, whose file is then never written.
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 3);
    bench.settings.format = run::OutputFormat::AnimatedGif;
    bench.ui.onGauge = [](int value) {
        if (value == 2)
            throw std::runtime_error("the gauge broke");
    };
    // Built here instead of through generate(), because Generating has to be read after the run
    // has ended.
    run::GenerationRun run(bench.source, bench.store, bench.image, bench.noise, bench.ui);
    const GenerationOutcome outcome = run.GenerateOutput(bench.settings);
    EXPECT_EQ(outcome.error, "The output could not be generated: the gauge broke");
    EXPECT_EQ(bench.ui.errors, std::vector<std::string>{outcome.error});
    EXPECT_FALSE(run.Generating);
    ASSERT_FALSE(bench.ui.windowStates.empty());
    // The last state sent must be true, so the window is usable again even when the run ended
    // through an exception.
    EXPECT_TRUE(bench.ui.windowStates.back());
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_FALSE(std::filesystem::exists(bench.dir / "clip.gif"));
    EXPECT_TRUE(bench.ui.closing.empty());
}

// Having nothing to write is not treated as a failure: there is no error, in contrast to a run
// whose kept frames could not be written.
TEST(GenerationEmpty, NoKeptFrameWritesNothingAndAsksNothing)
{
    Bench bench(10, 25, 1, 4, 4);
    FillAllKept(bench.store, 4);
    for (auto& record : bench.store.FrameList)
        record.Kept = false;
    bench.settings.format = run::OutputFormat::AnimatedGif;
    const GenerationOutcome outcome = bench.generate();
    EXPECT_FALSE(outcome.wroteSomething());
    EXPECT_TRUE(bench.ui.closing.empty());
    EXPECT_TRUE(bench.ui.errors.empty());
}

// A picture the decoder gave the extraction but refuses the second time: the others keep their
// own frames and file numbers, and the run says what it could not write.
TEST(GenerationPairing, ARefusedPictureIsCountedAndTheRestStaysPaired)
{
    Bench b(100, 10, 10);
    // At 10 fps and 5 per second the step is 2 frames, and both ends of the 1 s to 2 s segment are
    // included, which gives six frames.
    b.extract(1'000'000, 2'000'000, 5); // kept: frames 10, 12, ..., 20
    ASSERT_EQ(b.keptNumbers(), (std::vector<int>{10, 12, 14, 16, 18, 20}));
    // Set after the extraction, so frame 14 is already in the store when the decoder starts
    // refusing it.
    b.source.refused = {14};
    const GenerationOutcome outcome = b.generate();
    EXPECT_EQ(b.writtenNumbers(outcome), (std::vector<int>{10, 12, 16, 18, 20}));
    ASSERT_EQ(outcome.written.size(), 5u);
    // Frame 14 was third and would have been clip2. Its number is left unused, so the third
    // written file, frame 16, is still clip3.
    EXPECT_NE(outcome.written[2].find("clip3.bmp"), std::string::npos) << "the third file keeps the number of its frame";
    // framesMissing counts pictures that could not be decoded again, kept apart from framesFailed,
    // which counts failed writes.
    EXPECT_EQ(outcome.framesMissing, 1);
    ASSERT_EQ(b.ui.errors.size(), 1u);
    EXPECT_NE(b.ui.errors[0].find("1 of 6 kept frames were not written"), std::string::npos) << b.ui.errors[0];
    // The error names the lost frame by its time: frame 14 at 10 fps is 1.4 s.
    EXPECT_NE(b.ui.errors[0].find("00:00:01:400"), std::string::npos) << b.ui.errors[0];
}

TEST(GenerationPairing, NothingWrittenSaysWhichFrameAndWhy)
{
    Bench b(100, 10, 10);
    b.extract(1'000'000, 2'000'000, 5);
    for (int n = 0; n < 100; ++n)
        b.source.refused.insert(n); // the video gives nothing the second time
    const GenerationOutcome outcome = b.generate();
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // rest of the message free. Frame 10, the first kept, stands at 1 s.
    EXPECT_FALSE(outcome.wroteSomething());
    ASSERT_EQ(b.ui.errors.size(), 1u);
    EXPECT_EQ(b.ui.errors[0].rfind("Nothing was written: kept frame 1 of 6 (00:00:01:000) could not be decoded again", 0),
              0u)
        << b.ui.errors[0];
    EXPECT_TRUE(b.ui.closing.empty()) << "no closing question for a run that wrote nothing";
}

// A damaged time stamp puts the pictures from one frame on days ahead. The passes of both runs
// end a step past the frame limit instead of waiting for that time slot by slot (which never
// ended), and what came before is written.
struct JumpCase {
    int jumpFrom;
    std::vector<int> written;
    const char* why;
};

class GenerationTimeJump : public testing::TestWithParam<JumpCase> {};

TEST_P(GenerationTimeJump, EndsAtTheFrameLimitAndWritesWhatCameBefore)
{
    const JumpCase& c = GetParam();
    Bench b(100, 10, 10);
    b.source.jumpFrom = c.jumpFrom;
    // The product is 10^13 microseconds, too large for a 32-bit int, so the first factor is made
    // 64-bit before multiplying.
    b.source.jump = std::int64_t{10'000'000} * 1'000'000; // about 116 days
    const auto extracted = b.extract(1'000'000, 2'000'000, 5); // kept: frames 10, 12, ..., 20
    // Bounds the number of passes, so a loop that steps through the gap slot by slot is caught by
    // its count.
    EXPECT_LE(extracted.ProgressCount, run::LastPassFor(extracted.pacing) + 1) << c.why;
    ASSERT_EQ(b.keptNumbers(), c.written) << c.why;
    const GenerationOutcome outcome = b.generate();
    EXPECT_EQ(b.writtenNumbers(outcome), c.written) << c.why;
    // Frames beyond the jump were not kept by the extraction either, so the generation has nothing
    // to report as missing.
    EXPECT_EQ(outcome.framesMissing, 0) << c.why;
}

// Frame 40 is at 4 s, past the segment's end at 2 s, so all six frames survive. A jump at 15
// leaves only 10, 12 and 14 with usable times.
INSTANTIATE_TEST_SUITE_P(Jumps, GenerationTimeJump, testing::Values(
    JumpCase{40, {10, 12, 14, 16, 18, 20}, "in the lead-out"},
    JumpCase{15, {10, 12, 14}, "inside the segment"}));

} // namespace
} // namespace fw::enginetest
