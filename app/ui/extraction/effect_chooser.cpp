#include "ui/extraction/effect_chooser.h"

#include "ui/controls/artwork.h"

#include <QPalette>

namespace fw::ui::extraction {

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(214, 544);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, controls::art::colour::kCard);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TForm3::SlideOpen(QWidget* mainWindow)
{
    if (mainWindow)
        move(mainWindow->x() + mainWindow->width() - 2, mainWindow->y());
    show();
}

void TForm3::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit closed();
}

} // namespace fw::ui::extraction
