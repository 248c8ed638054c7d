#pragma once

#include <utility>
#include <vector>

namespace fw::gif {

// Sorts items[l … r] by key, largest first. This exact partition scheme (middle pivot, both
// scans stop on equal keys and swap them) decides where equal keys end up, and with them the
// colour order and the bytes of the file, so it must not be replaced by std::sort.
template <typename T, typename KeyFn>
void QuickSortDescending(std::vector<T>& items, int l, int r, KeyFn key)
{
    if (l >= r)
        return;
    int i;
    do {
        i = l;
        int j = r;
        const auto pivot = key(items[static_cast<std::size_t>((l + r) / 2)]);
        do {
            while (key(items[static_cast<std::size_t>(i)]) > pivot)
                ++i;
            while (key(items[static_cast<std::size_t>(j)]) < pivot)
                --j;
            if (i <= j) {
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSortDescending(items, l, j, key);
        l = i;
    } while (i < r);
}

template <typename T, typename KeyFn>
void QuickSortDescending(std::vector<T>& items, KeyFn key)
{
    QuickSortDescending(items, 0, static_cast<int>(items.size()) - 1, key);
}

} // namespace fw::gif
