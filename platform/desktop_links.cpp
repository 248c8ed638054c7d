#include "platform/desktop_links.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace fw::platform {

namespace {

// A value of a desktop entry is one line; backslashes and line breaks are escaped.
QString entryValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One Exec argument, quoted as the desktop entry rules ask, so that no character of a folder
// name (blank, quote, dollar, percent) can change what the desktop runs.
QString execArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

bool isProgram(const QString& target)
{
    const QFileInfo info(target);
    return info.isAbsolute() && !target.endsWith(QLatin1Char('/'))
           && (info.isExecutable() || !info.exists()) && info.suffix().isEmpty();
}

bool writeEntry(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    // Desktops start entries on the desktop only when they are executable.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::ExeOther);
    return file.commit();
}

bool isRegularFileNoFollow(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QString desktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& description)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    if (isProgram(target)) {
        QString exec = execArgument(target);
        for (const QString& argument : arguments)
            exec += QLatin1Char(' ') + execArgument(argument);
        text += QStringLiteral("Type=Application\n");
        text += QStringLiteral("Name=") + entryValue(name) + QLatin1Char('\n');
        text += QStringLiteral("Exec=") + entryValue(exec) + QLatin1Char('\n');
        text += QStringLiteral("Path=") + entryValue(QFileInfo(target).absolutePath()) + QLatin1Char('\n');
        text += QStringLiteral("Terminal=false\n");
    } else {
        const QUrl url = QFileInfo(target).isAbsolute() ? QUrl::fromLocalFile(target) : QUrl(target);
        text += QStringLiteral("Type=Link\n");
        text += QStringLiteral("Name=") + entryValue(name) + QLatin1Char('\n');
        text += QStringLiteral("URL=") + entryValue(QString::fromUtf8(url.toEncoded())) + QLatin1Char('\n');
    }
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + entryValue(description) + QLatin1Char('\n');
    return text;
}

LinkResult CreateShellLink(const QString& target, const QStringList& arguments, const QString& linkFile,
                           const QString& description)
{
    if (!linkFile.toUpper().endsWith(kLinkExtension.toUpper()))
        return {false, QStringLiteral("EXT name only is 'DESKTOP'!")};
    const QString name = QFileInfo(linkFile).completeBaseName();
    if (!writeEntry(linkFile, desktopEntryText(name, target, arguments, description)))
        return {false, QStringLiteral("Can not write ") + linkFile};
    return {true, {}};
}

DesktopLink CreateDesktopLink(const QString& name, const QString& target, const QString& desktop)
{
    const QString saved = desktop + QLatin1Char('/') + name;
    DesktopLink link{saved + kLinkExtension, false};
    if (desktop.isEmpty())
        return link;
    QDir().mkpath(desktop);
    if (!writeEntry(saved, desktopEntryText(name, target, {}, {})))
        return link;
    // An older entry of the final name is replaced; a folder or anything else there is left
    // alone and the new entry stays under its first name.
    if (QFileInfo::exists(link.path) || QFileInfo(link.path).isSymLink()) {
        if (!isRegularFileNoFollow(link.path) || !QFile::remove(link.path))
            return link;
    }
    link.renamed = ::rename(QFile::encodeName(saved).constData(), QFile::encodeName(link.path).constData()) == 0;
    return link;
}

QString groupFolder(const QString& programs, const QString& group)
{
    QString name = group;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return programs + QLatin1Char('/') + name;
}

bool DeleteGroup(const QString& programs, const QString& group)
{
    if (programs.isEmpty())
        return false;
    const QString folder = groupFolder(programs, group);
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true; // nothing of ours there (a symbolic link is never followed)
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({QStringLiteral("*") + kLinkExtension}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder + QLatin1Char('/') + entry;
        if (isRegularFileNoFollow(path))
            QFile::remove(path);
    }
    QDir().rmdir(folder);
    return true;
}

} // namespace fw::platform
