// Which help file the Help button opens: the setup's copy beside the program, else the one of a
// system install in share/framewick/help beside bin/.
#include "platform/help_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

using fw::platform::helpFilePath;

namespace {

// One arrangement of installed files: which of the two places hold a copy, and the path that has
// to be chosen.
struct Layout {
    bool beside;
    bool system;
    const char* expected; // relative to the prefix
    const char* why;
};

// GoogleTest finds this overload by argument type and prints the reason in place of the struct's
// raw bytes.
void PrintTo(const Layout& c, std::ostream* os)
{
    *os << c.why;
}

class HelpFileLayouts : public testing::TestWithParam<Layout> {};

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure ends only
// this helper, not the calling test.
void touch(const QString& file)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST_P(HelpFileLayouts, FindsTheInstalledCopy)
{
    const Layout& c = GetParam();
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + QStringLiteral("/bin/");
    // The program's folder exists in every layout, even when it holds no help file.
    QDir().mkpath(bin);
    if (c.beside)
        touch(bin + QStringLiteral("Help.CHM"));
    if (c.system)
        touch(prefix.path() + QStringLiteral("/share/framewick/help/Help.CHM"));
    EXPECT_EQ(helpFilePath(bin, QStringLiteral("Help.CHM")), prefix.path() + QLatin1Char('/') + QLatin1String(c.expected))
        << c.why;
}

// With no copy anywhere the result is still the path beside the program, not an empty string, so
// getting a path doesn't prove that the file exists.
INSTANTIATE_TEST_SUITE_P(Layouts, HelpFileLayouts, testing::Values(
    Layout{true, false, "bin/Help.CHM", "the setup's layout: beside the program"},
    Layout{false, true, "share/framewick/help/Help.CHM", "the package's layout"},
    Layout{true, true, "bin/Help.CHM", "a copy beside the program comes first"},
    Layout{false, false, "bin/Help.CHM", "none: the name beside the program, as before"}));

// The file name is not fixed to Help.CHM. No bin folder is created by this test, so the shared
// copy has to be found without it.
TEST(HelpFiles, OtherNamesAreLookedUpTheSameWay)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    touch(prefix.path() + QStringLiteral("/share/framewick/help/index.html"));
    EXPECT_EQ(helpFilePath(prefix.path() + QStringLiteral("/bin/"), QStringLiteral("index.html")),
              prefix.path() + QStringLiteral("/share/framewick/help/index.html"));
}
