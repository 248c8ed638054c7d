/*
 * Checks the GIF writer from single header bytes up to whole files read back by FFmpeg. The tests
 * build a TGIFImage from indexed pictures, set blocks, tables or screen size by hand, and save to
 * memory or to a file. Small cases compare exact bytes or parsed blocks, while others cover
 * errors, warnings, progress calls and equal output for different thread counts. Bad colour
 * indexes are accepted by AppendFrame and reported only by the save, so the error tests have to
 * save.
 */
#include "core/base/byte_sink.h"
#include "core/base/parallel.h"
#include "core/gif/gif_image.h"
#include "core/gif/gif_timing.h"

#include "gif_test_util.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fw::gif {
namespace {

using testing::AddTiming;
using testing::IndexedDib;
using testing::Lcg;
using testing::SpreadPalette;
using testing::SaveToMemory;

// Three entries are not a power of two, so a written table is padded to 4, while index 3 still
// counts as outside it.
const std::vector<PaletteEntry> kThree{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

TEST(GifWriter, SingleFrameWithoutExtensionsIsVersion87a)
{
    // Every byte of a 2 × 2 frame with a 3-entry own table (padded to 4).
    TGIFImage image;
    ASSERT_TRUE(image.AppendFrame(IndexedDib(2, 2, kThree, [](int x, int y) { return x + y; })).ok());
    const auto bytes = SaveToMemory(image);
    // In 0x11 the global table bit is clear. In 0x81 the top bit announces an own table, and the
    // low bits, 1, give 2^(1 + 1) = 4 entries.
    const std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x11, 0, 0, // screen
        0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x81, // descriptor: own table of 2 bits
        255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, // table padded with black
        2}; // minimum code size
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    // 0x3B is the trailer that ends a GIF stream.
    EXPECT_EQ(bytes.back(), 0x3B);
    const auto parsed = testsupport::ParseGif(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->images.at(0).indexes, std::vector<std::uint8_t>({0, 1, 1, 2}));
}

struct CycleCase {
    CycleChoice choice;
    std::optional<int> loopCount;
    const char* why;
};

class GifWriterLoop : public ::testing::TestWithParam<CycleCase> {};

TEST_P(GifWriterLoop, WritesTheChosenLoopCount)
{
    const CycleCase& c = GetParam();
    TGIFImage image;
    for (int i = 0; i < 2; ++i) {
        const int index = *image.AppendFrame(IndexedDib(4, 4, kThree, [i](int x, int) { return (x + i) % 3; }));
        const auto loop = LoopCountFor(c.choice);
        // A missing loop count becomes -1, for which AddTiming adds no looping block. The value 0
        // must still pass as a real count, because it means endless.
        AddTiming(image.Frame(index), index == 0 && loop ? *loop : -1, 10);
    }
    const auto bytes = SaveToMemory(image);
    const auto parsed = testsupport::ParseGif(bytes);
    ASSERT_TRUE(parsed.has_value()) << c.why;
    EXPECT_EQ(parsed->version, "89a");
    EXPECT_EQ(parsed->loopCount(), c.loopCount) << c.why;
    // Offset 13 is the 6-byte signature plus the 7-byte screen descriptor, with no global table in
    // between. The block has 19 bytes: 3 of introducer and length, 11 of name, 2 of sub-block
    // header, 2 of count with the low byte first, and the terminator.
    if (c.loopCount) {
        // 0x21 0xFF 0x0B "NETSCAPE2.0" 0x03 0x01 count 0x00 right after the screen and table.
        const std::vector<std::uint8_t> block{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
            '0', 0x03, 0x01, static_cast<std::uint8_t>(*c.loopCount), 0x00, 0x00};
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 13, bytes.begin() + 13 + 19), block) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Cycle, GifWriterLoop,
    ::testing::Values(CycleCase{CycleChoice::AlwaysCycling, 0, "0 loops for ever"},
        CycleCase{CycleChoice::FiveTimes, 4, "five plays are four repeats"},
        CycleCase{CycleChoice::TwoTimes, 1, "two plays are one repeat"},
        CycleCase{CycleChoice::OneTime, std::nullopt, "one play needs no looping block"}));

TEST(GifWriter, GraphicControlBlockBytes)
{
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(1, 1, kThree, [](int, int) { return 0; })).ok());
    auto& gce = image.Frame(0).EnsureGraphicControlExtension();
    gce.Delay = 0x1234;
    gce.Disposal = 2;
    gce.Transparent = true;
    gce.TransparentIndex = 2;
    const auto bytes = SaveToMemory(image);
    // 0x09 is disposal 2 shifted left by two bits, 8, plus the transparent bit 1. The delay 0x1234
    // is stored low byte first, and the transparent index 2 comes before the terminator.
    const std::vector<std::uint8_t> block{0x21, 0xF9, 0x04, 0x09, 0x34, 0x12, 0x02, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 13, bytes.begin() + 21), block);
}

TEST(GifWriter, OwnTablesAndScreenFollowTheLargestTable)
{
    // "Best Quality" shape: no global table, 256-entry own tables: screen 0x77, frames 0x87,
    // code size 8. The screen is the largest frame.
    TGIFImage image;
    const auto palette = testing::SpreadPalette(256);
    EXPECT_TRUE(image.AppendFrame(IndexedDib(5, 3, palette, [](int x, int y) { return x * 40 + y; })).ok());
    EXPECT_TRUE(image.AppendFrame(IndexedDib(3, 7, palette, [](int x, int y) { return x + y; })).ok());
    const auto parsed = testsupport::ParseGif(SaveToMemory(image));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, "87a");
    // Width and height are taken separately: 5 from the first frame and 7 from the second, so the
    // screen matches neither frame alone.
    EXPECT_EQ(parsed->screenWidth, 5);
    EXPECT_EQ(parsed->screenHeight, 7);
    // 0x77 has no global table bit but still carries size 7 in both fields. 0x87 below adds the
    // own table bit to size 7, which stands for 2^8 = 256 entries.
    EXPECT_EQ(parsed->packed, 0x77);
    for (const auto& frame : parsed->images) {
        EXPECT_EQ(frame.packed, 0x87);
        EXPECT_EQ(frame.minCodeSize, 8);
    }
}

TEST(GifWriter, GlobalTableOnlyFramesUseTheLargestBits)
{
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(2, 1, kThree, [](int x, int) { return x; })).ok());
    image.GlobalColorMap().Assign(std::vector<PaletteEntry>(5, PaletteEntry{1, 2, 3}));
    image.GlobalColorMap().SetSorted(true);
    // Without an own table the frame falls back on the global one, so its indexes 0 and 1 refer to
    // that table from here on.
    image.Frame(0).ColorMap().Clear();
    const auto parsed = testsupport::ParseGif(SaveToMemory(image));
    ASSERT_TRUE(parsed.has_value());
    // Five entries need 3 bits. Both size fields hold bits minus one, 2, which gives 0x22; 0x80
    // marks the global table and 0x08 marks it sorted.
    EXPECT_EQ(parsed->packed, 0x80 | 0x08 | 0x22);
    EXPECT_EQ(parsed->globalTable.size(), 24u); // 5 entries padded to 8
    EXPECT_EQ(parsed->images[0].packed, 0x00);
    EXPECT_EQ(parsed->images[0].minCodeSize, 3);
}

TEST(GifWriter, IndexedDepthsAreTakenOverWithTheirTable)
{
    const std::vector<PaletteEntry> two{{0, 0, 0}, {255, 255, 255}};
    Dib mono(11, 2, 1);
    mono.palette() = two;
    // The leftmost pixel is the highest bit, so this byte sets x = 0 and 2. In the second byte,
    // which starts at x = 8, bit 5 is x = 10.
    mono.scanLine(0)[0] = 0b1010'0000;
    mono.scanLine(0)[1] = 0b0010'0000; // x = 10
    Dib nibbles(3, 1, 4);
    nibbles.palette() = testing::SpreadPalette(16);
    // The high nibble is the left pixel: 0xF1 gives 15 and 1, and 0x70 gives 7 with an unused low
    // nibble.
    nibbles.scanLine(0)[0] = 0xF1;
    nibbles.scanLine(0)[1] = 0x70;
    TGIFImage image;
    EXPECT_EQ(*image.AppendFrame(mono), 0);
    EXPECT_EQ(*image.AppendFrame(nibbles), 1);
    // An empty picture still takes a place in the list, so later frame numbers count it.
    EXPECT_EQ(*image.AppendFrame(Dib()), 2);
    EXPECT_TRUE(image.Frame(2).Empty());
    EXPECT_EQ(image.Frame(0).ColorMap().Count(), 2);
    EXPECT_EQ(image.Frame(1).ColorMap().Count(), 16);
    const std::vector<std::uint8_t> row0{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(image.Frame(0).Row(0), image.Frame(0).Row(0) + 11), row0);
    EXPECT_EQ(image.Frame(0).Row(1)[0], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(image.Frame(1).Row(0), image.Frame(1).Row(0) + 3),
        std::vector<std::uint8_t>({15, 1, 7}));
    // The screen grows to the largest width and height among the frames, here both from the 11 x 2
    // picture.
    EXPECT_EQ(image.Header().ScreenWidth, 11);
    EXPECT_EQ(image.Header().ScreenHeight, 2);
}

TEST(GifWriter, AssignedBitmapComesBackAs8BitWith256Entries)
{
    const Dib picture = IndexedDib(3, 2, kThree, [](int x, int y) { return (x + 2 * y) % 3; });
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(picture).ok());
    EXPECT_TRUE(image.AppendFrame(picture).ok());
    // Assign replaces the two frames already there instead of adding a third.
    ASSERT_TRUE(image.Assign(picture).ok());
    EXPECT_EQ(image.FrameCount(), 1);
    const Result<Dib> back = image.ToBitmap();
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->bitsPerPixel(), 8);
    ASSERT_EQ(back->palette().size(), 256u);
    EXPECT_EQ(back->palette()[2], kThree[2]);
    // Entries past the three real colours are filled with black, while the indexes come back
    // unchanged.
    EXPECT_EQ(back->palette()[3], PaletteEntry{});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back->scanLine(y)[x], picture.scanLine(y)[x]);
}

TEST(GifWriter, Errors)
{
    {
        TGIFImage empty;
        MemorySink sink;
        EXPECT_EQ(empty.SaveToStream(sink).error(), "Unsupported GIF version");
    }
    {
        TGIFImage image;
        EXPECT_TRUE(image.AppendFrame(IndexedDib(2, 2, kThree, [](int x, int) { return x * 3; })).ok()); // 3 is past the table
        MemorySink sink;
        EXPECT_EQ(image.SaveToStream(sink).error(), "Color not in color table");
    }
    {
        // A table holds at most 256 entries, as an index is one byte. A refused Add must leave the
        // count as it was.
        TGIFColorMap table;
        table.Assign(std::vector<PaletteEntry>(256));
        EXPECT_EQ(table.Add(PaletteEntry{}).error(), "Color table overflow");
        EXPECT_EQ(table.Count(), 256);
    }
}

TEST(GifWriter, WarningsMendTransparentIndexAndScreen)
{
    TGIFImage image;
    std::vector<std::string> warnings;
    image.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    EXPECT_TRUE(image.AppendFrame(IndexedDib(4, 3, kThree, [](int, int) { return 1; })).ok());
    // Set after AppendFrame, because appending grows the screen to 4 x 3 and would undo the
    // smaller size.
    image.Header().ScreenWidth = 2;
    image.Header().ScreenHeight = 2;
    auto& gce = image.Frame(0).EnsureGraphicControlExtension();
    gce.Transparent = true;
    gce.TransparentIndex = 9;
    const auto parsed = testsupport::ParseGif(SaveToMemory(image));
    ASSERT_TRUE(parsed.has_value());
    // The order matters too: both screen warnings come before those met while the frame is
    // written. The save goes on after each of them and writes corrected values.
    EXPECT_EQ(warnings, std::vector<std::string>({"Image width too small for contained frames",
                            "Image height too small for contained frames", "Image exceeds Logical Screen size",
                            "Invalid color index"}));
    EXPECT_EQ(parsed->screenWidth, 4);
    EXPECT_EQ(parsed->screenHeight, 3);
    // The sub-block holds flags, two delay bytes and then the transparent index, so byte 3 is the
    // index. 9 is past the three entries and is replaced by 0.
    EXPECT_EQ(parsed->images[0].extensions[0].subBlocks[0][3], 0); // index 0 written
}

// Keeps each call in order so that a whole run can be compared at once. The image is given only a
// pointer, so the handler has to live until the save is over.
class RecordingProgress : public ProgressHandler {
public:
    void Progress(ProgressStage stage, int percent) override { calls.emplace_back(stage, percent); }
    std::vector<std::pair<ProgressStage, int>> calls;
};

TEST(GifWriter, ProgressRunsFromStartToEnd)
{
    TGIFImage image;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(image.AppendFrame(IndexedDib(2, 2, kThree, [](int, int) { return 0; })).ok());
    RecordingProgress progress;
    image.SetProgressHandler(&progress);
    SaveToMemory(image);
    using S = ProgressStage;
    // One Running call follows each frame, rounded to the nearest percent: 2 of 3 is 66.7 and
    // becomes 67. Starting and Ending frame the list.
    const std::vector<std::pair<S, int>> expected{
        {S::Starting, 0}, {S::Running, 33}, {S::Running, 67}, {S::Running, 100}, {S::Ending, 100}};
    EXPECT_EQ(progress.calls, expected);
}

// Frames are compressed on every core at save time; the file must be the one a single encoder
// writes, with the progress still reported frame by frame in order, and an index outside the
// table still stopping the save at that frame.
TEST(GifWriter, OneThreadAndManyWriteTheSameFile)
{
    // The generator is created with the same seed on each call, and IndexedDib asks for pixels row
    // by row, so each build gives the same image. Without that, the files could differ for reasons
    // other than the thread count.
    auto build = [](bool badLastFrame) {
        TGIFImage image;
        Lcg noise(7);
        const std::vector<PaletteEntry> palette = SpreadPalette(200, 3);
        for (int i = 0; i < 11; ++i) {
            // The sizes go from 40 x 30 to 170 x 100, so frames take different times to compress
            // and may finish out of order.
            const int width = 40 + i * 13, height = 30 + i * 7; // frames of different sizes and content
            const int index = image.AppendFrame(IndexedDib(width, height, palette, [&](int x, int y) {
                if (badLastFrame && i == 10 && x == 5 && y == 5)
                    return 250; // beyond the frame's 200 colours
                return (x / 3 + y / 5 + noise.below(4)) % 200;
            })).value();
            AddTiming(image.Frame(index), i == 0 ? 0 : -1, 10);
        }
        return image;
    };
    // Files are compared for the failing save too, so the bytes written before the bad frame must
    // also be the same for 1, 3 and 8 threads.
    for (bool bad : {false, true}) {
        std::vector<std::vector<std::uint8_t>> files;
        std::vector<std::vector<std::pair<ProgressStage, int>>> calls;
        for (int threads : {1, 3, 8}) {
            SetWorkerThreads(threads);
            TGIFImage image = build(bad);
            RecordingProgress progress;
            image.SetProgressHandler(&progress);
            MemorySink sink;
            const Status saved = image.SaveToStream(sink);
            EXPECT_EQ(saved.ok(), !bad);
            files.push_back(sink.take());
            calls.push_back(progress.calls);
        }
        // The thread count is not tied to one image, so it is set to 0 here rather than left at 8
        // for the tests that follow.
        SetWorkerThreads(0);
        EXPECT_EQ(files[0], files[1]);
        EXPECT_EQ(files[0], files[2]);
        EXPECT_EQ(calls[0], calls[1]);
        EXPECT_EQ(calls[0], calls[2]);
    }
}

class GifWriterFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name keeps the tests of this fixture apart. The same path can come up again in
        // a later run, so leftovers are removed before the directory is created.
        m_dir = std::filesystem::temp_directory_path()
            / ("fw_gif_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Directory order is unspecified, so a test that expects more than one name would have to sort
    // the result first.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Opens in binary mode so that no byte is translated. A file that cannot be opened gives an
    // empty vector instead of an error.
    static std::vector<std::uint8_t> read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path m_dir;
};

TEST_F(GifWriterFile, SavedFileEqualsStreamAndLeavesNoTemporary)
{
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(3, 3, kThree, [](int x, int y) { return (x * y) % 3; })).ok());
    const auto expected = SaveToMemory(image);
    const auto path = m_dir / "out.gif";
    // The temporary stream closes at the end of the statement, so the older contents are on disk
    // before the save replaces them.
    std::ofstream(path) << "older contents";
    ASSERT_TRUE(image.SaveToFile(path.string()).ok());
    EXPECT_EQ(read(path), expected);
    EXPECT_EQ(entries(), std::vector<std::string>({"out.gif"}));
}

TEST_F(GifWriterFile, FailedSaveKeepsTheOlderFileAndLeavesNothingElse)
{
    const auto path = m_dir / "out.gif";
    std::ofstream(path) << "older contents";
    // Two different failures: an image without frames, and a frame whose index 7 is past its three
    // colours. Neither may touch the existing file or leave a partial one beside it.
    TGIFImage empty;
    EXPECT_EQ(empty.SaveToFile(path.string()).error(), "Unsupported GIF version");
    TGIFImage bad;
    EXPECT_TRUE(bad.AppendFrame(IndexedDib(2, 2, kThree, [](int, int) { return 7; })).ok());
    EXPECT_EQ(bad.SaveToFile(path.string()).error(), "Color not in color table");
    EXPECT_EQ(read(path), std::vector<std::uint8_t>({'o', 'l', 'd', 'e', 'r', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(entries(), std::vector<std::string>({"out.gif"}));
}

TEST_F(GifWriterFile, UncreatableFileIsAnError)
{
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(1, 1, kThree, [](int, int) { return 0; })).ok());
    // SetUp does not create the directory "missing", and saving must report that instead of
    // creating it.
    const Status status = image.SaveToFile((m_dir / "missing" / "out.gif").string());
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find("Cannot create file"), std::string::npos) << status.error();
}

TEST(GifWriter, FfmpegReadsFramesDelaysAndPixels)
{
    // Three full frames with different tables and delays; FFmpeg must show each as written.
    TGIFImage image;
    const std::vector<std::uint16_t> delays{10, 25, 4};
    std::vector<Dib> frames;
    for (int i = 0; i < 3; ++i) {
        // Tables of 50, 110 and 170 colours with different seeds: a frame decoded with another
        // frame's table would show wrong colours.
        const auto palette = testing::SpreadPalette(50 + 60 * i, i);
        frames.push_back(IndexedDib(37, 23, palette, [i, n = 50 + 60 * i](int x, int y) { return (x * 7 + y * (i + 3)) % n; }));
        const int index = *image.AppendFrame(frames.back());
        AddTiming(image.Frame(index), index == 0 ? 0 : -1, delays[static_cast<std::size_t>(i)]);
    }
    const auto decoded = testsupport::DecodeGifWithFfmpeg(SaveToMemory(image));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& got = decoded.frames[static_cast<std::size_t>(i)];
        EXPECT_EQ(got.duration, delays[static_cast<std::size_t>(i)]);
        ASSERT_EQ(got.width, 37);
        ASSERT_EQ(got.height, 23);
        const Dib& want = frames[static_cast<std::size_t>(i)];
        // Mismatches are counted so that a broken frame gives one message instead of up to 37 * 23
        // = 851.
        int mismatches = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const PaletteEntry c = want.palette()[want.scanLine(y)[x]];
                // The decoded rows are packed without padding, three bytes per pixel in the order
                // red, green, blue.
                const std::uint8_t* p = &got.rgb[static_cast<std::size_t>((y * 37 + x) * 3)];
                mismatches += (p[0] != c.r || p[1] != c.g || p[2] != c.b);
            }
        EXPECT_EQ(mismatches, 0) << "frame " << i;
    }
}

} // namespace
} // namespace fw::gif
