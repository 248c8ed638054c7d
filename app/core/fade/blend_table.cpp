/*
 * Works out the rounded fade steps once, so that blending only looks up each byte's change in its
 * level's row.
 */
#include "core/fade/blend_table.h"

namespace fw::fade {

BlendTable::BlendTable()
{
    for (int i = 0; i < kLevels; ++i) {
        for (int d = -255; d <= 255; ++d) {
            // Floor, not truncation: negative differences round towards minus infinity.
            const int p = i * d;
            // For i = 128 and d = -3, p is -384 and q is -(639 / 256) = -2, where plain division
            // gives -1.
            const int q = p >= 0 ? p / 256 : -((-p + 255) / 256);
            m_rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(d + 255)] = q;
        }
    }
}

void BlendTowards(std::uint8_t* normal, const std::uint8_t* hover, std::size_t count, const BlendTable& table,
                  int level)
{
    const std::int32_t* centre = table.row(level) + 255;
    for (std::size_t k = 0; k < count; ++k) {
        const int n = normal[k];
        normal[k] = static_cast<std::uint8_t>(n + centre[hover[k] - n]);
    }
}

} // namespace fw::fade
