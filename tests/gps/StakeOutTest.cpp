// Stake-out along a line against figures worked by hand, and to a point.
#include "gps/StakeOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/PointDatabase.h"
#include "tests/support/DocTestSupport.h"

using gps::StakeOutAlongLine;
using gps::StakeOutLine;

namespace {

// The line runs from Pt1 (x1, y1) to Pt2 (x2, y2), x being east and y north. The distance counts
// from Pt1 along the line; a positive offset lies to the right of that direction, a negative one
// to the left.
StakeOutLine Line(double x1, double y1, double x2, double y2, double distance, double offset)
{
    StakeOutLine l;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.distance = distance;
    l.offset = offset;
    return l;
}

}  // namespace

TEST(StakeOut, AlongALineAgainstHandWorkedFigures)
{
    struct Case {
        const char* name;
        StakeOutLine line;
        // The position stood at, east and north.
        double e, n;
        // Target and bearing are what to walk to; chainage and offset tell where the position
        // itself lies relative to the line. Bearings are in degrees clockwise from north and
        // brought into 0 to 360: in the east line case the target is 250 west and 30 north, which
        // gives -83.157 and so 276.843.
        double targetX, targetY, bearing, distance, chainage, offset;
    };
    // North line (0,0)-(0,100), target 50 along and 10 right: (10, 50);
    // atan(10/50) = 11.3099 degrees, sqrt(2600) = 50.9902.
    // A line bearing 45 degrees, (0,0)-(30,30), target 20 along, 5 left:
    // along (14.1421, 14.1421), left normal (-0.7071, 0.7071) x 5 gives
    // (10.6066, 17.6777). From (10, 0): bearing atan2(0.6066, 17.6777) =
    // 1.96531 degrees, distance 17.68807; the position's chainage is
    // 10 cos 45 = 7.0711 and its offset 10 sin 45 = 7.0711 to the right.
    const Case cases[] = {
        {"at Pt1", Line(0, 0, 0, 100, 50, 10), 0, 0, 10, 50, 11.3099325, 50.9901951, 0, 0},
        {"left of the line", Line(0, 0, 0, 100, 50, 10), -5, 20, 10, 50, 26.5650512, 33.5410197, 20,
         -5},
        {"before Pt1", Line(0, 0, 0, 100, 50, 10), 0, -30, 10, 50, 7.1250163, 80.6225775, -30, 0},
        {"past Pt2, east line", Line(100, 200, 300, 200, 0, -20), 350, 190, 100, 220, 276.8427734,
         251.7935662, 250, 10},
        {"diagonal", Line(0, 0, 30, 30, 20, -5), 10, 0, 10.6066017, 17.6776695, 1.9653092,
         17.6880741, 7.0710678, 7.0710678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gps::StakeOutLineResult r = StakeOutAlongLine(c.line, c.e, c.n);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_NEAR(r.targetX, c.targetX, 1e-6);
        EXPECT_NEAR(r.targetY, c.targetY, 1e-6);
        EXPECT_NEAR(r.bearing, c.bearing, 1e-6);
        EXPECT_NEAR(r.distance, c.distance, 1e-6);
        EXPECT_NEAR(r.chainage, c.chainage, 1e-6);
        EXPECT_NEAR(r.offset, c.offset, 1e-6);
        // The needle is the same bearing in radians. It is checked against the result's own
        // bearing, not the rounded figure in the table, so the tolerance can be much tighter.
        EXPECT_NEAR(r.needle, r.bearing * std::numbers::pi / 180.0, 1e-12);
    }
    // More than 10000 beyond an end: no offset.
    EXPECT_EQ(StakeOutAlongLine(Line(0, 0, 0, 100, 0, 0), 3, 10101).offset, 1e15);
    // The limit counts from the nearer end, not from Pt1: 10099 is 9999 past Pt2 and still has its
    // offset of 3, while 10101 is 10001 past it.
    EXPECT_EQ(StakeOutAlongLine(Line(0, 0, 0, 100, 0, 0), 3, 10099).offset, 3.0);
}

TEST(StakeOut, ALineWithoutADirectionIsRefused)
{
    // The second line has ends 0.0000001 apart, so the refusal has to work with a tolerance; a
    // plain test for equal points would let it through.
    for (const StakeOutLine& l : {Line(5, 5, 5, 5, 10, 0), Line(5, 5, 5.0000001, 5, 10, 0)}) {
        const gps::StakeOutLineResult r = StakeOutAlongLine(l, 0, 0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, gps::kStakeOutSamePoints);
    }
}

class StakeOutJob : public jobtest::DocTest {};

TEST_F(StakeOutJob, BetweenJobPointsAndToAPoint)
{
    std::unique_ptr<CBrantlowDoc> doc = Open(m_job);
    ASSERT_TRUE(doc);
    // Points 7 and 8 make the same north line as the first hand-worked case, so the bearing must
    // come out the same.
    ASSERT_GE(doc->AddPoint("", 7, 0, 0, 0, "", "", 0, 0, 0, 0, 0, 0, true), 0);
    ASSERT_GE(doc->AddPoint("", 8, 0, 100, 0, "", "", 0, 0, 0, 0, 0, 0, true), 0);
    const CPointDatabase& points = doc->m_points;
    gps::StakeOutLineResult r = gps::StakeOutBetweenPoints(points, 7, 8, 50, 10, 0, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.bearing, 11.3099325, 1e-6);
    // Pt1 = Pt2, and a point that is not in the job.
    r = gps::StakeOutBetweenPoints(points, 7, 7, 50, 10, 0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, gps::kStakeOutSamePoints);
    r = gps::StakeOutBetweenPoints(points, 7, 0, 50, 10, 0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Point 0 is not in the job.");

    // From the first pair to the second: 3 east and 4 south, hence distance 5. This bearing is in
    // radians, unlike the one in StakeOutLineResult.
    const gps::BearingDistance b = gps::BearingAndDistance(10, 10, 13, 6);
    EXPECT_NEAR(b.distance, 5.0, 1e-12);
    EXPECT_NEAR(b.bearing, std::atan2(3.0, -4.0), 1e-12);
    // Two equal points have no direction; the bearing is then exactly 0.
    EXPECT_EQ(gps::BearingAndDistance(1, 1, 1, 1).bearing, 0.0);
}

TEST_F(StakeOutJob, TheLineOpensOnTheJobsFirstPoints)
{
    std::unique_ptr<CBrantlowDoc> doc = Open(m_job);
    ASSERT_TRUE(doc);
    const CPointDatabase& points = doc->m_points;
    EXPECT_TRUE(gps::FirstPointNumbers(points, 2).empty());
    // Added out of order, the lowest deleted: the two lowest that are left.
    for (std::int32_t number : {40, 12, 3, 25})
        ASSERT_GE(doc->AddPoint("", number, number, 0, 0, "", "", 0, 0, 0, 0, 0, 0, true), 0);
    EXPECT_EQ(gps::FirstPointNumbers(points, 2), (std::vector<std::int32_t>{3, 12}));
    doc->m_points.DeletePoint(3, true);
    // Makes sure the deletion took effect, or the next check would say nothing about deleted
    // points.
    ASSERT_LT(points.FindPoint(3), 0);
    EXPECT_EQ(gps::FirstPointNumbers(points, 2), (std::vector<std::int32_t>{12, 25}));
    EXPECT_EQ(gps::FirstPointNumbers(points, 1), (std::vector<std::int32_t>{12}));
    // The count is an upper limit: asked for nine, the job gives the three it has, in ascending
    // order.
    EXPECT_EQ(gps::FirstPointNumbers(points, 9), (std::vector<std::int32_t>{12, 25, 40}));
}
