/*
 * Runs the simplex grading of a field for one plan view and reports how it ended. The registered
 * handler looks up the plan view in the command's context and passes it on with the frame as
 * dialog parent; the same lookup decides whether the command is available. The grading reaches the
 * user interface through hooks.
 */
#include "gridlp/ui/SimplexFieldGradingCommand.h"

#include <wx/utils.h>

#include "gridlp/ui/GridBasedGradingCommand.h"
#include "gridlp/ui/GridCommands.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"

using kit::PlanViewOf;

namespace gridlpui {

gridlp::SimplexFieldEnd OnSimplexGradeField(kit::IPlanView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return gridlp::SimplexFieldEnd::Refused;
    gridlp::SimplexFieldHooks hooks;
    hooks.askGridSize = [parent](double& size) { return AskRasterGridSize(parent, size); };
    hooks.setCurrentSurface = [&view](int surface) { view.SetCurrentSurface(surface); };
    hooks.updateFieldPane = kit::ShowFieldInPane;
    hooks.solveRasterByLp = view.GradesRasterByLp();
    gridlp::SimplexFieldEnd end;
    {
        // The inner block ends the busy cursor before the result is shown.
        wxBusyCursor busy;
        // The view's grids place their node heights at the cell centres.
        end = gridlp::GradeFieldBySimplex(*job, &view.GetGridList(), false, hooks);
    }
    // Other endings leave the view without this refresh.
    if (end == gridlp::SimplexFieldEnd::Graded) ShowGradedJob(view);
    return end;
}

void RegisterSimplexFieldGradingCommand()
{
    kit::Register(
        kCmdSimplexGradeField,
        [](const kit::Context& c, int) {
            if (kit::IPlanView* view = PlanViewOf(c)) OnSimplexGradeField(*view, c.frame);
        },
        [](const kit::Context& c, int) { return PlanViewOf(c) != nullptr; });
}

}  // namespace gridlpui
