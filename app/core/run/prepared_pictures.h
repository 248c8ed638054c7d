#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/base/spool.h"
#include "core/pixel/crop.h"
#include "core/pixel/output_resampler.h"
#include "core/run/pacing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fw::run {

class FrameStore;

// The size a frame is written at and how it gets there.
struct OutputShape {
    int picWidth = 0;
    int picHeight = 0;
    int VideoWidth = 0;
    int VideoHeight = 0;
    pixel::ResizeFilter interpolation = pixel::ResizeFilter::Sharpen;
    // The part of the upright picture kept; none keeps all of it.
    std::optional<pixel::CropRect> crop;
    friend bool operator==(const OutputShape&, const OutputShape&) = default;
};

// A decoded picture made ready for the effect: cropped and converted to 24 bits, then scaled to
// the output size unless the cropped picture (the video without a crop) already has it. A scaled
// picture is read from the decoded one's crop as it is, with no 24-bit copy on the way.
Status PrepareOutputPicture(const Dib& decoded, Dib& picture, pixel::OutputResampler& resampler,
                            const OutputShape& shape);

// Output pictures kept from the extraction pass so that the generation run need not decode the
// segment a second time (the convert command, and the extraction window for the output window).
// The effect is not applied here: the generation applies it to the frames it writes, in their
// order, so the Noise effect draws the same numbers as when it decodes again.
//
// Only the records the kept range can reach are held: from the first kept one (less the frames
// the front may be widened by) to a little past the segment end (plus the frames the back may
// be widened by). They wait in a spool, so that a segment of any length holds about the memory
// of a short one, the rest in a temporary file.
class PreparedPictures {
public:
    // What the extraction window's pictures may take at most, in memory and in the temporary
    // file; beyond it the window's runs decode twice. The convert command holds all it needs.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 31;

    // `front` and `back`: the widest widening the kept range will get at either end (the
    // convert command's --front and --back).
    PreparedPictures(const OutputShape& shape, int front, int back);

    // The shape the pictures are prepared for.
    const OutputShape& shape() const { return m_shape; }

    // The most memory the pictures of a pass with this pacing can take.
    std::uint64_t MaxBytesFor(const Pacing& pacing) const;
    bool FitsBudget(const Pacing& pacing) const { return MaxBytesFor(pacing) <= kMaxBytes; }

    // The extraction's side: a pass with this pacing starts; then each taken frame, with the
    // index of its record and the number of frames decoded before it.
    void Begin(const Pacing& pacing);
    // The first record a pass begun so wants.
    std::int64_t FirstWanted() const { return m_firstIndex; }
    // The last slot at which a pass begun so may still want a picture.
    std::int64_t LastWantedSlot() const { return m_lastDecoded; }
    bool Wants(std::int64_t index, std::int64_t decodedBefore) const;
    // `read`: the decoder gave the picture; otherwise the frame is remembered as unreadable.
    // Fails only when the picture could not be set aside (a full temporary folder).
    Status Hold(std::size_t index, const Dib& decoded, bool read);

    // Once the kept range is final: frees the pictures of the records not kept. False when a
    // kept record has no picture here; then the generation run must decode again.
    bool KeepOnly(const FrameStore& store);

    // The generation's side: the prepared picture of a record (into `picture`, whose buffer is
    // used when it is read back from the temporary file), or why it could not be made. The
    // picture leaves this store.
    Status Take(std::size_t index, Dib& picture);
    void Drop(std::size_t index);

private:
    struct Entry {
        bool held = false;
        Status status; // why the picture could not be made
    };
    std::int64_t firstWanted(const Pacing& pacing) const;
    std::int64_t lastDecodedWanted(const Pacing& pacing) const;

    OutputShape m_shape;
    int m_front;
    int m_back;
    std::int64_t m_firstIndex = 0;
    std::int64_t m_lastDecoded = -1;
    pixel::OutputResampler m_resampler;
    Dib m_picture; // the one being prepared, whose buffer stays here when it goes to the file
    std::vector<Entry> m_entries;
    Spool<Dib> m_pictures; // by record
};

// Pictures to hold through the extraction window's pass, where the strip editor comes before
// the generation: every record the editor can reach when they fit the budget, else those of
// the range as extracted; none (decode twice) when even those do not fit.
std::unique_ptr<PreparedPictures> PicturesForStrip(const OutputShape& shape, const Pacing& pacing);

} // namespace fw::run
