/*
 * Lays extra points beside selected links or along the field's outer edges, deletes them again,
 * and flips the hinge flag of links. For the rows, SelectedLinkEnds supplies ends and identifiers,
 * LinkRowPositions turns each link into positions, and AddLinkPointRows gives these heights,
 * points and strings before it re-forms the surfaces. The values should pass CheckLinkPointValues
 * first, since the adding routines do not check the next number. The deleting routines archive the
 * job before they touch a point. The two edge routines do not call Reform, so that is left to
 * their caller.
 */
#include "fields/LinkPointRows.h"

#include <cmath>
#include <memory>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"

using surface::GetDocumentPlanViews;

namespace fields {

namespace {

constexpr double kSame = 0.001;
// Marks a missing height. Tests compare the magnitude with kNoValueLimit, not with this exact
// number, and are written as !(x < limit) so that NaN counts as missing too.
constexpr double kNoValue = 1e15;
constexpr double kNoValueLimit = 1e10;

bool Near(double a, double b)
{
    return std::fabs(a - b) <= kSame;
}

// Two sections may run along their common edge in opposite directions, so both pairings of the
// ends are tried: (0, 0)-(5, 0) matches (5, 0)-(0, 0).
bool SameEdge(const planview::OutlineLink& a, const planview::OutlineLink& b)
{
    const bool forward =
        Near(a.x1, b.x1) && Near(a.y1, b.y1) && Near(a.x2, b.x2) && Near(a.y2, b.y2);
    const bool backward =
        Near(a.x1, b.x2) && Near(a.y1, b.y2) && Near(a.x2, b.x1) && Near(a.y2, b.y1);
    return forward || backward;
}

std::int32_t HighestNumber(const CBrantlowDoc& doc)
{
    // With no header the highest number counts as 0, so numbering may start at 1.
    return doc.m_points.GetHeader() ? doc.m_points.GetHighestNumber() : 0;
}

CSurfaceFormingView* ViewOf(CBrantlowDoc& doc, const LinkPointHooks& hooks)
{
    if (hooks.view) return hooks.view;
    if (CDocumentPlanViews* views = GetDocumentPlanViews()) return views->GetPlanView(doc);
    return nullptr;
}

// The natural surface becomes the working model (and the view's and the
// contours' surface) unless the working model is natural already.
void MakeNaturalCurrent(CBrantlowDoc& doc, CSurfaceFormingView* view)
{
    FormTri* model = surface::GetWorkingModel(doc);
    // Surface kind 0 is the natural surface.
    if (!model || model->GetSurfaceKind() == 0) return;
    CSurfaceServices services(doc);
    const int natural = services.SelectNaturalSurface(1);
    // When no natural surface can be selected, the view and the contours keep the surface they
    // have.
    if (natural < 0) return;
    if (view) view->SetCurrentSurface(natural);
    if (CContours* contours = surface::GetContours(doc)) contours->SetSurfaceNumber(natural);
}

void Reform(CBrantlowDoc& doc, const LinkPointHooks& hooks)
{
    // A hook replaces the whole job of re-forming, including taking the extents.
    if (hooks.reformSurfaces) {
        hooks.reformSurfaces();
        return;
    }
    CSurfaceForming forming(doc, ViewOf(doc, hooks));
    // The extents are taken before forming, since points have just come or gone.
    forming.InitSurfaceRanges();
    forming.OnAutocreateSurfaces();
}

// On a false result the callers return before deleting anything.
bool Archive(CBrantlowDoc& doc, const char* label)
{
    doc.m_bWriteBeforeArchive = 1;
    return doc.ArchiveJob(label);
}

void Changed(CBrantlowDoc& doc)
{
    doc.m_points.SetUnchanged(false);
    doc.SetModifiedFlag(true);
}

}  // namespace

std::vector<LinkRowPosition> LinkRowPositions(double x1, double y1, double x2, double y2,
                                              double offset, double spacing)
{
    std::vector<LinkRowPosition> out;
    const double length = PointDistance(x1, y1, x2, y2);
    const double step = std::fabs(spacing);
    // Written with negations so that NaN is refused as well. A step of 0 would never end the loop
    // below.
    if (!(length > 0) || !(step >= 0.5) || !std::isfinite(offset)) return out;
    const double bearing = PointBearing(x1, y1, x2, y2);
    // Keeps a row clear of both link ends by the offset and half a unit more, whatever the sign of
    // the offset.
    const double inset = std::fabs(offset) + 0.5;
    auto row = [&](bool left) {
        const double side = left ? bearing - M_PI / 2 : bearing + M_PI / 2;
        double sx = 0, sy = 0;
        PolarOffset(side, offset, &sx, &sy);
        // The bound lets t pass the far inset once, and u pulls that last point back. For length
        // 10, offset 1 and spacing 2 the inset is 1.5, t runs 1.5, 3.5, 5.5, 7.5, 9.5, and the
        // points lie at 1.5, 3.5, 5.5, 7.5 and 8.5.
        for (double t = inset; t < length + step - inset; t += step) {
            const double u = std::min(t, length - inset);
            double ax = 0, ay = 0;
            PolarOffset(bearing, u, &ax, &ay);
            out.push_back({x1 + ax + sx, y1 + ay + sy, u, left});
        }
    };
    row(true);
    // With an offset of about 0 both rows would fall on the link itself, so only the left one is
    // made.
    if (std::fabs(offset) > 0.001) row(false);
    return out;
}

// The first value that fails decides the text.
std::string CheckLinkPointValues(const CBrantlowDoc& doc,
                                 const planview::CommonLinkPointsRequest& v, bool checkOffset)
{
    if (!(std::fabs(v.spacing) >= 0.5)) return planview::kPointsTooCloseText;
    if (checkOffset && !(std::fabs(v.offset) <= 100.0)) return planview::kPointsTooFarText;
    // New points are numbered upwards one by one, so starting above the highest number keeps them
    // all free: with 250 in use, 251 is the lowest accepted.
    if (v.nextNumber < HighestNumber(doc) + 1) return planview::kNumberTooSmallText;
    return {};
}

// The two lists stay parallel: a link past the count or with an invalid end is left out of both.
// The result may therefore be shorter than the selection.
std::vector<planview::OutlineLink> SelectedLinkEnds(CField& field, std::vector<std::int32_t>& ids)
{
    std::vector<planview::OutlineLink> ends;
    ids.clear();
    for (std::uint16_t link : field.m_selectedLinks) {
        if (link >= field.GetLinkCount()) continue;
        const int a = field.GetLinkStart(link), b = field.GetLinkEnd(link);
        if (!field.IsValidVertex(a) || !field.IsValidVertex(b)) continue;
        std::int32_t id = field.GetLinkId(link);
        if (id < 0 || id == 0xFFFF) {
            id = field.GetMaxLinkId() + 1;
            // Stored at once, so that the next link without an identifier gets a different one: if
            // the highest is 7, two such links become 8 and 9.
            field.SetLinkId(link, id);
        }
        ends.push_back(
            {field.GetVertexX(a), field.GetVertexY(a), field.GetVertexX(b), field.GetVertexY(b)});
        ids.push_back(id);
    }
    return ends;
}

LinkRowsReport AddLinkPointRows(CBrantlowDoc& doc, CField& field,
                                const planview::CommonLinkPointsRequest& values,
                                const LinkPointHooks& hooks)
{
    LinkRowsReport report;
    CSurfaceFormingView* view = ViewOf(doc, hooks);
    // Must come before the model is fetched below, because it can switch the working model, and
    // the heights of the new points are to be natural ones.
    MakeNaturalCurrent(doc, view);
    std::vector<std::int32_t> ids;
    const std::vector<planview::OutlineLink> links = SelectedLinkEnds(field, ids);

    CPointDatabase& points = doc.m_points;
    FormTri* model = surface::GetWorkingModel(doc);
    auto store = std::make_unique<CStringStore>(kLinkPointsFolder);
    store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
    std::int32_t number = values.nextNumber;
    std::vector<std::int32_t> added;
    for (std::size_t k = 0; k < links.size(); ++k) {
        const planview::OutlineLink& l = links[k];
        // The description carries the link's identifier, while the string names further down carry
        // its place k in the list of links. The two numbers need not agree.
        const std::string description = "$link" + std::to_string(ids[k]);
        bool leftStarted = false, rightStarted = false;
        for (const LinkRowPosition& p :
             LinkRowPositions(l.x1, l.y1, l.x2, l.y2, values.offset, values.spacing)) {
            bool& started = p.left ? leftStarted : rightStarted;
            // A string begins at its row's first position, before the height is known, so a row
            // wholly off the surface still has a string and counts in the report.
            if (!started) {
                const std::string name = (p.left ? "disconl_" : "disconr_") + std::to_string(k);
                store->AddStringEx(name, 0, 0, 1, 1, "", 1, 0, "1,2,3");
                ++report.strings;
                started = true;
            }
            const double h = model ? model->HeightAt(p.x, p.y) : kNoValue;
            if (!(std::fabs(h) < kNoValueLimit)) continue;
            if (doc.AddPoint("", number, p.x, p.y, static_cast<float>(h), "", description, 0, 0.0f,
                             0.0f, static_cast<float>(kNoValue), 0, 0,
                             false) == CBrantlowDoc::kPointRefused)
                continue;
            store->AddVertex(number, 0);
            added.push_back(number);
            // Moves on only after a point is accepted, so positions left out make no gap in the
            // numbers.
            ++number;
        }
    }
    // The indexes are brought up to date before FindPoint looks up the new numbers.
    points.RebuildIndexes();
    // The store leaves the unique_ptr here and must not be used afterwards.
    doc.AddStringsToFolder(store.release(), 0, 0);
    MakeNaturalCurrent(doc, view);

    // Design heights from the current model, natural heights off it.
    model = surface::GetWorkingModel(doc);
    // The list holds point numbers; FindPoint turns each into the record index that the getters
    // take.
    for (std::int32_t n : added) {
        const std::int32_t r = points.FindPoint(n);
        if (r < 0) continue;
        const double d = model ? model->DesignHeightAt(points.GetX(r), points.GetY(r)) : kNoValue;
        points.SetDesignHeight(
            r, static_cast<float>(std::fabs(d) < kNoValueLimit ? d : points.GetHeight(r)));
    }
    report.added = static_cast<int>(added.size());
    if (report.added > 0) Changed(doc);
    // Runs even when no point was added, unlike in the removal routines.
    Reform(doc, hooks);
    return report;
}

bool RemoveSelectedLinkPoints(CBrantlowDoc& doc, const CField& field,
                              planview::LinkPointsResult& result, const LinkPointHooks& hooks)
{
    result = {};
    // The archive copy is made even if no link is selected; the result is then true with an empty
    // report.
    if (!Archive(doc, kBeforeRemovingLabel)) return false;
    std::vector<std::int32_t> ids;
    for (std::uint16_t link : field.m_selectedLinks)
        if (link < field.GetLinkCount()) ids.push_back(field.GetLinkId(link));
    if (!ids.empty()) result = planview::DeleteLinkPointsOf(doc, ids);
    if (result.deleted > 0) Reform(doc, hooks);
    return true;
}

bool RemoveAllLinkPoints(CBrantlowDoc& doc, planview::LinkPointsResult& result,
                         const LinkPointHooks& hooks)
{
    result = {};
    if (!Archive(doc, kBeforeRemovingAllLabel)) return false;
    result = planview::DeleteAllLinkPoints(doc);
    // With nothing deleted the surfaces still fit the points and are left alone.
    if (result.deleted > 0) Reform(doc, hooks);
    return true;
}

std::vector<planview::OutlineLink> OuterEdges(const CField& field)
{
    std::vector<planview::OutlineLink> edges;
    for (int s = 0; s < field.GetSectionCount(); ++s) {
        std::vector<double> X, Y;
        if (!field.GetSectionOutline(s, X, Y)) continue;
        // Joins successive vertices only, so the closing edge is included just when the outline
        // repeats its first vertex.
        for (std::size_t i = 1; i < X.size() && i < Y.size(); ++i)
            edges.push_back({X[i - 1], Y[i - 1], X[i], Y[i]});
    }
    // Shared edges go in pairs; what is left belongs to one section only.
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t k = i + 1;
        while (k < edges.size() && !SameEdge(edges[i], edges[k])) ++k;
        // The later edge goes first, so that index i still holds. After both are gone i stays put,
        // because the next edge has moved into its place. Two squares with one common side start
        // with 8 edges and end with 6.
        if (k < edges.size()) {
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(k));
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return edges;
}

int AddEdgeLinkPoints(CBrantlowDoc& doc, const std::vector<planview::OutlineLink>& edges,
                      const planview::CommonLinkPointsRequest& values)
{
    // Takes the working model as it is, without switching to the natural surface as the rows do.
    FormTri* model = surface::GetWorkingModel(doc);
    const double step = std::fabs(values.spacing);
    if (!(step >= 0.5)) return 0;
    std::int32_t number = values.nextNumber;
    int added = 0;
    for (const planview::OutlineLink& e : edges) {
        const double length = PointDistance(e.x1, e.y1, e.x2, e.y2);
        if (!(length > 0)) continue;
        const double bearing = PointBearing(e.x1, e.y1, e.x2, e.y2);
        // Stops short of the end, which is the start of the next edge in an outline, so a corner
        // does not get two points. Length 10 with step 4 gives 0, 4 and 8.
        for (double t = 0; t < length; t += step) {
            double dx = 0, dy = 0;
            PolarOffset(bearing, t, &dx, &dy);
            const double x = e.x1 + dx, y = e.y1 + dy;
            // A point without a height would only spoil the surfaces.
            const double h = model ? model->HeightAt(x, y) : kNoValue;
            if (!(std::fabs(h) < kNoValueLimit)) continue;
            if (doc.AddPoint("", number, x, y, static_cast<float>(h), "", "$link points", 0, 0.0f,
                             0.0f, 0.0f, 0, 0, true) == CBrantlowDoc::kPointRefused)
                continue;
            ++number;
            ++added;
        }
    }
    if (added > 0) Changed(doc);
    return added;
}

bool DeleteEdgeLinkPoints(CBrantlowDoc& doc, planview::LinkPointsResult& result)
{
    result = {};
    if (!Archive(doc, kBeforeRemovingLabel)) return false;
    // This text must stay the same as the description given in AddEdgeLinkPoints, or the points
    // would not be found.
    result = planview::DeleteDescribedPoints(doc, "$link points");
    return true;
}

// Each link is flipped on its own, so a mixed selection stays mixed and a second call restores it.
void ToggleHingeLinks(CField& field)
{
    for (std::uint16_t link : field.m_selectedLinks)
        if (link < field.GetLinkCount()) field.ToggleLinkFlag(link, CField::kHingeLink);
}

}  // namespace fields
