// The grading engine's common pieces: the points and section outlines it
// reads once per command, guarded design-height writes, progress, the grid
// nodes, the stored volumes and the snapshot that undoes a cancelled command.
#include "fields/SectionGrading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/HookList.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/SectionGradingInternal.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"

namespace fields {

namespace {

// A static inside the function exists from its first use on, so the factory can be set or queried
// during static initialisation in whatever order the source files come.
GridNodeStoreFactory& NodeStoreFactory()
{
    static GridNodeStoreFactory factory;
    return factory;
}

const core::ListedHook kNodeStoreListing(
    "section grading: the nodes of the plan view's first grading grid (grids)",
    [] { return static_cast<bool>(NodeStoreFactory()); });

}  // namespace

void SetGridNodeStoreFactory(GridNodeStoreFactory factory)
{
    NodeStoreFactory() = std::move(factory);
}

// ---- the points and outlines --------------------------------------------------------------

void CSectionGrading::Points::Read(CPointDatabase& db)
{
    // Copies the database into arrays indexed by record, which the rest of the engine reads
    // instead of the database. Later changes made outside the class are not seen until the next
    // Read. Coordinates that are not finite become 0 so that the extents and cell numbers in
    // Within stay finite.
    const int n = std::max(0, db.GetCount());
    x.assign(static_cast<std::size_t>(n), 0);
    y.assign(static_cast<std::size_t>(n), 0);
    h.assign(static_cast<std::size_t>(n), kNone);
    d.assign(static_cast<std::size_t>(n), kNone);
    number.assign(static_cast<std::size_t>(n), 0);
    flags.assign(static_cast<std::size_t>(n), 0);
    locked.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const PointRecord r = db.GetRecord(i);
        const auto k = static_cast<std::size_t>(i);
        x[k] = std::isfinite(r.x) ? r.x : 0;
        y[k] = std::isfinite(r.y) ? r.y : 0;
        h[k] = r.height;
        d[k] = r.designHeight;
        number[k] = r.number;
        flags[k] = r.flags;
        locked[k] = db.IsLayerLocked(i) != 0 ? 1 : 0;
    }
    gridBuilt = false;
    columns = rows = 0;
    // -2 means not worked out yet, as distinct from -1, which is the answer "in no section".
    firstSection.assign(static_cast<std::size_t>(n), -2);
}

// Finds the live points within radius of (px, py) as pairs of distance and record, nearest first
// and equal distances by record. The first search after a Read sorts the points into a grid of
// square cells; later searches only visit the cells that the square around the circle touches. A
// negative or NaN radius finds nothing.
void CSectionGrading::Points::Within(double px, double py, double radius,
                                     std::vector<std::pair<double, std::int32_t>>& found)
{
    found.clear();
    if (!(radius >= 0)) return;
    if (!gridBuilt) {
        gridBuilt = true;
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        int live = 0;
        for (int i = 0; i < Count(); ++i) {
            if (!Live(i)) continue;
            const auto k = static_cast<std::size_t>(i);
            minX = std::min(minX, x[k]);
            maxX = std::max(maxX, x[k]);
            minY = std::min(minY, y[k]);
            maxY = std::max(maxY, y[k]);
            ++live;
        }
        // columns stays 0 here, which makes this and later searches end early without dividing by
        // an unset cell.
        if (live == 0) return;
        const double w = std::max(maxX - minX, 1e-6), h = std::max(maxY - minY, 1e-6);
        // About four points to a cell.
        cell = std::max(std::sqrt(w * h * 4 / live), 1e-3);
        // The cap of 4096 can leave the cells too small to span the extent, so the size is worked
        // out again from the counts. For 400 points over 100 by 100, cell is first 10, which gives
        // 11 columns, and then about 9.09. The tiny factor keeps the farthest point inside the
        // last cell.
        columns = std::min(4096, static_cast<int>(w / cell) + 1);
        rows = std::min(4096, static_cast<int>(h / cell) + 1);
        cell = std::max(w / columns, h / rows) * (1 + 1e-9);
        gridX = minX;
        gridY = minY;
        std::vector<std::int32_t> counts(static_cast<std::size_t>(columns) * rows + 1, 0);
        auto cellOf = [&](std::size_t k) {
            const int c = std::clamp(static_cast<int>((x[k] - gridX) / cell), 0, columns - 1);
            const int r = std::clamp(static_cast<int>((y[k] - gridY) / cell), 0, rows - 1);
            return static_cast<std::size_t>(r) * columns + c;
        };
        // A counting sort: each count goes one slot to the right, so the running sum turns it into
        // the start of its cell. Cells holding 2, 0 and 3 points give 0, 2, 0, 3 and then 0, 2, 2,
        // 5.
        for (int i = 0; i < Count(); ++i)
            if (Live(i)) ++counts[cellOf(static_cast<std::size_t>(i)) + 1];
        for (std::size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
        // Copied before the filling loop, which uses counts as write positions and moves them on.
        cellStart = counts;
        cellPoints.assign(static_cast<std::size_t>(live), 0);
        for (int i = 0; i < Count(); ++i)
            if (Live(i))
                cellPoints[static_cast<std::size_t>(
                    counts[cellOf(static_cast<std::size_t>(i))]++)] = i;
    }
    if (columns == 0) return;
    // A search beyond the extent is clamped to the border cells; the distance test then sorts out
    // what does not belong.
    const int c0 =
        std::clamp(static_cast<int>(std::floor((px - radius - gridX) / cell)), 0, columns - 1);
    const int c1 =
        std::clamp(static_cast<int>(std::floor((px + radius - gridX) / cell)), 0, columns - 1);
    const int r0 =
        std::clamp(static_cast<int>(std::floor((py - radius - gridY) / cell)), 0, rows - 1);
    const int r1 =
        std::clamp(static_cast<int>(std::floor((py + radius - gridY) / cell)), 0, rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * columns + c;
            for (std::int32_t p = cellStart[at]; p < cellStart[at + 1]; ++p) {
                const std::int32_t i = cellPoints[static_cast<std::size_t>(p)];
                const auto k = static_cast<std::size_t>(i);
                const double d = std::sqrt((x[k] - px) * (x[k] - px) + (y[k] - py) * (y[k] - py));
                if (d <= radius) found.emplace_back(d, i);
            }
        }
    std::sort(found.begin(), found.end());
}

// Sorts the sections into three kinds: one without links covers everything, one with a usable
// outline is closed, and one with links but no outline contains no point. Each section keeps its
// index, because the callers use the field's section numbers to find it here.
void CSectionGrading::Outlines::Build(const CField& field)
{
    sections.clear();
    noSections = field.GetSectionCount() == 0;
    for (int i = 0; i < field.GetSectionCount(); ++i) {
        Section s;
        s.everything = field.GetSectionLinks(i).empty();
        if (!s.everything) {
            s.closed = field.GetSectionOutline(i, s.X, s.Y) && !s.X.empty();
            if (!s.closed) {
                s.X.clear();
                s.Y.clear();
            }
            for (std::size_t k = 0; k < s.X.size() && k < s.Y.size(); ++k) {
                s.minX = std::min(s.minX, s.X[k]);
                s.maxX = std::max(s.maxX, s.X[k]);
                s.minY = std::min(s.minY, s.Y[k]);
                s.maxY = std::max(s.maxY, s.Y[k]);
            }
        }
        sections.push_back(std::move(s));
    }
}

bool CSectionGrading::Outlines::Contains(int i, double px, double py) const
{
    // A field without sections counts as one area holding every point, whatever index is asked
    // for; this must come before the index check.
    if (noSections) return true;
    if (i < 0 || i >= static_cast<int>(sections.size())) return false;
    const Section& s = sections[static_cast<std::size_t>(i)];
    if (s.everything) return true;
    if (!s.closed) return false;
    // The containment test takes a band of 0.1 beside the edges.
    constexpr double band = 0.2;
    // A quick rejection by the bounding box. Its margin is wider than the polygon test's own band,
    // so no point which that test would accept is lost: with maxX at 50, x = 50.05 goes on to the
    // polygon and x = 50.3 does not.
    if (px < s.minX - band || px > s.maxX + band || py < s.minY - band || py > s.maxY + band)
        return false;
    return CField::IsPointInPolygon(s.X, s.Y, px, py);
}

CSectionGrading::CSectionGrading(GradingJob job)
    : m_job(std::move(job)), m_points(new Points), m_outlines(new Outlines)
{
    // The field and points are read here, so a caller sets them up before constructing the object.
    Refresh();
}

CSectionGrading::~CSectionGrading()
{
    delete m_points;
    delete m_outlines;
}

// Reads the points, outlines and links again and drops what was derived from them. It has to
// follow each change made behind the engine's back, such as undoing a cancelled command, or the
// methods go on answering from the old copies.
void CSectionGrading::Refresh()
{
    if (m_job.points) m_points->Read(*m_job.points);
    if (m_job.field) {
        m_outlines->Build(*m_job.field);
        const CField& f = *m_job.field;
        m_hasFences = false;
        m_links.clear();
        for (int L = 0; L < f.GetLinkCount(); ++L) {
            // Set before the vertex check, so a fence with an invalid vertex still turns off the
            // shortcut in ClearOfFences, though the link itself is not kept.
            m_hasFences = m_hasFences || f.IsFenceLink(L);
            const int a = f.GetLinkStart(L), b = f.GetLinkEnd(L);
            if (!f.IsValidVertex(a) || !f.IsValidVertex(b)) continue;
            LinkBox box{
                L, f.GetVertexX(a), f.GetVertexY(a), f.GetVertexX(b), f.GetVertexY(b), 0, 0, 0,
                0, f.IsFenceLink(L)};
            box.minX = std::min(box.x1, box.x2);
            box.maxX = std::max(box.x1, box.x2);
            box.minY = std::min(box.y1, box.y2);
            box.maxY = std::max(box.y1, box.y2);
            m_links.push_back(box);
        }
    }
    // The near links are indices into m_links, and the corners and surface points depend on the
    // records, so none of them may outlive the reload.
    m_nearValid = false;
    m_cornersModel = m_surfaceModel = nullptr;
}

// Narrows the links that ClearOfFences tests to those near (x, y). While the selection is in
// force, the segments asked about must stay within radius of that point, or a link they cross may
// be missed. The indices are kept in link order, which the answer depends on.
void CSectionGrading::NearLinks(double x, double y, double radius)
{
    m_nearLinks.clear();
    m_nearValid = true;
    // The crossing test widens every range by 0.002.
    const double r = radius + 0.01;
    for (std::size_t k = 0; k < m_links.size(); ++k) {
        const LinkBox& b = m_links[k];
        if (b.maxX < x - r || b.minX > x + r || b.maxY < y - r || b.minY > y + r) continue;
        m_nearLinks.push_back(static_cast<int>(k));
    }
}

// True when the segment meets no link or when the first link it meets, by link number, is not a
// fence. If it crosses plain link 3 and fence link 5, the answer is therefore true.
bool CSectionGrading::ClearOfFences(double x1, double y1, double x2, double y2) const
{
    // Without fence links the first link met never stops the segment.
    if (!m_hasFences) return true;
    // The links in link order; the first one the segment meets decides.
    auto meets = [&](const LinkBox& b) {
        double cx, cy;
        // The boxes are compared first to save the full crossing test; the margin of 0.01 is wider
        // than that test's 0.002.
        if (b.maxX < std::min(x1, x2) - 0.01 || b.minX > std::max(x1, x2) + 0.01 ||
            b.maxY < std::min(y1, y2) - 0.01 || b.minY > std::max(y1, y2) + 0.01)
            return false;
        return SegmentIntersection(b.x1, b.y1, b.x2, b.y2, x1, y1, x2, y2, &cx, &cy);
    };
    if (m_nearValid) {
        for (int k : m_nearLinks)
            if (meets(m_links[static_cast<std::size_t>(k)]))
                return !m_links[static_cast<std::size_t>(k)].fence;
        return true;
    }
    for (const LinkBox& b : m_links)
        if (meets(b)) return !b.fence;
    return true;
}

// The table is kept for the last model asked for, recognised by its address and triangle count. A
// change to the triangles that leaves the count alone needs a Refresh before the next call. The
// reference returned is to that one table, so asking for another model overwrites it.
const std::vector<std::array<int, 3>>& CSectionGrading::CornersOf(Basetri& model)
{
    if (m_cornersModel == &model && m_cornersCount == model.GetTriangleCount()) return m_corners;
    m_cornersModel = &model;
    m_cornersCount = model.GetTriangleCount();
    m_corners.assign(static_cast<std::size_t>(m_cornersCount), {-1, -1, -1});
    for (int t = 0; t < m_cornersCount; ++t) {
        const int idx[3] = {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)};
        // A corner outside the records becomes -1 by itself; the triangle keeps its slot so that
        // indices match the model's.
        for (int k = 0; k < 3; ++k)
            m_corners[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] =
                idx[k] >= 0 && idx[k] < m_points->Count() ? idx[k] : -1;
    }
    return m_corners;
}

// Pairs each point number of the surface with its record, or with -1 when that record is not live.
// The result is cached under the same conditions as in CornersOf.
const std::vector<std::pair<std::int32_t, int>>& CSectionGrading::SurfacePointsOf(Basetri& model)
{
    if (m_surfaceModel == &model && m_surfaceCount == model.GetTriangleCount())
        return m_surfacePoints;
    m_surfaceModel = &model;
    m_surfaceCount = model.GetTriangleCount();
    std::vector<std::int32_t> numbers;
    model.GetSurfacePoints(numbers);
    m_surfacePoints.clear();
    for (std::int32_t n : numbers) {
        const int r = m_job.points->FindPoint(n);
        m_surfacePoints.emplace_back(n, m_points->Live(r) ? r : -1);
    }
    return m_surfacePoints;
}

bool CSectionGrading::IsInSection(int section, double x, double y) const
{
    return m_outlines->Contains(section, x, y);
}

// Settles which section a point near a shared border counts for. Inside the section asked for, it
// counts; otherwise, inside another section, it does not; and when it is inside none, the
// lowest-numbered section whose band holds it takes it. A point on the border of sections 1 and 2
// thus counts for 1 only.
bool CSectionGrading::CountsInSection(int section, double x, double y) const
{
    if (!IsInSection(section, x, y)) return false;
    const Outlines& o = *m_outlines;
    if (o.noSections) return true;
    auto inside = [&](int i) {
        const Outlines::Section* s = o.Get(i);
        // A section that covers everything is not counted as inside, so it gives way to a closed
        // section around the point.
        if (!s || s->everything || !s->closed) return false;
        return PointInPolygon(s->X.data(), s->Y.data(), static_cast<int>(s->X.size()), x, y) == 1;
    };
    if (inside(section)) return true;
    const int n = static_cast<int>(o.sections.size());
    for (int i = 0; i < n; ++i)
        if (i != section && inside(i)) return false;
    for (int i = 0; i < section; ++i)
        if (IsInSection(i, x, y)) return false;
    return true;
}

int CSectionGrading::FirstSectionOfPoint(int record) const
{
    if (record < 0 || record >= m_points->Count()) return -1;
    // The answer is stored through the reference, -1 included, so each record is searched for once
    // per Read.
    int& s = m_points->firstSection[static_cast<std::size_t>(record)];
    if (s == -2)
        s = FirstSectionAt(m_points->x[static_cast<std::size_t>(record)],
                           m_points->y[static_cast<std::size_t>(record)]);
    return s;
}

// Where sections overlap, the lowest number wins. A field without sections gives -1 here, although
// IsInSection answers true for it.
int CSectionGrading::FirstSectionAt(double x, double y) const
{
    const int n = m_job.field ? m_job.field->GetSectionCount() : 0;
    for (int i = 0; i < n; ++i)
        if (IsInSection(i, x, y)) return i;
    return -1;
}

// Writes the height to the job and to the engine's copy together, so later steps of the command
// see it. The copy takes the value already rounded to float, just as it is handed to the database.
// Points on locked layers are refused, judged by the lock state at the last Read.
bool CSectionGrading::SetDesign(int record, double height)
{
    if (record < 0 || record >= m_points->Count()) return false;
    const auto k = static_cast<std::size_t>(record);
    if (m_points->locked[k]) return false;
    const float value = static_cast<float>(height);
    m_job.points->SetDesignHeight(record, value);
    m_points->d[k] = value;
    return true;
}

bool CSectionGrading::Cancelled() const
{
    return platform::CurrentProgress().IsCancelled();
}

void CSectionGrading::Status(const std::string& text) const
{
    platform::CurrentProgress().SetText(text);
}

// ---- the grading commands' shared procedures ---------------------------------------------------

void CSectionGrading::StoreSectionVolumes(int s, bool scaleCut)
{
    CField& f = *m_job.field;
    SectionVolumes v;
    CalcSectionVolumes(s, v);
    double cut = v.cutVolume;
    // With scaleCut and a ratio of 150, a cut of 200 is stored as 300, and the cut per hectare
    // below uses the scaled figure too.
    if (scaleCut) cut = cut * At(f.m_cutFill, s, 150.0) / 100;
    Store(f.m_cutArea, s, v.cutArea);
    Store(f.m_fillArea, s, v.fillArea);
    Store(f.m_cutVol, s, cut);
    Store(f.m_fillVol, s, v.fillVolume);
    Store(f.m_matchArea, s, v.matchArea);
    Store(f.m_haul, s, v.haul);
    // A section without area has no cut per hectare (not 0 / 0).
    const double area = v.cutArea + v.fillArea + v.matchArea;
    // The factor 10000 is square metres per hectare: a cut of 500 over an area of 20000 gives 250.
    Store(f.m_cutPerHa, s, area > 0 ? std::fabs(cut / area * 10000) : 0.0);
}

// Walks the nodes of the first grid and hands the model's natural and design height at each to the
// node store. Without a factory there is no store, and the heights go nowhere.
void CSectionGrading::FillGridNodes()
{
    if (!m_job.grids || m_job.grids->GetCount() == 0 || !m_job.model) return;
    const CPlanGrid& g = m_job.grids->GetAt(0);
    std::unique_ptr<GridNodeStore> store;
    if (NodeStoreFactory()) store = NodeStoreFactory()(*m_job.grids, 0);
    // Comes before the cell check, so a grid refused for its cell size has its store reset as
    // well.
    if (store) store->Reset();
    // Cells smaller than the grid draws would never end the walk.
    if (!(g.cellX >= 0.01) || !(g.cellY >= 0.01)) return;
    // Centred nodes start half a cell in along each axis (half the cell of
    // that axis: the cells need not be square).
    const double startX = m_job.nodesOnGridLines ? 0.0 : g.cellX / 2;
    const double startY = m_job.nodesOnGridLines ? 0.0 : g.cellY / 2;
    const double bx = g.xBearing * M_PI / 180, by = g.yBearing * M_PI / 180;
    int c = 0;
    // The 0.001 lets in a last node that rounding has pushed just past the extent. With an extent
    // of 100 and cells of 20, nodes on the lines run from 0 to 100 and centred ones from 10 to 90.
    for (double a = startX; a < g.extentX + 0.001; a += g.cellX, ++c) {
        int r = 0;
        for (double b = startY; b < g.extentY + 0.001; b += g.cellY, ++r) {
            double ax, ay, cx, cy;
            PolarOffset(bx, a, &ax, &ay);
            PolarOffset(by, b, &cx, &cy);
            const double x = g.originX + ax + cx, y = g.originY + ay + cy;
            const double natural = m_job.model->HeightAt(x, y);
            const double design = m_job.model->DesignHeightAt(x, y);
            if (store) store->Set(c, r, natural, design);
        }
    }
}

// ---- grade lines ---------------------------------------------------------------------------

bool BalanceGradeLine(double slope, const std::vector<double>& chainages,
                      std::vector<double>& heights, double percentage)
{
    // Keeps the slope and looks only for the line's height. The mean offset makes the residuals
    // above and below cancel, so a percentage of 100 leaves the line there and a larger one lowers
    // it. Heights 1 and 3 with slope 0 give mean 2; at 150 the raise is (1 - 1.5) / 2 = -0.25 and
    // both become 1.75. No missing heights are filtered out, so the caller passes real ones only.
    const std::size_t n = std::min(chainages.size(), heights.size());
    if (n == 0) return false;
    double mean = 0;
    for (std::size_t k = 0; k < n; ++k) mean += heights[k] - slope * chainages[k];
    mean /= static_cast<double>(n);
    double positive = 0, negative = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double residual = heights[k] - (slope * chainages[k] + mean);
        if (residual > 0)
            positive += residual;
        else
            negative += residual;
    }
    const double raise = (positive + percentage / 100 * negative) / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) heights[k] = slope * chainages[k] + mean + raise;
    return true;
}

// Replaces the heights by their least-squares line, made steeper when it rises less than minSlope.
// Missing heights take no part in the fit but receive a value from the line. When all are missing,
// the user is told and the heights stay unchanged.
bool FitLineWithMinimumSlope(double minSlope, const std::vector<double>& chainages,
                             std::vector<double>& heights)
{
    const std::size_t count = std::min(chainages.size(), heights.size());
    double n = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (!(std::fabs(heights[k]) <= kMissing)) continue;
        n += 1;
        Sx += chainages[k];
        Sy += heights[k];
        Sxx += chainages[k] * chainages[k];
        Sxy += chainages[k] * heights[k];
    }
    if (n == 0) {
        platform::CurrentPrompt().Message(kAllNull);
        return false;
    }
    // One height (or all at one chainage) gives no slope of its own.
    const double den = n * Sxx - Sx * Sx;
    // The tolerance grows with the size of the sums, so large chainages do not turn rounding noise
    // into a slope.
    double slope = std::fabs(den) > 1e-12 * std::max(1.0, n * Sxx) ? (n * Sxy - Sx * Sy) / den : 0;
    if (slope < minSlope) slope = minSlope;
    // Worked out after the slope is raised, so the line still passes through the mean point.
    // Heights 1, 1, 1 at 0, 100, 200 with a minimum of 0.0006 become 0.94, 1.00, 1.06.
    const double intercept = (Sy - slope * Sx) / n;
    for (std::size_t k = 0; k < count; ++k) heights[k] = slope * chainages[k] + intercept;
    return true;
}

// ---- the snapshot -------------------------------------------------------------------------

JobSnapshot::JobSnapshot(const GradingJob& job) : m_job(job)
{
    // Takes copies of what a grading command may change: design heights, attribute table and
    // field. Parts the job does not have are left out, and Restore then passes over them.
    if (job.points) {
        const int n = std::max(0, job.points->GetCount());
        m_design.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            m_design[static_cast<std::size_t>(i)] = job.points->GetRecord(i).designHeight;
    }
    // A table that could not be read is not written unless the user agrees,
    // so what the command did to it never reaches the file: only a sound
    // table is taken.
    if (job.attributes && !job.attributes->IsDamaged()) {
        m_attributes = job.attributes->SaveBytes();
        m_attributesTaken = true;
    }
    if (job.field) m_field = std::make_unique<CField>(*job.field);
}

JobSnapshot::~JobSnapshot() = default;

// Writes the saved contents back into the job's own objects, so pointers to them stay valid. A
// CSectionGrading on the same job still holds its own copies and needs a Refresh afterwards.
void JobSnapshot::Restore() const
{
    if (m_job.points) {
        // Covers only records present both then and now, in case the count has changed.
        const int n = std::min(static_cast<int>(m_design.size()), m_job.points->GetCount());
        for (int i = 0; i < n; ++i) {
            const float was = m_design[static_cast<std::size_t>(i)];
            const float now = m_job.points->GetRecord(i).designHeight;
            // Comparing the bytes skips needless writes, also for a NaN, which would never equal
            // itself.
            if (std::memcmp(&was, &now, sizeof was) != 0) m_job.points->SetDesignHeight(i, was);
        }
    }
    if (m_attributesTaken) m_job.attributes->LoadBytes(m_attributes);
    if (m_field) *m_job.field = *m_field;
}

}  // namespace fields
