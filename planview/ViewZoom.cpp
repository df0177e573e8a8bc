/*
 * Recomputes the four edges of the world window in a ViewZoomState for fitting, zooming and
 * panning. ZoomExtents and FitWindowToClient call each other: the first sets raw edges and hands
 * them on for shaping, the second falls back on the first when the window is unset. The
 * point-based operations convert pixels through the ViewConversion passed in, which has to match
 * the window as it stands before the call. A changed window normally also drops the marked GPS
 * position through ForgetGpsPosition; PanByPixels leaves that to its caller.
 */
#include "planview/ViewZoom.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "planview/TempLines.h"

using planview::ForgetGpsPosition;
using planview::PointExtents;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::ViewZoomState;
using planview::WorldPoint;
using planview::WorldWindow;

namespace {

// The wheel and gesture functions answer exactly 1 for "no zoom"; rejecting that here means such a
// message neither moves the window nor drops the GPS mark.
bool FactorUsable(double f)
{
    if (!std::isfinite(f)) return false;
    if (f < 0.001 || f > 100.0) return false;
    return std::fabs(f - 1.0) >= 0.001;
}

bool ExtentsUsable(const PointExtents& e)
{
    return std::isfinite(e.minX) && std::isfinite(e.maxX) && std::isfinite(e.minY) &&
           std::isfinite(e.maxY);
}

}  // namespace

// The negated comparison also treats a NaN easting as no position held.
bool planview::ForgetGpsPosition(ViewZoomState& s)
{
    if (!(s.markedX < 1e10)) return false;
    s.markedX = 1e15;
    s.markedY = 1e15;
    if (s.tempLines) s.tempLines->Clear();
    return true;
}

void ZoomExtents(ViewZoomState& s, const PointExtents& extents)
{
    PointExtents e = extents;
    if (!ExtentsUsable(e)) e = PointExtents{};  // unreadable extents count as no points
    WorldWindow& w = s.window;
    w.xmin = e.minX;
    w.xmax = e.maxX;
    w.ymin = e.minY;
    w.ymax = e.maxY;
    // A single point has no width: x = 2000 becomes 1500 to 2500, which gives FitWindowToClient an
    // area to shape.
    if (std::fabs(w.xmax - w.xmin) < 0.001) {
        w.xmin -= 500.0;
        w.xmax += 500.0;
    }
    if (std::fabs(w.ymax - w.ymin) < 0.001) {
        w.ymin -= 500.0;
        w.ymax += 500.0;
    }
    // The empty extents arrive as xmin 1e15 and xmax -1e15, so they pass the width test above and
    // are caught here by size.
    if (std::fabs(w.xmax) > 1e14) {
        w.xmin = 0.0;
        w.xmax = 1000.0;
        w.ymin = 0.0;
        w.ymax = 1000.0;
        return;
    }
    FitWindowToClient(s, e);
}

void FitWindowToClient(ViewZoomState& s, const PointExtents& extents)
{
    if (!s.pointsOpen || s.clientWidth <= 1 || s.clientHeight <= 1) return;
    if (s.window.IsUnset()) {
        ZoomExtents(s, extents);  // fits the window itself unless the job is empty
        if (s.window.IsUnset()) return;
    }
    WorldWindow& w = s.window;
    const double W = w.xmax - w.xmin;
    const double H = w.ymax - w.ymin;
    // A window without area has no shape to fit; leave it as it is.
    if (!(std::fabs(W) > 0.0) || !(std::fabs(H) > 0.0) || !std::isfinite(W) || !std::isfinite(H))
        return;
    const double r = H / W;
    const double c = (s.clientWidth == 0 || s.clientHeight == 0)
                         ? 1.0
                         : static_cast<double>(s.clientHeight) / s.clientWidth;
    const double cx = (w.xmin + w.xmax) / 2.0;
    const double cy = (w.ymin + w.ymax) / 2.0;
    double hw, hh;
    // The side that is too short for the client grows and the other keeps its length. A 100 x 100
    // window on an 800 x 400 client has r = 1 and c = 0.5, so hw = 105 and hh = 52.5: 210 x 105,
    // again a ratio of 0.5.
    if (r > c) {
        hw = W * r / c / 2.0 * 1.05;
        hh = H / 2.0 * 1.05;
    } else {
        hw = W / 2.0 * 1.05;
        hh = H * c / r / 2.0 * 1.05;
    }
    w.xmin = cx - hw;
    w.xmax = cx + hw;
    w.ymin = cy - hh;
    w.ymax = cy + hh;
    ForgetGpsPosition(s);
}

void ZoomByFactor(ViewZoomState& s, double factor, const PointExtents& extents)
{
    if (!s.pointsOpen || s.clientWidth <= 1 || s.clientHeight <= 1) return;
    if (s.window.IsUnset()) {
        ZoomExtents(s, extents);
        return;
    }
    if (!FactorUsable(factor)) return;
    WorldWindow& w = s.window;
    const double W = w.xmax - w.xmin;
    const double H = w.ymax - w.ymin;
    // Half the lost width goes from either side: W = 100 with factor 2 gives ix = 25 and a new
    // width of 50.
    const double ix = (W - W / factor) / 2.0;
    const double iy = (H - H / factor) / 2.0;
    w.xmin += ix;
    w.xmax -= ix;
    w.ymin += iy;
    w.ymax -= iy;
    ForgetGpsPosition(s);
}

void ZoomAtPoint(ViewZoomState& s, const ViewConversion& conv, double factor, float x, float y)
{
    if (!FactorUsable(factor)) return;
    const WorldPoint p = conv.PixelPointToWorld(x, y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // Slides a corner along its own bearing from p: 40 away becomes 20 at factor 2. Both corners
    // use the same p, taken before the window changes.
    auto move = [&](double& cx, double& cy) {
        const double b = PointBearing(p.x, p.y, cx, cy);
        const double d = PointDistance(p.x, p.y, cx, cy);
        double dx = 0.0, dy = 0.0;
        PolarOffset(b, d / factor, &dx, &dy);
        cx = p.x + dx;
        cy = p.y + dy;
    };
    move(s.window.xmin, s.window.ymin);
    move(s.window.xmax, s.window.ymax);
    ForgetGpsPosition(s);
}

double planview::WheelZoomFactor(std::int16_t delta)
{
    const int z = delta;
    // Integer division drops part notches: 240 gives 1.21, while 60 gives 1.1^0 = 1.
    if (z > 0) return std::pow(1.1, z / 120);
    return std::pow(0.9, (-z) / 120);
}

double planview::GestureZoomFactor(bool begin, double delta, double& reference)
{
    if (!std::isfinite(delta)) return 1.0;
    if (begin) {
        reference = delta;
        return 1.0;
    }
    if (delta == 0.0 || reference == 0.0 || !std::isfinite(reference)) return 1.0;
    // With reference 200 a delta of 50 answers 1.25 and leaves 250, so the factors of successive
    // messages multiply up to the whole gesture.
    const double f = (reference + delta) / reference;
    reference += delta;
    return f;
}

bool planview::PanByPixels(ViewZoomState& s, const ViewConversion& conv, ScreenPoint from,
                           ScreenPoint to, bool forgetGps)
{
    if (from == to) return false;
    const WorldPoint a = conv.ScreenToWorld(from.x, from.y);
    const WorldPoint b = conv.ScreenToWorld(to.x, to.y);
    // Both pixels go through the same conversion, so the difference is a pure shift and the window
    // keeps its size.
    const double dx = a.x - b.x, dy = a.y - b.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    s.window.xmin += dx;
    s.window.xmax += dx;
    s.window.ymin += dy;
    s.window.ymax += dy;
    if (forgetGps) ForgetGpsPosition(s);
    return true;
}

void ZoomToWindow(ViewZoomState& s, const ViewConversion& conv, ScreenPoint anchor,
                  ScreenPoint release, const PointExtents& extents)
{
    // A drag without width or height would make a window without area, so the old one is kept for
    // the fit.
    if (release.x != anchor.x && release.y != anchor.y) {
        const WorldPoint a =
            conv.PixelPointToWorld(static_cast<float>(anchor.x), static_cast<float>(anchor.y));
        const WorldPoint b =
            conv.PixelPointToWorld(static_cast<float>(release.x), static_cast<float>(release.y));
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
            s.window.xmin = std::min(a.x, b.x);
            s.window.xmax = std::max(a.x, b.x);
            s.window.ymin = std::min(a.y, b.y);
            s.window.ymax = std::max(a.y, b.y);
        }
    }
    FitWindowToClient(s, extents);
}
