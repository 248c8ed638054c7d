// The effect chooser: its slide in and out, the docking of the two windows, the choice of an
// effect with its icon and the preview rendered again.
#include "support/window_fixture_video.h"
#include "support/quiet_offscreen.h"
#include "support/fresh_settings.h"
#include "support/recording_shell.h"

#include "core/pixel/image_effects.h"
#include "ui/controls/dib_image.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"
#include "ui/extraction/effect_chooser.h"
#include "ui/main/main_window.h"
#include "ui/main/program.h"
#include "ui/main/splash_window.h"
#include "platform/window_region.h"
#include "ui/controls/question_dialog.h"

#include <QLabel>
#include <QtTest>

using fw::ui::extraction::TForm3;
using fw::ui::main::TForm1;

namespace {

// Builds the program's windows and answers its dialogs without showing them: messages are dropped
// and questions are agreed to, so no test waits for a user.
struct Program {
    Program()
    {
        windows.CreateWindows().reset();
        form().setMessageBox([](const QString&) {});
        windows.sure_Form->setModalRunner([](fw::ui::controls::Tsure_Form& d) { d.handOver().AskResult = true; });
    }
    TForm1& form() { return *windows.Form1; }
    TForm3& chooser() { return *windows.Form3; }

    fw::testsupport::FreshSettings settings;
    RecordingShell shell;
    // Members are built in order of declaration, so the settings and the shell exist before the
    // windows, which take the shell by reference, and outlive them.
    fw::ui::main::ProgramWindows windows{shell};
};

std::filesystem::path makeVideo(const fw::fixtures::TempDir& dir)
{
    fw::fixtures::VideoPlan plan;
    plan.width = 64;
    plan.height = 48;
    plan.frames = 25;
    plan.container = fw::fixtures::Container::Avi;
    return fw::testsupport::WriteFixtureVideo(dir / "one.avi", plan);
}

// What the slide observer saw at one step: the offset it was given and where the panel stood at
// that moment.
struct Step {
    int c;
    QPoint pos;
};

} // namespace

class EffectChooserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void panelAtRest();
    void slideOpenAndDocking();
    void choosingAnEffect();
    void closeButtonSlidesBack();
    void iconsShowTheirEffect();
};

void EffectChooserTest::panelAtRest()
{
    Program p;
    TForm3& c = p.chooser();
    QCOMPARE(c.size(), QSize(214, 544));
    QVERIFY(c.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!p.form().ChooserDocked);
    // The index in EffectButtons is the effect's number. Twelve rows of 40 pixels from 36 end at
    // 516, inside the panel's height of 544.
    for (int tag = 0; tag < 12; ++tag)
        QCOMPARE(c.EffectButtons[static_cast<std::size_t>(tag)]->geometry(), QRect(8, 36 + 40 * tag, 192, 40));
    QCOMPARE(c.EffectButtons[3]->objectName(), QStringLiteral("ZNQButton5")); // ZNQButton4 is the close box
    QCOMPARE(c.ZNQButton4->geometry(), QRect(149, 1, 56, 22));
}

void EffectChooserTest::slideOpenAndDocking()
{
    Program p;
    TForm1& f = p.form();
    f.show();
    f.move(100, 80);
    std::vector<Step> steps;
    // The observer has to be in place before the click, because the whole slide runs inside
    // ZNQButton1Click.
    p.chooser().setSlideObserver([&](int c) { steps.push_back({c, p.chooser().pos()}); });
    f.ZNQButton1Click();
    QVERIFY(!f.ZNQButton1->isEnabled());
    QVERIFY(p.chooser().isVisible());

    // The offset starts at 214 - 20 = 194 and falls by 20 each step. After 14 it stops at 0
    // instead of going to -6, which makes 11 steps.
    const std::vector<int> expected{194, 174, 154, 134, 114, 94, 74, 54, 34, 14, 0};
    QCOMPARE(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // With the main window at 100 and 805 wide, the panel's left edge runs from 710 at offset
        // 194 to 904 at offset 0.
        QCOMPARE(steps[i].c, expected[i]);
        // Growing out of the right edge: the part behind the main window is cut off.
        QCOMPARE(steps[i].pos, QPoint(100 + 805 - expected[i] - 1, 80));
    }
    QCOMPARE(p.chooser().mask(), fw::platform::roundRectRegion(0, 0, 214, 544, 9, 9));
    QVERIFY(f.ChooserDocked);

    // Docked: the main window drags the panel along, 2 pixels inside its right edge ...
    f.move(140, 60);
    QTRY_COMPARE(p.chooser().pos(), QPoint(140 + 805 - 2, 60));
    QVERIFY(f.ChooserDocked);
    // ... and the panel dragged by the user drags the main window.
    p.chooser().move(600, 40);
    QTRY_COMPARE(f.pos(), QPoint(600 - 805 + 2, 40));
    // Gives a main window that pushes the panel back the time to do so. The two windows follow
    // each other, and the panel must stay where the user put it.
    QTest::qWait(20);
    QCOMPARE(p.chooser().pos(), QPoint(600, 40));
    QVERIFY(f.ChooserDocked);
}

void EffectChooserTest::choosingAnEffect()
{
    Program p;
    TForm1& f = p.form();
    fw::fixtures::TempDir dir;
    f.LoadVideo(QString::fromStdString(makeVideo(dir).string()));
    f.show();
    f.move(50, 50);
    // A copy of its own, taken before any effect, so that rendering the preview again cannot
    // change it.
    const QImage plain = f.display->picture().copy();
    f.ZNQButton1Click();

    std::vector<Step> steps;
    // Set after the panel has opened, so only the closing slide is counted.
    p.chooser().setSlideObserver([&](int c) { steps.push_back({c, p.chooser().pos()}); });
    p.chooser().EffectButtons[4]->clicked(); // Invert
    QCOMPARE(f.Label11->text(), QStringLiteral("Invert"));
    QCOMPARE(f.effects_Image->picture(), f.ImageList1[4]);
    QCOMPARE(steps.size(), std::size_t{11});
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // On the way back the offset climbs from 0 to 200, and the left edge moves from 855 to
        // 655. Unlike the opening positions, these have no extra pixel taken off.
        QCOMPARE(steps[i].c, static_cast<int>(20 * i));
        QCOMPARE(steps[i].pos, QPoint(50 + 805 - 20 * static_cast<int>(i), 50));
    }
    QVERIFY(!p.chooser().isVisible());
    QVERIFY(f.ZNQButton1->isEnabled());
    QVERIFY(f.ChooserDocked);
    // The same frame again, inverted inside the picture and black bars outside it.
    const QImage inverted = f.display->picture();
    // Column 2 lies in the left bar and column 240 inside the picture. An effect run over the
    // whole display instead of the picture would turn the bar white.
    QCOMPARE(inverted.pixel(2, 160), qRgb(0, 0, 0));
    const QRgb before = plain.pixel(240, 160);
    QCOMPARE(inverted.pixel(240, 160), qRgb(255 - qRed(before), 255 - qGreen(before), 255 - qBlue(before)));

    // "None" after another effect: the plain picture and the plain icon.
    f.ZNQButton1Click();
    p.chooser().EffectButtons[0]->clicked();
    QCOMPARE(f.Label11->text(), QStringLiteral("None"));
    QCOMPARE(f.effects_Image->picture(), f.ImageList1[0]);
    // Compares every pixel with the copy taken at the start, so a preview that inverted the
    // already inverted picture or kept part of it would fail.
    QCOMPARE(f.display->picture(), plain);
}

void EffectChooserTest::closeButtonSlidesBack()
{
    Program p;
    TForm1& f = p.form();
    f.ZNQButton1Click();
    int steps = 0;
    p.chooser().setSlideObserver([&](int) { ++steps; });
    // Closing takes the same 11 steps as choosing an effect and enables the opening button again,
    // but the effect's label stays at None.
    p.chooser().ZNQButton4->clicked();
    QCOMPARE(steps, 11);
    QVERIFY(!p.chooser().isVisible());
    QVERIFY(f.ZNQButton1->isEnabled());
    QCOMPARE(f.Label11->text(), QStringLiteral("None"));
}

void EffectChooserTest::iconsShowTheirEffect()
{
    Program p;
    const std::vector<QImage>& icons = p.form().ImageList1;
    QCOMPARE(icons.size(), std::size_t{12});
    for (std::size_t i = 0; i < icons.size(); ++i) {
        QCOMPARE(icons[i].size(), QSize(32, 32));
        if (i > 0)
            QVERIFY2(icons[i] != icons[0], fw::pixel::kEffectNames[i].data());
    }
    // Each icon is its effect on the one sample picture.
    const fw::Dib sample = fw::ui::controls::DibFromImage(icons[0]);
    // ApplyPreviewEffect requires a noise source. The effects picked below have to give the same
    // picture whatever its state, or the exact comparison would not hold.
    fw::pixel::NoiseSource unused(1);
    for (std::size_t i : {1u, 4u, 9u, 11u}) {
        fw::Dib expected = sample;
        QVERIFY(fw::pixel::ApplyPreviewEffect(expected, fw::pixel::kEffectNames[i], unused).ok());
        QCOMPARE(icons[i], fw::ui::controls::ImageFromDib(expected));
    }
}

QTEST_MAIN(EffectChooserTest)
#include "effect_chooser_test.moc"
