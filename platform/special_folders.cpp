/*
 * Finds the folders and user rights that decide where an installation goes. Paths from the
 * registry, Qt or the environment lose their trailing slashes before they are returned, so callers
 * can append / and a name. Results are worked out anew on each call.
 */
#include "platform/special_folders.h"

#include "platform/registry_store.h"

#include <QDir>
#include <QStandardPaths>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace fw::platform {

namespace {
QString withoutTrailingSlash(QString path)
{
    // Stops at one character so that the root folder / stays a path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString desktopFolder()
{
    const std::optional<QString> fromRegistry = RegistryStore().readString(kShellFoldersKey, kShellFoldersDesktop);
    if (fromRegistry && !fromRegistry->isEmpty())
        return withoutTrailingSlash(*fromRegistry);
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString documentsFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString programsFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QString programFilesFolder()
{
    return QStringLiteral("/opt");
}

bool isUserAdmin()
{
    if (geteuid() == 0)
        return true;
    // With size 0 getgroups just returns the number of groups, which sizes the buffer for the
    // second call.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        const group* g = getgrgid(groups[static_cast<size_t>(i)]);
        // A group id without an entry in the group database has no name to compare.
        if (!g)
            continue;
        const QString name = QString::fromLocal8Bit(g->gr_name);
        if (name == QLatin1String("sudo") || name == QLatin1String("wheel") || name == QLatin1String("admin"))
            return true;
    }
    return false;
}

QString tempFolder()
{
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return withoutTrailingSlash(tmp.isEmpty() ? QStringLiteral("/tmp") : tmp);
}

} // namespace fw::platform
