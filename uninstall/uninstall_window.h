#pragma once

#include "platform/registry_store.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace fw::uninstall {

// What the uninstaller needs from the desktop, replaceable for tests.
struct UninstallHost {
    QString executablePath;    // the running program file
    QString installFolderArgument; // handed from the first stage to the copy
    platform::RegistryStore registry;
    std::function<bool()> programRunning;
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> message;
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    bool pauses = true; // the short waits that let the window repaint
};

UninstallHost DesktopUninstallHost(const QStringList& arguments);

// The uninstaller's one window: a status page with the file being removed and a progress bar.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(UninstallHost host, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the stage the program's name selects. True when the window is to open; false when
    // the program ends here.
    bool FormCreate();
    void FormShow();
    void Timer1Timer();

    QString UninstallDir;
    bool AbortUninstall = false;
    bool ProgramRunning = false;
    QStringList ListBox1; // the list lines, marker first
    // The install folder the removal may delete in, with the desktop and the Start Menu group.
    QString InstallFolder;
    // The folder the first stage copied the program and the list into.
    QString TempCopyFolder;
    // Lines refused by the removal, each with its reason.
    QStringList Refused;

    QLabel* Label30 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool firstStage();
    bool secondStage();
    void pause(int ms);

    UninstallHost m_host;
};

} // namespace fw::uninstall
