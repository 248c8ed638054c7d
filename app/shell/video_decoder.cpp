// Placeholder until the FFmpeg decoder lands: every operation reports failure.
#include "shell/video_decoder.h"

namespace fw::video {

struct VideoDecoder::Impl {
    // Kept in Impl because LastError() returns a reference, so the string must live as long as the
    // decoder.
    std::string lastError = "decoder not built";
};

VideoDecoder::VideoDecoder() : d(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because the unique_ptr has to delete it.
VideoDecoder::~VideoDecoder() = default;
bool VideoDecoder::LibrariesReady() const { return false; }
bool VideoDecoder::BindLibraries(const std::string&) { return false; }
bool VideoDecoder::OpenVideo(const std::string&) { return false; }
void VideoDecoder::Close() {}
FileStreamInfo VideoDecoder::ReadFileInfo() const { return {}; }
VideoStreamInfo VideoDecoder::ReadVideoInfo() const { return {}; }
bool VideoDecoder::Seek(int, std::int64_t) { return false; }
bool VideoDecoder::DecodeNext() { return false; }
bool VideoDecoder::SetOutputBits(int) { return false; }
bool VideoDecoder::PictureToBitmap(Dib&) { return false; }
std::int64_t VideoDecoder::PictureTime() const { return kNoPictureTime; }
// Stays false although DecodeNext() fails, so a decoding loop must also stop on a false
// DecodeNext() or it would never end.
bool VideoDecoder::EndOfStream() const { return false; }
int VideoDecoder::VideoStreamCount() const { return 0; }
const std::string& VideoDecoder::LastError() const { return d->lastError; }

} // namespace fw::video
