// The drains on the plan: their layer of the plan drawing, and what the
// plan's mouse tools, Delete and Esc do to them (select, pick and drag
// nodes, type a node in, insert and delete nodes, draw a new drain).
#pragma once

#include <memory>

#include "drains/DrainView.h"

class CBrantlowDoc;

namespace planview {
class CPlanToolController;
class IPlanObjects;
}  // namespace planview

namespace drains {

// The drain view of a plan window's tools: its conversions, its status
// panes, its redraws and its coordinates dialog.
class CToolDrainView : public CDrainView {
public:
    CToolDrainView(CBrantlowDoc& doc, planview::CPlanToolController& tools);
    // Takes the tools' conversion as it is now.
    void Refresh();
    void Invalidate(bool erase) override;
    void SetDragMode(int mode) override;
    void SetStatusPane(int pane, const std::string& text) override;
    void SetCurrentDrainStation(int station) override;
    bool EditCoordinates(double& x, double& y) override;
    void SurfacesChanged() override;

private:
    planview::CPlanToolController& m_tools;
};

std::unique_ptr<planview::IPlanObjects> MakeDrainPlanObjects(CBrantlowDoc& doc,
                                                             planview::CPlanToolController& tools);

// Installs the drains' plan layer painter and their plan objects (once, at
// start-up, and in tests).
void RegisterDrainPlan();

}  // namespace drains
