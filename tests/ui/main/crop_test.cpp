// The crop of the main window: dragged on the preview with the pointer or typed, it sets the
// output size with "Original Size", reaches the capture and the strip, and goes with its video.
#include "support/fresh_settings.h"
#include "support/quiet_offscreen.h"
#include "support/recording_shell.h"
#include "support/run_form_handover.h"
#include "support/user_input.h"
#include "support/window_fixture_video.h"

#include "core/pixel/fit_rect.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/question_dialog.h"
#include "ui/controls/znq_button.h"
#include "ui/main/crop_overlay.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using fw::fixtures::Corner;
using fw::pixel::CropRect;
using fw::ui::main::TForm1;

namespace {

struct Program {
    Program()
    {
        windows.CreateWindows().reset();
        form().show();
        form().setMessageBox([this](const QString& text) { messages.append(text); });
    }
    TForm1& form() { return *windows.Form1; }
    void load(const std::filesystem::path& file) { form().LoadVideo(QString::fromStdString(file.string())); }

    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    QStringList messages;
};

// Lossless, each corner in its own colour; the marks are a quarter of the shorter side.
std::filesystem::path cornersVideo(const fw::fixtures::TempDir& dir, const std::string& name, int width, int height)
{
    fw::fixtures::VideoPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frames = 25;
    plan.cornerMarks = true;
    return fw::testsupport::WriteFixtureVideo(dir / name, plan);
}

// A picture point (x, y) on the preview, in the main window's pixels.
QPoint onPreview(TForm1& f, double x, double y)
{
    const fw::pixel::Rect area = fw::pixel::FitRect({0, 0, f.VideoWidth, f.VideoHeight},
                                                    {0, 0, f.display->width(), f.display->height()});
    const QPoint local(area.left + static_cast<int>(std::lround(x * area.width() / f.VideoWidth)),
                       area.top + static_cast<int>(std::lround(y * area.height() / f.VideoHeight)));
    return fw::testsupport::PlaceOf(f.display, local);
}

// Pressed at one point, moved in steps as a hand does, released at the other.
void dragOnWindow(TForm1& f, QPoint from, QPoint to)
{
    fw::testsupport::PressAt(&f, from);
    for (int step = 1; step <= 4; ++step)
        fw::testsupport::MoveTo(&f, from + (to - from) * step / 4);
    fw::testsupport::ReleaseAt(&f, to);
}

QString cropText(const std::optional<CropRect>& crop)
{
    return crop ? QString::fromStdString(fw::pixel::CropText(*crop)) : QStringLiteral("none");
}

void typeCrop(TForm1& f, const QString& text)
{
    fw::testsupport::ClickAt(f.crop_edit);
    QTest::keyClick(f.crop_edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.crop_edit, Qt::Key_Backspace);
    QTest::keyClicks(f.crop_edit, text);
    QTest::keyClick(f.crop_edit, Qt::Key_Return);
}

} // namespace

class CropTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void dragOnThePreview();
    void typedAndCleared();
    void proportionFollowsTheCrop();
    void anotherVideoClearsIt();
};

// Dragged from inside the bottom-right mark to past the preview's corner: the crop is that
// mark, kept inside the picture; the size edits take its size; the drag plays nothing; the
// capture, the thumbnails and the run's settings all have it.
void CropTest::dragOnThePreview()
{
    Program p;
    TForm1& f = p.form();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::fixtures::TempDir dir;
    p.load(cornersVideo(dir, "corners.mkv", 160, 96));
    QCOMPARE(f.pic_width->value(), 160);
    const bool stopped = f.PlaybackStopped;

    dragOnWindow(f, onPreview(f, 136, 72), fw::testsupport::PlaceOf(f.display) + QPoint(300, 200));
    QCOMPARE(cropText(f.Crop), QStringLiteral("24x24+136+72"));
    QCOMPARE(f.crop_edit->text(), QStringLiteral("24x24+136+72"));
    QCOMPARE(f.ComboBox2->currentIndex(), 0);
    QCOMPARE(f.pic_width->value(), 24);
    QCOMPARE(f.pic_height->value(), 24);
    QCOMPARE(f.CheckBox5->text(), QStringLiteral("  Constrain Proportion  1 : 1"));
    QCOMPARE(f.PlaybackStopped, stopped);
    QVERIFY(f.crop_overlay->kept().has_value());
    QVERIFY(p.messages.isEmpty());

    // The marked part on the preview: the picture's bottom-right corner, the rest dimmed.
    QTRY_VERIFY(!f.display->grab().isNull());
    const QImage shown = f.display->grab().toImage();
    const QRect kept = *f.crop_overlay->kept();
    const QRgb inside = shown.pixel(kept.center());
    QVERIFY2(qRed(inside) > 200 && qGreen(inside) > 200 && qBlue(inside) < 60, "the kept mark shows undimmed");
    const QRgb dimmed = shown.pixel(onPreview(f, 12, 12) - fw::testsupport::PlaceOf(f.display, QPoint(0, 0)));
    QVERIFY2(qRed(dimmed) < 150 && qRed(dimmed) > 40, "the top-left mark is dimmed");

    // A click without a drag plays or pauses as before, and keeps the crop.
    fw::testsupport::ClickAt(f.display);
    QCOMPARE(f.PlaybackStopped, !stopped);
    QCOMPARE(cropText(f.Crop), QStringLiteral("24x24+136+72"));

    const QString shot = QString::fromStdString((dir / "shot.bmp").string());
    f.setSaveDialog([shot] { return std::optional<QString>(shot); });
    fw::testsupport::ClickAt(f.CAP_BUTTON);
    const QImage written(shot);
    QCOMPARE(written.size(), QSize(24, 24));
    const fw::Dib captured = fw::ui::controls::DibFromImage(written.convertToFormat(QImage::Format_RGB32));
    for (const Corner c : fw::fixtures::CornersOf(captured))
        QCOMPARE(fw::fixtures::CornerName(c), fw::fixtures::CornerName(Corner::BottomRight));

    QVERIFY(fw::testsupport::ExtractSegment(f).keptCount > 0);
    const fw::run::FrameRecord& first = f.Frames.FrameList.at(static_cast<std::size_t>(f.Frames.FirstKeptIndex));
    // 24 x 24 fits the thumbnail's 95 x 73 as 73 x 73 in the middle.
    for (const QPoint at : {QPoint(14, 3), QPoint(50, 37), QPoint(83, 72)})
        QCOMPARE(fw::fixtures::CornerName(fw::fixtures::CornerAt(first.Bitmap, at.x(), at.y())),
                 fw::fixtures::CornerName(Corner::BottomRight));
    QCOMPARE(cropText(f.clipSettings().crop), QStringLiteral("24x24+136+72"));

    // A drag from right to left and bottom to top marks the same kind of rectangle.
    dragOnWindow(f, onPreview(f, 24, 24), onPreview(f, 0, 0));
    QCOMPARE(cropText(f.Crop), QStringLiteral("24x24+0+0"));
}

void CropTest::typedAndCleared()
{
    Program p;
    TForm1& f = p.form();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    typeCrop(f, QStringLiteral("10x10+0+0"));
    QCOMPARE(p.messages.size(), 1);
    QVERIFY2(p.messages.last().contains(QStringLiteral("no picture")), qPrintable(p.messages.last()));
    QVERIFY(!f.Crop);

    fw::fixtures::TempDir dir;
    p.load(cornersVideo(dir, "corners.mkv", 160, 96));
    typeCrop(f, QStringLiteral("40x30+120+66"));
    QCOMPARE(cropText(f.Crop), QStringLiteral("40x30+120+66"));
    QCOMPARE(f.crop_edit->text(), QStringLiteral("40x30+120+66"));
    QCOMPARE(f.pic_width->value(), 40);
    QCOMPARE(f.pic_height->value(), 30);

    // Refused texts say why; the crop in force and its text stay.
    const struct {
        const char* text;
        const char* says;
    } refused[] = {{"41x30+120+66", "reaches past the picture, which is 160 x 96"},
                   {"40x30", "WxH+X+Y"},
                   {"0x5+1+1", "at least 1 x 1"}};
    for (const auto& r : refused) {
        typeCrop(f, QString::fromLatin1(r.text));
        QVERIFY2(p.messages.last().contains(QString::fromLatin1(r.says)), qPrintable(p.messages.last()));
        QCOMPARE(cropText(f.Crop), QStringLiteral("40x30+120+66"));
        QCOMPARE(f.crop_edit->text(), QStringLiteral("40x30+120+66"));
    }
    QCOMPARE(p.messages.size(), 4);

    fw::testsupport::ClickAt(f.crop_clear);
    QVERIFY(!f.Crop);
    QVERIFY(f.crop_edit->text().isEmpty());
    QVERIFY(!f.crop_overlay->kept());
    QCOMPARE(f.pic_width->value(), 160);
    QCOMPARE(f.pic_height->value(), 96);

    typeCrop(f, QStringLiteral("20x20+0+0"));
    QCOMPARE(f.pic_width->value(), 20);
    typeCrop(f, QString()); // an empty box keeps the whole picture
    QVERIFY(!f.Crop);
    QCOMPARE(f.pic_width->value(), 160);
    QCOMPARE(p.messages.size(), 4);
}

// "User-defined" keeps its width and takes the crop's proportions; choosing "Original Size"
// again gives the crop's size.
void CropTest::proportionFollowsTheCrop()
{
    Program p;
    TForm1& f = p.form();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::fixtures::TempDir dir;
    p.load(cornersVideo(dir, "corners.mkv", 160, 96));
    QTest::keyClick(f.pic_width, Qt::Key_Up);
    QCOMPARE(f.ComboBox2->currentIndex(), 1);
    f.pic_width->setValue(100);
    QCOMPARE(f.pic_height->value(), 60);

    typeCrop(f, QStringLiteral("40x30+0+0"));
    QCOMPARE(f.pic_width->value(), 100);
    QCOMPARE(f.pic_height->value(), 75);
    QCOMPARE(f.CheckBox5->text(), QStringLiteral("  Constrain Proportion  1.33 : 1"));

    f.ComboBox2->setCurrentIndex(0);
    emit f.ComboBox2->activated(0);
    QCOMPARE(f.pic_width->value(), 40);
    QCOMPARE(f.pic_height->value(), 30);

    // Without the lock the size of the user's own stays as it is.
    f.ComboBox2->setCurrentIndex(1);
    f.CheckBox5->click();
    f.pic_width->setValue(50);
    f.pic_height->setValue(50);
    typeCrop(f, QStringLiteral("64x16+0+0"));
    QCOMPARE(f.pic_width->value(), 50);
    QCOMPARE(f.pic_height->value(), 50);
}

void CropTest::anotherVideoClearsIt()
{
    Program p;
    TForm1& f = p.form();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::fixtures::TempDir dir;
    p.load(cornersVideo(dir, "first.mkv", 160, 96));
    dragOnWindow(f, onPreview(f, 0, 0), onPreview(f, 80, 48));
    QCOMPARE(cropText(f.Crop), QStringLiteral("80x48+0+0"));

    p.load(cornersVideo(dir, "second.mkv", 96, 64));
    QVERIFY(!f.Crop);
    QVERIFY(f.crop_edit->text().isEmpty());
    QVERIFY(!f.crop_overlay->kept());
    QCOMPARE(f.pic_width->value(), 96);
    QCOMPARE(f.pic_height->value(), 64);
    QVERIFY(!f.clipSettings().crop);
    QVERIFY(!f.extractionSettings().look.crop);
    QVERIFY(p.messages.isEmpty());
}

QTEST_MAIN(CropTest)
#include "crop_test.moc"
