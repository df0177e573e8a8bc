// Best-fit grading and the gridded height report on the plan view of the
// sample job under Xvfb: commands 33239 and 33267 through the command
// registry, the regrading of the sections at a dragged field vertex while
// design contours are shown, the simplex field grading 33256 with its grid
// size dialog, and the gridded height preview 32858 opening its preview
// frame.
#include "tests/ui/PlanSampleViewTest.h"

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
#include "shell/ui/kit/CommandRegistry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace {

wxDialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

// Runs `act` on the next modal dialog once it is up.
void WhenModal(std::function<void(wxDialog*)> act, int tries = 300)
{
    wxTheApp->CallAfter([act, tries]() {
        if (wxDialog* d = ModalDialog()) {
            act(d);
            return;
        }
        if (tries > 0) {
            wxMilliSleep(10);
            WhenModal(act, tries - 1);
        }
    });
}

class BestFitCommandsTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override { fields::RegisterFieldJobPart(); }
    void AfterStartUp() override
    {
        reports::SetReportOpenerForTesting(
            [this](const std::string& path) { opened_.push_back(path); });
    }
    void BeforeShutDown() override { reports::SetReportOpenerForTesting(nullptr); }

    kit::Context ContextOf(CBrantlowView* view)
    {
        kit::Context c;
        c.frame = wxGetApp().GetMainFrame();
        c.view = view;
        c.document = view ? view->GetDocument() : nullptr;
        return c;
    }

    // Two sections side by side about the middle of the points, joined by a
    // hinge; vertex 2 is the shared edge's south end.
    void DrawField(CBrantlowView* view)
    {
        CBrantlowDoc& job = *view->GetJob();
        const CPointDatabase& db = job.m_points;
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (int r = 0; r < db.GetCount(); ++r) {
            minX = std::min(minX, db.GetX(r)), maxX = std::max(maxX, db.GetX(r));
            minY = std::min(minY, db.GetY(r)), maxY = std::max(maxY, db.GetY(r));
        }
        const double w = (maxX - minX) / 4, h = (maxY - minY) / 2;
        x0_ = (minX + maxX) / 2 - w;
        y0_ = (minY + maxY) / 2 - h / 2;
        width_ = w;
        CField& f = *fields::GetField(job);
        f.Clear();
        const int a = f.AddVertex(x0_, y0_), b = f.AddVertex(x0_ + w, y0_),
                  c = f.AddVertex(x0_ + 2 * w, y0_), d = f.AddVertex(x0_ + 2 * w, y0_ + h),
                  e = f.AddVertex(x0_ + w, y0_ + h), g = f.AddVertex(x0_, y0_ + h);
        auto L = [&](int p, int q) { return static_cast<std::uint16_t>(f.AddLink(p, q)); };
        const std::uint16_t shared = L(b, e);
        f.AddSection({L(a, b), shared, L(e, g), L(g, a)});
        f.AddSection({L(b, c), L(c, d), L(d, e), shared});
        f.SetSectionDefaults();
        f.SetLinkFlags(shared, CField::kHingeLink);
        f.m_type = {CField::kPlane, CField::kPlane};
        f.m_cutFill = {100, 120};
        f.m_borrow = {0, 0};
        vertexB_ = b;
    }

    std::vector<std::string> opened_;
    double x0_ = 0, y0_ = 0, width_ = 0;
    int vertexB_ = -1;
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
    for (double y : {y0_, y0_ + 10})
        EXPECT_NEAR(f.GetPlaneHeight(0, x0_ + width_, y), f.GetPlaneHeight(1, x0_ + width_, y),
                    1e-4);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened_[0]).filename(), "grading_calculations.rtf");
    EXPECT_TRUE(std::filesystem::exists(opened_[0]));
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // The current section alone: its lines in a message, no file.
    prompt_->Clear();
    ASSERT_TRUE(kit::Run(gridlpui::kCmdGradeCurrentSectionBestFit, ContextOf(view)));
    EXPECT_NE(prompt_->LastText().find("Calculating grades for Section"), std::string::npos)
        << prompt_->LastText();
    EXPECT_EQ(opened_.size(), 1u);
    uitest::Pump(std::chrono::milliseconds(200));
    uitest::SaveScreenshot("BestFitGradedField");
}

TEST_F(BestFitCommandsTest, DroppingAVertexWithDesignContoursShownRegradesItsSections)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    DrawField(view);
    CField& f = *fields::GetField(*view->GetJob());
    f.m_aa = {-5, -5};
    view->m_showDesignContours = true;
    view->PrepareTools();
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_NE(tools, nullptr);
    const ScreenPoint p = tools->WorldToScreen(f.GetVertexX(vertexB_), f.GetVertexY(vertexB_));
    tools->OnLButtonDown(p.x, p.y);
    tools->OnLButtonDown(p.x, p.y);
    ASSERT_TRUE(tools->m_draggingFieldVertex);
    const ScreenPoint q =
        tools->WorldToScreen(f.GetVertexX(vertexB_) + width_ / 10, f.GetVertexY(vertexB_));
    tools->OnMouseMove(q.x, q.y);
    tools->OnLButtonUp(q.x, q.y);
    uitest::Pump();
    // Both sections at the vertex have best-fit planes now, meeting on the
    // moved hinge, and the design contours were built; no report file.
    EXPECT_NE(f.m_aa[0], -5);
    EXPECT_NE(f.m_aa[1], -5);
    const double hx = f.GetVertexX(vertexB_), hy = f.GetVertexY(vertexB_);
    EXPECT_NEAR(f.GetPlaneHeight(0, hx, hy), f.GetPlaneHeight(1, hx, hy), 1e-4);
    EXPECT_GT(gridlpui::ViewDesignContours(*view).Count(), 0u);
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(view->GetWindow()->IsFrozen());
}

TEST_F(BestFitCommandsTest, SimplexGradingOfTheFieldAsksTheGridSizeAndFillsTheDesign)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    DrawField(view);
    CField& f = *fields::GetField(*view->GetJob());
    f.m_useMinX = {1, 1};
    f.m_useMaxX = {1, 1};
    f.m_minX = {0.1, 0.1};
    f.m_maxX = {1.0, 1.0};
    bool asked = false;
    WhenModal([&](wxDialog* d) {
        asked = true;
        uitest::Pump(std::chrono::milliseconds(150));
        uitest::SaveScreenshot("SimplexGradeFieldGridSize");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(d->FindWindow(wxID_OK));
        d->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(gridlpui::OnSimplexGradeField(*view, wxGetApp().GetMainFrame()),
              gridlp::SimplexFieldEnd::Graded)
        << prompt_->LastText();
    EXPECT_TRUE(asked);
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
    preview->Close(true);
    uitest::Pump();
    // The switches stay for printing from the preview.
    EXPECT_TRUE(planviewui::GetPlanPrintState(view).reportGridHeights);
}
