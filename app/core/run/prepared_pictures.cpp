/*
 * Shapes decoded frames to the output picture during one pass and hands them out by record index
 * in a later run. Begin turns a pacing into a window of wanted records, Wants tests each taken
 * frame against it, and Hold puts the shaped picture in the spool. The entries run beside the
 * spool and remember which records were held and why one has no picture. KeepOnly prunes both to
 * the kept range, and Take empties a record as it hands it over.
 */
#include "core/run/prepared_pictures.h"

#include "core/pixel/crop.h"
#include "core/run/frame_store.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace fw::run {

namespace {

// The lead-out's kept border is rounded from a frame count; a margin of records past the
// segment end covers the rounding.
constexpr int kMarginRecords = 2;

} // namespace

Status PrepareOutputPicture(const Dib& decoded, Dib& picture, pixel::OutputResampler& resampler,
                            const OutputShape& shape)
{
    // The size after the crop decides: a 640x480 video cropped to 320x240 for a 320x240 output is
    // cropped and converted, not resampled.
    if ((pixel::CroppedWidth(shape.crop, shape.VideoWidth) == shape.picWidth
         && pixel::CroppedHeight(shape.crop, shape.VideoHeight) == shape.picHeight)
        || (decoded.bitsPerPixel() != 24 && decoded.bitsPerPixel() != 32))
        return pixel::CropTo24Bits(decoded, shape.crop, picture); // the one message for other depths
    const pixel::CropRect whole{0, 0, decoded.width(), decoded.height()};
    return resampler.ResampleRegionInto(decoded, shape.crop.value_or(whole), picture, shape.picWidth, shape.picHeight,
                                        shape.interpolation);
}

PreparedPictures::PreparedPictures(const OutputShape& shape, int front, int back)
    : m_shape(shape), m_front(std::max(front, 0)), m_back(std::max(back, 0))
{
}

std::int64_t PreparedPictures::firstWanted(const Pacing& pacing) const
{
    // With 30 as the first kept record, a front of 12 starts at 18 and a front of 40 at 0.
    return std::max<std::int64_t>(FirstKeptIndexFor(pacing) - m_front, 0);
}

std::int64_t PreparedPictures::lastDecodedWanted(const Pacing& pacing) const
{
    // No record is taken past the frame limit, however far the back may be widened.
    const double step = static_cast<double>(pacing.FrameStep);
    // Turns records into slots: a back of 3 plus the margin of 2, at step 2.5, is 12.5, so 13
    // slots past the segment end. The cap of 1e12 comes before the cast because a double beyond
    // the integer's range has no defined conversion.
    const double past = std::ceil(static_cast<double>(m_back + kMarginRecords) * step);
    return std::min(pacing.PreRollFrames + pacing.SegmentFrames + static_cast<std::int64_t>(std::min(past, 1e12)),
                    pacing.FrameLimit);
}

std::uint64_t PreparedPictures::MaxBytesFor(const Pacing& pacing) const
{
    // Record j is taken at j x FrameStep decoded frames or later.
    const std::int64_t lastRecord = static_cast<std::int64_t>(
        std::floor(static_cast<double>(lastDecodedWanted(pacing)) / static_cast<double>(pacing.FrameStep)));
    // Both ends count, so records 18 to 40 are 23. An inverted range gives 0, as a negative count
    // would turn huge in the unsigned product.
    const std::int64_t records = std::max<std::int64_t>(lastRecord - firstWanted(pacing) + 1, 0);
    const std::uint64_t stride = Dib::strideFor(std::max(m_shape.picWidth, 0), 24);
    return stride * static_cast<std::uint64_t>(std::max(m_shape.picHeight, 0)) * static_cast<std::uint64_t>(records);
}

void PreparedPictures::Begin(const Pacing& pacing)
{
    m_entries.clear();
    m_pictures.Clear();
    m_firstIndex = firstWanted(pacing);
    m_lastDecoded = lastDecodedWanted(pacing);
}

bool PreparedPictures::Wants(std::int64_t index, std::int64_t decodedBefore) const
{
    // The lower bound is a record index, the upper one a count of decoded frames.
    return index >= m_firstIndex && decodedBefore <= m_lastDecoded;
}

Status PreparedPictures::Hold(std::size_t index, const Dib& decoded, bool read)
{
    if (m_entries.size() <= index)
        m_entries.resize(index + 1);
    Entry& entry = m_entries[index];
    // Set for an unreadable frame too, so that KeepOnly does not call for a second decode on its
    // account and Take can return the stored reason.
    entry.held = true;
    entry.status = read ? PrepareOutputPicture(decoded, m_picture, m_resampler, m_shape)
                        : Status::failure("The frame could not be read.");
    if (!entry.status)
        return {}; // told when the picture is taken
    return m_pictures.Put(index, m_picture);
}

bool PreparedPictures::KeepOnly(const FrameStore& store)
{
    bool complete = true;
    for (std::size_t i = 0; i < store.FrameList.size(); ++i) {
        const bool held = i < m_entries.size() && m_entries[i].held;
        if (!store.FrameList[i].Kept)
            Drop(i);
        else if (!held)
            complete = false;
    }
    for (std::size_t i = store.FrameList.size(); i < m_entries.size(); ++i)
        Drop(i);
    if (m_entries.size() > store.FrameList.size())
        m_entries.resize(store.FrameList.size());
    return complete;
}

Status PreparedPictures::Take(std::size_t index, Dib& picture)
{
    if (index >= m_entries.size() || !m_entries[index].held)
        return Status::failure("The frame could not be read.");
    Entry entry = std::move(m_entries[index]);
    // Emptied before the spool is read, so a second Take of the same record fails.
    m_entries[index] = Entry{};
    if (!entry.status)
        return entry.status;
    return m_pictures.Take(index, picture);
}

void PreparedPictures::Drop(std::size_t index)
{
    if (index < m_entries.size())
        m_entries[index] = Entry{};
    m_pictures.Drop(index);
}

std::unique_ptr<PreparedPictures> PicturesForStrip(const OutputShape& shape, const Pacing& pacing)
{
    // The editor widens into the lead-in and the lead-out, which ends at the frame limit.
    const double step = std::max(static_cast<double>(pacing.FrameStep), 1.0);
    const std::int64_t leadOut = std::max<std::int64_t>(pacing.FrameLimit - pacing.PreRollFrames - pacing.SegmentFrames, 0);
    // Stopping at half of INT_MAX leaves room for the margin that is later added to the back.
    const auto records = [](double n) { return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(INT_MAX / 2))); };
    const int front = records(static_cast<double>(FirstKeptIndexFor(pacing)));
    const int back = records(std::ceil(static_cast<double>(leadOut) / step));
    // The widest range is tried first; its front equals the first kept index, so it starts at
    // record 0.
    for (const auto& [f, b] : {std::pair{front, back}, std::pair{0, 0}}) {
        auto pictures = std::make_unique<PreparedPictures>(shape, f, b);
        if (pictures->FitsBudget(pacing))
            return pictures;
    }
    return nullptr;
}

} // namespace fw::run
