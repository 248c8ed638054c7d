#pragma once

#include "core/base/dib.h"

// How alike two pictures look: the structural similarity of their brightness.
namespace fw::pixel {

// The mean structural similarity of two 24-bit pictures of one size, on their luma (BT.601
// weights), over 8 x 8 windows placed every 4 pixels: 1 for equal pictures, lower the more
// structure differs. Pictures smaller than a window are compared as one window. 0 when the
// sizes or depths differ.
double MeanSsim(const Dib& a, const Dib& b);

} // namespace fw::pixel
