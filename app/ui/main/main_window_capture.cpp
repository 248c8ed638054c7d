// The capture of the shown frame to a picture file.
#include "ui/main/main_window.h"

#include "core/pixel/crop.h"
#include "core/pixel/image_effects.h"
#include "core/pixel/output_resampler.h"
#include "core/run/generation_run.h"
#include "ui/main/program.h"
#include "ui/controls/question_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>

namespace fw::ui::main {

namespace {
struct SaveType {
    const char* caption;
    const char* extension;
};
// The form's list without the types no still writer writes (OS/2 bitmap, the portable
// pixmaps, JPEG 2000, multipage PCX): a name of those would fail only after the user chose it.
// After it, added: a PNG in true colour rather than the palette the PNG writer makes.
constexpr SaveType kSaveTypes[] = {
    {"JPEG Bitmap (JPG)", "jpg"},         {"CompuServe Bitmap (GIF)", "gif"},
    {"TIFF Bitmap (TIF)", "tif"},         {"PaintBrush (PCX)", "pcx"},
    {"Portable Network Graphics (PNG)", "png"}, {"Windows Bitmap (BMP)", "bmp"},
    {"Targa Bitmap (TGA)", "tga"},
    {"Portable Network Graphics 24-bit (PNG)", "png"},
};
constexpr int kFormTypes = 7;

QString filterOf(const SaveType& t)
{
    return QStringLiteral("%1 (*.%2)").arg(QLatin1String(t.caption), QLatin1String(t.extension));
}
} // namespace

QStringList TForm1::SaveDialogFilters()
{
    QStringList filters;
    for (int i = 0; i < kFormTypes; ++i)
        filters << filterOf(kSaveTypes[i]);
    return filters;
}

QStringList TForm1::SaveDialogTypes()
{
    QStringList filters;
    for (const SaveType& t : kSaveTypes)
        filters << filterOf(t);
    return filters;
}

QString TForm1::WithTypeExtension(const QString& fileName, int filterIndex)
{
    if (fileName.isEmpty() || filterIndex < 0 || filterIndex >= static_cast<int>(std::size(kSaveTypes)))
        return fileName;
    if (QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QLatin1Char('.') + QLatin1String(kSaveTypes[filterIndex].extension);
}

std::optional<CaptureTarget> TForm1::runSaveDialog()
{
    if (m_saveDialog)
        return m_saveDialog();
    // No parent: the dialog keeps the desktop's look rather than this window's dark sheet.
    QFileDialog dialog(nullptr, QStringLiteral("Save"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = SaveDialogTypes();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.at(kInitialSaveFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const auto type = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return CaptureTarget(WithTypeExtension(dialog.selectedFiles().constFirst(), type), type);
}

void TForm1::CAP_BUTTONClick()
{
    if (!FAVProbe)
        return;
    BusyScope busy(*this);
    Dib decoded; // Image5: the holder of the decoded picture
    FAVProbe->SetOutputBits(32);
    if (!FAVProbe->PictureToBitmap(decoded)) {
        showMessage(QStringLiteral("***ReadFrame failed: ") + QString::fromStdString(FAVProbe->LastError()));
        return;
    }
    Dib picture;
    if (Status converted = pixel::CropTo24Bits(decoded, Crop, picture); !converted) {
        showMessage(QString::fromStdString(converted.error()));
        return;
    }
    decoded.clear();
    WorkingImage.assign(std::move(picture));
    // Always scaled, also to the frame's own size, so every capture is filtered alike.
    const pixel::ResizeFilter filter = ChosenFilter();
    if (Status scaled = pixel::ResampleToOutput(WorkingImage.picture(), pic_width->value(), pic_height->value(), filter);
        !scaled) {
        showMessage(QString::fromStdString(scaled.error()));
        return;
    }
    if (!pump())
        return;
    // A capture that lacks its effect is not what was asked for: nothing is saved.
    if (Status effected = pixel::ApplyEffect(WorkingImage.picture(), ChosenEffect(), Noise);
        !effected) {
        showMessage(QString::fromStdString(effected.error()));
        return;
    }

    const std::optional<CaptureTarget> chosen = runSaveDialog();
    if (!pump() || !chosen)
        return;
    const QString fileName = chosen->fileName;
    if (!fileName.isEmpty() && QFileInfo::exists(fileName) && m_windows.sure_Form) {
        m_windows.sure_Form->AskAboutFile(this, 0, QFileInfo(fileName).fileName(),
                                          QStringLiteral("\r") + QString::fromLatin1(run::kOverwriteQuestionTail));
        // Only Ok overwrites: the close box leaves the file alone as Cancel does.
        if (m_closing || m_windows.ask.AskCancelled || !m_windows.ask.AskResult)
            return;
    }
    if (!fileName.isEmpty()) {
        // The 24-bit type asks for true colour for this picture only: the plain PNG type goes on
        // writing with what is in force.
        stills::WriterParams& params = WorkingImage.params();
        const bool trueColorBefore = params.pngTrueColor;
        if (chosen->type == kTrueColorPngType)
            params.pngTrueColor = true;
        const Status saved = WorkingImage.save(QFile::encodeName(fileName).toStdString());
        params.pngTrueColor = trueColorBefore;
        if (!saved)
            showMessage(QString::fromStdString(saved.error()));
    }
    pump();
}

} // namespace fw::ui::main
