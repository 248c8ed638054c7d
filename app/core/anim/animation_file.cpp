/*
 * Checks a writer's state, lets its callback fill a file sink, and commits only after the callback
 * succeeds; each earlier return leaves the sink uncommitted.
 */
#include "core/anim/animation_file.h"

namespace fw::anim {

Status SaveAnimation(const std::string& path, const std::optional<Status>& failure, int frameCount,
                     const char* format, const std::function<Status(ByteSink&)>& finish)
{
    if (failure)
        return *failure;
    if (frameCount == 0)
        return Status::failure(std::string(format) + ": no frame to write");
    ReplacingFileSink sink(path);
    const Status written = finish(sink);
    if (!written)
        return written;
    return sink.commit();
}

} // namespace fw::anim
