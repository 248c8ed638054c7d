#pragma once

#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace fw::testing_support {

// A decoder stand-in: `frameCount` frames at `fps`, a key frame every `gop` frames. A seek
// lands on the key frame at or before its target, like the real decoder. Each picture is a
// uniform 32-bit image whose blue and green bytes carry the frame number, and every
// PictureToBitmap is logged so a test can tell which frames were converted.
// The seeks of bad files are scripted too: a seek may land on the key frame after its target,
// key frames may be no clean entry points (the pictures after one are damaged unless decoding
// began at an earlier key frame), and single pictures may be damaged or refused outright.
class ScriptedSource : public video::FrameSource {
public:
    ScriptedSource(int frameCount, int fps, int gop = 1, int width = 64, int height = 48)
        : m_count(frameCount), m_fps(fps), m_gop(gop), m_width(width), m_height(height)
    {
    }

    // The time a picture carries; seeks go by the frames' places, as an index would.
    std::int64_t timeOf(int frame) const
    {
        const std::int64_t t = placeOf(frame);
        return jumpFrom >= 0 && frame >= jumpFrom ? t + jump : t;
    }
    std::int64_t placeOf(int frame) const { return static_cast<std::int64_t>(frame) * 1000000 / m_fps; }

    bool Seek(std::int64_t target) override
    {
        int frame = 0;
        while (frame + 1 < m_count && placeOf(frame + 1) <= target)
            ++frame;
        m_next = frame - frame % m_gop;
        if (landAfter && frame % m_gop != 0 && m_next + m_gop < m_count)
            m_next += m_gop;
        if (landAtEnd && target > 0)
            m_next = m_count;
        m_entry = m_next;
        m_current = -1;
        m_timeOnly = false;
        m_leftOut.clear();
        m_pastCut = false;
        m_decidedUpTo = m_next;
        m_eos = false;
        ++seeks;
        return true;
    }
    bool Rewind() override
    {
        Seek(0);
        ++rewinds;
        return true;
    }
    bool DecodeNext() override
    {
        if (m_eos)
            return false;
        while (refused.count(m_next))
            ++m_next;
        if (m_next >= m_count) {
            m_eos = true;
            return false;
        }
        m_current = m_next++;
        // A decoder reads its packets ahead of the pictures it hands out: each is left out or
        // not `readAhead` pictures before its turn.
        for (; m_decidedUpTo <= m_current + readAhead && m_decidedUpTo < m_count; ++m_decidedUpTo) {
            if (!m_pastCut && m_cut && m_cut(timeOf(m_decidedUpTo)))
                m_pastCut = true;
            if (m_pastCut)
                ++timesOnlyRead;
            if (m_pastCut || (m_droppable && nonReference.count(m_decidedUpTo) && m_droppable(timeOf(m_decidedUpTo))))
                m_leftOut.insert(m_decidedUpTo);
        }
        m_timeOnly = m_leftOut.count(m_current) > 0;
        if (m_timeOnly)
            ++leftOut;
        else
            ++decodes;
        return true;
    }
    // Pictures listed in `nonReference` whose time the function accepts come as times only.
    void DropPictures(std::function<bool(std::int64_t)> droppable) override { m_droppable = std::move(droppable); }
    // From the first picture whose time the function accepts, every one comes as a time only.
    void TimesOnlyFrom(std::function<bool(std::int64_t)> cut) override { m_cut = std::move(cut); }
    std::int64_t TimesOnlyRead() const override { return timesOnlyRead; }
    bool PictureTimeOnly() const override { return m_current >= 0 && m_timeOnly; }
    bool PictureDamaged() const override
    {
        if (m_current < 0)
            return false;
        const bool unclean = m_entry > 0 && m_current - m_entry < recovery;
        return unclean || damaged.count(m_current) > 0;
    }
    std::int64_t FrameDuration() const override { return 1000000 / m_fps; }
    bool EndOfStream() const override { return m_eos; }
    bool SetOutputBits(int bits) override { return bits == 24 || bits == 32 ? (m_bits = bits, true) : false; }
    bool PictureToBitmap(Dib& bitmap) override
    {
        if (m_current < 0 || m_timeOnly || !bitmap.resize(m_width, m_height, m_bits))
            return false;
        const int bpp = m_bits / 8;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                std::uint8_t* p = bitmap.scanLine(y) + x * bpp;
                p[0] = static_cast<std::uint8_t>(m_current & 0xFF);
                p[1] = static_cast<std::uint8_t>(m_current >> 8);
                p[2] = 200;
            }
        converted.push_back(m_current);
        return true;
    }
    std::int64_t PictureTime() const override { return m_current < 0 ? video::kNoPictureTime : timeOf(m_current); }
    // With `scans`, the packets from a seek: every key frame an entry point, plain unless listed
    // in `unplain`. Refused pictures keep their packets: reading cannot tell them.
    bool ScanPackets(std::int64_t position, const std::function<bool(const video::PacketTime&)>& each) override
    {
        if (!scans)
            return false;
        Seek(position);
        ++scanned;
        int f = m_next;
        for (; f < m_count; ++f) {
            ++scannedPackets;
            if (!each({timeOf(f), f % m_gop == 0, unplain.count(f) == 0}))
                break;
        }
        if (f == m_count)
            each({video::kNoPictureTime, false, false, true});
        m_current = -1;
        return true;
    }

    static int frameNumberOf(const Dib& picture, int x = 0, int y = 0)
    {
        const std::uint8_t* p = picture.scanLine(y) + x * (picture.bitsPerPixel() / 8);
        return p[0] | (p[1] << 8);
    }

    std::vector<int> converted;
    int seeks = 0;
    int rewinds = 0;
    int decodes = 0;
    int scanned = 0;
    int leftOut = 0; // pictures handed out as times only
    int scannedPackets = 0;
    int timesOnlyRead = 0;

    bool landAfter = false;
    bool landAtEnd = false; // every seek but one to the start goes to the end, with no picture
    int recovery = 0; // pictures damaged after a key frame the decoding began at (frame 0 is clean)
    std::set<int> damaged;
    std::set<int> refused;
    bool scans = false;
    std::set<int> nonReference;
    int readAhead = 4;
    std::set<int> unplain;
    // Pictures from frame jumpFrom on carry times `jump` later (a damaged time stamp).
    int jumpFrom = -1;
    std::int64_t jump = 0;

private:
    int m_count, m_fps, m_gop, m_width, m_height;
    int m_next = 0;
    int m_current = -1;
    int m_entry = 0;
    int m_bits = 32;
    bool m_eos = false;
    bool m_timeOnly = false;
    std::function<bool(std::int64_t)> m_droppable;
    std::function<bool(std::int64_t)> m_cut;
    bool m_pastCut = false;
    std::set<int> m_leftOut;
    int m_decidedUpTo = 0;
};

} // namespace fw::testing_support
