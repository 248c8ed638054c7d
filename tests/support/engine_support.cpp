/*
 * Helpers for the engine tests: they fill a frame store without an extraction, read written
 * pictures back into a Dib by two separate routes, and supply the clips for seeking. The picture
 * readers return nullopt on failure and HardSeekClips an empty path, so a caller checks the result
 * before using it.
 */
#include "engine_support.h"

#include "core/video/video_decoder.h"
#include "fixture_video.h"

#include <fstream>
#include <iterator>

namespace fw::enginetest {

void FillAllKept(run::FrameStore& store, int count)
{
    store.ClearFrames();
    for (int i = 0; i < count; ++i) {
        run::FrameRecord record;
        record.Kept = true;
        store.FrameList.push_back(std::move(record));
    }
    // Both ranges span the whole list: a count of 5 gives indexes 0 to 4, and a count of 0 leaves
    // the last indexes at -1.
    store.ListFirstIndex = 0;
    store.FirstKeptIndex = 0;
    store.LastKeptIndex = count - 1;
    store.ListLastIndex = count - 1;
    store.KeptCount = count;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Dib> ReadBmp24(const std::filesystem::path& file)
{
    const std::vector<std::uint8_t> b = ReadBytes(file);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
    };
    // The size test comes first because the later reads reach into the 54 bytes of the two
    // headers.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | (b[29] << 8)) != 24)
        return std::nullopt;
    const std::uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    Dib picture(width, height, 24);
    if (offset + picture.sizeBytes() > b.size())
        return std::nullopt;
    // The rows are copied as one run, so the file's row order and padding carry over unchanged.
    std::copy(b.begin() + offset, b.begin() + offset + static_cast<std::ptrdiff_t>(picture.sizeBytes()), picture.bits());
    return picture;
}

std::optional<Dib> ReadWithFfmpeg(const std::filesystem::path& file)
{
    video::VideoDecoder decoder;
    if (!decoder.OpenVideo(file.string()) || !decoder.DecodeNext() || !decoder.SetOutputBits(32))
        return std::nullopt;
    Dib picture;
    if (!decoder.PictureToBitmap(picture))
        return std::nullopt;
    return picture;
}

int ScriptedNumber(const Dib& picture, int x, int y)
{
    const std::uint8_t* p = picture.scanLine(y) + x * (picture.bitsPerPixel() / 8);
    // Low byte first: bytes 44 and 1 give 300.
    return p[0] | (p[1] << 8);
}

const std::filesystem::path& HardSeekClips()
{
    static fixtures::TempDir dir;
    // The static initialiser runs once, so a failed write is not tried again and every later call
    // also gets the empty path.
    static const bool written = [] {
        for (const fixtures::NamedPlan& p : fixtures::hardSeekPlans())
            if (!fixtures::writeVideo(dir / p.name, p.plan))
                return false;
        return true;
    }();
    static const std::filesystem::path none;
    return written ? dir.path() : none;
}

} // namespace fw::enginetest
