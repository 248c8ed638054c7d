/*
 * Finds the help pages on disk, or unpacks the copy built into the program when none are
 * installed. The lookup tries the program folder, then the system help folder, and the fallback
 * rebuilds a Help folder inside the given cache folder. The caller gets the path of the first
 * page, or an empty string with a reason.
 */
#include "platform/help_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef FW_SYSTEM_HELP_DIR
#error "FW_SYSTEM_HELP_DIR: the help folder relative to the program folder, set by the build"
#endif

namespace fw::platform {

namespace {
const QString kFirstPage = QStringLiteral("index.html");
// A path starting with a colon names Qt resources compiled into the program.
const QString kCarriedPages = QStringLiteral(":/help");
} // namespace

QString helpFilePath(const QString& appFolder, const QString& name)
{
    // The name is appended directly, so appFolder must end with a slash.
    const QString beside = appFolder + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString system = QDir::cleanPath(appFolder + QStringLiteral(FW_SYSTEM_HELP_DIR "/") + name);
    // When neither place has the file, the path beside the program is returned, so callers must
    // still test that it exists.
    return QFileInfo::exists(system) ? system : beside;
}

QString helpPagesPath(const QString& appFolder, const QString& cacheFolder, QString* error)
{
    const QString installed = helpFilePath(appFolder, kFirstPage);
    if (QFileInfo::exists(installed))
        return installed;

    const QString folder = cacheFolder + QStringLiteral("/Help");
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    // Clearing the folder first keeps pages of an earlier unpacking from mixing with the current
    // ones.
    QDir(folder).removeRecursively();
    QDirIterator pages(kCarriedPages, QDir::Files, QDirIterator::Subdirectories);
    while (pages.hasNext()) {
        const QString page = pages.next();
        // Cutting the resource prefix keeps subfolders: :/help/img/a.png goes to /img/a.png under
        // the Help folder.
        const QString target = folder + page.mid(kCarriedPages.size());
        if (!QDir().mkpath(QFileInfo(target).path()))
            return failed(QStringLiteral("Cannot create the folder \"%1\".").arg(QFileInfo(target).path()));
        QFile in(page);
        QFile out(target);
        // Comparing sizes catches a short write, and flush brings out errors still hidden by
        // buffering, such as a full disk.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
            || out.write(in.readAll()) != in.size() || !out.flush())
            return failed(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
    }
    const QString first = folder + QLatin1Char('/') + kFirstPage;
    // With no resources the loop copies nothing and reports no error, so the missing first page is
    // detected here.
    if (!QFileInfo::exists(first))
        return failed(QStringLiteral("The program carries no help pages."));
    return first;
}

QString programCacheFolder()
{
    // An unset variable reads as empty, which lacks the leading slash and so also falls back to
    // .cache in the home folder.
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // XDG ignores a relative value.
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/Corvalith/Framewick");
}

} // namespace fw::platform
