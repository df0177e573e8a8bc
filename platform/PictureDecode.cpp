/*
 * Decodes PNG and JPEG bytes held in memory into cairo image surfaces. DecodePicture picks the
 * decoder by the leading bytes; each decoder reads the header, has SizeAllowed judge the
 * dimensions, and only then allocates and decodes to straight RGBA. FromRgba turns that common
 * form into cairo's pixels. A failure gives a null pointer and a text in *error if the caller
 * passed one, while success leaves *error as it was.
 */
#include "platform/PictureDecode.h"

#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace platform {

namespace {

void SetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

bool SizeAllowed(std::uint64_t w, std::uint64_t h, const PictureLimits& limits, std::string* error)
{
    if (w < 1 || h < 1) {
        SetError(error, "the picture has no pixels");
        return false;
    }
    // Both sides come from 32-bit header fields, so their product fits in 64 bits. Either limit
    // can refuse alone: a picture with both sides within maxSide may still have too many pixels.
    if (w > static_cast<std::uint64_t>(limits.maxSide) ||
        h > static_cast<std::uint64_t>(limits.maxSide) || w * h > limits.maxPixels) {
        SetError(error, "the picture is larger than " + std::to_string(limits.maxSide) + " pixels");
        return false;
    }
    return true;
}

// Straight RGBA rows into the surface's premultiplied native-endian ARGB.
std::unique_ptr<ImageSurface> FromRgba(const std::vector<std::uint8_t>& rgba, int w, int h,
                                       std::string* error)
{
    auto surface = std::make_unique<ImageSurface>(w, h, 1.0);
    if (!surface->Ok()) {
        SetError(error, surface->Error());
        return nullptr;
    }
    cairo_surface_t* s = surface->Handle();
    // cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or it
    // may go on using what it held before.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Rows lie stride bytes apart, as cairo reports it, while the input is packed at four
        // bytes a pixel. The cast keeps the product from overflowing int.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, in += 4) {
            const unsigned a = in[3];
            // cairo expects colours already multiplied by alpha, none above it. A red of 200 at
            // alpha 128 becomes 200 * 128 / 255 = 100, rounded down; at alpha 255 the value is
            // unchanged.
            const unsigned r = in[0] * a / 255, g = in[1] * a / 255, b = in[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return surface;
}

std::unique_ptr<ImageSurface> DecodePng(std::span<const std::uint8_t> bytes, std::string* error,
                                        const PictureLimits& limits)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        SetError(error, std::string("the PNG picture cannot be read: ") + image.message);
        return nullptr;
    }
    // Only the header has been read so far, so an oversized picture is refused before its pixels
    // take memory: 30000 by 30000 would need 3.6 GB as RGBA.
    if (!SizeAllowed(image.width, image.height, limits, error)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows without padding, the layout FromRgba counts on.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        SetError(error, std::string("the PNG picture is damaged: ") + image.message);
        png_image_free(&image);
        return nullptr;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    png_image_free(&image);
    return FromRgba(rgba, w, h, error);
}

// mgr has to stay the first member: libjpeg keeps a pointer to it alone, and JpegExit casts that
// pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// message is formatted first, then control jumps to the setjmp in DecodeJpeg.
void JpegExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are counted (a truncated picture is one), never printed.
void JpegQuiet(j_common_ptr info, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped.
    if (level < 0) ++info->err->num_warnings;
}

std::unique_ptr<ImageSurface> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error,
                                         const PictureLimits& limits)
{
    jpeg_decompress_struct info;
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    err.mgr.emit_message = JpegQuiet;
    // Everything the jump may skip lives outside this frame's locals that change.
    std::vector<std::uint8_t>* rgba = new std::vector<std::uint8_t>();
    int w = 0, h = 0;
    // Set before the first libjpeg call that can fail, since JpegExit jumps here. w and h change
    // after this point and hold no dependable value after a jump, so this branch must not read
    // them; the pointer rgba does not change and can be deleted.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        delete rgba;
        SetError(error, std::string("the JPEG picture is damaged: ") + err.message);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!SizeAllowed(info.image_width, info.image_height, limits, error)) {
        jpeg_destroy_decompress(&info);
        delete rgba;
        return nullptr;
    }
    // Chosen after the header, which sets the defaults, and before decompression starts. It gives
    // three bytes a pixel, for grey pictures too, as the line buffer and the copy below assume.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    w = static_cast<int>(info.output_width);
    h = static_cast<int>(info.output_height);
    // Filling with 255 makes the picture opaque: the loop below writes three bytes of every four
    // and leaves alpha alone.
    rgba->assign(static_cast<std::size_t>(w) * h * 4, 255);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        // Taken before the read, which moves output_scanline on to the next row.
        const unsigned y = info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        std::uint8_t* out = rgba->data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            out[4 * x] = line[3 * x];
            out[4 * x + 1] = line[3 * x + 1];
            out[4 * x + 2] = line[3 * x + 2];
        }
    }
    // A picture cut short reaches the end with a warning: refuse it.
    const bool truncated = err.mgr.num_warnings > 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::unique_ptr<ImageSurface> result;
    if (truncated)
        SetError(error, "the JPEG picture is incomplete");
    else
        result = FromRgba(*rgba, w, h, error);
    delete rgba;
    return result;
}

}  // namespace

PictureFormat SniffPictureFormat(std::span<const std::uint8_t> bytes)
{
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length is tested first, so short or empty data falls through to Unknown without being
    // read past its end.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) return PictureFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

std::unique_ptr<ImageSurface> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error,
                                            const PictureLimits& limits)
{
    switch (SniffPictureFormat(bytes)) {
    case PictureFormat::Png:
        return DecodePng(bytes, error, limits);
    case PictureFormat::Jpeg:
        return DecodeJpeg(bytes, error, limits);
    case PictureFormat::Unknown:
        break;
    }
    SetError(error, "the data is neither a PNG nor a JPEG picture");
    return nullptr;
}

}  // namespace platform
