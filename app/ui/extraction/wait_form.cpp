#include "ui/extraction/wait_form.h"

namespace fw::ui::extraction {

TForm_wait::TForm_wait(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please waiting..."));
}

} // namespace fw::ui::extraction
