#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fw::video {
class VideoDecoder;
struct PacketTime;
}

namespace fw::video {

// What the runs and the player need of a decoder. The program's decoder stands behind it;
// tests put a scripted source there.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual bool Seek(std::int64_t positionUs) = 0;
    // Back to the very start, whatever the file's index says.
    virtual bool Rewind() { return Seek(0); }
    virtual bool DecodeNext() = 0;
    virtual bool EndOfStream() const = 0;
    virtual bool SetOutputBits(int bits) = 0;
    virtual bool PictureToBitmap(Dib& bitmap) = 0;
    virtual std::int64_t PictureTime() const = 0;
    // The current picture may show missing references or concealed damage.
    virtual bool PictureDamaged() const { return false; }
    virtual std::int64_t FrameDuration() const { return 40000; }
    virtual std::string LastError() const { return {}; }
    // See VideoDecoder::DropPictures; a source that cannot leave pictures undecoded ignores it.
    virtual void DropPictures(std::function<bool(std::int64_t time)> /*droppable*/) {}
    // See VideoDecoder::TimesOnlyFrom; a source that cannot ignores it.
    virtual void TimesOnlyFrom(std::function<bool(std::int64_t time)> /*cut*/) {}
    virtual std::int64_t TimesOnlyRead() const { return 0; }
    virtual bool PictureTimeOnly() const { return false; }
    // The packets from the key frame at or before `position`, read without decoding (see
    // VideoDecoder::ScanPackets); false where they cannot stand for the pictures.
    virtual bool ScanPackets(std::int64_t /*position*/, const std::function<bool(const PacketTime&)>& /*each*/)
    {
        return false;
    }
};

class DecoderFrameSource final : public FrameSource {
public:
    explicit DecoderFrameSource(video::VideoDecoder& decoder) : m_decoder(decoder) {}
    bool Seek(std::int64_t positionUs) override;
    bool Rewind() override;
    bool DecodeNext() override;
    bool EndOfStream() const override;
    bool SetOutputBits(int bits) override;
    bool PictureToBitmap(Dib& bitmap) override;
    std::int64_t PictureTime() const override;
    bool PictureDamaged() const override;
    std::int64_t FrameDuration() const override;
    std::string LastError() const override;
    bool ScanPackets(std::int64_t position, const std::function<bool(const PacketTime&)>& each) override;
    void DropPictures(std::function<bool(std::int64_t time)> droppable) override;
    void TimesOnlyFrom(std::function<bool(std::int64_t time)> cut) override;
    std::int64_t TimesOnlyRead() const override;
    bool PictureTimeOnly() const override;

private:
    video::VideoDecoder& m_decoder;
};

// What one aligned seek cost: seeks made (a rewind counts as one) and pictures decoded before
// the one handed out.
struct SeekCost {
    int seeks = 0;
    int decoded = 0;
    bool rewound = false;
    int undecoded = 0; // pictures handed out first with their times only (LeadWithTimes)
};

// The one seek of the program: after SeekTo(T) the next DecodeNext hands out the first picture
// at or after T, cleanly decoded, and counting starts there.
//
// A seek lands on a key frame near T; decoding forward from there drops the pictures before T.
// Some files do not seek well: the demuxer lands after T (MPEG program streams) or at the end
// (Matroska without cues), or the flagged key frame is no clean entry point (open GOPs, recovery
// points), so the decoder drops or damages the first pictures. That shows as a first picture
// later than T, no picture at all, or a damaged picture before the one handed out; then the seek
// is made again further back (T - 1 s, - 2 s, - 4 s ..., at last from the start of the file). A
// file that seeks well costs one seek, as ever.
class AlignedReader {
public:
    explicit AlignedReader(FrameSource& source) : m_source(source) {}

    // Called after every picture dropped on the way; false abandons the seek.
    using Progress = std::function<bool()>;

    // False only when `progress` abandoned the seek. A seek that ends in the stream's end
    // holds nothing: the next DecodeNext fails and EndOfStream is set.
    bool SeekTo(std::int64_t target, const Progress& progress = {});

    bool DecodeNext();
    bool EndOfStream() const { return !m_holding && m_leadAt >= m_lead.size() && m_source.EndOfStream(); }
    bool SetOutputBits(int bits) { return m_source.SetOutputBits(bits); }
    // Fails on a picture that came with its time only.
    bool PictureToBitmap(Dib& bitmap);
    bool PictureTimeOnly() const { return m_timeOnly || m_source.PictureTimeOnly(); }
    void DropPictures(std::function<bool(std::int64_t time)> droppable) { m_source.DropPictures(std::move(droppable)); }
    void TimesOnlyFrom(std::function<bool(std::int64_t time)> cut) { m_source.TimesOnlyFrom(std::move(cut)); }
    std::int64_t TimesOnlyRead() const { return m_source.TimesOnlyRead(); }
    // The current picture came as a time only: it is decoded after all, by a seek to its time,
    // and the pictures after it follow as before. False when the decoder gives no picture at
    // that time.
    bool Redecode();
    std::int64_t PictureTime() const { return m_timeOnly ? m_lead[m_leadAt - 1] : m_source.PictureTime(); }
    std::string LastError() const { return m_source.LastError(); }
    std::int64_t FrameDuration() const { return m_source.FrameDuration(); }
    bool ScanPackets(std::int64_t position, const std::function<bool(const PacketTime&)>& each)
    {
        return m_source.ScanPackets(position, each);
    }

    // After a seek: pictures with these times, read from the packets instead of decoded, come
    // before the one the seek landed on. They are counted in the seek's cost.
    void LeadWithTimes(std::vector<std::int64_t> times);

    // Pictures dropped before the target by the seek that succeeded, and the whole cost.
    int droppedBeforeTarget() const { return m_dropped; }
    const SeekCost& lastCost() const { return m_cost; }

private:
    enum class Landing { Held, End, Nothing, Late, Damaged, Abandoned };
    Landing tryFrom(std::int64_t position, bool rewind, std::int64_t target, std::int64_t damageIsDataFrom,
                    const Progress& progress);

    FrameSource& m_source;
    bool m_holding = false;
    int m_dropped = 0;
    SeekCost m_cost;
    std::int64_t m_firstTime = 0;   // time of the first picture of the last attempt
    std::vector<std::int64_t> m_lead;
    std::size_t m_leadAt = 0;
    bool m_timeOnly = false; // the current picture is one of m_lead
};

} // namespace fw::video
