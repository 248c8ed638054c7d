#pragma once

#include "core/fade/splash_fade.h"

#include <QDialog>
#include <QTimer>

namespace fw::ui::controls {
class PictureBox;
}

namespace fw::ui::main {

// The splash window: fades in, holds, fades out, and ends its modal showing.
class Tlogo_flash : public QDialog {
    Q_OBJECT
public:
    explicit Tlogo_flash(QWidget* parent = nullptr);

    // Handlers, public so tests can drive the fade tick by tick.
    void FormShow();
    void Timer1Timer();
    void Timer2Timer();
    void Image1Mouse();

    const fade::SplashFade& fade() const { return m_fade; }
    QTimer& Timer1() { return m_timer1; }
    QTimer& Timer2() { return m_timer2; }
    // Last opacity applied, 0..255.
    int appliedOpacity() const { return m_opacity; }

    controls::PictureBox* Image1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncTimers();
    void applyOpacity(int value);

    fade::SplashFade m_fade;
    QTimer m_timer1;
    QTimer m_timer2;
    int m_opacity = 0;
};

} // namespace fw::ui::main
