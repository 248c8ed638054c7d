#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;

namespace fw::ui::controls {
class TZNQButton;
}

namespace fw::ui::output {

// The output window, 476 x 640. Created at start-up in its place in the window order; the
// controls below are those the extraction window hands its result to. The strip editor,
// preview and generation run are built on top of this class.
class TRUN_FORM : public QDialog {
    Q_OBJECT
public:
    explicit TRUN_FORM(QWidget* parent = nullptr);

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox2 = nullptr;
    QTimer* Timer2 = nullptr;
    QLineEdit* ani_delay = nullptr;
    QComboBox* CycleTimes = nullptr;
    QLabel* Label17 = nullptr;
    controls::TZNQButton* ZNQButton7 = nullptr;
    controls::TZNQButton* ZNQButton8 = nullptr;

    int PreviewIndex = 0;
    int PreviewCycles = 0;
    int LoopCount = 0;
};

} // namespace fw::ui::output
