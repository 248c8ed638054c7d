#pragma once

#include <QString>
#include <QStringList>

// Copying and starting programs.
namespace fw::platform {

// Copies `from` to `to`, replacing a file there; the copy keeps the permissions of `from`.
bool copyFileReplacing(const QString& from, const QString& to);

// Starts `program` with `arguments` as its own process (no shell involved), in `workingFolder`
// when given. False when it could not be started.
bool startProgram(const QString& program, const QStringList& arguments = {}, const QString& workingFolder = {});

} // namespace fw::platform
