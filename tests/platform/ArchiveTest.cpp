/*
 * Checks the binary archive format from both sides. ArchiveWriter appends values to a byte buffer
 * without type tags, so ArchiveReader must ask for the same types in the same order. The reader
 * keeps a position that moves on success; a failed read throws ArchiveError with the offset where
 * the item began and leaves the position there. Text is UTF-8 in memory and CP1252 on disk, though
 * UTF-16 strings can be read too. Lengths and counts use short forms with escape values, and most
 * cases sit on the edges of those forms.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using platform::ArchiveError;
using platform::ArchiveReader;
using platform::ArchiveWriter;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins byte groups so that an expected encoding can be written as prefix plus text.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies the bytes as they are, so a "\xB0" in a literal stays one CP1252 byte and isn't treated
// as UTF-8.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// UTF-16LE units of a text made only of ASCII.
Bytes Wide(const std::string& ascii)
{
    Bytes out;
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        // The high byte of an ASCII unit is zero. Other characters would need a real conversion,
        // so their cases spell out the bytes.
        out.push_back(0);
    }
    return out;
}

}  // namespace

TEST(Archive, NumbersAreLittleEndian)
{
    ArchiveWriter w;
    w.WriteByte(0xAB);
    w.WriteInt16(-2);
    w.WriteUInt16(0x1234);
    w.WriteInt32(6);
    w.WriteUInt32(0xDEADBEEF);
    w.WriteFloat(1.0f);
    w.WriteDouble(1.0);
    // Low byte first: -2 is 0xFFFE and becomes FE FF. Floating values use their IEEE bits, so
    // 1.0f, 0x3F800000, ends in 80 3F and 1.0 ends in F0 3F. There is no padding between items, 25
    // bytes in total.
    const Bytes expected = {0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x06, 0x00, 0x00, 0x00,
                            0xEF, 0xBE, 0xAD, 0xDE, 0x00, 0x00, 0x80, 0x3F, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
    EXPECT_EQ(w.Data(), expected);
    EXPECT_EQ(w.Size(), expected.size());
}

TEST(Archive, IntegerRoundTrips)
{
    const std::int16_t i16[] = {0, 1, -1, 32767, -32768, 12345, -12345};
    const std::uint16_t u16[] = {0, 1, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    const std::int32_t i32[] = {0,
                                1,
                                -1,
                                std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min(),
                                -9999};
    const std::uint32_t u32[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    ArchiveWriter w;
    for (auto v : i16) w.WriteInt16(v);
    for (auto v : u16) w.WriteUInt16(v);
    for (auto v : i32) w.WriteInt32(v);
    for (auto v : u32) w.WriteUInt32(v);
    ArchiveReader r(w.Data());
    for (auto v : i16) EXPECT_EQ(r.ReadInt16(), v);
    for (auto v : u16) EXPECT_EQ(r.ReadUInt16(), v);
    for (auto v : i32) EXPECT_EQ(r.ReadInt32(), v);
    for (auto v : u32) EXPECT_EQ(r.ReadUInt32(), v);
    // Nothing left over means that the writer and the reader agree on the width of these types.
    EXPECT_TRUE(r.AtEnd());
}

TEST(Archive, FloatingRoundTripsKeepEveryBit)
{
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.1,
                              -123456.789,
                              1e15,
                              -1e15,
                              1e20,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    const float floats[] = {0.0f,
                            -1e15f,
                            3.5f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::denorm_min()};
    ArchiveWriter w;
    for (double d : doubles) w.WriteDouble(d);
    for (float f : floats) w.WriteFloat(f);
    ASSERT_EQ(w.Size(), sizeof doubles + sizeof floats);
    ArchiveReader r(w.Data());
    for (double d : doubles) {
        const double got = r.ReadDouble();
        // Compares bits, since == would call 0.0 and -0.0 equal and hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0) << d;
    }
    for (float f : floats) {
        const float got = r.ReadFloat();
        EXPECT_EQ(std::memcmp(&got, &f, sizeof f), 0) << f;
    }
    EXPECT_TRUE(r.AtEnd());
}

// Up to 254 the length is one byte. 0xFF announces a 16-bit length, as in FF 00 01 for 256. The
// 16-bit form ends at 65533, because FF FE FF marks a wide string and FF FF FF leads to a 32-bit
// length. So 65534 already takes the seven-byte prefix.
TEST(Archive, StringLengthPrefixAtEveryBoundary)
{
    const struct {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0x00, 0x01}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // Varies the text, so that a string read from the wrong place or cut short differs from
        // the original.
        for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
        ArchiveWriter w;
        w.WriteString(text);
        w.WriteByte(0x5A);  // sentinel after the text
        const Bytes& data = w.Data();
        ASSERT_EQ(data.size(), c.prefix.size() + c.length + 1);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + c.prefix.size()), c.prefix);
        ArchiveReader r(data);
        EXPECT_EQ(r.ReadString(), text);
        EXPECT_EQ(r.ReadByte(), 0x5A);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(Archive, StringLengthCountsCp1252Bytes)
{
    // 254 degree signs are 508 bytes of UTF-8 but 254 bytes on disk.
    std::string degrees;
    for (int i = 0; i < 254; ++i) degrees += "\u00B0";
    ArchiveWriter w;
    w.WriteString(degrees);
    // One length byte plus 254 characters. Counting UTF-8 bytes would give 508 and a three-byte
    // prefix.
    ASSERT_EQ(w.Size(), 255u);
    EXPECT_EQ(w.Data()[0], 0xFE);
    EXPECT_EQ(w.Data()[1], 0xB0);
    ArchiveReader r(w.Data());
    EXPECT_EQ(r.ReadString(), degrees);
}

TEST(Archive, StringsAreCp1252OnDisk)
{
    ArchiveWriter w;
    w.WriteString("5\u00B0 Caf\u00E9 \u20AC \u4E2D");
    // Eleven bytes, one per character: the euro sign is 0x80 in CP1252, and the last character has
    // no place there and becomes a question mark. That loss is permanent, so reading back gives
    // the question mark too.
    const Bytes expected = Concat({{11}, Text("5\xB0 Caf\xE9 \x80 ?")});
    EXPECT_EQ(w.Data(), expected);
    ArchiveReader r(expected);
    EXPECT_EQ(r.ReadString(), "5\u00B0 Caf\u00E9 \u20AC ?");
}

// FF FE FF marks a wide string. The length that follows counts UTF-16 units, not bytes or
// characters, and has its own escapes: 2C 01 is 300 and 70 11 01 00 is 70000. Reading it yields
// UTF-8, so characters outside CP1252 survive here.
TEST(Archive, ReadsWideStrings)
{
    const std::string a300(300, 'a');
    const std::string b70000(70000, 'b');
    const struct {
        const char* name;
        Bytes data;
        std::string expected;
    } cases[] = {
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"short", Concat({{0xFF, 0xFE, 0xFF, 0x03}, Wide("abc")}), "abc"},
        {"non-ASCII",
         {0xFF, 0xFE, 0xFF, 0x04, 0xB0, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x2D, 0x4E},
         "\u00B0\u00E9\u20AC\u4E2D"},
        {"surrogate pair", {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
        {"unpaired surrogates",
         {0xFF, 0xFE, 0xFF, 0x03, 0x3D, 0xD8, 0x41, 0x00, 0x00, 0xDE},
         "?A?"},
        {"lone high surrogate at the end", {0xFF, 0xFE, 0xFF, 0x01, 0x3D, 0xD8}, "?"},
        {"uint16 length", Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, Wide(a300)}), a300},
        {"uint32 length",
         Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}, Wide(b70000)}),
         b70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.data;
        // The extra byte shows that the reader consumed exactly two bytes per unit.
        data.push_back(0x5A);
        ArchiveReader r(data);
        EXPECT_EQ(r.ReadString(), c.expected);
        EXPECT_EQ(r.ReadByte(), 0x5A);
        EXPECT_TRUE(r.AtEnd());
    }
}

// A count takes two bytes up to 0xFFFE. 0xFFFF is the escape to a 32-bit count, so the value
// 0xFFFF itself needs six bytes.
TEST(Archive, CountEscapes)
{
    const struct {
        std::uint64_t count;
        Bytes encoded;
    } cases[] = {
        {0, {0x00, 0x00}},
        {1, {0x01, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
        {0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ArchiveWriter w;
        w.WriteCount(c.count);
        EXPECT_EQ(w.Data(), c.encoded);
        ArchiveReader r(w.Data());
        // An element size of 0 switches off the check against the remaining data, which is needed
        // because nothing follows the count here.
        EXPECT_EQ(r.ReadCount(0), c.count);
        EXPECT_TRUE(r.AtEnd());
    }
    ArchiveWriter w;
    // 0xFFFFFFFF is reserved in the 32-bit form, as the reader test below shows, so the largest
    // count is one less. Larger values must throw and not be cut down to 32 bits.
    EXPECT_THROW(w.WriteCount(0xFFFFFFFFull), ArchiveError);
    EXPECT_THROW(w.WriteCount(0x100000000ull), ArchiveError);
}

TEST(Archive, CountIsBoundedByWhatRemains)
{
    // A count of 3 two-byte elements followed by 6 bytes is fine; by 5 it is not.
    Bytes data = {0x03, 0x00, 1, 2, 3, 4, 5, 6};
    {
        // 3 * 2 = 6 bytes are needed and 6 remain after the count.
        ArchiveReader r(data);
        EXPECT_EQ(r.ReadCount(2), 3u);
    }
    data.pop_back();
    {
        ArchiveReader r(data);
        EXPECT_THROW(r.ReadCount(2), ArchiveError);
        // The failed call has given back the two bytes of the count, so it can be read again with
        // a smaller element size: 3 * 1 fits into 5.
        EXPECT_EQ(r.Position(), 0u);
        EXPECT_EQ(r.ReadCount(1), 3u);
    }
    // A huge count with nothing after it is damage under the default bound.
    ArchiveReader huge(Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10});
    // The count claims 0x10000000 elements. Refusing it here keeps a caller from reserving memory
    // for elements that can't be there.
    EXPECT_THROW(huge.ReadCount(), ArchiveError);
    ArchiveReader marker(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // The reserved value is an error even with the size check off.
    EXPECT_THROW(marker.ReadCount(0), ArchiveError);
}

// A length must be checked against the remaining bytes before any text is taken. The wide case of
// 2 units needs 4 bytes and has 3, so comparing the unit count alone would miss it.
TEST(Archive, StringLengthBeyondTheDataIsAnError)
{
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"byte length", {0x05, 'a', 'b'}},
        {"uint16 length", {0xFF, 0x00, 0x10, 'a'}},
        {"uint32 length near 4 GB", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a'}},
        {"uint32 maximum", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"wide byte length", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}},
        {"wide uint32 length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveReader r(c.data);
        try {
            r.ReadString();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ArchiveError& e) {
            // The offset is that of the length prefix, where the string starts, not of the text
            // that falls short.
            EXPECT_EQ(e.Offset(), 0u);
            EXPECT_NE(std::string(e.what()).find("offset 0"), std::string::npos) << e.what();
        }
        EXPECT_EQ(r.Position(), 0u);  // a failed read consumes nothing
    }
}

TEST(Archive, ErrorSaysWhatAndWhere)
{
    ArchiveReader r(Bytes{1, 2, 3, 4, 5, 6});
    r.ReadInt32();
    try {
        // Four bytes are used and two remain, while a double needs eight.
        r.ReadDouble();
        FAIL() << "no error";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.Offset(), 4u);
        const std::string what = e.what();
        EXPECT_NE(what.find("double"), std::string::npos) << what;
        EXPECT_NE(what.find("offset 4"), std::string::npos) << what;
    }
    EXPECT_EQ(r.Position(), 4u);
    // The two bytes left, 5 and 6, are still readable, low byte first.
    EXPECT_EQ(r.ReadInt16(), 0x0605);
}

// Builds one sample with the different item types, then cuts it at each possible length. The reads
// need the sample in full, so a shorter one must end in an ArchiveError and never in a wrong value
// accepted quietly.
TEST(Archive, EveryTruncationOfASampleIsAnError)
{
    ArchiveWriter w;
    w.WriteInt32(3);
    w.WriteString("VERSION");
    w.WriteString(std::string(300, 'L'));
    w.WriteString(std::string(70000, 'M'));
    w.WriteCount(2);
    w.WriteString("Caf\u00E9");
    w.WriteString("");
    w.WriteCount(0x12345);
    w.WriteUInt16(7);
    w.WriteDouble(-1e15);
    w.WriteFloat(2.5f);
    w.WriteByte(1);
    w.WriteInt16(-5);
    w.WriteUInt32(9);
    Bytes wide = {0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 'i', 0};
    // Written as raw bytes because WriteString produces the CP1252 form.
    w.WriteBytes(wide);
    const Bytes full = w.Data();

    // Must mirror the order and types of the writes above. A new item belongs in both places.
    const std::function<void(ArchiveReader&)> readAll = [](ArchiveReader& r) {
        EXPECT_EQ(r.ReadInt32(), 3);
        EXPECT_EQ(r.ReadString(), "VERSION");
        EXPECT_EQ(r.ReadString().size(), 300u);
        EXPECT_EQ(r.ReadString().size(), 70000u);
        EXPECT_EQ(r.ReadCount(), 2u);
        EXPECT_EQ(r.ReadString(), "Caf\u00E9");
        EXPECT_EQ(r.ReadString(), "");
        // The bound is off because far fewer than 0x12345 bytes follow. With the default the uncut
        // sample would fail as well.
        EXPECT_EQ(r.ReadCount(0), 0x12345u);
        EXPECT_EQ(r.ReadUInt16(), 7);
        EXPECT_EQ(r.ReadDouble(), -1e15);
        EXPECT_EQ(r.ReadFloat(), 2.5f);
        EXPECT_EQ(r.ReadByte(), 1);
        EXPECT_EQ(r.ReadInt16(), -5);
        EXPECT_EQ(r.ReadUInt32(), 9u);
        EXPECT_EQ(r.ReadString(), "hi");
    };
    {
        ArchiveReader r(full);
        readAll(r);
        EXPECT_TRUE(r.AtEnd());
    }
    for (std::size_t length = 0; length < full.size(); ++length) {
        // A view doesn't copy, which matters with about 70,000 rounds over a sample of that size.
        // It relies on full staying alive and unchanged during the loop.
        ArchiveReader r = ArchiveReader::View(std::span(full.data(), length));
        bool threw = false;
        try {
            readAll(r);
        } catch (const ArchiveError&) {
            threw = true;
        }
        if (!threw) {
            ADD_FAILURE() << "no error when cut at " << length;
            break;
        }
        // A wrong value before the cut is recorded by the checks in readAll even if the error
        // comes later. Stopping at the first failure avoids thousands of repeated messages.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(Archive, PositionRemainingSkipAndTolerantReads)
{
    const Bytes data = {1, 2, 3, 4, 5};
    ArchiveReader r(data);
    EXPECT_EQ(r.Size(), 5u);
    EXPECT_EQ(r.Remaining(), 5u);
    EXPECT_FALSE(r.AtEnd());
    r.Skip(2);
    EXPECT_EQ(r.Position(), 2u);
    // Three bytes remain, so skipping four fails as a whole and doesn't stop at the end.
    EXPECT_THROW(r.Skip(4), ArchiveError);
    EXPECT_EQ(r.Position(), 2u);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(r.ReadAvailable(buffer, 2), 2u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[1], 4);
    // ReadAvailable accepts a shortage: it returns the number of bytes it delivered, here 1 of 8,
    // and 0 at the end, where ReadByte throws.
    EXPECT_EQ(r.ReadAvailable(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.ReadAvailable(buffer, 8), 0u);
    EXPECT_THROW(r.ReadByte(), ArchiveError);
    // Skipping nothing is allowed even at the end.
    r.Skip(0);
}

TEST(Archive, RawBytes)
{
    ArchiveWriter w;
    const std::uint8_t raw[] = {9, 8, 7};
    w.WriteBytes(raw, sizeof raw);
    w.WriteBytes(std::span<const std::uint8_t>(raw, 1));
    // A null pointer is accepted with a length of zero and adds nothing.
    w.WriteBytes(nullptr, 0);
    EXPECT_EQ(w.Data(), (Bytes{9, 8, 7, 9}));
    // TakeData gives up the writer's buffer, so the contents are compared before this line.
    ArchiveReader r(w.TakeData());
    EXPECT_EQ(r.ReadBytes(2), (Bytes{9, 8}));
    std::uint8_t out[2] = {};
    // Two bytes remain and out holds two, so the check has to come before the copying. Otherwise
    // the call would write past the array.
    EXPECT_THROW(r.ReadBytes(out, 3), ArchiveError);
    r.ReadBytes(out, 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 9);
    EXPECT_TRUE(r.ReadBytes(0).empty());
}

TEST(Archive, OwningReaderSurvivesCopyAndMove)
{
    ArchiveWriter w;
    w.WriteString("abc");
    w.WriteInt32(42);
    // Built from a byte vector, the reader holds its own data, unlike one made by View.
    ArchiveReader original(w.Data());
    EXPECT_EQ(original.ReadString(), "abc");
    // The copy takes the position along, already past "abc", so it continues with the number. It
    // is made before the move, as original isn't read again after that.
    ArchiveReader copy = original;
    ArchiveReader moved = std::move(original);
    EXPECT_EQ(copy.ReadInt32(), 42);
    EXPECT_EQ(moved.ReadInt32(), 42);
}
