// A clip turned by its display matrix, or with pixels that are not square, shows and captures
// upright and in proportion, and its size is the size shown.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/recording_shell.h"
#include "support/user_input.h"

#include "ui/controls/dib_image.h"
#include "ui/controls/znq_button.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"

#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

using fw::fixtures::Corner;
using fw::ui::main::TForm1;

namespace {

// Joins the corner names in the array's order, which the rows write as top left, top right, bottom
// left, bottom right. Comparing text makes a failure print readable corners.
QString cornersText(const std::array<Corner, 4>& corners)
{
    QStringList names;
    for (const Corner c : corners)
        names << QString::fromLatin1(fw::fixtures::CornerName(c));
    return names.join(QStringLiteral(", "));
}

} // namespace

class UprightTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void previewAndCapture_data();
    void previewAndCapture();
};

// The "corners" column lists, for each shown position, which stored corner must appear there. A
// 160 x 96 clip turned a quarter clockwise shows as 96 x 160, and its top left then holds the
// stored bottom left mark.
void UprightTest::previewAndCapture_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("hflip");
    QTest::addColumn<int>("sarNum");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("corners");
    QTest::newRow("as stored") << 0 << false << 0 << "160 x 96"
                               << "top left, top right, bottom left, bottom right";
    QTest::newRow("a quarter clockwise") << 90 << false << 0 << "96 x 160"
                                         << "bottom left, top left, bottom right, top right";
    QTest::newRow("upside down") << 180 << false << 0 << "160 x 96"
                                 << "bottom right, bottom left, top right, top left";
    QTest::newRow("a quarter counterclockwise") << 270 << false << 0 << "96 x 160"
                                                << "top right, bottom right, top left, bottom left";
    QTest::newRow("mirrored") << 0 << true << 0 << "160 x 96"
                              << "top right, top left, bottom right, bottom left";
    // The pixel ratio widens the picture and leaves its height alone: 160 stored columns at 2:1
    // show as 320. The rows with square pixels pass 0.
    QTest::newRow("wide pixels 2:1") << 0 << false << 2 << "320 x 96"
                                     << "top left, top right, bottom left, bottom right";
}

// Checks each row twice with the same expected text: on the preview bitmap after loading, and on
// the BMP that the capture button writes.
void UprightTest::previewAndCapture()
{
    QFETCH(int, rotation);
    QFETCH(bool, hflip);
    QFETCH(int, sarNum);
    QFETCH(QString, size);
    QFETCH(QString, corners);
    fw::fixtures::TempDir dir;
    fw::fixtures::VideoPlan plan;
    plan.width = 160;
    plan.height = 96;
    plan.frames = 10;
    plan.codec = fw::fixtures::Codec::H264;
    plan.container = fw::fixtures::Container::Mp4;
    plan.rotation = rotation;
    plan.hflip = hflip;
    plan.sarNum = sarNum;
    plan.cornerMarks = true;
    const auto clip = fw::testsupport::WriteFixtureVideo(dir / "clip.mp4", plan);

    RecordingShell shell;
    fw::ui::main::ProgramWindows windows{shell};
    windows.CreateWindows().reset();
    TForm1& f = *windows.Form1;
    f.LoadVideo(QString::fromStdString(clip.string()));
    QCOMPARE(f.size_info->text(), size);
    // "96 x 160" splits into 96 and 160, so the spin boxes are held to the same numbers as the
    // size label.
    const QStringList sides = size.split(QStringLiteral(" x "));
    QCOMPARE(f.pic_width->value(), sides[0].toInt());
    QCOMPARE(f.pic_height->value(), sides[1].toInt());
    QCOMPARE(cornersText(fw::fixtures::CornersOf(f.PreviewBitmap)), corners);

    const QString shot = QString::fromStdString((dir / "shot.bmp").string());
    // Answers the save dialog with a fixed path, since a real dialog would wait for a user during
    // the click below.
    f.setSaveDialog([shot] { return std::optional<QString>(shot); });
    f.show();
    // The click is sent to the button's place in the window, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    fw::testsupport::ClickAt(f.CAP_BUTTON);
    const QImage written(shot);
    QVERIFY(!written.isNull());
    QCOMPARE(QStringLiteral("%1 x %2").arg(written.width()).arg(written.height()), size);
    // The saved picture goes back into a Dib so that the corner reader used on the preview can
    // judge the file as well.
    const fw::Dib captured = fw::ui::controls::DibFromImage(written.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(cornersText(fw::fixtures::CornersOf(captured)), corners);
}

QTEST_MAIN(UprightTest)
#include "upright_test.moc"
