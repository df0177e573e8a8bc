// Building and editing strings, and what the edits do to the point database.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/StringStore.h"
#include "tests/core/StringTestJob.h"

using core::StringTextList;

using StringEdit = StringTestJob;
using Numbers = std::vector<int>;

// Position -1 and a position equal to the vertex count both append. From {1, 2, 3}, adding 4 at -1
// and 5 at 4 gives {1, 2, 3, 4, 5}. Then 6 at 0 goes to the front, and 7 at 2 lands between 1 and
// 2 because 6 has already shifted the others.
TEST_F(StringEdit, InsertVertexPositions)
{
    String("s", {1, 2, 3});
    m_store.InsertVertex(0, -1, 4, 0);
    m_store.InsertVertex(0, 4, 5, 0);
    m_store.InsertVertex(0, 0, 6, 0);
    m_store.InsertVertex(0, 2, 7, 1);
    EXPECT_EQ(Points(0), (Numbers{6, 1, 7, 2, 3, 4, 5}));
    // Index 2 is the vertex for point 7, the one insertion given type 1. Its flags 2 and 3 read 1
    // and 2, the same starting values AddVertex gives a new vertex.
    EXPECT_EQ(m_store.GetVertexTypeByte(0, 2), 1);
    EXPECT_EQ(m_store.GetVertexFlag2(0, 2), 1);
    EXPECT_EQ(m_store.GetVertexFlag3(0, 2), 2);
}

// Records count from 0 in the order points enter the database, so point 10 has record 0 and point
// 11 has record 1. The string lists them the other way round, which tells a record apart from a
// vertex index. Point 12 was not added and reads -1.
TEST_F(StringEdit, AddVertexCachesTheRecord)
{
    Point(10, 0, 0);
    Point(11, 1, 0);
    String("s", {11, 10, 12});
    EXPECT_EQ(m_store.GetVertexRecord(0, 0), 1);
    EXPECT_EQ(m_store.GetVertexRecord(0, 1), 0);
    EXPECT_EQ(m_store.GetVertexRecord(0, 2), -1);
}

TEST_F(StringEdit, DeleteAllStrings)
{
    String("a", {1});
    String("b", {2, 3});
    // Attribute lists are kept per string index, so the store is emptied here while string 1 still
    // has a list.
    m_store.SetStringAttributes(1, {"k"}, {"v"});
    m_store.DeleteAllStrings();
    EXPECT_EQ(m_store.GetStringCount(), 0);
}

// Cleaning drops vertices whose point is not in the database and folds runs of the same point into
// one. {5, 5, 7, 7, 7, 9} becomes {5, 7, 9}. The length test comes first: {8} stays although 8 is
// missing, while {9, 9} is cleaned and may end with a single vertex.
TEST_F(StringEdit, CleanVertices)
{
    for (int n : {5, 7, 9, 11}) Point(n, n, 0);
    struct Case {
        Numbers before;
        Numbers after;
    } cases[] = {
        {{5, 5, 7, 7, 7, 9}, {5, 7, 9}},
        {{5, 8, 7}, {5, 7}},     // 8 is not in the database
        {{5, 7, 5}, {5, 7, 5}},  // only neighbours count as repeats
        {{8}, {8}},              // fewer than two vertices: left alone
        {{9, 9}, {9}},
    };
    for (const Case& c : cases) {
        // The points stay in the database for the whole loop; only the strings are reset, so the
        // string of each case is the sole one and has index 0.
        m_store.DeleteAllStrings();
        const int i = m_store.AddStringEx("s", 0, 0, 1, 1, "", 1, 0, "");
        // AddVertex takes no string index: it appends to the string added last, so the vertices
        // must follow their AddStringEx directly.
        for (int n : c.before) m_store.AddVertex(n, 0);
        m_store.CleanVertices();
        ASSERT_EQ(m_store.GetStringCount(), 1);
        EXPECT_EQ(Points(i), c.after);
    }
}

// Points 20 and 21 do not exist, so "gone" loses its last vertex and is removed as a whole. "next"
// then slides from index 2 to 1, and a loop that simply stepped on would miss it. Its {5, 5, 30,
// 9} turning into {5, 9} shows that it was still visited.
TEST_F(StringEdit, CleanVerticesRemovesAStringOfMissingPointsAndCleansTheNext)
{
    Point(5, 0, 0);
    Point(9, 1, 0);
    String("first", {5, 9});
    String("gone", {20, 21, 21});
    String("next", {5, 5, 30, 9});
    // The attributes are set at index 2 and read back at index 1, so the lists have to move down
    // together with their string.
    m_store.SetStringAttributes(2, {"k"}, {"next"});
    m_store.CleanVertices();
    ASSERT_EQ(m_store.GetStringCount(), 2);
    EXPECT_EQ(m_store.GetStringName(1), "next");
    EXPECT_EQ(Points(1), (Numbers{5, 9}));
    StringTextList keys, values;
    m_store.GetStringAttributes(1, keys, values);
    EXPECT_EQ(values, StringTextList{"next"});
}

// All occurrences go, not just the first: "a" loses three vertices and keeps {8}. "b" held nothing
// but point 7 and is removed, which moves "c" to index 1.
TEST_F(StringEdit, RemovePointFromAll)
{
    String("a", {7, 7, 8, 7});
    String("b", {7, 7});
    String("c", {1, 7, 2});
    // Six vertices are taken out of three strings, yet the result is 2. It matches the number of
    // strings that lost the point and still exist, not the number of vertices removed.
    EXPECT_EQ(m_store.RemovePointFromAll(7), 2);
    EXPECT_EQ(Points(0), Numbers{8});
    EXPECT_EQ(m_store.GetStringName(1), "c");
    EXPECT_EQ(Points(1), (Numbers{1, 2}));
}

// ---------------------------------------------------------------- closing

TEST_F(StringEdit, MarkClosedStrings)
{
    // ex and ey are the offsets of the last point from the first. Offsets of 0.0049 on both axes
    // still close a string, while 0.006 on one axis leaves it open even with 0.004 on the other.
    // Two vertices are too few, even when the ends coincide exactly.
    struct Case {
        double ex, ey;
        int vertices;
        bool closed;
    } cases[] = {
        {0.004, 0.004, 3, true}, {0.006, 0.006, 3, false},   {0.004, 0.006, 3, false},
        {0.0, 0.0, 2, false},    {-0.0049, 0.0049, 4, true},
    };
    // Each case uses four fresh point numbers, 1 to 4, then 5 to 8 and so on, because points and
    // strings of earlier cases stay in place until the single MarkClosedStrings call after the
    // loop.
    int number = 1;
    for (const Case& c : cases) {
        const int a = number++, m1 = number++, m2 = number++, e = number++;
        Point(a, 100, 100);
        Point(m1, 110, 100);
        Point(m2, 110, 110);
        // The end is a point of its own with another number than the start, so closing has to be
        // judged from coordinates and not from a repeated point number.
        Point(e, 100 + c.ex, 100 + c.ey);
        const int i = m_store.AddStringEx("s", 0, 0, 1, 1, "", 1, 0, "");
        m_store.AddVertex(a, 0);
        // The first and last points always go in. A count of 3 adds m1, a count of 4 adds m1 and
        // m2, and a count of 2 leaves just the two ends.
        if (c.vertices >= 3) m_store.AddVertex(m1, 0);
        if (c.vertices >= 4) m_store.AddVertex(m2, 0);
        m_store.AddVertex(e, 0);
        (void)i;
    }
    // An end without coordinates never closes.
    String("missing", {1, 2, 999});
    // The result is 0 although two of the strings become closed, so it is not a count of closings.
    // The outcome has to be read from the flag of each string.
    EXPECT_EQ(m_store.MarkClosedStrings(), 0);
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(m_store.IsStringClosed(static_cast<int>(k)), cases[k].closed) << k;
    // The strings of the five cases have indexes 0 to 4, so index 5 is "missing", which was added
    // after the loop. It has enough vertices, but point 999 has no coordinates to compare.
    EXPECT_FALSE(m_store.IsStringClosed(static_cast<int>(std::size(cases))));
}

// ---------------------------------------------------------------- copying and merging

namespace {

// The string is made invisible, with the layer flag on, width 3 and surfaces "2". The copying
// tests count on two strings from this helper being identical whenever name and points agree.
void Named(CStringStore& s, const std::string& name, Numbers points)
{
    s.AddStringEx(name, 0, 0x0000ff, 4, 3, "dr", 0, 1, "2");
    for (int n : points) s.AddVertex(n, 0);
}

// The names come in index order, so a comparison checks where the strings ended up as well as what
// they are called.
std::vector<std::string> Names(const CStringStore& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.GetStringCount(); ++i) out.push_back(s.GetStringName(i));
    return out;
}

}  // namespace

// A trailing tilde in a source name is replaced by the highest number found after the same prefix
// in the target, plus one. With "drain1" and "drain3" present the copy becomes "drain4"; the gap
// at 2 is not filled. In the third row the second "drain~" gets 2 because the first copy already
// counts.
TEST(StringCopy, TildeAsksForTheNextNumber)
{
    struct Case {
        std::vector<std::string> existing;
        std::vector<std::string> sources;
        std::vector<std::string> added;
    } cases[] = {
        {{"drain1", "drain3"}, {"drain~"}, {"drain4"}},
        {{}, {"drain~"}, {"drain1"}},
        {{"other"}, {"drain~", "drain~"}, {"drain1", "drain2"}},
        {{"drainage", "drain"}, {"drain~"}, {"drain1"}},  // no digits read as 0
        {{"drain12b"}, {"drain~"}, {"drain13"}},          // reading stops at the letter
        {{}, {"~"}, {"~"}},                               // one character: as it is
        {{"Drain5"}, {"drain~"}, {"drain1"}},             // the prefix compares exactly
    };
    for (const Case& c : cases) {
        CStringStore target;
        for (const auto& name : c.existing) Named(target, name, {1});
        CStringStore source;
        // Source strings get points 100, 101 and so on, so their vertices differ from one another
        // and from the {1} of the existing strings. Skipping of identical strings, which is on by
        // default, therefore cannot hide a name.
        int p = 100;
        for (const auto& name : c.sources) Named(source, name, {p++});
        target.CopyFrom(source);
        std::vector<std::string> expected = c.existing;
        // Existing strings keep their names and places; the copies follow in source order.
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(Names(target), expected) << c.sources.front();
    }
}

// Both switches belong to the receiving store. Skipping needs equal vertices as well as an equal
// name: {1, 2} against {1, 2, 3} is still copied and leaves two strings called "edge". With
// replacing on, the name alone is enough, and one string remains.
TEST(StringCopy, SkipIdenticalAndReplaceSameName)
{
    struct Case {
        int skip, replace;
        Numbers sourcePoints;
        std::vector<Numbers> result;
    } cases[] = {
        {1, 0, {1, 2, 3}, {{1, 2, 3}}},             // identical: skipped
        {1, 0, {1, 2}, {{1, 2, 3}, {1, 2}}},        // same name only: copied
        {0, 0, {1, 2, 3}, {{1, 2, 3}, {1, 2, 3}}},  // no skipping at all
        {1, 1, {4, 5}, {{4, 5}}},                   // replaced
        {1, 1, {1, 2, 3}, {{1, 2, 3}}},             // replaced by the same
    };
    for (const Case& c : cases) {
        CStringStore target;
        Named(target, "edge", {1, 2, 3});
        target.m_bSkipIdentical = c.skip;
        target.m_bReplaceSameName = c.replace;
        CStringStore source;
        Named(source, "edge", c.sourcePoints);
        target.CopyFrom(source);
        // This has to stop the test on a mismatch, because the loop below reads the target by the
        // indexes of the expected list.
        ASSERT_EQ(target.GetStringCount(), static_cast<int>(c.result.size()));
        for (size_t i = 0; i < c.result.size(); ++i) {
            Numbers got;
            for (int j = 0; j < target.GetVertexCount(static_cast<int>(i)); ++j)
                got.push_back(target.GetVertexPoint(static_cast<int>(i), j));
            EXPECT_EQ(got, c.result[i]) << c.skip << c.replace;
        }
    }
}

// CopyFrom is not a plain duplicate. Colour, linetype, code, layer flag, surfaces, vertex data and
// attributes come across, but the width is reset from 5 to 1 and the copy is visible although the
// source string was added invisible.
TEST(StringCopy, CopiedStringTakesOwnValuesWidthOneAndAttributes)
{
    CStringStore source;
    source.AddStringEx("s", 0, 0x00ff00, 6, 5, "bank", 0, 1, "3~4");
    source.AddVertex(1, 0);
    // After the point and its type come flags 1 to 4 and then the two values. The numbers all
    // differ, so flag 4 reading 40 and value 2 reading 60 also prove that no fields were swapped.
    source.AddVertexEx(2, 1, 10, 20, 30, 40, 50, 60);
    source.SetStringAttributes(0, {"k1", "k2"}, {"v1", "v2"});
    CStringStore target;
    target.CopyFrom(source);
    ASSERT_EQ(target.GetStringCount(), 1);
    EXPECT_EQ(target.GetOwnColour(0), 0x00ff00);
    EXPECT_EQ(target.GetOwnLinetype(0), 6);
    EXPECT_EQ(target.GetOwnLineWidth(0), 1);
    EXPECT_EQ(target.GetStringCode(0), "BANK");
    EXPECT_TRUE(target.IsStringVisible(0));
    EXPECT_TRUE(target.GetUseLayerAttributes(0));
    EXPECT_EQ(target.GetOwnSurfaces(0), "3~4");
    EXPECT_EQ(target.GetVertexTypeByte(0, 1), 1);
    EXPECT_EQ(target.GetVertexFlag4(0, 1), 40);
    EXPECT_EQ(target.GetVertexValue2(0, 1), 60);
    StringTextList keys, values;
    target.GetStringAttributes(0, keys, values);
    EXPECT_EQ(keys, (StringTextList{"k1", "k2"}));
    EXPECT_EQ(values, (StringTextList{"v1", "v2"}));
}

// Unlike CopyFrom, MergeFrom keeps the own line width, here 5. Whether identical strings are left
// out is decided by its argument: with true the second "a" is dropped, with false it is added
// again, although the m_bSkipIdentical switch of the target is on by default.
TEST(StringCopy, MergeFrom)
{
    CStringStore target;
    Named(target, "a", {1, 2});
    CStringStore source;
    Named(source, "a", {1, 2});
    source.AddStringEx("b", 0, 0x00ff00, 6, 5, "", 0, 0, "");
    source.AddVertex(3, 0);
    source.SetStringAttributes(1, {"k"}, {"v"});

    CStringStore skipping;
    Named(skipping, "a", {1, 2});
    skipping.MergeFrom(source, true);
    EXPECT_EQ(Names(skipping), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(skipping.GetOwnLineWidth(1), 5);  // own width kept
    EXPECT_EQ(skipping.GetStringCode(1), "0");
    EXPECT_TRUE(skipping.IsStringVisible(1));
    StringTextList keys, values;
    // The list sat at index 1 in the source and belongs to index 1 here as well, because "a" was
    // skipped and "b" was appended behind the existing "a".
    skipping.GetStringAttributes(1, keys, values);
    EXPECT_EQ(values, StringTextList{"v"});

    target.MergeFrom(source, false);
    EXPECT_EQ(Names(target), (std::vector<std::string>{"a", "a", "b"}));
}

// ---------------------------------------------------------------- intersections

TEST_F(StringEdit, IntersectStrings)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    Point(4, 5, -5);
    Point(5, 5, 5);
    Point(6, 20, 5);
    // String "a" runs along y = 0 to x = 10 and then straight up; "b" rises along x = 5 and then
    // runs right along y = 5. They cross at (5, 0) and (10, 5).
    String("a", {1, 2, 3});
    String("b", {4, 5, 6});
    String("c", {4, 77, 6});  // a missing point cuts its segments out
    std::vector<double> X, Y, Z;
    StringTextList names;
    // The result is 3 while two crossings are stored, so the number of crossings has to be taken
    // from the size of the arrays.
    EXPECT_EQ(m_store.IntersectStrings(0, 1, X, Y, Z, names), 3);
    ASSERT_EQ(X.size(), 2u);
    EXPECT_NEAR(X[0], 5, 1e-6);  // vertical segments are nudged by 1e-7
    EXPECT_NEAR(Y[0], 0, 1e-6);
    EXPECT_NEAR(X[1], 10, 1e-6);
    EXPECT_NEAR(Y[1], 5, 1e-6);
    // Crossings carry no height: Z holds 1e15, the value these tests also use for a missing
    // height. The names are those of the second string, once per crossing.
    EXPECT_EQ(Z, (std::vector<double>{1e15, 1e15}));
    EXPECT_EQ(names, (StringTextList{"b", "b"}));

    // X still holds the two crossings from above; clearing it first means that an empty X
    // afterwards can only come from finding nothing.
    X.clear();
    m_store.IntersectStrings(0, 2, X, Y, Z, names);
    EXPECT_TRUE(X.empty());
}

// ---------------------------------------------------------------- inserting a point

TEST_F(StringEdit, InsertPointInString)
{
    Point(1, 0, 0, 10, 0, "", "0", 100);
    Point(2, 10, 0, 20, 0, "", "0", 110);
    Point(3, 20, 0, 30);
    // The point goes into the segment it lies on or beside. A point beyond either end extends the
    // string there: x = -3 becomes the first vertex and x = 30 the last.
    struct Case {
        double x, y;
        Numbers result;
    } cases[] = {
        {5, 0, {1, 9, 2, 3}},   // on the first segment
        {-3, 0, {9, 1, 2, 3}},  // beyond the start
        {15, 1, {1, 2, 9, 3}},  // beside the second segment
        {30, 0, {1, 2, 3, 9}},  // beyond the end
    };
    for (const Case& c : cases) {
        m_store.DeleteAllStrings();
        // Point 9 is left over from the previous case at its old place. It must go before it is
        // added again with new coordinates, and on the first pass there is nothing to delete.
        const int rec = m_points.FindPoint(9);
        if (rec >= 0) m_points.DeletePoint(9, false);
        Point(9, c.x, c.y);
        String("s", {1, 2, 3});
        m_store.InsertPointInString(0, 9, false);
        EXPECT_EQ(Points(0), c.result) << c.x;
        EXPECT_EQ(m_store.GetVertexTypeByte(0, 0), 0);
    }
}

// Point 9 lies 2.5 along a segment of length 10, a quarter of the way. The height becomes 10 +
// 0.25 * 10 = 12.5 and the design height 100 + 0.25 * 10 = 102.5, overwriting the zeros it was
// added with.
TEST_F(StringEdit, InsertPointInterpolatesHeights)
{
    Point(1, 0, 0, 10, 0, "", "0", 100);
    Point(2, 10, 0, 20, 0, "", "0", 110);
    const int p = Point(9, 2.5, 0, 0, 0, "", "0", 0);
    String("s", {1, 2});
    m_store.InsertPointInString(0, 9, true);
    EXPECT_EQ(Points(0), (Numbers{1, 9, 2}));
    EXPECT_NEAR(m_points.GetHeight(p), 12.5, 1e-5);
    EXPECT_NEAR(m_points.GetDesignHeight(p), 102.5, 1e-4);
}

// Each kind of height needs a value at both ends. Here the second end lacks the height and the
// first lacks the design height, so the point keeps its own 3 and 4. Averaging 10 with 1e15 would
// have given about 5e14.
TEST_F(StringEdit, InsertPointKeepsItsHeightWhenAnEndHasNone)
{
    Point(1, 0, 0, 10);                      // no design height
    Point(2, 10, 0, 1e15, 0, "", "0", 110);  // no height
    const int p = Point(9, 5, 0, 3, 0, "", "0", 4);
    String("s", {1, 2});
    m_store.InsertPointInString(0, 9, true);
    EXPECT_EQ(Points(0), (Numbers{1, 9, 2}));
    EXPECT_NEAR(m_points.GetHeight(p), 3, 1e-6);
    EXPECT_NEAR(m_points.GetDesignHeight(p), 4, 1e-6);
}

// A string of one vertex has no segment to insert into, and point 55 has no coordinates to place
// it by. Both calls leave the strings as they were.
TEST_F(StringEdit, InsertPointDoesNothingWhenItCannot)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    String("one", {1});
    String("two", {1, 2});
    m_store.InsertPointInString(0, 1, false);
    m_store.InsertPointInString(1, 55, false);  // not in the database
    EXPECT_EQ(Points(0), Numbers{1});
    EXPECT_EQ(Points(1), (Numbers{1, 2}));
}

TEST_F(StringEdit, InsertPointSkipsArcSegments)
{
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 20, 0);
    Point(9, 12, 0);
    // The pairs are point number and vertex type. Type 1 on point 2 rules out the segment from 1
    // to 2 and leaves the one from 2 to 3 as the only candidate.
    TypedString("s", {{1, 0}, {2, 1}, {3, 0}});
    m_store.InsertPointInString(0, 9, false);
    // The segment ending at the arc centre is passed over; 9 lies within the
    // next segment's length of vertex 2.
    EXPECT_EQ(Points(0), (Numbers{1, 2, 9, 3}));
}

// ---------------------------------------------------------------- trimming

class StringTrim : public StringTestJob {
protected:
    // The base SetUp has to run first, before points are added. Points 1 to 6 then lie on a line
    // at x = 10 to 60, so vertex order and position agree.
    void SetUp() override
    {
        StringTestJob::SetUp();
        for (int n = 1; n <= 6; ++n) Point(n, 10.0 * n, 0);
    }
    // Moves a single point to a layer of its own and locks that, leaving the other points
    // deletable. The helper returns void because ASSERT_NE needs it; a failed check there leaves
    // the helper, not the calling test.
    void LockLayerOf(int number)
    {
        const int rec = m_points.FindPoint(number);
        m_points.SetPointLayer(rec, "KEEP", 0);
        m_layers.LockLayer(m_points.GetLayer(rec));
        ASSERT_NE(m_points.IsLayerLocked(rec), 0);
    }
};

// The named point itself stays; the shorter part beside it goes, and its points are deleted from
// the database. Point 2 has one vertex before it and three after, so 1 is removed. In the
// remaining {2, 3, 4, 5}, point 4 has two before and one after, so 5 is removed.
TEST_F(StringTrim, RemovePointFromStringTrimsTheNearerEnd)
{
    String("s", {1, 2, 3, 4, 5});
    m_store.RemovePointFromString(0, 2);
    EXPECT_EQ(Points(0), (Numbers{2, 3, 4, 5}));
    EXPECT_FALSE(Live(1));
    m_store.RemovePointFromString(0, 4);
    EXPECT_EQ(Points(0), (Numbers{2, 3, 4}));
    EXPECT_FALSE(Live(5));
    EXPECT_TRUE(Live(2));
    EXPECT_TRUE(Live(4));
}

TEST_F(StringTrim, RemovePointFromStringDoesNothingWhenItCannot)
{
    String("s", {1, 2, 3});
    String("one", {4});
    m_store.RemovePointFromString(0, 99);  // not in the database
    m_store.RemovePointFromString(0, 6);   // not in the string
    m_store.RemovePointFromString(1, 4);   // fewer than two vertices
    EXPECT_EQ(Points(0), (Numbers{1, 2, 3}));
    EXPECT_EQ(Points(1), Numbers{4});
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(Live(n)) << n;
}

// A vertex cut from the string loses its point only if nothing else holds on to it. Three holders
// are tried in turn: a locked layer, the query for uses outside the strings, and a vertex in
// another string. Point 5 has none of them and is deleted.
TEST_F(StringTrim, TrimmedPointsStillInUseStay)
{
    String("s", {1, 2, 3, 4, 5, 6});
    String("other", {6, 40});
    LockLayerOf(1);
    std::set<int> claimed{2};
    // The lambda refers to the local set, so the set must live as long as store calls can ask the
    // query.
    m_store.SetPointUseQuery([&claimed](int n) { return claimed.count(n) > 0; });
    m_store.RemovePointFromString(0, 3);  // removes 1 and 2
    EXPECT_EQ(Points(0), (Numbers{3, 4, 5, 6}));
    EXPECT_TRUE(Live(1));                 // locked layer
    EXPECT_TRUE(Live(2));                 // claimed elsewhere in the job
    m_store.RemovePointFromString(0, 5);  // nearer the end: removes 6
    EXPECT_EQ(Points(0), (Numbers{3, 4, 5}));
    EXPECT_TRUE(Live(6));                 // still a vertex of "other"
    m_store.RemovePointFromString(0, 4);  // as near to both ends: removes what follows
    EXPECT_EQ(Points(0), (Numbers{3, 4}));
    EXPECT_FALSE(Live(5));
}

// Whether a point is still in use is also checked against the string being trimmed. Point 1 has
// one vertex before it and three after, so the leading 3 goes, but point 3 survives because it is
// still a vertex further on.
TEST_F(StringTrim, RepeatedPointInTheRemovedPartStaysWhenTheStringKeepsIt)
{
    String("s", {3, 1, 2, 3, 4, 5});
    m_store.RemovePointFromString(0, 4);  // 4 nearer the end: 5 goes
    EXPECT_EQ(Points(0), (Numbers{3, 1, 2, 3, 4}));
    EXPECT_FALSE(Live(5));
    // Point 3 is both the first and a kept vertex: nothing to delete.
    m_store.RemovePointFromString(0, 1);  // removes the leading 3 only
    EXPECT_EQ(Points(0), (Numbers{1, 2, 3, 4}));
    EXPECT_TRUE(Live(3));
}

// ---------------------------------------------------------------- splitting

TEST_F(StringTrim, SplitStringDoesNothingForBadPositions)
{
    // For six vertices the positions run from 0 to 5. The rows try the first vertex, the last,
    // equal positions and positions outside the string. Splitting at 0 or 5 would leave a piece
    // with a single vertex.
    struct Case {
        int b, c;
    } cases[] = {{0, 3}, {2, 0}, {2, 2}, {5, 2}, {2, 5}, {-1, 3}, {2, 9}};
    for (const Case& c : cases) {
        m_store.DeleteAllStrings();
        String("s", {1, 2, 3, 4, 5, 6});
        m_store.SplitString(0, c.b, c.c);
        ASSERT_EQ(m_store.GetStringCount(), 1) << c.b << "," << c.c;
        EXPECT_EQ(Points(0), (Numbers{1, 2, 3, 4, 5, 6}));
    }
    // The points are not reset between cases, so one check after the loop covers the seven calls.
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(Live(n));
}

// The two positions are the last vertex of the first piece and the first vertex of the second.
// With 1 and 4, {1, 2, 3, 4, 5, 6} gives {1, 2} and {5, 6}, and points 3 and 4 are deleted. The
// original leaves index 1, "after" moves up into it, and the pieces are appended at the end.
TEST_F(StringTrim, SplitStringMakesTwoPiecesAndDropsThePointsBetween)
{
    String("before", {1, 2});
    m_store.AddStringEx("s", 0, 0x123456, 5, 4, "edge", 0, 0, "1~2");
    for (int n : {1, 2, 3, 4, 5, 6}) m_store.AddVertex(n, 0);
    m_store.SetStringAttributes(1, {"k"}, {"v"});
    String("after", {6});
    m_store.SplitString(1, 1, 4);
    ASSERT_EQ(m_store.GetStringCount(), 4);
    EXPECT_EQ(m_store.GetStringName(1), "after");
    EXPECT_EQ(m_store.GetStringName(2), "s");
    EXPECT_EQ(m_store.GetStringName(3), "s");
    EXPECT_EQ(Points(2), (Numbers{1, 2}));
    EXPECT_EQ(Points(3), (Numbers{5, 6}));
    for (int i : {2, 3}) {
        EXPECT_EQ(m_store.GetOwnColour(i), 0x123456);
        EXPECT_EQ(m_store.GetOwnLinetype(i), 5);
        EXPECT_EQ(m_store.GetOwnLineWidth(i), 4);
        EXPECT_EQ(m_store.GetStringCode(i), "EDGE");
        EXPECT_EQ(m_store.GetOwnSurfaces(i), "1~2");
        // The source string was added invisible, but the pieces are visible. The attribute pair
        // set on it is not handed on to them either.
        EXPECT_TRUE(m_store.IsStringVisible(i));
        EXPECT_FALSE(m_store.GetUseLayerAttributes(i));
        StringTextList keys, values;
        m_store.GetStringAttributes(i, keys, values);
        EXPECT_NE(keys, StringTextList{"k"});
    }
    EXPECT_FALSE(Live(3));
    EXPECT_FALSE(Live(4));
    EXPECT_TRUE(Live(2));
    EXPECT_TRUE(Live(5));
}

TEST_F(StringTrim, SplitStringKeepsPointsUsedElsewhereOrLocked)
{
    String("s", {1, 2, 3, 4, 5, 6});
    String("other", {4});
    LockLayerOf(3);
    m_store.SplitString(0, 1, 4);
    EXPECT_TRUE(Live(3));
    EXPECT_TRUE(Live(4));
}

// With the layer flag on, the pieces store the layer's colour, width and surfaces as their own:
// 0x00aa00, 3 and "5" instead of 0x123456, 4 and "1". The flag stays on. Positions 2 and 3 are
// neighbours, so no point lies between the pieces and none is deleted.
TEST_F(StringTrim, SplitStringTakesTheLayerValues)
{
    const int pos = m_layers.AddLayer("EDGE", 0x00aa00, "Continuous");
    m_layers.GetLayer(static_cast<unsigned>(pos))->lineWidth = 3;
    m_layers.GetLayer(static_cast<unsigned>(pos))->surfaces = "5";
    m_store.SetLayerTable(&m_layers);
    m_store.AddStringEx("s", 0, 0x123456, 5, 4, "edge", 1, 1, "1");
    for (int n : {1, 2, 3, 4, 5, 6}) m_store.AddVertex(n, 0);
    m_store.SplitString(0, 2, 3);
    ASSERT_EQ(m_store.GetStringCount(), 2);
    EXPECT_EQ(m_store.GetOwnColour(0), 0x00aa00);
    EXPECT_EQ(m_store.GetOwnLineWidth(0), 3);
    EXPECT_EQ(m_store.GetOwnSurfaces(0), "5");
    EXPECT_TRUE(m_store.GetUseLayerAttributes(0));
    EXPECT_EQ(Points(0), (Numbers{1, 2, 3}));
    EXPECT_EQ(Points(1), (Numbers{4, 5, 6}));
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(Live(n));  // nothing between them
}

// The split needs exactly two vertices with the description; none, one or three leave the string
// whole. Case does not matter: "Cut" finds "cut" at point 2 and "CUT" at point 4, which act as
// positions 1 and 3 of SplitString, so point 3 is dropped.
TEST_F(StringTrim, SplitStringAtDescription)
{
    struct Case {
        std::vector<std::string> descriptions;  // of points 1..6
        size_t strings;
    } cases[] = {
        {{"", "cut", "cut", "cut", "", ""}, 1},
        {{"", "cut", "", "", "", ""}, 1},
        {{"", "", "", "", "", ""}, 1},
        {{"", "cut", "", "CUT", "", ""}, 2},  // last: it deletes point 3
    };
    for (const Case& c : cases) {
        // The six descriptions are written anew for each case, empty ones included, so no mark
        // from an earlier row survives.
        for (int n = 1; n <= 6; ++n)
            m_points.SetDescription(m_points.FindPoint(n),
                                    c.descriptions[static_cast<size_t>(n - 1)]);
        m_store.DeleteAllStrings();
        String("s", {1, 2, 3, 4, 5, 6});
        m_store.SplitStringAtDescription(0, "Cut");
        EXPECT_EQ(static_cast<size_t>(m_store.GetStringCount()), c.strings);
        if (c.strings == 2) {
            EXPECT_EQ(Points(0), (Numbers{1, 2}));
            EXPECT_EQ(Points(1), (Numbers{4, 5, 6}));
            EXPECT_FALSE(Live(3));
        }
    }
}
