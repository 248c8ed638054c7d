#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// The program's pictures, drawn at start-up: window backgrounds, four-frame button strips,
// the splash picture, the question dialog's face grid and the timeline pieces. One dark look
// for all windows; only the sizes are fixed by the windows that use them.
namespace fw::ui::controls::art {

namespace colour {
inline const QColor kWindowTop{0x23, 0x27, 0x30};
inline const QColor kWindowBottom{0x16, 0x19, 0x1f};
inline const QColor kCard{0x1e, 0x23, 0x2c};
inline const QColor kCardBorder{0x30, 0x37, 0x44};
inline const QColor kText{0xdc, 0xe1, 0xea};
inline const QColor kMuted{0x8b, 0x94, 0xa5};
inline const QColor kAccent{0x4c, 0xa6, 0xff};
inline const QColor kAccentDeep{0x23, 0x6c, 0xc9};
inline const QColor kStart{0x45, 0xc8, 0x8a};
inline const QColor kEnd{0xff, 0x8a, 0x4c};
} // namespace colour

enum class Glyph { None, Play, Pause, Stop, Previous, Next, Capture, Minimise, Close, Folder, Open, Effects };
enum class Tone { Plain, Accent, Chrome };

// Main window background, 805 x 546, with the cards that group its controls.
QImage MainBackground();
// A strip of four frames (normal, hover, pressed, disabled), each the size of `backdrop`,
// drawn over the part of the window background the button covers.
QImage ButtonStrip(const QImage& backdrop, const QString& label, Glyph glyph, Tone tone = Tone::Plain);
// 420 x 160
QImage SplashPicture();
// 431 x 267
QImage AboutBackground();
// 380 x 218
QImage QuestionBackground();
// The output window, 476 x 640: preview with its Beginning and Ending boxes, the frame list, the
// destination and format card and the progress strip.
QImage OutputBackground();
// 300 x 261: cells of 75 x 29, columns normal, hover, pressed, greyed; rows Open, Save, Ok,
// Cancel, Yes, Close, Yes all, No, Help.
QImage FaceGrid();
// Timeline: strip background 219 x 15, one fill column 1 x 15, markers 11 x 18, segment bar.
QImage TimelineBackground();
QImage TimelineFill();
QImage MarkerPicture(bool start);
QImage SegmentBar(int width, int height);
// The sample picture the effect icons are made from, 32 x 32.
QImage EffectSamplePicture();
// The effect chooser's background, 214 x 544.
QImage ChooserBackground();

// The product's mark (a film frame with a small flame) filling `box`; also the program's icon.
void DrawMark(QPainter& p, const QRectF& box);

// Style sheet of the edits, spin edits, combo boxes, check and radio boxes of every window.
QString WindowStyleSheet();
// The windows' font: condensed so the fixed pixel layout holds the labels.
QFont WindowFont();

} // namespace fw::ui::controls::art
