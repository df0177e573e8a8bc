/*
 * Finds, loads, forms and extends the job's surfaces, with nearly all of the work passing through
 * the document's single working model. A request picks an entry from the surface list by kind,
 * takes that entry's number, and reads the triangles stored under it into the model, so one call's
 * result replaces what the previous call left there. Forming then runs a temporary CSurfaceForming
 * over the model and shows the result, while triangle lists from outside widen the entry's limits,
 * are appended, written and read back. The separate copies are the exception: they fill a model of
 * their own and leave the working one alone. Callers must therefore treat the working model as
 * changed after selecting or forming.
 */
#include "surface/SurfaceServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/HookList.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "platform/Prompt.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"

using surface::GetDocumentPlanViews;
using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::kSurfacePonding;
using surface::SurfaceKind;

namespace {

// Held as a function-local static, so it is built on first use and can be reached during start-up
// whatever order the namespace-scope objects are initialised in.
std::shared_ptr<CDocumentPlanViews>& InstalledViews()
{
    static std::shared_ptr<CDocumentPlanViews> views;
    return views;
}

const core::ListedHook kPlanViewsListing(
    "surface services: the document's plan views (surface commands)",
    [] { return static_cast<bool>(InstalledViews()); });

constexpr int kNoPondingSurfaceId = 2251;

CSurfaceFormingView* FirstPlanView(CBrantlowDoc& doc)
{
    // Null has two causes that callers treat alike: no lookup is installed, or the lookup finds no
    // plan view for this document.
    CDocumentPlanViews* views = GetDocumentPlanViews();
    return views ? views->FindFirstPlanView(doc) : nullptr;
}

// After forming: the plan view that watched zooms to the job; without one the
// job's views (if any) hear of it and redraw.
void ShowFormed(CBrantlowDoc& doc, CSurfaceFormingView* view)
{
    if (view)
        view->ZoomExtents();
    else
        document::Send(doc, {document::kZoomExtents, {}});
}

// Appends one triangle per position (the shortest list counts) and marks the
// model's grid and edge cache stale.
void AddToModel(FormTri& model, const std::vector<std::int32_t>& p0,
                const std::vector<std::int32_t>& p1, const std::vector<std::int32_t>& p2)
{
    model.AddTriangles(p0, p1, p2);
    model.SetGridDirty();
    model.m_edgeCacheValid = false;
}

}  // namespace

namespace surface {

void SetDocumentPlanViews(std::shared_ptr<CDocumentPlanViews> views)
{
    // Replacing the lookup drops this module's share in the earlier one. Pointers handed out by
    // GetDocumentPlanViews own nothing, so fetch them anew for each use and do not keep them
    // across this call.
    InstalledViews() = std::move(views);
}

CDocumentPlanViews* GetDocumentPlanViews()
{
    return InstalledViews().get();
}

}  // namespace surface

CSurfaceServices::CSurfaceServices(CBrantlowDoc& doc) : m_doc(doc) {}

// Turns a surface number into its list position, because SelectSurface takes a position while the
// services work with numbers. If numbers 3, 7 and 9 are listed, number 7 is passed on as position
// 1. A number that is not in the list selects nothing.
void CSurfaceServices::SelectInFrame(int number)
{
    CDocumentPlanViews* views = GetDocumentPlanViews();
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!views || !list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->PeekAt(i)->GetNumber() == number) {
            views->SelectSurface(m_doc, i);
            return;
        }
    }
}

// ---- selecting -------------------------------------------------------------------------------

int CSurfaceServices::SelectOfKind(SurfaceKind kind, int flag, bool passOverEmpty)
{
    // Tries the loaded model first, then the list in order. Every candidate is read into the
    // working model to learn whether it has triangles, so a search that ends in -1 after passing
    // over empty surfaces leaves the last one tried loaded.
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return -1;
    // This shortcut returns without searching the list or telling the frame. With
    // kAcceptWithTriangles, a model of the right kind that is empty falls through to the search,
    // which may load a different surface of that kind.
    if (model->GetSurfaceKind() == kind &&
        (flag == kAcceptAny || (flag == kAcceptWithTriangles && model->GetTriangleCount() > 0)))
        return model->GetModelNumber();
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!list || list->GetCount() == 0) return -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (s->GetKind() != kind) continue;
        const int number = s->GetNumber();
        surface::ReloadSurfaceIntoModel(*model, number, kind);
        // An empty surface is refused only when passOverEmpty is set and the flag is not
        // kAcceptAny. With two natural entries, the first empty and the second holding 40
        // triangles, kAcceptWithTriangles yields the second and kAcceptAny the first.
        if (!passOverEmpty || flag == kAcceptAny || model->GetTriangleCount() > 0) {
            SelectInFrame(number);
            return number;
        }
    }
    return -1;
}

// Natural surfaces that are empty are passed over in favour of a later one with triangles; the
// design and difference searches below settle for the first entry of their kind even when it is
// empty.
int CSurfaceServices::SelectNaturalSurface(int flag)
{
    return SelectOfKind(kSurfaceNatural, flag, true);
}
int CSurfaceServices::SelectDesignSurface(int flag)
{
    return SelectOfKind(kSurfaceDesign, flag, false);
}
int CSurfaceServices::SelectDifferenceSurface(int flag)
{
    return SelectOfKind(kSurfaceDifference, flag, false);
}

int CSurfaceServices::SelectPondingSurface()
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return -1;
    // Already loaded: its number (callers would otherwise think there is none).
    if (model->GetSurfaceKind() == 5) return model->GetModelNumber();
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!list || list->GetCount() == 0) return -1;
    // Only the first ponding entry is considered, with or without triangles, and unlike
    // SelectOfKind this does not move the main frame's current surface.
    CSurfaceParams* ponding = surface::FirstSurfaceOfKind(list, kSurfacePonding);
    if (!ponding) {
        platform::CurrentPrompt().Message(kNoPondingSurfaceId);
        return -1;
    }
    surface::ReloadSurfaceIntoModel(*model, ponding->GetNumber(), kSurfacePonding);
    return ponding->GetNumber();
}

// ---- forming
// ----------------------------------------------------------------------------------------------

int CSurfaceServices::FormOfKind(SurfaceKind kind)
{
    // With an entry of the kind, the stored triangles are read, new ones are formed only if a
    // natural or difference surface turns out empty, and contours follow. Without an entry, the
    // forming object is asked to create the surface.
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!list || list->GetCount() == 0 || !model) return -1;
    CSurfaceFormingView* view = FirstPlanView(m_doc);

    // Without a plan view the forming keeps its own current surface.
    CSurfaceForming forming(m_doc, view);

    // The local variable does not get in the way of the namespace of the same name: a name before
    // :: is looked up among namespaces and types, not variables.
    CSurfaceParams* surface = surface::FirstSurfaceOfKind(list, kind);
    if (!surface) {
        if (kind == 0)
            forming.CreateNaturalSurface();
        else if (kind == 1)
            forming.CreateDesignSurface();
        else
            forming.CreateDifferenceSurface();
        ShowFormed(m_doc, view);
        // The result is -1 even if a surface has just been created, so a caller that needs its
        // number has to look it up afterwards.
        return -1;
    }
    // The surface's own number names its stream.
    const int number = surface->GetNumber();
    // The order matters: the old triangles go first, then the number is set, and ReadModel comes
    // last because it reads the stream that the number names.
    model->Clear();
    model->SetModelNumber(number);
    model->ReadModel(false);
    // Must come before the create and contour calls below, so that they work on this entry and not
    // on whichever surface was current before.
    forming.View().SetCurrentSurface(number);
    if (kind == 0 && model->GetTriangleCount() == 0) {
        forming.CreateNaturalSurface();
    } else if (kind == 4 && model->GetTriangleCount() == 0) {
        surface->SetMinHeight(1e15);
        surface->InitDefaults(m_doc.m_points);
        forming.FormDifferenceModel();
    }
    // Contours are formed on both paths, for triangles just read from storage as well as for newly
    // made ones.
    forming.FormContours();
    ShowFormed(m_doc, view);
    return number;
}

int CSurfaceServices::FormNaturalSurface()
{
    return FormOfKind(kSurfaceNatural);
}
int CSurfaceServices::FormDesignSurface()
{
    return FormOfKind(kSurfaceDesign);
}
int CSurfaceServices::FormDifferenceSurface()
{
    return FormOfKind(kSurfaceDifference);
}

int CSurfaceServices::UpdateDesignSurface()
{
    return UpdateFromNatural(&CSurfaceForming::UpdateDesignSurface);
}

int CSurfaceServices::UpdateDifferenceSurface()
{
    return UpdateFromNatural(&CSurfaceForming::UpdateDifferenceSurface);
}

// Shared body of the two update calls, which differ only in the CSurfaceForming member they pass.
// The forming object lives for this one call, and the fixed -1 tells the caller nothing about
// success.
int CSurfaceServices::UpdateFromNatural(void (CSurfaceForming::*update)())
{
    CSurfaceFormingView* view = FirstPlanView(m_doc);
    CSurfaceForming forming(m_doc, view);
    (forming.*update)();
    ShowFormed(m_doc, view);
    return -1;
}

// ---- copies
// ------------------------------------------------------------------------------------------

std::unique_ptr<FormTri> CSurfaceServices::LoadCopyOfKind(SurfaceKind kind)
{
    CSurfaceParams* surface = surface::FirstSurfaceOfKind(surface::GetSurfaceList(m_doc), kind);
    if (!surface) return nullptr;
    // A fresh model, so the working model and the current surface stay as they are. Number, kind,
    // document and storage must all be set before ReadModel, which depends on them to find the
    // stream.
    auto model = std::make_unique<FormTri>();
    model->SetModelNumber(surface->GetNumber());
    model->SetSurfaceKind(kind);
    // The model is given the addresses of the document's own tables, not copies of them, so drop
    // the returned model before the document goes away.
    model->SetDocument(FormTriDocument{&m_doc.m_points, &m_doc.m_attributes, &m_doc.m_layers});
    model->SetStorage(m_doc.GetSurfaceStorage(), m_doc.GetDrive(), m_doc.GetDirectory(),
                      m_doc.GetJobName());
    model->ReadModel(false);
    // An empty model counts as no surface, which lets callers test for null alone.
    if (model->GetTriangleCount() == 0) return nullptr;
    return model;
}

std::unique_ptr<FormTri> CSurfaceServices::LoadNaturalSurface()
{
    return LoadCopyOfKind(kSurfaceNatural);
}
std::unique_ptr<FormTri> CSurfaceServices::LoadDesignSurface()
{
    return LoadCopyOfKind(kSurfaceDesign);
}

// ---- heights and triangles
// ------------------------------------------------------------------------------

double CSurfaceServices::CurrentHeightAt(double x, double y)
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    // No working model gives the same kNoHeight value as a point without a height, so test for it
    // before using the result in arithmetic.
    return model ? model->HeightAt(x, y) : Basetri::kNoHeight;
}

double CSurfaceServices::DesignHeightAt(double x, double y)
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    return model ? model->DesignHeightAt(x, y) : Basetri::kNoHeight;
}

int CSurfaceServices::SelectTriangleAt(double x, double y)
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return -1;
    // A miss needs no test here, because SelectTriangle hands -1 back without touching the
    // selection.
    return SelectTriangle(model->FindTriangleByScan(x, y));
}

int CSurfaceServices::SelectTriangle(int triangle)
{
    // Only -1 is filtered out; any other index goes into the selection as given, so it must belong
    // to the working model.
    if (triangle == -1) return -1;
    m_doc.m_selectedTriangles.insert(triangle);
    return triangle;
}

// ---- surfaces from triangle lists
// -----------------------------------------------------------------------

void CSurfaceServices::Widen(SurfaceKind kind, CSurfaceParams& surface,
                             const std::vector<std::int32_t>& p0,
                             const std::vector<std::int32_t>& p1,
                             const std::vector<std::int32_t>& p2)
{
    // Limits of the listed triangles, used to enlarge the entry's limits and never to shrink them.
    // The start values are reversed, so if none of the points is found they stay at 1e15 in size,
    // fail the 1e10 tests below, and the entry is left unchanged.
    double minX = 1e15, minY = 1e15, minH = 1e15;
    double maxX = -1e15, maxY = -1e15, maxH = -1e15;
    const CPointDatabase& points = m_doc.m_points;
    const std::size_t n = std::min({p0.size(), p1.size(), p2.size()});
    for (std::size_t i = 0; i < n; ++i) {
        for (std::int32_t number : {p0[i], p1[i], p2[i]}) {
            const std::int32_t r = points.FindPoint(number, false);
            if (r < 0) continue;
            const double x = points.GetX(r);
            const double y = points.GetY(r);
            // Kind 1 takes its range from the design heights; the other kinds use the ordinary
            // height of the same point.
            const double h = kind == 1 ? points.GetDesignHeight(r) : points.GetHeight(r);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            minH = std::min(minH, h);
            maxH = std::max(maxH, h);
        }
    }
    // Position and height are judged separately, so points without usable heights can still widen
    // the plan limits.
    if (std::fabs(minX) <= 1e10 && std::fabs(maxX) <= 1e10 && std::fabs(minY) <= 1e10 &&
        std::fabs(maxY) <= 1e10) {
        if (minX < surface.GetMinEast()) surface.SetMinEast(minX);
        if (minY < surface.GetMinNorth()) surface.SetMinNorth(minY);
        if (maxX > surface.GetMaxEast()) surface.SetMaxEast(maxX);
        if (maxY > surface.GetMaxNorth()) surface.SetMaxNorth(maxY);
    }
    // One height of 1e15 holds back the whole height range: 10, 12 and 1e15 give minH 10 and maxH
    // 1e15, which is over 1e10, so heights and contour levels stay as they were.
    if (std::fabs(minH) <= 1e10 && std::fabs(maxH) <= 1e10) {
        if (minH < surface.GetMinHeight()) surface.SetMinHeight(minH);
        if (maxH > surface.GetMaxHeight()) surface.SetMaxHeight(maxH);
        // Only the first two contour sets follow the height range, or fewer when the surface has
        // fewer.
        for (int set = 0; set < 2 && set < surface.GetContourSetCount(); ++set) {
            if (minH < surface.GetMinContourLevel(set)) surface.SetMinContourLevel(set, minH);
            if (maxH > surface.GetMaxContourLevel(set)) surface.SetMaxContourLevel(set, maxH);
        }
    }
}

void CSurfaceServices::AppendAndStore(const std::vector<std::int32_t>& p0,
                                      const std::vector<std::int32_t>& p1,
                                      const std::vector<std::int32_t>& p2)
{
    // The pointer is used without a test: both callers have already returned if there is no
    // working model. The model must also carry the target surface's number by now, since that
    // number decides where the triangles are written.
    FormTri& model = *surface::GetWorkingModel(m_doc);
    AddToModel(model, p0, p1, p2);
    if (model.WriteModel() != 0) return;  // told; the triangles stay in memory
    model.ReadModel(true);
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    CSurfaceParams* entry = list ? list->SurfaceByNumber(model.GetModelNumber()) : nullptr;
    // Breaklines are enforced on the model as read back, with parameters from the surface's own
    // entry; a model whose number is not in the list skips this step.
    if (entry) {
        FormSurfaceParams params = surface::MakeFormParams(*entry);
        surface::EnforceBreaklinesOf(m_doc, model, nullptr, params);
    }
}

void CSurfaceServices::SetSurfaceTriangles(SurfaceKind kind, std::uint8_t locked,
                                           const std::vector<std::int32_t>& p0,
                                           const std::vector<std::int32_t>& p1,
                                           const std::vector<std::int32_t>& p2, bool store)
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model) return;
    // Stays 0 for kinds other than 0, 1 and 4, which then continue with the working model as it
    // stands. For those three, kAcceptAny lets an empty surface receive the triangles.
    int selected = 0;
    if (kind == 0)
        selected = SelectNaturalSurface(kAcceptAny);
    else if (kind == 1)
        selected = SelectDesignSurface(kAcceptAny);
    else if (kind == 4)
        selected = SelectDifferenceSurface(kAcceptAny);
    // With no surface of the kind, a new one is made. That path writes its triangles whatever the
    // store argument says.
    if (selected == -1) {
        AddSurfaceFromTriangles(kind, locked, p0, p1, p2);
        return;
    }
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    CSurfaceParams* entry = list ? list->SurfaceByNumber(model->GetModelNumber()) : nullptr;
    if (entry) {
        entry->SetLocked(locked);
        Widen(kind, *entry, p0, p1, p2);
    }
    if (store) {
        AppendAndStore(p0, p1, p2);
        return;
    }
    // Without store the triangles exist only in memory, so reloading the working model before it
    // is written loses them.
    AddToModel(*model, p0, p1, p2);
}

bool CSurfaceServices::AddSurfaceFromTriangles(SurfaceKind kind, std::uint8_t locked,
                                               const std::vector<std::int32_t>& p0,
                                               const std::vector<std::int32_t>& p1,
                                               const std::vector<std::int32_t>& p2)
{
    FormTri* model = surface::GetWorkingModel(m_doc);
    CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    if (!model || !list) return false;
    // A natural surface may already be listed but empty. Such an entry is filled instead of adding
    // a second one, provided the working model is of another kind at the start.
    if (kind == 0 && model->GetSurfaceKind() != 0 && list->GetCount() > 0) {
        for (int i = 0; i < list->GetCount(); ++i) {
            CSurfaceParams* s = const_cast<CSurfaceParams*>(list->PeekAt(i));
            if (s->GetKind() != 0) continue;
            surface::ReloadSurfaceIntoModel(*model, s->GetNumber(), kSurfaceNatural);
            // Each try replaces the working model's contents. If all natural entries have
            // triangles, the last one stays loaded until the reload further down.
            if (model->GetTriangleCount() > 0) continue;
            s->SetLocked(locked);
            Widen(kind, *s, p0, p1, p2);
            AppendAndStore(p0, p1, p2);
            return true;
        }
    }
    // 99 surfaces: the list has said so, and nothing is made.
    const int number = list->NextNumber();
    if (number < 1) return false;
    auto surface = std::make_unique<CSurfaceParams>();
    surface->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                   m_doc.m_points, false);
    surface->SetMaxTriangleSide(m_doc.m_nLengthUnit3 == 0 ? 150.0f : 450.0f);
    surface->SetLocked(locked);
    Widen(kind, *surface, p0, p1, p2);
    // Lock, side limit and widened limits are set before this because the list takes ownership
    // here and the local pointer is null afterwards.
    if (!list->Add(std::move(surface), false)) return false;
    // The list, the document, the working model and the contours all move to the new number before
    // AppendAndStore, which takes its target from the model. Storing earlier would add the
    // triangles to the surface loaded before.
    list->SetCurrentNumber(static_cast<std::int16_t>(number));
    m_doc.m_nCurrentSurface = static_cast<std::int16_t>(number);
    surface::ReloadSurfaceIntoModel(*model, number, kind);
    if (CContours* contours = surface::GetContours(m_doc)) contours->SetSurfaceNumber(number);
    AppendAndStore(p0, p1, p2);
    return true;
}

// ---- points
// ------------------------------------------------------------------------------------------------

int CSurfaceServices::RenumberDuplicatePoints()
{
    CPointDatabase& points = m_doc.m_points;
    const std::int32_t count = points.GetCount();
    if (count <= 0) return 0;
    // Steps through the records in the order of the number index, where equal numbers lie next to
    // each other, so remembering one previous number is enough. The first of a run keeps its
    // number: 5, 5, 5, 8 reports the second and third 5. It runs twice, once to count and once to
    // renumber.
    auto walk = [&](auto onDuplicate) {
        bool havePrevious = false;  // no live number seen yet
        std::int32_t previous = 0;
        for (std::int32_t pos = 0; pos < count; ++pos) {
            const std::int32_t record = points.GetByNumberIndex(pos);
            const std::int32_t number = points.GetPointNumber(record);
            // Negative numbers are skipped without ending a run, so two equal numbers with a
            // negative one between them still count as repeats.
            if (number < 0) continue;
            if (havePrevious && number == previous)
                onDuplicate(record);
            else
                previous = number;
            havePrevious = true;
        }
    };
    int duplicates = 0;
    walk([&](std::int32_t) { ++duplicates; });
    if (duplicates == 0) return 0;
    char text[128];
    std::snprintf(text, sizeof text, "There are %d duplicate points", duplicates);
    platform::CurrentPrompt().Message(text);

    // The last index entry may carry a negative number, so its size is taken.
    const std::int32_t highest =
        std::abs(points.GetPointNumber(points.GetByNumberIndex(count - 1)));
    // The next full thousand strictly above the highest: 2040 gives 3000, and 3000 itself gives
    // 4000. Two repeats with highest 2040 become 3000 and 3001.
    const std::int32_t first = (highest / 1000 + 1) * 1000;
    std::int32_t next = first;
    walk([&](std::int32_t record) { points.SetPointNumber(record, next++, false); });
    // Done after the walk, because the walk is itself reading the number index and a rebuild
    // midway would shift the positions under it.
    points.RebuildIndexes(nullptr);
    std::snprintf(text, sizeof text, "Duplicate points are renumbered starting at point %d", first);
    platform::CurrentPrompt().Message(text);
    return duplicates;
}
