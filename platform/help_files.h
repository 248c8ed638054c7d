#pragma once

#include <QString>

namespace fw::platform {

// The help file `name` of a program in `appFolder` (ending in '/'): beside the program, as the
// setup installs it, else in the shared data folder of a system install (share/framewick/help
// beside bin/, as the Debian package lays it out). When neither exists, the one beside the
// program, so that a missing file behaves as it always did.
QString helpFilePath(const QString& appFolder, const QString& name);

// The first page of the help as HTML, for a desktop that opens no CHM file: the pages beside
// the help file where an install put them, else the copy the program carries, written to
// `cacheFolder` (…/Help, replaced each time so it matches this program). Empty, with `error`
// set, when that copy cannot be written.
QString helpPagesPath(const QString& appFolder, const QString& cacheFolder, QString* error);

// $XDG_CACHE_HOME/Corvalith/Framewick, or ~/.cache/... when it is unset.
QString programCacheFolder();

} // namespace fw::platform
