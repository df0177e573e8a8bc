// The raster a section is graded on: its size from the section's extent
// along and across the bearing, the warning above 100 rows or columns (twice
// for the whole job without edges), and the limits of the nodes inside.
#include <gtest/gtest.h>

#include <cmath>

#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "gridlp/SectionRaster.h"
#include "platform/Prompt.h"

using gridlp::SectionRaster;

namespace {

// A field whose section 1 is a rectangle `length` long (east) and `width`
// wide from (0, 0), with bearing 90; section 0 is the whole job.
CField Rectangle(double length, double width)
{
    CField f;
    f.Clear();
    f.AddSection({});  // the whole job, without links
    const int a = f.AddVertex(0, 0), b = f.AddVertex(length, 0), c = f.AddVertex(length, width),
              d = f.AddVertex(0, width);
    const auto ab = static_cast<std::uint16_t>(f.AddLink(a, b));
    const auto bc = static_cast<std::uint16_t>(f.AddLink(b, c));
    const auto cd = static_cast<std::uint16_t>(f.AddLink(c, d));
    const auto da = static_cast<std::uint16_t>(f.AddLink(d, a));
    f.AddSection({ab, bc, cd, da});
    f.SetSectionDefaults();
    for (int s = 0; s < 2; ++s) f.m_bearing[static_cast<std::size_t>(s)] = 90;
    return f;
}

}  // namespace

TEST(SectionRaster, SizeFollowsTheBearingAndLargeRastersAreQuestioned)
{
    struct Case {
        double length, width;
        int rows, columns;
        bool questioned;
    };
    CPointDatabase points;
    for (const Case c : {Case{2000, 500, 201, 51, true}, Case{990, 500, 100, 51, false},
                         Case{990, 1000, 100, 101, true}}) {
        CField f = Rectangle(c.length, c.width);
        SectionRaster raster;
        ASSERT_TRUE(gridlp::LayOutSectionRaster(f, points, 1, 10, raster));
        EXPECT_EQ(raster.rows, c.rows) << c.length;
        EXPECT_EQ(raster.columns, c.columns) << c.width;
        // Rows step east along the bearing, columns north across it (bearing - 90).
        EXPECT_NEAR(raster.x[1][0] - raster.x[0][0], 10, 1e-9);
        EXPECT_NEAR(raster.y[0][1] - raster.y[0][0], 10, 1e-9);
        EXPECT_GT(std::fabs(raster.natural[0][0]), 1e10);
        platform::ScopedPrompt prompt;
        prompt->Script(platform::Answer::Cancel);
        EXPECT_TRUE(gridlp::AcceptRasterSize(raster, 1)) << "Cancel goes on";
        EXPECT_EQ(prompt->QuestionCount(), c.questioned ? 1u : 0u);
        if (c.questioned) {
            EXPECT_EQ(prompt->LastText(), gridlp::kTooLarge);
            prompt->Script(platform::Answer::Ok);
            EXPECT_FALSE(gridlp::AcceptRasterSize(raster, 1)) << "OK abandons the section";
        }
    }
}

TEST(SectionRaster, TheWholeJobWithoutEdgesIsWarnedTwice)
{
    CField f = Rectangle(100, 100);
    CPointDatabase points;
    SectionRaster raster;
    raster.rows = 201;
    raster.columns = 51;
    platform::ScopedPrompt prompt;
    prompt->Script({platform::Answer::Cancel, platform::Answer::Cancel});
    EXPECT_TRUE(gridlp::AcceptRasterSize(raster, 0));
    ASSERT_EQ(prompt->QuestionCount(), 2u);
    EXPECT_EQ(prompt->Texts()[0], gridlp::kTooLargeNoEdges);
    EXPECT_EQ(prompt->Texts()[1], gridlp::kTooLarge);
    // OK on the first ends it there.
    prompt->Clear();
    prompt->Script(platform::Answer::Ok);
    EXPECT_FALSE(gridlp::AcceptRasterSize(raster, 0));
    EXPECT_EQ(prompt->QuestionCount(), 1u);
    // A section other than 0 without an outline is not graded at all.
    f.m_sections[1].pop_back();
    EXPECT_FALSE(gridlp::LayOutSectionRaster(f, points, 1, 10, raster));
}

TEST(SectionRaster, NodesOnTheOutlineGetTheSectionsLimits)
{
    CField f = Rectangle(40, 20);
    f.m_useMinX[1] = 1;
    f.m_minX[1] = 0.2;
    f.m_useMaxY[1] = 1;
    f.m_maxY[1] = 0.8;
    f.m_maxX[1] = 5;  // switched off: not taken
    CPointDatabase points;
    SectionRaster raster;
    ASSERT_TRUE(gridlp::LayOutSectionRaster(f, points, 1, 10, raster));
    ASSERT_EQ(raster.rows, 5);
    ASSERT_EQ(raster.columns, 3);
    gridlp::SetSectionLimits(f, 1, raster);
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.columns; ++c) {
            // Every node lies in the rectangle or on its edge.
            EXPECT_DOUBLE_EQ(raster.minX[r][c], 0.2) << r << "," << c;
            EXPECT_DOUBLE_EQ(raster.maxY[r][c], 0.8);
            EXPECT_GT(raster.maxX[r][c], 1e10);
            EXPECT_GT(raster.minY[r][c], 1e10);
            EXPECT_DOUBLE_EQ(raster.bearing[r][c], 90);
        }
}
