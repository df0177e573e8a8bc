// The Drainage Section dialog's work without a window: its tables read from
// and written to grid texts, the section sketch, and the "Design Section"
// command giving the dialog's values to the selected drains.
#include <gtest/gtest.h>

#include "drains/Drains.h"
#include "drains/SectionDesign.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::DrainTemplate;
using drains::SectionCells;
using drains::SketchLine;

SectionCells Cells(std::initializer_list<std::array<std::string, 3>> rows)
{
    SectionCells cells;
    std::size_t i = 0;
    for (const auto& r : rows) cells[i++] = r;
    return cells;
}

TEST(SectionTable, RowsAfterAnEmptyRowAreKeptAndHalfRowsAreNamed)
{
    std::vector<int> half;
    const auto t = drains::ReadSectionTable(Cells({{"1", "-0.5", "toe"},
                                                   {"", "", ""},
                                                   {" 4.5 ", "0.25", "top"},
                                                   {"6", "", "x"},
                                                   {"", "2", ""},
                                                   {"abc", "1", ""}}),
                                            &half);
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.offsets[0], 1);
    EXPECT_EQ(t.heights[0], -0.5);
    EXPECT_EQ(t.codes[0], "toe");
    EXPECT_EQ(t.offsets[1], 4.5);
    EXPECT_EQ(t.codes[1], "top");
    // A text that is no number reads as 0.
    EXPECT_EQ(t.offsets[2], 0);
    EXPECT_EQ(t.heights[2], 1);
    EXPECT_EQ(half, (std::vector<int>{4, 5}));
    for (int i = 3; i < DrainTemplate::kRows; ++i) {
        EXPECT_EQ(t.offsets[std::size_t(i)], 1e15);
        EXPECT_EQ(t.codes[std::size_t(i)], "");
    }
}

TEST(SectionTable, FilledTextsReadBackToTheSameTable)
{
    std::array<double, 20> o{}, h{};
    std::array<std::string, 20> c;
    o.fill(1e15);
    h.fill(1e15);
    o[0] = 1.23456, h[0] = -2, c[0] = "a";
    o[1] = 1e15, h[1] = 3, c[1] = "b";     // the height alone
    o[2] = 1e15, h[2] = 1e15, c[2] = "c";  // neither: no code either
    const SectionCells cells = drains::FillSectionTable(3, o, h, c);
    EXPECT_EQ(cells[0], (std::array<std::string, 3>{"1.235", "-2.000", "a"}));
    EXPECT_EQ(cells[1], (std::array<std::string, 3>{"", "3.000", "b"}));
    EXPECT_EQ(cells[2], (std::array<std::string, 3>{"", "", ""}));
    EXPECT_EQ(cells[3], (std::array<std::string, 3>{"", "", ""}));
    std::vector<int> half;
    const auto back = drains::ReadSectionTable(cells, &half);
    EXPECT_EQ(back.count, 1);
    EXPECT_EQ(half, std::vector<int>{2});
}

std::vector<std::array<int, 2>> Points(std::initializer_list<std::array<int, 2>> p)
{
    return p;
}

// The batter sides are drawn to the scale of the tables: with both sides
// on, 60 units across (3.35 pixels each) and 20 up (7.5 pixels each), the
// drain's bottom at the axes' crossing. The widths and grades typed move
// the figure.
TEST(SectionSketch, EachSideIsDrawnByItsChoicesToTheScaleOfItsValues)
{
    const int W = 201, H = 150, b = 100, c = 100;
    const double across = W / 60.0, up = H / 20.0;
    drains::SketchState s;
    auto lines = drains::SectionSketch(W, H, s);
    ASSERT_EQ(lines.size(), 2u);  // the two axes alone
    EXPECT_EQ(lines[0].points, Points({{0, b}, {W, b}}));
    EXPECT_EQ(lines[1].points, Points({{c, 0}, {c, H}}));

    // V drains without banks, black: the up and the down batter from the
    // bottom out to the edge (29.85 units) at their grades.
    s.leftOn = s.rightOn = true;
    s.left.upBatter = 20;
    s.left.downBatter = 10;
    s.right.upBatter = s.right.downBatter = 10;
    lines = drains::SectionSketch(W, H, s);
    ASSERT_EQ(lines.size(), 6u);
    const double edge = 100 * 60.0 / W;
    EXPECT_EQ(lines[2].points.front(), (std::array<int, 2>{c, b}));
    EXPECT_EQ(lines[2].points.back()[0], 0);
    EXPECT_NEAR(lines[2].points.back()[1], b - up * edge * 0.2, 1);
    EXPECT_NEAR(lines[3].points.back()[1], b + up * edge * 0.1, 1);
    EXPECT_EQ(lines[3].colour, drains::kSketchBlack);
    EXPECT_NEAR(lines[4].points.back()[0], W, 1);
    EXPECT_NEAR(lines[4].points.back()[1], b - up * 30.15 * 0.1, 1);
    // A steeper up batter rises more, and one too steep for the sketch ends
    // at its top.
    s.left.upBatter = 40;
    EXPECT_NEAR(drains::SectionSketch(W, H, s)[2].points.back()[1], b - up * edge * 0.4, 1);
    s.left.upBatter = 100;
    lines = drains::SectionSketch(W, H, s);
    EXPECT_EQ(lines[2].points.back()[1], 0);
    EXPECT_NEAR(lines[2].points.back()[0], c - across * 100 / up, 1);

    // A box drain 4 wide, a bank on the right 0.5 high at 25 % out of the
    // drain with a top 3 wide: cyan, the bank's rise and top to scale, the
    // down batter from its top outward, the up batter a line of its own.
    s.drainType = 1;
    s.drainWidth = 4;
    s.rightBank = true;
    s.right.bankHeight = 0.5;
    s.right.bankGrade = 25;
    s.right.bankTopWidth = 3;
    lines = drains::SectionSketch(W, H, s);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].colour, drains::kSketchCyan);
    EXPECT_EQ(lines[2].points[1], (std::array<int, 2>{static_cast<int>(c - 2 * across), b}));
    const auto& bank = lines[4].points;
    ASSERT_EQ(bank.size(), 5u);
    EXPECT_EQ(bank[1], (std::array<int, 2>{static_cast<int>(c + 2 * across), b}));
    EXPECT_EQ(bank[2], (std::array<int, 2>{static_cast<int>(c + 4 * across),
                                           static_cast<int>(b - 0.5 * up)}));
    EXPECT_EQ(bank[3], (std::array<int, 2>{static_cast<int>(c + 7 * across),
                                           static_cast<int>(b - 0.5 * up)}));
    EXPECT_NEAR(bank[4][1], b - up * (0.5 - (30.15 - 7) * 0.1), 1);
    EXPECT_EQ(lines[5].points.front(), bank[3]);
    EXPECT_LT(lines[5].points.back()[1], bank[3][1]);
    // A wider box moves its bottom's edge out.
    s.drainWidth = 8;
    EXPECT_EQ(drains::SectionSketch(W, H, s)[2].points[1],
              (std::array<int, 2>{static_cast<int>(c - 4 * across), b}));

    // A batter of a set width ends that far out, rising and falling 2.
    s.drainType = 0;
    s.rightBank = false;
    s.left.batterType = 1;
    s.left.batterWidth = 6;
    lines = drains::SectionSketch(W, H, s);
    EXPECT_NEAR(lines[2].points.back()[0], c - 6 * across, 1);
    EXPECT_NEAR(lines[2].points.back()[1], b - 2 * up, 1);
    EXPECT_NEAR(lines[3].points.back()[1], b + 2 * up, 1);
}

TEST(SectionSketch, TablesAreScaledToTheirExtents)
{
    const int W = 200, H = 150, b = 100, c = 100;
    drains::SketchState s;
    s.leftOn = s.leftTable = true;
    s.leftRows = {{0, 0}, {30, 5}};
    // L = 30, R = 20, t = 50 + 10; lo 0, hi 5, u = 15.
    auto lines = drains::SectionSketch(W, H, s);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].colour, drains::kSketchMagenta);
    EXPECT_EQ(lines[2].points, Points({{c, b}, {0, b - 25}}));
    // The arrow from the last row: (40, 10) and (40, 0).
    EXPECT_EQ(lines[3].points, Points({{0, b - 25}, {c - 133, b - 50}}));
    EXPECT_EQ(lines[4].points, Points({{0, b - 25}, {c - 133, b}}));

    // A table that is on but empty: one pair of black lines from the centre.
    s.leftRows.clear();
    lines = drains::SectionSketch(W, H, s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].points.front(), (std::array<int, 2>{c, b}));
    EXPECT_EQ(lines[2].colour, drains::kSketchBlack);

    // Only the right side with a flat table: no height span, still a finite
    // picture inside the area.
    s.leftOn = s.leftTable = false;
    s.rightOn = s.rightTable = true;
    s.rightRows = {{0, 0}, {10, 0}};
    lines = drains::SectionSketch(W, H, s);
    for (const SketchLine& l : lines)
        for (const auto& p : l.points) {
            EXPECT_GE(p[1], -H);
            EXPECT_LE(p[1], 2 * H);
        }
}

class ApplySectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c"}) {
            auto d = draintest::MakeDrain({0, 50}, {0, 0}, name);
            m_drains.Add(std::move(d));
        }
        for (auto* a : {&t.m_LeftOffsets, &t.m_LeftHeights, &t.m_RightOffsets, &t.m_RightHeights})
            a->fill(1e15);
        t.m_DrainWidth = 3;
        t.m_DrainType = 0;
        t.m_LeftBatterType = 1;
        t.m_LeftBatterWidth = 7;
        t.m_RightEnabled = 0;
        t.m_LeftEnabled = 1;
        t.m_LeftIntersectSurface = 0;
        t.m_RightBank = 1;
        t.m_RightBankHeight = 0.4;
        t.m_LeftTableEnabled = 1;
        t.m_LeftRowCount = 2;
        t.m_LeftOffsets[0] = 1, t.m_LeftHeights[0] = -1, t.m_LeftCodes[0] = "x";
        t.m_LeftOffsets[1] = 5, t.m_LeftHeights[1] = 0, t.m_LeftCodes[1] = "y";
        t.m_LeftVariable = 1;
        t.m_LeftBatterWidthMin = 2, t.m_LeftBatterWidthMax = 9;
        t.m_RightUpBatterMin = 4, t.m_RightUpBatter = 11, t.m_RightUpBatterMax = 30;
    }
    drains::CDrains m_drains;
    draintest::GroundView m_view{[](double, double) { return 100.0; }};
    DrainTemplate t;
};

TEST_F(ApplySectionTest, TheSelectedDrainsTakeEveryValueAndTheCurrentStays)
{
    m_drains.m_Current = 1;
    m_drains.GetDrain(0).m_Selected = 1;
    m_drains.GetDrain(2).m_Selected = 1;
    EXPECT_EQ(m_drains.GetSelectedIndices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(drains::ApplySectionToDrains(m_drains, m_view, t), 2);
    EXPECT_EQ(m_drains.m_Current, 1);
    for (int i : {0, 2}) {
        const drains::CDrain& d = m_drains.GetDrain(i);
        DrainTemplate back;
        d.GetTemplate(back);
        EXPECT_EQ(back.WriteBytes(), t.WriteBytes()) << i;
    }
    // The drain not selected keeps its own.
    EXPECT_EQ(m_drains.GetDrain(1).m_DrainWidth, 8);
}

TEST_F(ApplySectionTest, WithoutASelectionTheCurrentDrainTakesIt)
{
    m_drains.m_Current = 2;
    EXPECT_EQ(drains::ApplySectionToDrains(m_drains, m_view, t), 1);
    EXPECT_EQ(m_drains.GetDrain(2).m_LeftBatterWidth, 7);
    EXPECT_EQ(m_drains.GetDrain(0).m_LeftBatterWidth, 5);
    m_drains.m_Current = -1;
    EXPECT_EQ(drains::ApplySectionToDrains(m_drains, m_view, t), 0);
}

}  // namespace
