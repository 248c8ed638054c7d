/*
 * Checks which files RemoveListedFile deletes and which it refuses, using real files, links and a
 * pipe in a TempHome. A path first has to lie inside one of the given places once links are
 * resolved. In plain file folders a regular file is then enough, while shortcut folders also
 * demand a listed name and an entry whose target belongs to the product. The tests compare the
 * returned Removal and also look at the disk, since a refusal must leave the file where it was.
 */
#include "support/temp_home.h"

#include "platform/desktop_links.h"
#include "platform/file_removal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace fw::platform;

namespace {
// Creates the parent folders as well; the tests that use it depend on the file's existence, not on
// its content.
void write(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
}
} // namespace

// The cases share one folder tree and run in order: Framewick is removed by the first case, which
// is why the third finds it missing.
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
    // A link to a folder outside the install folder. The path hop/victim begins with the install
    // folder but resolves to elsewhere.
    QFile::link(elsewhere, install + QStringLiteral("/hop"));
    ::mkfifo(QFile::encodeName(install + QStringLiteral("/pipe")).constData(), 0600);
    const QStringList places{install, home / QStringLiteral("Desktop")};

    struct Case {
        QString path;
        Removal outcome;
        bool stays;
    };
    // A path containing .. counts as not absolute even with a leading slash, so it is refused
    // before any place is compared. The relative path has stays false because no file was made for
    // it to check.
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
            // exists follows links, so isSymLink is asked as well to count a link even if its
            // target were gone.
            EXPECT_TRUE(QFileInfo(c.path).exists() || QFileInfo(c.path).isSymLink()) << c.path.toStdString();
        }
    }
    // Four cases aimed at this file: through the link, through hop, through .. and directly. None
    // may have reached it.
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/victim")));
    EXPECT_TRUE(QFileInfo(install + QStringLiteral("/folder/inner")).isDir());
}

// Splits the outcomes a user should be told about, each with a text, from those that are no
// refusal. A missing file and a failed deletion are not refusals.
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

// The place is given as a link and the file by its real path. Both sides have to be resolved
// before they are compared, or the file would seem to lie outside.
TEST(RemoveListedFile, APlaceReachedThroughALinkStillCounts)
{
    TempHome home;
    write(home / QStringLiteral("real/file"));
    QFile::link(home / QStringLiteral("real"), home / QStringLiteral("alias"));
    EXPECT_EQ(RemoveListedFile(home / QStringLiteral("real/file"), {home / QStringLiteral("alias")}), Removal::Removed);
}

namespace {
// Replaces the whole content when the file exists, so a path can be used again with another text.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}
} // namespace

TEST(RemoveListedFile, ShortcutFoldersGiveUpOnlyTheirOwnEntries)
{
    TempHome home;
    const QString install = home / QStringLiteral("install");
    const QString desktop = home / QStringLiteral("Desktop");
    const QString group = home / QStringLiteral("apps/Product");
    // File folders give up any regular file. Each shortcut folder is paired with the only names
    // that may go from it. An entry must then point into targetFolder or to one of the web
    // addresses.
    RemovalPlaces places;
    places.fileFolders = {install};
    places.shortcutFolders = {{desktop, {QStringLiteral("Product.desktop")}},
                              {group, {QStringLiteral("Run.desktop"), QStringLiteral("Help.desktop"),
                                       QStringLiteral("Web.desktop")}}};
    places.targetFolder = install;
    places.webAddresses = {QStringLiteral("https://product.example/")};
    // The program file is never created here: an entry still counts as the product's own when its
    // target no longer exists.
    const QString program = install + QStringLiteral("/Framewick"); // already removed
    QDir().mkpath(install);
    writeText(home / QStringLiteral("elsewhere/tool"), "x");
    // Makes install/hop/tool look like a target in the install folder although it resolves
    // outside.
    QFile::link(home / QStringLiteral("elsewhere"), install + QStringLiteral("/hop"));

    struct Case {
        QString path;
        QByteArray text;
        Removal outcome;
    };
    const QByteArray ours = desktopEntryText(QStringLiteral("Product"), program, {}, {}).toUtf8();
    // The name is judged before the content: Run.desktop on the desktop is NotOwnEntry despite
    // holding our text, because that name is listed only for the group. With a listed name the
    // target decides. Exec=env followed by our program is foreign, as env is the program started,
    // and a second Exec leaves no clear target. The last case points to our program but carries a
    // comment of 71680 bytes, so an entry of that size is not accepted.
    const Case cases[] = {
        {desktop + QStringLiteral("/Product.desktop"), ours, Removal::Removed},
        {group + QStringLiteral("/Run.desktop"), ours, Removal::Removed},
        {group + QStringLiteral("/Help.desktop"),
         desktopEntryText(QStringLiteral("Help"), install + QStringLiteral("/Help.CHM"), {}, {}).toUtf8(),
         Removal::Removed},
        {group + QStringLiteral("/Web.desktop"),
         desktopEntryText(QStringLiteral("Web"), QStringLiteral("https://product.example/"), {}, {}).toUtf8(),
         Removal::Removed},
        // A user's own file, and a setup name in the wrong folder or one folder down.
        {desktop + QStringLiteral("/holiday.txt"), "pictures", Removal::NotOwnEntry},
        {desktop + QStringLiteral("/Run.desktop"), ours, Removal::NotOwnEntry},
        {desktop + QStringLiteral("/sub/Product.desktop"), ours, Removal::NotOwnEntry},
        // Our names, but another program's entries.
        {group + QStringLiteral("/Run.desktop"), "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n",
         Removal::ForeignEntry},
        {desktop + QStringLiteral("/Product.desktop"),
         desktopEntryText(QStringLiteral("P"), home / QStringLiteral("elsewhere/tool"), {}, {}).toUtf8(),
         Removal::ForeignEntry},
        {desktop + QStringLiteral("/Product.desktop"),
         desktopEntryText(QStringLiteral("P"), install + QStringLiteral("/hop/tool"), {}, {}).toUtf8(),
         Removal::ForeignEntry},
        {desktop + QStringLiteral("/Product.desktop"),
         ("[Desktop Entry]\nType=Application\nExec=\"" + install.toUtf8() + "/../elsewhere/tool\"\n"),
         Removal::ForeignEntry},
        {desktop + QStringLiteral("/Product.desktop"),
         ("[Desktop Entry]\nType=Application\nExec=env " + program.toUtf8() + "\n"), Removal::ForeignEntry},
        {desktop + QStringLiteral("/Product.desktop"), ("[Desktop Entry]\nType=Application\nExec=" + program.toUtf8()
                                                        + "\nExec=/usr/bin/other\n"),
         Removal::ForeignEntry},
        {group + QStringLiteral("/Web.desktop"),
         desktopEntryText(QStringLiteral("Web"), QStringLiteral("https://other.example/"), {}, {}).toUtf8(),
         Removal::ForeignEntry},
        {group + QStringLiteral("/Help.desktop"), "not an entry " + program.toUtf8(), Removal::ForeignEntry},
        {group + QStringLiteral("/Help.desktop"), "[Desktop Entry]\nType=Application\nExec=\"" + program.toUtf8()
                                                      + "\"\n" + QByteArray(70 * 1024, '#'),
         Removal::ForeignEntry},
    };
    for (const Case& c : cases) {
        writeText(c.path, c.text);
        EXPECT_EQ(RemoveListedFile(c.path, places), c.outcome) << c.path.toStdString() << "\n" << c.text.left(200).toStdString();
        // A refused file has to be still there. It is then deleted by the test, because later
        // cases use the same paths and should start without leftovers.
        if (c.outcome != Removal::Removed) {
            EXPECT_TRUE(QFileInfo::exists(c.path)) << c.path.toStdString();
            QFile::remove(c.path);
        }
    }
}

// When one place lies inside another, the deepest one containing the file sets the rules,
// whichever kind it is.
TEST(RemoveListedFile, TheInnermostPlaceRules)
{
    TempHome home;
    // The install folder inside the desktop: its files go as any; the desktop's own do not.
    const QString desktop = home / QStringLiteral("Desktop");
    RemovalPlaces inDesktop;
    inDesktop.fileFolders = {desktop + QStringLiteral("/App")};
    inDesktop.shortcutFolders = {{desktop, {QStringLiteral("App.desktop")}}};
    inDesktop.targetFolder = desktop + QStringLiteral("/App");
    write(desktop + QStringLiteral("/App/Framewick"));
    write(desktop + QStringLiteral("/notes.txt"));
    // This file is under both the desktop and App. App is deeper and is a file folder, so no
    // listed name or entry text is needed.
    EXPECT_EQ(RemoveListedFile(desktop + QStringLiteral("/App/Framewick"), inDesktop), Removal::Removed);
    EXPECT_EQ(RemoveListedFile(desktop + QStringLiteral("/notes.txt"), inDesktop), Removal::NotOwnEntry);

    // The install folder holding the desktop: the desktop keeps its rules.
    RemovalPlaces aroundDesktop;
    // Now the nesting is reversed: the file folder is the whole home and the shortcut folder lies
    // within it. The notes.txt refused above is still there and is tried again.
    aroundDesktop.fileFolders = {home.path()};
    aroundDesktop.shortcutFolders = {{desktop, {QStringLiteral("App.desktop")}}};
    aroundDesktop.targetFolder = home.path();
    EXPECT_EQ(RemoveListedFile(desktop + QStringLiteral("/notes.txt"), aroundDesktop), Removal::NotOwnEntry);
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/notes.txt")));
}
