/*
 * Holds the names, orders and text format of what the setup writes. Installer::Install walks
 * PayloadTable, makes and lists the shortcuts, encodes the list of installed paths, then writes
 * the registry values. Order matters because the installer pairs some of these lists with other
 * data by position.
 */
#include "setup/install_record.h"

#include "platform/desktop_links.h"

#include <QFile>

namespace fw::setup {

const QStringList& PayloadTable()
{
    static const QStringList table = [] {
        // Installer::Install indexes this table from item 1 to kPayloadCount, 12; the four names
        // here leave eight for the libraries.
        QStringList names{kHelpFileName, kProgramName, kUninstallerName, QStringLiteral("Setup.ini")};
        // Filled in by the build from the libraries it links against, in the payload's order.
        for (const char* library : {FW_PAYLOAD_LIBRARIES})
            names.append(QStringLiteral("LibAV/") + QString::fromLatin1(library));
        return names;
    }();
    return table;
}

QStringList StartMenuLinksListed()
{
    const QString& ext = platform::kLinkExtension;
    return {kProgramName + ext, kStartMenuGroup + QStringLiteral(" Help") + ext, QStringLiteral("Uninstall") + ext,
            kStartMenuGroup + QStringLiteral(" on the Web") + ext};
}

QStringList StartMenuLinksCreated()
{
    // Installer::StartMenuStep pairs this order with its targets by index, web page first and
    // program last, so a reordering in StartMenuLinksListed needs the matching change there.
    QStringList links = StartMenuLinksListed();
    std::reverse(links.begin(), links.end());
    return links;
}

QString DefaultInstallFolder(bool admin, const QString& programFiles, const QString& archSuffix,
                             const QString& documents)
{
    const QString product = QStringLiteral("/Corvalith Framewick Converter");
    return admin ? programFiles + archSuffix + product : documents + product;
}

QList<QPair<QString, QString>> UninstallEntryValues(const QString& installDir, const QString& webPage)
{
    // UninstallString is quoted because the folder may contain spaces, as the default one does.
    return {
        {QStringLiteral("DisplayName"), QStringLiteral("Corvalith Framewick Converter")},
        {QStringLiteral("UninstallString"), QLatin1Char('"') + installDir + kUninstallerName + QLatin1Char('"')},
        {QStringLiteral("DisplayIcon"), installDir + kProgramName},
        {QStringLiteral("InstallLocation"), installDir},
        {QStringLiteral("URLInfoAbout"), webPage},
        {QStringLiteral("HelpLink"), webPage},
        {QStringLiteral("URLUpdateInfo"), webPage},
    };
}

QByteArray EncodeUninstallList(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QFile::encodeName(line) + "\r\n";
    return bytes;
}

QStringList DecodeUninstallList(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines.append(QFile::decodeName(bytes.mid(start, end - start)));
        // Takes CR LF as one line end: a, CR LF, LF, b gives a, an empty line and b. A line end
        // that closes the file adds no empty line.
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace fw::setup
