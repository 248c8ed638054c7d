/*
 * Builds the uninstaller's window and enters the event loop only when FormCreate reports that the
 * window is to open.
 */
#include "uninstall/uninstall_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalith Framewick Converter Uninstall Uninstall"));
    fw::uninstall::TForm1 form(fw::uninstall::DesktopUninstallHost(QApplication::arguments()));
    if (!form.FormCreate())
        return 0;
    form.show();
    return QApplication::exec();
}
