#pragma once

#include "core/fade/blend_table.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

// The picture button of every window: one picture holds four frames side by side (normal,
// hover, pressed, disabled); entering and leaving fade between normal and hover in 10 ms
// steps; the left button shows the pressed frame; an optional text is drawn over it.
namespace fw::ui::controls {

// One table for all buttons: its values never change, and 511 x 256 entries per button
// would cost half a megabyte each.
const fade::BlendTable& SharedBlendTable();

class TZNQButton : public QWidget {
    Q_OBJECT
public:
    explicit TZNQButton(QWidget* parent = nullptr);

    // Copies the strip; a non-empty one resizes the button to one frame and turns Ani on.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // The strip to draw into for windows that repaint a button's picture themselves; an
    // empty picture first becomes a bitmap of the button's size. Call Paint() afterwards.
    QImage& PictureCanvas();

    bool Ani() const { return m_ani; }
    void setAni(bool ani) { m_ani = ani; }
    const QString& MYText() const { return m_text; }
    void setMYText(const QString& text);
    QColor MYTextColor() const { return m_textColor; }
    void setMYTextColor(const QColor& color);

    // Redraws the resting face: frame 0, or frame 3 when disabled, and the text.
    void Paint();

    // What the button shows now (button-sized).
    const QImage& surface() const { return m_surface; }
    int BlendLevel() const { return m_blendLevel; }
    bool EnterFade() const { return m_enterFade; }
    bool LeaveFade() const { return m_leaveFade; }
    bool fadeRunning() const { return m_fadeTimer.isActive(); }

public slots:
    // One step of the fade (the 10 ms timer); public so tests can step it.
    void FadeTimerTimer();

signals:
    void clicked();
    void mouseDown(Qt::MouseButton button, QPoint pos);
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void mouseMove(QPoint pos);
    void mouseEnter();
    void mouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int frameWidth() const { return m_picture.width() / 4; }
    void copyFrame(int k);
    void drawText();
    void stopFade();

    QImage m_picture;
    QImage m_surface;
    QImage m_normalCopy; // 24-bit
    QImage m_hoverCopy;  // 24-bit
    QTimer m_fadeTimer;
    int m_blendLevel = 0;
    bool m_enterFade = false;
    bool m_leaveFade = false;
    bool m_ani = false;
    QString m_text;
    QColor m_textColor = Qt::black;
};

} // namespace fw::ui::controls
