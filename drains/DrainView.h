// The plan view as a drain sees it: the job the drain lies in, the surfaces
// it samples, and the crossings of its section lines with the grading
// field's links and the banks' stop lines.
//
// The engine view works on a job document alone; the plan window derives
// from it to add what only a window has. The crossings belong to subsystems
// that build on drains (the grading field, the banks): each installs its
// finder here when it registers its job part, and without one no section
// line crosses anything of it.
#pragma once

#include <functional>

class CBrantlowDoc;
class FormTri;

namespace drains {

// A crossing of the segment (x1, y1)-(x2, y2) nearest its second end:
// true with the point, false (outputs untouched) when it crosses nothing.
using CrossingFinder = std::function<bool(const CBrantlowDoc& doc, double x1, double y1, double x2,
                                          double y2, double& x, double& y)>;

// The field's links (`CField::IntersectLinks`, and the variant that collects
// every crossing); installed by the grading field.
void SetFieldLinkFinders(CrossingFinder nearest, CrossingFinder collected);
// The natural and the design height at a point on a triangle model, the
// triangle found once; kNoValue outside it.
void ModelHeightsAt(FormTri& model, double x, double y, double& natural, double& design);

// The banks' stop lines: the crossing with the first bank in list order
// that the segment crosses; installed by the banks.
void SetStopLineFinder(CrossingFinder finder);

class CDrainView {
public:
    explicit CDrainView(CBrantlowDoc* doc) : m_doc(doc) {}
    virtual ~CDrainView() = default;

    CBrantlowDoc* GetDocument() const { return m_doc; }
    // The job's working length unit; 0 (metres) without a job.
    virtual int GetLengthUnit() const;
    bool IsMetric() const { return GetLengthUnit() == 0; }

    // Loads the job's first natural (design) surface with triangles into the
    // job's working model, when it is not there already; false when the job
    // has none.
    virtual bool SelectNaturalSurface();
    virtual bool SelectDesignSurface();
    // Natural or design height on the working model; kNoValue outside it or
    // without a job.
    virtual double NaturalHeightAt(double x, double y);
    virtual double DesignHeightAt(double x, double y);
    // Both at once (the sections sample both at every point): on the job's
    // working model; a view without a job answers with the two above.
    virtual void HeightsAt(double x, double y, double& natural, double& design);

    virtual bool FindFieldLinkCrossing(double x1, double y1, double x2, double y2, double& x,
                                       double& y);
    virtual bool FindFieldLinkCrossingCollected(double x1, double y1, double x2, double y2,
                                                double& x, double& y);
    virtual bool FindStopLineCrossing(double x1, double y1, double x2, double y2, double& x,
                                      double& y);

private:
    CBrantlowDoc* m_doc;
};

}  // namespace drains
