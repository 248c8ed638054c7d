#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two stages of the uninstaller and the list they work from.
namespace fw::uninstall {

enum class Stage { First, Second };

// The name the temporary copy runs under; any name but the installed ones runs the removal.
inline const QString kTempCopyName = QStringLiteral("OvraUtemp");

// The first stage (ask, check, copy and restart) runs under the stage-one name "Uninstall" and
// under the installed name "Sweepwick", so that starting the uninstaller from its menu entry or
// the uninstall entry asks before it removes anything.
Stage ChooseStage(const QString& executableFileName);

// The list lines of `file`, or nothing when it cannot be read or line 1 is not exactly the marker.
std::optional<QStringList> LoadUninstallList(const QString& file);

} // namespace fw::uninstall
