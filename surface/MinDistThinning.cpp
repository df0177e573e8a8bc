#include "surface/MinDistThinning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceJobParts.h"

using core::LowerAscii;
using surface::GetDocumentPlanViews;
using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;

namespace {

bool NoHeight(const CPointDatabase& points, std::int32_t record)
{
    return !(std::fabs(static_cast<float>(points.GetHeight(record))) <= 1e10f);
}

}  // namespace

CMinDistDataThinning::CMinDistDataThinning(CBrantlowDoc& doc) : m_doc(doc) {}

bool CMinDistDataThinning::IsBenchMark(const std::string& code)
{
    const std::string lower = LowerAscii(code);
    return lower.rfind("mb", 0) == 0 || lower.rfind("bm", 0) == 0 ||
           lower.find("bench") != std::string::npos;
}

// The neighbours of each point come from a grid of square cells at least the
// minimum distance wide, so that every neighbour lies in the point's own cell
// or one of the eight around it. They are taken in the order the easting
// index walk of the point database meets them (down from where the point's
// easting stands, then up), and sorted nearest first keeping that order for
// equal distances: the same lists as the database's radius search gives, so
// the same points are removed, at a cost that grows as n log n instead of
// with the number of points in each easting strip.
std::vector<std::int32_t> CMinDistDataThinning::FindRemovals(const CPointDatabase& points,
                                                             double minDistance,
                                                             platform::Progress* progress,
                                                             const std::atomic<bool>* cancel,
                                                             bool& cancelled)
{
    cancelled = false;
    const std::int32_t n = std::max<std::int32_t>(0, points.GetCount());
    const std::size_t N = static_cast<std::size_t>(n);
    std::vector<std::uint8_t> marks(N, 0);
    const double radius = minDistance;

    // What the walk reads of each record, read once.
    std::vector<double> X(N), Y(N);
    std::vector<std::int32_t> number(N), position(N, 0);
    std::vector<std::uint8_t> bench(N), locked(N), noHeight(N);
    for (std::int32_t r = 0; r < n; ++r) {
        const std::size_t u = static_cast<std::size_t>(r);
        number[u] = points.GetPointNumber(r);
        if (number[u] < 0) continue;
        X[u] = points.GetX(r);
        Y[u] = points.GetY(r);
        bench[u] = IsBenchMark(points.GetCode(r)) ? 1 : 0;
        locked[u] = points.IsLayerLocked(r) != 0 ? 1 : 0;
        noHeight[u] = NoHeight(points, r) ? 1 : 0;
    }
    // The easting column in index order, so that where each point's easting
    // stands in it is found without going back to the records.
    std::vector<double> eastings(N, 0.0);
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t r = points.GetByXIndex(p);
        if (r < 0 || r >= n) continue;
        position[static_cast<std::size_t>(r)] = p;
        eastings[static_cast<std::size_t>(p)] = points.GetX(r);
    }
    auto searchX = [&](double x) {
        return SearchSortedEastings(
            n, x, [&](std::int32_t p) { return eastings[static_cast<std::size_t>(p)]; });
    };

    // The grid over the live points. The cell is a little wider than the
    // distance (rounding never puts a neighbour two cells away), and never so
    // small that there are many more cells than points.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (std::size_t u = 0; u < N; ++u) {
        if (number[u] < 0) continue;
        if (!any) {
            minX = maxX = X[u];
            minY = maxY = Y[u];
            any = true;
        }
        minX = std::min(minX, X[u]);
        maxX = std::max(maxX, X[u]);
        minY = std::min(minY, Y[u]);
        maxY = std::max(maxY, Y[u]);
    }
    const double spanX = maxX - minX, spanY = maxY - minY;
    double cell = std::max(radius, 0.0) * (1 + 1e-9);
    const double floorCell = std::sqrt(std::max(spanX * spanY, std::max(spanX, spanY) * 1e-3) /
                                       std::max<double>(1, static_cast<double>(n)));
    if (!(cell >= floorCell)) cell = floorCell;
    if (!(cell >= std::max(spanX, spanY) * 1e-6)) cell = std::max(spanX, spanY) * 1e-6;
    if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
    auto cellsAlong = [&](double span) {
        const double c = std::floor(span / cell) + 1;
        return static_cast<std::int64_t>(std::clamp(c, 1.0, 1e6));
    };
    const std::int64_t nx = cellsAlong(spanX), ny = cellsAlong(spanY);
    auto column = [&](double x) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((x - minX) / cell)), 0,
                                        nx - 1);
    };
    auto row = [&](double y) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((y - minY) / cell)), 0,
                                        ny - 1);
    };
    // Each cell's points lie together, with what the search reads of them, so
    // that a point's nine cells are three short runs of memory instead of
    // records scattered over the whole job.
    struct Entry {
        double x, y;
        std::int32_t position, record;
    };
    std::vector<std::pair<std::int64_t, std::int32_t>> byCell;
    byCell.reserve(N);
    for (std::int32_t r = 0; r < n; ++r) {
        const std::size_t u = static_cast<std::size_t>(r);
        if (number[u] >= 0) byCell.push_back({row(Y[u]) * nx + column(X[u]), r});
    }
    std::sort(byCell.begin(), byCell.end());
    std::vector<Entry> entries;
    entries.reserve(byCell.size());
    for (const auto& [c, r] : byCell) {
        const std::size_t u = static_cast<std::size_t>(r);
        entries.push_back({X[u], Y[u], position[u], r});
    }
    // Where each cell's run starts: a table when the cells are not many more
    // than the points (the floor on the cell size sees to that), else a search.
    const std::int64_t cellCount = nx * ny;
    const bool dense = cellCount <= 4 * static_cast<std::int64_t>(N) + (1 << 22);
    std::vector<std::int32_t> cellStart;
    if (dense) {
        cellStart.assign(static_cast<std::size_t>(cellCount) + 1, 0);
        for (const auto& e : byCell) ++cellStart[static_cast<std::size_t>(e.first) + 1];
        for (std::size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    }
    auto runStart = [&](std::int64_t c) -> std::size_t {
        if (dense) return static_cast<std::size_t>(cellStart[static_cast<std::size_t>(c)]);
        return static_cast<std::size_t>(
            std::lower_bound(byCell.begin(), byCell.end(),
                             std::pair<std::int64_t, std::int32_t>{c, -1}) -
            byCell.begin());
    };
    byCell = {};

    struct Found {
        double distance;
        std::int64_t order;
        std::int32_t record;
    };
    std::vector<Found> found;
    std::vector<std::int32_t> candidates;
    auto mark = [&](std::int32_t r) {
        if (!locked[static_cast<std::size_t>(r)]) marks[static_cast<std::size_t>(r)] = 1;
    };
    if (progress) progress->SetRange(100);
    for (std::int32_t i = 0; i < n; ++i) {
        if ((cancel && cancel->load()) || (progress && progress->IsCancelled())) {
            cancelled = true;
            break;
        }
        if (progress && i % 250 == 0) progress->Step();
        if (progress && i % 1000 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "point %d of %d processed", i, n);
            progress->SetText(text);
        }
        // The points come in survey order, not cell order: ask for the cells
        // of the points a little ahead before they are needed.
        if (dense && !entries.empty()) {
            auto ahead = [&](std::int32_t j, bool runs) {
                if (j >= n) return;
                const std::size_t uj = static_cast<std::size_t>(j);
                const std::int64_t ax = column(X[uj]), ay = row(Y[uj]);
                for (std::int64_t gy = std::max<std::int64_t>(0, ay - 1);
                     gy <= std::min(ny - 1, ay + 1); ++gy) {
                    const std::size_t c =
                        static_cast<std::size_t>(gy * nx + std::max<std::int64_t>(0, ax - 1));
                    if (runs)
                        __builtin_prefetch(&entries[std::min(
                            entries.size() - 1, static_cast<std::size_t>(cellStart[c]))]);
                    else
                        __builtin_prefetch(&cellStart[c]);
                }
            };
            ahead(i + 32, false);
            ahead(i + 16, true);
        }
        const std::size_t ui = static_cast<std::size_t>(i);
        if (number[ui] < 0) continue;
        if (bench[ui]) continue;

        const double x = X[ui], y = Y[ui];
        // A point alone within a millimetre of its easting is where the search
        // would stop; only near-equal eastings need the search itself.
        const std::int32_t own = position[ui];
        const bool alone =
            eastings[static_cast<std::size_t>(own)] == x &&
            (own == 0 || !(std::fabs(x - eastings[static_cast<std::size_t>(own - 1)]) < 0.001)) &&
            (own == n - 1 || !(std::fabs(x - eastings[static_cast<std::size_t>(own + 1)]) < 0.001));
        const std::int32_t start = alone ? own : searchX(x);
        found.clear();
        const std::int64_t cx = column(x), cy = row(y);
        for (std::int64_t gy = std::max<std::int64_t>(0, cy - 1); gy <= std::min(ny - 1, cy + 1);
             ++gy) {
            const std::int64_t lo = gy * nx + std::max<std::int64_t>(0, cx - 1);
            const std::int64_t hi = gy * nx + std::min(nx - 1, cx + 1);
            const std::size_t end = runStart(hi + 1);
            for (std::size_t k = runStart(lo); k < end; ++k) {
                const Entry& e = entries[k];
                const double px = e.x, py = e.y;
                const std::int32_t p = e.position;
                // The walk stops at the first easting outside the distance.
                const bool backward = p <= start;
                if (backward ? (px - x < -radius) : (px - x > radius)) continue;
                const double d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
                if (!(d <= radius)) continue;
                found.push_back(
                    {d, backward ? std::int64_t(start) - p : std::int64_t(n) + p, e.record});
            }
        }
        if (found.size() <= 1) continue;
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
        });

        candidates.clear();
        candidates.push_back(i);
        for (const Found& f : found)
            if (f.record != i && !bench[static_cast<std::size_t>(f.record)])
                candidates.push_back(f.record);
        std::erase_if(candidates,
                      [&](std::int32_t r) { return marks[static_cast<std::size_t>(r)] != 0; });

        for (std::size_t k = 0; k + 1 < candidates.size(); ++k) {
            const std::int32_t A = candidates[k], B = candidates[k + 1];
            if (noHeight[static_cast<std::size_t>(A)]) {
                mark(A);
                break;
            }
            if (noHeight[static_cast<std::size_t>(B)]) {
                mark(B);
                continue;
            }
            if (number[static_cast<std::size_t>(A)] > number[static_cast<std::size_t>(B)]) {
                mark(A);
                break;
            }
            mark(B);
        }
    }
    std::vector<std::int32_t> marked;
    for (std::int32_t r = 0; r < n; ++r)
        if (marks[static_cast<std::size_t>(r)]) marked.push_back(r);
    return marked;
}

CMinDistDataThinning::RunResult CMinDistDataThinning::Run(platform::Progress* progress)
{
    // A press of Check or OK while a run goes on (its events are let through)
    // must not start a second run over the first one's marks.
    if (m_running) return RunResult::Busy;
    m_running = true;
    CPointDatabase& points = m_doc.m_points;
    bool cancelled = false;
    m_marked = FindRemovals(points, m_minDistance, progress, &m_cancelRequested, cancelled);
    cancelled = cancelled || m_cancelRequested;
    m_newSize = m_existingSize - static_cast<int>(m_marked.size());
    if (!cancelled && m_commit) {
        // Tidied before any point goes: a trial run leaves the job as it is.
        m_doc.CleanStrings();
        for (std::int32_t r : m_marked) points.DeletePointAt(r);
        if (!m_marked.empty()) {
            points.RebuildIndexes(progress);
            m_doc.SetModifiedFlag(true);
        }
    }
    m_running = false;
    return cancelled ? RunResult::Cancelled : RunResult::Done;
}

void CMinDistDataThinning::RebuildNaturalSurface(CBrantlowDoc& doc)
{
    CSurfaceServices services(doc);
    services.SelectNaturalSurface(1);
    doc.m_points.Reload();
    if (FormTri* model = surface::GetWorkingModel(doc))
        for (int s = model->GetTriangleCount() - 1; s >= 0; --s) model->DeleteTriangle(s);
    // The stored triangles of the natural surface are not read back: those
    // that used a removed point would be missing and leave holes. The surface
    // is triangulated again from the points that are left, and the design and
    // difference surfaces take its new triangles.
    CDocumentPlanViews* views = GetDocumentPlanViews();
    CSurfaceFormingView* view = views ? views->FindFirstPlanView(doc) : nullptr;
    CSurfaceForming forming(doc, view);
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    if (!surface::FirstSurfaceOfKind(list, kSurfaceNatural)) {
        forming.CreateNaturalSurface();
    } else {
        forming.FormNaturalModel();
        if (surface::FirstSurfaceOfKind(list, kSurfaceDesign)) forming.UpdateDesignSurface();
        if (surface::FirstSurfaceOfKind(list, kSurfaceDifference))
            forming.UpdateDifferenceSurface();
    }
    services.SelectNaturalSurface(1);
    if (view) view->ZoomExtents();
}
