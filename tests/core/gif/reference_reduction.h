#pragma once

#include "core/base/dib.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Slow, literal forms of the octree and the palette search: full descent from the root for every
// pixel, nodes on the heap, a plain scan. The fast code keeps shortcuts (last colour, prefix
// table, node pool, packed cache, vector search) that must not change a single answer.
namespace fw::test {

class ReferenceOctree {
public:
    explicit ReferenceOctree(int maxColors) : m_max(maxColors) { m_root = make(0); }

    void add(int r, int g, int b)
    {
        Node* node = m_root;
        for (int level = 0; !node->leaf; ++level) {
            const int shift = 7 - level;
            const int slot = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            if (!node->child[slot])
                node->child[slot] = make(level + 1);
            node = node->child[slot];
        }
        ++node->count;
        node->sum[0] += static_cast<std::uint64_t>(r);
        node->sum[1] += static_cast<std::uint64_t>(g);
        node->sum[2] += static_cast<std::uint64_t>(b);
        while (m_leaves > m_max) {
            int level = 7;
            while (level > 0 && m_reducible[level].empty())
                --level;
            if (m_reducible[level].empty())
                break;
            Node* n = m_reducible[level].back(); // newest
            m_reducible[level].pop_back();
            int children = 0;
            for (Node*& c : n->child) {
                if (!c)
                    continue;
                n->count += c->count;
                for (int k = 0; k < 3; ++k)
                    n->sum[k] += c->sum[k];
                c = nullptr;
                ++children;
            }
            n->leaf = true;
            m_leaves += 1 - children;
        }
    }

    std::vector<PaletteEntry> palette() const
    {
        std::vector<PaletteEntry> out;
        read(m_root, out);
        return out;
    }

private:
    struct Node {
        std::uint64_t count = 0;
        std::uint64_t sum[3] = {};
        std::array<Node*, 8> child{};
        bool leaf = false;
    };

    Node* make(int level)
    {
        m_store.push_back(std::make_unique<Node>());
        Node* n = m_store.back().get();
        if (level == 8) {
            n->leaf = true;
            ++m_leaves;
        } else {
            m_reducible[level].push_back(n);
        }
        return n;
    }

    static void read(const Node* n, std::vector<PaletteEntry>& out)
    {
        if (n->leaf) {
            if (n->count == 0)
                out.push_back({});
            else
                out.push_back({static_cast<std::uint8_t>(n->sum[0] / n->count),
                    static_cast<std::uint8_t>(n->sum[1] / n->count), static_cast<std::uint8_t>(n->sum[2] / n->count)});
            return;
        }
        for (const Node* c : n->child)
            if (c)
                read(c, out);
    }

    int m_max;
    int m_leaves = 0;
    Node* m_root;
    std::vector<std::unique_ptr<Node>> m_store; // folded children stay here, unreachable
    std::array<std::vector<Node*>, 8> m_reducible;
};

// The palette search with its cell cache, one plain loop per miss.
class ReferenceSearch {
public:
    explicit ReferenceSearch(const std::vector<PaletteEntry>& palette) : m_palette(palette), m_cell(32768, -1)
    {
        for (std::size_t i = 0; i < m_palette.size() && i < 256; ++i) {
            int& slot = m_cell[cellOf(m_palette[i].r, m_palette[i].g, m_palette[i].b)];
            if (slot < 0)
                slot = static_cast<int>(i);
        }
    }

    int lookup(int r, int g, int b)
    {
        int& slot = m_cell[cellOf(r, g, b)];
        if (slot >= 0)
            return slot;
        int best = 196608;
        int index = 0;
        for (std::size_t i = 0; i < m_palette.size() && i < 256; ++i) {
            const int d = std::abs(r - m_palette[i].r) + std::abs(g - m_palette[i].g) + std::abs(b - m_palette[i].b);
            if (d < best) {
                best = d;
                index = static_cast<int>(i);
            }
        }
        slot = index;
        return index;
    }

private:
    static std::size_t cellOf(int r, int g, int b)
    {
        return static_cast<std::size_t>((r >> 3) + 32 * (g >> 3) + 1024 * (b >> 3));
    }

    std::vector<PaletteEntry> m_palette;
    std::vector<int> m_cell;
};

struct ReferencePick {
    int index, r, g, b;
};

// The error diffusion done literally: one array per channel and row, the serpentine walk, the
// rules as written. pick maps a (clamped) colour to an entry. dither: 0 none, 1 Floyd-Steinberg,
// 2 Stucki.
template <typename Pick>
std::vector<int> referenceIndices(const Dib& picture, int dither, Pick pick)
{
    const int w = picture.width(), h = picture.height();
    std::vector<int> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<std::vector<int>> fs(3, std::vector<int>(static_cast<std::size_t>(w) + 2, 0));
    // Stucki rows per channel: this row, the next, the one after.
    const std::vector<int> zeros(static_cast<std::size_t>(w) + 4, 0);
    std::vector<std::vector<std::vector<int>>> st(3, std::vector<std::vector<int>>(3, zeros));
    int dir = 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        int cur[3] = {0, 0, 0}, a[3] = {0, 0, 0}, bb[3] = {0, 0, 0};
        int p = dir > 0 ? 0 : w + 1;
        for (int n = 0, x = dir > 0 ? 0 : w - 1; n < w; ++n, x += dir) {
            const int v[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x + 0]};
            int c[3];
            for (int ch = 0; ch < 3; ++ch) {
                if (dither == 1) {
                    const int t = fs[ch][p] + cur[ch] + 8;
                    c[ch] = std::clamp(v[ch] + t / 16, 0, 255);
                } else if (dither == 2) {
                    c[ch] = std::clamp(v[ch] + (st[ch][0][x + 2] + 21) / 42, 0, 255);
                } else {
                    c[ch] = v[ch];
                }
            }
            const ReferencePick got = pick(c[0], c[1], c[2]);
            out[static_cast<std::size_t>(y) * w + x] = got.index;
            const int pal[3] = {got.r, got.g, got.b};
            for (int ch = 0; ch < 3; ++ch) {
                const int e = c[ch] - pal[ch];
                if (dither == 1) {
                    if (e != 0) {
                        fs[ch][p] = bb[ch] + 3 * e;
                        bb[ch] = a[ch] + 5 * e;
                        a[ch] = e;
                        cur[ch] = 7 * e;
                    } else {
                        cur[ch] = 0;
                    }
                } else if (dither == 2 && e != 0) {
                    auto& r0 = st[ch][0];
                    auto& r1 = st[ch][1];
                    auto& r2 = st[ch][2];
                    const int k = x + 2, d = dir;
                    const int row0[5] = {0, 0, 0, 8, 4};
                    const int row1[5] = {2, 4, 8, 4, 2};
                    const int row2[5] = {1, 2, 4, 2, 1};
                    for (int j = -2; j <= 2; ++j) {
                        r0[k + j * d] += row0[j + 2] * e;
                        r1[k + j * d] += row1[j + 2] * e;
                        r2[k + j * d] += row2[j + 2] * e;
                    }
                }
            }
            p += dir;
        }
        for (int ch = 0; ch < 3; ++ch) {
            fs[ch][p] = bb[ch];
            std::fill(st[ch][0].begin(), st[ch][0].end(), 0);
            std::rotate(st[ch].begin(), st[ch].begin() + 1, st[ch].end());
        }
        dir = -dir;
    }
    return out;
}

// Nearest entry by squared distance, a plain scan keeping the first of equal distances.
inline ReferencePick nearestSquared(const std::vector<PaletteEntry>& palette, int r, int g, int b)
{
    int best = INT32_MAX;
    int index = 0;
    for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
        const int dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    const PaletteEntry& e = palette[static_cast<std::size_t>(index)];
    return {index, e.r, e.g, e.b};
}

// Best Quality's dither done literally: Floyd–Steinberg in a serpentine walk with one array per
// row; a pixel is smooth when the steps to its (up to four) neighbours add up to at most 4 levels
// in every channel; only a smooth pixel takes the error carried to it and passes on 6/16 of its
// own, cut to whole levels. Without dither, every pixel's nearest entry.
inline std::vector<int> referenceStripIndices(const Dib& picture, const std::vector<PaletteEntry>& palette, bool dither)
{
    const int w = picture.width(), h = picture.height();
    auto channel = [&](int x, int y, int c) { return static_cast<int>(picture.scanLine(y)[3 * x + 2 - c]); };
    auto smooth = [&](int x, int y) {
        for (int c = 0; c < 3; ++c) {
            int steps = 0;
            const int v = channel(x, y, c);
            if (y > 0)
                steps += std::abs(v - channel(x, y - 1, c));
            if (y + 1 < h)
                steps += std::abs(v - channel(x, y + 1, c));
            if (x > 0)
                steps += std::abs(v - channel(x - 1, y, c));
            if (x + 1 < w)
                steps += std::abs(v - channel(x + 1, y, c));
            if (steps > 4)
                return false;
        }
        return true;
    };
    std::vector<int> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Errors in sixteenths per channel, one spare column on each side.
    std::vector<std::array<int, 3>> row(static_cast<std::size_t>(w) + 2), below(row.size());
    for (int y = 0; y < h; ++y) {
        const int dir = y % 2 == 0 ? 1 : -1;
        for (int n = 0, x = dir > 0 ? 0 : w - 1; n < w; ++n, x += dir) {
            const bool diffuse = dither && smooth(x, y);
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(channel(x, y, c) + (diffuse ? (row[x + 1][c] + 8) / 16 : 0), 0, 255);
            const ReferencePick got = nearestSquared(palette, want[0], want[1], want[2]);
            out[static_cast<std::size_t>(y) * w + x] = got.index;
            const int pal[3] = {got.r, got.g, got.b};
            for (int c = 0; c < 3; ++c) {
                const int e = diffuse ? (want[c] - pal[c]) * 6 / 16 : 0;
                row[x + 1 + dir][c] += 7 * e;
                below[x + 1 - dir][c] += 3 * e;
                below[x + 1][c] += 5 * e;
                below[x + 1 + dir][c] += e;
            }
        }
        row = below;
        std::fill(below.begin(), below.end(), std::array<int, 3>{0, 0, 0});
    }
    return out;
}

} // namespace fw::test
