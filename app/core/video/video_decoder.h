#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace fw::video {

// What the program reads of the open file. Every number is -1 when unknown.
struct FileStreamInfo {
    std::int64_t Duration = -1; // microseconds
};

struct VideoStreamInfo {
    // The picture as a player shows it: turned and mirrored as the stream's display matrix says,
    // with the width scaled by the sample aspect ratio. Every picture the decoder hands out has
    // this size.
    int Width = -1;
    int Height = -1;
    int FrameRateNum = -1; // average rate when both parts are non-zero, else the real base rate
    int FrameRateDen = -1;
    std::int64_t Duration = -1; // microseconds
    int CodedWidth = -1; // as the pictures are stored
    int CodedHeight = -1;
    int Rotation = 0;      // degrees a player turns the stored picture clockwise: 0, 90, 180, 270
    bool Mirrored = false; // and then mirrors it left to right
    int SarNum = 0;        // the width of a stored pixel over its height; 0 when square or unknown
    int SarDen = 1;
};

inline constexpr std::int64_t kNoPictureTime = std::numeric_limits<std::int64_t>::min();

// One packet of the video stream as read, undecoded.
struct PacketTime {
    std::int64_t time = kNoPictureTime; // when its picture shows, as PictureTime gives it
    // Decoding may start here: no picture from this one on refers to one before it.
    bool entry = false;
    // Nothing about the packet says its picture may be missing, hidden or damaged.
    bool plain = true;
    // No packet: the stream ended where decoding would end it (not at damage it reads past).
    bool end = false;
};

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
    // Reads the packets from the key frame at or before `positionUs` without decoding them, each
    // handed to `each` until it returns false or the stream ends (told by one more with `end`).
    // False when this stream's packets cannot stand for its pictures one to one (a codec not
    // known to give exactly one picture a packet, or one whose entry points cannot be told), or
    // the seek failed. Either way the position is lost: seek before decoding again.
    bool ScanPackets(std::int64_t positionUs, const std::function<bool(const PacketTime&)>& each);
    // From now on, a packet holding only non-reference pictures (which no other picture is
    // decoded from) whose time `droppable` accepts is not decoded: its picture comes in its
    // place in time as a time only (PictureTimeOnly), without pixels. H.264, and HEVC whose
    // configuration record counts its temporal layers; an empty function decodes every packet
    // again. Called on the thread that decodes.
    void DropPictures(std::function<bool(std::int64_t time)> droppable);
    // From the first packet after a seek whose time `cut` accepts, nothing more is decoded: the
    // pictures decoded before it are handed out, then the times of that packet and of every
    // later one as times only, in time order, each once kTimesAhead more are read (or at the
    // end). For a stretch whose pictures nobody looks at, only counts: the caller vouches that
    // its packets give one picture each and none before the cut shows after it. An empty
    // function decodes on. Called on the thread that decodes.
    void TimesOnlyFrom(std::function<bool(std::int64_t time)> cut);
    static constexpr std::size_t kTimesAhead = 16;
    // Packets read as times only since the decoder was opened.
    std::int64_t TimesOnlyRead() const;
    bool PictureTimeOnly() const;
    bool SetOutputBits(int bits);
    // Fails on a picture that came as a time only.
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
