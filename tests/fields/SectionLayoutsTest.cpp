// Ring sectors around a pivot and bays along a grid's axes: the lists the
// dialogs' texts give, the vertices, links and sections laid out, the margins
// and gaps, and the entries of each new section.
#include "fields/SectionLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "tests/support/TestNames.h"
#include "tests/support/FieldTestSupport.h"

using planview::ViewConversion;

namespace {

using fields::BaysLayout;

struct XY {
    double x, y;
};

// Corners of a ring section in the order they were laid: V1 inner start,
// V2 outer start, V4 outer end, V3 inner end (links V1-V2, V2-V4, V4-V3).
struct Sector {
    XY v1, v2, v3, v4;
};

// Reads the corners back from the link order alone, so it needs at least three links laid as
// V1-V2, V2-V4, V4-V3. The end of links[2] comes before the end of links[1] because Sector lists
// v3 ahead of v4.
Sector SectorOf(const CField& f, int s)
{
    const auto& links = f.GetSectionLinks(s);
    auto at = [&](int v) { return XY{f.GetVertexX(v), f.GetVertexY(v)}; };
    return Sector{at(f.GetLinkStart(links[0])), at(f.GetLinkEnd(links[0])),
                  at(f.GetLinkEnd(links[2])), at(f.GetLinkEnd(links[1]))};
}

void ExpectAt(XY p, double x, double y, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
}

// Shoelace sum over consecutive outline points. No term joins the last point to the first, so the
// outline has to repeat its first point at the end. The absolute value makes the direction of
// travel irrelevant, and -1 marks a section without an outline, since a real area cannot be
// negative.
double OutlineArea(const CField& f, int s)
{
    std::vector<double> X, Y;
    if (!f.GetSectionOutline(s, X, Y)) return -1;
    double a = 0;
    for (std::size_t i = 0; i + 1 < X.size(); ++i) a += X[i] * Y[i + 1] - X[i + 1] * Y[i];
    return std::fabs(a) / 2;
}

// Sectors start at north around the origin, with radii 10 and 100, so expected corners can be read
// straight off the axes. MarginList pads the margins to one per radial, which is one more than the
// sectors.
fields::CircularLayout Ring(int sectors, double angle, const std::string& margins = "")
{
    fields::CircularLayout r;
    r.pivotX = 0;
    r.pivotY = 0;
    r.radius = 100;
    r.innerRadius = 10;
    r.startBearing = 0;
    r.sectors = sectors;
    r.angle = angle;
    r.margins = fields::MarginList(margins, sectors);
    return r;
}

}  // namespace

// ---- texts ---------------------------------------------------------------------------------

TEST(SectionLayoutTexts, TheLeadingNumberIsReadAndTheRestIgnored)
{
    struct Case {
        const char* text;
        double value;
        bool read;
    };
    // Reading stops at the first character that cannot continue a decimal number. "1e" gives 1
    // because an exponent without digits is not taken, and "0x10" gives 0 because hexadecimal is
    // not recognised and reading ends at the x. A sign or a point without digits is no number at
    // all.
    for (const Case c :
         {Case{"12.5abc", 12.5, true}, Case{"  -3", -3, true}, Case{"+4e2x", 400, true},
          Case{".5", 0.5, true}, Case{"1e", 1, true}, Case{"7.", 7, true}, Case{"abc", 0, false},
          Case{"", 0, false}, Case{"-", 0, false}, Case{"0x10", 0, true}, Case{"inf", 0, false},
          Case{" . 5", 0, false}}) {
        // Starts as the opposite of the expected flag, so the check fails unless LeadingNumber
        // writes the flag both on success and on failure.
        bool read = !c.read;
        EXPECT_DOUBLE_EQ(fields::LeadingNumber(c.text, &read), c.value) << '"' << c.text << '"';
        EXPECT_EQ(read, c.read) << '"' << c.text << '"';
    }
}

TEST(SectionLayoutTexts, MarginListsAreSplitAndPaddedToOneMoreThanTheSectors)
{
    struct Case {
        const char* text;
        int sectors;
        std::vector<double> margins;
    };
    // Missing, empty and unreadable pieces all become 0, in place, so later margins keep their
    // radial: ",3" puts 3 on the second one. The list is padded but never cut, as "1,2,3,4" for
    // one sector keeps four entries although two are needed.
    for (const Case& c :
         {Case{"5", 2, {5, 0, 0}}, Case{"4,4,4", 2, {4, 4, 4}}, Case{",3", 2, {0, 3, 0}},
          Case{"1,2,", 2, {1, 2, 0}}, Case{"1,,2", 3, {1, 0, 2, 0}}, Case{"", 1, {0, 0}},
          Case{"x,2", 1, {0, 2}}, Case{"1,2,3,4", 1, {1, 2, 3, 4}}})
        EXPECT_EQ(fields::MarginList(c.text, c.sectors), c.margins) << '"' << c.text << '"';
}

TEST(SectionLayoutTexts, BayListsAreFilledWithTheirFirstValue)
{
    constexpr double kNone = CField::kNoValue;
    struct Case {
        const char* text;
        int count;
        double emptyFill;
        std::vector<double> values;
    };
    // The two fills differ. A blank text takes emptyFill throughout, while a text with content
    // repeats its first value past its end. A piece that is empty or unreadable inside such a text
    // is 0: "10,,30" for four gives 10, 0, 30 and then 10 again, and "abc" gives zeros, not
    // kNoValue.
    for (const Case& c : {Case{"100,50", 3, 0, {100, 50, 100}}, Case{"100", 2, 0, {100, 100}},
                          Case{"", 2, kNone, {kNone, kNone}}, Case{"  ", 1, kNone, {kNone}},
                          Case{"0.5", 3, kNone, {0.5, 0.5, 0.5}}, Case{"", 2, 0, {0, 0}},
                          Case{"abc", 2, kNone, {0, 0}}, Case{"1,2,3,4", 2, 0, {1, 2, 3, 4}},
                          Case{"10,,30", 4, 0, {10, 0, 30, 10}}})
        EXPECT_EQ(fields::BayList(c.text, c.count, c.emptyFill), c.values) << '"' << c.text << '"';
}

TEST(SectionLayoutTexts, ANumberListNeedsANumberInEveryPiece)
{
    struct Case {
        const char* text;
        bool blankAllowed;
        bool ok;
    };
    // This check is stricter than BayList, which would quietly read the gap in "100,,50" as 0. The
    // blankAllowed flag excuses only a wholly blank text, so "x" still fails with it set. A unit
    // after the number passes, because only the leading number of a piece matters.
    for (const Case c :
         {Case{"100, 50", false, true}, Case{"0.5", false, true}, Case{"", true, true},
          Case{" ", true, true}, Case{"", false, false}, Case{"100,,50", false, false},
          Case{"1,2,", false, false}, Case{"x", true, false}, Case{"5m, 6m", false, true}})
        EXPECT_EQ(fields::IsNumberList(c.text, c.blankAllowed), c.ok) << '"' << c.text << '"';
}

// ---- clearing ------------------------------------------------------------------------------

namespace {

class RecordingView : public fields::IFieldEditView {
public:
    const ViewConversion& Conversion() const override { return m_conversion; }
    // The argument is a link index, which is turned into an id at once, while the link is still in
    // the field. Indices may come to mean other links once some are removed, but the recorded ids
    // can still be compared afterwards.
    void DeleteLinkPoints(int link) override { ids.insert(m_field->GetLinkId(link)); }
    std::set<int> ids;
    // Not owned, and it must be set before the view is handed to RemoveAllSections, since
    // DeleteLinkPoints dereferences it unchecked.
    const CField* m_field = nullptr;

private:
    ViewConversion m_conversion;
};

}  // namespace

TEST(SectionLayoutClearing, EverySectionLinkAndVertexGoesWithTheLinkPoints)
{
    CField f;
    fieldtest::AddPolygonSection(f, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    fieldtest::AddPolygonSection(f, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
    f.AddLink(f.AddVertex(50, 50), f.AddVertex(60, 60));  // a link of no section
    f.m_selectedLinks = {0, 1};
    // Collected before the removal, as the links can no longer be asked for their ids afterwards.
    // There are 4 + 4 + 1 = 9 ids, of which 8 belong to section links.
    std::set<int> allIds;
    for (int l = 0; l < f.GetLinkCount(); ++l) allIds.insert(f.GetLinkId(l));
    RecordingView view;
    view.m_field = &f;
    fields::RemoveAllSections(f, &view);
    EXPECT_EQ(f.GetSectionCount(), 0);
    EXPECT_EQ(f.GetLinkCount(), 0);
    EXPECT_EQ(f.GetVertexCount(), 0);
    EXPECT_TRUE(f.m_selectedLinks.empty());
    for (const auto* list : {&f.m_cutFill, &f.m_bearing, &f.m_minX, &f.m_maxCut})
        EXPECT_TRUE(list->empty());
    EXPECT_TRUE(f.m_name.empty());
    EXPECT_TRUE(f.m_type.empty());
    // The two sections' links took their link points; the loose link had none to take.
    EXPECT_EQ(view.ids.size(), 8u);
    for (int id : view.ids) EXPECT_TRUE(allIds.count(id));
}

// ---- ring sectors --------------------------------------------------------------------------

TEST(CircularSectionLayout, FourQuarterRingsShareTheirRadialCorners)
{
    CField f;
    fields::CircularLayout ring = Ring(4, 90);
    ring.pivotX = 1000;
    ring.pivotY = 2000;
    ring.cutFill = 135;
    ring.type = CField::kVariable;
    ring.minX = "0.1";
    ring.maxY = " 0.3 %";
    ASSERT_EQ(fields::AddCircularSections(f, ring), 4);
    EXPECT_EQ(f.GetSectionCount(), 4);
    // Four sectors lay 4 corners each, 16 in all; neighbours meet on 4 radials with 2 corners
    // each, which leaves 8 after merging. Links are not merged, so each sector keeps its own 4.
    EXPECT_EQ(f.GetVertexCount(), 8);
    EXPECT_EQ(f.GetLinkCount(), 16);
    ASSERT_EQ(f.m_vertexFlag.size(), 8u) << "the words go with the merged vertices";
    // A sector's bearing is that of its middle turned by 180 degrees, so it points in towards the
    // pivot. The first sector runs from 0 to 90: 45 + 180 = 225. The third has its middle at 225,
    // and 405 wraps round to 45.
    const double bearings[4] = {225, 315, 45, 135};
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(f.IsSectionClosed(s)) << s;
        // The sides are chords, not arcs, so a quarter ring is the difference of two right
        // triangles: 5000 - 50 = 4950.
        EXPECT_NEAR(OutlineArea(f, s), (100.0 * 100 - 10.0 * 10) / 2, 1e-6) << s;
        EXPECT_EQ(f.m_name[s], "sect" + std::to_string(s + 1));
        EXPECT_EQ(f.m_description[s], "desc" + std::to_string(s + 1));
        EXPECT_NEAR(f.m_bearing[s], bearings[s], 1e-9) << s;
        EXPECT_DOUBLE_EQ(f.m_cutFill[s], 135);
        EXPECT_EQ(f.m_type[s], CField::kVariable);
        EXPECT_EQ(f.m_useMinX[s], 1);
        EXPECT_DOUBLE_EQ(f.m_minX[s], 0.1);
        EXPECT_EQ(f.m_useMaxX[s], 0);
        EXPECT_EQ(f.m_useMinY[s], 0);
        EXPECT_EQ(f.m_useMaxY[s], 1);
        // The limits arrive as text. " 0.3 %" gives 0.3 and switches its limit on, while a limit
        // whose text was left blank stays switched off.
        EXPECT_DOUBLE_EQ(f.m_maxY[s], 0.3);
        EXPECT_DOUBLE_EQ(f.m_borrow[s], 0);
    }
    // Sector 0 runs from north to east.
    const Sector s0 = SectorOf(f, 0);
    ExpectAt(s0.v1, 1000, 2010, "V1");
    ExpectAt(s0.v2, 1000, 2100, "V2");
    ExpectAt(s0.v3, 1010, 2000, "V3");
    ExpectAt(s0.v4, 1100, 2000, "V4");
    // Every per-section list holds one entry per section.
    EXPECT_EQ(f.m_smooth.size(), 4u);
    EXPECT_EQ(f.m_aa.size(), 4u);
}

namespace {

struct MarginCase {
    const char* name;
    const char* margins;
    Sector first, second;
};

class CircularMargins : public ::testing::TestWithParam<MarginCase> {};

}  // namespace

// Each moved corner lies where the shifted radial crosses the sector's chord. A first margin of 5
// shifts the north radial to x = 5, which meets x + y = 100 at (5, 95) and x + y = 10 at (5, 5). A
// shared margin of 4 is halved: the first sector ends on y = 2, at (98, 2), and the second starts
// on y = -2, at (98, -2).
TEST_P(CircularMargins, MoveTheRadialsSquareIntoTheSectors)
{
    const MarginCase& c = GetParam();
    CField f;
    ASSERT_EQ(fields::AddCircularSections(f, Ring(2, 90, c.margins)), 2);
    const Sector got[2] = {SectorOf(f, 0), SectorOf(f, 1)};
    const Sector want[2] = {c.first, c.second};
    for (int s = 0; s < 2; ++s) {
        const std::string at = "section " + std::to_string(s) + " ";
        ExpectAt(got[s].v1, want[s].v1.x, want[s].v1.y, at + "V1");
        ExpectAt(got[s].v2, want[s].v2.x, want[s].v2.y, at + "V2");
        ExpectAt(got[s].v3, want[s].v3.x, want[s].v3.y, at + "V3");
        ExpectAt(got[s].v4, want[s].v4.x, want[s].v4.y, at + "V4");
        EXPECT_TRUE(f.IsSectionClosed(s));
    }
}

// Two quarter rings, north to east and east to south, radii 10 and 100; the
// chords are x + y = 100 (and 10) in the first, x - y = 100 (and 10) in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, CircularMargins,
    ::testing::Values(MarginCase{"none",
                                 "",
                                 {{0, 10}, {0, 100}, {10, 0}, {100, 0}},
                                 {{10, 0}, {100, 0}, {0, -10}, {0, -100}}},
                      // Only the first radial moves, by the whole margin.
                      MarginCase{"first only",
                                 "5",
                                 {{5, 5}, {5, 95}, {10, 0}, {100, 0}},
                                 {{10, 0}, {100, 0}, {0, -10}, {0, -100}}},
                      // The shared radial moves half the margin into each sector.
                      MarginCase{"all three",
                                 "4,4,4",
                                 {{4, 6}, {4, 96}, {8, 2}, {98, 2}},
                                 {{8, -2}, {98, -2}, {4, -6}, {4, -96}}},
                      MarginCase{"shared only",
                                 ",3",
                                 {{0, 10}, {0, 100}, {8.5, 1.5}, {98.5, 1.5}},
                                 {{8.5, -1.5}, {98.5, -1.5}, {0, -10}, {0, -100}}},
                      // A margin wider than the sector meets no chord: the corners stay.
                      MarginCase{"too wide",
                                 "500",
                                 {{0, 10}, {0, 100}, {10, 0}, {100, 0}},
                                 {{10, 0}, {100, 0}, {0, -10}, {0, -100}}}),
    [](const ::testing::TestParamInfo<MarginCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique, so the case names with spaces go through CaseName together with their index.
        return testnames::CaseName(info.index, info.param.name);
    });

TEST(CircularSectionLayout, NoMarginsMergeTheSharedCornersAndMarginsKeepThemApart)
{
    struct Case {
        const char* margins;
        int vertices;
    };
    // Two sectors lay 8 corners, and the 2 pairs on the shared radial merge to leave 6. A margin
    // of "5" moves only the first radial, so that merge still happens. ",3" pulls the shared
    // corners 1.5 to either side, so none coincide and all 8 stay.
    for (const Case c : {Case{"", 6}, Case{"5", 6}, Case{",3", 8}, Case{"4,4,4", 8}}) {
        CField f;
        fields::AddCircularSections(f, Ring(2, 90, c.margins));
        EXPECT_EQ(f.GetVertexCount(), c.vertices) << c.margins;
        EXPECT_EQ(f.GetLinkCount(), 8) << c.margins;
    }
}

TEST(CircularSectionLayout, AnInnerRadiusOfZeroMakesWedgesMeetingAtThePivot)
{
    CField f;
    fields::CircularLayout ring = Ring(4, 90, "2");
    ring.innerRadius = 0;
    ASSERT_EQ(fields::AddCircularSections(f, ring), 4);
    // One pivot vertex; the first sector's start radial moved off it by 2.
    const Sector s0 = SectorOf(f, 0), s1 = SectorOf(f, 1);
    // With an inner radius of 0 the margin moves only the outer corner, to where x = 2 meets the
    // chord x + y = 100. The inner corner stays on the pivot, so all the wedges can share it.
    ExpectAt(s0.v1, 0, 0, "pivot");
    ExpectAt(s0.v2, 2, 98, "outer start");
    ExpectAt(s1.v1, 0, 0, "pivot");
    ExpectAt(s1.v3, 0, 0, "pivot");
    // One pivot, four outer corners at the quarter points, and one more because the first sector
    // now starts at (2, 98) while the last still ends at (0, 100). The first and last radials have
    // separate margins even when they share a bearing.
    EXPECT_EQ(f.GetVertexCount(), 1 + 4 + 1);
    for (int s = 0; s < 4; ++s) EXPECT_GT(OutlineArea(f, s), 0) << s;
}

TEST(CircularSectionLayout, ANegativeAngleTurnsAnticlockwiseWithItsMarginsInside)
{
    CField f;
    ASSERT_EQ(fields::AddCircularSections(f, Ring(2, -90, "5")), 2);
    const Sector s0 = SectorOf(f, 0), s1 = SectorOf(f, 1);
    // North to west, the start radial moved 5 west into the sector.
    ExpectAt(s0.v2, -5, 95, "outer start");
    ExpectAt(s0.v4, -100, 0, "outer end");
    ExpectAt(s1.v4, 0, -100, "second outer end");
    // The middle bearing is -45, and turning it by 180 degrees gives 135, the same rule as for
    // clockwise rings.
    EXPECT_NEAR(f.m_bearing[0], 135, 1e-9);
}

TEST(CircularSectionLayout, NewSectionsContinueTheFieldsNamesAndWords)
{
    CField f;
    for (int s = 0; s < 3; ++s)
        fieldtest::AddPolygonSection(
            f, {{100.0 * s, 500}, {100.0 * s + 50, 500}, {100.0 * s + 50, 550}, {100.0 * s, 550}});
    for (int v = 0; v < f.GetVertexCount(); ++v) f.AddVertexFlag(static_cast<std::uint16_t>(v));
    // Raises one word above the rest, so the largest word (40), the last word (11) and the vertex
    // count (12) all differ, and the words given to new vertices show which of them they continue
    // from.
    f.m_vertexFlag[3] = 40;
    const int linksBefore = f.GetLinkCount();
    ASSERT_EQ(fields::AddCircularSections(f, Ring(2, 90)), 2);
    EXPECT_EQ(f.GetSectionCount(), 5);
    EXPECT_EQ(f.m_name[3], "sect4");
    EXPECT_EQ(f.m_name[4], "sect5");
    // New links are appended, so the link indices held by the older sections remain valid.
    for (std::uint16_t l : f.GetSectionLinks(3)) EXPECT_GE(l, linksBefore);
    // The old sections keep their corners and their words.
    EXPECT_EQ(OutlineArea(f, 0), 2500);
    ASSERT_EQ(f.m_vertexFlag.size(), static_cast<std::size_t>(f.GetVertexCount()));
    EXPECT_EQ(f.m_vertexFlag[3], 40);
    std::set<int> words(f.m_vertexFlag.begin() + 12, f.m_vertexFlag.end());
    // Entries from 12 on belong to the new vertices. Their smallest word is 41, so numbering goes
    // on from the largest existing word and cannot repeat one.
    EXPECT_EQ(*words.begin(), 41);
}

TEST(CircularSectionLayout, NothingIsAddedWithoutSectorsOrBeyondTheVertexLimit)
{
    CField f;
    fieldtest::AddPolygonSection(f, {{0, 0}, {1, 0}, {1, 1}});
    // Comparing the saved bytes catches a change to anything the field saves, not only to its
    // counts.
    const std::vector<std::uint8_t> before = f.SaveBytes();
    EXPECT_EQ(fields::AddCircularSections(f, Ring(0, 90)), 0);
    EXPECT_EQ(fields::AddCircularSections(f, Ring(-3, 90)), 0);
    // With four corners laid per sector, this number of sectors exceeds the vertex limit. The
    // request is refused as a whole rather than cut down to what fits.
    EXPECT_EQ(fields::AddCircularSections(f, Ring(CField::kMaxVertices / 4 + 1, 0.001)), 0);
    EXPECT_EQ(f.SaveBytes(), before);
}

// ---- bays ----------------------------------------------------------------------------------

namespace {

struct BaysCase {
    const char* name;
    int columns, rows;
    double columnGap, rowGap;
    BaysLayout layout;
    int vertices, links;
    // Links that two bays share.
    int shared;
};

class BaysCounts : public ::testing::TestWithParam<BaysCase> {};

// Builds a request whose lists already have one entry per column or row, as AddBays refuses lists
// that are too short. The blank grade texts become kNoValue, which leaves the grade limits
// switched off unless a test replaces them.
fields::BaysRequest Request(int columns, int rows, const std::string& lengths,
                            const std::string& heights, double columnGap, double rowGap)
{
    fields::BaysRequest r;
    r.columns = columns;
    r.rows = rows;
    r.lengths = fields::BayList(lengths, columns);
    r.heights = fields::BayList(heights, rows);
    r.columnGrades = fields::BayList("", columns, CField::kNoValue);
    r.rowGrades = fields::BayList("", rows, CField::kNoValue);
    r.columnGap = columnGap;
    r.rowGap = rowGap;
    return r;
}

// Counts each link used by more than one section once, however many sections use it.
int SharedLinks(const CField& f)
{
    std::map<int, int> uses;
    for (int s = 0; s < f.GetSectionCount(); ++s)
        for (std::uint16_t l : f.GetSectionLinks(s)) ++uses[l];
    int shared = 0;
    for (auto [l, n] : uses) shared += n > 1 ? 1 : 0;
    return shared;
}

}  // namespace

TEST_P(BaysCounts, EachLayoutLaysItsVerticesLinksAndBays)
{
    const BaysCase& c = GetParam();
    EXPECT_EQ(fields::LayoutOfGaps(c.columnGap, c.rowGap), c.layout);
    // For 2 columns and 3 rows, layout A has 3 * 4 = 12 vertices and 3 * 3 + 2 * 4 = 17 links. C
    // splits the columns, each with 8 vertices and 10 links: 16 and 20. D splits the rows, each
    // with 6 and 7: 18 and 21. B gives each of the 6 bays its own 4 and 4: 24 and 24.
    EXPECT_EQ(fields::BaysVertexCount(c.layout, c.rows, c.columns), c.vertices);
    EXPECT_EQ(fields::BaysLinkCount(c.layout, c.rows, c.columns), c.links);
    CField f;
    const fields::BaysRequest r =
        Request(c.columns, c.rows, "40,20", "10,30,5", c.columnGap, c.rowGap);
    ASSERT_EQ(fields::AddBays(f, fields::BaysFrame{}, r), c.columns * c.rows);
    EXPECT_EQ(f.GetVertexCount(), c.vertices);
    EXPECT_EQ(f.GetLinkCount(), c.links);
    EXPECT_EQ(SharedLinks(f), c.shared);
    // Sections are numbered up one column before the next begins, so s is col * rows + row. The
    // differing lengths and heights make the area check fail if rows and columns are swapped.
    for (int col = 0, s = 0; col < c.columns; ++col)
        for (int row = 0; row < c.rows; ++row, ++s) {
            EXPECT_TRUE(f.IsSectionClosed(s)) << s;
            EXPECT_NEAR(OutlineArea(f, s), r.lengths[col] * r.heights[row], 1e-6) << s;
        }
    // No vertex lies on another.
    CField merged = f;
    merged.MergeCoincidentVertices();
    EXPECT_EQ(merged.GetVertexCount(), c.vertices);
}

INSTANTIATE_TEST_SUITE_P(Cases, BaysCounts,
                         ::testing::Values(
                             // 3 links up each of the 3 column lines, 4 across between neighbours.
                             BaysCase{"A 2x3", 2, 3, 0, 0, BaysLayout::A, 12, 17, 7},
                             BaysCase{"A 1x1", 1, 1, 0, 0, BaysLayout::A, 4, 4, 0},
                             BaysCase{"A tiny gaps", 2, 3, 0.001, -0.0005, BaysLayout::A, 12, 17,
                                      7},
                             BaysCase{"C 2x3", 2, 3, 5, 0, BaysLayout::C, 16, 20, 4},
                             BaysCase{"C negative gap", 3, 1, -2, 0, BaysLayout::C, 12, 12, 0},
                             BaysCase{"D 2x3", 2, 3, 0, 5, BaysLayout::D, 18, 21, 3},
                             BaysCase{"B 2x3", 2, 3, 5, 5, BaysLayout::B, 24, 24, 0}),
                         [](const ::testing::TestParamInfo<BaysCase>& info) {
                             return testnames::CaseName(info.index, info.param.name);
                         });

TEST(BaysLayout, BaysLieAlongTheGridsAxesWithTheirGaps)
{
    struct Case {
        const char* name;
        double columnGap, rowGap;
        // Corners (u0, v0, u1, v1) of bay (column 2, row 1).
        double u0, v0, u1, v1;
    };
    // Lengths 100, 50, 100 (the first value fills up), heights 30, 20.
    for (const Case c : {Case{"A", 0, 0, 150, 30, 250, 50}, Case{"C", 10, 0, 170, 30, 270, 50},
                         Case{"D", 0, 4, 150, 34, 250, 54}, Case{"B", 10, 4, 170, 34, 270, 54}}) {
        CField f;
        fields::BaysFrame frame{1000, 2000, 30, 120};
        ASSERT_EQ(
            fields::AddBays(f, frame, Request(3, 2, "100,50", "30,20", c.columnGap, c.rowGap)), 6);
        const int bay = 2 * 2 + 1;
        double minU = 1e9, minV = 1e9, maxU = -1e9, maxV = -1e9;
        std::vector<double> X, Y;
        ASSERT_TRUE(f.GetSectionOutline(bay, X, Y)) << c.name;
        // Back into the frame: u along 30 degrees, v along 120.
        const double s1 = std::sin(std::numbers::pi / 6), c1 = std::cos(std::numbers::pi / 6);
        // Bearings run clockwise from north, so u is the offset's dot product with (sin 30, cos
        // 30), and v with (sin 120, cos 120), which equals (cos 30, -sin 30).
        for (std::size_t i = 0; i < X.size(); ++i) {
            const double dx = X[i] - 1000, dy = Y[i] - 2000;
            const double u = dx * s1 + dy * c1, v = dx * c1 - dy * s1;
            minU = std::min(minU, u), maxU = std::max(maxU, u);
            minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        EXPECT_NEAR(minU, c.u0, 1e-6) << c.name;
        EXPECT_NEAR(minV, c.v0, 1e-6) << c.name;
        EXPECT_NEAR(maxU, c.u1, 1e-6) << c.name;
        EXPECT_NEAR(maxV, c.v1, 1e-6) << c.name;
        EXPECT_DOUBLE_EQ(f.m_bearing[bay], 30) << c.name;
        EXPECT_EQ(f.m_type[bay], CField::kPlane) << c.name;
    }
}

TEST(BaysLayout, GradesFixEachColumnAndRowExceptInSeparateRectangles)
{
    for (const bool separate : {false, true}) {
        CField f;
        // Only gaps in both directions give separate rectangles (layout B), and there the
        // requested grades are not applied at all.
        fields::BaysRequest r = Request(2, 2, "50", "50", separate ? 5 : 0, separate ? 5 : 0);
        r.columnGrades = fields::BayList("0.5", 2, CField::kNoValue);
        r.rowGrades = fields::BayList("", 2, CField::kNoValue);
        r.cutFill = 110;
        ASSERT_EQ(fields::AddBays(f, fields::BaysFrame{}, r), 4);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(f.m_useMinX[s], separate ? 0 : 1) << s;
            EXPECT_EQ(f.m_useMaxX[s], separate ? 0 : 1) << s;
            // A column grade is fixed by switching on both limits with the same value, so minimum
            // and maximum leave no range between them.
            EXPECT_DOUBLE_EQ(f.m_minX[s], separate ? 0 : 0.5) << s;
            EXPECT_DOUBLE_EQ(f.m_maxX[s], separate ? 0 : 0.5) << s;
            EXPECT_EQ(f.m_useMinY[s], 0) << s;
            EXPECT_EQ(f.m_useMaxY[s], 0) << s;
            EXPECT_EQ(f.m_useMinRL[s] + f.m_useMaxRL[s] + f.m_useMaxCut[s], 0) << s;
            EXPECT_DOUBLE_EQ(f.m_cutFill[s], 110);
        }
    }
    // One grade per row: row r of every column.
    CField f;
    fields::BaysRequest r = Request(2, 3, "50", "50", 0, 0);
    r.rowGrades = fields::BayList("0.1,-0.2,0.3", 3, CField::kNoValue);
    fields::AddBays(f, fields::BaysFrame{}, r);
    const double rows[3] = {0.1, -0.2, 0.3};
    // With three rows and numbering up the columns, s % 3 is the row, so each row grade has to
    // appear once in both columns.
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(f.m_useMinY[s], 1);
        EXPECT_DOUBLE_EQ(f.m_minY[s], rows[s % 3]);
        EXPECT_DOUBLE_EQ(f.m_maxY[s], rows[s % 3]);
        EXPECT_EQ(f.m_useMinX[s], 0);
    }
}

TEST(BaysLayout, BaysGoBesideTheExistingSectionsWithTheirOwnNames)
{
    struct Case {
        double columnGap, rowGap;
        const char* firstName;
        const char* firstDescription;
    };
    // A names on from the list; C and D from the vertex count before (4); B counts from 1.
    for (const Case c : {Case{0, 0, "sect2", "desc2"}, Case{5, 0, "sect5", "desc5"},
                         Case{0, 5, "sect5", "desc5"}, Case{5, 5, "name 1", "desc 1"}}) {
        CField f;
        fieldtest::AddPolygonSection(f, {{-100, -100}, {-50, -100}, {-50, -50}, {-100, -50}});
        // A name unlike the generated ones shows that the existing section is not renamed along
        // with the new bays.
        f.m_name[0] = "own";
        const int links = f.GetLinkCount();
        ASSERT_EQ(fields::AddBays(f, fields::BaysFrame{},
                                  Request(2, 2, "10", "10", c.columnGap, c.rowGap)),
                  4);
        EXPECT_EQ(f.GetSectionCount(), 5);
        EXPECT_EQ(f.m_name[0], "own");
        EXPECT_EQ(OutlineArea(f, 0), 2500);
        EXPECT_EQ(f.m_name[1], c.firstName);
        EXPECT_EQ(f.m_description[1], c.firstDescription);
        for (int s = 1; s < 5; ++s)
            for (std::uint16_t l : f.GetSectionLinks(s)) EXPECT_GE(l, links);
        EXPECT_EQ(f.m_cutFill.size(), 5u);
        EXPECT_EQ(f.m_aa.size(), 5u);
    }
}

TEST(BaysLayout, ShortListsBadCountsAndTooManyBaysChangeNothing)
{
    CField f;
    fieldtest::AddPolygonSection(f, {{0, 0}, {1, 0}, {1, 1}});
    const std::vector<std::uint8_t> before = f.SaveBytes();
    fields::BaysRequest r = Request(2, 2, "10", "10", 0, 0);
    r.rows = 0;
    EXPECT_EQ(fields::AddBays(f, fields::BaysFrame{}, r), 0);
    r = Request(2, 2, "10", "10", 0, 0);
    // One length for two columns: AddBays does not fill lists up itself, that is BayList's part,
    // so it refuses the request.
    r.lengths.resize(1);
    EXPECT_EQ(fields::AddBays(f, fields::BaysFrame{}, r), 0);
    // Without gaps 300 by 300 bays need 301 * 301 = 90601 vertices and 180600 links, more than the
    // 16-bit link indices held by the sections can number.
    EXPECT_EQ(fields::AddBays(f, fields::BaysFrame{}, Request(300, 300, "1", "1", 0, 0)), 0);
    EXPECT_EQ(f.SaveBytes(), before);
}
