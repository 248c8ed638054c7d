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
    bool BindLibraries(const std::string& folder);

    bool OpenVideo(const std::string& path);
    void Close();
    FileStreamInfo ReadFileInfo() const;
    VideoStreamInfo ReadVideoInfo() const;

    // Lands on the key frame at or before the target; callers decode forward from there.
    bool Seek(int flags, std::int64_t positionUs);
    bool DecodeNext();
    bool SetOutputBits(int bits);
    bool PictureToBitmap(Dib& bitmap);

    std::int64_t PictureTime() const;
    bool EndOfStream() const;
    int VideoStreamCount() const;
    const std::string& LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fw::video
