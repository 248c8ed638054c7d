#pragma once

#include "platform/registry_store.h"
#include "setup/installer.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace fw::setup {

class Payload;

// What the wizard needs from the desktop, replaceable for tests. DesktopSetupHost() gives the
// real one; folders of the user (documents, programs, desktop) come from the platform layer.
struct SetupHost {
    const Payload* payload = nullptr;
    std::function<bool()> isUserAdmin;
    QString programFiles;
    QString archSuffix;
    QString webPage;
    QString promotionPage;
    platform::RegistryStore registry;
    std::function<void(const QString& text, const QString& caption)> message;
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
    std::function<std::optional<QString>(QWidget* owner, const QString& title)> browseFolder;
    std::function<void(const QString& url)> openUrl;
    std::function<bool(const QString& program, const QString& folder)> startProgram;
    std::function<void()> beep;
    int payloadPauseMs = 18;
};

SetupHost DesktopSetupHost(const Payload& payload);

// The setup wizard: one window, seven pages, exactly one visible. The install itself is the
// Installer's; the wizard shows its progress and turns its outcome into pages and messages.
class TForm1 : public QWidget, private InstallerUi {
    Q_OBJECT
public:
    explicit TForm1(SetupHost host, QWidget* parent = nullptr);
    ~TForm1() override;

    // Wizard state (the folder and the list as the last install left them).
    QString InstallDir;
    QString PayloadName;
    QString ArchSuffix;
    QStringList UninstallList;

    // Handlers.
    void FormCreate();
    void Button1Click();  // Welcome: Next
    void Button17Click(); // Licence: Back
    void Button13Click(); // Licence: Next (the default folder is recomputed)
    void RadioButton1Click();
    void RadioButton2Click();
    void Button5Click();  // Destination: Browse...
    void Button6Click();  // Destination: Back
    void Button3Click();  // Destination: Next
    void Button10Click(); // Tasks: Back
    void Button7Click();  // Tasks: Next
    void Button12Click(); // Ready: Back
    void Button9Click();  // Ready: Install
    void Button15Click(); // Finish
    void Button2Click();  // Cancel (Welcome, and Button16 on the licence page)
    void Button4Click();  // Cancel (Destination)
    void Button8Click();  // Cancel (Tasks)
    void Button11Click(); // Cancel (Ready)

    QWidget* currentPage() const;
    // True once the window has been allowed to close (Finish or a confirmed Cancel).
    bool finished() const { return m_leaving; }

    // Pages and controls.
    QWidget* Panel1 = nullptr;
    QWidget* Panel1_5 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* Panel6 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    QPushButton *Button17 = nullptr, *Button13 = nullptr, *Button16 = nullptr;
    QPushButton *Button5 = nullptr, *Button6 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
    QPushButton *Button10 = nullptr, *Button7 = nullptr, *Button8 = nullptr;
    QPushButton *Button12 = nullptr, *Button9 = nullptr, *Button11 = nullptr;
    QPushButton* Button14 = nullptr;
    QPushButton* Button15 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label25 = nullptr; // "Create a desktop icon" on the Ready page
    QLabel* Label30 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;

signals:
    // The window has been allowed to close: the program ends.
    void leaving();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createPages();
    void wire();
    void showPage(QWidget* page);
    // The button that Return presses on the page (none while installing).
    QPushButton* defaultButton(const QWidget* page) const;
    QString documentsDefault() const;
    void install();
    void payloadFailed();
    // InstallerUi.
    void installing(int items) override;
    void itemWritten(int item, const QString& path) override;
    void pumpEvents() override;
    void notice(const QString& text) override;
    void beep() override;
    void askToLeave();
    void message(const QString& text);

    SetupHost m_host;
    Installer m_installer;
    bool m_leaving = false;
    bool m_switchedOnce = false;
};

} // namespace fw::setup
