#include "setup/installer.h"

#include "platform/desktop_links.h"
#include "platform/special_folders.h"
#include "setup/install_record.h"
#include "setup/payload.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <utility>

namespace fw::setup {

namespace {

const QString kStartMenuFailed = QStringLiteral("Error! Can not create Start Menu Folder!");

} // namespace

Installer::Installer(const Payload* payload, platform::RegistryStore registry, QString webPage, int payloadPauseMs)
    : m_payload(payload), m_registry(std::move(registry)), m_webPage(std::move(webPage)),
      m_payloadPauseMs(payloadPauseMs)
{
}

InstallOutcome Installer::Install(const QString& folder, bool desktopIcon, InstallerUi& ui)
{
    m_installDir = folder;
    // A relative folder would land wherever the setup happened to start; it counts as one that
    // cannot be created.
    if (!QDir::isAbsolutePath(m_installDir) || !QDir().mkpath(m_installDir))
        return {InstallStep::FolderRefused, {}};
    ui.installing(kPayloadCount);
    if (!m_installDir.endsWith(QLatin1Char('/')))
        m_installDir += QLatin1Char('/');
    const QString libav = m_installDir + QStringLiteral("LibAV");
    if (!QFileInfo(libav).isDir() && !QDir().mkdir(libav)) {
        const int error = errno;
        return {InstallStep::LibAvFailed, QString::fromLocal8Bit(std::strerror(error))};
    }
    m_uninstallList.clear();
    m_uninstallList.append(kUninstallMarker);
    for (int item = 1; item <= kPayloadCount; ++item) {
        ui.pumpEvents();
        m_payloadName = PayloadTable().at(item - 1);
        if (!writePayloadItem(item))
            return {InstallStep::PayloadFailed, {}};
        ui.itemWritten(item, m_installDir + m_payloadName);
        m_uninstallList.append(m_installDir + m_payloadName);
        if (m_payloadPauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(m_payloadPauseMs));
    }
    if (desktopIcon) {
        const platform::DesktopLink link =
            platform::CreateDesktopLink(kStartMenuGroup, m_installDir + kProgramName, platform::desktopFolder());
        if (!link.renamed)
            ui.beep();
        m_uninstallList.append(link.path);
    }
    StartMenuStep(ui);
    if (InstallOutcome listed = writeUninstallList(); listed.step != InstallStep::Done)
        return listed;
    // The entry is what the system's list of programs shows; its writes are not checked.
    m_registry.createKey(kUninstallKey);
    for (const auto& [name, value] : UninstallEntryValues(m_installDir, m_webPage))
        m_registry.setString(kUninstallKey, name, value);
    return {};
}

bool Installer::writePayloadItem(int item)
{
    const std::optional<QByteArray> bytes =
        m_payload ? m_payload->FindResource(PayloadResourceName(item), PayloadResourceType(item)) : std::nullopt;
    if (!bytes)
        return false;
    // Written beside the target and renamed over it, so a program file still running from an
    // earlier install is replaced rather than written into.
    QSaveFile file(m_installDir + m_payloadName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*bytes) != bytes->size())
        return false;
    const bool program = m_payloadName == kProgramName || m_payloadName == kUninstallerName;
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther;
    if (program)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // A program that cannot be made executable is not installed.
    if (!file.setPermissions(permissions))
        return false;
    return file.commit();
}

InstallOutcome Installer::writeUninstallList()
{
    const QString listFile = m_installDir + kUninstallListName;
    m_uninstallList.append(listFile);
    const QByteArray bytes = EncodeUninstallList(m_uninstallList);
    QSaveFile list(listFile);
    if (!list.open(QIODevice::WriteOnly))
        return {InstallStep::ListFailed,
                QStringLiteral("Cannot create file \"%1\": %2").arg(listFile, list.errorString())};
    // Without the list the uninstaller cannot remove what was installed.
    if (list.write(bytes) != bytes.size() || !list.commit())
        return {InstallStep::ListFailed, QStringLiteral("Cannot write file \"%1\": %2").arg(listFile, list.errorString())};
    return {};
}

void Installer::StartMenuStep(InstallerUi& ui)
{
    const QString programs = platform::programsFolder();
    const QString group = platform::groupFolder(programs, kStartMenuGroup);
    if (programs.isEmpty() || !QDir().mkpath(group)) {
        ui.notice(kStartMenuFailed);
        return;
    }
    const QString prefix = group + QLatin1Char('/');
    const QStringList created = StartMenuLinksCreated();
    const QStringList targets{m_webPage, m_installDir + kUninstallerName, m_installDir + kHelpFileName,
                              m_installDir + kProgramName};
    // A shortcut that cannot be made leaves the install going and its line in the list, as the
    // uninstaller removes only what is there.
    for (qsizetype i = 0; i < created.size(); ++i)
        platform::CreateShellLink(targets.at(i), {}, prefix + created.at(i), {});
    for (const QString& link : StartMenuLinksListed())
        m_uninstallList.append(prefix + link);
}

} // namespace fw::setup
