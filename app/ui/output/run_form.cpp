#include "ui/output/run_form.h"

#include "ui/controls/artwork.h"
#include "ui/controls/znq_button.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>

namespace fw::ui::output {

TRUN_FORM::TRUN_FORM(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("RUN_FORM"));
    setFixedSize(476, 640);
    setFont(controls::art::WindowFont());
    setStyleSheet(controls::art::WindowStyleSheet());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, controls::art::colour::kCard);
    setPalette(pal);
    setAutoFillBackground(true);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(24, 185, 427, 95);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PaintBox2 = new QWidget;
    PaintBox2->setGeometry(0, 0, 0, 75);
    ScrollBox1->setWidget(PaintBox2);
    Label17 = new QLabel(this);
    Label17->move(200, 59);
    ZNQButton7 = new controls::TZNQButton(this);
    ZNQButton7->setGeometry(376, 294, 30, 30);
    ZNQButton8 = new controls::TZNQButton(this);
    ZNQButton8->setGeometry(411, 294, 30, 30);
    ani_delay = new QLineEdit(QStringLiteral("0.1"), this);
    ani_delay->setGeometry(106, 300, 59, 17);
    CycleTimes = new QComboBox(this);
    CycleTimes->addItems({QStringLiteral("Always cycling"), QStringLiteral("5 Times"), QStringLiteral("2 Times"),
                          QStringLiteral("1 Times")});
    CycleTimes->setGeometry(240, 298, 105, 19);
    Timer2 = new QTimer(this);
}

} // namespace fw::ui::output
