#pragma once

#include <vector>

// The order in which an animation shows the frames it was given.
namespace fw::run {

// "Forward and back": every frame forward, then back without repeating either end, so a
// looping animation turns at both ends without holding a frame twice: 0 … n−1, n−2 … 1.
// One or two frames have no way back: they play as they are. None for a count below 1.
std::vector<int> BounceOrder(int count);

// The frames an animation of `count` pictures shows, in order: BounceOrder with "Forward and
// back", else 0 … count−1.
std::vector<int> ShownOrder(int count, bool bounce);

} // namespace fw::run
