#include "core/gif/octree_quantizer.h"

#include <algorithm>

namespace fw::gif {

namespace {
constexpr int kDepth = 8;
// The child slot at level L takes bit 7 − L of each channel (R 4, G 2, B 1).
inline int childSlot(int r, int g, int b, int level)
{
    const int shift = 7 - level;
    return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
}
} // namespace

TColorQuantizer::TColorQuantizer(int quantizeBits)
    : m_maxColors(1 << std::clamp(quantizeBits, 1, 8))
{
    m_reducible.fill(-1);
    // At most 8 nodes per leaf plus those of one new pixel; reserving them keeps adding free
    // of reallocations.
    const std::size_t expected = static_cast<std::size_t>(m_maxColors) * kDepth + 16;
    m_children.reserve(expected);
    m_isLeaf.reserve(expected);
    m_count.reserve(expected);
    m_sum.reserve(expected);
    m_nextReducible.reserve(expected);
    newNode(0);
}

std::uint16_t TColorQuantizer::newNode(int level)
{
    std::uint16_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_children[index].fill(kNone);
        m_count[index] = 0;
        m_sum[index] = {};
    } else {
        index = static_cast<std::uint16_t>(m_children.size());
        m_children.push_back({});
        m_isLeaf.push_back(0);
        m_count.push_back(0);
        m_sum.push_back({});
        m_nextReducible.push_back(0);
    }
    if (level == kDepth) {
        m_isLeaf[index] = 1;
        ++m_leafCount;
    } else {
        m_isLeaf[index] = 0;
        m_nextReducible[index] = static_cast<std::uint16_t>(m_reducible[static_cast<std::size_t>(level)]);
        // -1 (empty) fits through the uint16 as 0xFFFF and comes back in reduce().
        m_reducible[static_cast<std::size_t>(level)] = index;
    }
    return index;
}

std::uint16_t TColorQuantizer::descend(
    std::uint16_t node, int& level, int untilLevel, int r, int g, int b, bool& grew)
{
    for (; level < untilLevel && !m_isLeaf[node]; ++level) {
        const int slot = childSlot(r, g, b, level);
        std::uint16_t child = m_children[node][static_cast<std::size_t>(slot)];
        if (child == kNone) {
            child = newNode(level + 1);
            m_children[node][static_cast<std::size_t>(slot)] = child;
            grew = true;
        }
        node = child;
    }
    return node;
}

void TColorQuantizer::addColor(int r, int g, int b)
{
    const int color = (r << 16) | (g << 8) | b;
    std::uint16_t node = 0;
    if (color == m_lastColor) {
        node = m_lastLeaf;
    } else {
        bool grew = false;
        const std::size_t prefix = static_cast<std::size_t>(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        int level = 0;
        if (m_prefixNode[prefix] != kNone) {
            node = m_prefixNode[prefix];
            level = kPrefixLevel; // or a leaf, where the walk stops at once
        } else {
            node = descend(0, level, kPrefixLevel, r, g, b, grew);
            m_prefixNode[prefix] = node;
        }
        node = descend(node, level, kDepth, r, g, b, grew);
        m_lastColor = color;
        m_lastLeaf = node;
        if (grew && m_leafCount > m_maxColors) {
            ++m_count[node];
            m_sum[node][0] += static_cast<std::uint32_t>(r);
            m_sum[node][1] += static_cast<std::uint32_t>(g);
            m_sum[node][2] += static_cast<std::uint32_t>(b);
            while (m_leafCount > m_maxColors)
                reduce();
            m_lastColor = -1; // the leaf may have been folded away
            return;
        }
    }
    ++m_count[node];
    m_sum[node][0] += static_cast<std::uint32_t>(r);
    m_sum[node][1] += static_cast<std::uint32_t>(g);
    m_sum[node][2] += static_cast<std::uint32_t>(b);
}

void TColorQuantizer::addColor(int r, int g, int b, std::uint32_t times)
{
    // At most twice one by one: a fold after the first forgets the colour's leaf, and the second
    // finds it again with no new node. Then the leaf is known and no fold can follow.
    const int color = (r << 16) | (g << 8) | b;
    for (; times > 0 && color != m_lastColor; --times)
        addColor(r, g, b);
    if (times == 0)
        return;
    m_count[m_lastLeaf] += times;
    m_sum[m_lastLeaf][0] += std::uint64_t{static_cast<std::uint32_t>(r)} * times;
    m_sum[m_lastLeaf][1] += std::uint64_t{static_cast<std::uint32_t>(g)} * times;
    m_sum[m_lastLeaf][2] += std::uint64_t{static_cast<std::uint32_t>(b)} * times;
}

void TColorQuantizer::reduce()
{
    int level = kDepth - 1;
    while (level > 0 && m_reducible[static_cast<std::size_t>(level)] < 0)
        --level;
    const int front = m_reducible[static_cast<std::size_t>(level)];
    if (front < 0)
        return; // only the root is left and it is a leaf
    const auto node = static_cast<std::uint16_t>(front);
    const std::uint16_t next = m_nextReducible[node];
    m_reducible[static_cast<std::size_t>(level)] = next == 0xFFFF ? -1 : next;
    if (level < kPrefixLevel)
        m_prefixNode.fill(kNone); // its children may be remembered there

    // Every deeper level has been folded already, so the children are leaves.
    int children = 0;
    for (std::uint16_t& child : m_children[node]) {
        if (child == kNone)
            continue;
        m_count[node] += m_count[child];
        for (std::size_t c = 0; c < 3; ++c)
            m_sum[node][c] += m_sum[child][c];
        m_isLeaf[child] = 0;
        m_free.push_back(child);
        child = kNone;
        ++children;
    }
    m_isLeaf[node] = 1;
    m_leafCount += 1 - children;
}

bool TColorQuantizer::addPicture(const Dib& picture, const ProgressCheck& check)
{
    const int bytes = picture.bitsPerPixel() / 8;
    if (picture.bitsPerPixel() != 24 && picture.bitsPerPixel() != 32)
        return true;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* s = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, s += bytes)
            addColor(s[2], s[1], s[0]);
        if ((y + 1) % kRowsPerCheck == 0 && StopAsked(check, y + 1, picture.height()))
            return false;
    }
    return true;
}

void TColorQuantizer::readPalette(std::uint16_t node, std::vector<PaletteEntry>& out) const
{
    if (m_isLeaf[node]) {
        const std::uint32_t n = m_count[node];
        if (n == 0) {
            out.push_back({0, 0, 0});
            return;
        }
        out.push_back({static_cast<std::uint8_t>(m_sum[node][0] / n), static_cast<std::uint8_t>(m_sum[node][1] / n),
            static_cast<std::uint8_t>(m_sum[node][2] / n)});
        return;
    }
    for (std::uint16_t child : m_children[node])
        if (child != kNone)
            readPalette(child, out);
}

std::vector<PaletteEntry> TColorQuantizer::palette() const
{
    std::vector<PaletteEntry> out;
    out.reserve(static_cast<std::size_t>(m_leafCount));
    readPalette(0, out);
    return out;
}

std::vector<PaletteEntry> TColorQuantizer::paletteOf(const Dib& picture, int quantizeBits, const ProgressCheck& check)
{
    TColorQuantizer quantizer(quantizeBits);
    if (!quantizer.addPicture(picture, check))
        return {};
    return quantizer.palette();
}

} // namespace fw::gif
