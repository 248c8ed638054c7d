#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// An independent GIF LZW decoder for tests: a code stream (sub-blocks already joined) back to
// colour indexes. Empty when the stream is malformed or lacks its end code.
namespace fw::testsupport {

// clearCodes, when given, receives how many clear codes the stream holds.
std::optional<std::vector<std::uint8_t>> LzwDecode(
    const std::vector<std::uint8_t>& stream, int minCodeSize, int* clearCodes = nullptr);

} // namespace fw::testsupport
