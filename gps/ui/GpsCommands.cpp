#include "gps/ui/GpsCommands.h"

#include <wx/docview.h>

#include "document/ui/BrantlowDocument.h"
#include "gps/FixHandler.h"
#include "gps/GpsSettings.h"
#include "gps/ui/GpsGuidanceDialogs.h"
#include "gps/ui/GpsOptionsDlg.h"
#include "gps/ui/GpsUtilities.h"
#include "gps/ui/JohnDeereElev.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/PlanView.h"
#include "platform/Settings.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"

namespace gpsui {

namespace {

// The Tillvane pickup's height-details flag: kept, acted on by nothing.
bool g_heightDetails = false;

bool HasPlanView(const kit::Context& c, int)
{
    return kit::PlanViewOf(c) != nullptr;
}

// Command 133 with the Tillvane pickup off: the GPS Options of the view.
void RunGpsOptions(const kit::Context& c, kit::IPlanView& view)
{
    gps::CGpsFixHandler& fix = view.GetGpsFix();
    platform::Settings& settings = platform::CurrentSettings();
    CGpsOptions dialog(c.frame);
    dialog.m_antennaHeight = gps::ReadAntennaHeight(settings);
    dialog.m_rules = fix.Rules();
    dialog.m_guidance = gps::CurrentGuidanceSettings();
    if (dialog.DoModal() != wxID_OK) return;
    fix.SetRules(dialog.m_rules);
    gps::CurrentGuidanceSettings() = dialog.m_guidance;
    gps::WriteGpsOptions(settings, dialog.m_antennaHeight, dialog.m_rules, dialog.m_guidance);
    if (c.frame) {
        c.frame->Refresh();
        c.frame->Update();
    }
}

void RunTillvaneOptions(const kit::Context& c, kit::IPlanView& view)
{
    gps::CGpsFixHandler& fix = view.GetGpsFix();
    CTillvaneOptions dialog(c.frame);
    dialog.m_rules = fix.Rules();
    if (dialog.DoModal() != wxID_OK) return;
    // For this view's life only; nothing is stored.
    gps::RecordingRules rules = fix.Rules();
    rules.byTime = dialog.m_rules.byTime;
    rules.interval = dialog.m_rules.interval;
    rules.byDistance = dialog.m_rules.byDistance;
    rules.minDistance = dialog.m_rules.minDistance;
    rules.zoomPan = dialog.m_rules.zoomPan;
    fix.SetRules(rules);
}

void SetPickup(int on)
{
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->SetTillvanePickup(on);
}

// A view command: the plan view of the context runs it.
void RegisterViewCommand(int id, void (*run)(const kit::Context&, kit::IPlanView&))
{
    kit::Register(
        id,
        [run](const kit::Context& c, int) {
            if (kit::IPlanView* view = kit::PlanViewOf(c)) run(c, *view);
        },
        HasPlanView, kit::Needs::Job);
}

}  // namespace

void RegisterGpsCommands()
{
    // Only plan views take the receiver's fixes, so only they have a readout.
    kit::Register(
        kHeightDepthCommand,
        [](const kit::Context& c, int) { ToggleHeightDepth(c.frame, c.document, c.view); },
        [](const kit::Context& c, int) {
            return dynamic_cast<kit::IGpsInputView*>(c.view) != nullptr;
        },
        kit::Needs::Job);
    InstallGpsUtilities();

    // 133 "Options": the Tillvane Options while the Tillvane pickup runs.
    RegisterViewCommand(133, [](const kit::Context& c, kit::IPlanView& view) {
        kit::IFrameServices* frame = kit::GetFrameServices();
        if (frame && frame->IsTillvanePickup())
            RunTillvaneOptions(c, view);
        else
            RunGpsOptions(c, view);
    });
    RegisterViewCommand(32820, RunTillvaneOptions);
    RegisterViewCommand(kCutFillCommand, [](const kit::Context& c, kit::IPlanView& view) {
        ToggleCutFillReadout(c.frame, view.GetDocument(), view.GetView());
    });
    RegisterViewCommand(kStakeOutLineCommand, [](const kit::Context& c, kit::IPlanView& view) {
        ToggleStakeOutLine(c.frame, view.GetDocument(), view.GetView());
    });
    // 136 "StakeOut": the GPS pane's stake-out to a point.
    RegisterViewCommand(136, [](const kit::Context&, kit::IPlanView&) {
        if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->ShowStakeOutPane();
    });
    // 33171 "Pickup": the start half of GPS Start/Stop; a link that runs
    // already is left as it is.
    RegisterViewCommand(33171, [](const kit::Context&, kit::IPlanView&) {
        kit::IFrameServices* frame = kit::GetFrameServices();
        if (frame && !frame->IsGpsRunning()) frame->StartGps();
    });
    // 33188 "Reset Local": the next fix in local mode takes new corrections.
    RegisterViewCommand(33188, [](const kit::Context&, kit::IPlanView& view) {
        view.GetGpsFix().RequestLocalReset();
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            frame->GetStatusBar().SetMessageText("The next fix takes new local corrections.");
    });
    RegisterViewCommand(32817, [](const kit::Context&, kit::IPlanView&) { SetPickup(1); });
    RegisterViewCommand(32818, [](const kit::Context&, kit::IPlanView&) { SetPickup(0); });
    RegisterViewCommand(32819, [](const kit::Context&, kit::IPlanView&) {
        g_heightDetails = true;
        SetPickup(1);
    });
    RegisterViewCommand(32821, [](const kit::Context&, kit::IPlanView&) {
        g_heightDetails = false;
        SetPickup(0);
    });
}

bool IsTillvaneHeightDetails()
{
    return g_heightDetails;
}

}  // namespace gpsui
