// Emboss, Blur and Sharpen: the effects that read neighbours of the pixel they write. All work in
// place in memory order, so a pixel reads the already-written results of rows below it and of
// pixels to its left wherever its neighbourhood reaches them.
#include "core/pixel/effect_pixels.h"
#include "core/pixel/image_effects.h"

#include <algorithm>
#include <vector>

namespace fw::pixel {
namespace {

using detail::colourPixelBytes;

// (P[top][left] + P[top][right] + P[bottom][left] + P[bottom][right]) >> 2
struct CornerAverage {
    std::uint8_t operator()(int tl, int tr, int bl, int br, int) const
    {
        return static_cast<std::uint8_t>((tl + tr + bl + br) >> 2);
    }
};

// Diagonal neighbours weigh 1, the centre −10, divided by their sum −6, truncating toward zero.
struct CornerSharpen {
    std::uint8_t operator()(int tl, int tr, int bl, int br, int v) const
    {
        const int n = tl + tr + bl + br - 10 * v;
        return static_cast<std::uint8_t>(std::clamp(n / -6, 0, 255));
    }
};

// The fourth bytes of one 32-bit row, set aside while a loop writes every byte of the row: a
// loop without a per-byte test vectorises, and the fourth bytes go back afterwards.
class FourthBytes {
public:
    explicit FourthBytes(int width) : m_saved(static_cast<std::size_t>(width)) {}
    void save(const std::uint8_t* row, std::size_t begin, std::size_t end)
    {
        for (std::size_t x = begin; x < end; ++x)
            m_saved[x] = row[x * 4 + 3];
    }
    void restore(std::uint8_t* row, std::size_t begin, std::size_t end) const
    {
        for (std::size_t x = begin; x < end; ++x)
            row[x * 4 + 3] = m_saved[x];
    }

private:
    std::vector<std::uint8_t> m_saved;
};

// One row whose corner rows are other rows: nothing this row writes is read again in it, so the
// compiler may keep the loop in registers and vectors.
template <typename Op>
void cornerRowApart(std::uint8_t* __restrict row, const std::uint8_t* __restrict top,
    const std::uint8_t* __restrict bottom, int width, int radius, int pixelBytes, FourthBytes& fourth, Op op)
{
    const auto pb = static_cast<std::size_t>(pixelBytes);
    const auto r = static_cast<std::size_t>(radius);
    const auto w = static_cast<std::size_t>(width);
    const auto edge = [&](std::size_t x) {
        const std::size_t l = (x >= r ? x - r : 0) * pb;
        const std::size_t rt = std::min(x + r, w - 1) * pb;
        const std::size_t o = x * pb;
        for (std::size_t c = 0; c < 3; ++c)
            row[o + c] = op(top[l + c], top[rt + c], bottom[l + c], bottom[rt + c], row[o + c]);
    };
    const std::size_t interiorBegin = std::min(r, w);
    const std::size_t interiorEnd = w > r ? std::max(w - r, interiorBegin) : interiorBegin;
    for (std::size_t x = 0; x < interiorBegin; ++x)
        edge(x);
    // Inside, every byte's neighbours are the same channel radius pixels away.
    if (pb == 4)
        fourth.save(row, interiorBegin, interiorEnd);
    const std::size_t d = r * pb;
    for (std::size_t i = interiorBegin * pb; i < interiorEnd * pb; ++i)
        row[i] = op(top[i - d], top[i + d], bottom[i - d], bottom[i + d], row[i]);
    if (pb == 4)
        fourth.restore(row, interiorBegin, interiorEnd);
    for (std::size_t x = interiorEnd; x < w; ++x)
        edge(x);
}

// One row that is its own top or bottom corner row (the first and last rows): read and write the
// same storage pixel by pixel, exactly in memory order.
template <typename Op>
void cornerRowInPlace(std::uint8_t* row, const std::uint8_t* top, const std::uint8_t* bottom, int width, int radius,
    int pixelBytes, Op op)
{
    for (int x = 0; x < width; ++x) {
        const auto l = static_cast<std::size_t>(std::max(x - radius, 0) * pixelBytes);
        const auto rt = static_cast<std::size_t>(std::min(x + radius, width - 1) * pixelBytes);
        const auto o = static_cast<std::size_t>(x * pixelBytes);
        for (std::size_t c = 0; c < 3; ++c)
            row[o + c] = op(top[l + c], top[rt + c], bottom[l + c], bottom[rt + c], row[o + c]);
    }
}

template <typename Op>
void cornerPass(Dib& picture, int radius, Op op)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    const int h = picture.height();
    FourthBytes fourth(pixelBytes == 4 ? picture.width() : 0);
    for (int y = 0; y < h; ++y) {
        const int top = std::max(y - radius, 0);
        const int bottom = std::min(y + radius, h - 1);
        std::uint8_t* row = picture.memoryRow(y);
        if (top == y || bottom == y)
            cornerRowInPlace(row, picture.memoryRow(top), picture.memoryRow(bottom), picture.width(), radius,
                pixelBytes, op);
        else
            cornerRowApart(row, picture.memoryRow(top), picture.memoryRow(bottom), picture.width(), radius,
                pixelBytes, fourth, op);
    }
}

} // namespace

void applyEmboss(Dib& picture)
{
    const int pixelBytes = colourPixelBytes(picture);
    if (pixelBytes == 0)
        return;
    const auto pb = static_cast<std::size_t>(pixelBytes);
    const auto width = static_cast<std::size_t>(picture.width());
    const std::size_t last = (width - 1) * pb;
    FourthBytes fourth(pixelBytes == 4 ? picture.width() : 0);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.memoryRow(y);
        if (pb == 4)
            fourth.save(row, 0, width);
        // Left to right, so the right neighbour is still unchanged when read.
        for (std::size_t i = 0; i < last; ++i)
            row[i] = static_cast<std::uint8_t>((row[i + pb] + (255 - row[i])) >> 1);
        if (pb == 4)
            fourth.restore(row, 0, width);
        for (std::size_t c = 0; c < 3; ++c)
            row[last + c] = 127; // (v + (255 − v)) >> 1
    }
}

void applyBlurPass(Dib& picture, int radius)
{
    cornerPass(picture, radius, CornerAverage{});
}

void applyBlur(Dib& picture)
{
    for (int radius = 1; radius <= 3; ++radius)
        applyBlurPass(picture, radius);
}

void applySharpen(Dib& picture)
{
    cornerPass(picture, 1, CornerSharpen{});
}

} // namespace fw::pixel
