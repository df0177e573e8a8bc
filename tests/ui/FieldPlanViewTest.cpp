// The grading field on a real plan window of the sample job under Xvfb: a
// section drawn with the mouse, split by a line across it, a vertex
// dragged, an entry and a picked bearing arrow abandoned by Esc; the Field
// pane showing, editing and deleting sections; the field's plan commands
// and the defaults dialog.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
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
#include "shell/ui/kit/ShellIds.h"

namespace {

using fieldsui::CFieldParamsView;

class FieldPlanViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, fieldsui::MakeFieldPane);
    }
    void TearDown() override
    {
        PlanSampleViewTest::TearDown();
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, nullptr);
    }

    void Open()
    {
        view_ = OpenSample();
        ASSERT_NE(view_, nullptr);
        job_ = view_->GetJob();
        field_ = fields::GetField(*job_);
        ASSERT_NE(field_, nullptr);
        window_ = view_->GetWindow();
        x0_ = job_->m_points.GetMinX(), x1_ = job_->m_points.GetMaxX();
        y0_ = job_->m_points.GetMinY(), y1_ = job_->m_points.GetMaxY();
        frame_ = wxGetApp().GetMainFrame();
        pane_ = dynamic_cast<CFieldParamsView*>(wxWindow::FindWindowById(kit::kFieldPane, frame_));
        ASSERT_NE(pane_, nullptr);
    }
    // The world point at the fractions of the job's extents.
    WorldPoint World(double fx, double fy) const
    {
        return {x0_ + (x1_ - x0_) * fx, y0_ + (y1_ - y0_) * fy};
    }
    wxPoint Px(WorldPoint w) const { return At(view_, w.x, w.y); }
    void Click(wxPoint p)
    {
        Mouse(window_, wxEVT_MOTION, p, false);
        Mouse(window_, wxEVT_LEFT_DOWN, p, true);
        Mouse(window_, wxEVT_LEFT_UP, p, false);
    }
    // A polyline with the field edge tool, ended by Enter.
    void DrawLine(const std::vector<WorldPoint>& points)
    {
        ASSERT_TRUE(frame_->RunCommand(planview::cmd::kInsertFieldEdge));
        for (const WorldPoint& w : points) Click(Px(w));
        Key(window_, WXK_RETURN);
        uitest::Pump(std::chrono::milliseconds(200));
    }
    void RedrawAndWait()
    {
        const int passes = view_->GetFullPassCount();
        view_->InvalidateScene();
        for (int i = 0; i < 40 && view_->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    int NearestVertex(WorldPoint w) const
    {
        int best = -1;
        double d = 1e300;
        for (int v = 0; v < field_->GetVertexCount(); ++v) {
            const double e = PointDistance(field_->GetVertexX(v), field_->GetVertexY(v), w.x, w.y);
            if (e < d) d = e, best = v;
        }
        return best;
    }
    // The square a b c d of the middle of the job as a section.
    void DrawSquare()
    {
        prompt_->Script(platform::Answer::Yes);
        DrawLine({a_, b_, c_, d_, a_});
    }
    void SetUp() override
    {
        PlanSampleViewTest::SetUp();
        Open();
        a_ = World(0.3, 0.3), b_ = World(0.6, 0.3), c_ = World(0.6, 0.6), d_ = World(0.3, 0.6);
    }

    CBrantlowView* view_ = nullptr;
    CBrantlowDoc* job_ = nullptr;
    CField* field_ = nullptr;
    wxWindow* window_ = nullptr;
    CMainFrame* frame_ = nullptr;
    CFieldParamsView* pane_ = nullptr;
    double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
    WorldPoint a_, b_, c_, d_;
};

TEST_F(FieldPlanViewTest, ASquareDrawnWithTheMouseIsSplitAndAVertexDraggedOnThePlan)
{
    DrawSquare();
    EXPECT_TRUE(prompt_->Saw("Do you want to create a new Section?"));
    ASSERT_EQ(field_->GetSectionCount(), 1);
    EXPECT_EQ(field_->GetSectionLinks(0).size(), 4u);
    EXPECT_TRUE(field_->IsSectionClosed(0));
    // The pane follows: one entry, the section's defaults.
    EXPECT_EQ(pane_->GetSectionChoice()->GetCount(), 1u);
    EXPECT_EQ(pane_->GetSectionChoice()->GetString(0), "Section1");

    // The plan draws it: the field layer in the pass and the link on the screen.
    RedrawAndWait();
    const auto& layers = view_->GetLastPassLayers();
    EXPECT_NE(std::find(layers.begin(), layers.end(), planview::PlanLayer::Fields), layers.end());
    const platform::ImageSurface* scene = view_->GetSceneCache();
    ASSERT_NE(scene, nullptr);
    const wxPoint mid = Px({(a_.x + b_.x) / 2, a_.y});
    const double s = view_->GetDpiScale();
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
    prompt_->Script(platform::Answer::Yes);
    DrawLine({a_, c_});
    EXPECT_TRUE(prompt_->Saw("Do you want to delete existing section and create 2 new ones?"));
    ASSERT_EQ(field_->GetSectionCount(), 2);
    EXPECT_EQ(field_->GetSectionLinks(0).size(), 3u);
    EXPECT_EQ(field_->GetSectionLinks(1).size(), 3u);
    EXPECT_EQ(pane_->GetSectionChoice()->GetCount(), 2u);

    // A press marks corner b, the next starts its drag, the release drops it.
    const int v = NearestVertex(b_);
    ASSERT_GE(v, 0);
    const wxPoint from = Px(b_);
    Click(from);
    Mouse(window_, wxEVT_LEFT_DOWN, from, true);
    const wxPoint to(from.x + 40, from.y - 30);
    for (int i = 1; i <= 5; ++i)
        Mouse(window_, wxEVT_MOTION, wxPoint(from.x + 8 * i, from.y - 6 * i), true);
    Mouse(window_, wxEVT_LEFT_UP, to, false);
    uitest::Pump(std::chrono::milliseconds(200));
    const WorldPoint moved = view_->ScreenToWorld(to.x, to.y);
    const double tolerance = (x1_ - x0_) / 100;
    EXPECT_NEAR(field_->GetVertexX(v), moved.x, tolerance);
    EXPECT_NEAR(field_->GetVertexY(v), moved.y, tolerance);
    EXPECT_EQ(field_->m_dragVertex, -1);
    EXPECT_TRUE(field_->IsSectionClosed(0));
    RedrawAndWait();
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.splitAndDragged"));
}

TEST_F(FieldPlanViewTest, EscAbandonsALineBeingDrawnAndAPickedBearingArrow)
{
    DrawSquare();
    ASSERT_EQ(field_->GetSectionCount(), 1);
    const int links = field_->GetLinkCount();
    ASSERT_TRUE(frame_->RunCommand(planview::cmd::kInsertFieldEdge));
    Click(Px(World(0.7, 0.7)));
    Click(Px(World(0.8, 0.8)));
    Key(window_, WXK_ESCAPE);
    Key(window_, WXK_RETURN);
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(field_->GetLinkCount(), links);
    EXPECT_EQ(field_->GetSectionCount(), 1);

    // A press on the bearing arrow picks it; Esc lets it go.
    double lx = 0, ly = 0;
    ASSERT_TRUE(field_->FindLabelPosition(&job_->m_points, 0, lx, ly));
    ASSERT_FALSE(field_->m_bearing.empty());
    double dx = 0, dy = 0;
    const double dips = 30.0;  // along the arrow, well inside its box
    const double unitsPerDip = (x1_ - x0_) / (Px(World(1, 0)).x - Px(World(0, 0)).x);
    PolarOffset(field_->m_bearing[0] * 3.14159265358979323846 / 180.0, dips * unitsPerDip, &dx,
                &dy);
    Click(Px({lx + dx, ly + dy}));
    EXPECT_EQ(field_->m_bearingDragSection, 0);
    Key(window_, WXK_ESCAPE);
    uitest::Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(field_->m_bearingDragSection, -1);
}

TEST_F(FieldPlanViewTest, ThePaneShowsStoresAndDeletesSectionsWithoutLosingPrecision)
{
    DrawSquare();
    prompt_->Script(platform::Answer::Yes);
    DrawLine({a_, c_});
    ASSERT_EQ(field_->GetSectionCount(), 2);
    // A job in feet: areas in acres, volumes in cubic yards.
    job_->m_nLengthUnit2 = 1;
    field_->m_cutArea[0] = 43560;
    field_->m_cutVol[0] = 270;
    field_->m_cutPerHa[0] = 100;
    field_->m_bearing[0] = 45.123456;
    field_->m_maxRL[0] = 12.3456789;
    pane_->SetField(field_, 0);
    using R = CFieldParamsView;
    EXPECT_TRUE(pane_->IsImperial());
    EXPECT_EQ(pane_->GetRowText(R::CutArea), "1.000");
    EXPECT_EQ(pane_->GetRowText(R::CutVol), "10");
    EXPECT_EQ(pane_->GetRowText(R::CutPerArea), "16");
    EXPECT_EQ(pane_->GetRow(R::CutPerArea)->GetLabel(), "Yds**3/Acre");
    EXPECT_EQ(pane_->GetRowText(R::Bearing), "45.1235");
    EXPECT_EQ(pane_->GetRowText(R::MaxRL), "12.346");

    // A value typed into the grid (its change event) is stored as typed and
    // ticks its limit; choosing another section and back keeps every value.
    wxPropertyGrid* grid = pane_->GetGrid();
    grid->ChangePropertyValue(pane_->GetRow(R::MinRL), wxString("101.123456 ft"));
    EXPECT_DOUBLE_EQ(field_->m_minRL[0], 101.123456);
    EXPECT_EQ(field_->m_useMinRL[0], 1);
    auto choose = [&](int section) {
        wxCommandEvent e(wxEVT_CHOICE, CFieldParamsView::IDC_SECTION);
        e.SetInt(section);
        e.SetEventObject(pane_->GetSectionChoice());
        pane_->GetSectionChoice()->SetSelection(section);
        pane_->GetSectionChoice()->GetEventHandler()->ProcessEvent(e);
    };
    choose(1);
    EXPECT_EQ(pane_->GetShownSection(), 1);
    EXPECT_EQ(field_->GetCurrentSection(), 1);
    choose(0);
    EXPECT_EQ(field_->m_bearing[0], 45.123456);
    EXPECT_EQ(field_->m_maxRL[0], 12.3456789);
    EXPECT_DOUBLE_EQ(field_->m_minRL[0], 101.123456);
    EXPECT_EQ(pane_->GetRowText(R::MinRL), "101.123");

    // The Type row shows and hides the grade limits and stores the type.
    struct TypeCase {
        const char* type;
        std::uint16_t stored;
        bool maxX, minY, maxY;
    };
    for (const TypeCase& t :
         {TypeCase{"Variable", 1, true, true, true}, TypeCase{"All Way", 2, true, false, false},
          TypeCase{"Plane", 0, false, true, false}}) {
        grid->ChangePropertyValue(pane_->GetRow(R::Type), wxString(t.type));
        EXPECT_EQ(field_->m_type[0], t.stored) << t.type;
        EXPECT_EQ(pane_->IsRowShown(R::MaxX), t.maxX) << t.type;
        EXPECT_EQ(pane_->IsRowShown(R::MinY), t.minY) << t.type;
        EXPECT_EQ(pane_->IsRowShown(R::MaxY), t.maxY) << t.type;
        EXPECT_TRUE(pane_->IsRowShown(R::MinX)) << t.type;
    }
    // A click on a limit's name ticks it at once; leading numbers only.
    field_->m_useMaxCut[0] = 0;
    pane_->ShowValues(0);
    pane_->ClickName(R::MaxCut);
    EXPECT_EQ(field_->m_useMaxCut[0], 1);
    grid->ChangePropertyValue(pane_->GetRow(R::CutFill), wxString("12abc"));
    EXPECT_EQ(field_->m_cutFill[0], 12);
    grid->ChangePropertyValue(pane_->GetRow(R::CutFill), wxString("abc"));
    EXPECT_EQ(field_->m_cutFill[0], 0);
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.pane"));

    // Delete asks with the section's number; Cancel keeps it, OK deletes
    // it and the chooser is filled again.
    auto pressDelete = [&] {
        wxCommandEvent e(wxEVT_BUTTON, CFieldParamsView::IDC_DELETE);
        e.SetEventObject(pane_->GetDeleteButton());
        pane_->GetDeleteButton()->GetEventHandler()->ProcessEvent(e);
    };
    choose(1);
    prompt_->Script(platform::Answer::Cancel);
    pressDelete();
    EXPECT_EQ(prompt_->LastText(), "Are you sure you wish to delete section2");
    EXPECT_EQ(field_->GetSectionCount(), 2);
    prompt_->Script(platform::Answer::Ok);
    pressDelete();
    EXPECT_EQ(field_->GetSectionCount(), 1);
    EXPECT_EQ(pane_->GetSectionChoice()->GetCount(), 1u);
    EXPECT_EQ(pane_->GetShownSection(), 0);
}

TEST_F(FieldPlanViewTest, ThePlanCommandsSelectToggleRedefineAndRemove)
{
    DrawSquare();
    prompt_->Script(platform::Answer::Yes);
    DrawLine({a_, c_});
    ASSERT_EQ(field_->GetSectionCount(), 2);
    const int links = field_->GetLinkCount();
    ASSERT_TRUE(frame_->RunCommand(fields::kCmdSelectAllLinks));
    EXPECT_EQ(static_cast<int>(field_->m_selectedLinks.size()), links);
    ASSERT_TRUE(frame_->RunCommand(fields::kCmdToggleFenceLinks));
    for (int l = 0; l < links; ++l) EXPECT_TRUE(field_->IsFenceLink(l)) << l;
    RedrawAndWait();
    EXPECT_TRUE(uitest::SaveScreenshot("FieldPlan.fenced"));

    // The square's four outer links become the current section's outline.
    std::vector<std::uint16_t> outer;
    for (int l = 0; l < links; ++l) {
        const int s = field_->GetLinkStart(l), e = field_->GetLinkEnd(l);
        const bool diagonal = (s == NearestVertex(a_) && e == NearestVertex(c_)) ||
                              (s == NearestVertex(c_) && e == NearestVertex(a_));
        if (!diagonal) outer.push_back(static_cast<std::uint16_t>(l));
    }
    ASSERT_EQ(outer.size(), 4u);
    field_->m_selectedLinks = outer;
    field_->SetCurrentSection(1);
    ASSERT_TRUE(frame_->RunCommand(fields::kCmdRedefineSectionBoundary));
    EXPECT_EQ(field_->GetSectionLinks(1), outer);
    EXPECT_TRUE(field_->m_selectedLinks.empty());

    prompt_->Script(platform::Answer::Yes);
    ASSERT_TRUE(frame_->RunCommand(fields::kCmdRemoveSectionsAndLinks));
    EXPECT_EQ(field_->GetSectionCount(), 0);
    EXPECT_EQ(field_->GetLinkCount(), 0);
    EXPECT_EQ(field_->GetVertexCount(), 0);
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
        fieldsui::CFieldsSaveDefaults dialog(frame_);
        EXPECT_TRUE(dialog.GetRadio(r.radio)->GetValue()) << (r.stored ? r.stored : "none");
        EXPECT_EQ(dialog.GetCutFillEdit()->GetValue(), "150");
    }
    // All Way and -5 through the dialog's own OK: "AllWay" and -5 written.
    {
        fieldsui::CFieldsSaveDefaults dialog(frame_);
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
        fieldsui::CFieldsSaveDefaults dialog(frame_);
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
    EXPECT_EQ(prompt_->LastText(), "Enter an integer.");
    EXPECT_EQ(settings.GetString("Options", "DefaultSolution", ""), "AllWay");
    EXPECT_EQ(settings.GetInt("Options", "CutFill", 0), -5);
}

}  // namespace
