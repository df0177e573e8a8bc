// The Results pane's figures: per-section cut and fill with their totals, the
// volume per hectare or acre, and the ratio after the borrow.
#include <gtest/gtest.h>

#include "fields/Field.h"
#include "gridlp/ResultsFigures.h"
#include "tests/support/FieldTestSupport.h"

namespace {

// Fills a field with known volumes, section by section, and checks the text the results
// computation returns for them. Section writes one section's inputs into the shared m_field, so
// the sections must be in place before a test passes the field and a unit code to
// ComputeResultsFigures. The parameterised suite at the end sends one section per case down the
// same path to pin down the ratio after the borrow.
class ResultsFiguresTest : public fieldtest::FieldTest {
protected:
    // Sections with (cut, fill, per-area, ratio %, borrow).
    void Section(double cut, double fill, double perArea, double ratio, double borrow)
    {
        const int s = fieldtest::AddRectangle(m_field, 0, 0, 10, 10);
        // These three arrays are grown to reach index s, but m_cutFill and m_borrow are written
        // below without a resize, so AddRectangle must already have made room in them.
        m_field.m_cutVol.resize(s + 1);
        m_field.m_fillVol.resize(s + 1);
        m_field.m_cutPerHa.resize(s + 1);
        m_field.m_cutVol[s] = cut;
        m_field.m_fillVol[s] = fill;
        m_field.m_cutPerHa[s] = perArea;
        m_field.m_cutFill[s] = ratio;
        m_field.m_borrow[s] = borrow;
    }
    CField m_field;
};

TEST_F(ResultsFiguresTest, AFieldWithoutSectionsShowsEmptyGroupsWithTheirUnitName)
{
    auto f = gridlp::ComputeResultsFigures(m_field, 0);
    EXPECT_TRUE(f.cutFill.empty());  // no totals row either
    EXPECT_TRUE(f.perArea.empty());
    EXPECT_TRUE(f.ratios.empty());
    EXPECT_EQ(f.perAreaGroup, "M**3 per Hectare");
    EXPECT_EQ(gridlp::ComputeResultsFigures(m_field, 1).perAreaGroup, "Yds**3 per Acre");
}

TEST_F(ResultsFiguresTest, MetresShowTheVolumesAndAGreyTotalOfTheUnroundedSums)
{
    // The extra 0.0004 tells two ways of totalling apart: the rounded rows would add up to 100.000
    // + 20.000 = 120.000, while the true sum 120.0008 prints as 120.001.
    Section(100.0004, 50.0004, 123.4, 150, 0);
    Section(20.0004, 80.0004, 77.6, 150, 0);
    auto f = gridlp::ComputeResultsFigures(m_field, 0);
    ASSERT_EQ(f.cutFill.size(), 3u);
    EXPECT_EQ(f.cutFill[0].name, "100.000");
    EXPECT_EQ(f.cutFill[0].value, "50.000");
    EXPECT_EQ(f.cutFill[0].description, "Cut Fill section ?");
    EXPECT_FALSE(f.cutFill[0].total);
    EXPECT_TRUE(f.cutFill[2].total);
    EXPECT_EQ(f.cutFill[2].name, "120.001");  // 100.0004 + 20.0004
    EXPECT_EQ(f.cutFill[2].value, "130.001");
    ASSERT_EQ(f.perArea.size(), 2u);
    EXPECT_EQ(f.perArea[0].name, "Sect 1");
    EXPECT_EQ(f.perArea[0].value, "123");
    EXPECT_EQ(f.perArea[1].value, "78");
    EXPECT_EQ(f.ratios[0].value, "2.00");
    EXPECT_EQ(f.ratios[1].description, "Actual Cut Fill Ratio");
}

TEST_F(ResultsFiguresTest, FeetShowCubicYardsAndYardsPerAcre)
{
    Section(270, 54, 270, 150, 0);
    // Both unit codes must give the same imperial figures.
    for (int unit : {1, 4}) {
        auto f = gridlp::ComputeResultsFigures(m_field, unit);
        EXPECT_TRUE(f.imperial);
        EXPECT_EQ(f.cutFill[0].name, "10.000");  // 270 ft3 = 10 yd3
        EXPECT_EQ(f.cutFill[0].value, "2.000");
        EXPECT_EQ(f.perArea[0].value, "44");  // 270 x 4.356 / 27 = 43.56
        EXPECT_EQ(f.ratios[0].value, "5.00");
    }
}

struct BorrowCase {
    const char* name;
    double cut, fill, ratio, borrow;
    const char* shown;
};

class ResultsBorrow : public ResultsFiguresTest,
                      public ::testing::WithParamInterface<BorrowCase> {};

TEST_P(ResultsBorrow, TheRatioAfterTheBorrow)
{
    const BorrowCase& c = GetParam();
    Section(c.cut, c.fill, 0, c.ratio, c.borrow);
    EXPECT_EQ(gridlp::ComputeResultsFigures(m_field, 0).ratios[0].value, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsBorrow,
    ::testing::Values(BorrowCase{"NegativeBorrowLowersTheCut", 150, 100, 150, -30, "1.20"},
                      BorrowCase{"PositiveBorrowRaisesTheFillByItsRatioFraction", 150, 100, 150, 30,
                                 "1.25"},
                      BorrowCase{"SmallBorrowChangesNothing", 150, 100, 150, 0.0009, "1.50"},
                      BorrowCase{"NoFillGivesTenThousand", 150, 0.0005, 150, 0, "10000.00"},
                      BorrowCase{"ARatioOfZeroLeavesTheFill", 150, 100, 0, 30, "1.50"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
