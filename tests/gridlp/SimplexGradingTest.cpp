// Raster grading: the natural raster's extension, profile grading, the
// iteration over rows and columns, cut/fill correction, pond filling, the
// carrying of the raster over to the job's points, and cancelling.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/BrantlowDoc.h"
#include "gridlp/SimplexGrading.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "fields/FieldJobPart.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"

using gridlp::CSimplexGrading;
using Raster = CSimplexGrading::Raster;

namespace {

// Marks a node without height. It lies far above the 1e10 at which the helpers below stop counting
// a height as known.
constexpr double kNone = 1e15;

// A raster whose rows step along `bearing` (degrees) and columns across it.
struct TestRaster {
    int rows, columns;
    Raster x, y, natural, design;

    TestRaster(int r, int c, double spacing = 10.0, double bearingDeg = 90.0,
               std::function<double(int, int)> height = nullptr)
        : rows(r), columns(c)
    {
        // Bearings turn clockwise from north, hence sine for x and cosine for y. At the default
        // 90, a is 0: node (i, j) lies at x = 1000 + 10i, y = 2000 + 10j, so rows step east and
        // columns north.
        const double b = bearingDeg * M_PI / 180.0, a = b - M_PI / 2;
        x.assign(r, std::vector<double>(c));
        y = x;
        natural = x;
        // Only sized here; Init fills the design from the natural heights when the raster is
        // attached.
        design = x;
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j) {
                x[i][j] = 1000.0 + spacing * (i * std::sin(b) + j * std::sin(a));
                y[i][j] = 2000.0 + spacing * (i * std::cos(b) + j * std::cos(a));
                natural[i][j] = height ? height(i, j) : 100.0;
            }
    }
    // Hands over pointers, so the grading works directly in these vectors. The raster must outlive
    // its use by g, and tests that want another design must set it after Attach, since Init
    // overwrites it.
    void Attach(CSimplexGrading& g) { g.Init(rows, columns, &x, &y, &natural, &design); }
};

// Cancels its token when the text it is given contains `trigger`.
class CancellingProgress : public platform::NullProgress {
public:
    explicit CancellingProgress(std::string trigger) : m_trigger(std::move(trigger)) {}
    void SetText(const std::string& text) override
    {
        // Only asks for cancelling, from inside the grading's own progress report; the run ends
        // when the grading next looks at the token.
        if (text.find(m_trigger) != std::string::npos) Token().Cancel();
    }

private:
    std::string m_trigger;
};

double MaxGradeOff(const TestRaster& t, bool alongRows, double lo, double hi)
{
    // Starts at zero, so a raster within its limits gives 0 and otherwise the result is the
    // largest excess. Limits are fractions: a grade of 0.012 against hi = 0.01 gives 0.002.
    double worst = 0.0;
    for (int i = 0; i < t.rows; ++i)
        for (int j = 0; j < t.columns; ++j) {
            // Along a row means from j to j + 1, which is across the bearing and therefore held
            // against the Y limits. The other way steps from row to row, along the bearing,
            // against the X limits.
            const int i2 = alongRows ? i : i + 1, j2 = alongRows ? j + 1 : j;
            if (i2 >= t.rows || j2 >= t.columns) continue;
            const double run = std::hypot(t.x[i2][j2] - t.x[i][j], t.y[i2][j2] - t.y[i][j]);
            const double g = (t.design[i2][j2] - t.design[i][j]) / run;
            worst = std::max({worst, lo - g, g - hi});
        }
    return worst;
}

}  // namespace

// ---- the natural raster -------------------------------------------------------------

TEST(SimplexInit, SingleKnownNodeFillsTheBlockAroundIt)
{
    TestRaster t(5, 5);
    for (auto& row : t.natural) row.assign(5, kNone);
    t.natural[2][2] = 50.0;
    CSimplexGrading g;
    t.Attach(g);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // The known height spreads one node each way, corners included, and no further. A lone
            // node gives no slope, so its height is taken over flat.
            const bool block = std::abs(i - 2) <= 1 && std::abs(j - 2) <= 1;
            EXPECT_EQ(t.natural[i][j], block ? 50.0 : kNone) << i << "," << j;
            EXPECT_EQ(t.design[i][j], t.natural[i][j]);
        }
}

TEST(SimplexInit, RunsAreExtendedLinearlyOnlyAtTheirEnds)
{
    TestRaster t(1, 7);
    // Holds two runs with a gap between them, so it shows both the outer ends being extended and
    // the inner one being left.
    t.natural[0] = {kNone, 10.0, 11.0, kNone, 13.0, 14.0, kNone};
    CSimplexGrading g;
    t.Attach(g);
    // 2·10 − 11 before the first, 2·14 − 13 after the last; the gap stays.
    const std::vector<double> expected = {9.0, 10.0, 11.0, kNone, 13.0, 14.0, 15.0};
    EXPECT_EQ(t.natural[0], expected);

    // The same grading object is attached to a second raster, so Init has to start afresh from the
    // new sizes and pointers. The last node becomes 2 * 2 - 1 = 3.
    TestRaster edge(1, 3);
    edge.natural[0] = {1.0, 2.0, kNone};
    edge.Attach(g);
    EXPECT_EQ(edge.natural[0], (std::vector<double>{1.0, 2.0, 3.0}))
        << "a run from column 0 is not extended before it";
    // With no known height there is nothing to extend from, and the raster must come back empty.
    TestRaster none(3, 3);
    for (auto& row : none.natural) row.assign(3, kNone);
    none.Attach(g);
    for (auto& row : none.natural)
        for (double h : row) EXPECT_EQ(h, kNone);
}

// ---- profile grading ----------------------------------------------------------------

struct ProfileCase {
    const char* name;
    std::vector<double> heights;
    // Grades are fractions, not percent as in the members of the grading. A lowest of -kNone or a
    // highest of kNone leaves that side open.
    double minGrade, maxGrade, lowest, highest;
    bool graded;      // GradeRow's answer
    bool unchanged;   // the heights come back as they went in
    // Zero switches this check off. The flags are separate because a profile can be graded and
    // still come back unchanged, when it already keeps its limits.
    double raisedBy;  // > 0: the first height raised by this much onto the lowest
};

class SimplexProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SimplexProfile, GradesWithinItsLimits)
{
    const ProfileCase& pc = GetParam();
    platform::ScopedPrompt prompt;
    CSimplexGrading g;
    g.m_ratio = 100.0;
    const size_t n = pc.heights.size();
    std::vector<double> c(n), h = pc.heights, none;
    // Chainages 10 apart, the same distance by which the grades are worked out below.
    for (size_t k = 0; k < n; ++k) c[k] = 10.0 * static_cast<double>(k);
    // h is both input and result: the graded heights replace the incoming ones, and a refused
    // profile must leave them as they were.
    EXPECT_EQ(
        g.GradeRow(100.0, pc.lowest, pc.highest, pc.minGrade, pc.maxGrade, 0, none, none, c, h),
        pc.graded);
    if (pc.unchanged) {
        for (size_t k = 0; k < n; ++k) EXPECT_NEAR(h[k], pc.heights[k], 1e-9) << k;
    }
    // In the one case that uses it the profile starts at 100 and the lowest is 100.5, so the first
    // height must end 0.5 higher.
    if (pc.raisedBy > 0) {
        // The whole profile went up onto the lowest height; the window moves
        // then bring it back towards the incoming heights but never under it.
        EXPECT_NEAR(h[0] - pc.heights[0], pc.raisedBy, 1e-9);
        for (size_t k = 0; k < n; ++k) EXPECT_GE(h[k], pc.lowest - 1e-9) << k;
    }
    if (pc.graded)
        for (size_t k = 0; k + 1 < n; ++k) {
            // A gap has no grade to measure, so pairs that touch an unknown height are passed
            // over.
            if (!CSimplexGrading::Known(h[k]) || !CSimplexGrading::Known(h[k + 1])) continue;
            const double grade = (h[k + 1] - h[k]) / 10.0;
            EXPECT_GE(grade, pc.minGrade - 1e-6) << k;
            EXPECT_LE(grade, pc.maxGrade + 1e-6) << k;
        }
    EXPECT_EQ(prompt->MessageCount(), 0u) << prompt->LastText();
}

std::vector<double> Slope(int n, double grade, double start = 100.0)
{
    std::vector<double> h;
    // Follows the chainages of the test, 10 apart: Slope(6, 0.01) runs from 100 to 100.5 in steps
    // of 0.1.
    for (int k = 0; k < n; ++k) h.push_back(start + 10.0 * grade * k);
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimplexProfile,
    ::testing::Values(ProfileCase{"UniformOnePercentStays", Slope(8, 0.01), 0.0, 0.02, -kNone,
                                  kNone, true, true, 0},
                      ProfileCase{"FivePercentBroughtUnderTwo", Slope(10, 0.05), 0.0, 0.02, -kNone,
                                  kNone, true, false, 0},
                      ProfileCase{"FallingBroughtOverMinimum", Slope(9, -0.03), -0.01, 0.01, -kNone,
                                  kNone, true, false, 0},
                      ProfileCase{"LowestRaisesTheWholeProfile", Slope(6, 0.01), 0.0, 0.02, 100.5,
                                  kNone, true, false, 0.5},
                      ProfileCase{"LimitsInTheWrongOrderRefused", Slope(6, 0.05), 0.03, 0.02,
                                  -kNone, kNone, false, true, 0},
                      ProfileCase{"NoKnownHeightRefused", std::vector<double>(5, kNone), 0.0, 0.02,
                                  -kNone, kNone, false, true, 0},
                      ProfileCase{"LeadingGapKeptAsItIs",
                                  {kNone, kNone, 100.0, 100.1, 100.2, 100.3, 100.4},
                                  0.0,
                                  0.02,
                                  -kNone,
                                  kNone,
                                  true,
                                  true,
                                  0}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

TEST(SimplexProfileGrading, BalancesCutAgainstFillTimesRatio)
{
    CSimplexGrading g;
    g.m_ratio = 150.0;
    // Chainage, ground and design share one index. The design lies 1 above the ground over a
    // length of 30, so the section has 30 of fill and no cut.
    const std::vector<double> c = {0, 10, 20, 30}, H = {10, 10, 10, 10};
    std::vector<double> W = {11, 11, 11, 11};
    g.BalanceProfile(-kNone, kNone, c, H, W);
    // 30 of fill weighs 45: everything drops by 45 / 30.
    for (double w : W) EXPECT_NEAR(w, 11.0 - 1.5, 1e-12);
}

TEST(SimplexProfileGrading, ClosePointsAreDroppedAndTheRestMappedBackByChainage)
{
    platform::ScopedPrompt prompt;
    CSimplexGrading g;
    // Chainages 10.0 and 10.4 are too close together and raise the warning. The incoming profile
    // climbs 5 %, so it also has to be brought under 2 %.
    const std::vector<double> c = {0.0, 10.0, 10.4, 20.0, 30.0};
    std::vector<double> h = {100.0, 100.5, 100.52, 101.0, 101.5}, none;
    ASSERT_TRUE(g.GradeRow(100.0, -kNone, kNone, 0.0, 0.02, 0, none, none, c, h));
    EXPECT_TRUE(prompt->Saw(gridlp::kSimplexCloseWarning));
    // The dropped point gets a height again, so the result still matches the caller's chainages
    // index by index.
    ASSERT_EQ(h.size(), 5u);
    for (size_t k = 0; k + 1 < h.size(); ++k) {
        EXPECT_TRUE(CSimplexGrading::Known(h[k]));
        EXPECT_LE((h[k + 1] - h[k]) / (c[k + 1] - c[k]), 0.02 + 1e-6) << k;
    }
}

TEST(SimplexProfileGrading, InterpolatesAndClampsToTheEnds)
{
    const std::vector<double> c = {0, 10, 20}, h = {1, 2, 4};
    struct {
        // Outside the profile the end heights hold, without extrapolation: -5 gives 1 and 99 gives
        // 4. Inside, 15 lies halfway between 2 and 4 and gives 3.
        double x, expected;
    } cases[] = {{-5, 1}, {0, 1}, {5, 1.5}, {10, 2}, {15, 3}, {20.0005, 4}, {99, 4}};
    for (auto& k : cases)
        EXPECT_DOUBLE_EQ(CSimplexGrading::InterpolateProfile(k.x, c, h), k.expected) << k.x;
    // An empty profile answers 0 and a single point its own height, whatever the chainage asked.
    EXPECT_EQ(CSimplexGrading::InterpolateProfile(3, {}, {}), 0.0);
    EXPECT_EQ(CSimplexGrading::InterpolateProfile(3, {7}, {5}), 5.0);
}

// ---- iterating over the raster -------------------------------------------------------

TEST(SimplexIterate, FiftyByFiftyEndsWithinTwoSidedLimits)
{
    platform::ScopedPrompt prompt;
    // Climbs 3 % along the bearing and falls 2.5 % across it, both outside the limits set below,
    // with waves of up to 0.3 on top, so rows and columns have to be worked against each other.
    TestRaster t(50, 50, 10.0, 90.0, [](int i, int j) {
        return 100.0 + 0.03 * 10 * i - 0.025 * 10 * j + 0.3 * std::sin(i * 0.7) * std::cos(j * 0.4);
    });
    CSimplexGrading g;
    g.m_minXSet = g.m_maxXSet = g.m_minYSet = g.m_maxYSet = 1;
    // The members hold percent, while MaxGradeOff takes fractions: 0.1 and 1.0 here become 0.001
    // and 0.01 in the check.
    g.m_minXGrade = 0.1;
    g.m_maxXGrade = 1.0;
    g.m_minYGrade = -0.5;
    g.m_maxYGrade = 0.5;
    t.Attach(g);
    ASSERT_TRUE(g.Iterate(false));
    EXPECT_LE(MaxGradeOff(t, true, -0.005, 0.005), 1e-6);
    EXPECT_LE(MaxGradeOff(t, false, 0.001, 0.01), 1e-6);
}

TEST(SimplexIterate, SymmetricGradesBothWaysWithinTheLargerXLimit)
{
    platform::ScopedPrompt prompt;
    // A bearing of 30 puts neighbours off both axes, so grades come out right only if the run is
    // measured as a true distance.
    TestRaster t(12, 9, 10.0, 30.0,
                 [](int i, int j) { return 100.0 + 0.06 * 10 * i + 0.05 * 10 * j; });
    CSimplexGrading g;
    g.m_minXSet = g.m_maxXSet = 1;
    // The larger of the two sizes, 3 %, becomes the limit in both directions and for climbs and
    // falls alike; the ground at 6 % and 5 % exceeds it either way.
    g.m_minXGrade = -1.0;
    g.m_maxXGrade = 3.0;
    g.m_minRLSet = 1;
    g.m_minRL = 500.0;  // ignored by a symmetric run
    t.Attach(g);
    ASSERT_TRUE(g.Iterate(true));
    EXPECT_LE(MaxGradeOff(t, true, -0.03, 0.03), 1e-6);
    EXPECT_LE(MaxGradeOff(t, false, -0.03, 0.03), 1e-6);
    // Had the lowest level of 500 been applied, the design would have been lifted far above this.
    EXPECT_LT(t.design[0][0], 200.0);
    // A symmetric run changes the settings of the object itself: the Y limits are switched on and
    // the lowest level off. Set them again before using the same object for an ordinary run.
    EXPECT_EQ(g.m_minYSet, 1);
    EXPECT_EQ(g.m_minRLSet, 0);
}

TEST(SimplexIterate, WithoutLimitsNothingChanges)
{
    TestRaster t(6, 6, 10.0, 90.0, [](int i, int j) { return 100.0 + 0.3 * i - 0.2 * j * j; });
    CSimplexGrading g;
    t.Attach(g);
    const Raster before = t.design;
    // Having nothing to do counts as success, and the design stays equal to the last bit, not just
    // within a tolerance.
    EXPECT_TRUE(g.Iterate(false));
    EXPECT_EQ(t.design, before);
}

TEST(SimplexIterate, OneSidedLimitStillGrades)
{
    platform::ScopedPrompt prompt;
    // Climbs 5 % across the bearing and is level along it, so only the limited direction breaks a
    // limit.
    TestRaster t(4, 10, 10.0, 90.0, [](int, int j) { return 100.0 + 0.05 * 10 * j; });
    CSimplexGrading g;
    g.m_maxYSet = 1;
    g.m_maxYGrade = 2.0;
    t.Attach(g);
    ASSERT_TRUE(g.Iterate(false));
    // Paired with the least drainage grade of 0.03 %.
    EXPECT_LE(MaxGradeOff(t, true, 0.0003, 0.02), 1e-6);
}

TEST(SimplexIterate, CancelInTheSecondPassLeavesTheRasterAsItCame)
{
    platform::ScopedPrompt prompt;
    TestRaster t(10, 10, 10.0, 90.0,
                 [](int i, int j) { return 100.0 + 0.05 * 10 * i + 0.04 * 10 * j; });
    CSimplexGrading g;
    // The text belongs to the second of five passes. By then the first pass has already altered
    // heights, so an unchanged design shows that they were put back.
    CancellingProgress progress("iteration 2 of 5");
    g.SetProgress(&progress);
    g.m_minXSet = g.m_maxXSet = g.m_minYSet = g.m_maxYSet = 1;
    g.m_minXGrade = g.m_minYGrade = 0.0;
    g.m_maxXGrade = g.m_maxYGrade = 1.0;
    t.Attach(g);
    // Taken after Attach, because that is when the design gets its first heights.
    const Raster before = t.design;
    EXPECT_FALSE(g.Iterate(false));
    EXPECT_EQ(t.design, before);
    EXPECT_TRUE(prompt->Saw(gridlp::kSimplexEscape));
}

// ---- cut/fill correction and pond filling ---------------------------------------------

namespace {

// The cut and fill of a raster's known nodes, as the correction counts them.
std::pair<double, double> CutAndFill(const TestRaster& t)
{
    double cut = 0, fill = 0;
    for (int i = 0; i < t.rows; ++i)
        for (int j = 0; j < t.columns; ++j) {
            // A node counts only when both its heights are known.
            if (std::fabs(t.natural[i][j]) > 1e10 || std::fabs(t.design[i][j]) > 1e10) continue;
            const double e = t.design[i][j] - t.natural[i][j];
            // Differences within a millimetre are neither cut nor fill. Nodes are summed without
            // areas, since on an even raster the common area drops out of the ratio.
            if (e > 0.001) fill += e;
            if (e < -0.001) cut -= e;
        }
    return {cut, fill};
}

}  // namespace

TEST(SimplexCorrectCutFill, ShiftsTheWholeRasterUntilCutIsTheRatioTimesFill)
{
    // A tilted design over rolling ground, started too low: one step of the
    // old formula left it at 159 % for 150 % asked.
    for (double ratio : {150.0, 100.0, 120.0, 60.0}) {
        TestRaster t(30, 30, 10.0, 90.0, [](int i, int j) {
            return 100.0 + 0.3 * std::sin(i * 0.35) * std::cos(j * 0.25) + 0.002 * i;
        });
        CSimplexGrading g;
        g.m_ratio = ratio;
        t.Attach(g);
        // Set after Attach, which would otherwise replace this design with the natural heights.
        for (int i = 0; i < t.rows; ++i)
            for (int j = 0; j < t.columns; ++j) t.design[i][j] = 99.9 + 0.001 * j;
        t.natural[3][4] = kNone;  // left out of the sums, shifted all the same
        // A design of 7 over ground near 100 would add about 93 of cut, enough to spoil the
        // balance visibly if the node were counted.
        t.design[3][4] = 7.0;
        const Raster before = t.design;
        g.CorrectCutFill();
        const auto [cut, fill] = CutAndFill(t);
        ASSERT_GT(fill, 0.0) << ratio;
        EXPECT_NEAR(cut / fill * 100.0, ratio, 0.05) << ratio;
        // One amount for every node, the one without natural height too.
        const double shift = t.design[0][0] - before[0][0];
        // The shift found at node (0, 0) is held against all the others, so the form of the design
        // must survive the correction.
        for (int i = 0; i < t.rows; ++i)
            for (int j = 0; j < t.columns; ++j)
                EXPECT_NEAR(t.design[i][j] - before[i][j], shift, 1e-9);
    }
}

TEST(SimplexCorrectCutFill, EdgeCases)
{
    struct Case {
        double ratio, offset;
        // Bounds on design less natural after the correction. Each case has one offset for all
        // nodes, so it holds only cut or only fill and no ratio other than zero over zero can be
        // met.
        double lo, hi;  // where the raster ends, less natural
    } cases[] = {
        // Every node 0.3 below: only a design on the ground (within the
        // millimetre that counts as neither) balances.
        {150, -0.3, -0.0011, 0.0011},
        {100, 0.0, -0.0011, 0.0011},
        {100, 0.4, -0.0011, 0.0011},
        // Without a ratio nothing moves.
        {0, -0.3, -0.3 - 1e-9, -0.3 + 1e-9},
    };
    for (const Case& k : cases) {
        TestRaster t(4, 4);
        CSimplexGrading g;
        g.m_ratio = k.ratio;
        t.Attach(g);
        for (auto& row : t.design)
            for (double& d : row) d += k.offset;
        g.CorrectCutFill();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_GE(t.design[i][j] - t.natural[i][j], k.lo) << k.ratio << " " << k.offset;
                EXPECT_LE(t.design[i][j] - t.natural[i][j], k.hi) << k.ratio << " " << k.offset;
            }
    }
}

TEST(SimplexFillPonds, PitIsRaisedOverItsLowestNeighbour)
{
    // 0.05 % over a spacing of 10 gives a rise of 0.005 per node.
    for (double bearing : {90.0, 0.0}) {
        // Bearings 90 and 0 swap the axes in which rows and columns run; the result must not
        // depend on that.
        TestRaster t(3, 3, 10.0, bearing);
        CSimplexGrading g;
        g.m_minXGrade = 0.05;
        g.m_maxXGrade = 2.0;
        t.Attach(g);
        // This edge node is the lowest neighbour of the pit, the other three being at 100. The pit
        // is therefore raised to 99.5 + 0.005, not up to the level of the rest.
        t.design[0][1] = 99.5;
        t.design[1][1] = 98.5;
        g.FillPonds();
        EXPECT_NEAR(t.design[1][1], 99.505, 1e-9) << "bearing " << bearing;
        EXPECT_EQ(t.design[0][1], 99.5) << "edge nodes are never raised";
    }
}

TEST(SimplexFillPonds, FlatAndEdgeOnlyRastersAreLeftAlone)
{
    // In two rows each node lies on an edge, so even a node 50 below the others is left.
    TestRaster thin(2, 8);
    CSimplexGrading g;
    thin.Attach(g);
    thin.design[0][3] = 50.0;
    const Raster before = thin.design;
    g.FillPonds();
    EXPECT_EQ(thin.design, before);

    TestRaster beside(3, 3);
    beside.Attach(g);
    // Ten below its known neighbours, and a plain sink but for the gap set next to it.
    beside.design[1][1] = 90.0;
    beside.design[1][0] = kNone;  // a node beside a gap is never a sink
    const Raster gap = beside.design;
    g.FillPonds();
    EXPECT_EQ(beside.design, gap);
}

TEST(SimplexFillPonds, WidePitDrainsOverItsRim)
{
    TestRaster t(9, 9, 10.0, 90.0, [](int i, int j) {
        // A bowl with its lowest node at (4, 4), 100, and an outlet along row 0, lowered by 0.5 to
        // 99.7 at its middle. Raising the centre alone is not enough: the nodes around it must be
        // lifted too until the way to the rim is open.
        return 100.0 + 0.05 * (std::abs(i - 4) + std::abs(j - 4)) - (i == 0 ? 0.5 : 0.0);
    });
    CSimplexGrading g;
    t.Attach(g);
    g.FillPonds();
    // No inner node is left below all its neighbours.
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const double d = t.design[i][j];
            const double low = std::min(
                {t.design[i - 1][j], t.design[i + 1][j], t.design[i][j - 1], t.design[i][j + 1]});
            // The small allowance lets a node lie level with its lowest neighbour; only one truly
            // below all four fails.
            EXPECT_GT(d, low - 1e-9) << i << "," << j;
        }
}

// ---- the points of the job ---------------------------------------------------------

class SimplexSetPointHeights : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The job parts are registered before the job is opened, so that the opened document can
        // hold the surface and the field which Build fills.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        doc = Open(m_job);
        ASSERT_TRUE(doc);
    }
    void TearDown() override
    {
        // The document goes before the base fixture takes down what it was opened with.
        doc.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> doc;
};

TEST_F(SimplexSetPointHeights, PointsTakeTheRasterPlaneInsideAndTheNearestBeyond)
{
    lpjob::GridLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    layout.cell = 10.0;
    lpjob::Build(*doc, layout);
    // Raster rows step north from (995, 1995) at 10, columns west... take
    // bearing 0: rows north, columns at bearing -90 (west). Lay it so that
    // point columns 0..2 lie inside and column 3 (x = 1030) beyond.
    TestRaster t(4, 4, 10.0, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Replaces the positions made by the constructor. Columns run west from 1025 to 995
            // and rows north from 1995 to 2025, so points at x = 1030 lie 5 beyond the raster.
            t.x[i][j] = 1025.0 - 10.0 * j;
            t.y[i][j] = 1995.0 + 10.0 * i;
            // One plane climbing 10 % east and 20 % north: a point at (1010, 2010) must get 50 + 1
            // + 2 = 53.
            t.natural[i][j] = 50.0 + 0.1 * (t.x[i][j] - 1000.0) + 0.2 * (t.y[i][j] - 2000.0);
        }
    CSimplexGrading g;
    g.SetJob(&doc->m_points, nullptr);
    // Init copies the natural plane into the design, which is what the points then take; no
    // grading runs in between.
    t.Attach(g);
    g.SetPointHeights(*surface::GetWorkingModel(*doc));
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            const int rec = doc->m_points.FindPoint(lpjob::PointNumber(layout, c, r), false);
            ASSERT_GE(rec, 0);
            // Point (1030, 2000) lies outside and still expects 53. Copying the height of a
            // nearest node would give 51.5 or 53.5, so the plane has to be carried on beyond the
            // edge.
            const double x = doc->m_points.GetX(rec), y = doc->m_points.GetY(rec);
            // The raster is one plane, so inside and beyond give that plane.
            EXPECT_NEAR(doc->m_points.GetDesignHeight(rec),
                        50.0 + 0.1 * (x - 1000.0) + 0.2 * (y - 2000.0), 1e-4)
                << c << "," << r;
        }
}
