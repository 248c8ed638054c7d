/*
 * Copies files and starts detached programs through the standard library and Qt, reporting a
 * failed copy or start as false.
 */
#include "platform/programs.h"

#include <QFile>
#include <QProcess>

#include <filesystem>
#include <system_error>

namespace fw::platform {

bool copyFileReplacing(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(QFile::encodeName(to).toStdString());
    // A link at the target is replaced, not written through.
    if (fs::is_symlink(fs::symlink_status(target, error)))
        fs::remove(target, error);
    // Forgets what the link check or removal reported, such as a target that does not exist yet,
    // so the result speaks for the copy alone.
    error.clear();
    fs::copy_file(fs::path(QFile::encodeName(from).toStdString()), target, fs::copy_options::overwrite_existing,
                  error);
    return !error;
}

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace fw::platform
