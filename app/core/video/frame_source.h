#pragma once

#include "core/base/dib.h"

#include <cstdint>

namespace fw::video {
class VideoDecoder;
}

namespace fw::video {

// What the extraction and generation runs need of a decoder. The program's decoder stands
// behind it; tests put a scripted source there.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual bool Seek(int flags, std::int64_t positionUs) = 0;
    virtual bool DecodeNext() = 0;
    virtual bool EndOfStream() const = 0;
    virtual bool SetOutputBits(int bits) = 0;
    virtual bool PictureToBitmap(Dib& bitmap) = 0;
    virtual std::int64_t PictureTime() const = 0;
};

class DecoderFrameSource final : public FrameSource {
public:
    explicit DecoderFrameSource(video::VideoDecoder& decoder) : m_decoder(decoder) {}
    bool Seek(int flags, std::int64_t positionUs) override;
    bool DecodeNext() override;
    bool EndOfStream() const override;
    bool SetOutputBits(int bits) override;
    bool PictureToBitmap(Dib& bitmap) override;
    std::int64_t PictureTime() const override;

private:
    video::VideoDecoder& m_decoder;
};

// The runs count decoded frames from their seek position and take it to be the seek target.
// A seek lands on the key frame at or before the target, up to a GOP earlier, so this reader
// decodes and drops the pictures before the target: counting then starts at the target on
// every video, whatever its key-frame spacing, and both runs stay paired.
class AlignedReader {
public:
    explicit AlignedReader(FrameSource& source) : m_source(source) {}

    // Seek (result ignored, as the runs do) and drop the pictures timed before `target`. The
    // first picture at or after it is held and handed out by the next DecodeNext.
    void SeekTo(std::int64_t target);

    bool DecodeNext();
    bool EndOfStream() const { return !m_holding && m_source.EndOfStream(); }
    bool SetOutputBits(int bits) { return m_source.SetOutputBits(bits); }
    bool PictureToBitmap(Dib& bitmap) { return m_source.PictureToBitmap(bitmap); }
    std::int64_t PictureTime() const { return m_source.PictureTime(); }

    // Pictures dropped by the last SeekTo, for diagnostics and tests.
    int droppedBeforeTarget() const { return m_dropped; }

private:
    FrameSource& m_source;
    bool m_holding = false;
    int m_dropped = 0;
};

} // namespace fw::video
