// What the main window hands the extraction, output and effect chooser windows: its controls
// read into values in this one place, and the notices they send back.
#include "ui/main/main_window.h"

#include "ui/controls/picture_box.h"
#include "ui/controls/znq_button.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace fw::ui::main {

pixel::Effect TForm1::ChosenEffect() const
{
    // A caption that names no effect (none is ever shown) applies none.
    return pixel::EffectFromName(Label11->text().toStdString()).value_or(pixel::Effect::None);
}

pixel::ResizeFilter TForm1::ChosenFilter() const
{
    return pixel::ResizeFilterFromIndex(ComboBox1->currentIndex()).value_or(pixel::kInitialResizeFilter);
}

run::ExtractionSettings TForm1::extractionSettings() const
{
    run::ExtractionSettings s{SegmentStart, SegmentEnd, VideoFps, IPS->value()};
    // Every picture of the output, a TV Wall's cells too, has the size of the two size edits.
    s.look = {pic_width->value(), pic_height->value(), ChosenEffect(), Crop};
    return s;
}

run::ClipSettings TForm1::clipSettings() const
{
    run::ClipSettings s;
    s.path = path->text().toStdString();
    s.picWidth = pic_width->value();
    s.picHeight = pic_height->value();
    s.IPS = IPS->value();
    s.tvWall = RadioButton2->isChecked();
    s.rowInfo = row_info->value();
    s.colInfo = col_info->value();
    s.spaceInfo = space_info->value();
    s.interpolation = ChosenFilter();
    s.effect = ChosenEffect();
    s.VideoFps = VideoFps;
    s.VideoWidth = VideoWidth;
    s.VideoHeight = VideoHeight;
    s.SegmentStart = SegmentStart;
    s.crop = Crop;
    return s;
}

void TForm1::outputNamed(const QString& file)
{
    LastOutputFile = file;
    ZNQButton3->setEnabled(true);
}

void TForm1::ShowEffect(pixel::Effect effect)
{
    Label11->setText(QString::fromLatin1(pixel::EffectName(effect)));
    Label11->adjustSize();
    effects_Image->setPicture(ImageList1.at(static_cast<std::size_t>(effect)));
}

extraction::ChooserHost TForm1::chooserHost()
{
    return {*this,
            ChooserDocked,
            ImageList1,
            [this](pixel::Effect effect) { ShowEffect(effect); },
            [this] { ShowCurrentPicture(); },
            [this] { ZNQButton1->setEnabled(true); }};
}

} // namespace fw::ui::main
