#pragma once

#include <QDialog>

class QLabel;

namespace fw::ui::controls {
class PictureBox;
class TZNQButton;
} // namespace fw::ui::controls

namespace fw::platform {
class ShellServices;
}

namespace fw::ui::main {

// The about window: version, the web page link and a close button.
class Tabout_form : public QDialog {
    Q_OBJECT
public:
    explicit Tabout_form(platform::ShellServices& shell, QWidget* parent = nullptr);

    void Label2Click();
    void sys_maxClick();

    controls::PictureBox* Image1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    controls::TZNQButton* sys_max = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::ShellServices& m_shell;
};

} // namespace fw::ui::main
