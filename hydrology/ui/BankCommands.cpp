/*
 * Registers the bank commands and runs them against the document and plan view of the command's
 * context. The insert commands only set a flag on the plan's tool controller, and the drawing then
 * happens on the plan. The contour bank command may run several times for one bank: a pick closes
 * the dialog, its values wait in a static, and the next run takes the picked place or bearing from
 * the controller and opens the dialog again.
 */
#include "hydrology/ui/BankCommands.h"

#include <wx/dialog.h>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "drains/DrainJobPart.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/ui/BankDialogs.h"
#include "hydrology/ui/OutletParameters.h"
#include "planview/PlanTools.h"
#include "kit/ui/PlanView.h"
#include "kit/ui/CommandRegistry.h"

using kit::PlanViewOf;

namespace {

// The Contour Bank dialog's values between its uses in this session.
struct ContourBankSettings {
    double grade = 0;
    double minDistance = 10;
    std::string name = "ContourBank";
    double total = 0;
    double east = 0, north = 0;
    double direction = 90;
    double smoothing = 50;
    CContourBank::Pick picking = CContourBank::Pick::None;
};

ContourBankSettings& Settings()
{
    // One copy serves every document and lives until the program ends.
    static ContourBankSettings settings;
    return settings;
}

planview::CPlanToolController* ToolsOf(const kit::Context& context)
{
    kit::IPlanView* view = PlanViewOf(context);
    if (!view) return nullptr;
    // The tools are prepared before they are fetched; callers must allow for null when the context
    // has no plan view.
    view->PrepareTools();
    return view->GetTools();
}

bool HasBanks(const kit::Context& context, int)
{
    return context.document && hydrology::GetBanks(context.document->GetJob()) &&
           PlanViewOf(context);
}

void ArmInsert(const kit::Context& context, bool stopLine)
{
    planview::CPlanToolController* tools = ToolsOf(context);
    if (!tools) return;
    (stopLine ? tools->m_toolInsertStopBank : tools->m_toolInsertBank) = true;
    tools->ResetToolPoints();
}

void OnBankProperties(const kit::Context& context)
{
    if (!context.document) return;
    CBankAlignmentProperties dialog(context.document->GetJob(), context.frame);
    const int result = hydrologyui::RunDialog(dialog);
    // On a cancel without new drains the dialog has set the job's modified flag itself if it
    // stored anything.
    if (result == wxID_OK || dialog.m_drainsMade > 0) context.document->Modify(true);
    context.document->UpdateAllViews();
}

void OnInsertContourBank(const kit::Context& context)
{
    if (!context.document) return;
    ContourBankSettings& s = Settings();
    // Back from a pick on the plan.
    if (planview::CPlanToolController* tools = ToolsOf(context)) {
        using Tools = planview::CPlanToolController;
        // The seed counts as picked only below kNone, so an abandoned pick leaves the old start.
        // Setting it back to kNone keeps a later run from taking the same click twice.
        if (s.picking == CContourBank::Pick::Start && tools->m_contourBankSeed[0] < Tools::kNone) {
            s.east = tools->m_contourBankSeed[0];
            s.north = tools->m_contourBankSeed[1];
            tools->m_contourBankSeed[0] = tools->m_contourBankSeed[1] = Tools::kNone;
        } else if (s.picking == CContourBank::Pick::Direction) {
            s.direction = tools->m_contourBankBearing;
            tools->m_toolLengthGrade = tools->m_showLengthGrade = false;
            tools->ResetToolPoints();
        }
        tools->m_contourBankPending = false;
    }
    s.picking = CContourBank::Pick::None;

    CContourBank dialog(context.document->GetJob(), context.frame);
    dialog.m_grade = s.grade;
    dialog.m_minDistance = s.minDistance;
    dialog.m_name = s.name;
    dialog.m_total = s.total;
    dialog.m_east = s.east;
    dialog.m_north = s.north;
    dialog.m_direction = s.direction;
    dialog.m_smoothing = s.smoothing;
    // The constructor leaves the boxes empty, so the members must be set first and then shown.
    dialog.TransferDataToWindow();
    const int result = hydrologyui::RunDialog(dialog);
    auto keep = [&] {
        s.grade = dialog.m_grade;
        s.minDistance = dialog.m_minDistance;
        s.name = dialog.m_name;
        s.total = dialog.m_total;
        s.east = dialog.m_east;
        s.north = dialog.m_north;
        s.direction = dialog.m_direction;
        s.smoothing = dialog.m_smoothing;
    };
    // Tested before the result, because the Pick buttons close the dialog with wxID_CANCEL and
    // would otherwise pass for a cancel.
    if (dialog.m_pick != CContourBank::Pick::None) {
        planview::CPlanToolController* tools = ToolsOf(context);
        if (!tools) return;
        keep();
        // Tells the next run which answer to fetch from the controller.
        s.picking = dialog.m_pick;
        tools->m_contourBankPending = true;
        if (dialog.m_pick == CContourBank::Pick::Start) {
            tools->m_pickPositionPending = true;
        } else {
            tools->OnMeasureLengthGrade();
        }
        return;
    }
    // A plain cancel skips keep(), so the next opening shows the values from before.
    if (result != wxID_OK) return;
    keep();
    if (dialog.m_made >= 0) context.document->Modify(true);
    context.document->UpdateAllViews();
}

}  // namespace

void hydrologyui::RegisterBankCommands()
{
    kit::Register(
        kCommandInsertBankAlignment, [](const kit::Context& c, int) { ArmInsert(c, false); },
        HasBanks);
    kit::Register(
        kCommandInsertBankStop, [](const kit::Context& c, int) { ArmInsert(c, true); }, HasBanks);
    kit::Register(
        kCommandBankProperties, [](const kit::Context& c, int) { OnBankProperties(c); },
        [](const kit::Context& c, int) {
            // Calculating turns banks into drains, so both job parts must exist; no plan view is
            // needed.
            return c.document && hydrology::GetBanks(c.document->GetJob()) &&
                   drains::GetDrains(c.document->GetJob());
        });
    kit::Register(
        kCommandInsertContourBank, [](const kit::Context& c, int) { OnInsertContourBank(c); },
        [](const kit::Context& c, int) {
            return c.document && drains::GetDrains(c.document->GetJob());
        });
}
