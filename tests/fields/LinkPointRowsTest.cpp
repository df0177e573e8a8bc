// Points along section links: the row positions beside a link, the outer
// edges of a field, the points laid along them, their removal and the hinge
// toggle, on a job with a formed natural surface.
#include "fields/LinkPointRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "fields/Field.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

using fields::LinkRowPosition;

struct RowCase {
    const char* name;
    double x2, y2;  // the link runs from (0, 0)
    double offset, spacing;
    std::vector<double> along;  // of each row
    bool twoRows;
};

class LinkRowPositionsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(LinkRowPositionsTest, RowsStartInsetAndEndClampedShortOfTheEnd)
{
    const RowCase& c = GetParam();
    const auto rows = fields::LinkRowPositions(0, 0, c.x2, c.y2, c.offset, c.spacing);
    const std::size_t n = c.along.size();
    ASSERT_EQ(rows.size(), c.twoRows ? 2 * n : n);
    const double length = std::hypot(c.x2, c.y2);
    const double ux = c.x2 / length, uy = c.y2 / length;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const LinkRowPosition& p = rows[k];
        EXPECT_EQ(p.left, k < n) << k;
        EXPECT_NEAR(p.along, c.along[k % n], 1e-9) << k;
        // Left of the direction (cross product positive) by the signed offset.
        const double side = ux * p.y - uy * p.x;
        EXPECT_NEAR(side, p.left ? c.offset : -c.offset, 1e-9) << k;
        EXPECT_NEAR(ux * p.x + uy * p.y, p.along, 1e-9) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRowPositionsTest,
    ::testing::Values(
        // 20 long, 0.5 aside, 5 apart: the fifth step (21) is clamped to 19.
        RowCase{"TwentyEastHalfAside", 20, 0, 0.5, 5, {1, 6, 11, 16, 19}, true},
        RowCase{"TwentyNorthHalfAside", 0, 20, 0.5, 5, {1, 6, 11, 16, 19}, true},
        // No offset: one row on the link itself.
        RowCase{"NoOffsetOneRow", 20, 0, 0.0, 5, {0.5, 5.5, 10.5, 15.5, 19.5}, false},
        // A negative offset puts the first row on the right.
        RowCase{"NegativeOffsetSwapsSides", 20, 0, -2.0, 5, {2.5, 7.5, 12.5, 17.5}, true},
        // A negative spacing steps like its size.
        RowCase{"NegativeSpacing", 12, 0, 1.0, -4, {1.5, 5.5, 9.5, 10.5}, true},
        RowCase{"Diagonal", 30, 40, 1.0, 20, {1.5, 21.5, 41.5, 48.5}, true}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

class LinkPointRowsTest : public hydrotest::HydrologyJobTest {
protected:
    // Two 50 x 50 sections side by side over the plane, sharing x = 50.
    void TwoSections()
    {
        CField& f = Field();
        const double xs[] = {0, 50, 50, 0, 100, 100};
        const double ys[] = {0, 0, 50, 50, 0, 50};
        for (int v = 0; v < 6; ++v) f.AddVertex(xs[v], ys[v]);
        const int pairs[7][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 4}, {4, 5}, {5, 2}};
        for (const auto& l : pairs) f.AddLink(l[0], l[1]);
        f.AddSection({0, 1, 2, 3});
        f.AddSection({4, 5, 6, 1});
        f.SetSectionDefaults();
    }
    planview::CommonLinkPointsRequest Values(double offset, double spacing)
    {
        planview::CommonLinkPointsRequest v = planview::DefaultCommonLinkPointsRequest(*m_doc);
        v.offset = offset;
        v.spacing = spacing;
        return v;
    }
    int CountDescribed(const std::string& description)
    {
        int n = 0;
        const CPointDatabase& p = m_doc->m_points;
        for (std::int32_t r = 0; r < p.GetCount(); ++r)
            if (p.GetPointNumber(r) > 0 && p.GetDescription(r) == description) ++n;
        return n;
    }
};

TEST_F(LinkPointRowsTest, RowsBesideASelectedLinkGetTheLinksIdStringsAndHeights)
{
    Plane(-10, -10, 12, 10);  // 120 x 120 from (-10, -10)
    FormSurfaces();
    TwoSections();
    CField& f = Field();
    // The shared link, without an identifier yet.
    f.SetLinkId(1, -1);
    f.m_selectedLinks = {1};
    const std::int32_t first = m_doc->m_points.GetHighestNumber() + 1;
    const fields::LinkRowsReport report = fields::AddLinkPointRows(*m_doc, f, Values(0.5, 10));
    const std::int32_t id = f.GetLinkId(1);
    EXPECT_EQ(id, f.GetMaxLinkId());
    EXPECT_GT(id, 0);
    // 50 long: 1, 11, 21, 31, 41, 49 each side.
    ASSERT_EQ(report.added, 12);
    EXPECT_EQ(report.strings, 2);
    const CPointDatabase& p = m_doc->m_points;
    for (std::int32_t n = first; n < first + 12; ++n) {
        const std::int32_t r = p.FindPoint(n);
        ASSERT_GE(r, 0) << n;
        EXPECT_EQ(p.GetDescription(r), "$link" + std::to_string(id));
        EXPECT_EQ(p.GetCode(r), "");
        EXPECT_NEAR(std::fabs(p.GetX(r) - 50), 0.5, 1e-6);
        EXPECT_NEAR(p.GetHeight(r), Natural(p.GetX(r), p.GetY(r)), 1e-3);
        // The design height of the surface there.
        EXPECT_NEAR(p.GetDesignHeight(r), Design(p.GetX(r), p.GetY(r)), 1e-3);
    }
    CStringStore* discon = m_doc->FindStringFolder(fields::kLinkPointsFolder);
    ASSERT_NE(discon, nullptr);
    ASSERT_EQ(discon->GetStringCount(), 2);
    EXPECT_EQ(discon->GetStringName(0), "disconl_0");
    EXPECT_EQ(discon->GetStringName(1), "disconr_0");
    EXPECT_EQ(discon->GetVertexCount(0), 6);

    // Removing them archives first and takes only this link's points.
    m_doc->AddPoint("", 9001, 5, 5, 100.0f, "", "$link" + std::to_string(id) + "2", 0, 0, 0, 0, 0,
                    0, true);
    planview::LinkPointsResult removed;
    ASSERT_TRUE(fields::RemoveSelectedLinkPoints(*m_doc, f, removed));
    EXPECT_EQ(removed.deleted, 12);
    EXPECT_EQ(CountDescribed("$link" + std::to_string(id) + "2"), 1);
    int vertices = 0;
    for (int i = 0; i < discon->GetStringCount(); ++i) vertices += discon->GetVertexCount(i);
    EXPECT_EQ(vertices, 0);
}

TEST_F(LinkPointRowsTest, PointsOffTheSurfaceAreLeftOut)
{
    Plane(0, 0, 5, 10);  // 50 x 50: the right-hand section lies off it
    FormSurfaces();
    TwoSections();
    CField& f = Field();
    f.m_selectedLinks = {4};  // (50, 0) - (100, 0) along the bottom
    const fields::LinkRowsReport report = fields::AddLinkPointRows(*m_doc, f, Values(0.5, 10));
    EXPECT_EQ(report.added, 0);
}

TEST_F(LinkPointRowsTest, OuterEdgesLeaveOutTheSharedLinkAndEdgePointsStopShortOfTheEnd)
{
    Plane(-10, -10, 12, 10);
    FormSurfaces();
    TwoSections();
    const auto edges = fields::OuterEdges(Field());
    ASSERT_EQ(edges.size(), 6u);
    for (const auto& e : edges) EXPECT_FALSE(e.x1 == 50 && e.x2 == 50) << e.y1;
    // Every edge is 50 long; 10 apart: 0, 10, 20, 30, 40 (none at 50).
    const int added = fields::AddEdgeLinkPoints(*m_doc, edges, Values(0, 10));
    EXPECT_EQ(added, 30);
    EXPECT_EQ(CountDescribed("$link points"), 30);

    // Deleting takes exactly those (any case), not a user's "my link points".
    m_doc->AddPoint("", 9100, 1, 1, 100.0f, "", "my link points", 0, 0, 0, 0, 0, 0, true);
    m_doc->AddPoint("", 9101, 2, 2, 100.0f, "", "$LINK POINTS", 0, 0, 0, 0, 0, 0, true);
    planview::LinkPointsResult result;
    ASSERT_TRUE(fields::DeleteEdgeLinkPoints(*m_doc, result));
    EXPECT_EQ(result.deleted, 31);
    EXPECT_EQ(CountDescribed("my link points"), 1);
    EXPECT_GE(m_doc->m_points.FindPoint(9100), 0);
    EXPECT_LT(m_doc->m_points.FindPoint(9101), 0);
}

TEST_F(LinkPointRowsTest, TheChecksRefuseInOrderBeforeAnythingIsAdded)
{
    Plane(0, 0, 2, 10);
    const std::int32_t next = m_doc->m_points.GetHighestNumber() + 1;
    struct Case {
        double offset, spacing;
        std::int32_t number;
        bool checkOffset;
        const char* refusal;
    };
    const Case cases[] = {
        {0.5, 0.4, next, true, planview::kPointsTooCloseText},
        {0.5, -0.4, next, true, planview::kPointsTooCloseText},
        {100.5, 5, next, true, planview::kPointsTooFarText},
        {-100.5, 5, next, true, planview::kPointsTooFarText},
        {100.5, 5, next, false, ""},
        {0.5, 5, next - 1, true, planview::kNumberTooSmallText},
        {0.5, 0.5, next, true, ""},
    };
    for (const Case& c : cases) {
        planview::CommonLinkPointsRequest v{c.number, c.offset, c.spacing};
        EXPECT_EQ(fields::CheckLinkPointValues(*m_doc, v, c.checkOffset), c.refusal)
            << c.offset << " " << c.spacing << " " << c.number;
    }
}

TEST_F(LinkPointRowsTest, TogglingTheHingeTwiceRestoresTheFlags)
{
    TwoSections();
    CField& f = Field();
    f.SetLinkFlags(1, CField::kFenceLink | 0x10);
    f.m_selectedLinks = {1, 2};
    fields::ToggleHingeLinks(f);
    EXPECT_EQ(f.GetLinkFlags(1), CField::kFenceLink | 0x10 | CField::kHingeLink);
    EXPECT_EQ(f.GetLinkFlags(2), CField::kHingeLink);
    EXPECT_EQ(f.GetLinkFlags(0), 0u);
    fields::ToggleHingeLinks(f);
    EXPECT_EQ(f.GetLinkFlags(1), CField::kFenceLink | 0x10);
    EXPECT_EQ(f.GetLinkFlags(2), 0u);
}

}  // namespace
