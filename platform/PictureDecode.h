// Decoding pictures from bytes (the job's picture streams, downloads): PNG
// and JPEG, told apart by their signatures, never by a name or a content type.
//
// The bytes are outside input: anything that is not a complete picture of
// one of the two formats, or one larger than the limits, is refused with a
// reason and never reaches the drawing code half-decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Canvas.h"

namespace platform {

enum class PictureFormat { Unknown, Png, Jpeg };

// The format by the first bytes (PNG's 8-byte signature, JPEG's FF D8 FF).
PictureFormat SniffPictureFormat(std::span<const std::uint8_t> bytes);

struct PictureLimits {
    int maxSide = 8192;                             // pixels, each way
    std::uint64_t maxPixels = 40ull * 1000 * 1000;  // width x height
};

// The decoded picture as an ARGB32 surface (scale 1, one pixel per unit),
// or null with the reason in *error.
std::unique_ptr<ImageSurface> DecodePicture(std::span<const std::uint8_t> bytes,
                                            std::string* error = nullptr,
                                            const PictureLimits& limits = PictureLimits());

}  // namespace platform
