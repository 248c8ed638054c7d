// The main window's controls at their fixed places.
#include "ui/main/main_window.h"

#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/main/crop_overlay.h"
#include "ui/main/effect_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace fw::ui::main {

namespace {

using controls::art::Glyph;
using controls::art::Tone;

// The label is sized to its text as it is made, with bold set first so that the measured width
// fits the heavier letters. Whoever changes the text or font later must call adjustSize again, or
// the label keeps its old width and cuts the new text.
QLabel* label(QWidget* parent, const QString& text, int left, int top, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(left, top);
    l->adjustSize();
    return l;
}

// The place is in the parent's own coordinates, so the marker pictures start at 0,0 inside their
// panels while the other pictures use window positions.
controls::PictureBox* picture(QWidget* parent, const QRect& place)
{
    auto* p = new controls::PictureBox(parent);
    p->setGeometry(place);
    return p;
}

// Two characters are one field of the clock: ShowTimeInEdits cuts the hours, minutes and seconds
// out of one text and puts each into its own edit. Only the left edge differs between the six, as
// they share one row.
QLineEdit* timeEdit(QWidget* parent, int left)
{
    auto* e = new QLineEdit(QStringLiteral("00"), parent);
    e->setGeometry(left, 448, 18, 17);
    e->setMaxLength(2);
    e->setAlignment(Qt::AlignCenter);
    e->setTextMargins(0, 0, 0, 0);
    QFont f = e->font();
    f.setPixelSize(10);
    e->setFont(f);
    // A dynamic property a style sheet can select on. It is set while the window is still being
    // built; changed later, it would need the unpolish and polish that loadChosenFile does for the
    // path edit.
    e->setProperty("time", true);
    // PopupMenu1 has no items: the edits show no context menu.
    e->setContextMenuPolicy(Qt::PreventContextMenu);
    return e;
}

// The range is set before the value because setValue clamps to the range in force. The top of
// 10000 also holds for values set by code, so a larger video width put into pic_width would read
// back as 10000.
QSpinBox* spin(QWidget* parent, const QRect& place, int minimum, int value)
{
    auto* s = new QSpinBox(parent);
    s->setGeometry(place);
    s->setRange(minimum, 10000);
    s->setSingleStep(1);
    s->setValue(value);
    return s;
}

} // namespace

// Siblings made later lie above earlier ones, so MAIN_IMAGE comes first to stay behind the rest.
// The parent passed to each control owns and deletes it, which is why plain pointers are enough.
// No handler is connected to the controls in here, so the initial values set below run none.
void TForm1::createControls()
{
    // Kept in a variable as well as shown, since each button below copies its own patch out of it.
    const QImage background = controls::art::MainBackground();
    MAIN_IMAGE = picture(this, QRect(0, 0, 805, 546));
    MAIN_IMAGE->setPicture(background);

    // The patch of background under the button is handed to ButtonStrip, so the place must be in
    // window coordinates, which match the background's because MAIN_IMAGE sits at 0,0. "Load
    // Video", for example, takes the 112 x 30 pixels at 378,53. A button moved later would still
    // carry the patch of its old place. Only the position is set from the place here, not the
    // size.
    auto button = [&](const QRect& place, const QString& text, Glyph glyph, Tone tone = Tone::Plain) {
        auto* b = new controls::TZNQButton(this);
        b->setPicture(controls::art::ButtonStrip(background.copy(place), text, glyph, tone));
        b->move(place.topLeft());
        return b;
    };

    MIN_BUTTON = button(QRect(708, 1, 39, 27), {}, Glyph::Minimise, Tone::Chrome);
    EXIT_BUTTON = button(QRect(747, 1, 49, 27), {}, Glyph::Close, Tone::Chrome);

    path = new QLineEdit(QStringLiteral("Please click \"Load Video\" to start."), this);
    path->setGeometry(40, 58, 332, 21);
    // clipSettings takes this text as the path of the clip, so typing is off: a typed name would
    // be one that was never opened.
    path->setReadOnly(true);
    path->setProperty("hint", true); // silver text until a video is chosen
    OPEN_BUTTON = button(QRect(378, 53, 112, 30), QStringLiteral("Load Video"), Glyph::Open);

    Panel3 = new QFrame(this);
    Panel3->setGeometry(29, 90, 478, 319);
    // Two pixels taller than Panel3 (321 against 319), so the panel clips the lowest two rows of
    // the picture.
    display = picture(Panel3, QRect(0, 0, 478, 321));
    {
        // RenderPreview returns without drawing when its canvas is null, so the display gets a
        // black picture before any video is loaded.
        QImage canvas(478, 321, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        display->setPicture(canvas);
    }
    display->setCursor(Qt::PointingHandCursor);

    // Each row holds the address of a member pointer, so the loop can store the new button
    // straight into that member.
    const struct {
        controls::TZNQButton** slot;
        Glyph glyph;
        const char* hint;
    } player[] = {{&PLAY_BUTTON, Glyph::Play, "Play"},           {&PAUSE_BUTTON, Glyph::Pause, "Pause"},
                  {&STOP_BUTTON, Glyph::Stop, "Stop"},           {&PREV_BUTTON, Glyph::Previous, "Previous frame"},
                  {&NEXT_BUTTON, Glyph::Next, "Next frame"},     {&CAP_BUTTON, Glyph::Capture, "Capture"}};
    // Buttons 34 wide at steps of 40 leave gaps of 6. The sixth starts at 234 and ends at 268,
    // short of the timeline at 282; a seventh would run into it.
    int left = 34;
    for (const auto& p : player) {
        *p.slot = button(QRect(left, 423, 34, 31), {}, p.glyph);
        (*p.slot)->setToolTip(QString::fromLatin1(p.hint));
        left += 40;
    }

    // Timeline: the strip, its two hidden pictures, the markers and the segment bar.
    PaintBox1 = picture(this, QRect(282, 431, 219, 15));
    // Image1 and Image2 are only stores of pictures: PaintBox1Paint starts from a copy of the
    // first and draws the second once for each filled column. They must exist even though they are
    // never seen in place.
    Image1 = picture(this, QRect(282, 431, 219, 15));
    Image1->setPicture(controls::art::TimelineBackground());
    Image1->hide();
    Image2 = picture(this, QRect(282, 431, 1, 15));
    Image2->setPicture(controls::art::TimelineFill());
    Image2->hide();
    // The markers start at 282 and 489, which are 207 apart. PaintBox1Paint scales frames by the
    // same 207, and loadChosenFile moves the markers back to these two places, so all three must
    // change together.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(282, 412, 11, 18);
    Image3 = picture(Panel1, QRect(0, 0, 11, 18));
    Image3->setPicture(controls::art::MarkerPicture(true));
    Image3->setToolTip(QStringLiteral("Start"));
    Panel2 = new QFrame(this);
    Panel2->setGeometry(489, 412, 11, 18);
    Image4 = picture(Panel2, QRect(0, 0, 11, 18));
    Image4->setPicture(controls::art::MarkerPicture(false));
    Image4->setToolTip(QStringLiteral("End"));
    work_image = picture(this, QRect(293, 419, 195, 4));
    work_image->setPicture(controls::art::SegmentBar(195, 4));
    // FitWorkImage changes the width with the markers while the picture stays 195 wide, so it has
    // to stretch; with the markers at both ends the bar is 207 wide.
    work_image->setStretch(true);
    // Shown by loadChosenFile once a video has given it a segment to mark.
    work_image->hide();
    // The bar reaches under the end marker; the markers stay on top, where the pointer finds
    // them (a picture never covers a panel).
    Panel1->raise();
    Panel2->raise();

    // Segment start and end.
    SH_EDIT = timeEdit(this, 313);
    SM_EDIT = timeEdit(this, 338);
    SS_EDIT = timeEdit(this, 363);
    EH_EDIT = timeEdit(this, 431);
    EM_EDIT = timeEdit(this, 456);
    ES_EDIT = timeEdit(this, 481);
    // Each colon goes into the gap between two edits. The first edit ends at 313 + 18 = 331 and
    // the next begins at 338, so the label at 332 + 1 = 333 fits between them.
    for (int colon : {332, 357, 450, 475})
        label(this, QStringLiteral(":"), colon + 1, 449);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("Start"));
    SpeedButton1->setToolTip(QStringLiteral("Set Start"));
    SpeedButton1->setGeometry(282, 448, 30, 16);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("End"));
    SpeedButton2->setToolTip(QStringLiteral("Set End"));
    SpeedButton2->setGeometry(400, 448, 30, 16);

    // Video information.
    const struct {
        const char* text;
        int left, top;
    } captions[] = {{"Duration:", 523, 82}, {"Total frames:", 643, 82}, {"Size:", 523, 98},
                    {"Frame Rate:", 643, 98}, {"Aspect:", 523, 114},     {"Work Area:", 643, 114}};
    for (const auto& c : captions) {
        // A point smaller than the values, so the captions end before the value columns.
        QLabel* l = label(this, QString::fromLatin1(c.text), c.left, c.top);
        QFont f = l->font();
        f.setPixelSize(10);
        l->setFont(f);
        l->setProperty("role", QStringLiteral("muted"));
        l->adjustSize();
    }
    // The six values start as a single space and are sized to it, so new text needs adjustSize
    // before it can be read in full. loadChosenFile and RefreshSegmentInfo do that.
    duration_info = label(this, QStringLiteral(" "), 571, 82);
    frame_info = label(this, QStringLiteral(" "), 705, 82);
    size_info = label(this, QStringLiteral(" "), 571, 98);
    fps_info = label(this, QStringLiteral(" "), 705, 98);
    aspect_info = label(this, QStringLiteral(" "), 571, 114);
    work_info = label(this, QStringLiteral(" "), 705, 114);
    for (QLabel* value : {duration_info, frame_info, size_info, fps_info, aspect_info, work_info})
        value->setProperty("role", QStringLiteral("value"));

    // Output size and interpolation.
    label(this, QStringLiteral("Output Size:"), 523, 166, true);
    ComboBox2 = new QComboBox(this);
    // The order counts: loadChosenFile goes back to "Original Size" by index 0.
    ComboBox2->addItems({QStringLiteral("Original Size"), QStringLiteral("User-defined")});
    ComboBox2->setGeometry(600, 163, 172, 20);
    label(this, QStringLiteral("Width:"), 597, 198);
    pic_width = spin(this, QRect(633, 195, 46, 20), 0, 0);
    label(this, QStringLiteral("Height:"), 689, 198);
    pic_height = spin(this, QRect(725, 195, 46, 20), 0, 0);
    CheckBox5 = new QCheckBox(QStringLiteral("Constrain Proportion"), this);
    CheckBox5->setGeometry(601, 228, 173, 18);
    CheckBox5->setChecked(true);
    QLabel* interpolation = label(this, QStringLiteral("Interpolation Option for resize:"), 521, 256);
    QFont small = interpolation->font();
    small.setPixelSize(10);
    interpolation->setFont(small);
    interpolation->adjustSize();
    ComboBox1 = new QComboBox(this);
    // ChosenFilter turns the index, not the caption, into a resize filter, so moving or inserting
    // an entry changes which filter a choice stands for.
    ComboBox1->addItems({QStringLiteral("Smooth"), QStringLiteral("Sharpen"), QStringLiteral("Sawtooth")});
    ComboBox1->setCurrentIndex(1);
    ComboBox1->setGeometry(666, 253, 105, 20);

    // Images per second.
    QLabel* ipsLabel = label(this, QStringLiteral("Images per sec."), 524, 293, true);
    ipsLabel->setProperty("role", QStringLiteral("heading"));
    IPS = new QDoubleSpinBox(this);
    IPS->setGeometry(521, 312, 43, 20);
    // The floor keeps the rate above zero. With one decimal 0.1 is also the smallest value the box
    // can hold; a floor of 0.01 would be rounded to 0.0.
    IPS->setRange(0.1, 10000);
    IPS->setSingleStep(0.5);
    IPS->setDecimals(1);
    IPS->setValue(1);
    total_info = label(this, QStringLiteral(" "), 644, 315);

    // Layout.
    RadioButton1 = new QRadioButton(QStringLiteral("General"), this);
    RadioButton1->setGeometry(521, 362, 80, 18);
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    // That lets clipSettings read RadioButton2 alone to tell the two layouts apart.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("TV Wall"), this);
    RadioButton2->setGeometry(521, 385, 80, 18);
    label(this, QStringLiteral("Row:"), 612, 366);
    label(this, QStringLiteral("Col:"), 666, 366);
    label(this, QStringLiteral("Space:"), 736, 366);
    // Rows and columns start from 1, so a wall has at least one cell; the initial 5 by 5 gives 25.
    // The space may be 0, which is why its minimum differs.
    row_info = spin(this, QRect(612, 383, 48, 20), 1, 5);
    col_info = spin(this, QRect(666, 383, 48, 20), 1, 5);
    space_info = spin(this, QRect(736, 383, 48, 20), 0, 8);

    // Effect.
    effects_Image = picture(this, QRect(534, 430, 20, 20));
    effects_Image->setStretch(true);
    // ShowEffect indexes ImageList1 with the number of the effect, so the images must be in the
    // order of the enum, and the call to front() below needs at least one.
    EffectIcons icons = MakeEffectIcons();
    ImageList1 = std::move(icons.images);
    if (!icons.failure.isEmpty()) // told once the window runs; it is still being built here
        QTimer::singleShot(0, this, [this, text = icons.failure] { showMessage(text); });
    effects_Image->setPicture(ImageList1.front());
    // This caption is where the chosen effect is kept: ChosenEffect reads the text back through
    // EffectFromName. Reworded or translated text that names no effect would silently apply none.
    Label11 = label(this, QStringLiteral("None"), 575, 433, true);
    ZNQButton1 = button(QRect(688, 426, 66, 25), QStringLiteral("Effect"), Glyph::None);

    RUN_BUTTON = button(QRect(650, 478, 108, 43), QStringLiteral("Convert"), Glyph::None, Tone::Accent);

    HELP_BUTTON = button(QRect(15, 500, 67, 21), QStringLiteral("Help"), Glyph::None);
    ABOUT_BUTTON = button(QRect(87, 500, 67, 21), QStringLiteral("About"), Glyph::None);
    HOME_BUTTON = button(QRect(159, 500, 67, 21), QStringLiteral("Home"), Glyph::None);
    EMAIL_BUTTON = button(QRect(231, 500, 67, 21), QStringLiteral("E-mail"), Glyph::None);
    ZNQButton3 = button(QRect(427, 501, 30, 21), {}, Glyph::Folder);
    ZNQButton3->setToolTip(QStringLiteral("Show the last output file"));
    // Nothing has been written yet; outputNamed stores the file's name and then enables the
    // button.
    ZNQButton3->setEnabled(false);

    // The question dialog's button faces, kept here as the dialog reads them from this window.
    main_button3 = picture(this, QRect(0, 0, 300, 261));
    main_button3->setPicture(controls::art::FaceGrid());
    main_button3->hide();

    // Only the interval is set here, 200 ms or five ticks a second; the timer is not started.
    Timer1.setInterval(200);

    // Crop, under the player buttons: the part of the picture to keep, dragged on the preview
    // or typed; the button keeps the whole picture again.
    QLabel* cropLabel = label(this, QStringLiteral("Crop:"), 36, 460);
    QFont cropFont = cropLabel->font();
    cropFont.setPixelSize(10);
    cropLabel->setFont(cropFont);
    cropLabel->adjustSize();
    crop_edit = new QLineEdit(this);
    crop_edit->setGeometry(70, 458, 118, 17);
    crop_edit->setFont(cropFont);
    crop_edit->setTextMargins(2, 0, 0, 0);
    crop_edit->setPlaceholderText(QStringLiteral("whole picture"));
    crop_edit->setToolTip(
        QStringLiteral("Drag a rectangle on the preview, or type WxH+X+Y (width x height + left + top)"));
    crop_clear = new QToolButton(this);
    crop_clear->setText(QStringLiteral("Clear"));
    crop_clear->setToolTip(QStringLiteral("Keep the whole picture"));
    crop_clear->setGeometry(194, 458, 40, 16);
    // Built on the display, so it has to come after it.
    crop_overlay = new CropOverlay(display);

    // Names as documented, so tests and style rules can find the controls.
    const std::pair<QObject*, const char*> names[] = {
        {MAIN_IMAGE, "MAIN_IMAGE"},       {MIN_BUTTON, "MIN_BUTTON"},     {EXIT_BUTTON, "EXIT_BUTTON"},
        {path, "path"},                   {OPEN_BUTTON, "OPEN_BUTTON"},   {Panel3, "Panel3"},
        {display, "display"},             {PLAY_BUTTON, "PLAY_BUTTON"},   {PAUSE_BUTTON, "PAUSE_BUTTON"},
        {STOP_BUTTON, "STOP_BUTTON"},     {PREV_BUTTON, "PREV_BUTTON"},   {NEXT_BUTTON, "NEXT_BUTTON"},
        {CAP_BUTTON, "CAP_BUTTON"},       {PaintBox1, "PaintBox1"},       {Image1, "Image1"},
        {Image2, "Image2"},               {Panel1, "Panel1"},             {Image3, "Image3"},
        {Panel2, "Panel2"},               {Image4, "Image4"},             {work_image, "work_image"},
        {SH_EDIT, "SH_EDIT"},             {SM_EDIT, "SM_EDIT"},           {SS_EDIT, "SS_EDIT"},
        {EH_EDIT, "EH_EDIT"},             {EM_EDIT, "EM_EDIT"},           {ES_EDIT, "ES_EDIT"},
        {SpeedButton1, "SpeedButton1"},   {SpeedButton2, "SpeedButton2"}, {duration_info, "duration_info"},
        {frame_info, "frame_info"},       {size_info, "size_info"},       {aspect_info, "aspect_info"},
        {fps_info, "fps_info"},           {work_info, "work_info"},       {ComboBox2, "ComboBox2"},
        {pic_width, "pic_width"},         {pic_height, "pic_height"},     {CheckBox5, "CheckBox5"},
        {ComboBox1, "ComboBox1"},         {IPS, "IPS"},                   {total_info, "total_info"},
        {RadioButton1, "RadioButton1"},   {RadioButton2, "RadioButton2"}, {row_info, "row_info"},
        {col_info, "col_info"},           {space_info, "space_info"},     {effects_Image, "effects_Image"},
        {Label11, "Label11"},             {ZNQButton1, "ZNQButton1"},     {RUN_BUTTON, "RUN_BUTTON"},
        {HELP_BUTTON, "HELP_BUTTON"},     {ABOUT_BUTTON, "ABOUT_BUTTON"}, {HOME_BUTTON, "HOME_BUTTON"},
        {EMAIL_BUTTON, "EMAIL_BUTTON"},   {ZNQButton3, "ZNQButton3"},     {main_button3, "main_button3"},
        {&Timer1, "Timer1"},              {crop_edit, "crop_edit"},       {crop_clear, "crop_clear"},
        {crop_overlay, "crop_overlay"},
    };
    // Runs last because the table copies the pointers: a control listed before it was created
    // would be used here through an unset pointer. The entries are QObject rather than QWidget
    // because Timer1 is a timer, and a member rather than a pointer, hence its address.
    for (const auto& [object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
}

} // namespace fw::ui::main
