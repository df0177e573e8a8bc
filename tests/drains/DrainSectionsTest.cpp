// Cross sections and cut and fill against closed form: box, V and table
// bottoms, banks, the four batter types, variable batters balanced at the
// cut/fill ratio, corners; the sampled sections' lookups, where missing
// ground is no value and never 0.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "tests/support/TestNames.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::DrainSectionSet;
using drains::IsMissing;
using drains::kNoValue;
using draintest::GroundView;
using draintest::MakeDrain;

using draintest::kPi;

// A straight drain north along x = 0 from y = 0 to y = 100 (stations at 0,
// 10, ... 80 and 100), corridor 40, its grade line level at `bottom`:
// offsets across the drain are x (left negative).
std::unique_ptr<CDrain> StraightDrain(double bottom)
{
    auto d = MakeDrain({0, 0}, {0, 100});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {bottom, bottom};
    return d;
}

void Recompute(CDrain& d, GroundView& view)
{
    d.BuildStations(view);
    d.BuildNaturalProfile(view);
    d.InterpolateDesignHeights(view);
    d.BuildSections(view);
    d.ComputeSections(view);
}

// The cut and fill of a station's designed section against the natural
// ground.
void Areas(const CDrain& d, int station, double& cut, double& fill)
{
    std::vector<double> o, h;
    d.GetSectionProfile(station, o, h);
    ASSERT_TRUE(d.m_Sections->CutFillAreas(0, 0, station, o, h, cut, fill));
}

void ExpectRelative(double got, double want, double tolerance = 1e-6)
{
    EXPECT_NEAR(got, want, std::fabs(want) * tolerance) << "got " << got << " want " << want;
}

// The exact area between a straight ground line z = z0 + s x and a profile
// (points in ascending offset), by the trapezoids between the profile's
// points, split where the two lines cross.
void ClosedForm(const std::vector<std::pair<double, double>>& profile, double z0, double s,
                double& cut, double& fill)
{
    cut = fill = 0;
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const auto [x0, h0] = profile[i];
        const auto [x1, h1] = profile[i + 1];
        const double a = h0 - (z0 + s * x0), b = h1 - (z0 + s * x1), w = x1 - x0;
        auto add = [&](double v) { (v > 0 ? fill : cut) += v; };
        if (a * b >= 0) {
            add((a + b) / 2 * w);
        } else {
            const double t = a / (a - b);
            add(a / 2 * t * w);
            add(b / 2 * (1 - t) * w);
        }
    }
}

struct PlaneCase {
    const char* name;
    int drainType;
    double z0, slope;  // ground z0 + slope x across the drain
    double bottom;
    // The designed section: (offset, height) from the left end.
    std::vector<std::pair<double, double>> section;
};

class DrainSectionsOnPlanes : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(DrainSectionsOnPlanes, AreasAreThoseOfTheClosedForm)
{
    const PlaneCase& c = GetParam();
    auto d = StraightDrain(c.bottom);
    d->m_DrainType = c.drainType;
    const double z0 = c.z0, s = c.slope;
    // The plane also falls along the drain, with the grade line: every
    // station has the same section.
    GroundView view([&](double x, double) { return z0 + s * x; });
    Recompute(*d, view);
    ASSERT_EQ(d->GetStationCount(), 10);
    double wantCut, wantFill;
    ClosedForm(c.section, z0, s, wantCut, wantFill);
    for (int station : {0, 4, 9}) {
        SCOPED_TRACE(station);
        std::vector<double> o, h;
        d->GetSectionProfile(station, o, h);
        ASSERT_EQ(o.size(), c.section.size());
        for (std::size_t i = 0; i < o.size(); ++i) {
            EXPECT_NEAR(o[i], c.section[i].first, 1e-9);
            EXPECT_NEAR(h[i], c.section[i].second, 1e-9);
        }
        double cut, fill;
        Areas(*d, station, cut, fill);
        ExpectRelative(cut, wantCut);
        EXPECT_NEAR(fill, wantFill, 1e-9);
    }
}

// Box drain 8 wide, batters 10 %, 2 deep in level ground: the trapezoid of
// D*B + D^2*100/g = 16 + 40. Tilted 2 % across: the batters meet the ground
// at -20 (99.6) and 30 (100.6). V drain: 4 * 100 / 10 = 40. At ground
// height 0 the ground is still ground.
INSTANTIATE_TEST_SUITE_P(
    Bottoms, DrainSectionsOnPlanes,
    ::testing::Values(PlaneCase{"box level",
                                CDrain::kBoxDrain,
                                100,
                                0,
                                98,
                                {{-24, 100}, {-4, 98}, {0, 98}, {4, 98}, {24, 100}}},
                      PlaneCase{"box tilted",
                                CDrain::kBoxDrain,
                                100,
                                0.02,
                                98,
                                {{-20, 99.6}, {-4, 98}, {0, 98}, {4, 98}, {30, 100.6}}},
                      PlaneCase{
                          "V level", CDrain::kVDrain, 100, 0, 98, {{-20, 100}, {0, 98}, {20, 100}}},
                      PlaneCase{"box at sea level",
                                CDrain::kBoxDrain,
                                0,
                                0,
                                -2,
                                {{-24, 0}, {-4, -2}, {0, -2}, {4, -2}, {24, 0}}}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

TEST(DrainSections, BoxAreaMatchesTheTrapezoidFormula)
{
    auto d = StraightDrain(98);
    GroundView view([](double, double) { return 100.0; });
    Recompute(*d, view);
    double cut, fill;
    Areas(*d, 3, cut, fill);
    const double D = 2, B = 8, g = 10;
    ExpectRelative(cut, -(D * B + D * D * 100 / g));
    EXPECT_EQ(fill, 0);
}

// A bank on the left of a box drain 2 deep in level ground at 100: it rises
// 3 from the drain's edge at 50 % (6 out) to 101, is 2 wide, and the batter
// falls at 10 % from 101 to the ground 10 further out. Cut: 8 + 4 on the
// left, 28 on the right; fill: 1 + 2 + 5 on the left.
TEST(DrainSections, BankOnOneSide)
{
    auto d = StraightDrain(98);
    d->m_LeftBank = 1;
    d->m_LeftBankHeight = 3;
    d->m_LeftBankGrade = 50;
    d->m_LeftBankTopWidth = 2;
    GroundView view([](double, double) { return 100.0; });
    Recompute(*d, view);
    std::vector<double> o, h;
    d->GetSectionProfile(2, o, h);
    const std::vector<double> want = {-22, -12, -10, -4, 0, 4, 24};
    ASSERT_EQ(o.size(), want.size());
    for (std::size_t i = 0; i < o.size(); ++i) EXPECT_NEAR(o[i], want[i], 1e-9);
    double cut, fill;
    Areas(*d, 2, cut, fill);
    ExpectRelative(cut, -40);
    ExpectRelative(fill, 8);
    EXPECT_EQ(d->m_LeftSectionCodes, (std::vector<std::string>{"lcl", "lde", "lbi", "lbo", "lbe"}));
    EXPECT_EQ(d->m_RightSectionCodes, (std::vector<std::string>{"rcl", "rde"}));
    EXPECT_EQ(d->m_LeftSectionLines.size(), 5u * 3);
    EXPECT_EQ(d->m_RightSectionLines.size(), 3u * 3);
    for (const auto& line : d->m_LeftSectionLines) EXPECT_EQ(line.size(), 10u);
}

// The left side fills and the right side cuts on ground rising 10 % across
// a box drain whose bottom meets the ground at the centre line. A down
// batter of d % ends 4d/(d-10) out, filling 0.8 + 8/(d-10); an up batter of
// u % cuts 0.8 + 8/(u-10). Both batters vary; the pair of the eleven
// fractions each whose cut and fill balance best at the ratio is built.
class DrainBalance : public ::testing::TestWithParam<double> {};

TEST_P(DrainBalance, ChoosesThePairThatBalancesAtTheRatio)
{
    const double ratio = GetParam();
    auto d = StraightDrain(100);
    d->m_CutFillRatio = ratio;
    d->m_LeftVariable = d->m_RightVariable = 1;
    d->SetLeftDownBatterRange(15, 20, 30);
    d->SetRightUpBatterRange(15, 20, 40);
    GroundView view([](double x, double) { return 100 + 0.1 * x; });
    Recompute(*d, view);

    auto vary = [](double min, double value, double max, double f) {
        return f >= 0 ? value + (max - value) * f : value + (value - min) * f;
    };
    auto fill = [](double dg) { return 0.8 + 8 / (dg - 10); };
    auto cut = [](double ug) { return -(0.8 + 8 / (ug - 10)); };
    auto imbalance = [&](double dg, double ug) {
        return std::fabs(cut(ug) + fill(dg) * ratio / 100);
    };
    std::vector<double> downs, ups;
    for (double f = -1.0; f < 1.01; f += 0.2) {
        downs.push_back(vary(15, 20, 30, f));
        ups.push_back(vary(15, 20, 40, f));
    }
    ASSERT_EQ(downs.size(), 11u);
    double best = 1e10;
    for (double dg : downs)
        for (double ug : ups) best = std::min(best, imbalance(dg, ug));
    auto among = [](const std::vector<double>& values, double v) {
        for (double w : values)
            if (std::fabs(w - v) < 1e-6) return true;
        return false;
    };
    for (int station : {1, 8}) {
        SCOPED_TRACE(station);
        std::vector<double> o, h;
        d->GetSectionProfile(station, o, h);
        ASSERT_EQ(o.size(), 5u);
        // The grades built, from where the batters end (X = 4g/(g-10)).
        const double xl = -o.front(), xr = o.back();
        const double dg = 10 * xl / (xl - 4), ug = 10 * xr / (xr - 4);
        EXPECT_TRUE(among(downs, dg)) << dg;
        EXPECT_TRUE(among(ups, ug)) << ug;
        EXPECT_LE(imbalance(dg, ug), best + 1e-9);
        double c, f;
        Areas(*d, station, c, f);
        ExpectRelative(c, cut(ug));
        ExpectRelative(f, fill(dg));
    }
    // The drain's own settings are what they were.
    double min, value, max;
    d->GetLeftDownBatterRange(min, value, max);
    EXPECT_EQ(value, 20);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DrainBalance, ::testing::Values(100.0, 120.0),
                         [](const auto& info) {
                             return "ratio_" + std::to_string(static_cast<int>(info.param));
                         });

TEST(DrainSections, WithOneVariableBatterTheSettingsThemselvesAreUsed)
{
    auto d = StraightDrain(98);
    d->m_LeftVariable = 1;
    d->SetLeftUpBatterRange(5, 10, 50);
    GroundView view([](double, double) { return 100.0; });
    Recompute(*d, view);
    std::vector<double> o, h;
    d->GetSectionProfile(0, o, h);
    EXPECT_NEAR(o.front(), -24, 1e-9);
}

// One side's batter end by its type and fraction, on level ground at 100
// with a box drain 2 deep (edge 4 out at 98).
struct SideCase {
    const char* name;
    int batterType;
    bool variable;
    double fraction;
    double wantOffset, wantHeight;
};

class DrainBatterEnds : public ::testing::TestWithParam<SideCase> {};

TEST_P(DrainBatterEnds, EndWhereTheTypeSays)
{
    const SideCase& c = GetParam();
    auto d = StraightDrain(98);
    d->m_LeftBatterType = c.batterType;
    d->m_LeftVariable = c.variable;
    d->SetLeftUpBatterRange(5, 10, 20);
    d->SetLeftBatterWidthRange(1, 5, 9);
    GroundView view([](double, double) { return 100.0; });
    // A field link 30 out on the left, square across the drain.
    view.links.push_back({-30, -1000, -30, 1000});
    d->BuildStations(view);
    d->InterpolateDesignHeights(view);
    d->BuildSections(view);
    std::vector<double> x, y, h;
    d->BuildLeftSection(view, 2, x, y, h, c.fraction);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x.back(), c.wantOffset, 1e-9);
    EXPECT_NEAR(y.back(), 20, 1e-9);
    EXPECT_NEAR(h.back(), c.wantHeight, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DrainBatterEnds,
    ::testing::Values(SideCase{"grades", 0, false, 0, -24, 100},
                      // Variable: fraction 1 the upper limit (20 %: 10 out), -1 the lower
                      // (5 %: 40 out, beyond the corridor: its end with the ground), 0 the
                      // setting, 1.1 or more the setting.
                      SideCase{"grades at 1", 0, true, 1.0, -14, 100},
                      SideCase{"grades at -1", 0, true, -1.0, -40, 100},
                      SideCase{"grades at 0.5", 0, true, 0.5, -4 - 2 * 100 / 15.0, 100},
                      SideCase{"grades at 1.1", 0, true, 1.1, -24, 100},
                      SideCase{"width", 1, false, 0, -9, 100},
                      SideCase{"width at 1", 1, true, 1.0, -13, 100},
                      // To the field's edge: the link 30 out, climbing at the up batter
                      // from the box edge.
                      SideCase{"field edge", 2, false, 0, -30, 98 + 26 * 0.1},
                      SideCase{"join field edge", 3, false, 0, -30, 100}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

// A width reaching past the sampled section ends at its outermost sample.
TEST(DrainSections, WidthBatterBeyondTheSectionEndsAtItsLastSample)
{
    auto d = StraightDrain(98);
    d->m_LeftBatterType = d->m_RightBatterType = CDrain::kBatterWidth;
    d->m_LeftBatterWidth = d->m_RightBatterWidth = 50;
    GroundView view([](double, double) { return 100.0; });
    d->BuildStations(view);
    d->InterpolateDesignHeights(view);
    d->BuildSections(view);
    std::vector<double> x, y, h;
    d->BuildRightSection(view, 0, x, y, h, 0);
    EXPECT_NEAR(x.back(), 40, 1e-9);
    EXPECT_NEAR(h.back(), 100, 1e-9);
    x.clear(), y.clear(), h.clear();
    d->BuildLeftSection(view, 0, x, y, h, 0);
    EXPECT_NEAR(x.back(), -40, 1e-9);
}

TEST(DrainSections, StopLineEndsTheBatter)
{
    auto d = StraightDrain(98);
    GroundView view([](double, double) { return 100.0; });
    view.stopLines.push_back({-15, -1000, -15, 1000});
    Recompute(*d, view);
    std::vector<double> o, h;
    d->GetSectionProfile(1, o, h);
    EXPECT_NEAR(o.front(), -15, 1e-9);
    EXPECT_NEAR(h.front(), 100, 1e-9);
    EXPECT_NEAR(o.back(), 24, 1e-9);
}

TEST(DrainSections, TableRowsAndZeroLengthLines)
{
    auto d = StraightDrain(98);
    d->m_LeftTableEnabled = 1;
    d->m_LeftTableOffsets = {0, 3, 9};
    d->m_LeftTableHeights = {0, 0.5, 2};
    GroundView view([](double, double) { return 100.0; });
    d->BuildStations(view);
    d->InterpolateDesignHeights(view);
    d->BuildSections(view);
    std::vector<double> x, y, h;
    d->BuildLeftSection(view, 0, x, y, h, 0);
    ASSERT_EQ(x.size(), 4u);
    EXPECT_NEAR(x[1], -3, 1e-9);
    EXPECT_NEAR(h[2], 100, 1e-9);
    // The batter climbs from the last row, already at the ground.
    EXPECT_NEAR(x[3], -9, 1e-9);
    EXPECT_TRUE(d->m_LeftSectionCodes.empty());

    // A corridor of 0: the box keeps its centre, its edge and the table
    // rows are missing, and nothing is sampled.
    auto z = StraightDrain(98);
    z->m_CorridorWidth = 0;
    Recompute(*z, view);
    ASSERT_EQ(z->m_LeftSectionLines.size(), 9u);
    EXPECT_NEAR(z->m_LeftSectionLines[2][0], 98, 1e-9);
    EXPECT_TRUE(IsMissing(z->m_LeftSectionLines[3][0]));
    EXPECT_TRUE(z->m_Sections->m_Offsets[0].empty());
}

// A left turn of a right angle: the bisector station's left lines (the
// inside) are pushed out by 1/sin(pi/4); the outside stays.
TEST(DrainSections, CornerStationsAreMitred)
{
    auto d = MakeDrain({0, 0, -100}, {-100, 0, 0});
    d->m_CorridorWidth = 15;
    d->m_GradeChainages = {0, 200};
    d->m_GradeHeights = {99.5, 99.5};
    GroundView view([](double, double) { return 100.0; });
    Recompute(*d, view);
    int corner = -1;
    for (int i = 0; i < d->GetStationCount(); ++i)
        if (std::fabs(d->m_StationAngles[i] - kPi / 2) < 1e-9) corner = i;
    ASSERT_GE(corner, 0);
    const double cx = d->m_CentreX[corner], cy = d->m_CentreY[corner];
    EXPECT_NEAR(
        PointDistance(cx, cy, d->m_LeftSectionLines[3][corner], d->m_LeftSectionLines[4][corner]),
        4 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(
        PointDistance(cx, cy, d->m_LeftSectionLines[6][corner], d->m_LeftSectionLines[7][corner]),
        9 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(
        PointDistance(cx, cy, d->m_RightSectionLines[6][corner], d->m_RightSectionLines[7][corner]),
        9, 1e-9);
}

// ---- the sampled sections' lookups ---------------------------------------------------

DrainSectionSet OneStation(std::vector<double> o, std::vector<double> h)
{
    DrainSectionSet s;
    s.AddSection(o, h, h);
    return s;
}

TEST(DrainSectionSet, HeightAtOffset)
{
    const DrainSectionSet s = OneStation({-10, 0, 10}, {100, 101, 103});
    double x = -20;
    EXPECT_EQ(s.HeightAtOffset(0, 0, x, false), 100);
    EXPECT_EQ(x, -10);
    x = -20;
    EXPECT_DOUBLE_EQ(s.HeightAtOffset(0, 0, x, true), 99);
    x = 20;
    EXPECT_EQ(s.HeightAtOffset(0, 0, x, false), 103);
    EXPECT_EQ(x, 20);
    EXPECT_DOUBLE_EQ(s.HeightAtOffset(0, 0, x, true), 105);
    x = 5;
    EXPECT_DOUBLE_EQ(s.HeightAtOffset(1, 0, x, false), 102);
    // No samples, no station, one sample.
    x = 0;
    EXPECT_EQ(DrainSectionSet().HeightAtOffset(0, 0, x, true), kNoValue);
    EXPECT_EQ(s.HeightAtOffset(0, 3, x, true), kNoValue);
    EXPECT_EQ(OneStation({}, {}).HeightAtOffset(0, 0, x, true), kNoValue);
    x = -4;
    EXPECT_EQ(OneStation({2}, {7}).HeightAtOffset(0, 0, x, true), 7);
    // Missing heights: extended from the nearest pair that has both.
    const DrainSectionSet gaps = OneStation({-2, -1, 0, 1, 2}, {kNoValue, 10, 11, 12, kNoValue});
    x = 1.5;
    EXPECT_EQ(gaps.HeightAtOffset(0, 0, x, false), kNoValue);
    EXPECT_DOUBLE_EQ(gaps.HeightAtOffset(0, 0, x, true), 12.5);
    x = -1.5;
    EXPECT_DOUBLE_EQ(gaps.HeightAtOffset(0, 0, x, true), 9.5);
}

TEST(DrainSectionSet, CutFillAreasOfShortAndMissingProfiles)
{
    const DrainSectionSet s = OneStation({-10, 0, 10}, {100, 100, 100});
    double cut = 1, fill = 1;
    EXPECT_FALSE(s.CutFillAreas(0, 0, 0, {0}, {99}, cut, fill));
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(fill, 0);
    EXPECT_FALSE(s.CutFillAreas(0, 0, 0, {-5, 0, kNoValue}, {99, 99, 99}, cut, fill));
    EXPECT_EQ(cut, kNoValue);
    EXPECT_EQ(fill, kNoValue);
    // A profile reaching past the samples meets the outermost ground.
    EXPECT_TRUE(s.CutFillAreas(0, 0, 0, {-20, 20}, {101, 99}, cut, fill));
    EXPECT_DOUBLE_EQ(cut, -10);
    EXPECT_DOUBLE_EQ(fill, 10);
    // Where there is no ground nothing is counted.
    const DrainSectionSet none = OneStation({-10, 10}, {kNoValue, kNoValue});
    EXPECT_TRUE(none.CutFillAreas(0, 0, 0, {-5, 5}, {99, 99}, cut, fill));
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(fill, 0);
}

TEST(DrainSectionSet, ProfileHeightDropsMissingPoints)
{
    std::vector<double> o = {-4, -2, kNoValue, 0, 2}, h = {10, 11, 12, kNoValue, 13};
    EXPECT_DOUBLE_EQ(DrainSectionSet::ProfileHeightAt(0, o, h), 12);
    EXPECT_EQ(o, (std::vector<double>{-4, -2, 2}));
    EXPECT_EQ(DrainSectionSet::ProfileHeightAt(9, o, h), kNoValue);
}

// Sampling: 201 samples a half, the centre twice, gaps filled, a missing
// design height taken from the ground.
TEST(DrainSampling, SamplesEachHalfAndFillsGaps)
{
    auto d = StraightDrain(98);
    GroundView view([](double x, double) { return x > 30 ? kNoValue : 100 + 0.1 * x; });
    d->BuildStations(view);
    d->BuildSections(view);
    const auto& o = d->m_Sections->m_Offsets[0];
    const auto& n = d->m_Sections->m_NaturalHeights[0];
    const auto& ds = d->m_Sections->m_DesignHeights[0];
    ASSERT_EQ(o.size(), 402u);
    EXPECT_DOUBLE_EQ(o.front(), -40);
    EXPECT_EQ(o[200], 0);
    EXPECT_EQ(o[201], 0);
    EXPECT_DOUBLE_EQ(o.back(), 40);
    EXPECT_DOUBLE_EQ(n.back(), 103);   // level with the last height inside
    EXPECT_DOUBLE_EQ(ds.front(), 96);  // no design surface: the ground
    // Wholly off the surface: all missing.
    GroundView off([](double, double) { return kNoValue; });
    d->BuildSections(off);
    for (double v : d->m_Sections->m_NaturalHeights[3]) EXPECT_EQ(v, kNoValue);
}

TEST(DrainProfiles, GradeHeightsAndGround)
{
    auto d = MakeDrain({0, 0}, {0, 120});
    d->m_GradeChainages = {0, 100};
    d->m_GradeHeights = {10, 9};
    GroundView view([](double, double y) { return y < 15 ? kNoValue : 50 - 0.01 * y; });
    d->BuildStations(view);
    d->InterpolateDesignHeights(view);
    // Stations at 0, 10, ... 100, 120.
    ASSERT_EQ(d->GetStationCount(), 12);
    EXPECT_DOUBLE_EQ(d->m_StationGradeHeights[5], 9.5);
    EXPECT_DOUBLE_EQ(d->m_StationGradeHeights[10], 9.0);
    EXPECT_EQ(d->m_StationGradeHeights[11], kNoValue);
    d->m_StartChainage = 1000;
    d->m_GradeChainages = {1000, 1100};
    d->InterpolateDesignHeights(view);
    EXPECT_DOUBLE_EQ(d->m_StationGradeHeights[5], 9.5);
    EXPECT_EQ(d->m_StationGradeHeights[11], kNoValue);
    d->m_GradeChainages = {1000};
    d->m_GradeHeights = {10};
    d->InterpolateDesignHeights(view);
    EXPECT_EQ(d->m_StationGradeHeights[0], kNoValue);

    // The first two stations lie off the surface: continued backwards.
    d->BuildNaturalProfile(view);
    EXPECT_DOUBLE_EQ(d->m_SurfaceNaturalHeights[0], 50);
    EXPECT_DOUBLE_EQ(d->m_SurfaceNaturalHeights[1], 49.9);
    EXPECT_EQ(d->m_SurfaceNaturalFilled[0], 1);
    EXPECT_EQ(d->m_SurfaceNaturalFilled[2], 0);
    EXPECT_DOUBLE_EQ(d->NaturalHeightAtChainage(115), 50 - 1.15);
    EXPECT_DOUBLE_EQ(d->NaturalHeightAtChainage(120), 48.8);
    EXPECT_EQ(d->NaturalHeightAtChainage(120.001), kNoValue);
    EXPECT_EQ(d->NaturalHeightAtChainage(-0.001), kNoValue);
}

}  // namespace
