/*
 * Picks the stage from the program's file name and reads the uninstall list, rejecting a list
 * without its marker.
 */
#include "uninstall/uninstall_stage.h"

#include "setup/install_record.h"

#include <QFile>

namespace fw::uninstall {

Stage ChooseStage(const QString& executableFileName)
{
    return executableFileName == QLatin1String("Uninstall") || executableFileName == setup::kUninstallerName
               ? Stage::First
               : Stage::Second;
}

std::optional<QStringList> LoadUninstallList(const QString& file)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = setup::DecodeUninstallList(list.readAll());
    // The emptiness test must come first, because first() needs at least one element.
    if (lines.isEmpty() || lines.first() != setup::kUninstallMarker)
        return std::nullopt;
    return lines;
}

} // namespace fw::uninstall
