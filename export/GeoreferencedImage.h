// The georeferenced image of the plan view: what the view shows, drawn
// offscreen at the view's size by the plan's layers, written as BMP, PNG or
// JPEG, with a six-line world file beside it that places the image in the
// job's grid coordinates or in latitude and longitude.
//
// The image's kind comes from the path's extension, compared without case;
// the path is used as given (its case kept). The world file is the image's
// path with the extension replaced: ".bpw" (BMP), ".pgw" (PNG), ".jgw" (JPEG).
#pragma once

#include <string>

#include "planview/PlanPrinting.h"
#include "planview/ScreenConversions.h"

class CBrantlowDoc;

namespace exportfmt {

// The options of the export dialog.
struct GeoImageOptions {
    std::string path;
    bool coordinates = true;  // grid coordinates; false: latitude and longitude
    int projection = 0;       // 0 UTM, 1 State Plane
    int hemisphere = 0;       // 0 South, 1 North
    int zone = 0;             // UTM zone 1..60
    // The state plane zone number for the conversion (0: the settings' zone).
    int statePlaneZone = 0;
};

enum class GeoImageKind { None, Bmp, Png, Jpeg };

GeoImageKind GeoImageKindOf(const std::string& path);
std::string WorldFileName(const std::string& path, GeoImageKind kind);

// The world file's numbers: pixel width and height (both positive) and the
// centre of the upper-left pixel.
struct WorldFileValues {
    double pixelWidth = 0.0, pixelHeight = 0.0;
    double x = 0.0, y = 0.0;
};
// Six CR LF lines: "%.6f" / "%.3f" for grid values, "%.12f" / "%.9f" for
// degrees.
std::string WorldFileText(const WorldFileValues& values, bool degrees);

// The view as the export sees it: its conversion and client size in pixels.
struct GeoImageView {
    planview::ViewConversion conversion;
    int width = 0, height = 0;
};

// The grid world file values of the view: the world positions of the
// client's corners (0, 0) and (width, height) give the pixel size.
WorldFileValues GridWorldValues(const GeoImageView& view);

// The same in degrees per the options (UTM or state plane); false with the
// reason when the conversion fails. `lengthUnit` is the job's (0 metres, 1
// feet, other survey feet).
bool DegreeWorldValues(const WorldFileValues& grid, const GeoImageOptions& options, int lengthUnit,
                       WorldFileValues& out, std::string& error);

// Writes a 24-bit BMP of the image; false with the reason.
bool WriteBmp(const platform::ImageSurface& image, const std::string& path, std::string& error);

struct GeoImageResult {
    bool ok = false;
    std::string imagePath, worldPath;
    // The message to show: the failure, or the closing message.
    std::string message;
};

// The whole export. The view's scene is drawn offscreen (layers 1 to 16).
GeoImageResult ExportGeoreferencedImage(CBrantlowDoc& doc, const GeoImageOptions& options,
                                        const GeoImageView& view,
                                        const planview::PlanPageContent& content);

}  // namespace exportfmt
