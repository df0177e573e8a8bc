// Printing of the plan view: the print, quick print and print preview
// commands, the elevation and gridded height plots, the plot window and the
// plot / view parameters.
//
// A printed page is drawn once into a page image of one pixel per 0.1 mm of
// paper (planview/PlanPrinting.h) and put on the printer's or the preview's
// page; a page that cannot be drawn ends the print with its reason, and the
// print is then not reported as done.
#pragma once

#include <wx/cmndata.h>
#include <wx/print.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "planview/PlanPrinting.h"
#include "planview/PlotWindow.h"
#include "gradingreports/ElevationPlots.h"

class CBrantlowView;

namespace planviewui {

// The grid text settings of a view (how the grading grid's cut, fill and
// grid values are labelled), edited by the plot / view parameters. They are
// the view's own: every view starts from these and nothing keeps them.
struct GridTextSettings {
    int cutDecimals = 2, fillDecimals = 2;
    std::string cutFont = "arial", fillFont = "arial", gridFont = "arial";
    double cutHeight = 5.0, fillHeight = 5.0, gridHeight = 5.0;
    std::string cutLayer = "cutlayer", fillLayer = "filllayer", gridLayer = "gridlayer";
    // 0x00BBGGRR: cut red, fill blue, grid black.
    std::uint32_t cutColour = 0x0000FF, fillColour = 0xFF0000, gridColour = 0x000000;
    int gridValues = 0;     // 0 "Full", 1 "Net"
    int heightDisplay = 0;  // 0 "Grid Center", 1 "Grid Edges"
};

// What a plan view keeps for printing.
struct PlanPrintState {
    // The report the next print or preview draws instead of the plan.
    bool printReport = false;        // the elevation (section) report
    bool reportSection = false;      // only the cells of the section
    bool reportGridHeights = false;  // the gridded height report
    bool previewBusy = false;        // Print is disabled meanwhile
    // The plot window: being placed, and placed since the view was made.
    bool placing = false;
    bool placed = false;
    planview::PlotWindowOutline outline;
    GridTextSettings grid;
};

PlanPrintState& GetPlanPrintState(const CBrantlowView* view);
void ReleasePlanPrintState(const CBrantlowView* view);

// The program's printer settings (paper, orientation, printer).
wxPrintData& PlanPrintData();
// The paper of the printer settings in millimetres, turned for landscape;
// 1000 x 1000 when the settings name no paper.
void PaperSizeMm(const wxPrintData& data, double& width, double& height);

// The job's print settings as the page needs them.
planview::PlotPageSettings PlotSettingsOf(const CBrantlowView& view);
// The direction of the page's width on the plan (the view's plot bearing,
// degrees; 90 before the view's first update).
double PlotBearingOf(const CBrantlowView& view);
// The colour bands of the view's elevation plots, which colour the section
// report's cells and its legend.
gradingreports::ColourLegend ColourLegendOf(const CBrantlowView& view);
// The window a page of the view prints: the placed plot window, or the page
// at the print scale centred on the view.
planview::PlotWindowRect PrintWindowOf(const CBrantlowView& view, double paperWidthMm,
                                       double paperHeightMm);

// The page of the view on the paper: the plan or the report its print
// state asks for.
struct PrintPage {
    planview::PlanPageLayout layout;
    bool wholePage = false;  // reports use the whole paper
    planview::PageDrawer draw;
};
PrintPage MakePrintPage(CBrantlowView& view, double paperWidthMm, double paperHeightMm);

// One page of the view.
class CPlanPrintout : public wxPrintout {
public:
    CPlanPrintout(CBrantlowView& view, const wxString& title = "brantlow");
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    // Why the last page could not be printed (empty when it was).
    const std::string& GetError() const { return m_error; }
    // The page image drawn (null before the first page, or after a failure).
    const platform::ImageSurface* GetPageImage() const { return m_image.get(); }
    const planview::PlanPageLayout& GetLayout() const { return m_layout; }

private:
    CBrantlowView& m_view;
    std::unique_ptr<platform::ImageSurface> m_image;
    planview::PlanPageLayout m_layout;
    std::string m_error;
};

// Command 33441: the outline follows the mouse until a left click places it.
void StartPlotWindow(CBrantlowView& view);
// Command 32797 with the dialog's answers (the command runs the dialog).
// The dialog runner of tests: answers wxID_OK or wxID_CANCEL after changing
// the dialog as it likes (null: the dialog is shown modally).
class CPlotView;
void SetPlotViewDialogRunner(std::function<int(CPlotView&)> runner);
void OnPlotViewParameters(CBrantlowView& view, wxWindow* parent);

// Runs a print (prompt: the print dialog first) or a preview of the view's
// page; the report flags are set by the caller. False after a message when
// the page could not be printed.
bool PrintView(CBrantlowView& view, wxWindow* parent, bool prompt);
bool PreviewView(CBrantlowView& view, wxWindow* parent);

// Registers the printing and plot commands.
void RegisterPlanPrintCommands();

}  // namespace planviewui
