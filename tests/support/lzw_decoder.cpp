#include "support/lzw_decoder.h"

namespace fw::testsupport {

// Written from the published GIF89a description, as a decoder reads it: the table grows one
// entry per code after the first, and the width grows when the next entry reaches 2^width.
std::optional<std::vector<std::uint8_t>> LzwDecode(const std::vector<std::uint8_t>& stream, int minCodeSize, int* clearCodes)
{
    if (clearCodes)
        *clearCodes = 0;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<int> prefix(4096, -1);
    std::vector<std::uint8_t> suffix(4096, 0);
    std::vector<std::uint8_t> first(4096, 0);
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    std::vector<std::uint8_t> out;
    std::size_t bitPos = 0;
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    bool sawClear = false;
    auto expand = [&](int code) {
        std::vector<std::uint8_t> s;
        for (int c = code; c >= 0; c = prefix[static_cast<std::size_t>(c)])
            s.push_back(suffix[static_cast<std::size_t>(c)]);
        out.insert(out.end(), s.rbegin(), s.rend());
    };
    while (true) {
        if (bitPos + static_cast<std::size_t>(width) > stream.size() * 8)
            return std::nullopt;
        int code = 0;
        for (int b = 0; b < width; ++b, ++bitPos)
            code |= ((stream[bitPos / 8] >> (bitPos % 8)) & 1) << b;
        if (code == clear) {
            if (clearCodes)
                ++*clearCodes;
            sawClear = true;
            width = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        if (!sawClear)
            return std::nullopt; // our writer always starts with a clear code
        if (previous < 0) {
            if (code >= clear)
                return std::nullopt;
            expand(code);
            previous = code;
            continue;
        }
        if (code > next || next > 4096)
            return std::nullopt;
        std::uint8_t head;
        if (code < next) {
            head = first[static_cast<std::size_t>(code)];
        } else {
            head = first[static_cast<std::size_t>(previous)];
        }
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = previous;
            suffix[static_cast<std::size_t>(next)] = head;
            first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(previous)];
            ++next;
        }
        expand(code);
        previous = code;
        if (next >= (1 << width) && width < 12)
            ++width;
    }
    // Everything after the end code must be the zero padding of the last byte.
    if ((bitPos + 7) / 8 != stream.size())
        return std::nullopt;
    return out;
}

} // namespace fw::testsupport
