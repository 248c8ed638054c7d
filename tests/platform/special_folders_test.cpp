/*
 * Checks where the folders of a user lie and how root is classed. The folder tests build a
 * TempHome first, since the answers depend on its environment. The desktop test then adds one
 * source after another to show which of them wins.
 */
#include "support/temp_home.h"

#include "platform/registry_store.h"
#include "platform/special_folders.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

using namespace fw::platform;

TEST(SpecialFolders, XdgFoldersOfTheUser)
{
    TempHome home;
    EXPECT_EQ(desktopFolder(), home / QStringLiteral("Desktop"));
    EXPECT_EQ(documentsFolder(), home / QStringLiteral("Documents"));
    EXPECT_EQ(programsFolder(), home / QStringLiteral(".local/share/applications"));
    EXPECT_EQ(tempFolder(), home / QStringLiteral("tmp"));
    EXPECT_EQ(programFilesFolder(), QStringLiteral("/opt"));
}

TEST(SpecialFolders, DesktopFollowsUserDirsAndTheShellFoldersValue)
{
    TempHome home;
    QDir().mkpath(home / QStringLiteral(".config"));
    QFile dirs(home / QStringLiteral(".config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    EXPECT_EQ(desktopFolder(), home / QStringLiteral("Schreibtisch"));
    // The stored value wins over user-dirs.dirs, which is still in place, and its closing slash is
    // dropped: Other/ comes back as Other.
    ASSERT_TRUE(RegistryStore().setString(kShellFoldersKey, kShellFoldersDesktop, home / QStringLiteral("Other/")));
    EXPECT_EQ(desktopFolder(), home / QStringLiteral("Other"));
}

TEST(SpecialFolders, RootIsAnAdministrator)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root is sure to count";
    EXPECT_TRUE(isUserAdmin());
}
