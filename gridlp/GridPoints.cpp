/*
 * Replaces the survey points inside the chosen sections by a regular set: points along an inset of
 * each outline and a raster within it. SectionsTaken and CandidatePoints serve both the preview in
 * CountGridPoints and the real run in LayGridPoints. The run depends on its order: archive, add
 * the new points with heights from the model, set their design heights, delete the old points,
 * thin, string the edge points and form the surfaces again. New points are numbered above the
 * highest existing number, and the later steps use this to tell them from the old ones.
 */
#include "gridlp/GridPoints.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

using surface::GetDocumentPlanViews;

namespace gridlp {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Heights are tested against this limit and not for equality with kNoValue, which lies far above
// it.
constexpr double kNoValueLimit = 1e10;
constexpr float kNoValue = 1e15f;

struct Outline {
    int section = -1;
    std::vector<double> X, Y;
};

// The outlines of the sections taken; a section without one is left out.
std::vector<Outline> OutlinesOf(const CField& field, const std::vector<int>& sections)
{
    std::vector<Outline> outlines;
    for (int s : sections) {
        Outline o;
        o.section = s;
        if (field.GetSectionOutline(s, o.X, o.Y)) outlines.push_back(std::move(o));
    }
    return outlines;
}

// An empty list of outlines contains no point, so thinning then deletes nothing.
bool InsideAny(const std::vector<Outline>& outlines, double x, double y)
{
    for (const Outline& o : outlines)
        if (CField::IsPointInPolygon(o.X, o.Y, x, y)) return true;
    return false;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::vector<int> SectionsTaken(CField& field, bool allSections)
{
    std::vector<int> taken;
    const int count = field.GetSectionCount();
    if (allSections) {
        for (int s = 0; s < count; ++s) taken.push_back(s);
    } else {
        // A current section out of range gives an empty list, not an error.
        const int current = field.GetCurrentSection();
        if (current >= 0 && current < count) taken.push_back(current);
    }
    return taken;
}

// Walks a raster fitted to the section and keeps the points that lie inside it and at least
// minDistance from every outline edge. Points are appended, so the caller clears the lists. The
// result is true even when nothing is added or the grid size is not positive.
bool GetGridPoints(const CField& field, int section, double gridSize, double minDistance,
                   std::vector<double>& xs, std::vector<double>& ys)
{
    if (!(gridSize > 0)) return true;
    double x0 = 0.0, y0 = 0.0;
    int columns = 0, rows = 0;
    field.FitGridToSection(nullptr, section, x0, y0, gridSize, columns, rows);
    // A section without a stored bearing is laid out at 90 degrees.
    const double b = section >= 0 && static_cast<std::size_t>(section) < field.m_bearing.size()
                         ? field.m_bearing[static_cast<std::size_t>(section)]
                         : 90.0;
    double ax, ay, bx, by;
    // One step along a column index follows the bearing, one step along a row index the bearing
    // less 90 degrees; point (i, j) is the start plus i and j of these steps.
    PolarOffset(b * kPi / 180.0, gridSize, &ax, &ay);
    PolarOffset((b - 90.0) * kPi / 180.0, gridSize, &bx, &by);
    std::vector<double> X, Y;
    field.GetSectionOutline(section, X, Y);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const double x = x0 + i * ax + j * bx, y = y0 + i * ay + j * by;
            if (!field.IsPointInSection(section, x, y)) continue;
            bool clear = true;
            for (std::size_t k = 1; k < X.size() && clear; ++k) {
                double fx, fy;
                const double d = PointToSegment(X[k - 1], Y[k - 1], X[k], Y[k], x, y, &fx, &fy);
                if (d < minDistance) clear = false;
            }
            if (!clear) continue;
            xs.push_back(x);
            ys.push_back(y);
        }
    }
    return true;
}

// For each closed section the edge points come first and the raster points after them.
// LayGridPoints relies on this order to see where a run of edge points ends.
std::vector<GridCandidate> CandidatePoints(const CField& field, const std::vector<int>& sections,
                                           double edgeOffset, double gridSize)
{
    std::vector<GridCandidate> out;
    for (int s : sections) {
        if (!field.IsSectionClosed(s)) continue;
        std::vector<double> xs, ys;
        field.GetInsetEdgePoints(s, edgeOffset, gridSize, xs, ys);
        for (std::size_t k = 0; k < xs.size(); ++k) out.push_back({xs[k], ys[k], true});
        xs.clear();
        ys.clear();
        // The extra unit keeps raster points clear of the edge points: with an edge offset of 5
        // they stay at least 6 from the outline.
        GetGridPoints(field, s, gridSize, edgeOffset + 1.0, xs, ys);
        for (std::size_t k = 0; k < xs.size(); ++k) out.push_back({xs[k], ys[k], false});
    }
    return out;
}

// Both counts can be higher than what LayGridPoints does. Points without a height or on the
// model's boundary are counted as inside, a point in two overlapping outlines counts twice, and
// candidates are counted before it is known whether the model has a height there.
GridPointCounts CountGridPoints(CField& field, const CPointDatabase& points,
                                const GridPointsOptions& options)
{
    GridPointCounts counts;
    const std::vector<int> sections = SectionsTaken(field, options.allSections);
    const std::int32_t n = points.GetCount();
    for (const Outline& o : OutlinesOf(field, sections))
        for (std::int32_t r = 0; r < n; ++r)
            if (points.GetPointNumber(r) > 0 &&
                CField::IsPointInPolygon(o.X, o.Y, points.GetX(r), points.GetY(r)))
                ++counts.inside;
    counts.candidates = static_cast<int>(
        CandidatePoints(field, sections, options.edgeOffset, options.gridSize).size());
    return counts;
}

GridPointsReport LayGridPoints(CBrantlowDoc& doc, CField& field, const GridPointsOptions& options,
                               const GridPointsHooks& hooks)
{
    GridPointsReport report;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const int current = field.GetCurrentSection();
    // The current section must be valid even when all sections are taken.
    if (current < 0 || current >= field.GetSectionCount()) {
        prompt.Message(kProblemInCurrentSection);
        return report;
    }
    CPointDatabase& points = doc.m_points;
    FormTri* model = surface::GetWorkingModel(doc);
    CSurfaceFormingView* view = hooks.view;
    // The view may still be null after this, so each later use checks it.
    if (!view)
        if (CDocumentPlanViews* views = GetDocumentPlanViews()) view = views->GetPlanView(doc);

    const std::vector<int> sections = SectionsTaken(field, options.allSections);
    const std::vector<Outline> outlines = OutlinesOf(field, sections);

    // The points to replace: live points with a height inside a section taken.
    std::vector<int> replace;
    const std::int32_t count = points.GetCount();
    for (const Outline& o : outlines) {
        for (std::int32_t pos = 0; pos < count; ++pos) {
            const std::int32_t r = points.GetByNumberIndex(pos);
            if (r < 0 || r >= count) continue;
            // Points without a height are not replaced.
            if (std::fabs(points.GetHeight(r)) > kNoValueLimit) continue;
            const std::int32_t number = points.GetPointNumber(r);
            if (number <= 0) continue;
            if (CField::IsPointInPolygon(o.X, o.Y, points.GetX(r), points.GetY(r)))
                replace.push_back(number);
        }
    }
    std::sort(replace.begin(), replace.end());
    // ... except those on the outer boundary of the triangle model.
    if (model) {
        std::vector<std::int32_t> boundary;
        model->GetBoundaryPoints(boundary);
        std::sort(boundary.begin(), boundary.end());
        std::vector<int> kept;
        std::size_t b = 0;
        // Both lists are sorted, so b only moves forward. Replacing 5, 8, 12 with boundary points
        // 8 and 20 keeps 5 and 12 in the list. An equal number does not advance b, so a number
        // listed twice is dropped both times.
        for (int number : replace) {
            while (b < boundary.size() && boundary[b] < number) ++b;
            if (b < boundary.size() && boundary[b] == number) continue;
            kept.push_back(number);
        }
        replace.swap(kept);
    }

    const std::vector<GridCandidate> candidates =
        CandidatePoints(field, sections, options.edgeOffset, options.gridSize);

    CSurfaceServices services(doc);
    // The new points take their heights from this model further down, so the natural surface is
    // selected before that loop.
    if (model && model->GetSurfaceKind() != 0) {
        const int natural = services.SelectNaturalSurface(1);
        if (natural >= 0) {
            if (view) view->SetCurrentSurface(natural);
            if (CContours* contours = surface::GetContours(doc))
                contours->SetSurfaceNumber(natural);
        }
    }

    // The archive copy is the way back: nothing changes without it.
    if (!doc.ArchiveJob(kGriddingArchiveLabel)) {
        report.result = GridPointsResult::NotArchived;
        return report;
    }

    // Every new point gets this number or a higher one.
    const std::int32_t first = points.GetHighestNumber() + 1;
    report.firstNumber = first;
    std::int32_t next = first;
    std::vector<std::int32_t> added;
    std::vector<std::pair<double, double>> addedAt;
    // True when the next edge point begins a new run. Edge points A and B, a candidate without a
    // height, then edge point D: A and D get the start mark, B does not. A raster point also ends
    // the run.
    bool run = true;
    for (const GridCandidate& c : candidates) {
        const double h = model ? model->HeightAt(c.x, c.y) : 1e15;
        // Without a model each height is 1e15 and fails here, so the run ends with nothing added.
        // The negated form rejects NaN as well.
        if (!(std::fabs(h) < kNoValueLimit)) {
            run = true;
            continue;
        }
        std::int32_t r;
        if (c.edge) {
            r = doc.AddPoint(kEdgeLayer, next, c.x, c.y, static_cast<float>(h), kEdgeCode,
                             run ? kStartEdge : "", 0, 0.0f, 0.0f, kNoValue, 0, 0, false);
            // If the point that should carry the start mark is refused, run stays true and the
            // next accepted edge point gets the mark.
            if (r != CBrantlowDoc::kPointRefused) run = false;
        } else {
            r = doc.AddPoint(kGridLayer, next, c.x, c.y, static_cast<float>(h), "", "", 0, 0.0f,
                             0.0f, kNoValue, 0, 0, false);
            run = true;
        }
        if (r == CBrantlowDoc::kPointRefused) continue;
        // The two lists stay in step, and next advances only for accepted points, so the new
        // numbers have no gaps.
        added.push_back(next);
        addedAt.emplace_back(c.x, c.y);
        ++next;
    }
    report.added = static_cast<int>(added.size());
    // This return comes before any deletion, so a run that adds nothing also removes nothing.
    if (added.empty()) {
        prompt.Message(kNoPointsAdded);
        report.result = GridPointsResult::NothingAdded;
        return report;
    }
    doc.SetModifiedFlag();
    points.RebuildIndexes(nullptr);

    // Design heights from the design surface.
    const int design = services.SelectDesignSurface(1);
    if (design >= 0) {
        if (view) view->SetCurrentSurface(design);
        if (CContours* contours = surface::GetContours(doc)) contours->SetSurfaceNumber(design);
        if (model) {
            for (std::size_t k = 0; k < added.size(); ++k) {
                const std::int32_t r = points.FindPoint(added[k]);
                if (r < 0) continue;
                points.SetDesignHeight(r, static_cast<float>(model->DesignHeightAt(
                                              addedAt[k].first, addedAt[k].second)));
            }
        }
    }

    // The replaced points go.
    for (int number : replace) {
        // A point inside two overlapping outlines is listed twice; a number no longer found is
        // skipped and not counted again.
        if (points.FindPoint(number) < 0) continue;
        points.DeletePoint(number, false);
        ++report.replaced;
    }
    // The point database has changed, and the radius search below follows.
    points.RebuildIndexes(nullptr);

    // Thinning: points nearer than 0.99 of the grid size to a point that is
    // not one of the new ones go, unless they are edge points; only inside
    // the sections taken, so that nothing outside the grading field is lost.
    const double radius = 0.99 * options.gridSize;
    const std::int32_t total = points.GetCount();
    for (std::int32_t r = 0; r < total; ++r) {
        // The centre of a search may lie outside the sections; only the neighbours to be deleted
        // are tested against the outlines. Records with a negative number are passed over in both
        // roles.
        if (points.GetPointNumber(r) < 0) continue;
        const std::string layer = Lower(points.GetLayerName(r));
        // The layer name has been lowered, so both constants must be in lower case to match.
        if (layer == kEdgeLayer || layer == kGridLayer) continue;
        std::vector<std::int32_t> near;
        points.FindWithin(points.GetX(r), points.GetY(r), radius, near);
        // The search is expected to return the point itself, so one hit means that it has no
        // neighbour.
        if (near.size() <= 1) continue;
        for (std::int32_t f : near) {
            if (f == r || points.GetPointNumber(f) < 0) continue;
            // Edge points must survive, because the strings below are built from them.
            if (points.GetCode(f) == kEdgeCode) continue;
            if (!InsideAny(outlines, points.GetX(f), points.GetY(f))) continue;
            points.DeletePointAt(f);
            ++report.thinned;
        }
    }
    if (report.thinned > 0) points.RebuildIndexes(nullptr);

    // The edge points, run by run, become "inner" strings.
    std::unique_ptr<CStringStore> store;
    bool started = false;
    // release() passes the store on and leaves the pointer null, so a second call without a new
    // string does nothing.
    auto hand = [&] {
        if (store) doc.AddStringsToFolder(store.release(), 0, 0);
    };
    // Records are taken in stored order. Edge points 101 (marked) and 102, raster point 103, then
    // marked edge point 104 give two strings: 101-102 and 104 alone.
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        const std::int32_t number = points.GetPointNumber(r);
        // Older points do not end the current run; they are just passed over.
        if (number < first) continue;
        if (points.GetCode(r) != kEdgeCode) {
            hand();
            continue;
        }
        if (points.GetDescription(r) == kStartEdge || !started) {
            hand();
            store = std::make_unique<CStringStore>(kInnerStrings);
            store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
            store->AddStringEx(kInnerStrings, 0, 0, 1, 1, "", 1, 0, "1,2,3");
            store->AddVertex(number, 0);
            started = true;
            ++report.strings;
        } else if (store) {
            // After a raster point has closed the string, an unmarked edge point finds no store
            // and joins no string.
            store->AddVertex(number, 0);
        }
    }
    // The last run has nothing after it to close it, so it is handed over here.
    hand();

    // The surfaces again.
    if (hooks.reformSurfaces) {
        hooks.reformSurfaces();
    } else {
        // Used when no hook is given; the ranges are set up before the surfaces are created.
        CSurfaceForming forming(doc, view);
        forming.InitSurfaceRanges();
        forming.OnAutocreateSurfaces();
    }
    report.result = GridPointsResult::Done;
    return report;
}

}  // namespace gridlp
