/*
 * Shows a modal question and leaves the answer in a QuestionHandOver shared with the caller. The
 * caller fills in the kind and message and then calls Ask; the show event runs FormActivate, which
 * clears old results and lays out the buttons for that kind. A button's release goes through
 * answer, which stores the result and closes the dialog. Button faces are cut out of the face grid
 * by pixel offset.
 */
#include "ui/controls/question_dialog.h"

#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/znq_image.h"
#include "platform/window_region.h"

#include <QCoreApplication>
#include <QLabel>

namespace fw::ui::controls {

namespace {
// Rows of the face grid and its columns.
constexpr int kRowOk = 58;
// Offsets in pixels, not row numbers: with cells 29 high, 87 is row 3 and 174 is row 6.
constexpr int kRowCancel = 87;
constexpr int kRowYesAll = 174;
constexpr int kRowNo = 203;
constexpr int kNormal = 0;
constexpr int kHover = 75;
constexpr int kPressed = 150;
constexpr int kLongName = 40;
} // namespace

QString ShortenedFileName(const QString& fileName)
{
    // A name of exactly 40 characters stays whole, while one of 41 becomes 43 characters long with
    // the dots.
    return fileName.size() > kLongName ? fileName.left(kLongName) + QStringLiteral("...") : fileName;
}

// The hand-over object is held by reference and must outlive the dialog.
Tsure_Form::Tsure_Form(QuestionHandOver& ask, const QImage& faceGrid, QWidget* parent)
    : QDialog(parent), m_ask(ask), m_faceGrid(faceGrid)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(380, 218);
    setModal(true);
    setFont(art::WindowFont());
    setStyleSheet(art::WindowStyleSheet());

    // Created first so that the label and buttons, added later, lie above it. As the window has no
    // frame, pressing on this picture is what drags it.
    Image1 = new PictureBox(this);
    Image1->setGeometry(0, 0, 380, 218);
    Image1->setPicture(art::QuestionBackground());
    connect(Image1, &PictureBox::mouseDown, this,
            [this] { platform::startCaptionDrag(windowHandle()); });

    Label1 = new QLabel(this);
    Label1->move(72, 70);
    QFont labelFont = art::WindowFont();
    labelFont.setPixelSize(12);
    Label1->setFont(labelFont);
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    auto makeButton = [this] {
        auto* b = new TZNQImage(this);
        b->setGeometry(0, 148, 75, 29);
        b->hide();
        return b;
    };
    OK_button = makeButton();
    YESALL_button = makeButton();
    NO_button = makeButton();
    cancel_button = makeButton();
    wireButton(OK_button, kRowOk, Answer::Ok);
    wireButton(YESALL_button, kRowYesAll, Answer::YesAll);
    wireButton(NO_button, kRowNo, Answer::No);
    wireButton(cancel_button, kRowCancel, Answer::Cancel);

    ZNQButton2 = new TZNQButton(this);
    // The backdrop is cut from the very spot the button moves to, so its transparent resting face
    // blends into the background.
    ZNQButton2->setPicture(
        art::ButtonStrip(Image1->picture().copy(316, 1, 56, 22), {}, art::Glyph::Close, art::Tone::Chrome));
    ZNQButton2->move(316, 1);
    // The close box answers nothing: the results stay as activation cleared them.
    connect(ZNQButton2, &TZNQButton::clicked, this, [this] { done(QDialog::Rejected); });

    // FormCreate
    setMask(platform::roundRectRegion(1, 1, width(), height(), 9, 9));
    m_ask.AskResult = false;
    m_ask.YesToAll = false;
    m_ask.AskCancelled = false;
    m_ask.AskKind = 0;
}

Tsure_Form::~Tsure_Form() = default;

// Ties one button to its row of faces and its answer. m_pressed remembers where the press began,
// so a release counts only on the button that took the press; the right mouse button is ignored in
// both.
void Tsure_Form::wireButton(TZNQImage* button, int faceRow, Answer a)
{
    connect(button, &TZNQImage::mouseEnter, this, [=, this] { showFace(button, faceRow, kHover); });
    connect(button, &TZNQImage::mouseLeave, this, [=, this] { showFace(button, faceRow, kNormal); });
    connect(button, &PictureBox::mouseDown, this, [=, this](Qt::MouseButton b) {
        if (b == Qt::RightButton)
            return;
        m_pressed = button;
        showFace(button, faceRow, kPressed);
    });
    connect(button, &PictureBox::mouseUp, this, [=, this](Qt::MouseButton b) {
        if (b == Qt::RightButton || m_pressed != button)
            return;
        m_pressed = nullptr;
        showFace(button, faceRow, kHover);
        answer(a);
    });
}

void Tsure_Form::showFace(TZNQImage* button, int faceRow, int column)
{
    button->setPicture(m_faceGrid.copy(column, faceRow, 75, 29));
}

// The results are written before done, because done ends the modal loop and the caller reads them
// next. No and Cancel both reject, and only AskCancelled tells them apart.
void Tsure_Form::answer(Answer a)
{
    switch (a) {
    case Answer::Ok:
        m_ask.AskResult = true;
        m_ask.AskCancelled = false;
        break;
    case Answer::YesAll:
        m_ask.AskResult = true;
        m_ask.AskCancelled = false;
        m_ask.YesToAll = true;
        break;
    case Answer::No:
        m_ask.AskResult = false;
        m_ask.AskCancelled = false;
        break;
    case Answer::Cancel:
        m_ask.AskResult = false;
        m_ask.AskCancelled = true;
        break;
    }
    done(a == Answer::Cancel || a == Answer::No ? QDialog::Rejected : QDialog::Accepted);
}

// Prepares each showing, so AskKind and AskMessage must be set before the dialog appears. All four
// buttons are hidden first, since the previous question may have used others.
void Tsure_Form::FormActivate()
{
    m_ask.AskResult = false;
    m_ask.YesToAll = false;
    m_ask.AskCancelled = false;
    m_pressed = nullptr;
    showFace(OK_button, kRowOk, kNormal);
    showFace(cancel_button, kRowCancel, kNormal);
    showFace(YESALL_button, kRowYesAll, kNormal);
    showFace(NO_button, kRowNo, kNormal);
    OK_button->hide();
    cancel_button->hide();
    YESALL_button->hide();
    NO_button->hide();
    auto place = [](TZNQImage* b, int left) {
        b->move(left, 148);
        b->show();
    };
    switch (m_ask.AskKind) {
    case 0:
        place(OK_button, 96);
        place(cancel_button, 192);
        break;
    case 1:
        place(OK_button, 142);
        break;
    case 2:
        // The four buttons stand edge to edge, 75 pixels apart, from 32 to 332.
        place(OK_button, 32);
        place(YESALL_button, 107);
        place(NO_button, 182);
        place(cancel_button, 257);
        break;
    default:
        return; // no button: only the close box ends the dialog
    }
    QString text = m_ask.AskMessage;
    // QLabel breaks lines at a line feed, while messages separate theirs with a carriage return.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Label1->setText(text);
    Label1->adjustSize();
}

void Tsure_Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void Tsure_Form::Ask(QWidget* caller)
{
    if (caller) {
        // Puts the two centres together: a caller 800 wide at x 100 gives 400 + 100 - 190 = 310.
        move(caller->width() / 2 + caller->x() - width() / 2, caller->height() / 2 + caller->y() - height() / 2);
    }
    // A dialog that is already visible would get no new show event, and FormActivate would not run
    // for this question.
    if (isVisible())
        hide();
    if (m_runner)
        m_runner(*this);
    else
        exec();
    // Lets waiting events, such as repaints of the windows behind, run before the caller goes on.
    QCoreApplication::processEvents();
}

void Tsure_Form::AskAboutFile(QWidget* caller, int kind, const QString& fileName, const QString& rest)
{
    m_ask.AskKind = kind;
    m_ask.AskMessage = ShortenedFileName(fileName) + rest;
    const bool hinted = fileName.size() > kLongName;
    if (hinted)
        Label1->setToolTip(fileName);
    // Ask returns only once the dialog is answered, so the full name can be taken off the label
    // right after it.
    Ask(caller);
    if (hinted)
        Label1->setToolTip(QString());
}

} // namespace fw::ui::controls
