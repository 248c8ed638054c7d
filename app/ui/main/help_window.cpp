/*
 * Wraps a text browser filling its own top-level window, which stays separate even with a parent.
 * showPage loads the page, then raises the window in case it is already open behind others.
 */
#include "ui/main/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace fw::ui::main {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Help"));
    resize(760, 600);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("help_browser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
}

void HelpWindow::showPage(const QUrl& page)
{
    browser->setSource(page);
    show();
    raise();
    activateWindow();
}

} // namespace fw::ui::main
