#pragma once

#include "core/gif/gif_image.h"

#include <vector>

// One global colour table for all frames: every table's used colours are counted, duplicates
// merged, the most used 256 (255 with transparency) kept and the rest mapped to the nearest
// kept colour. TGIFImage::BuildSharedColorTable runs it.
namespace fw::gif {

// Uses of one colour table.
class THistogram {
public:
    struct Entry {
        int count = 0;
        int oldIndex = 0;
        int newIndex = 0;
        PaletteEntry color;
        Entry* mergedInto = nullptr; // set on duplicates folded into another entry
    };

    THistogram(const TGIFColorMap& table, std::vector<TGIFSubImage*> frames) : m_frames(std::move(frames))
    {
        for (int i = 0; i < table.Count(); ++i)
            m_entries.push_back(Entry{0, i, 0, table[i], nullptr});
    }

    std::vector<Entry>& entries() { return m_entries; }
    const std::vector<TGIFSubImage*>& frames() const { return m_frames; }

private:
    std::vector<Entry> m_entries;
    std::vector<TGIFSubImage*> m_frames;
};

class TColorMapOptimizer {
public:
    // `check` is asked after every band of kRowsPerCheck rows and every frame counted and
    // renumbered, with the frames done out of twice the frames; stopped there, it fails with
    // kStoppedText and leaves the frames part-way.
    explicit TColorMapOptimizer(TGIFImage& image, const ProgressCheck& check = {}) : m_image(image), m_check(check) {}
    Status Optimize();

private:
    Status countUses(THistogram& histogram);
    bool renumber(THistogram& histogram, int sharedTransparent);
    // After row y of a frame, or after the whole frame (y < 0).
    bool stopAsked(int y)
    {
        if (y >= 0 && (y + 1) % kRowsPerCheck != 0)
            return false;
        if (y < 0)
            ++m_done;
        return StopAsked(m_check, m_done, 2 * m_image.FrameCount());
    }

    TGIFImage& m_image;
    const ProgressCheck& m_check;
    int m_done = 0;
    bool m_transparencyUsed = false;
};

} // namespace fw::gif
