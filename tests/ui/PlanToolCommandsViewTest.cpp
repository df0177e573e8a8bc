// The plan view's small tool commands on the sample job under Xvfb: each
// dialog opens from its command, refuses text that is no number with a
// message (the job unchanged) and applies good input: bench marks and the
// pivot centre, the elevation plot bands, the GPS point code, the geographic
// options, the points along common section links and the grid values that
// the Grid Heights switch shows.
#include "tests/ui/PlanSampleViewTest.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cmath>
#include <functional>

#include "coords/GeoidSettings.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "planview/CommonLinkPoints.h"
#include "planview/ElevationPlot.h"
#include "planview/GeoPosition.h"
#include "planview/ui/ExtraSectionPoints.h"
#include "planview/ui/GpsCodeDialog.h"
#include "gridlp/GridToolAdapter.h"
#include "planview/ui/MarkDialogs.h"
#include "planview/ui/TrimExtend.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/ui/BoundaryOffsetDlg.h"
#include "surface/ui/SurfaceCommands.h"
#include "surface/ui/SurfaceElevationDlg.h"
#include "tests/ui/DialogDriving.h"

using coords::GeoidSettings;
using coords::GeoidStatus;
using coords::kGeoidUtmWgs84;
using coords::WriteGeoid;
using planview::WorldWindow;

namespace {

using uitest::Choose;
using uitest::Enabled;
using uitest::Press;
using uitest::Type;

using planviewui::CAddBenchMark;

// Runs `act` on the next modal dialog once it is up and settled.
void WhenModal(std::function<void(wxDialog*)> act, int tries = 300)
{
    // The call returns before the dialog exists, so a test arms it first and then runs the
    // command. The modal loop of that command is what gives `act` its turn, and locals captured by
    // reference stay alive because the command does not return until the dialog is closed.
    uitest::WhenModal(std::move(act), tries, std::chrono::milliseconds(30));
}

// Adds short access to the job behind the view. The tests open the sample, note the highest point
// number, arm the dialog's answers, run the command and then compare the job with what was noted.
class PlanToolCommandsViewTest : public PlanSampleViewTest {
protected:
    // Dereferences the view and its job without a check, so a test has to assert that the view is
    // not null before calling it.
    CBrantlowDoc& Job(CBrantlowView* view) { return *view->GetJob(); }
    // Gives the highest point number in use, not how many points there are. The two differ when
    // numbers are skipped, and the tests rely on a new point taking the highest number + 1.
    std::int32_t Count(CBrantlowView* view) { return Job(view).m_points.GetHighestNumber(); }
};

TEST_F(PlanToolCommandsViewTest, BenchMarkRefusesTextThatIsNoNumberAndAddsTheMarkAtCoordinates)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    const std::int32_t highest = Count(view);
    // Set inside the dialog's answers and asserted after the command. If no dialog came up, the
    // checks in the lambda would not run and could not fail, so this flag is what proves they ran.
    bool seen = false;
    WhenModal([&](wxDialog* d) {
        seen = dynamic_cast<CAddBenchMark*>(d) != nullptr;
        EXPECT_EQ(d->GetTitle(), "Add Mark");
        // Opened by the bench mark command, the dialog bars the pivot type and starts on an
        // existing point, with the number box on and the coordinate boxes off. Choosing
        // coordinates swaps the two.
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_PIVOT_POINT));
        EXPECT_TRUE(Enabled(d, CAddBenchMark::IDC_NUMBER));
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_NORTHING));
        Choose(d, CAddBenchMark::IDC_COORDINATES);
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_NUMBER));
        EXPECT_TRUE(Enabled(d, CAddBenchMark::IDC_NORTHING));
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_LATITUDE));
        Choose(d, CAddBenchMark::IDC_BENCH_MARK);
        // The text begins with valid digits on purpose: a conversion that stops at the first bad
        // character would take it as 62. The whole box has to be a number.
        Type(d, CAddBenchMark::IDC_NORTHING, "62x");
        Type(d, CAddBenchMark::IDC_EASTING, "500100.25");
        Type(d, CAddBenchMark::IDC_HEIGHT, "101.5");
        uitest::SaveScreenshot("plan-add-mark");
        Press(d, wxID_OK);
        // Still being modal shows that OK was refused. The next lines retype the northing alone,
        // so the easting and height must have kept their text for the mark to come out right.
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(m_prompt->LastText(), "The northing must be a number.");
        Type(d, CAddBenchMark::IDC_NORTHING, "6200150.75");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddBenchMark));
    ASSERT_TRUE(seen);
    const CPointDatabase& p = Job(view).m_points;
    // Points are looked up by number but read by record. FindPoint turns one into the other, and a
    // negative record would mean that the new number was not found.
    const std::int32_t record = p.FindPoint(highest + 1);
    ASSERT_GE(record, 0);
    EXPECT_EQ(p.GetCode(record), "BM");
    EXPECT_EQ(p.GetLayerName(record), "BM");
    EXPECT_DOUBLE_EQ(p.GetX(record), 500100.25);
    EXPECT_DOUBLE_EQ(p.GetY(record), 6200150.75);
    EXPECT_FLOAT_EQ(static_cast<float>(p.GetHeight(record)), 101.5f);
    EXPECT_TRUE(Job(view).IsModified());
}

TEST_F(PlanToolCommandsViewTest, ThePivotPointMarksAnExistingPointAndRefusesANumberThatIsNone)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    // The same dialog class as for bench marks, opened by the pivot command: now the two bench
    // types are barred and the pivot type is already selected.
    WhenModal([&](wxDialog* d) {
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_MASTER_BENCH));
        EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_BENCH_MARK));
        EXPECT_TRUE(Enabled(d, CAddBenchMark::IDC_PIVOT_POINT));
        auto* pivot = dynamic_cast<wxRadioButton*>(d->FindWindow(CAddBenchMark::IDC_PIVOT_POINT));
        EXPECT_TRUE(pivot && pivot->GetValue());
        // Empty text and a word are no numbers, while 0 and -3 are whole numbers below the lowest
        // allowed value of 1. One message answers the four of them.
        for (const char* bad : {"", "twelve", "0", "-3"}) {
            Type(d, CAddBenchMark::IDC_NUMBER, bad);
            Press(d, wxID_OK);
            EXPECT_TRUE(d->IsModal()) << bad;
            EXPECT_EQ(m_prompt->LastText(),
                      "The point number must be a whole number from 1 to 99999999.")
                << bad;
        }
        Type(d, CAddBenchMark::IDC_NUMBER, "12");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddPivotPoint));
    const CPointDatabase& p = Job(view).m_points;
    EXPECT_EQ(p.GetCode(p.FindPoint(12)), "PIVOT");

    // A number that is no point: told, nothing changes.
    const std::int32_t highest = Count(view);
    // 99999 lies within the dialog's range of 1 to 99999999, so OK closes the dialog and the
    // refusal comes after it, when the number is looked up in the job. The command still returns
    // true: that means it was handled, not that a point was marked.
    WhenModal([&](wxDialog* d) {
        Type(d, CAddBenchMark::IDC_NUMBER, "99999");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddPivotPoint));
    EXPECT_EQ(m_prompt->LastText(), "Point 99999 is not in the job.");
    EXPECT_EQ(Count(view), highest);
}

TEST_F(PlanToolCommandsViewTest, AMarkByLatitudeAndLongitudeNeedsTheJobsGeoreference)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    const std::int32_t highest = Count(view);
    // Runs the command once with the given latitude. Latitude 95 goes in first and must be
    // refused, being past 90 degrees; then `lat` replaces it. The longitude 147 30 0 is in
    // degrees, minutes and seconds: 147 + 30/60 = 147.5.
    auto latLong = [&](const char* lat) {
        WhenModal([lat](wxDialog* d) {
            Choose(d, CAddBenchMark::IDC_LATLONG);
            EXPECT_TRUE(Enabled(d, CAddBenchMark::IDC_LATITUDE));
            // A position by latitude and longitude has a height box of its own, so the ordinary
            // height box is off in this mode.
            EXPECT_FALSE(Enabled(d, CAddBenchMark::IDC_HEIGHT));
            Type(d, CAddBenchMark::IDC_LATITUDE, "95");
            Type(d, CAddBenchMark::IDC_LONGITUDE, "147 30 0");
            Type(d, CAddBenchMark::IDC_GEO_HEIGHT, "12.5");
            Press(d, wxID_OK);
            EXPECT_TRUE(d->IsModal());
            Type(d, CAddBenchMark::IDC_LATITUDE, lat);
            Press(d, wxID_OK);
        });
        ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddBenchMark));
    };
    // The dialog takes a valid latitude even though the job has no georeference. The refusal
    // follows when the position would have to be converted, and no point is added.
    latLong("-34.3");
    EXPECT_EQ(m_prompt->LastText(), planview::kGeoNotDefinedText);
    EXPECT_EQ(Count(view), highest);

    // UTM zone 55 south has its central meridian at 55 * 6 - 183 = 147 degrees east, so longitude
    // 147.5 falls well inside the zone.
    GeoidSettings g;
    g.type = kGeoidUtmWgs84;
    g.utmZone = 55;
    g.utmNorthern = 0;
    ASSERT_EQ(WriteGeoid(Job(view).GetJobStorage(), g), GeoidStatus::Ok);
    // The same latitude as before in another notation: 34 + 18/60 = 34.3, negative because of the
    // S.
    latLong("34 18 0 S");
    const CPointDatabase& p = Job(view).m_points;
    const std::int32_t record = p.FindPoint(Count(view));
    ASSERT_EQ(Count(view), highest + 1);
    double lat = 0, lon = 0;
    // The stored easting and northing are converted back through the same georeference and
    // compared with what was typed. The tolerance of 1e-8 degrees is about a millimetre on the
    // ground.
    ASSERT_TRUE(
        planview::JobPositionToLatLong({Job(view).GetJobStorage(), &p, Job(view).m_nLengthUnit2},
                                       p.GetX(record), p.GetY(record), lat, lon));
    EXPECT_NEAR(lat, -34.3, 1e-8);
    EXPECT_NEAR(lon, 147.5, 1e-8);
    EXPECT_FLOAT_EQ(static_cast<float>(p.GetHeight(record)), 12.5f);
    // No mark type was chosen in this run, so the point gets the code of the type the dialog
    // starts with, MB, and not the BM of the first test.
    EXPECT_EQ(p.GetCode(record), "MB");
}

TEST_F(PlanToolCommandsViewTest, TheElevationPlotSetupStartsFromTheStandardBandsAndKeepsOk)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    // Lists of unequal length: the standard bands are offered.
    view->m_profile.m_elevationHeights = {1, 2, 3};
    view->m_profile.m_elevationColours = {5};
    WhenModal([&](wxDialog* d) {
        auto* bands = dynamic_cast<CSurfaceElevation*>(d);
        ASSERT_NE(bands, nullptr);
        EXPECT_EQ(bands->HeightCtrl(0)->GetValue(), "-0.500");
        EXPECT_EQ(bands->HeightCtrl(7)->GetValue(), "999.000");
        uitest::SaveScreenshot("plan-elevation-plot-setup");
        // Index 2 is the third row, which the message counts from 1 as row 3. ChangeValue sets the
        // text without sending a text event, unlike SetValue.
        bands->HeightCtrl(2)->ChangeValue("low");
        Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(m_prompt->LastText(),
                  "The height of row 3 must be a number. \"null\" is no value.");
        bands->HeightCtrl(2)->ChangeValue("-0.15");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdElevationPlotSetup));
    // Only the third limit was edited. The exact comparison also requires the other rows, shown
    // with three decimals, to come back from their boxes as the very same numbers.
    std::vector<double> expected = planview::DefaultElevationBands().limits;
    expected[2] = -0.15;
    EXPECT_EQ(view->m_profile.m_elevationHeights, expected);
    EXPECT_EQ(view->m_profile.m_elevationColours, planview::DefaultElevationBands().colours);

    // Cancel leaves the view's bands alone.
    WhenModal([](wxDialog* d) { Press(d, wxID_CANCEL); });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdElevationPlotSetup));
    EXPECT_EQ(view->m_profile.m_elevationHeights, expected);
}

TEST_F(PlanToolCommandsViewTest, SetCodeTakesTheCodeForOneOrEveryPointAndCancelClearsIt)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    struct Case {
        int button;
        const char* code;
        bool single;
    };
    for (const Case c : {Case{planviewui::CGpsCode::IDC_SINGLE, "FENCE", true},
                         Case{wxID_OK, "TREE", false}, Case{wxID_CANCEL, "", false}}) {
        // Starts with another code and with the opposite of the expected flag, so neither check
        // can pass on a value left from before. For FENCE the flag is seeded false and must end up
        // true.
        view->GetGpsFix().SetPointCode("old", !c.single);
        WhenModal([&](wxDialog* d) {
            EXPECT_EQ(d->GetTitle(), "Set Code");
            // On Cancel some text is typed and yet an empty code is expected: neither the typed
            // text nor the earlier "old" may remain.
            Type(d, planviewui::CGpsCode::IDC_CODE, c.button == wxID_CANCEL ? "typed" : c.code);
            if (c.button == wxID_OK) uitest::SaveScreenshot("plan-gps-set-code");
            Press(d, c.button);
        });
        ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdGpsSetCode));
        EXPECT_EQ(view->GetGpsFix().PointCode(), c.code) << c.button;
        if (c.button != wxID_CANCEL) {
            EXPECT_EQ(view->GetGpsFix().IsSingleCode(), c.single) << c.button;
        }
    }
    // Setting a code does not ask for a point by itself; the request appears with the separate
    // add-point command.
    EXPECT_FALSE(view->GetGpsFix().IsNextPointRequested());
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdGpsAddPoint));
    EXPECT_TRUE(view->GetGpsFix().IsNextPointRequested());
}

TEST_F(PlanToolCommandsViewTest, OptionsOpensTheGeographicOptions)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    wxString title;
    // The title is kept and compared after the command. It stays empty if no dialog opened, so the
    // one comparison covers both the opening and the right dialog.
    WhenModal([&](wxDialog* d) {
        title = d->GetTitle();
        Press(d, wxID_CANCEL);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdGeographicOptions));
    EXPECT_EQ(title, "Options");
}

TEST_F(PlanToolCommandsViewTest, CommonLinkPointsGoAlongTheLinkTwoSectionsShare)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = Job(view);
    const std::int32_t highest = Count(view);
    // No field sections: nothing to do.
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddCommonLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), planview::kNoCommonLinksText);

    // Two sections side by side over the sample, sharing x = 500100.
    CField* field = fields::GetField(job);
    ASSERT_NE(field, nullptr);
    // Vertices 0 to 3 form the left square and 1, 4, 5, 2 the right one. Vertices 1 and 2 are used
    // by both, which makes the shared edge run from y = 6200050 to 6200100, a length of 50.
    const double xs[] = {500050, 500100, 500100, 500050, 500150, 500150};
    const double ys[] = {6200050, 6200050, 6200100, 6200100, 6200050, 6200100};
    for (int v = 0; v < 6; ++v) {
        field->AddVertexX(xs[v]);
        field->AddVertexY(ys[v]);
    }
    const int pairs[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
    for (const auto& l : pairs) field->AddLink(l[0], l[1]);
    // Sections list link indexes, not vertices. Link 1, from vertex 1 to vertex 2, stands in both
    // lists, and that is what makes it the common link.
    field->AddSection({0, 1, 2, 3});
    field->AddSection({4, 5, 6, 1});

    // Bad text, then a request the checks refuse, then a good one.
    WhenModal([&](wxDialog* d) {
        auto* next = dynamic_cast<wxTextCtrl*>(
            d->FindWindow(planviewui::CExtraSectionPoints::IDC_NEXT_NUMBER));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetValue(), wxString::Format("%d", highest + 1));
        uitest::SaveScreenshot("plan-extra-section-points");
        Type(d, planviewui::CExtraSectionPoints::IDC_SPACING, "5m");
        Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        EXPECT_EQ(m_prompt->LastText(),
                  "The distance between points must be a number greater than 0.");
        // 0.25 is a number greater than 0, so the dialog accepts it and closes. The spacing is
        // then refused by the later check, and the point count shows that nothing was added.
        Type(d, planviewui::CExtraSectionPoints::IDC_SPACING, "0.25");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddCommonLinkPoints));
    EXPECT_EQ(m_prompt->LastText(), planview::kPointsTooCloseText);
    EXPECT_EQ(Count(view), highest);

    WhenModal([&](wxDialog* d) {
        Type(d, planviewui::CExtraSectionPoints::IDC_SPACING, "10");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(view->RunViewCommand(CBrantlowView::kCmdAddCommonLinkPoints));
    // 50 units at 10 apart, two rows.
    ASSERT_EQ(Count(view), highest + 10);
    const CPointDatabase& p = job.m_points;
    // 50 / 10 gives 5 points for a row, and 2 rows make the 10 new numbers. Counting both ends of
    // the link would give 6 for a row and 12 in all.
    for (std::int32_t n = highest + 1; n <= highest + 10; ++n) {
        const std::int32_t r = p.FindPoint(n);
        EXPECT_EQ(p.GetDescription(r), "$link points");
        // The rows run half a unit to either side of the link, at x = 500099.5 and 500100.5; the
        // absolute value lets one check serve both.
        EXPECT_NEAR(std::fabs(p.GetX(r) - 500100), 0.5, 1e-6) << n;
        // Inside the sample's surface: a height.
        EXPECT_LT(std::fabs(p.GetHeight(r)), 1e10) << n;
    }
}

TEST_F(PlanToolCommandsViewTest, GridHeightsComputesTheGridValuesEachTime)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->GetGridList().GetCount(), 0);
    // Has to be a reference to the view's own grid. Emptying its arrays first means that whatever
    // they hold afterwards was computed by the command.
    gridlp::CGrid& grid = gridlp::CGridToolAdapter::GridOf(view->GetGridList().GetAt(0));
    grid.m_nodeNatural.clear();
    grid.m_cellArea.clear();
    ASSERT_TRUE(view->RunViewCommand(32790));
    EXPECT_TRUE(view->m_gridShowHeights);
    EXPECT_FALSE(view->m_gridShowCutFill);
    ASSERT_FALSE(grid.m_nodeNatural.empty());
    ASSERT_FALSE(grid.m_cellArea.empty());
    int heights = 0;
    for (double h : grid.m_nodeNatural)
        if (std::fabs(h) < 1e10) ++heights;
    EXPECT_GT(heights, 0);
    // Off again: computed again.
    grid.m_nodeNatural.assign(grid.m_nodeNatural.size(), -5.0);
    ASSERT_TRUE(view->RunViewCommand(32790));
    EXPECT_FALSE(view->m_gridShowHeights);
    EXPECT_NE(grid.m_nodeNatural[0], -5.0);
    // Cut/Fill computes nothing.
    grid.m_nodeNatural.assign(grid.m_nodeNatural.size(), -5.0);
    ASSERT_TRUE(view->RunViewCommand(32789));
    EXPECT_EQ(grid.m_nodeNatural[0], -5.0);
}

TEST_F(PlanToolCommandsViewTest, BoundaryOffsetRemakesTheSurfacesAndShowsTheWholeJob)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = Job(view);
    const std::int32_t before = job.m_points.GetCount();
    // Zoomed into a corner of the job.
    WorldWindow small = view->GetWorldWindow();
    small.xmax = small.xmin + 10;
    small.ymax = small.ymin + 10;
    view->SetWorldWindow(small);
    WhenModal([](wxDialog* d) {
        auto* offset = dynamic_cast<CBoundaryOffset*>(d);
        ASSERT_NE(offset, nullptr);
        offset->SurfaceButton()->SetValue(true);
        offset->DistanceBox()->SetValue("25");
        offset->OnOK();
    });
    // The members are filled by position, so this order must match the one in which kit::Context
    // declares them. The command belongs to the surface commands and is run through the registry
    // instead of the view.
    kit::Context context{wxGetApp().GetMainFrame(), view->GetDocument(), view};
    ASSERT_TRUE(kit::Run(surfaceui::kCmdBoundaryOffset, context));
    ASSERT_GT(job.m_points.GetCount(), before);
    // The job's extent is read after the command, so it takes in the points just added and the
    // window has to hold those as well.
    const WorldWindow& w = view->GetWorldWindow();
    EXPECT_LE(w.xmin, job.m_points.GetMinX());
    EXPECT_GE(w.xmax, job.m_points.GetMaxX());
    EXPECT_LE(w.ymin, job.m_points.GetMinY());
    EXPECT_GE(w.ymax, job.m_points.GetMaxY());
}

// ---- the dialogs whose commands belong to the pipes
// ----------------------------------------------

class PlanSmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These dialogs need no running program, just the settings store and the prompt, both of
        // which are global and must be in place before a dialog is made.
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
    }
    void TearDown() override
    {
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
    }
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
};

TEST_F(PlanSmallDialogsTest, TrimExtendClosesOnTheChoiceClickedAndTrimsByDefault)
{
    using planviewui::CTrimExtend;
    struct Case {
        int click;  // 0: OK without a click
        int mode;
    };
    for (const Case c :
         {Case{0, 0}, Case{CTrimExtend::IDC_EXTEND, 1}, Case{CTrimExtend::IDC_TRIM_EXTEND, 2},
          Case{CTrimExtend::IDC_PERPENDICULAR, 3}}) {
        CTrimExtend dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Trim Extend");
        WhenModal([&](wxDialog* d) {
            if (c.click == CTrimExtend::IDC_PERPENDICULAR)
                uitest::SaveScreenshot("plan-trim-extend");
            // Clicking a choice has to close the dialog with OK by itself, so no button is pressed
            // after it. If it did not, DoModal would not return here.
            if (c.click)
                Choose(d, c.click);
            else
                Press(d, wxID_OK);
        });
        EXPECT_EQ(dialog.DoModal(), wxID_OK) << c.click;
        EXPECT_EQ(dialog.m_mode, c.mode) << c.click;
    }
}

}  // namespace
