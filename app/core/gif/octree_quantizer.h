#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Octree colour quantizer: the "best quality" palette of a picture, also used for the 16- and
// 256-colour palettes of the still-image writers.
namespace fw::gif {

// Colours are added one by one; whenever the tree holds more leaves than the maximum, the
// newest node of the deepest level that still has undivided nodes is folded into a leaf. Nodes
// live in one pool addressed by 16-bit indices, so the walk down the tree stays in the first
// cache level and adding a pixel never allocates once the pool has grown.
class TColorQuantizer {
public:
    // Maximum 2^quantizeBits colours; quantizeBits is clamped to 1 … 8.
    explicit TColorQuantizer(int quantizeBits);

    void addColor(int r, int g, int b);
    // The same as `times` calls of addColor(r, g, b) in a row.
    void addColor(int r, int g, int b, std::uint32_t times);
    // The same as addColor for each 0xRRGGBB colour in turn; with `everyCore`, most of it on
    // every core (for a caller with nothing else running beside it).
    void addColors(std::span<const std::uint32_t> colours, bool everyCore);
    // Rows from the top, each left to right; 24- or 32-bit pictures (other depths add nothing).
    // `check` is asked after every kRowsPerCheck rows with the rows added out of the height;
    // false when it stopped the adding there.
    bool addPicture(const Dib& picture, const ProgressCheck& check = {});

    int leafCount() const { return m_leafCount; }
    int maxColors() const { return m_maxColors; }

    // One entry per leaf, depth first with children in order 0 … 7: the mean colour of the leaf
    // (integer division).
    std::vector<PaletteEntry> palette() const;

    // The octree palette of a whole picture; nothing when `check` stopped it (see addPicture).
    static std::vector<PaletteEntry> paletteOf(const Dib& picture, int quantizeBits, const ProgressCheck& check = {});

private:
    static constexpr std::uint16_t kNone = 0; // the root is node 0 and never anyone's child

    std::uint16_t newNode(int level);
    // Walks down from node (at level) to untilLevel or a leaf, creating missing nodes.
    std::uint16_t descend(std::uint16_t node, int& level, int untilLevel, int r, int g, int b, bool& grew);
    void reduce();
    // The leaf the colour's walk ends in, or kNone where the walk would add a node.
    std::uint16_t leafOf(int r, int g, int b) const;
    // Returns how many of the colours grew the tree.
    std::size_t addInOrder(std::span<const std::uint32_t> colours);
    // addColors over one band, each part of it on a core; returns how many had to go in one by
    // one. The parts keep their buffers from band to band.
    struct BandPart;
    std::size_t addBand(std::span<const std::uint32_t> colours, std::vector<BandPart>& parts);
    void readPalette(std::uint16_t node, std::vector<PaletteEntry>& out) const;

    int m_maxColors;
    int m_leafCount = 0;

    // Pool, by node index.
    std::vector<std::array<std::uint16_t, 8>> m_children;
    std::vector<std::uint8_t> m_isLeaf;
    std::vector<std::uint32_t> m_count;
    // 64-bit: a 32-bit sum overflows past 16.8 million white pixels in one leaf.
    std::vector<std::array<std::uint64_t, 3>> m_sum;
    std::vector<std::uint16_t> m_nextReducible;
    std::vector<std::uint16_t> m_free;

    // Front of each level's list of undivided nodes (newest first); -1 = empty.
    std::array<int, 8> m_reducible;

    // Walks that added a node, and whether most of the last band's did.
    std::size_t m_grown = 0;
    bool m_mostlyGrowing = true;

    // The last colour added and its leaf, valid until the next fold.
    int m_lastColor = -1;
    std::uint16_t m_lastLeaf = 0;

    // Shortcut past the first four levels: the node at level 4 (or a leaf above it) for each
    // top-four-bit prefix of R, G, B; kNone = not known yet. Such a node only disappears when a
    // node of level 3 or above is folded, which empties the table.
    static constexpr int kPrefixLevel = 4;
    std::array<std::uint16_t, 4096> m_prefixNode{};
};

using OctreeQuantizer = TColorQuantizer;

} // namespace fw::gif
