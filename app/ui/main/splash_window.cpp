/*
 * Shows a picture in a frameless modal window whose opacity follows a fade state object. The
 * showing, the two timers and the mouse each pass their event to m_fade, which answers with flags
 * and sometimes an opacity. syncTimers then makes the Qt timers match the flags, so it has to
 * follow each call that may change them. A tick that asks to close accepts the dialog, which ends
 * its exec.
 */
#include "ui/main/splash_window.h"

#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"

namespace fw::ui::main {

Tlogo_flash::Tlogo_flash(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(420, 160);
    setModal(true);
    // Starts fully transparent, so the picture does not flash before the fade begins.
    applyOpacity(0);
    Image1 = new controls::PictureBox(this);
    Image1->setGeometry(0, 0, 420, 160);
    Image1->setPicture(controls::art::SplashPicture());
    connect(Image1, &controls::PictureBox::mouseDown, this, &Tlogo_flash::Image1Mouse);
    connect(Image1, &controls::PictureBox::mouseUp, this, &Tlogo_flash::Image1Mouse);
    m_timer1.setInterval(30);
    m_timer2.setInterval(2000);
    connect(&m_timer1, &QTimer::timeout, this, &Tlogo_flash::Timer1Timer);
    connect(&m_timer2, &QTimer::timeout, this, &Tlogo_flash::Timer2Timer);
}

void Tlogo_flash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tlogo_flash::FormShow()
{
    m_fade.FormShow();
    syncTimers();
}

void Tlogo_flash::Timer1Timer()
{
    const fade::SplashFade::Tick tick = m_fade.Timer1Timer();
    syncTimers();
    if (tick.opacity)
        applyOpacity(*tick.opacity);
    if (tick.close) {
        // Cleared and synced before accept, so no further tick reaches a closed window.
        m_fade.timer1On = false;
        syncTimers();
        accept();
    }
}

void Tlogo_flash::Timer2Timer()
{
    m_fade.Timer2Timer();
    syncTimers();
}

void Tlogo_flash::Image1Mouse()
{
    const auto opacity = m_fade.Image1Mouse();
    syncTimers();
    if (opacity)
        applyOpacity(*opacity);
}

void Tlogo_flash::syncTimers()
{
    // A timer that stays on keeps its running period, as a timer whose Enabled is set again.
    if (m_fade.timer1On != m_timer1.isActive())
        m_fade.timer1On ? m_timer1.start() : m_timer1.stop();
    if (m_fade.timer2On != m_timer2.isActive())
        m_fade.timer2On ? m_timer2.start() : m_timer2.stop();
}

void Tlogo_flash::applyOpacity(int value)
{
    m_opacity = value;
    // Qt takes 0.0 to 1.0: a value of 51 becomes 0.2.
    setWindowOpacity(value / 255.0);
}

} // namespace fw::ui::main
