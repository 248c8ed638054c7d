#pragma once

#include <cctype>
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
