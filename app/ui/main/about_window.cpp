/*
 * Builds a frameless modal dialog from a background picture, three labels and a close button, all
 * at fixed pixel positions. With no title bar to grab, a press on the picture starts the window
 * drag. Clicks on the underlined label come in through an event filter, which has the shell open
 * the label's text as a URL.
 */
#include "ui/main/about_window.h"

#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "platform/host_names.h"
#include "platform/shell_services.h"
#include "platform/window_region.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace fw::ui::main {

Tabout_form::Tabout_form(platform::ShellServices& shell, QWidget* parent) : QDialog(parent), m_shell(shell)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(431, 267);
    setModal(true);
    setFont(controls::art::WindowFont());
    setStyleSheet(controls::art::WindowStyleSheet());

    Image1 = new controls::PictureBox(this);
    Image1->setGeometry(0, 0, 431, 267);
    Image1->setPicture(controls::art::AboutBackground());
    connect(Image1, &controls::PictureBox::mouseDown, this,
            [this] { platform::startCaptionDrag(windowHandle()); });

    QFont labelFont = controls::art::WindowFont();
    labelFont.setPixelSize(12);
    Label4 = new QLabel(QStringLiteral("Learn more information please visit"), this);
    Label4->setFont(labelFont);
    Label4->move(28, 196);
    // No layout manages these labels, so each is sized to its text by hand, after its font is set.
    Label4->adjustSize();

    Label2 = new QLabel(platform::homePageAddress(), this);
    QFont linkFont = labelFont;
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    Label2->setProperty("role", QStringLiteral("link"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->move(28, 216);
    Label2->adjustSize();
    // QLabel has no clicked signal, so this dialog watches the label's mouse events itself.
    Label2->installEventFilter(this);

    Label6 = new QLabel(QStringLiteral("1.2"), this);
    Label6->setFont(labelFont);
    Label6->setProperty("role", QStringLiteral("muted"));
    Label6->move(158, 105);
    Label6->adjustSize();

    sys_max = new controls::TZNQButton(this);
    // The button's face is cut from the background at the spot the button covers, so the picture
    // must be set first and both uses of (388, 4) must change together.
    sys_max->setPicture(controls::art::ButtonStrip(Image1->picture().copy(388, 4, 34, 33), {},
                                                   controls::art::Glyph::Close, controls::art::Tone::Chrome));
    sys_max->move(388, 4);
    connect(sys_max, &controls::TZNQButton::clicked, this, &Tabout_form::sys_maxClick);

    // FormCreate: note the outline starts at (1, 1), unlike the main window's.
    setMask(platform::roundRectRegion(1, 1, width(), height(), 9, 9));
}

bool Tabout_form::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button and consumes it; other events go on to the base
    // class.
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tabout_form::Label2Click()
{
    // The visible text is also the address, so changing the label changes what opens.
    m_shell.openUrl(QUrl(Label2->text()));
}

void Tabout_form::sys_maxClick()
{
    close();
}

} // namespace fw::ui::main
