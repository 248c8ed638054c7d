#pragma once

#include <QString>
#include <QStringList>

// Whether any desktop program opens a kind of file.
namespace fw::platform {

// True when a desktop entry (Type=Application, not hidden) in one of `applicationFolders` or
// their subfolders lists one of `mimeTypes` in its MimeType key.
bool desktopHandlesMimeType(const QStringList& mimeTypes, const QStringList& applicationFolders);

// The same for the MIME type (and its aliases) of `filePath`, over the XDG application folders.
bool desktopOpensFile(const QString& filePath);

} // namespace fw::platform
