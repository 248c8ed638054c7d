#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Splits a GIF file into its blocks for tests that check the layout byte by byte: header,
// logical screen, tables, extensions, image descriptors and their LZW data.
namespace fw::testsupport {

struct GifExtensionBlock {
    std::uint8_t label = 0;
    std::vector<std::vector<std::uint8_t>> subBlocks; // first one is the fixed part
};

struct GifImageBlock {
    std::vector<GifExtensionBlock> extensions; // those just before this image
    int left = 0, top = 0, width = 0, height = 0;
    std::uint8_t packed = 0;
    std::vector<std::uint8_t> localTable; // raw bytes, padded as written
    int minCodeSize = 0;
    std::vector<int> subBlockSizes;
    std::vector<std::uint8_t> codeStream; // sub-blocks joined
    std::vector<std::uint8_t> indexes;    // decoded by our test decoder
};

struct GifFile {
    std::string version; // "87a" or "89a"
    int screenWidth = 0, screenHeight = 0;
    std::uint8_t packed = 0, background = 0, aspect = 0;
    std::vector<std::uint8_t> globalTable;
    std::vector<GifImageBlock> images;
    std::vector<GifExtensionBlock> trailingExtensions; // extensions of frames without pixels
    bool trailer = false;

    // Loop count of the NETSCAPE2.0 block, if any.
    std::optional<int> loopCount() const;
    int extensionCount() const;
};

// Empty with an error text in *error when the bytes are not a well-formed GIF.
std::optional<GifFile> ParseGif(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

} // namespace fw::testsupport
