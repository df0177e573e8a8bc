// Trimming and extending the selected laterals against a drawn line, and
// lateral copies along straight and bent parents, against closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/pipes/PipeNetworkTestSupport.h"

using pipes::CPipe;
using pipes::CPipes;
using pipes::LateralCopyAnswer;
using pipes::LateralCopySettings;
using pipes::TrimMode;
using pipetest::ExpectNear;
using pipetest::PipeNetworkTest;
using V = std::vector<double>;

namespace {

// The distance of a point from the line through a and b.
double FromLine(double ax, double ay, double bx, double by, double x, double y)
{
    return std::fabs((bx - ax) * (ay - y) - (ax - x) * (by - ay)) / std::hypot(bx - ax, by - ay);
}

class PipeTrimTest : public PipeNetworkTest {
protected:
    // The choice the Trim Extend dialog makes; false: closed without OK.
    void Choose(TrimMode mode, bool ok = true)
    {
        pipes::PipeDialogs d;
        d.trimExtend = [mode, ok](TrimMode& m) {
            m = mode;
            return ok;
        };
        pipes::SetPipeDialogs(d);
    }
    CPipe& Lateral(double x, double top, bool selected = true)
    {
        CPipe& p = Put("lat" + std::to_string(Network().GetPipeCount()), CPipe::kLateral, {x, x},
                       {0, top});
        p.selected = selected;
        return p;
    }
};

TEST_F(PipeTrimTest, TrimCutsAtTheFirstCrossingOfTheFirstDrawnSegmentThatCrosses)
{
    CPipe& a = Lateral(0, 100);
    CPipe& b = Lateral(40, 100);
    CPipe& unselected = Lateral(20, 100, false);
    CPipe& sub = Put("sub", CPipe::kSubmain, {-10, 60}, {50, 50});
    sub.selected = true;
    Choose(TrimMode::Trim);
    // The line y = 60 + x / 2 crosses a at 60 and b at 80; its second segment
    // would cross a again at 90. (The crossings are those of the geometry
    // core, which nudges a vertical segment by 1e-7.)
    const std::size_t told = m_prompt->History().size();
    Network().TrimExtend({-50, 50, 0}, {35, 85, 90});
    ExpectNear(a.alignmentY, {0, 60}, 1e-6);
    ExpectNear(b.alignmentX, {40, 40}, 1e-6);
    EXPECT_NEAR(b.alignmentY[1], 80, 1e-6);
    EXPECT_EQ(unselected.alignmentY[1], 100);
    // Only laterals change.
    EXPECT_EQ(sub.alignmentX, (V{-10, 60}));
    EXPECT_FALSE(a.sampleX.empty());
    EXPECT_EQ(m_prompt->History().size(), told);
}

TEST_F(PipeTrimTest, ExtendReachesTheLineWithinTheReachOfTheJobsUnit)
{
    CPipe& near = Lateral(0, 100);
    CPipe& far = Lateral(100, 100);
    Choose(TrimMode::Extend);
    // y = 320 at x = 0 and y = 1720 at x = 100: the second is beyond 1500.
    Network().TrimExtend({-10, 110}, {180, 1860});
    EXPECT_NEAR(near.alignmentY[1], 320, 1e-6);
    EXPECT_EQ(far.alignmentY[1], 100);
    // In feet the reach is 4500.
    m_doc->m_nLengthUnit2 = 1;
    Network().TrimExtend({-10, 110}, {180, 1860});
    EXPECT_NEAR(far.alignmentY[1], 1720, 1e-6);
}

TEST_F(PipeTrimTest, TrimAndExtendTrimsWhatItCrossesAndExtendsTheRest)
{
    CPipe& crossed = Lateral(0, 100);
    CPipe& shortOne = Lateral(30, 20);
    Choose(TrimMode::TrimAndExtend);
    Network().TrimExtend({-10, 40}, {50, 50});
    EXPECT_NEAR(crossed.alignmentY[1], 50, 1e-6);
    EXPECT_NEAR(shortOne.alignmentY[1], 50, 1e-6);
}

TEST_F(PipeTrimTest, ExtendPerpendicularEndsEveryLateralSquareOnTheLine)
{
    CPipe& a = Lateral(0, 80);
    CPipe& b = Lateral(20, 100);
    CPipe& c = Lateral(40, 90);
    Choose(TrimMode::ExtendPerpendicular);
    // A drawn line rising 1 in 4 above the ends.
    const V x{-100, 150}, y{180, 242.5};
    Network().TrimExtend(x, y);
    for (CPipe* p : {&a, &b, &c}) {
        ASSERT_EQ(p->alignmentX.size(), 3u);
        // The last vertex lies on the drawn line, and the last leg is square to it.
        const double ex = p->alignmentX[2], ey = p->alignmentY[2];
        EXPECT_NEAR(FromLine(x[0], y[0], x[1], y[1], ex, ey), 0, 1e-6);
        const double lx = ex - p->alignmentX[1], ly = ey - p->alignmentY[1];
        EXPECT_NEAR(lx * (x[1] - x[0]) + ly * (y[1] - y[0]), 0, 1e-6);
    }
    // The previous ends lie on one line through the mean of the old ends (20, 90).
    const double k1 = (b.alignmentY[1] - a.alignmentY[1]) / (b.alignmentX[1] - a.alignmentX[1]);
    const double k2 = (c.alignmentY[1] - a.alignmentY[1]) / (c.alignmentX[1] - a.alignmentX[1]);
    EXPECT_NEAR(k1, k2, 1e-6);
    EXPECT_NEAR(a.alignmentY[1] + k1 * (20 - a.alignmentX[1]), 90, 1e-6);
}

TEST_F(PipeTrimTest, NothingSelectedIsToldAndClosingTheChoiceChangesNothing)
{
    CPipe& a = Lateral(0, 100, false);
    Choose(TrimMode::Trim);
    Network().TrimExtend({-10, 10}, {50, 50});
    EXPECT_EQ(m_prompt->LastText(),
              "Only selected pipes are trimmed - extended. No pipes are selected!");
    // Escape (or Cancel) in the choice trims nothing.
    a.selected = true;
    Choose(TrimMode::Trim, false);
    Network().TrimExtend({-10, 10}, {50, 50});
    EXPECT_EQ(a.alignmentY, (V{0, 100}));
    // A selected main alone: nothing said, nothing changed.
    a.selected = false;
    CPipe& main = Put("main", CPipe::kMain, {0, 0}, {0, 100});
    main.selected = true;
    const std::size_t told = m_prompt->History().size();
    Choose(TrimMode::Trim);
    Network().TrimExtend({-10, 10}, {50, 50});
    EXPECT_EQ(m_prompt->History().size(), told);
    EXPECT_EQ(main.alignmentY, (V{0, 100}));
}

// ---- lateral copy -------------------------------------------------------------------------

class LateralCopyTest : public PipeNetworkTest {
protected:
    LateralCopySettings Settings(double spacing, int count, int mode, int direction = 0)
    {
        LateralCopySettings s;
        s.spacing = spacing;
        s.count = count;
        s.mode = mode;
        s.direction = direction;
        return s;
    }
};

TEST_F(LateralCopyTest, DisplacedCopiesStepAlongAStraightParent)
{
    Put("sub", CPipe::kSubmain, {0, 400}, {0, 0});
    Put("main", CPipe::kMain, {100, 100}, {-50, 50});
    Put("lat", CPipe::kLateral, {100, 100}, {0, 80});
    EXPECT_EQ(Network().MakeLateralCopies(2, Settings(20, 3, CPipes::kCopyDisplacement)), 3);
    ASSERT_EQ(Network().GetPipeCount(), 6);
    for (int k = 0; k < 3; ++k) {
        const CPipe& copy = Network().GetPipe(3 + k);
        EXPECT_EQ(copy.kind, CPipe::kLateral);
        // The submain is the parent, though the main also passes the outlet.
        ExpectNear(copy.alignmentX, {120.0 + 20 * k, 120.0 + 20 * k});
        ExpectNear(copy.alignmentY, {0, 80});
    }
    // Downstream steps the other way.
    EXPECT_EQ(Network().MakeLateralCopies(2, Settings(30, 1, CPipes::kCopyDisplacement, 1)), 1);
    ExpectNear(Network().pipes.back()->alignmentX, {70, 70});
}

TEST_F(LateralCopyTest, ParallelCopiesLieSpacingApartOnStraightAndBentParents)
{
    // A straight parent, then one that bends up 1 in 2 past x = 200; the
    // lateral turns 45 degrees right at (100, 50).
    Put("sub", CPipe::kSubmain, {0, 200, 400}, {0, 0, 100});
    Put("lat", CPipe::kLateral, {100, 100, 150}, {0, 50, 100});
    const int count = 7;
    EXPECT_EQ(Network().MakeLateralCopies(1, Settings(20, count, CPipes::kCopyParallel)), count);
    const double r = std::sqrt(0.5);
    for (int k = 0; k < count; ++k) {
        const CPipe& copy = Network().GetPipe(2 + k);
        const double d = 20.0 * (k + 1);
        ASSERT_EQ(copy.alignmentX.size(), 3u) << k;
        // Its outlet on the parent, on the line x = 100 + d.
        const double ox = 100 + d, oy = ox > 200 ? (ox - 200) / 2 : 0;
        EXPECT_NEAR(copy.alignmentX[0], ox, 1e-9) << k;
        EXPECT_NEAR(copy.alignmentY[0], oy, 1e-9) << k;
        // The bend on the bisector: where the two legs' parallels at d meet.
        const double bx = 100 + d, by = 50 + d * (1 - std::sqrt(2.0));
        EXPECT_NEAR(copy.alignmentX[1], bx, 1e-9) << k;
        EXPECT_NEAR(copy.alignmentY[1], by, 1e-9) << k;
        EXPECT_NEAR(copy.alignmentX[2], 150 + d * r, 1e-9) << k;
        EXPECT_NEAR(copy.alignmentY[2], 100 - d * r, 1e-9) << k;
        // So each leg lies d from the lateral's leg.
        EXPECT_NEAR(FromLine(100, 0, 100, 50, copy.alignmentX[1], copy.alignmentY[1]), d, 1e-9);
        EXPECT_NEAR(FromLine(100, 50, 150, 100, copy.alignmentX[2], copy.alignmentY[2]), d, 1e-9);
        EXPECT_NEAR(FromLine(100, 50, 150, 100, copy.alignmentX[1], copy.alignmentY[1]), d, 1e-9);
    }
}

TEST_F(LateralCopyTest, ARightAngleOnTheOffsetSideMovesByTheDistanceItself)
{
    // Turning left (counter-clockwise 3 pi / 2 on the offset side).
    CPipe lateral = pipetest::Line({0, 0, -50}, {0, 50, 50});
    V x, y;
    CPipes::OffsetPolyline(x, y, lateral, 10, 10, 0, 0, 0);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(std::hypot(x[1] - 0, y[1] - 50), 10, 1e-9);
}

TEST_F(LateralCopyTest, GuideLinesBendTheCopiesWhereTheLateralMeetsThem)
{
    Put("sub", CPipe::kSubmain, {0, 400}, {0, 0});
    // The lateral bends at (100, 50), where a guide line crosses it.
    Put("lat", CPipe::kLateral, {100, 100, 130}, {0, 50, 100});
    Network().guideX = {60, 200, pipes::kNoValue};
    Network().guideY = {50, 50, pipes::kNoValue};
    EXPECT_EQ(Network().MakeLateralCopies(1, Settings(20, 2, CPipes::kCopyGuideLines)), 2);
    for (int k = 0; k < 2; ++k) {
        const CPipe& copy = Network().GetPipe(2 + k);
        // Its bend moved onto the guide line.
        EXPECT_NEAR(copy.alignmentY[1], 50, 1e-9) << k;
    }
    // A guide line nearest the lateral's last vertex: no vertex beyond it to
    // look along, the copy still made.
    Network().guideX = {60, 200, pipes::kNoValue};
    Network().guideY = {99, 99, pipes::kNoValue};
    EXPECT_EQ(Network().MakeLateralCopies(1, Settings(20, 1, CPipes::kCopyGuideLines)), 1);
}

TEST_F(LateralCopyTest, TheCommandAsksDrawsGuidesAndCopies)
{
    Put("sub", CPipe::kSubmain, {0, 400}, {0, 0});
    CPipe& lat = Put("lat", CPipe::kLateral, {100, 100}, {0, 80});
    // Nothing selected.
    Network().CopyLateral({}, {});
    EXPECT_EQ(m_prompt->LastText(),
              "Make sure you have a lateral pipe selected. \r\nPlease run again after selecting a "
              "lateral.");
    lat.selected = true;
    std::vector<LateralCopySettings> shown;
    std::vector<LateralCopyAnswer> answers{LateralCopyAnswer::DrawGuides, LateralCopyAnswer::Ok};
    pipes::PipeDialogs d;
    d.lateralCopy = [&](LateralCopySettings& s) {
        shown.push_back(s);
        s.spacing = 25;
        s.count = 2;
        s.mode = CPipes::kCopyParallel;
        const LateralCopyAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    pipes::SetPipeDialogs(d);
    Network().CopyLateral({}, {});
    EXPECT_TRUE(m_view.guides);
    EXPECT_EQ(m_view.status, "Left click on pipe at start of knuckle");
    EXPECT_EQ(Network().GetPipeCount(), 2);
    // Back with a guide line: the settings kept, the line among the guides.
    Network().CopyLateral({50, 150}, {40, 40});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].spacing, 25);
    EXPECT_EQ(shown[1].guideX, (V{50, 150, pipes::kNoValue}));
    EXPECT_EQ(Network().GetPipeCount(), 4);
    EXPECT_FALSE(m_view.guides);
    ExpectNear(Network().GetPipe(3).alignmentX, {150, 150});

    // Without a parent.
    lat.alignmentX = {100, 100};
    lat.alignmentY = {30, 80};
    answers = {LateralCopyAnswer::Ok};
    Network().CopyLateral({}, {});
    EXPECT_EQ(m_prompt->LastText(), "cant find submain or main parent");
}

}  // namespace
