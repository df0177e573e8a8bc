// Targets of the canvas: ARGB32 image surfaces (with PNG and JPEG writers)
// and PDF documents.
#include "platform/Canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef BRANTLOW_HAVE_JPEG
#include <csetjmp>

#include <jpeglib.h>
#endif

namespace platform {

namespace {
// Both image constructors' sizes end up in cairo, but only the one taking a width and height tests
// this limit, on the scaled pixel size.
constexpr int kMaxPixels = 32767;  // Cairo's limit on an image side

// Callers may pass a null error pointer when they only want the yes or no result.
void SetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}
}  // namespace

// -------------------------------------------------------------- ImageSurface

ImageSurface::ImageSurface(int width, int height, double scale)
{
    // NaN compares false with everything and would slip past both range tests, so finiteness is
    // asked first.
    if (!std::isfinite(scale) || scale <= 0.0 || scale > 16.0) {
        m_error = "invalid scale factor";
        return;
    }
    // Rounding up keeps a partly covered last pixel: 101 units at scale 1.5 give 151.5, so 152
    // pixels. The product stays a double until the limit has been tested, since converting an
    // oversized value to int would be undefined.
    const double pw = std::ceil(width * scale);
    const double ph = std::ceil(height * scale);
    if (width < 1 || height < 1 || pw > kMaxPixels || ph > kMaxPixels) {
        m_error = "invalid image size";
        return;
    }
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw), static_cast<int>(ph));
    // Cairo reports failure through an error surface, not a null pointer, and that surface still
    // has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        m_error = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        return;
    }
    // With the device scale set, drawing is done in user units. m_width and m_height therefore
    // hold user units, while PixelWidth and PixelHeight ask the surface for its real pixels.
    cairo_surface_set_device_scale(s, scale, scale);
    // The members are set only after every test has passed, so a null m_surface marks a failed
    // construction for Ok(), Error() and the destructor.
    m_surface = s;
    m_width = width;
    m_height = height;
    m_scale = scale;
}

// Takes over the caller's reference: it is released here if the surface is in error, otherwise in
// the destructor. The width and height are taken straight from the pixel size.
ImageSurface::ImageSurface(cairo_surface_t* adopted)
{
    if (!adopted) {
        m_error = "no image";
        return;
    }
    if (cairo_surface_status(adopted) != CAIRO_STATUS_SUCCESS) {
        m_error = cairo_status_to_string(cairo_surface_status(adopted));
        cairo_surface_destroy(adopted);
        return;
    }
    m_surface = adopted;
    m_width = cairo_image_surface_get_width(adopted);
    m_height = cairo_image_surface_get_height(adopted);
}

// A missing or damaged file still yields an object, because cairo hands back an error surface and
// the constructor turns its status into m_error. Callers must test Ok(), not the pointer.
std::unique_ptr<ImageSurface> ImageSurface::ReadPng(const std::string& path)
{
    return std::unique_ptr<ImageSurface>(
        new ImageSurface(cairo_image_surface_create_from_png(path.c_str())));
}

ImageSurface::~ImageSurface()
{
    if (m_surface) cairo_surface_destroy(m_surface);
}

bool ImageSurface::Ok() const
{
    return m_surface && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
}

// A construction error comes first because no surface is left to ask by then. On a sound surface
// the result is cairo's text for success, so an empty string is no test for the absence of errors.
std::string ImageSurface::Error() const
{
    if (!m_error.empty()) return m_error;
    if (!m_surface) return "no image";
    return cairo_status_to_string(cairo_surface_status(m_surface));
}

int ImageSurface::PixelWidth() const
{
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}
int ImageSurface::PixelHeight() const
{
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

namespace {
// Un-premultiplied ARGB of a pixel; 0 outside.
std::uint32_t ReadArgb(cairo_surface_t* s, int x, int y)
{
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return 0;
    // Cairo may hold back drawing, so it must be flushed before the pixel memory is read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::size_t>(y) * stride + 4 * x);
    // The top byte of an RGB24 pixel is undefined, so such a pixel counts as opaque.
    std::uint32_t a = format == CAIRO_FORMAT_RGB24 ? 255 : (v >> 24) & 0xFF;
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return 0;
    // A fully transparent pixel has no colour to recover, and the division by a below would fail.
    if (a == 0) return 0;
    // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) /
    // 128 = 128. The cap at 255 covers a component stored larger than its alpha.
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    const std::uint32_t r = un((v >> 16) & 0xFF), g = un((v >> 8) & 0xFF), b = un(v & 0xFF);
    return (a << 24) | (r << 16) | (g << 8) | b;
}
}  // namespace

// Black, fully transparent and outside pixels all read as 0 here. Alpha() separates black from the
// other two.
std::uint32_t ImageSurface::PixelRgb(int x, int y) const
{
    return ReadArgb(m_surface, x, y) & 0xFFFFFF;
}

int ImageSurface::Alpha(int x, int y) const
{
    return static_cast<int>((ReadArgb(m_surface, x, y) >> 24) & 0xFF);
}

Colour ImageSurface::PixelColour(int x, int y) const
{
    const std::uint32_t v = PixelRgb(x, y);
    return MakeColour((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The SOURCE operator replaces colour and alpha together instead of blending, so the whole image
// is opaque afterwards.
void ImageSurface::Fill(Colour colour)
{
    if (!Ok()) return;
    cairo_t* cr = cairo_create(m_surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, ColourRed(colour) / 255.0, ColourGreen(colour) / 255.0,
                         ColourBlue(colour) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Copies raw pixels from the top left corner over the area both images share. Scales are not
// considered, and pixels beyond the shared area keep their content.
void ImageSurface::CopyFrom(const ImageSurface& other)
{
    // Copying onto itself would give memcpy overlapping ranges, which is undefined.
    if (!Ok() || !other.Ok() || &other == this) return;
    if (cairo_image_surface_get_format(other.m_surface) != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(other.m_surface);
    cairo_surface_flush(m_surface);
    const int w = std::min(PixelWidth(), other.PixelWidth());
    const int h = std::min(PixelHeight(), other.PixelHeight());
    const unsigned char* src = cairo_image_surface_get_data(other.m_surface);
    unsigned char* dst = cairo_image_surface_get_data(m_surface);
    // The strides can differ when the widths do, so rows are copied one at a time.
    const int ss = cairo_image_surface_get_stride(other.m_surface);
    const int ds = cairo_image_surface_get_stride(m_surface);
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + static_cast<std::size_t>(row) * ds,
                    src + static_cast<std::size_t>(row) * ss, static_cast<std::size_t>(w) * 4);
    // Cairo cannot see direct writes to the memory and has to be told that whatever it derived
    // from the old pixels is stale.
    cairo_surface_mark_dirty(m_surface);
}

// Moves the content by whole pixels, right for positive dx and down for positive dy, and paints
// the uncovered strips with an opaque fill. Content pushed over an edge is lost.
void ImageSurface::Shift(int dx, int dy, Colour fill)
{
    if (!Ok() || (dx == 0 && dy == 0)) return;
    if (cairo_image_surface_get_format(m_surface) != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(m_surface);
    const int w = PixelWidth(), h = PixelHeight();
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // At alpha 255 the premultiplied components equal the plain ones, so the colour can be packed
    // as it is.
    const std::uint32_t pixel = 0xFF000000u | (static_cast<std::uint32_t>(ColourRed(fill)) << 16) |
                                (static_cast<std::uint32_t>(ColourGreen(fill)) << 8) |
                                static_cast<std::uint32_t>(ColourBlue(fill));
    auto row = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    };
    // Columns that survive the move: width 100 with dx -30 keeps 70, and with dx 150 keeps none,
    // so each row is simply filled.
    const int keepW = std::max(0, w - std::abs(dx));
    // Rows are visited so that a row is read before it is overwritten.
    for (int k = 0; k < h; ++k) {
        // With 10 rows and dy 2 the work runs upwards: row 9 takes row 7, which is itself replaced
        // only two steps later. For dy 0 or less it runs downwards for the same reason.
        const int y = dy > 0 ? h - 1 - k : k;
        const int from = y - dy;
        std::uint32_t* out = row(y);
        if (from < 0 || from >= h || keepW == 0) {
            std::fill(out, out + w, pixel);
            continue;
        }
        const std::uint32_t* in = row(from);
        if (dx >= 0) {
            // Without a vertical move, in and out are the same row and the ranges can overlap,
            // which memmove allows and memcpy does not. The strip is filled only afterwards, as it
            // may cover pixels still to be moved.
            std::memmove(out + dx, in, static_cast<std::size_t>(keepW) * 4);
            std::fill(out, out + std::min(dx, w), pixel);
        } else {
            // Here dx is negative, so in - dx skips the columns that leave on the left: dx -30
            // starts reading at pixel 30.
            std::memmove(out, in - dx, static_cast<std::size_t>(keepW) * 4);
            std::fill(out + keepW, out + w, pixel);
        }
    }
    cairo_surface_mark_dirty(m_surface);
}

// Redraws one pixel rectangle, with x1 and y1 exclusive, by running draw on a temporary surface of
// that size and copying the result over. The callback can draw the complete scene in its usual
// coordinates, since whatever misses the part is cut off.
void DrawSurfacePart(ImageSurface& surface, int x0, int y0, int x1, int y1,
                     const std::function<void(Canvas&)>& draw)
{
    if (!surface.Ok() || !draw) return;
    // Clamping comes before the emptiness test, so a rectangle wholly outside the surface ends up
    // empty and is dropped.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, surface.PixelWidth());
    y1 = std::min(y1, surface.PixelHeight());
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(part);
        return;
    }
    // The part lies where it lies on the whole surface: the same user
    // coordinates reach the same pixels, moved by whole pixels only.
    const double s = surface.Scale() > 0.0 ? surface.Scale() : 1.0;
    cairo_surface_set_device_scale(part, s, s);
    // The offset counts in pixels, not user units. At scale 2 with x0 200, user x 100 reaches
    // pixel 200 and lands in column 0 of the part.
    cairo_surface_set_device_offset(part, -x0, -y0);
    cairo_t* cr = cairo_create(part);
    {
        // The canvas is given the size of the whole surface, not of the part, so that draw lays
        // things out as it would there. It works on cr, so its scope ends before cr is destroyed.
        Canvas canvas(cr, surface.Width(), surface.Height(), s);
        canvas.Clear(0xFFFFFF);
        draw(canvas);
    }
    cairo_destroy(cr);
    cairo_surface_flush(part);
    cairo_t* out = cairo_create(surface.Handle());
    // SOURCE replaces the old pixels outright, and the NEAREST filter below copies them without
    // smoothing, so no seam is blended in at the edges of the part.
    cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
    // The part's own scale and offset also apply when it serves as a source, so origin 0, 0 puts
    // it back in its place.
    cairo_set_source_surface(out, part, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(out), CAIRO_FILTER_NEAREST);
    // The target has its own device scale, so pixels are turned back into user units: 200 to 300
    // at scale 2 becomes 100 to 150.
    cairo_rectangle(out, x0 / s, y0 / s, (x1 - x0) / s, (y1 - y0) / s);
    cairo_fill(out);
    cairo_destroy(out);
    cairo_surface_destroy(part);
}

bool ImageSurface::WritePng(const std::string& path, std::string* error) const
{
    if (!Ok()) {
        SetError(error, Error());
        return false;
    }
    const cairo_status_t st = cairo_surface_write_to_png(m_surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        SetError(error, std::string("cannot write ") + path + ": " + cairo_status_to_string(st));
        return false;
    }
    return true;
}

// Fixed when the program is built. Where it is false, WriteJpeg fails with a message and creates
// no file.
bool ImageSurface::JpegSupported()
{
#ifdef BRANTLOW_HAVE_JPEG
    return true;
#else
    return false;
#endif
}

#ifdef BRANTLOW_HAVE_JPEG
namespace {
// mgr has to remain the first member: libjpeg only knows a pointer to it, and JpegOnError casts
// that pointer back to the whole trap.
struct JpegErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {0};
};

// libjpeg's default handler exits the program; jump back to the writer.
[[noreturn]] void JpegOnError(j_common_ptr cinfo)
{
    // The message is formatted before the jump and kept in the trap, where WriteJpeg reads it
    // after landing.
    auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}
// Drops warnings and trace messages, which libjpeg would otherwise print to stderr.
void JpegOnMessage(j_common_ptr, int) {}
}  // namespace
#endif

bool ImageSurface::WriteJpeg(const std::string& path, int quality, std::string* error) const
{
    if (!Ok()) {
        SetError(error, Error());
        return false;
    }
#ifdef BRANTLOW_HAVE_JPEG
    const int q = std::clamp(quality, 1, 100);
    // JPEG has no alpha: composite over white first.
    const int w = PixelWidth(), h = PixelHeight();
    // The pixel buffer is created before setjmp because a longjmp must not skip destructors.
    // Nothing that needs one may be created between setjmp and the end of the compression.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // ReadArgb returns plain colour, so alpha is applied once, here. Black at alpha 128
            // becomes (0 + 255 * 127 + 127) / 255 = 127, where the added 127 rounds.
            const std::uint32_t v = ReadArgb(m_surface, x, y);
            const unsigned a = (v >> 24) & 0xFF;
            unsigned char* o = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            const unsigned c[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<unsigned char>((c[k] * a + 255 * (255 - a) + 127) / 255);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        SetError(error, std::string("cannot write ") + path + ": " + std::strerror(errno));
        return false;
    }
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    // The handlers are in place before jpeg_create_compress, as that call can already report an
    // error.
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = JpegOnError;
    trap.mgr.emit_message = JpegOnMessage;
    // The first pass returns 0 and goes on. A libjpeg error comes back here with 1, and the
    // half-written file is closed and then removed.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
        std::remove(path.c_str());
        SetError(error, std::string("cannot write ") + path + ": " + trap.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and include a quality of their own, so they go after
    // the one and before jpeg_set_quality.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, q, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered data may reach the disk only on closing, so a full disk can first show up here.
    if (std::fclose(f) != 0) {
        SetError(error, std::string("cannot write ") + path + ": write error");
        std::remove(path.c_str());
        return false;
    }
    return true;
#else
    (void)quality;
    SetError(error, "cannot write " + path + ": JPEG output is not available in this build");
    return false;
#endif
}

// --------------------------------------------------------------- PdfDocument

PdfDocument::PdfDocument(const std::string& path, double widthPoints, double heightPoints)
{
    // The finite tests catch NaN, which would pass all four comparisons.
    if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints) || widthPoints < 1.0 ||
        heightPoints < 1.0 || widthPoints > 14400.0 || heightPoints > 14400.0) {
        m_error = "invalid page size";
        return;
    }
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), widthPoints, heightPoints);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        m_error = std::string("cannot create ") + path + ": " +
                  cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        return;
    }
    m_surface = s;
    m_width = widthPoints;
    m_height = heightPoints;
}

// The result is a document object even if the size or path was refused, so callers test Ok().
std::unique_ptr<PdfDocument> PdfDocument::FromMillimetres(const std::string& path, double widthMm,
                                                          double heightMm)
{
    return std::make_unique<PdfDocument>(path, widthMm * kPointsPerMillimetre,
                                         heightMm * kPointsPerMillimetre);
}

PdfDocument::~PdfDocument()
{
    if (m_surface) {
        // Finishing explicitly completes the file even if something else, such as a cairo_t, still
        // holds a reference to the surface.
        if (!m_finished) cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }
}

bool PdfDocument::Ok() const
{
    return m_surface && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
}

std::string PdfDocument::Error() const
{
    if (!m_error.empty()) return m_error;
    if (!m_surface) return "no document";
    return cairo_status_to_string(cairo_surface_status(m_surface));
}

// Emits the current page; what is drawn next goes to the following one. After Finish() it does
// nothing, as using a finished surface would put it into an error state.
void PdfDocument::NewPage()
{
    if (!Ok() || m_finished) return;
    cairo_surface_show_page(m_surface);
}

// The current page is emitted before the size changes, so the new size applies to the next page
// only. A refused size still turns the page and keeps the previous size.
void PdfDocument::NewPage(double widthPoints, double heightPoints)
{
    NewPage();
    if (!Ok() || m_finished) return;
    if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints) || widthPoints < 1.0 ||
        heightPoints < 1.0 || widthPoints > 14400.0 || heightPoints > 14400.0)
        return;
    cairo_pdf_surface_set_size(m_surface, widthPoints, heightPoints);
    m_width = widthPoints;
    m_height = heightPoints;
}

// May be called repeatedly, as m_finished keeps the surface from being finished twice.
// SURFACE_FINISHED counts as success because it only tells that the surface was touched after its
// end.
bool PdfDocument::Finish()
{
    if (!m_surface) return false;
    if (!m_finished) {
        cairo_surface_finish(m_surface);
        m_finished = true;
    }
    return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS ||
           cairo_surface_status(m_surface) == CAIRO_STATUS_SURFACE_FINISHED;
}

}  // namespace platform
