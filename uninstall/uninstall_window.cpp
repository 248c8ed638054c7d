/*
 * Asks for consent and hands the work to a temporary copy of the program or, running as that copy,
 * removes the installation. FormCreate picks the stage: firstStage copies the program and its list
 * and starts the copy with the install folder as argument, while secondStage only loads the list
 * into ListBox1. The removal waits for the window: showEvent starts Timer1, and Timer1Timer then
 * clears the menu group, the registry key and the listed files, in that order. AbortUninstall and
 * ProgramRunning carry the stage's result to the timer, and messages, process checks and program
 * starts go through m_host.
 */
#include "uninstall/uninstall_window.h"

#include "platform/desktop_links.h"
#include "platform/file_removal.h"
#include "platform/host_names.h"
#include "platform/processes.h"
#include "platform/programs.h"
#include "platform/special_folders.h"
#include "setup/install_record.h"
#include "uninstall/uninstall_stage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <cstdlib>

namespace fw::uninstall {

namespace {

const QString kTip = QStringLiteral("Tip");
const QString kUninstallError = QStringLiteral("Uninstall error!");

// Callers append file names straight to the result, so the slash must be there: "/opt/app" becomes
// "/opt/app/", and "/opt/app/" stays as it is.
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A folder of our own under the temporary folder: a fixed name in a folder every user can
// write to could be taken over between the copy and the start.
QString makePrivateTempFolder()
{
    // mkdtemp overwrites the six X characters inside this array and creates the folder for its
    // owner only, so the array holds the real name afterwards.
    QByteArray pattern = QFile::encodeName(platform::tempFolder() + QStringLiteral("/Sweepwick-XXXXXX"));
    // On failure the empty result keeps firstStage from copying anything.
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

} // namespace

UninstallHost DesktopUninstallHost(const QStringList& arguments)
{
    UninstallHost host;
    host.executablePath = QCoreApplication::applicationFilePath();
    // Element 0 is the program itself. Without a second element the field stays empty and
    // secondStage falls back to the program's own folder.
    if (arguments.size() > 1)
        host.installFolderArgument = arguments.at(1);
    host.programRunning = [] { return platform::anyProcessNamed(QStringLiteral("Framewick")); };
    host.message = [](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok);
        box.exec();
    };
    host.askYesNo = [](const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    host.startProgram = [](const QString& program, const QStringList& args) {
        return platform::startProgram(program, args);
    };
    return host;
}

TForm1::TForm1(UninstallHost host, QWidget* parent) : QWidget(parent), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral("Corvalith Framewick Converter Uninstall"));
    setFixedSize(496, 360);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Panel5 belongs to the window and the widgets below belong to Panel5, so Qt deletes them all
    // and the member pointers own nothing.
    auto* Panel5 = new QWidget(this);
    Panel5->setGeometry(0, 0, 496, 360);
    QPalette white = Panel5->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel5->setPalette(white);
    Panel5->setAutoFillBackground(true);
    auto* title = new QLabel(QStringLiteral("Uninstall Status"), Panel5);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(24, 10, 440, 18);
    (new QLabel(QStringLiteral("Please wait while Framewick is removed from your computer."), Panel5))
        ->setGeometry(40, 30, 440, 18);
    auto* rule = new QFrame(Panel5);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 56, 496, 2);
    (new QLabel(QStringLiteral("Uninstall Framewick..."), Panel5))->setGeometry(40, 80, 440, 18);
    Label30 = new QLabel(Panel5);
    Label30->setGeometry(40, 100, 416, 36);
    Label30->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label30->setWordWrap(true); // long install paths take a second line
    ProgressBar1 = new QProgressBar(Panel5);
    ProgressBar1->setGeometry(40, 142, 416, 20);
    ProgressBar1->setTextVisible(false);
    auto* bottom = new QFrame(Panel5);
    bottom->setFrameShape(QFrame::HLine);
    bottom->setFrameShadow(QFrame::Sunken);
    bottom->setGeometry(0, 312, 496, 2);
    Button1 = new QPushButton(QStringLiteral("Cancel"), Panel5); // no action, as before
    Button1->setGeometry(406, 327, 75, 23);
    // FormShow starts the timer, which leaves the page a second on screen before the removal
    // occupies its thread.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

TForm1::~TForm1() = default;

bool TForm1::FormCreate()
{
    AbortUninstall = false;
    ProgramRunning = false;
    const QString name = QFileInfo(m_host.executablePath).fileName();
    return ChooseStage(name) == Stage::First ? firstStage() : secondStage();
}

// Returns true only when Framewick is running; a No, a failed start and a successful handover to
// the copy all return false and end this process.
bool TForm1::firstStage()
{
    if (!m_host.askYesNo(QStringLiteral("Are you sure you want to completely remove Corvalith Framewick Converter "
                                        "and all of it's components?"),
                         kTip)) {
        AbortUninstall = true;
        return false;
    }
    if (m_host.programRunning()) {
        AbortUninstall = true;
        ProgramRunning = true;
        return true; // the window opens and the timer reports
    }
    const QString ownFolder = withSlash(QFileInfo(m_host.executablePath).absolutePath());
    TempCopyFolder = makePrivateTempFolder();
    // With an empty TempCopyFolder this is "/OvraUtemp", which goes unused because the chain below
    // tests the folder first. The chain starts the copy last, since secondStage needs the list
    // beside it.
    const QString copy = TempCopyFolder + QLatin1Char('/') + kTempCopyName;
    // The copy is told where the installation is: it runs from the temporary folder and may
    // delete nothing outside the install folder, the desktop and the Start Menu group.
    const bool started =
        !TempCopyFolder.isEmpty() && platform::copyFileReplacing(m_host.executablePath, copy)
        && platform::copyFileReplacing(ownFolder + setup::kUninstallListName,
                                       TempCopyFolder + QLatin1Char('/') + setup::kUninstallListName)
        && m_host.startProgram(copy, {ownFolder});
    if (!started) {
        // Nothing would happen otherwise, and the user would take that for a removal.
        AbortUninstall = true;
        m_host.message(kUninstallError, QString(), QMessageBox::NoIcon);
    }
    return false;
}

bool TForm1::secondStage()
{
    UninstallDir = withSlash(QFileInfo(m_host.executablePath).absolutePath());
    // The empty argument has to be caught before withSlash, which would turn it into "/" and make
    // the root folder the install folder.
    InstallFolder = m_host.installFolderArgument.isEmpty() ? UninstallDir : withSlash(m_host.installFolderArgument);
    // Read from beside the running program, where firstStage put it, and not from InstallFolder.
    const std::optional<QStringList> lines = LoadUninstallList(UninstallDir + setup::kUninstallListName);
    if (!lines) {
        AbortUninstall = true;
        m_host.message(kUninstallError, QString(), QMessageBox::NoIcon);
        return false;
    }
    ListBox1 = *lines;
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TForm1::FormShow()
{
    Timer1.start();
}

void TForm1::pause(int ms)
{
    // The sleep blocks the window's thread, so the page repaints only through the processEvents
    // calls in Timer1Timer.
    if (m_host.pauses)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void TForm1::Timer1Timer()
{
    // The timer repeats by default. Left running, it would fire again inside the message boxes and
    // processEvents calls below and begin a second removal within the first.
    Timer1.stop();
    if (ProgramRunning) {
        m_host.message(QStringLiteral("Framewick Runing\uFF0CCan't Uninstall!"), kTip, QMessageBox::Critical);
        // Closing the only window ends the event loop in main, as Qt quits by default when the
        // last window closes.
        close();
        return;
    }
    if (AbortUninstall)
        return;
    // Index 0 holds the marker and is not counted: a list of 13 lines gives 12 entries, handled as
    // i = 1 to 12. With the marker alone the count is 0, the bar's range becomes 1 to 1 and the
    // loop does not run.
    const int entries = static_cast<int>(ListBox1.size()) - 1;
    ProgressBar1->setRange(1, std::max(1, entries));
    ProgressBar1->reset();
    show();
    QCoreApplication::processEvents();
    pause(200);

    const QString programs = platform::programsFolder();
    const QString group = platform::groupFolder(programs, setup::kStartMenuGroup);
    // On the desktop and in the group only the shortcuts Setup makes there, and only while they
    // still lead into this installation: the list lies in a folder the user can write.
    platform::RemovalPlaces places;
    places.fileFolders = {InstallFolder};
    places.shortcutFolders = {{platform::desktopFolder(), {setup::kStartMenuGroup + platform::kLinkExtension}},
                              {group, setup::StartMenuLinksListed()}};
    places.targetFolder = InstallFolder;
    places.webAddresses = {platform::homePageAddress()};
    // Must be read before deleteKey below removes the key that holds it.
    if (const std::optional<QString> web = m_host.registry.readString(setup::kUninstallKey, QStringLiteral("URLInfoAbout")))
        places.webAddresses.append(*web);
    // DeleteGroup deletes through this callback, so menu shortcuts pass the same checks as listed
    // files. Any outcome other than Removed is reported to it as false.
    const auto removeOwnEntry = [&places](const QString& path) {
        return platform::RemoveListedFile(path, places) == platform::Removal::Removed;
    };
    // The group goes before the key and the file loop, so a failure here returns with the
    // uninstall entry still registered.
    if (!platform::DeleteGroup(programs, setup::kStartMenuGroup, removeOwnEntry)) {
        m_host.message(QStringLiteral("Can not delete program item,Uninstall not be complete."), QString(),
                       QMessageBox::NoIcon);
        close();
        return;
    }
    m_host.registry.deleteKey(setup::kUninstallKey);

    Refused.clear();
    for (int i = 1; i <= entries; ++i) {
        const QString& line = ListBox1.at(i);
        Label30->setText(line);
        const platform::Removal outcome = platform::RemoveListedFile(line, places);
        // A refusal does not stop the loop; the line is kept with its reason and shown with the
        // others in one box at the end.
        if (platform::isRefusal(outcome))
            Refused.append(line + QStringLiteral("  (") + platform::refusalText(outcome) + QLatin1Char(')'));
        ProgressBar1->setValue(i);
        pause(10);
        QCoreApplication::processEvents();
    }
    if (!Refused.isEmpty()) {
        m_host.message(QStringLiteral("These entries of the uninstall list were left in place, because Setup "
                                      "writes no such files:\n\n")
                           + Refused.join(QLatin1Char('\n')),
                       kTip, QMessageBox::Warning);
    }
    m_host.message(QStringLiteral("Corvalith Framewick Converter was successfully removed from your computer."), kTip,
                   QMessageBox::Question);
    QCoreApplication::processEvents();
    close();
}

} // namespace fw::uninstall
