// The field model: outlines, loop ordering, defaults and the section checks.

#include <gtest/gtest.h>

#include "fields/Field.h"
#include "tests/support/FieldTestSupport.h"

using fieldtest::AddRectangle;
using fieldtest::FieldTest;

namespace {

// Checks a CField that is built in memory, without any stream or file. The tests add vertices,
// links that name vertices by index and sections that name links by index, then ask the field for
// outlines, loops, identifiers and defaults. The outline cases come from a table, and each row
// gets a field of its own. Tests on the FieldTest fixture also count the messages the field sends
// to the prompt or change the settings it reads. In the table, U marks a link end that names no
// vertex.
constexpr int U = CField::kUnset;

// The numbers in section are positions in links, and those in links are positions in vertices;
// some rows point outside these lists on purpose. The flag closed is the answer expected from both
// GetSectionOutline and IsSectionClosed.
struct OutlineCase {
    const char* name;
    std::vector<std::pair<double, double>> vertices;
    std::vector<std::pair<int, int>> links;
    std::vector<std::uint16_t> section;
    bool closed;
    int points;  // points left in the lists
};

// Googletest prints a failing parameter through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const OutlineCase& c)
{
    return out << c.name;
}

// A closed outline repeats its first point, so the triangle leaves 4 points and the square 5. A
// refused outline may keep the points walked so far: OutAndBack goes 0, 1, 4, 1, 2, 3, 0 and
// leaves 7, and is refused although it ends where it began. In the last row link index 9 is passed
// over and the triangle still closes.
const OutlineCase kOutlineCases[] = {
    {"Triangle", {{0, 0}, {10, 0}, {5, 8}}, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}, true, 4},
    {"SquareLinksShuffledAndReversed",
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
     {{1, 0}, {2, 3}, {1, 2}, {0, 3}},
     {2, 0, 3, 1},
     true,
     5},
    {"TwoLinksBetweenTheSameVertices", {{0, 0}, {10, 0}}, {{0, 1}, {1, 0}}, {0, 1}, false, 3},
    {"OutAndBack",
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}},
     {{0, 1}, {1, 4}, {4, 1}, {1, 2}, {2, 3}, {3, 0}},
     {0, 1, 2, 3, 4, 5},
     false,
     7},
    {"UnsetLinkEnd",
     {{0, 0}, {10, 0}, {5, 8}},
     {{0, 1}, {1, U}, {U, 2}, {2, 0}},
     {0, 1, 2, 3},
     false,
     5},
    {"TwoSeparateLoops",
     {{0, 0}, {10, 0}, {5, 8}, {20, 0}, {30, 0}, {25, 8}},
     {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}},
     {0, 1, 2, 3, 4, 5},
     false,
     0},
    {"VertexUsedOnce", {{0, 0}, {10, 0}, {5, 8}}, {{0, 1}, {1, 2}}, {0, 1}, false, 0},
    {"VertexBeyondTheList",
     {{0, 0}, {10, 0}, {5, 8}},
     {{0, 1}, {1, 7}, {7, 0}},
     {0, 1, 2},
     false,
     2},
    {"LinkIndexBeyondTheList",
     {{0, 0}, {10, 0}, {5, 8}},
     {{0, 1}, {1, 2}, {2, 0}},
     {0, 1, 2, 9},
     true,
     4},
};

class OutlineTest : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTest, BuildsTheBoundaryOrRefuses)
{
    const OutlineCase& c = GetParam();
    CField field;
    // Added in row order, so positions in the row become the indexes in the field.
    for (const auto& [x, y] : c.vertices) field.AddVertex(x, y);
    for (const auto& [a, b] : c.links) field.AddLink(a, b);
    field.AddSection(c.section);
    std::vector<double> X, Y;
    EXPECT_EQ(field.GetSectionOutline(0, X, Y), c.closed);
    EXPECT_EQ(field.IsSectionClosed(0), c.closed);
    // The 0 in this row is a filler that is not compared. Wrapping the literal in std::string
    // compares the text and not the pointers.
    if (c.name != std::string("TwoSeparateLoops")) {
        EXPECT_EQ(static_cast<int>(X.size()), c.points);
    }
    if (c.closed) {
        EXPECT_DOUBLE_EQ(X.front(), X.back());
        EXPECT_DOUBLE_EQ(Y.front(), Y.back());
    }
}

// The row name becomes part of the test name, so a new row needs a unique name of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Sections, OutlineTest, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The list is flat, two entries per link: (0,1), (2,3), (2,1), (3,0). From 1 the chain takes (2,1)
// backwards to 2, then (2,3) to 3, and (3,0) leads back to 0. The ordered loop replaces the pairs
// in V.
TEST(OrderLinkLoopTest, ChainsPairsInEitherDirection)
{
    std::vector<int> V{0, 1, 2, 3, 2, 1, 3, 0};
    ASSERT_TRUE(CField::OrderLinkLoop(V));
    EXPECT_EQ(V, (std::vector<int>{0, 1, 2, 3, 0}));
    // This chain ends at 2 and not at 0, so it is no loop.
    std::vector<int> open{0, 1, 1, 2};
    EXPECT_FALSE(CField::OrderLinkLoop(open));
    std::vector<int> tooShort{0, 1};
    EXPECT_FALSE(CField::OrderLinkLoop(tooShort));
}

TEST(SelectedLinkLoopTest, NeedsTwoLinksThatClose)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    std::vector<int> V;
    field.m_selectedLinks = {0};
    EXPECT_FALSE(field.GetSelectedLinkLoop(V));
    // The order of selection does not matter: four links give four corners plus the first one
    // again, 5 entries.
    field.m_selectedLinks = {3, 1, 0, 2};
    EXPECT_TRUE(field.GetSelectedLinkLoop(V));
    EXPECT_EQ(V.size(), 5u);
    field.m_selectedLinks = {0, 1, 2};
    EXPECT_FALSE(field.GetSelectedLinkLoop(V));
}

class FieldModelTest : public FieldTest {};

// The first failed check sends a message, further failures stay silent, and a check that passes
// makes the next failure speak again.
TEST_F(FieldModelTest, ClosureIsReportedOnceUntilAllSectionsCloseAgain)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    // One section alone is never reported.
    field.m_sections[0].pop_back();
    EXPECT_FALSE(field.IsSectionClosed(0));
    EXPECT_TRUE(field.CheckSectionsClosed("label"));
    EXPECT_EQ(Prompt().Count(), 0u);

    AddRectangle(field, 20, 0, 30, 10);
    EXPECT_FALSE(field.CheckSectionsClosed("check"));
    ASSERT_EQ(Prompt().MessageCount(), 1u);
    const std::string text = Prompt().LastText();
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the node numbers after it open.
    EXPECT_EQ(text.rfind("check\r\nSection 1 is not closed \r\n  number nodes ", 0), 0u) << text;
    // The answer stays false even when the message is held back.
    EXPECT_FALSE(field.CheckSectionsClosed("check"));
    EXPECT_EQ(Prompt().MessageCount(), 1u);

    field.m_sections[0].push_back(3);
    EXPECT_TRUE(field.CheckSectionsClosed("check"));
    field.m_sections[0].pop_back();
    EXPECT_FALSE(field.CheckSectionsClosed("check"));
    EXPECT_EQ(Prompt().MessageCount(), 2u);
}

// Sections count as identical when they hold the same links in whatever order. Three such sections
// make three pairs; the fourth lacks link 3 and matches none.
TEST_F(FieldModelTest, IdenticalSectionsAreReportedPairByPair)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    field.AddSection({3, 2, 1, 0});
    field.AddSection({0, 1, 2, 3});
    field.AddSection({0, 1, 2});
    EXPECT_TRUE(field.ReportIdenticalSections());
    const auto texts = Prompt().Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Field sections 1 and 2 are identical\nPlease remove one of the sections.");
    EXPECT_EQ(texts[1], "Field sections 1 and 3 are identical\nPlease remove one of the sections.");
    EXPECT_EQ(texts[2], "Field sections 2 and 3 are identical\nPlease remove one of the sections.");
}

TEST_F(FieldModelTest, PaddingFillsEveryListWithItsDefault)
{
    CField field;
    // Resizing the section list directly leaves the lists that run parallel to it short, which is
    // the state to be padded.
    field.m_sections.resize(3);
    field.m_bearing = {45.0};
    field.SetSectionDefaults();
    EXPECT_EQ(field.m_bearing, (std::vector<double>{45, 90, 90}));
    EXPECT_EQ(field.m_maxCut, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(field.m_smooth, (std::vector<double>{40, 40, 40}));
    EXPECT_EQ(field.m_smoothHalf, (std::vector<double>{20, 20, 20}));
    EXPECT_EQ(field.m_cutFill, (std::vector<double>{150, 150, 150}));
    EXPECT_EQ(field.m_type, (std::vector<std::uint16_t>{0, 0, 0}));
    EXPECT_EQ(field.m_description.size(), 3u);
    EXPECT_EQ(field.m_name.size(), 3u);
    for (const auto* list : {&field.m_borrow, &field.m_aa, &field.m_heightShift, &field.m_maxSlope,
                             &field.m_minRL, &field.m_designGradeY})
        EXPECT_EQ(*list, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(field.m_lsqGraded.size(), 3u);
    EXPECT_EQ(field.m_useSmooth.size(), 3u);
    // The ratio lists are not padded.
    EXPECT_TRUE(field.m_ratioUsed.empty());
    EXPECT_TRUE(field.m_ratioAchieved.empty());

    // The settings are read at each call: the earlier padding gave 150 and type 0, the entry added
    // now gets 120 and kAllWay.
    m_settings->SetInt("Options", "CutFill", 120);
    m_settings->SetString("Options", "DefaultSolution", "AllWay");
    field.m_sections.resize(4);
    field.SetSectionDefaults();
    EXPECT_EQ(field.m_cutFill.back(), 120);
    EXPECT_EQ(field.m_type.back(), CField::kAllWay);
}

// The match respects case, Variable wins when both words occur, and unknown or empty text gives
// type 0.
TEST_F(FieldModelTest, DefaultSolutionText)
{
    const std::pair<const char*, int> cases[] = {{"Plane", 0},  {"Variable", 1},
                                                 {"AllWay", 2}, {"AllWay Variable", 1},
                                                 {"allway", 0}, {"", 0}};
    for (const auto& [text, type] : cases) {
        m_settings->SetString("Options", "DefaultSolution", text);
        EXPECT_EQ(CField::DefaultSolutionType(), type) << text;
    }
}

// Identifiers are separate from indexes. A new link gets the highest identifier plus one; 7 is
// taken as given, while 0 and 0xFFFF ask for the next free one, here 8 and 9.
TEST_F(FieldModelTest, LinkIdsAndFlags)
{
    CField field;
    field.AddVertex(0, 0);
    field.AddVertex(1, 0);
    EXPECT_EQ(field.GetMaxLinkId(), 0);
    EXPECT_EQ(field.GetLinkId(field.AddLink(0, 1)), 1);
    EXPECT_EQ(field.GetLinkId(field.AddLinkWithId(0, 1, 0, 7)), 7);
    EXPECT_EQ(field.GetLinkId(field.AddLinkWithId(0, 1, 0, 0)), 8);
    EXPECT_EQ(field.GetLinkId(field.AddLinkWithId(0, 1, 0, 0xFFFF)), 9);
    EXPECT_EQ(field.GetLinkStart(-1), CField::kUnset);
    EXPECT_EQ(field.GetLinkEnd(99), CField::kUnset);

    // Fence and hinge bits live side by side.
    field.ToggleLinkFlag(0, CField::kHingeLink);
    field.ToggleLinkFlag(0, CField::kFenceLink);
    EXPECT_TRUE(field.IsHingeLink(0));
    EXPECT_TRUE(field.IsFenceLink(0));
    field.ToggleLinkFlag(0, CField::kFenceLink);
    EXPECT_TRUE(field.IsHingeLink(0));
    EXPECT_FALSE(field.IsFenceLink(0));
    EXPECT_EQ(field.GetLinkFlags(0), CField::kHingeLink);

    // Removing index 1, the link with identifier 7, moves the later links down but leaves their
    // identifiers alone.
    field.DeleteLink(1);
    EXPECT_EQ(field.GetLinkCount(), 3);
    EXPECT_EQ(field.GetLinkId(1), 8);
}

TEST_F(FieldModelTest, NoMoreThan65535VerticesOrLinks)
{
    CField field;
    for (int i = 0; i < CField::kMaxVertices; ++i) ASSERT_EQ(field.AddVertex(i, 0), i);
    EXPECT_EQ(field.AddVertex(1, 1), -1);
    // The two halves of a vertex can be added separately; at the limit both are refused, so the X
    // and Y lists stay equally long.
    field.AddVertexX(5);
    EXPECT_EQ(field.AddVertexY(5), -1);
    EXPECT_EQ(field.GetVertexCount(), CField::kMaxVertices);
    EXPECT_EQ(field.m_vertexY.size(), field.m_vertexX.size());
    for (int i = 0; i < CField::kMaxLinks; ++i) ASSERT_EQ(field.AddLink(0, 1), i);
    EXPECT_EQ(field.AddLink(0, 1), -1);
}

TEST_F(FieldModelTest, ClearKeepsFieldWideMembers)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    field.m_smoothBetweenDist = 12;
    field.m_currentSection = 3;
    field.m_selectedLinks = {1};
    field.SetLabelPosition(0, 1, 1);
    field.Clear();
    EXPECT_EQ(field.GetSectionCount(), 0);
    EXPECT_EQ(field.GetLinkCount(), 0);
    EXPECT_EQ(field.GetVertexCount(), 0);
    EXPECT_TRUE(field.m_bearing.empty());
    EXPECT_TRUE(field.m_selectedLinks.empty());
    // Left unset, because the call is expected to refuse and the values are not read.
    double x, y;
    EXPECT_FALSE(field.GetLabelPosition(0, x, y));
    EXPECT_EQ(field.m_smoothBetweenDist, 12);
    EXPECT_EQ(field.m_currentSection, 3);
    // With no section left, the label falls back to the index plus one.
    EXPECT_EQ(field.GetSectionLabel(0), "Section 1");
}

}  // namespace
