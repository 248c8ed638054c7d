#pragma once

#include <QString>

namespace fw::platform {

// The help file `name` of a program in `appFolder` (ending in '/'): beside the program, as the
// setup installs it, else in the shared data folder of a system install (share/framewick/help
// beside bin/, as the Debian package lays it out). When neither exists, the one beside the
// program, so that a missing file behaves as it always did.
QString helpFilePath(const QString& appFolder, const QString& name);

} // namespace fw::platform
