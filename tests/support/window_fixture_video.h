#pragma once

#include "fixture_video.h"

#include <QtGlobal>

#include <filesystem>

namespace fw::testsupport {

// Writes a fixture video for a window test, which cannot go on without it.
inline std::filesystem::path WriteFixtureVideo(const std::filesystem::path& file, const fixtures::VideoPlan& plan)
{
    const Status written = fixtures::writeVideo(file, plan);
    if (!written.ok())
        qFatal("fixture: %s", written.error().c_str());
    return file;
}

} // namespace fw::testsupport
