#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;

namespace fw::ui::controls {

class PictureBox;
class TZNQButton;
class TZNQImage;

// What a caller hands the question dialog and reads back; one object shared by the windows.
struct QuestionHandOver {
    int AskKind = 0;        // 0 Ok/Cancel, 1 Ok, 2 Ok/Yes all/No/Cancel
    QString AskMessage;     // lines separated by "\r"
    bool AskResult = false; // Ok or Yes all
    bool AskCancelled = false;
    bool YesToAll = false; // set by Yes all, cleared only when the dialog activates
};

// A file name as the dialog shows it: names longer than 40 characters are cut to their first
// 40 followed by "...".
QString ShortenedFileName(const QString& fileName);

// The program's own message and question box.
class Tsure_Form : public QDialog {
    Q_OBJECT
public:
    // `faceGrid`: the main window's strip of button faces, 75 x 29 cells.
    Tsure_Form(QuestionHandOver& ask, const QImage& faceGrid, QWidget* parent = nullptr);
    ~Tsure_Form() override;

    // The calling sequence: centre over `caller`, hide, show modally, process pending events.
    // Results are in the hand-over object afterwards.
    void Ask(QWidget* caller);
    // As Ask, for a message that starts with a file name: a long name is shortened in the text
    // and shown in full as the hint of the text while the dialog is up.
    void AskAboutFile(QWidget* caller, int kind, const QString& fileName, const QString& rest);

    // Replaces the modal showing (tests answer the dialog without an event loop).
    void setModalRunner(std::function<void(Tsure_Form&)> runner) { m_runner = std::move(runner); }

    void FormActivate();
    QuestionHandOver& handOver() { return m_ask; }

    PictureBox* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    TZNQImage* OK_button = nullptr;
    TZNQImage* YESALL_button = nullptr;
    TZNQImage* NO_button = nullptr;
    TZNQImage* cancel_button = nullptr;
    TZNQButton* ZNQButton2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Answer { Ok, YesAll, No, Cancel };
    void wireButton(TZNQImage* button, int faceRow, Answer answer);
    void showFace(TZNQImage* button, int faceRow, int column);
    void answer(Answer a);

    QuestionHandOver& m_ask;
    QImage m_faceGrid;
    TZNQImage* m_pressed = nullptr;
    std::function<void(Tsure_Form&)> m_runner;
};

} // namespace fw::ui::controls
