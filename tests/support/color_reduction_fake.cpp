// Stand-in for the colour reduction until it lands: refuses every picture, so only indexed
// frames can be tested.
#include "gif/color_reduction.h"

namespace fw::gif {

Result<Dib> ConvertToPalette(const Dib&, PaletteMode, DitherChoice, int)
{
    return Result<Dib>::failure("colour reduction not available");
}

} // namespace fw::gif
