/*
 * Checks how running programs are found by name, first in a made-up process folder with exe links
 * and comm files, then against a real child process.
 */
#include "support/temp_home.h"

#include "platform/processes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

using namespace fw::platform;

namespace {
// An empty exe leaves out the link, as for a process whose program file can't be read. The link's
// target need not exist.
void fakeProcess(const QString& proc, const QString& pid, const QString& exe, const QByteArray& comm)
{
    QDir().mkpath(proc + QLatin1Char('/') + pid);
    if (!exe.isEmpty())
        QFile::link(exe, proc + QLatin1Char('/') + pid + QStringLiteral("/exe"));
    QFile file(proc + QLatin1Char('/') + pid + QStringLiteral("/comm"));
    file.open(QIODevice::WriteOnly);
    file.write(comm);
}
} // namespace

TEST(Processes, NamesComeFromTheProgramFile)
{
    TempHome home;
    const QString proc = home / QStringLiteral("proc");
    // Linux adds " (deleted)" to the link once the program file is gone; the name must come back
    // without it. The next process has no link, so its name comes from comm without the newline,
    // and "self" is skipped as it is no number.
    fakeProcess(proc, QStringLiteral("12"), QStringLiteral("/opt/p/Framewick (deleted)"), "Framewick\n");
    fakeProcess(proc, QStringLiteral("13"), QString(), "other-user\n");
    fakeProcess(proc, QStringLiteral("self"), QStringLiteral("/usr/bin/ignored"), "ignored\n");
    QStringList names = runningExecutableNames(proc);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Framewick"), QStringLiteral("other-user")}));

    struct Case {
        const char* exe;
        bool running;
    };
    // The name may be any part of the file name, but its case has to match.
    for (const Case& c : {Case{"/opt/p/Framewick", true}, Case{"/x/MyFramewickCopy", true},
                          Case{"/x/framewick", false}, Case{"/x/FRAMEWICK", false}, Case{"/x/Sweepwick", false}}) {
        const QString root = home / QStringLiteral("case");
        // Cleared for each case, since QFile::link doesn't overwrite the previous exe link.
        QDir(root).removeRecursively();
        fakeProcess(root, QStringLiteral("7"), QString::fromLatin1(c.exe), "x\n");
        EXPECT_EQ(anyProcessNamed(QStringLiteral("Framewick"), root), c.running) << c.exe;
    }
}

TEST(Processes, SeesARealRunningProgram)
{
    TempHome home;
    // A copy under a distinctive name keeps other running sleep processes from matching.
    const QString program = home / QStringLiteral("FramewickProbe");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    EXPECT_FALSE(anyProcessNamed(QStringLiteral("FramewickProbe")));
    QProcess sleeper;
    sleeper.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(anyProcessNamed(QStringLiteral("FramewickProbe")));
    sleeper.kill();
    sleeper.waitForFinished();
}
