/*
 * Fixes the main window's title and size and removes its frame.
 */
#include "shell/main_window.h"

#include "platform/host_names.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(fw::platform::kProductName);
    setFixedSize(805, 546);
    setWindowFlag(Qt::FramelessWindowHint);
}
