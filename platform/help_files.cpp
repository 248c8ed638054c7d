#include "platform/help_files.h"

#include <QDir>
#include <QFileInfo>

#ifndef FW_SYSTEM_HELP_DIR
#error "FW_SYSTEM_HELP_DIR: the help folder relative to the program folder, set by the build"
#endif

namespace fw::platform {

QString helpFilePath(const QString& appFolder, const QString& name)
{
    const QString beside = appFolder + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString system = QDir::cleanPath(appFolder + QStringLiteral(FW_SYSTEM_HELP_DIR "/") + name);
    return QFileInfo::exists(system) ? system : beside;
}

} // namespace fw::platform
