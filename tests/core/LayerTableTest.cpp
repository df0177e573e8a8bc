/*
 * Checks the layer table: its two stored streams, damage handling, name lookup, locks, merging,
 * and its work with the job's point database. A byte builder writes the expected streams
 * independently of the table, so loading and saving are compared byte for byte. "layers_new" holds
 * full layer records, while "layers" holds only their 69-byte heads and serves as the fallback.
 * Points refer to layers by position, so the tests watch closely whether positions survive loading
 * and how merging maps old ones to new ones. The later fixtures add a real job file and then a
 * point database bound to the table.
 */
#include "core/LayerTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace layer_table_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

// A file that cannot be opened gives empty bytes, so a missing fixture shows up as a failed
// comparison in the caller.
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes values low byte first by shifting, so the result does not depend on the byte order of the
// machine. Each method returns the builder so that calls can be chained in stream order.
struct ByteBuilder {
    Bytes b;
    ByteBuilder& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    ByteBuilder& U16(std::uint16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    ByteBuilder& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteBuilder& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Takes raw bits so that a test can place an exact pattern where the stream holds a double.
    ByteBuilder& Bits64(std::uint64_t u)
    {
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    ByteBuilder& F64(double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        return Bits64(u);
    }
    ByteBuilder& Str(const std::string& s)  // short texts only
    {
        // The length is a single byte, so a text must stay under 256 characters, or the stored
        // length would no longer match.
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& Fixed(const std::string& s, std::size_t size)
    {
        std::string t = s;
        // Pads with zeros or cuts to the exact size. A 33-byte name field holds 32 characters and
        // a closing zero; a longer name would lose that zero.
        t.resize(size, '\0');
        b.insert(b.end(), t.begin(), t.end());
        return *this;
    }
    ByteBuilder& Append(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// What a test layer holds, in the streams' terms.
struct TestLayer {
    std::uint16_t number = 0;
    std::string name;
    std::uint32_t colour = 255;
    std::int16_t lock = 0;
    std::string linetype = "Continuous";
    std::int32_t width = 1;
    std::string surfaces;
    std::int32_t reserved4 = 0;
    // Label slot 2 is kept apart from the other six because only the version 6 layout stores it,
    // in a block of its own.
    std::int32_t slot2Switch = 0;
    std::uint32_t slot2Colour = 32896;
    std::string slot2Text;
    double slot2Value = 0.001;
    std::uint64_t reservedValue3Bits = 0;
};

// The fields add up to 69 bytes: 2 + 33 + 2 + 4 + 2 + 2 + 2 + 9 + 9 + 4. The colour starts at
// offset 37, which the version 1 builder relies on.
Bytes Head(const TestLayer& l)
{
    ByteBuilder s;
    s.U16(l.number).Fixed(l.name, 33).I16(-1).U32(l.colour).I16(32).I16(l.lock).I16(-1);
    s.Fixed("", 9).Fixed("", 9).I32(0);
    return s.b;
}

// Block A after the head, with the table's defaults for the label block.
Bytes BlockARest(const TestLayer& l, bool reserved4Inside)
{
    ByteBuilder s;
    s.Str(l.linetype).I32(l.width).Str(l.surfaces).I32(0).U32(0).I32(0).Str("").I32(1).I32(1);
    // The label data is stored field by field across the slots, and not slot by slot. There are
    // six of each and not seven, because slot 2 is missing here.
    for (int i = 0; i < 6; ++i) s.I32(0);
    for (int i = 0; i < 6; ++i) s.U32(32896);
    for (int i = 0; i < 6; ++i) s.Str("arial");
    for (int i = 0; i < 6; ++i) s.Str("");
    for (int i = 0; i < 6; ++i) s.F64(3.5);
    s.I32(2);
    // "ATTRIBUTES", the name of slot 2, is absent from this list, and the five values below skip
    // index 2 for the same reason.
    for (const char* n : {"STR_ID", "AREA", "BEAR", "DIST", "ANGLES", "HAO"}) s.Str(n);
    for (double v : {0.001, 0.0001, 0.001, 0.0001, 0.001}) s.F64(v);
    // The second layout of version 4 keeps this number inside the record; the first layout writes
    // it after all the records.
    if (reserved4Inside) s.I32(l.reserved4);
    s.F64(0).I32(0).I32(0).F64(0).Bits64(l.reservedValue3Bits).Str("");
    return s.b;
}

// Holds what block A leaves out for slot 2: switch, colour, font, text, height and value.
Bytes BlockB(const TestLayer& l)
{
    ByteBuilder s;
    s.I32(l.slot2Switch)
        .U32(l.slot2Colour)
        .Str("arial")
        .Str(l.slot2Text)
        .F64(3.5)
        .F64(l.slot2Value);
    return s.b;
}

// "layers_new" of the given version in its first layout.
Bytes LayersNew(std::int32_t version, const std::vector<TestLayer>& layers)
{
    // The stream is built in sections: version and count, all records, then the extra numbers of
    // all layers from version 4, then block B of all layers from version 6. The extras are not
    // interleaved with the records.
    ByteBuilder s;
    s.I32(version).U16(static_cast<std::uint16_t>(layers.size()));
    for (const TestLayer& l : layers) s.Append(Head(l)).Append(BlockARest(l, false));
    if (version >= 4)
        for (const TestLayer& l : layers) s.I32(l.reserved4);
    if (version >= 6)
        for (const TestLayer& l : layers) s.Append(BlockB(l));
    return s.b;
}

Bytes LayersNewV4SecondLayout(const std::vector<TestLayer>& layers)
{
    // The version number is 4 here too, so a reader cannot tell the two layouts apart by the
    // version and has to find out from the contents.
    ByteBuilder s;
    s.I32(4).U16(static_cast<std::uint16_t>(layers.size()));
    for (const TestLayer& l : layers) s.Append(Head(l)).Append(BlockARest(l, true));
    return s.b;
}

Bytes Layers(std::int32_t version, const std::vector<TestLayer>& layers)
{
    // There is no layer count in this stream; the records simply run to its end.
    ByteBuilder s;
    s.I32(version);
    for (const TestLayer& l : layers) {
        if (version == 1) {
            // Offset 37 follows the number (2), the name (33) and one word (2). Removing two bytes
            // there shortens the record from 69 to 67 bytes.
            Bytes h = Head(l);
            // Version 1: a 16-bit word in place of the 32-bit colour.
            h.erase(h.begin() + 37, h.begin() + 39);
            s.Append(h);
        } else {
            s.Append(Head(l));
        }
    }
    return s.b;
}

// Has the same 67-byte shape as a version 1 record, but the 16-bit colour is a code that the
// caller chooses.
Bytes RawRecord(std::uint16_t number, const std::string& name, std::uint16_t colourCode)
{
    ByteBuilder s;
    s.U16(number)
        .Fixed(name, 33)
        .I16(-1)
        .U16(colourCode)
        .I16(32)
        .I16(0)
        .I16(-1)
        .Fixed("", 9)
        .Fixed("", 9)
        .I32(0);
    return s.b;
}

// These values must match MakeTwoLayers and the stored version 6 file; a change in one of them
// needs the same change in the others.
std::vector<TestLayer> TwoLayers()
{
    TestLayer zero;
    zero.name = "0";
    TestLayer trees;
    trees.number = 1;
    trees.name = "Trees";
    trees.colour = 0x0000FF00;
    trees.lock = -1;
    trees.linetype = "Dashed";
    trees.width = 3;
    trees.surfaces = "1,2";
    trees.reserved4 = 77;
    trees.slot2Switch = 1;
    trees.slot2Colour = 0x00123456;
    trees.slot2Text = "att";
    trees.slot2Value = 0.25;
    return {zero, trees};
}

void MakeTwoLayers(CLayerTable& t)
{
    t.AddLayer("0", 255, "Continuous");
    const int p = t.AddLayer("Trees", 0x0000FF00, "Dashed");
    // LockLayer returns the record for editing and also sets its lock word to -1, which is the
    // lock value the expected streams contain.
    LayerRecord* r = t.LockLayer(p);
    r->lineWidth = 3;
    r->surfaces = "1,2";
    r->reservedNumber4 = 77;
    r->labelSwitches[2] = 1;
    r->labelColours[2] = 0x00123456;
    r->labelTexts[2] = "att";
    r->labelValues[2] = 0.25;
}

// An empty optional stands for a stream that does not exist, which differs from a stream of zero
// bytes. The spans only borrow the bytes, so the arguments have to live until LoadStreams returns.
void Load(CLayerTable& t, const std::optional<Bytes>& layersNew, const std::optional<Bytes>& layers)
{
    std::optional<Span> a, b;
    if (layersNew) a = Span(*layersNew);
    if (layers) b = Span(*layers);
    t.LoadStreams(a, b);
}

// Checks all seven slots, slot 2 included, for layers whose stored form carries no label data.
void ExpectDefaultLabels(const LayerRecord& r)
{
    EXPECT_EQ(r.linetypeName, "Continuous");
    EXPECT_EQ(r.lineWidth, 1);
    EXPECT_EQ(r.labelMode, 2);
    EXPECT_EQ(r.reservedNumber2, 1);
    EXPECT_EQ(r.reservedNumber3, 1);
    const char* names[] = {"STR_ID", "AREA", "ATTRIBUTES", "BEAR", "DIST", "ANGLES", "HAO"};
    for (int s = 0; s < 7; ++s) {
        EXPECT_EQ(r.labelNames[s], names[s]);
        EXPECT_EQ(r.labelFonts[s], "arial");
        EXPECT_EQ(r.labelHeights[s], 3.5);
        EXPECT_EQ(r.labelColours[s], 32896u);
        EXPECT_EQ(r.labelSwitches[s], 0);
    }
    // There are six values for seven slots, so the value index must not be run up to the slot
    // count.
    const double values[] = {0.001, 0.0001, 0.001, 0.001, 0.0001, 0.001};
    for (int v = 0; v < 6; ++v) EXPECT_EQ(r.labelValues[v], values[v]);
}

// ---- streams ---------------------------------------------------------------

TEST(LayerTableStreams, NeitherStreamGivesLayerZero)
{
    CLayerTable t;
    // This layer must be gone afterwards: loading replaces the contents even when there is nothing
    // to read.
    t.FindOrAdd("Junk");
    Load(t, std::nullopt, std::nullopt);
    ASSERT_EQ(t.GetCount(), 1);
    const LayerRecord& r = *t.GetLayer(0);
    EXPECT_EQ(r.name, "0");
    EXPECT_EQ(r.colour, 255u);
    EXPECT_EQ(r.legacyWord1, -1);
    EXPECT_EQ(r.legacyWord2, 32);
    EXPECT_EQ(r.legacyWord3, -1);
    ExpectDefaultLabels(r);
    EXPECT_FALSE(t.IsDamaged());
}

TEST(LayerTableStreams, SaveWritesVersionSixAndTwoByteExact)
{
    CLayerTable t;
    MakeTwoLayers(t);
    EXPECT_EQ(t.SaveLayersNewBytes(), LayersNew(6, TwoLayers()));
    const Bytes layers = t.SaveLayersBytes();
    EXPECT_EQ(layers, Layers(2, TwoLayers()));
    // A 4-byte version and two heads of 69 bytes make 142 bytes.
    EXPECT_EQ(layers.size(), 4u + 69u * 2u);
    // Spells out the first bytes by hand, version 6 and then count 2, both low byte first, so the
    // byte order is also pinned without the builder.
    const Bytes head = {0x06, 0x00, 0x00, 0x00, 0x02, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), t.SaveLayersNewBytes().begin()));
}

TEST(LayerTableStreams, VersionSixFixtureReadsAndWritesBack)
{
    const Bytes file = ReadFileBytes(std::string(BRANTLOW_TEST_DATA) + "/layers/layers_new_v6.bin");
    // Ties the builder to a stored file. If the two disagree, the remaining checks would say
    // nothing, so the test stops here.
    ASSERT_EQ(file, LayersNew(6, TwoLayers()));
    platform::ScopedPrompt prompt;
    CLayerTable t;
    Load(t, file, std::nullopt);
    EXPECT_EQ(prompt->Count(), 0u);
    ASSERT_EQ(t.GetCount(), 2);
    const LayerRecord& r = *t.GetLayer(1);
    EXPECT_EQ(r.name, "Trees");
    EXPECT_EQ(r.layerNumber, 1);
    EXPECT_EQ(r.colour, 0x0000FF00u);
    EXPECT_EQ(r.lockWord, -1);
    EXPECT_EQ(r.linetypeName, "Dashed");
    EXPECT_EQ(r.lineWidth, 3);
    EXPECT_EQ(r.surfaces, "1,2");
    EXPECT_EQ(r.reservedNumber4, 77);
    EXPECT_EQ(r.labelSwitches[2], 1);
    EXPECT_EQ(r.labelColours[2], 0x00123456u);
    EXPECT_EQ(r.labelTexts[2], "att");
    EXPECT_EQ(r.labelValues[2], 0.25);
    EXPECT_EQ(r.labelNames[2], "ATTRIBUTES");
    // Reading and writing again must not change a single byte.
    EXPECT_EQ(t.SaveLayersNewBytes(), file);
}

// Versions 3 to 5 have no block B, so the loader fills slot 2 itself: colour 0 and value 5.0,
// which differ from the 32896 and 0.001 of a new layer.
TEST(LayerTableStreams, OlderVersionsOfLayersNewFillSlotTwo)
{
    for (std::int32_t version : {3, 4, 5}) {
        SCOPED_TRACE(version);
        platform::ScopedPrompt prompt;
        CLayerTable t;
        Load(t, LayersNew(version, TwoLayers()), std::nullopt);
        EXPECT_EQ(prompt->Count(), 0u);
        ASSERT_EQ(t.GetCount(), 2);
        const LayerRecord& r = *t.GetLayer(1);
        EXPECT_EQ(r.name, "Trees");
        EXPECT_EQ(r.linetypeName, "Dashed");
        // Version 3 has no section for this number, so the 77 of the test layer is not in the
        // stream and the field reads 0.
        EXPECT_EQ(r.reservedNumber4, version >= 4 ? 77 : 0);
        EXPECT_EQ(r.labelSwitches[2], 0);
        EXPECT_EQ(r.labelColours[2], 0u);
        EXPECT_EQ(r.labelFonts[2], "arial");
        EXPECT_EQ(r.labelTexts[2], "");
        EXPECT_EQ(r.labelHeights[2], 3.5);
        EXPECT_EQ(r.labelValues[2], 5.0);
        // Saved again in the newest form.
        const Bytes saved = t.SaveLayersNewBytes();
        EXPECT_EQ(saved[0], 6);
    }
}

TEST(LayerTableStreams, HigherVersionReadsAsSix)
{
    Bytes stream = LayersNew(6, TwoLayers());
    // Changes only the low byte of the version; the rest keeps the version 6 layout.
    stream[0] = 9;
    CLayerTable t;
    Load(t, stream, std::nullopt);
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetLayer(1)->labelTexts[2], "att");
}

TEST(LayerTableStreams, VersionFourSecondLayout)
{
    // The first layout does not expect the extra number inside the record, so reading it that way
    // runs four bytes behind. It then meets FF FF FF 40, the upper half of the reserved value,
    // where it looks for the length of a text.
    std::vector<TestLayer> layers = TwoLayers();
    // A reserved value whose bytes make the first layout's reading fail.
    layers[0].reservedValue3Bits = 0x40FFFFFF00000000ull;
    layers[0].reserved4 = 5;
    platform::ScopedPrompt prompt;
    CLayerTable t;
    Load(t, LayersNewV4SecondLayout(layers), std::nullopt);
    EXPECT_EQ(prompt->Count(), 0u);
    EXPECT_FALSE(t.IsDamaged());
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetLayer(0)->reservedNumber4, 5);
    const LayerRecord& r = *t.GetLayer(1);
    EXPECT_EQ(r.name, "Trees");
    EXPECT_EQ(r.reservedNumber4, 77);
    // Here slot 2 gets the usual defaults, 32896 and 0.001, and not the 0 and 5.0 used for the
    // first layout.
    EXPECT_EQ(r.labelColours[2], 32896u);
    EXPECT_EQ(r.labelValues[2], 0.001);
    // The field is a double, so its bytes are copied out and compared with the exact pattern that
    // was stored.
    std::uint64_t bits;
    std::memcpy(&bits, &t.GetLayer(0)->reservedValue3, 8);
    EXPECT_EQ(bits, 0x40FFFFFF00000000ull);
}

TEST(LayerTableStreams, EmptyNamesInVersionSixAreNumberedBlanks)
{
    std::vector<TestLayer> layers(3);
    layers[0].name = "";
    layers[1].name = "Roads";
    layers[2].name = "";
    CLayerTable t;
    Load(t, LayersNew(6, layers), std::nullopt);
    ASSERT_EQ(t.GetCount(), 3);
    // The number counts the blank layers and not the positions, so the third layer becomes
    // "blank2". An empty record at the end is kept in this version.
    EXPECT_EQ(t.GetLayer(0)->name, "blank1");
    EXPECT_EQ(t.GetLayer(2)->name, "blank2");
}

TEST(LayerTableStreams, LayersStreamVersions)
{
    std::vector<TestLayer> layers = TwoLayers();
    // The last row pairs an old "layers_new" with a good "layers": version 2 of the former is
    // passed over without a message and the heads are used.
    struct Case {
        const char* name;
        std::optional<Bytes> layersNew;
        Bytes layers;
        std::uint32_t colour1;
    } cases[] = {
        {"version 2", std::nullopt, Layers(2, layers), 0x0000FF00},
        {"version 3 reads like 2", std::nullopt, Layers(3, layers), 0x0000FF00},
        {"version 1 colours are red", std::nullopt, Layers(1, layers), 255},
        {"layers_new version 2 is ignored", LayersNew(2, layers), Layers(2, layers), 0x0000FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedPrompt prompt;
        CLayerTable t;
        Load(t, c.layersNew, c.layers);
        EXPECT_EQ(prompt->Count(), 0u);
        ASSERT_EQ(t.GetCount(), 2);
        EXPECT_EQ(t.GetLayer(0)->colour, 255u);
        EXPECT_EQ(t.GetLayer(1)->colour, c.colour1);
        EXPECT_EQ(t.GetLayer(1)->name, "Trees");
        EXPECT_EQ(t.GetLayer(1)->lockWord, -1);
        EXPECT_EQ(t.GetLayer(1)->legacyWord2, 32);
        // The heads carry no linetype or labels, so "Trees" comes back as "Continuous" although
        // the test layer says "Dashed".
        ExpectDefaultLabels(*t.GetLayer(1));
    }
}

TEST(LayerTableStreams, EmptyNamesInOlderFormsKeepPositions)
{
    // Records 1 and 3 have no name. The one in the middle gets a made-up name so that "B" stays at
    // position 2; closing the gap would shift every later layer.
    std::vector<TestLayer> layers(4);
    layers[0].name = "A";
    layers[2].name = "B";
    CLayerTable t;
    Load(t, std::nullopt, Layers(2, layers));
    ASSERT_EQ(t.GetCount(), 3);  // the empty record at the end is dropped
    EXPECT_EQ(t.GetLayer(1)->name, "blank1");
    EXPECT_EQ(t.GetLayer(2)->name, "B");
    EXPECT_EQ(t.GetLayer(2)->layerNumber, 2);
}

TEST(LayerTableStreams, OldestRawForm)
{
    // This form has no version number: it is 256 records of 67 bytes, 17152 in all, with unused
    // entries left empty. The 251 empty records at the end are dropped, which leaves five layers.
    Bytes raw;
    auto add = [&](const Bytes& r) { raw.insert(raw.end(), r.begin(), r.end()); };
    add(RawRecord(0, "A", 5));
    add(RawRecord(1, "", 2));
    add(RawRecord(2, "B", 8));
    add(RawRecord(3, "C", 0));
    add(RawRecord(4, "D", 4));
    for (int i = 5; i < 256; ++i) add(RawRecord(static_cast<std::uint16_t>(i), "", 1));
    ASSERT_EQ(raw.size(), 256u * 67u);
    platform::ScopedPrompt prompt;
    CLayerTable t;
    Load(t, std::nullopt, raw);
    EXPECT_EQ(prompt->Count(), 0u);
    ASSERT_EQ(t.GetCount(), 5);
    // Each colour is what the 16-bit code of its record turns into; codes 5 and 8 both give
    // 0x0000FF.
    struct Expect {
        const char* name;
        std::uint32_t colour;
    } expected[] = {
        {"A", 0x0000FF}, {"blank1", 0xFF0000}, {"B", 0x0000FF}, {"C", 0x404080}, {"D", 0xFFFF00}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.GetLayer(i)->name, expected[i].name);
        EXPECT_EQ(t.GetLayer(i)->colour, expected[i].colour);
        EXPECT_EQ(t.GetLayer(i)->layerNumber, i);
    }
}

TEST(LayerTableStreams, LoadForgetsTheRememberedLookup)
{
    CLayerTable t;
    // Makes the table remember "X" at position 0. If that memory outlived the load, the lookup
    // below would return 0, which is by then layer "0".
    EXPECT_EQ(t.FindOrAdd("X"), 0);
    std::vector<TestLayer> layers = TwoLayers();
    Load(t, LayersNew(6, layers), std::nullopt);
    EXPECT_EQ(t.FindOrAdd("X"), 2);
    EXPECT_EQ(t.FindOrAdd("trees"), 1);
}

// ---- damaged streams -------------------------------------------------------

TEST(LayerTableDamage, TruncatedLayersNewAtEveryCut)
{
    const std::vector<TestLayer> layers = TwoLayers();
    // Version 3 ends after the records, version 4 adds the extra numbers and version 6 adds block
    // B, so the cuts fall into each kind of section.
    for (std::int32_t version : {3, 4, 6}) {
        const Bytes full = LayersNew(version, layers);
        // Cut 0 is included: a stream that exists but is empty counts as damaged, unlike one that
        // is absent.
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "version " << version << " cut " << cut);
            const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            for (bool withHeads : {false, true}) {
                platform::ScopedPrompt prompt;
                CLayerTable t;
                Load(t, part, withHeads ? std::optional<Bytes>(Layers(2, layers)) : std::nullopt);
                // However the stream breaks, the user sees exactly one message and the table still
                // has layer "0".
                EXPECT_EQ(prompt->MessageCount(), 1u);
                EXPECT_TRUE(t.IsLayersNewDamaged());
                ASSERT_GE(t.GetCount(), 1);
                EXPECT_EQ(t.GetLayer(0)->name, "0");
                if (withHeads) {
                    // The lost layers come back from "layers".
                    ASSERT_EQ(t.GetCount(), 2);
                    EXPECT_EQ(t.GetLayer(1)->name, "Trees");
                    EXPECT_EQ(t.GetLayer(1)->lockWord, -1);
                }
            }
        }
    }
}

TEST(LayerTableDamage, TruncatedLayersStreamAtEveryCut)
{
    const std::vector<TestLayer> layers = TwoLayers();
    const Bytes full = Layers(2, layers);
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        // The stream has no count. Cut 4 leaves just the version and cut 73 leaves one whole
        // record, and both look like complete streams.
        if (cut == 4 || cut == 4 + 69)
            continue;  // a cut between records cannot be told from the end
        SCOPED_TRACE(cut);
        platform::ScopedPrompt prompt;
        CLayerTable t;
        Load(t, std::nullopt, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_EQ(prompt->MessageCount(), 1u);
        EXPECT_TRUE(t.IsLayersDamaged());
        ASSERT_GE(t.GetCount(), 1);
        EXPECT_EQ(t.GetLayer(0)->name, "0");
    }
}

TEST(LayerTableDamage, ShortRawFormIsDamage)
{
    Bytes raw = RawRecord(0, "A", 5);
    // One record and ten loose bytes fall far short of the 256 records of this form. The damage is
    // reported once and the complete record is kept.
    raw.resize(raw.size() + 10, 0);
    platform::ScopedPrompt prompt;
    CLayerTable t;
    Load(t, std::nullopt, raw);
    EXPECT_EQ(prompt->MessageCount(), 1u);
    ASSERT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.GetLayer(0)->name, "A");
}

// ---- lookups and locks -----------------------------------------------------

TEST(LayerTableLookup, FindOrAddAndAddLayer)
{
    CLayerTable t;
    EXPECT_EQ(t.FindOrAdd("Trees"), 0);
    EXPECT_EQ(t.GetLayer(0)->colour, 255u);
    EXPECT_EQ(t.FindOrAdd("TREES"), 0);
    EXPECT_EQ(t.AddLayer("Roads", 0x123456, "Dashed"), 1);
    EXPECT_EQ(t.GetLayer(1)->colour, 0x123456u);
    EXPECT_EQ(t.GetLayer(1)->linetypeName, "Dashed");
    // The name exists in another case, so its position is returned and the colour and linetype
    // passed in are ignored.
    EXPECT_EQ(t.AddLayer("trees", 7, "Dotted"), 0);
    EXPECT_EQ(t.GetLayer(0)->linetypeName, "Continuous");
    EXPECT_EQ(t.FindOrAdd(" Trees"), 2);  // a leading blank counts
    EXPECT_EQ(t.GetCount(), 3);
    // The name is trimmed and put in upper case for reading, so layers 0 and 2 read alike although
    // lookup keeps them apart.
    EXPECT_EQ(t.GetLayerName(2), "TREES");
}

TEST(LayerTableLookup, LongNamesAreCutAndFoundAgain)
{
    const std::string longName(40, 'x');
    CLayerTable t;
    EXPECT_EQ(t.FindOrAdd(longName), 0);
    EXPECT_EQ(t.GetLayer(0)->name, std::string(32, 'x'));
    // Looks up another name in between, so that the next call cannot be answered from the
    // remembered lookup and has to search the table.
    EXPECT_EQ(t.FindOrAdd("other"), 1);
    // The name has to be cut to 32 characters before comparing; the full 40 would match nothing
    // and add a second layer.
    EXPECT_EQ(t.FindOrAdd(longName), 0);
    EXPECT_EQ(t.GetCount(), 2);
}

TEST(LayerTableLookup, OutOfRangeAndEmptyTable)
{
    CLayerTable t;
    EXPECT_EQ(t.GetLayerName(5), "0");  // adds layer "0" with colour 0
    ASSERT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.GetLayer(0)->colour, 0u);

    CLayerTable u;
    EXPECT_EQ(u.GetLayer(3)->name, "0");  // adds layer "0" with colour 255
    EXPECT_EQ(u.GetLayer(0)->colour, 255u);
    // The name of this layer is only blanks and reads as "0" below.
    u.FindOrAdd("   ");
    u.FindOrAdd("  mixed Case ");
    // A position out of range yields the first layer and not null. LockLayer differs: it returns
    // null there, so its callers have to check.
    EXPECT_EQ(u.GetLayer(99), u.GetLayer(0));
    EXPECT_EQ(u.GetLayerName(1), "0");
    EXPECT_EQ(u.GetLayerName(2), "MIXED CASE");
    EXPECT_EQ(u.GetLockWord(99), 0);
    EXPECT_EQ(u.LockLayer(3), nullptr);
    EXPECT_EQ(u.LockLayer(-1), nullptr);
    EXPECT_EQ(u.LockLayer(2)->lockWord, -1);
    EXPECT_EQ(u.GetLockWord(2), -1);
    EXPECT_EQ(u.GetPointLayerName(0), "???");  // no point database
    EXPECT_FALSE(u.IsPointLocked(1));
}

// ---- merging ---------------------------------------------------------------

TEST(LayerTableMerge, DuplicatesFoldIntoTheFirst)
{
    CLayerTable t;
    t.FindOrAdd("0");
    t.FindOrAdd("Trees");
    t.FindOrAdd("Fence");
    t.FindOrAdd(" trees ");
    t.FindOrAdd("Roads");
    // Marks the duplicate so that the check on 255 below proves the first layer's settings win.
    t.GetLayer(3)->colour = 1;
    const std::vector<int> map = t.MergeLayers();
    // The map is indexed by old position and gives the new one: " trees " at 3 goes to 1, and
    // "Roads" moves up from 4 to 3 as the gap closes.
    EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 1, 3}));
    ASSERT_EQ(t.GetCount(), 4);
    EXPECT_EQ(t.GetLayer(1)->name, "Trees");
    EXPECT_EQ(t.GetLayer(1)->colour, 255u);
    EXPECT_EQ(t.GetLayerName(3), "ROADS");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.GetLayer(i)->layerNumber, i);
}

TEST(LayerTableMerge, MovesPointsOfThePartExample)
{
    CLayerTable t;
    for (const char* n : {"0", "Trees", "Fence", " trees ", "Roads"}) t.FindOrAdd(n);
    // Points: five on Trees, two on " trees ", three on Roads, one on 0.
    std::vector<int> points = {1, 1, 1, 1, 1, 3, 3, 4, 4, 4, 0};
    const std::vector<int> map = t.MergeLayers();
    // Each point is moved by a single look into the map. The two points of " trees " join the five
    // of "Trees" to make 7.
    for (int& p : points) p = map[p];
    EXPECT_EQ(std::count(points.begin(), points.end(), 1), 7);
    EXPECT_EQ(std::count(points.begin(), points.end(), 3), 3);
    EXPECT_EQ(t.GetLayerName(3), "ROADS");
    EXPECT_EQ(points.back(), 0);
}

TEST(LayerTableMerge, DeleteLayerByNameGoesAndItsPointsMoveToLayerZero)
{
    CLayerTable t;
    for (const char* n : {"Base", " delete layer", "Roads", "DELETE LAYER"}) t.FindOrAdd(n);
    const std::vector<int> map = t.MergeLayers();
    // Any layer with this name after trimming and ignoring case is removed and mapped to position
    // 0, even though layer 0 is called "Base".
    EXPECT_EQ(map, (std::vector<int>{0, 0, 1, 0}));
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetLayerName(1), "ROADS");
}

TEST(LayerTableMerge, UnboundTableDoesNothing)
{
    CLayerTable t;
    t.FindOrAdd("A");
    t.FindOrAdd("a ");
    // Without a point database this call leaves the table as it is, while MergeLayers works on a
    // table alone and hands the map to its caller.
    t.MergeDuplicates();
    EXPECT_EQ(t.GetCount(), 2);
}

TEST(LayerTableMerge, MergeForgetsTheRememberedLookup)
{
    CLayerTable t;
    t.FindOrAdd("A");
    t.FindOrAdd("B");
    t.FindOrAdd("a ");  // remembered at position 2
    t.MergeLayers();
    EXPECT_EQ(t.FindOrAdd("a "), 2);  // scans again: not the old position's layer
    // This count is the real proof: a stale memory would also answer 2, but without adding a
    // layer, and the count would stay at 2.
    EXPECT_EQ(t.GetCount(), 3);
}

// ---- through the job storage -----------------------------------------------

class LayerTableStorage : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/brantlow-layers-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        auto created = platform::Storage::CreateFile(dir + "/job.qrvdat");
        ASSERT_TRUE(created);
        root = created.handle;
    }
    void TearDown() override
    {
        // Lets go of the job file before its directory is deleted.
        root.reset();
        std::filesystem::remove_all(dir);
    }
    void Put(const char* name, const Bytes& bytes)
    {
        auto s = root->CreateStream(name);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Write(bytes.data(), bytes.size()), platform::StorageError::None);
    }
    std::optional<Bytes> Get(const char* name)
    {
        auto s = root->OpenStream(name);
        // A missing stream gives an empty optional, so comparing the result with expected bytes
        // fails instead of reading through a null handle.
        if (!s) return std::nullopt;
        Bytes b(s->Size());
        s->Read(b.data(), b.size());
        return b;
    }

    std::string dir;
    std::shared_ptr<platform::Storage> root;
};

TEST_F(LayerTableStorage, SaveAndLoad)
{
    CLayerTable t;
    MakeTwoLayers(t);
    t.Save(root.get());
    EXPECT_EQ(Get("layers_new"), LayersNew(6, TwoLayers()));
    EXPECT_EQ(Get("layers"), Layers(2, TwoLayers()));
    CLayerTable u;
    u.Load(root.get());
    EXPECT_EQ(u.SaveLayersNewBytes(), LayersNew(6, TwoLayers()));
}

TEST_F(LayerTableStorage, EmptyJobGivesLayerZeroAndNullStorageIsHandled)
{
    CLayerTable t;
    t.Load(root.get());
    EXPECT_EQ(t.GetCount(), 1);
    // Null storage is reported with -1 and the layers already in the table stay.
    EXPECT_EQ(t.Load(nullptr), -1);
    EXPECT_EQ(t.GetCount(), 1);
    platform::ScopedPrompt prompt;
    EXPECT_EQ(t.Save(nullptr), -1);
    EXPECT_EQ(prompt->LastText(), "yet to do save database");
}

TEST_F(LayerTableStorage, DamagedLayersNewIsKeptUnlessOverwriteAgreed)
{
    const Bytes full = LayersNew(6, TwoLayers());
    // The count and the first head end at byte 75, so a cut at 100 falls inside the first layer's
    // block A.
    const Bytes cut(full.begin(), full.begin() + 100);
    Put("layers_new", cut);
    Put("layers", Layers(2, TwoLayers()));
    platform::ScopedPrompt prompt;
    CLayerTable t;
    t.Load(root.get());
    EXPECT_EQ(prompt->MessageCount(), 1u);
    EXPECT_TRUE(t.IsDamaged());
    ASSERT_EQ(t.GetCount(), 2);
    t.FindOrAdd("New");
    t.Save(root.get());
    // While the damage stands, saving leaves the broken "layers_new" untouched but still writes
    // "layers", now with three heads: 4 + 3 * 69 bytes.
    EXPECT_EQ(Get("layers_new"), cut);
    EXPECT_EQ(Get("layers")->size(), 4u + 3u * 69u);
    // With the consent set, the next save replaces the damaged stream and clears the damage flag.
    t.SetOverwriteDamaged(true);
    t.Save(root.get());
    EXPECT_FALSE(t.IsDamaged());
    EXPECT_EQ(Get("layers_new"), t.SaveLayersNewBytes());
}

// ---- with the job's point database ----------------------------------------

class LayerTablePoints : public LayerTableStorage {
protected:
    void SetUp() override
    {
        // The base fixture must run first, because it creates the storage that the database stream
        // is made in.
        LayerTableStorage::SetUp();
        auto stream = root->CreateStream("database");
        ASSERT_TRUE(stream);
        database = stream.handle;
        ASSERT_TRUE(points.Open(root.get(), database.get(), &layers, "", dir + "/", "job",
                                CPointDatabase::kAllFields));
        // The table and the database now point at each other: Open was given the table, and here
        // the table gets the database.
        layers.SetPointDatabase(&points);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: first the link from the table, then the database, its stream,
        // and last the storage with its directory.
        layers.SetPointDatabase(nullptr);
        points.Detach();
        database.reset();
        LayerTableStorage::TearDown();
    }
    // A layer name the table does not know yet is added along the way, so the order of these calls
    // decides the layer positions.
    int Add(const std::string& layer, int number)
    {
        return points.AddPoint(layer, number, number, number, 0, "", "", 0, 0, 0, 1e15f, 0, true);
    }

    CLayerTable layers;
    CPointDatabase points;
    std::shared_ptr<platform::Stream> database;
};

TEST_F(LayerTablePoints, MergeMovesThePoints)
{
    for (const char* n : {"0", "Trees", "Fence"}) layers.FindOrAdd(n);
    int number = 1;
    for (int i = 0; i < 5; ++i) Add("Trees", number++);
    for (int i = 0; i < 2; ++i) Add(" trees ", number++);
    for (int i = 0; i < 3; ++i) Add("Roads", number++);
    // Three layers were added by hand; " trees " and "Roads" came in with their points, at
    // positions 3 and 4.
    ASSERT_EQ(layers.GetCount(), 5);
    EXPECT_EQ(layers.GetPointLayerName(5), "TREES");
    layers.MergeDuplicates();
    ASSERT_EQ(layers.GetCount(), 4);
    EXPECT_EQ(layers.GetLayer(1)->name, "Trees");
    int onTrees = 0;
    // Records 0 to 6 should now be on layer 1: the five added there and the two moved from " trees
    // ".
    for (int r = 0; r < points.GetCount(); ++r) onTrees += points.GetLayer(r) == 1;
    EXPECT_EQ(onTrees, 7);
    for (int r = 7; r < 10; ++r) {
        EXPECT_EQ(points.GetLayer(r), 3);
        EXPECT_EQ(layers.GetPointLayerName(r), "ROADS");
    }
}

TEST(LayerTableMerge, ClosedPointDatabaseDoesNothing)
{
    CPointDatabase closed;
    CLayerTable t;
    // A database that was not opened counts like none at all, so the two spellings of the name
    // stay separate.
    t.SetPointDatabase(&closed);
    t.FindOrAdd("A");
    t.FindOrAdd("a ");
    t.MergeDuplicates();
    EXPECT_EQ(t.GetCount(), 2);
    t.SetPointDatabase(nullptr);
}

TEST_F(LayerTablePoints, DeleteLayerPointsGoToLayerZero)
{
    layers.FindOrAdd("Base");
    Add("Delete Layer", 1);
    Add("Roads", 2);
    layers.MergeDuplicates();
    ASSERT_EQ(layers.GetCount(), 2);
    // Record 0 was on the removed layer and falls to layer 0. Record 1 follows "Roads" from
    // position 2 to 1.
    EXPECT_EQ(points.GetLayer(0), 0);
    EXPECT_EQ(points.GetLayer(1), 1);
    EXPECT_EQ(layers.GetPointLayerName(1), "ROADS");
}

TEST_F(LayerTablePoints, LocksAndPointLayers)
{
    Add("Open", 10);
    Add("Fixed", 11);
    Add("Fixed", 12);
    layers.LockLayer(layers.FindOrAdd("Fixed"));
    // This takes the point number and not the record index: point 10 is record 0. An unknown
    // number such as 99 counts as not locked.
    EXPECT_FALSE(layers.IsPointLocked(10));
    EXPECT_TRUE(layers.IsPointLocked(11));
    EXPECT_FALSE(layers.IsPointLocked(99));
    points.DeletePoint(12, true);
    // The layer is still locked, but a deleted point no longer counts as locked.
    EXPECT_FALSE(layers.IsPointLocked(12));
    // The first argument is a record index, and the result is the position of the layer. "Fixed"
    // exists at 1, so point 10 becomes locked by moving there.
    EXPECT_EQ(layers.SetPointLayer(0, "Fixed", 0x00FF00), 1);
    EXPECT_TRUE(layers.IsPointLocked(10));
    // A locked layer does not stop the point from being moved off it. "Other" is new and is
    // created with the colour passed in.
    EXPECT_EQ(layers.SetPointLayer(0, "Other", 0x00FF00), 2);
    EXPECT_EQ(layers.GetLayer(2)->colour, 0x00FF00u);
    EXPECT_EQ(points.GetLayer(0), 2);
}

TEST_F(LayerTablePoints, EmptyTablePutsRecordZeroOnLayerZero)
{
    Add("A", 1);
    Add("B", 2);
    CLayerTable fresh;
    fresh.SetPointDatabase(&points);
    // The second table has no layers of its own, so asking for a name creates layer "0" with
    // colour 0, as it does without a database.
    EXPECT_EQ(fresh.GetLayerName(1), "0");
    EXPECT_EQ(fresh.GetLayer(0)->colour, 0u);
    EXPECT_EQ(points.GetLayer(0), 0);
    fresh.SetPointDatabase(nullptr);
}

TEST_F(LayerTablePoints, AttributeRowsOfDeletedPointsAreDropped)
{
    CAttributeTable attributes;
    attributes.AddColumn("N", CAttributeTable::kInteger);
    for (int n = 1; n <= 5; ++n) {
        Add("0", n);
        // Row n - 1 belongs to the record of point n and holds n, so the surviving values show
        // which rows were dropped. After points 2 and 4 go, the rows close up to 1, 3, 5.
        attributes.SetInt(n - 1, 0, n);
    }
    points.DeletePoint(2, true);
    points.DeletePoint(4, true);
    attributes.RemoveDeletedRows(&points);
    ASSERT_EQ(attributes.GetRowCount(), 3);
    EXPECT_EQ(attributes.GetInt(0, 0), 1);
    EXPECT_EQ(attributes.GetInt(1, 0), 3);
    EXPECT_EQ(attributes.GetInt(2, 0), 5);
}

}  // namespace

}  // namespace layer_table_test
