#pragma once

#include <QString>
#include <QStringList>

// The process list, read from /proc.
namespace fw::platform {

// The executable file name (without folder) of every process that can be read under `procRoot`.
QStringList runningExecutableNames(const QString& procRoot = QStringLiteral("/proc"));

// True when the file name of a running executable contains `word` (letter case counts).
bool anyProcessNamed(const QString& word, const QString& procRoot = QStringLiteral("/proc"));

} // namespace fw::platform
