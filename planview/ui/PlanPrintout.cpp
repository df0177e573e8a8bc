/*
 * Prints and previews the plan on a single page, either as the drawn plan or as a grading report,
 * and lets the user place the plot window and set the plot parameters. A command first sets the
 * report flags in the view's print state. PrintView or PreviewView then runs a CPlanPrintout,
 * which gets a layout and a draw function from MakePrintPage, renders them to an image and puts
 * that image on the printer's page. The print state is kept per view outside the view itself, so
 * it has to be released with the view. Scale, origin and margins belong to the job, and changing
 * them marks the job modified.
 */
#include "planview/ui/PlanPrintout.h"

#include <wx/image.h>
#include <wx/paper.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "planview/PlotControlParams.h"
#include "planview/PointLayer.h"
#include "planview/ui/BrantlowView.h"
#include "planview/ui/PlotViewDialog.h"
#include "platform/Prompt.h"
#include "gradingreports/ElevationPlots.h"
#include "gradingreports/GradingReports.h"
#include "kit/ui/CommandRegistry.h"

using planview::WorldPoint;
using planview::WorldWindow;

namespace planviewui {

namespace {

constexpr int kCmdPlotViewParameters = 32797;
constexpr int kCmdPlotWindow = 33441;
constexpr int kCmdPrint = 57607;
constexpr int kCmdQuickPrint = 57608;
constexpr int kCmdPrintPreview = 57609;
constexpr int kCmdElevationPlot = 32803;
constexpr int kCmdElevationPlotPreview = 32804;
constexpr int kCmdSectionElevationPlotPreview = 32811;
constexpr int kCmdSectionElevationPlot = 32812;
constexpr int kCmdGriddedHeightPreview = 32858;
constexpr int kCmdGriddedHeightPlot = 32859;

// Keyed by the view's address. References to a std::map's entries stay valid while others are
// added or removed, so callers may hold a state until its own view is released.
std::map<const CBrantlowView*, PlanPrintState>& States()
{
    static std::map<const CBrantlowView*, PlanPrintState> states;
    return states;
}

// Empty unless SetPlotViewDialogRunner has installed a function, and the dialog is then shown in
// the ordinary way.
std::function<int(CPlotView&)>& DialogRunner()
{
    static std::function<int(CPlotView&)> runner;
    return runner;
}

// The grid subsystem's object of a view's grid (made from the layout when
// the grid has none yet, as the grid subsystem makes it).
gridlp::CGrid& GridOf(CPlanGrid& e)
{
    // The object is made once and stored in the list's entry, so later calls return the same grid
    // and settings written to it are kept.
    if (!e.object) {
        auto g = std::make_shared<gridlp::CGrid>();
        g->m_originX = e.originX;
        g->m_originY = e.originY;
        g->m_xBearing = e.xBearing;
        g->m_yBearing = e.yBearing;
        g->m_extentX = e.extentX;
        g->m_extentY = e.extentY;
        g->m_cellX = e.cellX;
        g->m_cellY = e.cellY;
        e.object = g;
    }
    // The cast is unchecked: an entry's object must be a gridlp::CGrid and nothing else.
    return *static_cast<gridlp::CGrid*>(e.object.get());
}

// Null when the view has no grid. The pointer is into the list entry's object, so it is good only
// as long as that object is.
gridlp::CGrid* FirstGrid(CBrantlowView& view)
{
    CPlanGridList& list = view.GetGridList();
    return list.GetCount() > 0 ? &GridOf(list.GetAt(0)) : nullptr;
}

// The page image as a bitmap of the rectangle (tenths of a millimetre).
wxBitmap ToBitmap(const platform::ImageSurface& image, int x0, int y0, int w, int h)
{
    // The pixels are not cleared first because the loops write each of them. wxImage keeps its
    // rows packed, three bytes a pixel, so one pointer can run straight through.
    wxImage out(w, h, false);
    unsigned char* rgb = out.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, rgb += 3) {
            // The colour has red in the high byte: 0x123456 gives 0x12, 0x34 and 0x56 in wxImage's
            // red, green, blue order.
            const std::uint32_t c = image.PixelRgb(x0 + x, y0 + y);
            rgb[0] = static_cast<unsigned char>((c >> 16) & 0xFF);
            rgb[1] = static_cast<unsigned char>((c >> 8) & 0xFF);
            rgb[2] = static_cast<unsigned char>(c & 0xFF);
        }
    return wxBitmap(out);
}

void ShowFailure(const std::string& what, const std::string& why)
{
    platform::CurrentPrompt().Message(what + (why.empty() ? std::string() : "\n" + why));
}

}  // namespace

// Not a plain lookup: the first call for a view adds a default state.
PlanPrintState& GetPlanPrintState(const CBrantlowView* view)
{
    return States()[view];
}

// To be called when the view goes. An entry left behind would be found by a later view at the same
// address, and any later GetPlanPrintState for this view would make a new one.
void ReleasePlanPrintState(const CBrantlowView* view)
{
    States().erase(view);
}

// One set of print data shared by all the views, made at the first call with A4 when no paper is
// set. PrintView writes the user's choices back into it.
wxPrintData& PlanPrintData()
{
    static wxPrintData data = [] {
        wxPrintData d;
        if (d.GetPaperId() == wxPAPER_NONE) d.SetPaperId(wxPAPER_A4);
        return d;
    }();
    return data;
}

// Gives the paper's size in millimetres, turned for landscape. The paper database is asked first
// and the size in the print data second; if neither has one, 1000 by 1000 stands.
void PaperSizeMm(const wxPrintData& data, double& width, double& height)
{
    width = height = 1000.0;
    wxSize tenths;
    if (data.GetPaperId() != wxPAPER_NONE && wxThePrintPaperDatabase) {
        if (wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(data.GetPaperId()))
            tenths = paper->GetSize();
    }
    // The database counts in tenths of a millimetre and GetPaperSize in whole ones, so the latter
    // is multiplied by ten. A4 is 2100 by 2970 tenths, giving 210 by 297, or 297 by 210 in
    // landscape.
    if (tenths.x <= 0 || tenths.y <= 0) {
        const wxSize mm = data.GetPaperSize();
        tenths = wxSize(mm.x * 10, mm.y * 10);
    }
    if (tenths.x > 0 && tenths.y > 0) {
        width = tenths.x / 10.0;
        height = tenths.y / 10.0;
    }
    if (data.GetOrientation() == wxLANDSCAPE) std::swap(width, height);
}

// The job's plot settings in the form the page layout takes. Without a job the defaults are
// returned.
planview::PlotPageSettings PlotSettingsOf(const CBrantlowView& view)
{
    planview::PlotPageSettings s;
    if (CBrantlowDoc* job = view.GetJob()) {
        s.scale = job->m_plot.printScale;
        s.originEast = job->m_plot.originEast;
        s.originNorth = job->m_plot.originNorth;
        s.marginLeft = job->m_plot.marginLeft;
        s.marginRight = job->m_plot.marginRight;
        s.marginTop = job->m_plot.marginTop;
        s.marginBottom = job->m_plot.marginBottom;
    }
    return s;
}

// 90 stands in until the view has plot parameters.
double PlotBearingOf(const CBrantlowView& view)
{
    return view.m_plotParams ? view.m_plotParams->GetPlotBearing() : 90.0;
}

gradingreports::ColourLegend ColourLegendOf(const CBrantlowView& view)
{
    gradingreports::ColourLegend legend;
    legend.thresholds = view.m_profile.m_elevationHeights;
    legend.colours = view.m_profile.m_elevationColours;
    return legend;
}

// Chooses the part of the world to print from three sources in turn: the placed plot window, what
// the screen shows, and a window of default size about the centre of the view.
planview::PlotWindowRect PrintWindowOf(const CBrantlowView& view, double paperWidthMm,
                                       double paperHeightMm)
{
    const planview::PlotPageSettings settings = PlotSettingsOf(view);
    const PlanPrintState& state = GetPlanPrintState(&view);
    if (state.placed && state.outline.width > 0.0 && state.outline.height > 0.0)
        return planview::PlacedPlotWindow(settings, state.outline);
    // Without a placed plot window the page prints what the screen shows,
    // fitted inside the margins (as a desktop map or drawing program prints
    // its current view).
    if (const wxWindow* window = view.GetWindow()) {
        // The client size is in logical units and the view's screen coordinates in device pixels,
        // so it is multiplied by the content scale: 800 units at 1.5 reach to pixel 1200.
        const wxSize size = window->GetClientSize();
        const double s = window->GetContentScaleFactor();
        if (size.x > 0 && size.y > 0) {
            const WorldPoint a = view.ScreenToWorld(0, 0);
            const WorldPoint b = view.ScreenToWorld(static_cast<int>(std::lround(size.x * s)),
                                                    static_cast<int>(std::lround(size.y * s)));
            // Screen y runs down while north runs up, so the corners are put in order here.
            // Corners (100, 250) and (180, 200) give a window from (100, 200), 80 wide and 50
            // high.
            const planview::PlotWindowRect shown{std::min(a.x, b.x), std::min(a.y, b.y),
                                                 std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            const planview::PlotWindowRect fitted =
                planview::FitPlotWindow(paperWidthMm, paperHeightMm, settings, shown);
            // A fit without width, as when no room is left on the paper, falls through to the
            // default window.
            if (fitted.width > 0) return fitted;
        }
    }
    // An unset world window leaves the centre at 0, 0.
    const WorldWindow& w = view.GetWorldWindow();
    double cx = 0.0, cy = 0.0;
    if (!w.IsUnset()) {
        cx = (w.xmin + w.xmax) / 2.0;
        cy = (w.ymin + w.ymax) / 2.0;
    }
    return planview::DefaultPlotWindow(paperWidthMm, paperHeightMm, settings.scale, cx, cy);
}

// Gives the page's layout and a function that draws it. The function holds plain pointers to the
// job, the grid and the view's parts, so it has to be run while these exist.
PrintPage MakePrintPage(CBrantlowView& view, double paperWidthMm, double paperHeightMm)
{
    PrintPage page;
    const planview::PlotPageSettings settings = PlotSettingsOf(view);
    const PlanPrintState& state = GetPlanPrintState(&view);
    CBrantlowDoc* job = view.GetJob();
    if (state.reportGridHeights || state.printReport) {
        // The reports use the whole paper; the window only sizes the page.
        page.layout = planview::MakePlanPageLayout(paperWidthMm, paperHeightMm, {},
                                                   {0.0, 0.0, paperWidthMm, paperHeightMm});
        page.wholePage = true;
        gridlp::CGrid* grid = FirstGrid(view);
        const bool gridHeights = state.reportGridHeights;
        const bool section = state.reportSection;
        const gradingreports::ColourLegend legend = ColourLegendOf(view);
        // The flags and the legend are captured as they are now, so later commands that change the
        // view's print state do not alter this page.
        page.draw = [job, grid, gridHeights, section, legend, paperWidthMm, paperHeightMm](
                        platform::Canvas& canvas, std::string& error) {
            if (!job) {
                error = "There is no job to report.";
                return false;
            }
            const gradingreports::GradingReportJob report = gradingreports::ForJob(*job, grid);
            const double w = paperWidthMm * platform::kPointsPerMillimetre;
            const double h = paperHeightMm * platform::kPointsPerMillimetre;
            if (gridHeights)
                return gradingreports::DrawGridHeightReport(canvas, w, h, report, error);
            // The section report is of the current section: none is none,
            // not the first.
            const int current = report.field ? report.field->GetCurrentSection() : -1;
            // Without a field, current is -1 and the first test returns before the field is used.
            // With three sections, 0 to 2 are accepted.
            if (current < 0 || current >= report.field->GetSectionCount()) {
                error = gradingreports::kNoField;
                return false;
            }
            return gradingreports::DrawSectionReport(canvas, w, h, report, current, section, legend,
                                                     error);
        };
        return page;
    }
    page.layout = planview::MakePlanPageLayout(paperWidthMm, paperHeightMm, settings,
                                               PrintWindowOf(view, paperWidthMm, paperHeightMm));
    planview::PlanPageContent content;
    content.flags = view.GetDisplayFlags();
    content.currentSurface = view.GetCurrentSurface();
    content.textHeight = planview::ReadTextHeight();
    content.view = static_cast<kit::IPlanView*>(&view);
    // A pointer to the view's own flag rather than a copy, so a request to abort can reach a
    // drawing already under way.
    content.abortDraw = &view.m_abortDraw;
    if (view.m_showDesignContours) {
        // The contours are kept as parallel arrays: entry i of each array together makes one
        // segment. They are copied, so the page keeps the contours of this moment.
        const gridlp::DesignContours& d = view.m_designContours;
        for (std::size_t i = 0; i < d.Count(); ++i)
            content.designContours.push_back(
                {d.startX[i], d.startY[i], d.endX[i], d.endY[i], d.major[i] != 0});
    }
    // Copied for the lambda, since page is itself returned and must not be captured by reference.
    const planview::PlanPageLayout layout = page.layout;
    page.draw = [job, layout, content](platform::Canvas& canvas, std::string& error) {
        if (!job) {
            error = "There is no job to print.";
            return false;
        }
        return planview::DrawPlanLayers(canvas, *job, layout, content, error);
    };
    return page;
}

CPlanPrintout::CPlanPrintout(CBrantlowView& view, const wxString& title)
    : wxPrintout(title), m_view(view)
{
}

// The plan or report is one page, so the whole range is 1.
void CPlanPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

// Renders the page at the first call and keeps the image, so drawing the same printout again, as a
// preview does, only puts the bitmap out once more. On failure the reason stays in m_error for
// PrintView and PreviewView to show.
bool CPlanPrintout::OnPrintPage(int)
{
    wxDC* dc = GetDC();
    if (!dc || !dc->IsOk()) {
        m_error = "The printer's page cannot be drawn on.";
        return false;
    }
    if (!m_image) {
        int wMm = 0, hMm = 0;
        GetPageSizeMM(&wMm, &hMm);
        double paperW = 0, paperH = 0;
        PaperSizeMm(PlanPrintData(), paperW, paperH);
        // The printer's own page size wins when it reports one.
        if (wMm > 0 && hMm > 0) {
            paperW = wMm;
            paperH = hMm;
        }
        const PrintPage page = MakePrintPage(m_view, paperW, paperH);
        m_layout = page.layout;
        m_error.clear();
        m_image = planview::RenderPageImage(page.layout, page.wholePage, page.draw, m_error);
        // Cleared whether or not the rendering succeeded, so an abort of this page does not stop
        // the view's next drawing.
        m_view.m_abortDraw.store(0);
        if (!m_image) return false;
    }
    // Scales the page so that one image pixel is one logical unit, which lets the layout's pixel
    // positions be used unchanged below.
    FitThisSizeToPaper(wxSize(m_layout.width, m_layout.height));
    // A clip width of 0 or less means the whole image. Otherwise only the clip rectangle is drawn,
    // at its own place, so nothing is put in the margins.
    const bool whole = m_layout.clipWidth <= 0;
    const int x = whole ? 0 : m_layout.clipX, y = whole ? 0 : m_layout.clipY;
    const int w = whole ? m_layout.width : m_layout.clipWidth;
    const int h = whole ? m_layout.height : m_layout.clipHeight;
    dc->DrawBitmap(ToBitmap(*m_image, x, y, w, h), x, y);
    return true;
}

// Starts the placing of the plot window: its outline follows the mouse until a click sets it or
// the action is cancelled. The outline is worked out once here, from the paper, the plot settings
// and the bearing as they stand.
void StartPlotWindow(CBrantlowView& view)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return;
    double paperW = 0, paperH = 0;
    PaperSizeMm(PlanPrintData(), paperW, paperH);
    PlanPrintState& state = GetPlanPrintState(&view);
    state.outline =
        planview::ComputePlotWindow(paperW, paperH, PlotSettingsOf(view), PlotBearingOf(view));
    state.placing = true;
    // The handlers look the print state up through the view at each event instead of keeping a
    // reference to it.
    auto interceptor = std::make_shared<CBrantlowView::MouseInterceptor>();
    CBrantlowView* v = &view;
    auto release = [v] {
        // Tested first because wxWidgets does not allow a window to release a mouse it has not
        // captured.
        if (v->GetWindow() && v->GetWindow()->HasCapture()) v->GetWindow()->ReleaseMouse();
    };
    interceptor->move = [v](int x, int y) {
        const PlanPrintState& s = GetPlanPrintState(v);
        if (!s.placing) return false;
        planview::ShowPlotWindow(v->m_tempLines, v->ScreenToWorld(x, y), s.outline);
        v->InvalidateOverlay(planview::kRedrawOnce);
        return true;
    };
    interceptor->leftDown = [v, release](int x, int y) {
        PlanPrintState& s = GetPlanPrintState(v);
        if (!s.placing) return false;
        CBrantlowDoc* doc = v->GetJob();
        if (!doc) return false;
        const WorldPoint p = v->ScreenToWorld(x, y);
        // The clicked point becomes the plot origin and is stored in the job, hence the modified
        // flag. Once placed is set, PrintWindowOf uses this window instead of the screen's.
        doc->m_plot.originEast = p.x;
        doc->m_plot.originNorth = p.y;
        doc->SetModifiedFlag(true);
        s.placing = false;
        s.placed = true;
        v->m_zoomAnchor = {-1, -1};
        release();
        v->m_mouseInterceptor.reset();
        v->InvalidateScene();
        return true;
    };
    // Only the placing ends. The job's origin and the placed flag stay as they were, and the
    // outline that followed the mouse is taken off.
    interceptor->cancel = [v, release] {
        GetPlanPrintState(v).placing = false;
        release();
        v->m_tempLines.Clear();
        v->InvalidateScene();
    };
    view.m_mouseInterceptor = interceptor;
    // With the mouse captured, moves outside the window still arrive. The test keeps a second
    // start from capturing twice, which would need two releases.
    if (view.GetWindow() && !view.GetWindow()->HasCapture()) view.GetWindow()->CaptureMouse();
}

// The function gets the filled dialog and returns its answer, with wxID_OK meaning accept. An
// empty function brings back the ordinary modal dialog.
void SetPlotViewDialogRunner(std::function<int(CPlotView&)> runner)
{
    DialogRunner() = std::move(runner);
}

// Fills the dialog from the view's print state and the job, and writes back to both, and to the
// view's grids, after OK. Any other answer changes nothing.
void OnPlotViewParameters(CBrantlowView& view, wxWindow* parent)
{
    CBrantlowDoc* job = view.GetJob();
    if (!job) return;
    PlanPrintState& state = GetPlanPrintState(&view);
    CPlotView dialog(parent);
    const GridTextSettings& g = state.grid;
    dialog.m_cutDecimals = g.cutDecimals;
    dialog.m_cutFont = g.cutFont;
    dialog.m_cutHeight = g.cutHeight;
    dialog.m_cutLayer = g.cutLayer;
    dialog.m_fillDecimals = g.fillDecimals;
    dialog.m_fillFont = g.fillFont;
    dialog.m_fillHeight = g.fillHeight;
    dialog.m_fillLayer = g.fillLayer;
    dialog.m_gridFont = g.gridFont;
    dialog.m_gridValues = g.gridValues;
    dialog.m_gridHeight = g.gridHeight;
    dialog.m_gridLayer = g.gridLayer;
    dialog.m_cutColour = g.cutColour;
    dialog.m_fillColour = g.fillColour;
    dialog.m_gridColour = g.gridColour;
    dialog.m_heightDisplay = g.heightDisplay;
    dialog.m_originEast = job->m_plot.originEast;
    dialog.m_originNorth = job->m_plot.originNorth;
    const double scale = job->m_plot.printScale;
    // Converting a double outside int's range is undefined, so a scale that is not finite or not
    // below 2e9 in size is shown as 0. Fractions are cut: 500.7 becomes 500.
    dialog.m_printScale =
        std::isfinite(scale) && std::fabs(scale) < 2e9 ? static_cast<int>(scale) : 0;
    dialog.m_marginLeft = job->m_plot.marginLeft;
    dialog.m_marginRight = job->m_plot.marginRight;
    dialog.m_marginTop = job->m_plot.marginTop;
    dialog.m_marginBottom = job->m_plot.marginBottom;
    // Without points there are no extents, and the dialog keeps its own initial values.
    if (job->m_points.GetHeader() && job->m_points.GetCount() > 0) {
        dialog.m_minX = job->m_points.GetMinX();
        dialog.m_minY = job->m_points.GetMinY();
        dialog.m_maxX = job->m_points.GetMaxX();
        dialog.m_maxY = job->m_points.GetMaxY();
    }
    const int answer = DialogRunner() ? DialogRunner()(dialog) : dialog.ShowModal();
    if (answer != wxID_OK) return;
    GridTextSettings n;
    n.cutDecimals = dialog.m_cutDecimals;
    n.cutFont = dialog.m_cutFont;
    n.cutHeight = dialog.m_cutHeight;
    n.cutLayer = dialog.m_cutLayer;
    n.fillDecimals = dialog.m_fillDecimals;
    n.fillFont = dialog.m_fillFont;
    n.fillHeight = dialog.m_fillHeight;
    n.fillLayer = dialog.m_fillLayer;
    n.gridFont = dialog.m_gridFont;
    n.gridValues = dialog.m_gridValues;
    n.gridHeight = dialog.m_gridHeight;
    n.gridLayer = dialog.m_gridLayer;
    n.cutColour = dialog.m_cutColour;
    n.fillColour = dialog.m_fillColour;
    n.gridColour = dialog.m_gridColour;
    n.heightDisplay = dialog.m_heightDisplay;
    // Compared before the new settings replace the old ones on the next line; afterwards the two
    // would be equal.
    const bool heightDisplayChanged = n.heightDisplay != state.grid.heightDisplay;
    state.grid = n;
    job->m_plot.originEast = dialog.m_originEast;
    job->m_plot.originNorth = dialog.m_originNorth;
    job->m_plot.printScale = dialog.m_printScale;
    job->m_plot.marginLeft = dialog.m_marginLeft;
    job->m_plot.marginRight = dialog.m_marginRight;
    job->m_plot.marginTop = dialog.m_marginTop;
    job->m_plot.marginBottom = dialog.m_marginBottom;
    job->SetModifiedFlag(true);
    // The grids draw with the view's settings.
    CPlanGridList& grids = view.GetGridList();
    for (int i = 0; i < grids.GetCount(); ++i) {
        // A grid without an object gets one here, so that the settings have somewhere to be kept.
        gridlp::CGrid& grid = GridOf(grids.GetAt(i));
        grid.m_valueDisplay = n.gridValues;
        grid.m_cutFont = n.cutFont;
        grid.m_cutTextHeight = n.cutHeight;
        grid.m_cutColour = n.cutColour;
        grid.m_fillFont = n.fillFont;
        grid.m_fillTextHeight = n.fillHeight;
        grid.m_fillColour = n.fillColour;
        if (heightDisplayChanged) {
            grid.m_heightMode = n.heightDisplay;
            // The node values belong to the old positions.
            grid.ResetNodeValues();
        }
    }
    // The nodes move between the cell centres and the grid lines: the grid's
    // heights and volumes are computed again at the new positions.
    if (heightDisplayChanged) view.SetGridHeightsAndVolumes();
    view.InvalidateScene();
}

// Prints the page, with the printer dialog first when prompt is true. True only when the printing
// succeeded.
bool PrintView(CBrantlowView& view, wxWindow* parent, bool prompt)
{
    // Works on a copy of the shared print data. The copy is written back only after a successful
    // print, so a cancelled dialog does not change the paper or printer for the next time.
    wxPrintDialogData data(PlanPrintData());
    wxPrinter printer(&data);
    CPlanPrintout printout(view);
    const bool printed = printer.Print(parent, &printout, prompt);
    if (printed) {
        PlanPrintData() = printer.GetPrintDialogData().GetPrintData();
        return true;
    }
    // A user's cancel passes without a message, unless the printout has recorded an error of its
    // own.
    if (wxPrinter::GetLastError() == wxPRINTER_CANCELLED && printout.GetError().empty())
        return false;
    ShowFailure("The page could not be printed.", printout.GetError());
    return false;
}

bool PreviewView(CBrantlowView& view, wxWindow* parent)
{
    wxPrintDialogData data(PlanPrintData());
    // One printout draws the preview and the other prints from the preview's frame. The preview
    // owns both, so deleting it on failure deletes them too.
    auto* preview = new wxPrintPreview(new CPlanPrintout(view), new CPlanPrintout(view), &data);
    if (!preview->IsOk()) {
        delete preview;
        ShowFailure("The print preview cannot be shown.", "");
        return false;
    }
    auto* frame =
        new wxPreviewFrame(preview, parent, "Print Preview", wxDefaultPosition, wxSize(900, 1000));
    // Initialize builds the frame's canvas and controls and has to come before Show. From here the
    // frame owns the preview and deletes it when it closes.
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show();
    // This is the printout used for the screen. It is asked for its error after the frame is up,
    // and a page that could not be drawn closes the frame again.
    auto* printout = dynamic_cast<CPlanPrintout*>(preview->GetPrintout());
    if (printout && !printout->GetError().empty()) {
        ShowFailure("The page could not be drawn.", printout->GetError());
        frame->Close(true);
        return false;
    }
    return true;
}

void RegisterPlanPrintCommands()
{
    // The common condition: a brantlow view with a job. The other tests call it first, so they can
    // use the view and the job without checking again.
    auto hasView = [](const kit::Context& c, int) {
        CBrantlowView* view = BrantlowViewOf(c);
        return view && view->GetJob();
    };
    kit::Register(
        kCmdPlotViewParameters,
        [](const kit::Context& c, int) {
            if (CBrantlowView* view = BrantlowViewOf(c)) OnPlotViewParameters(*view, c.frame);
        },
        hasView);
    kit::Register(
        kCmdPlotWindow,
        [](const kit::Context& c, int) {
            if (CBrantlowView* view = BrantlowViewOf(c)) StartPlotWindow(*view);
        },
        hasView);
    // Each command sets the flags that choose its page, because they stay in the view's state from
    // one command to the next. Without the reset in the plain print cases, a print after an
    // elevation plot would give the report again.
    auto print = [](const kit::Context& c, int id) {
        CBrantlowView* view = BrantlowViewOf(c);
        if (!view) return;
        PlanPrintState& s = GetPlanPrintState(view);
        switch (id) {
        case kCmdPrint:
        case kCmdQuickPrint:
        case kCmdPrintPreview:
            s.printReport = false;
            s.reportGridHeights = false;
            break;
        case kCmdElevationPlot:
        case kCmdElevationPlotPreview:
            s.printReport = true;
            s.reportSection = false;
            s.reportGridHeights = false;
            break;
        case kCmdSectionElevationPlot:
        case kCmdSectionElevationPlotPreview:
            s.printReport = true;
            s.reportSection = true;
            s.reportGridHeights = false;
            break;
        case kCmdGriddedHeightPlot:
        case kCmdGriddedHeightPreview:
            s.printReport = true;
            s.reportSection = false;
            s.reportGridHeights = true;
            break;
        default:
            break;
        }
        const bool preview = id == kCmdPrintPreview || id == kCmdElevationPlotPreview ||
                             id == kCmdSectionElevationPlotPreview ||
                             id == kCmdGriddedHeightPreview;
        if (preview) {
            // Set only while the section preview is being put up. The Print command's test below
            // reads it and keeps Print disabled for that time.
            if (id == kCmdSectionElevationPlotPreview) s.previewBusy = true;
            PreviewView(*view, c.frame);
            GetPlanPrintState(view).previewBusy = false;
        } else {
            // Quick print differs from Print only in leaving out the printer dialog.
            PrintView(*view, c.frame, id != kCmdQuickPrint);
        }
    };
    kit::Register(kCmdPrint, print, [hasView](const kit::Context& c, int id) {
        return hasView(c, id) && !GetPlanPrintState(BrantlowViewOf(c)).previewBusy;
    });
    for (int id : {kCmdQuickPrint, kCmdPrintPreview}) kit::Register(id, print, hasView);
    // The reports need a field, and the grid height report draws the first grid, so these commands
    // also ask for a field and at least one grid. MakePrintPage then has a grid to pass on.
    auto hasField = [hasView](const kit::Context& c, int id) {
        return hasView(c, id) && fields::GetField(*BrantlowViewOf(c)->GetJob()) &&
               BrantlowViewOf(c)->GetGridList().GetCount() > 0;
    };
    for (int id :
         {kCmdElevationPlot, kCmdElevationPlotPreview, kCmdSectionElevationPlot,
          kCmdSectionElevationPlotPreview, kCmdGriddedHeightPlot, kCmdGriddedHeightPreview})
        kit::Register(id, print, hasField);
}

}  // namespace planviewui
