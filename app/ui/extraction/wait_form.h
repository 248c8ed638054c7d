#pragma once

#include <QDialog>

namespace fw::ui::extraction {

// The extraction window, caption "Please waiting...". The extraction run is built on top of
// this class.
class TForm_wait : public QDialog {
    Q_OBJECT
public:
    explicit TForm_wait(QWidget* parent = nullptr);
};

} // namespace fw::ui::extraction
