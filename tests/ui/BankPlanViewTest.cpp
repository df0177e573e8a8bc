// Banks on a real plan window of the sample job under Xvfb: Insert Align
// arms the tool and the presses and Enter lay a bank alignment out (Insert
// Stop a stop line), Calculate runs Bank Alignment Properties, whose OK traces
// the alignment's banks on a worker under the progress dialog and makes them
// drains, and Insert Contour traces one contour bank from a seed picked on
// the plan. Screenshots after each step.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <string>

#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/ui/DrainCommands.h"
#include "hydrology/BankAlignment.h"
#include "hydrology/HydrologyJobParts.h"
#include "hydrology/ui/BankCommands.h"
#include "hydrology/ui/BankDialogs.h"
#include "hydrology/ui/HydrologyCommands.h"
#include "hydrology/ui/OutletParameters.h"
#include "planview/PlanLayers.h"
#include "planview/PlanTools.h"
#include "planview/ui/BrantlowView.h"
#include "shell/ui/MainFrame.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace bankplantest {

// The fixture swaps the dialog runner for one that plays the user: it shows each bank dialog,
// applies whatever m_fillProperties or m_fillContour holds and calls the dialog's own handlers to
// get the result. The test sets those hooks before it runs a command, sends mouse and key events
// to the plan window, and then checks the job's bank and drain lists. Its steps build on each
// other: the drawn alignment supplies the length the spacings are taken from, Calculate leaves
// four drains, and the contour bank is then expected as the fifth.
class BankPlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        drains::RegisterDrainJobPart();
        hydrology::RegisterHydrologyJobParts();
    }
    void AfterStartUp() override
    {
        drainsui::RegisterDrainCommands();
        hydrologyui::RegisterHydrologyCommands();
        // Stands in for a modal loop: the dialog is shown, driven and hidden within this one call.
        // The lambda captures the fixture, so it has to be removed again before the fixture goes
        // away.
        hydrologyui::SetDialogRunnerForTesting([this](wxDialog& dialog) {
            dialog.Show();
            uitest::Pump(std::chrono::milliseconds(150));
            int result = wxID_CANCEL;
            if (auto* p = dynamic_cast<CBankAlignmentProperties*>(&dialog)) {
                // The picture is taken before the hook runs, so it shows the dialog as it came up;
                // the contour dialog below is filled first and pictured afterwards.
                EXPECT_TRUE(uitest::SaveWindowShot(p, "BankPlan.properties",
                                                   std::chrono::milliseconds(200)));
                if (m_fillProperties) m_fillProperties(*p);
                result = p->OnCalculate() ? wxID_OK : wxID_CANCEL;
            } else if (auto* c = dynamic_cast<CContourBank*>(&dialog)) {
                if (m_fillContour) m_fillContour(*c);
                EXPECT_TRUE(uitest::SaveWindowShot(c, "BankPlan.contourDialog",
                                                   std::chrono::milliseconds(200)));
                // On a pick the result stays wxID_CANCEL: this round of the dialog ends without
                // OK, and the command waits for a press on the plan.
                if (m_pickStart) {
                    c->OnPickStart();
                } else {
                    result = c->OnOK() ? wxID_OK : wxID_CANCEL;
                }
            }
            dialog.Hide();
            return result;
        });
    }
    // An empty runner drops the lambda that holds this fixture's pointer.
    void BeforeShutDown() override { hydrologyui::SetDialogRunnerForTesting({}); }

    static void RedrawAndWait(CBrantlowView* view)
    {
        // The count is read before the scene is invalidated, so a pass that ends during the first
        // pump is still noticed. The wait gives up after 40 rounds of 50 ms, about two seconds,
        // without failing the test.
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    void Click(wxWindow* w, wxPoint p)
    {
        Mouse(w, wxEVT_MOTION, p, false);
        Mouse(w, wxEVT_LEFT_DOWN, p, true);
        Mouse(w, wxEVT_LEFT_UP, p, false);
    }
    static void Type(wxTextCtrl* box, const std::string& text)
    {
        box->SetValue(wxString::FromUTF8(text));
    }

    // An empty hook leaves the dialog's fields as they came up.
    std::function<void(CBankAlignmentProperties&)> m_fillProperties;
    std::function<void(CContourBank&)> m_fillContour;
    // Chooses how the contour dialog ends: true goes to picking the seed on the plan, false
    // presses OK.
    bool m_pickStart = false;
};

TEST_F(BankPlanViewTest, ABankIsDrawnCalculatedIntoDrainsAndAContourBankTraced)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CBankAlignmentList* banks = hydrology::GetBanks(job);
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_TRUE(banks && drains);
    ASSERT_NE(surface::GetWorkingModel(job), nullptr);
    wxWindow* w = view->GetWindow();
    const double x0 = job.m_points.GetMinX(), x1 = job.m_points.GetMaxX();
    const double y0 = job.m_points.GetMinY(), y1 = job.m_points.GetMaxY();
    // Positions are fractions of the extent of the job's points, so the test needs no coordinates
    // of the sample. With x from 1000 to 1400, a fraction of 0.3 gives 1000 + 400 * 0.3 = 1120.
    auto world = [&](double fx, double fy) {
        return std::pair{x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy};
    };
    auto px = [&](double fx, double fy) {
        const auto [x, y] = world(fx, fy);
        return At(view, x, y);
    };
    CMainFrame* frame = wxGetApp().GetMainFrame();

    // Draw a bank alignment across the field, then a stop line.
    ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandInsertBankAlignment));
    planview::CPlanToolController* tools = view->GetTools();
    ASSERT_TRUE(tools && tools->m_toolInsertBank);
    // Three presses have to give exactly three nodes; Enter ends the line and adds none, which the
    // node count below confirms.
    for (wxPoint p : {px(0.3, 0.2), px(0.35, 0.5), px(0.3, 0.8)}) Click(w, p);
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandInsertBankStop));
    for (wxPoint p : {px(0.8, 0.1), px(0.8, 0.9)}) Click(w, p);
    Key(w, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    // Alignments are kept in the order drawn: index 0 is the bank, index 1 the stop line.
    ASSERT_EQ(banks->GetCount(), 2);
    EXPECT_EQ(banks->GetBank(0).name, "bank1");
    EXPECT_EQ(banks->GetBank(0).GetNodeCount(), 3);
    EXPECT_TRUE(banks->GetBank(1).stop);
    RedrawAndWait(view);
    const auto& layers = view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Banks), layers.end());
    EXPECT_TRUE(uitest::SaveWindowShot(w, "BankPlan.drawn", std::chrono::milliseconds(200)));

    // Calculate: banks every 40 along the alignment, level, both sides.
    const double length = banks->GetBank(0).GetLength();
    // The hook runs inside RunCommand below, while the locals it captures by reference are alive.
    // A failed ASSERT leaves only this lambda, and the runner still goes on to OnCalculate.
    m_fillProperties = [&](CBankAlignmentProperties& p) {
        ASSERT_EQ(p.Names()->GetCount(), 1u) << "stop lines are not offered";
        EXPECT_EQ(p.Names()->GetString(0), "bank1");
        Type(p.Edit(CBankAlignmentProperties::IDC_LEFT_GRADE), "0");
        Type(p.Edit(CBankAlignmentProperties::IDC_RIGHT_GRADE), "0");
        Type(p.Edit(CBankAlignmentProperties::IDC_SMOOTHING), "0");
        Type(p.Edit(CBankAlignmentProperties::IDC_POINT_DISTANCE), "5");
        p.Grid()->ClearGrid();
        // Rows 0 and 2 are filled and row 1 stays blank. For a length of 200 the cells read 50.0
        // and 150.0, and the two spacingValues checked later show that the blank row is not
        // counted.
        p.Grid()->SetCellValue(0, 0, wxString::Format("%.1f", length * 0.25));
        p.Grid()->SetCellValue(2, 0, wxString::Format("%.1f", length * 0.75));
        // The range buttons show the alignment's range and keep what was typed.
        for (int id :
             {CBankAlignmentProperties::IDC_BY_HEIGHT, CBankAlignmentProperties::IDC_BY_DISTANCE}) {
            auto* radio = dynamic_cast<wxRadioButton*>(p.FindWindow(id));
            ASSERT_NE(radio, nullptr);
            radio->SetValue(true);
            // SetValue on a radio button sends no event in wxWidgets, so the click is sent by hand
            // to make the dialog's handler run.
            wxCommandEvent click(wxEVT_RADIOBUTTON, id);
            click.SetEventObject(radio);
            radio->GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(p.Grid()->GetCellValue(0, 0), wxString::Format("%.1f", length * 0.25));
            EXPECT_EQ(p.Grid()->GetCellValue(2, 0), wxString::Format("%.1f", length * 0.75));
        }
        // The distance button was clicked last, so the upper end of the range is the alignment's
        // length in whole units: 212.4 would read "max: 212".
        EXPECT_EQ(p.Edit(CBankAlignmentProperties::IDC_HIGHEST)->GetValue(),
                  wxString::Format("max: %.0f", length));
    };
    ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandBankProperties));
    uitest::Pump(std::chrono::milliseconds(200));
    std::vector<std::string> names;
    drains->GetNames(names);
    // Two spacings with a bank on both sides make four drains. They are numbered by spacing from
    // 0, and the right side comes before the left.
    EXPECT_EQ(names, (std::vector<std::string>{"bank1_right0", "bank1_left0", "bank1_right1",
                                               "bank1_left1"}))
        << m_prompt->LastText();
    // A drain needs two nodes to have any length, so a trace that stopped at its start would fail
    // here.
    for (int i = 0; i < drains->GetCount(); ++i)
        EXPECT_GE(drains->GetDrain(i).m_NodeX.size(), 2u) << i;
    EXPECT_EQ(banks->GetBank(0).spacingValues.size(), 2u);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "BankPlan.calculated", std::chrono::milliseconds(200)));

    // Insert Contour: Pick puts the seed on the plan, the dialog comes back
    // with it and OK traces the bank.
    m_pickStart = true;
    m_fillContour = [](CContourBank& c) {
        c.Edit(CContourBank::IDC_DRAIN_NAME)->SetValue("Top bank");
        c.Edit(CContourBank::IDC_TOTAL)->SetValue("400");
        c.Edit(CContourBank::IDC_SMOOTHING)->SetValue("20");
    };
    ASSERT_TRUE(frame->RunCommand(hydrologyui::kCommandInsertContourBank));
    // The command has returned with no bank made yet; both flags must be set for the next press on
    // the plan to count as the seed.
    ASSERT_TRUE(tools->m_pickPositionPending && tools->m_contourBankPending);
    // This must change before the click, because the click brings the dialog back through the same
    // runner. Left true, it would ask for another pick instead of pressing OK. With the hook
    // cleared nothing is typed again, so the name found below must have survived the pick.
    m_pickStart = false;
    m_fillContour = nullptr;
    const auto [sx, sy] = world(0.55, 0.6);
    Click(w, px(0.55, 0.6));
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_EQ(drains->GetCount(), 5) << ::testing::PrintToString(m_prompt->Texts());
    const drains::CDrain& bank = drains->GetDrain(4);
    EXPECT_EQ(bank.m_Name, "Top bank");
    ASSERT_GE(bank.m_NodeX.size(), 2u);
    // The seed went through whole window pixels, so it is compared within 1/200 of the extent: 2
    // units for a job 400 wide. It must be the first node of the traced bank.
    EXPECT_NEAR(bank.m_NodeX[0], sx, (x1 - x0) / 200);
    EXPECT_NEAR(bank.m_NodeY[0], sy, (y1 - y0) / 200);
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(w, "BankPlan.contourBank", std::chrono::milliseconds(200)));
}

}  // namespace bankplantest
