// The document's own streams, byte for byte against hand-written fixtures.

#include "document/JobStreams.h"

#include <gtest/gtest.h>

#include "core/LayerTable.h"
#include "tests/support/DocTestSupport.h"

using core::StringFolderList;
using core::StringTextList;
using document::DecodeModesShared;
using document::DecodePlotParameters;
using document::DecodeStrings;
using document::EncodeModesShared;
using document::EncodePlotParameters;
using document::EncodeStrings;
using document::EncodeVersion;
using document::ModesShared;
using document::PlotParameters;
using document::StringsContext;
using document::StringsReadResult;
using jobtest::Bytes;
using jobtest::Fixture;

namespace {

// A layer "KB" whose attributes the string "kerb" of the fixture takes.
void AddKerbLayer(CLayerTable& layers)
{
    // AddLayer returns the layer's position, which is used to set the two attributes it takes no
    // argument for.
    const int at = layers.AddLayer("KB", 0x0000FF, "Continuous");
    LayerRecord* layer = layers.GetLayer(static_cast<unsigned>(at));
    layer->lineWidth = 2;
    layer->surfaces = "1,3~5";
}

// The folders of strings_v3.bin, built through the store's own calls.
StringFolderList FixtureFolders(CLayerTable* layers)
{
    StringFolderList folders;
    auto roads = std::make_unique<CStringFolder>("Roads", "", "/jobs/", "job", nullptr);
    roads->SetSecondFlag(1);
    roads->SetFirstFlag(0);
    CStringStore* store = roads->GetStore();
    // The table is set before the first string is added, since "kerb" refers to a layer in it.
    store->SetLayerTable(layers);
    store->AddStringEx("kerb", 0, 0x0000FF, 1, 2, "kb", 1, 1, "");
    store->AddVertexEx(10, 0, 0, 1, 2, 0, 0, 0);
    // The values differ from one another, and two are negative, so swapped fields or a lost sign
    // show up in the bytes and in the read-back test.
    store->AddVertexEx(11, -1, 5, 6, 7, 8, 100, -2);
    store->AddStringEx("fence", 0, 0x00FF00, 3, 1, "", 0, 0, "");
    store->AddVertex(12, 2);
    // The folder owns the store, and moving the pointer does not move the folder. The raw store
    // pointer is not used past this point.
    folders.push_back(std::move(roads));
    auto drains = std::make_unique<CStringFolder>("Drains", "", "/jobs/", "job", nullptr);
    drains->SetFirstFlag(1);
    folders.push_back(std::move(drains));
    return folders;
}

}  // namespace

TEST(JobStreamsTest, ModesSharedMatchesFixture)
{
    ModesShared modes{3, 7, 4, 4, 4};
    EXPECT_EQ(EncodeModesShared(modes), Fixture("modes_shared_v1.bin"));

    // Starts with values other than those of the fixture, so a decoder that stored nothing would
    // be caught.
    ModesShared read{0, 0, 1, 1, 1};
    ASSERT_TRUE(DecodeModesShared(Fixture("modes_shared_v1.bin"), read));
    EXPECT_EQ(read.angleFormat, 3);
    EXPECT_EQ(read.modeValue, 7);
    EXPECT_EQ(read.lengthUnit1, 4);
    EXPECT_EQ(read.lengthUnit2, 4);
    EXPECT_EQ(read.lengthUnit3, 4);
}

TEST(JobStreamsTest, ModesSharedEndingAfterModeValueTakesUnitThree)
{
    // The stream ends before the units. Units 1 and 2 start as 0 and 1 and both take the 4 that
    // unit 3 already has, so 0, 0, 0, 1, 4 becomes 2, 9, 4, 4, 4.
    ModesShared read{0, 0, 0, 1, 4};
    ASSERT_TRUE(DecodeModesShared(Fixture("modes_shared_short.bin"), read));
    EXPECT_EQ(read.angleFormat, 2);
    EXPECT_EQ(read.modeValue, 9);
    EXPECT_EQ(read.lengthUnit1, 4);
    EXPECT_EQ(read.lengthUnit2, 4);
    EXPECT_EQ(read.lengthUnit3, 4);
}

TEST(JobStreamsTest, ModesSharedOfOtherTagOrVersionChangesNothing)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes wrongVersion = Fixture("modes_shared_v1.bin");
    // One changed byte in each copy isolates the cause, as the rest of the stream is still valid.
    wrongVersion[8] = 2;  // version 2
    Bytes wrongTag = Fixture("modes_shared_v1.bin");
    wrongTag[1] = 'X';
    const Case cases[] = {{"version", wrongVersion}, {"tag", wrongTag}, {"empty", {}}};
    for (const auto& c : cases) {
        // Filled in beforehand, because a refused stream must leave the caller's values alone and
        // not reset them to defaults.
        ModesShared read{5, 6, 1, 1, 1};
        EXPECT_FALSE(DecodeModesShared(c.bytes, read)) << c.what;
        EXPECT_EQ(read.angleFormat, 5) << c.what;
        EXPECT_EQ(read.modeValue, 6) << c.what;
        EXPECT_EQ(read.lengthUnit1, 1) << c.what;
    }
}

TEST(JobStreamsTest, PlotParametersMatchFixture)
{
    PlotParameters plot;
    plot.text = "A3 plan";
    plot.value1 = 420;
    plot.value2 = 297;
    plot.printScale = 500;
    plot.originEast = 1000.5;
    plot.originNorth = 2000.25;
    plot.value6 = 90;
    plot.marginLeft = 5;
    plot.marginRight = 6;
    plot.marginTop = 7;
    plot.marginBottom = 8;
    EXPECT_EQ(EncodePlotParameters(plot), Fixture("plot_brantlow_v2.bin"));

    // A fresh object, so the values checked below come from the stream and not from the one that
    // was encoded.
    PlotParameters read;
    ASSERT_TRUE(DecodePlotParameters(Fixture("plot_brantlow_v2.bin"), read));
    EXPECT_EQ(read.text, "A3 plan");
    EXPECT_EQ(read.printScale, 500);
    EXPECT_EQ(read.originNorth, 2000.25);
    EXPECT_EQ(read.marginBottom, 8);
}

TEST(JobStreamsTest, PlotParametersVersionOneHasNoMargins)
{
    PlotParameters read;
    // Version 1 carries no margins. The decoder has to set them to 0, or the 12 from an earlier
    // job would stay.
    read.marginLeft = read.marginTop = 12;
    ASSERT_TRUE(DecodePlotParameters(Fixture("plot_brantlow_v1.bin"), read));
    EXPECT_EQ(read.text, "old");
    EXPECT_EQ(read.value1, 1);
    EXPECT_EQ(read.value6, 6);
    EXPECT_EQ(read.marginLeft, 0);
    EXPECT_EQ(read.marginTop, 0);
}

TEST(JobStreamsTest, PlotParametersWithoutVersionTagChangeNothing)
{
    Bytes bytes = Fixture("plot_brantlow_v2.bin");
    // Changing one byte of the tag is enough for a refusal, and nothing may be stored before the
    // tag has been checked.
    bytes[1] = 'v';
    PlotParameters read;
    read.printScale = 250;
    read.marginLeft = 3;
    EXPECT_FALSE(DecodePlotParameters(bytes, read));
    EXPECT_EQ(read.printScale, 250);
    EXPECT_EQ(read.marginLeft, 3);
}

TEST(JobStreamsTest, VersionMatchesFixture)
{
    EXPECT_EQ(EncodeVersion({4, 0, 2, 51}), Fixture("version_4_0_2_51.bin"));
}

TEST(JobStreamsTest, StringsMatchFixture)
{
    CLayerTable layers;
    AddKerbLayer(layers);
    StringFolderList folders = FixtureFolders(&layers);
    EXPECT_EQ(EncodeStrings(folders), Fixture("strings_v3.bin"));
}

TEST(JobStreamsTest, StringsWithAttributesWriteSectionFive)
{
    CLayerTable layers;
    AddKerbLayer(layers);
    StringFolderList folders = FixtureFolders(&layers);
    // Keys and values are matched by position: "source" is "LandXML" and "survey" is "2024". The
    // folders are otherwise those of the previous test, so these two pairs alone cause the switch
    // to the other fixture.
    folders[0]->GetStore()->SetStringAttributes(0, {"source", "survey"}, {"LandXML", "2024"});
    EXPECT_EQ(EncodeStrings(folders), Fixture("strings_v5.bin"));
}

TEST(JobStreamsTest, StringsReadBackEveryField)
{
    CLayerTable layers;
    AddKerbLayer(layers);
    StringFolderList folders;
    // Repeats the arguments with which the fixture's folders were built. The layer table is
    // declared before the folders, so it is destroyed after them.
    StringsContext context{"", "/jobs/", "job", nullptr, &layers};
    ASSERT_EQ(DecodeStrings(Fixture("strings_v5.bin"), context, folders),
              StringsReadResult::Complete);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0]->GetName(), "Roads");
    EXPECT_EQ(folders[0]->GetSecondFlag(), 1);
    EXPECT_EQ(folders[0]->GetFirstFlag(), 0);
    EXPECT_EQ(folders[1]->GetName(), "Drains");
    EXPECT_EQ(folders[1]->GetSecondFlag(), 0);
    EXPECT_EQ(folders[1]->GetFirstFlag(), 1);
    CStringStore* s = folders[0]->GetStore();
    ASSERT_EQ(s->GetStringCount(), 2);
    EXPECT_EQ(s->GetStringName(0), "kerb");
    EXPECT_TRUE(s->GetUseLayerAttributes(0));
    // This comes from layer "KB", since the string was added without this text.
    EXPECT_EQ(s->GetOwnSurfaces(0), "1,3~5");
    EXPECT_EQ(s->GetOwnColour(0), 0x0000FF);
    EXPECT_EQ(s->GetStringCode(0), "KB");
    EXPECT_FALSE(s->IsStringVisible(1));
    EXPECT_EQ(s->GetOwnLinetype(1), 3);
    // Other programs' vertex flags and values come back as stored.
    EXPECT_EQ(s->GetVertexPoint(0, 1), 11);
    EXPECT_EQ(s->GetVertexTypeByte(0, 1), -1);
    EXPECT_EQ(s->GetVertexFlag1(0, 1), 5);
    EXPECT_EQ(s->GetVertexFlag4(0, 1), 8);
    EXPECT_EQ(s->GetVertexValue1(0, 1), 100);
    EXPECT_EQ(s->GetVertexValue2(0, 1), -2);
    StringTextList keys, values;
    s->GetStringAttributes(0, keys, values);
    // The inner parentheses are needed: the preprocessor would take the comma between the braces
    // as the start of another macro argument.
    EXPECT_EQ(keys, (StringTextList{"source", "survey"}));
    EXPECT_EQ(values, (StringTextList{"LandXML", "2024"}));

    // And they are written back unchanged.
    EXPECT_EQ(EncodeStrings(folders), Fixture("strings_v5.bin"));
}

TEST(JobStreamsTest, StringsOfOlderWritersWithoutSectionFourAreComplete)
{
    const Bytes v3 = Fixture("strings_v3.bin");
    // Section 4 is the last part of this fixture, so cutting its length off the end leaves exactly
    // the main part.
    const std::size_t mainPart = v3.size() - 31;  // section 4 is 31 bytes
    Bytes bytes(v3.begin(), v3.begin() + static_cast<std::ptrdiff_t>(mainPart));
    StringFolderList folders;
    EXPECT_EQ(DecodeStrings(bytes, StringsContext{}, folders), StringsReadResult::Complete);
    ASSERT_EQ(folders.size(), 2u);
    // The flag is stored in section 4. Without that section it reads as false, although the stream
    // counts as complete.
    EXPECT_FALSE(folders[0]->GetStore()->GetUseLayerAttributes(0));
}

TEST(JobStreamsTest, DamagedStringsAreReportedWithWhatCouldBeRead)
{
    const Bytes v3 = Fixture("strings_v3.bin");
    struct Case {
        const char* what;
        Bytes bytes;
        // How many folders the caller still gets. Damage in the main part leaves those begun so
        // far, and damage in section 4 leaves both.
        std::size_t folders;
    };
    Bytes version2 = v3;
    // The version is stored with its low byte first, so this turns 3 into 2, and nothing after it
    // is read.
    version2[0] = 2;
    // The vertices of "kerb" begin at byte 52, so 18 bytes of them remain and the first folder
    // comes back incomplete.
    Bytes cutInVertex(v3.begin(), v3.begin() + 70);
    Bytes cutInSection4(v3.begin(), v3.end() - 3);
    Bytes badCount = v3;
    badCount[v3.size() - 31 + 8] = 5;  // first folder's string count in section 4
    const Case cases[] = {
        {"version 2", version2, 0},          {"nine bytes", Bytes(v3.begin(), v3.begin() + 9), 0},
        {"cut in a vertex", cutInVertex, 1}, {"cut in section 4", cutInSection4, 2},
        {"section 4 count", badCount, 2},
    };
    for (const auto& c : cases) {
        StringFolderList folders;
        EXPECT_EQ(DecodeStrings(c.bytes, StringsContext{}, folders), StringsReadResult::Damaged)
            << c.what;
        EXPECT_EQ(folders.size(), c.folders) << c.what;
    }
    // A stream without bytes has its own result and is not taken for a damaged one.
    StringFolderList none;
    EXPECT_EQ(DecodeStrings(Bytes{}, StringsContext{}, none), StringsReadResult::Empty);
}

TEST(JobStreamsTest, HugeCountsInDamagedStringsDoNotAllocate)
{
    Bytes bytes = Fixture("strings_v3.bin");
    // vertex count of "kerb" (after version, count, folder head, string head)
    const std::size_t at = 4 + 4 + 6 + 2 + 4 + 5 + 4 * 4 + 3 + 4;
    // This is the highest byte of the count, so 2 becomes 0x7f000002, or 2130706434. A reader that
    // reserved room for that many vertices before looking at the bytes left would ask for
    // gigabytes.
    bytes[at + 3] = 0x7f;
    StringFolderList folders;
    EXPECT_EQ(DecodeStrings(bytes, StringsContext{}, folders), StringsReadResult::Damaged);
}
