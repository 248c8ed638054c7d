/*
 * Stands in for the desktop services in tests: requests are kept as lists, and the answers come
 * from flags the test sets beforehand.
 */
#pragma once

#include "platform/shell_services.h"

#include <QFileInfo>
#include <QStringList>

// Records the desktop calls instead of starting programs.
class RecordingShell final : public fw::platform::ShellServices {
public:
    void openUrl(const QUrl& url) override { opened.append(url.toString()); }
    bool showInFolder(const QString& filePath) override
    {
        shown.append(filePath);
        return showsFolders;
    }
    bool canOpenFile(const QString& file) override
    {
        // With "pdf" in unopened, "A.PDF" is turned down: the suffix is compared without regard to
        // case.
        return opensFiles && !unopened.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
    }

    QStringList opened;
    QStringList shown;
    bool opensFiles = true;
    bool showsFolders = true;
    QStringList unopened; // file suffixes no program opens
};
