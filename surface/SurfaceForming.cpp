/*
 * Turns the job's points into a surface's stored triangles and then into contours. The free
 * functions test which heights the points have, copy a surface's settings for the former, move
 * triangles between surfaces and clip them to a boundary; CSurfaceForming puts these together for
 * each command. The job has one working model and one contour set, shared by all surfaces, so a
 * step has to set the surface number before it reads, forms or cuts. The usual path is FormTail,
 * which forms, clips and stores the model, followed by ContourTail.
 */
#include "surface/SurfaceForming.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/HookList.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "platform/Prompt.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace surface {

namespace {

// A height of exactly 0 counts as not given, so a job whose points all lie at 0.0 has no usable
// height, while -2.5 is usable. Magnitudes above 1e10 mean none.
bool Usable(double h)
{
    return std::fabs(h) >= 1e-6 && std::fabs(h) <= 1e10;
}

// The test gets the record index, not the point number, and the search stops at the first hit. An
// empty database gives false.
template <typename Test>
bool AnyPoint(const CPointDatabase& points, Test test)
{
    const std::int32_t count = points.GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) < 0) continue;  // deleted
        if (test(i)) return true;
    }
    return false;
}

// A local static is built on first use, so a filler can be installed during static initialisation
// of another file, whatever the order.
PondDepthFiller& Filler()
{
    static PondDepthFiller filler;
    return filler;
}

const core::ListedHook kFillerListing(
    "surface forming: the pond depths of ponding surfaces (ponding)",
    [] { return static_cast<bool>(Filler()); });

}  // namespace

// Replaces the filler set before; an empty one turns FillPondDepths into a call that does nothing.
void SetPondDepthFiller(PondDepthFiller filler)
{
    Filler() = std::move(filler);
}

void FillPondDepths(CBrantlowDoc& doc, bool seedFromDesign, bool allTriangles)
{
    if (Filler()) Filler()(doc, seedFromDesign, allTriangles);
}

// A depth of 0 counts here, unlike a height in Usable: a dry point has still been worked out.
// Without the column there are no depths.
bool HasPondDepths(const CBrantlowDoc& doc)
{
    const int column = doc.m_attributes.FindColumn("PondDepth");
    if (column < 0) return false;
    return AnyPoint(doc.m_points, [&](std::int32_t i) {
        return std::fabs(doc.m_attributes.GetDouble(i, column)) < 1e10;
    });
}

bool HasNaturalHeights(const CPointDatabase& points)
{
    return AnyPoint(points, [&](std::int32_t i) { return Usable(points.GetHeight(i)); });
}

bool HasDesignHeights(const CPointDatabase& points)
{
    return AnyPoint(points, [&](std::int32_t i) { return Usable(points.GetDesignHeight(i)); });
}

// Both heights must be on the same point, and 0 is accepted. A job with natural heights on some
// points and design heights on others passes HasNaturalHeights and HasDesignHeights but fails
// here.
bool HasBothHeights(const CPointDatabase& points)
{
    return AnyPoint(points, [&](std::int32_t i) {
        return std::fabs(points.GetDesignHeight(i)) <= 1e10 &&
               std::fabs(points.GetHeight(i)) <= 1e10;
    });
}

// The surface stays owned by the list. The cast only undoes the const of PeekAt; the list itself
// was handed in as changeable.
CSurfaceParams* FirstSurfaceOfKind(CSurfaceParamsList* list, SurfaceKind kind)
{
    if (!list) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (s && s->GetKind() == kind) return const_cast<CSurfaceParams*>(s);
    }
    return nullptr;
}

// The result is a separate copy: whatever forming changes in it reaches the surface only if the
// caller writes it back, as FormTail does with the extents.
FormSurfaceParams MakeFormParams(const CSurfaceParams& s)
{
    FormSurfaceParams f;
    f.name = s.GetName();
    f.number = s.GetNumber();
    f.kind = s.GetKind();
    f.locked = s.GetLocked();
    f.minHeight = s.GetMinHeight();
    f.maxHeight = s.GetMaxHeight();
    f.minEast = s.GetMinEast();
    f.maxEast = s.GetMaxEast();
    f.minNorth = s.GetMinNorth();
    f.maxNorth = s.GetMaxNorth();
    f.maxTriangleSide = static_cast<float>(s.GetMaxTriangleSide());
    f.minPointDistance = static_cast<float>(s.GetMinPointDistance());
    f.useAreas = static_cast<std::int16_t>(s.GetInterpolation());
    for (int i = 0; i < s.GetPolylineCount(); ++i) {
        FormSurfaceParams::Area area;
        s.GetPolyline(i, area.x, area.y);
        f.areas.push_back(std::move(area));
    }
    for (int i = 0; i < s.GetPointRangeCount(); ++i)
        f.pointRanges.push_back(
            {s.GetPointRangeFrom(i), s.GetPointRangeTo(i), s.GetPointRangeStatus(i)});
    for (int i = 0; i < s.GetCodeRangeCount(); ++i)
        f.codeRanges.push_back(
            {s.GetCodeRangeFrom(i), s.GetCodeRangeTo(i), s.GetCodeRangeStatus(i)});
    for (int i = 0; i < s.GetLayerCount(); ++i)
        f.layers.push_back({s.GetLayerName(i), s.GetLayerStatus(i)});
    f.removeSkinny = static_cast<std::int16_t>(s.GetRemoveSkinny());
    f.skinnyFactor = s.GetSkinnyFactor();
    return f;
}

// Only a side below 0.001 is replaced, so a value the surface already has, say 80, stays. Length
// unit 0 gets 150, any other unit 450.
void ApplyDefaultMaxTriangleSide(CSurfaceParams& surface, int lengthUnit)
{
    if (surface.GetMaxTriangleSide() < 0.001)
        surface.SetMaxTriangleSide(lengthUnit == 0 ? 150.0f : 450.0f);
}

// Drops what the model holds, even unsaved triangles of the same surface, and reads the stored
// ones. The number must be set before ReadModel, which is given none.
void ReloadSurfaceIntoModel(FormTri& model, int number, SurfaceKind kind)
{
    model.Clear();
    model.SetModelNumber(number);
    model.SetSurfaceKind(kind);
    model.ReadModel(false);
}

// Only the number is compared: when it matches, the triangles in memory stay as they are and the
// kind passed in is ignored.
void LoadSurfaceIntoModel(FormTri& model, int number, SurfaceKind kind)
{
    if (model.GetModelNumber() != number) ReloadSurfaceIntoModel(model, number, kind);
}

// One model serves both surfaces, so the source's corners wait in vectors while the model switches
// back to the target. Without removeExisting the copies are added to the triangles the target
// already has.
void CopyModelTriangles(FormTri& model, int from, SurfaceKind fromKind, int to, SurfaceKind toKind,
                        bool removeExisting)
{
    LoadSurfaceIntoModel(model, to, toKind);
    if (removeExisting) {
        for (int s = 0; s < model.GetTriangleCount(); ++s) model.DeleteTriangle(s);
        // The emptied target has to be stored now: loading the source replaces the model in
        // memory, and the later load of the target would otherwise bring the old triangles back.
        model.WriteModel();
    }
    LoadSurfaceIntoModel(model, from, fromKind);
    std::vector<std::int32_t> p0, p1, p2;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        // A corner of -1 refers to no point, so such a triangle is not copied.
        if (model.GetP0(s) == -1 || model.GetP1(s) == -1 || model.GetP2(s) == -1) continue;
        p0.push_back(model.GetP0(s));
        p1.push_back(model.GetP1(s));
        p2.push_back(model.GetP2(s));
    }
    LoadSurfaceIntoModel(model, to, toKind);
    // Reading takes the kind stored in the stream; the target's own stands.
    model.SetModelNumber(to);
    model.SetSurfaceKind(toKind);
    model.AddTriangles(p0, p1, p2);
    // The grid and the edge cache still describe the triangles from before the addition, so both
    // are marked stale.
    model.SetGridDirty();
    model.m_edgeCacheValid = false;
    model.WriteModel();
}

void EnforceBreaklinesOf(CBrantlowDoc& doc, FormTri& model, FormTriView* view,
                         const FormSurfaceParams& params)
{
    model.EnforceBreaklines(view, params, doc.m_folders, nullptr);
}

// Returns the number of triangles removed, 0 also when there is nothing to clip with. The model is
// changed in memory only; the caller stores it.
int ClipModelToBoundary(CBrantlowDoc& doc, FormTri& model)
{
    if (model.GetTriangleCount() == 0 || model.CheckTriangles() != 0) return 0;
    CStringStore* store = doc.FindStringFolder("bound");
    if (!store) store = doc.FindStringFolder("boundary");
    if (!store || store->GetStringCount() == 0) return 0;
    store->MarkClosedStrings();
    // One open string cancels the whole clip. This is checked before the first deletion, so the
    // model is never left half clipped.
    for (int i = 0; i < store->GetStringCount(); ++i)
        if (!store->IsStringClosed(i)) return 0;

    int removed = 0;
    for (int i = 0; i < store->GetStringCount(); ++i) {
        const std::string name = store->GetStringName(i);
        if (name.empty()) continue;
        // Only the first letter of the name decides, in either case: "outer" and "O2" keep their
        // inside, "inner" cuts a hole, other names are passed over. The strings apply in turn, so
        // a triangle that stays lies inside every outer string used.
        const char first = name[0];
        const bool outer = first == 'o' || first == 'O';
        const bool inner = first == 'i' || first == 'I';
        if (!outer && !inner) continue;
        std::vector<double> X, Y;
        for (int j = 0; j < store->GetVertexCount(i); ++j) {
            double x, y, z;
            if (store->GetVertexCoordinates(i, j, &x, &y, &z)) {
                X.push_back(x);
                Y.push_back(y);
            }
        }
        // Vertices without coordinates were left out above; fewer than three remaining make no
        // polygon, and the string is ignored.
        if (X.size() < 3) continue;
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            // Triangles deleted for an earlier string still take part in the count and must not be
            // counted as removed twice.
            if (model.IsDeleted(s)) continue;
            double x0, y0, x1, y1, x2, y2;
            model.GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
            // The centroid decides for the whole triangle; none is cut at the line. Corners (0,0),
            // (3,0) and (0,3) give (1,1), so an outer square from 0.5 to 2 both ways keeps the
            // triangle although its corners stick out.
            const double cx = (x0 + x1 + x2) / 3.0;
            const double cy = (y0 + y1 + y2) / 3.0;
            // On the boundary counts as inside.
            const bool inside =
                PointInPolygon(X.data(), Y.data(), static_cast<int>(X.size()), cx, cy) != 0;
            // An outer string keeps what lies inside it; an inner one is a hole.
            if (outer ? !inside : inside) {
                model.DeleteTriangle(s);
                ++removed;
            }
        }
    }
    if (removed > 0) {
        model.SetGridDirty();
        model.m_edgeCacheValid = false;
    }
    return removed;
}

}  // namespace surface

// ---- CSurfaceForming ----------------------------------------------------------------------

CSurfaceForming::CSurfaceForming(CBrantlowDoc& doc, CSurfaceFormingView* view)
    : m_doc(doc), m_view(view)
{
    // Without a view a detached one, owned here and starting at the job's current surface, stands
    // in, so the other methods use m_view without a test. A view passed in is not owned and must
    // outlive this object.
    if (!m_view) {
        m_detached = std::make_unique<CDetachedFormingView>(doc.m_nCurrentSurface);
        m_view = m_detached.get();
    }
}

CSurfaceForming::~CSurfaceForming() = default;

// Looked up on each call rather than kept. A job without a model is a programming error and
// throws, whereas List may give null and its callers test for that.
FormTri& CSurfaceForming::Model()
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) throw std::logic_error("the job has no working surface model");
    return *model;
}

CContours& CSurfaceForming::Contours()
{
    CContours* contours = surface::GetContours(m_doc);
    if (!contours) throw std::logic_error("the job has no contour set");
    return *contours;
}

CSurfaceParamsList* CSurfaceForming::List()
{
    return surface::GetSurfaceList(m_doc);
}

// Forms, clips and stores the surface, leaving its number set in the model and the contour set, so
// ContourTail can follow directly. False means no such surface, nothing formed or nothing stored;
// the view is redrawn in each case, and callers then skip the contours.
bool CSurfaceForming::FormTail(int number)
{
    FormTri& model = Model();
    // Cleared first, so a report shown afterwards speaks of this run only.
    model.ClearReport();
    model.SetModelNumber(number);
    Contours().SetSurfaceNumber(number);

    CSurfaceParamsList* list = List();
    CSurfaceParams* surface = list ? list->SurfaceByNumber(number) : nullptr;
    if (!surface) {
        m_view->Redraw();
        return false;
    }
    FormSurfaceParams params = surface::MakeFormParams(*surface);
    if (model.FormModel(m_view, params) == 0) {
        m_view->Redraw();
        return false;
    }
    // With areas in use, the extents held in params after forming become the surface's own.
    if (params.useAreas) {
        surface->SetMinEast(params.minEast);
        surface->SetMaxEast(params.maxEast);
        surface->SetMinNorth(params.minNorth);
        surface->SetMaxNorth(params.maxNorth);
    }
    surface::EnforceBreaklinesOf(m_doc, model, m_view, params);
    // Clipping comes after the breaklines, so that the triangles these leave are judged too, and
    // before the write, so that the stored model is the clipped one.
    surface::ClipModelToBoundary(m_doc, model);
    // The model stays in memory when it cannot be stored; the user has been
    // told, and it is not replaced by the older stream.
    if (model.WriteModel() != 0) {
        m_view->Redraw();
        return false;
    }
    model.ReadModel(true);
    return true;
}

int CSurfaceForming::BuildContours(const CContourCuts& cuts)
{
    CContours& contours = Contours();
    m_view->SetStatusText(surface::kSortingContours);
    int result = contours.WriteContourLines(cuts, List());
    contours.Invalidate();
    m_view->SetStatusText("");
    return result;
}

// Cuts the surface the contour set is already on, so its number must be set beforehand. A result
// of 0 from CutContours makes no lines.
void CSurfaceForming::ContourTail()
{
    // The lines are made from the segments in memory: no cuts file is kept.
    CContourCuts cuts;
    if (Contours().CutContours(m_view, m_view->GetCancelToken(), cuts) != 0) BuildContours(cuts);
}

void CSurfaceForming::FormContours()
{
    Contours().SetSurfaceNumber(m_view->GetCurrentSurface());
    ContourTail();
}

// Forms the first surface of the kind again or, when the list has none, the view's current surface
// whatever its kind. Kind 0 needs a natural height on some point, the others a design height;
// otherwise nothing happens.
void CSurfaceForming::FormModelOfKind(SurfaceKind kind)
{
    const CPointDatabase& points = m_doc.m_points;
    bool present =
        kind == 0 ? surface::HasNaturalHeights(points) : surface::HasDesignHeights(points);
    if (!present) return;
    CSurfaceParamsList* list = List();
    CSurfaceParams* surface = surface::FirstSurfaceOfKind(list, kind);
    int number = 0;
    if (surface) {
        number = surface->GetNumber();
    } else {
        number = m_view->GetCurrentSurface();
        surface = list ? list->SurfaceByNumber(number) : nullptr;
    }
    if (surface && surface->GetLocked()) {
        platform::CurrentPrompt().Message(kind == 0   ? surface::kNaturalLocked
                                          : kind == 1 ? surface::kDesignLocked
                                                      : surface::kDifferenceLocked);
    } else if (surface) {
        // A difference surface skips this and keeps its own side length and range.
        if (kind == 0 || kind == 1) {
            surface::ApplyDefaultMaxTriangleSide(*surface, m_doc.m_nLengthUnit3);
            surface->ResetRange(&m_doc.m_attributes, points);
        }
        // FormTail sets the number only in the model and the contour set, so the view and the job
        // are moved here.
        m_view->SetCurrentSurface(number);
        m_doc.m_nCurrentSurface = static_cast<std::int16_t>(number);
        if (!FormTail(number)) return;
        if (kind == 0) {
            m_view->Redraw();
            if (!Model().GetReport().empty()) Model().ShowReport(m_view);
        }
    } else {
        return;  // no surface list
    }
    // Also reached after the locked message: the lock protects the triangles, not the contours.
    ContourTail();
}

void CSurfaceForming::FormNaturalModel()
{
    FormModelOfKind(kSurfaceNatural);
}
void CSurfaceForming::FormDesignModel()
{
    FormModelOfKind(kSurfaceDesign);
}
void CSurfaceForming::FormDifferenceModel()
{
    FormModelOfKind(kSurfaceDifference);
}

// Returns the new surface's number, or 0 when none was added. The new surface becomes current in
// the list and the view, but has no triangles until FormTail runs.
int CSurfaceForming::AddNewSurface(SurfaceKind kind)
{
    CSurfaceParamsList* list = List();
    if (!list) return 0;
    // No number is left after 99 surfaces: the list has told the user, and
    // no surface is made that its streams could not name.
    const int number = list->NextNumber();
    if (number < 1) return 0;
    Model().SetModelNumber(number);
    auto surface = std::make_unique<CSurfaceParams>();
    surface->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                   m_doc.m_points, false);
    surface::ApplyDefaultMaxTriangleSide(*surface, m_doc.m_nLengthUnit3);
    // The list takes the surface over here, so only the number is used from now on.
    if (!list->Add(std::move(surface), false)) return 0;
    list->SetCurrentNumber(static_cast<std::int16_t>(number));
    m_view->SetCurrentSurface(number);
    return number;
}

// Returns the new number or -1. When forming fails, the surface just added stays in the list.
int CSurfaceForming::CreateSurfaceOfKind(SurfaceKind kind)
{
    if (!surface::HasDesignHeights(m_doc.m_points)) return -1;
    const int number = AddNewSurface(kind);
    if (number < 1) return -1;
    if (!FormTail(number)) return -1;
    ContourTail();
    return number;
}

int CSurfaceForming::CreateDesignSurface()
{
    return CreateSurfaceOfKind(kSurfaceDesign);
}
int CSurfaceForming::CreateDifferenceSurface()
{
    return CreateSurfaceOfKind(kSurfaceDifference);
}

// Uses the first natural surface again if there is one, so repeated calls do not pile up new ones.
void CSurfaceForming::CreateNaturalSurface()
{
    if (!surface::HasNaturalHeights(m_doc.m_points)) return;
    CSurfaceParams* surface = surface::FirstSurfaceOfKind(List(), kSurfaceNatural);
    int number = 0;
    if (surface) {
        number = surface->GetNumber();
        m_view->SetCurrentSurface(number);
        // A surface made before the job had points has no range yet: it
        // gets one, with intervals to suit it. A range it has stays.
        if (std::fabs(surface->GetMinHeight()) >= CSurfaceParams::kUnsetLimit)
            surface->ResetRange(&m_doc.m_attributes, m_doc.m_points);
        surface::ApplyDefaultMaxTriangleSide(*surface, m_doc.m_nLengthUnit3);
    } else {
        number = AddNewSurface(kSurfaceNatural);
        if (number < 1) return;
    }
    if (!FormTail(number)) return;
    ContourTail();
}

// Gives the target the natural surface's triangles in place of its own instead of forming it anew.
// If either surface is missing, the target kind is created from the points; a locked target gets
// only a message.
void CSurfaceForming::UpdateFromNatural(SurfaceKind kind)
{
    const CPointDatabase& points = m_doc.m_points;
    bool present = kind == 1 ? surface::HasDesignHeights(points) : surface::HasBothHeights(points);
    if (!present) return;
    CSurfaceParamsList* list = List();
    CSurfaceParams* natural = surface::FirstSurfaceOfKind(list, kSurfaceNatural);
    CSurfaceParams* target = surface::FirstSurfaceOfKind(list, kind);
    if (!natural || !target) {
        if (kind == 1)
            CreateDesignSurface();
        else
            CreateDifferenceSurface();
        return;
    }
    if (target->GetLocked()) {
        platform::CurrentPrompt().Message(kind == 1 ? surface::kDesignNotUpdatedId
                                                    : surface::kDifferenceNotUpdatedId);
        return;
    }
    surface::CopyModelTriangles(Model(), natural->GetNumber(), natural->GetKind(),
                                target->GetNumber(), target->GetKind(), true);
    ContourTail();
}

void CSurfaceForming::UpdateDesignSurface()
{
    UpdateFromNatural(kSurfaceDesign);
}
void CSurfaceForming::UpdateDifferenceSurface()
{
    UpdateFromNatural(kSurfaceDifference);
}

// An absent or empty list is not a failure: there is nothing to set, and the result is true.
bool CSurfaceForming::InitSurfaceRanges()
{
    CSurfaceParamsList* list = List();
    if (!list || list->GetCount() < 1) return true;
    for (int i = 0; i < list->GetCount(); ++i) list->GetAt(i)->InitRange(m_doc.m_points);
    return true;
}

void CSurfaceForming::OnAutocreateSurfaces()
{
    // The steps below move the view, the contours and the model from surface to surface; this
    // number brings all three back at the end.
    const int shown = m_view->GetCurrentSurface();
    const CPointDatabase& points = m_doc.m_points;
    CSurfaceServices services(m_doc);
    if (surface::HasNaturalHeights(points)) {
        // A result below 1 means no surface was selected, so one is created; otherwise the
        // existing one is formed again.
        if (services.SelectNaturalSurface(1) < 1)
            CreateNaturalSurface();
        else
            FormNaturalModel();
    }
    if (surface::HasDesignHeights(points)) {
        if (services.SelectDesignSurface(1) < 1)
            CreateDesignSurface();
        else
            FormDesignModel();
    }
    if (surface::HasNaturalHeights(points) && surface::HasDesignHeights(points)) {
        if (services.SelectDifferenceSurface(1) < 1)
            CreateDifferenceSurface();
        else
            FormDifferenceModel();
    }
    FormTri& model = Model();
    Contours().SetSurfaceNumber(shown);
    // The natural kind is only a starting value, since reading takes the kind stored in the
    // stream.
    surface::ReloadSurfaceIntoModel(model, shown, kSurfaceNatural);
    model.SetGridDirty();
    model.m_edgeCacheValid = false;
    m_view->SetCurrentSurface(shown);
    m_view->Redraw();
}

// Forms the view's current surface without cutting contours. True only when the model was also
// stored.
bool CSurfaceForming::OnFormModel()
{
    const int current = m_view->GetCurrentSurface();
    CSurfaceParamsList* list = List();
    CSurfaceParams* surface = list ? list->SurfaceByNumber(current) : nullptr;
    if (!surface) return false;
    // A ponding surface is made of the points' pond depths: worked out first
    // when no point has one yet.
    if (surface->GetKind() == surface::kSurfacePonding && !surface::HasPondDepths(m_doc)) {
        surface::FillPondDepths(m_doc, true, false);
        // The surface is set up again under its own number, now that the points may have depths;
        // its settings from before the filling were made without any.
        surface->SetupWithAttributes(&m_doc.m_attributes, surface::kSurfacePonding,
                                     surface->GetNumber(), m_doc.m_points, false);
    }
    FormTri& model = Model();
    model.ClearReport();
    FormSurfaceParams params = surface::MakeFormParams(*surface);
    if (model.FormModel(m_view, params) == 0) return false;
    // The report pops up only if text is added after this point. A report of 40 characters that is
    // still 40 after breaklines and clipping is not shown; a longer one is shown whole, with the
    // messages from forming.
    const std::size_t before = model.GetReport().size();
    surface::EnforceBreaklinesOf(m_doc, model, m_view, params);
    surface::ClipModelToBoundary(m_doc, model);
    if (model.GetReport().size() > before) model.ShowReport(m_view);
    bool stored = model.WriteModel() == 0;
    if (stored) model.ReadModel(true);
    m_view->Redraw();
    return stored;
}

// Returns -1 when the cut gave nothing, 1 when the user had the lines made, and 0 when the cuts
// were put in their file instead.
int CSurfaceForming::OnCalculateContours()
{
    CContours& contours = Contours();
    contours.SetSurfaceNumber(m_view->GetCurrentSurface());
    int result = -1;
    CContourCuts cuts;
    if (contours.CutContours(m_view, m_view->GetCancelToken(), cuts) != 0) {
        result = 0;
        if (platform::CurrentPrompt().Question(surface::kSaveContoursId,
                                               platform::QuestionButtons::YesNo,
                                               platform::Answer::Yes) == platform::Answer::Yes) {
            BuildContours(cuts);
            result = 1;
        } else {
            // Not made into lines now: the cuts stay in their file beside the job.
            contours.WriteCutsFile(cuts);
        }
    }
    m_view->Redraw();
    return result;
}
