// How the ground already falls in each section: least-squares grades along
// and across the bearing, the steepest and flattest grades of a grid laid
// along the bearing, and the grade range of a model's triangles.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "fields/LeastSquaresPlane.h"
#include "fields/SectionGradingInternal.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"

namespace fields {

// Fits one least-squares plane to the heights of the section's live points, all of equal weight,
// and turns its slope into grades along the bearing and 90 degrees to the left of it. The results
// are ratios, which OnGetSectionGrades multiplies by 100. In a field of two or more sections an
// open one gives false and leaves both results as they were.
bool CSectionGrading::CalcSectionGrades(int section, double& along, double& across)
{
    CField& f = *m_job.field;
    if (f.GetSectionCount() >= 2 && !f.IsSectionClosed(section)) return false;
    // A section whose outline cannot be built (a field of one open section)
    // is fitted over every point of the job.
    const Outlines::Section* s = m_outlines->Get(section);
    const bool everywhere = !s || !s->closed;
    std::vector<double> E, N, H, W;
    for (int i = 0; i < m_points->Count(); ++i) {
        // Deleted records take no part.
        if (!m_points->Live(i)) continue;
        const auto k = static_cast<std::size_t>(i);
        if (Missing(m_points->h[k])) continue;
        if (!everywhere && !IsInSection(section, m_points->x[k], m_points->y[k])) continue;
        E.push_back(m_points->x[k]);
        N.push_back(m_points->y[k]);
        H.push_back(m_points->h[k]);
        W.push_back(1.0);
    }
    double a, gx, ox, gy, oy, hc;
    const double bearing = At(f.m_bearing, section, 90.0);
    FitLeastSquaresPlane(E, N, H, W, a, gx, ox, gy, oy, hc, bearing, kNone, kNone, kNone, kNone);
    const double b = bearing * M_PI / 180;
    // The plane's east and north slopes are projected on the unit vector (sin b, cos b). At
    // bearing 90 that vector is (1, 0), so along is gx, and across, taken at bearing 0, is gy.
    along = std::sin(b) * gx + std::cos(b) * gy;
    across = std::sin(b - M_PI / 2) * gx + std::cos(b - M_PI / 2) * gy;
    return true;
}

// Goes over the sections twice. The first pass stores the least-squares grades and fills unused
// limits of Plane sections; the second lays a grid over each section and stores the smallest and
// largest grade between neighbouring nodes. Everything is written to m_job.field, so a caller who
// wants only part of it passes a copy of the field, as FillNaturalGradeRanges does.
void CSectionGrading::OnGetSectionGrades()
{
    CField& f = *m_job.field;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const int count = f.GetSectionCount();
    for (int i = 0; i < count; ++i) {
        double along = 0, across = 0;
        if (!CalcSectionGrades(i, along, across)) continue;
        Store(f.m_lsqGradeX, i, 100 * along);
        Store(f.m_lsqGradeY, i, 100 * across);
        // A section without an entry in m_type gets no limits here.
        if (i >= static_cast<int>(f.m_type.size()) ||
            f.m_type[static_cast<std::size_t>(i)] != CField::kPlane)
            continue;
        // A limit is filled only when its switch exists and is off.
        auto fill = [i](const std::vector<std::uint16_t>& use, std::vector<double>& value,
                        double v) {
            if (static_cast<std::size_t>(i) < use.size() && use[static_cast<std::size_t>(i)] == 0)
                Store(value, i, v);
        };
        // When both switches of an axis are off, its minimum and maximum become the same grade.
        fill(f.m_useMinY, f.m_minY, 100 * across);
        fill(f.m_useMaxY, f.m_maxY, 100 * across);
        fill(f.m_useMinX, f.m_minX, 100 * along);
        fill(f.m_useMaxX, f.m_maxX, 100 * along);
    }

    std::vector<int> open;
    for (int i = 0; i < count; ++i) {
        // Set afresh for each section, so the cell of 1 tried below does not carry over to the
        // next.
        double c = DefaultGridSize(m_job.lengthUnit);
        double x0 = 0, y0 = 0;
        int n = 0, m = 0;
        f.FitGridToSection(m_job.points, i, x0, y0, c, n, m);
        // Fewer than 5 nodes either way at the default size brings a second fit with cells of 1. A
        // section that then has fewer than 3 either way is reported and keeps the ranges it had.
        if (n < 5 || m < 5) {
            c = 1;
            f.FitGridToSection(m_job.points, i, x0, y0, c, n, m);
        }
        if (n < 3 || m < 3) {
            prompt.Message(FormatInts(fields::kTooSkinny, i + 1));
            continue;
        }
        const Outlines::Section* s = m_outlines->Get(i);
        const bool hasOutline = s && s->closed;
        // A later section without an outline is passed over (and told at
        // the end); the sections after it are still done.
        if (i > 0 && !hasOutline) {
            open.push_back(i + 1);
            continue;
        }
        // Without a model the sections are still checked and reported, but no range is stored.
        if (!m_job.model) continue;
        const double b = At(f.m_bearing, i, 90.0) * M_PI / 180;
        // One step of j goes c along the bearing and one step of k goes c to the left of it,
        // starting from node (0, 0) at (x0, y0).
        const double ax = std::sin(b) * c, ay = std::cos(b) * c;
        const double cx = std::sin(b - M_PI / 2) * c, cy = std::cos(b - M_PI / 2) * c;
        std::vector<double> h(static_cast<std::size_t>(n) * static_cast<std::size_t>(m), kNone);
        auto H = [&](int j, int k) -> double& {
            return h[static_cast<std::size_t>(j) * static_cast<std::size_t>(m) +
                     static_cast<std::size_t>(k)];
        };
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < m; ++k) {
                // Nodes outside the outline keep kNone, so the loops below leave out each pair
                // they belong to. A first section without an outline takes every node.
                const double x = x0 + j * ax + k * cx, y = y0 + j * ay + k * cy;
                if (hasOutline && PointInPolygon(s->X.data(), s->Y.data(),
                                                 static_cast<int>(s->X.size()), x, y) == 0)
                    continue;
                H(j, k) = m_job.model->HeightAt(x, y);
            }
        double minAlong = kNone, maxAlong = -kNone, minAcross = kNone, maxAcross = -kNone;
        for (int j = 0; j < n; ++j)
            for (int k = 0; k + 1 < m; ++k) {
                if (Missing(H(j, k)) || Missing(H(j, k + 1))) continue;
                // A difference of 0.05 between nodes 10 apart is 0.005 here and is stored as 0.5
                // percent.
                const double g = (H(j, k) - H(j, k + 1)) / c;
                minAcross = std::min(minAcross, g);
                maxAcross = std::max(maxAcross, g);
            }
        for (int k = 0; k < m; ++k)
            for (int j = 0; j + 1 < n; ++j) {
                if (Missing(H(j, k)) || Missing(H(j + 1, k))) continue;
                const double g = (H(j, k) - H(j + 1, k)) / c;
                minAlong = std::min(minAlong, g);
                maxAlong = std::max(maxAlong, g);
            }
        Store(f.m_resMinX, i, 100 * minAlong);
        Store(f.m_resMaxX, i, 100 * maxAlong);
        Store(f.m_resMinY, i, 100 * minAcross);
        Store(f.m_resMaxY, i, 100 * maxAcross);
    }
    if (!open.empty()) {
        std::string text;
        for (int s : open) text += FormatInts(fields::kNoOutline, s) + "\n";
        prompt.Message(text);
    }
    if (m_job.updateFieldPane) m_job.updateFieldPane(f, f.GetCurrentSection());
}

// Takes the triangles from the model but their coordinates and natural heights from m_points, so
// the model's corner indices must be record numbers of this job. The return value is the number of
// triangle slots looked at, not of triangles that counted. When none counts, the minima stay at
// kNone and the maxima at -kNone.
int CSectionGrading::CalcSectionGradeRange(int section, Basetri& model, double& minAlong,
                                           double& maxAlong, double& minAcross, double& maxAcross,
                                           double& minResultant, double& maxResultant)
{
    minAlong = minAcross = minResultant = kNone;
    maxAlong = maxAcross = maxResultant = -kNone;
    const double b = At(m_job.field->m_bearing, section, 90.0) * M_PI / 180;
    const double dx = std::sin(b), dy = std::cos(b);
    const double ex = std::sin(b - M_PI / 2), ey = std::cos(b - M_PI / 2);
    const int slots = model.GetTriangleCount();
    // The triangles are those of the model given (the caller's filtered copy).
    for (int t = 0; t < slots; ++t) {
        const int idx[3] = {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)};
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) continue;
        if (idx[0] >= m_points->Count() || idx[1] >= m_points->Count() ||
            idx[2] >= m_points->Count())
            continue;
        double X[3], Y[3], Z[3];
        bool skip = false;
        for (int k = 0; k < 3; ++k) {
            const auto r = static_cast<std::size_t>(idx[k]);
            X[k] = m_points->x[r];
            Y[k] = m_points->y[r];
            Z[k] = m_points->h[r];
            // Both heights of a corner must lie within kVolumeLimit, although only the natural
            // ones enter the grades.
            if (std::fabs(m_points->h[r]) > kVolumeLimit ||
                std::fabs(m_points->d[r]) > kVolumeLimit)
                skip = true;
        }
        if (skip) continue;
        // The centroid decides, so a triangle across a border counts whole or not at all.
        if (!IsInSection(section, (X[0] + X[1] + X[2]) / 3, (Y[0] + Y[1] + Y[2]) / 3)) continue;
        auto H = [&](double x, double y) {
            return PlaneHeight(x, y, X[0], Y[0], Z[0], X[1], Y[1], Z[1], X[2], Y[2], Z[2]);
        };
        // The steps have length 1, so the height differences are themselves the grades, as ratios
        // and not percent: 0.03 along and 0.04 across give a resultant of 0.05.
        const double h0 = H(X[0], Y[0]);
        const double along = H(X[0] + dx, Y[0] + dy) - h0;
        const double across = H(X[0] + ex, Y[0] + ey) - h0;
        const double resultant = std::sqrt(along * along + across * across);
        minAlong = std::min(minAlong, along);
        maxAlong = std::max(maxAlong, along);
        minAcross = std::min(minAcross, across);
        maxAcross = std::max(maxAcross, across);
        minResultant = std::min(minResultant, resultant);
        maxResultant = std::max(maxResultant, resultant);
    }
    return slots;
}

}  // namespace fields
