#pragma once

#include "core/base/spool.h"
#include "core/gif/gif_image.h"

#include <string>
#include <vector>

namespace fw::gif {

// An animated GIF of any number of frames: each frame's pixels wait in a spool (memory, then a
// temporary file) from the moment it is added, and every step goes through the frames one at a
// time. The steps are TGIFImage's, with its bytes: CompactFrames, BuildSharedColorTable and
// SaveToFile give the file the whole image gives for the same frames.
//
// The frames take no disposal (the optimiser's clean-up of restoring disposals needs the frame
// after, and the program never sets one) and keep their own tables until the shared one.
class SpooledGif {
public:
    SpooledGif(PaletteMode paletteMode, DitherChoice ditherChoice);
    SpooledGif(const SpooledGif&) = delete;
    SpooledGif& operator=(const SpooledGif&) = delete;

    // As TGIFImage::AppendFrame; the frame's pixels are then set aside, which can fail (a full
    // temporary folder).
    Result<int> AppendFrame(const Dib& bitmap, const ProgressCheck& check = {});
    int FrameCount() const { return m_image.FrameCount(); }
    // The frames' rectangles, tables and extensions (their pixels are set aside).
    TGIFImage& Image() { return m_image; }

    // The steps of TGIFImage, with the same checks between frames: stopped, they fail with
    // kStoppedText and leave the animation only fit to be dropped.
    Status CompactFrames(const CompactOptions& options, const ProgressCheck& check = {});
    Status BuildSharedColorTable(const ProgressCheck& check = {});
    Status SaveToFile(const std::string& path, const ProgressCheck& check = {});
    Status SaveToStream(ByteSink& sink, const ProgressCheck& check = {});
    void SetProgressHandler(ProgressHandler* handler) { m_image.SetProgressHandler(handler); }

private:
    Status park(TGIFSubImage& frame);
    Status unpark(TGIFSubImage& frame);
    Status dropEmptiedBefore(int index, int& lastKept, bool keepTiming);
    TGIFImage::Unparker unparker();

    TGIFImage m_image; // every frame, its pixels parked between the steps
    Spool<std::vector<std::uint8_t>> m_pixels; // by the number each frame is parked at
};

} // namespace fw::gif
