#include "planview/SceneReuse.h"

#include <algorithm>
#include <cmath>

namespace planview {

namespace {

// Moves closer than this to whole pixels count as whole (the window's
// corners are moved in world units and come back with rounding).
constexpr double kWholePixel = 1e-3;

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

SceneReusePlan PlanSceneReuse(const Matrix3x2D& cached, const Matrix3x2D& now, double deviceScale,
                              int pixelWidth, int pixelHeight)
{
    SceneReusePlan plan;
    const double s = deviceScale > 0.0 && std::isfinite(deviceScale) ? deviceScale : 1.0;
    const double m[6] = {cached.m11, cached.m12, cached.m21, cached.m22, cached.dx, cached.dy};
    const double n[6] = {now.m11, now.m12, now.m21, now.m22, now.dx, now.dy};
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i]) || !std::isfinite(n[i])) return plan;
    // Only a view that is not turned: X across, Y up or down.
    if (cached.m12 != 0.0 || cached.m21 != 0.0 || now.m12 != 0.0 || now.m21 != 0.0) return plan;
    if (cached.m11 == 0.0 || cached.m22 == 0.0 || now.m11 == 0.0 || now.m22 == 0.0) return plan;
    if (Near(cached.m11, now.m11) && Near(cached.m22, now.m22)) {
        const double mx = (now.dx - cached.dx) * s, my = (now.dy - cached.dy) * s;
        const double rx = std::round(mx), ry = std::round(my);
        if (std::fabs(mx - rx) > kWholePixel || std::fabs(my - ry) > kWholePixel) return plan;
        if (std::fabs(rx) >= pixelWidth || std::fabs(ry) >= pixelHeight) return plan;
        plan.kind = SceneReuse::Shift;
        plan.dx = static_cast<int>(rx);
        plan.dy = static_cast<int>(ry);
        return plan;
    }
    // A zoom keeps the shape of the picture: the same factor across and up.
    const double fx = now.m11 / cached.m11, fy = now.m22 / cached.m22;
    if (!(fx > 0.0) || std::fabs(fx - fy) > 1e-9 * fx) return plan;
    plan.kind = SceneReuse::Scale;
    plan.scale = fx;
    // A world point at cached DIP u shows at now DIP v = fx (u - cached.d) + now.d.
    plan.offsetX = (now.dx - fx * cached.dx) * s;
    plan.offsetY = (now.dy - fy * cached.dy) * s;
    return plan;
}

std::vector<PixelRect> StripsToRedraw(int dx, int dy, int width, int height, const CullReach& reach)
{
    std::vector<PixelRect> out;
    // Not moved: the cache is the view.
    if (width <= 0 || height <= 0 || (dx == 0 && dy == 0)) return out;
    const int e = std::max(reach.edge, 0);
    // Columns and rows to draw again: at the left and top the reach of what
    // is drawn right of and below its anchor, at every edge the common reach,
    // and the strip that came into view.
    const int left = std::clamp(std::max(dx, 0) + e + std::max(reach.right, 0), 0, width);
    const int right = std::clamp(width - (std::max(-dx, 0) + e), left, width);
    const int top = std::clamp(std::max(dy, 0) + e + std::max(reach.down, 0), 0, height);
    const int bottom = std::clamp(height - (std::max(-dy, 0) + e), top, height);
    // Full-width bands at the top and bottom, then the sides between them.
    const PixelRect bands[4] = {{0, 0, width, top},
                                {0, bottom, width, height},
                                {0, top, left, bottom},
                                {right, top, width, bottom}};
    for (const PixelRect& r : bands)
        if (!r.Empty()) out.push_back(r);
    return out;
}

}  // namespace planview
