/*
 * Prepares the destination of a run on disk: it checks output names, makes the folder, takes an
 * empty folder away again and clears unfinished files. Failures come back as one line of text,
 * worked out from errno and a second look at the path. Links are examined with lstat where the
 * link itself matters and with stat where its target does.
 */
#include "core/run/output_files.h"

#include "core/base/byte_sink.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::run {

namespace {

// Why `folder` cannot be the destination, after mkdir failed with `error`.
std::string folderProblem(const std::string& folder, int error)
{
    std::string reason;
    struct stat info {};
    if (error == EEXIST && ::lstat(folder.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(folder, ec).string();
            struct stat followed {};
            // Stat follows the link. A link to a folder was already accepted by
            // MakeDestinationFolder, so a target that is found here is something else.
            if (::stat(folder.c_str(), &followed) == 0)
                reason = "a link to \"" + target + "\", which is not a folder";
            else if (errno == ELOOP)
                reason = "its links lead round in a loop";
            else
                reason = "a link to \"" + target + "\", which does not exist";
        } else if (S_ISREG(info.st_mode)) {
            reason = "a file, not a folder";
        } else {
            reason = "not a folder";
        }
    } else if (error == ELOOP) {
        reason = "its links lead round in a loop";
    } else if (error == ENOENT) {
        reason = "the folder it belongs in does not exist";
    } else if (error == ENOTDIR) {
        reason = "a file stands where a folder above it should be";
    } else {
        reason = std::strerror(error);
    }
    return folder + ": " + reason;
}

bool allDigits(const std::string& text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    // Empty text passes too, which lets an output name without a frame number match.
    return true;
}

} // namespace

bool OutputNameTaken(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Result<bool> MakeDestinationFolder(const std::string& folder)
{
    struct stat info {};
    // Stat follows links, so a link to a folder serves as the destination; false tells the caller
    // that this call did not make it.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return false;
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    // The error number is passed by value, because the calls made while finding the reason can
    // overwrite errno.
    return Result<bool>::failure(folderProblem(folder, errno));
}

// The name is empty unless Take was given one, and then there is nothing to remove.
MadeFolder::~MadeFolder()
{
    // Fails, as it should, once anything is in it.
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
}

Status RemoveStaleTemporaries(const std::string& folder, const std::string& base, const std::string& extension)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return Status::failure("Cannot read the folder \"" + folder + "\": " + std::strerror(errno));
    const std::string ending = "." + extension;
    std::string problem;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::optional<std::string> target = TemporaryTargetName(entry->d_name);
        // For base "clip" and extension "gif", "clip12.gif" leaves "12" between the two and
        // matches, while "clip-a.gif" leaves "-a" and stays. The length test comes first, so that
        // base and ending cannot overlap and the length given to substr cannot wrap below zero.
        if (!target || target->size() < base.size() + ending.size() || target->compare(0, base.size(), base) != 0
            || target->compare(target->size() - ending.size(), ending.size(), ending) != 0
            || !allDigits(target->substr(base.size(), target->size() - base.size() - ending.size())))
            continue;
        const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + entry->d_name;
        // A file that has already gone counts as removed. After a failure the loop goes on with
        // the other files and keeps only the first problem.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && problem.empty())
            problem = "Cannot remove the unfinished file \"" + path + "\": " + std::strerror(errno);
    }
    return problem.empty() ? Status() : Status::failure(problem);
}

} // namespace fw::run
