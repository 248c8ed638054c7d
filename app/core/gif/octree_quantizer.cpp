#include "core/gif/octree_quantizer.h"

#include "core/base/parallel.h"

#include <algorithm>

namespace fw::gif {

namespace {
constexpr int kDepth = 8;
// The child slot at level L takes bit 7 − L of each channel (R 4, G 2, B 1).
inline int childSlot(int r, int g, int b, int level)
{
    // For (200, 100, 50), level 0 looks at bit 7 and gets 1, 0, 0, which is slot 4; level 1 looks
    // at bit 6 and gets 1, 1, 0, which is slot 6.
    const int shift = 7 - level;
    return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
}
} // namespace

TColorQuantizer::TColorQuantizer(int quantizeBits)
    : m_maxColors(1 << std::clamp(quantizeBits, 1, 8))
{
    // The lists must be empty before newNode(0) links the root into level 0.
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
        // A reused slot still holds the count and sums of its former leaf, which would distort the
        // new mean.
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
    // The level is advanced for the caller, so a second call goes on where the first stopped. A
    // leaf above untilLevel ends the walk and takes in the colours below it.
    for (; level < untilLevel && !m_isLeaf[node]; ++level) {
        const int slot = childSlot(r, g, b, level);
        std::uint16_t child = m_children[node][static_cast<std::size_t>(slot)];
        if (child == kNone) {
            child = newNode(level + 1);
            // The slot is looked up again because newNode may have grown m_children, which could
            // invalidate a reference held across the call.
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
        m_grown += grew ? 1 : 0;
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

std::uint16_t TColorQuantizer::leafOf(int r, int g, int b) const
{
    const std::size_t prefix = static_cast<std::size_t>(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    std::uint16_t node = m_prefixNode[prefix];
    int level = kPrefixLevel;
    if (node == kNone) {
        node = 0;
        level = 0;
    }
    for (; level < kDepth && !m_isLeaf[node]; ++level) {
        node = m_children[node][static_cast<std::size_t>(childSlot(r, g, b, level))];
        if (node == kNone)
            return kNone;
    }
    return node;
}

std::size_t TColorQuantizer::addInOrder(std::span<const std::uint32_t> colours)
{
    const std::size_t grownBefore = m_grown;
    for (std::size_t i = 0; i < colours.size();) {
        std::size_t end = i + 1;
        while (end < colours.size() && colours[end] == colours[i])
            ++end;
        const std::uint32_t c = colours[i];
        addColor(static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
                 static_cast<std::uint32_t>(end - i));
        i = end;
    }
    return m_grown - grownBefore;
}

struct TColorQuantizer::BandPart {
    struct Share {
        std::uint64_t count = 0;
        std::array<std::uint64_t, 3> sum{};
    };
    std::vector<Share> shares;          // by node, zero outside `reached`
    std::vector<std::uint16_t> reached; // the leaves with a share, each once
    std::vector<std::uint32_t> pending; // the colours that go in one by one, in order
};

// Only a colour whose walk adds a node can change the tree; one that reaches a leaf leaves it
// as it is, and its share, wherever it is added, ends in the leaf that leaf is folded into,
// as it would one by one: leaves are never split, and a fold adds its leaves' shares to the
// new one. So each core walks a part of the band in the tree as it stands and adds up what
// reaches a leaf; the colours that would grow it then go in one by one, in their order.
std::size_t TColorQuantizer::addBand(std::span<const std::uint32_t> colours, std::vector<BandPart>& parts)
{
    const std::size_t nodes = m_children.size();
    ParallelFor(parts.size(), [&](std::size_t k) {
        BandPart& part = parts[k];
        if (part.shares.size() < nodes)
            part.shares.resize(nodes);
        const std::size_t from = colours.size() * k / parts.size(), to = colours.size() * (k + 1) / parts.size();
        std::uint32_t lastColour = 0;
        std::uint16_t lastLeaf = kNone;
        for (std::size_t i = from; i < to; ++i) {
            const std::uint32_t c = colours[i];
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>(c & 0xFF);
            if (i == from || c != lastColour) {
                lastColour = c;
                lastLeaf = leafOf(r, g, b);
            }
            if (lastLeaf == kNone) {
                part.pending.push_back(c);
                continue;
            }
            BandPart::Share& share = part.shares[lastLeaf];
            if (share.count == 0)
                part.reached.push_back(lastLeaf);
            ++share.count;
            share.sum[0] += static_cast<std::uint32_t>(r);
            share.sum[1] += static_cast<std::uint32_t>(g);
            share.sum[2] += static_cast<std::uint32_t>(b);
        }
    });
    std::size_t pending = 0;
    for (BandPart& part : parts) {
        for (const std::uint16_t leaf : part.reached) {
            BandPart::Share& share = part.shares[leaf];
            m_count[leaf] += static_cast<std::uint32_t>(share.count);
            for (std::size_t c = 0; c < 3; ++c)
                m_sum[leaf][c] += share.sum[c];
            share = {};
        }
        part.reached.clear();
        pending += part.pending.size();
    }
    for (BandPart& part : parts) {
        addInOrder(part.pending);
        part.pending.clear();
    }
    return pending;
}

void TColorQuantizer::addColors(std::span<const std::uint32_t> colours, bool everyCore)
{
    // While most colours still grow the tree (its start, or a picture of new colours), walking
    // them twice costs more than it saves: such bands go in one by one.
    constexpr std::size_t kBand = 65536;
    const auto threads = everyCore ? static_cast<std::size_t>(std::max(WorkerThreads(), 1)) : 1;
    std::vector<BandPart> parts;
    for (std::size_t at = 0; at < colours.size(); at += kBand) {
        const std::span<const std::uint32_t> band = colours.subspan(at, std::min(kBand, colours.size() - at));
        if (threads == 1 || band.size() < kBand / 4) {
            addInOrder(band);
        } else if (m_mostlyGrowing) {
            m_mostlyGrowing = addInOrder(band) > band.size() / 4;
        } else {
            if (parts.empty())
                parts.resize(threads);
            m_mostlyGrowing = addBand(band, parts) > band.size() / 4;
        }
    }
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
    // Folds at level 4 or deeper keep the table valid: a remembered level 4 node just becomes a
    // leaf under the same index.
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
    // With no colour added, the root is an undivided node without children and the palette comes
    // out empty.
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
