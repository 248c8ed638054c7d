// The crop: dragged on the preview or typed, kept for the loaded video only.
#include "ui/main/main_window.h"

#include "ui/controls/picture_box.h"
#include "ui/main/crop_overlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace fw::ui::main {

pixel::Rect TForm1::PreviewPictureArea() const
{
    if (VideoWidth <= 0 || VideoHeight <= 0)
        return {};
    // As RenderPreview fits the picture.
    return pixel::FitRect({0, 0, VideoWidth, VideoHeight},
                          {0, 0, display->canvas().width(), display->canvas().height()});
}

QPoint TForm1::PreviewToPicture(QPoint at) const
{
    const pixel::Rect area = PreviewPictureArea();
    if (area.width() <= 0 || area.height() <= 0)
        return {};
    const auto edge = [](int offset, int span, int size) {
        const double scaled = std::round(static_cast<double>(offset) * size / span);
        return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(size)));
    };
    return {edge(at.x() - area.left, area.width(), VideoWidth), edge(at.y() - area.top, area.height(), VideoHeight)};
}

void TForm1::ShowCrop(const std::optional<pixel::CropRect>& crop)
{
    crop_edit->setText(crop ? QString::fromStdString(pixel::CropText(*crop)) : QString());
    const pixel::Rect area = PreviewPictureArea();
    if (!crop || area.width() <= 0 || area.height() <= 0) {
        crop_overlay->setArea(std::nullopt, {});
        return;
    }
    // The kept part's edges on the preview, at least one pixel apart.
    const double sx = static_cast<double>(area.width()) / VideoWidth;
    const double sy = static_cast<double>(area.height()) / VideoHeight;
    const int left = area.left + static_cast<int>(std::floor(crop->x * sx));
    const int top = area.top + static_cast<int>(std::floor(crop->y * sy));
    const int right = std::max(area.left + static_cast<int>(std::ceil((crop->x + crop->width) * sx)), left + 1);
    const int bottom = std::max(area.top + static_cast<int>(std::ceil((crop->y + crop->height) * sy)), top + 1);
    crop_overlay->setArea(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                          QRect(area.left, area.top, area.width(), area.height()));
}

void TForm1::SetCrop(const std::optional<pixel::CropRect>& crop)
{
    Crop = crop;
    ShowCrop(Crop);
    if (VideoWidth <= 0 || VideoHeight <= 0)
        return;
    const int w = pixel::CroppedWidth(Crop, VideoWidth);
    const int h = pixel::CroppedHeight(Crop, VideoHeight);
    if (ComboBox2->currentIndex() == 0) {
        // "Original Size" is the size of what is kept; the check box takes its proportions.
        ConstrainActive = false;
        pic_width->setValue(w);
        pic_height->setValue(h);
        CheckBox5Click();
    } else if (CheckBox5->isChecked()) {
        // A size of the user's own keeps its width and takes the kept part's proportions.
        LockProportion(static_cast<double>(w) / static_cast<double>(h));
        pic_widthChange();
    }
}

void TForm1::crop_editDone()
{
    // A message box taking the focus ends the editing a second time.
    if (m_cropEditing)
        return;
    m_cropEditing = true;
    const QString text = crop_edit->text().trimmed();
    if (text.isEmpty()) {
        if (Crop)
            SetCrop(std::nullopt);
        m_cropEditing = false;
        return;
    }
    const Result<pixel::CropRect> typed = pixel::ParseCropText(text.toStdString());
    const Status inside = typed ? pixel::CheckCropInside(*typed, VideoWidth, VideoHeight)
                                : Status::failure(typed.error());
    if (!inside) {
        ShowCrop(Crop); // the crop in force stays, and its text comes back
        showMessage(QString::fromStdString(inside.error()));
    } else if (*typed != Crop) {
        SetCrop(*typed);
    } else {
        ShowCrop(Crop);
    }
    m_cropEditing = false;
}

void TForm1::crop_clearClick()
{
    if (Crop)
        SetCrop(std::nullopt);
    else
        ShowCrop(Crop);
}

void TForm1::CropMouseHook(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    // Only the delivery to the preview itself (it holds the grab while a button is down), not
    // the window's first sight of the same event.
    if (watched != display)
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = display->mapFromGlobal(mouse->globalPosition().toPoint());
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return;
        m_cropDragEnded = false;
        m_cropDragging = false;
        // A video must be loaded and the press must land on its picture.
        const pixel::Rect area = PreviewPictureArea();
        m_cropArmed = TotalFrames != 0 && area.width() > 0 && area.height() > 0 && at.x() >= area.left
            && at.x() < area.right && at.y() >= area.top && at.y() < area.bottom;
        m_cropPress = at;
        return;
    }
    if (!m_cropArmed)
        return;
    if (type == QEvent::MouseMove && !m_cropDragging
        && (at - m_cropPress).manhattanLength() >= QApplication::startDragDistance())
        m_cropDragging = true;
    if (type == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
        return;
    if (!m_cropDragging) {
        if (type == QEvent::MouseButtonRelease)
            m_cropArmed = false; // a click: it plays or pauses as before
        return;
    }
    const QPoint from = PreviewToPicture(m_cropPress);
    const QPoint to = PreviewToPicture(at);
    const pixel::CropRect dragged = pixel::ClampCrop({std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                                                      std::abs(to.x() - from.x()), std::abs(to.y() - from.y())},
                                                     VideoWidth, VideoHeight);
    if (type == QEvent::MouseMove) {
        ShowCrop(dragged);
        return;
    }
    m_cropArmed = false;
    m_cropDragging = false;
    m_cropDragEnded = true;
    SetCrop(dragged);
}

} // namespace fw::ui::main
