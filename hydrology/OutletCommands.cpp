#include "hydrology/OutletCommands.h"

#include "drains/Drains.h"

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/Ponding.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"

namespace hydrology {

int OutletGrid(CBrantlowDoc& doc, bool& reform)
{
    CAllwayOutletList* list = GetOutlets(doc);
    if (!list || list->GetCount() == 0) return 0;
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
    list->SelectPointsInCurrent(doc, 1.0, parent, replaced);
    const int made = list->GridCurrent(doc, parent);
    list->KeepPointsInCurrent(doc, replaced);
    if (reform) {
        if (list->reformSurfaces)
            list->reformSurfaces(doc);
        else
            CSurfaceForming(doc).OnAutocreateSurfaces();
    }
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
    for (bool withParent : {false, true}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            list->SetCurrent(i);
            int parent = -1;
            if (list->FindCurrentParent(parent) != withParent) continue;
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
    const int raised = ponding.FixPonding(nullptr, context, true, false, false);
    if (raised > 0) doc.SetModifiedFlag();
    return raised;
}

void CalculatePondingCommand(CBrantlowDoc& doc)
{
    CPondingContext context = PondingContextFor(doc);
    CPonding ponding;
    ponding.FixPonding(nullptr, context, true, true, false);
    platform::CurrentPrompt().Message(kPondDepthSet);
    doc.SetModifiedFlag();
}

}  // namespace hydrology
