#pragma once

#include "platform/shell_services.h"

#include <QStringList>

// Records the desktop calls instead of starting programs.
class RecordingShell final : public fw::platform::ShellServices {
public:
    void openUrl(const QUrl& url) override { opened.append(url.toString()); }
    void showInFolder(const QString& filePath) override { shown.append(filePath); }
    bool canOpenFile(const QString&) override { return opensFiles; }

    QStringList opened;
    QStringList shown;
    bool opensFiles = true;
};
