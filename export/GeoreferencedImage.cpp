/*
 * Draws the plan view into an offscreen image and writes it with a small text file that ties its
 * pixels to the ground. ExportGeoreferencedImage runs the whole: it checks the options, works out
 * the world file's numbers from the view's corners, converts them to degrees when asked, draws the
 * scene, then writes the image and after it the world file. The numbers come before the drawing,
 * so a position that cannot be converted leaves no file behind. The failures come back as text in
 * the result; nothing here asks the user.
 */
#include "export/GeoreferencedImage.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"

using planview::ViewConversion;
using planview::WorldPoint;

namespace exportfmt {

namespace {

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The extension of the file name (after the last '/'), with its dot; empty
// when there is none.
std::string::size_type ExtensionAt(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "/jobs.old/plan" has no extension, and
    // the path's length is returned for it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
    // A name that only starts with a dot, such as "/jobs/.png", counts as having no extension.
    if (dot == 0 || (slash != std::string::npos && dot == slash + 1)) return path.size();
    return dot;
}

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

GeoImageKind GeoImageKindOf(const std::string& path)
{
    const auto at = ExtensionAt(path);
    if (at >= path.size()) return GeoImageKind::None;
    const std::string ext = Lower(path.substr(at));
    if (ext == ".bmp") return GeoImageKind::Bmp;
    if (ext == ".png") return GeoImageKind::Png;
    if (ext == ".jpg" || ext == ".jpeg") return GeoImageKind::Jpeg;
    return GeoImageKind::None;
}

std::string WorldFileName(const std::string& path, GeoImageKind kind)
{
    // The same search as in GeoImageKindOf, so the part replaced is the part that decided the
    // kind: "/jobs/plan.v2.png" becomes "/jobs/plan.v2.pgw".
    const auto at = ExtensionAt(path);
    const std::string stem = path.substr(0, at);
    switch (kind) {
    case GeoImageKind::Bmp:
        return stem + ".bpw";
    case GeoImageKind::Png:
        return stem + ".pgw";
    case GeoImageKind::Jpeg:
        return stem + ".jgw";
    default:
        return {};
    }
}

std::string WorldFileText(const WorldFileValues& v, bool degrees)
{
    // A pixel is a tiny fraction of a degree, so degrees need more decimals than grid units to
    // keep the scale.
    const char* size = degrees ? "%.12f" : "%.6f";
    const char* place = degrees ? "%.9f" : "%.3f";
    std::string text;
    text += Format(size, v.pixelWidth) + "\r\n";
    // The two rotation terms are zero because the image's rows and columns run along the axes.
    text += "0.0\r\n0.0\r\n";
    // The height is written negative: rows count downwards while northing and latitude grow
    // upwards. The callers keep it positive and the sign is added only here.
    text += Format(size, -v.pixelHeight) + "\r\n";
    text += Format(place, v.x) + "\r\n";
    text += Format(place, v.y) + "\r\n";
    return text;
}

WorldFileValues GridWorldValues(const GeoImageView& view)
{
    const WorldPoint p0 = view.conversion.ScreenToWorld(0, 0);
    const WorldPoint p1 = view.conversion.ScreenToWorld(view.width, view.height);
    WorldFileValues v;
    // A view without size gives all zeros instead of a division by zero.
    if (view.width <= 0 || view.height <= 0) return v;
    // An 800 pixel wide view from x = 1000 to x = 1800 gives a pixel width of 1 and, after the
    // half pixel below, an x of 1000.5.
    v.pixelWidth = (p1.x - p0.x) / view.width;
    v.pixelHeight = (p0.y - p1.y) / view.height;
    v.x = p0.x + v.pixelWidth / 2.0;
    // Half a pixel down from the top edge, since the world file names the centre of the first
    // pixel and not its corner.
    v.y = p0.y - v.pixelHeight / 2.0;
    return v;
}

// Converts the first pixel's centre and two more points, one kStep east and one kStep north of it,
// and scales the pixel size by the degrees found per unit. With 0.01 degrees over the 1000 unit
// step, a pixel of 0.5 becomes 0.5 * 0.01 / 1000 = 0.000005 degrees. The output is filled only on
// success.
bool DegreeWorldValues(const WorldFileValues& grid, const GeoImageOptions& options, int lengthUnit,
                       WorldFileValues& out, std::string& error)
{
    constexpr double kStep = 1000.0;
    double lat0 = 0, lon0 = 0, latN = 0, lonN = 0, latE = 0, lonE = 0;
    // The pixel size must be in the same unit as kStep. The state plane branch steps in the job's
    // unit and leaves these as they are; the UTM branch steps in metres and converts them.
    double a = grid.pixelWidth, e = grid.pixelHeight;
    if (options.projection == 1) {
        // A zone given in the options wins over the one in the settings.
        const int zone = options.statePlaneZone > 0 ? options.statePlaneZone : GetStatePlaneZone();
        if (zone < 1) {
            error = "No state plane zone is chosen.";
            return false;
        }
        if (!StatePlaneZoneToLatLong(zone, lengthUnit, grid.y, grid.x, lat0, lon0) ||
            !StatePlaneZoneToLatLong(zone, lengthUnit, grid.y, grid.x + kStep, latE, lonE) ||
            !StatePlaneZoneToLatLong(zone, lengthUnit, grid.y + kStep, grid.x, latN, lonN)) {
            error =
                "The view's position cannot be converted to latitude and longitude in state "
                "plane zone " +
                std::to_string(zone) + ".";
            return false;
        }
    } else {
        if (options.zone < 1 || options.zone > 60) {
            error = "UTM zone must lie between 1 and 60";
            return false;
        }
        double x = grid.x, y = grid.y;
        if (lengthUnit != 0) {
            ConvertUnits(lengthUnit, 0, &x);
            ConvertUnits(lengthUnit, 0, &y);
            ConvertUnits(lengthUnit, 0, &a);
            ConvertUnits(lengthUnit, 0, &e);
        }
        const bool north = options.hemisphere == 1;
        Redfearn r;
        auto geo = [&](double east, double northing, double& lat, double& lon) {
            // GridToGeo returns 0 on success and leaves its answer in the converter, where the
            // next call overwrites it, so the lambda copies it out at once.
            if (r.GridToGeo(east, northing, options.zone, north) != 0) return false;
            lat = r.latitude;
            lon = r.longitude;
            return true;
        };
        if (!geo(x, y, lat0, lon0) || !geo(x + kStep, y, latE, lonE) ||
            !geo(x, y + kStep, latN, lonN)) {
            error =
                "The view's position cannot be converted to latitude and longitude in UTM "
                "zone " +
                std::to_string(options.zone) + ".";
            return false;
        }
    }
    // The absolute value keeps both sizes positive, as WorldFileText expects.
    out.pixelWidth = a * std::fabs(lonE - lon0) / kStep;
    out.pixelHeight = e * std::fabs(latN - lat0) / kStep;
    // Longitude goes to x and latitude to y, matching east and north.
    out.x = lon0;
    out.y = lat0;
    return true;
}

bool WriteBmp(const platform::ImageSurface& image, const std::string& path, std::string& error)
{
    const int w = image.PixelWidth(), h = image.PixelHeight();
    if (w <= 0 || h <= 0) {
        error = "The image is empty.";
        return false;
    }
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const std::uint32_t row = static_cast<std::uint32_t>((w * 3 + 3) & ~3);
    const std::uint32_t dataSize = row * static_cast<std::uint32_t>(h);
    // The 54 bytes are the 14 byte file header and the 40 byte info header. Filling with zeros
    // also settles the header fields not set below and the row padding.
    std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(dataSize), 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // Written byte by byte, lowest first, so the file comes out the same whatever the
        // machine's byte order.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, dataSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        // A positive height in the header means the rows are stored bottom up: in a 3 row image,
        // row 0 lands in the last slot, 2.
        std::uint8_t* out = bytes.data() + 54 + static_cast<std::size_t>(h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = image.PixelRgb(x, y);
            // BMP stores blue, green, red, so the lowest byte of the colour goes first.
            out[3 * x + 0] = static_cast<std::uint8_t>(rgb & 0xFF);
            out[3 * x + 1] = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after the close, because buffered bytes may fail only when flushed; a file that did
    // not open fails here too.
    if (!file) {
        error = "Cannot write " + path;
        return false;
    }
    return true;
}

GeoImageResult ExportGeoreferencedImage(CBrantlowDoc& doc, const GeoImageOptions& options,
                                        const GeoImageView& view,
                                        const planview::PlanPageContent& content)
{
    GeoImageResult result;
    const GeoImageKind kind = GeoImageKindOf(options.path);
    if (kind == GeoImageKind::None) {
        result.message = "Make sure path name ends with a .bmp, .png or .jpg";
        return result;
    }
    // The UTM zone is checked here, before any work; a state plane zone is checked in
    // DegreeWorldValues, which may take it from the settings.
    if (!options.coordinates && options.projection == 0 &&
        (options.zone < 1 || options.zone > 60)) {
        result.message = "UTM zone must lie between 1 and 60";
        return result;
    }
    if (view.width <= 0 || view.height <= 0) {
        result.message = "The plan view has no size to export.";
        return result;
    }
    if (kind == GeoImageKind::Jpeg && !platform::ImageSurface::JpegSupported()) {
        result.message = "This build cannot write JPEG files.";
        return result;
    }
    // The world file's values first: a failed conversion writes nothing.
    WorldFileValues values = GridWorldValues(view);
    if (!options.coordinates) {
        WorldFileValues degrees;
        std::string error;
        if (!DegreeWorldValues(values, options, doc.m_nLengthUnit2, degrees, error)) {
            result.message = error;
            return result;
        }
        values = degrees;
    }

    // The scene at the view's pixel size.
    platform::ImageSurface image(view.width, view.height, 1.0);
    if (!image.Ok()) {
        result.message = "The image cannot be made: " + image.Error();
        return result;
    }
    {
        // The canvas lives in its own block, so that it is gone before the pixels are read for
        // writing.
        platform::Canvas canvas(image);
        canvas.Clear(0xFFFFFF);
        ViewConversion pixels;
        const double s = view.conversion.dpiScale > 0.0 ? view.conversion.dpiScale : 1.0;
        // Scales the view's transform to whole pixels: at a dpiScale of 1.5, what the view puts at
        // 100 lands at 150. A scale of zero or less counts as 1.
        pixels.transform =
            Matrix3x2D::Multiply(view.conversion.transform, Matrix3x2D::Scale(s, s, 0.0, 0.0));
        // What was cached for the screen must not be used on this canvas, and what is cached while
        // drawing here must not be used on the screen; hence the same two calls again after the
        // scene, ahead of the error return.
        planview::MarkTargetCachesStale(doc);
        doc.m_points.SetUnchanged(false);
        if (content.flags.showContours) planview::PrepareContoursFor(doc, content.currentSurface);
        // Stands in when the caller gives no abort flag; it stays 0, so the drawing is not
        // stopped. It must outlive the context that points to it.
        std::atomic<int> localAbort{0};
        planview::PlanLayerContext context{canvas,
                                           doc,
                                           pixels,
                                           static_cast<double>(view.width),
                                           static_cast<double>(view.height),
                                           content.currentSurface,
                                           content.flags,
                                           false,
                                           content.abortDraw ? content.abortDraw : &localAbort,
                                           content.textHeight,
                                           content.view};
        planview::DrawScene(context, planview::CurrentModelKind(doc), false);
        planview::MarkTargetCachesStale(doc);
        doc.m_points.SetUnchanged(false);
        if (!canvas.Ok()) {
            result.message = "The image could not be drawn: " + canvas.Error();
            return result;
        }
    }
    // Cairo may still hold drawing back; the flush brings the pixels up to date before they are
    // read directly.
    cairo_surface_flush(image.Handle());

    std::string error;
    bool written = false;
    switch (kind) {
    case GeoImageKind::Bmp:
        written = WriteBmp(image, options.path, error);
        break;
    case GeoImageKind::Png:
        written = image.WritePng(options.path, &error);
        break;
    case GeoImageKind::Jpeg:
        written = image.WriteJpeg(options.path, 90, &error);
        break;
    default:
        break;
    }
    if (!written) {
        result.message = "File " + options.path + " could not be written: " + error;
        return result;
    }
    // From here the image exists. If the world file fails, ok stays false but both paths are set
    // and the image is left on disk.
    result.imagePath = options.path;
    result.worldPath = WorldFileName(options.path, kind);
    const std::string text = WorldFileText(values, !options.coordinates);
    // Binary mode keeps the CR LF line ends as they are in the text.
    std::ofstream world(result.worldPath, std::ios::binary | std::ios::trunc);
    world.write(text.data(), static_cast<std::streamsize>(text.size()));
    world.close();
    if (!world) {
        result.message = "File " + result.imagePath + " created\r\nWorld File " + result.worldPath +
                         " could not be written\r\n";
        return result;
    }
    result.ok = true;
    result.message =
        "File " + result.imagePath + " created\r\nWorld File " + result.worldPath + " created\r\n";
    return result;
}

}  // namespace exportfmt
