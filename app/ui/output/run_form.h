#pragma once

#include <QDialog>

namespace fw::ui::output {

// The output window. Created at start-up in its place in the window order; its strip editor,
// preview and generation run are built on top of this class.
class TRUN_FORM : public QDialog {
    Q_OBJECT
public:
    explicit TRUN_FORM(QWidget* parent = nullptr);
};

} // namespace fw::ui::output
