#pragma once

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
};

// True for outcomes that mean the line was refused rather than tried.
bool isRefusal(Removal outcome);
// Why a refused line was left, for the report to the user.
QString refusalText(Removal outcome);

// Deletes `path` when it is a regular file inside one of `places` (folders, compared after
// resolving their own links and the path's parent folder's links).
Removal RemoveListedFile(const QString& path, const QStringList& places);

} // namespace fw::platform
