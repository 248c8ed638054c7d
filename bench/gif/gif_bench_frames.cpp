/*
 * Draws a small moving scene by computing each pixel from its position and the frame number alone,
 * so the same arguments give the same picture in each run. One colour function serves both public
 * functions: one packs its result into a palette index, the other stores it as 24-bit pixels.
 */
#include "gif_bench_frames.h"

namespace fw::gif::bench {

namespace {

// Colour of the scene at (x, y) in frame i: smooth background with a little grain, two small
// blocks that move a few pixels per frame.
void sceneColor(int width, int height, int i, int x, int y, std::uint8_t rgb[3])
{
    // The grain, 0 to 8, does not depend on i, so the background stays identical from frame to
    // frame and only the blocks change.
    const unsigned grain = (static_cast<unsigned>(x) * 7919u + static_cast<unsigned>(y) * 104729u) % 9u;
    rgb[0] = static_cast<std::uint8_t>((x * 255) / width / 2 + 60 + grain);
    rgb[1] = static_cast<std::uint8_t>((y * 255) / height / 2 + 40 + grain);
    rgb[2] = static_cast<std::uint8_t>(((x + y) * 255) / (width + height) / 2 + 80);
    // Needs a width above 24. At width 320 the block moves 3 pixels a frame and wraps at 296, so
    // frame 99 puts it at 297 % 296 = 1.
    const int bx = (i * 3) % (width - 24), by = height / 3 + (i % 10);
    if (x >= bx && x < bx + 24 && y >= by && y < by + 18) {
        rgb[0] = 230;
        rgb[1] = static_cast<std::uint8_t>(40 + (x - bx) * 6);
        rgb[2] = 30;
    }
    // At width 320 this block runs left from 280 to 122 and starts again after 80 frames.
    const int cx = width - 40 - (i * 2) % (width / 2), cy = height - 30;
    if (x >= cx && x < cx + 16 && y >= cy && y < cy + 16) {
        rgb[0] = 20;
        rgb[1] = 200;
        rgb[2] = static_cast<std::uint8_t>(100 + (y - cy) * 8);
    }
}

} // namespace

Dib IndexedMotionFrame(int width, int height, int i)
{
    Dib dib(width, height, 8);
    // The index holds three bits of red, three of green and two of blue, and each entry is the
    // middle of its range. The colour (230, 40, 30) becomes 224 + 4 + 0 = 228, whose entry is
    // (240, 48, 32).
    for (int k = 0; k < 256; ++k)
        dib.palette()[static_cast<std::size_t>(k)] = PaletteEntry{static_cast<std::uint8_t>((k & 0xE0) | 0x10),
            static_cast<std::uint8_t>(((k << 3) & 0xE0) | 0x10), static_cast<std::uint8_t>(((k << 6) & 0xC0) | 0x20)};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.scanLine(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t c[3];
            sceneColor(width, height, i, x, y, c);
            row[x] = static_cast<std::uint8_t>((c[0] & 0xE0) | ((c[1] >> 3) & 0x1C) | (c[2] >> 6));
        }
    }
    return dib;
}

Dib TrueColorMotionFrame(int width, int height, int i)
{
    Dib dib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.scanLine(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t c[3];
            sceneColor(width, height, i, x, y, c);
            row[3 * x] = c[2];
            row[3 * x + 1] = c[1];
            row[3 * x + 2] = c[0];
        }
    }
    return dib;
}

} // namespace fw::gif::bench
