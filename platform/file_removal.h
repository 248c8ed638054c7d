#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Deleting one listed file, never a folder tree and never through a symbolic link.
namespace fw::platform {

enum class Removal {
    Removed,
    Missing,       // nothing there: skipped silently
    Failed,        // in use or protected: skipped silently
    NotAbsolute,   // a relative or unclean path ("..", ".", "//")
    OutsidePlaces, // not inside any of the allowed folders
    Folder,        // a folder is never deleted
    SymbolicLink,  // neither the link nor what it points to is deleted
    NotRegular,    // a device, pipe or socket
    NotOwnEntry,   // in a shortcut folder, but not a shortcut of the names given for it
    ForeignEntry,  // a shortcut of such a name that leads somewhere else
};

// True for outcomes that mean the line was refused rather than tried.
bool isRefusal(Removal outcome);
// Why a refused line was left, for the report to the user.
QString refusalText(Removal outcome);

// Where listed files may be deleted. Folders are compared after resolving their own links and
// the listed path's parent folder's links; when several hold a path, the innermost one rules
// it (a file folder before a shortcut folder of the same place).
struct RemovalPlaces {
    // Any regular file inside these folders, at any depth.
    QStringList fileFolders;
    // Folders of shortcuts: only desktop entries directly inside, of one of the names, whose
    // program or linked file lies inside `targetFolder` or whose link is one of `webAddresses`.
    struct ShortcutFolder {
        QString folder;
        QStringList names;
    };
    QList<ShortcutFolder> shortcutFolders;
    QString targetFolder;
    QStringList webAddresses;
};

// Deletes `path` when the places allow it and it is a regular file.
Removal RemoveListedFile(const QString& path, const RemovalPlaces& places);
// The same with file folders only.
Removal RemoveListedFile(const QString& path, const QStringList& fileFolders);

} // namespace fw::platform
