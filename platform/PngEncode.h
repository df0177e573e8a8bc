// An image surface as PNG bytes in memory, for documents that embed the
// picture without a file of their own.
#pragma once

#include <string>
#include <vector>

namespace platform {

class ImageSurface;

// False with the reason in *error when the surface is unusable or cannot be
// encoded.
bool EncodePng(const ImageSurface& image, std::vector<unsigned char>& png,
               std::string* error = nullptr);

}  // namespace platform
