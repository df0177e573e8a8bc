/*
 * Holds the shared steps around a grading run, working on the field's per-section lists and the
 * job's points. Limits are put in order before a run, a plane can be fitted as a section's design,
 * and volumes and grid nodes follow once the designs stand. At and Put give access to the lists by
 * section, with a default for reading.
 */
#include "gridlp/SectionDesignSteps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LeastSquaresPlane.h"
#include "fields/SectionGrading.h"
#include "gridlp/GridBasedGrading.h"
#include "gridlp/LpGradingSupport.h"
#include "platform/Progress.h"

namespace gridlp {

using support::At;
using support::Put;

bool FitSectionPlane(CBrantlowDoc& doc, int section, const std::vector<int>& records,
                     const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& h)
{
    CField& f = *fields::GetField(doc);
    CPointDatabase& db = doc.m_points;
    // All points count equally in the fit.
    const std::vector<double> w(x.size(), 1.0);
    const double bearing = At(f.m_bearing, section, 90.0);
    const double along =
        At<std::uint16_t>(f.m_useMinX, section, 0) ? At(f.m_minX, section, 0.0) : fields::kNoLimit;
    const double across =
        At<std::uint16_t>(f.m_useMinY, section, 0) ? At(f.m_minY, section, 0.0) : fields::kNoLimit;
    double a = 0, gx = 0, x0 = 0, gy = 0, y0 = 0, correction = 0;
    // Each grade is passed as both its minimum and its maximum, which pins it to one value;
    // kNoLimit in both places leaves it free. Nothing is stored before this succeeds.
    if (!fields::FitLeastSquaresPlane(x, y, h, w, a, gx, x0, gy, y0, correction, bearing, along,
                                      along, across, across))
        return false;
    for (int r : records) {
        if (db.IsLayerLocked(r)) continue;
        db.SetDesignHeight(r,
                           static_cast<float>(a + gx * (db.GetX(r) - x0) + gy * (db.GetY(r) - y0)));
    }
    // The stored plane is height = aa + bb * (x - me) + cc * (y - mn), the same form as the design
    // heights above.
    Put(f.m_aa, section, a);
    Put(f.m_bb, section, gx);
    Put(f.m_me, section, x0);
    Put(f.m_cc, section, gy);
    Put(f.m_mn, section, y0);
    Put(f.m_hc, section, correction);
    Put(f.m_heightShift, section, 0.0);
    const double b = bearing * M_PI / 180;
    // Projects the plane's slope onto the bearing and onto the direction 90 degrees less, in
    // percent. At a bearing of 90 these are simply gx * 100 and gy * 100, so gx = 0.01 gives 1.
    Put(f.m_lsqGradeX, section, (std::sin(b) * gx + std::cos(b) * gy) * 100);
    Put(f.m_lsqGradeY, section, (std::sin(b - M_PI / 2) * gx + std::cos(b - M_PI / 2) * gy) * 100);
    return true;
}

void SwapReversedLimits(CField& f, int section)
{
    auto swap = [section](const std::vector<std::uint16_t>& useLow, std::vector<double>& low,
                          const std::vector<std::uint16_t>& useHigh, std::vector<double>& high) {
        // Both switches must be on; a limit that is off may hold any value and must not be
        // exchanged into use.
        if (!At<std::uint16_t>(useLow, section, 0) || !At<std::uint16_t>(useHigh, section, 0))
            return;
        const double lo = At(low, section, 0.0), hi = At(high, section, 0.0);
        if (lo > hi) {
            Put(low, section, hi);
            Put(high, section, lo);
        }
    };
    swap(f.m_useMinX, f.m_minX, f.m_useMaxX, f.m_maxX);
    swap(f.m_useMinY, f.m_minY, f.m_useMaxY, f.m_maxY);
}

void StoreVolumesAndFillGrid(const fields::GradingJob& job, CField& f,
                             const std::function<void(fields::CSectionGrading&, int)>& afterSection)
{
    auto status = [](const std::string& text) { platform::CurrentProgress().SetText(text); };
    fields::CSectionGrading grading(job);
    const int n = f.GetSectionCount();
    status(fields::kCalculatingVolumes);
    for (int i = 0; i < n; ++i) {
        char line[256];
        std::snprintf(line, sizeof line, fields::kCalculatingVolumesOf, i, n);
        status(line);
        grading.StoreSectionVolumes(i);
        // Runs straight after this section's volumes are stored and before the next section
        // begins. Calling an empty std::function would throw, hence the test.
        if (afterSection) afterSection(grading, i);
    }
    if (job.updateFieldPane) job.updateFieldPane(f, f.GetCurrentSection());
    status(fields::kFillingGrid);
    grading.FillGridNodes();
    status(gridlp::kFinished);
}

}  // namespace gridlp
