/*
 * Tests the desktop entries that stand in for shell links: their text, their creation on disk,
 * their removal by group, and what can be read back from them. The text that desktopEntryText
 * writes is compared exactly, then passed to readEntryTarget, so writer and reader are held to the
 * same escaping rules. Tests that touch the disk build their paths from a TempHome declared first,
 * and set up and check files through the two small helpers. The reader is also given entries and
 * URLs from other writers, where anything ambiguous must give no target rather than a guess.
 */
#include "support/temp_home.h"

#include "platform/desktop_links.h"
#include "platform/mime_handlers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace fw::platform;

namespace {
// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
void write(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are made first, which lets a test name a nested path such as
    // "sub/D.desktop" directly. An existing file loses its old contents, since WriteOnly
    // truncates.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}
} // namespace

TEST(ShellLink, OnlyDesktopEntryNames)
{
    TempHome home;
    struct Case {
        const char* name;
        bool ok;
    };
    // Only the last extension counts, in any letter case: "f.desktop.txt" is refused although
    // ".desktop" occurs in it.
    for (const Case& c : {Case{"a.desktop", true}, Case{"b.DESKTOP", true}, Case{"c.Desktop", true},
                          Case{"d.lnk", false}, Case{"e", false}, Case{"f.desktop.txt", false}}) {
        const QString link = home / QString::fromLatin1(c.name);
        const LinkResult result = CreateShellLink(QStringLiteral("/opt/x/Framewick"), {}, link, {});
        EXPECT_EQ(result.ok, c.ok) << c.name;
        // A refused name must leave nothing on disk, not even an empty file.
        EXPECT_EQ(QFileInfo::exists(link), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(result.error, QStringLiteral("EXT name only is 'DESKTOP'!"));
        }
    }
}

TEST(ShellLink, ProgramEntryQuotesEveryCharacterOfThePath)
{
    // Exec is escaped twice. Inside the quotes a quote, dollar, backquote or backslash gets a
    // backslash, then every backslash is doubled for the entry file. So $ ends up behind two
    // backslashes, and the one backslash in the argument becomes four. A percent sign is doubled
    // because a single one starts a field code. Path takes none of this: it holds the program's
    // folder as it is, with 100% unchanged.
    const QString text = desktopEntryText(QStringLiteral("Framewick"), QStringLiteral("/home/u/My \"$HOME\" 100%/Framewick"),
                                          {QStringLiteral("a`b\\c")}, QStringLiteral("Converter"));
    EXPECT_EQ(text, QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Framewick\n"
                                   "Exec=\"/home/u/My \\\\\"\\\\$HOME\\\\\" 100%%/Framewick\" \"a\\\\`b\\\\\\\\c\"\n"
                                   "Path=/home/u/My \"$HOME\" 100%\n"
                                   "Terminal=false\n"
                                   "Comment=Converter\n"));
}

TEST(ShellLink, DocumentsAndPagesBecomeLinks)
{
    // A document gets a URL where a program gets Exec, so its space is written as %20 and not
    // quoted.
    EXPECT_EQ(desktopEntryText(QStringLiteral("Help"), QStringLiteral("/opt/my app/Help.CHM"), {}, {}),
              QStringLiteral("[Desktop Entry]\nType=Link\nName=Help\nURL=file:///opt/my%20app/Help.CHM\n"));
    // Two slashes in front name no host.
    EXPECT_EQ(desktopEntryText(QStringLiteral("Help"), QStringLiteral("//opt/app/Help.CHM"), {}, {}),
              QStringLiteral("[Desktop Entry]\nType=Link\nName=Help\nURL=file:///opt/app/Help.CHM\n"));
    // A web address is already a URL and must come through unchanged.
    EXPECT_EQ(desktopEntryText(QStringLiteral("Web"), QStringLiteral("https://example.com/a"), {}, {}),
              QStringLiteral("[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.com/a\n"));
}

TEST(DesktopLink, ReplacesAnOlderEntryAndIsExecutable)
{
    TempHome home;
    const QString desktop = home / QStringLiteral("Desktop");
    // The older entry takes the very name the new one needs, so success here means replacing it.
    write(desktop + QStringLiteral("/Product.desktop"), "old");
    const DesktopLink link = CreateDesktopLink(QStringLiteral("Product"), QStringLiteral("/opt/p/Framewick"), desktop);
    EXPECT_TRUE(link.renamed);
    EXPECT_EQ(link.path, desktop + QStringLiteral("/Product.desktop"));
    EXPECT_TRUE(read(link.path).contains(QStringLiteral("Exec=\"/opt/p/Framewick\"")));
    // Some desktops start an entry lying on the desktop only if its file is executable.
    EXPECT_TRUE(QFileInfo(link.path).isExecutable());
    // The name without its extension must not be left behind beside the finished entry.
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("/Product")));
}

TEST(DesktopLink, AFolderInTheWayIsLeftAlone)
{
    TempHome home;
    const QString desktop = home / QStringLiteral("Desktop");
    // The inner folder makes "Product.desktop" a non-empty directory, which neither a plain rename
    // nor rmdir can replace.
    QDir().mkpath(desktop + QStringLiteral("/Product.desktop/inner"));
    const DesktopLink link = CreateDesktopLink(QStringLiteral("Product"), QStringLiteral("/opt/p/Framewick"), desktop);
    EXPECT_FALSE(link.renamed);
    // The path still names the intended entry when the call fails, so callers must look at
    // `renamed` and not at the path.
    EXPECT_EQ(link.path, desktop + QStringLiteral("/Product.desktop"));
    EXPECT_TRUE(QFileInfo(desktop + QStringLiteral("/Product.desktop/inner")).isDir());
}

TEST(StartMenuGroup, DeleteGroupRemovesOnlyItsOwnEntries)
{
    TempHome home;
    const QString programs = home / QStringLiteral("apps");
    const QString group = groupFolder(programs, QStringLiteral("Product"));
    EXPECT_EQ(group, programs + QStringLiteral("/Product"));
    write(group + QStringLiteral("/A.desktop"), "a");
    write(group + QStringLiteral("/B.desktop"), "b");
    write(home / QStringLiteral("outside.desktop"), "keep");
    // A symbolic link inside the group, pointing at a file outside it. Neither the link nor its
    // target may be removed.
    ASSERT_TRUE(QFile::link(home / QStringLiteral("outside.desktop"), group + QStringLiteral("/C.desktop")));
    // The result is true although the folder survives: what the group keeps does not count as
    // failure.
    ASSERT_TRUE(DeleteGroup(programs, QStringLiteral("Product")));
    EXPECT_FALSE(QFileInfo::exists(group + QStringLiteral("/A.desktop")));
    EXPECT_FALSE(QFileInfo::exists(group + QStringLiteral("/B.desktop")));
    EXPECT_EQ(read(home / QStringLiteral("outside.desktop")), QStringLiteral("keep"));
    EXPECT_TRUE(QFileInfo(group).isDir()); // the link stays, so the folder does too

    QFile::remove(group + QStringLiteral("/C.desktop"));
    // Second round: an entry one level down is not the group's own, so deletion must not descend
    // into subfolders.
    write(group + QStringLiteral("/sub/D.desktop"), "d");
    ASSERT_TRUE(DeleteGroup(programs, QStringLiteral("Product")));
    EXPECT_TRUE(QFileInfo::exists(group + QStringLiteral("/sub/D.desktop")));

    QFile::remove(group + QStringLiteral("/sub/D.desktop"));
    QDir().rmdir(group + QStringLiteral("/sub"));
    // Third round: nothing is left inside, so now the folder itself goes.
    ASSERT_TRUE(DeleteGroup(programs, QStringLiteral("Product")));
    EXPECT_FALSE(QFileInfo::exists(group));
    EXPECT_FALSE(DeleteGroup(QString(), QStringLiteral("Product")));
}

TEST(StartMenuGroup, DeleteGroupLeavesWhatTheRemoverKeeps)
{
    TempHome home;
    const QString programs = home / QStringLiteral("apps");
    const QString group = groupFolder(programs, QStringLiteral("Product"));
    write(group + QStringLiteral("/Ours.desktop"), "a");
    write(group + QStringLiteral("/Theirs.desktop"), "b");
    QStringList asked;
    // The callback both decides and deletes, and returns whether the file is gone. For
    // "Theirs.desktop" the && stops before QFile::remove, so the file stays.
    ASSERT_TRUE(DeleteGroup(programs, QStringLiteral("Product"), [&](const QString& path) {
        asked.append(QFileInfo(path).fileName());
        return path.endsWith(QStringLiteral("/Ours.desktop")) && QFile::remove(path);
    }));
    // Sorted because the order in which entries are offered is not part of the check.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Ours.desktop"), QStringLiteral("Theirs.desktop")}));
    EXPECT_FALSE(QFileInfo::exists(group + QStringLiteral("/Ours.desktop")));
    EXPECT_EQ(read(group + QStringLiteral("/Theirs.desktop")), QStringLiteral("b"));
}

TEST(EntryTarget, WhatTheWriterWritesReadsBack)
{
    // Each folder strains one part of the escaping: quotes and percent signs, single and double
    // backslashes, line breaks and tabs that must not split the entry's line, spaces at the edges
    // of a name, and letters outside ASCII.
    const QStringList folders{QStringLiteral("/opt/p"), QStringLiteral("/home/u/My \"$HOME\" 100%"),
                              QStringLiteral("/a\\b`c\\\\d"), QStringLiteral("/x\ny\tz\r"),
                              QStringLiteral("/ sp  ace /%%u"), QStringLiteral("/\u00e9t\u00e9 \u2603"),
                              // Noncharacters, which QUrl changes both ways, and a letter past the
                              // first plane; "?" and "#", which a URL reads as query and fragment.
                              QString::fromUcs4(U"/n\uFFFF\U0003FFFF\U0001F600 ?q#f")};
    for (const QString& folder : folders) {
        const std::optional<EntryTarget> program =
            readEntryTarget(desktopEntryText(QStringLiteral("N"), folder + QStringLiteral("/Framewick"), {QStringLiteral("%f")}, {}).toUtf8());
        ASSERT_TRUE(program.has_value()) << folder.toStdString();
        EXPECT_TRUE(program->program);
        EXPECT_EQ(program->target, folder + QStringLiteral("/Framewick"));
        const std::optional<EntryTarget> document =
            readEntryTarget(desktopEntryText(QStringLiteral("N"), folder + QStringLiteral("/Help.CHM"), {}, {}).toUtf8());
        ASSERT_TRUE(document.has_value()) << folder.toStdString();
        EXPECT_FALSE(document->program);
        // A document's target is a URL, so it is turned back into a path before comparing. A
        // program's target above is the path itself.
        EXPECT_EQ(localPathOf(document->target), folder + QStringLiteral("/Help.CHM")) << document->target.toStdString();
    }
}

// File URLs of other writers: an authority of "localhost" or none, a query or fragment after the
// path; other schemes and hosts name no local file.
TEST(EntryTarget, LocalPathsOfFileUrls)
{
    // An escaped %3F belongs to the path, while a bare ? ends it: "a%3Fb?x=1#top" gives "a?b". The
    // upper-case scheme must work too, and its bytes F0 BF BF BF are the noncharacter U+3FFFF,
    // which has to survive decoding.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///opt/my%20app/Help.CHM", "/opt/my app/Help.CHM"},
        {"file://localhost/opt/a/b", "/opt/a/b"},
        {"file:/opt/a/b", "/opt/a/b"},
        {"file:///opt/a%3Fb?x=1#top", "/opt/a?b"},
        {"FILE:///opt/%F0%BF%BF%BF", "/opt/\xf0\xbf\xbf\xbf"},
        {"file://server/share/a", nullptr},
        {"https://example.com/a", nullptr},
        {"relative/path", nullptr},
    };
    for (const auto& [url, path] : cases) {
        const std::optional<QString> got = localPathOf(QString::fromUtf8(url));
        if (path)
            EXPECT_EQ(got, QString::fromUtf8(path)) << url;
        else
            EXPECT_FALSE(got.has_value()) << url;
    }
}

TEST(EntryTarget, UnclearEntriesHaveNone)
{
    struct Case {
        const char* text;
        const char* target; // nullptr: none
    };
    // Comments, CRLF, spaces around "=" and later groups are accepted. The target is the first
    // word of Exec: "\s" stands for a space, so "/opt/p\srun" gives "/opt/p". Repeated keys or
    // groups, a missing Type, Exec together with URL, field codes in the program, and broken
    // quoting give none. In the quoted "/opt/\\p/run" the file's escaping leaves "\p", which is no
    // valid escape inside quotes.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run --x\n", "/opt/p/run"},
        {"# made by hand\n[Desktop Entry]\r\nExec = \"/opt/p q/run\" %f\r\nType=Application\n", "/opt/p q/run"},
        {"[Desktop Entry]\nType=Application\nExec=/opt/100%%/run\n", "/opt/100%/run"},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p\\srun\n", "/opt/p"},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\n[Desktop Action x]\nExec=/other\n", "/opt/p/run"},
        {"[Desktop Entry]\nType=Link\nURL=https://example.com/\n", "https://example.com/"},
        {"", nullptr},
        {"Type=Application\nExec=/opt/p/run\n", nullptr},
        {"[Other]\n[Desktop Entry]\nType=Application\nExec=/opt/p/run\n", nullptr},
        {"[Desktop Entry]\nExec=/opt/p/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\nExec=/other\n", nullptr},
        {"[Desktop Entry]\nType=Application\nType=Application\nExec=/opt/p/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\n[Desktop Entry]\nExec=/other\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\nURL=https://x/\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=%f\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/%u/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/p/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/p\"/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/\\\\p/run\"\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/$p/run\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\\q\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=\n", nullptr},
        {"[Desktop Entry]\nType=Application\nExec=/opt/p/run\nbroken line\n", nullptr},
        {"[Desktop Entry]\nType=Link\nURL=\n", nullptr},
        {"[Desktop Entry]\nType=Directory\nExec=/opt/p/run\n", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<EntryTarget> target = readEntryTarget(QByteArray(c.text));
        if (c.target) {
            // Must be an ASSERT, since the next line dereferences the optional.
            ASSERT_TRUE(target.has_value()) << c.text;
            EXPECT_EQ(target->target, QString::fromUtf8(c.target)) << c.text;
        } else {
            EXPECT_FALSE(target.has_value()) << c.text;
        }
    }
}

TEST(MimeHandlers, AnApplicationListingTheTypeOpensIt)
{
    TempHome home;
    const QString apps = home / QStringLiteral("apps");
    const QStringList types{QStringLiteral("application/vnd.ms-htmlhelp"), QStringLiteral("application/x-chm")};
    // Three near misses: another type, the right type in an entry marked Hidden, which counts as
    // deleted, and the right type listed only in an action's group.
    write(apps + QStringLiteral("/viewer.desktop"), "[Desktop Entry]\nType=Application\nMimeType=image/png;\n");
    write(apps + QStringLiteral("/hidden.desktop"),
          "[Desktop Entry]\nType=Application\nHidden=true\nMimeType=application/x-chm;\n");
    write(apps + QStringLiteral("/other.desktop"),
          "[Desktop Entry]\nType=Application\n[Desktop Action x]\nMimeType=application/x-chm;\n");
    EXPECT_FALSE(desktopHandlesMimeType(types, {apps}));
    // This one matches by the second of the wanted types, listed second in MimeType, and lies in a
    // subfolder, so the search has to go below the given folder.
    write(apps + QStringLiteral("/vendor/chm.desktop"),
          "[Desktop Entry]\nType=Application\nMimeType=text/html;application/x-chm;\n");
    // The first folder does not exist and must not end the search before the second.
    EXPECT_TRUE(desktopHandlesMimeType(types, {home / QStringLiteral("none"), apps}));
}
