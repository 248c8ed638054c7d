/*
 * Checks a string store that keeps registry keys as folders and the values of a key as lines of a
 * .values file. Each test makes a TempHome first, because the store takes its root from the
 * environment, and then works through a RegistryStore below that home. Results are read back
 * through the store itself, and on the disk where the layout or the limits of the root are the
 * point.
 */
#include "support/temp_home.h"

#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <QFile>

using fw::platform::RegistryStore;

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Product");
}

TEST(RegistryStore, RootComesFromTheEnvironment)
{
    TempHome home;
    EXPECT_EQ(RegistryStore::defaultRoot(), home / QStringLiteral("registry"));
    ::unsetenv("FRAMEWICK_REGISTRY_ROOT");
    // Without the variable the root falls back to a folder below the user's .config.
    EXPECT_EQ(RegistryStore::defaultRoot(), home / QStringLiteral(".config/Corvalith/Registry"));
}

TEST(RegistryStore, KeysAreFoldersAndValuesLines)
{
    TempHome home;
    RegistryStore store;
    ASSERT_TRUE(store.setString(kKey, QStringLiteral("DisplayName"), QStringLiteral("Product")));
    ASSERT_TRUE(store.setString(kKey, QStringLiteral("InstallLocation"), QStringLiteral("/opt/x/")));
    // Each backslash of the key becomes a folder level, so the last part, Product, is the folder
    // that holds .values.
    QFile values(home / QStringLiteral("registry/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Product/.values"));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    EXPECT_EQ(values.readAll(), QByteArray("DisplayName=Product\nInstallLocation=/opt/x/\n"));
    // Replacing keeps the order and the first spelling of the name.
    ASSERT_TRUE(store.setString(kKey, QStringLiteral("displayname"), QStringLiteral("Other")));
    EXPECT_EQ(store.readString(kKey, QStringLiteral("DISPLAYNAME")), QStringLiteral("Other"));
    EXPECT_EQ(store.values(kKey).first().first, QStringLiteral("DisplayName"));
}

TEST(RegistryStore, KeyNamesIgnoreLetterCase)
{
    TempHome home;
    RegistryStore store;
    ASSERT_TRUE(store.setString(QStringLiteral("Software\\MicroSoft\\Windows"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(store.readString(QStringLiteral("SOFTWARE\\Microsoft\\WINDOWS"), QStringLiteral("a")), QStringLiteral("1"));
    ASSERT_TRUE(store.createKey(QStringLiteral("SOFTWARE\\MICROSOFT\\Other")));
    // The second spelling has to go into the folders made first: Software/MicroSoft gains Other,
    // and no second tree starts beside it.
    EXPECT_TRUE(QFileInfo::exists(home / QStringLiteral("registry/Software/MicroSoft/Other")));
}

TEST(RegistryStore, AnyTextSurvivesTheRoundTrip)
{
    TempHome home;
    RegistryStore store;
    const QString name = QStringLiteral("a=b\\c");
    // The name holds the separator and the value holds line breaks, so a plain name=value line
    // would be split in the wrong place when read back.
    const QString value = QStringLiteral("line 1\nline 2\r=\\n \"quoted\"");
    ASSERT_TRUE(store.setString(kKey, name, value));
    ASSERT_TRUE(store.setString(kKey, QStringLiteral("empty"), QString()));
    EXPECT_EQ(store.readString(kKey, name), value);
    // An empty value still counts as present: the optional holds a string here and holds nothing
    // for the missing name below.
    EXPECT_EQ(store.readString(kKey, QStringLiteral("empty")), QString());
    EXPECT_FALSE(store.readString(kKey, QStringLiteral("missing")).has_value());
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    ASSERT_TRUE(store.setString(kKey, nul, QChar(0) + nul));
    EXPECT_EQ(store.readString(kKey, nul), QChar(0) + nul);
}

TEST(RegistryStore, DeleteKeyRemovesOnlyALeafKey)
{
    TempHome home;
    RegistryStore store;
    const QString parent = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    ASSERT_TRUE(store.setString(kKey, QStringLiteral("x"), QStringLiteral("1")));
    ASSERT_TRUE(store.setString(parent, QStringLiteral("y"), QStringLiteral("2")));
    EXPECT_FALSE(store.deleteKey(parent)); // still has a subkey
    EXPECT_EQ(store.readString(parent, QStringLiteral("y")), QStringLiteral("2"));
    EXPECT_TRUE(store.deleteKey(kKey));
    EXPECT_FALSE(store.keyExists(kKey));
    EXPECT_TRUE(store.keyExists(parent));
    EXPECT_FALSE(store.deleteKey(kKey)); // already gone
}

TEST(RegistryStore, KeyNamesCannotLeaveTheRoot)
{
    TempHome home;
    RegistryStore store;
    // Counted from home/registry, both ..\escape and a\..\..\escape would end at home/escape, the
    // path checked after the loop.
    for (const char* key : {"..\\escape", "a\\..\\..\\escape", "a/b", "."}) {
        EXPECT_FALSE(store.createKey(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(store.setString(QString::fromLatin1(key), QStringLiteral("v"), QStringLiteral("1"))) << key;
    }
    EXPECT_FALSE(QFileInfo::exists(home / QStringLiteral("escape")));
}
