#include "platform/file_removal.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fw::platform {

namespace {

namespace fs = std::filesystem;

bool isInside(const fs::path& folder, const fs::path& root)
{
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty())
            continue; // a trailing separator of the root
        if (f == folder.end() || *f != *r)
            return false;
    }
    return true;
}

std::optional<fs::path> resolved(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    std::error_code error;
    fs::path path = fs::canonical(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return std::nullopt;
    return path;
}

} // namespace

bool isRefusal(Removal outcome)
{
    return outcome != Removal::Removed && outcome != Removal::Missing && outcome != Removal::Failed;
}

QString refusalText(Removal outcome)
{
    switch (outcome) {
    case Removal::NotAbsolute:
        return QStringLiteral("not a plain absolute path");
    case Removal::OutsidePlaces:
        return QStringLiteral("outside the folders Setup writes to");
    case Removal::Folder:
        return QStringLiteral("a folder");
    case Removal::SymbolicLink:
        return QStringLiteral("a symbolic link");
    case Removal::NotRegular:
        return QStringLiteral("not a regular file");
    case Removal::Removed:
    case Removal::Missing:
    case Removal::Failed:
        break;
    }
    return {};
}

Removal RemoveListedFile(const QString& path, const QStringList& places)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path || path.endsWith(QLatin1Char('/')))
        return Removal::NotAbsolute;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? Removal::Missing : Removal::Failed;
    if (S_ISLNK(st.st_mode))
        return Removal::SymbolicLink;
    if (S_ISDIR(st.st_mode))
        return Removal::Folder;
    if (!S_ISREG(st.st_mode))
        return Removal::NotRegular;

    // The parent is resolved so that a folder on the way replaced by a link cannot lead the
    // deletion elsewhere; the file is then removed through that resolved folder.
    const fs::path file(native.toStdString());
    std::error_code error;
    const fs::path parent = fs::canonical(file.parent_path(), error);
    if (error)
        return Removal::Failed;
    bool inside = false;
    for (const QString& place : places) {
        const std::optional<fs::path> root = resolved(place);
        if (root && isInside(parent, *root)) {
            inside = true;
            break;
        }
    }
    if (!inside)
        return Removal::OutsidePlaces;

    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return Removal::Failed;
    const std::string name = file.filename().string();
    struct stat again {};
    Removal outcome = Removal::Failed;
    if (::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(again.st_mode))
            outcome = S_ISLNK(again.st_mode) ? Removal::SymbolicLink
                      : S_ISDIR(again.st_mode) ? Removal::Folder
                                                 : Removal::NotRegular;
        else if (::unlinkat(dir, name.c_str(), 0) == 0)
            outcome = Removal::Removed;
    }
    ::close(dir);
    return outcome;
}

} // namespace fw::platform
