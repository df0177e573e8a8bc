// Best-fit plane grading on jobs made to order: points on a square lattice,
// the triangle model over them and side-by-side rectangular sections. The
// sampling lattice, the fit and its balance, the planes of a hinged pair on
// their shared edge, the design heights of the points and the report file
// (read back by LibreOffice when it is installed) are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/BestFitGrading.h"
#include "gridlp/GradingGrid.h"
#include "reports/ReportShell.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/support/ReportTestSupport.h"

using gridlp::BestFitPlane;
using gridlp::BestFitSamples;
using gridlp::CBestFitGrading;

namespace {

class BestFitGrading : public fieldtest::FieldJobTest {
protected:
    static constexpr double kX0 = 1000, kY0 = 2000;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FieldJobTest::SetUp());
        reports::SetReportOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        FieldJobTest::TearDown();
    }

    // A lattice of points `cell` apart with sections split at the columns.
    void Build(int columns, int rows, double cell, std::vector<int> splits,
               std::function<double(double, double, int)> height)
    {
        lpjob::GridLayout g;
        g.columns = columns;
        g.rows = rows;
        g.cell = cell;
        g.x0 = kX0;
        g.y0 = kY0;
        g.splits = std::move(splits);
        g.height = std::move(height);
        lpjob::Build(*m_doc, g);
        m_layout = g;
        for (int s = 0; s < Field().GetSectionCount(); ++s) {
            Field().m_type[static_cast<std::size_t>(s)] = CField::kPlane;
            Field().m_cutFill[static_cast<std::size_t>(s)] = 100;
            Field().m_borrow[static_cast<std::size_t>(s)] = 0;
        }
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        m_prompt->Clear();
    }
    // A grid over the job with square cells of `cell` and its Y axis at `bearing`.
    void MakeGrid(double cell, double bearing = 0, double x = kX0, double y = kY0)
    {
        m_grid.m_originX = x;
        m_grid.m_originY = y;
        m_grid.m_yBearing = bearing;
        m_grid.m_xBearing = bearing + 90;
        m_grid.m_extentX = m_grid.m_extentY = 100;
        m_grid.m_cellX = m_grid.m_cellY = cell;
    }

    // Section 0..100 by 0..100 inside a model of 0..120 by 0..120.
    void SquareSection(double height)
    {
        Build(13, 13, 10, {0, 10}, [height](double, double, int) { return height; });
        CField& f = Field();
        for (int v = 0; v < f.GetVertexCount(); ++v)
            if (f.GetVertexY(v) > kY0 + 1) f.SetVertexY(v, kY0 + 100);
    }

    lpjob::GridLayout m_layout;
    gridlp::CGrid m_grid;
    std::vector<std::string> m_opened;
};

// ---- the lattice ----------------------------------------------------------------------

TEST_F(BestFitGrading, ASectionOfTenCellsIsSampledOnTheWidenedLatticeWithCornerWeights)
{
    // 0..100 along both frame axes, grid cells of 10: the extents widen to
    // 0..110, eleven cells across give 22 divisions and a spacing of 5.
    SquareSection(100);
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    BestFitSamples s;
    run.ExtractGridPoints(0, s);
    EXPECT_DOUBLE_EQ(run.m_sampleSpacing, 5.0);

    std::map<std::pair<double, double>, double> weight;
    for (std::size_t k = 0; k < s.Count(); ++k) weight[{s.x[k], s.y[k]}] = s.weight[k];
    struct Case {
        double x, y, weight;  // 0: no sample
    } cases[] = {
        {2.5, 2.5, 1.0},       // every corner inside
        {97.5, 47.5, 1.0},     // its east corners on the outline still count
        {102.5, 47.5, 0.5},    // straddles the east edge: two corners beyond it
        {47.5, 102.5, 0.5},    // the same on the north edge
        {102.5, 102.5, 0.25},  // only its corner on the section's corner
        {107.5, 47.5, 0.0},    // wholly outside
    };
    for (const Case& c : cases) {
        auto it = weight.find({c.x, c.y});
        if (c.weight == 0) {
            EXPECT_EQ(it, weight.end()) << c.x << "," << c.y;
        } else if (it == weight.end()) {
            ADD_FAILURE() << "no sample at " << c.x << "," << c.y;
        } else {
            EXPECT_DOUBLE_EQ(it->second, c.weight) << c.x << "," << c.y;
        }
    }
    EXPECT_EQ(s.Count(), 21u * 21u);
    for (double h : s.height) EXPECT_DOUBLE_EQ(h, 100.0);
}

TEST_F(BestFitGrading, CornersOnTheOutlineJustOutsideTheSurfaceStillCount)
{
    // The field's edge runs along the survey's own edge, whose points lie
    // 2 mm inside it: the lattice corners on the outline fall that little
    // outside the surface and still give the edge cells their whole area,
    // so the samples cover the 1 ha of the section.
    Build(11, 11, 10, {0, 10}, [](double, double, int) { return 100.0; });
    CPointDatabase& db = m_doc->m_points;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        const double x = db.GetX(r), y = db.GetY(r);
        if (x == kX0) db.SetX(r, x + 0.002, false);
        if (x == kX0 + 100) db.SetX(r, x - 0.002, false);
        if (y == kY0) db.SetY(r, y + 0.002, false);
        if (y == kY0 + 100) db.SetY(r, y - 0.002, false);
    }
    db.RebuildIndexes(nullptr);
    ASSERT_GE(CSurfaceServices(*m_doc).FormNaturalSurface(), 0);
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    BestFitSamples s;
    run.ExtractGridPoints(0, s);
    double area = 0;
    for (double w : s.weight) area += w * run.m_sampleSpacing * run.m_sampleSpacing;
    EXPECT_NEAR(area, 10000, 1);
    BestFitPlane p;
    ASSERT_TRUE(run.FitPlaneAndBalance(s, 100, 0, p));
    EXPECT_EQ(run.m_reportLines[0], "   area =    1.000 hectares");
}

TEST_F(BestFitGrading, WithoutAGridTheSectionIsSampledInTheWorldFrameInTwentyDivisions)
{
    SquareSection(100);
    CBestFitGrading run(*m_doc, nullptr);
    BestFitSamples s;
    run.ExtractGridPoints(0, s);
    EXPECT_DOUBLE_EQ(run.m_sampleSpacing, 5.0);
    ASSERT_EQ(s.Count(), 400u);
    EXPECT_DOUBLE_EQ(s.x.front(), kX0 + 2.5);
    EXPECT_DOUBLE_EQ(s.y.front(), kY0 + 2.5);
    for (double w : s.weight) EXPECT_DOUBLE_EQ(w, 1.0);
}

// ---- fit and balance ---------------------------------------------------------------------

struct BalanceCase {
    std::string name;
    double ratio, borrow;
    int unit;
    double borrowInBalance;  // what the balance takes (job volume units)
};

class BestFitBalance : public BestFitGrading, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BestFitBalance, TheFittedPlaneIsShiftedUntilCutAndFillBalanceAtTheRatio)
{
    const BalanceCase& c = GetParam();
    // A tilted, bumpy ground: the plane fit leaves cut and fill both.
    Build(11, 11, 10, {0, 10}, [](double dx, double dy, int n) {
        return 100 + 0.01 * dx - 0.02 * dy + 0.2 * std::sin(dx / 13.0) * std::cos(dy / 17.0) +
               (n % 3) * 0.05;
    });
    m_doc->m_nLengthUnit2 = c.unit;
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    BestFitSamples s;
    run.ExtractGridPoints(0, s);
    BestFitPlane p;
    ASSERT_TRUE(run.FitPlaneAndBalance(s, c.ratio, c.borrow, p));
    EXPECT_LT(p.cutVolume, 0);
    EXPECT_GT(p.fillVolume, 0);
    const double imbalance = p.fillVolume * c.ratio / 100 + p.cutVolume + c.borrowInBalance;
    EXPECT_NEAR(imbalance / p.fillVolume, 0.0, 2e-3);
    EXPECT_GT(p.haul, 0);
    // The plane keeps its least-squares grades; only its height moves.
    EXPECT_NEAR(p.gradeX, 0.01, 0.004);
    EXPECT_NEAR(p.gradeY, -0.02, 0.004);
    ASSERT_GE(run.m_reportLines.size(), 8u);
    const std::string area = c.unit == 0 ? " hectares" : " acres";
    EXPECT_NE(run.m_reportLines[0].find(area), std::string::npos) << run.m_reportLines[0];
    char borrow[64];
    std::snprintf(borrow, sizeof borrow, "   Borrow %8.3f", c.borrow);
    EXPECT_EQ(run.m_reportLines[3].rfind(borrow, 0), 0u) << run.m_reportLines[3];
    EXPECT_EQ(run.m_reportLines[4], "");
    EXPECT_EQ(run.m_reportLines[6].rfind("grade along horizontal axis is ", 0), 0u)
        << run.m_reportLines[6];
    // The figures are those of the plane at the height it ends at, after its
    // last shift, as the samples measure it.
    const double cell = run.m_sampleSpacing * run.m_sampleSpacing;
    double cut = 0, fill = 0;
    for (std::size_t k = 0; k < s.Count(); ++k) {
        const double design = p.intercept + p.heightCorrection + p.gradeX * (s.x[k] - p.originX) +
                              p.gradeY * (s.y[k] - p.originY);
        const double v = cell * s.weight[k] * (design - s.height[k]);
        (v < 0 ? cut : fill) += v;
    }
    EXPECT_NEAR(p.cutVolume, cut, 1e-9);
    EXPECT_NEAR(p.fillVolume, fill, 1e-9);
    char cutLine[64];
    std::snprintf(cutLine, sizeof cutLine,
                  c.unit == 0 ? "   Cut Volume %8.3f m**3" : "   Cut Volume %8.3f Yd's**3",
                  c.unit == 0 ? cut : cut / 27);
    EXPECT_EQ(run.m_reportLines[1], cutLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BestFitBalance,
    ::testing::Values(BalanceCase{"Even", 100, 0, 0, 0},
                      BalanceCase{"CutHalfAgainTheFill", 150, 0, 0, 0},
                      BalanceCase{"BorrowInMetres", 100, 50, 0, 50},
                      // A feet job keeps cubic feet; the borrow is given in cubic yards.
                      BalanceCase{"BorrowInCubicYards", 100, 13.0795, 1, 13.0795 * 27}),
    [](const ::testing::TestParamInfo<BalanceCase>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });

TEST_F(BestFitGrading, FlatGroundBalancesAtOnceWithNoVolumesAndNoHaul)
{
    Build(11, 11, 10, {0, 10}, [](double, double, int) { return 42.0; });
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    BestFitSamples s;
    run.ExtractGridPoints(0, s);
    BestFitPlane p;
    ASSERT_TRUE(run.FitPlaneAndBalance(s, 100, 0, p));
    EXPECT_NEAR(p.cutVolume, 0, 1e-9);
    EXPECT_NEAR(p.fillVolume, 0, 1e-9);
    EXPECT_DOUBLE_EQ(p.haul, 0);
    EXPECT_NEAR(p.heightCorrection, 0, 1e-9);
}

TEST_F(BestFitGrading, FewerThanThreeSamplesAreToldAndTheSectionKeepsItsPlane)
{
    Build(11, 11, 10, {0, 10}, [](double, double, int) { return 100.0; });
    CBestFitGrading run(*m_doc, nullptr);
    BestFitSamples s;
    s.x = {1, 2};
    s.y = {1, 2};
    s.height = {1, 2};
    s.weight = {1, 1};
    BestFitPlane p;
    EXPECT_FALSE(run.FitPlaneAndBalance(s, 100, 0, p));
    EXPECT_EQ(m_prompt->LastText(), "2 points or less when calculating best fit plane");

    // A section off the model has no samples: its plane stays as it was.
    Field().m_aa[0] = 7;
    surface::GetWorkingModel(*m_doc)->Clear();
    m_prompt->Clear();
    run.GradeSectionBestFit(0, false);
    EXPECT_EQ(m_prompt->LastText(), "2 points or less when calculating best fit plane");
    EXPECT_DOUBLE_EQ(Field().m_aa[0], 7);
}

// ---- planes in the world ---------------------------------------------------------------------

struct FrameCase {
    std::string name;
    double originX, originY, bearing;
};

class BestFitFrame : public BestFitGrading, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(BestFitFrame, APlaneOfTheGridFrameIsTheSamePlaneInTheWorld)
{
    const FrameCase& c = GetParam();
    Build(3, 3, 10, {0, 2}, [](double, double, int) { return 0.0; });
    MakeGrid(10, c.bearing, c.originX, c.originY);
    CBestFitGrading run(*m_doc, &m_grid);
    BestFitPlane frame;
    frame.intercept = 12;
    frame.gradeX = 0.02;
    frame.gradeY = -0.015;
    frame.originX = 30;
    frame.originY = -40;
    BestFitPlane world = frame;
    run.PlaneToWorld(world);
    for (double X : {kX0 - 50, kX0, kX0 + 75})
        for (double Y : {kY0 - 20, kY0 + 60}) {
            double x, y;
            run.WorldToFrame(X, Y, x, y);
            double backX, backY;
            run.FrameToWorld(x, y, backX, backY);
            EXPECT_NEAR(backX, X, 1e-9);
            EXPECT_NEAR(backY, Y, 1e-9);
            const double inFrame = frame.intercept + frame.gradeX * (x - frame.originX) +
                                   frame.gradeY * (y - frame.originY);
            const double inWorld = world.intercept + world.gradeX * (X - world.originX) +
                                   world.gradeY * (Y - world.originY);
            EXPECT_NEAR(inWorld, inFrame, 1e-9) << X << "," << Y;
        }
    // The frame's Y axis points along the grid's Y bearing.
    double x, y;
    run.WorldToFrame(c.originX + 10 * std::sin(c.bearing * M_PI / 180),
                     c.originY + 10 * std::cos(c.bearing * M_PI / 180), x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, BestFitFrame,
                         ::testing::Values(FrameCase{"World", 0, 0, 0},
                                           FrameCase{"Shifted", 1000, 2000, 0},
                                           FrameCase{"Turned30", 980, 2035, 30},
                                           FrameCase{"Turned270", 1005, 2000, 270}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return testnames::CaseName(info.index, info.param.name);
                         });

TEST_F(BestFitGrading, ARotatedGridGivesPointsTheDesignOfTheGroundPlane)
{
    // Ground that is a plane: the fit in the turned frame (its edge samples
    // hold the mean of their inside corners) lands close to it, and the
    // points and the grid nodes follow the plane in world coordinates.
    Build(11, 11, 10, {0, 10},
          [](double dx, double dy, int) { return 50 + 0.03 * dx + 0.01 * dy; });
    MakeGrid(10, 30, kX0 - 20, kY0 + 35);
    CBestFitGrading run(*m_doc, &m_grid);
    ASSERT_TRUE(run.OnGradeAllFieldsBestFit());
    EXPECT_NEAR(Field().m_bb[0], 0.03, 1e-3);
    EXPECT_NEAR(Field().m_cc[0], 0.01, 1e-3);
    for (int r = 0; r < Points().GetCount(); ++r)
        EXPECT_NEAR(Points().GetDesignHeight(r), Points().GetHeight(r), 0.05) << r;
    ASSERT_FALSE(m_grid.m_nodeDesign.empty());
    int nodes = 0;
    for (std::size_t k = 0; k < m_grid.m_nodeDesign.size(); ++k)
        if (std::fabs(m_grid.m_nodeDesign[k]) < 1e10) {
            ++nodes;
            EXPECT_NEAR(m_grid.m_nodeDesign[k], m_grid.m_nodeNatural[k], 0.05) << k;
        }
    EXPECT_GT(nodes, 10);
}

// ---- hinged sections ------------------------------------------------------------------------

TEST_F(BestFitGrading, HingedPlanesMeetOnTheSharedEdgeAndEachStaysBalanced)
{
    // Two sections with different slopes and a ridge between them.
    Build(11, 6, 10, {0, 5, 10}, [](double dx, double dy, int n) {
        const double ridge = dx < 50 ? 0.04 * dx : 2.0 - 0.02 * (dx - 50);
        return 100 + ridge + 0.005 * dy + (n % 4) * 0.03;
    });
    Field().m_cutFill[1] = 130;
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    ASSERT_TRUE(run.OnGradeAllFieldsBestFit());
    CField& f = Field();
    for (double y : {kY0, kY0 + 50}) {
        const double h0 = f.GetPlaneHeight(0, kX0 + 50, y), h1 = f.GetPlaneHeight(1, kX0 + 50, y);
        EXPECT_NEAR(h0, h1, 1e-6) << y;
    }
    for (int s = 0; s < 2; ++s) {
        const double ratio = f.m_cutFill[static_cast<std::size_t>(s)];
        const double w = f.m_fillVol[static_cast<std::size_t>(s)] * ratio / 100 +
                         f.m_cutVol[static_cast<std::size_t>(s)];
        EXPECT_LT(std::fabs(w), 0.01 + 1e-9) << s;
        EXPECT_LT(f.m_cutVol[static_cast<std::size_t>(s)], 0) << s;
    }
    // The report ends with the figures of the planes as the edge matching
    // left them, which the field holds.
    for (int s = 0; s < 2; ++s) {
        char heading[64], cut[64];
        std::snprintf(heading, sizeof heading, "Section %d after matching its shared edges", s + 1);
        std::snprintf(cut, sizeof cut, "   Cut Volume %8.3f m**3",
                      f.m_cutVol[static_cast<std::size_t>(s)]);
        const auto at = std::find(run.m_reportLines.rbegin(), run.m_reportLines.rend(), heading);
        ASSERT_NE(at, run.m_reportLines.rend()) << s;
        const auto after = at.base();  // the line after the heading
        ASSERT_LT(std::distance(after, run.m_reportLines.end()), 100);
        EXPECT_EQ(*(after + 1), cut) << s;
    }
    // The report went to the job's folder and was opened.
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(m_opened[0]).filename(), "grading_calculations.rtf");
    EXPECT_EQ(std::filesystem::path(m_opened[0]).parent_path(), std::filesystem::path(m_dir));
}

TEST_F(BestFitGrading, TheReportIsRtfThatHoldsEachSectionsFigures)
{
    Build(11, 6, 10, {0, 5, 10},
          [](double dx, double dy, int n) { return 100 + 0.02 * dx + 0.01 * dy + (n % 5) * 0.04; });
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    ASSERT_TRUE(run.OnGradeAllFieldsBestFit());
    ASSERT_EQ(m_opened.size(), 1u);
    const std::string rtf = reporttest::ReadFile(m_opened[0]);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    int depth = 0, lowest = 0;
    for (std::size_t k = 0; k < rtf.size(); ++k) {
        if (rtf[k] == '\\') {
            ++k;
            continue;
        }
        if (rtf[k] == '{') ++depth;
        if (rtf[k] == '}') lowest = std::min(lowest, --depth);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(lowest, 0);
    EXPECT_NE(rtf.find("Calculating grades for Section 2"), std::string::npos);

    if (!reporttest::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string text = reporttest::LibreOfficeText({m_opened[0]}, m_dir + "/")[0];
    for (const char* wanted :
         {"Calculating grades for Section 1", "Calculating grades for Section 2", "Cut per Hectare",
          "hectares", "grade along vertical axis is"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    // Every figure of the run, as written.
    for (const std::string& line : run.m_reportLines) {
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        EXPECT_NE(text.find(line.substr(first)), std::string::npos) << line;
    }
}

// ---- the commands -----------------------------------------------------------------------------

TEST_F(BestFitGrading, ListedSectionsOnlyAreGradedAndAPointOutsideKeepsTheSurfaceDesign)
{
    // Three sections over columns 0..15; the points of columns 16..19 lie
    // outside every section.
    Build(20, 6, 10, {0, 5, 10, 15},
          [](double dx, double dy, int) { return 80 + 0.01 * dx + 0.02 * dy; });
    CField& f = Field();
    for (int s = 0; s < 3; ++s) f.m_aa[static_cast<std::size_t>(s)] = -1;
    // No hinges: the edge matching leaves the other sections alone.
    for (int k = 0; k < 2; ++k) f.SetLinkFlags(lpjob::HingeLink(m_layout, k), 0);
    MakeGrid(10);
    m_grid.m_extentX = 190;
    for (int r = 0; r < Points().GetCount(); ++r)
        Points().SetDesignHeight(r, static_cast<float>(Points().GetHeight(r) + 1));
    CBestFitGrading run(*m_doc, &m_grid);
    ASSERT_TRUE(run.GradeFieldsBestFit({2}));
    EXPECT_DOUBLE_EQ(f.m_aa[0], -1);
    EXPECT_DOUBLE_EQ(f.m_aa[1], -1);
    EXPECT_NE(f.m_aa[2], -1);
    // Inside section 2 its plane (the ground itself); outside, the design
    // surface the points had.
    const int inside = Points().FindPoint(lpjob::PointNumber(m_layout, 12, 2));
    EXPECT_NEAR(Points().GetDesignHeight(inside), Points().GetHeight(inside), 1e-3);
    const int outside = Points().FindPoint(lpjob::PointNumber(m_layout, 18, 2));
    EXPECT_NEAR(Points().GetDesignHeight(outside), Points().GetHeight(outside) + 1, 1e-3);
}

TEST_F(BestFitGrading, WithoutAGridTheFieldCommandRefusesAndChangesNothing)
{
    Build(11, 6, 10, {0, 5, 10}, [](double, double, int) { return 100.0; });
    const std::vector<double> before = Field().m_aa;
    CBestFitGrading run(*m_doc, nullptr);
    EXPECT_FALSE(run.OnGradeAllFieldsBestFit());
    EXPECT_EQ(m_prompt->LastText(), "no grid defined");
    EXPECT_EQ(Field().m_aa, before);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(BestFitGrading, AFieldWithoutSectionsGetsOneReportedJobPlane)
{
    Build(11, 6, 10, {0, 10}, [](double dx, double, int) { return 100 + 0.01 * dx; });
    Field().Clear();
    MakeGrid(10);
    CBestFitGrading run(*m_doc, &m_grid);
    ASSERT_TRUE(run.OnGradeAllFieldsBestFit());
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_NE(reporttest::ReadFile(m_opened[0]).find("hectares"), std::string::npos);
    EXPECT_TRUE(Field().m_aa.empty());
}

TEST_F(BestFitGrading, TheCurrentSectionCommandShowsItsReportLines)
{
    Build(11, 6, 10, {0, 5, 10},
          [](double dx, double dy, int) { return 100 + 0.01 * dx + 0.01 * dy; });
    Field().SetCurrentSection(1);
    CBestFitGrading run(*m_doc, nullptr);
    run.OnGradeCurrentSectionBestFit();
    EXPECT_NE(m_prompt->LastText().find("Calculating grades for Section 2\n"), std::string::npos)
        << m_prompt->LastText();
    EXPECT_EQ(Field().m_aa.size() >= 2, true);
    EXPECT_TRUE(m_opened.empty());  // this command writes no file
}

}  // namespace
