// Printing of the plan view under Xvfb: the plot / view parameters dialog,
// the plot window placed with the mouse, the printout drawn onto a page as
// the print preview does, and the georeferenced image command.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "export/ui/GeoreferencedImageDialog.h"
#include "planview/ui/PlanPrintout.h"
#include "planview/ui/PlotViewDialog.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/PrintoutPage.h"

using planview::ScreenPoint;
using planview::WorldPoint;
using planview::WorldWindow;
using planviewui::CPlotView;

namespace {

// Checks plan printing from the dialog's text boxes to ink on a page. The fixture registers the
// print and image commands and sets the shared print data to A4 portrait, on which the expected
// sizes of 210 x 297 rest. Where a command would open a dialog, a test installs a runner callback
// that fills the boxes and returns the button pressed, so nothing waits for a user. Commands then
// read and write the plot parameters held by the job, and the print state kept for the view. The
// later tests turn these into a world rectangle and draw it through the printout onto a bitmap
// whose pixels are examined.
class PlanPrintingUiTest : public PlanSampleViewTest {
protected:
    void AfterStartUp() override
    {
        planviewui::RegisterPlanPrintCommands();
        exportui::RegisterGeoreferencedImageCommand();
        planviewui::PlanPrintData().SetPaperId(wxPAPER_A4);
        planviewui::PlanPrintData().SetOrientation(wxPORTRAIT);
    }
    void BeforeShutDown() override
    {
        // The runners outlive a single command, and the one for the image dialog captures the
        // test's locals by reference. They are taken out here so that no later test calls into a
        // finished one.
        planviewui::SetPlotViewDialogRunner(nullptr);
        exportui::SetExportBitmapRunner(nullptr);
    }
    static wxTextCtrl* Text(wxWindow* w, int id)
    {
        // The cast gives null when the id is missing or belongs to another kind of control.
        // Callers use the result without a check, so a wrong id crashes the test instead of
        // failing an expectation.
        return dynamic_cast<wxTextCtrl*>(w->FindWindow(id));
    }
    static wxRadioButton* Radio(wxWindow* w, int id)
    {
        return dynamic_cast<wxRadioButton*>(w->FindWindow(id));
    }
};

// Gives a dialog a known set of members. None of them equals the value the round trip test blanks
// that member to, so a box that is never read back shows up as a difference.
void FillDialog(CPlotView& d)
{
    d.m_cutDecimals = 3;
    d.m_cutFont = "Verdana";
    d.m_cutHeight = 1.25;
    d.m_cutLayer = "CUTS";
    d.m_fillDecimals = 1;
    d.m_fillFont = "Courier New";
    d.m_fillHeight = 2.5;
    d.m_fillLayer = "FILLS";
    d.m_gridFont = "Arial";
    d.m_gridValues = 1;
    d.m_gridHeight = 1e15;  // no value: "null"
    d.m_gridLayer = "GRID2";
    d.m_originEast = 1234.5;
    d.m_originNorth = -678.25;
    d.m_printScale = 2500;
    d.m_heightDisplay = 1;
    d.m_marginLeft = 10.5;
    d.m_marginRight = 5;
    d.m_marginTop = 7.5;
    d.m_marginBottom = 0;
}

// Sends the members to the boxes, overwrites the members, reads the boxes back and compares with a
// second dialog filled the same way. The same dialog then serves for the paper texts and the
// refusals, so its boxes must hold valid values again after each step.
TEST_F(PlanPrintingUiTest, ThePlotParametersDialogRoundTripsEveryField)
{
    CPlotView dialog(wxGetApp().GetMainFrame());
    FillDialog(dialog);
    dialog.m_minX = 0;
    // The extent of 400 x 250 is what the full-screen scale further down is worked out from.
    dialog.m_maxX = 400;
    dialog.m_minY = 0;
    dialog.m_maxY = 250;
    ASSERT_TRUE(dialog.TransferDataToWindow());
    EXPECT_EQ(Text(&dialog, CPlotView::kGridHeight)->GetValue().Trim(), "null");
    EXPECT_EQ(Text(&dialog, CPlotView::kMarginLeft)->GetValue().Trim(), "10.5");
    // Both radio buttons are on at once, so they belong to separate groups: one choice comes from
    // m_gridValues, the other from m_heightDisplay.
    EXPECT_TRUE(Radio(&dialog, CPlotView::kGridNet)->GetValue());
    EXPECT_TRUE(Radio(&dialog, CPlotView::kGridEdges)->GetValue());
    dialog.ShowPrinterInfo();
    dialog.Show();
    uitest::Pump(std::chrono::milliseconds(300));
    uitest::SaveScreenshot("PlotViewDialog");
    // Back out of the boxes into blank members: every value returns.
    CPlotView blank(wxGetApp().GetMainFrame());
    // In spite of its name this dialog holds the expected values; the members that get blanked are
    // those of the first dialog, through the alias d.
    FillDialog(blank);
    CPlotView& d = dialog;
    d.m_cutDecimals = d.m_fillDecimals = d.m_printScale = d.m_gridValues = d.m_heightDisplay = 0;
    d.m_cutFont = d.m_cutLayer = d.m_fillFont = d.m_fillLayer = d.m_gridFont = d.m_gridLayer = "";
    d.m_cutHeight = d.m_fillHeight = d.m_gridHeight = 0;
    d.m_originEast = d.m_originNorth = 0;
    // The margins are blanked to 99 and not 0, because the expected bottom margin is 0 and a box
    // that was not read would otherwise pass.
    d.m_marginLeft = d.m_marginRight = d.m_marginTop = d.m_marginBottom = 99;
    ASSERT_TRUE(d.TransferDataFromWindow()) << d.m_lastRefusal;
    EXPECT_EQ(d.m_cutDecimals, blank.m_cutDecimals);
    EXPECT_EQ(d.m_cutFont, blank.m_cutFont);
    EXPECT_DOUBLE_EQ(d.m_cutHeight, blank.m_cutHeight);
    EXPECT_EQ(d.m_cutLayer, blank.m_cutLayer);
    EXPECT_EQ(d.m_fillDecimals, blank.m_fillDecimals);
    EXPECT_EQ(d.m_fillFont, blank.m_fillFont);
    EXPECT_DOUBLE_EQ(d.m_fillHeight, blank.m_fillHeight);
    EXPECT_EQ(d.m_fillLayer, blank.m_fillLayer);
    EXPECT_EQ(d.m_gridFont, blank.m_gridFont);
    EXPECT_EQ(d.m_gridValues, blank.m_gridValues);
    // The box shows "null" for this height, and reading that word must give the no-value number
    // back instead of a refusal.
    EXPECT_DOUBLE_EQ(d.m_gridHeight, 1e15);
    EXPECT_EQ(d.m_gridLayer, blank.m_gridLayer);
    EXPECT_DOUBLE_EQ(d.m_originEast, blank.m_originEast);
    EXPECT_DOUBLE_EQ(d.m_originNorth, blank.m_originNorth);
    EXPECT_EQ(d.m_printScale, blank.m_printScale);
    EXPECT_EQ(d.m_heightDisplay, blank.m_heightDisplay);
    EXPECT_DOUBLE_EQ(d.m_marginLeft, blank.m_marginLeft);
    EXPECT_DOUBLE_EQ(d.m_marginRight, blank.m_marginRight);
    EXPECT_DOUBLE_EQ(d.m_marginTop, blank.m_marginTop);
    EXPECT_DOUBLE_EQ(d.m_marginBottom, blank.m_marginBottom);
    // The printer's A4 paper and the full-screen scale of 400 x 250 on it.
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog.FindWindow(CPlotView::kPaperWidth))->GetLabel(),
              "210");
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog.FindWindow(CPlotView::kPaperHeight))->GetLabel(),
              "297");
    // The full paper width counts here, without the margins: 400 m on 210 mm is 400 / 0.210 =
    // 1904.8, rounded to 1905. The height would need only 250 / 0.297 = 842, and the larger scale
    // wins because both directions must fit. The text is padded on the left to eight characters.
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog.FindWindow(CPlotView::kFullScreen))->GetLabel(),
              "    1905");
    // With 190 mm of width the same sum is 400 / 0.190 = 2105.3, shown as 2105. A width of only 10
    // mm gives an empty text.
    EXPECT_EQ(CPlotView::FullScreenScaleText(0, 0, 400, 250, 190, 277), "    2105");
    EXPECT_EQ(CPlotView::FullScreenScaleText(0, 0, 400, 250, 10, 277), "");
    // Text that is not a number is refused and changes nothing.
    struct Refusal {
        int id;
        const char* text;
    };
    for (const Refusal r :
         {Refusal{CPlotView::kPrintScale, "1:500"}, Refusal{CPlotView::kCutDecimals, "two"},
          Refusal{CPlotView::kOriginEast, "12e"}, Refusal{CPlotView::kPrintScale, "-5"},
          Refusal{CPlotView::kPrintScale, "0"}, Refusal{CPlotView::kMarginLeft, "-3"}}) {
        const wxString before = Text(&dialog, r.id)->GetValue();
        // ChangeValue sets the text without sending a text event, so only the transfer below
        // judges it.
        Text(&dialog, r.id)->ChangeValue(r.text);
        EXPECT_FALSE(dialog.TransferDataFromWindow()) << r.text;
        EXPECT_FALSE(dialog.m_lastRefusal.empty()) << r.text;
        // A refusal leaves the print scale member at 2500, also when the refused box is the print
        // scale itself.
        EXPECT_EQ(dialog.m_printScale, 2500) << r.text;
        // The old text goes back so that the next case is refused for its own box and not for this
        // one.
        Text(&dialog, r.id)->ChangeValue(before);
    }
    Text(&dialog, CPlotView::kPrintScale)->ChangeValue("-5");
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_lastRefusal, "The print scale must be a whole number from 1 to 10000000.");
    Text(&dialog, CPlotView::kPrintScale)->ChangeValue("2500");
    dialog.Hide();
}

// Runs the command twice, first cancelled and then accepted, with the runner standing in for the
// user each time.
TEST_F(PlanPrintingUiTest, TheParametersCommandStoresOnOkAndNothingOnCancel)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    job.m_plot.printScale = 1234.75;  // a stored fraction shows its whole part
    planviewui::SetPlotViewDialogRunner([](CPlotView& d) {
        d.TransferDataToWindow();
        EXPECT_EQ(Text(&d, CPlotView::kPrintScale)->GetValue(), "1234");
        Text(&d, CPlotView::kOriginEast)->ChangeValue("999");
        return wxID_CANCEL;
    });
    const double east = job.m_plot.originEast;
    // The command reports success even though the dialog is cancelled: the result tells that it
    // was run, not that anything was stored.
    ASSERT_TRUE(kit::Run(32797, ContextOf(view)));
    EXPECT_DOUBLE_EQ(job.m_plot.originEast, east);
    // The box showed only 1234, so a write-back on Cancel would have cost the job its fraction.
    EXPECT_DOUBLE_EQ(job.m_plot.printScale, 1234.75);

    planviewui::SetPlotViewDialogRunner([](CPlotView& d) {
        d.TransferDataToWindow();
        Text(&d, CPlotView::kOriginEast)->ChangeValue("999");
        Text(&d, CPlotView::kPrintScale)->ChangeValue("500");
        Text(&d, CPlotView::kMarginTop)->ChangeValue("12.5");
        Text(&d, CPlotView::kCutFont)->ChangeValue("Verdana");
        Radio(&d, CPlotView::kGridEdges)->SetValue(true);
        // OK is returned only when all boxes are accepted; a refused text would end as Cancel and
        // fail the checks on the stored values.
        return d.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    ASSERT_TRUE(kit::Run(32797, ContextOf(view)));
    EXPECT_DOUBLE_EQ(job.m_plot.originEast, 999);
    EXPECT_DOUBLE_EQ(job.m_plot.printScale, 500);
    EXPECT_DOUBLE_EQ(job.m_plot.marginTop, 12.5);
    // An accepted dialog is stored in two places: origin, scale and margins go to the job, while
    // fonts and the height display go to the print state of this view.
    const planviewui::PlanPrintState& state = planviewui::GetPlanPrintState(view);
    EXPECT_EQ(state.grid.cutFont, "Verdana");
    EXPECT_EQ(state.grid.heightDisplay, 1);
}

// Follows one placing from the command through a mouse move to the click that ends it, then starts
// a second one and leaves it with Esc. The scale of 1:1000 makes one millimetre of paper one metre
// of ground, so the paper sizes can be read directly as world lengths.
TEST_F(PlanPrintingUiTest, ThePlotWindowFollowsTheMouseAndAClickSetsTheOrigin)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    job.m_plot.printScale = 1000;
    job.m_plot.marginLeft = job.m_plot.marginRight = job.m_plot.marginTop =
        job.m_plot.marginBottom = 10;
    EXPECT_TRUE(kit::IsEnabled(33441, ContextOf(view)));
    ASSERT_TRUE(kit::Run(33441, ContextOf(view)));
    EXPECT_TRUE(planviewui::GetPlanPrintState(view).placing);
    const WorldWindow& w = view->GetWorldWindow();
    const double cx = (w.xmin + w.xmax) / 2, cy = (w.ymin + w.ymax) / 2;
    wxWindow* win = view->GetWindow();
    Mouse(win, wxEVT_MOTION, At(view, cx, cy), false);
    uitest::Pump(std::chrono::milliseconds(200));
    // Four sides of the A4 page at 1:1000 and four of the printable area.
    ASSERT_EQ(view->m_tempLines.GetCount(), 8);
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    view->m_tempLines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    // The centre is taken to the screen and back to get the world point that the mouse position
    // stands for. The margin checks below compare against it to 1e-6, which the unrounded centre
    // might miss.
    const WorldPoint under =
        view->ScreenToWorld(view->WorldToScreen(cx, cy).x, view->WorldToScreen(cx, cy).y);
    EXPECT_NEAR(x1, under.x, 1.0);
    EXPECT_NEAR(y1, under.y, 1.0);
    // The first side runs from the mouse point along the page width, 210 mm at 1:1000, so the
    // mouse holds the corner with the smallest x and y.
    EXPECT_NEAR(x2 - x1, 210.0, 1e-6);
    EXPECT_NEAR(y2 - y1, 0.0, 1e-6);
    view->m_tempLines.GetAt(1, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_NEAR(y2 - y1, 297.0, 1e-6);
    // Index 4 is the first side of the printable area: it starts 10 in from the page corner both
    // ways and is 210 - 10 - 10 = 190 long.
    view->m_tempLines.GetAt(4, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_NEAR(x1 - under.x, 10.0, 1e-6);
    EXPECT_NEAR(y1 - under.y, 10.0, 1e-6);
    EXPECT_NEAR(x2 - x1, 190.0, 1e-6);
    uitest::SaveScreenshot("PlotWindowOutline");

    // The click lies away from the last mouse move, so the origin has to come from the click and
    // not from the outline drawn before.
    const wxPoint click = At(view, cx - 20, cy - 30);
    Mouse(win, wxEVT_LEFT_DOWN, click, true);
    Mouse(win, wxEVT_LEFT_UP, click, false);
    uitest::Pump();
    const ScreenPoint px = view->WorldToScreen(cx - 20, cy - 30);
    const WorldPoint placed = view->ScreenToWorld(px.x, px.y);
    EXPECT_NEAR(job.m_plot.originEast, placed.x, 1.0);
    EXPECT_NEAR(job.m_plot.originNorth, placed.y, 1.0);
    EXPECT_FALSE(planviewui::GetPlanPrintState(view).placing);
    EXPECT_TRUE(planviewui::GetPlanPrintState(view).placed);
    // Ending the placing must give back both the view's interceptor and the mouse capture, or
    // later mouse input would still go to the placing.
    EXPECT_EQ(view->m_mouseInterceptor, nullptr);
    EXPECT_FALSE(win->HasCapture());
    // The page now prints that window.
    const planview::PlotWindowRect r = planviewui::PrintWindowOf(*view, 210, 297);
    EXPECT_DOUBLE_EQ(r.x, job.m_plot.originEast);
    EXPECT_DOUBLE_EQ(r.width, 210);
    // Esc while placing ends the placing without moving the origin.
    ASSERT_TRUE(kit::Run(33441, ContextOf(view)));
    Key(win, WXK_ESCAPE);
    EXPECT_FALSE(planviewui::GetPlanPrintState(view).placing);
    // r.x was shown above to equal the origin set by the click, so it serves as the value before
    // Esc.
    EXPECT_DOUBLE_EQ(job.m_plot.originEast, r.x);
}

TEST_F(PlanPrintingUiTest, ThePrintoutPutsThePageInsideTheMarginsAndThePreviewShowsIt)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    job.m_plot.printScale = 500;
    // The left margin differs from the other three, so a layout that mixed up the sides would put
    // its clip in the wrong place.
    job.m_plot.marginLeft = 20;
    job.m_plot.marginRight = job.m_plot.marginTop = job.m_plot.marginBottom = 10;
    for (int id : {57607, 57608, 57609}) EXPECT_TRUE(kit::IsEnabled(id, ContextOf(view))) << id;

    // The page as the preview draws it: a memory page of 210 x 297 mm at 100 dpi.
    planviewui::CPlanPrintout printout(*view);
    const int w = uitest::kA4PageWidth, h = uitest::kA4PageHeight;
    wxBitmap page;
    ASSERT_TRUE(uitest::PrintFirstPageOnA4(printout, page));
    ASSERT_NE(printout.GetPageImage(), nullptr);
    // The page image has 10 pixels per millimetre, whatever the resolution of the page it is drawn
    // on: 210 mm gives 2100, and the left margin of 20 mm gives a clip at 200.
    EXPECT_EQ(printout.GetPageImage()->PixelWidth(), 2100);
    EXPECT_EQ(printout.GetPageImage()->PixelHeight(), 2970);
    EXPECT_EQ(printout.GetLayout().clipX, 200);
    // Ink inside the margins, none in the left margin (20 mm = 79 pixels here).
    wxImage img = page.ConvertToImage();
    int inside = 0, margin = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            // One dark channel is enough, so coloured lines count as ink too: pure red has 255 in
            // red but 0 in green.
            const bool ink =
                img.GetRed(x, y) < 200 || img.GetGreen(x, y) < 200 || img.GetBlue(x, y) < 200;
            if (!ink) continue;
            // The left margin ends near pixel 79 and the others are about 39 pixels wide. A few
            // pixels around each edge count for neither side, so that smoothing from scaling the
            // image cannot decide the test.
            if (x < 76)
                ++margin;
            else if (x > 82 && x < w - 42 && y > 42 && y < h - 42)
                ++inside;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(margin, 0);

    // A page with nothing left inside its margins is refused with its reason.
    job.m_plot.marginLeft = 150;
    // 150 + 70 = 220 mm of margins on 210 mm of paper leaves no width to print on.
    job.m_plot.marginRight = 70;
    planviewui::CPlanPrintout refused(*view);
    {
        // The bitmap stays selected into this DC until the block ends. The printout does not own
        // the DC, so its pointer is cleared before the DC goes away.
        wxMemoryDC dc(page);
        refused.SetDC(&dc);
        refused.SetPageSizeMM(210, 297);
        refused.SetPaperRectPixels(wxRect(0, 0, w, h));
        EXPECT_FALSE(refused.OnPrintPage(1));
        refused.SetDC(nullptr);
    }
    EXPECT_NE(refused.GetError().find("margins"), std::string::npos) << refused.GetError();
    // The preview below prints from the same job and would be refused with the margins of 220 mm.
    job.m_plot.marginLeft = 20;
    job.m_plot.marginRight = 10;

    // The preview window.
    ASSERT_TRUE(planviewui::PreviewView(*view, wxGetApp().GetMainFrame()));
    uitest::Pump(std::chrono::milliseconds(600));
    uitest::SaveScreenshot("PlanPrintPreview");
    // Closing a frame only schedules its deletion, so the list can still be walked on from this
    // node; the Pump afterwards lets the deletion happen.
    for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext())
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(node->GetData())) frame->Close(true);
    uitest::Pump();
}

// With no plot window placed, the printed rectangle comes from the screen and not from the job's
// scale. This is checked first on the rectangle, for the whole field and zoomed in, and then on
// the ink of a printed page.
TEST_F(PlanPrintingUiTest, APrintWithoutAPlacedPlotWindowPrintsWhatTheScreenShows)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    job.m_plot.printScale = 1000;  // the job's scale would crop the field
    job.m_plot.marginLeft = job.m_plot.marginRight = 10;
    job.m_plot.marginTop = job.m_plot.marginBottom = 10;
    wxWindow* win = view->GetWindow();
    const wxSize size = win->GetClientSize();
    auto shownContains = [&](const planview::PlotWindowRect& r) {
        // Two opposite corners stand for the whole client area as long as the view is not rotated.
        // The slack of 1e-6 absorbs rounding in the conversion.
        for (const wxPoint p : {wxPoint(0, 0), wxPoint(size.x, size.y)}) {
            const planview::WorldPoint w = view->ScreenToWorld(p.x, p.y);
            if (w.x < r.x - 1e-6 || w.x > r.x + r.width + 1e-6 || w.y < r.y - 1e-6 ||
                w.y > r.y + r.height + 1e-6)
                return false;
        }
        return true;
    };
    // The whole field on the screen: the whole field on the page.
    const planview::PlotWindowRect whole = planviewui::PrintWindowOf(*view, 210, 297);
    EXPECT_TRUE(shownContains(whole));
    EXPECT_GT(whole.width, job.m_points.GetMaxX() - job.m_points.GetMinX());
    // Zoomed in on a corner, the page shows that corner, larger.
    view->ZoomAtPoint(4.0, size.x / 4, size.y / 4);
    uitest::Pump(std::chrono::milliseconds(100));
    const planview::PlotWindowRect corner = planviewui::PrintWindowOf(*view, 210, 297);
    EXPECT_TRUE(shownContains(corner));
    // A zoom of 4 should leave about a quarter of the width; asking for less than a third leaves
    // room for rounding.
    EXPECT_LT(corner.width, whole.width / 3);

    // The printed page has ink across its printable area, not a crop of it.
    planviewui::CPlanPrintout printout(*view);
    wxBitmap page;
    ASSERT_TRUE(uitest::PrintFirstPageOnA4(printout, page));
    const wxImage img = page.ConvertToImage();
    // The bounds start crossed over, so a page without ink gives a negative width and fails.
    int left = img.GetWidth(), right = 0;
    for (int y = 0; y < img.GetHeight(); y += 3)
        for (int x = 0; x < img.GetWidth(); x += 3)
            if (img.GetRed(x, y) < 200 || img.GetGreen(x, y) < 200 || img.GetBlue(x, y) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The margins leave 190 of 210 mm, about nine tenths of the page; ink has to span at least
    // seven tenths, since the drawing need not touch both edges.
    EXPECT_GT(right - left, img.GetWidth() * 7 / 10);
}

// Runs the image command with a path typed into its dialog, then checks both files, the message
// and the size of the image.
TEST_F(PlanPrintingUiTest, TheBitmapCommandWritesTheImageAndWorldFileNamedInTheDialog)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    const std::string dir = m_jobs.Dir() + "/";
    // The extension is in upper case and the name has a space; the world file must still come out
    // as "Sample Plan.pgw" beside it.
    const std::string path = dir + "Sample Plan.PNG";
    exportui::SetExportBitmapRunner([&](exportui::CExportBitmap& d) {
        d.TransferDataToWindow();
        d.OnCoordinates();
        // Coordinates: the georeference controls are disabled.
        EXPECT_FALSE(d.FindWindow(exportui::CExportBitmap::kZone)->IsEnabled());
        d.OnLatLon();
        EXPECT_TRUE(d.FindWindow(exportui::CExportBitmap::kZone)->IsEnabled());
        EXPECT_TRUE(d.FindWindow(exportui::CExportBitmap::kZoneList)->IsEnabled());
        // Switches back after the look at the other mode, so the export itself runs with plain
        // coordinates.
        d.OnCoordinates();
        d.Show();
        uitest::Pump(std::chrono::milliseconds(200));
        Text(&d, exportui::CExportBitmap::kPath)->ChangeValue(path);
        uitest::SaveScreenshot("ExportBitmapDialog");
        d.Hide();
        return d.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    ASSERT_TRUE(kit::Run(32942, ContextOf(view)));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(dir + "Sample Plan.pgw"));
    EXPECT_TRUE(m_prompt->Saw("World File " + dir + "Sample Plan.pgw created"))
        << m_prompt->LastText();
    // The image has the view's size in pixels.
    wxImage image(wxString::FromUTF8(path));
    const wxSize client = view->GetWindow()->GetClientSize();
    // The client size is scaled by the DPI factor and the fraction cut off: 801 at a factor of
    // 1.25 is 1001.25 and gives 1001.
    EXPECT_EQ(image.GetWidth(), static_cast<int>(client.x * view->GetDpiScale()));
    EXPECT_EQ(image.GetHeight(), static_cast<int>(client.y * view->GetDpiScale()));
}

}  // namespace
