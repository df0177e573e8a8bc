/*
 * Lets the surface commands draw on and query the plan view through a generic wxView pointer,
 * which is cast to CBrantlowView on each call. InstallPlanViewBinding registers two hooks: the
 * binding object, and a function that lists the numbers of the points selected in the plan view.
 */
#include "planview/ui/PlanViewBinding.h"

#include <memory>
#include <vector>

#include "document/BrantlowDoc.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "surface/ui/SurfaceDialogCommands.h"
#include "surface/ui/SurfaceViewAdaptor.h"

namespace {

class BrantlowViewBinding : public surfaceui::PlanViewBinding {
public:
    bool IsPlanView(wxView* view) const override { return Plan(view) != nullptr; }
    // Plan's result is used unchecked here and in the calls below, so ask IsPlanView first: for
    // another kind of view the cast gives null.
    int GetCurrentSurface(wxView* view) const override { return Plan(view)->GetCurrentSurface(); }
    void SetCurrentSurface(wxView* view, int number) override
    {
        Plan(view)->SetCurrentSurface(number);
    }
    void DrawWorldLine(wxView* view, double x1, double y1, double x2, double y2,
                       std::uint32_t colour) override
    {
        Plan(view)->DrawWorldLine(x1, y1, x2, y2, colour);
    }
    void DrawSegment(wxView* view, double x1, double y1, double x2, double y2) override
    {
        Plan(view)->DrawSegment(x1, y1, x2, y2);
    }
    void Redraw(wxView* view) override { Plan(view)->InvalidateScene(); }
    void ZoomExtents(wxView* view) override { Plan(view)->OnZoomExtents(); }

private:
    static CBrantlowView* Plan(wxView* view) { return dynamic_cast<CBrantlowView*>(view); }
};

}  // namespace

void planviewui::InstallPlanViewBinding()
{
    surfaceui::SetPlanViewBinding(std::make_shared<BrantlowViewBinding>());
    // The surface sheet's "Selected Points": the numbers of the points the
    // plan view's polygon selected, as they are when the sheet opens.
    surfaceui::SetSelectedPointsProvider(
        [](CBrantlowDoc& doc, wxView* view) -> std::vector<std::int32_t>* {
            // Static, so the returned pointer outlives the call; the next call clears and refills
            // the same list.
            static std::vector<std::int32_t> numbers;
            numbers.clear();
            auto* plan = dynamic_cast<CBrantlowView*>(view);
            const planview::CPlanToolController* tools = plan ? plan->GetTools() : nullptr;
            if (!tools) return nullptr;
            const std::int32_t count = doc.m_points.GetHeader() ? doc.m_points.GetCount() : 0;
            // Indexes outside the point table and points numbered 0 or less are left out. The
            // result may be empty, whereas null means no plan view or no tools.
            for (std::int32_t i : tools->m_selectedPointIndexes)
                if (i >= 0 && i < count && doc.m_points.GetPointNumber(i) > 0)
                    numbers.push_back(doc.m_points.GetPointNumber(i));
            return &numbers;
        });
}
