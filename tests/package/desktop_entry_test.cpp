// The desktop entry: a file manager offers Framewick for the videos it reads, and starts one
// process per file.
#include "core/video/video_decoder.h"
#include "ui/main/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

// The keys of the [Desktop Entry] group, as written.
QMap<QString, QString> desktopEntry()
{
    QMap<QString, QString> keys;
    QFile file(QStringLiteral(FW_DESKTOP_ENTRY));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

QStringList offeredTypes()
{
    return desktopEntry().value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A type the entry lists, or one of them by inheritance (a subclass of an offered type).
bool isOffered(const QMimeType& type, const QStringList& offered)
{
    for (const QString& name : offered)
        if (type.inherits(name))
            return true;
    return false;
}

} // namespace

TEST(DesktopEntry, StartsOneProcessPerFileWithTheAppIcon)
{
    const QMap<QString, QString> entry = desktopEntry();
    ASSERT_FALSE(entry.isEmpty()) << FW_DESKTOP_ENTRY;
    // %f: the desktop starts one Framewick per file, each loading its own.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("Framewick %f"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral(FW_APP_ID));
    EXPECT_EQ(QFileInfo(QStringLiteral(FW_DESKTOP_ENTRY)).fileName(), QStringLiteral(FW_APP_ID ".desktop"));
    // Qt names the window's class after the program file; the desktop matches windows by it.
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("Framewick"));
}

TEST(DesktopEntry, EveryTypeIsRegisteredUnderThatName)
{
    const QStringList offered = offeredTypes();
    ASSERT_FALSE(offered.isEmpty());
    const QMimeDatabase db;
    for (const QString& name : offered) {
        const QMimeType type = db.mimeTypeForName(name);
        EXPECT_TRUE(type.isValid()) << name.toStdString();
        // An alias would be resolved by some desktops and missed by others.
        EXPECT_EQ(type.name(), name) << "an alias, not the type's own name";
    }
}

TEST(DesktopEntry, OffersWhatTheOpenDialogOffers)
{
    const QStringList offered = offeredTypes();
    const QStringList filters = fw::ui::main::TForm1::OpenDialogFilters();
    const auto all = std::find_if(filters.begin(), filters.end(),
                                  [](const QString& f) { return f.startsWith(QStringLiteral("All Media")); });
    ASSERT_NE(all, filters.end());
    const QRegularExpression pattern(QStringLiteral("\\*\\.([a-z0-9-]+)"));
    const QMimeDatabase db;
    int checked = 0;
    for (auto m = pattern.globalMatch(all->section(QLatin1Char('('), 1)); m.hasNext();) {
        const QString name = QStringLiteral("clip.") + m.next().captured(1);
        const QList<QMimeType> types = db.mimeTypesForFileName(name);
        if (types.isEmpty())
            continue; // no registered type (.m1v, .wm, .dvr-ms): no desktop can match it either
        ++checked;
        EXPECT_TRUE(std::any_of(types.begin(), types.end(), [&](const QMimeType& t) { return isOffered(t, offered); }))
            << name.toStdString() << " is " << types.first().name().toStdString();
    }
    EXPECT_GE(checked, 10);
}

TEST(DesktopEntry, OffersTheRealClipsTheDecoderReads)
{
    const QDir clips(QStringLiteral(FW_REAL_CLIPS_DIR));
    if (!clips.exists())
        GTEST_SKIP() << "no real clips at " << FW_REAL_CLIPS_DIR;
    // Read by FFmpeg, yet deliberately not offered.
    const std::set<QString> notOffered{
        QStringLiteral("image/gif"),                // a picture: image viewers own it
        QStringLiteral("application/octet-stream"), // raw H.264 (.264): no registered type
        QStringLiteral("text/plain"),               // FFmpeg shows any text as ANSI art
    };
    const QStringList offered = offeredTypes();
    const QMimeDatabase db;
    int checked = 0;
    for (const QFileInfo& file : clips.entryInfoList(QDir::Files)) {
        fw::video::VideoDecoder decoder;
        if (!decoder.BindLibraries() || !decoder.OpenVideo(QFile::encodeName(file.filePath()).toStdString())
            || decoder.VideoStreamCount() == 0)
            continue;
        const QMimeType type = db.mimeTypeForFile(file);
        if (notOffered.count(type.name()))
            continue;
        ++checked;
        EXPECT_TRUE(isOffered(type, offered)) << file.fileName().toStdString() << " is " << type.name().toStdString();
    }
    EXPECT_GE(checked, 8);
}
