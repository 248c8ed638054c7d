/*
 * Turns a stream of colours into a small palette, then maps colours to palette indexes. add()
 * sorts each colour into a tree by its bits and folds nodes while there are more leaves than
 * allowed; palette() reads the averages of the leaves that remain. ReferenceSearch takes such a
 * list and remembers one answer for each cell of similar colours, so the order of lookups affects
 * its results.
 */
#pragma once

#include "base/dib.h"

#include <array>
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
    // The root is made in the body because make() uses m_store and m_reducible, which are declared
    // after m_root and would not exist yet in the initialiser list.
    explicit ReferenceOctree(int maxColors) : m_max(maxColors) { m_root = make(0); }

    void add(int r, int g, int b)
    {
        Node* node = m_root;
        for (int level = 0; !node->leaf; ++level) {
            const int shift = 7 - level;
            // One bit of each channel, highest first, picks the child. For (200, 100, 50) level 0
            // gives bits 1, 0, 0 and slot 4; level 1 gives 1, 1, 0 and slot 6.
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
            // Folds at the deepest level that still has inner nodes, so the children there are all
            // leaves and their sums are complete.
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
            // Three children become one leaf, a change of -2. A single child changes nothing, so
            // the outer loop folds again.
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

    // A hit returns the stored index even if another entry is nearer to this exact colour; the
    // first colour or palette entry in a cell decides for the rest.
    int lookup(int r, int g, int b)
    {
        int& slot = m_cell[cellOf(r, g, b)];
        if (slot >= 0)
            return slot;
        // Above the largest possible distance, 3 × 255 = 765, so the first entry always replaces
        // it. Ties keep the lower index, and an empty palette gives 0.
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
        // Keeps the top five bits of each channel: (200, 100, 50) gives 25 + 32 × 12 + 1024 × 6 =
        // 6553. The highest cell is 32767, which fits m_cell.
        return static_cast<std::size_t>((r >> 3) + 32 * (g >> 3) + 1024 * (b >> 3));
    }

    std::vector<PaletteEntry> m_palette;
    std::vector<int> m_cell;
};

} // namespace fw::test
