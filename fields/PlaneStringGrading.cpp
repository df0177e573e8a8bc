// Grading a whole field without linear programming: Plane sections take the
// least-squares plane of their ground, Variable sections cross strings whose
// longest flat or falling stretch is given a minimum grade, and every section
// is balanced and its results brought up to date.
#include <algorithm>
#include <cmath>

#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/LeastSquaresPlane.h"
#include "fields/SectionGradingInternal.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

// Grades below this (percent) count as flat.
constexpr double kFlatGrade = 0.059;
// The rise a flat stretch is given (per unit of chainage).
constexpr double kMinimumSlope = 0.0006;

// The longest stretch g..o of the string whose grade is below kFlatGrade;
// false when there is none.
bool FindFlatStretch(const std::vector<double>& c, const std::vector<double>& h, std::size_t& from,
                     std::size_t& to)
{
    double longest = 0;
    bool found = false;
    for (std::size_t g = 0; g < c.size(); ++g)
        for (std::size_t o = c.size() - 1; o > g; --o) {
            if (c[o] == c[g]) continue;
            if (100 * (h[o] - h[g]) / (c[o] - c[g]) < kFlatGrade) {
                if (c[o] - c[g] > longest) {
                    longest = c[o] - c[g];
                    from = g;
                    to = o;
                    found = true;
                }
                break;
            }
        }
    return found;
}

}  // namespace

void CSectionGrading::GradeVariableSectionStrings(int section, GradeStrings& strings)
{
    CField& f = *m_job.field;
    CField::GradeLines lines;
    f.GetSectionGradeLines(false, section, 10, lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        GradeStringVertex a;
        a.x = lines.startX[k];
        a.y = lines.startY[k];
        a.minGrade = lines.lower[k];
        a.maxGrade = lines.upper[k];
        a.cutFillRatio = lines.ratio[k];
        GradeStringVertex b = a;
        b.x = lines.endX[k];
        b.y = lines.endY[k];
        strings.strings.push_back({a, b});
    }
    const int count = static_cast<int>(strings.strings.size());
    for (int i = 0; i < count; ++i) {
        Status(FormatInts(fields::kStringOf, i, count));
        DensifyGradeString(strings.strings[static_cast<std::size_t>(i)], 10);
    }
    SampleStrings(strings);
    for (GradeString& s : strings.strings) {
        std::vector<double> c, h;
        for (const GradeStringVertex& v : s) {
            c.push_back(v.chainage);
            h.push_back(v.height);
        }
        std::size_t g = 0, o = 0;
        if (!FindFlatStretch(c, h, g, o)) continue;
        std::vector<double> sc(c.begin() + static_cast<std::ptrdiff_t>(g),
                               c.begin() + static_cast<std::ptrdiff_t>(o) + 1);
        std::vector<double> sh(h.begin() + static_cast<std::ptrdiff_t>(g),
                               h.begin() + static_cast<std::ptrdiff_t>(o) + 1);
        if (!FitLineWithMinimumSlope(kMinimumSlope, sc, sh)) continue;
        CopyRunHeights(g, h, sh);
        for (GradeStringVertex& v : s)
            for (std::size_t e = 0; e < c.size(); ++e)
                if (std::fabs(c[e] - v.chainage) < 0.001) {
                    v.height = h[e];
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(e));
                    h.erase(h.begin() + static_cast<std::ptrdiff_t>(e));
                    break;
                }
    }
    // The string heights reach the section's own points through a
    // triangulation of the vertices (no vertex becomes a point of the job).
    const std::vector<int> scope{section};
    TransferStringHeights(strings, &scope);
}

bool CSectionGrading::OnGradeByPlanesAndStrings(GradeStrings& strings)
{
    if (!m_job.field || !m_job.points) return false;
    DesignGuard guard(m_job, kPlanesAndStringsCommand);
    auto cancelled = [&]() {
        guard.Cancelled();
        Refresh();
        return false;
    };
    CField& f = *m_job.field;
    OnResetDrainHeights();
    const int count = f.GetSectionCount();
    for (int i = 0; i < count; ++i) {
        if (Cancelled()) return cancelled();
        if (At(f.m_type, i, std::uint16_t{1}) != CField::kPlane) continue;
        std::vector<double> E, N, H, W;
        std::vector<int> records;
        for (int r = 0; r < m_points->Count(); ++r) {
            if (!m_points->Live(r)) continue;
            const auto k = static_cast<std::size_t>(r);
            if (!IsInSection(i, m_points->x[k], m_points->y[k])) continue;
            records.push_back(r);
            if (Missing(m_points->h[k])) continue;
            E.push_back(m_points->x[k]);
            N.push_back(m_points->y[k]);
            H.push_back(m_points->h[k]);
            W.push_back(1);
        }
        double a, gx, ox, gy, oy, hc;
        // Without a plane (too few points) the section's heights stay.
        if (!FitLeastSquaresPlane(E, N, H, W, a, gx, ox, gy, oy, hc, 90, kNone, kNone, kNone,
                                  kNone))
            continue;
        for (int r : records) {
            const auto k = static_cast<std::size_t>(r);
            SetDesign(r, a + gx * (m_points->x[k] - ox) + gy * (m_points->y[k] - oy));
        }
    }
    for (int i = 0; i < count; ++i) {
        if (Cancelled()) return cancelled();
        if (At(f.m_type, i, std::uint16_t{1}) == CField::kVariable)
            GradeVariableSectionStrings(i, strings);
    }
    for (int i = 0; i < count; ++i) {
        if (Cancelled()) return cancelled();
        if (m_job.model) BalanceSectionCutFill(i, *m_job.model);
    }
    Status(fields::kCalculatingVolumes);
    for (int s = 0; s < count; ++s) {
        if (Cancelled()) return cancelled();
        Status(FormatInts(fields::kCalculatingVolumesOf, s, count));
        StoreSectionVolumes(s, true);
    }
    guard.Keep();
    if (m_job.updateFieldPane) m_job.updateFieldPane(f, f.GetCurrentSection());
    Status(fields::kFillingGrid);
    FillGridNodes();
    Status(fields::kFinishedNewHeights);
    return true;
}

}  // namespace fields
