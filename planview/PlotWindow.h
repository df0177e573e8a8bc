// The plot window: the printer's page laid on the plan at the print scale.
//
// The Plot Window command measures the page in world units, shows it as
// temporary lines under the cursor while the user moves the mouse and makes
// the clicked point the job's plot origin (the page's origin corner). The
// page is measured from the print scale alone: at 1:n one millimetre of paper
// is n / 1000 world units.
#pragma once

#include "planview/ScreenConversions.h"

class CTempLines;

namespace planview {

// The job's print settings the page needs: scale denominator, origin corner
// and margins in millimetres.
struct PlotPageSettings {
    double scale = 1000.0;
    double originEast = 0.0, originNorth = 0.0;
    double marginLeft = 0.0, marginRight = 0.0, marginTop = 0.0, marginBottom = 0.0;
};

// A scale of 0 (or one that is not a positive number) prints at 1:1000.
double EffectivePrintScale(double scale);

// The page in world units.
struct PlotWindowOutline {
    double width = 0.0, height = 0.0;  // paper width and height
    double bearing = 90.0;             // direction of the page's width, degrees
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;  // margins
};

// The page of paperWidthMm x paperHeightMm at the settings' scale.
PlotWindowOutline ComputePlotWindow(double paperWidthMm, double paperHeightMm,
                                    const PlotPageSettings& settings, double bearingDegrees);

// The outline's corners with the origin corner at `origin`: A (origin), B
// along the width, C, D; with bearing 90 the width runs east and the height
// north.
struct PlotWindowCorners {
    WorldPoint a, b, c, d;
};
PlotWindowCorners PlotWindowCornersAt(WorldPoint origin, const PlotWindowOutline& outline);
// The printable area inside the margins, corners in the same order.
PlotWindowCorners PrintableCornersAt(WorldPoint origin, const PlotWindowOutline& outline);

// Replaces the temporary lines with the page's four sides (black) and, when
// any margin is above 0, the printable area's four sides.
void ShowPlotWindow(CTempLines& lines, WorldPoint origin, const PlotWindowOutline& outline);

// The world rectangle a page prints: its lower-left corner and size.
struct PlotWindowRect {
    double x = 0.0, y = 0.0;
    double width = 0.0, height = 0.0;
};

// Before the Plot Window command has been used a page prints this window:
// the page at the print scale, centred on the world point (cx, cy).
PlotWindowRect DefaultPlotWindow(double paperWidthMm, double paperHeightMm, double scale, double cx,
                                 double cy);
// After it: the job's origin and the outline's size.
PlotWindowRect PlacedPlotWindow(const PlotPageSettings& settings, const PlotWindowOutline& outline);
// What the screen shows, fitted to the page: the window whose printable
// area (inside the settings' margins) holds all of `shown` (a world
// rectangle), as large as it fits and centred in that area. A shown
// rectangle without size gives a window without size.
PlotWindowRect FitPlotWindow(double paperWidthMm, double paperHeightMm,
                             const PlotPageSettings& settings, const PlotWindowRect& shown);

}  // namespace planview
