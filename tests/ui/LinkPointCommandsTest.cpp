// The plan's commands for points along section links, pivot and grid
// points, and the field pane's toolbar, on the sample job under Xvfb: each
// refuses what it must with its message and nothing changed, and good input
// gives the points.
#include "tests/ui/FieldSampleViewTest.h"
#include "tests/ui/DialogDriving.h"

#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cmath>
#include <functional>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "document/JobArchive.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/LinkPointRows.h"
#include "fields/PivotCoordinates.h"
#include "fields/ui/FieldParamsView.h"
#include "fields/ui/LinkPointCommands.h"
#include "gridlp/PivotGrading.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "gridlp/ui/PivotGridCommands.h"
#include "planview/CommonLinkPoints.h"
#include "planview/GridMarkPoints.h"
#include "planview/ui/ExtraSectionPoints.h"
#include "kit/ui/ShellIds.h"

namespace {

using planviewui::CExtraSectionPoints;
using uitest::Press;
using uitest::Type;

// Runs `act` on the next modal dialog once it is up and settled.
void WhenModal(std::function<void(wxDialog*)> act, int tries = 300)
{
    uitest::WhenModal(std::move(act), tries, std::chrono::milliseconds(30));
}

class LinkPointCommandsTest : public FieldSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        FieldSampleViewTest::BeforeStartUp();
        // Each archive copy a second after the one before (the copies are
        // named by the second they are made in).
        document::SetArchiveClockForTesting([this] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mon = 11;
            t.tm_mday = 16;
            t.tm_sec = m_seconds++;
            std::mktime(&t);
            return t;
        });
    }
    void TearDown() override
    {
        document::SetArchiveClockForTesting(nullptr);
        FieldSampleViewTest::TearDown();
    }
    // Two sections side by side over the sample, sharing x = 500100 (link 1).
    void TwoSections()
    {
        const double xs[] = {500050, 500100, 500100, 500050, 500150, 500150};
        const double ys[] = {6200050, 6200050, 6200100, 6200100, 6200050, 6200100};
        for (int v = 0; v < 6; ++v) m_field->AddVertex(xs[v], ys[v]);
        const int pairs[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
        for (const auto& l : pairs) m_field->AddLink(l[0], l[1]);
        m_field->AddSection({0, 1, 2, 3});
        m_field->AddSection({4, 5, 6, 1});
        m_field->SetSectionDefaults();
    }
    std::int32_t Highest() { return m_job->m_points.GetHighestNumber(); }
    int Described(const std::string& text)
    {
        int n = 0;
        const CPointDatabase& p = m_job->m_points;
        for (std::int32_t r = 0; r < p.GetCount(); ++r)
            if (p.GetPointNumber(r) > 0 && p.GetDescription(r) == text) ++n;
        return n;
    }
    bool Run(int id) { return m_frame->RunCommand(id); }

    int m_seconds = 0;
};

TEST_F(LinkPointCommandsTest, RowsBesideTheSelectedLinkAreRefusedWhenBadAndRemovedAgain)
{
    Open();
    TwoSections();
    const std::int32_t highest = Highest();
    // Nothing selected: told.
    ASSERT_TRUE(Run(fieldsui::kCmdAddLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), fields::kNoLinksSelectedText);

    m_field->m_selectedLinks = {1};
    // Text that is no number stays in the dialog; a spacing the checks refuse ends it.
    WhenModal([&](wxDialog* d) {
        auto* next = dynamic_cast<wxTextCtrl*>(d->FindWindow(CExtraSectionPoints::IDC_NEXT_NUMBER));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetValue(), wxString::Format("%d", highest + 1));
        uitest::SaveScreenshot("LinkPoints.dialog");
        Type(d, CExtraSectionPoints::IDC_OFFSET, "half");
        Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        Type(d, CExtraSectionPoints::IDC_OFFSET, "150");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(fieldsui::kCmdAddLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), planview::kPointsTooFarText);
    EXPECT_EQ(Highest(), highest);
    EXPECT_EQ(m_job->FindStringFolder(fields::kLinkPointsFolder), nullptr);

    WhenModal([&](wxDialog* d) {
        Type(d, CExtraSectionPoints::IDC_SPACING, "10");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(fieldsui::kCmdAddLinkPoints));
    const std::string tag = "$link" + std::to_string(m_field->GetLinkId(1));
    // 50 long at 10 apart: six a side.
    EXPECT_EQ(Highest(), highest + 12);
    EXPECT_EQ(Described(tag), 12);
    CStringStore* discon = m_job->FindStringFolder(fields::kLinkPointsFolder);
    ASSERT_NE(discon, nullptr);
    EXPECT_EQ(discon->GetStringCount(), 2);
    uitest::Pump(std::chrono::milliseconds(200));
    uitest::SaveScreenshot("LinkPoints.rows");

    // Remove All asks first: No keeps them.
    m_prompt->Script(platform::Answer::No);
    ASSERT_TRUE(Run(fieldsui::kCmdRemoveAllLinkPoints));
    EXPECT_EQ(Described(tag), 12);
    ASSERT_TRUE(Run(fieldsui::kCmdRemoveLinkPoints));
    EXPECT_EQ(Described(tag), 0);
    int vertices = 0;
    for (int i = 0; i < discon->GetStringCount(); ++i) vertices += discon->GetVertexCount(i);
    EXPECT_EQ(vertices, 0);

    // The hinge toggle of the selection.
    ASSERT_TRUE(Run(fieldsui::kCmdToggleHingeLinks));
    EXPECT_TRUE(m_field->IsHingeLink(1));
    EXPECT_FALSE(m_field->IsHingeLink(0));
}

TEST_F(LinkPointCommandsTest, EdgePointsGoAlongTheOuterEdgesOnlyAndAreDeletedByTheirTag)
{
    Open();
    // No sections: nothing unique.
    ASSERT_TRUE(Run(fieldsui::kCmdAddEdgeLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), fields::kNoUniqueLinksText);
    TwoSections();
    const std::int32_t highest = Highest();
    WhenModal([&](wxDialog* d) {
        Type(d, CExtraSectionPoints::IDC_NEXT_NUMBER, "1");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(fieldsui::kCmdAddEdgeLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), planview::kNumberTooSmallText);
    EXPECT_EQ(Highest(), highest);

    WhenModal([&](wxDialog* d) {
        Type(d, CExtraSectionPoints::IDC_SPACING, "25");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(fieldsui::kCmdAddEdgeLinkPoints));
    // Six outer edges of 50 at 25 apart: 0 and 25 on each.
    EXPECT_EQ(Described("$link points"), 12);
    for (std::int32_t n = highest + 1; n <= highest + 12; ++n) {
        const std::int32_t r = m_job->m_points.FindPoint(n);
        ASSERT_GE(r, 0);
        // None inside the shared link (x = 500100 between its two ends).
        const double y = m_job->m_points.GetY(r);
        const bool onShared =
            std::fabs(m_job->m_points.GetX(r) - 500100) < 1e-6 && y > 6200050.5 && y < 6200099.5;
        EXPECT_FALSE(onShared) << n;
    }
    m_job->AddPoint("", highest + 100, 500060, 6200060, 100.0f, "", "fence link points", 0, 0, 0, 0,
                    0, 0, true);
    ASSERT_TRUE(Run(fieldsui::kCmdDeleteEdgeLinkPoints));
    EXPECT_EQ(Described("$link points"), 0);
    EXPECT_EQ(Described("fence link points"), 1);
}

TEST_F(LinkPointCommandsTest, PivotAndGridPointCommandsRefuseWithoutWhatTheyNeed)
{
    Open();
    const std::int32_t highest = Highest();
    ASSERT_TRUE(Run(gridlpui::kCmdGridAlongPivot));
    EXPECT_EQ(m_prompt->LastText(), fields::kNoPivotText);
    ASSERT_TRUE(Run(gridlpui::kCmdGradePivot));
    EXPECT_EQ(m_prompt->LastText(), fields::kNoPivotText);
    ASSERT_TRUE(Run(gridlpui::kCmdSectionAlignmentCoordinates));
    EXPECT_EQ(m_prompt->LastText(), fields::kNoAlignmentText);
    EXPECT_LT(m_job->m_attributes.FindColumn(fields::kLpEast), 0);
    EXPECT_EQ(Highest(), highest);

    // The pivot at a sample point: its coordinates for every point.
    CPointDatabase& p = m_job->m_points;
    p.SetCode(p.FindPoint(12), "PIVOT");
    ASSERT_TRUE(Run(gridlpui::kCmdGridAlongPivot));
    EXPECT_GE(m_job->m_attributes.FindColumn(fields::kLpBear), 0);
    EXPECT_EQ(m_job->m_attributes.GetDoubleByName(fields::kLpDst, p.FindPoint(12)), 0.0);

    // The grading: with a Plane section it is refused before anything runs.
    TwoSections();
    m_field->m_type[0] = CField::kPlane;
    ASSERT_TRUE(Run(gridlpui::kCmdGradePivot));
    EXPECT_EQ(m_prompt->LastText(), gridlp::kPivotNoPlanesText);
    // Variable sections reach the options dialog; Cancel ends the run.
    for (auto& type : m_field->m_type) type = CField::kVariable;
    bool options = false;
    WhenModal([&](wxDialog* d) {
        options = dynamic_cast<gridlpui::CPreGradeByTriangle*>(d) != nullptr;
        uitest::SaveScreenshot("PivotGrading.options");
        Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(Run(gridlpui::kCmdGradePivot));
    EXPECT_TRUE(options);

    // Grid points from the next thousand, on the view's grid.
    ASSERT_GT(m_view->GetGridList().GetCount(), 0);
    const std::int32_t first = planview::NextThousand(p);
    ASSERT_TRUE(Run(gridlpui::kCmdAddPointsOnGrid));
    EXPECT_EQ(m_prompt->LastText(), planview::kPointsAlongGridText);
    const std::size_t nodes = planview::GridNodes(m_view->GetGridList().GetAt(0)).size();
    EXPECT_EQ(Highest(), first + static_cast<std::int32_t>(nodes) - 1);
    // Stored with both heights: the sample's points take design heights.
    for (std::int32_t r = 0; r < p.GetCount(); ++r) p.SetDesignHeight(r, p.GetHeight(r) - 0.5f);
    ASSERT_TRUE(Run(gridlpui::kCmdStoreGridPoints));
    EXPECT_NE(m_prompt->LastText().find("points added to database - start number"),
              std::string::npos)
        << m_prompt->LastText();
    // Without a grid the adder says so and adds nothing.
    m_view->GetGridList() = CPlanGridList();
    const std::int32_t before = Highest();
    ASSERT_TRUE(Run(gridlpui::kCmdAddPointsOnGrid));
    EXPECT_EQ(m_prompt->LastText(), planview::kNoGridText);
    EXPECT_EQ(Highest(), before);
}

TEST_F(LinkPointCommandsTest, TheFieldPanesToolbarSortsAndExpandsTheRows)
{
    Open();
    auto* pane = dynamic_cast<fieldsui::CFieldParamsView*>(
        wxWindow::FindWindowById(kit::kFieldPane, m_frame));
    ASSERT_NE(pane, nullptr);
    TwoSections();
    pane->SetField(m_field, 0);
    wxToolBar* bar = pane->GetToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->FindById(fieldsui::CFieldParamsView::ID_SORT_PROPERTIES), nullptr);
    EXPECT_NE(bar->FindById(fieldsui::CFieldParamsView::ID_EXPAND_ALL), nullptr);
    wxPropertyGrid* grid = pane->GetGrid();
    auto click = [&](int id) {
        wxCommandEvent e(wxEVT_TOOL, id);
        e.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(e);
        uitest::Pump(std::chrono::milliseconds(50));
    };
    // The groups, collapsed, open again by Expand All.
    wxPGProperty* results = grid->GetProperty("Design Results");
    ASSERT_NE(results, nullptr);
    grid->Collapse(results);
    EXPECT_FALSE(results->IsExpanded());
    click(fieldsui::CFieldParamsView::ID_EXPAND_ALL);
    EXPECT_TRUE(results->IsExpanded());

    // Alphabetic: one list without groups, the first row "Bearing".
    click(fieldsui::CFieldParamsView::ID_SORT_PROPERTIES);
    EXPECT_TRUE(pane->IsAlphabetic());
    EXPECT_TRUE(bar->GetToolState(fieldsui::CFieldParamsView::ID_SORT_PROPERTIES));
    wxPGProperty* top = grid->wxPropertyGridInterface::GetFirst(wxPG_ITERATE_VISIBLE);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetLabel(), "Bearing");
    int shown = 0;
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) {
        EXPECT_FALSE((*it)->IsCategory());
        ++shown;
    }
    // All but MaxX and MaxY of a Plane section.
    EXPECT_EQ(shown, fieldsui::CFieldParamsView::kRowCount - 2);
    uitest::SaveScreenshot("FieldPane.alphabetic");
    // Edits still go to the section.
    pane->EditRow(fieldsui::CFieldParamsView::CutFill, "125");
    EXPECT_DOUBLE_EQ(m_field->m_cutFill[0], 125);
    // Back in the groups.
    click(fieldsui::CFieldParamsView::ID_SORT_PROPERTIES);
    EXPECT_FALSE(pane->IsAlphabetic());
    top = grid->wxPropertyGridInterface::GetFirst(wxPG_ITERATE_VISIBLE);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsCategory());
    EXPECT_EQ(top->GetLabel(), "Design Properties");
    uitest::SaveScreenshot("FieldPane.grouped");

    // Shown again: the Field pane is the pane shown last.
    m_frame->SetActivePane(6);
    pane->Hide();
    pane->Show();
    uitest::Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(m_frame->GetActivePane(), fieldsui::CFieldParamsView::kPaneNumber);
}

TEST(FieldPaneFont, TheHeightGrowsInTheTabletModes)
{
    struct Case {
        int menu, mode, height;
    };
    for (const Case c : {Case{12, 0, 12}, Case{12, 1, 18}, Case{11, 1, 16}, Case{12, 2, 24}})
        EXPECT_EQ(fieldsui::CFieldParamsView::PaneFontHeight(c.menu, c.mode), c.height)
            << c.menu << " " << c.mode;
}

}  // namespace
