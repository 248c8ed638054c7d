#pragma once

#include "platform/registry_store.h"

#include <QString>
#include <QStringList>

// The install procedure of the setup: payload, shortcuts, Uninstall.txt and the uninstall
// entry. The wizard decides the folder, shows the progress and turns each outcome into pages.
namespace fw::setup {

class Payload;

// What the install shows while it works.
class InstallerUi {
public:
    virtual ~InstallerUi() = default;
    // The folder is there and `items` payload files are about to be written.
    virtual void installing(int items) = 0;
    // Payload item `item` (1-based) was written to `path`.
    virtual void itemWritten(int item, const QString& path) = 0;
    // Processes pending events, once before each payload item.
    virtual void pumpEvents() = 0;
    // A failure after which the install goes on (the Start Menu folder).
    virtual void notice(const QString& text) = 0;
    // The desktop shortcut could not take its final name; it is listed all the same.
    virtual void beep() = 0;
};

// Where an install stopped.
enum class InstallStep {
    Done,          // everything written: the finish page
    FolderRefused, // the install folder is relative or cannot be created; nothing written
    LibAvFailed,   // the LibAV folder cannot be created
    PayloadFailed, // a payload item is missing or cannot be written; the rest is skipped
    ListFailed,    // Uninstall.txt cannot be written; no uninstall entry is made
};

struct InstallOutcome {
    InstallStep step = InstallStep::Done;
    // The system's words, for LibAvFailed and ListFailed.
    QString message;
};

class Installer {
public:
    Installer(const Payload* payload, platform::RegistryStore registry, QString webPage, int payloadPauseMs);

    // Installs into `folder` (a trailing "/" is added), with the desktop shortcut if asked for.
    InstallOutcome Install(const QString& folder, bool desktopIcon, InstallerUi& ui);

    // The Start Menu group with its four shortcuts, listed in UninstallList. A group folder that
    // cannot be made is told and leaves the list without them; the install goes on either way.
    void StartMenuStep(InstallerUi& ui);

    // State of the last install: the folder (ending in "/"), the payload item last taken, and the
    // lines of Uninstall.txt.
    const QString& InstallDir() const { return m_installDir; }
    const QString& PayloadName() const { return m_payloadName; }
    const QStringList& UninstallList() const { return m_uninstallList; }

private:
    bool writePayloadItem(int item);
    InstallOutcome writeUninstallList();

    const Payload* m_payload;
    platform::RegistryStore m_registry;
    QString m_webPage;
    int m_payloadPauseMs;
    QString m_installDir;
    QString m_payloadName;
    QStringList m_uninstallList;
};

} // namespace fw::setup
