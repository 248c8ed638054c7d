#pragma once

#include "ui/controls/picture_box.h"

// A picture control that also reports the mouse entering and leaving it, so a window can paint
// button faces into it.
namespace fw::ui::controls {

class TZNQImage : public PictureBox {
    Q_OBJECT
public:
    explicit TZNQImage(QWidget* parent = nullptr);

signals:
    void mouseEnter();
    void mouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace fw::ui::controls
