#include "surface/Tria.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"

double Tria::PlaneAt(int t, double x, double y, double h0, double h1, double h2) const
{
    return InterpolateHeight(x, y, GetX0(t), GetY0(t), h0, GetX1(t), GetY1(t), h1, GetX2(t),
                             GetY2(t), h2);
}

double Tria::NaturalHeightAt(double x, double y)
{
    int t = FindTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetNaturalHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::DesignHeightAt(double x, double y)
{
    int t = FindTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetDesignHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::HeightAtByScan(double x, double y)
{
    int t = FindTriangleByScan(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

double Tria::NearestDesignHeightAt(double x, double y)
{
    int t = FindNearestTriangle(x, y);
    if (t < 0) return kNoHeight;
    double h0, h1, h2;
    GetDesignHeights(t, h0, h1, h2);
    return PlaneAt(t, x, y, h0, h1, h2);
}

int Tria::FindNearestTriangle(double x, double y) const
{
    double best = 1e15;
    int slot = -1;
    for (int t = 0; t < m_count; ++t) {
        std::size_t at = static_cast<std::size_t>(t);
        if (at >= m_x[0].size() || at >= m_x[1].size() || at >= m_x[2].size()) break;
        double cx = (m_x[0][at] + m_x[1][at] + m_x[2][at]) / 3.0;
        double cy = (m_y[0][at] + m_y[1][at] + m_y[2][at]) / 3.0;
        double d = PointDistance(x, y, cx, cy);
        if (d < best) {
            best = d;
            slot = t;
        }
    }
    return slot;
}

int Tria::FindTriangleByScan(double x, double y)
{
    for (int t = 0; t < m_count; ++t) {
        if (!ValidateTriangle(t)) continue;
        double X[3], Y[3];
        GetTriangleCoordinates(t, X[0], Y[0], X[1], Y[1], X[2], Y[2]);
        if (PointInPolygon(X, Y, 3, x, y) != 0) return t;
    }
    return -1;
}

void Tria::GetSlope(int t, double& aspect, double& slope)
{
    aspect = 0;
    slope = 0;
    if (t < 0) return;
    double x0, y0, x1, y1, x2, y2, h0, h1, h2;
    GetTriangleCoordinates(t, x0, y0, x1, y1, x2, y2);
    GetHeights(t, h0, h1, h2);
    double cx = (x0 + x1 + x2) / 3.0, cy = (y0 + y1 + y2) / 3.0;
    double z0 = InterpolateHeight(cx, cy, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double zx = InterpolateHeight(cx + 1, cy, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double zy = InterpolateHeight(cx, cy + 1, x0, y0, h0, x1, y1, h1, x2, y2, h2);
    double dx = zx - z0, dy = zy - z0;
    slope = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(dx) < 1e-5)
        aspect = dy > 0 ? 0.0 : M_PI;
    else if (dy > 0 && dx > 0)
        aspect = std::atan(dx / dy);
    else if (dy >= 0 && dx < 0)
        aspect = 3 * M_PI / 2 + std::atan(dy / std::fabs(dx));
    else if (dy < 0 && dx < 0)
        aspect = M_PI + std::atan(std::fabs(dx) / std::fabs(dy));
    else
        aspect = M_PI / 2 + std::atan(std::fabs(dy) / dx);
}

void Tria::GetSlopeAt(double x, double y, double& aspect, double& slope)
{
    aspect = 0;
    slope = 0;
    int t = FindTriangle(x, y);
    if (t >= 0) GetSlope(t, aspect, slope);
}

int Tria::AddTriangle(std::int32_t p0, std::int32_t p1, std::int32_t p2)
{
    int n = m_count;
    SetP0(n, p0);
    SetP1(n, p1);
    SetP2(n, p2);
    SetIndex0(n, m_pPoints ? m_pPoints->FindPoint(p0, false) : -1);
    SetIndex1(n, m_pPoints ? m_pPoints->FindPoint(p1, false) : -1);
    SetIndex2(n, m_pPoints ? m_pPoints->FindPoint(p2, false) : -1);
    RefreshTriangle(n);
    m_count = n + 1;
    m_gridDirty = true;
    if (m_keepGridCurrent) AddToBuckets(n);
    return n;
}

int Tria::RefreshTriangle(int t)
{
    for (int k = 0; k < 3; ++k) {
        std::int32_t number = (k == 0) ? GetP0(t) : (k == 1) ? GetP1(t) : GetP2(t);
        if (t < 0) return 0;
        if (static_cast<std::size_t>(t) >= m_i[k].size())
            m_i[k].resize(static_cast<std::size_t>(t) + 1, -1);
        std::int32_t& cached = m_i[k][static_cast<std::size_t>(t)];
        if (m_pPoints && !CachedIndexHolds(number, cached))
            cached = m_pPoints->FindPoint(number, false);
        // A corner whose point is gone lies "nowhere", which the lookups skip.
        double x = kNoHeight, y = kNoHeight;
        if (m_pPoints && cached >= 0) {
            x = m_pPoints->GetX(cached);
            y = m_pPoints->GetY(cached);
        }
        if (k == 0) {
            SetX0(t, x);
            SetY0(t, y);
        }
        if (k == 1) {
            SetX1(t, x);
            SetY1(t, y);
        }
        if (k == 2) {
            SetX2(t, x);
            SetY2(t, y);
        }
    }
    return 0;
}
