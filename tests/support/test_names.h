#pragma once

#include "fixture_video.h"

#include <cctype>
#include <ostream>
#include <string>

namespace fw::enginetest {

// A file name as a test name: letters and digits, "_" for the rest.
inline std::string TestNameOf(std::string fileName)
{
    for (char& c : fileName)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return fileName;
}

} // namespace fw::enginetest

namespace fw::fixtures {

// Test names and CTest entries show the clip's file name, not the plan's bytes.
inline void PrintTo(const NamedPlan& plan, std::ostream* os)
{
    *os << plan.name;
}

} // namespace fw::fixtures
