// The plan view's mouse tools scripted without a window: presses, moves and
// Enter on a small job give the vertex lists, temporary lines, status texts
// and job changes the tools promise; Delete and Esc; the command map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "planview/AreaVolumes.h"
#include "planview/MeasureOverlays.h"
#include "planview/PlanCommandMap.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "fields/FieldToolAdapter.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"

namespace plan_tools_test {

using planview::BuildViewTransform;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldPoint;
using planview::WorldWindow;

using namespace planview;

namespace {

// A host that records what the tools tell the window.
struct RecordingHost : IToolHost {
    void SetStatusText(const std::string& text) override { status = text; }
    // The map keeps the last text per pane and gains a key only when a pane is written, so a test
    // can clear it and then see which panes a later move touched.
    void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void Redraw(bool) override { ++redraws; }
    void RedrawOverlay(int) override { ++overlays; }
    void RunCommand(int id) override { commands.push_back(id); }
    int GetActivePane() const override { return activePane; }
    void DeletePointsSelection() override { ++paneDeletes; }
    void PointsChanged() override { ++pointChanges; }
    void ShowPointInTable(int number) override { shownPoint = number; }
    int AskDeleteConstraint() override { return constraintChoice; }
    // The dialog is counted before the answer is looked at, so a cancelled one counts too. On
    // cancel x and y stay as they came in; on acceptance they take editX and editY.
    bool EditCoordinates(double& x, double& y) override
    {
        ++coordinateDialogs;
        if (!editAnswer) return false;
        x = editX;
        y = editY;
        return true;
    }
    void ShowContextMenu() override { ++contextMenus; }

    std::string status;
    std::map<int, std::string> panes;
    int redraws = 0, overlays = 0, paneDeletes = 0, pointChanges = 0, contextMenus = 0;
    int coordinateDialogs = 0;
    // The start value -2 is no number of the test job, whose points run from 1, so a test can tell
    // that ShowPointInTable was called.
    int activePane = 0, shownPoint = -2, constraintChoice = -1;
    bool editAnswer = false;
    double editX = 0, editY = 0;
    std::vector<int> commands;
};

// Keeps the codes in the order they arrive, so a test can check the sequence as well as the
// content. A number is kept only with code 0, and a position only with code 8 and a pointer that
// is not null.
struct RecordingReceiver : IPointReceiver {
    void OnCoordMsg(int code, std::int32_t number, const double* position) override
    {
        codes.push_back(code);
        if (code == 0) numbers.push_back(number);
        if (code == 8 && position) last = {position[0], position[1], position[2]};
    }
    std::vector<int> codes;
    std::vector<std::int32_t> numbers;
    std::array<double, 3> last{};
};

constexpr int kGrid = 13;  // points per side, 10 units apart (0..120)

// The number of the point in column c, row r.
int Num(int c, int r)
{
    // Numbers start at 1 and run along a row before going up to the next, in the order SetUp adds
    // the points. Num(2, 3) is 3 * 13 + 2 + 1 = 42, the point at (20, 30).
    return r * kGrid + c + 1;
}
constexpr double kSpacing = 10.0;

// Every test of this fixture starts from a 13 by 13 grid of points, triangulated, with a field and
// a controller that reports to m_host and draws its temporary lines into m_temp. The prompt
// m_prompt, the job path m_job and the folder m_dir come from the base class.
class PlanToolsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Both job parts are registered before the job is opened; the working model and the field
        // are then fetched from the open document further down.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // Heights rise 0.5 % to the east; no design heights.
        int n = 1;
        // Rows are the outer loop so that the running number n agrees with Num. The height depends
        // on the column alone: column 0 lies at 10.0 and column 10, at x = 100, at 10.5. The
        // expected grades and heights of the tests rest on this.
        for (int r = 0; r < kGrid; ++r)
            for (int c = 0; c < kGrid; ++c)
                m_doc->AddPoint("0", n++, c * kSpacing, r * kSpacing,
                                static_cast<float>(10.0 + 0.005 * c * kSpacing), "gs", "", 0, 0, 0,
                                1e15f, 0, 0, true);
        m_model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(m_model, nullptr);
        m_model->SetModelNumber(1);
        m_model->SetSurfaceKind(0);
        // There is one cell fewer than points per side, so 12 x 12 cells of two triangles give
        // 288. The diagonal runs from a cell's lower left to its upper right corner: the first
        // cell becomes 1, 2, 15 and 1, 15, 14.
        for (int r = 0; r + 1 < kGrid; ++r)
            for (int c = 0; c + 1 < kGrid; ++c) {
                const int a = r * kGrid + c + 1;
                m_model->AddTriangle(a, a + 1, a + kGrid + 1);
                m_model->AddTriangle(a, a + kGrid + 1, a + kGrid);
            }
        m_field = fields::GetField(*m_doc);
        ASSERT_NE(m_field, nullptr);
        m_adapter.SetField(m_field);
        m_tools = std::make_unique<CPlanToolController>(*m_doc, m_temp, m_host);
        // 0..225 world units over 900 of 1000 pixels: 4 pixels a unit.
        ViewConversion c;
        // The window is 250 units wide on 1000 pixels, so one pixel is 0.25 units. Pick distances
        // follow from that: 5 pixels are 1.25 units and 10 pixels are 2.5. Changing the window or
        // the size shifts the results of the tests that count in pixels.
        c.transform = BuildViewTransform(WorldWindow{-12.5, 237.5, -12.5, 237.5}, 1000.0f, 1000.0f);
        m_tools->SetConversion(c);
        m_tools->SetField(&m_adapter);
    }
    void TearDown() override
    {
        // The controller was built on the document, so it goes first, then the document, and the
        // base class clears up last.
        m_tools.reset();
        m_doc.reset();
        DocTest::TearDown();
    }

    // Goes through the controller's own conversion, so a test can speak in world units. The result
    // is a whole pixel, which is why positions that come back are compared with a tolerance such
    // as 0.3, a little more than one pixel.
    ScreenPoint Px(double x, double y) const { return m_tools->WorldToScreen(x, y); }
    // Sends a move to the place and then the button down, but no release. A test that needs the
    // release calls OnLButtonUp itself, and one that must not send the move calls OnLButtonDown
    // directly.
    void Press(double x, double y)
    {
        const ScreenPoint p = Px(x, y);
        m_tools->OnMouseMove(p.x, p.y);
        m_tools->OnLButtonDown(p.x, p.y);
    }
    void Move(double x, double y)
    {
        const ScreenPoint p = Px(x, y);
        m_tools->OnMouseMove(p.x, p.y);
    }
    int LiveTempLines() const { return m_temp.GetCount(); }

    std::unique_ptr<CBrantlowDoc> m_doc;
    FormTri* m_model = nullptr;
    CField* m_field = nullptr;
    fields::CFieldToolAdapter m_adapter;
    CTempLines m_temp;
    RecordingHost m_host;
    std::unique_ptr<CPlanToolController> m_tools;
};

// ---- length and grade
// ------------------------------------------------------------------------------

TEST_F(PlanToolsTest, LengthGradeMeasuresDistanceBearingAndGradeAndEndsOnRelease)
{
    m_tools->OnMeasureLengthGrade();
    Press(0, 50);
    ASSERT_EQ(m_tools->m_toolX.size(), 1u);
    // Heights are stored as float, hence the tolerance of 1e-4.
    EXPECT_NEAR(m_tools->m_toolNaturalZ[0], 10.0, 1e-4);
    Move(100, 50);
    EXPECT_NEAR(m_tools->m_measureStart[0], 0.0, 1e-9);
    EXPECT_NEAR(m_tools->m_measureEnd[0], 100.0, 1e-9);
    const std::string text = LengthGradeText(m_tools->m_measureStart[0], m_tools->m_measureStart[1],
                                             m_tools->m_measureEnd[0], m_tools->m_measureEnd[1],
                                             m_tools->m_measureStartZ, m_tools->m_measureEndZ);
    // The line runs due east, so its bearing is 90 degrees. The ground rises from 10.0 to 10.5,
    // which is 0.5 over 100 units or 0.500 %. The points have no design heights, so the last row
    // says so.
    EXPECT_EQ(text, "100.000\r\n90.0000 dms\r\n0.500%\r\nno design grade");
    EXPECT_EQ(m_host.status, "100.000   90.0000 dms   0.500%   no design grade");
    // No temporary line: the measure is an overlay.
    EXPECT_EQ(LiveTempLines(), 0);
    const ScreenPoint end = Px(100, 50);
    m_tools->OnLButtonUp(end.x, end.y);
    // The release of a drag disarms the tool but leaves the overlay on. It enters no second
    // vertex, so the list still has one; ending by a second press leaves two.
    EXPECT_FALSE(m_tools->m_toolLengthGrade);
    EXPECT_TRUE(m_tools->m_showLengthGrade);
    EXPECT_EQ(m_tools->m_toolX.size(), 1u);
}

TEST_F(PlanToolsTest, LengthGradeByTwoClicksEndsAtTheSecondPress)
{
    // A click (press and release in one place) leaves the start; the move
    // shows the measure; the second press ends the line there.
    m_tools->OnMeasureLengthGrade();
    // Press and release fall on the same pixel here. That must not count as the end of a drag, or
    // the tool would finish with a line of no length.
    Press(0, 50);
    const ScreenPoint start = Px(0, 50);
    m_tools->OnLButtonUp(start.x, start.y);
    EXPECT_TRUE(m_tools->m_toolLengthGrade) << "a click is no drag";
    Move(60, 50);
    EXPECT_NEAR(m_tools->m_measureEnd[0], 60.0, 0.5);
    Press(100, 50);
    EXPECT_FALSE(m_tools->m_toolLengthGrade);
    EXPECT_TRUE(m_tools->m_showLengthGrade);
    ASSERT_EQ(m_tools->m_toolX.size(), 2u);
    EXPECT_NEAR(m_tools->m_measureEnd[0], 100.0, 0.5);
    // Searching backwards from position 0 tests for a prefix: the status has to begin with "100.",
    // while the decimals are left open for the snapping to pixels.
    EXPECT_EQ(m_host.status.rfind("100.", 0), 0u) << m_host.status;
}

TEST_F(PlanToolsTest, SelectTrianglesNotInSectionWithoutSectionsSaysSoAndSelectsNothing)
{
    // Without a field adapter there are no sections to compare with. The command has to tell that
    // and leave the selection as it was, rather than treat all triangles as lying outside.
    m_tools->SetField(nullptr);
    m_tools->OnSelectTrianglesNotInSection();
    EXPECT_EQ(m_prompt->LastText(), "No sections defined. Command is ignored.");
    EXPECT_TRUE(m_doc->m_selectedTriangles.empty());
}

TEST_F(PlanToolsTest, LengthGradeWestOfTheStartSwapsThePositionsButNotTheHeights)
{
    m_tools->OnMeasureLengthGrade();
    Press(100, 50);
    Move(0, 50);
    // After the swap the start position is the western end, although the eastern one was entered
    // first. The heights keep the order of entry, so m_measureStart and m_measureStartZ describe
    // opposite ends here: x = 0 goes with 10.5. Code that pairs them must allow for this.
    EXPECT_NEAR(m_tools->m_measureStart[0], 0.0, 1e-9);
    EXPECT_NEAR(m_tools->m_measureEnd[0], 100.0, 1e-9);
    // The start heights are still those of the entered vertex (the east end).
    EXPECT_NEAR(m_tools->m_measureStartZ[0], 10.5, 1e-4);
    EXPECT_NEAR(m_tools->m_measureEndZ[0], 10.0, 1e-4);
    // Measurements below 0.001 show both grades missing.
    const double z[2] = {10, 10};
    // The length is 0.0005. Both points have a natural and a design height of 10, so the missing
    // grades come from the short length and not from missing heights, and no division by almost
    // nothing takes place in the text.
    EXPECT_EQ(LengthGradeText(5, 5, 5, 5.0005, z, z),
              "0.000\r\n0.0000 dms\r\nno grade\r\nno design grade");
}

// ---- area
// ------------------------------------------------------------------------------------------

struct AreaCase {
    const char* name;
    // The value put into the document's m_nLengthUnit2, and handed to AreaText as well, so the
    // expected text and the message depend on the same unit.
    int unit;
    bool clockwise;
    // The area as AreaText writes it. The same text must appear again inside the brackets of the
    // volume message.
    const char* text;
};

class AreaToolTest : public PlanToolsTest, public testing::WithParamInterface<AreaCase> {};

TEST_P(AreaToolTest, ASquareOfSide100GivesItsArea)
{
    const AreaCase& c = GetParam();
    m_doc->m_nLengthUnit2 = c.unit;
    m_tools->OnMeasureAreaVolume();
    std::vector<std::pair<double, double>> corners = {{10, 10}, {110, 10}, {110, 110}, {10, 110}};
    // The same corners in the opposite order must give the same text, so the area may not carry
    // the sign of the winding.
    if (c.clockwise) std::reverse(corners.begin(), corners.end());
    for (auto [x, y] : corners) {
        Press(x, y);
        Move(x, y);
    }
    // Twice per press; the finishing step drops the repeats.
    EXPECT_EQ(m_tools->m_toolX.size(), 8u);
    // The answer is scripted before Enter because the report is shown while OnEnterKey runs.
    m_prompt->Script(platform::Answer::Ok);
    m_tools->OnEnterKey();
    ASSERT_EQ(m_tools->m_toolX.size(), 4u);
    // A square of 100 by 100 has 10000 square units. In metres that is 1.000 hectare; in feet
    // 10000 / 43560 = 0.2296, written as 0.230 acres.
    EXPECT_EQ(AreaText(ShoelaceArea(m_tools->m_toolX, m_tools->m_toolY), c.unit), c.text);
    // Without design heights the whole area is left out of the cut and fill.
    EXPECT_EQ(m_prompt->LastText().rfind("CutArea: 0.000 ", 0), 0u) << m_prompt->LastText();
    EXPECT_NE(
        m_prompt->LastText().find(std::string("(") + c.text + " without design heights left out)"),
        std::string::npos)
        << m_prompt->LastText();
    // The polygon stays on the plan until the next tool or Esc.
    EXPECT_TRUE(m_tools->m_showAreaVolume);
    m_tools->OnEscape();
    EXPECT_TRUE(m_tools->m_toolX.empty());
    EXPECT_FALSE(m_tools->m_showAreaVolume);
}

// The case name becomes part of the test name, so googletest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Units, AreaToolTest,
    testing::Values(AreaCase{"MetresAnticlockwise", 0, false, "1.000 Hectares"},
                    AreaCase{"MetresClockwise", 0, true, "1.000 Hectares"},
                    AreaCase{"FeetAnticlockwise", 2, false, "0.230 Acres"},
                    AreaCase{"FeetClockwise", 2, true, "0.230 Acres"}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST_F(PlanToolsTest, AreaAndVolumeReportsTheCutAndFillInsideThePolygon)
{
    // The design lies 0.5 above the ground east of x = 60 and 0.2 below it west of x = 60.
    for (std::int32_t i = 0; i < m_doc->m_points.GetCount(); ++i) {
        const double x = m_doc->m_points.GetX(i);
        // Points at x = 60 get a design height equal to the ground. The difference therefore runs
        // from -0.2 at x = 50 to 0 at x = 60 and on to 0.5 at x = 70, and the half unit on either
        // side only keeps the comparison away from exact equality.
        m_doc->m_points.SetDesignHeight(
            i, static_cast<float>(m_doc->m_points.GetHeight(i) + (x > 60.5   ? 0.5
                                                                  : x < 59.5 ? -0.2
                                                                             : 0.0)));
    }
    m_tools->OnMeasureAreaVolume();
    // A 100 x 100 square from x = 10 to 110, snapped to whole pixels (0.25 units).
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{10, 10}, {110, 10}, {110, 110}, {10, 110}})
        Press(x, y);
    m_tools->OnEnterKey();
    AreaVolumes v;
    // The volumes are worked out again from the tool's finished polygon, not from the corners as
    // typed, so the figures agree with the message even where the presses were moved to whole
    // pixels.
    ASSERT_TRUE(CalcCutAreaVolumes(*m_model, m_tools->m_toolX, m_tools->m_toolY, v));
    const double area = ShoelaceArea(m_tools->m_toolX, m_tools->m_toolY);
    // Cut, fill and match have to share out the polygon without gap or overlap. The allowance
    // grows with the area: for 10000 square units it is 0.01.
    EXPECT_NEAR(v.cutArea + v.fillArea + v.matchArea, area, 1e-6 * area);
    EXPECT_EQ(v.missingArea, 0.0);
    // West of x = 50 everything is cut by 0.2 and east of x = 70 filled by 0.5;
    // the strip between holds the zero line.
    EXPECT_GT(v.cutArea, 40.0 * 100.0 - 1.0);
    EXPECT_LT(v.cutArea, 60.0 * 100.0);
    EXPECT_GT(v.fillArea, 40.0 * 100.0 - 1.0);
    EXPECT_GT(v.cutVolume, 40.0 * 100.0 * 0.2 - 1.0);
    EXPECT_GT(v.fillVolume, 40.0 * 100.0 * 0.5 - 1.0);
    EXPECT_EQ(m_prompt->LastText(),
              AreaVolumeText(v.cutArea, v.fillArea, v.matchArea, v.cutVolume, v.fillVolume, 0));
    // A whole cell: design 0.5 above over a 10 x 10 square, exactly.
    AreaVolumes cell;
    // The polygon is passed in directly, so no pixel snapping blurs it. All four corners are grid
    // points with the design 0.5 above the ground, which gives 100 x 0.5 = 50.
    ASSERT_TRUE(CalcCutAreaVolumes(*m_model, {80, 90, 90, 80}, {20, 20, 30, 30}, cell));
    EXPECT_NEAR(cell.fillArea, 100.0, 1e-6);
    EXPECT_NEAR(cell.fillVolume, 50.0, 1e-6);
    EXPECT_NEAR(cell.cutArea, 0.0, 1e-9);
}

TEST(PlanAreaVolumesTest, AConcavePolygonIsCutIntoTrianglesOfItsOwnArea)
{
    // An L and the same L clockwise, with a reflex corner.
    const std::vector<double> X = {0, 40, 40, 10, 10, 0}, Y = {0, 0, 10, 10, 30, 30};
    for (bool reversed : {false, true}) {
        std::vector<double> x = X, y = Y;
        if (reversed) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
        }
        const std::vector<int> t = TriangulatePolygon(x, y);
        // A simple polygon of n corners splits into n - 2 triangles, here 4, with three corner
        // indexes each.
        ASSERT_EQ(t.size(), 3u * 4u);
        double sum = 0;
        // Because the areas are added without sign, the sum matches only when the triangles cover
        // the L once. A triangle lying across the notch, or two that overlap, would make it larger
        // than 600.
        for (std::size_t k = 0; k < t.size(); k += 3)
            sum += ShoelaceArea({x[t[k]], x[t[k + 1]], x[t[k + 2]]},
                                {y[t[k]], y[t[k + 1]], y[t[k + 2]]});
        EXPECT_NEAR(sum, ShoelaceArea(x, y), 1e-9);
        EXPECT_NEAR(sum, 600.0, 1e-9);
    }
    // Two corners enclose nothing, so the answer is an empty list and not a failure.
    EXPECT_TRUE(TriangulatePolygon({0, 1}, {0, 1}).empty());
}

TEST_F(PlanToolsTest, TheAreaOverlayFillsThePolygonAndWritesItsArea)
{
    // Enter is not pressed in this test: the overlay has to be drawn from the vertices while the
    // tool is still armed.
    m_tools->OnMeasureAreaVolume();
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{10, 10}, {110, 10}, {110, 110}, {10, 110}})
        Press(x, y);
    platform::ImageSurface img(1000, 1000);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    // The overlay uses the controller's own transform, so the pixels looked up with Px below fall
    // on the same picture.
    DrawMeasureOverlays(canvas, m_tools->GetConversion().transform, m_tools.get(), &m_doc->m_points,
                        0);
    // Inside the polygon: the grey at 0.3 opacity; outside: white.
    const ScreenPoint in = Px(30, 90), out = Px(150, 150);
    // The mask drops the top byte, so just the three colour bytes are compared. The exact grey is
    // not tested, only that the polygon changed the background.
    const std::uint32_t inside = img.PixelRgb(in.x, in.y), outside = img.PixelRgb(out.x, out.y);
    EXPECT_EQ(outside & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(inside & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_TRUE(img.WritePng(m_dir + "/area.png"));
}

// ---- entry tools
// ----------------------------------------------------------------------------------

TEST_F(PlanToolsTest, DefineSectionEndsOnTheSecondPress)
{
    m_tools->OnDefineSection();
    Press(10, 20);
    EXPECT_TRUE(m_tools->m_toolDefineSection);
    Move(60, 80);
    EXPECT_EQ(LiveTempLines(), 1);  // the rubber band
    Press(60, 80);
    // This tool needs no Enter. The second press disarms it, puts the two ends into the section
    // line and empties the tool's own vertex list.
    EXPECT_FALSE(m_tools->m_toolDefineSection);
    ASSERT_EQ(m_tools->GetSectionLine().X.size(), 2u);
    EXPECT_NEAR(m_tools->GetSectionLine().X[1], 60.0, 0.3);
    EXPECT_TRUE(m_tools->m_toolX.empty());
}

TEST_F(PlanToolsTest, TwoPressesOnOnePixelGiveOneVertex)
{
    m_tools->OnDefineSectionAlignment();
    Press(10, 10);
    Press(10, 10);
    Press(50, 10);
    // Each press enters its position twice, so three presses give six entries, and the two presses
    // on one pixel are not yet merged. That happens on Enter, which leaves the two different
    // vertices checked below.
    EXPECT_EQ(m_tools->m_toolX.size(), 6u);
    // The rubber band to each press stays as the entered segment (a band of
    // no length drawn between two presses on one pixel shows nothing).
    int drawn = 0;
    for (int i = 0; i < m_temp.GetCount(); ++i) {
        double x1, y1, x2, y2;
        std::uint32_t colour, style, flag, kind;
        float opacity;
        m_temp.GetAt(i, x1, y1, x2, y2, colour, opacity, style, flag, kind);
        // Lines of no length are skipped by comparing the ends, so just the segment from (10, 10)
        // to (50, 10) is counted.
        drawn += (std::fabs(x1 - x2) + std::fabs(y1 - y2)) > 0.001 ? 1 : 0;
    }
    EXPECT_EQ(drawn, 1);
    // Enter stores the alignment with a section. Without one it refuses, as the next test shows,
    // so a section and its defaults are set up first.
    m_field->AddSection({});
    m_field->SetSectionDefaults();
    m_tools->OnEnterKey();
    ASSERT_EQ(m_field->m_alignEast.size(), 1u);
    EXPECT_EQ(m_field->m_alignEast[0].size(), 2u);
    EXPECT_EQ(LiveTempLines(), 0);
}

TEST_F(PlanToolsTest, SectionAlignmentWithoutASectionKeepsTheVertices)
{
    // A new field already has one empty section, which would be enough to store the alignment, so
    // the list has to be emptied first.
    m_field->m_sections.clear();
    m_tools->OnDefineSectionAlignment();
    Press(10, 10);
    Press(50, 10);
    m_tools->OnEnterKey();
    EXPECT_EQ(m_prompt->LastText(), "No section set - alignment not stored");
    EXPECT_EQ(m_tools->m_toolX.size(), 2u);  // the repeats dropped, the vertices kept
}

TEST_F(PlanToolsTest, EscEndsAnyToolAndLeavesNoRubberBandOrTemporaryLine)
{
    // Esc arrives with one segment entered and a rubber band on its way to the next place, so both
    // kinds of temporary line have to go, along with the vertices, the armed tool and the status
    // text.
    m_tools->OnInsertFieldEdge();
    Press(10, 10);
    Move(40, 40);
    Press(40, 40);
    Move(70, 10);
    EXPECT_GT(LiveTempLines(), 0);
    m_tools->OnEscape();
    EXPECT_FALSE(m_tools->AnyEntryTool());
    EXPECT_TRUE(m_tools->m_toolX.empty());
    EXPECT_EQ(LiveTempLines(), 0);
    EXPECT_EQ(m_host.status, "");
}

TEST_F(PlanToolsTest, PointReceiverGetsTheNearPointThenThePositionThenTheEnd)
{
    RecordingReceiver receiver;
    m_tools->SetPointReceiver(&receiver);
    Press(20.2, 30.1);  // within 5 pixels of point (20, 30)
    // One press gives three messages in a fixed order: code 0 with the number of the near point, 8
    // with the position and 12 as the end. The position has height 0.0, although the ground at
    // that place is about 10.1.
    EXPECT_EQ(receiver.codes, (std::vector<int>{0, 8, 12}));
    ASSERT_EQ(receiver.numbers.size(), 1u);
    EXPECT_EQ(receiver.numbers[0], Num(2, 3));
    EXPECT_NEAR(receiver.last[0], 20.2, 0.3);
    EXPECT_EQ(receiver.last[2], 0.0);
    // The receiver stays attached after a press, so the next one reaches it as well. With no point
    // near, code 0 is left out while 8 and 12 still come.
    receiver.codes.clear();
    Press(25, 35);  // 20 pixels from every point
    EXPECT_EQ(receiver.codes, (std::vector<int>{8, 12}));
}

// A subsystem's objects as the tools reach them (drains here).
struct FakeObjects : IPlanObjects {
    // Counts the press and notes the add flag but reports no hit.
    bool OnLButtonDown(int, int, bool add) override
    {
        ++presses;
        added = add;
        return false;
    }
    void OnLButtonUp(int, int) override {}
    void OnMouseMove(int, int) override { ++moves; }
    void DeleteSelected() override { ++deletes; }
    void ClearSelection() override { ++clears; }
    // Notes just the number of vertices, one entry per call. A list of {3} therefore shows both
    // that there was a single call and that the doubled entries had been dropped before it.
    void AddFromPoints(const std::vector<double>& X, const std::vector<double>&) override
    {
        made.push_back(X.size());
    }
    bool EditNodeAt(int, int) override
    {
        ++nodeEdits;
        return nodeEditAnswer;
    }
    int presses = 0, moves = 0, deletes = 0, clears = 0, nodeEdits = 0;
    bool added = false, nodeEditAnswer = false;
    std::vector<std::size_t> made;
};

TEST_F(PlanToolsTest, TheDrainToolHandsItsPolylineToTheDrainsAndDeleteAndEscReachThem)
{
    FakeObjects drains;
    m_tools->SetObjects(CPlanToolController::ObjectKind::Drains, &drains);
    // Arming by hand has to start from an empty vertex list, otherwise earlier points would become
    // part of the polyline.
    m_tools->ResetToolPoints();
    m_tools->m_toolInsertDrain = true;  // armed by command 32897 once drains exist
    Press(10, 10);
    Press(50, 10);
    Press(50, 60);
    m_tools->OnEnterKey();
    EXPECT_EQ(drains.made, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(m_tools->m_toolInsertDrain);
    // With no tool a press goes down the selection chain to them, Ctrl adding.
    m_tools->m_ctrlDown = true;
    Press(80, 80);
    EXPECT_EQ(drains.presses, 1);
    EXPECT_TRUE(drains.added);
    EXPECT_GT(drains.moves, 0);
    m_tools->OnDeleteKey();
    EXPECT_EQ(drains.deletes, 1);
    EXPECT_GE(drains.clears, 1);  // Delete ends with Esc
}

// ---- field edges
// ------------------------------------------------------------------------------------

TEST_F(PlanToolsTest, FieldEdgeReusesVerticesWithinTenPixelsAndClosesASection)
{
    m_tools->OnInsertFieldEdge();
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{10, 10}, {90, 10}, {90, 90}, {10, 90}})
        Press(x, y);
    // Back to the start, 9 pixels off: the first vertex is used again.
    const ScreenPoint s = Px(10, 10);
    m_tools->OnMouseMove(s.x + 9, s.y);
    m_tools->OnLButtonDown(s.x + 9, s.y);
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    ASSERT_TRUE(m_field->m_sections[0].empty());
    m_tools->OnEnterKey();
    // Five presses leave four vertices and four links, and link 3 ends at vertex 0 again. This
    // closed ring is what leads to the question about a new section.
    EXPECT_EQ(m_field->GetVertexCount(), 4);
    EXPECT_EQ(m_field->GetLinkCount(), 4);
    EXPECT_EQ(m_field->GetLinkEnd(3), 0);
    // Asked, made, and the empty whole-job section made way for it.
    const auto texts = m_prompt->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Do you want to create a new Section?"),
              texts.end());
    EXPECT_EQ(texts.back(), "Initial default field deleted - no longer required");
    // The count is 1 before and after, but it is a different section: the empty one is gone and
    // the new one holds the four links.
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_field->m_sections[0].size(), 4u);
    EXPECT_FALSE(m_tools->m_toolFieldEdge);
    EXPECT_EQ(LiveTempLines(), 0);
}

TEST_F(PlanToolsTest, AVertexTenPixelsFromAnotherIsANewVertex)
{
    m_tools->OnInsertFieldEdge();
    Press(10, 10);
    const ScreenPoint s = Px(10, 10);
    // Exactly ten pixels already counts as apart, while nine in the test above still reuses the
    // vertex, so the limit itself does not belong to the reach.
    m_tools->OnLButtonDown(s.x + 10, s.y);
    m_tools->OnEnterKey();
    EXPECT_EQ(m_field->GetVertexCount(), 2);
}

struct SplitCase {
    const char* name;
    double across;  // pixels from the link
    double along;   // world units along from its start (link 0..80)
    bool splits;
};

class FieldEdgeSplitTest : public PlanToolsTest, public testing::WithParamInterface<SplitCase> {};

TEST_P(FieldEdgeSplitTest, AVertexOnALinkSplitsIt)
{
    const SplitCase& c = GetParam();
    const int a = m_field->AddVertex(10, 10), b = m_field->AddVertex(90, 10);
    m_field->AddLink(a, b);
    m_field->AddSection({0});
    m_tools->OnInsertFieldEdge();
    const ScreenPoint p = Px(10 + c.along, 10);
    // The distance is cut to whole pixels, so 11.5 is pressed at 11. The cases thus sit on both
    // sides of the limit: 10 splits the link, 11 does not.
    m_tools->OnLButtonDown(p.x, p.y - static_cast<int>(c.across));
    // The second vertex lies 50 units or 200 pixels above the link, well out of its reach, so it
    // can only be the first press that splits.
    Press(10 + c.along, 60);
    m_tools->OnEnterKey();
    if (c.splits) {
        // Link 0 became two links through the new vertex 2, and the section
        // lists follow; the new edge is the third link.
        ASSERT_EQ(m_field->GetLinkCount(), 3);
        EXPECT_EQ(m_field->GetLinkStart(0), a);
        EXPECT_EQ(m_field->GetLinkEnd(0), 2);
        EXPECT_EQ(m_field->GetLinkStart(1), 2);
        EXPECT_EQ(m_field->GetLinkEnd(1), b);
        // The press was 10 pixels or 2.5 units off the link, yet the new vertex lies at y = 10: it
        // is placed on the link and not where the mouse was, so the old edge keeps its shape.
        EXPECT_NEAR(m_field->GetVertexY(2), 10.0, 0.3);
        // The section listed link 0 alone. After the split it must name both halves, or its
        // outline would have a gap. The last section is read because the field's own empty one
        // comes before it.
        EXPECT_EQ(m_field->m_sections.back(), (std::vector<std::uint16_t>{0, 1}));
    } else {
        EXPECT_EQ(m_field->GetLinkCount(), 2);
        EXPECT_EQ(m_field->m_sections.back(), (std::vector<std::uint16_t>{0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, FieldEdgeSplitTest,
                         testing::Values(SplitCase{"TenPixelsAcross", 10, 40, true},
                                         SplitCase{"ElevenPixelsAcross", 11.5, 40, false},
                                         SplitCase{"BeyondTheEnd", 3, 100, false}),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- triangles
// ---------------------------------------------------------------------------------------

TEST_F(PlanToolsTest, TriangleSelectionByPolygonSelectsTheTrianglesInside)
{
    m_tools->OnSelectTrianglesByPolygon();
    // The mouse is captured from the moment the tool is armed until Enter ends the entry.
    EXPECT_TRUE(m_tools->m_captured);
    const std::vector<std::pair<double, double>> poly = {{5, 5}, {62, 8}, {48, 57}, {8, 44}};
    for (auto [x, y] : poly) {
        Move(x, y);
        Press(x, y);
    }
    m_tools->OnEnterKey();
    EXPECT_FALSE(m_tools->m_captured);
    // Every triangle whose three corners lie in the entered polygon, and no other.
    std::vector<double> X, Y;
    for (int i = 0; i < 4; ++i) {
        // The corners are sent to pixels and back, so the expected polygon has the same snapped
        // corners as the one the tool received. With the typed values, a triangle close to an edge
        // could be judged differently.
        const WorldPoint w = m_tools->ScreenToWorld(Px(poly[i].first, poly[i].second).x,
                                                    Px(poly[i].first, poly[i].second).y);
        X.push_back(w.x);
        Y.push_back(w.y);
    }
    // The first corner is repeated at the end to close the ring, hence the count of 5 passed to
    // PointInPolygon.
    X.push_back(X[0]);
    Y.push_back(Y[0]);
    std::set<std::int32_t> expected;
    int centroidInsideOnly = 0;
    for (int s = 0; s < m_model->GetTriangleCount(); ++s) {
        double x0, y0, x1, y1, x2, y2;
        m_model->GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
        // The rule is that all three corners lie inside. Triangles with just their centroid inside
        // are counted apart, to prove that this polygon would expose a selection made by centroid.
        const bool all = PointInPolygon(X.data(), Y.data(), 5, x0, y0) &&
                         PointInPolygon(X.data(), Y.data(), 5, x1, y1) &&
                         PointInPolygon(X.data(), Y.data(), 5, x2, y2);
        if (all)
            expected.insert(s);
        else if (PointInPolygon(X.data(), Y.data(), 5, (x0 + x1 + x2) / 3, (y0 + y1 + y2) / 3))
            ++centroidInsideOnly;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_GT(centroidInsideOnly, 0) << "the polygon should cut some triangles";
    EXPECT_EQ(std::set<std::int32_t>(m_doc->m_selectedTriangles.begin(),
                                     m_doc->m_selectedTriangles.end()),
              expected);
    // Each selected triangle is outlined (three edges; shared edges toggle).
    EXPECT_GT(LiveTempLines(), 0);
    // A second Enter selects nothing more: once per arming.
    m_tools->OnEnterKey();
    EXPECT_EQ(m_doc->m_selectedTriangles.size(), expected.size());
}

TEST_F(PlanToolsTest, TriangleSelectionByLineSelectsTheTrianglesItCuts)
{
    m_tools->OnSelectTrianglesByLine();
    Press(5, 15);
    Press(35, 15);
    m_tools->OnEnterKey();
    // Along y = 15 from x = 5 to 35: both triangles of cells 0..3 of row 1.
    EXPECT_EQ(m_doc->m_selectedTriangles.size(), 8u);
}

TEST_F(PlanToolsTest, TheHundredthTrianglePolylinePressAddsNothing)
{
    m_tools->OnSelectTrianglesByLine();
    for (int i = 0; i < 100; ++i) {
        // Presses are 2 units or 8 pixels apart and alternate between y = 5 and 6, so no two fall
        // on one pixel and none is lost as a repeat.
        const ScreenPoint p = Px(1 + i * 2.0, 5 + (i % 2));
        m_tools->OnLButtonDown(p.x, p.y);
    }
    EXPECT_EQ(m_tools->m_triPolylineCount, 100);  // 99 points
    m_tools->OnEscape();
    EXPECT_EQ(m_tools->m_triPolylineCount, 0);
}

TEST_F(PlanToolsTest, DeleteRemovesTheSelectedTrianglesAndRewritesTheModel)
{
    m_tools->OnSelectTrianglesByLine();
    Press(5, 15);
    Press(35, 15);
    m_tools->OnEnterKey();
    ASSERT_EQ(m_doc->m_selectedTriangles.size(), 8u);
    // Counts the triangles that still pass ValidateTriangle rather than taking GetTriangleCount as
    // it is, so the result holds even if a removed triangle leaves its index in use.
    auto live = [this] {
        int n = 0;
        for (int s = 0; s < m_model->GetTriangleCount(); ++s)
            n += m_model->ValidateTriangle(s) ? 1 : 0;
        return n;
    };
    const int before = live();
    m_tools->OnDeleteKey();
    EXPECT_TRUE(m_doc->m_selectedTriangles.empty());
    EXPECT_EQ(live(), before - 8);
}

// ---- points
// --------------------------------------------------------------------------------------------

TEST_F(PlanToolsTest, PointsPolygonSelectsThePointsInsideAndDeleteRemovesThem)
{
    m_tools->OnPointsSelectPolygon();
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{-5, -5}, {25, -5}, {25, 15}, {-5, 15}})
        Press(x, y);
    m_tools->OnEnterKey();
    EXPECT_EQ(m_prompt->LastText(), "Hit delete key to delete points - escape to cancel");
    // Points (0..20, 0..10): 3 x 2.
    ASSERT_EQ(m_tools->m_selectedPointIndexes.size(), 6u);
    m_prompt->Script(platform::Answer::Ok);
    m_tools->OnDeleteKey();
    EXPECT_EQ(m_prompt->LastText(), "Deleting 6 points.");
    EXPECT_LT(m_doc->m_points.FindPoint(1), 0);
    EXPECT_GE(m_doc->m_points.FindPoint(4), 0);
    // Six points are deleted but the window is told once, after the whole group.
    EXPECT_EQ(m_host.pointChanges, 1);
    EXPECT_TRUE(m_tools->m_selectedPointIndexes.empty());
}

TEST_F(PlanToolsTest, APointsPolygonOfTwoVerticesSelectsNothingButStillTells)
{
    m_tools->OnPointsSelectPolygon();
    Press(-5, -5);
    Press(25, 15);
    m_tools->OnEnterKey();
    // Two vertices enclose no area, so no point is selected. The prompt comes all the same, so its
    // appearance does not show that something was selected.
    EXPECT_TRUE(m_tools->m_selectedPointIndexes.empty());
    EXPECT_EQ(m_prompt->LastText(), "Hit delete key to delete points - escape to cancel");
}

TEST_F(PlanToolsTest, DeletingAPickedBenchMarkAsksFirst)
{
    const int bm = Num(1, 1);
    m_doc->m_points.SetCode(m_doc->m_points.FindPoint(bm), "BM1");
    const ScreenPoint p = Px(10, 10);
    // The press is 3 pixels beside the point, which is still close enough to pick the mark.
    m_tools->OnLButtonDown(p.x + 3, p.y);
    ASSERT_EQ(m_tools->m_pickedMark, bm);
    m_prompt->Script(platform::Answer::Cancel);
    m_tools->OnDeleteKey();
    EXPECT_GE(m_doc->m_points.FindPoint(bm), 0);
    EXPECT_EQ(m_tools->m_pickedMark, -1);  // Delete ends with Esc
    // Cancel kept the point but the pick was lost, so the mark has to be picked again before the
    // second Delete.
    m_tools->OnLButtonDown(p.x, p.y);
    m_prompt->Script(platform::Answer::Ok);
    m_tools->OnDeleteKey();
    EXPECT_LT(m_doc->m_points.FindPoint(bm), 0);
    // One change in all: the cancelled attempt must not have reported any.
    EXPECT_EQ(m_host.pointChanges, 1);
}

TEST_F(PlanToolsTest, RemovingAConstraintKeepsThePointAndItsOtherFlags)
{
    const std::int32_t record = m_doc->m_points.FindPoint(Num(2, 1));
    m_doc->m_points.SetFlags(record, 0x01 | 0x04 | 0x80);
    const ScreenPoint p = Px(20, 10);
    m_tools->OnLButtonDown(p.x, p.y);
    ASSERT_EQ(m_tools->m_pickedFixedPoint, Num(2, 1));
    m_host.constraintChoice = 1;
    m_tools->OnDeleteKey();
    ASSERT_GE(m_doc->m_points.FindPoint(Num(2, 1)), 0);
    // Of the three bits set above just 0x01 is cleared. The record index found at the start can
    // still be used because no point was deleted.
    EXPECT_EQ(m_doc->m_points.GetFlags(record), 0x04 | 0x80);
}

TEST_F(PlanToolsTest, DeleteWithThePointsPaneShownDeletesItsRowsOrWhatThePlanHasSelected)
{
    // Nothing selected in the plan: Delete is the table's.
    m_host.activePane = CPlanToolController::kPointsPane;
    // The number of messages before Delete is kept to show that passing the key on to the table
    // asks nothing in the plan.
    const std::size_t shown = m_prompt->Count();
    m_tools->OnDeleteKey();
    EXPECT_EQ(m_host.paneDeletes, 1);
    EXPECT_EQ(m_prompt->Count(), shown);

    // The points of a points polygon go although the pane was shown last,
    // and the table's rows after them.
    m_tools->OnPointsSelectPolygon();
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{-5, -5}, {25, -5}, {25, 15}, {-5, 15}})
        Press(x, y);
    m_tools->OnEnterKey();
    ASSERT_EQ(m_tools->m_selectedPointIndexes.size(), 6u);
    m_prompt->Script(platform::Answer::Ok);
    m_tools->OnDeleteKey();
    EXPECT_EQ(m_prompt->LastText(), "Deleting 6 points.");
    EXPECT_LT(m_doc->m_points.FindPoint(1), 0);
    // The second Delete did both jobs: the six points of the plan, and then the call to the table,
    // which brings the count from 1 to 2.
    EXPECT_EQ(m_host.paneDeletes, 2);
}

TEST_F(PlanToolsTest, APressWithThePointsPaneShownPutsTheNearestPointInTheTable)
{
    m_host.activePane = CPlanToolController::kPointsPane;
    const ScreenPoint p = Px(20, 10);
    m_tools->OnLButtonDown(p.x, p.y);
    // Column 2 of row 1 is number 13 + 2 + 1 = 16.
    EXPECT_EQ(m_host.shownPoint, Num(2, 1));
}

// ---- fields: links, Add Field, right button
// --------------------------------------------------------

TEST_F(PlanToolsTest, AddFieldMakesASectionOfTheSelectedLinksAndDropsTheEmptyDefault)
{
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    ASSERT_TRUE(m_field->m_sections[0].empty());
    const int v0 = m_field->AddVertex(10, 10), v1 = m_field->AddVertex(90, 10),
              v2 = m_field->AddVertex(90, 90), v3 = m_field->AddVertex(10, 90);
    m_field->AddLink(v0, v1);
    m_field->AddLink(v1, v2);
    m_field->AddLink(v2, v3);
    m_field->AddLink(v3, v0);
    // A press on each link selects it (within 5 pixels across).
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{50, 10}, {90, 50}, {50, 90}, {10, 50}}) {
        // The press is moved 3 pixels across the link: up or down for the two horizontal ones,
        // whose middle is at x = 50, and sideways for the vertical ones. The middles are 40 units
        // from any vertex, so no vertex is picked instead.
        const ScreenPoint p = Px(x, y);
        m_tools->OnLButtonDown(p.x + (x == 50 ? 0 : 3), p.y + (x == 50 ? 3 : 0));
    }
    // The selection grows with every press although Ctrl is not set.
    ASSERT_EQ(m_field->m_selectedLinks.size(), 4u);
    m_tools->OnAddField();
    EXPECT_EQ(m_prompt->LastText(), "Initial default field deleted - no longer required");
    ASSERT_EQ(m_field->GetSectionCount(), 1);
    EXPECT_EQ(m_field->m_sections[0].size(), 4u);
    EXPECT_TRUE(m_field->m_selectedLinks.empty());
}

TEST_F(PlanToolsTest, AddFieldWithoutASelectionTellsHowAndALoopThatDoesNotCloseChangesNothing)
{
    m_tools->OnAddField();
    EXPECT_NE(m_prompt->LastText().find("You need to select the links"), std::string::npos);
    const int v0 = m_field->AddVertex(10, 10), v1 = m_field->AddVertex(90, 10),
              v2 = m_field->AddVertex(90, 90);
    m_field->AddLink(v0, v1);
    m_field->AddLink(v1, v2);
    // The links run v0 to v1 to v2 with nothing back to v0, so the loop is open. The selection is
    // written directly, since picking is not what is tested here.
    m_field->m_selectedLinks = {0, 1};
    m_tools->OnAddField();
    EXPECT_EQ(m_prompt->LastText(), "Selected links do not close!");
    EXPECT_EQ(m_field->GetSectionCount(), 1);
}

TEST_F(PlanToolsTest, RightClickEditsTheVerticesUnderItInTurnElseShowsTheMenu)
{
    m_field->AddVertex(10, 10);
    m_field->AddVertex(10.5, 10);  // 2 pixels away
    const ScreenPoint p = Px(10.2, 10);
    m_host.editAnswer = false;
    m_tools->OnRButtonUp(p.x, p.y);
    // Both vertices lie within reach of the click. A cancelled dialog moves on to the next vertex,
    // and the menu appears once none is left.
    EXPECT_EQ(m_host.coordinateDialogs, 2);  // Cancel on the first opened the second
    EXPECT_EQ(m_host.contextMenus, 1);
    m_host.editAnswer = true;
    m_host.editX = 33;
    m_host.editY = 44;
    m_tools->OnRButtonUp(p.x, p.y);
    // Accepting the first dialog ends the round. The vertex takes the typed numbers exactly, with
    // no snapping to pixels, and the menu count stays where it was.
    EXPECT_EQ(m_field->GetVertexX(0), 33);
    EXPECT_EQ(m_field->GetVertexY(0), 44);
    EXPECT_EQ(m_host.contextMenus, 1);
}

TEST_F(PlanToolsTest, RightClickAwayFromTheFieldEditsADrainNodeBeforeTheMenu)
{
    FakeObjects drains, pipes;
    m_tools->SetObjects(CPlanToolController::ObjectKind::Drains, &drains);
    m_tools->SetObjects(CPlanToolController::ObjectKind::Pipes, &pipes);
    m_field->AddVertex(10, 10);
    m_host.editAnswer = true;
    m_host.editX = 20;
    m_host.editY = 20;
    const ScreenPoint onVertex = Px(10, 10);
    m_tools->OnRButtonUp(onVertex.x, onVertex.y);
    // The accepted dialog also moved the vertex to (20, 20), still far from (80, 80), so the
    // clicks that follow find no field vertex and go on to the drains.
    EXPECT_EQ(drains.nodeEdits, 0);  // the field vertex took the click
    const ScreenPoint away = Px(80, 80);
    drains.nodeEditAnswer = true;
    m_tools->OnRButtonUp(away.x, away.y);
    EXPECT_EQ(drains.nodeEdits, 1);
    EXPECT_EQ(m_host.contextMenus, 0);
    drains.nodeEditAnswer = false;
    m_tools->OnRButtonUp(away.x, away.y);
    EXPECT_EQ(drains.nodeEdits, 2);
    EXPECT_EQ(m_host.contextMenus, 1);
    EXPECT_EQ(pipes.nodeEdits, 0);  // only drains have a right-click edit
}

// The view's drainage lines: a plain press reaches them after the objects of
// the subsystems, a hit redraws, and Esc clears their tributary selection.
struct FakeDrainageLines : IToolDrainageLines {
    bool OnLButtonDown(int, int) override
    {
        ++presses;
        return hit;
    }
    void ClearTributarySelections() override { ++clears; }
    int presses = 0, clears = 0;
    bool hit = false;
};

TEST_F(PlanToolsTest, APlainPressReachesTheDrainageLinesAndEscClearsThem)
{
    FakeDrainageLines lines;
    m_tools->SetDrainageLines(&lines);
    Press(80, 80);
    EXPECT_EQ(lines.presses, 1);
    // Moves may redraw as well, so the count is compared with the value just before the press
    // instead of with a fixed number.
    const int redraws = m_host.redraws;
    lines.hit = true;
    Press(80, 80);
    EXPECT_EQ(lines.presses, 2);
    EXPECT_GT(m_host.redraws, redraws);
    m_tools->OnEscape();
    EXPECT_EQ(lines.clears, 1);
    // An armed tool takes the press; the chain is not reached.
    m_tools->OnMeasureLengthGrade();
    Press(10, 10);
    EXPECT_EQ(lines.presses, 2);
}

TEST_F(PlanToolsTest, ASecondPressOnTheSelectedFieldVertexDragsIt)
{
    m_field->AddVertex(50, 50);
    const ScreenPoint p = Px(50, 50);
    m_tools->OnLButtonDown(p.x + 9, p.y);  // 9 pixels: a hit
    EXPECT_EQ(m_adapter.GetSelectedVertex(), 0);
    // The first press just selects the vertex. It takes another press on the selected vertex to
    // start a drag, so a single click cannot shift the field edge.
    EXPECT_FALSE(m_tools->m_draggingFieldVertex);
    m_tools->OnLButtonDown(p.x, p.y);
    EXPECT_TRUE(m_tools->m_draggingFieldVertex);
    const ScreenPoint q = Px(70, 60);
    m_tools->OnMouseMove(q.x, q.y);
    m_tools->OnLButtonUp(q.x, q.y);
    EXPECT_FALSE(m_tools->m_draggingFieldVertex);
    EXPECT_NEAR(m_field->GetVertexX(0), 70, 0.3);
    // 10 pixels away misses and clears the selection.
    m_tools->OnLButtonDown(q.x + 10, q.y);
    EXPECT_EQ(m_adapter.GetSelectedVertex(), -1);
}

// ---- readouts
// --------------------------------------------------------------------------------------

TEST_F(PlanToolsTest, ReadoutsShowPositionHeightUnitAndSlope)
{
    m_field->m_sections.clear();  // outside every section
    // The position is passed in world units, so nothing is snapped and the texts can be compared
    // exactly. The height is 10 + 0.005 x 45 = 10.225, and the slope rises due east at 0.5 %,
    // hence the bearing of 90.
    const ReadoutPanes panes = m_tools->ComputeReadouts(45.0, 55.0);
    EXPECT_EQ(panes[1], "E:45.000  ");
    EXPECT_EQ(panes[2], "N:55.000  ");
    EXPECT_EQ(panes[3], "H:10.225  ");
    EXPECT_EQ(panes[4], "");  // no design heights
    EXPECT_EQ(panes[5], "m");
    EXPECT_EQ(panes[7], "B:90 degs");
    EXPECT_EQ(panes[8], "G:0.50%");
    // Outside the model the height goes; beyond 1e10 only "error".
    EXPECT_EQ(m_tools->ComputeReadouts(500, 500)[3], "");
    EXPECT_EQ(m_tools->ComputeReadouts(2e10, 0)[1], "error");
}

TEST_F(PlanToolsTest, ReadoutsInsideASectionNameItAndGiveGradesAlongItsBearing)
{
    // Three sections; the third, unnamed, holds the cursor.
    m_field->m_sections.clear();
    auto square = [this](double x0, double y0, double x1, double y1) {
        const int v0 = m_field->AddVertex(x0, y0), v1 = m_field->AddVertex(x1, y0),
                  v2 = m_field->AddVertex(x1, y1), v3 = m_field->AddVertex(x0, y1);
        // The index of the first link is kept and the other three are taken as the next ones,
        // which holds because links are appended one after another.
        const auto l = static_cast<std::uint16_t>(m_field->AddLink(v0, v1));
        m_field->AddLink(v1, v2);
        m_field->AddLink(v2, v3);
        m_field->AddLink(v3, v0);
        m_field->AddSection({l, static_cast<std::uint16_t>(l + 1),
                             static_cast<std::uint16_t>(l + 2), static_cast<std::uint16_t>(l + 3)});
    };
    square(200, 200, 210, 210);
    square(300, 200, 310, 210);
    square(-1, -1, 101, 101);
    m_field->SetSectionDefaults();
    // One entry per section: all names blank, so that the fallback name is used, and all bearings
    // 90.
    m_field->m_name.assign(3, "");
    m_field->m_bearing.assign(3, 90.0);
    const ReadoutPanes panes = m_tools->ComputeReadouts(45.0, 55.0);
    // The section is at index 2 and the fallback name counts from 1, hence "Section 3".
    EXPECT_EQ(panes[6], "Section 3");
    // The bearing of 90 points east, the way the ground rises, so the whole 0.5 % shows along it
    // and nothing across.
    EXPECT_EQ(panes[7], "X:0.500%");
    EXPECT_EQ(panes[8], "Y:0.000%");
    m_field->m_name[2] = "North paddock";
    EXPECT_EQ(m_tools->ComputeReadouts(45.0, 55.0)[6], "North paddock");
}

TEST_F(PlanToolsTest, MovesWriteOnlyThePanesThatChange)
{
    Move(45, 55);
    EXPECT_EQ(m_host.panes[5], "m");
    // The record is emptied between the moves. The same place again must write nothing, and one
    // unit further east changes the easting in pane 1 but not the unit in pane 5.
    m_host.panes.clear();
    Move(45, 55);
    EXPECT_TRUE(m_host.panes.empty());
    Move(46, 55);
    EXPECT_EQ(m_host.panes.count(5), 0u);
    EXPECT_EQ(m_host.panes.count(1), 1u);
}

// ---- drawing helpers
// ---------------------------------------------------------------------------------

TEST(PlanMeasureTextTest, AreaAndVolumeMessagesByUnit)
{
    // Areas are divided by 10000 and volumes rounded to whole numbers: 1234.4 becomes 1234 and
    // 99.6 becomes 100.
    EXPECT_EQ(AreaVolumeText(20000, 10000, 5000, 1234.4, 99.6, 0),
              "CutArea: 2.000 hectares\r\nFill Area: 1.000 hectares\r\nMatch Area: 0.500 "
              "hectares\r\nCut Volume: 1234 cubic meters\r\nFill Volume: 100 cubic meters");
    // For feet the divisors are 43560 for acres and 27 for cubic yards, so 270 gives 10 and 27
    // gives 1.
    EXPECT_EQ(AreaVolumeText(43560, 0, 0, 270, 27, 1),
              "CutArea: 1.000 acres\r\nFill Area: 0.000 acres\r\nMatch Area: 0.000 "
              "acres\r\nCut Volume: 10 cubic yards\r\nFill Volume: 1 cubic yards");
    // The unit pane shows the suffix the job's lengths are written with.
    const std::pair<int, const char*> units[] = {{0, "m"},  {1, "ft"}, {2, "ft"}, {3, "lk"},
                                                 {4, "ft"}, {5, "v"},  {9, "?"}};
    for (const auto& [unit, text] : units) EXPECT_EQ(UnitText(unit), text) << unit;
}

TEST(PlanTextLabelTest, SecondLineStandsOneLineBelowAndFarLastLinesAreLeftOut)
{
    platform::ImageSurface img(400, 200);
    platform::Canvas canvas(img);
    canvas.Clear(0xFFFFFF);
    // With the identity transform world units are pixels, so the label's x and y can be used
    // directly as image positions.
    Matrix3x2D identity;
    PlanTextLabel label;
    label.text = "AAAA\r\nBBBB";
    label.x = 50;
    label.y = 60;
    DrawTextLabel(canvas, identity, nullptr, label);
    // Ink above the first baseline and below it (the second line).
    auto inkBetween = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 50; x < 120; ++x)
                if ((img.PixelRgb(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    };
    EXPECT_TRUE(inkBetween(40, 60));
    EXPECT_TRUE(inkBetween(62, 85));
    // The second line is the last, so the rows from 90 down must stay blank.
    EXPECT_FALSE(inkBetween(90, 200));
    // A point number the job does not have draws nothing.
    canvas.Clear(0xFFFFFF);
    label.pointNumber = 5;
    DrawTextLabel(canvas, identity, nullptr, label);
    EXPECT_FALSE(inkBetween(0, 200));
    // The last line beyond 32000 pixels is not drawn; the first still is.
    label.pointNumber = -1;
    label.angle = 180.0;  // lines run towards +x
    label.x = 60;
    label.text = std::string("A\r\n") + "B";
    canvas.Clear(0xFFFFFF);
    label.y = 40000;
    DrawTextLabel(canvas, identity, nullptr, label);
    EXPECT_FALSE(inkBetween(0, 200));
}

// ---- the command map
// -----------------------------------------------------------------------------------

TEST(PlanCommandMapTest, EveryNumberIsHandledOrDisabledWithAReason)
{
    std::set<int> seen;
    for (const PlanCommand& c : PlanCommandMap()) {
        // The insert fails when the number is already in the set, which is how a double entry
        // shows. The second of two entries with one number could not be reached by a lookup.
        EXPECT_TRUE(seen.insert(c.id).second) << "number " << c.id << " is mapped twice";
        if (c.route == CommandRoute::Disabled) {
            EXPECT_STRNE(c.reason, "") << c.id;
            EXPECT_STRNE(c.handler, "")
                << c.id << ": only the view's own commands are disabled here";
        }
        if (c.route == CommandRoute::View || c.route == CommandRoute::Registered) {
            EXPECT_STRNE(c.handler, "") << c.id;
        }
        if (c.route == CommandRoute::Elsewhere) {
            EXPECT_STREQ(c.handler, "") << c.id;
        }
        // Addresses are compared, not contents: the lookup has to return the very entry of the
        // table, so the map must hand out one lasting table and not a copy per call.
        EXPECT_EQ(FindPlanCommand(c.id), &c);
    }
    // A lower bound, so new commands can be added without touching the test, while the loss of a
    // larger part of the table is noticed.
    EXPECT_GE(seen.size(), 170u);  // about 180 numbers
    // The Edit Model entry no longer takes the frame's "Tablet Small".
    EXPECT_EQ(FindPlanCommand(cmd::kTabletSmall), nullptr);
    ASSERT_NE(FindPlanCommand(cmd::kSelectTrianglesNotInSection), nullptr);
    EXPECT_STREQ(FindPlanCommand(cmd::kSelectTrianglesNotInSection)->label,
                 "Select Triangles Not In Section");
    for (int id : {cmd::kEnterKey, cmd::kEscape, cmd::kDeleteKey, cmd::kMeasureLengthGrade,
                   cmd::kMeasureAreaVolume, cmd::kInsertFieldEdge})
        EXPECT_EQ(FindPlanCommand(id)->route, CommandRoute::View) << id;
}

}  // namespace

}  // namespace plan_tools_test
