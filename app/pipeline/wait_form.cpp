/*
 * A bare dialog that sets only its window title.
 */
#include "pipeline/wait_form.h"

namespace fw::pipeline {

TForm_wait::TForm_wait(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please waiting..."));
}

} // namespace fw::pipeline
