/*
 * Passes the pointer's entering and leaving on as signals, each after the base class has handled
 * the event.
 */
#include "controls/znq_image.h"

namespace fw::controls {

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

} // namespace fw::controls
