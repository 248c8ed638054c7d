/*
 * Builds the frame index lists an animation plays from; a count below 1 gives an empty list either
 * way.
 */
#include "core/run/frame_order.h"

#include <algorithm>

namespace fw::run {

std::vector<int> BounceOrder(int count)
{
    std::vector<int> order;
    if (count < 1)
        return order;
    // Neither end repeats: 5 frames give 0 1 2 3 4 3 2 1, 2 * 5 - 2 = 8 entries.
    order.reserve(count <= 2 ? static_cast<std::size_t>(count) : 2 * static_cast<std::size_t>(count) - 2);
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    for (int i = count - 2; i >= 1; --i)
        order.push_back(i);
    return order;
}

std::vector<int> ShownOrder(int count, bool bounce)
{
    if (bounce)
        return BounceOrder(count);
    std::vector<int> order(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    return order;
}

} // namespace fw::run
