#include "platform/file_removal.h"

#include "platform/desktop_links.h"

#include <QDir>
#include <QFile>
#include <QUrl>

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

// Desktop entries are a few hundred bytes; anything far larger is not one of ours.
constexpr off_t kLargestEntry = 64 * 1024;

// The number of components of `root` when `folder` is inside it (or is it).
std::optional<int> depthInside(const fs::path& folder, const fs::path& root)
{
    int depth = 0;
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty())
            continue; // a trailing separator of the root
        if (f == folder.end() || *f != *r)
            return std::nullopt;
        ++depth;
    }
    return depth;
}

bool isInside(const fs::path& folder, const fs::path& root)
{
    return depthInside(folder, root).has_value();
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

// A local file that lies inside `folder` once every link on its way is resolved.
bool leadsInto(const QString& file, const QString& folder)
{
    if (!QDir::isAbsolutePath(file))
        return false;
    const std::optional<fs::path> root = resolved(folder);
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::path(QFile::encodeName(file).toStdString()), error);
    return root && !error && target != *root && isInside(target, *root);
}

// The entry `name` in the open folder `dir` when it is one of ours: a regular file, small, a
// desktop entry whose program or linked file is inside the target folder, or a link to one of
// the web addresses.
bool isOwnEntry(int dir, const std::string& name, const RemovalPlaces& places)
{
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray text;
    struct stat st {};
    bool readable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestEntry;
    if (readable) {
        text.resize(static_cast<qsizetype>(st.st_size) + 1);
        const ssize_t got = ::read(fd, text.data(), static_cast<std::size_t>(text.size()));
        readable = got >= 0 && got <= st.st_size; // one byte more would mean it grew meanwhile
        text.resize(readable ? static_cast<qsizetype>(got) : 0);
    }
    ::close(fd);
    if (!readable)
        return false;
    const std::optional<EntryTarget> entry = readEntryTarget(text);
    if (!entry)
        return false;
    if (entry->program)
        return leadsInto(entry->target, places.targetFolder);
    if (const std::optional<QString> path = localPathOf(entry->target))
        return leadsInto(*path, places.targetFolder);
    const QUrl url(entry->target);
    for (const QString& web : places.webAddresses) {
        if (!web.isEmpty() && QUrl(web) == url)
            return true;
    }
    return false;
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
    case Removal::NotOwnEntry:
        return QStringLiteral("not a shortcut Setup makes there");
    case Removal::ForeignEntry:
        return QStringLiteral("a shortcut that does not lead into the install folder");
    case Removal::Removed:
    case Removal::Missing:
    case Removal::Failed:
        break;
    }
    return {};
}

Removal RemoveListedFile(const QString& path, const QStringList& fileFolders)
{
    RemovalPlaces places;
    places.fileFolders = fileFolders;
    return RemoveListedFile(path, places);
}

Removal RemoveListedFile(const QString& path, const RemovalPlaces& places)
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
    // The innermost place rules: a desktop inside the install folder keeps its own rules, and
    // so does an install folder inside the desktop.
    int depth = -1;
    const RemovalPlaces::ShortcutFolder* shortcuts = nullptr;
    fs::path shortcutRoot;
    for (const RemovalPlaces::ShortcutFolder& place : places.shortcutFolders) {
        const std::optional<fs::path> root = resolved(place.folder);
        const std::optional<int> inside = root ? depthInside(parent, *root) : std::nullopt;
        if (inside && *inside > depth) {
            depth = *inside;
            shortcuts = &place;
            shortcutRoot = *root;
        }
    }
    for (const QString& place : places.fileFolders) {
        const std::optional<fs::path> root = resolved(place);
        const std::optional<int> inside = root ? depthInside(parent, *root) : std::nullopt;
        if (inside && *inside >= depth) {
            depth = *inside;
            shortcuts = nullptr;
        }
    }
    if (depth < 0)
        return Removal::OutsidePlaces;
    const std::string name = file.filename().string();
    if (shortcuts && (parent != shortcutRoot || !shortcuts->names.contains(QFile::decodeName(name.c_str()))))
        return Removal::NotOwnEntry;

    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return Removal::Failed;
    struct stat again {};
    Removal outcome = Removal::Failed;
    if (::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(again.st_mode))
            outcome = S_ISLNK(again.st_mode) ? Removal::SymbolicLink
                      : S_ISDIR(again.st_mode) ? Removal::Folder
                                                 : Removal::NotRegular;
        else if (shortcuts && !isOwnEntry(dir, name, places))
            outcome = Removal::ForeignEntry;
        else if (::unlinkat(dir, name.c_str(), 0) == 0)
            outcome = Removal::Removed;
    }
    ::close(dir);
    return outcome;
}

} // namespace fw::platform
