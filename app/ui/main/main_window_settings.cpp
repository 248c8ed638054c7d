// The output-size handlers that loading a video runs.
#include "ui/main/main_window.h"

#include "core/base/arith.h"
#include "core/video/clip_values.h"

#include <QCheckBox>
#include <QSpinBox>

#include <cmath>

namespace fw::ui::main {

namespace {
// round() of a size, kept within what the size edits can hold.
int roundedSize(long double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(roundHalfEven(value), -1, 10001));
}
} // namespace

void TForm1::CheckBox5Click()
{
    if (CheckBox5->isChecked()) {
        ConstrainActive = true;
        if (pic_height->value() != 0)
            LockProportion(static_cast<double>(pic_width->value()) / static_cast<double>(pic_height->value()));
    } else {
        ConstrainActive = false;
        CheckBox5->setText(QStringLiteral("  Constrain Proportion"));
    }
}

void TForm1::LockProportion(double aspect)
{
    VideoAspect = aspect;
    CheckBox5->setText(QStringLiteral("  Constrain Proportion  ")
                       + QString::fromStdString(video::FormatHashDotHash(VideoAspect)) + QStringLiteral(" : 1"));
}

// The edit the user changed keeps its value and the other follows it. Writing the other edit
// back into this one would, while a number is typed digit by digit, replace each partial number
// by its rounded round trip ("3" of "320" became "4", and "320" ended as 430).
void TForm1::pic_widthChange()
{
    if (!ConstrainActive || m_sizeSync)
        return;
    const int w = pic_width->value();
    if (VideoAspect == 0)
        return;
    m_sizeSync = true;
    pic_height->setValue(roundedSize(static_cast<long double>(w) / static_cast<long double>(VideoAspect)));
    m_sizeSync = false;
}

void TForm1::pic_heightChange()
{
    if (!ConstrainActive || m_sizeSync)
        return;
    const int h = pic_height->value();
    m_sizeSync = true;
    pic_width->setValue(roundedSize(static_cast<long double>(h) * static_cast<long double>(VideoAspect)));
    m_sizeSync = false;
}

} // namespace fw::ui::main
