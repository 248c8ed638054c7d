#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace fw::ui::main {

struct EffectIcons {
    std::vector<QImage> images;
    // Why an effect could not be drawn on its icon (that icon shows the bare sample); empty
    // when every icon was drawn.
    QString failure;
};

// ImageList1: one 32 x 32 icon per effect, by effect number. Each is the effect, in its preview
// form, applied to the same sample picture, so the icon shows what the effect does.
EffectIcons MakeEffectIcons();

} // namespace fw::ui::main
