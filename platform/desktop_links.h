#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Shortcuts as freedesktop desktop entries: a program target becomes Type=Application with a
// quoted Exec line, anything else (a web address, a document) Type=Link with its URL.
namespace fw::platform {

inline const QString kLinkExtension = QStringLiteral(".desktop");

struct LinkResult {
    bool ok = false;
    QString error; // the message to show when !ok
};

// The text of the desktop entry for `target`. `name` is what menus show.
QString desktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& description);

// Writes a desktop entry at `linkFile`, whose extension must be ".desktop" (in any case).
// The working folder of a program target is the target's folder.
LinkResult CreateShellLink(const QString& target, const QStringList& arguments, const QString& linkFile,
                           const QString& description);

// What a desktop entry opens: the program an Application's Exec line starts (its first
// argument, unquoted) or the URL of a Link.
struct EntryTarget {
    bool program = false;
    QString target;
};

// The target of a desktop entry's text, read by the desktop entry rules (value escapes, Exec
// quoting, "%%"). Nothing when the text is no desktop entry, has no or twice a Type, Exec or
// URL key, or its Exec line cannot be read unambiguously.
std::optional<EntryTarget> readEntryTarget(const QByteArray& text);

// A local path as a file URL and back: the path's UTF-8 bytes percent-encoded, as QUrl writes
// them for every character but the noncharacters (U+FFFF, U+3FFFF …), which QUrl changes both
// ways. The path of a URL that names no local file (another scheme, a host) is nothing.
QString fileUrlOf(const QString& path);
std::optional<QString> localPathOf(const QString& url);

struct DesktopLink {
    QString path;         // desktop folder + "/" + name + ".desktop": listed whatever happened
    bool renamed = false; // false: the entry could not be put in place (the caller beeps)
};

// The desktop shortcut: written without extension first, then any older entry of the final name
// is replaced by it. A missing desktop folder is created.
DesktopLink CreateDesktopLink(const QString& name, const QString& target, const QString& desktop);

// The Start Menu group `group` as a folder in `programs`.
QString groupFolder(const QString& programs, const QString& group);

// Deletes one entry of a group; true when it is gone.
using EntryRemover = std::function<bool(const QString& path)>;

// Removes the group: the desktop entries directly in its folder that `remove` deletes (by
// default every regular file; nothing inside subfolders, no symbolic link followed), then the
// folder when it is empty. False when the programs folder cannot be named.
bool DeleteGroup(const QString& programs, const QString& group, const EntryRemover& remove = {});

} // namespace fw::platform
