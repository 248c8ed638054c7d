#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <optional>


// Input as the user gives it: a click goes to the top-level window at the control's place, and
// the window finds the control there itself, so a covered, hidden or disabled control is
// missed as it would be on the screen. The window must be shown.
namespace fw::testsupport {

// The point `at` of `control` (its centre when not given) in its top-level window's pixels.
inline QPoint PlaceOf(QWidget* control, std::optional<QPoint> at = std::nullopt)
{
    return control->mapTo(control->window(), at.value_or(control->rect().center()));
}

inline void ClickAt(QWidget* control)
{
    QWidget* top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, PlaceOf(control));
}

// A left-button drag as the window system delivers it: press on the control, moves and the
// release all sent to the top-level window, which passes them on (to the control holding the
// implicit grab) itself. Points are in the top-level window's pixels.
inline void PressAt(QWidget* top, QPoint at)
{
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
}

inline void MoveTo(QWidget* top, QPoint at)
{
    QTest::mouseMove(top->windowHandle(), at);
}

inline void ReleaseAt(QWidget* top, QPoint at)
{
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
}

// A file dragged from a file manager and dropped at `at` of the top-level window: the window
// gets what the window system hands it (enter, a move, the drop, each with a text/uri-list
// payload) and finds the control there itself. Returns whether the window took the drop.
inline bool DropFilesAt(QWidget* top, QPoint at, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QWindow* window = top->windowHandle();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace fw::testsupport
