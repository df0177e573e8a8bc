/*
 * Encodes an image surface to PNG in memory: cairo hands its output to Append piece by piece, and
 * each piece is added to the caller's vector. A false return leaves that vector empty.
 */
#include "platform/PngEncode.h"

#include <cairo.h>

#include "platform/Canvas.h"

namespace platform {

namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool EncodePng(const ImageSurface& image, std::vector<unsigned char>& png, std::string* error)
{
    png.clear();
    if (!image.Ok() || !image.Handle()) {
        if (error) *error = image.Error().empty() ? "no image" : image.Error();
        return false;
    }
    cairo_surface_flush(image.Handle());
    const cairo_status_t st = cairo_surface_write_to_png_stream(image.Handle(), Append, &png);
    if (st != CAIRO_STATUS_SUCCESS) {
        // Cairo may fail after some pieces were appended, so the partial picture is dropped.
        png.clear();
        if (error) *error = std::string("cannot encode the picture: ") + cairo_status_to_string(st);
        return false;
    }
    return true;
}

}  // namespace platform
