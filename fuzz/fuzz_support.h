#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>

// What every fuzz target shares: a stop with a message when a property fails (libFuzzer keeps
// the input as a crash), and a scratch folder of the process's own.
namespace fw::fuzz {

// Control characters and NUL shown as \xNN, so that a message shows what the input held.
inline std::string printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "property failed: %s\n", printable(what).c_str());
    std::abort();
}

inline void require(bool holds, const std::string& what)
{
    if (!holds)
        fail(what);
}

// A folder under the temporary folder, made once per process and left for the runner to clear.
inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/fw-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        return pattern;
    }();
    return folder;
}

} // namespace fw::fuzz
