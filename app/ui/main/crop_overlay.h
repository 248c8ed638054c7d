#pragma once

#include <QRect>
#include <QWidget>

#include <optional>

namespace fw::ui::main {

// Marks on the preview the part of the picture a crop keeps: the rest of the picture dimmed,
// the kept part outlined. It lies over the preview and lets the pointer through to it.
class CropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit CropOverlay(QWidget* preview);

    // Both in the preview's pixels: the kept part (none: nothing is marked) and where the
    // picture lies.
    void setArea(const std::optional<QRect>& kept, const QRect& picture);
    const std::optional<QRect>& kept() const { return m_kept; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QRect> m_kept;
    QRect m_picture;
};

} // namespace fw::ui::main
