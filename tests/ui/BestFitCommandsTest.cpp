// Best-fit grading and the gridded height report on the plan view of the
// sample job under Xvfb: commands 33239 and 33267 through the command
// registry, the regrading of the sections at a dragged field vertex while
// design contours are shown, the simplex field grading 33256 with its grid
// size dialog, and the gridded height preview 32858 opening its preview
// frame.
#include "tests/ui/PlanSampleViewTest.h"
#include "tests/ui/DialogDriving.h"
#include "tests/ui/TwoSectionField.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/prntbase.h>

#include <cmath>
#include <functional>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/ui/BestFitCommands.h"
#include "gridlp/ui/SimplexFieldGradingCommand.h"
#include "planview/PlanTools.h"
#include "planview/ui/PlanPrintout.h"
#include "reports/ReportShell.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using planview::ScreenPoint;

namespace {

using uitest::WhenModal;

// These tests draw a field of two adjoining sections on the sample job, grade it through the
// command registry, a direct call or mouse input to the plan tools, and then check the section
// planes, volumes and windows that result. The fixture's report opener collects paths in m_opened,
// which shows whether a command produced a report file. DrawField has to follow OpenSample, since
// it draws into the open job and saves the origin, width and shared vertex from which the tests
// find the hinge between the sections.
class BestFitCommandsTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { fields::RegisterFieldJobPart(); }
    void AfterStartUp() override
    {
        reports::SetReportOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    // The opener captures the fixture, so it is taken out before the fixture ends.
    void BeforeShutDown() override { reports::SetReportOpenerForTesting(nullptr); }

    void DrawField(CBrantlowView* view)
    {
        const uitest::TwoSectionField f = uitest::DrawTwoSectionField(*view->GetJob());
        m_x0 = f.x0;
        m_y0 = f.y0;
        m_width = f.width;
        // This vertex belongs to both sections, so moving it must affect both planes.
        m_vertexB = f.sharedSouthVertex;
    }

    std::vector<std::string> m_opened;
    double m_x0 = 0, m_y0 = 0, m_width = 0;
    // -1 until DrawField has run; it is no usable vertex index before that.
    int m_vertexB = -1;
};

}  // namespace

TEST_F(BestFitCommandsTest, GradingAllFieldsMatchesTheHingeAndOpensTheReport)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetGridList().GetCount(), 0);
    DrawField(view);
    for (int id : {gridlpui::kCmdGradeAllFieldsBestFit, gridlpui::kCmdGradeCurrentSectionBestFit,
                   gridlpui::kCmdSimplexGradeField, 32873, 33261, 32876})
        EXPECT_TRUE(kit::IsEnabled(id, ContextOf(view))) << id;
    ASSERT_TRUE(kit::Run(gridlpui::kCmdGradeAllFieldsBestFit, ContextOf(view)));
    const CField& f = *fields::GetField(*view->GetJob());
    ASSERT_EQ(f.m_aa.size(), 2u);
    // The sections meet on the line x = m_x0 + m_width. Two planes that agree at two points of a
    // line agree all along it, so two values of y are enough to prove the hinge.
    for (double y : {m_y0, m_y0 + 10})
        EXPECT_NEAR(f.GetPlaneHeight(0, m_x0 + m_width, y), f.GetPlaneHeight(1, m_x0 + m_width, y),
                    1e-4);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(m_opened[0]).filename(), "grading_calculations.rtf");
    EXPECT_TRUE(std::filesystem::exists(m_opened[0]));
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // The current section alone: its lines in a message, no file.
    m_prompt->Clear();
    ASSERT_TRUE(kit::Run(gridlpui::kCmdGradeCurrentSectionBestFit, ContextOf(view)));
    EXPECT_NE(m_prompt->LastText().find("Calculating grades for Section"), std::string::npos)
        << m_prompt->LastText();
    // Still the one path from the first command, so grading the current section opened no report.
    EXPECT_EQ(m_opened.size(), 1u);
    uitest::Pump(std::chrono::milliseconds(200));
    uitest::SaveScreenshot("BestFitGradedField");
}

TEST_F(BestFitCommandsTest, DroppingAVertexWithDesignContoursShownRegradesItsSections)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    DrawField(view);
    CField& f = *fields::GetField(*view->GetJob());
    // A marker value for each section: if the drop did not regrade a section, its -5 would still
    // be there at the end.
    f.m_aa = {-5, -5};
    view->m_showDesignContours = true;
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    const ScreenPoint p = tools->WorldToScreen(f.GetVertexX(m_vertexB), f.GetVertexY(m_vertexB));
    // The vertex is pressed twice before the drag is checked. Without an active drag, the move and
    // release below would prove nothing about regrading.
    tools->OnLButtonDown(p.x, p.y);
    tools->OnLButtonDown(p.x, p.y);
    ASSERT_TRUE(tools->m_draggingFieldVertex);
    // The target lies a tenth of m_width further along x with y unchanged: a width of 200 moves
    // the vertex by 20.
    const ScreenPoint q =
        tools->WorldToScreen(f.GetVertexX(m_vertexB) + m_width / 10, f.GetVertexY(m_vertexB));
    tools->OnMouseMove(q.x, q.y);
    tools->OnLButtonUp(q.x, q.y);
    uitest::Pump();
    // Both sections at the vertex have best-fit planes now, meeting on the
    // moved hinge, and the design contours were built; no report file.
    EXPECT_NE(f.m_aa[0], -5);
    EXPECT_NE(f.m_aa[1], -5);
    // Read after the drop, so these are the coordinates of the moved vertex, where both planes
    // must now give the same height.
    const double hx = f.GetVertexX(m_vertexB), hy = f.GetVertexY(m_vertexB);
    EXPECT_NEAR(f.GetPlaneHeight(0, hx, hy), f.GetPlaneHeight(1, hx, hy), 1e-4);
    EXPECT_GT(gridlpui::ViewDesignContours(*view).Count(), 0u);
    EXPECT_TRUE(m_opened.empty());
    // A window left frozen would stop repainting, so any freeze during the regrading must have
    // been undone.
    EXPECT_FALSE(view->GetWindow()->IsFrozen());
}

TEST_F(BestFitCommandsTest, SimplexGradingOfTheFieldAsksTheGridSizeAndFillsTheDesign)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    DrawField(view);
    CField& f = *fields::GetField(*view->GetJob());
    // One entry per section: both x limits are switched on, from 0.1 to 1.0.
    f.m_useMinX = {1, 1};
    f.m_useMaxX = {1, 1};
    f.m_minX = {0.1, 0.1};
    f.m_maxX = {1.0, 1.0};
    bool asked = false;
    // Set up before the grading call, because that call does not return until its modal dialog has
    // been answered.
    WhenModal([&](wxDialog* d) {
        asked = true;
        uitest::Pump(std::chrono::milliseconds(150));
        uitest::SaveScreenshot("SimplexGradeFieldGridSize");
        // OK is sent with the grid size untouched, so the grading runs on the values the dialog
        // offered.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(d->FindWindow(wxID_OK));
        d->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(gridlpui::OnSimplexGradeField(*view, wxGetApp().GetMainFrame()),
              gridlp::SimplexFieldEnd::Graded)
        << m_prompt->LastText();
    EXPECT_TRUE(asked);
    // Cut volumes are negative here, so a value below zero shows that the first section received a
    // cut.
    EXPECT_LT(f.m_cutVol[0], 0);
}

TEST_F(BestFitCommandsTest, TheGriddedHeightPreviewOpensAPreviewOfTheReport)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    DrawField(view);
    ASSERT_TRUE(kit::IsEnabled(32858, ContextOf(view)));
    ASSERT_TRUE(kit::Run(32858, ContextOf(view)));
    uitest::Pump(std::chrono::milliseconds(600));
    wxPreviewFrame* preview = nullptr;
    // The command hands back no window, so the preview is looked for among the application's
    // top-level windows; the pointer stays null if none is a preview frame.
    for (auto node = wxTopLevelWindows.GetFirst(); node; node = node->GetNext())
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(node->GetData())) preview = frame;
    ASSERT_NE(preview, nullptr);
    const planviewui::PlanPrintState& s = planviewui::GetPlanPrintState(view);
    EXPECT_TRUE(s.printReport);
    EXPECT_TRUE(s.reportGridHeights);
    EXPECT_FALSE(s.reportSection);
    EXPECT_TRUE(preview->IsShown());
    // Without a window manager the main frame stays on top: out of the way
    // for the picture.
    wxGetApp().GetMainFrame()->Hide();
    preview->SetSize(0, 0, 1200, 900);
    preview->Raise();
    uitest::Pump(std::chrono::milliseconds(800));
    uitest::SaveScreenshot("GriddedHeightPreview");
    wxGetApp().GetMainFrame()->Show();
    // The forced close cannot be vetoed. wxWidgets destroys a closed frame later, from the event
    // loop, so the pump lets that happen before the test ends.
    preview->Close(true);
    uitest::Pump();
    // The switches stay for printing from the preview.
    EXPECT_TRUE(planviewui::GetPlanPrintState(view).reportGridHeights);
}
