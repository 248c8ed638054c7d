#include "support/temp_home.h"

#include "platform/file_removal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace fw::platform;

namespace {
void write(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
}
} // namespace

TEST(RemoveListedFile, DeletesOnlyRegularFilesInsideThePlaces)
{
    TempHome home;
    const QString install = home / QStringLiteral("install");
    const QString elsewhere = home / QStringLiteral("elsewhere");
    write(install + QStringLiteral("/LibAV/lib.so"));
    write(install + QStringLiteral("/Framewick"));
    write(elsewhere + QStringLiteral("/victim"));
    QDir().mkpath(install + QStringLiteral("/folder/inner"));
    QFile::link(elsewhere + QStringLiteral("/victim"), install + QStringLiteral("/link"));
    QFile::link(elsewhere, install + QStringLiteral("/hop"));
    ::mkfifo(QFile::encodeName(install + QStringLiteral("/pipe")).constData(), 0600);
    const QStringList places{install, home / QStringLiteral("Desktop")};

    struct Case {
        QString path;
        Removal outcome;
        bool stays;
    };
    const Case cases[] = {
        {install + QStringLiteral("/Framewick"), Removal::Removed, false},
        {install + QStringLiteral("/LibAV/lib.so"), Removal::Removed, false},
        {install + QStringLiteral("/Framewick"), Removal::Missing, false},
        {install + QStringLiteral("/folder"), Removal::Folder, true},
        {install + QStringLiteral("/link"), Removal::SymbolicLink, true},
        {install + QStringLiteral("/hop/victim"), Removal::OutsidePlaces, true},
        {install + QStringLiteral("/../elsewhere/victim"), Removal::NotAbsolute, true},
        {QStringLiteral("install/Framewick"), Removal::NotAbsolute, false},
        {elsewhere + QStringLiteral("/victim"), Removal::OutsidePlaces, true},
        {install + QStringLiteral("/pipe"), Removal::NotRegular, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveListedFile(c.path, places), c.outcome) << c.path.toStdString();
        if (c.stays) {
            EXPECT_TRUE(QFileInfo(c.path).exists() || QFileInfo(c.path).isSymLink()) << c.path.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/victim")));
    EXPECT_TRUE(QFileInfo(install + QStringLiteral("/folder/inner")).isDir());
}

TEST(RemoveListedFile, RefusalsAreTheOnesToReport)
{
    for (Removal r : {Removal::NotAbsolute, Removal::OutsidePlaces, Removal::Folder, Removal::SymbolicLink,
                      Removal::NotRegular}) {
        EXPECT_TRUE(isRefusal(r));
        EXPECT_FALSE(refusalText(r).isEmpty());
    }
    for (Removal r : {Removal::Removed, Removal::Missing, Removal::Failed})
        EXPECT_FALSE(isRefusal(r));
}

TEST(RemoveListedFile, APlaceReachedThroughALinkStillCounts)
{
    TempHome home;
    write(home / QStringLiteral("real/file"));
    QFile::link(home / QStringLiteral("real"), home / QStringLiteral("alias"));
    EXPECT_EQ(RemoveListedFile(home / QStringLiteral("real/file"), {home / QStringLiteral("alias")}), Removal::Removed);
}
