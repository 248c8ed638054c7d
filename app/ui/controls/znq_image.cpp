/*
 * Hands enter and leave events to the base picture box first, then emits the matching signal for
 * listeners.
 */
#include "ui/controls/znq_image.h"

namespace fw::ui::controls {

TZNQImage::TZNQImage(QWidget* parent) : PictureBox(parent) {}

void TZNQImage::enterEvent(QEnterEvent* event)
{
    PictureBox::enterEvent(event);
    emit mouseEnter();
}

void TZNQImage::leaveEvent(QEvent* event)
{
    PictureBox::leaveEvent(event);
    emit mouseLeave();
}

} // namespace fw::ui::controls
