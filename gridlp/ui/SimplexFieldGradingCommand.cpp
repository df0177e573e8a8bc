#include "gridlp/ui/SimplexFieldGradingCommand.h"

#include <wx/utils.h>

#include "document/ui/BrantlowDocument.h"
#include "fields/ui/GradingDialogs.h"
#include "gridlp/ui/GridCommands.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/kit/CommandRegistry.h"
#include "shell/ui/kit/FrameInterfaces.h"
#include "shell/ui/kit/FrameServices.h"
#include "shell/ui/kit/ShellIds.h"

using planviewui::PlanViewOf;

namespace gridlpui {

namespace {

}  // namespace

gridlp::SimplexFieldEnd OnSimplexGradeField(CBrantlowView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return gridlp::SimplexFieldEnd::Refused;
    gridlp::SimplexFieldHooks hooks;
    hooks.askGridSize = [parent](double& size) {
        fieldsui::CMovingLeastSquares dialog(parent, size);
        if (dialog.ShowModal() != wxID_OK) return false;
        size = dialog.GetGridSize();
        return true;
    };
    hooks.setCurrentSurface = [&view](int surface) { view.SetCurrentSurface(surface); };
    hooks.updateFieldPane = kit::ShowFieldInPane;
    gridlp::SimplexFieldEnd end;
    {
        wxBusyCursor busy;
        // The view's grids place their node heights at the cell centres.
        end = gridlp::GradeFieldBySimplex(*job, &view.GetGridList(), false, hooks);
    }
    if (end != gridlp::SimplexFieldEnd::Graded) return end;
    if (CBrantlowDocument* doc = view.GetDocument()) {
        doc->Modify(true);
        doc->UpdateAllViews();
    }
    view.InvalidateScene();
    UpdateGridPane(view);
    return end;
}

void RegisterSimplexFieldGradingCommand()
{
    kit::Register(
        kCmdSimplexGradeField,
        [](const kit::Context& c, int) {
            if (CBrantlowView* view = PlanViewOf(c)) OnSimplexGradeField(*view, c.frame);
        },
        [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; });
}

}  // namespace gridlpui
