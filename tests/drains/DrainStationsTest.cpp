// Stations along a drain: spacing, the three stations of a bend, corridor
// edge points, untangled section lines, coincident nodes; section lines and
// points along the stations.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "tests/support/TestNames.h"
#include "tests/drains/DrainTestSupport.h"

namespace {

using drains::CDrain;
using drains::IsMissing;
using draintest::GroundView;
using draintest::MakeDrain;

using draintest::kPi;

double Flat(double, double)
{
    return 10.0;
}

struct Expected {
    double cx, cy;
    double lx, ly;  // kNoValue: missing
    double rx, ry;
    double angle;
};

struct StationCase {
    const char* name;
    std::vector<double> x, y;
    double width;
    int unit;
    std::vector<Expected> stations;  // empty: only the count is checked
    int count;
};

constexpr double M = drains::kNoValue;

class DrainStationsTable : public ::testing::TestWithParam<StationCase> {};

TEST_P(DrainStationsTable, BuildsTheStations)
{
    const StationCase& c = GetParam();
    auto d = MakeDrain(c.x, c.y);
    d->m_CorridorWidth = c.width;
    GroundView view(Flat, nullptr, c.unit);
    d->BuildStations(view);
    ASSERT_EQ(d->GetStationCount(), c.count);
    for (std::size_t i = 0; i < c.stations.size(); ++i) {
        const Expected& e = c.stations[i];
        SCOPED_TRACE("station " + std::to_string(i));
        EXPECT_NEAR(d->m_CentreX[i], e.cx, 1e-9);
        EXPECT_NEAR(d->m_CentreY[i], e.cy, 1e-9);
        auto point = [](double got, double want) {
            if (IsMissing(want)) {
                EXPECT_TRUE(IsMissing(got)) << got;
            } else {
                EXPECT_NEAR(got, want, 1e-9);
            }
        };
        point(d->m_LeftX[i], e.lx);
        point(d->m_LeftY[i], e.ly);
        point(d->m_RightX[i], e.rx);
        point(d->m_RightY[i], e.ry);
        EXPECT_NEAR(d->m_StationAngles[i], e.angle, 1e-9);
    }
}

const double kDiag = 40.0 / std::sqrt(2.0);

INSTANTIATE_TEST_SUITE_P(
    Alignments, DrainStationsTable,
    ::testing::Values(
        // Two nodes 25 apart: at the first node, at 10, at the second.
        StationCase{"two nodes metric",
                    {0, 0},
                    {0, 25},
                    40,
                    0,
                    {{0, 0, -40, 0, 40, 0, kPi},
                     {0, 10, -40, 10, 40, 10, kPi},
                     {0, 25, -40, 25, 40, 25, kPi}},
                    3},
        StationCase{"two nodes feet", {0, 0}, {0, 25}, 40, 1, {}, 2},
        // A straight run of 45: stations every 10 up to 30 (the last at
        // least one spacing before the end), then the end.
        StationCase{"straight",
                    {0, 45},
                    {0, 0},
                    5,
                    0,
                    {{0, 0, 0, 5, 0, -5, kPi},
                     {10, 0, 10, 5, 10, -5, kPi},
                     {20, 0, 20, 5, 20, -5, kPi},
                     {30, 0, 30, 5, 30, -5, kPi},
                     {45, 0, 45, 5, 45, -5, kPi}},
                    5},
        // A bend of less than 5 degrees: one station, edges square to the
        // incoming segment.
        StationCase{"slight bend",
                    {0, 0, 1.5},
                    {0, 20, 40},
                    40,
                    0,
                    {{0, 0, -40, 0, 40, 0, kPi}, {0, 20, -40, 20, 40, 20, kPi}},
                    4},
        // A right-angle turn to the right: three stations at the node, the
        // left (outside) edge square, on the bisector, square; the right
        // edge only on the inner bisector; the middle angle 3pi/2.
        StationCase{"right angle right",
                    {0, 0, 20},
                    {-20, 0, 0},
                    40,
                    0,
                    {{0, -20, -40, -20, 40, -20, kPi},
                     {0, 0, -40, 0, M, M, kPi},
                     {0, 0, -kDiag, kDiag, kDiag, -kDiag, 3 * kPi / 2},
                     {0, 0, 0, 40, M, M, kPi},
                     {20, 0, 20, 40, 20, -40, kPi}},
                    5},
        // The mirror image: a left turn, the middle angle pi/2.
        StationCase{"right angle left",
                    {0, 0, -20},
                    {-20, 0, 0},
                    40,
                    0,
                    {{0, -20, -40, -20, 40, -20, kPi},
                     {0, 0, M, M, 40, 0, kPi},
                     {0, 0, -kDiag, -kDiag, kDiag, kDiag, kPi / 2},
                     {0, 0, M, M, 0, 40, kPi},
                     {-20, 0, -20, -40, -20, 40, kPi}},
                    5},
        // Coincident nodes are one node; a drain of one distinct node has
        // no stations.
        StationCase{"coincident nodes",
                    {0, 0, 0.0004, 30},
                    {0, 0, 0, 0},
                    10,
                    0,
                    {{0, 0, 0, 10, 0, -10, kPi},
                     {10, 0, 10, 10, 10, -10, kPi},
                     {30, 0, 30, 10, 30, -10, kPi}},
                    3},
        StationCase{"one distinct node", {5, 5.0005}, {5, 5}, 10, 0, {}, 0},
        StationCase{"one node", {5}, {5}, 10, 0, {}, 0}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

TEST(DrainStations, DrainWithoutNodesKeepsItsStations)
{
    auto d = MakeDrain({}, {});
    d->m_CentreX = d->m_CentreY = d->m_LeftX = d->m_LeftY = d->m_RightX = d->m_RightY =
        d->m_StationAngles = {1.0};
    GroundView view(Flat);
    d->BuildStations(view);
    EXPECT_EQ(d->GetStationCount(), 1);
    // A locked drain keeps them too.
    auto locked = MakeDrain({0, 100}, {0, 0});
    locked->m_Locked = 1;
    locked->BuildStations(view);
    EXPECT_EQ(locked->GetStationCount(), 0);
    locked->m_CentreX = {3};
    locked->ClearStations();
    EXPECT_EQ(locked->m_CentreX.size(), 1u);
}

// Three stations at a bend share their centre; their lines meet there,
// which is no crossing.
TEST(DrainStations, StationsOfABendAreNotUntangled)
{
    auto d = MakeDrain({0, 0, 20}, {-20, 0, 0});
    GroundView view(Flat);
    d->BuildStations(view);
    EXPECT_NEAR(d->m_LeftX[1], -40, 1e-9);
    EXPECT_NEAR(d->m_LeftY[3], 40, 1e-9);
}

// Untangling on lines made by hand: stations 1 and 2 cross 11.8 out, and
// station 1 crosses station 3 too; the run between the sound stations 0
// and 4 keeps its first point and moves the others in equal steps towards
// station 4's point. Lines that meet within 10 of the station stay.
struct UntangleCase {
    const char* name;
    std::vector<double> ex, ey;
    int lookAhead;
    std::vector<double> wantX, wantY;
};

class DrainUntangleTable : public ::testing::TestWithParam<UntangleCase> {};

TEST_P(DrainUntangleTable, RePlacesCrossingEdgePoints)
{
    const UntangleCase& c = GetParam();
    const std::vector<double> cx = {0, 10, 20, 30, 40}, cy(5, 0.0);
    std::vector<double> ex = c.ex, ey = c.ey;
    CDrain::Untangle(cx, cy, ex, ey, c.lookAhead);
    for (std::size_t i = 0; i < ex.size(); ++i) {
        SCOPED_TRACE(i);
        if (IsMissing(c.wantX[i])) {
            EXPECT_TRUE(IsMissing(ex[i]));
            continue;
        }
        EXPECT_NEAR(ex[i], c.wantX[i], 1e-9);
        EXPECT_NEAR(ey[i], c.wantY[i], 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DrainUntangleTable,
    ::testing::Values(UntangleCase{"square lines stay",
                                   {0, 10, 20, 30, 40},
                                   {-40, -40, -40, -40, -40},
                                   50,
                                   {0, 10, 20, 30, 40},
                                   {-40, -40, -40, -40, -40}},
                      UntangleCase{"crossing run re-spaced",
                                   {0, 35, 5, 30, 40},
                                   {-40, -40, -40, -40, -40},
                                   50,
                                   {0, 35, 35 + 5.0 / 3, 35 + 10.0 / 3, 40},
                                   {-40, -40, -40, -40, -40}},
                      // Beyond the look-ahead station 3 is not compared with station 1, so
                      // it is the run's sound end.
                      UntangleCase{"look-ahead of one",
                                   {0, 35, 5, 30, 40},
                                   {-40, -40, -40, -40, -40},
                                   1,
                                   {0, 35, 32.5, 30, 40},
                                   {-40, -40, -40, -40, -40}},
                      // A missing point is passed over and keeps its place in the count.
                      UntangleCase{"missing point in the run",
                                   {0, 35, 5, M, 40},
                                   {-40, -40, -40, M, -40},
                                   50,
                                   {0, 35, 35 + 5.0 / 3, M, 40},
                                   {-40, -40, -40, M, -40}},
                      // Lines meeting within 10 of the station are no crossing.
                      UntangleCase{"near crossing",
                                   {0, 18, 12, 30, 40},
                                   {-40, -8, -8, -40, -40},
                                   50,
                                   {0, 18, 12, 30, 40},
                                   {-40, -8, -8, -40, -40}}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.name); });

// A tight U-turn (radius 15, a node every 15 degrees) between legs 300
// long, turning right, with a corridor of 60: the inside (right) section
// lines converge and cross more than 10 out, so the inside points between
// the sound stations of the two legs are moved; the outside (left) points
// stay at the corridor width.
TEST(DrainStations, TightTurnMovesOnlyCrossingPoints)
{
    GroundView view(Flat);
    std::vector<double> x = {0}, y = {-300};
    for (int k = 0; k <= 12; ++k) {
        const double a = kPi - k * kPi / 12;  // from the west round by the north
        x.push_back(15 + 15 * std::cos(a));
        y.push_back(15 * std::sin(a));
    }
    x.push_back(30);
    y.push_back(-300);
    auto d = MakeDrain(x, y);
    d->m_CorridorWidth = 60;
    d->BuildStations(view);
    const int n = d->GetStationCount();
    int moved = 0;
    for (int i = 0; i < n; ++i) {
        auto out = [&](const std::vector<double>& ex, const std::vector<double>& ey) {
            return PointDistance(d->m_CentreX[i], d->m_CentreY[i], ex[i], ey[i]);
        };
        if (!IsMissing(d->m_RightX[i]) && std::fabs(out(d->m_RightX, d->m_RightY) - 60) > 1e-6)
            ++moved;
        if (!IsMissing(d->m_LeftX[i])) {
            EXPECT_NEAR(out(d->m_LeftX, d->m_LeftY), 60, 1e-9);
        }
    }
    EXPECT_GT(moved, 5);
    // The far ends of the legs are sound and stay square.
    EXPECT_NEAR(d->m_RightX[0], 60, 1e-9);
    EXPECT_NEAR(d->m_RightX[n - 1], -30, 1e-9);
}

TEST(DrainStations, SectionLineAndPointAtChainage)
{
    auto d = MakeDrain({0, 0, 20}, {-20, 0, 0});
    GroundView view(Flat);
    d->BuildStations(view);
    double x1, y1, x2, y2, offset;
    ASSERT_TRUE(d->GetSectionLine(0, x1, y1, x2, y2, offset));
    EXPECT_NEAR(x1, -40, 1e-9);
    EXPECT_NEAR(x2, 40, 1e-9);
    EXPECT_NEAR(offset, -40, 1e-9);
    // On the inside of a right-hand turn there is no right point: the line
    // runs from the left point to the centre.
    ASSERT_TRUE(d->GetSectionLine(1, x1, y1, x2, y2, offset));
    EXPECT_NEAR(x1, -40, 1e-9);
    EXPECT_NEAR(x2, 0, 1e-9);
    EXPECT_NEAR(offset, -40, 1e-9);
    EXPECT_FALSE(d->GetSectionLine(99, x1, y1, x2, y2, offset));
    EXPECT_TRUE(IsMissing(x1));

    double x, y;
    d->GetPointAtChainage(0, x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, -20, 1e-9);
    d->GetPointAtChainage(30, x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    d->GetPointAtChainage(10, x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, -10, 1e-9);
    d->GetPointAtChainage(40, x, y);
    EXPECT_NEAR(x, 20, 1e-9);
    d->GetPointAtChainage(40.002, x, y);
    EXPECT_TRUE(IsMissing(x));
    EXPECT_TRUE(IsMissing(y));
}

TEST(DrainStations, EdgesCarryTheGroundAtTheirDistance)
{
    auto d = MakeDrain({0, 0}, {0, 25});
    GroundView view([](double, double y) { return 100 - 0.1 * y; });
    d->BuildStations(view);
    d->BuildNaturalProfile(view);
    std::vector<double> cx, cy, lx, ly, lh, rx, ry, rh;
    ASSERT_EQ(d->GetStationEdges(cx, cy, lx, ly, lh, rx, ry, rh), 3);
    EXPECT_NEAR(lh[1], 99.0, 1e-9);
    EXPECT_NEAR(rh[2], 97.5, 1e-9);
    EXPECT_NEAR(lx[2], -40, 1e-9);
}

}  // namespace
