#pragma once

#include "core/pixel/image_effects.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <deque>
#include <functional>
#include <vector>

namespace fw::ui::controls {
class PictureBox;
class TZNQButton;
} // namespace fw::ui::controls

namespace fw::ui::extraction {

// What the chooser needs of the window it slides out of (the main window).
struct ChooserHost {
    QWidget& window;                  // the panel docks to its right edge
    bool& docked;                     // set while the two windows move together
    const std::vector<QImage>& icons; // one per effect, by effect number
    // Shows the caption and icon of the chosen effect, before the panel slides back.
    std::function<void(pixel::Effect)> showChoice;
    // Draws the preview with it, once the panel is back.
    std::function<void()> applyChoice;
    // The panel hid.
    std::function<void()> closed;
};

// The effect chooser: a borderless 214 x 544 panel with one button per effect. It slides out
// from behind the main window's right edge, stays docked there (the two windows move
// together while the host's docked flag is set) and slides back when an effect is chosen.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(ChooserHost host, QWidget* parent = nullptr);

    controls::PictureBox* Image1 = nullptr;
    // ZNQButton1, 2, 3, 5, 6, ... 13: the effect buttons in effect order (Tag 0 to 11).
    std::array<controls::TZNQButton*, 12> EffectButtons{};
    controls::TZNQButton* ZNQButton4 = nullptr; // close

    void SlideOpen();
    void SlideClose();
    void ZNQButton1Click(int tag);
    void ZNQButton4Click();
    void Image1MouseDown();

    // Moves the panel on behalf of the main window (its docked move); moves of the panel that
    // do not come from here move the main window along.
    void PlaceAt(QPoint position);

    // Called after each step of a slide with its c (tests count the steps).
    void setSlideObserver(std::function<void(int c)> observer) { m_slideObserver = std::move(observer); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Waits about `ms` milliseconds while the windows stay painted.
    void wait(int ms);
    void slideStep(int c);

    ChooserHost m_host;
    std::function<void(int)> m_slideObserver;
    // The panel's own recent placements: the window system may report them late.
    std::deque<QPoint> m_placements;
    bool m_sliding = false;
};

} // namespace fw::ui::extraction
