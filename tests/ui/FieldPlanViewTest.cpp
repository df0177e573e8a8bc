// The grading field on a real plan window of the sample job under Xvfb: a
// section drawn with the mouse, split by a line across it, a vertex
// dragged, an entry and a picked bearing arrow abandoned by Esc; the Field
// pane showing, editing and deleting sections; the field's plan commands
// and the defaults dialog.
#include "tests/ui/FieldSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "fields/FieldCommands.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldDefaultsDialog.h"
#include "fields/ui/FieldParamsView.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanTools.h"
#include "kit/ui/ShellIds.h"

using planview::WorldPoint;

namespace {

using fieldsui::CFieldParamsView;

class FieldPlanViewTest : public FieldSampleViewTest {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(FieldSampleViewTest::Open());
        m_window = m_view->GetWindow();
        m_x0 = m_job->m_points.GetMinX(), m_x1 = m_job->m_points.GetMaxX();
        m_y0 = m_job->m_points.GetMinY(), m_y1 = m_job->m_points.GetMaxY();
        m_pane =
            dynamic_cast<CFieldParamsView*>(wxWindow::FindWindowById(kit::kFieldPane, m_frame));
        ASSERT_NE(m_pane, nullptr);
    }
    // The world point at the fractions of the job's extents.
    WorldPoint World(double fx, double fy) const
    {
        return {m_x0 + (m_x1 - m_x0) * fx, m_y0 + (m_y1 - m_y0) * fy};
    }
    wxPoint Px(WorldPoint w) const { return At(m_view, w.x, w.y); }
    void Click(wxPoint p)
    {
        Mouse(m_window, wxEVT_MOTION, p, false);
        Mouse(m_window, wxEVT_LEFT_DOWN, p, true);
        Mouse(m_window, wxEVT_LEFT_UP, p, false);
    }
    // A polyline with the field edge tool, ended by Enter.
    void DrawLine(const std::vector<WorldPoint>& points)
    {
        ASSERT_TRUE(m_frame->RunCommand(planview::cmd::kInsertFieldEdge));
        for (const WorldPoint& w : points) Click(Px(w));
        Key(m_window, WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(200));
    }
    void RedrawAndWait()
    {
        const int passes = m_view->GetFullPassCount();
        m_view->InvalidateScene();
        for (int i = 0; i < 40 && m_view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    int NearestVertex(WorldPoint w) const
    {
        int best = -1;
        double d = 1e300;
        for (int v = 0; v < m_field->GetVertexCount(); ++v) {
            const double e =
                PointDistance(m_field->GetVertexX(v), m_field->GetVertexY(v), w.x, w.y);
            if (e < d) d = e, best = v;
        }
        return best;
    }
    // The square a b c d of the middle of the job as a section.
    void DrawSquare()
    {
        m_prompt->Script(platform::Answer::Yes);
        DrawLine({m_a, m_b, m_c, m_d, m_a});
    }
    void SetUp() override
    {
        PlanSampleViewTest::SetUp();
        Open();
        m_a = World(0.3, 0.3), m_b = World(0.6, 0.3), m_c = World(0.6, 0.6), m_d = World(0.3, 0.6);
    }

    wxWindow* m_window = nullptr;
    CFieldParamsView* m_pane = nullptr;
    double m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
    WorldPoint m_a, m_b, m_c, m_d;
};

TEST_F(FieldPlanViewTest, ASquareDrawnWithTheMouseIsSplitAndAVertexDraggedOnThePlan)
{
    DrawSquare();
    EXPECT_TRUE(m_prompt->Saw("Do you want to create a new Section?"));
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_field->GetSectionLinks(0).size(), 4u);
    EXPECT_TRUE(m_field->IsSectionClosed(0));
    // The pane follows: one entry, the section's defaults.
    EXPECT_EQ(m_pane->GetSectionChoice()->GetCount(), 1u);
    EXPECT_EQ(m_pane->GetSectionChoice()->GetString(0), "Section1");

    // The plan draws it: the field layer in the pass and the link on the screen.
    RedrawAndWait();
    const auto& layers = m_view->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Fields), layers.end());
    const platform::ImageSurface* scene = m_view->GetSceneCache();
    ASSERT_NE(scene, nullptr);
    const wxPoint mid = Px({(m_a.x + m_b.x) / 2, m_a.y});
    const double s = m_view->GetDpiScale();
    bool linkSeen = false;
    for (int dy = -3; dy <= 3 && !linkSeen; ++dy) {
        const platform::Colour c =
            scene->PixelColour(static_cast<int>(mid.x * s), static_cast<int>((mid.y + dy) * s));
        // Yellow of the current section over the magenta link: full red, little blue.
        linkSeen = platform::ColourRed(c) == 255 && platform::ColourBlue(c) < 200 &&
                   platform::ColourGreen(c) > 60;
    }
    EXPECT_TRUE(linkSeen);
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.drawn"));

    // A diagonal across it, answered Yes, makes two sections of three links.
    m_prompt->Script(platform::Answer::Yes);
    DrawLine({m_a, m_c});
    EXPECT_TRUE(m_prompt->Saw("Do you want to delete existing section and create 2 new ones?"));
    ASSERT_EQ(m_field->GetSectionCount(), 2);
    EXPECT_EQ(m_field->GetSectionLinks(0).size(), 3u);
    EXPECT_EQ(m_field->GetSectionLinks(1).size(), 3u);
    EXPECT_EQ(m_pane->GetSectionChoice()->GetCount(), 2u);

    // A press marks corner b, the next starts its drag, the release drops it.
    const int v = NearestVertex(m_b);
    ASSERT_GE(v, 0);
    const wxPoint from = Px(m_b);
    Click(from);
    Mouse(m_window, wxEVT_LEFT_DOWN, from, true);
    const wxPoint to(from.x + 40, from.y - 30);
    for (int i = 1; i <= 5; ++i)
        Mouse(m_window, wxEVT_MOTION, wxPoint(from.x + 8 * i, from.y - 6 * i), true);
    Mouse(m_window, wxEVT_LEFT_UP, to, false);
    uitest::Pump(std::chrono::milliseconds(200));
    const WorldPoint moved = m_view->ScreenToWorld(to.x, to.y);
    const double tolerance = (m_x1 - m_x0) / 100;
    EXPECT_NEAR(m_field->GetVertexX(v), moved.x, tolerance);
    EXPECT_NEAR(m_field->GetVertexY(v), moved.y, tolerance);
    EXPECT_EQ(m_field->m_dragVertex, -1);
    EXPECT_TRUE(m_field->IsSectionClosed(0));
    RedrawAndWait();
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.splitAndDragged"));
}

TEST_F(FieldPlanViewTest, EscAbandonsALineBeingDrawnAndAPickedBearingArrow)
{
    DrawSquare();
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    const int links = m_field->GetLinkCount();
    ASSERT_TRUE(m_frame->RunCommand(planview::cmd::kInsertFieldEdge));
    Click(Px(World(0.7, 0.7)));
    Click(Px(World(0.8, 0.8)));
    Key(m_window, WXK_ESCAPE);
    Key(m_window, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_field->GetLinkCount(), links);
    EXPECT_EQ(m_field->GetSectionCount(), 1);

    // A press on the bearing arrow picks it; Esc lets it go.
    double lx = 0, ly = 0;
    ASSERT_TRUE(m_field->FindLabelPosition(&m_job->m_points, 0, lx, ly));
    ASSERT_FALSE(m_field->m_bearing.empty());
    double dx = 0, dy = 0;
    const double dips = 30.0;  // along the arrow, well inside its box
    const double unitsPerDip = (m_x1 - m_x0) / (Px(World(1, 0)).x - Px(World(0, 0)).x);
    PolarOffset(m_field->m_bearing[0] * 3.14159265358979323846 / 180.0, dips * unitsPerDip, &dx,
                &dy);
    Click(Px({lx + dx, ly + dy}));
    EXPECT_EQ(m_field->m_bearingDragSection, 0);
    Key(m_window, WXK_ESCAPE);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(m_field->m_bearingDragSection, -1);
}

TEST_F(FieldPlanViewTest, ThePaneShowsStoresAndDeletesSectionsWithoutLosingPrecision)
{
    DrawSquare();
    m_prompt->Script(platform::Answer::Yes);
    DrawLine({m_a, m_c});
    ASSERT_EQ(m_field->GetSectionCount(), 2);
    // A job in feet: areas in acres, volumes in cubic yards.
    m_job->m_nLengthUnit2 = 1;
    m_field->m_cutArea[0] = 43560;
    m_field->m_cutVol[0] = 270;
    m_field->m_cutPerHa[0] = 100;
    m_field->m_bearing[0] = 45.123456;
    m_field->m_maxRL[0] = 12.3456789;
    m_pane->SetField(m_field, 0);
    using R = CFieldParamsView;
    EXPECT_TRUE(m_pane->IsImperial());
    EXPECT_EQ(m_pane->GetRowText(R::CutArea), "1.000");
    EXPECT_EQ(m_pane->GetRowText(R::CutVol), "10");
    EXPECT_EQ(m_pane->GetRowText(R::CutPerArea), "16");
    EXPECT_EQ(m_pane->GetRow(R::CutPerArea)->GetLabel(), "Yds**3/Acre");
    EXPECT_EQ(m_pane->GetRowText(R::Bearing), "45.1235");
    EXPECT_EQ(m_pane->GetRowText(R::MaxRL), "12.346");

    // A value typed into the grid (its change event) is stored as typed and
    // ticks its limit; choosing another section and back keeps every value.
    wxPropertyGrid* grid = m_pane->GetGrid();
    grid->ChangePropertyValue(m_pane->GetRow(R::MinRL), wxString("101.123456 ft"));
    EXPECT_DOUBLE_EQ(m_field->m_minRL[0], 101.123456);
    EXPECT_EQ(m_field->m_useMinRL[0], 1);
    auto choose = [&](int section) {
        wxCommandEvent e(wxEVT_CHOICE, CFieldParamsView::IDC_SECTION);
        e.SetInt(section);
        e.SetEventObject(m_pane->GetSectionChoice());
        m_pane->GetSectionChoice()->SetSelection(section);
        m_pane->GetSectionChoice()->GetEventHandler()->ProcessEvent(e);
    };
    choose(1);
    EXPECT_EQ(m_pane->GetShownSection(), 1);
    EXPECT_EQ(m_field->GetCurrentSection(), 1);
    choose(0);
    EXPECT_EQ(m_field->m_bearing[0], 45.123456);
    EXPECT_EQ(m_field->m_maxRL[0], 12.3456789);
    EXPECT_DOUBLE_EQ(m_field->m_minRL[0], 101.123456);
    EXPECT_EQ(m_pane->GetRowText(R::MinRL), "101.123");

    // The Type row shows and hides the grade limits and stores the type.
    struct TypeCase {
        const char* type;
        std::uint16_t stored;
        bool maxX, minY, maxY;
    };
    for (const TypeCase& t :
         {TypeCase{"Variable", 1, true, true, true}, TypeCase{"All Way", 2, true, false, false},
          TypeCase{"Plane", 0, false, true, false}}) {
        grid->ChangePropertyValue(m_pane->GetRow(R::Type), wxString(t.type));
        EXPECT_EQ(m_field->m_type[0], t.stored) << t.type;
        EXPECT_EQ(m_pane->IsRowShown(R::MaxX), t.maxX) << t.type;
        EXPECT_EQ(m_pane->IsRowShown(R::MinY), t.minY) << t.type;
        EXPECT_EQ(m_pane->IsRowShown(R::MaxY), t.maxY) << t.type;
        EXPECT_TRUE(m_pane->IsRowShown(R::MinX)) << t.type;
    }
    // A click on a limit's name ticks it at once; leading numbers only.
    m_field->m_useMaxCut[0] = 0;
    m_pane->ShowValues(0);
    m_pane->ClickName(R::MaxCut);
    EXPECT_EQ(m_field->m_useMaxCut[0], 1);
    grid->ChangePropertyValue(m_pane->GetRow(R::CutFill), wxString("12abc"));
    EXPECT_EQ(m_field->m_cutFill[0], 12);
    // Text that does not begin with a number is refused with the reason.
    grid->ChangePropertyValue(m_pane->GetRow(R::CutFill), wxString("abc"));
    EXPECT_EQ(m_field->m_cutFill[0], 12);
    EXPECT_EQ(m_prompt->LastText(), "The cut/fill must be a number.");
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.pane"));

    // Delete asks with the section's number; Cancel keeps it, OK deletes
    // it and the chooser is filled again.
    auto pressDelete = [&] {
        wxCommandEvent e(wxEVT_BUTTON, CFieldParamsView::IDC_DELETE);
        e.SetEventObject(m_pane->GetDeleteButton());
        m_pane->GetDeleteButton()->GetEventHandler()->ProcessEvent(e);
    };
    choose(1);
    m_prompt->Script(platform::Answer::Cancel);
    pressDelete();
    EXPECT_EQ(m_prompt->LastText(), "Are you sure you wish to delete section2");
    EXPECT_EQ(m_field->GetSectionCount(), 2);
    m_prompt->Script(platform::Answer::Ok);
    pressDelete();
    EXPECT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_pane->GetSectionChoice()->GetCount(), 1u);
    EXPECT_EQ(m_pane->GetShownSection(), 0);
}

// The pane on screen after another section (of another type, other rows
// shown) and dialogs closed over it looks as it does drawn afresh: no value
// smeared over an older one, no strip of bare background across the values.
TEST_F(FieldPlanViewTest, ThePaneLooksAsDrawnAfreshAfterSectionsAndDialogsOverIt)
{
    DrawSquare();
    m_prompt->Script(platform::Answer::Yes);
    DrawLine({m_a, m_c});
    ASSERT_EQ(m_field->GetSectionCount(), 2);
    m_field->m_type[0] = 0, m_field->m_type[1] = 1;
    m_field->m_useMinX[1] = m_field->m_useMaxX[1] = 1;
    m_field->m_minX[0] = -0.1, m_field->m_minX[1] = -0.3;
    m_field->m_minY[0] = -0.08, m_field->m_minY[1] = -0.2;
    m_field->m_cutArea[0] = 222850, m_field->m_cutArea[1] = 3510;
    m_field->m_cutVol[0] = -17438, m_field->m_cutVol[1] = -20;
    m_field->m_bearing[0] = 90, m_field->m_bearing[1] = 12.5;
    m_frame->SetActivePane(CFieldParamsView::kPaneNumber);
    m_pane->SetField(m_field, 1);
    wxPropertyGrid* grid = m_pane->GetGrid();
    uitest::Pump(std::chrono::milliseconds(300));
    ASSERT_TRUE(grid->IsShownOnScreen());
    m_pane->ChooseSection(0);
    uitest::Pump(std::chrono::milliseconds(300));
    // A window laid over the middle of the grid and taken away again, as a
    // dialog closed over the pane.
    for (int width : {300, 301, 417}) {
        wxDialog over(m_frame, wxID_ANY, "over", wxDefaultPosition, wxSize(width, 200));
        const wxPoint at = grid->GetScreenPosition();
        over.Move(at.x + 40 + width % 7, at.y + 60);
        over.Show();
        uitest::Pump(std::chrono::milliseconds(300));
        over.Hide();
        uitest::Pump(std::chrono::milliseconds(300));
    }
    const wxImage shown = uitest::ClientImage(grid);
    grid->Refresh();
    grid->Update();
    uitest::Pump(std::chrono::milliseconds(300));
    const wxImage fresh = uitest::ClientImage(grid);
    ASSERT_EQ(shown.GetSize(), fresh.GetSize());
    int differ = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (shown.GetRed(x, y) != fresh.GetRed(x, y) ||
                shown.GetGreen(x, y) != fresh.GetGreen(x, y) ||
                shown.GetBlue(x, y) != fresh.GetBlue(x, y))
                ++differ;
    if (differ != 0) {
        shown.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/FieldPlan.paneShown.png",
                       wxBITMAP_TYPE_PNG);
        fresh.SaveFile(wxString(BRANTLOW_SCREENSHOT_DIR) + "/FieldPlan.paneFresh.png",
                       wxBITMAP_TYPE_PNG);
    }
    EXPECT_EQ(differ, 0);
}

TEST_F(FieldPlanViewTest, ThePlanCommandsSelectToggleRedefineAndRemove)
{
    DrawSquare();
    m_prompt->Script(platform::Answer::Yes);
    DrawLine({m_a, m_c});
    ASSERT_EQ(m_field->GetSectionCount(), 2);
    const int links = m_field->GetLinkCount();
    ASSERT_TRUE(m_frame->RunCommand(fields::kCmdSelectAllLinks));
    EXPECT_EQ(static_cast<int>(m_field->m_selectedLinks.size()), links);
    ASSERT_TRUE(m_frame->RunCommand(fields::kCmdToggleFenceLinks));
    for (int l = 0; l < links; ++l) EXPECT_TRUE(m_field->IsFenceLink(l)) << l;
    RedrawAndWait();
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.fenced"));

    // The square's four outer links become the current section's outline.
    std::vector<std::uint16_t> outer;
    for (int l = 0; l < links; ++l) {
        const int s = m_field->GetLinkStart(l), e = m_field->GetLinkEnd(l);
        const bool diagonal = (s == NearestVertex(m_a) && e == NearestVertex(m_c)) ||
                              (s == NearestVertex(m_c) && e == NearestVertex(m_a));
        if (!diagonal) outer.push_back(static_cast<std::uint16_t>(l));
    }
    ASSERT_EQ(outer.size(), 4u);
    m_field->m_selectedLinks = outer;
    m_field->SetCurrentSection(1);
    ASSERT_TRUE(m_frame->RunCommand(fields::kCmdRedefineSectionBoundary));
    EXPECT_EQ(m_field->GetSectionLinks(1), outer);
    EXPECT_TRUE(m_field->m_selectedLinks.empty());

    m_prompt->Script(platform::Answer::Yes);
    ASSERT_TRUE(m_frame->RunCommand(fields::kCmdRemoveSectionsAndLinks));
    EXPECT_EQ(m_field->GetSectionCount(), 0);
    EXPECT_EQ(m_field->GetLinkCount(), 0);
    EXPECT_EQ(m_field->GetVertexCount(), 0);
}

TEST_F(FieldPlanViewTest, TheDefaultsDialogReadsAndWritesTheOptions)
{
    platform::Settings& settings = platform::CurrentSettings();
    // Nothing stored: Plane and 150; "All Way" with a blank is not "AllWay".
    struct ReadCase {
        const char* stored;
        int radio;
    };
    for (const ReadCase& r : {ReadCase{nullptr, 0}, ReadCase{"AllWay Variable", 1},
                              ReadCase{"All Way", 0}, ReadCase{"AllWay", 2}}) {
        if (r.stored) settings.SetString("Options", "DefaultSolution", r.stored);
        fieldsui::CFieldsSaveDefaults dialog(m_frame);
        EXPECT_TRUE(dialog.GetRadio(r.radio)->GetValue()) << (r.stored ? r.stored : "none");
        EXPECT_EQ(dialog.GetCutFillEdit()->GetValue(), "150");
    }
    // All Way and -5 through the dialog's own OK: "AllWay" and -5 written.
    {
        fieldsui::CFieldsSaveDefaults dialog(m_frame);
        dialog.GetRadio(2)->SetValue(true);
        dialog.GetCutFillEdit()->ChangeValue("-5");
        dialog.CallAfter([&dialog] {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(&dialog);
            dialog.ProcessWindowEvent(ok);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(settings.GetString("Options", "DefaultSolution", ""), "AllWay");
    EXPECT_EQ(settings.GetInt("Options", "CutFill", 0), -5);
    EXPECT_EQ(CField::DefaultSolutionType(), CField::kAllWay);
    // A ratio that is no whole number is told, nothing is written and the
    // dialog stays open until Cancel.
    {
        fieldsui::CFieldsSaveDefaults dialog(m_frame);
        dialog.GetRadio(1)->SetValue(true);
        dialog.GetCutFillEdit()->ChangeValue("12.5");
        dialog.CallAfter([&dialog] {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(&dialog);
            dialog.ProcessWindowEvent(ok);
            dialog.CallAfter([&dialog] { dialog.EndModal(wxID_CANCEL); });
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_EQ(m_prompt->LastText(), "The cut / fill must be a whole number.");
    EXPECT_EQ(settings.GetString("Options", "DefaultSolution", ""), "AllWay");
    EXPECT_EQ(settings.GetInt("Options", "CutFill", 0), -5);
}

}  // namespace
