#pragma once

#include <QString>

// The folders and the user facts that an installation depends on. Folder paths come without a
// trailing "/"; an empty path means the folder cannot be named.
namespace fw::platform {

// The registry key and value that may name the desktop folder, as the shell keeps them.
inline const QString kShellFoldersKey = QStringLiteral("Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
inline const QString kShellFoldersDesktop = QStringLiteral("Desktop");

// The "Desktop" value of the registry's "Shell Folders" key when set, else the XDG desktop.
QString desktopFolder();
// The XDG documents folder.
QString documentsFolder();
// The Start Menu programs folder: $XDG_DATA_HOME/applications.
QString programsFolder();
// Where administrators install programs.
QString programFilesFolder();
// Effective uid 0, or membership of group sudo, wheel or admin. Whether the process actually
// runs elevated is not examined, as with an administrator's token.
bool isUserAdmin();
// $TMPDIR, or /tmp when unset.
QString tempFolder();

} // namespace fw::platform
