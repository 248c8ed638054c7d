// Button strips, the face grid and the small pictures of the timeline.
#include "ui/controls/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace fw::ui::controls::art {

namespace {

// The order matters: ButtonStrip and FaceGrid lay their frames from left to right in this
// sequence, and the buttons pick a frame by its position.
enum class State { Normal, Hover, Pressed, Disabled };

// Rows of the question dialog's face grid, top to bottom.
constexpr const char* kFaceLabels[] = {"Open", "Save", "Ok", "Cancel", "Yes", "Close", "Yes all", "No", "Help"};

// Starts from the window font and overrides only size and weight. The size is in pixels because
// labels must fit button faces of fixed pixel height.
QFont labelFont(int pixelSize, bool bold)
{
    QFont f = WindowFont();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Builds the symbol around the centre of the box, with most offsets as fractions of the shorter
// side, so it keeps its proportions in a wide box. The painter's pen and brush are left changed,
// so a caller has to set its own again before drawing more.
void drawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& ink)
{
    const QPointF c = box.center();
    const qreal s = std::min(box.width(), box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath path;
    switch (glyph) {
    case Glyph::None:
        return;
    case Glyph::Play:
        path.moveTo(c.x() - s * 0.22, c.y() - s * 0.28);
        path.lineTo(c.x() + s * 0.30, c.y());
        path.lineTo(c.x() - s * 0.22, c.y() + s * 0.28);
        path.closeSubpath();
        break;
    case Glyph::Pause:
        path.addRoundedRect(QRectF(c.x() - s * 0.24, c.y() - s * 0.26, s * 0.17, s * 0.52), 1, 1);
        path.addRoundedRect(QRectF(c.x() + s * 0.07, c.y() - s * 0.26, s * 0.17, s * 0.52), 1, 1);
        break;
    case Glyph::Stop:
        path.addRoundedRect(QRectF(c.x() - s * 0.23, c.y() - s * 0.23, s * 0.46, s * 0.46), 2, 2);
        break;
    // A bar and a triangle pointing at it. The tip stops at 0.16 and the bar begins at 0.20, which
    // leaves a gap of 0.04 of the side. Next uses the same numbers mirrored.
    case Glyph::Previous:
        path.addRect(QRectF(c.x() - s * 0.28, c.y() - s * 0.24, s * 0.08, s * 0.48));
        path.moveTo(c.x() + s * 0.26, c.y() - s * 0.25);
        path.lineTo(c.x() - s * 0.16, c.y());
        path.lineTo(c.x() + s * 0.26, c.y() + s * 0.25);
        path.closeSubpath();
        break;
    case Glyph::Next:
        path.addRect(QRectF(c.x() + s * 0.20, c.y() - s * 0.24, s * 0.08, s * 0.48));
        path.moveTo(c.x() - s * 0.26, c.y() - s * 0.25);
        path.lineTo(c.x() + s * 0.16, c.y());
        path.lineTo(c.x() - s * 0.26, c.y() + s * 0.25);
        path.closeSubpath();
        break;
    case Glyph::Capture: {
        const QRectF body(c.x() - s * 0.32, c.y() - s * 0.18, s * 0.64, s * 0.44);
        path.addRoundedRect(body, 2.5, 2.5);
        path.addRect(QRectF(c.x() - s * 0.12, c.y() - s * 0.28, s * 0.24, s * 0.12));
        QPainterPath lens;
        lens.addEllipse(QPointF(c.x(), c.y() + s * 0.04), s * 0.13, s * 0.13);
        // The hole is cut before the small disc is added; the other way round the cut would remove
        // the disc too. At a side of 16 this leaves a ring between radius 2.08 and 0.96.
        path = path.subtracted(lens);
        path.addEllipse(QPointF(c.x(), c.y() + s * 0.04), s * 0.06, s * 0.06);
        break;
    }
    case Glyph::Minimise:
        // Fixed pixel offsets here and in Close: these two marks keep their size whatever the box
        // measures.
        path.addRoundedRect(QRectF(c.x() - 5, c.y() + 1, 10, 2), 1, 1);
        break;
    // The cross is stroked, not filled, so it needs a pen and returns before the shared drawPath
    // at the end.
    case Glyph::Close: {
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(c.x() - 4.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() + 4.5));
        p.drawLine(QPointF(c.x() + 4.5, c.y() - 4.5), QPointF(c.x() - 4.5, c.y() + 4.5));
        return;
    }
    case Glyph::Folder:
    case Glyph::Open: {
        const qreal w = s * 0.70;
        const qreal h = s * 0.50;
        const QRectF body(c.x() - w / 2, c.y() - h / 2 + 1, w, h);
        path.addRoundedRect(QRectF(body.left(), body.top() - 2, w * 0.42, 4), 1, 1);
        path.addRoundedRect(body, 1.5, 1.5);
        break;
    }
    case Glyph::Effects: {
        // A four-pointed sparkle.
        const qreal r = s * 0.34;
        path.moveTo(c.x(), c.y() - r);
        // The centre serves as the control point of all four curves, which pulls each side inwards
        // and leaves sharp points at distance r.
        path.quadTo(c, QPointF(c.x() + r, c.y()));
        path.quadTo(c, QPointF(c.x(), c.y() + r));
        path.quadTo(c, QPointF(c.x() - r, c.y()));
        path.quadTo(c, QPointF(c.x(), c.y() - r));
        break;
    }
    }
    p.drawPath(path);
}

// One frame of a button over its backdrop.
void drawFace(QPainter& p, const QRectF& r, const QString& label, Glyph glyph, Tone tone, State state)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel border on pixel centres, so it stays sharp under
    // antialiasing and inside the frame.
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius stays below half the height on low buttons: a height of 10 gives 4, while 22
    // gives the full 6.
    const qreal radius = tone == Tone::Chrome ? 4 : std::min(6.0, r.height() / 2 - 1);
    QColor top, bottom, border, ink;
    switch (tone) {
    case Tone::Accent:
        top = QColor(0x57, 0xb0, 0xff);
        bottom = colour::kAccentDeep;
        border = QColor(0x7c, 0xc2, 0xff);
        ink = Qt::white;
        break;
    case Tone::Chrome:
        // Fully transparent, so a resting Chrome button shows only its symbol on the backdrop. The
        // zero alpha of the border also switches the pen off further down.
        top = bottom = QColor(0, 0, 0, 0);
        border = QColor(0, 0, 0, 0);
        ink = colour::kMuted;
        break;
    case Tone::Plain:
        top = QColor(0x34, 0x3b, 0x49);
        bottom = QColor(0x29, 0x2f, 0x3b);
        border = QColor(0x42, 0x4a, 0x5a);
        ink = colour::kText;
        break;
    }
    switch (state) {
    case State::Normal:
        break;
    case State::Hover:
        if (tone == Tone::Chrome) {
            // Chrome gets a fill only under the mouse or when pressed, and the close symbol gets a
            // red one in place of the grey.
            top = bottom = (glyph == Glyph::Close ? QColor(0xd9, 0x45, 0x45) : QColor(0x3a, 0x41, 0x50));
            ink = Qt::white;
        } else {
            top = top.lighter(122);
            bottom = bottom.lighter(118);
            border = colour::kAccent;
            ink = tone == Tone::Accent ? Qt::white : QColor(0xff, 0xff, 0xff);
        }
        break;
    case State::Pressed:
        if (tone == Tone::Chrome) {
            top = bottom = (glyph == Glyph::Close ? QColor(0xa8, 0x30, 0x30) : QColor(0x2b, 0x31, 0x3d));
            ink = Qt::white;
        } else {
            // Turning the gradient over puts the darker end at the top, which makes the face look
            // sunk in; both ends are then darkened as well.
            std::swap(top, bottom);
            top = top.darker(120);
            bottom = bottom.darker(110);
            border = colour::kAccent;
        }
        break;
    case State::Disabled:
        // A disabled Chrome button stays transparent, and only its ink turns grey.
        if (tone != Tone::Chrome) {
            top = QColor(0x26, 0x2b, 0x34);
            bottom = QColor(0x22, 0x26, 0x2e);
            border = QColor(0x30, 0x35, 0x40);
        }
        ink = QColor(0x5a, 0x61, 0x6e);
        break;
    }
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);
    if (tone != Tone::Chrome && state != State::Pressed && state != State::Disabled) {
        // A faint top highlight gives the face some depth.
        p.setPen(QPen(QColor(255, 255, 255, 28), 1));
        // The line is shortened by the radius at both ends so that it doesn't run out over the
        // rounded corners.
        p.drawLine(QPointF(body.left() + radius, body.top() + 1), QPointF(body.right() - radius, body.top() + 1));
    }
    // Only the label and symbol move down a pixel when pressed; the body has already been drawn in
    // its usual place.
    const QPointF shift = state == State::Pressed ? QPointF(0, 1) : QPointF(0, 0);
    const QRectF content = r.translated(shift);
    if (label.isEmpty()) {
        // Without a label the symbol fills a centred square 6 pixels smaller than the shorter
        // side: a face of 56 x 22 gives it 16 x 16.
        const qreal s = std::min(content.width(), content.height()) - 6;
        drawGlyph(p, glyph, QRectF(content.center().x() - s / 2, content.center().y() - s / 2, s, s), ink);
        return;
    }
    const int pixel = tone == Tone::Accent ? 15 : (r.height() <= 22 ? 11 : 12);
    QFont font = labelFont(pixel, true);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const qreal textWidth = fm.horizontalAdvance(label);
    // At most 16 pixels, less on low faces: a height of 22 gives 12. Without a symbol both its
    // size and the gap are 0, so the text alone is centred.
    const qreal glyphSize = glyph == Glyph::None ? 0 : std::min(content.height() - 10, 16.0);
    const qreal gap = glyph == Glyph::None ? 0 : 6;
    const qreal total = glyphSize + gap + textWidth;
    // Symbol, gap and text are centred as one block. With a face 100 wide, a symbol of 16, a gap
    // of 6 and text of 40, the block is 62 wide, starts at 19, and the text starts at 41.
    qreal x = content.center().x() - total / 2;
    if (glyph != Glyph::None) {
        drawGlyph(p, glyph, QRectF(x, content.center().y() - glyphSize / 2, glyphSize, glyphSize), ink);
        x += glyphSize + gap;
    }
    p.setPen(ink);
    p.drawText(QRectF(x, content.top(), textWidth + 2, content.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

} // namespace

// Makes the four-frame picture that TZNQButton::setPicture expects. The backdrop fixes the frame
// size: 56 x 22 yields a strip of 224 x 22. It should be cut from the spot where the button will
// stand, as the frames are opaque.
QImage ButtonStrip(const QImage& backdrop, const QString& label, Glyph glyph, Tone tone)
{
    const int w = backdrop.width();
    const int h = backdrop.height();
    QImage strip(4 * w, h, QImage::Format_RGB32);
    QPainter p(&strip);
    const State states[] = {State::Normal, State::Hover, State::Pressed, State::Disabled};
    for (int k = 0; k < 4; ++k) {
        // A new QImage holds undefined pixels, so the backdrop has to cover the whole frame before
        // the face goes over it.
        p.drawImage(k * w, 0, backdrop);
        p.save();
        // The clip keeps a long label out of the neighbouring frame. It must be undone by restore,
        // or the next backdrop would be clipped away.
        p.setClipRect(k * w, 0, w, h);
        drawFace(p, QRectF(k * w, 0, w, h), label, glyph, tone, states[k]);
        p.restore();
    }
    return strip;
}

// Draws nine rows of four cells, each 75 x 29, which makes 300 x 261. The question dialog cuts its
// faces out by pixel offset, so a change to the cell size or row order has to be matched by its
// kRow constants and columns.
QImage FaceGrid()
{
    const QImage background = QuestionBackground();
    QImage grid(300, 261, QImage::Format_RGB32);
    QPainter p(&grid);
    for (int row = 0; row < 9; ++row) {
        // All cells share one piece of background, taken where the leftmost button of the
        // four-button question stands.
        const QImage backdrop = background.copy(32, 148, 75, 29);
        // Rows 2 and 6 are "Ok" and "Yes all", the two answers that agree.
        const Tone tone = row == 2 || row == 6 ? Tone::Accent : Tone::Plain;
        const State states[] = {State::Normal, State::Hover, State::Pressed, State::Disabled};
        for (int col = 0; col < 4; ++col) {
            const QRectF cell(col * 75, row * 29, 75, 29);
            p.drawImage(cell.topLeft(), backdrop);
            p.save();
            p.setClipRect(cell);
            // The face is one pixel smaller on each side, so a rim of background remains around it
            // in the cell.
            drawFace(p, cell.adjusted(1, 1, -1, -1), QString::fromLatin1(kFaceLabels[row]), Glyph::None,
                     tone, states[col]);
            p.restore();
        }
    }
    return grid;
}

QImage TimelineBackground()
{
    QImage img(219, 15, QImage::Format_RGB32);
    img.fill(colour::kCard);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::kCardBorder, 1));
    p.setBrush(QColor(0x12, 0x15, 0x1b));
    // The outline covers pixel rows 4 and 10, which leaves rows 5 to 9 as the inside of the
    // groove.
    p.drawRoundedRect(QRectF(3.5, 4.5, 212, 6), 3, 3);
    return img;
}

// A single column is enough because the colour changes only from top to bottom. It paints rows 5
// to 9, exactly the inside of the groove in TimelineBackground.
QImage TimelineFill()
{
    QImage img(1, 15, QImage::Format_RGB32);
    img.fill(colour::kCard);
    QPainter p(&img);
    QLinearGradient g(0, 5, 0, 10);
    g.setColorAt(0, QColor(0x7c, 0xc2, 0xff));
    g.setColorAt(1, colour::kAccentDeep);
    p.fillRect(QRect(0, 5, 1, 5), g);
    return img;
}

// A pin whose tip lies at x 5.5, the middle of the 11-pixel picture; the short line below carries
// that point down to the lower edge.
QImage MarkerPicture(bool start)
{
    QImage img(11, 18, QImage::Format_RGB32);
    img.fill(colour::kCard);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = start ? colour::kStart : colour::kEnd;
    QPainterPath pin;
    pin.moveTo(1, 1);
    pin.lineTo(10, 1);
    pin.lineTo(10, 9);
    pin.lineTo(5.5, 15);
    pin.lineTo(1, 9);
    pin.closeSubpath();
    p.setPen(QPen(ink.darker(140), 1));
    p.setBrush(ink);
    p.drawPath(pin);
    p.setPen(QPen(ink, 1));
    p.drawLine(QPointF(5.5, 15), QPointF(5.5, 17.5));
    return img;
}

QImage SegmentBar(int width, int height)
{
    // A width or height of 0 or less becomes 1, since a QImage without area is null and can't be
    // painted on.
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    QPainter p(&img);
    // Runs between the same two colours as the start and end markers, over whatever width was
    // asked for.
    QLinearGradient g(0, 0, img.width(), 0);
    g.setColorAt(0, colour::kStart);
    g.setColorAt(1, colour::kEnd);
    p.fillRect(img.rect(), g);
    return img;
}

QImage EffectSamplePicture()
{
    // Sky, sun, hills and a red roof: every effect changes it visibly, so its icon tells the
    // effects apart at 20 x 20.
    QImage img(32, 32, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 20);
    sky.setColorAt(0, QColor(0x2f, 0x7f, 0xe0));
    sky.setColorAt(1, QColor(0xa8, 0xd8, 0xff));
    p.fillRect(0, 0, 32, 20, sky);
    p.fillRect(0, 20, 32, 12, QColor(0x3c, 0xa0, 0x3c));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd2, 0x3c));
    p.drawEllipse(QRectF(19, 3, 10, 10));
    p.setBrush(QColor(0x2a, 0x78, 0x2a));
    // The hill starts at x -8, so its left part is cut off, and its top at 15 rises above the
    // horizon at 20.
    p.drawEllipse(QRectF(-8, 15, 26, 16));
    p.setBrush(QColor(0xf0, 0xe6, 0xd2));
    p.drawRect(QRectF(6, 19, 11, 9));
    p.setBrush(QColor(0xd2, 0x32, 0x28));
    // Drawn after the wall because the two overlap: the wall begins at row 19, while the roof
    // reaches down to 20.
    p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(11.5, 12), QPointF(19, 20)}));
    p.setBrush(QColor(0x28, 0x3c, 0x8c));
    p.drawRect(QRectF(10, 22, 3, 6));
    return img;
}

} // namespace fw::ui::controls::art
