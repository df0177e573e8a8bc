// The string model: records, vertices, effective attributes, the surfaces
// list, folders and the job-level deletions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LayerTable.h"
#include "core/StringStore.h"
#include "platform/Prompt.h"
#include "tests/core/StringTestJob.h"

using core::FoldersReferToPoint;
using core::ParseSurfacesList;
using core::StringFolderList;
using core::StringLineTypeSupport;
using core::StringTextList;

namespace {

// The values differ from the fallbacks a store returns, such as width 1 or empty surfaces, so a
// test can tell whether a string's own value or a substitute was read.
int AddPlain(CStringStore& s, const std::string& name, const std::string& code = "",
             int useLayer = 0)
{
    return s.AddStringEx(name, 0, 0x112233, 3, 2, code, 1, useLayer, "7");
}

}  // namespace

// The two copy switches matter to CopyFrom: by default identical strings are skipped, while a
// string with the same name but other points is added beside the existing one.
TEST(StringStoreModel, NewStoreDefaults)
{
    CStringStore s;
    EXPECT_EQ(s.GetName(), "lots");
    EXPECT_EQ(s.GetStringCount(), 0);
    EXPECT_EQ(s.m_bSkipIdentical, 1);
    EXPECT_EQ(s.m_bReplaceSameName, 0);
    EXPECT_EQ(s.GetPointDatabase(), nullptr);
    EXPECT_EQ(s.GetLayerTable(), nullptr);
}

// The folder keeps its final slash and the extension keeps its dot, so the parts can be joined
// again without adding separators. A path without a drive or extension leaves those parts empty.
TEST(StringStoreModel, PathConstructorSplitsThePath)
{
    CStringStore s("/data/jobs/north.str");
    EXPECT_EQ(s.GetSourceText(), "/data/jobs/north.str");
    EXPECT_EQ(s.GetName(), "north");
    EXPECT_EQ(s.GetFolder(), "/data/jobs/");
    EXPECT_EQ(s.GetExtension(), ".str");
    EXPECT_EQ(s.GetDrive(), "");

    CStringStore bare("plain");
    EXPECT_EQ(bare.GetName(), "plain");
    EXPECT_EQ(bare.GetExtension(), "");
}

// Only the stored parts are cut: the name to 259 characters, the drive to 2, folder and extension
// to 255. The source text keeps its full 300 characters, so it can differ from the name after
// SetName.
TEST(StringStoreModel, NamesAndFilePartsAreCut)
{
    CStringStore s;
    s.SetName(std::string(300, 'n'));
    EXPECT_EQ(s.GetName().size(), 259u);
    EXPECT_EQ(s.GetSourceText().size(), 300u);
    s.SetFileParts("C:x", std::string(300, 'f'), std::string(300, 'e'));
    EXPECT_EQ(s.GetDrive(), "C:");
    EXPECT_EQ(s.GetFolder().size(), 255u);
    EXPECT_EQ(s.GetExtension().size(), 255u);
}

// An empty code reads as "0", which is also a layer name, so such a string can still take layer
// attributes. Upper-casing leaves spaces and digits alone.
TEST(StringStoreModel, CodeIsUpperCasedAndEmptyReadsZero)
{
    CStringStore s;
    AddPlain(s, "a", "");
    AddPlain(s, "b", "abc");
    AddPlain(s, "c", "Drain 2");
    EXPECT_EQ(s.GetStringCode(0), "0");
    EXPECT_EQ(s.GetStringCode(1), "ABC");
    EXPECT_EQ(s.GetStringCode(2), "DRAIN 2");
}

// Both readers are checked because a string with the layer flag off draws its effective width from
// its own, so the replacement by 1 has to show in both.
TEST(StringStoreModel, LineWidthNotPositiveReadsAndStoresOne)
{
    for (int width : {0, -3}) {
        CStringStore s;
        s.AddStringEx("w", 0, 0, 1, width, "", 1, 0, "");
        EXPECT_EQ(s.GetOwnLineWidth(0), 1) << width;
        EXPECT_EQ(s.GetStringLineWidth(0), 1) << width;
    }
    CStringStore s;
    s.AddStringEx("w", 0, 0, 1, 4, "", 1, 0, "");
    EXPECT_EQ(s.GetOwnLineWidth(0), 4);
}

// The short form fills in what the long one asks for: width 1, code "0", visible, layer flag on,
// no surfaces. The 99 passed as second argument appears in none of the values read here.
TEST(StringStoreModel, AddStringDefaults)
{
    CStringStore s;
    s.AddString("x", 99, 0xff00, 2);
    EXPECT_EQ(s.GetStringName(0), "x");
    EXPECT_EQ(s.GetOwnColour(0), 0xff00);
    EXPECT_EQ(s.GetOwnLinetype(0), 2);
    EXPECT_EQ(s.GetOwnLineWidth(0), 1);
    EXPECT_EQ(s.GetStringCode(0), "0");
    EXPECT_TRUE(s.IsStringVisible(0));
    EXPECT_TRUE(s.GetUseLayerAttributes(0));
    EXPECT_EQ(s.GetOwnSurfaces(0), "");
    EXPECT_EQ(s.GetVertexCount(0), 0);
    EXPECT_FALSE(s.IsStringClosed(0));
    EXPECT_TRUE(s.IsStringInView(0));
    EXPECT_EQ(s.GetStringReserved(0), 0);
}

TEST(StringStoreModel, FlagSetters)
{
    CStringStore s;
    AddPlain(s, "a");
    // Changing the visibility clears the built mark, so batches made for the old state are not
    // taken as current. The mark is set first because otherwise the check could not show the
    // change.
    s.SetBatchesBuilt(true);
    s.SetStringVisible(0, false);
    EXPECT_FALSE(s.IsStringVisible(0));
    EXPECT_FALSE(s.AreBatchesBuilt());
    // Any nonzero byte would do as the flag; the getter reports 5 simply as true.
    s.SetUseLayerAttributes(0, 5);
    EXPECT_TRUE(s.GetUseLayerAttributes(0));
    // 0x100 has a low byte of 0, so the string stays open although the argument is not zero.
    s.SetStringClosed(0, 0x100);  // only the low byte is kept
    EXPECT_FALSE(s.IsStringClosed(0));
    s.SetStringClosed(0, 1);
    EXPECT_TRUE(s.IsStringClosed(0));
    s.SetStringSurfaces(0, "1,2");
    EXPECT_EQ(s.GetOwnSurfaces(0), "1,2");
}

// Types 0, 1, 2, 4, 5 and 99 read back as stored. The others tried, 3, 7, 200 and -1, read as 255
// through one getter and -1 through the other. So 200 does not come back as a plain signed byte,
// which would be -56.
TEST(StringStoreModel, VertexTypesReadBack)
{
    struct Case {
        int stored, asUnsigned, asSigned;
    } cases[] = {{0, 0, 0}, {1, 1, 1},    {-1, 255, -1}, {2, 2, 2},    {4, 4, 4},
                 {5, 5, 5}, {99, 99, 99}, {7, 255, -1},  {3, 255, -1}, {200, 255, -1}};
    CStringStore s;
    AddPlain(s, "t");
    // The vertices all use point 1 and are all kept: AddVertex does not fold repeated points, so
    // vertex j matches row j of the table.
    for (const Case& c : cases) s.AddVertex(1, c.stored);
    for (int j = 0; j < static_cast<int>(std::size(cases)); ++j) {
        EXPECT_EQ(s.GetVertexType(0, j), cases[j].asUnsigned) << cases[j].stored;
        EXPECT_EQ(s.GetVertexTypeByte(0, j), cases[j].asSigned) << cases[j].stored;
    }
}

// A plain new vertex starts with flags 0, 1, 2, 0 and both values 0. AddVertexEx carries given
// ones instead: 250 in flag 4 comes back unsigned, and the two values hold negative and large
// numbers.
TEST(StringStoreModel, NewVertexFlagsAndCarriedOnes)
{
    CStringStore s;
    AddPlain(s, "v");
    s.AddVertex(10, 0);
    s.AddVertexEx(11, 2, 9, 8, 7, 250, -5, 123456);
    EXPECT_EQ(s.GetVertexFlag1(0, 0), 0);
    EXPECT_EQ(s.GetVertexFlag2(0, 0), 1);
    EXPECT_EQ(s.GetVertexFlag3(0, 0), 2);
    EXPECT_EQ(s.GetVertexFlag4(0, 0), 0);
    EXPECT_EQ(s.GetVertexValue1(0, 0), 0);
    EXPECT_EQ(s.GetVertexValue2(0, 0), 0);
    EXPECT_EQ(s.GetVertexFlag1(0, 1), 9);
    EXPECT_EQ(s.GetVertexFlag2(0, 1), 8);
    EXPECT_EQ(s.GetVertexFlag3(0, 1), 7);
    EXPECT_EQ(s.GetVertexFlag4(0, 1), 250);
    EXPECT_EQ(s.GetVertexValue1(0, 1), -5);
    EXPECT_EQ(s.GetVertexValue2(0, 1), 123456);
    s.SetVertexFlags(0, 0, 1, 2, 3, 4);
    s.SetVertexValues(0, 0, 5, 6);
    EXPECT_EQ(s.GetVertexFlag4(0, 0), 4);
    EXPECT_EQ(s.GetVertexValue2(0, 0), 6);
}

// Bad indexes are answered rather than refused: a count of 0, a point number of -1, and no effect
// for a deletion. A loop over the vertices of a string that does not exist therefore ends at once.
TEST(StringStoreModel, IndexesOutOfRange)
{
    CStringStore s;
    AddPlain(s, "a");
    s.AddVertex(4, 0);
    EXPECT_EQ(s.GetVertexCount(-1), 0);
    EXPECT_EQ(s.GetVertexCount(1), 0);
    EXPECT_EQ(s.GetVertexPoint(0, 1), -1);
    EXPECT_EQ(s.GetVertexPoint(0, -1), -1);
    EXPECT_EQ(s.GetVertexPoint(3, 0), -1);
    s.DeleteString(7);  // nothing happens
    EXPECT_EQ(s.GetStringCount(), 1);
}

TEST(StringStoreModel, VertexWithoutPointDatabaseIsMissing)
{
    CStringStore s;
    AddPlain(s, "a");
    s.AddVertex(4, 0);
    EXPECT_EQ(s.GetVertexRecord(0, 0), -1);
    // 1 goes with a vertex that has no record. Once a point is found the same call returns 0, as
    // the record cache test further down shows, so the result must not be read as "found".
    EXPECT_EQ(s.IsVertexCurrent(0, 0), 1);
    double x = 0, y = 0, z = 0;
    // The two readers fail differently. This one overwrites the outputs with 1e15, while
    // GetVertexCoordinatesEx leaves them as they were, so after a failure old values may still
    // stand there.
    EXPECT_FALSE(s.GetVertexCoordinates(0, 0, &x, &y, &z, 1));
    EXPECT_EQ(x, 1e15);
    EXPECT_EQ(y, 1e15);
    EXPECT_EQ(z, 1e15);
    double ex = 3, ey = 4, ez = 5;
    EXPECT_FALSE(s.GetVertexCoordinatesEx(0, 0, &ex, &ey, &ez));
    EXPECT_EQ(ex, 3);
    EXPECT_EQ(ey, 4);
    EXPECT_EQ(ez, 5);
}

// AddVertex works on the string added last. With no string there is nothing to append to, and it
// does not create one.
TEST(StringStoreModel, AddVertexWithoutStringDoesNothing)
{
    CStringStore s;
    s.AddVertex(1, 0);
    EXPECT_EQ(s.GetStringCount(), 0);
}

// ---------------------------------------------------------------- attributes

TEST(StringStoreAttributes, SetAndGetPairs)
{
    CStringStore s;
    for (int k = 0; k < 3; ++k) AddPlain(s, "s" + std::to_string(k));
    // Setting attributes on string 2 extends the slots to cover strings 0 to 2. Strings 0 and 1
    // then have slots without lists, which is the second situation tested here.
    s.SetStringAttributes(2, {"a", "b"}, {"1", "2"});
    StringTextList keys{"old"}, values{"old"};
    s.GetStringAttributes(2, keys, values);
    EXPECT_EQ(keys, (StringTextList{"a", "b"}));
    EXPECT_EQ(values, (StringTextList{"1", "2"}));

    // A string within the slot arrays but without lists: outputs emptied.
    keys = {"old"};
    values = {"old"};
    s.GetStringAttributes(0, keys, values);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(values.empty());
}

// Here only string 0 has a slot, so string 2 lies beyond the end and the call returns without
// touching the outputs. Start with empty lists when reading in a loop, or the pairs of the
// previous string may seem to belong to this one.
TEST(StringStoreAttributes, BeyondTheSlotsOutputsAreUntouched)
{
    CStringStore s;
    for (int k = 0; k < 3; ++k) AddPlain(s, "s" + std::to_string(k));
    s.SetStringAttributes(0, {"a"}, {"1"});
    StringTextList keys{"old"}, values{"old"};
    s.GetStringAttributes(2, keys, values);
    EXPECT_EQ(keys, StringTextList{"old"});
    EXPECT_EQ(values, StringTextList{"old"});
}

// Keys and values are paired by position up to the shorter list. With three keys and one value,
// "b" and "c" are dropped rather than given empty values.
TEST(StringStoreAttributes, UnequalListsGiveOnlyThePairs)
{
    CStringStore s;
    AddPlain(s, "s");
    s.SetStringAttributes(0, {"a", "b", "c"}, {"1"});
    StringTextList keys, values;
    s.GetStringAttributes(0, keys, values);
    EXPECT_EQ(keys, StringTextList{"a"});
    EXPECT_EQ(values, StringTextList{"1"});
}

// A string that loses its last vertex is removed, and its attribute slot has to go too. If the
// slots stayed put, "s3", now at index 2, would return "k2" instead of "k3".
TEST(StringStoreAttributes, DeletingTheOnlyVertexMovesLaterStringsDown)
{
    CStringStore s;
    for (int k = 0; k < 5; ++k) {
        AddPlain(s, "s" + std::to_string(k));
        s.AddVertex(k + 1, 0);
        s.SetStringAttributes(k, {"k" + std::to_string(k)}, {"v" + std::to_string(k)});
    }
    s.DeleteVertex(2, 0);
    ASSERT_EQ(s.GetStringCount(), 4);
    EXPECT_EQ(s.GetStringName(2), "s3");
    EXPECT_EQ(s.GetStringName(3), "s4");
    StringTextList keys, values;
    s.GetStringAttributes(2, keys, values);
    EXPECT_EQ(keys, StringTextList{"k3"});
    s.GetStringAttributes(3, keys, values);
    EXPECT_EQ(values, StringTextList{"v4"});
}

// ---------------------------------------------------------------- effective attributes

TEST(StringStoreEffective, UsesLayerAttributesNeedsFlagAndCode)
{
    // A code of blanks counts as no code, but an empty one has been turned into "0" and does
    // count. Of the first two strings, only the second follows a layer although both have the flag
    // on.
    CStringStore s;
    AddPlain(s, "blank code", "   ", 1);
    AddPlain(s, "empty code", "", 1);
    AddPlain(s, "flag off", "DRAIN", 0);
    AddPlain(s, "both", "drain", 1);
    EXPECT_FALSE(s.UsesLayerAttributes(0));
    EXPECT_TRUE(s.UsesLayerAttributes(1));  // layer "0"
    EXPECT_FALSE(s.UsesLayerAttributes(2));
    EXPECT_TRUE(s.UsesLayerAttributes(3));
}

// With the flag on but no layer table the string's own values are not used as a fallback:
// 0x112233, 3, 2 and "7" give way to 255, 1, 1 and an empty list.
TEST(StringStoreEffective, WithoutLayerTable)
{
    CStringStore s;
    AddPlain(s, "layered", "drain", 1);
    EXPECT_EQ(s.GetStringColour(0), 255);
    EXPECT_EQ(s.GetStringLinetype(0), 1);  // no linetype table
    EXPECT_EQ(s.GetStringLineWidth(0), 1);
    EXPECT_EQ(s.GetStringSurfaces(0), "");
}

// The layer exists and its name matches, yet with the flag off nothing of it is used.
TEST(StringStoreEffective, OwnValuesWhenNotUsingTheLayer)
{
    CLayerTable layers;
    layers.AddLayer("DRAIN", 0x00ff00, "Dashed");
    CStringStore s;
    s.SetLayerTable(&layers);
    AddPlain(s, "own", "drain", 0);
    EXPECT_EQ(s.GetStringColour(0), 0x112233);
    EXPECT_EQ(s.GetStringLinetype(0), 3);
    EXPECT_EQ(s.GetStringLineWidth(0), 2);
    EXPECT_EQ(s.GetStringSurfaces(0), "7");
}

class StringStoreLineTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table itself is the plan view's; here only its identity counts.
        static int token = 0;
        // The pointer handed out shares ownership of this int but points at the static token.
        // Releasing it therefore frees only the int and never runs a CLineTypes destructor on the
        // token, which is no real table and must not be read.
        auto keeper = std::make_shared<int>(0);
        StringLineTypeSupport support;
        support.create = [keeper]() {
            return std::shared_ptr<CLineTypes>(keeper, reinterpret_cast<CLineTypes*>(&token));
        };
        // The table argument is ignored: "Dashed" gives 7 and other names give 1. The 7 differs
        // from the 3 that AddPlain stores, so it can only have come from the layer.
        support.findByName = [](const CLineTypes&, const std::string& name) {
            return name == "Dashed" ? 7 : 1;
        };
        CStringStore::SetLineTypeSupport(support);
    }
    // The support is static and would outlast the test. Left in place, WithoutLayerTable could get
    // linetype 0 instead of the 1 it expects.
    void TearDown() override { CStringStore::SetLineTypeSupport({}); }
};

// The code "drain" is stored as "DRAIN" and so equals the layer name exactly. Colour, width and
// surfaces are read straight from the layer, while its linetype name has to pass through the
// installed lookup to become 7.
TEST_F(StringStoreLineTypes, LayerMatchedExactlyGivesItsAttributes)
{
    CLayerTable layers;
    const int pos = layers.AddLayer("DRAIN", 0x00ff00, "Dashed");
    LayerRecord* layer = layers.GetLayer(static_cast<unsigned>(pos));
    layer->lineWidth = 3;
    layer->surfaces = "2~4";
    CStringStore s;
    ASSERT_NE(s.GetLineTypes(), nullptr);
    s.SetLayerTable(&layers);
    AddPlain(s, "drain", "drain", 1);
    EXPECT_EQ(s.GetStringColour(0), 0x00ff00);
    EXPECT_EQ(s.GetStringLinetype(0), 7);
    EXPECT_EQ(s.GetStringLineWidth(0), 3);
    EXPECT_EQ(s.GetStringSurfaces(0), "2~4");
    // Surface membership follows the effective list: 3 lies in the layer's "2~4", while 7 is only
    // in the string's own list.
    EXPECT_TRUE(s.IsStringInSurface(0, 3));
    EXPECT_FALSE(s.IsStringInSurface(0, 7));  // its own list is not used
}

// Two lookups with different rules meet here. The attribute getters compare "DRAIN" with "Drain"
// exactly, find nothing and return 0, 0, 1 and an empty list. FindStringLayer ignores case, so the
// same string is still filled with the layer's fill colour.
TEST_F(StringStoreLineTypes, LayerNameInOtherCaseIsNoMatchButFills)
{
    CLayerTable layers;
    const int pos = layers.AddLayer("Drain", 0x00ff00, "Dashed");
    LayerRecord* layer = layers.GetLayer(static_cast<unsigned>(pos));
    // Writing the name into the record makes sure it is in mixed case, whatever AddLayer did with
    // the one it was given.
    layer->name = "Drain";
    layer->lineWidth = 3;
    layer->surfaces = "2";
    layer->fill = 1;
    layer->fillColour = 0xabcdef;
    CStringStore s;
    s.SetLayerTable(&layers);
    AddPlain(s, "drain", "drain", 1);
    s.AddVertex(1, 0);
    s.SetStringClosed(0, 1);
    EXPECT_EQ(s.GetStringColour(0), 0);
    EXPECT_EQ(s.GetStringLinetype(0), 0);
    EXPECT_EQ(s.GetStringLineWidth(0), 1);
    EXPECT_EQ(s.GetStringSurfaces(0), "");
    std::uint32_t fill = 0;
    EXPECT_TRUE(s.FindStringLayer(0, &fill));
    EXPECT_EQ(fill, 0xabcdefu);
}

// Linetype support is installed here, and the result is 0 rather than the 1 seen without it. A
// missing layer table still gives colour 255, while a table without a matching layer gives 0.
TEST_F(StringStoreLineTypes, LayerStringWithoutLayerTableHasLinetypeZero)
{
    CStringStore s;
    AddPlain(s, "layered", "drain", 1);
    EXPECT_EQ(s.GetStringLinetype(0), 0);
    EXPECT_EQ(s.GetStringColour(0), 255);
}

// A fill needs a visible, closed string with at least one vertex and a layer whose fill switch is
// on. The first row meets all of it and the others each break one condition. The layer flag is 0
// throughout, so filling does not depend on it.
TEST(StringStoreEffective, FillQueryConditions)
{
    CLayerTable layers;
    const int filled = layers.AddLayer("POND", 0, "Continuous");
    layers.GetLayer(static_cast<unsigned>(filled))->fill = 1;
    layers.GetLayer(static_cast<unsigned>(filled))->fillColour = 0x123456;
    layers.AddLayer("ROAD", 0, "Continuous");  // fill switch off

    struct Case {
        const char* code;
        bool visible, closed, vertex, expected;
    } cases[] = {
        {"pond", true, true, true, true},   {"pond", false, true, true, false},
        {"pond", true, false, true, false}, {"pond", true, true, false, false},
        {"road", true, true, true, false},  {"none", true, true, true, false},
    };
    for (const Case& c : cases) {
        CStringStore s;
        s.SetLayerTable(&layers);
        s.AddStringEx("x", 0, 0, 1, 1, c.code, c.visible, 0, "");
        if (c.vertex) s.AddVertex(1, 0);
        s.SetStringClosed(0, c.closed);
        // The output starts at 99 so that a refused query can be seen to leave it alone.
        std::uint32_t fill = 99;
        EXPECT_EQ(s.FindStringLayer(0, &fill), c.expected) << c.code << c.visible << c.closed;
        EXPECT_EQ(fill, c.expected ? 0x123456u : 99u);
    }
}

// ---------------------------------------------------------------- surfaces list

TEST(StringSurfacesList, ParsesItemsAndRanges)
{
    // Commas separate items, a tilde makes a range with both ends included, and blanks around
    // items are ignored. A range may run downwards: "6~4" gives 6, 5, 4. One without an end gives
    // nothing, and reading a number stops at the first letter.
    struct Case {
        const char* list;
        std::vector<std::uint16_t> numbers;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"7", {7}},
        {"1,3~5", {1, 3, 4, 5}},
        {"  2, 4~6 ,9  ", {2, 4, 5, 6, 9}},
        {"6~4", {6, 5, 4}},
        {"5~", {}},
        {"3~3", {3}},
        {"12abc", {12}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSurfacesList(c.list), c.numbers) << c.list;
}

// A range is cut off after 1001 numbers instead of filling a list of any length. Counting starts
// at the first number given, so "1~5000" ends at 1001 and "5000~1" at 5000 - 1000 = 4000.
TEST(StringSurfacesList, RangesStopAt1001Numbers)
{
    const auto up = ParseSurfacesList("1~5000");
    ASSERT_EQ(up.size(), 1001u);
    EXPECT_EQ(up.front(), 1);
    EXPECT_EQ(up.back(), 1001);
    const auto down = ParseSurfacesList("5000~1");
    ASSERT_EQ(down.size(), 1001u);
    EXPECT_EQ(down.back(), 4000);
}

// The layer flag is off, so the string's own list decides. The misses 3 and 7 lie just beside
// listed numbers. An empty list holds no surface at all, not even 0.
TEST(StringSurfacesList, InSurfaceUsesTheOwnList)
{
    CStringStore s;
    s.AddStringEx("a", 0, 0, 1, 1, "", 1, 0, " 2, 4~6 ,9 ");
    s.AddStringEx("b", 0, 0, 1, 1, "", 1, 0, "");
    for (int n : {2, 4, 5, 6, 9}) EXPECT_TRUE(s.IsStringInSurface(0, n)) << n;
    for (int n : {0, 1, 3, 7, 10, -1}) EXPECT_FALSE(s.IsStringInSurface(0, n)) << n;
    EXPECT_FALSE(s.IsStringInSurface(1, 0));
}

// ---------------------------------------------------------------- folders

TEST(StringFolderTest, ConstructorNamesItsStore)
{
    // The folder creates its store and gives it its own name. The third argument becomes the
    // store's folder and the fourth its extension, taken as it stands: "north" gets no dot.
    CStringFolder f("bound", "", "/jobs/", "north", nullptr);
    EXPECT_EQ(f.GetName(), "bound");
    ASSERT_NE(f.GetStore(), nullptr);
    EXPECT_EQ(f.GetStore()->GetName(), "bound");
    EXPECT_EQ(f.GetStore()->GetFolder(), "/jobs/");
    EXPECT_EQ(f.GetStore()->GetExtension(), "north");
    EXPECT_EQ(f.GetFirstFlag(), 0);
    EXPECT_EQ(f.GetSecondFlag(), 0);
    f.SetFirstFlag(1);
    f.SetSecondFlag(1);
    EXPECT_EQ(f.GetFirstFlag(), 1);
    EXPECT_EQ(f.GetSecondFlag(), 1);

    auto* other = new CStringStore();
    other->SetName("other");
    f.SetStore(other);
    EXPECT_EQ(f.GetStore(), other);
}

// The limit is the same 259 characters as for the name of a store.
TEST(StringFolderTest, NameIsCut)
{
    CStringFolder f(std::string(400, 'x'), "", "", "", nullptr);
    EXPECT_EQ(f.GetName().size(), 259u);
}

namespace {

// The folders cover the cases the deletions tell apart: "lots" has two different names, "bound"
// has the same name twice, and "empty" has no strings. Returning the list moves it, since its
// folders are held by unique_ptr.
StringFolderList ThreeFolders()
{
    StringFolderList folders;
    for (const char* name : {"lots", "bound", "empty"})
        folders.push_back(std::make_unique<CStringFolder>(name, "", "", "", nullptr));
    folders[0]->GetStore()->AddString("a", 0, 0, 1);
    folders[0]->GetStore()->AddString("b", 0, 0, 1);
    folders[1]->GetStore()->AddString("o1", 0, 0, 1);
    folders[1]->GetStore()->AddString("o1", 0, 0, 1);
    return folders;
}

}  // namespace

// A folder is deleted only when its name matches exactly and its store has no strings. The
// refusals come first, and the size of 3 shows that they left the list alone; afterwards "bound"
// has kept its place at index 1.
TEST(StringJobDeletions, DeleteStringFolder)
{
    auto folders = ThreeFolders();
    EXPECT_FALSE(DeleteStringFolder(folders, "lots"));  // still has strings
    EXPECT_FALSE(DeleteStringFolder(folders, "none"));
    EXPECT_FALSE(DeleteStringFolder(folders, "EMPTY"));  // exact comparison
    EXPECT_EQ(folders.size(), 3u);
    EXPECT_TRUE(DeleteStringFolder(folders, "empty"));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1]->GetName(), "bound");
}

TEST(StringJobDeletions, DeleteStringByName)
{
    platform::ScopedPrompt prompt;
    auto folders = ThreeFolders();
    EXPECT_TRUE(DeleteString(folders, "lots", "b"));
    EXPECT_EQ(folders[0]->GetStore()->GetStringCount(), 1);
    // "b" is already gone, so this is a name that is not found. That and the wrong case below fail
    // without showing a message.
    EXPECT_FALSE(DeleteString(folders, "lots", "b"));
    EXPECT_FALSE(DeleteString(folders, "lots", "A"));
    EXPECT_EQ(prompt->Count(), 0u);

    // With two strings called "o1" the name does not say which one is meant. Neither is deleted,
    // and the user is told to pick one on screen.
    EXPECT_FALSE(DeleteString(folders, "bound", "o1"));
    EXPECT_EQ(folders[1]->GetStore()->GetStringCount(), 2);
    ASSERT_EQ(prompt->MessageCount(), 1u);
    EXPECT_EQ(prompt->LastText(),
              "There is more than one string with the same name\r\n"
              "Please delete by selecting on-screen and delete key");
}

// The search compares the point numbers held by vertices, so it works although these stores have
// no point database.
TEST(StringJobDeletions, FoldersReferToPoint)
{
    StringFolderList folders;
    folders.push_back(std::make_unique<CStringFolder>("a", "", "", "", nullptr));
    folders[0]->GetStore()->AddString("s", 0, 0, 1);
    folders[0]->GetStore()->AddVertex(12, 0);
    EXPECT_TRUE(FoldersReferToPoint(folders, 12));
    EXPECT_FALSE(FoldersReferToPoint(folders, 13));
}

// ---------------------------------------------------------------- vertex records

using StringStoreRecords = StringTestJob;

// The record kept with a vertex is only a hint. It is checked against the point number and looked
// up again when it does not fit, whether it names another point's record (0) or one far beyond the
// database (4000).
TEST_F(StringStoreRecords, RecordCacheIsReResolvedWhenStale)
{
    Point(5, 1, 2, 3);
    Point(6, 4, 5, 6);
    String("s", {6, 5, 77});
    EXPECT_EQ(m_store.GetVertexRecord(0, 0), 1);
    EXPECT_EQ(m_store.GetVertexRecord(0, 1), 0);
    EXPECT_EQ(m_store.GetVertexRecord(0, 2), -1);
    EXPECT_EQ(m_store.IsVertexCurrent(0, 2), 1);

    // A wrong hint is corrected from the point number.
    m_store.SetVertexRecord(0, 0, 0);
    EXPECT_EQ(m_store.GetVertexRecord(0, 0), 1);
    m_store.SetVertexRecord(0, 0, 4000);
    EXPECT_EQ(m_store.GetVertexRecord(0, 0), 1);

    // A deleted point is no longer found.
    m_points.DeletePoint(5, false);
    // The hint still leads to the slot point 5 used to have, so a deleted record must not be
    // accepted on the strength of its position.
    EXPECT_EQ(m_store.GetVertexRecord(0, 1), -1);
    EXPECT_EQ(m_store.IsVertexCurrent(0, 1), 1);

    // A point added later is picked up.
    Point(77, 9, 9);
    // The record is 2 and not 1: the deleted point 5 still occupies slot 0 and point 6 slot 1, so
    // the new point goes behind them.
    EXPECT_EQ(m_store.GetVertexRecord(0, 2), 2);
    EXPECT_EQ(m_store.IsVertexCurrent(0, 2), 0);
}

// The last argument chooses the height: 1 gives the height, here 3, 2 the design height, here 8,
// and 0 whatever the database returns as the surface height of that record.
TEST_F(StringStoreRecords, CoordinatesByHeightKind)
{
    Point(5, 1, 2, 3, 0, "", "0", 8);
    String("s", {5, 9});
    double x, y, z;
    ASSERT_TRUE(m_store.GetVertexCoordinates(0, 0, &x, &y, &z, 1));
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(z, 3);
    ASSERT_TRUE(m_store.GetVertexCoordinates(0, 0, &x, &y, &z, 2));
    EXPECT_DOUBLE_EQ(z, 8);
    ASSERT_TRUE(m_store.GetVertexCoordinates(0, 0, &x, &y, &z, 0));
    EXPECT_DOUBLE_EQ(z, m_points.GetSurfaceHeight(0));
    double d;
    // This form has no selector; its third output is the design height.
    ASSERT_TRUE(m_store.GetVertexCoordinatesEx(0, 0, &x, &y, &d));
    EXPECT_DOUBLE_EQ(d, 8);

    // X starts with an entry to show that the call replaces old contents. Point 9 is missing but
    // still counts and fills its place with 1e15, so index j in the arrays remains vertex j of the
    // string.
    std::vector<double> X{1}, Y, Z;
    EXPECT_EQ(m_store.GetStringCoordinates(0, X, Y, Z), 2);
    EXPECT_EQ(X, (std::vector<double>{1, 1e15}));
    EXPECT_EQ(Y, (std::vector<double>{2, 1e15}));
    EXPECT_EQ(Z[1], 1e15);
}
