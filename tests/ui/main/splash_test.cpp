// The splash window drives its fade with its two timers and the picture's clicks; the tick
// sequence itself is checked in the core's fade tests.
#include "core/fade/splash_fade.h"
#include "support/quiet_offscreen.h"
#include "ui/controls/picture_box.h"
#include "ui/main/splash_window.h"

#include <QtTest>

// The first test calls Timer1Timer itself, so opacity is checked after an exact number of ticks.
// The second runs a real modal loop and leaves the timing to the window.
class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowDrivesItsTimers();
    void modalShowingEndsByItself();
};

void SplashTest::initTestCase()
{
    quietOffscreen();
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
    // Twenty-six ticks is the upper bound for the fade-out. A window that stays up ends the loop
    // there and fails the next check instead of hanging the test.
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
    // If exec() were still running after 20 seconds, this would reject the dialog, and the
    // comparison with Accepted would fail.
    connect(&guard, &QTimer::timeout, &splash, &QDialog::reject);
    guard.start(20000);
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
    // A single-shot timer goes inactive when it fires, so a guard that is still active shows that
    // the splash ended by itself.
    QVERIFY(guard.isActive());
}

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
