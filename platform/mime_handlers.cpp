/*
 * Answers whether a file can be opened on this desktop by scanning the installed desktop entries
 * itself. A file path becomes a MIME type name plus its aliases, the application folders are
 * walked with their subfolders, and the first entry that qualifies ends the search. Nothing is
 * cached, so an answer costs reading entry files until one matches.
 */
#include "platform/mime_handlers.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace fw::platform {

namespace {
bool entryHandles(const QString& path, const QStringList& mimeTypes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    bool application = false;
    bool hidden = false;
    bool listed = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Keys count only inside the main group; another group, such as one for an extra action,
        // can repeat key names with its own values.
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            application = value == QLatin1String("Application");
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("MimeType")) {
            for (const QString& type : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                listed = listed || mimeTypes.contains(type.trimmed(), Qt::CaseInsensitive);
        }
    }
    // The keys may come in any order, so the verdict waits for the end of the file.
    return application && !hidden && listed;
}
} // namespace

bool desktopHandlesMimeType(const QStringList& mimeTypes, const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (entryHandles(it.next(), mimeTypes))
                return true;
        }
    }
    return false;
}

bool desktopOpensFile(const QString& filePath)
{
    // Goes by the file name alone without reading the contents, so the file need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    QStringList names = type.aliases();
    names.prepend(type.name());
    return desktopHandlesMimeType(names, QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

} // namespace fw::platform
