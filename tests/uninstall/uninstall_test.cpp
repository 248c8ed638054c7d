// The uninstaller: stage choice, the first stage's question, check and hand-over, the list
// check, and the removal after a real install by the setup wizard.
#include "setup/setup_support.h"
#include "support/temp_home.h"

#include "platform/desktop_links.h"
#include "platform/registry_store.h"
#include "uninstall/uninstall_stage.h"
#include "uninstall/uninstall_window.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

using fw::uninstall::TForm1;

namespace {

// Expected entry in Uninstaller::messages, where the message callback stores the caption, a bar
// and then the text; here the caption is "Tip".
const QString kSuccess = QStringLiteral("Tip|Corvalith Framewick Converter was successfully removed from your computer.");

// A file that can't be opened reads as empty bytes, so comparing with non-empty content also fails
// when the file is missing. An empty file and a missing one look alike here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, then replaces whatever the file held, because WriteOnly
// truncates. Tests use it both to plant files and to overwrite those that Setup made.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Everything under `root`, folders with a trailing "/", relative to it, sorted.
QStringList tree(const QString& root)
{
    QStringList all;
    // Hidden is needed to see .local and what lies under it; System also lists broken links. Links
    // to folders are not followed, so a linked folder's contents don't appear twice.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link to a folder gets no slash and so counts as a file. The round trip test relies on
        // the slash to tell emptied folders from leftover files.
        all.append(QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? "/" : ""));
    }
    // The iterator promises no order, and the tests compare whole lists.
    all.sort();
    return all;
}

// The uninstaller with its desktop calls recorded.
struct Uninstaller {
    // The callbacks capture this, so an Uninstaller must stay where it was built. They read
    // running and answerYes when called, which lets a test set both after construction but before
    // FormCreate or run().
    Uninstaller(const QString& executable, const QString& installFolder = {})
    {
        fw::uninstall::UninstallHost host;
        host.executablePath = executable;
        host.installFolderArgument = installFolder;
        host.programRunning = [this] { return running; };
        host.message = [this](const QString& text, const QString& caption, QMessageBox::Icon) {
            messages.append(caption + QLatin1Char('|') + text);
        };
        host.askYesNo = [this](const QString& text, const QString& caption) {
            questions.append(caption + QLatin1Char('|') + text);
            return answerYes;
        };
        // Nothing is launched: the call is recorded and reported as a success, so the first stage
        // takes its normal path. Of the arguments, just those of the latest start are kept.
        host.startProgram = [this](const QString& program, const QStringList& arguments) {
            started.append(program);
            startedArguments = arguments;
            return true;
        };
        host.pauses = false;
        form = std::make_unique<TForm1>(std::move(host));
    }
    // The second stage as the temporary copy runs it: FormCreate, then the timer's removal.
    bool run()
    {
        // A false result means that the window is not to open, and then the timer's work must not
        // run either. Timer1Timer is called directly, which spares the tests the 1000 ms interval.
        const bool opens = form->FormCreate();
        if (opens)
            form->Timer1Timer();
        return opens;
    }

    bool running = false;
    bool answerYes = true;
    QStringList messages, questions, started, startedArguments;
    // Declared last and so destroyed first, while the lists and flags its callbacks use still
    // exist.
    std::unique_ptr<TForm1> form;
};

// A temporary copy folder as the first stage leaves it: the program and the list.
QString copyForSecondStage(const TempHome& home, const QString& listFile)
{
    const QString folder = home / QStringLiteral("tmp/Sweepwick-test");
    QDir().mkpath(folder);
    // QFile::copy refuses to overwrite, so an older list has to go first or the test would run on
    // stale lines.
    QFile::remove(folder + QStringLiteral("/Uninstall.txt"));
    QFile::copy(listFile, folder + QStringLiteral("/Uninstall.txt"));
    // The content doesn't matter, but the name does: ChooseStage takes OvraUtemp for the second
    // stage. The returned path serves as the Uninstaller's executable, with its list beside it.
    write(folder + QStringLiteral("/OvraUtemp"), "program");
    return folder + QStringLiteral("/OvraUtemp");
}

} // namespace

// Each test function, and each data row, runs between its own init and cleanup, so it starts with
// a new home and can't see files or registry keys left by another.
class UninstallTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TempHome>(); }
    // Qt Test calls this after a failed check too, so the temporary home is released in either
    // case.
    void cleanup() { m_home.reset(); }

    void stageChoice_data();
    void stageChoice();
    void windowTexts();
    void roundTripLeavesOnlyTheEmptiedFolders();
    void firstStageAsksThenCopiesAndStarts();
    void firstStageAnswerNoEndsAtOnce();
    void runningProgramStopsTheRemoval();
    void badListGivesUninstallError_data();
    void badListGivesUninstallError();
    void listWithOnlyTheMarker();
    void refusedLinesAreReportedAndKept();
    void tamperedListCostsNoFileOfTheUser();

private:
    std::unique_ptr<TempHome> m_home;
};

void UninstallTest::stageChoice_data()
{
    // The names are matched exactly: two of them mean the first stage, and the other rows, with a
    // changed letter case or an added ".exe", fall to the second.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("first");
    QTest::newRow("stage-one name") << "Uninstall" << true;
    QTest::newRow("installed name") << "Sweepwick" << true;
    QTest::newRow("temporary copy") << "OvraUtemp" << false;
    QTest::newRow("letter case differs") << "uninstall" << false;
    QTest::newRow("windows name") << "Uninstall.exe" << false;
}

void UninstallTest::stageChoice()
{
    QFETCH(QString, name);
    QFETCH(bool, first);
    QCOMPARE(fw::uninstall::ChooseStage(name) == fw::uninstall::Stage::First, first);
}

void UninstallTest::windowTexts()
{
    // The executable path need not exist, since FormCreate is not called; these are the values the
    // constructor alone sets.
    Uninstaller u(*m_home / QStringLiteral("OvraUtemp"));
    QCOMPARE(u.form->windowTitle(), QStringLiteral("Corvalith Framewick Converter Uninstall"));
    QCOMPARE(u.form->size(), QSize(496, 360));
    QStringList labels;
    for (const QLabel* l : u.form->findChildren<QLabel*>())
        labels.append(l->text());
    // Plain C strings let QVERIFY2 print the missing label text when the check fails.
    for (const char* text : {"Uninstall Status", "Please wait while Framewick is removed from your computer.",
                             "Uninstall Framewick..."})
        QVERIFY2(labels.contains(QString::fromLatin1(text)), text);
    QCOMPARE(u.form->Timer1.interval(), 1000);
    // Construction alone must not start the removal timer.
    QVERIFY(!u.form->Timer1.isActive());
}

void UninstallTest::roundTripLeavesOnlyTheEmptiedFolders()
{
    // Taken before Setup runs, so that files which were already in the home are not mistaken for
    // remains of the install.
    const QStringList before = tree(m_home->path());
    Wizard setup;
    setup.toDestination();
    setup.install();
    QCOMPARE(setup.form->currentPage(), setup.form->Panel6);
    // InstallDir ends with a slash, which is why file names are appended to it directly.
    const QString dir = setup.form->InstallDir;
    const QString desktopLink = *m_home / QStringLiteral("Desktop/Corvalith Framewick Converter.desktop");
    // The link and the key must exist now, or their absence after the removal would prove nothing.
    QVERIFY(QFileInfo::exists(desktopLink));
    QVERIFY(fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));

    // The list has to be copied before the removal, which deletes the one in the install folder.
    const QString copy = copyForSecondStage(*m_home, dir + QStringLiteral("Uninstall.txt"));
    // Taken after the copy is made, so the temporary folder and its two files count on both sides
    // of the size comparison at the end. With 60 entries here, 39 must be left.
    const QStringList withCopy = tree(m_home->path());
    Uninstaller u(copy, dir);
    QVERIFY(u.run());
    QCOMPARE(u.messages, QStringList{kSuccess});
    QVERIFY(u.questions.isEmpty());
    QCOMPARE(u.form->ProgressBar1->minimum(), 1);
    // The bar runs from 1 to the number of listed files, and must end full.
    QCOMPARE(u.form->ProgressBar1->maximum(), 18);
    QCOMPARE(u.form->ProgressBar1->value(), 18);
    QCOMPARE(u.form->Label30->text(), dir + QStringLiteral("Uninstall.txt")); // deleted last

    // Left: the emptied install folder and LibAV, the folders above them, the registry's
    // parent keys and the temporary copies; not one file of the install.
    const QString installRelative = QDir(m_home->path()).relativeFilePath(dir) + QLatin1Char('/');
    // LibAV remains because the removal takes the listed files away but leaves their folders.
    QCOMPARE(tree(dir), QStringList{QStringLiteral("LibAV/")});
    const QStringList left = tree(m_home->path());
    for (const QString& entry : left) {
        const bool folder = entry.endsWith(QLatin1Char('/'));
        // A leftover passes if it is a folder, was there before Setup, or belongs to the temporary
        // copy. Anything else is a file of the install, and its path is printed.
        QVERIFY2(folder || before.contains(entry) || entry.startsWith(QStringLiteral("tmp/")), qPrintable(entry));
    }
    QVERIFY(left.contains(installRelative));
    QVERIFY(!QFileInfo::exists(desktopLink));
    QVERIFY(!QFileInfo::exists(*m_home / QStringLiteral(".local/share/applications/Corvalith Framewick Converter")));
    QVERIFY(!fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));
    QVERIFY(QFileInfo::exists(copy));
    // Gone: the 18 listed files, the group folder, and the key folder with its values.
    QCOMPARE(left.size(), withCopy.size() - 18 - 1 - 2);
}

void UninstallTest::firstStageAsksThenCopiesAndStarts()
{
    const QString install = *m_home / QStringLiteral("install");
    // The file name selects the first stage; its content is checked again in the copy.
    write(install + QStringLiteral("/Sweepwick"), "the uninstaller");
    write(install + QStringLiteral("/Uninstall.txt"), "Corvalith Framewick Converter Uninstall\r\n");
    Uninstaller u(install + QStringLiteral("/Sweepwick"));
    // False although the hand-over worked: the first stage opens no window of its own and leaves
    // the removal to the program it started.
    QVERIFY(!u.form->FormCreate());
    QCOMPARE(u.questions, QStringList{QStringLiteral("Tip|Are you sure you want to completely remove Corvalith "
                                                     "Framewick Converter and all of it's components?")});
    QCOMPARE(u.started.size(), 1);
    const QString copy = u.started.first();
    // The folder name has a part chosen at run time, so just its beginning and the file name at
    // its end are compared.
    QVERIFY(copy.startsWith(*m_home / QStringLiteral("tmp/Sweepwick-")));
    QVERIFY(copy.endsWith(QStringLiteral("/OvraUtemp")));
    QCOMPARE(readAll(copy), QByteArray("the uninstaller"));
    // The second stage looks for the list beside its own program, so the list must be copied along
    // unchanged.
    QCOMPARE(readAll(QFileInfo(copy).absolutePath() + QStringLiteral("/Uninstall.txt")),
             QByteArray("Corvalith Framewick Converter Uninstall\r\n"));
    // The copy runs from a temporary folder and can't tell from its own path where the install is,
    // so the folder is passed as the sole argument, with a trailing slash.
    QCOMPARE(u.startedArguments, QStringList{install + QLatin1Char('/')});
    QVERIFY(u.messages.isEmpty());
    // The first stage itself deletes nothing.
    QVERIFY(QFileInfo::exists(install + QStringLiteral("/Sweepwick")));
}

void UninstallTest::firstStageAnswerNoEndsAtOnce()
{
    const QString install = *m_home / QStringLiteral("install");
    write(install + QStringLiteral("/Uninstall"), "the uninstaller");
    Uninstaller u(install + QStringLiteral("/Uninstall"));
    // Set before FormCreate, because the question is asked in there.
    u.answerYes = false;
    QVERIFY(!u.form->FormCreate());
    QVERIFY(u.form->AbortUninstall);
    QVERIFY(u.started.isEmpty());
    QVERIFY(!QFileInfo::exists(*m_home / QStringLiteral("tmp/OvraUtemp")));
    // An empty tmp shows that no copy folder is made before the answer is known.
    QCOMPARE(QDir(*m_home / QStringLiteral("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void UninstallTest::runningProgramStopsTheRemoval()
{
    Wizard setup;
    setup.toDestination();
    setup.install();
    const QString dir = setup.form->InstallDir;
    // Started under its installed name, so this is the first stage, stopped before it asks for a
    // restart from a copy.
    Uninstaller u(dir + QStringLiteral("Sweepwick"));
    u.running = true;
    QVERIFY(u.run()); // the window opens so the timer can report
    QVERIFY(u.form->ProgramRunning);
    QCOMPARE(u.messages, QStringList{QStringLiteral("Tip|Framewick Runing\uFF0CCan't Uninstall!")});
    QVERIFY(u.started.isEmpty());
    // Files and key are checked one by one, since a removal stopped halfway would show the same
    // message.
    for (const QString& name : fw::setup::PayloadTable())
        QVERIFY(QFileInfo::exists(dir + name));
    QVERIFY(fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));
}

void UninstallTest::badListGivesUninstallError_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("exists");
    // With exists false no list is written at all, so the bytes of this row are unused.
    QTest::newRow("missing") << QByteArray() << false;
    // The test appends the victim's path to the row's bytes, so here the first line is that path
    // and the marker is absent.
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("other case") << QByteArray("Corvalith Framewick Converter uninstall\r\n") << true;
    // The first line has to equal the marker exactly; a blank at its end or a line before it
    // spoils the list, just as another letter case does.
    QTest::newRow("trailing blank") << QByteArray("Corvalith Framewick Converter Uninstall \r\n") << true;
    QTest::newRow("marker not first") << QByteArray("\r\nCorvalith Framewick Converter Uninstall\r\n") << true;
}

void UninstallTest::badListGivesUninstallError()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, exists);
    const QString folder = *m_home / QStringLiteral("copy");
    // Lies inside the install folder and is named in the list, so a valid marker would let it be
    // deleted.
    const QString victim = *m_home / QStringLiteral("install/Framewick");
    write(victim, "x");
    QDir().mkpath(folder);
    if (exists)
        write(folder + QStringLiteral("/Uninstall.txt"), list + victim.toUtf8() + "\r\n");
    // A planted key shows whether the registry part of the removal was reached.
    fw::platform::RegistryStore().setString(fw::setup::kUninstallKey, QStringLiteral("DisplayName"), QStringLiteral("x"));
    Uninstaller u(folder + QStringLiteral("/OvraUtemp"), *m_home / QStringLiteral("install"));
    // FormCreate fails on the list, so the timer's removal is not run.
    QVERIFY(!u.run());
    // Nothing stands before the bar because this message has an empty caption.
    QCOMPARE(u.messages, QStringList{QStringLiteral("|Uninstall error!")});
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));
}

void UninstallTest::listWithOnlyTheMarker()
{
    const QString folder = *m_home / QStringLiteral("copy");
    write(folder + QStringLiteral("/Uninstall.txt"), "Corvalith Framewick Converter Uninstall\r\n");
    const QString group = *m_home / QStringLiteral(".local/share/applications/Corvalith Framewick Converter");
    // The entry's target lies in the folder the uninstaller runs from. No install folder is passed
    // in this test, so that folder is all it has to recognise the entry by.
    write(group + QStringLiteral("/Framewick.desktop"),
          fw::platform::desktopEntryText(QStringLiteral("Framewick"), folder + QStringLiteral("/Framewick"), {}, {}).toUtf8());
    // Not named in the list and not an entry of this program, so it must survive.
    write(*m_home / QStringLiteral("Desktop/Other.desktop"), "[Desktop Entry]\n");
    fw::platform::RegistryStore().setString(fw::setup::kUninstallKey, QStringLiteral("DisplayName"), QStringLiteral("x"));
    Uninstaller u(folder + QStringLiteral("/OvraUtemp"));
    QVERIFY(u.run());
    QCOMPARE(u.messages, QStringList{kSuccess});
    // The group folder and the key go although the list names neither: this part of the removal
    // doesn't depend on the listed lines.
    QVERIFY(!QFileInfo::exists(group));
    QVERIFY(!fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));
    QVERIFY(QFileInfo::exists(*m_home / QStringLiteral("Desktop/Other.desktop")));
    // The list is deleted when it names itself, and this one doesn't.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Uninstall.txt")));
}

void UninstallTest::refusedLinesAreReportedAndKept()
{
    const QString install = *m_home / QStringLiteral("install");
    const QString outside = *m_home / QStringLiteral("precious");
    write(install + QStringLiteral("/Framewick"), "x");
    write(outside + QStringLiteral("/notes.txt"), "keep");
    QDir().mkpath(install + QStringLiteral("/LibAV/inner"));
    // Two ways out of the install folder: a link to a file, and a link to a folder through which a
    // listed path can pass.
    QFile::link(outside + QStringLiteral("/notes.txt"), install + QStringLiteral("/link"));
    QFile::link(outside, install + QStringLiteral("/hop"));
    const QStringList lines{QStringLiteral("Corvalith Framewick Converter Uninstall"),
                            install + QStringLiteral("/LibAV"),
                            install + QStringLiteral("/link"),
                            install + QStringLiteral("/hop/notes.txt"),
                            outside + QStringLiteral("/notes.txt"),
                            install + QStringLiteral("/../precious/notes.txt"),
                            install + QStringLiteral("/Framewick"),
                            install + QStringLiteral("/missing")};
    write(install + QStringLiteral("/Uninstall.txt"), fw::setup::EncodeUninstallList(lines));
    const QString copy = copyForSecondStage(*m_home, install + QStringLiteral("/Uninstall.txt"));
    Uninstaller u(copy, install);
    QVERIFY(u.run());
    QCOMPARE(u.form->Refused.size(), 5);
    // Refusals keep the list's order, so Refused[0] belongs to lines[1], the LibAV folder. The
    // reason in brackets is left open; the path before it must match as written in the list.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(u.form->Refused.at(i - 1).startsWith(lines.at(i) + QStringLiteral("  (")));
    // One message gathers the refusals and the success message follows it: refused lines don't
    // stop the removal.
    QCOMPARE(u.messages.size(), 2);
    QVERIFY(u.messages.first().contains(install + QStringLiteral("/hop/notes.txt")));
    QCOMPARE(u.messages.last(), kSuccess);
    // Three of the refused lines and the link lead to this one file, so its content is the real
    // test.
    QCOMPARE(readAll(outside + QStringLiteral("/notes.txt")), QByteArray("keep"));
    QVERIFY(QFileInfo(install + QStringLiteral("/LibAV/inner")).isDir());
    QVERIFY(QFileInfo(install + QStringLiteral("/link")).isSymLink());
    QVERIFY(!QFileInfo::exists(install + QStringLiteral("/Framewick")));
}

void UninstallTest::tamperedListCostsNoFileOfTheUser()
{
    Wizard setup;
    setup.toDestination();
    setup.install();
    QCOMPARE(setup.form->currentPage(), setup.form->Panel6);
    const QString dir = setup.form->InstallDir;
    const QString desktop = *m_home / QStringLiteral("Desktop");
    const QString group = *m_home / QStringLiteral(".local/share/applications/Corvalith Framewick Converter");
    // Builds an entry that differs in its target alone, so a decoy can have the right name with a
    // wrong target or the reverse.
    const auto entry = [](const QString& target) {
        return fw::platform::desktopEntryText(QStringLiteral("Other"), target, {}, {}).toUtf8();
    };

    // The user's own files and other programs' entries, some of them under names Setup uses,
    // every one of them named in the list.
    const QString otherProgram = *m_home / QStringLiteral("other/bin/tool");
    write(otherProgram, "#!/bin/sh\n");
    // The entries each miss by one property: the right target under another name, the right name
    // in a subfolder, or the right name with another program, page or address as target. The text
    // file is no entry at all.
    const QList<QPair<QString, QByteArray>> decoys{
        {desktop + QStringLiteral("/holiday.txt"), "pictures of the sea"},
        {desktop + QStringLiteral("/Framewick.desktop"), entry(dir + QStringLiteral("Framewick"))},
        {desktop + QStringLiteral("/Trips/Corvalith Framewick Converter.desktop"), entry(dir + QStringLiteral("Framewick"))},
        {desktop + QStringLiteral("/Corvalith Framewick Converter.desktop"), entry(otherProgram)},
        {group + QStringLiteral("/Uninstall.desktop"), entry(otherProgram)},
        {group + QStringLiteral("/Corvalith Framewick Converter Help.desktop"), entry(QStringLiteral("/usr/share/doc/x.html"))},
        {group + QStringLiteral("/Corvalith Framewick Converter on the Web.desktop"), entry(QStringLiteral("https://elsewhere.example/"))},
        {group + QStringLiteral("/Notes.desktop"), entry(dir + QStringLiteral("Framewick"))},
    };
    QStringList lines = fw::setup::DecodeUninstallList(readAll(dir + QStringLiteral("Uninstall.txt")));
    // Setup puts the list file's own path last, so it is deleted last. It is taken off here and
    // put back after the decoys to keep that order.
    const QString listFile = lines.takeLast();
    for (const auto& [path, bytes] : decoys) {
        // Where a decoy has the path of an entry Setup made, this replaces that entry.
        write(path, bytes);
        // Such paths are in the list already. Adding them again would name a decoy twice and could
        // upset the count of refusals below.
        if (!lines.contains(path))
            lines.append(path);
    }
    lines.append(listFile);
    write(dir + QStringLiteral("Uninstall.txt"), fw::setup::EncodeUninstallList(lines));

    const QString copy = copyForSecondStage(*m_home, dir + QStringLiteral("Uninstall.txt"));
    Uninstaller u(copy, dir);
    QVERIFY(u.run());
    // Comparing bytes finds a changed file as well as a deleted one.
    for (const auto& [path, bytes] : decoys)
        QVERIFY2(readAll(path) == bytes, qPrintable(path));
    QCOMPARE(u.form->Refused.size(), decoys.size());
    for (const auto& [path, bytes] : decoys)
        QVERIFY2(u.messages.first().contains(path + QStringLiteral("  (")), qPrintable(path));
    QCOMPARE(u.messages.last(), kSuccess);
    // Everything Setup wrote is gone all the same, and the group stays only for the decoys.
    QCOMPARE(tree(dir), QStringList{QStringLiteral("LibAV/")});
    // Four of the eight decoys lie in the group folder. They keep it from being empty, so it can't
    // be removed as in the round trip.
    QCOMPARE(tree(group).size(), 4);
    QVERIFY(!fw::platform::RegistryStore().keyExists(fw::setup::kUninstallKey));
}

QTEST_MAIN(UninstallTest)
#include "uninstall_test.moc"
