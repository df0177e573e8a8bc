// Smoothing between sections: every point of a model gets a smoothing
// distance from its section, graded down towards edges shared with sections
// that smooth less and cut off at fences, and then its smoothed design
// height (triangle-based grading calls it after grading). And Smooth Entire
// Job, which balances every section and brings the results up to date.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/DesignGuard.h"
#include "fields/Field.h"
#include "fields/SectionGradingInternal.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

// The distance of P to the link AB: the perpendicular one when its foot lies
// on the segment, or the nearer end.
double LinkDistance(double ax, double ay, double bx, double by, double px, double py)
{
    double fx, fy;
    const double perpendicular = PointToSegment(ax, ay, bx, by, px, py, &fx, &fy);
    return std::min({perpendicular, PointDistance(px, py, ax, ay), PointDistance(px, py, bx, by)});
}

}  // namespace

void CheckPointsForNan(const CPointDatabase& points);

// Works in stages: copy the design heights, give the points a smoothing distance, lower it near
// edges and fences, then smooth. Returns false only when cancelled; points smoothed by then keep
// their new heights. Without an attribute table nothing is done.
bool CSectionGrading::SmoothSections(Basetri& model)
{
    CPointDatabase& db = *m_job.points;
    CField& f = *m_job.field;
    CAttributeTable* table = m_job.attributes;
    if (!table) return true;
    // GetPointSmoothedHeight finds the point again by its number, so the index must be valid
    // before.
    if (!db.IsNumberIndexValid()) db.RebuildIndexes();
    std::vector<std::int32_t> numbers;
    std::vector<int> records;
    for (const auto& [n, r] : SurfacePointsOf(model)) {
        numbers.push_back(n);
        records.push_back(r);
    }

    // The copy must be taken before the first SetDesign, because neighbours' heights are read from
    // it; otherwise the result would depend on the order of the points.
    const int temp = table->AddColumn("TempSmooth", CAttributeTable::kDouble);
    for (int r : records) {
        // Locked points are never written, so what they start from is moot.
        if (r >= 0) table->SetDouble(r, temp, m_points->d[static_cast<std::size_t>(r)]);
    }
    CheckPointsForNan(db);

    const int smoothColumn = table->AddColumn("SmoothDist", CAttributeTable::kDouble);
    const int sectionColumn = table->AddColumn("Section", CAttributeTable::kInteger);
    auto distanceOf = [&f](int s) {
        return At(f.m_useSmooth, s, std::uint16_t{0}) != 0 ? At(f.m_smooth, s, 0.0) : 0.0;
    };
    const int sections = f.GetSectionCount();
    for (int r : records) {
        if (r < 0) continue;
        const auto k = static_cast<std::size_t>(r);
        int chosen = -1;
        double held = kNone;
        for (int s = 0; s < sections; ++s) {
            if (!IsInSection(s, m_points->x[k], m_points->y[k])) continue;
            // A point in several sections goes to the first, unless a later one has a smaller
            // smoothing value. In sections with 40 and then 25, both smoothing, it takes the
            // second and 25. Equal values keep the first.
            if (chosen < 0) {
                chosen = s;
                held = distanceOf(s);
            } else if (At(f.m_smooth, s, 0.0) < held) {
                chosen = s;
                held = distanceOf(s);
            }
        }
        table->SetInt(r, sectionColumn, chosen);
        // held is still kNone for a point in no section; it gets distance 0, which
        // GetPointSmoothedHeight answers with kNone, so the point keeps its height.
        table->SetDouble(r, smoothColumn, held > kMissing ? 0.0 : held);
    }

    // Towards an edge shared with a section that smooths less, the distance
    // falls to the smaller one.
    for (int L = 0; L < f.GetLinkCount(); ++L) {
        if (!f.IsValidVertex(f.GetLinkStart(L)) || !f.IsValidVertex(f.GetLinkEnd(L))) continue;
        std::vector<int> users;
        f.SectionsUsingLink(L, users);
        // Only an edge between exactly two sections has a step to even out; differences below 1
        // are left alone.
        if (users.size() != 2) continue;
        const double d0 = distanceOf(users[0]), d1 = distanceOf(users[1]);
        if (std::fabs(d0 - d1) < 1) continue;
        const double large = std::max(d0, d1), small = std::min(d0, d1);
        const int target = d1 > d0 ? users[1] : users[0];
        const double ax = f.GetVertexX(f.GetLinkStart(L)), ay = f.GetVertexY(f.GetLinkStart(L));
        const double bx = f.GetVertexX(f.GetLinkEnd(L)), by = f.GetVertexY(f.GetLinkEnd(L));
        for (int r : records) {
            if (r < 0 || table->GetInt(r, sectionColumn) != target) continue;
            const auto k = static_cast<std::size_t>(r);
            const double d = LinkDistance(ax, ay, bx, by, m_points->x[k], m_points->y[k]);
            // The expression comes to small + d. Between sections smoothing 60 and 20, a point of
            // the first lying 10 from the edge gets 30, and from 40 on it keeps 60.
            if (d < large - small)
                table->SetDouble(r, smoothColumn, small + (large - small) * d / (large - small));
        }
    }
    // Smoothing does not reach across a fence.
    for (int L = 0; L < f.GetLinkCount(); ++L) {
        // This pass must follow the one above, which writes its distance without comparing it and
        // could raise one already cut here. A distance of 30 at 12 from a fence becomes 12.
        if (!f.IsFenceLink(L)) continue;
        if (!f.IsValidVertex(f.GetLinkStart(L)) || !f.IsValidVertex(f.GetLinkEnd(L))) continue;
        const double ax = f.GetVertexX(f.GetLinkStart(L)), ay = f.GetVertexY(f.GetLinkStart(L));
        const double bx = f.GetVertexX(f.GetLinkEnd(L)), by = f.GetVertexY(f.GetLinkEnd(L));
        for (int r : records) {
            if (r < 0) continue;
            const int s = table->GetInt(r, sectionColumn);
            if (s == -1 || At(f.m_useSmooth, s, std::uint16_t{0}) == 0) continue;
            const auto k = static_cast<std::size_t>(r);
            const double d = LinkDistance(ax, ay, bx, by, m_points->x[k], m_points->y[k]);
            if (d < table->GetDoubleByName("SmoothDist", r)) table->SetDouble(r, smoothColumn, d);
        }
    }

    bool finished = true;
    const int databaseCount = std::max(1, db.GetCount());
    int shown = -1;
    for (std::size_t p = 0; p < numbers.size(); ++p) {
        if (Cancelled()) {
            finished = false;
            break;
        }
        // Progress is measured against the whole database, so a model with fewer points ends below
        // 100. The wide product keeps p * 100 from overflowing.
        const int percent = static_cast<int>(static_cast<long long>(p) * 100 / databaseCount);
        if (percent > shown) {
            shown = percent;
            Status(FormatInts(fields::kPercentProcessed, percent));
            platform::CurrentProgress().SetPercent(percent);
        }
        const int r = records[p];
        if (r < 0) continue;
        const auto k = static_cast<std::size_t>(r);
        if (Missing(m_points->d[k])) continue;
        const double h = GetPointSmoothedHeight(90, kNone, kNone, kNone, kNone, numbers[p],
                                                m_points->x[k], m_points->y[k]);
        // kNone lies above kMissing and means no smoothed height; NaN fails that comparison and
        // needs its own test. Either way the height stays.
        if (std::isnan(h) || h > kMissing) continue;
        SetDesign(r, h);
    }
    // Removed after a cancel as well. SmoothDist and Section stay in the table.
    const int tempNow = table->FindColumn("TempSmooth");
    if (tempNow >= 0) table->DeleteColumn(tempNow);
    return finished;
}

// Balances the sections one by one, then renews the stored volumes and the grid. A cancel goes
// through guard.Cancelled and Refresh; guard.Keep is reached only after the last point where the
// user can cancel.
bool CSectionGrading::OnSmoothEntireJob()
{
    if (!m_job.field || !m_job.points) return false;
    DesignGuard guard(m_job, kSmoothEntireJobCommand);
    auto cancelled = [&]() {
        guard.Cancelled();
        Refresh();
        return false;
    };
    CField& f = *m_job.field;
    const int count = f.GetSectionCount();
    for (int i = 0; i < count; ++i) {
        if (Cancelled()) return cancelled();
        if (m_job.model) BalanceSectionCutFill(i, *m_job.model);
    }
    Status(fields::kCalculatingVolumes);
    // A second loop is needed because sections can share points: balancing a later section may
    // move points of an earlier one, and volumes stored during the first loop would be out of
    // date.
    for (int s = 0; s < count; ++s) {
        if (Cancelled()) return cancelled();
        Status(FormatInts(fields::kCalculatingVolumesOf, s, count));
        StoreSectionVolumes(s);
    }
    guard.Keep();
    if (m_job.updateFieldPane) m_job.updateFieldPane(f, f.GetCurrentSection());
    Status(fields::kFillingGrid);
    FillGridNodes();
    Status(fields::kFinishedSmoothing);
    return true;
}

// Reports NaN design heights and chainages in a single message and changes nothing. The limit of
// 20 is tested once per point, so a last point with both can bring it to 21 lines.
void CheckPointsForNan(const CPointDatabase& points)
{
    std::string text;
    int told = 0;
    for (int i = 0; i < points.GetCount() && told < 20; ++i) {
        const PointRecord r = points.GetRecord(i);
        char line[80];
        if (std::isnan(r.designHeight)) {
            std::snprintf(line, sizeof line, "point %d dsn_height is NAN\n", r.number);
            text += line;
            ++told;
        }
        if (std::isnan(r.chainage)) {
            std::snprintf(line, sizeof line, "point %d chainage is NAN\n", r.number);
            text += line;
            ++told;
        }
    }
    if (!text.empty()) platform::CurrentPrompt().Message(text);
}

}  // namespace fields
