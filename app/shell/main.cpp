#include "shell/main_window.h"

#include "platform/host_names.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(fw::platform::kProductName);
    TForm1 form;
    form.show();
    return QApplication::exec();
}
