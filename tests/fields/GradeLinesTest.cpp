// Grade lines laid across sections.

#include <gtest/gtest.h>

#include <cmath>

#include "fields/Field.h"
#include "tests/support/FieldTestSupport.h"

using fieldtest::AddPolygonSection;
using fieldtest::AddRectangle;

namespace {

// The expected northings count down from the north edge: 535 - 10 = 525, then 515 and 505, while
// 495 would fall south of the edge at 500. They are compared by index, so the order matters too.
TEST(GradeLinesTest, AlongTheBearingOfARectangle)
{
    CField field;
    AddRectangle(field, 1000, 500, 1095, 535);
    // Only the maximum is switched on, so each line carries 0.3 as its upper limit and 1e15, an
    // absent value, as its lower one.
    field.m_useMaxX[0] = 1;
    field.m_maxX[0] = 0.3;
    field.m_cutFill[0] = 130;
    CField::GradeLines lines;
    field.GetAllGradeLines(true, 10, lines);
    ASSERT_EQ(lines.size(), 3u);
    const double north[] = {525, 515, 505};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(lines.startY[k], north[k], 1e-6) << k;
        EXPECT_NEAR(lines.endY[k], north[k], 1e-6) << k;
        EXPECT_NEAR(lines.startX[k], 1000, 1e-6);
        EXPECT_NEAR(lines.endX[k], 1095, 1e-6);
        EXPECT_EQ(lines.lower[k], 1e15);
        EXPECT_EQ(lines.upper[k], 0.3);
        EXPECT_EQ(lines.ratio[k], 130);
    }
}

TEST(GradeLinesTest, AcrossTheBearingOfARectangle)
{
    CField field;
    AddRectangle(field, 1000, 500, 1095, 535);
    CField::GradeLines lines;
    field.GetSectionGradeLines(false, 0, 10, lines);
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_NEAR(lines.startX[k], 1010 + 10.0 * k, 1e-6);
        EXPECT_NEAR(lines.endX[k], 1010 + 10.0 * k, 1e-6);
        EXPECT_NEAR(std::fabs(lines.endY[k] - lines.startY[k]), 35, 1e-6);
        EXPECT_EQ(lines.lower[k], 1e15);
    }
}

TEST(GradeLinesTest, LinesOfTheNextSectionMeetTheSharedEdgeAtLineEnds)
{
    CField field;
    AddRectangle(field, 0, 0, 50, 50);
    AddRectangle(field, 50, 0, 100, 50);
    field.m_bearing = {0, 0};  // lines run north, laid along X
    CField::GradeLines lines;
    field.GetSectionGradeLines(false, 0, 10, lines);
    // ContinueSectionGradeLines appends to the same arrays, so this count divides the first
    // section's lines from those of the second.
    const std::size_t first = lines.size();
    ASSERT_EQ(first, 4u);  // east-west lines at 10..40 north
    field.ContinueSectionGradeLines(false, 1, 10, lines);
    ASSERT_GT(lines.size(), first);
    int meeting = 0;
    for (std::size_t k = first; k < lines.size(); ++k) {
        for (double x : {lines.startX[k], lines.endX[k]}) {
            if (std::fabs(x - 50) > 1e-6) continue;
            const double y =
                std::fabs(x - lines.startX[k]) < 1e-9 ? lines.startY[k] : lines.endY[k];
            bool atEnd = false;
            for (std::size_t m = 0; m < first; ++m)
                atEnd =
                    atEnd ||
                    (std::fabs(lines.endX[m] - 50) < 1e-6 && std::fabs(lines.endY[m] - y) < 1e-6) ||
                    (std::fabs(lines.startX[m] - 50) < 1e-6 &&
                     std::fabs(lines.startY[m] - y) < 1e-6);
            EXPECT_TRUE(atEnd) << y;
            ++meeting;
        }
    }
    // Without this count the test would pass even if no line of the second section reached x = 50.
    EXPECT_EQ(meeting, 4);
}

// The two calls treat the far edge differently: sections of the same width, 30, give two lines
// through GetSectionGradeLines but three through ContinueSectionGradeLines.
TEST(GradeLinesTest, ALaterSectionLaysALineAtItsLargestX)
{
    CField field;
    AddRectangle(field, 0, 0, 30, 10);
    AddRectangle(field, 100, 0, 130, 10);
    CField::GradeLines lines;
    field.GetSectionGradeLines(false, 0, 10, lines);
    EXPECT_EQ(lines.size(), 2u);  // 10 and 20, not 30
    field.ContinueSectionGradeLines(false, 1, 10, lines);
    EXPECT_EQ(lines.size(), 5u);  // 110, 120 and 130
    EXPECT_NEAR(lines.startX.back(), 130, 1e-6);
}

TEST(GradeLinesTest, AConcaveSectionSplitsALineIntoItsInsidePieces)
{
    // A U shape open to the north: a line across both arms leaves it twice.
    CField field;
    AddPolygonSection(field,
                      {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
    field.m_bearing = {0};
    CField::GradeLines lines;
    field.GetSectionGradeLines(false, 0, 6, lines);
    // Lines at 6, 12, 18 and 24 north: the last three cross both arms.
    ASSERT_EQ(lines.size(), 7u);
    int pieces = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double mx = (lines.startX[k] + lines.endX[k]) / 2,
                     my = (lines.startY[k] + lines.endY[k]) / 2;
        // The midpoint shows up a line that was not split: at 12 north, one line from x = 0 to 30
        // would have its middle at x = 15, in the gap between the arms.
        EXPECT_TRUE(field.IsPointInSection(0, mx, my)) << mx << "," << my;
        // Each arm is 10 wide, so the three upper lines give 3 * 2 = 6 short pieces; the line at 6
        // is 30 wide and is not counted.
        if (std::fabs(lines.endX[k] - lines.startX[k]) < 10 + 1e-6) ++pieces;
    }
    EXPECT_EQ(pieces, 6);
}

TEST(GradeLinesTest, BrokenSectionsAddNothing)
{
    CField field;
    AddRectangle(field, 0, 0, 30, 10);
    AddRectangle(field, 40, 0, 70, 10);
    // Dropping the last entry leaves the second section's outline open, so only the first
    // section's lines at 10 and 20 remain.
    field.m_sections[1].pop_back();
    CField::GradeLines lines;
    field.GetAllGradeLines(false, 10, lines);
    EXPECT_EQ(lines.size(), 2u);
    CField none;
    // lines still holds two entries here, and the call on a field without sections must empty it.
    none.GetAllGradeLines(true, 10, lines);
    EXPECT_EQ(lines.size(), 0u);
}

}  // namespace
