// The tributaries of the drainage lines and the outlets made along the
// selected ones: each selected tributary asks its own width in list order, a
// cancelled question skips it, unselected ones ask nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "hydrology/AlignmentPlanObjects.h"
#include "hydrology/DrainageLines.h"
#include "hydrology/Tributaries.h"
#include "planview/ScreenConversions.h"
#include "tests/support/TestNames.h"
#include "tests/support/HydrologyJobTest.h"

using hydrology::CTributary;
using hydrology::CTributaryList;
using hydrology::TributaryPt;
using planview::BuildViewTransform;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldWindow;

namespace {

// The points keep the order given, which the outlet test below reads as downstream first.
// Selection is set here directly, so tests can start from a chosen state without simulating a
// click.
std::unique_ptr<CTributary> Line(std::vector<TributaryPt> points, bool selected)
{
    auto t = std::make_unique<CTributary>();
    for (const TributaryPt& p : points) t->AddPoint(p);
    if (selected) t->Select();
    return t;
}

TEST(TributaryTest, PointsAreFoundWithinAMillimetreAndRemovedByIndex)
{
    // Points 0 and 2 share a position, so the first lookup also shows that the lowest index wins.
    // It is off by 0.0009 on both axes, about 0.00127 in a straight line, so the millimetre
    // applies to x and y separately and not to the distance.
    CTributary t;
    t.AddPoint({10, 20, 5});
    t.AddPoint({11, 21, 4});
    t.AddPoint({10, 20, 3});
    EXPECT_EQ(t.FindPoint(10.0009, 19.9991), 0);
    EXPECT_EQ(t.FindPoint(11, 21.002), -1);
    EXPECT_EQ(t.FindPoint(11.0005, 21), 1);
    // Removing index 0 shifts the rest down: the duplicate at (10, 20) moves from index 2 to 1,
    // which the lookup and its flow of 3 confirm below. The indexes 7 and -1 are out of range and
    // must leave the two remaining points alone.
    t.RemovePoint(0);
    t.RemovePoint(7);
    t.RemovePoint(-1);
    ASSERT_EQ(t.GetPointCount(), 2);
    EXPECT_EQ(t.FindPoint(10, 20), 1);
    EXPECT_DOUBLE_EQ(t.GetPoint(1).flow, 3);
}

// A click hits a tributary within half its 5-DIP stroke, beside a segment
// (the stroke has flat ends), at the view's DPI: 3.6 DIPs a world unit here.
struct HitCase {
    const char* name;
    double dpiScale;
    double worldX, worldY;  // where the click lands
    bool hit;
};

class TributaryHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(TributaryHitTest, AClickHitsWithinHalfTheStrokeBesideTheLine)
{
    const HitCase& c = GetParam();
    ViewConversion view;
    view.transform = BuildViewTransform(WorldWindow{-12.5, 237.5, -12.5, 237.5}, 1000, 1000);
    view.dpiScale = c.dpiScale;
    // An L: east along y = 100 from x = 50 to 150, then north to y = 150.
    auto t = Line({{50, 100, 9}, {150, 100, 5}, {150, 150, 1}}, false);
    // The click takes the same route as the drawing, world to DIPs to pixels, and is then rounded
    // because HitTest takes whole pixels. Rounding moves it by at most half a pixel on each axis,
    // which the offsets in the cases allow for.
    const auto dip = view.transform.TransformPointD(c.worldX, c.worldY);
    const auto px = view.DipsToPixels(static_cast<float>(dip.x), static_cast<float>(dip.y));
    EXPECT_EQ(
        t->HitTest(view, static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y))),
        c.hit);
    // HitTest selects the tributary as well as reporting the hit. The line starts unselected, so
    // its state afterwards must equal the result, and a miss must leave it unselected.
    EXPECT_EQ(t->IsSelected(), c.hit);
}

// Half the stroke is 2.5 DIPs. An offset of 0.55 units is 1.98 DIPs and hits, 0.85 is 3.06 and
// misses, and both keep their side after half a pixel of rounding. At twice the DPI the limit is 5
// pixels against 3.96 and 6.12, so the results are the same. The two end cases lie 1.8 DIPs beyond
// the line, near enough to hit if the ends were round.
INSTANTIATE_TEST_SUITE_P(
    Cases, TributaryHitTest,
    ::testing::Values(HitCase{"OnTheFirstSegment", 1, 100, 100, true},
                      HitCase{"TwoDipsAside", 1, 100, 100.55, true},
                      HitCase{"ThreeDipsAside", 1, 100, 100.85, false},
                      HitCase{"OnTheSecondSegment", 1, 150, 130, true},
                      HitCase{"PastTheDownstreamEnd", 1, 49.5, 100, false},
                      HitCase{"PastTheUpstreamEnd", 1, 150, 150.5, false},
                      HitCase{"TwoDipsAsideAtTwiceTheDpi", 2, 100, 100.55, true},
                      HitCase{"ThreeDipsAsideAtTwiceTheDpi", 2, 100, 100.85, false}),
    [](const ::testing::TestParamInfo<HitCase>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });

TEST(TributaryTest, TheListOffersTheClickToEveryTributaryAndALoneSiteHasNothingToHit)
{
    ViewConversion view;
    view.transform = BuildViewTransform(WorldWindow{-12.5, 237.5, -12.5, 237.5}, 1000, 1000);
    CTributaryList list;
    list.Add(Line({{0, 0, 1}, {100, 0, 1}}, false));
    list.Add(Line({{50, -50, 1}, {50, 50, 1}}, false));  // crosses the first at (50, 0)
    list.Add(Line({{50, 0, 1}}, false));                 // one point: never a line
    list.Add(Line({{0, 200, 1}, {100, 200, 1}}, false));
    // The click lands on the crossing and exactly on the lone site too, so only the lack of a
    // segment keeps the third tributary unselected. The fourth is 200 units away. Both crossing
    // lines must be selected, which would fail if the list stopped at its first hit.
    const ScreenPoint at = view.WorldToScreen(50, 0);
    EXPECT_TRUE(list.HitTest(view, at.x, at.y));
    EXPECT_TRUE(list.GetAt(0)->IsSelected());
    EXPECT_TRUE(list.GetAt(1)->IsSelected());
    EXPECT_FALSE(list.GetAt(2)->IsSelected());
    EXPECT_FALSE(list.GetAt(3)->IsSelected());
    hydrology::CDrainageLines lines;
    lines.tributaries.Add(Line({{0, 0, 1}, {100, 0, 1}}, false));
    // This point is 100 units from the only line, and the miss is tried first so that the later
    // hit accounts for the selection that is then cleared.
    const ScreenPoint far = view.WorldToScreen(50, 100);
    EXPECT_FALSE(lines.OnLButtonDown(view, far.x, far.y));
    EXPECT_TRUE(lines.OnLButtonDown(view, at.x, at.y));
    lines.ClearTributarySelections();
    EXPECT_FALSE(lines.tributaries.GetAt(0)->IsSelected());
}

TEST(TributaryTest, TheListHandsBackWhatItRemovesAndClearsEverySelection)
{
    hydrology::CDrainageLines lines;
    CTributaryList& list = lines.tributaries;
    list.Add(Line({{0, 0, 9}, {1, 1, 8}}, true));
    list.Add(Line({{5, 5, 2}, {6, 6, 1}}, true));
    // A null tributary is not stored, so the count stays at 2 and index 2 is out of range. GetAt
    // answers null for such an index, below zero as well as past the end.
    list.Add(nullptr);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    lines.ClearTributarySelections();
    EXPECT_FALSE(list.GetAt(0)->IsSelected());
    EXPECT_FALSE(list.GetAt(1)->IsSelected());
    // Ownership passes to the caller, so the removed tributary can still be read after it has left
    // the list. The second one, starting at x = 5, moves down to index 0, while removing index 3
    // returns null and changes nothing.
    std::unique_ptr<CTributary> out = list.RemoveAt(0);
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->GetPoint(0).flow, 9);
    EXPECT_EQ(list.RemoveAt(3), nullptr);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_DOUBLE_EQ(list.GetAt(0)->GetPoint(0).x, 5);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.ClearSelections(), 0);
}

// Three tributaries; which are selected, the answers given in turn
// ("<cancel>" closes the question) and the outlets' widths that result.
struct OutletCase {
    const char* name;
    // One flag for each of the three tributaries built in the test, which indexes this without a
    // bounds check, so a case needs three entries.
    std::vector<bool> selected;
    int lengthUnit;
    std::vector<std::string> answers;
    std::vector<std::string> questions;
    // One width for each outlet made, in list order; its size is also the count the call must
    // return.
    std::vector<double> widths;
};

// GoogleTest finds this overload through the namespace of OutletCase, so it has to stay beside the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const OutletCase& c, std::ostream* os)
{
    *os << c.name;
}

// The width questions answered in turn from m_answers.
class TributaryAskTest : public hydrotest::HydrologyJobTest {
protected:
    void SetUp() override
    {
        HydrologyJobTest::SetUp();
        // The question is recorded before it is answered, so cancelled and repeated ones count
        // too. When the answers run out an empty one is given, which accepts the default; an
        // unexpected extra question then ends normally and shows up as a difference in
        // m_questions.
        hydrology::SetAnswerAsker([this](const std::string& question, std::string& answer) {
            m_questions.push_back(question);
            std::string a = m_answers.empty() ? "" : m_answers.front();
            if (!m_answers.empty()) m_answers.pop_front();
            if (a == "<cancel>") return false;
            answer = a;
            return true;
        });
    }
    void TearDown() override
    {
        // The installed function holds a pointer to this fixture, so it is replaced before the
        // fixture is destroyed.
        hydrology::SetAnswerAsker({});
        HydrologyJobTest::TearDown();
    }
    std::deque<std::string> m_answers;
    std::vector<std::string> m_questions;
};

// The parameter is added in a derived class so that the plain fixture stays usable by the TEST_F
// for drains at the end.
class TributaryOutletTest : public TributaryAskTest,
                            public ::testing::WithParamInterface<OutletCase> {};

TEST_P(TributaryOutletTest, EachSelectedTributaryAsksItsWidthAndBecomesAnOutlet)
{
    const OutletCase& c = GetParam();
    m_doc->m_nLengthUnit2 = c.lengthUnit;
    CTributaryList list;
    const std::vector<std::vector<TributaryPt>> lines = {
        {{10, 10, 90}, {20, 15, 60}, {30, 30, 20}},
        {{50, 10, 40}, {55, 40, 10}},
        {{80, 80, 5}},  // a single point makes no outlet and asks nothing
    };
    for (size_t i = 0; i < lines.size(); ++i) list.Add(Line(lines[i], c.selected[i]));
    m_answers.assign(c.answers.begin(), c.answers.end());

    EXPECT_EQ(list.CreateAllwayOutlets(*m_doc), static_cast<int>(c.widths.size()));
    EXPECT_EQ(m_questions, c.questions);
    ASSERT_EQ(Outlets().GetCount(), static_cast<int>(c.widths.size()));
    // The first is named "allwayoutlet", the list names the later ones itself.
    for (int i = 0; i < Outlets().GetCount(); ++i) {
        const CAllwayOutlet& o = Outlets().GetOutlet(i);
        if (i == 0) EXPECT_EQ(o.name, "allwayoutlet");
        if (i > 0) EXPECT_NE(o.name, Outlets().GetOutlet(0).name);
        EXPECT_DOUBLE_EQ(o.defaultWidth, c.widths[static_cast<size_t>(i)]);
    }
    // The outlet follows its tributary's points, downstream first.
    if (c.selected[0] && !c.widths.empty() && c.answers.front() != "<cancel>") {
        // Outlet 0 comes from the first tributary only if that one was selected and its question
        // was not cancelled. After a cancel, outlet 0 belongs to the second, which has two points
        // and would fail the node count.
        const CAllwayOutlet& o = Outlets().GetOutlet(0);
        ASSERT_EQ(o.GetNodeCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(o.nodes[static_cast<size_t>(k)].x, lines[0][static_cast<size_t>(k)].x);
            EXPECT_DOUBLE_EQ(o.nodes[static_cast<size_t>(k)].y, lines[0][static_cast<size_t>(k)].y);
        }
    }
    // Selections stay as they were.
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetAt(i)->IsSelected(), c.selected[static_cast<size_t>(i)]);
}

// The proposed width depends on the length unit of the case: 50 for unit 0 and 150 for unit 2.
const char* const kAsk50 = "Enter outlet width [50]?";
const char* const kAsk150 = "Enter outlet width [150]?";

// A refused answer repeats the same question: "0.5" then "12" gives two questions but one outlet
// of width 12. In the last case the third tributary is selected but has a single point, so "99" is
// never used.
INSTANTIATE_TEST_SUITE_P(
    Cases, TributaryOutletTest,
    ::testing::Values(
        OutletCase{"nothing selected asks nothing", {false, false, false}, 0, {}, {}, {}},
        OutletCase{
            "empty answers keep 50", {true, true, false}, 0, {"", ""}, {kAsk50, kAsk50}, {50, 50}},
        OutletCase{"feet default 150", {false, true, false}, 2, {""}, {kAsk150}, {150}},
        OutletCase{"half a unit is asked again",
                   {true, false, false},
                   0,
                   {"0.5", "12"},
                   {kAsk50, kAsk50},
                   {12}},
        OutletCase{
            "text is asked again", {true, false, false}, 0, {"wide", ""}, {kAsk50, kAsk50}, {50}},
        OutletCase{"a cancel skips only its own",
                   {true, true, false},
                   0,
                   {"<cancel>", "30"},
                   {kAsk50, kAsk50},
                   {30}},
        OutletCase{"one point asks nothing", {true, false, true}, 0, {"25", "99"}, {kAsk50}, {25}}),
    [](const ::testing::TestParamInfo<OutletCase>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });

// The Drain tab's Select: a drain of the job along each selected tributary,
// named by the job's drains, the width answer its corridor.
TEST_F(TributaryAskTest, EachSelectedTributaryBecomesADrainOfTheJob)
{
    // The unselected tributary sits between two selected ones, so the second drain must come from
    // the third entry and list positions cannot be mistaken for drain numbers.
    CTributaryList list;
    list.Add(Line({{10, 10, 90}, {20, 15, 60}, {40, 30, 20}}, true));
    list.Add(Line({{50, 10, 40}, {55, 40, 10}}, false));
    list.Add(Line({{60, 10, 40}, {90, 10, 10}}, true));
    list.Add(Line({{80, 80, 5}}, true));  // a single point makes no drain and asks nothing
    m_answers = {"", "12"};
    EXPECT_EQ(list.CreateDrains(*m_doc), 2);
    EXPECT_EQ(m_questions,
              (std::vector<std::string>{"Enter outlet width [50]?", "Enter outlet width [50]?"}));
    drains::CDrains& drains = *drains::GetDrains(*m_doc);
    ASSERT_EQ(drains.GetCount(), 2);
    EXPECT_EQ(drains.GetName(0), "drain1");
    EXPECT_EQ(drains.GetName(1), "drain2");
    EXPECT_EQ(drains.GetDrain(0).m_CorridorWidth, 50);
    EXPECT_EQ(drains.GetDrain(1).m_CorridorWidth, 12);
    EXPECT_EQ(drains.GetDrain(0).m_NodeX, (std::vector<double>{10, 20, 40}));
    // Both y values are 10, as in the third tributary; the skipped second one would give 10 and
    // 40.
    EXPECT_EQ(drains.GetDrain(1).m_NodeY, (std::vector<double>{10, 10}));
    // The drain made last becomes the current one, at index 1 of two.
    EXPECT_EQ(drains.m_Current, 1);
    // A cancelled question makes none.
    m_answers = {"<cancel>", "<cancel>"};
    // The first call left the selections in place, so the same two tributaries ask again, and the
    // two cancels must add nothing to the drains already made.
    EXPECT_EQ(list.CreateDrains(*m_doc), 0);
    EXPECT_EQ(drains.GetCount(), 2);
}

}  // namespace
