/*
 * Deletes points by a running ratio in one pass over the records, after marking the string points
 * that must stay, then forms the natural surface again from the rest.
 */
#include "surface/SimpleThinning.h"

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/MinDistThinning.h"
#include "surface/SurfaceServices.h"

namespace surface {

int SimpleThinning(CBrantlowDoc& doc, int newSize)
{
    CSurfaceServices(doc).SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    CPointDatabase& points = doc.m_points;
    const int n = points.GetCount();
    if (newSize <= 0) {
        platform::CurrentPrompt().Message(kFillInReducedSizeId);
        return -1;
    }
    // The points the strings use are marked: they stay.
    points.ClearMarks();
    for (auto& folder : doc.m_folders) {
        CStringStore* store = folder->GetStore();
        if (!store) continue;
        store->CleanVertices();
        for (int i = 0; i < store->GetStringCount(); ++i)
            for (int j = 0; j < store->GetVertexCount(i); ++j)
                points.MarkPoint(store->GetVertexPoint(i, j));
    }
    const double target = static_cast<double>(newSize) / n;
    int deleted = 0;
    for (int k = 1; k < n; ++k) {
        if (points.GetPointNumber(k) <= 0) continue;
        if (CMinDistDataThinning::IsBenchMark(points.GetCode(k)) || points.IsMarked(k) ||
            points.IsLayerLocked(k))
            continue;
        // A point goes while the share kept so far exceeds the target. With n = 10 and newSize = 5
        // the target is 0.5: k = 1 gives 1.0 and goes, k = 2 gives 0.5 and stays, k = 3 gives 0.67
        // and goes. Protected records raise the share, so later free ones make up for them.
        if (static_cast<double>(k - deleted) / k > target) {
            points.DeletePointAt(k);
            ++deleted;
        }
    }
    points.ClearMarks();
    if (deleted > 0) doc.SetModifiedFlag(true);
    CMinDistDataThinning::RebuildNaturalSurface(doc);
    return deleted;
}

}  // namespace surface
