#pragma once

#include <QWidget>

class QTextBrowser;
class QUrl;

namespace fw::ui::main {

// The help pages read inside the program, for a desktop where nothing opens a CHM file or an
// HTML page: the links between the pages are followed here.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `page` (a local HTML file) and brings the window to the front.
    void showPage(const QUrl& page);

    QTextBrowser* browser = nullptr;
};

} // namespace fw::ui::main
