// Shading of a surface by colour bands.
//
// A surface's parameters carry a shading mode and a list of colour bands
// (a height and a colour each). The shader walks the triangles of the
// working model, decides the colour of each triangle or of each piece of a
// triangle, hands the filled polygons to a sink (the plan view's canvas, or
// anything else) and sums the 3D area filled in each band.
//
// Modes: 0 no shading, 1 the triangles' own colour words, 2 band of the
// slope in percent, 3 bands of the height (each triangle cut at the band
// heights, with optional relief lighting), 4 and 5 band of the grade along or
// across the main bearing of the grading section under the triangle. Modes 4
// and 5 keep the band colour in the triangle's colour word, so that mode 1
// shows it later and the model stream stores it (deliberately: the job file
// is shared with QRV, which reads the colour words the same way).
//
// Bands are taken in list order: band k covers the values above band k-1's
// height up to its own (band 0 everything below its height); values above
// the last band are not coloured.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "surface/SurfaceParams.h"

class CBrantlowDoc;
class CPointDatabase;
class CSurfaceParams;
class FormTri;

namespace surface {

// A corner of a filled piece, in world units.
struct ShadePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

enum ShadingMode : int {
    kShadeNone = 0,
    kShadeByColour = 1,
    kShadeBySlope = 2,
    kShadeByHeight = 3,
    kShadeMainGrade = 4,
    kShadeCrossGrade = 5,
};

// Heights or values beyond this in magnitude mean "none".
inline constexpr double kShadeNoValue = 1e10;

// Where the filled polygons go: three or four corners in the order given.
class ShadeSink {
public:
    virtual ~ShadeSink() = default;
    virtual void FillPolygon(const ShadePoint* corners, int count, std::uint32_t colour) = 0;
};

// ---- pure pieces -----------------------------------------------------------------

// The 3D area of a triangle by Heron's formula (0 when the product under the
// root is below 1e-10).
double TriangleArea3D(const ShadePoint& a, const ShadePoint& b, const ShadePoint& c);
// A quadrilateral P0 P1 P2 P3 as the triangles P0 P1 P2 and P0 P2 P3.
double QuadArea3D(const ShadePoint& p0, const ShadePoint& p1, const ShadePoint& p2,
                  const ShadePoint& p3);
// 3 or 4 corners.
double PieceArea3D(const ShadePoint* corners, int count);

// The first band, in list order, whose height is above the value; -1 when none.
int BandOfValue(const std::vector<SurfaceColourBand>& bands, double value);

// The slope of the plane through the corners in percent; false when a height
// is missing or the triangle is degenerate (|D| < 1e-5).
bool TriangleSlopePercent(const ShadePoint corners[3], double& slope);

// Relief lighting factor of a triangle from its corners (x, y, lighting
// height), in slot order: the unit normal turned upwards, lit from the
// north-west, times the scale, clamped to -1..1.
double BumpFactor(const ShadePoint corners[3], double bumpScale);
// A band colour under the lighting factor: f > 0 darkens towards black,
// f < 0 lightens towards white.
std::uint32_t BumpColour(std::uint32_t colour, double f);

// Fills the parts of one triangle that fall in each band (mode 3). The
// corners are (x, y, height); `lighting` is the bump factor (0 for none,
// when `bump` is false the colours are used unchanged). Each piece goes to
// the sink (when given) and, when `areas` is given, adds its 3D area to the
// band's entry (areas must have one entry per band). Returns the number of
// pieces filled.
int SplitTriangleByBands(const ShadePoint corners[3], const std::vector<SurfaceColourBand>& bands,
                         bool bump, double lighting, ShadeSink* sink, std::vector<double>* areas);

// The legend's text of band k ("        to %7.2f" for band 0, "%7.2f to %7.2f"
// otherwise), followed by "   %10.3f" with the area when `withArea`.
std::string LegendRowText(const std::vector<SurfaceColourBand>& bands, int k, bool withArea,
                          double area);

// ---- band defaults of the colours page ------------------------------------------------

// The number of bands the colours page edits.
inline constexpr int kEditedBandCount = 9;

// "Defaults": slope modes (2, 4, 5 and 6) get the percent bands 0.1 .. 12 and
// 9999; a ponding surface its depth bands and colours; a difference surface
// reaching 0 or above bands spread about a +-0.05 level band; anything else
// nine equal steps from the lowest to the highest height. Colours are
// changed only for a ponding surface.
void DefaultBands(int shadingMode, SurfaceKind kind, double minHeight, double maxHeight,
                  double heights[kEditedBandCount], std::uint32_t colours[kEditedBandCount]);
// The built-in colours, blue through green to red.
void BuiltInBandColours(std::uint32_t colours[kEditedBandCount]);

// ---- the section bearing of modes 4 and 5 ------------------------------------------

// The main bearing (degrees clockwise from north) of the grading section that
// contains (x, y); false when no section contains it.
using SectionBearingFn = std::function<bool(double x, double y, double& bearingDegrees)>;

// The grading fields install the lookup of a job's sections here; until one
// is installed no triangle lies in a section (modes 4 and 5 draw nothing).
using SectionBearingProvider = std::function<SectionBearingFn(const CBrantlowDoc& doc)>;
void SetSectionBearingProvider(SectionBearingProvider provider);
// The lookup for the document; empty when no provider is installed.
SectionBearingFn SectionBearingFor(const CBrantlowDoc& doc);

// ---- the whole surface --------------------------------------------------------------

struct ShadeRequest {
    FormTri* model = nullptr;                // the working model (reloaded when its number differs)
    CSurfaceParams* params = nullptr;        // the surface shown
    int surfaceNumber = 1;                   // the view's current surface
    const CPointDatabase* points = nullptr;  // natural heights of a ponding surface's lighting
    SectionBearingFn sectionBearing;         // modes 4 and 5
    // Checked before every 1000th triangle; true stops the loop.
    std::function<bool()> aborted;
    // Mode 3 honours an abort only once this many seconds have passed since
    // the loop began (a long height shading is not cut short by every wheel
    // turn); 0 honours it at once.
    double heightModeAbortDelay = 3.0;
};

struct ShadeResult {
    bool drew = false;          // at least one triangle or piece was filled
    bool aborted = false;       // the loop was stopped early
    bool legend = false;        // the legend should be drawn
    std::vector<double> areas;  // one per band (0 when "Surface Area" is off)
};

// Whether a shading pass has given any triangle of the model a colour
// ("Shade by color" shows those colours).
bool HasTriangleColours(const FormTri& model);
inline constexpr const char* kNoTriangleColours =
    "\"Shade by color\" shows each triangle in the colour a grade shading gave it, and no "
    "triangle of this surface has one yet, so the plan shows no shading.\n\nShade the surface "
    "by \"slope (main grade)\" or \"slope (cross grade)\" first (Surface Colors), then choose "
    "\"shade by color\" to keep those colours.";

// Shades the surface into the sink. Nothing is drawn (drew false, no legend)
// without a model or parameters, with "Surface Colors" off or without bands.
ShadeResult ShadeSurface(const ShadeRequest& request, ShadeSink& sink);

}  // namespace surface
