// The cut and fill of an outlet: the current design surface's triangles
// whose three corners are the outlet's own grid points, between the natural
// and the design heights of their corners.
#include <cmath>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "hydrology/AllwayOutlet.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceServices.h"

using surface::kSurfaceDesign;

namespace {

constexpr double kMissing = 1e10;
// A corner whose design lies further than this from the natural surface is
// taken for a point without a real design height.
constexpr double kLargestDepth = 100.0;

}  // namespace

bool CAllwayOutlet::IsOwnPoint(const CPointDatabase& db, std::int32_t record) const
{
    return record >= 0 && db.GetCode(record).find("outlet") != std::string::npos &&
           db.GetDescription(record) == name;
}

bool CAllwayOutlet::CalcVolumes(CBrantlowDoc& doc, double& cutArea, double& cutVolume,
                                double& fillArea, double& fillVolume) const
{
    cutArea = cutVolume = fillArea = fillVolume = 0;
    FormTri* current = surface::GetWorkingModel(doc);
    if (!current || current->GetSurfaceKind() != kSurfaceDesign) {
        CSurfaceServices(doc).SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
        current = surface::GetWorkingModel(doc);
    }
    if (!current) return true;
    Basetri copy;
    copy.CopyFrom(*current);
    CPointDatabase& db = doc.m_points;
    copy.SetPointDatabase(&db);
    for (int s = 0; s < copy.GetTriangleCount(); ++s) {
        if (copy.IsDeleted(s)) continue;
        const std::int32_t r[3] = {copy.GetIndex0(s), copy.GetIndex1(s), copy.GetIndex2(s)};
        if (!IsOwnPoint(db, r[0]) || !IsOwnPoint(db, r[1]) || !IsOwnPoint(db, r[2])) continue;
        double x[3], y[3], a[3], b[3];
        bool usable = true;
        for (int k = 0; k < 3; ++k) {
            x[k] = db.GetX(r[k]);
            y[k] = db.GetY(r[k]);
            a[k] = db.GetHeight(r[k]);
            b[k] = db.GetDesignHeight(r[k]);
            if (std::fabs(a[k]) > kMissing || std::fabs(b[k]) > kMissing ||
                std::fabs(b[k] - a[k]) > kLargestDepth)
                usable = false;
        }
        if (!usable) continue;
        CutFillResult t;
        TriangleCutFill(x[0], y[0], a[0], b[0], x[1], y[1], a[1], b[1], x[2], y[2], a[2], b[2], t);
        cutArea += t.cutPlanArea + t.levelPlanArea / 2;
        fillArea += t.fillPlanArea + t.levelPlanArea / 2;
        cutVolume += t.cutVolume;
        fillVolume += t.fillVolume;
    }
    return true;
}

bool CAllwayOutletList::CalcOutletVolumes(CBrantlowDoc& doc, int i, double& cutArea,
                                          double& cutVolume, double& fillArea,
                                          double& fillVolume) const
{
    if (!IsCurrentValid() || i < 0 || i >= GetCount()) return false;
    return GetOutlet(i).CalcVolumes(doc, cutArea, cutVolume, fillArea, fillVolume);
}
