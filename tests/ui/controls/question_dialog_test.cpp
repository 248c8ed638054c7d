// The question dialog: buttons by kind, the results table, faces, close box and long names.
#include "support/quiet_offscreen.h"
#include "ui/controls/artwork.h"
#include "ui/controls/znq_button.h"
#include "ui/controls/znq_image.h"
#include "ui/controls/question_dialog.h"

#include <QLabel>
#include <QtTest>

using fw::ui::controls::QuestionHandOver;
using fw::ui::controls::Tsure_Form;

namespace {

// A name other than the first three falls through to cancel, so a misspelt one in a data row
// clicks cancel.
fw::ui::controls::TZNQImage* buttonByName(Tsure_Form& d, const QString& name)
{
    if (name == QLatin1String("ok"))
        return d.OK_button;
    if (name == QLatin1String("yesall"))
        return d.YESALL_button;
    if (name == QLatin1String("no"))
        return d.NO_button;
    return d.cancel_button;
}

// Ask does not return until the dialog closes, so the click has to be queued before it and runs
// once events are processed. The target is looked up only then; callers capture their dialog by
// reference and must keep it alive until the timer has fired.
void clickLater(std::function<QWidget*()> target, Qt::MouseButton button = Qt::LeftButton)
{
    QTimer::singleShot(0, [target, button] {
        QWidget* w = target();
        QTest::mousePress(w, button, {}, QPoint(10, 10));
        QTest::mouseRelease(w, button, {}, QPoint(10, 10));
    });
}

} // namespace

// Each test builds its own hand-over and dialog, sets the question in the hand-over and reads the
// answer back from it. A slot ending in _data supplies the rows for the slot of the same name.
class QuestionDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quietOffscreen(); }
    void buttonsByKind_data();
    void buttonsByKind();
    void resultsByButton_data();
    void resultsByButton();
    void closeBoxAnswersNothing();
    void rightButtonDoesNothing();
    void facesFollowTheMouse();
    void longNameIsCutAndHinted_data();
    void longNameIsCutAndHinted();
    void centresOverCaller();
};

void QuestionDialogTest::buttonsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("lefts"); // ok, yes all, no, cancel; -1 hidden
    QTest::newRow("question") << 0 << QList<int>{96, -1, -1, 192};
    QTest::newRow("notice") << 1 << QList<int>{142, -1, -1, -1};
    // The four buttons stand edge to edge, each 75 wide: 32 + 75 = 107, 107 + 75 = 182, 182 + 75 =
    // 257.
    QTest::newRow("overwrite") << 2 << QList<int>{32, 107, 182, 257};
    QTest::newRow("unknown kind shows no button") << 7 << QList<int>{-1, -1, -1, -1};
}

void QuestionDialogTest::buttonsByKind()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, lefts);
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    QCOMPARE(d.size(), QSize(380, 218));
    // Set after the dialog is built, so this relies on the dialog reading the hand-over when it is
    // shown.
    ask.AskKind = kind;
    ask.AskMessage = QStringLiteral("first\rsecond");
    d.show();
    // Same order as the lefts column, since both are indexed by i.
    const fw::ui::controls::TZNQImage* buttons[] = {d.OK_button, d.YESALL_button, d.NO_button, d.cancel_button};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(buttons[i]->isVisible(), lefts[i] >= 0);
        if (lefts[i] >= 0) {
            QCOMPARE(buttons[i]->geometry(), QRect(lefts[i], 148, 75, 29));
        }
    }
    // The row with kind 7 checks the hidden buttons only; for the known kinds the carriage return
    // must come out as a line feed in the label.
    if (kind <= 2) {
        QCOMPARE(d.Label1->text(), QStringLiteral("first\nsecond"));
        QCOMPARE(d.Label1->pos(), QPoint(72, 70));
    }
    d.hide();
}

void QuestionDialogTest::resultsByButton_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("yesToAll");
    QTest::newRow("notice ok") << 1 << "ok" << true << false << false;
    QTest::newRow("question ok") << 0 << "ok" << true << false << false;
    QTest::newRow("question cancel") << 0 << "cancel" << false << true << false;
    QTest::newRow("overwrite ok") << 2 << "ok" << true << false << false;
    QTest::newRow("overwrite yes all") << 2 << "yesall" << true << false << true;
    // No and cancel both give a false result; only the cancelled flag tells them apart.
    QTest::newRow("overwrite no") << 2 << "no" << false << false << false;
    QTest::newRow("overwrite cancel") << 2 << "cancel" << false << true << false;
}

void QuestionDialogTest::resultsByButton()
{
    QFETCH(int, kind);
    QFETCH(QString, button);
    QFETCH(bool, result);
    QFETCH(bool, cancelled);
    QFETCH(bool, yesToAll);
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    // Left over from an earlier showing: activation clears them.
    ask.AskResult = !result;
    // Starting from the opposite of the expected value makes a flag that nobody writes fail the
    // comparison.
    ask.AskCancelled = !cancelled;
    ask.YesToAll = true;
    ask.AskKind = kind;
    ask.AskMessage = QStringLiteral("message");
    clickLater([&] { return buttonByName(d, button); });
    d.Ask(nullptr);
    QVERIFY(!d.isVisible());
    QCOMPARE(ask.AskResult, result);
    QCOMPARE(ask.AskCancelled, cancelled);
    QCOMPARE(ask.YesToAll, yesToAll);
}

void QuestionDialogTest::closeBoxAnswersNothing()
{
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    QCOMPARE(d.ZNQButton2->geometry(), QRect(316, 1, 56, 22));
    ask.AskKind = 0;
    // Both flags start true and must end false: the close box leaves the same answer as "no", not
    // the one cancel gives.
    ask.AskResult = true;
    ask.AskCancelled = true;
    clickLater([&] { return d.ZNQButton2; });
    d.Ask(nullptr);
    QVERIFY(!d.isVisible());
    QVERIFY(!ask.AskResult);
    QVERIFY(!ask.AskCancelled);
}

void QuestionDialogTest::rightButtonDoesNothing()
{
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    ask.AskKind = 1;
    bool stillOpen = false;
    // Both clicks run in one callback while Ask is waiting. The left click at the end is needed to
    // close the dialog, or Ask would not return.
    QTimer::singleShot(0, [&] {
        QTest::mousePress(d.OK_button, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(d.OK_button, Qt::RightButton, {}, QPoint(5, 5));
        // Kept in a local because by the time Ask returns the dialog is hidden and the result is
        // set.
        stillOpen = d.isVisible() && !ask.AskResult;
        QTest::mousePress(d.OK_button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(d.OK_button, Qt::LeftButton, {}, QPoint(5, 5));
    });
    d.Ask(nullptr);
    QVERIFY(stillOpen);
    QVERIFY(ask.AskResult);
}

void QuestionDialogTest::facesFollowTheMouse()
{
    const QImage grid = fw::ui::controls::art::FaceGrid();
    // Faces are 75 by 29, so the grid holds 4 columns (300 / 75) and 9 rows (261 / 29). Cancel
    // uses the row at 87 = 3 * 29; its column is 0 at rest, 75 under the mouse and 150 when
    // pressed.
    QCOMPARE(grid.size(), QSize(300, 261));
    QuestionHandOver ask;
    Tsure_Form d(ask, grid);
    ask.AskKind = 0;
    d.show();
    auto* cancel = d.cancel_button;
    QCOMPARE(cancel->picture(), grid.copy(0, 87, 75, 29));
    // Enter and leave are sent straight to the button, so the test does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(cancel, &enter);
    QCOMPARE(cancel->picture(), grid.copy(75, 87, 75, 29));
    // The middle button shows the pressed face too. No release follows, so the leave below must
    // restore the resting face by itself.
    QTest::mousePress(cancel, Qt::MiddleButton, {}, QPoint(5, 5));
    QCOMPARE(cancel->picture(), grid.copy(150, 87, 75, 29));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cancel, &leave);
    QCOMPARE(cancel->picture(), grid.copy(0, 87, 75, 29));
    d.hide();
}

void QuestionDialogTest::longNameIsCutAndHinted_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    QTest::newRow("55 characters are cut to 40 and hinted") << 55 << true;
    // The limit itself: 40 characters stay as they are, while 55 become the first 40 plus three
    // dots, 43 in all.
    QTest::newRow("exactly 40 stay whole") << 40 << false;
}

void QuestionDialogTest::longNameIsCutAndHinted()
{
    QFETCH(int, length);
    QFETCH(bool, cut);
    QString name;
    for (int i = 0; i < length; ++i)
        name += QChar(u'a' + i % 26);
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    QString shownText;
    QString hintWhileUp;
    // The runner takes the place of the modal wait, so no click is needed. Text and hint are
    // copied while the dialog is up, because the hint is gone once AskAboutFile returns.
    d.setModalRunner([&](Tsure_Form& dialog) {
        dialog.show();
        shownText = dialog.Label1->text();
        hintWhileUp = dialog.Label1->toolTip();
        dialog.hide();
    });
    const QString rest = QStringLiteral("\ralready exist,overwrite currently file?");
    d.AskAboutFile(nullptr, 0, name, rest);
    const QString expectedName = cut ? name.left(40) + QStringLiteral("...") : name;
    // The hand-over keeps the carriage return that rest begins with; only the label shows it as a
    // line feed.
    QCOMPARE(ask.AskMessage, expectedName + rest);
    QCOMPARE(shownText, expectedName + QStringLiteral("\nalready exist,overwrite currently file?"));
    QCOMPARE(hintWhileUp, cut ? name : QString());
    QVERIFY(d.Label1->toolTip().isEmpty()); // off again after closing
}

void QuestionDialogTest::centresOverCaller()
{
    QWidget caller;
    caller.setGeometry(100, 50, 805, 546);
    QuestionHandOver ask;
    Tsure_Form d(ask, fw::ui::controls::art::FaceGrid());
    QPoint placed;
    // The dialog is never shown here, so it must already have been moved into place when the
    // runner is called.
    d.setModalRunner([&](Tsure_Form& dialog) { placed = dialog.pos(); });
    d.Ask(&caller);
    // Caller's centre minus half the dialog, each half rounded down: 402 + 100 - 190 = 312 across
    // and 273 + 50 - 109 = 214 down.
    QCOMPARE(placed, QPoint(805 / 2 + 100 - 380 / 2, 546 / 2 + 50 - 218 / 2));
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included after
// it.
QTEST_MAIN(QuestionDialogTest)
#include "question_dialog_test.moc"
