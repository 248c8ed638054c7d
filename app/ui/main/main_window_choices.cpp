// The main window's choices kept in Setup.ini from one start to the next.
#include "ui/main/main_window.h"

#include "core/run/settings_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace fw::ui::main {

void TForm1::RestoreChoices()
{
    const run::MainChoices c = run::ReadMainChoices(run::SetupIniPath());
    // The grid first: changing it selects "TV Wall", which the layout choice then settles.
    row_info->setValue(c.Rows);
    col_info->setValue(c.Columns);
    space_info->setValue(c.Space);
    (c.TvWall ? RadioButton2 : RadioButton1)->setChecked(true);
    ComboBox2->setCurrentIndex(c.SizeMode);
    // The two sizes are set as they were, not made to follow each other; the proportion lock
    // then takes their proportion, as ticking the box does.
    m_sizeSync = true;
    pic_width->setValue(c.OutputWidth);
    pic_height->setValue(c.OutputHeight);
    m_sizeSync = false;
    CheckBox5->setChecked(c.Constrain);
    CheckBox5Click();
    ComboBox1->setCurrentIndex(c.Interpolation);
    IPS->setValue(c.ImagesPerSecond);
    IPSChange();
    ShowEffect(pixel::EffectFromName(c.Effect).value_or(pixel::Effect::None));
}

void TForm1::SaveChoices()
{
    run::MainChoices c;
    c.SizeMode = ComboBox2->currentIndex();
    c.OutputWidth = pic_width->value();
    c.OutputHeight = pic_height->value();
    c.Constrain = CheckBox5->isChecked();
    c.Interpolation = ComboBox1->currentIndex();
    c.ImagesPerSecond = IPS->value();
    c.Effect = std::string(pixel::EffectName(ChosenEffect()));
    c.TvWall = RadioButton2->isChecked();
    c.Rows = row_info->value();
    c.Columns = col_info->value();
    c.Space = space_info->value();
    const Status written = run::WriteMainChoices(run::SetupIniPath(), c);
    // Said once: the program works on without it, and a message at every run would nag.
    if (!written && !m_choicesErrorShown) {
        m_choicesErrorShown = true;
        showMessage(QStringLiteral("The choices of this window could not be remembered:\n")
                    + QString::fromStdString(written.error()));
    }
}

} // namespace fw::ui::main
