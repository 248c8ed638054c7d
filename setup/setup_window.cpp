/*
 * Builds the pages of the setup wizard, moves between them and runs the install from them. The
 * constructor makes the pages once, connects the buttons and shows the first page; after that the
 * handlers switch pages through showPage. The destination starts in Edit1, is copied to Label20
 * when the tasks page is left, and is read from there by install. While the installer works it
 * calls back into the window for progress, and its outcome then picks the next page or message.
 * Leaving, by whatever button, ends in closeEvent, which emits the signal that ends the program.
 */
#include "setup/setup_window.h"

#include "platform/host_names.h"
#include "platform/programs.h"
#include "platform/special_folders.h"
#include "setup/install_record.h"
#include "setup/licence_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextOption>
#include <QVBoxLayout>
#include <QUrl>
#include <QDesktopServices>

#include <algorithm>


namespace fw::setup {

namespace {

const QString kTitle = QStringLiteral("Setup-Corvalith Framewick Converter");
// Shown for FolderRefused, before the wizard returns to the destination page.
const QString kCreateFolderFailed = QStringLiteral(
    "Create folder failed ! \nPlease check your system privileges,if you don't convinced that,you can setup to "
    "recommended directory.");
// Shown by payloadFailed when it does not retry. The other directory it speaks of is the documents
// default, which is put into Edit1 right afterwards.
const QString kInstallError = QStringLiteral(
    "An installation error has occurred. This may be caused by\ncorrupted/damaged setup file, or insufficient "
    "privileges.\nSoftware will auto choosing another installation directory\nto continue.\n\nIf you still would "
    "like to install to original folder,\nplease ensure you run the installer with administrator\nprivileges (right "
    "click and select Run as administrator).");
// Asked both by the Cancel buttons and by closing the window, so it must suit either.
const QString kExitQuestion = QStringLiteral(
    "Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\nYou may run setup again "
    "another time to complete the installed.\nExit Setup?");

// Places a wrapping label at fixed page coordinates; the page owns it. A pointSize of 0 keeps the
// size inherited from the window.
QLabel* label(QWidget* page, const QString& text, int x, int y, int w, int h, bool bold = false, int pointSize = 0)
{
    auto* l = new QLabel(text, page);
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    // A plain label gets no font of its own and so keeps following the font of its page.
    if (bold || pointSize) {
        QFont f = l->font();
        f.setBold(bold);
        if (pointSize)
            f.setPointSize(pointSize);
        l->setFont(f);
    }
    return l;
}

// A folder has no blanks to break at: this label breaks it anywhere, so that the whole of a
// long one can be read. Its text stays the folder itself.
class PathLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Makes the layout ask heightForWidth, so that a folder of several lines gets the room it
    // needs.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The margins hold the indent of the summary line. With a left margin of 16, a width of
        // 400 leaves 384 for the text. The width is kept at 1 or more and the rectangle is made
        // very tall, so that the height is limited by the text alone.
        const QMargins m = contentsMargins();
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(width - m.left() - m.right(), 1), 1 << 20),
                                                   Qt::AlignLeft | Qt::TextWrapAnywhere, text());
        // An empty text still takes up one line.
        return std::max(r.height(), fontMetrics().height());
    }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
    // The minimum width of 0 lets the layout squeeze the label to the frame, however long the
    // folder is.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    // Replaces QLabel's own drawing, which wraps at word boundaries. The wrapping here must stay
    // the same as in heightForWidth, or the text would not fit the height reserved for it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAnywhere);
        painter.setPen(palette().color(QPalette::WindowText));
        // contentsRect leaves out the margins, so the indent is kept while painting.
        painter.drawText(QRectF(contentsRect()), text(), option);
    }
};

// The default position is the bottom row, under the rule that page draws at 312. The callers use x
// 240 for Back, 318 for Next and 406 for Cancel: Back ends at 240 + 75 = 315, just before Next,
// and Next ends at 393, which leaves a wider gap before Cancel.
QPushButton* button(QWidget* page, const QString& text, int x, int y = 327, int w = 75, int h = 23)
{
    auto* b = new QPushButton(text, page);
    b->setGeometry(x, y, w, h);
    return b;
}

// All pages lie on top of each other at the same place, and showPage decides which one is seen.
// The size is slightly larger than the window's 494 by 358, so no edge stays uncovered.
QWidget* page(QWidget* parent, const QString& name)
{
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    p->setGeometry(0, 0, 496, 360);
    p->setAutoFillBackground(true);
    auto* line = new QFrame(p);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 312, 496, 2);
    return p;
}

// The band at the top of the inner pages: title and subtitle on white over a rule.
void header(QWidget* p, const QString& title, const QString& subtitle)
{
    label(p, title, 24, 8, 440, 16, true);
    // The subtitle has room from 25 to 55, which ends just above the rule at 56.
    label(p, subtitle, 40, 25, 440, 30);
    auto* rule = new QFrame(p);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 56, 496, 2);
}

// The picture down the left of the first and last pages.
QLabel* sideBand(QWidget* p)
{
    auto* band = new QLabel(p);
    // Ends at 312, where the bottom rule of the page starts; the texts beside it start at x 176.
    band->setGeometry(0, 0, 164, 312);
    band->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1c4f8a, "
                                       "stop:1 #58a6d8); color: white;"));
    band->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    band->setText(QStringLiteral("<div style='font-size:15pt; font-weight:bold'>Framewick</div>"
                                 "<div style='margin-bottom:24px'>Corvalith</div>"));
    return band;
}

} // namespace

// Fills the host with real dialogs and platform calls. Only the address of the payload is kept, so
// the payload must outlive the host and the window made from it. The architecture suffix is left
// empty, and the registry store and the pause keep their defaults.
SetupHost DesktopSetupHost(const Payload& payload)
{
    SetupHost host;
    host.payload = &payload;
    host.isUserAdmin = [] { return platform::isUserAdmin(); };
    host.programFiles = platform::programFilesFolder();
    host.webPage = platform::homePageAddress();
    host.promotionPage = platform::promotionPageAddress();
    host.message = [](const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
        box.exec();
    };
    host.askYesNo = [](const QString& text, const QString& caption) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No);
        // Any answer other than Yes counts as no, including dismissing the box.
        return box.exec() == QMessageBox::Yes;
    };
    host.browseFolder = [](QWidget* owner, const QString& title) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(owner, title);
        // The dialog returns an empty string when it is cancelled; this becomes "no folder", so
        // the caller keeps what it had.
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
    host.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    host.startProgram = [](const QString& program, const QString& folder) {
        return platform::startProgram(program, {}, folder);
    };
    host.beep = [] { QApplication::beep(); };
    return host;
}

// m_host is declared before m_installer and is therefore initialised first. The installer's
// arguments must come from m_host, because the parameter has been moved from by then.
TForm1::TForm1(SetupHost host, QWidget* parent)
    : QWidget(parent), m_host(std::move(host)),
      m_installer(m_host.payload, m_host.registry, m_host.webPage, m_host.payloadPauseMs)
{
    setWindowTitle(kTitle);
    setFixedSize(494, 358);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The pages fill their own background and inherit this palette, which is what makes them
    // white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // The order matters: wire connects the controls that createPages made, and FormCreate hides
    // its pages.
    createPages();
    wire();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createPages()
{
    // Welcome.
    Panel1 = page(this, QStringLiteral("Panel1"));
    sideBand(Panel1);
    label(Panel1, QStringLiteral("Welcome to the Corvalith Framewick Converter Setup Wizard"), 176, 16, 310, 64,
          true, 11);
    label(Panel1,
          QStringLiteral("This will install Corvalith Framewick Converter 1.2 on your computer. Click Next to "
                         "continue,or Cancel to exit Setup."),
          176, 86, 310, 80);
    Button1 = button(Panel1, QStringLiteral("Next >"), 318);
    Button2 = button(Panel1, QStringLiteral("Cancel"), 406);

    // Licence.
    Panel1_5 = page(this, QStringLiteral("Panel1_5"));
    header(Panel1_5, QStringLiteral("License Agreement"),
           QStringLiteral("Please read the following important information before continuing."));
    label(Panel1_5,
          QStringLiteral("Please read the following License Agreement. You must accept the terms of this "
                         "agreement before continuing with the installation."),
          40, 64, 440, 40);
    Memo1 = new QPlainTextEdit(Panel1_5);
    Memo1->setGeometry(40, 106, 416, 150);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(LicenceText());
    // The two radio buttons share a parent, so Qt lets only one of them be checked at a time.
    RadioButton1 = new QRadioButton(QStringLiteral("I accept the agreement"), Panel1_5);
    RadioButton1->setGeometry(40, 264, 300, 20);
    RadioButton2 = new QRadioButton(QStringLiteral("I don't accept the agreement"), Panel1_5);
    RadioButton2->setGeometry(40, 286, 300, 20);
    // The page starts with the agreement refused, and Next is disabled below to match. The radio
    // handlers listen to clicks, so checking a button from code would not update Next.
    RadioButton2->setChecked(true);
    Button17 = button(Panel1_5, QStringLiteral("< Back"), 240);
    Button13 = button(Panel1_5, QStringLiteral("Next >"), 318);
    Button13->setEnabled(false);
    Button16 = button(Panel1_5, QStringLiteral("Cancel"), 406);

    // Destination.
    Panel2 = page(this, QStringLiteral("Panel2"));
    header(Panel2, QStringLiteral("Select Destination Location"),
           QStringLiteral("Where should Corvalith Framewick Converter be install?"));
    label(Panel2, QStringLiteral("Setup will install Corvalith Framewick Converter into the following folder."), 40,
          70, 440, 28);
    label(Panel2,
          QStringLiteral("To continue,click Next,If you would like to select a different folder,click Browse."), 40,
          100, 440, 28);
    // Stays empty until Next on the licence page fills in the default folder.
    Edit1 = new QLineEdit(Panel2);
    Edit1->setGeometry(40, 134, 330, 23);
    Button5 = button(Panel2, QStringLiteral("Browse..."), 380, 134);
    label(Panel2, QStringLiteral("The program requires at least 12 MB of disk space."), 40, 284, 440, 18);
    Button6 = button(Panel2, QStringLiteral("< Back"), 240);
    Button3 = button(Panel2, QStringLiteral("Next >"), 318);
    Button4 = button(Panel2, QStringLiteral("Cancel"), 406);

    // Tasks.
    Panel3 = page(this, QStringLiteral("Panel3"));
    header(Panel3, QStringLiteral("Select Additional Tasks"),
           QStringLiteral("which additional tasks should be performed?"));
    label(Panel3,
          QStringLiteral("Select the additional tasks you would like setup to perform while installing Corvalith "
                         "Framewick Converter,then click Next."),
          40, 66, 440, 46);
    label(Panel3, QStringLiteral("Additional icons:"), 40, 118, 300, 18);
    CheckBox1 = new QCheckBox(QStringLiteral("Create a desktop icon"), Panel3);
    CheckBox1->setGeometry(56, 140, 300, 20);
    CheckBox1->setChecked(true);
    Button10 = button(Panel3, QStringLiteral("< Back"), 240);
    Button7 = button(Panel3, QStringLiteral("Next >"), 318);
    Button8 = button(Panel3, QStringLiteral("Cancel"), 406);

    // Ready.
    Panel4 = page(this, QStringLiteral("Panel4"));
    header(Panel4, QStringLiteral("Ready to install"),
           QStringLiteral("Setup now ready to begin installing Corvalith Framewick Converter on your computer."));
    label(Panel4,
          QStringLiteral("Click install to continue with the installation,or click Back if you want to review or "
                         "change any settings."),
          40, 64, 440, 40);
    // The lines of the summary follow one another, so a destination folder of several lines
    // pushes the others down instead of being cut.
    auto* summary = new QFrame(Panel4);
    summary->setGeometry(40, 108, 416, 190);
    summary->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(summary);
    lines->setContentsMargins(8, 8, 8, 8);
    lines->setSpacing(0);
    // Adds one row to the summary: `indent` becomes the left margin and `gapBefore` the space
    // above it. The label is returned so that the rows that change later can be kept.
    const auto line = [&](QLabel* l, int indent, int gapBefore = 0) {
        l->setParent(summary);
        l->setWordWrap(true);
        l->setContentsMargins(indent, 0, 0, 0);
        lines->addSpacing(gapBefore);
        lines->addWidget(l);
        return l;
    };
    line(new QLabel(QStringLiteral("Destination location:")), 0);
    Label20 = line(new PathLabel(), 16);
    line(new QLabel(QStringLiteral("Start Menu folder:")), 0, 10);
    line(new QLabel(QStringLiteral("Corvalith Framewick Converter")), 16);
    line(new QLabel(QStringLiteral("Additional tasks:")), 0, 10);
    line(new QLabel(QStringLiteral("Additional icons:")), 16);
    // Hidden or shown by Button7Click according to the check box; the layout gives a hidden row no
    // space.
    Label25 = line(new QLabel(QStringLiteral("Create a desktop icon")), 32);
    // Takes up the height left over, so the rows stay together at the top of the frame.
    lines->addStretch(1);
    Button12 = button(Panel4, QStringLiteral("< Back"), 240);
    Button9 = button(Panel4, QStringLiteral("Install"), 318);
    Button11 = button(Panel4, QStringLiteral("Cancel"), 406);

    // Installing.
    Panel5 = page(this, QStringLiteral("Panel5"));
    header(Panel5, QStringLiteral("Installing"),
           QStringLiteral("Please wait while Setup installs Corvalith Framewick Converter on your Computer."));
    label(Panel5, QStringLiteral("Extracting files..."), 40, 80, 440, 18);
    // Holds the destination folder at first, then the path of each file as it is written.
    Label30 = label(Panel5, QString(), 40, 100, 416, 30);
    ProgressBar1 = new QProgressBar(Panel5);
    ProgressBar1->setGeometry(40, 136, 416, 20);
    ProgressBar1->setTextVisible(false);
    Button14 = button(Panel5, QStringLiteral("Cancel"), 406);

    // Finish.
    Panel6 = page(this, QStringLiteral("Panel6"));
    sideBand(Panel6);
    label(Panel6, QStringLiteral("Completing the Setup Wizard."), 176, 16, 310, 30, true, 11);
    label(Panel6,
          QStringLiteral("Setup has finished installing Corvalith Framewick Converter on your computer. The "
                         "application may be launched by click the installed icon."),
          176, 60, 310, 80);
    CheckBox2 = new QCheckBox(QStringLiteral("Launch Corvalith Framewick Converter"), Panel6);
    CheckBox2->setGeometry(176, 150, 300, 20);
    CheckBox2->setChecked(true);
    Button15 = button(Panel6, QStringLiteral("Finish"), 406);
}

// Needs the finished pages, and must run only once, since a second run would connect the handlers
// twice.
void TForm1::wire()
{
    const auto on = [this](QPushButton* b, void (TForm1::*handler)()) {
        connect(b, &QPushButton::clicked, this, handler);
    };
    on(Button1, &TForm1::Button1Click);
    on(Button2, &TForm1::Button2Click);
    on(Button17, &TForm1::Button17Click);
    on(Button13, &TForm1::Button13Click);
    // The licence page's Cancel shares the handler of the welcome page.
    on(Button16, &TForm1::Button2Click);
    on(Button5, &TForm1::Button5Click);
    on(Button6, &TForm1::Button6Click);
    on(Button3, &TForm1::Button3Click);
    on(Button4, &TForm1::Button4Click);
    on(Button10, &TForm1::Button10Click);
    on(Button7, &TForm1::Button7Click);
    on(Button8, &TForm1::Button8Click);
    on(Button12, &TForm1::Button12Click);
    on(Button9, &TForm1::Button9Click);
    on(Button11, &TForm1::Button11Click);
    on(Button15, &TForm1::Button15Click);
    // Outside a dialog a push button does not answer Return by itself; with autoDefault set, the
    // one with the focus does.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(true);
    // Panel5 is left out because defaultButton returns null for it, which would be dereferenced
    // here.
    for (QWidget* p : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel6})
        defaultButton(p)->setDefault(true);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
}

QPushButton* TForm1::defaultButton(const QWidget* page) const
{
    if (page == Panel1)
        return Button1;
    if (page == Panel1_5)
        return Button13;
    if (page == Panel2)
        return Button3;
    if (page == Panel3)
        return Button7;
    if (page == Panel4)
        return Button9;
    if (page == Panel6)
        return Button15;
    return nullptr; // Installing: its Cancel does nothing
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // A button with the focus answers Return itself; from anywhere else on the page Return
    // presses the page's default button, as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPushButton* b = defaultButton(currentPage());
        // A disabled default button is not pressed, so Return cannot pass the licence page before
        // the agreement is accepted. The key counts as handled all the same.
        if (b && b->isEnabled())
            b->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hides the pages explicitly, because currentPage finds the visible one by its hidden flag.
// Without this the search would not have one clear answer.
void TForm1::FormCreate()
{
    for (QWidget* p : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6})
        p->hide();
    Panel1->show();
    ArchSuffix = m_host.archSuffix; // no " (x86)" on this host
}

QWidget* TForm1::currentPage() const
{
    for (QWidget* p : {Panel1, Panel1_5, Panel2, Panel3, Panel4, Panel5, Panel6}) {
        // isHidden looks at the page's own flag, while isVisible would also need the window to be
        // on screen. The page is therefore found before the window is first shown and after Finish
        // has hidden it.
        if (!p->isHidden())
            return p;
    }
    return nullptr;
}

// Also works when the target is already the current page, as when a second install attempt shows
// the progress page again: it is hidden and then shown.
void TForm1::showPage(QWidget* target)
{
    if (QWidget* current = currentPage())
        current->hide();
    target->move(0, 0);
    target->show();
    // Focus goes to the default button so that Return moves on. A disabled button does not take
    // it, as with Next on the licence page before acceptance.
    if (QPushButton* b = defaultButton(target))
        b->setFocus(Qt::OtherFocusReason);
}

// Asks for the default folder as for a user without administrator rights, so only the documents
// folder is passed in.
QString TForm1::documentsDefault() const
{
    return DefaultInstallFolder(false, {}, {}, platform::documentsFolder());
}

void TForm1::message(const QString& text)
{
    m_host.message(text, kTitle);
}

void TForm1::Button1Click()
{
    showPage(Panel1_5);
}

void TForm1::Button17Click()
{
    showPage(Panel1);
}

// Overwrites Edit1 on each pass. A folder chosen earlier survives Back from the tasks page, but
// not a return to the licence page followed by Next.
void TForm1::Button13Click()
{
    Edit1->setText(DefaultInstallFolder(m_host.isUserAdmin(), m_host.programFiles, ArchSuffix,
                                        platform::documentsFolder()));
    showPage(Panel2);
}

void TForm1::RadioButton1Click()
{
    Button13->setEnabled(true);
}

void TForm1::RadioButton2Click()
{
    Button13->setEnabled(false);
}

void TForm1::Button5Click()
{
    // The chosen folder is used as it is: no product subfolder is added.
    if (const std::optional<QString> folder = m_host.browseFolder(this, QStringLiteral("Select Destination Location:")))
        Edit1->setText(*folder);
}

void TForm1::Button6Click()
{
    showPage(Panel1_5);
}

// The text is not checked here; a folder that cannot be used comes back from install as
// FolderRefused.
void TForm1::Button3Click()
{
    showPage(Panel3);
}

void TForm1::Button10Click()
{
    showPage(Panel2);
}

// Fixes the choices for the Ready page. install reads the folder from Label20, so later changes to
// Edit1 count only after passing through here again.
void TForm1::Button7Click()
{
    Label20->setText(Edit1->text());
    Label30->setText(Edit1->text());
    Label25->setVisible(CheckBox1->isChecked());
    showPage(Panel4);
}

void TForm1::Button12Click()
{
    showPage(Panel3);
}

void TForm1::Button9Click()
{
    // Each press of Install allows one automatic change of folder. The flag is cleared here and
    // not in install, because payloadFailed calls install again.
    m_switchedOnce = false;
    install();
}

// Runs the installer with this window as its display and returns once the outcome has been
// handled. It can be entered a second time through payloadFailed.
void TForm1::install()
{
    const InstallOutcome outcome = m_installer.Install(Label20->text(), CheckBox1->isChecked(), *this);
    // Copied before the outcome is handled: a retry from payloadFailed stores newer values, which
    // must not be overwritten when the outer call goes on.
    InstallDir = m_installer.InstallDir();
    PayloadName = m_installer.PayloadName();
    UninstallList = m_installer.UninstallList();
    switch (outcome.step) {
    case InstallStep::Done:
        showPage(Panel6);
        break;
    case InstallStep::FolderRefused:
        message(kCreateFolderFailed);
        showPage(Panel2);
        // An administrator keeps the refused folder in Edit1 to correct it; others are offered the
        // documents default.
        if (!m_host.isUserAdmin())
            Edit1->setText(documentsDefault());
        break;
    case InstallStep::LibAvFailed:
    case InstallStep::ListFailed:
        // The install stops where it is; the finish page would claim a success.
        message(outcome.message);
        break;
    case InstallStep::PayloadFailed:
        payloadFailed();
        break;
    }
}

void TForm1::installing(int items)
{
    showPage(Panel5);
    // The range starts at 1, so the bar is still empty after the first item. With 5 items, item 3
    // puts it at (3 - 1) / (5 - 1), or half way, and item 5 fills it.
    ProgressBar1->setRange(1, items);
    ProgressBar1->setValue(1);
}

void TForm1::itemWritten(int item, const QString& path)
{
    Label30->setText(path);
    ProgressBar1->setValue(item);
}

// The install runs on the window's own thread, so without this the window could not react to input
// until the install ended.
void TForm1::pumpEvents()
{
    QCoreApplication::processEvents();
}

void TForm1::notice(const QString& text)
{
    message(text);
}

void TForm1::beep()
{
    // The only callback of the host that may be left empty. The others are called without a check,
    // and an empty std::function would throw.
    if (m_host.beep)
        m_host.beep();
}

// For an administrator the first failure retries in the documents default without a message. If
// that fails too, the flag is already set, so the error is shown and the destination page returns.
// Other users get there at the first failure.
void TForm1::payloadFailed()
{
    // Files already written stay where they are.
    if (m_host.isUserAdmin() && !m_switchedOnce) {
        // Set before the retry; otherwise a second failure would start another retry, and so on
        // without end.
        m_switchedOnce = true;
        const QString fallback = documentsDefault();
        Edit1->setText(fallback);
        // This is the folder that install reads; the other two keep the destination field and the
        // progress page in step with it.
        Label20->setText(fallback);
        Label30->setText(fallback);
        install();
        return;
    }
    message(kInstallError);
    showPage(Panel2);
    Edit1->setText(documentsDefault());
}

// Hides the window first, so it is gone while the web page and the program are being started.
void TForm1::Button15Click()
{
    hide();
    m_host.openUrl(m_host.promotionPage);
    if (CheckBox2->isChecked())
        m_host.startProgram(InstallDir + kProgramName, InstallDir);
    // Must be set before close, so that closeEvent lets the window go without a question.
    m_leaving = true;
    close();
}

// Shared by the Cancel buttons. Setting m_leaving before close keeps closeEvent from asking the
// same question again; after a No nothing changes.
void TForm1::askToLeave()
{
    if (m_host.askYesNo(kExitQuestion, QStringLiteral("Tip"))) {
        m_leaving = true;
        close();
    }
}

void TForm1::Button2Click()
{
    askToLeave();
}

void TForm1::Button4Click()
{
    askToLeave();
}

void TForm1::Button8Click()
{
    askToLeave();
}

void TForm1::Button11Click()
{
    askToLeave();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The tests run from left to right, so the question appears only if leaving is not yet agreed
    // and the finish page is not showing. On that page the install is complete and there is
    // nothing to warn about.
    if (m_leaving || currentPage() == Panel6 || m_host.askYesNo(kExitQuestion, QStringLiteral("Tip"))) {
        m_leaving = true;
        event->accept();
        // Finish hides the window first, so its closing is not the last window closing.
        emit leaving();
    } else {
        // Refusing the event keeps the window open on its current page.
        event->ignore();
    }
}

} // namespace fw::setup
