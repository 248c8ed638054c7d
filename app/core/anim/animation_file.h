#pragma once

#include "core/base/byte_sink.h"
#include "core/base/result.h"

#include <functional>
#include <optional>
#include <string>

namespace fw::anim {

// Writes a finished animation to `path` through the one file writer. A writer that failed or
// holds no frame is refused before the file is touched, so any earlier file stays as it was.
// `format` starts the refusal's text ("APNG", "WebP").
Status SaveAnimation(const std::string& path, const std::optional<Status>& failure, int frameCount,
                     const char* format, const std::function<Status(ByteSink&)>& finish);

} // namespace fw::anim
