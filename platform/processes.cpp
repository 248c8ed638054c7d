#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fw::platform {

QStringList runningExecutableNames(const QString& procRoot)
{
    QStringList names;
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString folder = procRoot + QLatin1Char('/') + entry;
        QString exe = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
        if (!exe.isEmpty()) {
            // A replaced or deleted program file is still the program that runs.
            if (exe.endsWith(QLatin1String(" (deleted)")))
                exe.chop(10);
            names.append(QFileInfo(exe).fileName());
            continue;
        }
        // Processes of other users hide their link; their short name is still readable.
        QFile comm(folder + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return names;
}

bool anyProcessNamed(const QString& word, const QString& procRoot)
{
    for (const QString& name : runningExecutableNames(procRoot)) {
        if (name.contains(word, Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace fw::platform
