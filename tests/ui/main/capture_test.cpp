// The preview rendering, the capture of a frame to a file, the size edits' proportion while
// typing, and the look of the program's message boxes.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/fresh_settings.h"
#include "support/recording_shell.h"
#include "support/refused_allocation.h"
#include "support/user_input.h"
#include "support/png_header.h"

#include "core/pixel/depth_convert.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "ui/controls/question_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using fw::ui::main::TForm1;

namespace {

// One overwrite question as it stood while open: its kind, its text and the tool tip carrying the
// full name.
struct Asked {
    int kind = -1;
    QString message;
    QString hint;
};

struct Program {
    // Ok sets the result and Cancel the cancelled flag. CloseBox sets neither, so the program has
    // to treat a question without any answer as a refusal.
    enum class Answer { Ok, Cancel, CloseBox };
    Program()
    {
        windows.CreateWindows().reset();
        form().setMessageBox([this](const QString& text) { messages.append(text); });
        windows.sure_Form->setModalRunner([this](fw::ui::controls::Tsure_Form& d) {
            // The runner takes the place of the modal display, so activation is called by hand. It
            // must come before the recording, which reads the label's tool tip.
            d.FormActivate();
            asked.push_back({d.handOver().AskKind, d.handOver().AskMessage, d.Label1->toolTip()});
            d.handOver().AskResult = answer == Answer::Ok;
            d.handOver().AskCancelled = answer == Answer::Cancel;
        });
    }
    TForm1& form() { return *windows.Form1; }
    void load(const std::filesystem::path& file) { form().LoadVideo(QString::fromStdString(file.string())); }
    void captureTo(const QString& name)
    {
        // The name is captured by value because the function stays installed after this call. A
        // test that wants the real dialog afterwards has to remove it.
        form().setSaveDialog([name] { return std::optional<QString>(name); });
        form().CAP_BUTTONClick();
    }

    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
    std::vector<Asked> asked;
    Answer answer = Answer::Ok;
};

std::filesystem::path makeVideo(const fw::fixtures::TempDir& dir, int width, int height)
{
    fw::fixtures::VideoPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frames = 25;
    plan.container = fw::fixtures::Container::Avi;
    return fw::testsupport::WriteFixtureVideo(dir / "clip.avi", plan);
}

QString pathIn(const fw::fixtures::TempDir& dir, const std::string& name)
{
    return QString::fromStdString((dir / name).string());
}

// The decoder's current picture at 24 bits, as an image.
QImage currentFrame(TForm1& f)
{
    // If the decoder has no picture or the conversion fails, the result is a null image, which no
    // written capture can equal.
    fw::Dib picture, rgb;
    if (!f.decoder()->PictureToBitmap(picture) || !fw::pixel::To24Bits(picture, rgb))
        return {};
    return fw::ui::controls::ImageFromDib(rgb);
}

// The weights add up to 1, so the result runs from 0 for black to 255 for white.
double luminance(QRgb c)
{
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

} // namespace

class CaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void renderFitsOnBlack();
    void renderOfEmptyBitmapLeavesDisplay();
    void captureBeforeAnyFrame();
    void captureScalesAndApplies_data();
    void captureScalesAndApplies();
    void captureWhoseEffectFailsIsToldAndNotSaved();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void longNameIsCutWithHint();
    void saveTypes();
    void captureTrueColourPng();
    void typedSizeStays();
    void messageBoxIsReadable();
};

void CaptureTest::renderFitsOnBlack()
{
    Program p;
    TForm1& f = p.form();
    QImage canvas(478, 321, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    fw::Dib source(640, 480, 32);
    source.fill(200);
    // The source is scaled in place, which is why its size is checked afterwards. Height is the
    // limit: 321 * 640 / 480 = 428 columns, and (478 - 428) / 2 = 25 are left on each side, so the
    // picture covers columns 25 to 452.
    f.RenderPreview(canvas, source);
    // 428 x 321 at left 25, black bars of 25 pixels left and right.
    QCOMPARE(source.width(), 428);
    QCOMPARE(source.height(), 321);
    for (int y : {0, 160, 320}) {
        QCOMPARE(canvas.pixel(0, y), qRgb(0, 0, 0));
        QCOMPARE(canvas.pixel(24, y), qRgb(0, 0, 0));
        QCOMPARE(canvas.pixel(25, y), qRgb(200, 200, 200));
        QCOMPARE(canvas.pixel(452, y), qRgb(200, 200, 200));
        QCOMPARE(canvas.pixel(453, y), qRgb(0, 0, 0));
        QCOMPARE(canvas.pixel(477, y), qRgb(0, 0, 0));
    }
}

void CaptureTest::renderOfEmptyBitmapLeavesDisplay()
{
    Program p;
    QImage canvas(478, 321, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    fw::Dib empty;
    p.form().RenderPreview(canvas, empty);
    // White is a colour the renderer would not leave at the edge, where it draws black bars, so
    // white here shows that the canvas was not touched.
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(canvas.pixel(240, 160), qRgb(255, 255, 255));
}

void CaptureTest::captureBeforeAnyFrame()
{
    Program p;
    fw::fixtures::TempDir dir;
    bool dialogShown = false;
    // Returns no name, as a cancelled dialog would. The capture should fail before it gets here,
    // since there is no frame to save.
    p.form().setSaveDialog([&] {
        dialogShown = true;
        return std::optional<QString>();
    });
    p.form().CAP_BUTTONClick();
    QCOMPARE(p.messages.size(), 1);
    QCOMPARE(p.messages.first(),
             QStringLiteral("***ReadFrame failed: ") + QString::fromStdString(p.form().decoder()->LastError()));
    // Guards the comparison above, which would also hold if the decoder had given no reason at
    // all.
    QVERIFY(p.messages.first().size() > QStringLiteral("***ReadFrame failed: ").size());
    QVERIFY(!dialogShown);
}

void CaptureTest::captureScalesAndApplies_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Smooth at the frame size is still filtered") << 0 << "None" << "smooth.bmp" << QSize(64, 48);
    QTest::newRow("Sawtooth at the frame size is the frame") << 2 << "None" << "sawtooth.bmp" << QSize(64, 48);
    QTest::newRow("Sawtooth with Invert") << 2 << "Invert" << "invert.bmp" << QSize(64, 48);
    // A JPEG does not keep exact pixels, so for this row only the size of the written file is
    // checked.
    QTest::newRow("Sharpen to the output size") << 1 << "None" << "half.jpg" << QSize(32, 24);
}

void CaptureTest::captureScalesAndApplies()
{
    QFETCH(int, filter);
    QFETCH(QString, effect);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    Program p;
    TForm1& f = p.form();
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 64, 48));
    f.ComboBox1->setCurrentIndex(filter);
    f.Label11->setText(effect);
    // Frees the two sizes from each other. Otherwise setting one would change the other to fit the
    // video's proportion.
    f.CheckBox5->click(); // free sizes
    f.pic_width->setValue(size.width());
    f.pic_height->setValue(size.height());
    const QImage frame = currentFrame(f);
    const QString file = pathIn(dir, name.toStdString());
    p.captureTo(file);
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('\n'))));

    QImage written(file);
    QVERIFY(!written.isNull());
    QCOMPARE(written.size(), size);
    // Files load in whatever format they were stored in. Both images are brought to the same
    // format so that the comparison is about pixels.
    written = written.convertToFormat(QImage::Format_RGB32);
    if (filter == 0) {
        QVERIFY(written != frame);
        // The hard edge under the black block row comes out softened.
        QCOMPARE(frame.pixel(30, 11), qRgb(0, 0, 0));
        QVERIFY(qGreen(written.pixel(30, 11)) > 4);
    } else if (filter == 2) {
        // Sawtooth at the frame's own size changes nothing, so the file has to match the decoded
        // frame exactly, or its inverse when Invert is chosen.
        QImage expected = frame;
        if (effect == QStringLiteral("Invert"))
            expected.invertPixels();
        QCOMPARE(written, expected);
    }
}

void CaptureTest::captureWhoseEffectFailsIsToldAndNotSaved()
{
    Program p;
    TForm1& f = p.form();
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 64, 48));
    f.Label11->setText(QStringLiteral("Black/White"));
    f.CheckBox5->click(); // free sizes
    // The size must be large enough to reach the refused limit of 100000. At one byte a pixel 640
    // x 480 is 307200, while the video's own 64 x 48 would be only 3072.
    f.pic_width->setValue(640);
    f.pic_height->setValue(480);
    const QString file = pathIn(dir, "shot.bmp");
    bool dialogShown = false;
    f.setSaveDialog([&] {
        dialogShown = true;
        return std::optional<QString>(file);
    });
    // The memory runs out after the frame was scaled, in the effect's palette conversion: armed
    // at the first pass over pending events after the click, which the capture makes between
    // the two.
    QObject::connect(f.CAP_BUTTON, &fw::ui::controls::TZNQButton::mouseUp, &f, [] {
        QTimer::singleShot(0, [] { fw::testsupport::RefuseNextAllocationOver(100000); });
    });
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::testsupport::ClickAt(f.CAP_BUTTON);
    fw::testsupport::StopRefusingAllocations();

    QVERIFY(fw::testsupport::AllocationRefused());
    // Saved without its effect the capture would not be what was asked for: told, not saved.
    QCOMPARE(p.messages, QStringList{QStringLiteral(
                             "The Black/White effect could not be applied: Failed to allocate memory for GIF DIB")});
    // The effect is applied before a name is asked for, so a failure must leave the user without a
    // dialog and the folder without a file.
    QVERIFY(!dialogShown);
    QVERIFY(!QFileInfo::exists(file));
}

void CaptureTest::overwriteQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("overwritten");
    QTest::newRow("Ok overwrites") << int(Program::Answer::Ok) << true;
    QTest::newRow("Cancel keeps the file") << int(Program::Answer::Cancel) << false;
    QTest::newRow("the close box keeps the file") << int(Program::Answer::CloseBox) << false;
}

void CaptureTest::overwriteQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, overwritten);
    Program p;
    p.answer = static_cast<Program::Answer>(answer);
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 64, 48));
    const QString file = pathIn(dir, "shot.png");
    {
        // The scope closes the old file before the capture, so its content is on disk and nothing
        // holds it open.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    p.form().move(100, 40);
    p.captureTo(file);
    QCOMPARE(p.asked.size(), std::size_t{1});
    QCOMPARE(p.asked[0].kind, 0);
    QCOMPARE(p.asked[0].message, QStringLiteral("shot.png\ralready exist,overwrite currently file?"));
    // Centred over the main window.
    const QWidget& dialog = *p.windows.sure_Form;
    // Each half is a whole-number division: 402 + 100 - 190 = 312 across and 273 + 40 - 109 = 204
    // down.
    QCOMPARE(dialog.pos(), QPoint(805 / 2 + 100 - 380 / 2, 546 / 2 + 40 - 218 / 2));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Anything other than the old text counts as overwritten, so the two refusing rows also show
    // that the file was not emptied.
    QCOMPARE(written.readAll() != QByteArray("old"), overwritten);
    QVERIFY(p.messages.isEmpty());
}

void CaptureTest::longNameIsCutWithHint()
{
    Program p;
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 64, 48));
    // 41 letters and the extension make 45 characters. The question shows the first 40 and three
    // dots, which loses the extension, so the tool tip has to carry the whole name.
    const QString name = QString(41, QLatin1Char('n')) + QStringLiteral(".bmp");
    QCOMPARE(name.size(), 45);
    const QString file = pathIn(dir, name.toStdString());
    // The file only has to exist for the question to be asked. The temporary closes it at the end
    // of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    p.captureTo(file);
    QCOMPARE(p.asked.size(), std::size_t{1});
    QCOMPARE(p.asked[0].message, name.left(40) + QStringLiteral("...\ralready exist,overwrite currently file?"));
    QCOMPARE(p.asked[0].hint, name);
    QVERIFY(p.windows.sure_Form->Label1->toolTip().isEmpty()); // only while the question is open
}

void CaptureTest::saveTypes()
{
    const QStringList filters = TForm1::SaveDialogFilters();
    QCOMPARE(filters.size(), 7);
    QCOMPARE(filters.at(TForm1::kInitialSaveFilter), QStringLiteral("TIFF Bitmap (TIF) (*.tif)"));
    QCOMPARE(filters.first(), QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"));
    QCOMPARE(TForm1::WithTypeExtension(QStringLiteral("/tmp/shot"), TForm1::kInitialSaveFilter),
             QStringLiteral("/tmp/shot.tif"));
    // Only a dot in the file's own name counts as an extension; the one in the folder a.b does
    // not, so .jpg is still added.
    QCOMPARE(TForm1::WithTypeExtension(QStringLiteral("/tmp/a.b/shot"), 0), QStringLiteral("/tmp/a.b/shot.jpg"));
    // An extension that was typed wins over the chosen type, so the name stays .png although type
    // 0 is JPEG.
    QCOMPARE(TForm1::WithTypeExtension(QStringLiteral("/tmp/shot.png"), 0), QStringLiteral("/tmp/shot.png"));
}

// The 24-bit type chosen in the real save dialog with the keyboard, a name typed without its
// extension: the file is RGB with the pixels of a BMP capture, and the type asks it for that
// picture only.
void CaptureTest::captureTrueColourPng()
{
    // The dialog offers one type more than SaveDialogFilters lists, the 24-bit PNG.
    QCOMPARE(TForm1::SaveDialogTypes().size(), 8);
    QCOMPARE(TForm1::SaveDialogTypes().at(TForm1::kTrueColorPngType),
             QStringLiteral("Portable Network Graphics 24-bit (PNG) (*.png)"));
    Program p;
    TForm1& f = p.form();
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 64, 48));
    const QString bmp = pathIn(dir, "shot.bmp");
    p.captureTo(bmp);

    // Removes the function captureTo installed, so that the capture opens the real dialog.
    f.setSaveDialog({});
    bool answered = false;
    // Refers to itself so that it can try again later, and to the locals around it. They stay
    // alive because CAP_BUTTONClick does not return until the dialog has closed.
    std::function<void()> answer = [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        // The capture may not have opened its dialog at the first call, so this looks again every
        // 20 milliseconds.
        if (!dialog) {
            QTimer::singleShot(20, answer);
            return;
        }
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (types && name) {
            types->setFocus();
            // End selects the last type in the list. The header check below shows whether that was
            // the 24-bit one.
            QTest::keyClick(types, Qt::Key_End);
            // In the capture's folder (where a user would have gone first), a name that nothing
            // there completes, typed without its extension.
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, QStringLiteral("zz24"));
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        }
        // Return normally closes the dialog. If it is still open, rejecting it lets the capture
        // return, and the checks below fail instead of the test hanging.
        if (dialog->isVisible())
            dialog->reject();
    };
    // Queued before the click, because the click blocks in the dialog's own event loop, where this
    // then runs.
    QTimer::singleShot(0, answer);
    f.CAP_BUTTONClick();
    QVERIFY(answered);
    QVERIFY2(p.messages.isEmpty(), qPrintable(p.messages.join(QLatin1Char('\n'))));
    const QString png = pathIn(dir, "zz24.png");
    const fw::testsupport::PngHeader header = fw::testsupport::ReadPngHeader(std::filesystem::path(png.toStdString()));
    QVERIFY(header.ok);
    // In a PNG header colour type 2 means RGB pixels and 3, expected of the plain type below, a
    // palette.
    QCOMPARE(header.colorType, 2);
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), QImage(bmp).convertToFormat(QImage::Format_RGB32));

    // The plain PNG type writes the palette again.
    const QString plain = pathIn(dir, "plain.png");
    p.captureTo(plain);
    QCOMPARE(fw::testsupport::ReadPngHeader(std::filesystem::path(plain.toStdString())).colorType, 3);
}

void CaptureTest::typedSizeStays()
{
    Program p;
    TForm1& f = p.form();
    fw::fixtures::TempDir dir;
    p.load(makeVideo(dir, 128, 72)); // 16:9
    f.show();
    QVERIFY(f.ConstrainActive);
    f.pic_width->setFocus();
    f.pic_width->selectAll();
    // The value changes with the digits as they arrive, 3, 32, 320. The height has to follow
    // without its own change writing back into the field being typed in: 320 * 72 / 128 = 180.
    QTest::keyClicks(f.pic_width, QStringLiteral("320"));
    QCOMPARE(f.pic_width->value(), 320);
    QCOMPARE(f.pic_height->value(), 180);

    f.pic_height->setFocus();
    f.pic_height->selectAll();
    QTest::keyClicks(f.pic_height, QStringLiteral("90"));
    QCOMPARE(f.pic_height->value(), 90);
    // The same rule from the other side: 90 * 128 / 72 = 160.
    QCOMPARE(f.pic_width->value(), 160);
}

void CaptureTest::messageBoxIsReadable()
{
    Program p;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Corvalith Framewick Converter"),
                    QStringLiteral("Please input video file."), QMessageBox::Ok, &p.form());
    box.show();
    const QImage shot = box.grab().toImage();
    // A pixel near the corner lies outside the text and gives the box's background.
    const double background = luminance(shot.pixel(2, 2));
    // The brightest pixel is used because softened letter edges would pull an average down. If the
    // label is not found it stays 0, and the contrast check below fails.
    double brightest = 0;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("Please input video file."))
            continue;
        const QImage text = label->grab().toImage();
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                brightest = std::max(brightest, luminance(text.pixel(x, y)));
    }
    QVERIFY2(background < 60, qPrintable(QString::number(background)));
    QVERIFY2(brightest - background > 150, qPrintable(QString::number(brightest - background)));
    QCOMPARE(box.text(), QStringLiteral("Please input video file."));
}

QTEST_MAIN(CaptureTest)
#include "capture_test.moc"
