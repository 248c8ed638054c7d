#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace fw::pixel {

// The part of the picture to keep, in the pixels of the upright picture the player shows
// (turned and with its pixel aspect applied): its top-left corner and its size.
struct CropRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// "WxH+X+Y", the form a crop is typed and given in.
std::string CropText(const CropRect& crop);
// Reads "WxH+X+Y": decimal digits only, W and H at least 1. The message says what is wrong.
Result<CropRect> ParseCropText(std::string_view text);
// Whether the crop lies inside a picture of this size; the message names both.
Status CheckCropInside(const CropRect& crop, int pictureWidth, int pictureHeight);
// The crop cut to the picture, at least 1 x 1 (a crop wholly outside keeps the nearest pixel).
CropRect ClampCrop(const CropRect& crop, int pictureWidth, int pictureHeight);

// The size the pictures have once cropped: the crop's, or the picture's own without one.
inline int CroppedWidth(const std::optional<CropRect>& crop, int pictureWidth)
{
    return crop ? crop->width : pictureWidth;
}
inline int CroppedHeight(const std::optional<CropRect>& crop, int pictureHeight)
{
    return crop ? crop->height : pictureHeight;
}

// The crop's part of a 24- or 32-bit picture, at 24 bits (all of it without a crop). A crop
// reaching past this picture, one that came out smaller than the video said, takes what lies
// inside.
Status CropTo24Bits(const Dib& source, const std::optional<CropRect>& crop, Dib& target);
// The crop's part at the source's own depth (8 bits or more per pixel), cut to the picture.
Status CropPicture(const Dib& source, const CropRect& crop, Dib& target);

} // namespace fw::pixel
