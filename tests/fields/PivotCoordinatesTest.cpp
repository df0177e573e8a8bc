// Coordinates about a pivot centre and along a section's alignment, written
// into the job's attribute columns.
#include "fields/PivotCoordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

constexpr double kPi = M_PI;
constexpr double kDeg = M_PI / 180;

class PivotCoordinatesTest : public hydrotest::HydrologyJobTest {
protected:
    std::int32_t Add(std::int32_t number, double x, double y, const std::string& code = "")
    {
        m_doc->AddPoint("", number, x, y, 100.0f, code, "", 0, 0, 0, 0, 0, 0, true);
        return m_doc->m_points.FindPoint(number);
    }
    // A point at a bearing (degrees) and distance from the pivot at (1000, 2000).
    std::int32_t AddPolar(std::int32_t number, double degrees, double distance)
    {
        return Add(number, 1000 + distance * std::sin(degrees * kDeg),
                   2000 + distance * std::cos(degrees * kDeg));
    }
    double Cell(const char* column, std::int32_t record)
    {
        return m_doc->m_attributes.GetDoubleByName(column, record);
    }
    // A square section from (x0, y0) to (x1, y1).
    void Section(double x0, double y0, double x1, double y1)
    {
        const int v = m_field.GetVertexCount();
        m_field.AddVertex(x0, y0);
        m_field.AddVertex(x1, y0);
        m_field.AddVertex(x1, y1);
        m_field.AddVertex(x0, y1);
        const int l = m_field.GetLinkCount();
        for (int k = 0; k < 4; ++k) m_field.AddLink(v + k, v + (k + 1) % 4);
        m_field.AddSection({static_cast<std::uint16_t>(l), static_cast<std::uint16_t>(l + 1),
                            static_cast<std::uint16_t>(l + 2), static_cast<std::uint16_t>(l + 3)});
    }

    CField m_field;
};

TEST_F(PivotCoordinatesTest, BearingsDistancesAndArcLengthsAboutThePivot)
{
    EXPECT_FALSE(fields::WritePivotCoordinates(m_doc->m_points, m_doc->m_attributes, nullptr));
    Add(1, 5, 5, "tree");
    const std::int32_t pivot = Add(2, 1000, 2000, "Centre PIVOT");
    Add(3, 10, 10, "pivot");  // a later pivot is not the one
    EXPECT_EQ(fields::FindPivotPoint(m_doc->m_points), pivot);
    struct Case {
        double degrees, distance;
    };
    const Case cases[] = {{0, 100}, {45, 50}, {90, 10}, {180, 20}, {270, 30}, {359, 40}};
    std::vector<std::int32_t> records;
    for (std::size_t k = 0; k < std::size(cases); ++k)
        records.push_back(
            AddPolar(10 + static_cast<std::int32_t>(k), cases[k].degrees, cases[k].distance));
    ASSERT_TRUE(fields::WritePivotCoordinates(m_doc->m_points, m_doc->m_attributes, nullptr));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::int32_t r = records[k];
        const double b = cases[k].degrees * kDeg, d = cases[k].distance;
        EXPECT_NEAR(Cell(fields::kLpBear, r), b, 1e-9) << cases[k].degrees;
        EXPECT_NEAR(Cell(fields::kLpDst, r), d, 1e-9);
        EXPECT_NEAR(Cell(fields::kLpEast, r), b * d, 1e-7);
        EXPECT_NEAR(Cell(fields::kLpNorth, r), -d, 1e-9);
    }
    // The pivot itself.
    EXPECT_EQ(Cell(fields::kLpBear, pivot), -1.0);
    EXPECT_EQ(Cell(fields::kLpDst, pivot), 0.0);
    EXPECT_EQ(Cell(fields::kLpEast, pivot), 0.0);
    EXPECT_EQ(Cell(fields::kLpNorth, pivot), 0.0);
}

TEST_F(PivotCoordinatesTest, ArcLengthsRunOnThroughNorthOncePerPoint)
{
    Add(1, 1000, 2000, "PIVOT");
    // Between 300 and 40 degrees, 100 out: a section straddling north...
    const std::int32_t west = AddPolar(2, 300, 100);
    const std::int32_t nearWest = AddPolar(3, 340, 100);
    const std::int32_t nearEast = AddPolar(4, 10, 100);
    const std::int32_t east = AddPolar(5, 40, 100);
    // ... and one wholly east of north.
    const std::int32_t far1 = AddPolar(6, 80, 100);
    const std::int32_t far2 = AddPolar(7, 100, 100);
    Section(900, 2040, 1080, 2110);   // holds 2 to 5
    Section(905, 2045, 1000, 2200);   // holds 2 and 3 again (also straddles? no east point)
    Section(1050, 1950, 1110, 2050);  // holds 6 and 7
    // A second straddling section over the western points.
    Section(910, 2030, 1030, 2120);  // holds 2, 3, 4
    ASSERT_TRUE(fields::WritePivotCoordinates(m_doc->m_points, m_doc->m_attributes, &m_field));
    auto arc = [](double degrees, double d) { return degrees * kDeg * d; };
    EXPECT_NEAR(Cell(fields::kLpEast, west), arc(300, 100) - 2 * kPi * 100, 1e-7);
    EXPECT_NEAR(Cell(fields::kLpEast, nearWest), arc(340, 100) - 2 * kPi * 100, 1e-7);
    EXPECT_NEAR(Cell(fields::kLpEast, nearEast), arc(10, 100), 1e-7);
    EXPECT_NEAR(Cell(fields::kLpEast, east), arc(40, 100), 1e-7);
    EXPECT_NEAR(Cell(fields::kLpEast, far1), arc(80, 100), 1e-7);
    EXPECT_NEAR(Cell(fields::kLpEast, far2), arc(100, 100), 1e-7);
    // The bearing itself stays.
    EXPECT_NEAR(Cell(fields::kLpBear, west), 300 * kDeg, 1e-9);
}

TEST_F(PivotCoordinatesTest, AlignmentCoordinatesForThePointsOfTheCurrentSection)
{
    Section(0, 0, 100, 50);
    m_field.SetCurrentSection(0);
    Add(1, 20, 10);
    Add(2, 70, 40);
    const std::int32_t outside = Add(3, 200, 10);
    // No alignment for the section: refused, nothing written.
    EXPECT_FALSE(fields::WriteAlignmentCoordinates(m_doc->m_points, m_doc->m_attributes, m_field));
    EXPECT_EQ(m_doc->m_attributes.GetColumnCount(), 0);
    // An alignment along y = 25 from west to east.
    m_field.m_alignEast = {{0, 100}};
    m_field.m_alignNorth = {{25, 25}};
    m_doc->m_attributes.AddColumn("other", CAttributeTable::kDouble);
    ASSERT_TRUE(fields::WriteAlignmentCoordinates(m_doc->m_points, m_doc->m_attributes, m_field));
    EXPECT_NEAR(Cell(fields::kLpEast, 0), 20, 1e-6);
    EXPECT_NEAR(std::fabs(Cell(fields::kLpNorth, 0)), 15, 1e-6);
    EXPECT_NEAR(Cell(fields::kLpEast, 1), 70, 1e-6);
    // Opposite sides of the alignment, opposite signs.
    EXPECT_LT(Cell(fields::kLpNorth, 0) * Cell(fields::kLpNorth, 1), 0);
    const int code = m_doc->m_attributes.FindColumn(fields::kLpCode);
    ASSERT_GE(code, 0);
    EXPECT_EQ(m_doc->m_attributes.FormatCell(0, code), "align0");
    // The point outside keeps no value.
    EXPECT_GT(std::fabs(Cell(fields::kLpEast, outside) - 200), 1.0);

    fields::RemoveAlignmentCoordinates(m_doc->m_attributes);
    EXPECT_EQ(m_doc->m_attributes.GetColumnCount(), 1);
    EXPECT_EQ(m_doc->m_attributes.FindColumn("other"), 0);
    // Again: nothing to remove.
    fields::RemoveAlignmentCoordinates(m_doc->m_attributes);
    EXPECT_EQ(m_doc->m_attributes.GetColumnCount(), 1);
}

}  // namespace
