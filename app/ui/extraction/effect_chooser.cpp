/*
 * Builds a panel of effect buttons and slides it out from, and back behind, the host window's
 * right edge. A slide blocks its caller in a loop that moves the panel, recuts its mask and pumps
 * events, so other handlers can run in the middle of it; m_sliding makes clicks and the move
 * handler stand aside meanwhile. The panel must be shown before SlideOpen, because showEvent masks
 * it completely and the slide steps uncover it. Choosing an effect or closing slides the panel
 * back and hides it, which reaches the host through closed.
 */
#include "ui/extraction/effect_chooser.h"

#include "core/pixel/image_effects.h"
#include "platform/window_region.h"
#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>

namespace fw::ui::extraction {

namespace {
// Pixels per step. The width of 214 is no multiple of 20, so opening runs c through 194, 174 and
// so on to 14, then clamps to 0: eleven steps.
constexpr int kSlideStep = 20;
constexpr int kCorner = 9;
// A slide makes twelve placements, one to line up and eleven steps, so sixteen entries hold a
// whole slide.
constexpr std::size_t kRememberedPlacements = 16;
} // namespace

TForm3::TForm3(ChooserHost host, QWidget* parent) : QDialog(parent), m_host(std::move(host))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(214, 544);
    setFont(controls::art::WindowFont());

    const QImage background = controls::art::ChooserBackground();
    Image1 = new controls::PictureBox(this);
    Image1->setGeometry(0, 0, 214, 544);
    Image1->setPicture(background);
    connect(Image1, &controls::PictureBox::mouseDown, this, &TForm3::Image1MouseDown);

    const char* const names[] = {"ZNQButton1", "ZNQButton2", "ZNQButton3", "ZNQButton5",
                                 "ZNQButton6", "ZNQButton7", "ZNQButton8", "ZNQButton9",
                                 "ZNQButton10", "ZNQButton11", "ZNQButton12", "ZNQButton13"};
    for (int tag = 0; tag < 12; ++tag) {
        // Rows are 40 pixels apart, so tag 11 starts at y 476. The same rectangle cuts the
        // background and places the button, which keeps the two aligned.
        const QRect place(8, 36 + 40 * tag, 192, 40);
        QImage strip = controls::art::ButtonStrip(background.copy(place),
                                                  QString::fromLatin1(pixel::kEffectNames[static_cast<std::size_t>(tag)]),
                                                  controls::art::Glyph::None);
        // The effect's icon at the left of every face.
        QPainter p(&strip);
        // The strip holds four faces side by side, each 192 wide, so the icons land at x 10, 202,
        // 394 and 586. The host must supply an icon for each tag, or at() throws.
        for (int k = 0; k < 4; ++k)
            p.drawImage(QRect(k * place.width() + 10, 8, 24, 24), m_host.icons.at(static_cast<std::size_t>(tag)));
        p.end();
        auto* b = new controls::TZNQButton(this);
        b->setPicture(strip);
        b->move(place.topLeft());
        b->setObjectName(QString::fromLatin1(names[tag]));
        connect(b, &controls::TZNQButton::clicked, this, [this, tag] { ZNQButton1Click(tag); });
        EffectButtons[static_cast<std::size_t>(tag)] = b;
    }
    ZNQButton4 = new controls::TZNQButton(this);
    ZNQButton4->setPicture(controls::art::ButtonStrip(background.copy(149, 1, 56, 22), {}, controls::art::Glyph::Close,
                                                      controls::art::Tone::Chrome));
    ZNQButton4->move(149, 1);
    ZNQButton4->setObjectName(QStringLiteral("ZNQButton4"));
    connect(ZNQButton4, &controls::TZNQButton::clicked, this, &TForm3::ZNQButton4Click);
    Image1->setObjectName(QStringLiteral("Image1"));

    // FormCreate
    setMask(platform::roundRectRegion(0, 0, width(), height(), kCorner, kCorner));
    m_host.docked = false;
}

void TForm3::showEvent(QShowEvent* event)
{
    // Nothing of the panel shows before it slides out. An empty region would mean "no mask" to
    // the window system, so the region is one pixel outside the panel.
    setMask(QRegion(-1, -1, 1, 1));
    QDialog::showEvent(event);
}

void TForm3::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_host.closed(); // FormClose
}

void TForm3::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // WMMove: a move of the panel by the user drags the main window along. The window system
    // reports moves after the fact, so the panel's own placements are told apart by position.
    if (!m_host.docked || m_sliding
        || std::find(m_placements.begin(), m_placements.end(), event->pos()) != m_placements.end())
        return;
    // The flag is down during this move so that a host that follows the flag does not place the
    // panel again in reply. With an 805 wide window and the panel at x 1000, the window goes to
    // 197, overlapping it by two pixels.
    m_host.docked = false;
    m_host.window.move(x() - m_host.window.width() + 2, y());
    m_host.docked = true;
}

void TForm3::PlaceAt(QPoint position)
{
    // Recorded before the move, since moveEvent may run inside move() and must already find the
    // position.
    m_placements.push_back(position);
    if (m_placements.size() > kRememberedPlacements)
        m_placements.pop_front();
    move(position);
}

void TForm3::Image1MouseDown()
{
    platform::startCaptionDrag(windowHandle());
}

void TForm3::wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Events are processed at least once, even for 0 ms, and a slow handler can stretch the wait.
    do {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    } while (clock.elapsed() < ms);
}

void TForm3::slideStep(int c)
{
    // c counts the columns still hidden at the panel's left: 194 shows the last 20, 0 shows the
    // whole panel.
    setMask(platform::roundRectRegion(c, 0, width(), height(), kCorner, kCorner));
}

void TForm3::SlideOpen()
{
    m_host.docked = false;
    m_sliding = true;
    PlaceAt(QPoint(x(), m_host.window.y()));
    int c = width();
    while (c > 0) {
        wait(10);
        c = std::max(c - kSlideStep, 0);
        // The hidden columns lie over the window, so the visible part starts at its right edge.
        // For a window at x 100, 805 wide, c = 194 puts the panel at 710 and its first visible
        // column at 904.
        PlaceAt(QPoint(m_host.window.x() + m_host.window.width() - c - 1, m_host.window.y()));
        slideStep(c);
        if (m_slideObserver)
            m_slideObserver(c);
        QCoreApplication::processEvents();
    }
    m_sliding = false;
    m_host.docked = true;
}

void TForm3::SlideClose()
{
    m_host.docked = false;
    m_sliding = true;
    PlaceAt(QPoint(x(), m_host.window.y()));
    int c = 0;
    while (c < width()) {
        // Masks before moving, the reverse of SlideOpen: in either order, newly covered columns
        // never show over the host window between the two calls.
        slideStep(c);
        PlaceAt(QPoint(m_host.window.x() + m_host.window.width() - c, m_host.window.y()));
        if (m_slideObserver)
            m_slideObserver(c);
        QCoreApplication::processEvents();
        wait(10);
        c = std::min(c + kSlideStep, width());
    }
    m_sliding = false;
    m_host.docked = true;
}

void TForm3::ZNQButton1Click(int tag)
{
    // A click that lands while the panel is still moving waits for the next one.
    if (m_sliding || tag < 0 || tag >= static_cast<int>(pixel::kEffectNames.size()))
        return;
    m_host.showChoice(static_cast<pixel::Effect>(tag));
    SlideClose();
    m_host.applyChoice();
    close();
}

void TForm3::ZNQButton4Click()
{
    // A slide pumps events, so this click can arrive inside one; returning here keeps a second
    // slide from nesting in the first.
    if (m_sliding)
        return;
    SlideClose();
    close();
}

} // namespace fw::ui::extraction
