/*
 * Turns paper sizes in millimetres into pages in world units, either as an outline with a bearing
 * or as an upright rectangle. An outline from ComputePlotWindow goes to ShowPlotWindow, which has
 * its corners worked out and drawn as temporary lines, or to PlacedPlotWindow, which joins its
 * size to the stored origin. FitPlotWindow goes the other way and derives the scale from the area
 * to be shown. No state is kept between calls.
 */
#include "planview/PlotWindow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Geometry.h"
#include "planview/TempLines.h"

namespace planview {

namespace {

WorldPoint Offset(WorldPoint p, double bearing, double distance)
{
    double dx = 0.0, dy = 0.0;
    PolarOffset(bearing, distance, &dx, &dy);
    return {p.x + dx, p.y + dy};
}

double BearingRadians(double degrees)
{
    // One turn is added at most, so -90 becomes 270 but -450 only -90.
    if (degrees < 0.0) degrees += 360.0;
    return degrees * std::numbers::pi / 180.0;
}

void AddSides(CTempLines& lines, const PlotWindowCorners& k)
{
    // The first corner is repeated at the end so that four segments close the outline.
    const WorldPoint p[5] = {k.a, k.b, k.c, k.d, k.a};
    for (int i = 0; i < 4; ++i)
        lines.Add(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, 0x000000, 1.0f, 0, 1,
                  CTempLines::kWorldLine);
}

}  // namespace

double EffectivePrintScale(double scale)
{
    // The isfinite test turns away infinity and NaN, which would otherwise spread into every size
    // derived from the scale.
    return std::isfinite(scale) && scale > 0.0 ? scale : 1000.0;
}

PlotWindowOutline ComputePlotWindow(double paperWidthMm, double paperHeightMm,
                                    const PlotPageSettings& settings, double bearingDegrees)
{
    const double n = EffectivePrintScale(settings.scale);
    // At 1:500 this is 0.5, so paper 210 mm wide becomes 105 world units; margins scale the same
    // way.
    const double unitsPerMm = n / 1000.0;
    PlotWindowOutline o;
    o.width = paperWidthMm * unitsPerMm;
    o.height = paperHeightMm * unitsPerMm;
    o.bearing = bearingDegrees;
    o.left = settings.marginLeft * unitsPerMm;
    o.right = settings.marginRight * unitsPerMm;
    o.top = settings.marginTop * unitsPerMm;
    o.bottom = settings.marginBottom * unitsPerMm;
    return o;
}

PlotWindowCorners PlotWindowCornersAt(WorldPoint origin, const PlotWindowOutline& o)
{
    const double a = BearingRadians(o.bearing);
    PlotWindowCorners k;
    k.a = origin;
    k.b = Offset(k.a, a, o.width);
    // A quarter turn back from the width's bearing: with bearing 90 the height runs along bearing
    // 0, north.
    k.c = Offset(k.b, a - std::numbers::pi / 2.0, o.height);
    k.d = Offset(k.c, a + std::numbers::pi, o.width);
    return k;
}

PlotWindowCorners PrintableCornersAt(WorldPoint origin, const PlotWindowOutline& o)
{
    const double a = BearingRadians(o.bearing);
    const double across = a - std::numbers::pi / 2.0;
    PlotWindowCorners k;
    // The origin corner moves in by the left margin along the width, then by the bottom margin
    // across it; the other corners are measured from there.
    k.a = Offset(Offset(origin, a, o.left), across, o.bottom);
    k.b = Offset(k.a, a, o.width - o.right - o.left);
    k.c = Offset(k.b, across, o.height - o.top - o.bottom);
    k.d = Offset(k.a, across, o.height - o.top - o.bottom);
    return k;
}

void ShowPlotWindow(CTempLines& lines, WorldPoint origin, const PlotWindowOutline& o)
{
    // Without this the outlines of earlier cursor positions would pile up.
    lines.Clear();
    AddSides(lines, PlotWindowCornersAt(origin, o));
    if (o.left > 0.0 || o.right > 0.0 || o.top > 0.0 || o.bottom > 0.0)
        AddSides(lines, PrintableCornersAt(origin, o));
}

PlotWindowRect DefaultPlotWindow(double paperWidthMm, double paperHeightMm, double scale, double cx,
                                 double cy)
{
    const double unitsPerMm = EffectivePrintScale(scale) / 1000.0;
    PlotWindowRect r;
    r.width = paperWidthMm * unitsPerMm;
    r.height = paperHeightMm * unitsPerMm;
    r.x = cx - r.width / 2.0;
    r.y = cy - r.height / 2.0;
    return r;
}

PlotWindowRect FitPlotWindow(double paperWidthMm, double paperHeightMm,
                             const PlotPageSettings& settings, const PlotWindowRect& shown)
{
    // Negative margins count as 0, and so does NaN, because std::max keeps its first argument when
    // the comparison fails.
    const double left = std::max(0.0, settings.marginLeft),
                 right = std::max(0.0, settings.marginRight);
    const double top = std::max(0.0, settings.marginTop),
                 bottom = std::max(0.0, settings.marginBottom);
    const double printableW = paperWidthMm - left - right;
    const double printableH = paperHeightMm - top - bottom;
    // Written as a negated test so that NaN sizes also end here, before the divisions below.
    if (!(printableW > 0 && printableH > 0 && shown.width > 0 && shown.height > 0)) return {};
    // World units per millimetre of paper: the larger need of the two sides.
    const double k = std::max(shown.width / printableW, shown.height / printableH);
    PlotWindowRect r;
    r.width = paperWidthMm * k;
    r.height = paperHeightMm * k;
    // The printable area's centre lies off the paper's centre by half the
    // difference of opposite margins (Y up in the world, down the page).
    const double cx = shown.x + shown.width / 2.0 - (left - right) / 2.0 * k;
    const double cy = shown.y + shown.height / 2.0 + (top - bottom) / 2.0 * k;
    r.x = cx - r.width / 2.0;
    r.y = cy - r.height / 2.0;
    return r;
}

PlotWindowRect PlacedPlotWindow(const PlotPageSettings& settings, const PlotWindowOutline& outline)
{
    return {settings.originEast, settings.originNorth, outline.width, outline.height};
}

}  // namespace planview
