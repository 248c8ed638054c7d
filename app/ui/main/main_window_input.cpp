// Keys and drops of the main window: the shortcuts a desktop user expects, on top of the key
// preview of the player (Space, Escape).
#include "ui/main/main_window.h"

#include "core/timeline/timeline_math.h"
#include "ui/controls/znq_button.h"
#include "ui/extraction/wait_form.h"
#include "ui/main/program.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace fw::ui::main {

void TForm1::wireKeys()
{
    // Window-wide, so they also work while an edit box has the focus (edit boxes use neither).
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (OPEN_BUTTON->isEnabled())
            OPEN_BUTTONClick();
    });
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TForm1::HELP_BUTTONClick);
    setAcceptDrops(true);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Only keys the focused control left unused arrive here, so an edit box keeps its arrows,
    // Home and End for the text.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        if (PREV_BUTTON->isEnabled())
            PREV_BUTTONClick();
        break;
    case Qt::Key_Right:
        if (NEXT_BUTTON->isEnabled())
            NEXT_BUTTONClick();
        break;
    case Qt::Key_Home:
        GoToSegmentEdge(true);
        break;
    case Qt::Key_End:
        GoToSegmentEdge(false);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TForm1::GoToSegmentEdge(bool start)
{
    if (TotalFrames == 0)
        return;
    BusyScope busy(*this);
    const std::int64_t t = start ? SegmentStart : SegmentEnd;
    CurrentFrame = timeline::TimeToFrame(t, VideoFps);
    if (!SeekToTime(t) || m_closing)
        return;
    PaintBox1Paint();
    ShowTimeInEdits(t, true);
}

std::optional<QString> TForm1::DroppedVideo(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return std::nullopt;
}

bool TForm1::extracting() const
{
    return m_windows.Form_wait && m_windows.Form_wait->running();
}

bool TForm1::DropEvent(QEvent* event)
{
    // Wherever on the window the file lands, edit boxes included: a dropped video is loaded,
    // never typed into a box.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (OPEN_BUTTON->isEnabled() && DroppedVideo(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> file = DroppedVideo(drop->mimeData());
        // Nor while the extraction's worker holds the decoder: a new video would replace it.
        if (!file || !OPEN_BUTTON->isEnabled() || extracting()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Loaded once the drop has been answered: the source waits for that answer, and the
        // load may ask questions of its own.
        QTimer::singleShot(0, this, [this, name = *file] {
            if (!m_closing && OPEN_BUTTON->isEnabled() && !extracting())
                LoadVideo(name);
        });
        return true;
    }
    default:
        return false;
    }
}

} // namespace fw::ui::main
