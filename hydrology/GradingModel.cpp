/*
 * Strips a working model of its drain and outlet triangles, so that grading sees only the
 * remaining ones. The two removals delete slots and return counts; the combined function adds
 * these up and takes the deleted slots out once, only when something was deleted.
 */
#include "hydrology/GradingModel.h"

#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/OutletCommands.h"
#include "surface/Basetri.h"

namespace hydrology {

int RemoveDrainTriangles(CBrantlowDoc& doc, Basetri& model)
{
    const std::vector<int> found = DrainTriangles(doc, model);
    // The list is complete before the first deletion.
    for (int s : found) model.DeleteTriangle(s);
    if (!found.empty()) model.SetGridDirty();
    return static_cast<int>(found.size());
}

int RemoveAllOutletTriangles(CBrantlowDoc& doc, Basetri& model)
{
    CAllwayOutletList* outlets = GetOutlets(doc);
    if (!outlets) return 0;
    int removed = 0;
    for (int i = 0; i < outlets->GetCount(); ++i)
        removed += outlets->RemoveOutletTriangles(doc, model, i);
    return removed;
}

void RemoveDrainAndOutletTriangles(CBrantlowDoc& doc, Basetri& model)
{
    const int removed = RemoveDrainTriangles(doc, model) + RemoveAllOutletTriangles(doc, model);
    if (removed > 0) model.RemoveDeletedTriangles();
}

}  // namespace hydrology
