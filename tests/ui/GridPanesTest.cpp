// The Grid and Results panes in the running frame: the Grid pane shows the
// plan view's first grid, an edit changes the grid and the drawing, bad text
// is refused, the View tick hides the grids; the Results pane shows the
// field's figures in metres and in feet; command 33241 adds a grid.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/ui/GridCommands.h"
#include "gridlp/ui/GridHooks.h"
#include "gridlp/ui/GridParamsView.h"
#include "gridlp/ui/ResultsParamsView.h"
#include "core/PointDatabase.h"
#include "planview/PlanLayers.h"
#include "planview/PlanViewProfile.h"
#include "platform/Storage.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/ui/BrantlowApp.h"
#include "shell/ui/MainFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/ShellTestSupport.h"
#include "tests/ui/TempJobFolder.h"

namespace {

namespace fs = std::filesystem;
using gridlpui::CGridParamsView;
using gridlpui::CResultsParamsView;

class GridPanesTest : public PlanSampleViewTest {
protected:
    // The program's panes, as its start puts them.
    void BeforeStartUp() override
    {
        CMainFrame::RegisterPaneFactory(kit::kGridPane, gridlpui::MakeGridPane);
        CMainFrame::RegisterPaneFactory(kit::kResultsPane, gridlpui::MakeResultsPane);
    }
    void AfterStartUp() override
    {
        m_dir = m_jobs.Dir() + "/";
        m_frame = wxGetApp().GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        PlanSampleViewTest::TearDown();
        CMainFrame::RegisterPaneFactory(kit::kGridPane, nullptr);
        CMainFrame::RegisterPaneFactory(kit::kResultsPane, nullptr);
    }

    // A job with points 0..600 (the default grid then covers 300..600) and
    // one section with results.
    CBrantlowView* OpenJob()
    {
        CBrantlowView* view = OpenJobView(m_jobs.PointSquareJob("grid.qrvdat"), 1);
        EXPECT_NE(view, nullptr);
        if (view) m_document = view->GetDocument();
        return view;
    }

    static void WaitForPasses(CBrantlowView* view, int after)
    {
        for (int i = 0; i < 100 && view->GetFullPassCount() <= after; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
    }
    // Draws the scene again and counts its lime (grid line) pixels.
    static int LimePixels(CBrantlowView* view)
    {
        const int before = view->GetFullPassCount();
        view->InvalidateScene();
        WaitForPasses(view, before);
        const platform::ImageSurface* scene = view->GetSceneCache();
        if (!scene) return -1;
        int lime = 0;
        for (int y = 0; y < scene->PixelHeight(); ++y)
            for (int x = 0; x < scene->PixelWidth(); ++x) {
                // Grid lines are lime; antialiasing mixes them with the paper.
                const std::uint32_t c = scene->PixelRgb(x, y);
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (g > r + 40 && g > b + 40) ++lime;
            }
        return lime;
    }

    CGridParamsView* GridPane()
    {
        return dynamic_cast<CGridParamsView*>(m_frame->GetPane(kit::kGridPane));
    }
    CResultsParamsView* ResultsPane()
    {
        return dynamic_cast<CResultsParamsView*>(m_frame->GetPane(kit::kResultsPane));
    }
    static std::string Value(wxPropertyGrid* grid, wxPGProperty* group, unsigned i,
                             bool name = false)
    {
        (void)grid;
        if (i >= group->GetChildCount()) return "<none>";
        wxPGProperty* p = group->Item(i);
        return (name ? p->GetLabel() : p->GetValueAsString()).utf8_string();
    }

    std::string m_dir;
    CMainFrame* m_frame = nullptr;
    CBrantlowDocument* m_document = nullptr;
};

TEST_F(GridPanesTest, EditingTheGridPaneChangesTheGridAndTheDrawing)
{
    CGridParamsView* pane = GridPane();
    ASSERT_NE(pane, nullptr) << "the frame makes the grid subsystem's pane";
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    m_frame->ShowPane(kit::kGridPane);
    uitest::Pump(std::chrono::milliseconds(200));

    // The pane shows the view's first grid (the default grid over the points).
    ASSERT_GE(view->GetGridList().GetCount(), 1);
    EXPECT_EQ(pane->ItemText(CGridParamsView::kXOrigin), "300.000");
    EXPECT_EQ(pane->ItemText(CGridParamsView::kBearing), "90.0000");
    EXPECT_EQ(pane->ItemText(CGridParamsView::kXDistance), "300.000");
    EXPECT_EQ(pane->ItemText(CGridParamsView::kGridSize), "50.000");
    const int lime50 = LimePixels(view);
    EXPECT_GT(lime50, 100);

    // "25" into Grid Size: both cell sizes, and twice the grid lines.
    wxPropertyGrid* grid = pane->GetPropertyGrid();
    ASSERT_TRUE(grid->ChangePropertyValue(pane->GetItem(CGridParamsView::kGridSize), "25"));
    uitest::Pump(std::chrono::milliseconds(100));
    const gridlp::CGrid& g = gridlp::GridOf(view->GetGridList().GetAt(0));
    EXPECT_DOUBLE_EQ(g.m_cellX, 25.0);
    EXPECT_DOUBLE_EQ(g.m_cellY, 25.0);
    EXPECT_DOUBLE_EQ(view->GetGridList().GetAt(0).cellX, 25.0);  // what the job saves
    const int lime25 = LimePixels(view);
    EXPECT_GT(lime25, lime50 * 3 / 2);
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(m_frame, "GridPaneEdited"));

    // Text that is not a number is refused and the grid keeps its value;
    // so is a grid size below 0.01.
    grid->ChangePropertyValue(pane->GetItem(CGridParamsView::kGridSize), "abc");
    pane->ApplyItems();
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(g.m_cellX, 25.0);
    EXPECT_NE(pane->ItemText(CGridParamsView::kGridSize), "abc");
    grid->ChangePropertyValue(pane->GetItem(CGridParamsView::kGridSize), "0");
    pane->ApplyItems();
    EXPECT_DOUBLE_EQ(g.m_cellX, 25.0);
    // Typed into the cell, such text is refused with the reason, not only a
    // red cell: the message names the item and what it takes.
    for (const char* bad : {"abc", "0.001"}) {
        ASSERT_TRUE(grid->SelectProperty(pane->GetItem(CGridParamsView::kGridSize), true));
        auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
        ASSERT_NE(editor, nullptr);
        editor->SetValue(bad);
        EXPECT_FALSE(grid->CommitChangesFromEditor()) << bad;
        EXPECT_EQ(m_prompt->LastText(), "The grid size must be a number of 0.01 or more.") << bad;
        EXPECT_DOUBLE_EQ(g.m_cellX, 25.0) << bad;
        editor->SetValue("25.000");
        grid->CommitChangesFromEditor();
    }
    ASSERT_TRUE(grid->SelectProperty(pane->GetItem(CGridParamsView::kXOrigin), true));
    auto* origin = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    ASSERT_NE(origin, nullptr);
    origin->SetValue("1e3x");
    EXPECT_FALSE(grid->CommitChangesFromEditor());
    EXPECT_EQ(m_prompt->LastText(), "The x origin must be a number.");
    origin->SetValue(pane->ItemText(CGridParamsView::kXOrigin));
    grid->CommitChangesFromEditor();
    grid->ClearSelection();
    // The origin moves with its item.
    grid->ChangePropertyValue(pane->GetItem(CGridParamsView::kXOrigin), "250.5");
    pane->ApplyItems();
    EXPECT_DOUBLE_EQ(g.m_originX, 250.5);
    // Reset takes the origin back to the centre of the points, the rest stays.
    ASSERT_TRUE(pane->OnReset());
    EXPECT_DOUBLE_EQ(g.m_originX, 300.0);
    EXPECT_DOUBLE_EQ(g.m_cellX, 25.0);
    EXPECT_EQ(pane->ItemText(CGridParamsView::kXOrigin), "300.000");

    // The View tick hides every grid line; ticked again they are back.
    pane->OnViewTick();
    EXPECT_FALSE(pane->GetViewCheck()->GetValue());
    EXPECT_FALSE(m_frame->IsGridShown());
    EXPECT_EQ(LimePixels(view), 0);
    pane->OnViewTick();
    EXPECT_TRUE(m_frame->IsGridShown());
    EXPECT_GT(LimePixels(view), 100);

    // A drag elsewhere (here: the grid moved by code) shows in the pane.
    gridlp::GridOf(view->GetGridList().GetAt(0)).m_extentX = 123.45678;
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(pane->ItemText(CGridParamsView::kXDistance), "123.457");
}

// A new job without points draws no grid over nothing (its labels met the
// field's bearing arrow at the origin); its points come and the grid with them.
TEST_F(GridPanesTest, AJobWithoutPointsDrawsItsGridOnlyOnceItsPointsCome)
{
    CBrantlowView* view = OpenJobView(m_jobs.NewJob("empty.qrvdat"), 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_frame->IsGridShown());
    ASSERT_EQ(view->GetGridList().GetCount(), 1);
    EXPECT_EQ(LimePixels(view), 0) << "a grid over no points";
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(m_frame, "GridOnAnEmptyPlan"));

    CBrantlowDoc& job = *view->GetJob();
    int n = 1;
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j)
            job.AddPoint("0", n++, 100.0 * i, 100.0 * j, 10.0f, "", "", 0, 1e15f, 1e15f, 1e15f, 0,
                         0, false);
    job.m_points.RebuildIndexes(nullptr);
    view->GetDocument()->UpdateAllViews();
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(view->GetGridList().GetAt(0).originX, 300.0) << "laid over the points";
    EXPECT_GT(LimePixels(view), 100);
}

TEST_F(GridPanesTest, AddGridAppendsADefaultGridAndTheListIsSavedWithTheJob)
{
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    const int before = view->GetGridList().GetCount();
    kit::Context context;
    context.frame = m_frame;
    context.document = m_document;
    context.view = view;
    ASSERT_TRUE(kit::Run(gridlpui::kCmdAddGrid, context));
    ASSERT_EQ(view->GetGridList().GetCount(), before + 1);
    const CPlanGrid& added = view->GetGridList().GetAt(before);
    EXPECT_DOUBLE_EQ(added.originX, 300.0);
    EXPECT_DOUBLE_EQ(added.extentX, 300.0);
    EXPECT_DOUBLE_EQ(added.cellX, 50.0);
    // Reloading reads what the view saved.
    view->SaveGridList();
    ASSERT_TRUE(kit::Run(gridlpui::kCmdReloadGrids, context));
    EXPECT_EQ(view->GetGridList().GetCount(), before + 1);
}

// A grid added on the plan is in the job file once the job is saved, with
// the plan still open (it used to reach the job only when the window closed).
TEST_F(GridPanesTest, SavingTheJobWritesThePlansGridsIntoTheFile)
{
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    const int before = view->GetGridList().GetCount();
    kit::Context context;
    context.frame = m_frame;
    context.document = m_document;
    context.view = view;
    ASSERT_TRUE(kit::Run(gridlpui::kCmdAddGrid, context));
    view->GetGridList().GetAt(before).originX = 321.0;
    ASSERT_TRUE(m_document->OnSaveDocument(wxString::FromUTF8(m_dir + "grid.qrvdat")));

    const std::string copy = m_dir + "copy.qrvdat";
    fs::copy_file(m_dir + "grid.qrvdat", copy, fs::copy_options::overwrite_existing);
    auto job = platform::Storage::OpenFile(copy).handle;
    ASSERT_TRUE(job);
    CPointDatabase points;
    CPlanGridList saved;
    saved.Load(job.get(), points);
    ASSERT_EQ(saved.GetCount(), before + 1);
    EXPECT_DOUBLE_EQ(saved.GetAt(before).originX, 321.0);
}

TEST_F(GridPanesTest, TheResultsPaneShowsTheFieldsFiguresInMetresAndFeet)
{
    CResultsParamsView* pane = ResultsPane();
    ASSERT_NE(pane, nullptr);
    CBrantlowView* view = OpenJob();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = m_document->GetJob();
    CField* field = fields::GetField(job);
    ASSERT_NE(field, nullptr);
    std::vector<int> v;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        v.push_back(field->AddVertex(x, y));
    std::vector<std::uint16_t> links;
    for (int k = 0; k < 4; ++k)
        links.push_back(static_cast<std::uint16_t>(field->AddLink(v[k], v[(k + 1) % 4])));
    // The job's field starts with its whole-job section; ours is the second.
    const int s = field->AddSection(links);
    ASSERT_EQ(s, 1);
    field->SetSectionDefaults();
    field->m_cutVol[s] = 270;
    field->m_fillVol[s] = 180;
    field->m_cutPerHa[s] = 270;

    m_frame->ShowPane(kit::kResultsPane);
    pane->ShowResults(m_document);
    uitest::Pump(std::chrono::milliseconds(200));
    wxPropertyGrid* grid = pane->GetPropertyGrid();
    ASSERT_EQ(pane->GetCutFillGroup()->GetChildCount(), 3u);
    EXPECT_EQ(Value(grid, pane->GetCutFillGroup(), 1, true), "270.000");
    EXPECT_EQ(Value(grid, pane->GetCutFillGroup(), 1), "180.000");
    EXPECT_EQ(Value(grid, pane->GetCutFillGroup(), 2, true), "270.000");  // the totals row
    EXPECT_EQ(pane->GetPerAreaGroup()->GetLabel(), "M**3 per Hectare");
    EXPECT_EQ(Value(grid, pane->GetPerAreaGroup(), 1, true), "Sect 2");
    EXPECT_EQ(Value(grid, pane->GetPerAreaGroup(), 1), "270");
    EXPECT_EQ(Value(grid, pane->GetRatioGroup(), 0), "10000.00");  // no fill
    EXPECT_EQ(Value(grid, pane->GetRatioGroup(), 1), "1.50");
    // The totals row is grey, a section row white.
    EXPECT_EQ(pane->GetCutFillGroup()->Item(2)->GetCell(0).GetBgCol(), wxColour(180, 180, 180));
    EXPECT_EQ(pane->GetCutFillGroup()->Item(1)->GetCell(0).GetBgCol(), wxColour(255, 255, 255));
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(m_frame, "ResultsPaneMetres"));

    // Feet: cubic yards and yards per acre, without a new layout call (the
    // pane follows the job by itself).
    job.SetLengthUnit(1);
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_TRUE(pane->IsImperial());
    EXPECT_EQ(pane->GetPerAreaGroup()->GetLabel(), "Yds**3 per Acre");
    EXPECT_EQ(Value(grid, pane->GetCutFillGroup(), 1, true), "10.000");
    EXPECT_EQ(Value(grid, pane->GetPerAreaGroup(), 1), "44");
    EXPECT_TRUE(shelltest::SaveFrameScreenshot(m_frame, "ResultsPaneFeet"));
    (void)view;
}

}  // namespace
