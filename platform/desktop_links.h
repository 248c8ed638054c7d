#pragma once

#include <QString>
#include <QStringList>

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

struct DesktopLink {
    QString path;         // desktop folder + "/" + name + ".desktop": listed whatever happened
    bool renamed = false; // false: the entry could not be put in place (the caller beeps)
};

// The desktop shortcut: written without extension first, then any older entry of the final name
// is replaced by it. A missing desktop folder is created.
DesktopLink CreateDesktopLink(const QString& name, const QString& target, const QString& desktop);

// The Start Menu group `group` as a folder in `programs`.
QString groupFolder(const QString& programs, const QString& group);

// Removes the group: the desktop entries directly in its folder (regular files only; nothing
// inside subfolders, no symbolic link followed), then the folder when it is empty. False when
// the programs folder cannot be named.
bool DeleteGroup(const QString& programs, const QString& group);

} // namespace fw::platform
