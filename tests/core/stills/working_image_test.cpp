/*
 * Checks how a path's extension picks the writer and how save puts a file in place. The save tests
 * work in a TempFolder and look at three things: the returned status, the bytes at the target
 * path, and the folder's entries, which would betray a leftover temporary. Failures are provoked
 * before, during and after encoding, and a stop is requested at several points of the work. A last
 * test covers the alpha mask and its reset by assign.
 */
#include "core/stills/working_image.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WorkingImage;

// An empty format means that the path has no writer.
struct ExtensionCase {
    const char* path;
    std::optional<StillFormat> format;
    const char* why;
};

class Extensions : public testing::TestWithParam<ExtensionCase> {};

TEST_P(Extensions, ChooseTheWriter)
{
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(fw::stills::formatForPath(c.path), c.format) << c.why;
}

// The part after the last dot decides, and a dot counts when it comes after the last slash:
// /a.png/c has no extension although its folder does.
INSTANTIATE_TEST_SUITE_P(Names, Extensions,
    testing::Values(ExtensionCase{"/a/party000.jpg", StillFormat::Jpeg, "plain"},
                    ExtensionCase{"/a/PARTY.JPG", StillFormat::Jpeg, "extension compared lower-cased"},
                    ExtensionCase{"/a/b.Tif", StillFormat::Tiff, "mixed case"},
                    ExtensionCase{"/a/b.tiff", StillFormat::Tiff, "long TIFF name"},
                    ExtensionCase{"x.bmp", StillFormat::Bmp, "no folder"},
                    ExtensionCase{"/a.b/c.ICO", StillFormat::Ico, "dot in a folder name"},
                    ExtensionCase{"/a.png/c", std::nullopt, "dot only in the folder"},
                    ExtensionCase{"/a/c.ppm", std::nullopt, "a format there is no writer for"},
                    ExtensionCase{"/a/c", std::nullopt, "no extension"},
                    ExtensionCase{"/a/c.jpg.txt", std::nullopt, "last extension counts"}));

// Takes the picture by value and moves it on, so a freshly drawn one can be handed over. The
// parameters keep their defaults.
WorkingImage imageOf(fw::Dib picture)
{
    WorkingImage image;
    image.assign(std::move(picture));
    return image;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the raw bytes, including whitespace. A file that cannot be
    // opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(WorkingImageSave, WritesTheSameBytesAsTheEncoder)
{
    TempFolder folder;
    const WorkingImage image = imageOf(gradient(33, 7));
    const std::string path = folder.file("frame0.bmp");
    ASSERT_TRUE(image.save(path).ok());
    // encode goes through a memory sink with the same parameters, so equal bytes show that saving
    // to disk adds and drops nothing.
    EXPECT_EQ(readFile(path), encode(image.picture(), StillFormat::Bmp, image.params()));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame0.bmp"}) << "no temporary left";
}

TEST(WorkingImageSave, ReplacesAnExistingFile)
{
    TempFolder folder;
    const std::string path = folder.file("old.tga");
    // This text is 61 bytes and the new file 56, so writing over it without truncation would leave
    // a tail that the size check catches.
    std::ofstream(path) << "older and longer content than a tiny picture would be, surely";
    ASSERT_TRUE(imageOf(gradient(2, 2)).save(path).ok());
    const Bytes bytes = readFile(path);
    EXPECT_EQ(bytes.size(), 18u + 12u + 26u) << "header, four pixels, footer: nothing of the old file";
}

TEST(WorkingImageSave, FilePermissionsFollowTheUmask)
{
    TempFolder folder;
    const std::string path = folder.file("perm.jpg");
    // The umask belongs to the whole process. It is put back right after the save, before any
    // assertion can leave the test, so that later tests are not affected. With 022 the usual 0666
    // becomes 0644.
    const mode_t old = ::umask(022);
    const fw::Status status = imageOf(gradient(4, 4)).save(path);
    ::umask(old);
    ASSERT_TRUE(status.ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "not the 0600 of a private temporary";
}

TEST(WorkingImageSave, UnknownExtensionIsAnErrorAndWritesNothing)
{
    TempFolder folder;
    const fw::Status status = imageOf(gradient(4, 4)).save(folder.file("frame.ppm"));
    EXPECT_FALSE(status.ok());
    // The message has to name the path, so that a user can tell which file failed.
    EXPECT_NE(status.error().find("frame.ppm"), std::string::npos) << status.error();
    EXPECT_TRUE(folder.entries().empty());
}

TEST(WorkingImageSave, MissingFolderIsAnError)
{
    TempFolder folder;
    const fw::Status status = imageOf(gradient(4, 4)).save(folder.file("gone/frame.png"));
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find("gone/frame.png"), std::string::npos) << status.error();
    // Also shows that save does not create the missing folder itself.
    EXPECT_TRUE(folder.entries().empty());
}

TEST(WorkingImageSave, ReadOnlyFolderIsAnErrorAndLeavesNoFile)
{
    // Permission bits do not hold back the superuser, so the save would succeed and the test would
    // fail for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    TempFolder folder;
    const std::string locked = folder.file("locked");
    std::filesystem::create_directory(locked);
    // Read and execute still let the folder be listed, which is_empty needs, while creating a file
    // in it is refused.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const fw::Status status = imageOf(gradient(4, 4)).save(locked + "/frame.jpg");
    // Reopened before the checks: TempFolder restores permissions on its top folder alone, and
    // could not delete a file left inside a locked one.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(WorkingImageSave, TargetThatIsAFolderFailsAfterWritingAndLeavesNoTemporary)
{
    // The picture is encoded in full, then the final rename fails: the temporary must go.
    TempFolder folder;
    std::filesystem::create_directory(folder.file("taken.bmp"));
    const fw::Status status = imageOf(gradient(16, 16)).save(folder.file("taken.bmp"));
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken.bmp"});
    // The list of entries holds names without types, so this confirms that the name still belongs
    // to the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken.bmp")));
}

TEST(WorkingImageSave, WriterFailureKeepsTheOldFileWhole)
{
    TempFolder folder;
    const std::string path = folder.file("keep.jpg");
    std::ofstream(path) << "previous";
    WorkingImage empty; // nothing to write: the JPEG writer refuses
    EXPECT_FALSE(empty.save(path).ok());
    // An implementation that opened the target for writing before encoding would have emptied it
    // by now.
    EXPECT_EQ(readFile(path), (Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.jpg"});
}

// A picture of grain, so that every format writes enough to be asked about more than once.
fw::Dib grain(int width, int height)
{
    fw::Dib picture(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps by definition, so the pattern is the same in each run,
            // which comparing two encodings depends on.
            const unsigned hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
            std::uint8_t* p = picture.scanLine(y) + 3 * x;
            // Each channel takes a different byte of the hash. At x = 1, y = 0 the hash is
            // 73856093, or 0x0466F45D, which gives blue 0x5D, green 0x66 and red 0xF4.
            p[0] = static_cast<std::uint8_t>(hash);
            p[1] = static_cast<std::uint8_t>(hash >> 16);
            p[2] = static_cast<std::uint8_t>(hash >> 8);
        }
    return picture;
}

// A save followed by a check, as the TV Wall is saved: each writer asks it while it works, also
// in the parts that write nothing (a colour reduction, a compression held in memory), a check
// that lets it go on changes no byte, and a stop at any of its questions leaves the older file
// as it was and nothing beside it.
TEST(WorkingImageSave, AStoppedSaveLeavesTheOlderFileAndNothingElse)
{
    struct Case {
        const char* name;
        int bits, samples; // the depth asked of BMP, TGA and TIFF
        fw::stills::TiffCompression tiff;
    };
    using C = fw::stills::TiffCompression;
    // clang-format off
    const Case cases[] = {
        {"wall.jpg", 8, 3, C::None}, {"wall.bmp", 8, 3, C::None}, {"wall.bmp", 8, 1, C::None},
        {"wall.bmp", 1, 1, C::None}, {"wall.tga", 8, 1, C::None}, {"wall.tif", 8, 3, C::Lzw},
        {"wall.tif", 8, 1, C::Zip},  {"wall.pcx", 8, 3, C::None}, {"wall.png", 8, 3, C::None},
        {"wall.gif", 8, 3, C::None},
    };
    // clang-format on
    WorkingImage image = imageOf(grain(900, 700));
    // One image serves all cases, so the depth and compression are set anew each time. A case's
    // file name must have an extension with a writer, since the format is looked up from it and
    // dereferenced below.
    for (const Case& c : cases) {
        image.params().bitsPerSample = c.bits;
        image.params().samplesPerPixel = c.samples;
        image.params().tiffCompression = c.tiff;
        const std::string what = std::string(c.name) + " " + std::to_string(c.bits) + "x" + std::to_string(c.samples);
        TempFolder folder;
        const std::string path = folder.file(c.name);
        int asked = 0;
        // The comma expression counts the question and answers false, which means go on. The total
        // is needed to choose the stops below.
        ASSERT_TRUE(image.save(path, [&](int, int) { return ++asked, false; }).ok()) << what;
        EXPECT_EQ(readFile(path), encode(image.picture(), *fw::stills::formatForPath(path), image.params())) << what;
        EXPECT_GE(asked, 2) << what << ": while it works and before the file is put in place";
        // Stops at the first question, halfway and at the last. This relies on save asking equally
        // often for the same picture and parameters; with fewer questions the last stop would not
        // be reached. At least two questions also keep asked / 2 from being 0.
        for (const int stopAt : {1, asked / 2, asked}) {
            // The save before the loop left a full picture here, so known short content is put
            // back before each stop.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "older";
            int seen = 0;
            // Keeps answering true once the stop is reached, so a further question would raise
            // seen above stopAt and show up below.
            const fw::Status status = image.save(path, [&](int, int) { return ++seen >= stopAt; });
            EXPECT_EQ(status.error(), fw::kStoppedText) << what << " at " << stopAt;
            EXPECT_EQ(seen, stopAt) << what << ": asked again after the stop";
            EXPECT_EQ(readFile(path), (Bytes{'o', 'l', 'd', 'e', 'r'})) << what << " at " << stopAt;
            EXPECT_EQ(folder.entries(), std::vector<std::string>{c.name}) << what << " at " << stopAt;
        }
    }
}

TEST(WorkingImage, TransparentColoursMarkMatchingPixelsOnlyUntilTheNextPicture)
{
    // In row 0 the first three pixels are white and the next three dark; row 1 has them the other
    // way round.
    WorkingImage image = imageOf(cells(6, 2, {{255, 255, 255}, {10, 20, 30}}));
    image.setTransparentColors({255, 255, 255}, {255, 255, 255});
    ASSERT_EQ(image.alpha().size(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool white = pixelAt(image.picture(), x, y).r == 255;
            // The mask has one byte per pixel, top row first: 0 where the colour matches, 255
            // elsewhere.
            EXPECT_EQ(image.alpha()[static_cast<std::size_t>(y * 6 + x)], white ? 0 : 255) << x << "," << y;
        }
    // A mask kept from the old picture would mark the wrong pixels of the new one, so assign must
    // drop it.
    image.assign(gradient(6, 2));
    EXPECT_TRUE(image.alpha().empty());
}

} // namespace
