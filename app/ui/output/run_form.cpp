// The output window: creation, destination, format boxes and the settings file.
#include "ui/output/run_form.h"

#include "core/run/settings_file.h"
#include "platform/host_names.h"
#include "platform/window_region.h"
#include "ui/controls/artwork.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/output/run_host.h"
#include "ui/output/size_estimate_worker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace fw::ui::output {

namespace {
// The format boxes share this one spot, so the others must be hidden before one is shown.
constexpr QPoint kFormatBoxPlace{120, 450};
} // namespace

TRUN_FORM::TRUN_FORM(const RunFormContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("RUN_FORM"));
    setFixedSize(476, 640);
    setModal(true);
    setFont(controls::art::WindowFont());
    // Answers come on the worker's thread and are shown on this one.
    m_estimator = std::make_unique<SizeEstimateWorker>([this](std::uint64_t ticket, const Result<std::uint64_t>& bytes) {
        // The answer is copied into the posted call, so it does not depend on the worker's
        // reference staying valid. With this window as the context, Qt drops the call if the
        // window is destroyed first.
        QMetaObject::invokeMethod(this, [this, ticket, bytes] { ShowEstimate(ticket, bytes); }, Qt::QueuedConnection);
    });
    // Order matters: wireControls connects to the controls, so they must exist by then, and
    // FormCreate reads their first state.
    createControls();
    wireControls();
    FormCreate();
}

TRUN_FORM::~TRUN_FORM() = default;

void TRUN_FORM::wireControls()
{
    connect(Image1, &controls::PictureBox::mouseDown, this, [this] { Image1MouseDown(); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    // Both radio buttons of the destination repaint on any change of the pair, as a click does.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        // A change of the pair signals both buttons; the one turning off is ignored. Unlike
        // clicked, toggled also reports a setChecked made by code.
        if (on)
            RadioButton1Click();
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    // A line edit has no signal for a mouse press, so eventFilter watches for it.
    Edit1->installEventFilter(this);
    connect(openfolderbutton, &controls::TZNQButton::clicked, this, [this] { openfolderbuttonClick(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(jpeg_quality, &QSlider::valueChanged, this, [this] { jpeg_qualityChange(); });
    connect(webp_quality, &QSlider::valueChanged, this, [this] { webp_qualityChange(); });
    connect(webp_lossless, &QCheckBox::toggled, this, [this] { webp_losslessClick(); });
    connect(ico_c, &controls::PictureBox::mouseDown, this, [this] { ico_cMouseDown(); });
    connect(ZNQButton1, &controls::TZNQButton::clicked, this, [this] { ZNQButton1Click(); });
    connect(ZNQButton2, &controls::TZNQButton::clicked, this, [this] { ZNQButton2Click(); });

    connect(ZNQButton3, &controls::TZNQButton::clicked, this, [this] { ZNQButton3Click(); });
    connect(ZNQButton4, &controls::TZNQButton::clicked, this, [this] { ZNQButton4Click(); });
    connect(ZNQButton9, &controls::TZNQButton::clicked, this, [this] { ZNQButton9Click(); });
    connect(ZNQButton10, &controls::TZNQButton::clicked, this, [this] { ZNQButton10Click(); });
    connect(ZNQButton5, &controls::TZNQButton::clicked, this, [this] { ZNQButton5Click(); });
    connect(ZNQButton6, &controls::TZNQButton::clicked, this, [this] { ZNQButton6Click(); });
    connect(ZNQButton11, &controls::TZNQButton::clicked, this, [this] { ZNQButton11Click(); });
    connect(ZNQButton12, &controls::TZNQButton::clicked, this, [this] { ZNQButton12Click(); });
    connect(ZNQButton7, &controls::TZNQButton::clicked, this, [this] { ZNQButton7Click(); });
    connect(ZNQButton8, &controls::TZNQButton::clicked, this, [this] { ZNQButton8Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // activated reports a choice made by the user, not an index set by code.
    connect(ani_delay1, &QComboBox::activated, this, [this] { ani_delay1Select(); });
    ani_delay->installEventFilter(this);
    connect(ani_delay, &QLineEdit::textChanged, this, [this] { ani_delayChange(); });
    connect(ani_delay, &QLineEdit::inputRejected, this, [this] { ani_delayRejected(); });
    connect(CycleTimes, &QComboBox::activated, this, [this] { CycleTimesSelect(); });

    connect(fit_under, &QComboBox::activated, this, [this](int index) { fit_underSelect(index); });
    // lineEdit() is null unless the combo box is editable, so fit_under must be made editable
    // before this runs.
    connect(fit_under->lineEdit(), &QLineEdit::editingFinished, this, [this] { fit_underEdited(); });
    connect(EstimateTimer, &QTimer::timeout, this, [this] { StartEstimate(); });
    // Every choice that changes what is written asks for a new estimate.
    const auto estimate = [this] { RequestEstimate(); };
    // Connected after ComboBox1Change above. Qt calls slots in the order of connection, so the new
    // format's box is in place before the estimate is asked for.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, estimate);
    for (QComboBox* list : {ComboBox2, TIF_COMBOBOX1})
        connect(list, &QComboBox::currentIndexChanged, this, estimate);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             DitherColor, SmallerFile, bmp_bw, bmp_bw1, bmp_16, bmp_256, bmp_24, tga_bw, tga_256, tga_24, tga_comession,
             TIF_BW, TIF_256, TIF_24, ico_tc, ico_size_16, ico_size_32, ico_size_64, ico_16, ico_256, ico_32})
        connect(b, &QAbstractButton::toggled, this, estimate);
    // webp_quality needs no connection of its own here: webp_qualityChange copies its value to
    // this slider, whose change then asks for the estimate.
    connect(jpeg_quality, &QSlider::valueChanged, this, estimate);
}

void TRUN_FORM::FormCreate()
{
    // The window's size is fixed, so the rounded mask is set once and needs no update on resize.
    setMask(platform::roundRectRegion(1, 1, width(), height(), 9, 9));
    Generating = false;
    // The handlers are called directly because the state the buttons start with has sent no
    // signal.
    if (RadioButton1->isChecked())
        RadioButton1Click();
    else
        RadioButton2Click();
    ComboBox1Change();
}

void TRUN_FORM::showMessage(const QString& text)
{
    // A handler set in m_messageBox takes the text instead, and no modal box opens.
    if (m_messageBox) {
        m_messageBox(text);
        return;
    }
    // A child of this window, so the program's style sheet gives it the dark theme.
    QMessageBox box(QMessageBox::NoIcon, platform::kProductName, text, QMessageBox::Ok, this);
    box.exec();
}

void TRUN_FORM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Going on would read the settings again and overwrite the choices made since.
    if (event->spontaneous())
        return;
    // With the main window at (300, 200) this one opens at (460, 150).
    move(m_context.host.hostPosition() + QPoint(160, -50));
    // Before FormActivate, which shows the box of the format loaded here.
    FormShow();
    FormActivate();
}

void TRUN_FORM::hideEvent(QHideEvent* event)
{
    // A hidden preview has nothing to show; the next extraction starts it again. Nor is an
    // estimate wanted any more: the next showing asks again.
    Timer2->stop();
    EstimateTimer->stop();
    // Stopping the timer prevents the next estimate; this ends the one already asked for.
    m_estimator->cancel();
    m_estimateOpen = false;
    m_heldPictures.reset(); // a closed window runs nothing more
    QDialog::hideEvent(event);
}

void TRUN_FORM::closeEvent(QCloseEvent* event)
{
    // While pictures are being written, a close becomes a request to cancel and the window stays
    // open. The close has to be asked for again once Generating is false.
    if (Generating) {
        CancelRequested = true;
        // There may be no run object yet while Generating is set, so the window keeps the request
        // in its own flag too.
        if (m_run)
            m_run->CancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The base reject is not called, so whether the window closes is left to the button's handler.
void TRUN_FORM::reject()
{
    // Escape and the window manager's close act as the close button.
    ZNQButton2Click();
}

bool TRUN_FORM::eventFilter(QObject* watched, QEvent* event)
{
    // The press is not used up: it goes on to the base class, and the edit still places its
    // cursor.
    if (watched == Edit1 && event->type() == QEvent::MouseButtonPress)
        Edit1Click();
    // A true result swallows the key before the edit sees it.
    if (watched == ani_delay && event->type() == QEvent::KeyPress)
        return ani_delayKeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// Loads the remembered settings into the controls at each showing, replacing what they held. Qt
// setters send no signal when the value is unchanged, so handlers that must run in any case are
// called by hand.
void TRUN_FORM::FormShow()
{
    const Result<run::SetupValues> read = run::LoadSetupIni(run::SetupIniPath());
    // The defaults stand in; said once, as a failure to write them is.
    if (!read && !m_settingsErrorShown) {
        // WriteSettings shares this flag, so one failed read also silences a later failed write.
        m_settingsErrorShown = true;
        showMessage(QStringLiteral("The remembered destination and format could not be read:\n")
                    + QString::fromStdString(read.error()));
    }
    const run::SetupValues values = read ? *read : run::SetupValues{};
    Edit1->setText(QString::fromStdString(values.OutputDir));
    if (values.toFolder) {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    } else {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    }
    ComboBox2->setCurrentIndex(values.GifQuality);
    DitherColor->setChecked(values.DitherColor);
    SmallerFile->setChecked(values.OptimizeFrames);
    ForwardAndBack->setChecked(values.ForwardAndBack);
    // An index that stays the same sends no signal, so the handler is called here; a different one
    // reaches it through the connection. Either way it runs once.
    if (ComboBox1->currentIndex() == values.OutputFormat)
        ComboBox1Change();
    else
        ComboBox1->setCurrentIndex(values.OutputFormat);
    // The file holds 0 for no limit, as WriteSettings stores it; inside the window that is an
    // empty optional.
    m_sizeLimit = values.SizeLimit > 0 ? std::optional(values.SizeLimit) : std::nullopt;
    ShowSizeLimit();
    // The setters above may have asked already, but if no value changed none did. This makes sure
    // that each showing asks.
    RequestEstimate();
}

void TRUN_FORM::FormActivate()
{
    // Writes the caption even if the slider never moved, and brings the WebP slider to the same
    // value.
    jpeg_qualityChange();
    // Clears the progress an earlier run may have left.
    Gauge1->setValue(0);
    Label4->setText(QStringLiteral("Current Progress :"));
    for (QGroupBox* b : formatBoxes())
        b->hide();
    if (QGroupBox* b = boxOfFormat(chosenFormat())) {
        b->move(kFormatBoxPlace);
        b->show();
    }
}

void TRUN_FORM::Image1MouseDown()
{
    // A frameless window has no title bar, so a press on this picture starts the move in its
    // place.
    platform::startCaptionDrag(windowHandle());
}

namespace {
// The unselected destination is greyed; the selected one keeps the theme's text colour.
void markSelected(QRadioButton* selected, QRadioButton* other)
{
    selected->setProperty("muted", false);
    // An empty sheet removes the grey set when this button was the unselected one, and the
    // inherited style applies again.
    selected->setStyleSheet(QString());
    other->setProperty("muted", true);
    other->setStyleSheet(QStringLiteral("color: rgb(158, 158, 158);"));
    // A sheet of its own makes a widget resolve its font afresh; keep the window's.
    for (QRadioButton* b : {selected, other})
        b->setFont(controls::art::WindowFont());
}
} // namespace

void TRUN_FORM::RadioButton1Click()
{
    // Callers need not know which button is selected; a call for the other one changes nothing.
    if (!RadioButton1->isChecked())
        return;
    markSelected(RadioButton1, RadioButton2);
    // The folder's text stays in the disabled edit, so WriteSettings still saves it and choosing
    // the folder again brings it back.
    Edit1->setEnabled(false);
    openfolderbutton->setEnabled(false);
}

void TRUN_FORM::RadioButton2Click()
{
    if (!RadioButton2->isChecked())
        return;
    markSelected(RadioButton2, RadioButton1);
    Edit1->setEnabled(true);
    // Focus only while the window is up: FormCreate applies the state without moving it.
    if (isVisible())
        Edit1->setFocus();
    openfolderbutton->setEnabled(true);
}

void TRUN_FORM::Edit1Click()
{
    if (!RadioButton2->isChecked())
        return;
    RadioButton2Click();
    QPainter p(&openfolderbutton->PictureCanvas());
    // Source mode replaces the pixels together with their alpha. Blending would let the old icon
    // show through the transparent parts of the new one.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Takes the top left 20 by 20 pixels of the other button's picture.
    p.drawImage(QPoint(0, 0), MAIN_BUTTON5->picture().copy(0, 0, 20, 20));
    // Ended by hand, so the canvas is no longer being painted on when the button draws from it.
    p.end();
    openfolderbutton->Paint();
}

void TRUN_FORM::openfolderbuttonClick()
{
    const QString start = QStringLiteral("/");
    std::optional<QString> chosen;
    // A handler set in m_folderDialog replaces the system dialog, and an empty optional from it
    // means no choice.
    if (m_folderDialog)
        chosen = m_folderDialog(start);
    else {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse for Folder"), start,
                                                                 QFileDialog::ShowDirsOnly);
        // A cancelled dialog gives an empty string, so chosen stays empty and the edit keeps its
        // text.
        if (!folder.isEmpty())
            chosen = folder;
    }
    if (chosen)
        Edit1->setText(*chosen);
}

std::optional<run::OutputFormat> TRUN_FORM::chosenFormat() const
{
    // The result can be empty; boxOfFormat and ComboBox1Change then show no box and disable
    // ForwardAndBack.
    return run::OutputFormatFromIndex(ComboBox1->currentIndex());
}

gif::CycleChoice TRUN_FORM::chosenCycle() const
{
    // The clamp keeps the cast within 0 to 3: with nothing selected the index is -1, which becomes
    // 0.
    return static_cast<gif::CycleChoice>(std::clamp(CycleTimes->currentIndex(), 0, 3));
}

// Returns null for no format and for one without a box, so callers must test the result.
QGroupBox* TRUN_FORM::boxOfFormat(std::optional<run::OutputFormat> format) const
{
    if (!format)
        return nullptr;
    switch (*format) {
    case run::OutputFormat::AnimatedGif: return gif_setup;
    case run::OutputFormat::Jpeg: return jpeg_setup;
    case run::OutputFormat::Bmp: return bmp_setup;
    case run::OutputFormat::Tga: return tga_setup;
    case run::OutputFormat::Tiff: return TIF_SETUP;
    case run::OutputFormat::Ico: return ICO_SETUP;
    case run::OutputFormat::AnimatedWebp: return webp_setup;
    case run::OutputFormat::Png: return png_setup;
    default: return nullptr;
    }
}

std::array<QGroupBox*, 8> TRUN_FORM::formatBoxes() const
{
    // A box missing from this list would stay visible after another format is chosen, since
    // callers hide the boxes through it.
    return {gif_setup, jpeg_setup, bmp_setup, tga_setup, TIF_SETUP, ICO_SETUP, webp_setup, png_setup};
}

void TRUN_FORM::ComboBox1Change()
{
    for (QGroupBox* b : formatBoxes())
        b->hide();
    for (QLabel* l : {Label13, Label15, Label16})
        l->hide();
    const std::optional<run::OutputFormat> format = chosenFormat();
    // A still picture has no order to go back in.
    ForwardAndBack->setEnabled(format && run::IsAnimated(*format));
    if (QGroupBox* b = boxOfFormat(format)) {
        b->move(kFormatBoxPlace);
        b->show();
    }
    // An empty format compares unequal, so these labels stay hidden.
    if (format == run::OutputFormat::AnimatedGif) {
        Label13->show();
        Label15->show();
        Label16->show();
    }
}

void TRUN_FORM::jpeg_qualityChange()
{
    Label8->setText(QStringLiteral("Quality : ") + QString::number(jpeg_quality->value()));
    Label8->adjustSize();
    // The two sliders follow each other. Moving this one to 80 sets the other to 80; its handler
    // finds them equal and only writes its caption, so the exchange stops there.
    if (webp_quality->value() != jpeg_quality->value())
        webp_quality->setValue(jpeg_quality->value());
}

void TRUN_FORM::webp_qualityChange()
{
    if (jpeg_quality->value() != webp_quality->value())
        jpeg_quality->setValue(webp_quality->value());
    webp_caption->setText(QStringLiteral("Quality : ") + QString::number(webp_quality->value()));
    webp_caption->adjustSize();
}

void TRUN_FORM::webp_losslessClick()
{
    // Lossless has no quality to choose.
    webp_quality->setEnabled(!webp_lossless->isChecked());
}

void TRUN_FORM::ico_cMouseDown()
{
    // A press does nothing unless ico_tc is checked.
    if (!ico_tc->isChecked())
        return;
    std::optional<QColor> picked;
    if (m_colorDialog)
        picked = m_colorDialog(m_lastPickedColor);
    else {
        const QColor c = QColorDialog::getColor(m_lastPickedColor, this);
        // A cancelled colour dialog gives an invalid colour, which must not replace the last one.
        if (c.isValid())
            picked = c;
    }
    if (!picked)
        return;
    // Kept so that the next dialog opens on this colour.
    m_lastPickedColor = *picked;
    ico_c->canvas().fill(*picked);
    // Filling the canvas changes only its pixels; the control has to be told to repaint.
    ico_c->update();
}

void TRUN_FORM::WriteSettings()
{
    // The values are given by position, so they must keep the order of the fields in SetupValues.
    // Several are bool, and two of those swapped would still compile and be saved under each
    // other's names.
    const run::SetupValues values{Edit1->text().toStdString(), RadioButton2->isChecked(), ComboBox1->currentIndex(),
                                  SmallerFile->isChecked(),     ForwardAndBack->isChecked(), m_sizeLimit.value_or(0),
                                  ComboBox2->currentIndex(),    DitherColor->isChecked()};
    const Status written = run::WriteSetupIni(run::SetupIniPath(), values);
    // Said once: the run itself does not depend on it, and a message after every run would nag.
    if (!written && !m_settingsErrorShown) {
        m_settingsErrorShown = true;
        showMessage(QStringLiteral("The destination and format could not be remembered:\n")
                    + QString::fromStdString(written.error()));
    }
}

} // namespace fw::ui::output
