// The grading reports: the cut and fill split of one triangle, the point,
// elevation and cut/fill reports on a small field and grid, the field edge
// list, the grading run's design report and its volume CSV. RTF files are
// compared with files made by tests/data/reports/make_fixtures.py and read
// back by LibreOffice; CSV files by Python's csv module.
#include "gradingreports/GradingReports.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fields/Field.h"
#include "gridlp/GradingGrid.h"
#include "reports/ReportFile.h"
#include "reports/ReportShell.h"
#include "gradingreports/DesignReport.h"
#include "surface/Basetri.h"
#include "tests/support/TestNames.h"
#include "tests/support/GradingTestJob.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using gradingreports::GradingReportJob;
using gradingreports::kWholeJob;
using reporttest::Fixture;
using reporttest::ReadFile;

// ---- one triangle ------------------------------------------------------------------------

struct TriangleCase {
    const char* name;
    // Signed: positive is fill, negative is cut. The base triangle has an area of 10 x 10 / 2 =
    // 50, so the three areas of a row add up to 50.
    double d[3];  // design - existing at (0, 0), (10, 0), (0, 10)
    // Areas are plan areas and positive on both sides; cutVolume keeps the sign of the difference,
    // so a cut of 3 over the whole triangle is -150.
    double cutArea, fillArea, levelArea, cutVolume, fillVolume;
};

// Over the triangle (0,0) (10,0) (0,10) the difference is linear; the exact
// areas and volumes on each side of its zero line are worked out by hand.
const TriangleCase kTriangles[] = {
    // d = 1 - 0.2 x: zero line x = 5; fill 37.5 with 20.8333, cut 12.5 with -4.1667.
    {"CrossesTheZeroLine", {1, -1, 1}, 12.5, 37.5, 0, -25.0 / 6.0, 125.0 / 6.0},
    // d = 0.1 x - 0.1 y: the zero line runs from (0, 0) to (5, 5), through a corner.
    {"ZeroLineThroughACorner", {0, 1, -1}, 25, 25, 0, -25.0 / 3.0, 25.0 / 3.0},
    {"AllFill", {1, 2, 3}, 0, 50, 0, 0, 100},
    {"AllCut", {-3, -3, -3}, 50, 0, 0, -150, 0},
    {"Level", {0.0005, -0.0005, 0}, 0, 0, 50, 0, 0},
};

class TriangleCutFillTest : public ::testing::TestWithParam<TriangleCase> {};

// Checks each piece by itself and then the sums, so that a piece counted twice or lost along the
// zero line shows up even where the single figures look plausible.
TEST_P(TriangleCutFillTest, PiecesAddUpToTheExactFigures)
{
    const TriangleCase& c = GetParam();
    CutFillResult r;
    // Each corner goes in as x, y, existing, design. The existing ground is flat at 5, which makes
    // the difference at the corners exactly the d of the case.
    TriangleCutFill(0, 0, 5, 5 + c.d[0], 10, 0, 5, 5 + c.d[1], 0, 10, 5, 5 + c.d[2], r);
    EXPECT_NEAR(r.cutPlanArea, c.cutArea, 1e-9);
    EXPECT_NEAR(r.fillPlanArea, c.fillArea, 1e-9);
    EXPECT_NEAR(r.levelPlanArea, c.levelArea, 1e-9);
    EXPECT_NEAR(r.cutVolume, c.cutVolume, 1e-9);
    EXPECT_NEAR(r.fillVolume, c.fillVolume, 1e-9);
    EXPECT_NEAR(r.cutPlanArea + r.fillPlanArea + r.levelPlanArea, 50, 1e-9);
    // The integral of a linear function over a triangle is its area times the mean of the corner
    // values. For CrossesTheZeroLine that is 50 x (1 - 1 + 1) / 3 = 16.667, the same as 20.833 -
    // 4.167. The Level case gives 0, as its differences cancel out.
    EXPECT_NEAR(r.cutVolume + r.fillVolume, 50 * (c.d[0] + c.d[1] + c.d[2]) / 3, 1e-6);
}

// The case name becomes part of the test name, so it has to be unique and made of characters that
// GoogleTest accepts there; a name with spaces or dashes would be rejected.
INSTANTIATE_TEST_SUITE_P(Cases, TriangleCutFillTest, ::testing::ValuesIn(kTriangles),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain test may share the suite name with the parameterised ones, because those are registered
// under the prefix Cases/.
TEST(TriangleCutFillTest, NoDesignHeightGivesNothing)
{
    CutFillResult r;
    // One corner without a design height is enough to drop the whole triangle, although the other
    // two show 1 of fill. The result has to stay as it was constructed, at zero; a NaN that leaked
    // into one of the totals would make the sum below unequal to 0.
    TriangleCutFill(0, 0, 5, std::nan(""), 10, 0, 5, 6, 0, 10, 5, 6, r);
    EXPECT_EQ(r.fillPlanArea + r.cutPlanArea + r.levelPlanArea + r.fillVolume + r.cutVolume, 0);
}

// ---- the reports -------------------------------------------------------------------------

class GradingReportsTest : public gradingtest::GradingTest {
protected:
    void SetUp() override
    {
        GradingTest::SetUp();
        // Records the path instead of starting a viewer. The callback holds a pointer to this
        // fixture object, and GoogleTest makes a new object for each test, so TearDown has to take
        // it out again.
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        GradingTest::TearDown();
    }

    // A grid of `columns` x `rows` cells of 10 at (1000, 2000).
    static gridlp::CGrid MakeGrid(int columns, int rows, double xBearing = 90, double yBearing = 0)
    {
        // Bearings are in degrees clockwise from north, so by default the X axis runs east and the
        // Y axis north. The extents are whole multiples of the cell size, which leaves no partial
        // cell at the far edge.
        gridlp::CGrid g;
        g.m_originX = 1000;
        g.m_originY = 2000;
        g.m_xBearing = xBearing;
        g.m_yBearing = yBearing;
        g.m_extentX = 10.0 * columns;
        g.m_extentY = 10.0 * rows;
        g.m_cellX = g.m_cellY = 10;
        return g;
    }

    GradingReportJob ReportJob(const gridlp::CGrid* grid)
    {
        // The job points into the fixture rather than owning its field and points, so it must not
        // outlive the test. A null grid is accepted here; the point report is run that way when
        // the field has no results.
        GradingReportJob job;
        job.field = &m_field;
        job.grid = grid;
        job.points = &m_points;
        job.folder = m_folder;
        job.jobName = "farm";
        // The lambdas look up m_existing and m_design when they are called, not when the job is
        // built, so a test can replace a surface and have it take effect in a job that already
        // exists.
        job.existingAt = [this](double x, double y) { return m_existing(x, y); };
        job.designAt = [this](double x, double y) { return m_design(x, y); };
        job.viewDesignAt = job.designAt;
        return job;
    }

    // Gives section i a plane, so that the field holds grading results.
    void Graded(int i, double a, double gx, double gy)
    {
        // The grades are fractions, not percent: gx = 0.001 rises 1 in 1000 to the east and is
        // reported as 0.100%. The gy value does the same to the north.
        m_field.m_aa[i] = a;
        m_field.m_bb[i] = gx;
        m_field.m_cc[i] = gy;
    }

    // Columns of each row of a CSV file, read by Python's csv module.
    std::vector<int> CsvColumns(const std::string& path)
    {
        // The counts go through a file, one number per line. A blank line in the CSV yields a row
        // of 0 columns, so it stays visible to the caller.
        const std::string out = m_folder + "columns.txt";
        const int rc = reporttest::Run(
            "python3", {"-c",
                        "import csv,sys\n"
                        "with open(sys.argv[1], newline='') as f, open(sys.argv[2], 'w') as o:\n"
                        "    for row in csv.reader(f): o.write('%d\\n' % len(row))\n",
                        path, out});
        // A failed run is noted but does not stop the test; callers that index into the result
        // have to check that it is not empty first.
        EXPECT_EQ(rc, 0);
        std::vector<int> columns;
        std::stringstream text(ReadFile(out));
        for (int n; text >> n;) columns.push_back(n);
        return columns;
    }

    // Both surfaces are level at 10 by default, so there is no cut or fill until a test replaces
    // one of them.
    std::function<double(double, double)> m_existing = [](double, double) { return 10.0; };
    std::function<double(double, double)> m_design = [](double, double) { return 10.0; };
    std::vector<std::string> m_opened;
};

// Builds a square by hand instead of with Rect, to control the links and the sections that name
// them.
TEST_F(GradingReportsTest, FieldEdgeListMatchesTheDocumentedFile)
{
    const int v0 = m_field.AddVertex(0, 0), v1 = m_field.AddVertex(10, 0),
              v2 = m_field.AddVertex(10, 10), v3 = m_field.AddVertex(0, 10);
    m_field.AddLink(v0, v1);
    m_field.AddLink(v1, v2);
    m_field.AddLink(v2, v3);
    m_field.AddLink(v3, v0);
    m_field.AddSection({0, 1, 2, 3});
    // Awkward sections for the list: this one names link 9 although four links were added, and the
    // next one has no links at all.
    m_field.AddSection({1, 9});
    m_field.AddSection({});
    m_field.SetSectionDefaults();
    const std::string path = gradingreports::RunFieldEdgeList(m_field, m_folder);
    EXPECT_EQ(path, m_folder + "FieldReport.rtf");
    EXPECT_EQ(ReadFile(path), Fixture("FieldReport.rtf"));
    // Comparing the whole vector also checks that the report was opened exactly once.
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
}

TEST_F(GradingReportsTest, CutFillReportMatchesTheDocumentedFile)
{
    // Leaves a margin of 10 around the grid, which covers 1000 to 1030 and 2000 to 2010, so that
    // no cell is cut by the section's edge.
    Rect(990, 1990, 1040, 2020);
    Graded(0, 10, 0.001, 0.002);
    m_field.m_cutArea[0] = 10000;
    m_field.m_fillArea[0] = 20000;
    m_field.m_cutVol[0] = -200;
    m_field.m_fillVol[0] = 100;
    gridlp::CGrid grid = MakeGrid(3, 1);
    grid.ResetCellValues();
    // Column, row, area, cut, fill, net. The net is the sum of the signed volumes, -12.5 + 3.25 =
    // -9.25. The other two cells have fill alone and cut alone.
    grid.SetCellValues(0, 0, 100, -12.5, 3.25, -9.25);
    grid.SetCellValues(1, 0, 100, 0, 0.4, 0.4);
    grid.SetCellValues(2, 0, 100, -150.25, 0, -150.25);
    // kWholeJob takes the place of a section index. The first flag tells whether the job lacks
    // grading results, the second asks for CSV lines instead of RTF ones.
    const auto lines =
        gradingreports::CutFillReportLines(ReportJob(&grid), kWholeJob, false, false);
    const std::string path =
        gradingreports::WriteGradingReport(lines, m_folder, gradingreports::kCutFillRtf, false);
    EXPECT_EQ(ReadFile(path), Fixture("PrintCutFill.rtf"));
    EXPECT_EQ(m_opened, std::vector<std::string>{m_folder + "PrintCutFill.rtf"});
    // A section's header gives its plane's grades and their compound grade.
    const auto section = gradingreports::CutFillReportLines(ReportJob(&grid), 0, false, false);
    ASSERT_GT(section.size(), 6u);
    // Grades are turned into percent, and the compound grade is the length of the slope vector:
    // the root of 0.1 x 0.1 + 0.2 x 0.2 is 0.2236, shown as 0.22.
    EXPECT_EQ(section[5], "     Grade:  length 0.100 Width:   0.200  Compound:    0.22");
}

TEST_F(GradingReportsTest, ElevationNodesRunToTheExtentAndMirror)
{
    // Wide enough for both grids of this test: the first runs east and north from (1000, 2000),
    // the second west and south.
    Rect(900, 1900, 1200, 2100);
    gridlp::CGrid grid = MakeGrid(10, 1);
    std::vector<double> xs;
    // The surface doubles as a probe: it notes the x of each node in the order in which the report
    // asks for heights.
    m_existing = [&](double x, double) {
        xs.push_back(x);
        return 0.40;
    };
    m_design = [](double, double) { return 0.41; };
    auto lines = gradingreports::ElevationReportLines(ReportJob(&grid), kWholeJob, true, false);
    // Title lines, header, column labels A..K (11 nodes), then three lines a row.
    const std::string header =
        "$cf0$$tab$ A$tab$ B$tab$ C$tab$ D$tab$ E$tab$ F$tab$ G$tab$ H$tab$ I$tab$ J$tab$ K";
    auto at = std::find(lines.begin(), lines.end(), header);
    ASSERT_NE(at, lines.end());
    // Guards the iterator arithmetic below, which reaches as far as at + 4.
    ASSERT_GE(lines.end() - at, 5);
    EXPECT_EQ(*(at + 1), "");
    // 0.40 loses its leading zero; the difference 0.01 is fill.
    EXPECT_EQ((at + 2)->substr(0, 16), "$tab$$cf2$.40$ta");
    // The Y axis points north: the rows run backwards, the first is row 2.
    EXPECT_EQ((at + 4)->substr(0, 22), "$cf0$2$tab$$cf2$F0.01$");
    // Nodes start half a cell in and step by one cell: 5, 15, up to 95, then 105, which is held
    // back to the extent of 100. That makes 11 nodes for 10 columns and 2 nodes for the single
    // row. The exact count also shows that the existing height is read once per node.
    ASSERT_EQ(xs.size(), 22u);  // two rows of 11 nodes
    EXPECT_DOUBLE_EQ(xs[0], 1005);
    EXPECT_DOUBLE_EQ(xs[10], 1100);  // the last node at 100 along the axis, not 105

    // X axis at 270: the first column carries the last label and the far node.
    gridlp::CGrid west = MakeGrid(10, 1, 270, 180);
    // The probe keeps appending, so it is emptied for xs[0] to be the first node of the second
    // report.
    xs.clear();
    lines = gradingreports::ElevationReportLines(ReportJob(&west), kWholeJob, true, false);
    EXPECT_NE(
        std::find(
            lines.begin(), lines.end(),
            "$cf0$$tab$ K$tab$ J$tab$ I$tab$ H$tab$ G$tab$ F$tab$ E$tab$ D$tab$ C$tab$ B$tab$ A"),
        lines.end());
    // With X running west the far node lies at 1000 - 100 = 900. It is asked for first because the
    // columns are mirrored to keep west on the left of the page.
    EXPECT_DOUBLE_EQ(xs[0], 900);
    // The same mirroring for cells: 10 cells give labels J to A, one fewer than the nodes of the
    // elevation report.
    const auto cells = gradingreports::CutFillReportLines(ReportJob(&west), kWholeJob, true, false);
    EXPECT_NE(
        std::find(cells.begin(), cells.end(),
                  "$cf0$$tab$ J$tab$ I$tab$ H$tab$ G$tab$ F$tab$ E$tab$ D$tab$ C$tab$ B$tab$ A"),
        cells.end());
}

TEST_F(GradingReportsTest, CellsWithoutResultsComeFromTheSurfaces)
{
    // The field gets no plane and the grid no cell values, so the volumes have to be worked out
    // from the two surfaces.
    Rect(900, 1900, 1200, 2100);
    gridlp::CGrid grid = MakeGrid(2, 1);
    m_existing = [](double, double) { return 10.0; };
    m_design = [](double x, double) { return x < 1010 ? 10.5 : 9.0; };  // fill, then cut
    const auto lines = gradingreports::CutFillReportLines(ReportJob(&grid), kWholeJob, true, true);
    // Needed before lines.back(), which is undefined on an empty vector.
    ASSERT_GE(lines.size(), 3u);
    // Cell A: 100 x 0.5 of fill, except where the corners at 1010 reach into the cut.
    const std::string& net = lines.back();
    EXPECT_EQ(net.substr(0, 2), "1,");
    // A comma follows the row label and each of the two cells, so the line ends with a comma.
    EXPECT_EQ(std::count(net.begin(), net.end(), ','), 3);
    EXPECT_NE(net.find(",C100.00,"), std::string::npos);  // cell B: 100 x -1
    // No results: the header has area and volumes 0.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "     Job:    farm                   Section:                      Area:   "
                        "0.000 Hectares"),
              lines.end());
}

TEST_F(GradingReportsTest, ScopeFollowsTheResultsAndTheAnswer)
{
    // Neither a section index nor an expected answer, so the first check fails if the call leaves
    // the variable untouched.
    int section = -5;
    bool noResults = false;
    Rect(0, 0, 10, 10);
    // Without results there is nothing to choose between: the scope is the whole job and no
    // question is asked.
    EXPECT_TRUE(gradingreports::ChooseReportScope(m_field, Prompt(), section, noResults));
    EXPECT_EQ(section, kWholeJob);
    EXPECT_TRUE(noResults);
    Graded(0, 1, 0, 0);
    EXPECT_TRUE(gradingreports::ChooseReportScope(m_field, Prompt(), section, noResults));
    EXPECT_EQ(section, 0);  // one section: no question
    EXPECT_FALSE(noResults);
    // Covers both calls so far, the one without results and the one with a single section.
    EXPECT_EQ(Prompt().QuestionCount(), 0u);
    Rect(10, 0, 20, 10);
    m_field.SetCurrentSection(1);
    // The answers are used up in order, one per call: Yes takes the whole job, No takes the
    // current section, which is why section 1 was made current.
    Prompt().Script({platform::Answer::Yes, platform::Answer::No});
    EXPECT_TRUE(gradingreports::ChooseReportScope(m_field, Prompt(), section, noResults));
    EXPECT_EQ(section, kWholeJob);
    EXPECT_TRUE(gradingreports::ChooseReportScope(m_field, Prompt(), section, noResults));
    EXPECT_EQ(section, 1);
    EXPECT_EQ(Prompt().History()[0].text, gradingreports::kWholeOrSection);
}

TEST_F(GradingReportsTest, PointReportListsLivePointsInsideEachSection)
{
    // Two by two cells of 10 give 3 x 3 = 9 points, with the design rising by 0.01 per unit to the
    // east.
    Grid(
        0, 0, 2, 2, 10, [](double, double) { return 100.0; },
        [](double x, double) { return 100 + x / 100; });
    Add(50, 15, 15, 100, 1e15f);  // no design height: left out
    Add(51, 5, 5, 100, 100.5f);
    m_points.DeletePoint(51, true);  // a deleted record: left out
    Index();
    // One unit larger than the points' square on each side, so that the outer points lie inside
    // the section and not on its edge.
    Rect(-1, -1, 21, 21);
    // The comma is deliberate: unless the CSV quotes the name, it splits into two columns and the
    // column count below goes wrong.
    m_field.m_name[0] = "North, top";
    std::vector<std::string> lines = gradingreports::PointReportLines(ReportJob(nullptr), false);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "     Brantlow - Random Point Grading Report");
    EXPECT_EQ(lines[3],
              "Field Name:    North, top             Field Description:                         ");
    EXPECT_EQ(lines[5], "Cut Area:          0  Cut Volume:         0");
    auto header = std::find(lines.begin(), lines.end(),
                            "Pt#       North          East           Exist     Proposed  Adjust");
    ASSERT_NE(header, lines.end());
    // Leaves out the header line itself. Nothing may follow the last point, and point 50 would
    // make this 10.
    EXPECT_EQ(lines.end() - header - 1, 9);  // the nine grid points
    // Second point of the grid, at east 10 and north 0: the design is 100 + 10 / 100 = 100.1 and
    // the adjustment is design minus existing, 0.1.
    EXPECT_EQ(*(header + 2),
              "2         0.000          10.000         100.000   100.100    0.100    ");
    for (const std::string& l : lines) EXPECT_NE(l.substr(0, 3), "51 ");

    const std::string csv = gradingreports::RunPointReport(ReportJob(nullptr), true);
    EXPECT_EQ(csv, m_folder + "point_report.csv");
    const std::vector<int> columns = CsvColumns(csv);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.back(), 7);  // the header's columns, the section's name in one of them
    // Ten rows of 7 columns: the header and the nine points.
    EXPECT_EQ(std::count(columns.begin(), columns.end(), 7), 10);
}

TEST_F(GradingReportsTest, PointReportWithResultsGivesThePlaneAndTheTotals)
{
    Rect(0, 0, 100, 100);
    Graded(0, 10, 0.01, 0.0);
    m_field.m_cutFill[0] = 120;
    m_field.m_cutArea[0] = 900;
    m_field.m_fillArea[0] = 1800;
    m_field.m_cutVol[0] = -270;
    m_field.m_fillVol[0] = 540;
    // The axis lines of the report take their bearings from this grid. The plane rises to the east
    // only, so axis 1 at 90 carries the full 1% and axis 2 nothing, and the compound grade needs
    // no turn.
    gridlp::CGrid grid = MakeGrid(1, 1, 90, 0);
    auto lines = gradingreports::PointReportLines(ReportJob(&grid), false);
    EXPECT_EQ(lines[5], "Axis1:     1.000% at 90.0000  ");
    EXPECT_EQ(lines[6], "Axis2:     0.000% at 0.0000   ");
    EXPECT_EQ(lines[7].substr(0, 47), "Compound:  1.000% Turn 0     degrees clockwise ");
    EXPECT_EQ(lines[8], "Cut/Fill Ratio: 120");
    EXPECT_EQ(lines[9], "Cut Area:        900  Cut Volume:      -270");
    // The fill is weighted by the cut/fill ratio in percent before the signed cut is added: 540 x
    // 120 / 100 - 270 = 378. A plain sum would give 270.
    EXPECT_EQ(lines[12], "Net Volume: 378.000     ");
    // Feet: square and cubic yards.
    GradingReportJob feet = ReportJob(&grid);
    // The stored figures stay the same and are read as feet: 900 / 9 = 100 square yards, -270 / 27
    // = -10 cubic yards, and (900 + 1800) / 9 = 300 for the total area.
    feet.unit = 1;
    lines = gradingreports::PointReportLines(feet, false);
    EXPECT_EQ(lines[9], "Cut Area:        100  Cut Volume:       -10");
    EXPECT_EQ(lines[11], "Total Area:  300.000");
}

TEST_F(GradingReportsTest, DesignReportLinesByUnitAndSolution)
{
    std::vector<std::string> lines;
    // Grid size, whether the run smoothed, and the two smoothing distances. The field has no
    // sections yet, so what comes out is the head of the report alone.
    gradingreports::DesignReportRun run{20, false, 0, 0};
    gradingreports::BuildDesignReport(m_field, 0, run, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Design Report for Grading", "",
                                               "Grid size for calculation used is 20"}));
    // A run on the triangles has no grid size to tell.
    lines.clear();
    gradingreports::BuildDesignReport(m_field, 0, gradingreports::DesignReportRun{0, false, 0, 0},
                                      lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Design Report for Grading", ""}));
    run.smoothing = true;
    run.smoothing1 = 40;
    run.smoothing2 = 80;
    lines.clear();
    gradingreports::BuildDesignReport(m_field, 0, run, lines);
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Smoothing distances are 40 and 80");
    // With no sections the CSV is just its header line.
    EXPECT_EQ(gradingreports::VolumesCsvLines(m_field, 0).size(), 1u);

    Rect(0, 0, 10, 10);
    m_field.m_type[0] = CField::kVariable;
    // Only the upper limit is in use, so the report prints dashes for the minimum, and the CSV
    // leaves the main grade empty.
    m_field.m_useMaxX[0] = 1;
    m_field.m_maxX[0] = 0.5;
    m_field.m_name[0] = "Back";
    // In square feet this is exactly one acre, and 43560 / 9 = 4840 square yards, so a single line
    // checks both conversions.
    m_field.m_cutArea[0] = 43560;
    m_field.m_cutVol[0] = -270;
    m_field.m_borrow[0] = 54;
    lines.clear();
    run.smoothing = false;
    gradingreports::BuildDesignReport(m_field, 1, run, lines);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "\tMain Grades (X) : Min -------- Max    0.500%"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tHaul Distance: 0 ft"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cut Area:       4840 yds**2    1.000 acre"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cut Volume:       -10 yds**3"), lines.end());
    // The borrow of 54 is set on the section, yet the report does not mention it; it appears in
    // the CSV alone, as 54 / 27 = 2 in the last column.
    for (const auto& l : lines) EXPECT_EQ(l.find("Borrow"), std::string::npos);
    const auto csv = gradingreports::VolumesCsvLines(m_field, 1);
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1].substr(csv[1].rfind(',')), ",2.000");  // borrow in cubic yards
    EXPECT_NE(csv[1].find(",,"), std::string::npos);        // no main grade without both limits

    const std::string path = gradingreports::WriteVolumesCsv(m_field, 1, m_folder, "job");
    EXPECT_EQ(path, m_folder + "job_grading_volreport.csv");
    EXPECT_EQ(CsvColumns(path), (std::vector<int>{14, 14}));
}

// What the report says matches the run and the section: a triangle run names
// no grid, a section with smoothing off is not said to be smoothed, and the
// main grade is the one along the section's bearing.
TEST_F(GradingReportsTest, DesignReportTellsWhatTheRunAndTheSectionDid)
{
    Rect(0, 0, 100, 100);
    m_field.m_type[0] = CField::kPlane;
    m_field.m_bearing[0] = 90;
    // These grades are already in percent, unlike the fractions in m_bb and m_cc: -0.104 is
    // printed as -0.104%.
    m_field.m_lsqGradeX[0] = -0.104;  // east, along the bearing
    m_field.m_lsqGradeY[0] = 0.020;   // north, across it
    m_field.m_useSmooth[0] = 0;
    std::vector<std::string> lines;
    // No grid size, smoothing on for the run but with both distances 0, while the section itself
    // has it off. The report has to leave out the lines that would contradict this.
    gradingreports::BuildDesignReport(m_field, 0, gradingreports::DesignReportRun{0, true, 0, 0},
                                      lines);
    // Matches whole lines, including the leading tab and the padding. The loop further down
    // searches for parts of lines instead, so that a differently worded ending cannot hide an
    // unwanted line.
    auto has = [&lines](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(has("\tMain Bearing:   90.0000 dms"));
    EXPECT_TRUE(has("\tCross Bearing:   0.0000 dms"));
    EXPECT_TRUE(has("\tMain Grade   (X) :   -0.104%"));
    EXPECT_TRUE(has("\tCross Grade  (Y) :    0.020%"));
    EXPECT_TRUE(has("\tSmoothing: none"));
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Grid size"), std::string::npos) << l;
        EXPECT_EQ(l.find("Each section has smoothing"), std::string::npos) << l;
        EXPECT_EQ(l.find("Smoothing distances"), std::string::npos) << l;
    }
    // A bearing of 45 puts the cross bearing at 315, not below 0.
    m_field.m_bearing[0] = 45;
    // Row 0 is the header, so row 1 is the first section. The cross bearing is the main one less
    // 90, brought back into range: 45 - 90 + 360 = 315. Bearings are padded to a fixed width,
    // hence the space before 45.
    EXPECT_NE(gradingreports::VolumesCsvLines(m_field, 0)[1].find(", 45.0000,"), std::string::npos);
    EXPECT_NE(gradingreports::VolumesCsvLines(m_field, 0)[1].find(",315.0000,"), std::string::npos);
}

// LibreOffice reads every kind of RTF the reports write, and finds the figures.
TEST_F(GradingReportsTest, LibreOfficeReadsTheReports)
{
    if (!reporttest::HaveProgram("soffice"))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    Rect(990, 1990, 1040, 2020);
    Graded(0, 10, 0.001, 0.002);
    // Braces open and close groups in RTF, so an unescaped name would vanish from the text or
    // damage the file.
    m_field.m_name[0] = "Home {paddock}";
    gridlp::CGrid grid = MakeGrid(3, 1);
    grid.ResetCellValues();
    grid.SetCellValues(0, 0, 100, -12.5, 3.25, -9.25);
    std::vector<std::string> files;
    files.push_back(gradingreports::WriteGradingReport(
        gradingreports::CutFillReportLines(ReportJob(&grid), 0, false, false), m_folder,
        "cutfill.rtf", false));
    files.push_back(gradingreports::RunFieldEdgeList(m_field, m_folder));
    files.push_back(
        gradingreports::WriteDesignReport(m_field, 0, {20, true, 40, 80}, m_folder, "job"));
    // An empty path stands for a report that was not written; stop here rather than hand it to
    // LibreOffice.
    for (const auto& f : files) ASSERT_FALSE(f.empty());
    const auto texts = reporttest::LibreOfficeText(files, m_folder);
    EXPECT_NE(texts[0].find("Brantlow - Cut Fill Report"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("\t-12.50"), std::string::npos) << texts[0];
    // The net volume of -9.25 is shown as a letter for cut and its size, whereas the cut column
    // above keeps the minus sign.
    EXPECT_NE(texts[0].find("C 9.25"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("Home {paddock}"), std::string::npos) << texts[0];
    // The last link of the rectangle closes the ring, from vertex 3 back to vertex 0.
    EXPECT_NE(texts[1].find("link 3  nodes 3 to 0"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("Smoothing distances are 40 and 80"), std::string::npos) << texts[2];
    EXPECT_NE(texts[2].find("\tField Name: Home {paddock}"), std::string::npos) << texts[2];
}

}  // namespace

namespace {

// The unnamed namespace is reopened in the same source file, so it is the same namespace and the
// fixture class is still visible.
TEST_F(GradingReportsTest, DesignReportFileMatchesTheDocumentedFile)
{
    Rect(0, 0, 100, 100);
    m_field.m_type[0] = CField::kVariable;
    m_field.m_name[0] = "Back";
    m_field.m_description[0] = "north end";
    m_field.m_bearing[0] = 90;
    // These values have to agree with those used to make the fixture, since the whole file is
    // compared; changing one means making the fixture again.
    m_field.m_cutFill[0] = 150;
    m_field.m_useMaxX[0] = 1;
    m_field.m_maxX[0] = 0.5;
    m_field.m_haul[0] = 35;
    m_field.m_useSmooth[0] = 1;
    m_field.m_smooth[0] = 40;
    m_field.m_cutArea[0] = 5000;
    m_field.m_fillArea[0] = 5000;
    m_field.m_cutVol[0] = -1200;
    m_field.m_fillVol[0] = 1000;
    const std::string path =
        gradingreports::WriteDesignReport(m_field, 0, {20, true, 40, 80}, m_folder, "farm");
    // The file name is built from the job name handed in, not from the field's or the section's
    // name.
    EXPECT_EQ(path, m_folder + "farm_grading_report.rtf");
    EXPECT_EQ(ReadFile(path), Fixture("farm_grading_report.rtf"));
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
}

}  // namespace
