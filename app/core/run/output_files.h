#pragma once

#include "core/base/result.h"

#include <string>

// The destination folder and the output files of a generation run, as they are found on disk.
namespace fw::run {

// Whether anything stands under the output name: a file, a folder, or a link, even one leading
// nowhere. The overwrite question is asked for each; the write replaces a link, never follows it.
bool OutputNameTaken(const std::string& path);

// Makes the destination folder when it is missing, one level deep (parents are not created).
// Gives whether this call made it; a failure is one line naming the folder and the reason
// ("/home/u/out: a file, not a folder").
Result<bool> MakeDestinationFolder(const std::string& folder);

// A folder the run made: removed again when the run ends with nothing in it, so that a refused
// or failed run leaves no empty folder behind.
class MadeFolder {
public:
    MadeFolder() = default;
    ~MadeFolder();
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;
    void Take(std::string folder) { m_folder = std::move(folder); }

private:
    std::string m_folder;
};

// Removes the temporaries an earlier run left in the folder when it was ended before it could
// rename them (a kill, a crash, a power cut): the hidden ".NAME.XXXXXXXX.part" files of the names
// this run writes, `base` + optional frame number + "." + `extension`. Other files stay.
// Fails with the first temporary that could not be removed.
Status RemoveStaleTemporaries(const std::string& folder, const std::string& base, const std::string& extension);

} // namespace fw::run
