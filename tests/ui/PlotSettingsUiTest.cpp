// The plan view's plot settings under Xvfb: the settings the view makes at
// its first update feed the plot window's bearing and the strings switch;
// changing "Grid Center" / "Grid Edges" computes the grid's values again;
// the section report colours its cells and legend with the view's bands.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/print.h>
#include <wx/radiobut.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "planview/PlotControlParams.h"
#include "planview/ui/PlanPrintout.h"
#include "planview/ui/PlotViewDialog.h"
#include "kit/ui/CommandRegistry.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/PrintoutPage.h"

using planview::WorldWindow;
using planviewui::CPlotView;

namespace {

std::vector<std::uint8_t> PlotFixture(const std::string& name)
{
    std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/plotcontrol/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlotSettingsUiTest : public PlanSampleViewTest {
protected:
    void AfterStartUp() override
    {
        planviewui::RegisterPlanPrintCommands();
        planviewui::PlanPrintData().SetPaperId(wxPAPER_A4);
        planviewui::PlanPrintData().SetOrientation(wxPORTRAIT);
    }
    void BeforeShutDown() override { planviewui::SetPlotViewDialogRunner(nullptr); }
    // Runs the parameters command; `edges` picks a height display radio,
    // -1 leaves both alone. OK either way.
    void RunParameters(CBrantlowView* view, int edges)
    {
        planviewui::SetPlotViewDialogRunner([edges](CPlotView& d) {
            d.TransferDataToWindow();
            if (edges >= 0)
                dynamic_cast<wxRadioButton*>(
                    d.FindWindow(edges ? CPlotView::kGridEdges : CPlotView::kGridCenter))
                    ->SetValue(true);
            return d.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
        });
        ASSERT_TRUE(kit::Run(32797, ContextOf(view)));
    }
};

int CountHeights(const gridlp::CGrid& grid)
{
    int n = 0;
    for (double h : grid.m_nodeNatural)
        if (std::fabs(h) < 1e10 && h != -5.0 && h != 0.0) ++n;
    return n;
}

TEST_F(PlotSettingsUiTest, ChangingTheHeightDisplayComputesTheGridAgainAndOnlyThen)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetGridList().GetCount(), 0);
    gridlp::CGrid& grid = gridlp::CGridToolAdapter::GridOf(view->GetGridList().GetAt(0));
    ASSERT_TRUE(view->SetGridHeightsAndVolumes());
    const std::size_t centres = grid.m_nodeNatural.size();
    ASSERT_GT(centres, 0u);

    // OK without touching the radios: nothing is computed.
    grid.m_nodeNatural.assign(centres, -5.0);
    RunParameters(view, -1);
    EXPECT_EQ(grid.m_nodeNatural, std::vector<double>(centres, -5.0));

    // "Grid Edges": the nodes on the grid lines, one more each way, with heights.
    RunParameters(view, 1);
    EXPECT_EQ(grid.m_heightMode, gridlp::CGrid::kGridEdges);
    EXPECT_EQ(grid.m_nodeNatural.size(),
              static_cast<std::size_t>(grid.NodeColumns()) * grid.NodeRows());
    EXPECT_GT(grid.m_nodeNatural.size(), centres);
    EXPECT_GT(CountHeights(grid), 0);

    // Back to "Grid Center".
    RunParameters(view, 0);
    EXPECT_EQ(grid.m_nodeNatural.size(), centres);
    EXPECT_GT(CountHeights(grid), 0);
}

TEST_F(PlotSettingsUiTest, TheViewsPlotSettingsGiveThePlotWindowItsBearing)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_plotParams, nullptr);
    // The sample has no such stream: the defaults.
    EXPECT_DOUBLE_EQ(view->m_plotParams->GetPlotBearing(), 90.0);
    EXPECT_TRUE(view->m_showStrings);
    EXPECT_DOUBLE_EQ(planviewui::PlotBearingOf(*view), 90.0);

    // Settings of an older program: bearing 5.5 degrees.
    ASSERT_EQ(view->m_plotParams->Load(PlotFixture("v39.bin")),
              planview::CPlotControlParams::LoadResult::Read);
    ASSERT_TRUE(kit::Run(33441, ContextOf(view)));
    EXPECT_DOUBLE_EQ(planviewui::GetPlanPrintState(view).outline.bearing, 5.5);
    const WorldWindow& w = view->GetWorldWindow();
    Mouse(view->GetWindow(), wxEVT_MOTION, At(view, (w.xmin + w.xmax) / 2, (w.ymin + w.ymax) / 2),
          false);
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_GE(view->m_tempLines.GetCount(), 4);
    double x1, y1, x2, y2;
    std::uint32_t colour, style, flag, kind;
    float opacity;
    // The page's width runs 5.5 degrees east of north.
    view->m_tempLines.GetAt(0, x1, y1, x2, y2, colour, opacity, style, flag, kind);
    EXPECT_NEAR(std::atan2(x2 - x1, y2 - y1) * 180.0 / M_PI, 5.5, 1e-6);
    Key(view->GetWindow(), WXK_ESCAPE);
}

// Pixels of the colour (0x00BBGGRR) on the page image.
int CountColour(const platform::ImageSurface& image, std::uint32_t bgr)
{
    const std::uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < image.PixelHeight(); y += 2)
        for (int x = 0; x < image.PixelWidth(); x += 2)
            if ((image.PixelRgb(x, y) & 0xFFFFFF) == rgb) ++n;
    return n;
}

TEST_F(PlotSettingsUiTest, TheSectionReportUsesTheViewsColourBands)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    planviewui::PlanPrintState& state = planviewui::GetPlanPrintState(view);
    state.printReport = true;
    state.reportGridHeights = false;
    state.reportSection = false;
    constexpr std::uint32_t kLightGreen = 13172680, kMagenta = 0xFF00FF;

    auto render = [&] {
        const planviewui::PrintPage page = planviewui::MakePrintPage(*view, 210, 297);
        std::string error;
        auto image = planview::RenderPageImage(page.layout, page.wholePage, page.draw, error);
        EXPECT_NE(image, nullptr) << error;
        return image;
    };
    // The view's bands: every band magenta.
    view->m_profile.m_elevationHeights = {-0.1, 0.0, 0.1, 999};
    view->m_profile.m_elevationColours.assign(4, kMagenta);
    auto banded = render();
    ASSERT_NE(banded, nullptr);
    EXPECT_GT(CountColour(*banded, kMagenta), 0);
    EXPECT_EQ(CountColour(*banded, kLightGreen), 0);
    wxFileName::Mkdir(BRANTLOW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    banded->WritePng(std::string(BRANTLOW_SCREENSHOT_DIR) + "/SectionReportViewBands.png");

    // Bands and colours that do not pair up: the standard five.
    view->m_profile.m_elevationColours.pop_back();
    auto standard = render();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(CountColour(*standard, kMagenta), 0);
    EXPECT_GT(CountColour(*standard, kLightGreen), 0);
    state.printReport = false;
}

TEST_F(PlotSettingsUiTest, TheSectionReportWithoutACurrentSectionSaysSo)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CField* field = fields::GetField(*view->GetJob());
    ASSERT_NE(field, nullptr);
    ASSERT_GT(field->GetSectionCount(), 0);
    planviewui::PlanPrintState& state = planviewui::GetPlanPrintState(view);
    state.printReport = true;
    state.reportGridHeights = false;
    auto render = [&](std::string& error) {
        const planviewui::PrintPage page = planviewui::MakePrintPage(*view, 210, 297);
        return planview::RenderPageImage(page.layout, page.wholePage, page.draw, error) != nullptr;
    };
    std::string error;
    EXPECT_TRUE(render(error)) << error;
    // A current section beyond the last, and a field with no sections at all
    // (its current section is then 0): neither prints a section.
    field->SetCurrentSection(field->GetSectionCount());
    error.clear();
    EXPECT_FALSE(render(error));
    EXPECT_EQ(error, "No field found!");
    field->Clear();
    ASSERT_EQ(field->GetSectionCount(), 0);
    error.clear();
    EXPECT_FALSE(render(error));
    EXPECT_EQ(error, "No field found!");
    state.printReport = false;
}

TEST_F(PlotSettingsUiTest, TheGriddedHeightPreviewShowsTheReport)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->SetGridHeightsAndVolumes());
    ASSERT_TRUE(kit::Run(32858, ContextOf(view)));
    uitest::Pump(std::chrono::milliseconds(1500));
    wxPreviewFrame* preview = nullptr;
    for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext())
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(node->GetData())) preview = frame;
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(planviewui::GetPlanPrintState(view).reportGridHeights);
    uitest::SaveScreenshot("GriddedHeightPreview");
    // The page the preview shows holds the report.
    const planviewui::PrintPage page = planviewui::MakePrintPage(*view, 210, 297);
    std::string error;
    auto image = planview::RenderPageImage(page.layout, page.wholePage, page.draw, error);
    ASSERT_NE(image, nullptr) << error;
    image->WritePng(std::string(BRANTLOW_SCREENSHOT_DIR) + "/GriddedHeightPage.png");
    EXPECT_GT(CountColour(*image, 0x000000), 1000);
    // And so does the page the printout puts on a preview's page.
    planviewui::CPlanPrintout printout(*view);
    const int w = uitest::kA4PageWidth, h = uitest::kA4PageHeight;
    wxBitmap bitmap;
    ASSERT_TRUE(uitest::PrintFirstPageOnA4(printout, bitmap));
    bitmap.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/GriddedHeightPrintout.png",
                    wxBITMAP_TYPE_PNG);
    wxImage printed = bitmap.ConvertToImage();
    int ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (printed.GetRed(x, y) < 128) ++ink;
    EXPECT_GT(ink, 1000);
    preview->Close(true);
    uitest::Pump();
}

}  // namespace
