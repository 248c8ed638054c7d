#include "ui/main/main_window.h"

#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/extraction/effect_chooser.h"
#include "platform/help_files.h"
#include "platform/host_names.h"
#include "platform/shell_services.h"
#include "platform/window_region.h"
#include "ui/main/about_window.h"
#include "ui/main/help_window.h"
#include "ui/main/program.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace fw::ui::main {

namespace {
// A key that puts characters into a text, as opposed to a command such as Ctrl+C.
bool typesText(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}
} // namespace

void TForm1::beginBusy()
{
    ++m_busy;
}

void TForm1::endBusy()
{
    if (--m_busy == 0 && m_releasePending) {
        m_releasePending = false;
        releaseResources();
    }
}

TForm1::TForm1(ProgramWindows& windows, QWidget* parent) : QWidget(parent), m_windows(windows)
{
    setWindowTitle(platform::kProductName);
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(805, 546);
    setFont(controls::art::WindowFont());
    setStyleSheet(controls::art::WindowStyleSheet());
    createControls();
    wireControls();
    wireKeys();
    FormCreate();
    RestoreChoices();
}

TForm1::~TForm1()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // The crop box, losing the focus as the window goes, would end its editing into a window
    // that is half destroyed.
    disconnect(crop_edit, nullptr, this, nullptr);
}

void TForm1::FormCreate()
{
    setMask(platform::roundRectRegion(0, 0, width() + 1, height() + 1, 9, 9));
    // The window itself holds the focus at start, so that the first Space plays and no text
    // field takes the key; a click on the background takes it back there.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    // The marker drag and the key preview see every event the application delivers.
    QCoreApplication::instance()->installEventFilter(this);
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    AppFolder = folder;
    VideoFps = 0;
    TotalFrames = 0;
    ConstrainActive = true;
    VideoAspect = 0;
    EditsLocked = false;
    TimelineBitmap = QImage(219, 15, QImage::Format_RGB32);
    LastOutputFile.clear();
    FAVProbe = std::make_unique<video::VideoDecoder>();
    for (controls::TZNQButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
        b->setEnabled(false);
    PreviewBitmap = Dib();
}

void TForm1::wireControls()
{
    using controls::TZNQButton;
    connect(MAIN_IMAGE, &controls::PictureBox::mouseDown, this, &TForm1::MAIN_IMAGEMouseDown);
    connect(MIN_BUTTON, &TZNQButton::clicked, this, &TForm1::MIN_BUTTONClick);
    connect(EXIT_BUTTON, &TZNQButton::clicked, this, &TForm1::EXIT_BUTTONClick);
    connect(OPEN_BUTTON, &TZNQButton::clicked, this, &TForm1::OPEN_BUTTONClick);
    connect(HELP_BUTTON, &TZNQButton::clicked, this, &TForm1::HELP_BUTTONClick);
    connect(ABOUT_BUTTON, &TZNQButton::clicked, this, &TForm1::ABOUT_BUTTONClick);
    connect(HOME_BUTTON, &TZNQButton::clicked, this, &TForm1::HOME_BUTTONClick);
    connect(EMAIL_BUTTON, &TZNQButton::clicked, this, &TForm1::EMAIL_BUTTONClick);
    connect(ZNQButton1, &TZNQButton::clicked, this, &TForm1::ZNQButton1Click);
    connect(ZNQButton3, &TZNQButton::clicked, this, &TForm1::ZNQButton3Click);
    connect(CAP_BUTTON, &TZNQButton::clicked, this, &TForm1::CAP_BUTTONClick);
    connect(CheckBox5, &QCheckBox::clicked, this, &TForm1::CheckBox5Click);
    connect(pic_width, &QSpinBox::valueChanged, this, &TForm1::pic_widthChange);
    connect(pic_height, &QSpinBox::valueChanged, this, &TForm1::pic_heightChange);
    path->installEventFilter(this);

    connect(PLAY_BUTTON, &TZNQButton::clicked, this, &TForm1::PLAY_BUTTONClick);
    connect(PAUSE_BUTTON, &TZNQButton::clicked, this, &TForm1::PAUSE_BUTTONClick);
    connect(STOP_BUTTON, &TZNQButton::clicked, this, &TForm1::STOP_BUTTONClick);
    connect(PREV_BUTTON, &TZNQButton::clicked, this, &TForm1::PREV_BUTTONClick);
    connect(NEXT_BUTTON, &TZNQButton::clicked, this, &TForm1::NEXT_BUTTONClick);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(display, &controls::PictureBox::clicked, this, [this] {
        // The release of a crop drag is no click.
        if (!std::exchange(m_cropDragEnded, false))
            displayClick();
    });
    connect(PaintBox1, &controls::PictureBox::mouseDown, this,
            [this](Qt::MouseButton, QPoint pos) { PaintBox1MouseDown(pos.x()); });
    for (QLineEdit* edit : {SH_EDIT, SM_EDIT, SS_EDIT, EH_EDIT, EM_EDIT, ES_EDIT})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { TimeEditChange(edit); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(IPS, &QDoubleSpinBox::valueChanged, this, &TForm1::IPSChange);
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    for (QSpinBox* grid : {row_info, col_info, space_info})
        connect(grid, &QSpinBox::valueChanged, RadioButton2, [this] { RadioButton2->setChecked(true); });
    connect(RUN_BUTTON, &TZNQButton::clicked, this, &TForm1::RUN_BUTTONClick);
    connect(crop_edit, &QLineEdit::editingFinished, this, &TForm1::crop_editDone);
    connect(crop_clear, &QToolButton::clicked, this, &TForm1::crop_clearClick);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow: centred with the splash window's formula.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    event->accept();
}

void TForm1::FormCloseQuery()
{
    SaveChoices();
    PlaybackStopped = true;
    // A seek decoding forward inside nested event processing checks this flag and stops.
    SeekAbort = true;
    Timer1.stop();
    m_closing = true;
    if (m_busy > 0)
        m_releasePending = true; // released when the running handler has left
    else
        releaseResources();
}

void TForm1::releaseResources()
{
    FAVProbe.reset();
    PreviewBitmap.clear();
    TimelineBitmap = QImage();
    Frames.ClearFrames();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // MainWindowMoved: the docked chooser follows; clearing the flag first keeps the chooser's
    // own move handler from moving this window back.
    if (ChooserDocked && m_windows.Form3) {
        ChooserDocked = false;
        m_windows.Form3->PlaceAt(QPoint(x() + width() - 2, y()));
        ChooserDocked = true;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    MarkerMouseHook(watched, event);
    CropMouseHook(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            if (event->type() == QEvent::KeyPress)
                FormKeyDown(watched, static_cast<QKeyEvent*>(event));
            else
                FormKeyUp(static_cast<QKeyEvent*>(event));
        }
    }
    if (const auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this && DropEvent(event))
        return true;
    // pathKeyPress: a typed character only brings the hint; the edit is read-only. Editing
    // keys (Ctrl+A, Ctrl+C, arrows) type nothing and keep working.
    if (watched == path && event->type() == QEvent::KeyPress && typesText(*static_cast<QKeyEvent*>(event))) {
        showMessage(QStringLiteral("Please click 'Open' button to load your video."));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showMessage(const QString& text)
{
    if (m_messageBox) {
        m_messageBox(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, platform::kProductName, text, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::MAIN_IMAGEMouseDown()
{
    platform::startCaptionDrag(windowHandle());
}

void TForm1::MIN_BUTTONClick()
{
    showMinimized();
}

void TForm1::EXIT_BUTTONClick()
{
    close();
}

void TForm1::HELP_BUTTONClick()
{
    const QString help = platform::helpFilePath(AppFolder, QStringLiteral("Help.CHM"));
    if (m_windows.shell.canOpenFile(help)) {
        m_windows.shell.openUrl(QUrl::fromLocalFile(help));
        return;
    }
    // Linux desktops seldom come with a CHM reader: the same pages as HTML go to the browser,
    // and where there is none either, to a reader of our own, so help needs nothing installed.
    QString error;
    const QString pages = platform::helpPagesPath(AppFolder, platform::programCacheFolder(), &error);
    if (pages.isEmpty()) {
        showMessage(QStringLiteral("The help cannot be shown.\n") + error);
        return;
    }
    if (m_windows.shell.canOpenFile(pages)) {
        m_windows.shell.openUrl(QUrl::fromLocalFile(pages));
        return;
    }
    if (!m_help) {
        m_help = new HelpWindow(this);
        m_help->setObjectName(QStringLiteral("help_window"));
    }
    m_help->showPage(QUrl::fromLocalFile(pages));
}

void TForm1::HOME_BUTTONClick()
{
    m_windows.shell.openUrl(QUrl(platform::homePageAddress()));
}

void TForm1::EMAIL_BUTTONClick()
{
    m_windows.shell.openUrl(QUrl(QStringLiteral("MAILTO:") + platform::supportMailAddress()));
}

void TForm1::ABOUT_BUTTONClick()
{
    if (m_windows.about_form)
        m_windows.about_form->exec();
}

void TForm1::ZNQButton1Click()
{
    if (!m_windows.Form3)
        return;
    ZNQButton1->setEnabled(false);
    m_windows.Form3->show();
    m_windows.Form3->SlideOpen(); // the chooser enables the button again when it closes
}

void TForm1::ZNQButton3Click()
{
    if (LastOutputFile.isEmpty() || !QFileInfo(LastOutputFile).isFile())
        return;
    if (!m_windows.shell.showInFolder(LastOutputFile))
        showMessage(QStringLiteral("No file manager could be opened. The file is:\n") + LastOutputFile);
}

} // namespace fw::ui::main
