// Window backgrounds, the splash picture and the shared style of the standard controls.
#include "ui/controls/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace fw::ui::controls::art {

namespace {

// Starts from WindowFont() so the text painted here shares its family, then replaces its 11-pixel
// size.
QFont font(int pixelSize, bool bold = false)
{
    QFont f = WindowFont();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Has to come first in each picture: a new QImage holds undefined pixels, and the opaque gradient
// covers all of them. Callers pass the whole image rectangle, which matters because the glow is
// placed from the width alone, as if r began at 0, 0.
void fillWindow(QPainter& p, const QRect& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour::kWindowTop);
    g.setColorAt(1, colour::kWindowBottom);
    p.fillRect(r, g);
    // A soft glow behind the title gives the surface some depth.
    QRadialGradient glow(QPointF(r.width() * 0.18, 0), r.width() * 0.55);
    // In the 805-wide window the glow is centred at x = 144.9 with a radius of 442.75. Past the
    // radius the last stop carries on, so its alpha of 0 leaves the rest of the gradient as it
    // was.
    glow.setColorAt(0, QColor(0x4c, 0xa6, 0xff, 26));
    glow.setColorAt(1, QColor(0x4c, 0xa6, 0xff, 0));
    p.fillRect(r, glow);
}

// The fill is opaque, so whatever lies inside a card must be drawn after it. The painter is left
// with the card's pen, brush, font and antialiasing, and later steps set what they need
// themselves.
void card(QPainter& p, const QRectF& r, const QString& title = {})
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::kCardBorder, 1));
    p.setBrush(colour::kCard);
    // The half-pixel inset puts the 1-pixel border on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    if (!title.isEmpty()) {
        p.setFont(font(9, true));
        p.setPen(colour::kAccent);
        // A 12-pixel line, 4 below the top and 8 in from each side: a card at 14, 42 has its title
        // at 22, 46.
        p.drawText(QRectF(r.left() + 8, r.top() + 4, r.width() - 16, 12), Qt::AlignLeft | Qt::AlignVCenter,
                   title);
    }
}

// The product's mark: a film frame with a small flame, as a wick.
void drawMark(QPainter& p, const QRectF& box)
{
    // The matching restore() keeps the missing pen and the gradient brush from reaching the
    // caller, which may be in the middle of its own drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0x7c, 0xc2, 0xff));
    g.setColorAt(1, colour::kAccentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, box.width() * 0.2, box.width() * 0.2);
    // The holes and the flame are sized from the box, so the mark works at 16 pixels as well as at
    // 80. In the 80-pixel box a hole is 7.2 wide and 8.64 high.
    const qreal hole = box.width() * 0.09;
    p.setBrush(QColor(0x16, 0x19, 0x1f, 200));
    for (int i = 0; i < 4; ++i) {
        // The tops lie at 16, 38, 60 and 82 percent of the height, so in a square box the last
        // hole ends at about 93 percent, still inside the frame.
        const qreal y = box.top() + box.height() * (0.16 + 0.22 * i);
        p.drawRoundedRect(QRectF(box.left() + hole * 0.8, y, hole, hole * 1.2), 1, 1);
        // 1.8 is the hole's own width plus the 0.8 margin used on the left, which makes the two
        // columns mirror each other.
        p.drawRoundedRect(QRectF(box.right() - hole * 1.8, y, hole, hole * 1.2), 1, 1);
    }
    QPainterPath flame;
    const QPointF c = box.center();
    const qreal s = box.width() * 0.22;
    // One curve runs from the tip down the right side and the next returns up the left, with
    // control points mirrored about the centre line. In the 80-pixel box s is 17.6, so the flame
    // reaches 26.4 above the centre and 19.36 below it.
    flame.moveTo(c.x(), c.y() - s * 1.5);
    flame.cubicTo(c.x() + s * 1.1, c.y() - s * 0.3, c.x() + s * 0.9, c.y() + s * 1.0, c.x(), c.y() + s * 1.1);
    flame.cubicTo(c.x() - s * 0.9, c.y() + s * 1.0, c.x() - s * 1.1, c.y() - s * 0.3, c.x(), c.y() - s * 1.5);
    // Spans just the flame's height, so both end colours show in full; a gradient over the whole
    // box would lose them.
    QLinearGradient fg(c.x(), c.y() - s * 1.5, c.x(), c.y() + s * 1.1);
    fg.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
    fg.setColorAt(1, QColor(0xff, 0x8a, 0x4c));
    p.setBrush(fg);
    p.drawPath(flame);
    p.restore();
}

void titleBar(QPainter& p, int width, const QString& title)
{
    // The bar is translucent and lets the window gradient through, so fillWindow must have run. It
    // takes rows 0 to 29 and the line below takes row 30, which leaves the content to start at 31.
    p.fillRect(QRect(0, 0, width, 30), QColor(0x12, 0x15, 0x1b, 150));
    p.fillRect(QRect(0, 30, width, 1), colour::kCardBorder);
    drawMark(p, QRectF(12, 6, 18, 18));
    p.setFont(font(12, true));
    p.setPen(colour::kText);
    // The text box is 400 wide whatever the window's width; in the 214-wide chooser it runs past
    // the image, which clips it. Left alignment keeps the title 8 pixels past the mark.
    p.drawText(QRect(38, 0, 400, 30), Qt::AlignLeft | Qt::AlignVCenter, title);
}

void outline(QPainter& p, const QRect& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3a, 0x42, 0x52), 1));
    // Without this the brush of the last shape would fill the whole window. The callers draw the
    // outline last so that neither the title bar nor a card covers it.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
}

} // namespace

// Gives other code access to the file-local function, whose name differs only in case.
void DrawMark(QPainter& p, const QRectF& box)
{
    drawMark(p, box);
}

QFont WindowFont()
{
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    // A size in pixels does not grow with the screen's DPI as points would, and the layouts are in
    // fixed pixels.
    f.setPixelSize(11);
    return f;
}

QImage MainBackground()
{
    // The format has no transparency, so the corners outside the rounded outline show the gradient
    // and not what lies behind the window.
    QImage img(805, 546, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    titleBar(p, img.width(), QStringLiteral("Corvalith Framewick Converter"));

    // Left: file, preview, player and timeline in one card.
    card(p, QRectF(14, 42, 494, 436), QStringLiteral("VIDEO FILE"));
    drawMark(p, QRectF(20, 60, 16, 16));
    // Set again because the titled card left the accent pen and its own brush in the painter.
    p.setPen(QPen(colour::kCardBorder, 1));
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(27.5, 88.5, 481, 322), 3, 3);
    // The empty timeline track, seen until a video gives the strip something to draw.
    p.drawImage(282, 431, TimelineBackground());

    // Right: information and settings.
    card(p, QRectF(516, 42, 280, 94), QStringLiteral("VIDEO INFORMATION"));
    // The cards of this column share x = 516 and a width of 280, with 8 pixels between them: this
    // one ends at 280 and the next starts at 288. Changing a height means moving those below.
    card(p, QRectF(516, 144, 280, 136), QStringLiteral("OUTPUT"));
    card(p, QRectF(516, 288, 280, 54));
    card(p, QRectF(516, 350, 280, 62));
    card(p, QRectF(516, 420, 280, 42));

    // Bottom strip.
    p.fillRect(QRect(0, 490, 805, 1), QColor(0x2a, 0x30, 0x3c));
    p.setFont(font(10));
    p.setPen(colour::kMuted);
    // This label is part of the picture, so changing its text means drawing the background again.
    p.drawText(QRect(470, 500, 170, 21), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Show last output"));
    outline(p, img.rect());
    return img;
}

QImage SplashPicture()
{
    QImage img(420, 160, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    // A second glow over the one from fillWindow, close to the mark's centre at 74, 80. Its alpha
    // falls from 60 to about 30 at 80 pixels and to 0 at 160.
    QRadialGradient glow(QPointF(80, 80), 160);
    glow.setColorAt(0, QColor(0x4c, 0xa6, 0xff, 60));
    glow.setColorAt(1, QColor(0x4c, 0xa6, 0xff, 0));
    p.fillRect(img.rect(), glow);
    drawMark(p, QRectF(34, 40, 80, 80));
    p.setPen(colour::kText);
    p.setFont(font(38, true));
    p.drawText(QRect(134, 34, 280, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Framewick"));
    p.setFont(font(13));
    p.setPen(colour::kMuted);
    p.drawText(QRect(136, 84, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvalith Framewick Converter"));
    p.setPen(colour::kAccent);
    p.setFont(font(11, true));
    p.drawText(QRect(136, 108, 280, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Video to GIF, stills and TV Wall  \u00b7  1.2"));
    outline(p, img.rect());
    return img;
}

QImage AboutBackground()
{
    QImage img(431, 267, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    titleBar(p, img.width(), QStringLiteral("About"));
    drawMark(p, QRectF(28, 58, 64, 64));
    p.setPen(colour::kText);
    p.setFont(font(20, true));
    p.drawText(QRect(110, 56, 300, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvalith Framewick"));
    p.setFont(font(12));
    p.setPen(colour::kMuted);
    // The muted pen set above stays in force down to the description; only the font changes on the
    // way.
    p.drawText(QRect(110, 84, 300, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Converter"));
    p.drawText(QRect(110, 104, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Version"));
    p.setFont(font(11));
    // The sentence has no line break of its own, so it needs the word wrap to fit the 380-pixel
    // width.
    p.drawText(QRect(28, 138, 380, 36), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Turns a stretch of video into an animated GIF, numbered still pictures or "
                              "one TV Wall picture."));
    // From 28 to 403, which leaves the same 28-pixel margin on both sides of the 431-wide picture.
    p.fillRect(QRect(28, 182, 375, 1), colour::kCardBorder);
    outline(p, img.rect());
    return img;
}

QImage QuestionBackground()
{
    QImage img(380, 218, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    titleBar(p, img.width(), QStringLiteral("Framewick"));
    // An information sign beside the message.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kAccentDeep);
    p.drawEllipse(QRectF(26, 62, 32, 32));
    p.setPen(Qt::white);
    p.setFont(font(20, true));
    // Uses the circle's own rectangle, so centring the letter there centres it in the circle.
    p.drawText(QRectF(26, 62, 32, 32), Qt::AlignCenter, QStringLiteral("i"));
    p.fillRect(QRect(20, 138, 340, 1), colour::kCardBorder);
    outline(p, img.rect());
    return img;
}

QImage OutputBackground()
{
    QImage img(476, 640, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    titleBar(p, img.width(), QStringLiteral("Output"));

    // The large card comes first because the next ones lie inside it and would vanish under its
    // opaque fill.
    card(p, QRectF(14, 40, 448, 280), QStringLiteral("OUTPUT PREVIEW"));
    card(p, QRectF(40, 64, 120, 92), QStringLiteral("Beginning"));
    card(p, QRectF(324, 64, 120, 92), QStringLiteral("Ending"));
    p.setPen(QPen(colour::kCardBorder, 1));
    p.setBrush(Qt::black);
    // Spans 186.5 to 289.5, so its centre at 238 is also that of the large card, which runs from
    // 14 to 462.
    p.drawRect(QRectF(186.5, 76.5, 103, 78));
    card(p, QRectF(20, 164, 436, 124), QStringLiteral("Frames List"));

    card(p, QRectF(14, 328, 448, 188));
    card(p, QRectF(14, 520, 448, 112));
    outline(p, img.rect());
    return img;
}

QImage ChooserBackground()
{
    QImage img(214, 544, QImage::Format_RGB32);
    QPainter p(&img);
    fillWindow(p, img.rect());
    titleBar(p, img.width(), QStringLiteral("Effects"));
    outline(p, img.rect());
    return img;
}

// One sheet for the themed windows. Rules such as QLabel[role="value"] or QLineEdit[hint="true"]
// match dynamic properties, so a widget gets that look only if its code sets the property; after a
// later change Qt has to polish the widget again. QFrame#Panel3 matches the object name, so
// renaming that object loses its black background.
QString WindowStyleSheet()
{
    // The order of rules matters, because of two equally specific ones the later wins. A pressed
    // tool button is usually hovered too, so :pressed follows :hover to get its darker background,
    // and :disabled follows both. The arrows are boxes of zero size whose borders form a triangle:
    // 3-pixel sides and a 3-pixel bottom edge give an up arrow 6 wide and 3 high. A radio
    // indicator is 11 pixels plus two 1-pixel borders, 13 in all, so a radius of 6 makes it look
    // round.
    return QStringLiteral(
        "QLabel { color: #c9d0dc; background: transparent; }"
        "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox {"
        "  color: #e6eaf1; background: #12151b; border: 1px solid #363e4d; border-radius: 3px;"
        "  selection-background-color: #236cc9; padding: 0px 2px; }"
        "QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus { border-color: #4ca6ff; }"
        "QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled {"
        "  color: #5a616e; border-color: #2a303b; }"
        "QSpinBox::up-button, QDoubleSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::down-button {"
        "  width: 10px; background: #262c37; border: none; }"
        "QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { width: 0; height: 0; border-left: 3px solid none;"
        "  border-right: 3px solid none; border-bottom: 3px solid #8b94a5; }"
        "QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { width: 0; height: 0; border-left: 3px solid none;"
        "  border-right: 3px solid none; border-top: 3px solid #8b94a5; }"
        "QComboBox::drop-down { width: 16px; border: none; background: #262c37; }"
        "QComboBox::down-arrow { width: 0; height: 0; border-left: 4px solid none; border-right: 4px solid none;"
        "  border-top: 4px solid #8b94a5; }"
        "QComboBox QAbstractItemView { color: #e6eaf1; background: #1e232c; border: 1px solid #363e4d;"
        "  selection-background-color: #236cc9; }"
        "QCheckBox, QRadioButton { color: #c9d0dc; background: transparent; spacing: 5px; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid #4a5364;"
        "  background: #12151b; }"
        "QCheckBox::indicator { border-radius: 2px; }"
        "QRadioButton::indicator { border-radius: 6px; }"
        "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: #4ca6ff;"
        "  border-color: #7cc2ff; }"
        "QToolButton { color: #dce1ea; background: #2c3340; border: 1px solid #424a5a; border-radius: 3px;"
        "  font-weight: bold; }"
        "QToolButton:hover { border-color: #4ca6ff; background: #36506e; }"
        "QToolButton:pressed { background: #1d2a3b; }"
        "QToolButton:disabled { color: #5a616e; border-color: #2a303b; background: #22262e; }"
        "QLabel[role=\"value\"] { color: #ffffff; }"
        "QLabel[role=\"heading\"], QLabel[role=\"link\"] { color: #4ca6ff; }"
        "QLabel[role=\"muted\"] { color: #8b94a5; }"
        "QLineEdit[hint=\"true\"] { color: silver; }"
        "QLineEdit[time=\"true\"] { padding: 0px; }"
        "QFrame#Panel3 { background: black; border: none; }"
        "QToolTip { color: #e6eaf1; background: #1e232c; border: 1px solid #4ca6ff; }"
        // Message boxes and small dialogs opened over a themed window take its dark look.
        "QMessageBox, QDialog { background: #1e232c; }"
        "QMessageBox QLabel { color: #eef1f6; font-size: 12px; }"
        "QPushButton { color: #eef1f6; background: #2c3340; border: 1px solid #4a5364; border-radius: 3px;"
        "  padding: 3px 14px; min-width: 56px; }"
        "QPushButton:hover, QPushButton:focus { border-color: #4ca6ff; }"
        "QPushButton:pressed { background: #1d2a3b; }"
        "QPushButton:disabled { color: #5a616e; border-color: #2a303b; }"
        "QProgressBar { background: #12151b; border: 1px solid #363e4d; border-radius: 3px; }"
        "QProgressBar::chunk { background: #4ca6ff; }");
}

} // namespace fw::ui::controls::art
