// Fuzz target of the background images' readers: the bytes as the stream
// "image_names", as an image descriptor and as a picture stream.
#include <cstddef>
#include <cstdint>
#include <span>

#include "planview/BackgroundImage.h"
#include "platform/PictureDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    planview::ReadImageNames(bytes);
    planview::CBackgroundImage image;
    image.name = "map01";
    image.DecodeDescriptor(bytes);
    platform::PictureLimits limits;
    limits.maxSide = 2048;
    limits.maxPixels = 1u << 20;
    platform::DecodePicture(bytes, nullptr, limits);
    return 0;
}
