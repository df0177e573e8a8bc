/*
 * Edits the working model's triangles by hand: one operation replaces two selected neighbours by
 * the pair across the other diagonal, the other culls thin edge triangles. Both mark the edge
 * cache stale and the document modified once triangles have changed. The swap also writes the
 * model at once, while the cull does not.
 */
#include "surface/TriangleEditing.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace surface {

namespace {

// Deleted triangles keep their slots, so the triangle count alone does not tell how many remain.
int LiveTriangles(FormTri& model)
{
    int live = 0;
    for (int s = 0; s < model.GetTriangleCount(); ++s)
        if (!model.IsDeleted(s)) ++live;
    return live;
}

// The first corner of `a` that is not a corner of `b`, as its position; -1
// when every corner of `a` is one of `b`.
int ApexOf(const std::int32_t a[3], const std::int32_t b[3])
{
    for (int i = 0; i < 3; ++i)
        if (std::find(b, b + 3, a[i]) == b + 3) return i;
    return -1;
}

// The side opposite the corner at `apex`, the smaller point number first.
std::pair<std::int32_t, std::int32_t> SideOpposite(const std::int32_t t[3], int apex)
{
    // With the order fixed, a side met as 7-3 in one triangle and 3-7 in the other compares equal.
    const std::int32_t e1 = t[(apex + 1) % 3], e2 = t[(apex + 2) % 3];
    return {std::min(e1, e2), std::max(e1, e2)};
}

}  // namespace

SwapResult SwapTriangleSides(CBrantlowDoc& doc)
{
    FormTri* model = GetWorkingModel(doc);
    if (!model || doc.m_selectedTriangles.size() != 2) return SwapResult::NotTwo;
    platform::Prompt& prompt = platform::CurrentPrompt();
    const int ta = *doc.m_selectedTriangles.begin();
    const int tb = *doc.m_selectedTriangles.rbegin();
    // A selection that outlived its triangles (deleted, or the model read
    // again since) has nothing to swap.
    for (int t : {ta, tb}) {
        if (t < 0 || t >= model->GetTriangleCount() || model->IsDeleted(t)) {
            prompt.Message(kCannotSwapId);
            return SwapResult::CannotSwap;
        }
    }
    std::int32_t a[3], b[3];
    model->GetTrianglePoints(ta, a);
    model->GetTrianglePoints(tb, b);
    const int i = ApexOf(a, b);
    const int j = i < 0 ? -1 : ApexOf(b, a);
    if (i < 0 || j < 0) {
        prompt.Message(kCannotSwapId);
        return SwapResult::CannotSwap;
    }
    const auto side = SideOpposite(a, i);
    // Corners 1,2,3 and 3,4,5 have apexes 1 and 4 but opposite sides 2-3 and 3-5, so they are
    // refused.
    if (side != SideOpposite(b, j)) {
        prompt.Message(kNoCommonSideId);
        return SwapResult::NoCommonSide;
    }
    const std::int32_t pa = a[i], pb = b[j], e1 = side.first, e2 = side.second;
    const CPointDatabase& points = doc.m_points;
    const std::int32_t ra = points.FindPoint(pa), r1 = points.FindPoint(e1),
                       r2 = points.FindPoint(e2), rb = points.FindPoint(pb);
    if (ra < 0 || r1 < 0 || r2 < 0 || rb < 0) {
        prompt.Message(kCannotCreateTrianglesId);
        return SwapResult::PointsMissing;
    }
    model->DeleteTriangle(ta);
    model->DeleteTriangle(tb);
    // For triangles 1,2,3 and 2,4,3 the apexes are 1 and 4 and the common side is 2-3; the new
    // triangles are 1,2,4 and 4,3,1.
    model->AppendTriangle(pa, e1, pb, ra, r1, rb);
    model->AppendTriangle(pb, e2, pa, rb, r2, ra);
    model->m_edgeCacheValid = false;
    // The selection still holds the slots just deleted, so it must not outlive them.
    doc.m_selectedTriangles.clear();
    model->WriteModel(true);
    doc.SetModifiedFlag(true);
    return SwapResult::Swapped;
}

int CullEdgeTriangles(CBrantlowDoc& doc)
{
    FormTri* model = GetWorkingModel(doc);
    if (!model) return 0;
    const int before = LiveTriangles(*model);
    model->RemoveSkinnyTriangles(kCullRatio);
    const int removed = before - LiveTriangles(*model);
    // A cull that finds nothing leaves the document unmodified.
    if (removed > 0) {
        model->m_edgeCacheValid = false;
        doc.SetModifiedFlag(true);
    }
    return removed;
}

}  // namespace surface
