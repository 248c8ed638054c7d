#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What an installation leaves for the uninstaller: the list file Uninstall.txt, the uninstall
// registry entry and the Start Menu group. The setup writes them and Sweepwick reads them.
namespace fw::setup {

inline const QString kUninstallMarker = QStringLiteral("Corvalith Framewick Converter Uninstall");
inline const QString kUninstallListName = QStringLiteral("Uninstall.txt");
inline const QString kUninstallKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvalithFramewickConverter");
inline const QString kStartMenuGroup = QStringLiteral("Corvalith Framewick Converter");
inline const QString kProgramName = QStringLiteral("Framewick");
inline const QString kUninstallerName = QStringLiteral("Sweepwick");
inline const QString kHelpFileName = QStringLiteral("Help.CHM");

inline constexpr int kPayloadCount = 12;

// Relative file names of the payload items, item 1 first. Items 5 to 12 are the FFmpeg
// libraries under "LibAV" by their own file names.
const QStringList& PayloadTable();

// The Start Menu shortcuts in the order Uninstall.txt lists them, and the order they are made.
QStringList StartMenuLinksListed();
QStringList StartMenuLinksCreated();

// The folder offered on the destination page: an administrator's programs folder or the
// documents folder, each followed by "/Corvalith Framewick Converter".
QString DefaultInstallFolder(bool admin, const QString& programFiles, const QString& archSuffix,
                             const QString& documents);

// The string values of the uninstall entry, in the order they are written. `installDir` ends in "/".
QList<QPair<QString, QString>> UninstallEntryValues(const QString& installDir, const QString& webPage);

// Uninstall.txt: every line, the last included, ends with CR LF.
QByteArray EncodeUninstallList(const QStringList& lines);
// The lines of a list file; a line ends at CR LF, LF or CR. Empty for an empty file.
QStringList DecodeUninstallList(const QByteArray& bytes);

} // namespace fw::setup
