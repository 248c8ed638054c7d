/*
 * Dims the picture around a kept rectangle and outlines that rectangle. setArea stores both
 * rectangles and schedules a repaint only when one has changed; paintEvent draws from them.
 */
#include "ui/main/crop_overlay.h"

#include <QPainter>
#include <QRegion>

namespace fw::ui::main {

CropOverlay::CropOverlay(QWidget* preview) : QWidget(preview)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(preview->rect());
}

void CropOverlay::setArea(const std::optional<QRect>& kept, const QRect& picture)
{
    if (kept == m_kept && picture == m_picture)
        return;
    m_kept = kept;
    m_picture = picture;
    update();
}

void CropOverlay::paintEvent(QPaintEvent*)
{
    if (!m_kept)
        return;
    QPainter painter(this);
    // Clipping out the kept part lets a single fill dim all sides of it.
    painter.setClipRegion(QRegion(m_picture).subtracted(QRegion(*m_kept)));
    painter.fillRect(m_picture, QColor(0, 0, 0, 150));
    painter.setClipping(false);
    // Dark under light dashes: the outline shows on any picture.
    const QRect edge = m_kept->adjusted(0, 0, -1, -1);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel pen draws one pixel beyond the rectangle's size, hence the smaller edge.
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.drawRect(edge);
}

} // namespace fw::ui::main
