#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// File sizes as the user reads and types them. A kilobyte is 1024 bytes and a megabyte 1024
// kilobytes, as the limits users quote mean them ("256 KB" for a 256 KiB chat emote).
namespace fw::run {

inline constexpr std::uint64_t kKilobyte = 1024;
inline constexpr std::uint64_t kMegabyte = 1024 * 1024;

// The limits offered in the output window's "Fit under" list, after "No limit".
inline constexpr std::uint64_t kSizeLimitChoices[] = {256 * kKilobyte, 1 * kMegabyte, 5 * kMegabyte,
                                                      8 * kMegabyte,   10 * kMegabyte, 25 * kMegabyte};

// An estimate for the "About ..." label: megabytes from 1 MB on, kilobytes below, with one
// decimal, rounded to the nearest tenth with halves up ("4.2 MB", "812.3 KB"); a kilobyte
// figure that rounds to 1024.0 is written "1.0 MB".
std::string ApproximateSizeText(std::uint64_t bytes);

// A size typed or given on the command line: a number, with or without decimals, then
// optionally a unit, in any case and after blanks or none: K, KB or KiB; M, MB or MiB; B, byte,
// bytes or none for bytes. Rounded to the nearest byte. Nothing for anything else, for zero and
// for more than 1 TB.
std::optional<std::uint64_t> ParseSizeLimit(std::string_view text);

// A limit in the shortest form that reads back as the same number of bytes: megabytes from
// 1 MB on, else kilobytes, with up to three decimals ("8 MB", "256 KB", "2.5 MB"); the plain
// number of bytes when no such form exists.
std::string SizeLimitText(std::uint64_t bytes);

} // namespace fw::run
