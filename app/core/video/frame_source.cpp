#include "core/video/frame_source.h"

#include "core/video/video_decoder.h"

#include <limits>

namespace fw::video {

bool DecoderFrameSource::Seek(std::int64_t positionUs)
{
    return m_decoder.Seek(positionUs);
}
bool DecoderFrameSource::Rewind()
{
    return m_decoder.Rewind();
}
bool DecoderFrameSource::DecodeNext()
{
    return m_decoder.DecodeNext();
}
bool DecoderFrameSource::EndOfStream() const
{
    return m_decoder.EndOfStream();
}
bool DecoderFrameSource::SetOutputBits(int bits)
{
    return m_decoder.SetOutputBits(bits);
}
bool DecoderFrameSource::PictureToBitmap(Dib& bitmap)
{
    return m_decoder.PictureToBitmap(bitmap);
}
std::int64_t DecoderFrameSource::PictureTime() const
{
    return m_decoder.PictureTime();
}
bool DecoderFrameSource::PictureDamaged() const
{
    return m_decoder.PictureDamaged();
}
std::int64_t DecoderFrameSource::FrameDuration() const
{
    return m_decoder.FrameDuration();
}
std::string DecoderFrameSource::LastError() const
{
    return m_decoder.LastError();
}
void DecoderFrameSource::DropPictures(std::function<bool(std::int64_t time)> droppable)
{
    m_decoder.DropPictures(std::move(droppable));
}
void DecoderFrameSource::TimesOnlyFrom(std::function<bool(std::int64_t time)> cut)
{
    m_decoder.TimesOnlyFrom(std::move(cut));
}
std::int64_t DecoderFrameSource::TimesOnlyRead() const
{
    return m_decoder.TimesOnlyRead();
}
bool DecoderFrameSource::PictureTimeOnly() const
{
    return m_decoder.PictureTimeOnly();
}
bool DecoderFrameSource::ScanPackets(std::int64_t position, const std::function<bool(const PacketTime&)>& each)
{
    return m_decoder.ScanPackets(position, each);
}

namespace {
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kFirstStepBack = 1000000;
} // namespace

bool AlignedReader::SeekTo(std::int64_t target, const Progress& progress)
{
    m_lead.clear();
    m_leadAt = 0;
    m_timeOnly = false;
    m_holding = false;
    m_dropped = 0;
    m_cost = {};
    if (target < 0)
        target = 0;
    std::int64_t position = target;
    std::int64_t back = kFirstStepBack;
    bool rewind = false;
    // Damage that an earlier start decodes into again lies in the data, not in a missing
    // reference: going further back cannot mend it.
    std::int64_t damageIsDataFrom = kNever;
    for (;;) {
        const Landing landing = tryFrom(position, rewind, target, damageIsDataFrom, progress);
        switch (landing) {
        case Landing::Held:
        case Landing::End:
            return true;
        case Landing::Abandoned:
            return false;
        case Landing::Nothing:
        case Landing::Late:
            damageIsDataFrom = kNever;
            break;
        case Landing::Damaged:
            damageIsDataFrom = m_firstTime;
            break;
        }
        position = target - back;
        back *= 2;
        rewind = position <= 0;
    }
}

AlignedReader::Landing AlignedReader::tryFrom(std::int64_t position, bool rewind, std::int64_t target,
                                              std::int64_t damageIsDataFrom, const Progress& progress)
{
    ++m_cost.seeks;
    m_dropped = 0;
    if (rewind) {
        m_cost.rewound = true;
        m_source.Rewind();
    } else {
        m_source.Seek(position); // a failed seek still leaves the input somewhere to read from
    }
    // From the start of the file there is nowhere further back: whatever comes is taken.
    const bool final = rewind;
    const std::int64_t tolerance = m_source.FrameDuration() / 2;
    bool first = true;
    while (m_source.DecodeNext()) {
        ++m_cost.decoded;
        const std::int64_t t = m_source.PictureTime();
        const bool timed = t != video::kNoPictureTime;
        if (first) {
            first = false;
            m_firstTime = timed ? t : 0;
            if (!final && timed && t > target + tolerance)
                return Landing::Late;
        }
        if (!final && m_source.PictureDamaged()) {
            const bool inData = timed && m_firstTime < damageIsDataFrom && t >= damageIsDataFrom;
            if (!inData)
                return Landing::Damaged;
        }
        // A picture without a time cannot be placed: it is counted, as the runs always did.
        if (!timed || t >= target) {
            --m_cost.decoded;
            m_holding = true;
            return Landing::Held;
        }
        ++m_dropped;
        if (progress && !progress())
            return Landing::Abandoned;
    }
    // Not one picture from a seek inside the stream: the demuxer went to the end, as Matroska
    // files without cues can; decoding from further back finds the target.
    return first && !final ? Landing::Nothing : Landing::End;
}

void AlignedReader::LeadWithTimes(std::vector<std::int64_t> times)
{
    m_lead = std::move(times);
    m_leadAt = 0;
    m_timeOnly = false;
    m_cost.undecoded = static_cast<int>(m_lead.size());
    ++m_cost.seeks; // their packets were read from a seek of their own
}

bool AlignedReader::PictureToBitmap(Dib& bitmap)
{
    if (m_timeOnly)
        return false;
    return m_source.PictureToBitmap(bitmap);
}

bool AlignedReader::Redecode()
{
    const std::int64_t time = PictureTime();
    if (time == kNoPictureTime || !SeekTo(time) || EndOfStream() || PictureTime() != time || PictureTimeOnly())
        return false;
    m_holding = false; // the picture the seek landed on is the current one
    return true;
}

bool AlignedReader::DecodeNext()
{
    m_timeOnly = m_leadAt < m_lead.size();
    if (m_timeOnly) {
        ++m_leadAt;
        return true;
    }
    if (m_holding) {
        m_holding = false;
        return true;
    }
    return m_source.DecodeNext();
}

} // namespace fw::video
