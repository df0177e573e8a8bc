// The plan view as a drain sees it: the job the drain lies in, the surfaces
// it samples, and the crossings of its section lines with the grading
// field's links and the banks' stop lines, and of a section line with the
// banks.
//
// The engine view works on a job document alone; the plan window derives
// from it to add what only a window has. The crossings belong to subsystems
// that build on drains (the grading field, the banks): each installs its
// finder here when it registers its job part, and without one no section
// line crosses anything of it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "planview/ScreenConversions.h"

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
// ModelHeightsAt at each of n points, answered alike; the corners' heights
// are read once while the points stay in one triangle.
void ModelHeightsAlong(FormTri& model, const double* x, const double* y, std::size_t n,
                       double* natural, double* design);

// The banks' stop lines: the crossing with the first bank in list order
// that the segment crosses; installed by the banks.
void SetStopLineFinder(CrossingFinder finder);

// Every crossing of the segment (x1, y1)-(x2, y2) with the banks'
// alignments, appended in the banks' order; installed by the banks.
using CrossingCollector =
    std::function<void(const CBrantlowDoc& doc, double x1, double y1, double x2, double y2,
                       std::vector<double>& xs, std::vector<double>& ys)>;
void SetBankCrossingCollector(CrossingCollector collector);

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
    // HeightsAt at each of n points (a section line's samples): on the job's
    // working model when there is one, else point by point through
    // HeightsAt. A view that answers HeightsAt from elsewhere answers this
    // the same way.
    virtual void HeightsAlong(const double* x, const double* y, std::size_t n, double* natural,
                              double* design);

    virtual bool FindFieldLinkCrossing(double x1, double y1, double x2, double y2, double& x,
                                       double& y);
    virtual bool FindFieldLinkCrossingCollected(double x1, double y1, double x2, double y2,
                                                double& x, double& y);
    virtual bool FindStopLineCrossing(double x1, double y1, double x2, double y2, double& x,
                                      double& y);
    virtual void CollectBankCrossings(double x1, double y1, double x2, double y2,
                                      std::vector<double>& xs, std::vector<double>& ys);

    // ---- what a window has: the engine view has no window, so these do
    // nothing (the plan window's view does them) ---------------------------------
    // World to client pixels and back, by the view's conversion (the
    // identity until the window sets one).
    planview::ScreenPoint WorldToScreen(double x, double y) const;
    planview::WorldPoint ScreenToWorld(int x, int y) const;
    void SetConversion(const planview::ViewConversion& conversion) { m_conversion = conversion; }
    const planview::ViewConversion& GetConversion() const { return m_conversion; }
    // Repaint, erasing the background or not.
    virtual void Invalidate(bool erase) { (void)erase; }
    // The view's drag mode: 1 while a drain node is dragged (the view then
    // repaints its cached picture and the drains only), 0 otherwise.
    virtual void SetDragMode(int mode) { (void)mode; }
    // A pane (1..8) of the main window's status bar.
    virtual void SetStatusPane(int pane, const std::string& text)
    {
        (void)pane;
        (void)text;
    }
    // The main window's current drain station, which the profile views and
    // the plan's section marker follow; every view of the job is updated.
    virtual void SetCurrentDrainStation(int station) { (void)station; }
    // "Update Coordinates" of a node; false on Cancel.
    virtual bool EditCoordinates(double& x, double& y)
    {
        (void)x;
        (void)y;
        return false;
    }
    // The surfaces formed again after a drain was merged into the job or
    // taken out of it, and the view zoomed to the extents.
    virtual void SurfacesChanged() {}

private:
    CBrantlowDoc* m_doc;
    planview::ViewConversion m_conversion;
};

}  // namespace drains
