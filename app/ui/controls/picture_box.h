#pragma once

#include <QImage>
#include <QWidget>

// A plain picture control: draws its picture at the top-left corner (or stretched to the
// control) and reports mouse presses, releases and clicks.
namespace fw::ui::controls {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // The picture to draw into; repaint with update() afterwards.
    QImage& canvas() { return m_picture; }

    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

signals:
    void mouseDown(Qt::MouseButton button, QPoint pos);
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    bool m_stretch = false;
};

} // namespace fw::ui::controls
