#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Input as the user gives it: a click goes to the top-level window at the control's place, and
// the window finds the control there itself, so a covered, hidden or disabled control is
// missed as it would be on the screen. The window must be shown.
namespace fw::testsupport {

inline void ClickAt(QWidget* control)
{
    QWidget* top = control->window();
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace fw::testsupport
