// The steps of a field's design that the grid-based, the triangle-based and
// the whole-job grading share: the reversed limit pairs put the right way
// round before a run, a least-squares plane fitted through a section's points
// and written as their design, and at the end the sections' volumes stored
// and the grid's nodes filled.
#pragma once

#include <functional>
#include <vector>

class CBrantlowDoc;
class CField;

namespace fields {
struct GradingJob;
class CSectionGrading;
}  // namespace fields

namespace gridlp {

// Fits the least-squares plane through the natural heights h at (x, y) along
// the section's bearing, its along and across grades fixed where its MinX
// and MinY are switched on. The plane becomes the design of every point of
// `records` not on a locked layer, and the section keeps its coefficients and
// grades. False, with the job untouched, when the plane cannot be fitted (its
// outputs would put every point at height 0).
bool FitSectionPlane(CBrantlowDoc& doc, int section, const std::vector<int>& records,
                     const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& h);

// A limit pair of the section switched on both ways with its minimum above
// its maximum is put the right way round (along and across).
void SwapReversedLimits(CField& f, int section);

// Stores every section's volumes (then runs `afterSection` on it, when
// given), tells the job's field pane, fills the nodes of the job's first grid
// and ends with the run's last progress line; each step is told on the
// progress line.
void StoreVolumesAndFillGrid(
    const fields::GradingJob& job, CField& f,
    const std::function<void(fields::CSectionGrading&, int)>& afterSection = {});

}  // namespace gridlp
