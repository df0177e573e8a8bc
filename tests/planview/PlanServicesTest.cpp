// The plan view's services: the balanced grade line, the search for points
// whose design height or chainage is not a number, point constraints and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "planview/MarkPoints.h"
#include "planview/PlanServices.h"
#include "tests/support/DocTestSupport.h"

namespace plan_services_test {

using namespace planview;

namespace {

// One percentage and the raise it must give. With the residual sums S+ = 2 and S- = -2 over 4
// points, the three cases fit (S+ + percent/100 * S-) / 4: 0 gives 0.5, 50 gives 0.25, and 100
// cancels to 0.
struct BalanceCase {
    const char* name;
    double percent;
    double raise;  // above the line of slope 0.1 through the mean (1.5 at 0)
};

class BalanceGradeLineTest : public testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceGradeLineTest, TheLineThroughTheMeanIsRaisedByTheResiduals)
{
    // Residuals from the line 0.1 x + 1.5: -0.5, 0.5, -1.5, 1.5 (S+ 2, S- -2).
    const std::vector<double> X{0, 10, 20, 30};
    // Y goes in as the measured heights and comes back as the heights of the line. The means are x
    // = 15 and y = 3, so the line of slope 0.1 starts at 3 - 1.5 = 1.5.
    std::vector<double> Y{1, 3, 2, 6};
    ASSERT_TRUE(BalanceGradeLine(0.1, X, Y, GetParam().percent));
    for (std::size_t i = 0; i < X.size(); ++i)
        EXPECT_NEAR(Y[i], 0.1 * X[i] + 1.5 + GetParam().raise, 1e-12) << i;
}

INSTANTIATE_TEST_SUITE_P(Percentages, BalanceGradeLineTest,
                         testing::Values(BalanceCase{"Hundred", 100, 0.0},
                                         BalanceCase{"Zero", 0, 0.5},
                                         BalanceCase{"Half", 50, 0.25}),
                         [](const testing::TestParamInfo<BalanceCase>& info) {
                             // gtest builds the test name from this, so each name must be unique
                             // and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(BalanceGradeLineEdgeTest, EmptyOrUnequalListsAreRefusedAndLeftAlone)
{
    std::vector<double> Y;
    EXPECT_FALSE(BalanceGradeLine(0.1, {}, Y, 50));
    Y = {1, 2};
    // Three X values against two Y values. The check has to come before any writing, since Y must
    // still hold 1, 2 afterwards.
    EXPECT_FALSE(BalanceGradeLine(0.1, {0, 1, 2}, Y, 50));
    EXPECT_EQ(Y, (std::vector<double>{1, 2}));
    // One value: the line passes through it.
    Y = {4};
    // A single point has a residual of 0 from the line through itself, so even 0 percent raises
    // nothing.
    EXPECT_TRUE(BalanceGradeLine(0.5, {2}, Y, 0));
    EXPECT_DOUBLE_EQ(Y[0], 4.0);
}

class CheckPointsForNanTest : public jobtest::DocTest {};

TEST_F(CheckPointsForNanTest, ADesignHeightFaultIsToldBeforeAnEarlierChainageFault)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    // Numbers 10 to 40 differ from the record indexes, so a message giving the index instead of
    // the point number would be caught.
    for (int n = 1; n <= 4; ++n)
        doc->AddPoint("0", n * 10, n, 0, 1.0f, "gs", "", 0, 0, 0, 2.0f, 0, 0, true);
    EXPECT_EQ(CheckPointsForNan(doc->m_points), "");
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    doc->m_points.SetChainage(doc->m_points.FindPoint(10), nan, false);
    EXPECT_EQ(CheckPointsForNan(doc->m_points), "point 10 chainage is NAN");
    // Point 10 keeps its chainage fault. Point 30 is reported all the same, so design heights are
    // searched through all the points before any chainage is looked at.
    doc->m_points.SetDesignHeight(doc->m_points.FindPoint(30), nan);
    EXPECT_EQ(CheckPointsForNan(doc->m_points), "point 30 dsn_height is NAN");
    EXPECT_EQ(m_prompt->LastText(), "point 30 dsn_height is NAN");
    // The two calls that found a fault showed one message each; the call without a fault showed
    // none.
    EXPECT_EQ(m_prompt->MessageCount(), 2u);
}

}  // namespace

namespace {

// Fixture with points 1 and 3. The gap at 2 is deliberate: tests that add a point expect the first
// free number, which would be 4 if numbering went on from the highest.
class MarkPointsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // The 0x40 is there to prove that a constraint leaves other flags alone. The 1e15 means no
        // value; the tests take anything beyond 1e10 that way.
        m_doc->AddPoint("0", 1, 10, 10, 5.0f, "gs", "", 0, 0, 0, 1e15f, 0x40, 0, true);
        m_doc->AddPoint("0", 3, 20, 10, 6.0f, "gs", "", 0, 0, 0, 1e15f, 0, 0, true);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    std::unique_ptr<CBrantlowDoc> m_doc;
};

TEST_F(MarkPointsTest, AConstraintOnAnExistingPointFixesItsDesignHeightAndKeepsItsOtherFlags)
{
    const std::int32_t n = ApplyPointConstraint(*m_doc, {MarkSource::ExistingPoint, 1, 0, 0, 7.25});
    EXPECT_EQ(n, 1);
    const std::int32_t r = m_doc->m_points.FindPoint(1);
    // The constraint adds bit 0x01 to the 0x40 already there.
    EXPECT_EQ(m_doc->m_points.GetFlags(r), 0x41);
    EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetDesignHeight(r)), 7.25f);
    // The design height is also kept as the attribute "fixed dht" under the same record, so the
    // two have to be changed together.
    EXPECT_DOUBLE_EQ(m_doc->m_attributes.GetDoubleByName("fixed dht", r), 7.25);
    // A number that is no point changes nothing.
    EXPECT_EQ(ApplyPointConstraint(*m_doc, {MarkSource::ExistingPoint, 99, 0, 0, 1}), -1);
}

TEST_F(MarkPointsTest, AConstraintAtCoordinatesAddsAConstrainedPointWithTheFirstFreeNumber)
{
    const std::int32_t n =
        ApplyPointConstraint(*m_doc, {MarkSource::Coordinates, 0, 55.5, 66.5, 3.5});
    EXPECT_EQ(n, 2);
    const std::int32_t r = m_doc->m_points.FindPoint(2);
    ASSERT_GE(r, 0);
    EXPECT_EQ(m_doc->m_points.GetCode(r), "CP");
    EXPECT_EQ(m_doc->m_points.GetDescription(r), "Constrained Point");
    EXPECT_EQ(m_doc->m_points.GetFlags(r) & 0x01, 1);
    // Only a design height was given, so the new point has no measured height.
    EXPECT_GT(std::fabs(m_doc->m_points.GetHeight(r)), 1e10);
    EXPECT_DOUBLE_EQ(m_doc->m_points.GetX(r), 55.5);
    EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetDesignHeight(r)), 3.5f);
    EXPECT_DOUBLE_EQ(m_doc->m_attributes.GetDoubleByName("fixed dht", r), 3.5);
}

TEST_F(MarkPointsTest, MarksTakeTheirCodeOnAnExistingPointOrComeAsNewPoints)
{
    EXPECT_EQ(ApplyMark(*m_doc, {false, 0, MarkSource::ExistingPoint, 3}), 3);
    EXPECT_EQ(m_doc->m_points.GetCode(m_doc->m_points.FindPoint(3)), "MB");
    // The true picks a pivot, for which the mark kind of -1 plays no part. The zero after the
    // source is the point number, unused with coordinates.
    MarkRequest pivot{true, -1, MarkSource::Coordinates, 0, 100, 200, 12};
    const std::int32_t n = ApplyMark(*m_doc, pivot);
    EXPECT_EQ(n, 2);
    const std::int32_t r = m_doc->m_points.FindPoint(n);
    EXPECT_EQ(m_doc->m_points.GetCode(r), "PIVOT");
    EXPECT_EQ(m_doc->m_points.GetLayerName(r), "PIVOT");
    EXPECT_FLOAT_EQ(static_cast<float>(m_doc->m_points.GetHeight(r)), 12.0f);
    // As with constraints, a number that is no point gives -1 and no new point.
    EXPECT_EQ(ApplyMark(*m_doc, {false, 1, MarkSource::ExistingPoint, 42}), -1);
}

}  // namespace

}  // namespace plan_services_test
