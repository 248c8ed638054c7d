// Opening and decoding damaged videos: any bytes given as a video file are opened, described,
// decoded, converted at both depths and sought the way the player and the runs do, without a
// sanitizer report, a hang or a picture that does not fit its own size.
#include "fuzz_support.h"

#include "core/base/dib.h"
#include "core/video/clip_values.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

using fw::fuzz::require;

// The input as a file without touching the disk.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_fd(::memfd_create("video", MFD_CLOEXEC))
    {
        require(m_fd >= 0, "no memory file");
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            require(n > 0, "the memory file cannot be written");
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(m_fd); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

void requireFits(const fw::Dib& picture, int bits)
{
    require(picture.bitsPerPixel() == bits, "a picture of another depth");
    require(picture.sizeBytes() >= picture.stride() * static_cast<std::size_t>(std::max(0, picture.height())),
            "a picture smaller than its rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // The last byte steers the reading; the rest is the file.
    const std::uint8_t steer = data[size - 1];
    const MemoryFile file(data, size - 1);
    fw::video::VideoDecoder decoder;
    if (!decoder.LibrariesReady() && !decoder.BindLibraries())
        fw::fuzz::fail("the libraries are not ready");
    if (!decoder.OpenVideo(file.path()))
        return 0;
    const auto clip = fw::video::DeriveClipValues(decoder.ReadFileInfo(), decoder.ReadVideoInfo());
    (void)decoder.VideoStreamCount();
    (void)decoder.FrameDuration();

    const int bits = steer & 1 ? 32 : 24;
    require(decoder.SetOutputBits(bits), "the output depth was refused");
    fw::Dib picture;
    for (int n = 0; n < 40 && decoder.DecodeNext(); ++n) {
        if (decoder.PictureToBitmap(picture))
            requireFits(picture, bits);
        (void)decoder.PictureTime();
        (void)decoder.PictureDamaged();
    }
    (void)decoder.EndOfStream();

    // The runs' seek, to a point steered by the input within what the file says it lasts.
    const std::int64_t duration = clip ? clip->VideoDuration : 1000000;
    const std::int64_t target = std::max<std::int64_t>(0, duration) / 16 * ((steer >> 1) & 15);
    fw::video::DecoderFrameSource source(decoder);
    fw::video::AlignedReader reader(source);
    int dropped = 0;
    if (reader.SeekTo(target, [&] { return ++dropped < 200; })) {
        for (int n = 0; n < 10 && reader.DecodeNext(); ++n)
            if (reader.PictureToBitmap(picture))
                requireFits(picture, bits);
    }
    if (steer & 0x20) {
        require(decoder.SetOutputBits(56 - bits), "the other depth was refused");
        if (decoder.Rewind())
            for (int n = 0; n < 5 && decoder.DecodeNext(); ++n)
                if (decoder.PictureToBitmap(picture))
                    requireFits(picture, 56 - bits);
    }
    return 0;
}
