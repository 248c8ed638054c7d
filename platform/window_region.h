#pragma once

#include <QRegion>

class QWindow;

// Window outlines and caption dragging of borderless windows.
namespace fw::platform {

// The region of a rounded rectangle from (x1, y1) to (x2, y2), right and bottom edges
// excluded, with corner ellipses of w x h: what the windows use as their outline.
QRegion roundRectRegion(int x1, int y1, int x2, int y2, int w, int h);

// Lets the window manager move the window with the pointer, as a drag by the caption does.
void startCaptionDrag(QWindow* window);

} // namespace fw::platform
