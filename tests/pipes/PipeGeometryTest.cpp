// The geometry of a pipe's alignment as tables of hand-computed cases: the
// chainage of a point and the point at an offset on straight, bent and
// zig-zag pipes, the corridor against its area in closed form, containment,
// nearness, the four crossing tests, trimming and the vertex edits.
#include <gtest/gtest.h>

#include <cmath>

#include "pipes/Pipe.h"
#include "tests/support/TestNames.h"
#include "tests/pipes/PipeTestSupport.h"

namespace pipe_geometry_test {

namespace {

using pipes::CPipe;
using pipes::kNoValue;

using pipetest::Line;

const CPipe kStraight = Line({0, 100}, {0, 0});
const CPipe kBent = Line({0, 100, 100}, {0, 0, 50});
// Legs 4 apart at their far ends: a point between them is within 5 of both.
const CPipe kZigZag = Line({0, 50, 0, 50}, {0, 0, 4, 8});
const double kZigLeg = std::sqrt(50.0 * 50 + 4 * 4);
const CPipe kOneVertex = Line({3}, {4});

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

struct ChainageCase {
    const char* description;
    const CPipe* pipe;
    double x, y;
    double chainage;
};

class ChainageOfPoint : public ::testing::TestWithParam<ChainageCase> {};

TEST_P(ChainageOfPoint, IsTheFootsChainageOnTheFirstSegmentWithin5)
{
    const ChainageCase& c = GetParam();
    EXPECT_NEAR(c.pipe->GetChainageOfPoint(c.x, c.y), c.chainage, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Pipe, ChainageOfPoint,
    ::testing::Values(ChainageCase{"straight, 4.9 beside", &kStraight, 30, 4.9, 30},
                      ChainageCase{"straight, 5.0 beside is too far", &kStraight, 30, 5.0,
                                   kNoValue},
                      ChainageCase{"straight, on the line 3 past the end", &kStraight, 103, 0, 103},
                      ChainageCase{"straight, 4.99 past the end", &kStraight, 104.99, 2, 104.99},
                      ChainageCase{"straight, 6 past the end is off", &kStraight, 106, 0, kNoValue},
                      ChainageCase{"straight, before the outlet", &kStraight, -1, 0, kNoValue},
                      ChainageCase{"bent, beside the first leg", &kBent, 98, 2, 98},
                      ChainageCase{"bent, beside the second leg", &kBent, 103, 20, 120},
                      ChainageCase{"bent, left of the second leg", &kBent, 97, 30, 130},
                      ChainageCase{"bent, in the prolonged end", &kBent, 100, 54, 154},
                      ChainageCase{"bent, past the prolonged end", &kBent, 100, 56, kNoValue},
                      // The first leg within 5 wins, though the point lies nearer the third.
                      ChainageCase{"zig-zag, near the first and third legs", &kZigZag, 25, 4.5, 25},
                      // 7.97 from the second leg, 3.99 from the third (200 / leg).
                      ChainageCase{"zig-zag, beside the third leg", &kZigZag, 25, 10,
                                   50 + kZigLeg + 1274 / kZigLeg},
                      ChainageCase{"one vertex", &kOneVertex, 3, 4, kNoValue}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

struct OffsetCase {
    const char* description;
    const CPipe* pipe;
    double chainage, offset;
    double x, y;
};

class OffsetPoint : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetPoint, LiesSquareToItsSegment)
{
    const OffsetCase& c = GetParam();
    double x = 0, y = 0;
    ASSERT_TRUE(c.pipe->GetOffsetPoint(c.chainage, c.offset, x, y));
    EXPECT_NEAR(x, c.x, 1e-9);
    EXPECT_NEAR(y, c.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Pipe, OffsetPoint,
    ::testing::Values(OffsetCase{"straight, left", &kStraight, 30, -2, 30, 2},
                      OffsetCase{"straight, right", &kStraight, 30, 2, 30, -2},
                      OffsetCase{"straight, past the end", &kStraight, 130, -1, 130, 1},
                      OffsetCase{"bent, second leg left", &kBent, 120, -3, 97, 20},
                      OffsetCase{"bent, the bend belongs to the first leg", &kBent, 100, 3, 100,
                                 -3},
                      // Half way along the second leg, heading (-50, 4): right is (4, 50) / leg.
                      OffsetCase{"zig-zag, second leg right", &kZigZag, 50 + kZigLeg / 2, 1,
                                 25 + 4 / kZigLeg, 2 + 50 / kZigLeg}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

TEST(PipeGeometry, PointWithinThePipeOnly)
{
    double x = 0, y = 0;
    EXPECT_TRUE(kBent.GetPointAtChainageWithin(150.0005, x, y));
    EXPECT_NEAR(y, 50.0005, 1e-9);
    EXPECT_FALSE(kBent.GetPointAtChainageWithin(150.002, x, y));
    EXPECT_EQ(x, kNoValue);
    EXPECT_FALSE(kBent.GetPointAtChainageWithin(-0.002, x, y));
    EXPECT_TRUE(kBent.GetPointAtChainageWithin(125, x, y));
    EXPECT_EQ(x, 100.0);
    EXPECT_EQ(y, 25.0);
    // A zero-length segment adds nothing.
    const CPipe repeated = Line({0, 0, 10, 10}, {0, 0, 0, 20});
    EXPECT_TRUE(repeated.GetPointAtChainageWithin(12, x, y));
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
}

double ShoelaceArea(const std::vector<double>& X, const std::vector<double>& Y)
{
    double sum = 0;
    for (std::size_t i = 0; i < X.size(); ++i) {
        const std::size_t k = (i + 1) % X.size();
        sum += X[i] * Y[k] - X[k] * Y[i];
    }
    return std::fabs(sum) / 2;
}

TEST(PipeGeometry, CorridorAreaInClosedForm)
{
    // A straight pipe of length L: a rectangle 2w wide from the outlet to w
    // past the end, area 2w (L + w), stored closed with five points.
    for (const double w : {0.5, 5.0, 15.0})
        for (const double angle : {0.0, 0.7, 2.5}) {
            const double L = 80;
            CPipe p = Line({10, 10 + L * std::cos(angle)}, {20, 20 + L * std::sin(angle)});
            std::vector<double> X, Y;
            ASSERT_TRUE(p.GetCorridor(X, Y, w));
            ASSERT_EQ(X.size(), 4u);
            EXPECT_NEAR(ShoelaceArea(X, Y), 2 * w * (L + w), 1e-9) << w << " " << angle;
            ASSERT_EQ(p.corridorX.size(), 5u);
            EXPECT_EQ(p.corridorX.front(), p.corridorX.back());
            EXPECT_EQ(p.corridorY.front(), p.corridorY.back());
        }
    // A right-angled bend without mitres: the first leg's part runs from the
    // outlet's offsets to the second leg's offsets at the bend, a
    // quadrilateral of area w L1; the last leg is a rectangle 2w (L2 + w).
    CPipe bent = kBent;
    std::vector<double> X, Y;
    ASSERT_TRUE(bent.GetCorridor(X, Y, 5));
    ExpectNear(X, {0, 95, 95, 105, 105, 0});
    ExpectNear(Y, {5, 0, 55, 55, 0, -5});
    EXPECT_NEAR(ShoelaceArea(X, Y), 5 * 100 + 2 * 5 * (50 + 5), 1e-9);
    EXPECT_NEAR(bent.corridorMinX, 0.0, 1e-12);
    EXPECT_NEAR(bent.corridorMaxX, 105.0, 1e-12);
    EXPECT_NEAR(bent.corridorMaxY, 55.0, 1e-12);
    EXPECT_NEAR(bent.corridorMinY, -5.0, 1e-12);
    // Appended to what the outputs hold.
    X.assign(1, 7);
    Y.assign(1, 7);
    bent.GetCorridor(X, Y, 5);
    EXPECT_EQ(X.size(), 7u);
}

TEST(PipeGeometry, ContainmentAndNearness)
{
    CPipe p = kBent;
    EXPECT_FALSE(p.ContainsPoint(50, 0));  // no corridor yet
    std::vector<double> X, Y;
    p.GetCorridor(X, Y, 5);
    EXPECT_TRUE(p.ContainsPoint(50, 0));
    EXPECT_TRUE(p.ContainsPoint(47.5, 2.5));  // on the edge from (0, 5) to (95, 0)
    EXPECT_TRUE(p.ContainsPoint(105, 30));    // on the outer edge
    EXPECT_TRUE(p.ContainsPoint(100, 54.9));  // in the prolonged end
    EXPECT_FALSE(p.ContainsPoint(50, 4));
    EXPECT_FALSE(p.ContainsPoint(100, 55.1));
    // The catch corridor: the catch width, or 5 when it is out of range.
    p.catchWidth = 20;
    p.GetCatchCorridor(X, Y);
    EXPECT_TRUE(p.ContainsPoint(119, 30));
    for (const double width : {0.0, -3.0, 10000.0}) {
        p.catchWidth = width;
        p.GetCatchCorridor(X, Y);
        EXPECT_TRUE(p.ContainsPoint(104.9, 30)) << width;
        EXPECT_FALSE(p.ContainsPoint(105.1, 30)) << width;
    }
    // Too few vertices leave no corridor at all.
    CPipe one = Line({3}, {3});
    one.corridorX = {0, 9, 9, 0};
    one.corridorY = {0, 0, 9, 9};
    EXPECT_FALSE(one.GetCorridor(X, Y, 5));
    EXPECT_FALSE(one.ContainsPoint(3, 3));

    EXPECT_TRUE(kBent.IsNearPoint(50, 0.99));
    EXPECT_FALSE(kBent.IsNearPoint(50, 1.0));
    EXPECT_TRUE(kBent.IsNearPoint(100.5, 25));
    EXPECT_FALSE(kBent.IsNearPoint(100, 50.5));  // past the end
}

struct CrossingCase {
    const char* description;
    int test;  // 0 segment, 1 prolonged, 2 extended end, 3 perpendicular at end
    double parameter;
    double x1, y1, x2, y2;
    bool result;
    double x, y;  // 7, 7: untouched
};

class Crossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(Crossing, FindsTheFirstCrossingFromTheOutlet)
{
    const CrossingCase& c = GetParam();
    double x = 7, y = 7;
    bool r = false;
    switch (c.test) {
    case 0:
        r = kBent.IntersectSegment(c.x1, c.y1, c.x2, c.y2, x, y);
        break;
    case 1:
        r = kBent.IntersectProlongedSegment(c.x1, c.y1, c.x2, c.y2, x, y);
        break;
    case 2:
        r = kBent.IntersectExtendedEnd(c.parameter, c.x1, c.y1, c.x2, c.y2, x, y);
        break;
    default:
        r = kBent.IntersectPerpendicularAtEnd(c.parameter, c.x1, c.y1, c.x2, c.y2, x, y);
    }
    EXPECT_EQ(r, c.result);
    // The crossing test nudges a vertical segment by 1e-7.
    EXPECT_NEAR(x, c.x, 1e-6);
    EXPECT_NEAR(y, c.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Pipe, Crossing,
    ::testing::Values(
        CrossingCase{"segment across the first leg", 0, 0, 50, -10, 50, 10, true, 50, 0},
        CrossingCase{"segment across both legs: the first", 0, 0, 90, -10, 110, 30, true, 95, 0},
        CrossingCase{"segment short of the pipe", 0, 0, 50, 10, 50, 60, false, 7, 7},
        CrossingCase{"prolonged through the first point", 1, 0, 50, 10, 50, 60, true, 50, 0},
        CrossingCase{"prolonged 50 is not enough", 1, 0, 50, 60, 50, 110, false, 7, 7},
        CrossingCase{"prolonged from coincident points", 1, 0, 50, 10, 50, 10, false, 7, 7},
        CrossingCase{"end extended by the reach", 2, 20, 95, 65, 105, 65, true, 100, 65},
        CrossingCase{"end extended too little", 2, 10, 95, 65, 105, 65, false, 7, 7},
        CrossingCase{"square to the line at the end", 3, 10, 90, 60, 110, 60, true, 100, 60},
        CrossingCase{"the body before the end", 3, 10, 50, -5, 50, 5, false, 50, 0},
        CrossingCase{"the last leg's body", 3, 10, 95, 25, 105, 25, false, 100, 25},
        CrossingCase{"nothing crossed", 3, 10, 150, 10, 160, 10, false, 7, 7}),
    [](const auto& info) { return testnames::CaseName(info.index, info.param.description); });

TEST(PipeGeometry, TrimAndVertexEdits)
{
    CPipe p = Line({0, 50, 100}, {0, 0, 0});
    p.nodeFlags = {0, 1, 0};
    EXPECT_TRUE(p.TrimAt(70, 0));
    EXPECT_EQ(p.alignmentX, (std::vector<double>{0, 50, 70}));
    EXPECT_EQ(p.nodeFlags.size(), 3u);
    EXPECT_FALSE(p.TrimAt(200, 0));  // beyond every segment
    EXPECT_TRUE(p.TrimAt(20, 0));
    EXPECT_EQ(p.alignmentX, (std::vector<double>{0, 20}));
    EXPECT_EQ(p.nodeFlags.size(), 2u);

    // Doubling back: a point on the second leg nearer the outlet than the
    // first leg is long cuts the second leg, where it lies.
    CPipe back = Line({0, 100, 0}, {0, 0, 1});
    EXPECT_TRUE(back.TrimAt(50, 0.5));
    EXPECT_EQ(back.alignmentX, (std::vector<double>{0, 100, 50}));
    EXPECT_EQ(back.alignmentY, (std::vector<double>{0, 0, 0.5}));

    CPipe none;
    EXPECT_FALSE(none.MoveFirstVertex(1, 1));
    EXPECT_FALSE(none.MoveLastVertex(1, 1));
    double x0, y0, x1, y1;
    EXPECT_FALSE(none.GetFirstLeg(x0, y0, x1, y1));
    EXPECT_TRUE(none.AppendVertex(1, 2));
    EXPECT_FALSE(none.GetLastLeg(x0, y0, x1, y1));
    EXPECT_TRUE(none.AppendVertex(3, 4));
    EXPECT_TRUE(none.AppendVertex(5, 6));
    EXPECT_EQ(none.nodeFlags.size(), 3u);
    EXPECT_TRUE(none.MoveFirstVertex(0, 0));
    EXPECT_TRUE(none.MoveLastVertex(9, 9));
    ASSERT_TRUE(none.GetFirstLeg(x0, y0, x1, y1));
    EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{0, 0, 3, 4}));
    ASSERT_TRUE(none.GetLastLeg(x0, y0, x1, y1));
    EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{3, 4, 9, 9}));
}

}  // namespace

}  // namespace pipe_geometry_test
