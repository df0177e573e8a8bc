// Smoothed design heights from a point's neighbours, the moving least-squares
// height of the ground, and the resets of design heights before grading.
#include <algorithm>
#include <cmath>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/LeastSquaresPlane.h"
#include "fields/SectionGradingInternal.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

constexpr const char* kTempSmooth = "TempSmooth";
constexpr const char* kSmoothDist = "SmoothDist";
constexpr const char* kSection = "Section";

// An unknown column (-1) or a row past the table's end reads as kNone, so callers skip it as
// missing.
double Cell(const CAttributeTable* table, int column, int row)
{
    if (!table || column < 0 || row < 0 || row >= table->GetRowCount()) return kNone;
    return table->GetDouble(row, column);
}

struct Fit {
    std::vector<double> E, N, V, W;
    void Clear()
    {
        E.clear();
        N.clear();
        V.clear();
        W.clear();
    }
    void Add(double e, double n, double v, double w)
    {
        E.push_back(e);
        N.push_back(n);
        V.push_back(v);
        W.push_back(w);
    }
    // The plane's height at (x, y); kNone when no plane could be fitted.
    double HeightAt(double x, double y, double bearing, double minAlong, double maxAlong,
                    double minAcross, double maxAcross) const
    {
        double a, gx, ox, gy, oy, hc;
        if (!FitLeastSquaresPlaneQuietly(E, N, V, W, a, gx, ox, gy, oy, hc, bearing, minAlong,
                                         maxAlong, minAcross, maxAcross))
            return kNone;
        return a + gx * (x - ox) + gy * (y - oy);
    }
    // Smoothing never moves a point outside the heights around it.
    bool WithinValues(double h) const
    {
        bool below = false, above = false;
        // Height h passes when some value is below h + 0.001 and some value is above h - 0.001.
        // With values 10.0 and 10.2, h = 10.1 passes and h = 10.3 fails, as nothing exceeds
        // 10.299. With no values the answer is false.
        for (double v : V) {
            below = below || v < h + 0.001;
            above = above || v > h - 0.001;
        }
        return below && above;
    }
};

}  // namespace

// Fits a plane through the neighbours within the smoothing distance of the section at (x, y).
// Gives kNone where no smoothing applies or no plane fits, and the point's present design height
// where the fit leaves its neighbours' range.
double CSectionGrading::GetSmoothedHeight(double bearing, double minAlong, double maxAlong,
                                          double minAcross, double maxAcross, int number, double x,
                                          double y)
{
    CField& f = *m_job.field;
    const int self = m_job.points->FindPoint(number);
    const double current =
        m_points->Live(self) ? m_points->d[static_cast<std::size_t>(self)] : kNone;
    const int s = FirstSectionAt(x, y);
    double t = 0;
    if (s >= 0) {
        if (At(f.m_useSmooth, s, std::uint16_t{0}) == 0) return kNone;
        t = At(f.m_smooth, s, 0.0);
        if (std::fabs(t / 2) < 0.001) return kNone;
    }
    std::vector<std::pair<double, std::int32_t>> near;
    m_points->Within(x, y, t, near);
    // Outside the sections t is still 0, so this ends those points too. The weights below divide
    // by t, so it must be positive.
    if (near.empty() || !(t > 0)) return kNone;
    NearLinks(x, y, t);
    const int column = m_job.attributes ? m_job.attributes->FindColumn(kTempSmooth) : -1;
    Fit fit;
    for (const auto& [d, q] : near) {
        const auto k = static_cast<std::size_t>(q);
        // TempSmooth holds the heights from before smoothing, so a neighbour already smoothed
        // still gives its old one. Neighbours in plane sections use their current design height
        // instead, and without the column only they count.
        double value = Cell(m_job.attributes, column, q);
        const bool constrained = (m_points->flags[k] & 0x01) != 0;
        const int qs = FirstSectionOfPoint(q);
        if (qs < 0) continue;
        if (!ClearOfFences(x, y, m_points->x[k], m_points->y[k])) continue;
        if (At(f.m_type, qs, std::uint16_t{1}) == CField::kPlane) value = m_points->d[k];
        if (Missing(value)) continue;
        // Weights fall with distance. At d = 0, t / 2 and t a constrained neighbour weighs 25,
        // 12.6 and 0.2, another one 1, 0.5 and 0, so constrained points dominate the plane.
        const double w = constrained ? 25 - 24.8 * d / t : 1 - d / t;
        fit.Add(m_points->x[k], m_points->y[k], value, w);
    }
    if (fit.V.size() < 3) return kNone;
    const double h = fit.HeightAt(x, y, bearing, minAlong, maxAlong, minAcross, maxAcross);
    if (Missing(h)) return kNone;
    return fit.WithinValues(h) ? h : current;
}

// Works like GetSmoothedHeight, but takes the search radius from the point's own SmoothDist cell.
// SmoothSections fills that column; without it the result is kNone.
double CSectionGrading::GetPointSmoothedHeight(double bearing, double minAlong, double maxAlong,
                                               double minAcross, double maxAcross, int number,
                                               double x, double y)
{
    CField& f = *m_job.field;
    const int self = m_job.points->FindPoint(number);
    if (!m_points->Live(self)) return kNone;
    const double current = m_points->d[static_cast<std::size_t>(self)];
    CAttributeTable* table = m_job.attributes;
    const double t = Cell(table, table ? table->FindColumn(kSmoothDist) : -1, self);
    if (!(std::fabs(t) >= 0.001) || Missing(t)) return kNone;
    std::vector<std::pair<double, std::int32_t>> near;
    m_points->Within(x, y, std::fabs(t), near);
    if (near.empty()) return kNone;
    NearLinks(x, y, std::fabs(t));
    const int valueColumn = table ? table->FindColumn(kTempSmooth) : -1;
    const int sectionColumn = table ? table->FindColumn(kSection) : -1;
    Fit fit;
    for (const auto& [d, q] : near) {
        const auto k = static_cast<std::size_t>(q);
        double value = Cell(table, valueColumn, q);
        const bool constrained = (m_points->flags[k] & 0x01) != 0;
        // Membership comes from the Section column where it exists, with -1 for no section, and
        // otherwise from the outlines.
        if (sectionColumn >= 0) {
            if (q >= table->GetRowCount() || table->GetInt(q, sectionColumn) == -1) continue;
        } else if (FirstSectionOfPoint(q) < 0) {
            continue;
        }
        if (!ClearOfFences(x, y, m_points->x[k], m_points->y[k])) continue;
        const int qs = FirstSectionOfPoint(q);
        if (qs >= 0 && At(f.m_type, qs, std::uint16_t{1}) == CField::kPlane) value = m_points->d[k];
        if (Missing(value)) continue;
        // Here an unconstrained neighbour still weighs 0.2 on the rim, where GetSmoothedHeight
        // gives it 0. With t = 40 and d = 20 it weighs 0.6.
        const double w = constrained ? 25 - 24.8 * d / t : std::max(0.001, 1 - 0.8 * d / t);
        fit.Add(m_points->x[k], m_points->y[k], value, w);
    }
    if (fit.V.size() < 3) return kNone;
    const double h = fit.HeightAt(x, y, bearing, minAlong, maxAlong, minAcross, maxAcross);
    if (Missing(h)) return kNone;
    return fit.WithinValues(h) ? h : current;
}

// Fits the ground heights, not the design, without regard to sections or fences. The weight is 1
// at the point, about 0.37 at d = scale and 0.02 at twice that. scale must not be zero, or a
// neighbour at d = 0 would weigh NaN.
double CSectionGrading::MovingLeastSquaresHeight(double scale, double radius, double x, double y)
{
    std::vector<std::pair<double, std::int32_t>> near;
    m_points->Within(x, y, radius, near);
    if (near.empty()) return kNone;
    Fit fit;
    for (const auto& [d, q] : near) {
        const auto k = static_cast<std::size_t>(q);
        if (Missing(m_points->h[k])) continue;
        fit.Add(m_points->x[k], m_points->y[k], m_points->h[k], std::exp(-d * d / (scale * scale)));
    }
    if (fit.V.size() < 3) return kNone;
    return fit.HeightAt(x, y, 0, kNone, kNone, kNone, kNone);
}

void CSectionGrading::ResetSectionDesignHeights(int section)
{
    for (int i = 0; i < m_points->Count(); ++i) {
        if (!m_points->Live(i)) continue;
        const auto k = static_cast<std::size_t>(i);
        if (IsInSection(section, m_points->x[k], m_points->y[k])) SetDesign(i, m_points->h[k]);
    }
}

namespace {

// How a triangle of a drain is told: any corner naming the drain, or all
// three naming the same one. A corner coded "drain" keeps the names from
// being compared.
bool IsDrainTriangle(const std::vector<std::string>& names, const std::string codes[3],
                     const std::string descriptions[3], bool allCorners)
{
    for (const std::string& name : names) {
        if (codes[0] == "drain" || codes[1] == "drain" || codes[2] == "drain") continue;
        int named = 0;
        for (int k = 0; k < 3; ++k) named += descriptions[k] == name ? 1 : 0;
        // The count is per name. Descriptions D1, D1, D2 against the names D1 and D2 give 2 and 1,
        // so the triangle passes the any-corner test but not the all-corners one.
        if (allCorners ? named == 3 : named > 0) return true;
    }
    return false;
}

}  // namespace

void CSectionGrading::ResetDrainHeights(Basetri& model)
{
    ResetWalk(model, false);
}

// Puts corners back to ground height, or to kNone outside the sections. Sparing goes by triangle:
// a corner of a spared triangle is still reset when another triangle that is not spared shares it.
void CSectionGrading::ResetWalk(Basetri& model, bool allCorners)
{
    CPointDatabase& db = *m_job.points;
    for (int t = 0; t < model.GetTriangleCount(); ++t) {
        std::int32_t corners[3];
        model.GetTrianglePoints(t, corners);
        int idx[3];
        bool live = true;
        for (int k = 0; k < 3 && live; ++k) {
            idx[k] = corners[k] >= 0 ? db.FindPoint(corners[k]) : -1;
            live = m_points->Live(idx[k]);
        }
        // The loop above stops at the first corner that is not live and leaves later entries of
        // idx unset, so they must not be used past here.
        if (!live) continue;
        std::string codes[3], descriptions[3];
        for (int k = 0; k < 3; ++k) {
            codes[k] = db.GetCode(idx[k]);
            descriptions[k] = db.GetDescription(idx[k]);
        }
        // A drain's triangle keeps its heights; the walk goes on past it.
        if (IsDrainTriangle(m_job.drainNames, codes, descriptions, allCorners)) continue;
        for (int k = 0; k < 3; ++k) {
            const auto r = static_cast<std::size_t>(idx[k]);
            SetDesign(idx[k], FirstSectionOfPoint(idx[k]) >= 0 ? m_points->h[r] : kNone);
        }
    }
}

// The first walk spares triangles with any corner named for a drain, the second only those with
// all three, so a triangle with one or two such corners is reset by the second.
bool CSectionGrading::OnResetDrainHeights()
{
    if (!m_job.model) return false;
    ResetWalk(*m_job.model, false);
    ResetWalk(*m_job.model, true);
    return true;
}

}  // namespace fields
