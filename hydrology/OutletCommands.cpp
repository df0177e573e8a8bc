/*
 * Carries out the plan view's outlet and ponding commands on a job document. Gridding changes the
 * points first and re-forms the surfaces last; gridding all outlets reuses the single-outlet
 * routine with the re-forming held back to the end. The ponding commands share one calculation:
 * one run raises heights, the other sets "PondDepth", from which a ponding surface is made,
 * summarised and reported. Gridding and ungridding a single outlet act on the list's current one,
 * so it must be selected beforehand.
 */
#include "hydrology/OutletCommands.h"

#include "drains/Drains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/Ponding.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

namespace hydrology {

int OutletGrid(CBrantlowDoc& doc, bool& reform)
{
    CAllwayOutletList* list = GetOutlets(doc);
    if (!list || list->GetCount() == 0) return 0;
    // Points from an earlier gridding go first, so that gridding again does not add a second set
    // to the old one.
    list->RemoveCurrentGridPoints(doc);
    doc.CleanStrings();
    const int i = list->GetCurrentIndex();
    if (!list->IsCurrentValid()) return 0;
    CAllwayOutlet& outlet = list->GetOutlet(i);
    outlet.UpdateNodes();
    outlet.GetNodeXs();
    outlet.GetNodeYs();
    std::vector<int> children;
    if (list->FindChildOutlets(i, children))
        for (int child : children) list->JoinAtParent(i, child);
    const int parent = list->FindParentOutlet(i);
    if (parent != -1) list->JoinAtChild(i, parent);
    std::vector<std::int32_t> replaced;
    // Must run before GridCurrent: it fills replaced, which KeepPointsInCurrent takes once the new
    // points exist.
    list->SelectPointsInCurrent(doc, 1.0, parent, replaced);
    const int made = list->GridCurrent(doc, parent);
    list->KeepPointsInCurrent(doc, replaced);
    if (reform) {
        // A re-forming function set on the list takes precedence over the standard one, as in the
        // other outlet commands.
        if (list->reformSurfaces)
            list->reformSurfaces(doc);
        else
            CSurfaceForming(doc).OnAutocreateSurfaces();
    }
    // A request to skip the re-forming holds for one call; a caller that passes false must set it
    // again each time.
    reform = true;
    doc.SetModifiedFlag();
    return made;
}

void OutletUngrid(CBrantlowDoc& doc)
{
    CAllwayOutletList* list = GetOutlets(doc);
    if (!list || list->GetCount() == 0) return;
    list->RemoveCurrentGridPoints(doc);
    list->UngridCurrent();
    // Strings are cleaned after both removals and before the surfaces are re-formed, so that
    // forming starts from what is left.
    doc.CleanStrings();
    if (list->reformSurfaces)
        list->reformSurfaces(doc);
    else
        CSurfaceForming(doc).OnAutocreateSurfaces();
    doc.SetModifiedFlag();
}

int OutletGridAll(CBrantlowDoc& doc)
{
    CAllwayOutletList* list = GetOutlets(doc);
    if (!list || list->GetCount() == 0) return 0;
    int gridded = 0;
    // The first pass takes the outlets without a parent, the second those with one, so that
    // top-level outlets are gridded before any that join another.
    for (bool withParent : {false, true}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            list->SetCurrent(i);
            int parent = -1;
            if (list->FindCurrentParent(parent) != withParent) continue;
            // Declared inside the loop because OutletGrid sets it to true: a flag kept across
            // turns would re-form the surfaces from the second outlet on.
            bool reform = false;
            OutletGrid(doc, reform);
            ++gridded;
        }
    }
    if (list->reformSurfaces)
        list->reformSurfaces(doc);
    else
        CSurfaceForming(doc).OnAutocreateSurfaces();
    return gridded;
}

std::vector<int> DrainTriangles(CBrantlowDoc& doc, Basetri& model)
{
    std::vector<int> found;
    CPointDatabase& db = doc.m_points;
    const std::vector<bool> merged = drains::MergedDrainPoints(doc);
    // The merged flags are indexed by record while triangles name point numbers, hence the lookup;
    // a number without a record counts as no drain point.
    auto drain = [&](std::int32_t number) {
        const std::int32_t r = db.FindPoint(number);
        return r >= 0 && static_cast<std::size_t>(r) < merged.size() &&
               merged[static_cast<std::size_t>(r)];
    };
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (!model.ValidateTriangle(s)) continue;
        if (drain(model.GetP0(s)) && drain(model.GetP1(s)) && drain(model.GetP2(s)))
            found.push_back(s);
    }
    return found;
}

int FixPondingCommand(CBrantlowDoc& doc)
{
    CPondingContext context = PondingContextFor(doc);
    CPonding ponding;
    // This call and the one in CalculatePondingCommand differ only in the fourth argument. A
    // result of 0 or -1 leaves the job's modified flag alone.
    const int raised = ponding.FixPonding(nullptr, context, true, false, false);
    if (raised > 0) doc.SetModifiedFlag();
    return raised;
}

namespace {

// The bands a new ponding surface is shaded in: the ponding defaults of the
// colours page from the deepest band up to 1 cm of water; shallower water
// and dry ground are left unshaded, so that the ponds stand out on the plan.
void ShadePonds(CSurfaceParams& surface)
{
    double heights[surface::kEditedBandCount];
    std::uint32_t colours[surface::kEditedBandCount];
    surface::DefaultBands(surface::kShadeByHeight, surface::kSurfacePonding, 0, 0, heights,
                          colours);
    surface.ClearColourBands();
    // The bands come deepest first, so the loop ends at the first one shallower than -0.01; the
    // 1e-9 keeps a band that rounding puts just above the limit.
    for (int k = 0; k < surface::kEditedBandCount && heights[k] <= kPondShadedDepth + 1e-9; ++k)
        surface.AddColourBand(heights[k], colours[k]);
    surface.SetShadingMode(surface::kShadeByHeight);
    surface.SetShowColours(1);
}

}  // namespace

int MakePondingSurface(CBrantlowDoc& doc)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(doc);
    FormTri* model = surface::GetWorkingModel(doc);
    if (!list || !model || model->GetSurfaceKind() != surface::kSurfaceNatural ||
        model->GetTriangleCount() == 0)
        return -1;
    const int natural = model->GetModelNumber();
    CSurfaceParams* ponding = surface::FirstSurfaceOfKind(list, surface::kSurfacePonding);
    if (!ponding) {
        const int number = list->NextNumber();
        if (number < 1) return -1;
        auto made = std::make_unique<CSurfaceParams>();
        made->SetupWithAttributes(&doc.m_attributes, surface::kSurfacePonding,
                                  static_cast<std::uint16_t>(number), doc.m_points, false);
        surface::ApplyDefaultMaxTriangleSide(*made, doc.m_nLengthUnit3);
        ShadePonds(*made);
        if (!list->Add(std::move(made), false)) return -1;
        // Add has taken over the object, so the pointer must be fetched again from the list.
        ponding = list->SurfaceByNumber(number);
        if (!ponding) return -1;
    } else {
        // The depths' range for its contours; its colours stay the user's.
        ponding->InitRangeWithAttributes(&doc.m_attributes, doc.m_points);
    }
    const int number = ponding->GetNumber();
    // A locked surface keeps its triangles; its heights are the new depths.
    if (!ponding->GetLocked())
        surface::CopyModelTriangles(*model, natural, surface::kSurfaceNatural, number,
                                    surface::kSurfacePonding, true);
    // Done for a locked surface too. It comes after the copy, which starts from the natural
    // triangles held in the model.
    surface::ReloadSurfaceIntoModel(*model, number, surface::kSurfacePonding);
    return number;
}

PondingSummary SummarisePonds(const CBrantlowDoc& doc)
{
    PondingSummary summary;
    const int column = doc.m_attributes.FindColumn("PondDepth");
    if (column < 0) return summary;
    for (std::int32_t r = 0; r < doc.m_points.GetCount(); ++r) {
        if (doc.m_points.GetPointNumber(r) < 0) continue;
        const double depth = doc.m_attributes.GetDouble(r, column);
        // The negated test drops NaN as well as values too large to be depths.
        if (!(std::fabs(depth) < 1e10)) continue;
        if (depth < kPondShadedDepth) ++summary.pondedPoints;
        // A depth of -0.25 counts as ponded and gives 0.25 here; one of -0.005 is not counted but
        // can still be the deepest.
        summary.deepest = std::max(summary.deepest, -depth);
    }
    return summary;
}

int CalculatePondingCommand(CBrantlowDoc& doc)
{
    CPondingContext context = PondingContextFor(doc);
    CPonding ponding;
    ponding.FixPonding(nullptr, context, true, true, false);
    doc.SetModifiedFlag();
    // Without the column there are no depths to show, so the command ends here without its
    // message.
    if (doc.m_attributes.FindColumn("PondDepth") < 0) return -1;
    const int number = MakePondingSurface(doc);
    // When no surface could be made, the user is still told that the depths are set; just the
    // surface's figures are left out.
    std::string text = kPondDepthSet;
    if (number > 0) {
        const PondingSummary summary = SummarisePonds(doc);
        const CSurfaceParamsList* list = surface::GetSurfaceList(doc);
        const CSurfaceParams* surface = list ? list->SurfaceByNumber(number) : nullptr;
        text += core::Format(kPondingSurfaceShown, surface ? surface->GetName() : std::string(),
                             std::to_string(summary.pondedPoints));
        char deepest[64];
        std::snprintf(deepest, sizeof deepest, "%.3f", summary.deepest);
        text += core::Format(kPondingDeepest, std::string(deepest));
    }
    platform::CurrentPrompt().Message(text);
    return number;
}

}  // namespace hydrology
