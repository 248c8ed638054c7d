#pragma once

#include "core/run/extraction_run.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace fw::ui::output {
class RunHost;
class TRUN_FORM;
} // namespace fw::ui::output

namespace fw::ui::extraction {

// The extraction window, caption "Please waiting...": its showing runs the extraction of the
// host's (the main window's) segment into the frame store, and its result (OK, or cancel) tells
// the main window whether to open the output window, to which the strip is handed over.
class TForm_wait : public QDialog, private run::ExtractionUi {
    Q_OBJECT
public:
    TForm_wait(output::RunHost& host, output::TRUN_FORM& runForm, QWidget* parent = nullptr);

    QLabel* Label4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer Timer1;

    // The run's cancel flag, set by Cancel.
    bool ExtractCancel = false;

    // Runs the extraction once per showing; a later activation starts nothing.
    void FormActivate();
    void Button1Click();
    void Timer1Timer();

    bool running() const { return m_running; }
    const run::ExtractionOutcome& outcome() const { return m_outcome; }

    // Called once per pass of the run after pending events were processed (tests use it to act
    // in the middle of a run).
    void setPassObserver(std::function<void(std::int64_t progress)> observer) { m_passObserver = std::move(observer); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setProgressMaximum(std::int64_t maximum) override;
    void setProgressPosition(std::int64_t position) override;
    void pumpEvents() override;

    output::RunHost& m_host;
    output::TRUN_FORM& m_runForm;
    run::ExtractionRun* m_run = nullptr;
    run::ExtractionOutcome m_outcome;
    std::function<void(std::int64_t)> m_passObserver;
    bool m_startedThisShowing = false;
    bool m_running = false;
};

} // namespace fw::ui::extraction
