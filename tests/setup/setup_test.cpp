// The setup wizard: pages and their flow, the install step and its failure paths.
#include "setup/setup_support.h"
#include "support/temp_home.h"
#include "support/user_input.h"

#include "platform/registry_store.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace fw::setup;

namespace {

// A missing file reads as empty, so comparing it with expected content fails just as wrong content
// does.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gathers the texts of the labels and then the buttons at any depth below the page. The order is
// not that of the layout, and hidden widgets are included, so callers should only ask whether a
// text is present.
QStringList texts(QWidget* page)
{
    QStringList all;
    for (const QLabel* l : page->findChildren<QLabel*>())
        all.append(l->text());
    for (const QAbstractButton* b : page->findChildren<QAbstractButton*>())
        all.append(b->text());
    return all;
}

// Starts with a slash because it is appended directly to the parent folder, as in Documents +
// kDefaultName.
const QString kDefaultName = QStringLiteral("/Corvalith Framewick Converter");
// Wizard notes a message as caption, bar, text; this is the part up to and including the bar.
const QString kTitleCaption = QStringLiteral("Setup-Corvalith Framewick Converter|");

} // namespace

// Drives TForm1 through a Wizard that each test builds for itself. Some tests call the
// ButtonNClick handlers directly, which needs no shown window and does not look at whether the
// button is enabled; others use click() or real mouse and key events where that matters.
class SetupTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so files and
    // registry values of one run cannot reach the next.
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void windowAndFirstPage();
    // A slot ending in _data is not run as a test; Qt Test calls it to fill the table for the slot
    // of the same name without the ending.
    void pageTexts_data();
    void pageTexts();
    void pageFlowAndBackButtons();
    void licenceMustBeAccepted();
    void defaultFolderRecomputedWhenLeavingLicence();
    void browseInstallsStraightIntoTheFolder();
    void readyPageShowsTheChoices();
    void installWritesFilesListLinksAndEntry();
    void uninstallListLineCounts_data();
    void uninstallListLineCounts();
    void existingFilesAreReplaced();
    void folderThatCannotBeCreated_data();
    void folderThatCannotBeCreated();
    void payloadWriteFailure_data();
    void payloadWriteFailure();
    void adminSwitchesOnlyOnce();
    void libAvFolderFailureStaysOnInstalling();
    void startMenuFailureStillCompletes();
    void uninstallListFailureIsToldAndNotFinished();
    void finishOpensPromotionAndLaunches();
    void cancelAsksOnEveryPage();
    void closingAsksExceptOnFinish();
    void returnPressesEachPagesDefaultButton();
    void readyPageShowsAWholeLongFolder();

private:
    // Held by pointer so that init can build a new home and cleanup can remove it. Tests join
    // paths to it as *m_home / name.
    std::unique_ptr<TempHome> m_home;
};

void SetupTest::windowAndFirstPage()
{
    Wizard w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Setup-Corvalith Framewick Converter"));
    QCOMPARE(w.form->size(), QSize(494, 358));
    QCOMPARE(w.form->currentPage(), w.form->Panel1);
    // The pages are stacked at the same place and are two pixels larger each way than the 494 by
    // 358 window, so the current one covers it fully.
    for (QWidget* p : {w.form->Panel1, w.form->Panel1_5, w.form->Panel2, w.form->Panel3, w.form->Panel4,
                       w.form->Panel5, w.form->Panel6})
        QCOMPARE(p->geometry(), QRect(0, 0, 496, 360));
    QVERIFY(w.form->ArchSuffix.isEmpty());
    // The licence starts as not accepted, which is why the Next button of that page starts
    // disabled. Both check boxes start ticked.
    QVERIFY(w.form->RadioButton2->isChecked());
    QVERIFY(!w.form->Button13->isEnabled());
    QVERIFY(w.form->CheckBox1->isChecked());
    QVERIFY(w.form->CheckBox2->isChecked());
}

void SetupTest::pageTexts_data()
{
    // The number is an index into the pages array of pageTexts, so the rows here and the array
    // there have to keep the same order.
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("welcome") << 0
                             << QStringList{"Welcome to the Corvalith Framewick Converter Setup Wizard",
                                            "This will install Corvalith Framewick Converter 1.2 on your computer. "
                                            "Click Next to continue,or Cancel to exit Setup.",
                                            "Next >", "Cancel"};
    QTest::newRow("licence") << 1
                             << QStringList{"License Agreement",
                                            "Please read the following important information before continuing.",
                                            "Please read the following License Agreement. You must accept the terms "
                                            "of this agreement before continuing with the installation.",
                                            "I accept the agreement", "I don't accept the agreement", "< Back",
                                            "Next >", "Cancel"};
    QTest::newRow("destination")
        << 2
        << QStringList{"Select Destination Location", "Where should Corvalith Framewick Converter be install?",
                       "Setup will install Corvalith Framewick Converter into the following folder.",
                       "To continue,click Next,If you would like to select a different folder,click Browse.",
                       "The program requires at least 12 MB of disk space.", "Browse...", "< Back", "Next >", "Cancel"};
    QTest::newRow("tasks") << 3
                           << QStringList{"Select Additional Tasks", "which additional tasks should be performed?",
                                          "Select the additional tasks you would like setup to perform while "
                                          "installing Corvalith Framewick Converter,then click Next.",
                                          "Additional icons:", "Create a desktop icon", "< Back", "Next >", "Cancel"};
    QTest::newRow("ready") << 4
                           << QStringList{"Ready to install",
                                          "Setup now ready to begin installing Corvalith Framewick Converter on your "
                                          "computer.",
                                          "Click install to continue with the installation,or click Back if you want "
                                          "to review or change any settings.",
                                          "Destination location:", "Start Menu folder:", "Corvalith Framewick Converter",
                                          "Additional tasks:", "Additional icons:", "Create a desktop icon", "< Back",
                                          "Install", "Cancel"};
    QTest::newRow("installing") << 5
                                << QStringList{"Installing",
                                               "Please wait while Setup installs Corvalith Framewick Converter on your "
                                               "Computer.",
                                               "Extracting files...", "Cancel"};
    QTest::newRow("finish") << 6
                            << QStringList{"Completing the Setup Wizard.",
                                           "Setup has finished installing Corvalith Framewick Converter on your "
                                           "computer. The application may be launched by click the installed icon.",
                                           "Launch Corvalith Framewick Converter", "Finish"};
}

// Looks for each expected text among those shown, so a page may carry more texts than its row
// lists. No installation is run, and the pages need not be current to be read.
void SetupTest::pageTexts()
{
    QFETCH(int, page);
    QFETCH(QStringList, expected);
    Wizard w;
    QWidget* pages[] = {w.form->Panel1, w.form->Panel1_5, w.form->Panel2, w.form->Panel3,
                        w.form->Panel4, w.form->Panel5,   w.form->Panel6};
    const QStringList shown = texts(pages[page]);
    for (const QString& text : expected)
        QVERIFY2(shown.contains(text), qPrintable(text));
}

// Uses click() rather than the handlers, because click() does nothing on a disabled button; the
// flow therefore also shows that the buttons are enabled when they are needed.
void SetupTest::pageFlowAndBackButtons()
{
    Wizard w;
    TForm1& f = *w.form;
    f.Button1->click();
    QCOMPARE(f.currentPage(), f.Panel1_5);
    f.Button17->click();
    QCOMPARE(f.currentPage(), f.Panel1);
    f.Button1->click();
    f.RadioButton1->click();
    f.Button13->click();
    QCOMPARE(f.currentPage(), f.Panel2);
    f.Button6->click();
    QCOMPARE(f.currentPage(), f.Panel1_5);
    // The agreement is still accepted after going back, so Next works here without choosing the
    // radio button again.
    f.Button13->click();
    f.Button3->click();
    QCOMPARE(f.currentPage(), f.Panel3);
    f.Button10->click();
    QCOMPARE(f.currentPage(), f.Panel2);
    f.Button3->click();
    f.Button7->click();
    QCOMPARE(f.currentPage(), f.Panel4);
    f.Button12->click();
    QCOMPARE(f.currentPage(), f.Panel3);
    // Exactly one page is visible at any time.
    int visible = 0;
    // The window is never shown in this test, so isVisible() would be false for each page.
    // isHidden() tells only whether the page itself was hidden.
    for (QWidget* p : {f.Panel1, f.Panel1_5, f.Panel2, f.Panel3, f.Panel4, f.Panel5, f.Panel6})
        visible += p->isHidden() ? 0 : 1;
    QCOMPARE(visible, 1);
}

void SetupTest::licenceMustBeAccepted()
{
    Wizard w;
    w.form->Button1Click();
    QVERIFY(!w.form->Button13->isEnabled());
    w.form->RadioButton1->click();
    QVERIFY(w.form->Button13->isEnabled());
    // Choosing the other radio button takes the acceptance back, and Next has to follow in that
    // direction too.
    w.form->RadioButton2->click();
    QVERIFY(!w.form->Button13->isEnabled());
}

void SetupTest::defaultFolderRecomputedWhenLeavingLicence()
{
    Wizard user;
    user.toDestination();
    QCOMPARE(user.form->Edit1->text(), *m_home / QStringLiteral("Documents") + kDefaultName);
    // A typed folder does not outlive a trip back to the licence page: leaving that page again
    // writes the default over it.
    user.form->Edit1->setText(QStringLiteral("/somewhere/else"));
    user.form->Button6Click();
    user.form->Button13Click();
    QCOMPARE(user.form->Edit1->text(), *m_home / QStringLiteral("Documents") + kDefaultName);

    // For an administrator the default lies below the program files folder. The test passes one
    // inside its own home, so nothing outside it is used.
    Wizard admin(true, *m_home / QStringLiteral("opt"));
    admin.toDestination();
    QCOMPARE(admin.form->Edit1->text(), *m_home / QStringLiteral("opt") + kDefaultName);
}

void SetupTest::browseInstallsStraightIntoTheFolder()
{
    Wizard w;
    w.toDestination();
    const QString chosen = *m_home / QStringLiteral("My Programs");
    QDir().mkpath(chosen);
    // An empty optional stands for a cancelled folder dialog, after which the box keeps what it
    // had.
    w.browsed.reset();
    w.form->Button5Click();
    QCOMPARE(w.form->Edit1->text(), *m_home / QStringLiteral("Documents") + kDefaultName); // cancelled
    w.browsed = chosen;
    w.form->Button5Click();
    QCOMPARE(w.browseTitles.last(), QStringLiteral("Select Destination Location:"));
    QCOMPARE(w.form->Edit1->text(), chosen);
    // Called without a folder, so the browsed one in the box is used.
    w.install();
    QCOMPARE(w.form->currentPage(), w.form->Panel6);
    // The program lies directly in the chosen folder; no product folder is added below it, unlike
    // with the default.
    QCOMPARE(readAll(chosen + QStringLiteral("/Framewick")), QByteArray("item 2"));
    // InstallDir carries a closing slash, while the text in the box has none.
    QCOMPARE(w.form->InstallDir, chosen + QLatin1Char('/'));
}

void SetupTest::readyPageShowsTheChoices()
{
    Wizard w;
    w.toDestination();
    w.form->Button3Click();
    // The box starts ticked, so it is cleared first and set again after going back, to show that
    // the ready page is filled anew on each entry.
    w.form->CheckBox1->setChecked(false);
    w.form->Button7Click();
    QCOMPARE(w.form->Label20->text(), w.form->Edit1->text());
    QCOMPARE(w.form->Label30->text(), w.form->Edit1->text());
    // The window is not shown here, so the label's own hidden flag is asked, not its visibility on
    // screen.
    QVERIFY(w.form->Label25->isHidden());
    w.form->Button12Click();
    w.form->CheckBox1->setChecked(true);
    w.form->Button7Click();
    QVERIFY(!w.form->Label25->isHidden());
}

void SetupTest::installWritesFilesListLinksAndEntry()
{
    Wizard w;
    w.toDestination();
    // Ends with a slash, as InstallDir does, so table names can be appended directly.
    const QString dir = *m_home / QStringLiteral("Documents") + kDefaultName + QLatin1Char('/');
    w.install();
    QCOMPARE(w.form->currentPage(), w.form->Panel6);
    QVERIFY(w.messages.isEmpty());
    // The bar counts items from 1 to 12 and so ends at its maximum once the last one is written.
    QCOMPARE(w.form->ProgressBar1->minimum(), 1);
    QCOMPARE(w.form->ProgressBar1->maximum(), 12);
    QCOMPARE(w.form->ProgressBar1->value(), 12);

    // The list is built in the order the install records it: the heading, 12 payload files, the
    // desktop link, four menu links and the list file itself. That makes 1 + 12 + 1 + 4 + 1 = 19
    // lines.
    QStringList expected{QStringLiteral("Corvalith Framewick Converter Uninstall")};
    for (int item = 1; item <= kPayloadCount; ++item) {
        const QString path = dir + PayloadTable().at(item - 1);
        QCOMPARE(readAll(path), QByteArray("item ") + QByteArray::number(item));
        expected.append(path);
    }
    // The payload holds plain bytes, so the install has to set the execute bit on both programs
    // itself.
    QVERIFY(QFileInfo(dir + QStringLiteral("Framewick")).isExecutable());
    QVERIFY(QFileInfo(dir + QStringLiteral("Sweepwick")).isExecutable());
    const QString desktopLink = *m_home / QStringLiteral("Desktop/Corvalith Framewick Converter.desktop");
    expected.append(desktopLink);
    const QString group = *m_home / QStringLiteral(".local/share/applications/Corvalith Framewick Converter/");
    for (const char* link : {"Framewick.desktop", "Corvalith Framewick Converter Help.desktop", "Uninstall.desktop",
                             "Corvalith Framewick Converter on the Web.desktop"})
        expected.append(group + QString::fromLatin1(link));
    expected.append(dir + QStringLiteral("Uninstall.txt"));
    // Lines end in CR LF, the last one included; join() puts the ending only between lines, hence
    // the one added at the end.
    QCOMPARE(readAll(dir + QStringLiteral("Uninstall.txt")), expected.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    QCOMPARE(w.form->UninstallList, expected);

    // The path stands in quotes because the product folder has spaces in its name, which would
    // otherwise split the Exec line into several arguments.
    const QString quotedProgram = QStringLiteral("Exec=\"") + dir + QStringLiteral("Framewick\"\n");
    QVERIFY(readAll(desktopLink).contains(quotedProgram.toUtf8()));
    QVERIFY(readAll(group + QStringLiteral("Framewick.desktop")).contains(quotedProgram.toUtf8()));
    QVERIFY(readAll(group + QStringLiteral("Uninstall.desktop")).contains("Sweepwick\"\n"));
    // The help link holds a file URL in encoded form, so the spaces of the folder appear as %20.
    // Comparing with the plain path would not match.
    QVERIFY(readAll(group + QStringLiteral("Corvalith Framewick Converter Help.desktop"))
                .contains(QUrl::fromLocalFile(dir + QStringLiteral("Help.CHM")).toEncoded()));
    QVERIFY(readAll(group + QStringLiteral("Corvalith Framewick Converter on the Web.desktop"))
                .contains("URL=https://product.example/\n"));

    // The store returns values in the order they were first written and the lists are compared in
    // order, so this also fixes the order in which the install writes them.
    const QList<QPair<QString, QString>> values = fw::platform::RegistryStore().values(kUninstallKey);
    // UninstallString is a command, so its path is quoted; DisplayIcon and InstallLocation are
    // bare paths.
    const QList<QPair<QString, QString>> wanted{
        {"DisplayName", "Corvalith Framewick Converter"},
        {"UninstallString", QLatin1Char('"') + dir + QStringLiteral("Sweepwick\"")},
        {"DisplayIcon", dir + QStringLiteral("Framewick")},
        {"InstallLocation", dir},
        {"URLInfoAbout", "https://product.example/"},
        {"HelpLink", "https://product.example/"},
        {"URLUpdateInfo", "https://product.example/"},
    };
    QCOMPARE(values, wanted);
}

void SetupTest::uninstallListLineCounts_data()
{
    QTest::addColumn<bool>("desktopIcon");
    QTest::addColumn<int>("lines");
    // Heading, 12 files, four menu links and the list file: 1 + 12 + 4 + 1 = 18. The desktop link
    // adds the nineteenth line.
    QTest::newRow("without desktop icon") << false << 18;
    QTest::newRow("with desktop icon") << true << 19;
}

void SetupTest::uninstallListLineCounts()
{
    QFETCH(bool, desktopIcon);
    QFETCH(int, lines);
    Wizard w;
    w.toDestination();
    w.install({}, desktopIcon);
    const QByteArray list = readAll(w.form->InstallDir + QStringLiteral("Uninstall.txt"));
    QCOMPARE(list.count("\r\n"), lines);
    // The same count for bare line feeds as for CR LF pairs means that no line ends in a line feed
    // alone.
    QCOMPARE(list.count('\n'), lines);
    QCOMPARE(QFileInfo::exists(*m_home / QStringLiteral("Desktop/Corvalith Framewick Converter.desktop")), desktopIcon);
}

void SetupTest::existingFilesAreReplaced()
{
    Wizard w;
    w.toDestination();
    const QString dir = w.form->Edit1->text();
    QDir().mkpath(dir);
    QFile old(dir + QStringLiteral("/Setup.ini"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new content: 25 bytes against the 6 of "item 4". The comparison would also
    // fail if the old end of the file were left behind.
    old.write("[Setup]\r\nOutputFormat=3\r\n");
    old.close();
    w.install();
    QCOMPARE(readAll(dir + QStringLiteral("/Setup.ini")), QByteArray("item 4"));
}

void SetupTest::folderThatCannotBeCreated_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("user") << false;
    QTest::newRow("administrator") << true;
}

void SetupTest::folderThatCannotBeCreated()
{
    QFETCH(bool, admin);
    Wizard w(admin, *m_home / QStringLiteral("opt"));
    w.toDestination();
    // No folder can be made below a plain file, and that holds for root too, so the test does not
    // depend on the rights it runs with.
    QFile blocker(*m_home / QStringLiteral("plain-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = *m_home / QStringLiteral("plain-file/Product");
    w.install(impossible);
    QCOMPARE(w.messages,
             QStringList{kTitleCaption
                         + QStringLiteral("Create folder failed ! \nPlease check your system privileges,if you don't "
                                          "convinced that,you can setup to recommended directory.")});
    // The failure leads back to the Destination page, which is also what lets install() be called
    // a second time below.
    QCOMPARE(w.form->currentPage(), w.form->Panel2);
    // Only a user gets the documents folder offered; an administrator keeps the typed one.
    QCOMPARE(w.form->Edit1->text(),
             admin ? impossible : *m_home / QStringLiteral("Documents") + kDefaultName);
    // A relative folder is refused the same way rather than installed wherever setup started.
    w.messages.clear();
    w.install(QStringLiteral("relative/folder"));
    QCOMPARE(w.messages.size(), 1);
    // A relative path would be resolved against the working directory, so that is where a wrongly
    // made folder would appear.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
}

void SetupTest::payloadWriteFailure_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("user") << false;
    QTest::newRow("administrator") << true;
}

// The two rows share the same obstacle and differ in what follows. An administrator's install
// moves to the documents folder by itself, while a user gets a message and the documents folder as
// the new proposal.
void SetupTest::payloadWriteFailure()
{
    QFETCH(bool, admin);
    Wizard w(admin, *m_home / QStringLiteral("opt"));
    w.toDestination();
    // Item 2 cannot be written where a folder of its name stands (root included).
    const QString blocked = *m_home / QStringLiteral("blocked");
    QDir().mkpath(blocked + QStringLiteral("/Framewick"));
    w.install(blocked);
    const QString documents = *m_home / QStringLiteral("Documents") + kDefaultName;
    // Item 1 was written before item 2 failed, and the install does not remove it again.
    QCOMPARE(readAll(blocked + QStringLiteral("/Help.CHM")), QByteArray("item 1")); // stays
    if (admin) {
        // The one automatic switch: silently into the documents folder, and done.
        QVERIFY(w.messages.isEmpty());
        QCOMPARE(w.form->currentPage(), w.form->Panel6);
        // Both the folder used and the one displayed have to follow the switch; otherwise the
        // wizard would name the blocked folder.
        QCOMPARE(w.form->InstallDir, documents + QLatin1Char('/'));
        QCOMPARE(w.form->Label20->text(), documents);
        QVERIFY(QFileInfo::exists(documents + QStringLiteral("/Uninstall.txt")));
    } else {
        QCOMPARE(w.messages.size(), 1);
        QVERIFY(w.messages.first().startsWith(kTitleCaption + QStringLiteral("An installation error has occurred.")));
        QCOMPARE(w.form->currentPage(), w.form->Panel2);
        QCOMPARE(w.form->Edit1->text(), documents);
        // The list is written only after the payload, so an attempt that breaks off leaves none.
        QVERIFY(!QFileInfo::exists(blocked + QStringLiteral("/Uninstall.txt")));
        // The documents folder is only proposed in the box here; nothing is created until the user
        // goes on.
        QVERIFY(!QFileInfo::exists(documents));
    }
}

void SetupTest::adminSwitchesOnlyOnce()
{
    Wizard w(true, *m_home / QStringLiteral("opt"));
    // The first attempt goes to opt and fails at item 7, the switch to the documents folder fails
    // at the same item, and only then does the single message come. Without a limit on the switch
    // this would never end.
    w.payload.items.remove(7); // every attempt fails
    w.toDestination();
    w.install();
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages.first().contains(QStringLiteral("An installation error has occurred.")));
    QCOMPARE(w.form->currentPage(), w.form->Panel2);
    // The box is left on the folder of the second attempt, not on the one the administrator began
    // with.
    QCOMPARE(w.form->Edit1->text(), *m_home / QStringLiteral("Documents") + kDefaultName);
}

void SetupTest::libAvFolderFailureStaysOnInstalling()
{
    Wizard w;
    w.toDestination();
    const QString dir = *m_home / QStringLiteral("target");
    QDir().mkpath(dir);
    // A plain file named LibAV stands where the folder for the libraries has to be made.
    QFile file(dir + QStringLiteral("/LibAV"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    w.install(dir);
    QCOMPARE(w.messages.size(), 1);
    // Unlike a failed item, this failure does not lead back to the Destination page.
    QCOMPARE(w.form->currentPage(), w.form->Panel5);
    // The library folder is made before the first item is written, so not even Help.CHM is there.
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/Help.CHM")));
}

void SetupTest::startMenuFailureStillCompletes()
{
    Wizard w;
    w.toDestination();
    // The programs folder is a plain file, so no group folder can be made in it.
    QDir().mkpath(*m_home / QStringLiteral(".local/share"));
    QFile blocker(*m_home / QStringLiteral(".local/share/applications"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The desktop icon is left out so that the list below holds no links at all.
    w.install({}, false);
    QCOMPARE(w.messages, QStringList{kTitleCaption + QStringLiteral("Error! Can not create Start Menu Folder!")});
    QCOMPARE(w.form->currentPage(), w.form->Panel6);
    // The heading, the 12 files and the list file, 14 lines in all; menu links that could not be
    // made are not recorded.
    QCOMPARE(w.form->UninstallList.size(), 1 + 12 + 1);
}

void SetupTest::uninstallListFailureIsToldAndNotFinished()
{
    // Through the window as the user goes: without the list the uninstaller could remove
    // nothing, so the install must not end on the finish page as if all went well.
    using fw::testsupport::ClickAt;
    Wizard w;
    w.form->show();
    // The clicks below go to the window at a position, so it has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    TForm1& f = *w.form;
    ClickAt(f.Button1);
    ClickAt(f.RadioButton1);
    ClickAt(f.Button13);
    QCOMPARE(f.currentPage(), f.Panel2);
    const QString dir = f.Edit1->text() + QLatin1Char('/');
    // A folder holding a file stands where the list goes.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("Uninstall.txt/kept")));
    ClickAt(f.Button3);
    ClickAt(f.Button7);
    QCOMPARE(f.currentPage(), f.Panel4);
    ClickAt(f.Button9);

    QCOMPARE(w.messages.size(), 1);
    const QString told = w.messages.first();
    QVERIFY2(told.startsWith(kTitleCaption + QStringLiteral("Cannot ")), qPrintable(told));
    // The message names the full path in quotes, followed by a colon and the reason. The reason is
    // not compared, only the part before it.
    QVERIFY2(told.contains(QLatin1Char('"') + dir + QStringLiteral("Uninstall.txt\": ")), qPrintable(told));
    QVERIFY(f.currentPage() != f.Panel6);
    QCOMPARE(f.currentPage(), f.Panel5);
    QVERIFY(QFileInfo(dir + QStringLiteral("Uninstall.txt")).isDir());
    QCOMPARE(readAll(dir + QStringLiteral("Framewick")), QByteArray("item 2")); // the payload stays
    // The uninstall entry must not exist either, since it would offer an uninstall that has no
    // list to work from.
    QVERIFY(!fw::platform::RegistryStore().keyExists(kUninstallKey));
    // Closing from here still asks, as before any finished install.
    f.close();
    QCOMPARE(w.questions.size(), 1);
    QVERIFY(!f.finished());
}

void SetupTest::finishOpensPromotionAndLaunches()
{
    // Both rounds run in the same home, so the second one installs over the files of the first.
    for (const bool launch : {true, false}) {
        Wizard w;
        w.toDestination();
        w.install();
        w.form->show();
        w.form->CheckBox2->setChecked(launch);
        // The spy has to be connected before the click, because the signal is sent while the
        // handler runs.
        QSignalSpy leaving(w.form.get(), &TForm1::leaving);
        w.form->Button15Click();
        QCOMPARE(leaving.size(), 1); // the program ends although the window was hidden first
        QVERIFY(w.form->isHidden());
        QVERIFY(w.form->finished());
        QVERIFY(w.questions.isEmpty());
        // The promotion page is opened in both rounds, whether or not the program is launched.
        QCOMPARE(w.opened, QStringList{QStringLiteral("https://promotion.example/")});
        // Wizard notes a start as program, bar, working folder; the working folder is the install
        // folder with its closing slash.
        const QStringList started{w.form->InstallDir + QStringLiteral("Framewick|") + w.form->InstallDir};
        QCOMPARE(w.started, launch ? started : QStringList());
    }
}

void SetupTest::cancelAsksOnEveryPage()
{
    const QString question = QStringLiteral(
        "Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\nYou may run setup again "
        "another time to complete the installed.\nExit Setup?");
    Wizard w;
    w.form->show();
    // click() also works on a button whose page is hidden, as long as the button is enabled, so
    // the wizard need not be moved to each page.
    for (QPushButton* cancel : {w.form->Button2, w.form->Button16, w.form->Button4, w.form->Button8, w.form->Button11}) {
        w.answerYes = false;
        cancel->click();
        QVERIFY(!w.form->finished());
    }
    // Five buttons were pressed and each answer was no, so the same question is there five times.
    QCOMPARE(w.questions, QStringList(5, question));
    w.form->Button14->click(); // the installing page's Cancel does nothing
    QCOMPARE(w.questions.size(), 5);
    // With yes as the answer, one more Cancel ends the program: the window is hidden and leaving
    // is sent once.
    w.answerYes = true;
    QSignalSpy leaving(w.form.get(), &TForm1::leaving);
    w.form->Button4->click();
    QVERIFY(w.form->finished());
    QCOMPARE(leaving.size(), 1);
    QVERIFY(w.form->isHidden());
}

void SetupTest::closingAsksExceptOnFinish()
{
    Wizard w;
    w.form->show();
    // The answer is no, so the close is refused and the wizard is still on its first page, ready
    // for toDestination.
    w.form->close();
    QCOMPARE(w.questions.size(), 1);
    QVERIFY(w.form->isVisible());
    w.toDestination();
    w.install();
    // close() returns true only when the window accepted it. The count of one below is still the
    // question from the first close.
    QVERIFY(w.form->close());
    QCOMPARE(w.questions.size(), 1);
}

void SetupTest::returnPressesEachPagesDefaultButton()
{
    // Return alone, key by key at the window, as a keyboard user goes through the wizard; the
    // focus is wherever the pages leave it or where the user put it.
    Wizard w;
    w.form->show();
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    TForm1& f = *w.form;
    // Exists only once the window has been shown. Keys sent to it reach the widget that has the
    // focus, as with a real keyboard, while keys sent to a widget would bypass that.
    QWindow* window = f.windowHandle();
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(f.currentPage(), f.Panel1_5);
    QTest::keyClick(window, Qt::Key_Return); // "Next >" stays disabled until the agreement is accepted
    QCOMPARE(f.currentPage(), f.Panel1_5);
    fw::testsupport::ClickAt(f.RadioButton1);
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(f.currentPage(), f.Panel2);
    // Typing the folder and pressing Return in the box goes on with that folder.
    f.Edit1->setFocus();
    // The default folder is selected so that the first typed character replaces it instead of
    // adding to it.
    f.Edit1->selectAll();
    const QString folder = *m_home / QStringLiteral("typed folder");
    // The folder is typed one Latin-1 character at a time, so the path of the home has to consist
    // of such characters.
    for (const QChar c : folder)
        QTest::keyClick(window, c.toLatin1());
    // This is the Enter key of the number pad, which has to work like Return.
    QTest::keyClick(window, Qt::Key_Enter);
    QCOMPARE(f.currentPage(), f.Panel3);
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(f.currentPage(), f.Panel4);
    QCOMPARE(f.Label20->text(), folder);
    QTest::keyClick(window, Qt::Key_Return);
    // The install runs to its end while this one key press is handled, so the finish page is
    // already current here.
    QCOMPARE(f.currentPage(), f.Panel6);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Uninstall.txt")));
    QTest::keyClick(window, Qt::Key_Return);
    QVERIFY(f.finished());
    // Leaving through the finish page is not a cancel, so the whole way was gone without a
    // question.
    QVERIFY(w.questions.isEmpty());

    // A button with the focus answers Return itself: Cancel asks, it does not go on.
    Wizard again;
    again.form->show();
    again.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(again.form.get()));
    // Moves the focus to Cancel on the first page; if Return still pressed the default button, the
    // page would change instead.
    again.form->Button2->setFocus();
    QTest::keyClick(again.form->windowHandle(), Qt::Key_Return);
    QCOMPARE(again.questions.size(), 1);
    QCOMPARE(again.form->currentPage(), again.form->Panel1);
}

void SetupTest::readyPageShowsAWholeLongFolder()
{
    Wizard w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    TForm1& f = *w.form;
    w.toDestination();
    QString folder = m_home->path();
    // Each round adds 26 characters, so a home path shorter than 200 ends up between 200 and 225,
    // too long for a single line of the summary.
    while (folder.size() < 200)
        folder += QStringLiteral("/a_rather_long_folder_name");
    f.Edit1->setText(folder);
    f.Button3Click();
    f.Button7Click();
    QCOMPARE(f.currentPage(), f.Panel4);
    QCOMPARE(f.Label20->text(), folder);
    // Broken over several lines, all of them inside the summary, the lines below moved down.
    const QFontMetrics metrics(f.Label20->font());
    // Three text lines are the least that counts as wrapped here; the height found is printed when
    // the check fails.
    QVERIFY2(f.Label20->height() >= 3 * metrics.height(), qPrintable(QString::number(f.Label20->height())));
    const QWidget* summary = f.Label20->parentWidget();
    // Child geometry is given in the parent's coordinates, so it can be compared directly with the
    // parent's rect().
    QVERIFY(summary->rect().contains(f.Label20->geometry()));
    QVERIFY(summary->rect().contains(f.Label25->geometry()));
    QVERIFY(f.Label25->isVisible());
    // The heading below the folder is found by its text, and its top must not lie above the bottom
    // of the grown folder label.
    for (const QLabel* l : summary->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Start Menu folder:"))
            QVERIFY(l->y() >= f.Label20->geometry().bottom());
}

// Supplies main() with an application object. The class has Q_OBJECT and stands in a source file,
// so its moc output has to be included after it.
QTEST_MAIN(SetupTest)
#include "setup_test.moc"
