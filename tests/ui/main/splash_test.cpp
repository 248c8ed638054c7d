// The splash window's fade: tick sequence, the double hold, and the click paths.
#include "core/fade/splash_fade.h"
#include "support/quiet_offscreen.h"
#include "ui/controls/picture_box.h"
#include "ui/main/splash_window.h"

#include <QtTest>

#include <vector>

using fw::fade::SplashFade;

namespace {

// Runs the fade as the two timers would, applying clicks at given points, and records every
// opacity applied. 'T' = a Timer1 tick (only while it is on), 'H' = Timer2 fires, 'C' = click.
struct Run {
    std::vector<int> opacities;
    bool closed = false;
    int holds = 0;
};

Run runScript(const char* script)
{
    SplashFade f;
    f.FormShow();
    Run r;
    for (const char* c = script; *c && !r.closed; ++c) {
        switch (*c) {
        case 'C':
            if (auto o = f.Image1Mouse())
                r.opacities.push_back(*o);
            break;
        case 'H':
            if (f.timer2On) {
                f.Timer2Timer();
                ++r.holds;
            }
            break;
        case '*': // tick until timer1 stops or the window closes
            while (f.timer1On && !r.closed) {
                const SplashFade::Tick t = f.Timer1Timer();
                if (t.opacity)
                    r.opacities.push_back(*t.opacity);
                r.closed = t.close;
            }
            break;
        default:
            break;
        }
    }
    return r;
}

std::vector<int> range(int from, int to, int step)
{
    std::vector<int> v;
    for (int x = from; step > 0 ? x <= to : x >= to; x += step)
        v.push_back(x);
    return v;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

} // namespace

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void untouchedSplashHoldsTwice();
    void clickDuringFadeInShortensToOneHold();
    void clickDuringSecondHoldStartsFadeOut();
    void clickDuringFirstHoldStillClampsOnce();
    void windowDrivesItsTimers();
    void modalShowingEndsByItself();
};

void SplashTest::initTestCase()
{
    quietOffscreen();
}

void SplashTest::untouchedSplashHoldsTwice()
{
    const Run r = runScript("*H*H*");
    QVERIFY(r.closed);
    QCOMPARE(r.holds, 2);
    // Fade in 0..255 by 15, the clamp tick at 255, the clamp after the first hold at 255,
    // then 245..5 by 10.
    const std::vector<int> expected = concat({range(0, 255, 15), {255}, {255}, range(245, 5, -10)});
    QCOMPARE(r.opacities, expected);
}

void SplashTest::clickDuringFadeInShortensToOneHold()
{
    SplashFade f;
    f.FormShow();
    for (int i = 0; i < 3; ++i)
        f.Timer1Timer();
    QCOMPARE(f.Image1Mouse(), std::optional<int>(255));
    QVERIFY(!f.timer1On);
    QVERIFY(f.timer2On);
    QCOMPARE(f.SplashAlpha, 255);
    f.Timer2Timer();
    std::vector<int> seen;
    bool closed = false;
    while (f.timer1On && !closed) {
        const auto t = f.Timer1Timer();
        seen.push_back(*t.opacity);
        closed = t.close;
    }
    QVERIFY(closed); // no second hold
    QCOMPARE(seen, range(255, 5, -10));
}

void SplashTest::clickDuringSecondHoldStartsFadeOut()
{
    const Run r = runScript("*H*C*");
    QVERIFY(r.closed);
    QCOMPARE(r.holds, 1);
    QCOMPARE(r.opacities.back(), 5);
}

void SplashTest::clickDuringFirstHoldStillClampsOnce()
{
    // A click in the first hold starts the fade-out, whose first tick finds 270 and holds again.
    SplashFade f;
    f.FormShow();
    while (f.timer1On)
        f.Timer1Timer();
    QCOMPARE(f.SplashAlpha, 270);
    QVERIFY(!f.Image1Mouse());
    QVERIFY(f.SplashClosing);
    QVERIFY(f.timer1On && !f.timer2On);
    const auto t = f.Timer1Timer();
    QCOMPARE(*t.opacity, 255);
    QVERIFY(f.timer2On && !f.timer1On);
}

void SplashTest::windowDrivesItsTimers()
{
    fw::ui::main::Tlogo_flash splash;
    QCOMPARE(splash.size(), QSize(420, 160));
    QCOMPARE(splash.Timer1().interval(), 30);
    QCOMPARE(splash.Timer2().interval(), 2000);
    QVERIFY(!splash.Timer1().isActive() && !splash.Timer2().isActive());
    QCOMPARE(splash.appliedOpacity(), 0);
    QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    splash.show();
    QVERIFY(splash.Timer1().isActive());
    splash.Timer1Timer();
    splash.Timer1Timer();
    QCOMPARE(splash.appliedOpacity(), 15);
    QTest::mousePress(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(splash.appliedOpacity(), 255);
    QVERIFY(!splash.Timer1().isActive());
    QVERIFY(splash.Timer2().isActive());
    // The release runs the same body: now it starts the fade-out.
    QTest::mouseRelease(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(splash.Timer1().isActive());
    QVERIFY(!splash.Timer2().isActive());
    QVERIFY(splash.fade().SplashClosing);
    for (int i = 0; i < 26 && splash.isVisible(); ++i)
        splash.Timer1Timer();
    QVERIFY(!splash.isVisible());
    QCOMPARE(splash.result(), int(QDialog::Accepted));
}

void SplashTest::modalShowingEndsByItself()
{
    fw::ui::main::Tlogo_flash splash;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &splash, &QDialog::reject);
    guard.start(20000);
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    QVERIFY(guard.isActive());
}

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
