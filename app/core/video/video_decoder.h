#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace fw::video {

// What the program reads of the open file. Every number is -1 when unknown.
struct FileStreamInfo {
    std::int64_t Duration = -1; // microseconds
};

struct VideoStreamInfo {
    int Width = -1;
    int Height = -1;
    int FrameRateNum = -1; // average rate when both parts are non-zero, else the real base rate
    int FrameRateDen = -1;
    std::int64_t Duration = -1; // microseconds
};

inline constexpr std::int64_t kNoPictureTime = std::numeric_limits<std::int64_t>::min();

// FFmpeg's own log lines stay off the terminal unless asked for (a command's --verbose).
void ShowLibraryLog(bool shown);

// The one video decoder of the program, on FFmpeg. Times are microseconds counted from the
// start of the first video stream.
class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // FFmpeg is linked directly: binding is the check that the linked libraries match the
    // headers they were built against.
    bool LibrariesReady() const;
    bool BindLibraries();

    bool OpenVideo(const std::string& path);
    void Close();
    FileStreamInfo ReadFileInfo() const;
    VideoStreamInfo ReadVideoInfo() const;

    // Lands on the key frame at or before the target; callers decode forward from there.
    bool Seek(std::int64_t positionUs);
    // Opens the file again at its start: the one position every file can reach, whatever its
    // index says.
    bool Rewind();
    // Damaged packets and pictures are skipped; false only at the end of the stream or when
    // nothing can be decoded at all.
    bool DecodeNext();
    bool SetOutputBits(int bits);
    bool PictureToBitmap(Dib& bitmap);

    std::int64_t PictureTime() const;
    // The current picture carries the decoder's error or corruption flags, or the decoder
    // refused data on the way to it: it may show missing references or concealed damage.
    bool PictureDamaged() const;
    // One frame's time in microseconds, from the slower of the stream's two rates (a container
    // clock such as 1000/1 is no frame rate); 40000 when the stream gives none.
    std::int64_t FrameDuration() const;
    bool EndOfStream() const;
    int VideoStreamCount() const;
    const std::string& LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::video
