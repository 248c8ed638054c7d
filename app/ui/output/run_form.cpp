#include "ui/output/run_form.h"

namespace fw::ui::output {

TRUN_FORM::TRUN_FORM(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

} // namespace fw::ui::output
