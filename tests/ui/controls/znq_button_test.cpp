// The picture button's frames, fade levels and events, and the blend table behind the fade.
#include "core/fade/blend_table.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/znq_image.h"

#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using fw::fade::BlendTable;
using fw::ui::controls::TZNQButton;

namespace {

// Four solid frames; each channel differs so a byte mix-up shows.
const QColor kFrames[4] = {QColor(10, 200, 30), QColor(250, 20, 130), QColor(77, 77, 77), QColor(33, 44, 55)};

// Lays the four frames side by side in one image, so frame k covers columns k * w up to k * w + w
// - 1. With w = 30, frame 2 starts at column 60.
QImage strip(int w, int h)
{
    QImage img(4 * w, h, QImage::Format_RGB32);
    QPainter p(&img);
    for (int k = 0; k < 4; ++k)
        p.fillRect(k * w, 0, w, h, kFrames[k]);
    return img;
}

// Works out the blend in floating point, apart from the table under test. The floor goes towards
// minus infinity, so a falling channel moves one further than truncation would: n = 200, h = 20,
// level 10 gives -1800 / 256 = -7.03, floored to -8, hence 192.
int blendByte(int n, int h, int level)
{
    return n + static_cast<int>(std::floor(level * (h - n) / 256.0));
}

// The colour expected between frame 0 and frame 1 at a level. Level 0 is exactly frame 0, but
// level 255 stops short of frame 1: red goes from 10 to 249, not 250. That is why the tests check
// the end of a fade against the frame itself.
QColor blended(int level)
{
    const QColor n = kFrames[0];
    const QColor h = kFrames[1];
    return QColor(blendByte(n.red(), h.red(), level), blendByte(n.green(), h.green(), level),
                  blendByte(n.blue(), h.blue(), level));
}

// One differing pixel fails the check. An image without pixels passes it, so sizes need a check of
// their own.
bool uniform(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != c)
                return false;
    return true;
}

// sendEvent calls the handler before it returns, so the caller can check the result on the next
// line, and the widget need not be shown or under a real cursor.
void enter(QWidget* w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// The tests step the fade by calling FadeTimerTimer themselves, so the levels they expect depend
// on the number of ticks and not on elapsed time.
class ZnqButtonTest : public QObject {
    Q_OBJECT
private slots:
    void blendTableIsFloorOfProduct_data();
    void blendTableIsFloorOfProduct();
    void pictureSizesButtonAndTurnsFadeOn();
    void widthNotMultipleOfFourShowsWholeFramesOnly();
    void fadeInDrawsLevelsThenExactHover();
    void fadeOutDrawsLevelsThenExactNormal();
    void reversedFadeContinuesFromLevelReached();
    void pressAndReleaseShowPressedThenHover();
    void rightButtonLeavesFrame();
    void disabledShowsFrameThreeAndIgnoresHover();
    void withoutFadeHoverIsImmediate();
    void textSitsLeftOfCentreNinePixelsDown();
    void imageReportsEnterAndLeave();
};

void ZnqButtonTest::blendTableIsFloorOfProduct_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero level moves nothing") << 0 << 255 << 0;
    QTest::newRow("small negative step floors to -1") << 1 << -1 << -1;
    QTest::newRow("small positive step floors to 0") << 128 << 1 << 0;
    // 255 * 255 / 256 is 254.004, which floors to 254. The same product with a negative sign
    // floors to -255 in the next row, so the two directions are not mirror images.
    QTest::newRow("full level stops one short") << 255 << 255 << 254;
    QTest::newRow("full level negative reaches -255") << 255 << -255 << -255;
    QTest::newRow("exact half") << 128 << -2 << -1;
    QTest::newRow("mid negative") << 100 << -77 << -31; // floor(-30.078)
}

void ZnqButtonTest::blendTableIsFloorOfProduct()
{
    QFETCH(int, level);
    QFETCH(int, d);
    QFETCH(int, expected);
    const BlendTable& table = fw::ui::controls::SharedBlendTable();
    QCOMPARE(table.at(level, d), expected);
    std::uint8_t n = 100;
    // The target must remain a byte, so the step really blended is h - 100 and not d. With d = 255
    // the target is 255 and the step 155; with d = -255 the target is 0 and the step -100.
    const std::uint8_t h = static_cast<std::uint8_t>(std::clamp(100 + d, 0, 255));
    fw::fade::BlendTowards(&n, &h, 1, table, level);
    QCOMPARE(int(n), 100 + table.at(level, h - 100));
}

// Without a picture the button is 105 x 105 and does not fade. Setting the strip gives it the size
// of one frame, a quarter of the strip's width, and switches the fade on.
void ZnqButtonTest::pictureSizesButtonAndTurnsFadeOn()
{
    TZNQButton b;
    QCOMPARE(b.size(), QSize(105, 105));
    QVERIFY(!b.Ani());
    b.setPicture(strip(30, 20));
    QCOMPARE(b.size(), QSize(30, 20));
    QVERIFY(b.Ani());
    QVERIFY(uniform(b.surface(), kFrames[0]));
}

void ZnqButtonTest::widthNotMultipleOfFourShowsWholeFramesOnly()
{
    QImage img = strip(10, 6).copy(0, 0, 43, 6); // 3 spare columns past frame 3
    {
        // The spare columns are painted white, a colour no frame has, so any of them reaching the
        // surface is noticed. The inner scope ends the painter before the image is used.
        QPainter p(&img);
        p.fillRect(40, 0, 3, 6, Qt::white);
    }
    TZNQButton b;
    b.setPicture(img);
    QCOMPARE(b.width(), 10);
    // Frame 3 is the one next to the spare columns. At 43 / 4 = 10 it covers columns 30 to 39; a
    // width rounded up to 11 would start it at 33 and take in the white.
    b.setEnabled(false);
    QVERIFY(uniform(b.surface(), kFrames[3]));
}

void ZnqButtonTest::fadeInDrawsLevelsThenExactHover()
{
    TZNQButton b;
    b.setPicture(strip(8, 5));
    enter(&b);
    QVERIFY(b.fadeRunning());
    // A tick draws the current level and then raises it by 10, so these 25 ticks draw 0, 10, up to
    // 240 and leave the fade running with 250 still to draw.
    for (int tick = 0; tick < 25; ++tick) {
        b.FadeTimerTimer();
        QVERIFY2(uniform(b.surface(), blended(10 * tick)), qPrintable(QString::number(10 * tick)));
        QVERIFY(b.fadeRunning());
    }
    b.FadeTimerTimer(); // level 250 drawn, then the exact hover frame
    QVERIFY(uniform(b.surface(), kFrames[1]));
    QVERIFY(!b.fadeRunning());
    QCOMPARE(b.BlendLevel(), 255);
    QVERIFY(!b.EnterFade() && !b.LeaveFade());
}

void ZnqButtonTest::fadeOutDrawsLevelsThenExactNormal()
{
    TZNQButton b;
    b.setPicture(strip(8, 5));
    enter(&b);
    // 26 ticks finish the fade in, which leaves the level at 255 as the start of the way back.
    for (int tick = 0; tick < 26; ++tick)
        b.FadeTimerTimer();
    leave(&b);
    QVERIFY(b.fadeRunning());
    // Counting down from 255 the loop draws 255, 245, up to the 25th level, 15. The levels
    // therefore differ from those of the fade in, which are multiples of 10.
    for (int tick = 0; tick < 25; ++tick) {
        b.FadeTimerTimer();
        QVERIFY2(uniform(b.surface(), blended(255 - 10 * tick)), qPrintable(QString::number(255 - 10 * tick)));
    }
    b.FadeTimerTimer(); // level 5, then the exact normal frame
    QVERIFY(uniform(b.surface(), kFrames[0]));
    QVERIFY(!b.fadeRunning());
    QCOMPARE(b.BlendLevel(), 0);
}

void ZnqButtonTest::reversedFadeContinuesFromLevelReached()
{
    TZNQButton b;
    b.setPicture(strip(8, 5));
    enter(&b);
    // Five ticks draw 0 to 40 and leave 50 as the next level. Leaving now must turn round at 50: a
    // restart from 255 would make the picture jump.
    for (int tick = 0; tick < 5; ++tick)
        b.FadeTimerTimer();
    QCOMPARE(b.BlendLevel(), 50);
    leave(&b);
    b.FadeTimerTimer();
    QVERIFY(uniform(b.surface(), blended(50)));
    QCOMPARE(b.BlendLevel(), 40);
}

void ZnqButtonTest::pressAndReleaseShowPressedThenHover()
{
    TZNQButton b;
    b.setPicture(strip(12, 9));
    b.show();
    QSignalSpy clicks(&b, &TZNQButton::clicked);
    enter(&b);
    // One tick leaves the fade under way at a low level. The press has to end it and set the level
    // to 255, so that a later fade out starts from the full hover frame.
    b.FadeTimerTimer();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(uniform(b.surface(), kFrames[2]));
    QVERIFY(!b.fadeRunning());
    QCOMPARE(b.BlendLevel(), 255);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(uniform(b.surface(), kFrames[1]));
    QCOMPARE(clicks.count(), 1);

    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(40, 40)); // released outside: no click
    QCOMPARE(clicks.count(), 1);
}

void ZnqButtonTest::rightButtonLeavesFrame()
{
    TZNQButton b;
    b.setPicture(strip(12, 9));
    b.show();
    QSignalSpy downs(&b, &TZNQButton::mouseDown);
    QSignalSpy clicks(&b, &TZNQButton::clicked);
    // mouseDown is reported for the right button too, while clicked and the pressed frame belong
    // to the left one.
    QTest::mousePress(&b, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&b, Qt::RightButton, {}, QPoint(3, 3));
    QCOMPARE(downs.count(), 1);
    QCOMPARE(clicks.count(), 0);
    // This rules out only the pressed frame and leaves open which of the others is showing.
    QVERIFY(!uniform(b.surface(), kFrames[2]));
}

void ZnqButtonTest::disabledShowsFrameThreeAndIgnoresHover()
{
    TZNQButton b;
    b.setPicture(strip(8, 5));
    b.setEnabled(false);
    QVERIFY(uniform(b.surface(), kFrames[3]));
    // While disabled, neither entering nor leaving may start a fade or change the frame. The
    // pointer has left again before the button is enabled, so the normal frame is due and not the
    // hover one.
    enter(&b);
    QVERIFY(!b.fadeRunning());
    QVERIFY(uniform(b.surface(), kFrames[3]));
    leave(&b);
    QVERIFY(uniform(b.surface(), kFrames[3]));
    b.setEnabled(true);
    QVERIFY(uniform(b.surface(), kFrames[0]));
}

void ZnqButtonTest::withoutFadeHoverIsImmediate()
{
    TZNQButton b;
    b.setPicture(strip(8, 5));
    // This has to follow setPicture, which turns the fade on.
    b.setAni(false);
    QSignalSpy entered(&b, &TZNQButton::mouseEnter);
    enter(&b);
    QVERIFY(!b.fadeRunning());
    QVERIFY(uniform(b.surface(), kFrames[1]));
    QCOMPARE(entered.count(), 1);
    leave(&b);
    QVERIFY(uniform(b.surface(), kFrames[0]));
}

void ZnqButtonTest::textSitsLeftOfCentreNinePixelsDown()
{
    TZNQButton b;
    // All four frames are black, so any other colour on the surface comes from the text.
    QImage plain(4 * 120, 40, QImage::Format_RGB32);
    plain.fill(Qt::black);
    b.setPicture(plain);
    b.setMYTextColor(Qt::white);
    b.setMYText(QStringLiteral("Go"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(18);
    font.setBold(true);
    const int textWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("Go"));
    // The expected left edge is the centre less half the text width less 20 pixels. A text 24
    // pixels wide would start at 60 - 12 - 20 = 28.
    const int left = 120 / 2 - textWidth / 2 - 20;
    int minX = 1000, maxX = -1, minY = 1000;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (b.surface().pixelColor(x, y) != Qt::black) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    // maxX keeps its starting value of -1 if no text pixel was found, so this fails first when
    // nothing was drawn.
    QVERIFY(maxX >= 0);
    // The few pixels of tolerance are for the gap between the text's origin and the first inked
    // column, and for softened edges.
    QVERIFY2(minX >= left - 1 && minX <= left + 4, qPrintable(QStringLiteral("%1 vs %2").arg(minX).arg(left)));
    QVERIFY(maxX <= left + textWidth + 1);
    QVERIFY(minY >= 9);
}

void ZnqButtonTest::imageReportsEnterAndLeave()
{
    fw::ui::controls::TZNQImage image;
    QSignalSpy entered(&image, &fw::ui::controls::TZNQImage::mouseEnter);
    QSignalSpy left(&image, &fw::ui::controls::TZNQImage::mouseLeave);
    enter(&image);
    leave(&image);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 1);
}

QTEST_MAIN(ZnqButtonTest)
#include "znq_button_test.moc"
