#pragma once

#include <QString>
#include <QUrl>

// The desktop services the windows reach for: opening documents, web pages and mail, and
// showing a file in the file manager. Windows hold a reference so tests can record the calls
// instead of starting programs.
namespace fw::platform {

class ShellServices {
public:
    virtual ~ShellServices() = default;
    // Opens a file, web page or "MAILTO:" address with the desktop's handler; the outcome is
    // ignored, as every caller does.
    virtual void openUrl(const QUrl& url) = 0;
    // Opens a file manager window on the file's folder with the file selected; false when no
    // file manager could be asked to.
    virtual bool showInFolder(const QString& filePath) = 0;
    // Whether some desktop program is set up to open files of this kind.
    virtual bool canOpenFile(const QString& filePath) = 0;
};

// The real desktop: QDesktopServices, and the freedesktop file-manager interface over D-Bus
// with a fallback to opening the folder.
class DesktopShell final : public ShellServices {
public:
    void openUrl(const QUrl& url) override;
    bool showInFolder(const QString& filePath) override;
    bool canOpenFile(const QString& filePath) override;
};

} // namespace fw::platform
