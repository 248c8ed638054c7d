/*
 * Starts the setup wizard and runs the event loop until it leaves.
 */
#include "setup/payload.h"
#include "setup/setup_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Setup-Corvalith Framewick Converter"));
    QApplication::setApplicationDisplayName(QStringLiteral("Setup-Corvalith Framewick Converter"));
    // Must outlive the form, whose host keeps its address.
    const fw::setup::EmbeddedPayload payload;
    fw::setup::TForm1 form(fw::setup::DesktopSetupHost(payload));
    // Queued, so that closeEvent returns before quit runs.
    QObject::connect(&form, &fw::setup::TForm1::leaving, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return QApplication::exec();
}
