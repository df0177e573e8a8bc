// The plan view's drainage lines, catchments and rainfall run.
#include <wx/utils.h>

#include <string>

#include "document/BrantlowDoc.h"
#include "hydrology/HydrologyRaster.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ShellIds.h"
#include "planview/DrawingPass.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

constexpr const char* kOnlyNaturalOrDesign =
    "Drainage lines only calculated for Natural or Design surface's. Please change the current "
    "surface and try again.";
constexpr const char* kNaturalFirst =
    "Please change to natural surface triangle and calculqate drainage lines first";
constexpr const char* kCatchmentsFailed = "Internal error - can't create catchments";
// The catchments' raster and the rainfall command's: cells along the longer side.
constexpr int kCatchmentCells = 100;
constexpr int kRainfallCommandCells = 100;
// Blue, red in the low byte.
constexpr std::uint32_t kRainfallCommandColour = 0xFF0000;

// The main frame's Rainfall pane, found by its window id among the frame's windows.
kit::IRainfallPane* RainfallPaneOf(kit::IFrameServices* frame)
{
    // Null when there is no frame, no window with that id, or a window of another type, since the
    // dynamic_cast then gives null. Callers test the result and go on without a pane.
    wxWindow* window = frame ? frame->GetFrameWindow() : nullptr;
    return window ? dynamic_cast<kit::IRainfallPane*>(
                        wxWindow::FindWindowById(kit::kRainfallPane, window))
                  : nullptr;
}

// Traced lines and grid links come from the two calculation methods, and either kind counts as a
// result for the surface asked about.
bool HasResults(const hydrology::CDrainageLines& m, bool design)
{
    return design ? (!m.designTraceX.empty() || !m.designLinks.empty())
                  : (!m.naturalTraceX.empty() || !m.naturalLinks.empty());
}

}  // namespace

void CBrantlowView::BindHydrologyCommands()
{
    // An empty checked function means a command without a check mark, and an empty enabled
    // function means that a job is all the command needs. The functions are copied into the
    // handlers, so they outlast this call.
    auto bind = [this](int id, std::function<void()> run, std::function<bool()> checked,
                       std::function<bool()> enabled) {
        Bind(
            wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, checked, enabled](wxUpdateUIEvent& e) {
                e.Enable(GetJob() != nullptr && (!enabled || enabled()));
                if (checked) e.Check(checked());
            },
            id);
        m_boundCommands.push_back(id);
    };
    bind(
        kCmdShowDrainageLines, [this] { OnShowDrainageLines(); },
        [this] { return m_showTributaries; }, {});
    // Greyed until a setup runner has been installed, since the calculation cannot ask for its
    // values without one.
    bind(
        kCmdCalculateDrainageLines, [this] { OnCalculateDrainageLines(); }, {},
        [] { return static_cast<bool>(kit::GetTributarySetupRunner()); });
    bind(
        kCmdCatchments, [this] { OnCatchments(); }, [this] { return m_showCatchments; }, {});
    bind(kCmdRainfall,
         [this] { StartRainfallSimulation(kRainfallCommandCells, kRainfallCommandColour); }, {},
         {});

    // Both timers belong to this window and are told apart by id. They are started as one-shots,
    // and each tick decides what is due next, so passes and repaints take turns.
    m_rainfallPassTimer = std::make_unique<wxTimer>(this, kTimerRainfallPass);
    m_rainfallRepaintTimer = std::make_unique<wxTimer>(this, kTimerRainfallRepaint);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnRainfallPassTick(); }, kTimerRainfallPass);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnRainfallRepaintTick(); }, kTimerRainfallRepaint);
}

// Asks for the setup values and calculates the lines for the current surface. True only when the
// calculation ran through; a wrong surface, a cancelled setup, a missing model or a refused grid
// gives false.
bool CBrantlowView::OnCalculateDrainageLines()
{
    CBrantlowDoc* job = GetJob();
    if (!job) return false;
    const int kind = planview::CurrentModelKind(*job);
    if (kind != 0 && kind != 1) {
        platform::CurrentPrompt().Message(kOnlyNaturalOrDesign);
        return false;
    }
    // Kind 0 is the natural surface and kind 1 the design surface. The line store is switched to
    // the same surface before anything is calculated, so the results land where HasResults looks
    // for them.
    m_drainageOnNatural = kind == 0;
    m_drainageOnDesign = kind == 1;
    m_drainageLines.UseSurface(kind == 1);
    const kit::TributarySetupRunner& runner = kit::GetTributarySetupRunner();
    kit::TributarySetupValues values;
    if (!runner || !runner(m_window, values)) return false;
    FormTri* model = surface::GetWorkingModel(*job);
    if (!model) return false;
    wxBusyCursor wait;
    if (values.method == 1) {
        const planview::PointExtents e = GetExtents();
        // Extents with the minimum above the maximum mean that there are none, and the box is then
        // taken from the triangles themselves.
        hydrology::ModelExtents box{e.minX, e.minY, e.maxX, e.maxY, e.minX <= e.maxX};
        if (!box.valid) box = hydrology::TriangleExtents(*model);
        m_drainageLines.TraceRandomLines(*model, box, values.lineCount,
                                         hydrology::StartPointRandom());
    } else {
        // The grid method can refuse, and its own text is shown. The ponding choice is taken over
        // only after it has succeeded.
        std::string refusal;
        if (!m_drainageLines.CalculateGrid(*job, values.gridCount, values.threshold, refusal)) {
            platform::CurrentPrompt().Message(refusal);
            return false;
        }
        m_drainageLines.showPonding = values.showPonding;
    }
    m_skipErase = true;
    InvalidateScene();
    return true;
}

// Switches the lines off, or on after making sure that the current surface has something to show.
void CBrantlowView::OnShowDrainageLines()
{
    CBrantlowDoc* job = GetJob();
    if (!job) return;
    if (m_showTributaries) {
        m_showTributaries = false;
    } else {
        // Results are looked for per surface: on kind 1 with only natural results the calculation
        // is started, while kind 5 relies on the natural results and is refused without them,
        // leaving the lines off. Other kinds go straight to switching on.
        const int kind = planview::CurrentModelKind(*job);
        if ((kind == 0 && !HasResults(m_drainageLines, false)) ||
            (kind == 1 && !HasResults(m_drainageLines, true))) {
            OnCalculateDrainageLines();
        } else if (kind == 5 && !HasResults(m_drainageLines, false)) {
            platform::CurrentPrompt().Message(kNaturalFirst);
            return;
        }
        m_showTributaries = true;
    }
    m_skipErase = true;
    InvalidateScene();
}

// Builds the catchments anew at each call and then flips their display. A refusal, or sinks that
// remain after filling, returns before the flip, so the display flag keeps its value.
void CBrantlowView::OnCatchments()
{
    CBrantlowDoc* job = GetJob();
    FormTri* model = job ? surface::GetWorkingModel(*job) : nullptr;
    if (!model) return;
    // Checked on the triangles' extents before the raster is built, so a refused size costs no
    // building.
    const std::string refusal =
        hydrology::RasterRefusal(hydrology::TriangleExtents(*model), kCatchmentCells);
    if (!refusal.empty()) {
        platform::CurrentPrompt().Message(refusal);
        return;
    }
    m_catchments.BuildGrid(*model, kCatchmentCells);
    m_catchments.FillSinks();
    if (m_catchments.CountSinks() != 0) {
        platform::CurrentPrompt().Message(kCatchmentsFailed);
        return;
    }
    // The order matters: a cell in a sink has no lower neighbour to drain to, so directions are
    // set only once no sinks are left, and the labels are made from the finished directions.
    m_catchments.SetFlowDirections();
    m_catchments.LabelCatchments();
    m_showCatchments = !m_showCatchments;
    m_skipErase = true;
    InvalidateScene();
}

// ---- the rainfall run --------------------------------------------------------------------

int CBrantlowView::StartRainfallSimulation(int gridSize, std::uint32_t waterColour)
{
    // A run already going is ended and its pass waited for, because BuildGrid below replaces the
    // raster that the pass works on.
    EndRainfall();
    CBrantlowDoc* job = GetJob();
    FormTri* model = job ? surface::GetWorkingModel(*job) : nullptr;
    if (!model) return 0;
    const std::string refusal =
        hydrology::RasterRefusal(hydrology::TriangleExtents(*model), gridSize);
    if (!refusal.empty()) {
        platform::CurrentPrompt().Message(refusal);
        return 0;
    }
    m_rainfall.BuildGrid(*model, gridSize, waterColour);
    // The pane is optional. When it is there, its chart is set to the model's surface kind and
    // emptied before the first pass reports to it.
    if (kit::IRainfallPane* pane = RainfallPaneOf(GetMainFrame())) {
        pane->SetChartMode(model->GetSurfaceKind());
        pane->ClearChart();
    }
    m_rainfallRun.Start();
    m_rainfallPassTimer->StartOnce(10);
    return kTimerRainfallPass;
}

// Stops the run first and then waits for the pass in hand, so no pass is still at work when the
// water lines are cleared.
void CBrantlowView::StopRainfallSimulation()
{
    m_rainfallRun.Stop();
    // End takes the water off the plan; the pane keeps the run's results.
    m_rainfall.WaitForPass();
    m_tempLines.Clear();
    InvalidateOverlay(planview::kRedrawOnce);
}

// Ends the run together with its timers but leaves the lines already drawn. The timers are tested
// because this may be called before BindHydrologyCommands has made them.
void CBrantlowView::EndRainfall()
{
    m_rainfallRun.Stop();
    if (m_rainfallPassTimer) m_rainfallPassTimer->Stop();
    if (m_rainfallRepaintTimer) m_rainfallRepaintTimer->Stop();
    m_rainfall.WaitForPass();
}

void CBrantlowView::OnRainfallPassTick()
{
    kit::IRainfallPane* pane = RainfallPaneOf(GetMainFrame());
    hydrology::CRainfallRun::Report report;
    // Called with the figures of a finished pass. The pane is found anew at each tick, so one that
    // has gone is simply passed over.
    report.passDone = [pane](double volume, int passes, double depth) {
        if (!pane) return;
        pane->AddVolume(volume);
        pane->SetPassCount(passes);
        pane->SetCellHeight(depth);
    };
    // Without a pane the rainfall rate is 0. The answer chooses the one timer to start: another
    // pass, a repaint that will itself start the next pass, or none at the end.
    switch (m_rainfallRun.Tick(m_rainfall, pane ? pane->GetRainfallRate() : 0, report)) {
    case hydrology::CRainfallRun::Next::Pass:
        m_rainfallPassTimer->StartOnce(10);
        break;
    case hydrology::CRainfallRun::Next::Repaint:
        m_rainfallRepaintTimer->StartOnce(10);
        break;
    case hydrology::CRainfallRun::Next::End:
        break;
    }
}

void CBrantlowView::OnRainfallRepaintTick()
{
    // A run ended since the repaint was due shows no more water.
    if (!m_rainfallRun.IsRunning()) return;
    m_rainfall.Draw(m_tempLines);
    if (kit::IRainfallPane* pane = RainfallPaneOf(GetMainFrame())) pane->DrawChart();
    InvalidateOverlay(planview::kRedrawOnce);
    // Asked again after the drawing, so a run that has ended in the meantime is not set going by
    // another pass.
    if (m_rainfallRun.IsRunning()) m_rainfallPassTimer->StartOnce(10);
}
