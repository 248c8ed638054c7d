#pragma once

#include <QDialog>

namespace fw::ui::extraction {

// The effect chooser, 214 x 544, docked beside the main window's right edge. The effect list
// and the slide are built on top of this class.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // Shows the chooser beside `mainWindow`'s right edge.
    void SlideOpen(QWidget* mainWindow);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace fw::ui::extraction
