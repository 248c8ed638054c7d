#pragma once

#include <QImage>

#include <vector>

namespace fw::ui::main {

// ImageList1: one 32 x 32 icon per effect, by effect number. Each is the effect, in its preview
// form, applied to the same sample picture, so the icon shows what the effect does.
std::vector<QImage> MakeEffectIcons();

} // namespace fw::ui::main
