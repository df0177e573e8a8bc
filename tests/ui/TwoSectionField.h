// Two plane sections side by side about the middle of a job's points,
// joined by a hinge link, for the UI tests that grade, shade or drag a field.
#pragma once

#include <algorithm>
#include <cstdint>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"

namespace uitest {

struct TwoSectionField {
    double x0 = 0, y0 = 0;  // south-west corner
    double width = 0;       // of one section
    double height = 0;
    int sharedSouthVertex = -1;  // the shared edge's south end
};

// Replaces the job's field: sections 0 (west) and 1 (east), each a quarter
// of the points' width and half their height.
inline TwoSectionField DrawTwoSectionField(CBrantlowDoc& job)
{
    const CPointDatabase& db = job.m_points;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int r = 0; r < db.GetCount(); ++r) {
        minX = std::min(minX, db.GetX(r)), maxX = std::max(maxX, db.GetX(r));
        minY = std::min(minY, db.GetY(r)), maxY = std::max(maxY, db.GetY(r));
    }
    TwoSectionField out;
    const double w = (maxX - minX) / 4, h = (maxY - minY) / 2;
    out.x0 = (minX + maxX) / 2 - w;
    out.y0 = (minY + maxY) / 2 - h / 2;
    out.width = w;
    out.height = h;
    CField& f = *fields::GetField(job);
    f.Clear();
    const double x0 = out.x0, y0 = out.y0;
    const int a = f.AddVertex(x0, y0), b = f.AddVertex(x0 + w, y0), c = f.AddVertex(x0 + 2 * w, y0),
              d = f.AddVertex(x0 + 2 * w, y0 + h), e = f.AddVertex(x0 + w, y0 + h),
              g = f.AddVertex(x0, y0 + h);
    auto L = [&](int p, int q) { return static_cast<std::uint16_t>(f.AddLink(p, q)); };
    const std::uint16_t shared = L(b, e);
    f.AddSection({L(a, b), shared, L(e, g), L(g, a)});
    f.AddSection({L(b, c), L(c, d), L(d, e), shared});
    f.SetSectionDefaults();
    f.SetLinkFlags(shared, CField::kHingeLink);
    f.m_type = {CField::kPlane, CField::kPlane};
    f.m_cutFill = {100, 120};
    f.m_borrow = {0, 0};
    out.sharedSouthVertex = b;
    return out;
}

}  // namespace uitest
