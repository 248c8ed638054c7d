#include "core/video/frame_source.h"

#include "core/video/video_decoder.h"

namespace fw::video {

bool DecoderFrameSource::Seek(int flags, std::int64_t positionUs)
{
    return m_decoder.Seek(flags, positionUs);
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

void AlignedReader::SeekTo(std::int64_t target)
{
    m_holding = false;
    m_dropped = 0;
    m_source.Seek(0, target);
    while (m_source.DecodeNext()) {
        const std::int64_t t = m_source.PictureTime();
        // A picture without a time cannot be placed: count it, as the runs always did.
        if (t == video::kNoPictureTime || t >= target) {
            m_holding = true;
            return;
        }
        ++m_dropped;
    }
}

bool AlignedReader::DecodeNext()
{
    if (m_holding) {
        m_holding = false;
        return true;
    }
    return m_source.DecodeNext();
}

} // namespace fw::video
