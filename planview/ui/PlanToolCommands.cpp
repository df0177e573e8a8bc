// The plan view's small tool commands: the elevation plot's colour bands,
// the geographic options, the GPS point request and code, bench marks and
// the pivot centre, the points along common section links, and the grid
// values the grid display shows.
#include <wx/app.h>

#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GridHeightsAndVolumes.h"
#include "gridlp/HeightGrid.h"
#include "gridlp/SectionRaster.h"
#include "planview/GridMarkPoints.h"
#include "planview/CommonLinkPoints.h"
#include "planview/ElevationPlot.h"
#include "planview/MarkPoints.h"
#include "planview/ui/BrantlowView.h"
#include "planview/ui/ExtraSectionPoints.h"
#include "planview/ui/GpsCodeDialog.h"
#include "gridlp/GridToolAdapter.h"
#include "planview/ui/MarkDialogs.h"
#include "platform/Prompt.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/ui/SurfaceElevationDlg.h"

// Works out pond depths from a raster of its own, laid out from the field and filled with heights
// of the working model. The view's grids only have to exist; their heights are not read. A missing
// field or model, or a raster that cannot be laid out, ends the command without a message.
void CBrantlowView::OnHeightGridPonds()
{
    CBrantlowDoc* job = GetJob();
    if (!job) return;
    if (m_grids.GetCount() == 0) {
        platform::CurrentPrompt().Message(planview::kNoGridText);
        return;
    }
    CField* field = fields::GetField(*job);
    FormTri* model = surface::GetWorkingModel(*job);
    gridlp::SectionRaster raster;
    if (!field || !model ||
        !gridlp::LayOutSectionRaster(*field, job->m_points, 0, kPondRasterCell, raster))
        return;
    // Every node takes the current surface's height (none off its triangles).
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.columns; ++c) {
            const auto ri = static_cast<std::size_t>(r), ci = static_cast<std::size_t>(c);
            raster.natural[ri][ci] = model->HeightAt(raster.x[ri][ci], raster.y[ri][ci]);
        }
    // The pond grid is local and gone on return. What remains is what SetPondDepths does with the
    // job's points and attributes, which is why the job is then marked as modified.
    gridlp::CHeightGrid ponds;
    ponds.Init(raster.rows, raster.columns, raster.x, raster.y, raster.natural);
    ponds.CopyHeights();
    ponds.FillPonds();
    ponds.SetPondDepths(job->m_points, job->m_attributes);
    job->SetModifiedFlag(true);
}

// Handles only the first grid of the view. False means there was no job, grid or working model; no
// message is shown here, so telling the user is left to the caller.
bool CBrantlowView::SetGridHeightsAndVolumes()
{
    CBrantlowDoc* job = GetJob();
    if (!job || m_grids.GetCount() == 0) return false;
    FormTri* model = surface::GetWorkingModel(*job);
    if (!model) return false;
    gridlp::SetGridHeightsAndVolumes(gridlp::CGridToolAdapter::GridOf(m_grids.GetAt(0)), *model);
    return true;
}

// The shared last step of the commands that add marks or common link points. The tools drop their
// georeference first, so the views are not updated while the one from before the change is still
// held. m_skipErase is set before InvalidateScene so that it is already in place when the repaint
// comes.
void CBrantlowView::PointsChangedByCommand()
{
    if (m_tools) m_tools->ForgetGeoreference();
    if (CBrantlowDocument* doc = GetDocument()) doc->UpdateAllViews();
    if (kit::IFrameServices* frame = GetMainFrame()) frame->RefreshPointsPane();
    m_skipErase = true;
    InvalidateScene();
}

void CBrantlowView::OnElevationPlotColours()
{
    if (!m_interactive) return;
    // The dialog works on copies of the bands made from the profile. The profile is written only
    // after OK, limits and colours together, so the two arrays stay a matching pair.
    const planview::ElevationBands bands = planview::ElevationBandsForSetup(
        m_profile.m_elevationHeights, m_profile.m_elevationColours);
    CSurfaceElevation dialog(m_window);
    dialog.m_heightArray = bands.limits;
    dialog.m_colourArray = bands.colours;
    if (dialog.ShowModal() != wxID_OK) return;
    m_profile.m_elevationHeights = dialog.m_heightArray;
    m_profile.m_elevationColours = dialog.m_colourArray;
}

// Cancel does not mean "leave as it is" here: it also calls SetPointCode, with the single flag
// off, and so replaces a code set earlier.
void CBrantlowView::OnGpsSetCode()
{
    if (!m_interactive) return;
    planviewui::CGpsCode dialog(m_window);
    if (dialog.DoModal() == wxID_OK)
        GetGpsFix().SetPointCode(dialog.m_code, dialog.m_single);
    else
        GetGpsFix().SetPointCode("", false);
}

void CBrantlowView::OnAddMark(bool pivot)
{
    CBrantlowDoc* job = GetJob();
    if (!job || !m_interactive) return;
    planviewui::CAddBenchMark dialog(m_window);
    dialog.m_pivot = pivot;
    if (dialog.DoModal() != wxID_OK) return;
    planview::MarkRequest r;
    r.pivot = pivot;
    // With neither mark button checked the mark is a bench mark.
    r.kind = dialog.m_kind == 0 ? 0 : 1;
    // The dialog's source number is cast directly, so its values must stay in step with the
    // MarkSource enumeration.
    r.source = static_cast<planview::MarkSource>(dialog.m_source);
    r.number = dialog.m_number;
    r.easting = dialog.m_easting;
    r.northing = dialog.m_northing;
    // The dialog has two height members. Source 2 takes m_geoHeight, while sources 0 and 1 take
    // m_height.
    r.height = dialog.m_source == 2 ? dialog.m_geoHeight : dialog.m_height;
    r.latitude = dialog.m_latitude;
    r.longitude = dialog.m_longitude;
    std::string why;
    // A negative result means the mark was refused. If no reason came back, the message is made
    // from the number, as in "Point 12 is not in the job."; either way the views are not
    // refreshed.
    if (planview::ApplyMark(*job, r, &why) < 0) {
        platform::CurrentPrompt().Message(
            why.empty() ? "Point " + std::to_string(r.number) + " is not in the job." : why);
        return;
    }
    PointsChangedByCommand();
}

void CBrantlowView::OnAddCommonLinkPoints()
{
    CBrantlowDoc* job = GetJob();
    if (!job || !m_interactive) return;
    std::vector<std::vector<double>> X, Y;
    if (CField* field = fields::GetField(*job)) {
        for (int s = 0; s < field->GetSectionCount(); ++s) {
            std::vector<double> x, y;
            // A section without an outline is left out, so positions in X and Y are not section
            // numbers: if section 1 of 0 to 2 is skipped, X[1] is section 2. Both lists grow
            // together, so X[i] and Y[i] belong to the same outline.
            if (!field->GetSectionOutline(s, x, y)) continue;
            X.push_back(std::move(x));
            Y.push_back(std::move(y));
        }
    }
    const std::vector<planview::OutlineLink> links = planview::CommonLinks(X, Y);
    if (links.empty()) {
        platform::CurrentPrompt().Message(planview::kNoCommonLinksText);
        return;
    }
    // The request starts from the job's defaults, which preset the dialog. The answers go back
    // into the same request, so anything in it that the dialog does not show keeps its default.
    planview::CommonLinkPointsRequest request = planview::DefaultCommonLinkPointsRequest(*job);
    planviewui::CExtraSectionPoints dialog(m_window);
    dialog.m_nextNumber = request.nextNumber;
    dialog.m_offset = request.offset;
    dialog.m_spacing = request.spacing;
    if (dialog.DoModal() != wxID_OK) return;
    request.nextNumber = dialog.m_nextNumber;
    request.offset = dialog.m_offset;
    request.spacing = dialog.m_spacing;
    // The check runs before any point is added, and a text that is not empty is the reason for
    // refusing.
    const std::string refusal = planview::CheckCommonLinkPointsRequest(*job, request);
    if (!refusal.empty()) {
        platform::CurrentPrompt().Message(refusal);
        return;
    }
    // Views and the points pane are refreshed only when at least one point was really added.
    if (planview::AddCommonLinkPoints(*job, links, request) > 0) PointsChangedByCommand();
}

void CBrantlowView::BindToolCommands()
{
    // Commands in this table share one enabling rule, namely that a job is open. A new command of
    // that kind needs only a row here; one with a rule of its own is bound separately, like the
    // pipes below.
    const std::vector<std::pair<int, std::function<void()>>> handlers = {
        {kCmdElevationPlotSetup, [this] { OnElevationPlotColours(); }},
        {kCmdGeographicOptions,
         [this] {
             // The dialog is given the job itself, and its result is not looked at here.
             if (!m_interactive) return;
             COptions dialog(m_window, GetJob());
             dialog.DoModal();
         }},
        {kCmdGpsAddPoint, [this] { GetGpsFix().RequestNextPoint(); }},
        {kCmdGpsSetCode, [this] { OnGpsSetCode(); }},
        {kCmdAddBenchMark, [this] { OnAddMark(false); }},
        {kCmdAddPivotPoint, [this] { OnAddMark(true); }},
        {kCmdAddCommonLinkPoints, [this] { OnAddCommonLinkPoints(); }},
        {kCmdHeightGridPonds, [this] { OnHeightGridPonds(); }},
    };
    for (const auto& [id, run] : handlers) {
        // The handler captures a copy of the function, because the table is local and is gone long
        // before the first menu event.
        Bind(
            wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetJob() != nullptr); }, id);
        m_boundCommands.push_back(id);
    }
    // "Pipes": the pipes' display switch, checked while the pipes are shown
    // (disabled while the job has no pipes on the plan).
    auto pipes = [this]() -> planview::IPlanObjects* {
        if (!m_tools) PrepareTools();
        return m_tools ? m_tools->GetObjects(planview::CPlanToolController::ObjectKind::Pipes)
                       : nullptr;
    };
    Bind(
        wxEVT_MENU,
        [this, pipes](wxCommandEvent&) {
            // The pointer is tested again although the item is disabled without pipes, since the
            // enabled state is only as fresh as the last UI update.
            if (planview::IPlanObjects* p = pipes()) {
                p->SetShown(!p->IsShown());
                InvalidateScene();
            }
        },
        kCmdViewPipes);
    Bind(
        wxEVT_UPDATE_UI,
        [pipes](wxUpdateUIEvent& e) {
            planview::IPlanObjects* p = pipes();
            e.Enable(p != nullptr);
            e.Check(p && p->IsShown());
        },
        kCmdViewPipes);
    // The pipes command is not in the table, so its id has to be added to the list of bound
    // commands by hand.
    m_boundCommands.push_back(kCmdViewPipes);
}
