/*
 * Turns a crop between its text form and a rectangle, and cuts that rectangle out of pictures.
 * Parsing checks only the form and a size of at least 1 x 1; whether the crop fits a picture is a
 * separate question, answered by CheckCropInside. The copying functions don't ask it: they pass
 * the crop through ClampCrop, so a crop that reaches too far yields a smaller picture instead of
 * an error.
 */
#include "core/pixel/crop.h"

#include "core/pixel/depth_convert.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace fw::pixel {

namespace {

constexpr const char* kCropForm = "write it as WxH+X+Y (width x height + left + top), for example 320x240+16+8.";

// A run of digits at `pos`, moved past; none when there is no digit or the number does not fit.
std::optional<int> readNumber(std::string_view text, std::size_t& pos)
{
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    // from_chars would accept a minus sign for an int, so the first character has to be a digit.
    // On failure pos stays where it was.
    if (first == last || *first < '0' || *first > '9')
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc())
        return std::nullopt;
    pos += static_cast<std::size_t>(end - first);
    return value;
}

bool readChar(std::string_view text, std::size_t& pos, std::string_view accepted)
{
    if (pos >= text.size() || accepted.find(text[pos]) == std::string_view::npos)
        return false;
    ++pos;
    return true;
}

} // namespace

std::string CropText(const CropRect& crop)
{
    return std::to_string(crop.width) + "x" + std::to_string(crop.height) + "+" + std::to_string(crop.x) + "+"
        + std::to_string(crop.y);
}

Result<CropRect> ParseCropText(std::string_view text)
{
    std::size_t pos = 0;
    std::optional<int> w, h, x, y;
    // The chain stops at the first part that doesn't match, so all four numbers are set only when
    // formed is true. The last test refuses trailing text, as in "320x240+16+8 ".
    const bool formed = (w = readNumber(text, pos)) && readChar(text, pos, "xX") && (h = readNumber(text, pos))
        && readChar(text, pos, "+") && (x = readNumber(text, pos)) && readChar(text, pos, "+")
        && (y = readNumber(text, pos)) && pos == text.size();
    if (!formed) {
        // Appended in steps: GCC 12 warns falsely about a literal + std::string here.
        std::string message = "\"";
        message.append(text).append("\" is no crop: ").append(kCropForm);
        return Result<CropRect>::failure(std::move(message));
    }
    // The text gives the size first, CropRect the corner first: "320x240+16+8" becomes {16, 8,
    // 320, 240}.
    const CropRect crop{*x, *y, *w, *h};
    if (crop.width < 1 || crop.height < 1)
        return Result<CropRect>::failure("The crop " + CropText(crop)
                                         + " keeps nothing: it must be at least 1 x 1 pixel.");
    return crop;
}

Status CheckCropInside(const CropRect& crop, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return Status::failure("There is no picture to crop yet.");
    // Subtractions, so that no sum can overflow.
    if (crop.width < 1 || crop.height < 1 || crop.x < 0 || crop.y < 0 || crop.width > pictureWidth
        || crop.height > pictureHeight || crop.x > pictureWidth - crop.width || crop.y > pictureHeight - crop.height)
        return Status::failure("The crop " + CropText(crop) + " reaches past the picture, which is "
                               + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) + " pixels.");
    return {};
}

CropRect ClampCrop(const CropRect& crop, int pictureWidth, int pictureHeight)
{
    const int w = std::max(pictureWidth, 1);
    const int h = std::max(pictureHeight, 1);
    CropRect c;
    // The corner stays at or below w - 1, so the lower bound c.x + 1 of the far edge never exceeds
    // w, as std::clamp requires. In a picture 100 wide, x 90 with width 20 gives 90 to 100, so 10
    // columns; x 150 with width 10 gives 99 to 100, the last column; x -5 with width 20 gives 0 to
    // 15.
    c.x = std::clamp(crop.x, 0, w - 1);
    c.y = std::clamp(crop.y, 0, h - 1);
    // The far edges in 64 bits: x + width may pass the largest int.
    const long long right = std::clamp<long long>(static_cast<long long>(crop.x) + crop.width, c.x + 1, w);
    const long long bottom = std::clamp<long long>(static_cast<long long>(crop.y) + crop.height, c.y + 1, h);
    c.width = static_cast<int>(right - c.x);
    c.height = static_cast<int>(bottom - c.y);
    return c;
}

Status CropPicture(const Dib& source, const CropRect& crop, Dib& target)
{
    const int bpp = source.bitsPerPixel();
    if (bpp < 8 || bpp % 8 != 0)
        return Status::failure("Unsupported picture depth");
    // Handled before ClampCrop, which returns at least 1 x 1 even for an empty picture and would
    // lead to reading a pixel that isn't there.
    if (source.isEmpty()) {
        target.clear();
        return {};
    }
    const CropRect c = ClampCrop(crop, source.width(), source.height());
    if (!target.reshape(c.width, c.height, bpp))
        return Status::failure("Out of memory");
    target.palette() = source.palette();
    const std::size_t bytes = static_cast<std::size_t>(bpp / 8);
    // The target is reshaped before these rows are read, so source and target must be separate
    // pictures.
    for (int y = 0; y < c.height; ++y)
        std::memcpy(target.scanLine(y), source.scanLine(c.y + y) + static_cast<std::size_t>(c.x) * bytes,
                    static_cast<std::size_t>(c.width) * bytes);
    return {};
}

Status CropTo24Bits(const Dib& source, const std::optional<CropRect>& crop, Dib& target)
{
    if (!crop || source.isEmpty())
        return To24Bits(source, target);
    if (source.bitsPerPixel() == 24)
        return CropPicture(source, *crop, target);
    if (source.bitsPerPixel() != 32)
        return Status::failure("Unsupported picture depth");
    // Copy32To24 checks no bounds itself, so the crop has to be cut to the picture first.
    const CropRect c = ClampCrop(*crop, source.width(), source.height());
    if (!target.reshape(c.width, c.height, 24))
        return Status::failure("Out of memory");
    Copy32To24(source, c.x, c.y, c.width, c.height, target);
    return {};
}

} // namespace fw::pixel
