// The output window's controls at their fixed places.
#include "ui/output/run_form.h"

#include "core/run/size_text.h"
#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <utility>

namespace fw::ui::output {

namespace {

using controls::art::Glyph;
using controls::art::Tone;

// A surface painted by the window's handler, for the strip that can be thousands of pixels wide.
class PaintBox final : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;
    // The callable is moved into the widget and runs on each paint, so whatever it captures must
    // outlive the widget. The one instance made in this window captures the window that owns the
    // box.
    PaintBox(QWidget* parent, Painter paint) : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    // Passes on only the exposed rectangle, so a handler can skip the thumbnails scrolled out of
    // sight. The QPainter lives for this one call and must not be kept. An empty callable would
    // throw here, so a PaintBox needs one from the start.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        m_paint(p, event->rect());
    }

private:
    Painter m_paint;
};

// The label is sized once, to the text given here. No layout manages this window, so a longer text
// set later is cut off unless the caller resizes the label or gives it room beforehand, as
// createStrip does for Label17.
QLabel* label(QWidget* parent, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

// Qt makes radio buttons with the same parent exclude one another until they are put in a button
// group. The parent passed here therefore decides which choices compete, not just where the button
// is drawn.
QRadioButton* radio(QWidget* parent, const QString& text, const QRect& place, bool checked = false)
{
    auto* r = new QRadioButton(text, parent);
    r->setGeometry(place);
    r->setChecked(checked);
    return r;
}

// Cuts the piece of the window picture that lies under the button and has the button art drawn
// from it, so the button blends into the background. This works because the picture sits at 0,0 of
// the window: place is valid both as window and as picture coordinates. The width and height of
// place serve the cut only; the move uses just its corner.
controls::TZNQButton* imageButton(QWidget* parent, const QImage& background, const QRect& place, const QString& text,
                                  Glyph glyph, Tone tone = Tone::Plain)
{
    auto* b = new controls::TZNQButton(parent);
    b->setPicture(controls::art::ButtonStrip(background.copy(place), text, glyph, tone));
    b->move(place.topLeft());
    return b;
}

// Every format box gets the same corner and width, just below the format list, and starts hidden;
// the boxes would cover each other if two were shown at once. The height has to stay clear of the
// progress caption at y 525: 450 + 57 ends at 507, and the taller icon box, 450 + 66, at 516.
QGroupBox* box(QWidget* parent, int height)
{
    auto* b = new QGroupBox(QStringLiteral("Setup"), parent);
    b->setGeometry(120, 450, 281, height);
    b->hide();
    return b;
}

// Group boxes, radio and check boxes of this window keep the program's dark look: light-grey
// boxes would put the window's black text on the dark background.
QString formStyle()
{
    // The shared window style comes first, so where selectors are equally specific the rules added
    // here win. The rules for #Edit1, #ani_delay and role="advice" match by object name and
    // property, so they do nothing for a control whose name or role is not set.
    return controls::art::WindowStyleSheet()
        + QStringLiteral(
            "QGroupBox { color: #8b94a5; background: #232933; border: 1px solid #363e4d; border-radius: 4px;"
            "  margin-top: 6px; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
            "QProgressBar { background: #12151b; border: 1px solid #363e4d; border-radius: 3px; }"
            "QProgressBar::chunk { background: #4ca6ff; border-radius: 2px; }"
            "QSlider::groove:horizontal { height: 4px; background: #363e4d; border-radius: 2px; }"
            "QSlider::handle:horizontal { width: 10px; margin: -5px 0; background: #4ca6ff; border-radius: 5px; }"
            "QLineEdit#Edit1, QLineEdit#ani_delay { border: none; }"
            "QScrollBar:horizontal { height: 12px; background: #12151b; border: none; }"
            "QScrollBar::handle:horizontal { background: #4a5364; border-radius: 4px; min-width: 24px; margin: 2px; }"
            "QScrollBar::handle:horizontal:hover { background: #4ca6ff; }"
            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"
            "QLabel[role=\"advice\"] { color: #8b94a5; }"
            // A choice that does not apply (a still format's "Forward and back", a lossless
            // WebP's quality) looks it.
            "QCheckBox:disabled { color: #5a616e; }"
            "QCheckBox::indicator:disabled { border-color: #2a303b; }"
            "QCheckBox::indicator:checked:disabled { background: #2d4d70; }"
            "QSlider::handle:horizontal:disabled { background: #4a5364; }");
}

} // namespace

// Creation order is also stacking order: a later sibling lies above an earlier one. The background
// picture is therefore made first, and a control created before it would be hidden behind it.
void TRUN_FORM::createControls()
{
    const QImage background = controls::art::OutputBackground();
    Image1 = new controls::PictureBox(this);
    Image1->setGeometry(0, 0, 476, 640);
    Image1->setPicture(background);

    auto button = [&](const QRect& place, const QString& text, Glyph glyph, Tone tone = Tone::Plain) {
        return imageButton(this, background, place, text, glyph, tone);
    };

    ZNQButton2 = button(QRect(399, 1, 56, 22), {}, Glyph::Close, Tone::Chrome);
    ZNQButton2->setToolTip(QStringLiteral("Close"));
    // Has to run before the name table at the end of this method, which reads ani_delay,
    // ScrollBox1, Timer2 and other members that createStrip fills. They are null until then, and
    // naming a null object would crash.
    createStrip(background);

    // Destination.
    Label1 = label(this, QStringLiteral("Destination Folder :"), 32, 340);
    // These two are the only radio buttons whose parent is the window itself, so they exclude each
    // other without a group. The format radio buttons belong to their boxes and are not affected.
    RadioButton1 = radio(this, QStringLiteral("Original Image Folder"), QRect(40, 360, 153, 17), true);
    RadioButton2 = radio(this, QStringLiteral("To Folder "), QRect(40, 382, 81, 16));
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(119, 380, 282, 19);
    // Never shown by this code: it holds the folder button's picture, which openfolderbutton takes
    // from it below. Hiding it matters, as it sits at the window's top left corner.
    MAIN_BUTTON5 = new controls::PictureBox(this);
    MAIN_BUTTON5->setGeometry(0, 0, 80, 20);
    // The cut at 408,380 must stay the spot openfolderbutton is moved to, or the button would
    // carry the wrong piece of background. Moving the button means changing both places.
    MAIN_BUTTON5->setPicture(
        controls::art::ButtonStrip(background.copy(408, 380, 20, 20), {}, Glyph::Folder, Tone::Plain));
    MAIN_BUTTON5->hide();
    openfolderbutton = new controls::TZNQButton(this);
    openfolderbutton->setPicture(MAIN_BUTTON5->picture());
    openfolderbutton->move(408, 380);
    openfolderbutton->setToolTip(QStringLiteral("Browse for a folder"));

    // Format.
    Label2 = label(this, QStringLiteral("Output Format :"), 32, 408);
    Label3 = label(this, QStringLiteral("File Format "), 56, 429);
    ComboBox1 = new QComboBox(this);
    // Filling an empty list selects its first item, so "Animated GIF" is the choice until
    // something sets another. The eleven formats share eight setup boxes, so a row number here is
    // not a box number.
    ComboBox1->addItems({QStringLiteral("Animated GIF (*.gif)"), QStringLiteral("Still GIF (*.gif)"),
                         QStringLiteral("JPEG Bitmap (*.jpg)"), QStringLiteral("Windows Bitmap (*.bmp)"),
                         QStringLiteral("Targa Bitmap (*.tga)"), QStringLiteral("TIFF Bitmap (*.tif)"),
                         QStringLiteral("PaintBrush (*.pcx)"), QStringLiteral("Portable Network Graphics (*.png)"),
                         QStringLiteral("Windows Icon (*.ico)"), QStringLiteral("Animated WebP (*.webp)"),
                         QStringLiteral("Animated PNG (*.png)")});
    ComboBox1->setGeometry(120, 426, 281, 20);
    createFormatBoxes();

    const char* advice[] = {"Output progress may take up to 100 seconds. If you want to get faster",
                            "speed and smaller file size, you can select \"Windows 256 Colors\" or ",
                            "\"Netscape 216 Colors\", but the quality is lower than \"Best Quality\"."};
    // Holds the addresses of the members, so the loop can store each new label in its own field.
    // The two arrays run in parallel, and the member numbers skip 14 because Label14 is the GIF
    // box's caption.
    QLabel** adviceLabels[] = {&Label13, &Label15, &Label16};
    for (int i = 0; i < 3; ++i) {
        // The lines start at y 567, 582 and 597, which keeps them between the progress bar, ending
        // at 560, and the "Fit under" row at 613.
        QLabel* l = label(this, QString::fromLatin1(advice[i]), 23, 567 + 15 * i);
        QFont f = l->font();
        // label() has already sized the label for the default font, so the size has to be worked
        // out again after the font changes.
        f.setPixelSize(10);
        l->setFont(f);
        // Picked up by the QLabel[role="advice"] rule. Setting it before the style sheet is
        // applied matters, because Qt does not restyle a widget by itself when a property changes
        // later.
        l->setProperty("role", QStringLiteral("advice"));
        l->adjustSize();
        l->hide();
        *adviceLabels[i] = l;
    }

    // Progress and run.
    Label4 = label(this, QStringLiteral("Current Progress :"), 24, 525);
    Gauge1 = new QProgressBar(this);
    Gauge1->setGeometry(24, 545, 321, 15);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    // The button ends at y 529 + 84 = 613, exactly where the size estimate's row begins, so that
    // label can run beneath it up to x 452. A taller button would cover its end.
    ZNQButton1 = button(QRect(364, 529, 84, 84), QStringLiteral("Run"), Glyph::None, Tone::Accent);
    ZNQButton1->setToolTip(QStringLiteral("Write the output"));
    createFitControls();

    // On the format heading's row, its right edge on the list's: it applies to the animations
    // of that list, and the preview above plays in its order too.
    ForwardAndBack = new QCheckBox(QStringLiteral("Forward and back"), this);
    // 281 + 120 gives 401, the same right edge as the format list's 120 + 281.
    ForwardAndBack->setGeometry(281, 406, 120, 18);
    ForwardAndBack->setToolTip(QStringLiteral("An animation plays its frames forward, then back to the second"));

    // The table copies the pointers as they are now, so it must come after every control it lists
    // has been created. It also names those strip controls that createStrip leaves unnamed; a new
    // control belongs in one of the tables, not in two.
    const std::pair<QObject*, const char*> names[] = {
        {Image1, "Image1"},         {MAIN_BUTTON5, "MAIN_BUTTON5"},   {Label1, "Label1"},
        {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"}, {Edit1, "Edit1"},
        {openfolderbutton, "openfolderbutton"}, {Label2, "Label2"}, {Label3, "Label3"},
        {ComboBox1, "ComboBox1"},   {Label13, "Label13"},             {Label15, "Label15"},
        {Label16, "Label16"},       {Label4, "Label4"},               {Gauge1, "Gauge1"},
        {ZNQButton1, "ZNQButton1"}, {ZNQButton2, "ZNQButton2"},       {ani_delay, "ani_delay"},
        {ScrollBox1, "ScrollBox1"}, {PaintBox2, "PaintBox2"},         {PaintBox3, "PaintBox3"},
        {Label17, "Label17"},       {Timer2, "Timer2"},               {ani_delay1, "ani_delay1"},
        {CycleTimes, "CycleTimes"}, {ZNQButton7, "ZNQButton7"},       {ZNQButton8, "ZNQButton8"},
        {ForwardAndBack, "ForwardAndBack"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
    // Applied last, once names and roles are in place, and set on the window so that it reaches
    // all child controls, those inside the format boxes included.
    setStyleSheet(formStyle());
}

// Builds the row for the size limit and its estimate. The controls are only created and placed
// here; nothing is connected, and the timer is not started.
void TRUN_FORM::createFitControls()
{
    // Under the advice lines, inside the lower panel's border.
    fit_label = label(this, QStringLiteral("Fit under :"), 24, 613);
    fit_under = new QComboBox(this);
    fit_under->setEditable(true);
    // Without this, pressing Enter on a typed size would add it to the list as a new row, and the
    // rows would no longer match the fixed choices.
    fit_under->setInsertPolicy(QComboBox::NoInsert);
    fit_under->addItem(QStringLiteral("No limit"));
    // Row 0 is "No limit", so row n stands for entry n - 1 of kSizeLimitChoices: row 1 is the
    // first entry. Anything that turns a row into a limit has to allow for that shift.
    for (const std::uint64_t limit : run::kSizeLimitChoices)
        fit_under->addItem(QString::fromStdString(run::SizeLimitText(limit)));
    fit_under->setGeometry(86, 611, 100, 18);
    fit_under->setToolTip(QStringLiteral("The largest file an animation or a TV Wall may be; type any size in KB or MB"));
    size_estimate = new QLabel(this);
    // A fixed width rather than a fit to the text, since the label starts empty and its text
    // changes as estimates come and go.
    size_estimate->setGeometry(196, 613, 256, 14);
    EstimateTimer = new QTimer(this);
    // Starting a timer that is already running begins its wait anew. With the 150 ms set below,
    // starts at 0, 100 and 200 ms give a single timeout at 350 ms, after the last one.
    EstimateTimer->setSingleShot(true);
    // Choices made in a row (a slider dragged) ask for one estimate.
    EstimateTimer->setInterval(150);
    const std::pair<QObject*, const char*> names[] = {
        {fit_label, "fit_label"}, {fit_under, "fit_under"}, {size_estimate, "size_estimate"},
        {EstimateTimer, "EstimateTimer"}};
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

// Builds the upper half of the window: the kept-range buttons, the preview, the thumbnail strip
// and the playback controls. The background is only borrowed for cutting button faces and is not
// kept.
void TRUN_FORM::createStrip(const QImage& background)
{
    auto button = [&](const QRect& place, const QString& text, Glyph glyph) {
        return imageButton(this, background, place, text, glyph);
    };
    Label17 = label(this, QStringLiteral("Total 0 frames."), 200, 59);
    Label17->resize(120, Label17->height()); // room for the count whoever sets the text
    PaintBox3 = new controls::PictureBox(this);
    PaintBox3->setGeometry(188, 78, 100, 75);
    // In the strip's title row, shown with TV Wall only: a wall takes its first rows x columns
    // frames.
    wall_info = new QLabel(this);
    wall_info->setObjectName(QStringLiteral("wall_info"));
    wall_info->setGeometry(190, 165, 254, 14);
    wall_info->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wall_info->hide();
    {
        // The picture has exactly the size of the preview box, so the preview is a plain black
        // area until a frame replaces it.
        QImage black(100, 75, QImage::Format_RGB32);
        black.fill(Qt::black);
        PaintBox3->setPicture(black);
    }

    // Each row gives the member to fill, the button's place and its face. The left group has x 50
    // and 102, the right one 334 and 386, with the ten-steps in the outer column on the right and
    // the inner one on the left. The member numbers do not follow the positions, so check the slot
    // rather than the order when changing a row.
    const struct {
        controls::TZNQButton** slot;
        int left, top;
        const char* face;
    } edits[] = {{&ZNQButton3, 50, 85, "+1"},   {&ZNQButton4, 50, 118, "-1"},  {&ZNQButton9, 102, 85, "+10"},
                 {&ZNQButton10, 102, 118, "-10"}, {&ZNQButton5, 334, 85, "+1"}, {&ZNQButton6, 334, 118, "-1"},
                 {&ZNQButton11, 386, 85, "+10"}, {&ZNQButton12, 386, 118, "-10"}};
    for (const auto& e : edits)
        *e.slot = button(QRect(e.left, e.top, 46, 28), QString::fromLatin1(e.face), Glyph::None);

    ScrollBox1 = new QScrollArea(this);
    // The 95 pixels of height hold the 75-pixel thumbnails and the 12-pixel scroll bar of the
    // style sheet, 87 together, which is why the vertical bar can be switched off.
    ScrollBox1->setGeometry(24, 185, 427, 95);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip keeps the width it is given, and the scroll range follows from that. If the area
    // could resize it, a long strip would be squeezed to the visible width and could not be
    // scrolled.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #12151b; }"));
    PaintBox2 = new PaintBox(nullptr, [this](QPainter& p, const QRect& r) { PaintBox2Paint(p, r); });
    // Width 0 means no frames yet and nothing to scroll; the strip has to be widened once there
    // are thumbnails to show.
    PaintBox2->setGeometry(0, 0, 0, 75);
    // The scroll area takes ownership here. The box was made without a parent, so until this call
    // nothing would delete it.
    ScrollBox1->setWidget(PaintBox2);

    ZNQButton7 = button(QRect(376, 294, 32, 22), {}, Glyph::Play);
    ZNQButton7->setToolTip(QStringLiteral("Play"));
    ZNQButton8 = button(QRect(411, 294, 32, 22), {}, Glyph::Pause);
    ZNQButton8->setToolTip(QStringLiteral("Pause"));
    // Matches a preview at rest: the timer below is created but not started, so only Play can be
    // pressed.
    ZNQButton7->setEnabled(true);
    ZNQButton8->setEnabled(false);
    Timer2 = new QTimer(this);
    Timer2->setInterval(50);

    Label12 = label(this, QStringLiteral("Speed (Sec.):"), 33, 301);
    ani_delay1 = new QComboBox(this);
    ani_delay1->addItems({QStringLiteral("No Time Delay"), QStringLiteral("0.05 Sec."), QStringLiteral("0.1 Sec."),
                          QStringLiteral("0.5 Sec."), QStringLiteral("0.8 Sec."), QStringLiteral("1 Sec."),
                          QStringLiteral("2 Sec."), QStringLiteral("5 Sec.")});
    // Row 2 is "0.1 Sec.", the same delay the edit on top starts with. Changing one default means
    // changing the other.
    ani_delay1->setCurrentIndex(2);
    ani_delay1->setGeometry(104, 298, 81, 19);
    // The edit lies over the list's text area: what it shows is the delay in force.
    ani_delay = new QLineEdit(QStringLiteral("0.1"), this);
    // The edit spans x 106 to 165 of a list that reaches 185, leaving the last 20 pixels free for
    // the drop-down arrow. It must be created after the list to lie above it. The pattern set
    // below accepts "5", ".5" and "5." and refuses "1.2.3"; an empty text and a lone point match
    // too, so a match alone does not prove there is a number.
    ani_delay->setGeometry(106, 300, 59, 17);
    // Digits with at most one point: a typed or pasted text that would be anything else is
    // refused (and told), so the delay written is always the one shown.
    ani_delay->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), ani_delay));
    Label18 = label(this, QStringLiteral("Cycle:"), 206, 301);
    CycleTimes = new QComboBox(this);
    // The row is not the number of cycles: row 0 repeats without end, row 1 is 5 times, row 2 is 2
    // times and row 3 is once.
    CycleTimes->addItems({QStringLiteral("Always cycling"), QStringLiteral("5 Times"), QStringLiteral("2 Times"),
                          QStringLiteral("1 Times")});
    CycleTimes->setGeometry(240, 298, 105, 19);

    const std::pair<QObject*, const char*> names[] = {
        {ZNQButton3, "ZNQButton3"},   {ZNQButton4, "ZNQButton4"},   {ZNQButton9, "ZNQButton9"},
        {ZNQButton10, "ZNQButton10"}, {ZNQButton5, "ZNQButton5"},   {ZNQButton6, "ZNQButton6"},
        {ZNQButton11, "ZNQButton11"}, {ZNQButton12, "ZNQButton12"}, {Label12, "Label12"},
        {Label18, "Label18"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

// Fills the eight boxes that share one place under the format list. Positions inside a box are
// relative to that box, and hiding the box hides everything in it, so switching formats needs to
// touch only the boxes.
void TRUN_FORM::createFormatBoxes()
{
    gif_setup = box(this, 57);
    Label14 = label(gif_setup, QStringLiteral("Quality :"), 8, 20);
    ComboBox2 = new QComboBox(gif_setup);
    ComboBox2->addItems({QStringLiteral("Best Quality (slowest)"), QStringLiteral("Windows 256 Colors"),
                         QStringLiteral("Netscape 216 Colors"), QStringLiteral("GrayScale "),
                         QStringLiteral("Windows 20 Colors"), QStringLiteral("Windows 4 GrayScale "),
                         QStringLiteral("Monochrome B/W")});
    ComboBox2->setCurrentIndex(1);
    ComboBox2->setGeometry(52, 17, 136, 20);
    DitherColor = new QCheckBox(QStringLiteral("Dither Color"), gif_setup);
    DitherColor->setGeometry(194, 18, 84, 18);
    DitherColor->setChecked(true);
    SmallerFile = new QCheckBox(QStringLiteral("Smaller file"), gif_setup);
    SmallerFile->setGeometry(194, 36, 84, 18);

    jpeg_setup = box(this, 57);
    // The number in the caption is plain text, written to agree with the slider's starting value
    // of 80. A changed default has to be changed in both, and in the WebP box as well.
    Label8 = label(jpeg_setup, QStringLiteral("Quality : 80"), 8, 20);
    label(jpeg_setup, QStringLiteral("1"), 84, 20);
    jpeg_quality = new QSlider(Qt::Horizontal, jpeg_setup);
    jpeg_quality->setGeometry(94, 18, 150, 18);
    jpeg_quality->setRange(1, 100);
    jpeg_quality->setValue(80);
    // Keeps the slider out of the tab order and stops a click from giving it the keyboard focus,
    // so arrow keys do not shift the quality by accident.
    jpeg_quality->setFocusPolicy(Qt::NoFocus);
    label(jpeg_setup, QStringLiteral("100"), 250, 20);
    // One label serves both ends of the scale; the run of spaces pushes "High" towards the
    // slider's right end. The spacing depends on the small font set below, so changing the font
    // size moves the word.
    QLabel* scale =
        label(jpeg_setup, QStringLiteral("Low                                                   High"), 94, 37);
    QFont small = scale->font();
    small.setPixelSize(9);
    scale->setFont(small);
    scale->adjustSize();

    bmp_setup = box(this, 57);
    bmp_bw = radio(bmp_setup, QStringLiteral("B/W"), QRect(8, 16, 48, 18));
    bmp_bw1 = radio(bmp_setup, QStringLiteral("B/W_Dithering"), QRect(60, 16, 104, 18));
    bmp_16 = radio(bmp_setup, QStringLiteral("16 Color"), QRect(170, 16, 80, 18));
    bmp_256 = radio(bmp_setup, QStringLiteral("256 Color"), QRect(8, 35, 84, 18));
    bmp_24 = radio(bmp_setup, QStringLiteral("24-Bit True Color"), QRect(96, 35, 130, 18), true);

    tga_setup = box(this, 57);
    tga_bw = radio(tga_setup, QStringLiteral("Monochrome"), QRect(8, 16, 92, 18));
    tga_256 = radio(tga_setup, QStringLiteral("256 Color"), QRect(104, 16, 84, 18));
    tga_24 = radio(tga_setup, QStringLiteral("24-Bit True Color"), QRect(8, 35, 130, 18), true);
    tga_comession = new QCheckBox(QStringLiteral("Compression"), tga_setup);
    tga_comession->setGeometry(150, 35, 110, 18);

    TIF_SETUP = box(this, 57);
    Label9 = label(TIF_SETUP, QStringLiteral("Compression :"), 8, 18);
    TIF_COMBOBOX1 = new QComboBox(TIF_SETUP);
    TIF_COMBOBOX1->addItems(
        {QStringLiteral("UNCOMPRESSED"), QStringLiteral("LZW"), QStringLiteral("JPEG"), QStringLiteral("ZIP")});
    TIF_COMBOBOX1->setGeometry(86, 15, 120, 19);
    TIF_BW = radio(TIF_SETUP, QStringLiteral("Monochrome"), QRect(8, 36, 88, 18));
    TIF_256 = radio(TIF_SETUP, QStringLiteral("256 Color"), QRect(98, 36, 76, 18));
    TIF_24 = radio(TIF_SETUP, QStringLiteral("24-Bit True Color"), QRect(172, 36, 108, 18), true);

    // Taller than the other boxes because it has three rows, the last of which ends at 48 + 16 =
    // 64.
    ICO_SETUP = box(this, 66);
    ico_tc = new QCheckBox(QStringLiteral("TranspColor "), ICO_SETUP);
    ico_tc->setGeometry(8, 15, 92, 18);
    ico_c = new controls::PictureBox(ICO_SETUP);
    ico_c->setGeometry(104, 16, 57, 17);
    ico_c->setCursor(Qt::PointingHandCursor);
    {
        // The swatch is a picture of the same size as the box, filled with a single colour, so
        // showing another colour means giving the box a new picture.
        QImage swatch(57, 17, QImage::Format_RGB32);
        swatch.fill(Qt::white);
        ico_c->setPicture(swatch);
    }
    Label10 = label(ICO_SETUP, QStringLiteral("Size :"), 8, 34);
    ico_size_16 = radio(ICO_SETUP, QStringLiteral("16*16"), QRect(48, 32, 60, 16));
    ico_size_32 = radio(ICO_SETUP, QStringLiteral("32*32"), QRect(110, 32, 60, 16), true);
    ico_size_64 = radio(ICO_SETUP, QStringLiteral("64*64"), QRect(172, 32, 60, 16));
    Label11 = label(ICO_SETUP, QStringLiteral("Color :"), 8, 49);
    ico_16 = radio(ICO_SETUP, QStringLiteral("16 Color"), QRect(48, 48, 70, 16));
    ico_256 = radio(ICO_SETUP, QStringLiteral("256 Color"), QRect(120, 48, 76, 16), true);
    ico_32 = radio(ICO_SETUP, QStringLiteral("16M Color"), QRect(198, 48, 80, 16));
    // Two choices share the icon box: each is its own group.
    auto* sizes = new QButtonGroup(ICO_SETUP);
    // All six buttons have the icon box as parent, and without groups choosing a colour depth
    // would clear the chosen size. The groups belong to the box and are deleted with it, so no
    // member needs to hold them.
    for (QRadioButton* r : {ico_size_16, ico_size_32, ico_size_64})
        sizes->addButton(r);
    auto* colours = new QButtonGroup(ICO_SETUP);
    for (QRadioButton* r : {ico_16, ico_256, ico_32})
        colours->addButton(r);

    // The WebP box: the JPEG box's quality row, whose value it shares, and "Lossless" under it.
    webp_setup = box(this, 57);
    webp_caption = label(webp_setup, QStringLiteral("Quality : 80"), 8, 20);
    label(webp_setup, QStringLiteral("1"), 84, 20);
    webp_quality = new QSlider(Qt::Horizontal, webp_setup);
    webp_quality->setGeometry(94, 18, 150, 18);
    webp_quality->setRange(1, 100);
    // Must equal the JPEG slider's start, since both bars stand for one value. The range is the
    // same 1 to 100 for that reason too: a value from either bar fits the other unchanged.
    webp_quality->setValue(80);
    webp_quality->setFocusPolicy(Qt::NoFocus);
    label(webp_setup, QStringLiteral("100"), 250, 20);
    webp_lossless = new QCheckBox(QStringLiteral("Lossless"), webp_setup);
    webp_lossless->setGeometry(8, 36, 80, 18);
    QLabel* webpScale =
        label(webp_setup, QStringLiteral("Low                                                   High"), 94, 37);
    // Reuses the 9-pixel font prepared for the JPEG scale, so this part has to stay after the JPEG
    // box.
    webpScale->setFont(small);
    webpScale->adjustSize();

    png_setup = box(this, 57);
    png_24 = new QCheckBox(QStringLiteral("24-bit"), png_setup);
    png_24->setGeometry(8, 18, 80, 18);
    png_24->setToolTip(QStringLiteral("True colour rather than a palette of 256 colours"));

    // Comes last for the same reason as the other tables: the pointers are copied here, and a box
    // or control created afterwards would be entered as null.
    const std::pair<QObject*, const char*> names[] = {
        {gif_setup, "gif_setup"}, {Label14, "Label14"},   {ComboBox2, "ComboBox2"},   {DitherColor, "DitherColor"},
        {SmallerFile, "SmallerFile"},
        {jpeg_setup, "jpeg_setup"}, {Label8, "Label8"},   {jpeg_quality, "jpeg_quality"}, {bmp_setup, "bmp_setup"},
        {bmp_bw, "bmp_bw"},       {bmp_bw1, "bmp_bw1"},   {bmp_16, "bmp_16"},         {bmp_256, "bmp_256"},
        {bmp_24, "bmp_24"},       {tga_setup, "tga_setup"}, {tga_bw, "tga_bw"},       {tga_256, "tga_256"},
        {tga_24, "tga_24"},       {tga_comession, "tga_comession"}, {TIF_SETUP, "TIF_SETUP"}, {Label9, "Label9"},
        {TIF_COMBOBOX1, "TIF_COMBOBOX1"}, {TIF_BW, "TIF_BW"}, {TIF_256, "TIF_256"},   {TIF_24, "TIF_24"},
        {ICO_SETUP, "ICO_SETUP"}, {ico_tc, "ico_tc"},     {ico_c, "ico_c"},           {Label10, "Label10"},
        {ico_size_16, "ico_size_16"}, {ico_size_32, "ico_size_32"}, {ico_size_64, "ico_size_64"},
        {Label11, "Label11"},     {ico_16, "ico_16"},     {ico_256, "ico_256"},       {ico_32, "ico_32"},
        {webp_setup, "webp_setup"}, {webp_caption, "webp_caption"}, {webp_quality, "webp_quality"},
        {webp_lossless, "webp_lossless"}, {png_setup, "png_setup"}, {png_24, "png_24"},
    };
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

} // namespace fw::ui::output
