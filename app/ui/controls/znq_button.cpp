/*
 * Draws a button from a strip of four frames and fades between the first two. Everything visible
 * is composed in m_surface, which paintEvent copies to the screen: copyFrame puts a whole frame
 * there, drawText writes over it, and FadeTimerTimer puts blended frames there. Enter and leave
 * events only set the direction and start the timer, while a press or release stops the fade and
 * shows a fixed frame. m_blendLevel outlives a stopped or reversed fade, so the next one continues
 * from it.
 */
#include "ui/controls/znq_button.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace fw::ui::controls {

const fade::BlendTable& SharedBlendTable()
{
    // Built on the first call. The constructor makes that call, so the work is done before a fade
    // needs the table.
    static const fade::BlendTable table;
    return table;
}

TZNQButton::TZNQButton(QWidget* parent) : QWidget(parent)
{
    resize(105, 105);
    m_fadeTimer.setInterval(10);
    connect(&m_fadeTimer, &QTimer::timeout, this, &TZNQButton::FadeTimerTimer);
    SharedBlendTable();
}

void TZNQButton::setPicture(const QImage& picture)
{
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    if (picture.width() > 0 && picture.height() > 0) {
        // The strip's width must be a multiple of four: 224 x 22 makes a button of 56 x 22.
        resize(picture.width() / 4, picture.height());
        m_ani = true;
    }
    // Needed besides the resize, which sends no event when the new strip has the same frame size.
    Paint();
}

QImage& TZNQButton::PictureCanvas()
{
    if (m_picture.isNull()) {
        m_picture = QImage(width(), height(), QImage::Format_RGB32);
        m_picture.fill(Qt::white);
    }
    return m_picture;
}

void TZNQButton::setMYText(const QString& text)
{
    m_text = text;
    Paint();
}

void TZNQButton::setMYTextColor(const QColor& color)
{
    m_textColor = color;
    Paint();
}

void TZNQButton::Paint()
{
    // An explicitly hidden button draws nothing; showEvent paints it again.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    copyFrame(isEnabled() ? 0 : 3);
    drawText();
}

// Copies frame k from x = k * w; with frames 56 wide, frame 2 starts at 112. This wipes any text
// on the surface, so callers that want it call drawText afterwards.
void TZNQButton::copyFrame(int k)
{
    if (m_surface.size() != size()) {
        m_surface = QImage(size(), QImage::Format_RGB32);
        m_surface.fill(Qt::black);
    }
    if (!m_picture.isNull()) {
        const int w = frameWidth();
        QPainter painter(&m_surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_picture, QRect(k * w, 0, w, m_picture.height()));
    }
    update();
}

void TZNQButton::drawText()
{
    if (m_text.isEmpty() || m_surface.isNull())
        return;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(18);
    font.setBold(true);
    QPainter painter(&m_surface);
    painter.setFont(font);
    painter.setPen(m_textColor);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_text);
    // The text sits 20 pixels left of centre: a width of 105 and text of 40 give 52 - 20 - 20 =
    // 12.
    const int left = width() / 2 - textWidth / 2 - 20;
    painter.drawText(QRect(left, 9, textWidth + 4, height() + 40), Qt::AlignLeft | Qt::AlignTop, m_text);
    update();
}

void TZNQButton::stopFade()
{
    m_fadeTimer.stop();
    m_enterFade = false;
    m_leaveFade = false;
}

// Entering from level 0 draws 0, 10 and so on up to 250; the next value, 260, ends the fade after
// 26 steps, about 260 ms. Leaving from 255 runs down to 5 and ends at -5, also after 26.
void TZNQButton::FadeTimerTimer()
{
    const int bw = width();
    const int bh = height();
    // Both frames are cut afresh at each step because BlendTowards writes its result into
    // m_normalCopy.
    m_normalCopy = m_picture.copy(0, 0, bw, bh).convertToFormat(QImage::Format_RGB888);
    m_hoverCopy = m_picture.copy(bw, 0, bw, bh).convertToFormat(QImage::Format_RGB888);
    auto blendAndDraw = [&] {
        const int level = qBound(0, m_blendLevel, 255);
        for (int y = 0; y < bh; ++y)
            fade::BlendTowards(m_normalCopy.scanLine(y), m_hoverCopy.constScanLine(y),
                         static_cast<std::size_t>(bw) * 3, SharedBlendTable(), level);
        QPainter painter(&m_surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_normalCopy);
        update();
    };
    if (m_enterFade) {
        blendAndDraw();
        m_blendLevel += 10;
    }
    if (m_leaveFade) {
        blendAndDraw();
        m_blendLevel -= 10;
    }
    if (m_blendLevel < 0 || m_blendLevel > 255) {
        if (m_enterFade) {
            // The last blend stops short of the end, so the level is set to its limit and the
            // exact frame is copied.
            m_blendLevel = 255;
            copyFrame(1);
        } else if (m_leaveFade) {
            m_blendLevel = 0;
            copyFrame(0);
        }
        stopFade();
    }
}

void TZNQButton::paintEvent(QPaintEvent*)
{
    // Catches a surface that doesn't match the widget yet, for instance before its first painting.
    if (m_surface.size() != size())
        Paint();
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

void TZNQButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Paint();
}

void TZNQButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Paint();
}

void TZNQButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A fade still running would draw over the disabled frame at its next step.
        if (!isEnabled())
            stopFade();
        Paint();
    }
}

void TZNQButton::enterEvent(QEnterEvent* event)
{
    if (m_ani && isEnabled()) {
        // Only one direction may be set at a time. The level isn't reset, so coming back halfway
        // through a leaving fade continues from the shade now showing.
        m_enterFade = true;
        m_leaveFade = false;
        m_fadeTimer.start();
    } else if (isEnabled()) {
        copyFrame(1);
    }
    drawText();
    QWidget::enterEvent(event);
    emit mouseEnter();
}

void TZNQButton::leaveEvent(QEvent* event)
{
    if (m_ani && isEnabled()) {
        m_leaveFade = true;
        m_enterFade = false;
        m_fadeTimer.start();
    } else if (isEnabled()) {
        copyFrame(0);
    }
    drawText();
    QWidget::leaveEvent(event);
    emit mouseLeave();
}

void TZNQButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        stopFade();
        // Counts as fully hovered, so that leaving afterwards fades down from the hover frame.
        m_blendLevel = 255;
        copyFrame(2);
        drawText();
    }
    emit mouseDown(event->button(), event->position().toPoint());
}

void TZNQButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool left = event->button() == Qt::LeftButton;
    if (left) {
        stopFade();
        copyFrame(1);
        drawText();
    }
    emit mouseUp(event->button(), event->position().toPoint());
    // A release outside the button still reports mouseUp but is no click, so a press can be taken
    // back by dragging away.
    if (left && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TZNQButton::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event->position().toPoint());
}

} // namespace fw::ui::controls
