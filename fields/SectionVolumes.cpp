// Cut and fill of the sections over a triangle model, the haul between the
// centres of cut and fill, and the balancing of cut against fill.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/SectionGradingInternal.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

// Sums of centroid times volume, cx and cy for cut, fx and fy for fill; dividing by the volume
// gives the centre. Cuts of 10 at x = 0 and 30 at x = 100 give 3000 / 40 = 75.
struct Moments {
    double cx = 0, cy = 0, fx = 0, fy = 0;
};

}  // namespace

// Adds to totals but overwrites haul. The volumes must be zero on entry for the haul to be right,
// because the moments of this walk are divided by the totals.
void CSectionGrading::WalkModelVolumes(int section, Basetri& model, SectionVolumes& totals,
                                       bool hingeTest)
{
    Moments m;
    const auto& corners = CornersOf(model);
    for (const auto& idx : corners) {
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) continue;
        double X[3], Y[3], A[3], B[3];
        bool skip = false;
        for (int k = 0; k < 3 && !skip; ++k) {
            const auto r = static_cast<std::size_t>(idx[k]);
            X[k] = m_points->x[r];
            Y[k] = m_points->y[r];
            A[k] = m_points->h[r];
            B[k] = m_points->d[r];
            // Written as a negated test so that NaN is skipped along with heights beyond
            // kVolumeLimit.
            skip = !(std::fabs(A[k]) <= kVolumeLimit) || !(std::fabs(B[k]) <= kVolumeLimit);
        }
        if (skip) continue;
        const double cx = (X[0] + X[1] + X[2]) / 3, cy = (Y[0] + Y[1] + Y[2]) / 3;
        // Triangles count whole, by their centroid, and in one section only.
        if (!CountsInSection(section, cx, cy)) continue;
        CutFillResult r;
        TriangleCutFill(X[0], Y[0], A[0], B[0], X[1], Y[1], A[1], B[1], X[2], Y[2], A[2], B[2], r);
        totals.cutArea += r.cutPlanArea;
        totals.fillArea += r.fillPlanArea;
        totals.cutVolume += r.cutVolume;
        totals.fillVolume += r.fillVolume;
        totals.matchArea += r.levelPlanArea;
        m.cx += std::fabs(r.cutVolume) * cx;
        m.cy += std::fabs(r.cutVolume) * cy;
        m.fx += std::fabs(r.fillVolume) * cx;
        m.fy += std::fabs(r.fillVolume) * cy;
    }
    totals.haul = 0;
    // For a section in a hinged group the haul stays 0. CalcModelSectionVolumes passes false and
    // so skips this test.
    if (hingeTest) {
        std::vector<int> links, group;
        if (m_job.field->CollectHingedSections(section, links, group)) return;
    }
    const double C = std::fabs(totals.cutVolume), F = std::fabs(totals.fillVolume);
    if (C > 0.001 && F > 0.001) totals.haul = PointDistance(m.cx / C, m.cy / C, m.fx / F, m.fy / F);
}

void CSectionGrading::CalcSectionVolumes(int section, SectionVolumes& totals)
{
    if (!m_job.model) {
        totals.haul = 0;
        return;
    }
    WalkModelVolumes(section, *m_job.model, totals, true);
}

void CSectionGrading::CalcModelSectionVolumes(int section, Basetri& model, SectionVolumes& totals)
{
    WalkModelVolumes(section, model, totals, false);
}

// Sums over a given polygon instead of a section, taking a triangle whole when its centroid is
// inside. It adds to totals and leaves haul alone. The shorter of PX and PY sets the number of
// corners.
void CSectionGrading::CalcCutAreaVolumes(const std::vector<double>& PX,
                                         const std::vector<double>& PY, SectionVolumes& totals)
{
    if (!m_job.model) return;
    const int count = static_cast<int>(std::min(PX.size(), PY.size()));
    for (const auto& idx : CornersOf(*m_job.model)) {
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0) continue;
        double X[3], Y[3], A[3], B[3];
        bool skip = false;
        for (int k = 0; k < 3 && !skip; ++k) {
            const auto r = static_cast<std::size_t>(idx[k]);
            X[k] = m_points->x[r];
            Y[k] = m_points->y[r];
            A[k] = m_points->h[r];
            B[k] = m_points->d[r];
            skip = !(std::fabs(A[k]) <= kVolumeLimit) || !(std::fabs(B[k]) <= kVolumeLimit);
        }
        if (skip) continue;
        const double cx = (X[0] + X[1] + X[2]) / 3, cy = (Y[0] + Y[1] + Y[2]) / 3;
        if (count < 1 || PointInPolygon(PX.data(), PY.data(), count, cx, cy) == 0) continue;
        CutFillResult r;
        TriangleCutFill(X[0], Y[0], A[0], B[0], X[1], Y[1], A[1], B[1], X[2], Y[2], A[2], B[2], r);
        totals.cutArea += r.cutPlanArea;
        totals.fillArea += r.fillPlanArea;
        totals.cutVolume += r.cutVolume;
        totals.fillVolume += r.fillVolume;
        totals.matchArea += r.levelPlanArea;
    }
}

// Triangulates the current section's own points instead of using the job's model. The triangles
// are not tested against the outline again, so what the builder forms is counted if its heights
// are known.
bool CSectionGrading::OnSectionVolumesByTriangulation()
{
    CField& f = *m_job.field;
    const int s = f.GetCurrentSection();
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < m_points->Count(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (m_points->number[k] < 0) continue;
        if (IsInSection(s, m_points->x[k], m_points->y[k])) numbers.push_back(m_points->number[k]);
    }
    FormTri builder;
    std::vector<std::int32_t> p0, p1, p2;
    if (numbers.size() < 3 ||
        builder.TriangulateList({m_job.points, m_job.attributes, m_job.layers}, {}, numbers, p0, p1,
                                p2) != 1)
        return false;
    SectionVolumes v;
    for (std::size_t t = 0; t < p0.size() && t < p1.size() && t < p2.size(); ++t) {
        const int idx[3] = {m_job.points->FindPoint(p0[t]), m_job.points->FindPoint(p1[t]),
                            m_job.points->FindPoint(p2[t])};
        double X[3], Y[3], A[3], B[3];
        bool skip = false;
        for (int k = 0; k < 3 && !skip; ++k) {
            // A corner that is not found, or lies past the points held here, drops the triangle
            // before the arrays are read with it.
            if (idx[k] < 0 || idx[k] >= m_points->Count()) {
                skip = true;
                break;
            }
            const auto r = static_cast<std::size_t>(idx[k]);
            X[k] = m_points->x[r];
            Y[k] = m_points->y[r];
            A[k] = m_points->h[r];
            B[k] = m_points->d[r];
            skip = Missing(A[k]) || Missing(B[k]);
        }
        if (skip) continue;
        CutFillResult r;
        TriangleCutFill(X[0], Y[0], A[0], B[0], X[1], Y[1], A[1], B[1], X[2], Y[2], A[2], B[2], r);
        v.cutArea += r.cutPlanArea;
        v.fillArea += r.fillPlanArea;
        v.cutVolume += r.cutVolume;
        v.fillVolume += r.fillVolume;
    }
    Store(f.m_cutArea, s, v.cutArea);
    Store(f.m_cutVol, s, v.cutVolume);
    Store(f.m_fillArea, s, v.fillArea);
    Store(f.m_fillVol, s, v.fillVolume);
    // Matching area and haul are not worked out here, so zeros replace whatever an earlier run
    // over the model stored.
    Store(f.m_matchArea, s, 0.0);
    Store(f.m_haul, s, 0.0);
    const double area = v.cutArea + v.fillArea;
    // Cut per 10000 units of area: a cut of 500 over 20000 gives 250. With no cut or fill area the
    // result is 0 instead of a division by zero.
    Store(f.m_cutPerHa, s, area > 0 ? std::fabs(v.cutVolume / area * 10000) : 0.0);
    if (m_job.updateFieldPane) m_job.updateFieldPane(f, s);
    return true;
}

// Raises or lowers the section's design as a whole to bring borrow, fill times its cut / fill
// percentage, and cut towards a sum of zero. This needs cut and fill volumes of opposite sign.
// Only points of the given model move.
void CSectionGrading::BalanceSectionCutFill(int i, Basetri& model)
{
    CField& f = *m_job.field;
    const Outlines::Section* s = m_outlines->Get(i);
    // A section that cannot be closed is not balanced.
    if (!s || (!s->everything && !s->closed)) return;
    std::vector<int> records;
    for (const auto& [number, r] : SurfacePointsOf(model)) {
        if (!m_points->Live(r)) continue;
        const auto k = static_cast<std::size_t>(r);
        if (IsInSection(i, m_points->x[k], m_points->y[k])) records.push_back(r);
    }
    double shift = 0;
    // One step need not be exact: moving the design changes which parts are cut and which fill,
    // and only fill is scaled. So the volumes are measured again in the next pass.
    for (int pass = 0; pass < 5; ++pass) {
        const double B = f.GetBorrow(i, m_job.lengthUnit);
        SectionVolumes v;
        CalcModelSectionVolumes(i, model, v);
        const double F = v.fillVolume * At(f.m_cutFill, i, 150.0) / 100;
        const double E = B + F + v.cutVolume;
        const double A = v.cutArea + v.fillArea + v.matchArea;
        // A tiny area would make the step huge or divide by zero, so balancing ends; a section
        // with no counted triangles stops here with a shift of 0.
        if (std::fabs(A) < 1) break;
        // Fill 1000 at 120 percent, cut -900 and no borrow leave 300; over an area of 10000 the
        // design goes down by 0.03 and shift becomes -0.03.
        const double dz = E / A;
        shift -= dz;
        for (int r : records) {
            const double d = m_points->d[static_cast<std::size_t>(r)];
            if (!Missing(d)) SetDesign(r, d - dz);
        }
    }
    if (static_cast<std::size_t>(i) < f.m_heightShift.size())
        f.m_heightShift[static_cast<std::size_t>(i)] += shift;
}

// Balances a group as one body with a single step for its points, so heights on shared edges move
// together. Volumes come from the job's model; without one the area is 0 and nothing moves.
void CSectionGrading::BalanceHingedCutFill(const std::vector<int>& sections)
{
    CField& f = *m_job.field;
    // The points of the group, each once however many sections hold it.
    std::vector<int> records;
    for (int i = 0; i < m_points->Count(); ++i) {
        if (!m_points->Live(i)) continue;
        const auto k = static_cast<std::size_t>(i);
        for (int j : sections)
            if (IsInSection(j, m_points->x[k], m_points->y[k])) {
                records.push_back(i);
                break;
            }
    }
    double shift = 0;
    for (int pass = 0; pass < 5; ++pass) {
        double B = 0, F = 0, C = 0, A = 0;
        for (int j : sections) {
            B += f.GetBorrow(j, m_job.lengthUnit);
            SectionVolumes v;
            CalcSectionVolumes(j, v);
            F += v.fillVolume * At(f.m_cutFill, j, 150.0) / 100;
            C += v.cutVolume;
            A += v.cutArea + v.fillArea + v.matchArea;
        }
        const double E = B + F + C;
        if (std::fabs(A) < 1) break;
        // Sections with sums of 300 and -100 over areas of 6000 and 4000 get the common step 200 /
        // 10000 = 0.02, though alone they would move 0.05 down and 0.025 up.
        const double dz = E / A;
        shift -= dz;
        for (int r : records) {
            const double d = m_points->d[static_cast<std::size_t>(r)];
            if (!Missing(d)) SetDesign(r, d - dz);
        }
    }
    for (int j : sections)
        if (j >= 0 && static_cast<std::size_t>(j) < f.m_heightShift.size())
            f.m_heightShift[static_cast<std::size_t>(j)] += shift;
}

}  // namespace fields
