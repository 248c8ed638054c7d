// The payload the build puts into FramewickSetup, and the installed Framewick started from the
// folder the setup writes it to.
#include "fixture_video.h"
#include "support/temp_home.h"

#include "setup/install_record.h"
#include "setup/payload.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace fw::setup;

namespace {

// The build hands over the source files as one string joined by |, in item order, so files.at(item
// - 1) is the file behind an item.
QStringList sources()
{
    return QString::fromUtf8(FW_PAYLOAD_SOURCES).split(QLatin1Char('|'));
}

// A file that cannot be opened reads as empty, so a comparison with real content fails at the
// caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes every item under its table name, as the setup does.
void unpack(const QString& folder)
{
    const EmbeddedPayload payload;
    // The library names start with LibAV/ and QFile creates no folders, so this one has to exist
    // before the loop. mkpath makes the missing parents as well.
    QDir().mkpath(folder + QStringLiteral("/LibAV"));
    for (int item = 1; item <= kPayloadCount; ++item) {
        // Items count from 1 and the table from 0: item 5 is written under PayloadTable().at(4).
        const QString path = folder + QLatin1Char('/') + PayloadTable().at(item - 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*payload.FindResource(PayloadResourceName(item), PayloadResourceType(item)));
        // A newly created file has no execute bit, and Framewick is started from this folder
        // later.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
}

} // namespace

TEST(Payload, TwelveItemsInTableOrderByteForByte)
{
    const QStringList files = sources();
    ASSERT_EQ(files.size(), kPayloadCount);
    ASSERT_EQ(PayloadTable().size(), kPayloadCount);
    const EmbeddedPayload payload;
    for (int item = 1; item <= kPayloadCount; ++item) {
        // Names and types are found in any letter case.
        const std::optional<QByteArray> bytes =
            payload.FindResource(QStringLiteral("a") + QString::number(item), QString::number(item) + QStringLiteral("a"));
        ASSERT_TRUE(bytes.has_value()) << item;
        EXPECT_EQ(*bytes, readAll(files.at(item - 1))) << item << " " << files.at(item - 1).toStdString();
    }
    // Item 13 lies past the end of the table, so nothing is found.
    EXPECT_FALSE(payload.FindResource(QStringLiteral("A13"), QStringLiteral("13A")).has_value());
    // Name and type have to belong to the same item: A1 goes with 1A, not with 2A.
    EXPECT_FALSE(payload.FindResource(QStringLiteral("A1"), QStringLiteral("2A")).has_value());
}

TEST(Payload, NamesOfTheItems)
{
    const QStringList& table = PayloadTable();
    EXPECT_EQ(table.mid(0, 4), (QStringList{QStringLiteral("Help.CHM"), QStringLiteral("Framewick"),
                                            QStringLiteral("Sweepwick"), QStringLiteral("Setup.ini")}));
    const QStringList files = sources();
    const char* stems[] = {"libswresample.so.", "libpostproc.so.", "libavcodec.so.", "libavdevice.so.",
                           "libavfilter.so.",   "libavformat.so.", "libavutil.so.",  "libswscale.so."};
    // The first four entries were checked above. The libraries start at index 4, so stems[i - 4]
    // begins at 0.
    for (int i = 4; i < kPayloadCount; ++i) {
        EXPECT_TRUE(table.at(i).startsWith(QStringLiteral("LibAV/") + QString::fromLatin1(stems[i - 4])))
            << table.at(i).toStdString();
        // The library goes in under the name the loader looks for.
        EXPECT_EQ(table.at(i).mid(6), QFileInfo(files.at(i)).fileName());
    }
    EXPECT_EQ(readAll(files.at(3)), QByteArray("; Settings of Corvalith Framewick Converter. The program writes its own "
                                               "section here.\r\n"));
}

TEST(Payload, InstalledFramewickLoadsItsOwnLibraries)
{
    TempHome home; // the started program sees only this user's folders
    const QString folder = home / QStringLiteral("Documents/Corvalith Framewick Converter");
    unpack(folder);
    const QString program = folder + QStringLiteral("/Framewick");

    QProcess trace;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this variable set, the glibc loader prints the libraries it resolved as "name => path"
    // lines and ends without running the program.
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    trace.setProcessEnvironment(env);
    trace.start(program, {});
    ASSERT_TRUE(trace.waitForFinished(30000));
    const QString loaded = QString::fromLocal8Bit(trace.readAllStandardOutput());
    for (int i = 4; i < kPayloadCount; ++i) {
        // LibAV/ is six characters long, so mid(6) leaves the bare library name that the loader
        // prints.
        const QString name = PayloadTable().at(i).mid(6);
        if (!loaded.contains(name))
            continue; // carried but not loaded by the program
        EXPECT_TRUE(loaded.contains(name + QStringLiteral(" => ") + folder + QStringLiteral("/LibAV/") + name))
            << loaded.toStdString();
    }
    // The loop passes over libraries that were not loaded, so this line makes sure that at least
    // libavcodec came out of a LibAV folder.
    EXPECT_TRUE(loaded.contains(QStringLiteral("/LibAV/libavcodec.so"))) << loaded.toStdString();

    // And it works from there: the headless info command reads a video.
    fw::fixtures::TempDir videos;
    fw::fixtures::VideoPlan plan;
    // The frame count is looked for as text in the output of the info command.
    plan.frames = 10;
    ASSERT_TRUE(fw::fixtures::writeVideo(videos / "clip.mkv", plan).ok());
    // The trace variable was set for the other process only, so this one really runs.
    QProcess info;
    info.start(program, {QStringLiteral("info"), QString::fromStdString((videos / "clip.mkv").string())});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(info.readAllStandardOutput().contains("10")) ;
}
