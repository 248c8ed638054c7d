#include "platform/shell_services.h"

#include "platform/mime_handlers.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace fw::platform {

void DesktopShell::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

bool DesktopShell::showInFolder(const QString& filePath)
{
    // The file travels as one URI argument of a D-Bus call, never through a command line, so
    // no character of its name can change what runs.
    const QFileInfo info(filePath);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                               QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1"), bus);
        if (manager.isValid()) {
            manager.setTimeout(3000);
            const QStringList uris{QUrl::fromLocalFile(info.absoluteFilePath()).toString()};
            const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"), uris, QString());
            if (reply.type() == QDBusMessage::ReplyMessage)
                return true;
        }
    }
    // Opening the folder starts a helper even when nothing opens folders, so ask first.
    if (!desktopOpensFile(info.absolutePath()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool DesktopShell::canOpenFile(const QString& filePath)
{
    return desktopOpensFile(filePath);
}

} // namespace fw::platform
