// The shared checked binary reader: numbers both ways round, fixed and
// UTF-16 texts, positions, and that every read past the data is an error
// naming the file offset instead of a read outside the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "import/BinaryReader.h"

namespace {

using import::BinaryError;
using import::BinaryReader;

// Takes ints so that values such as 0xFE can be listed without a narrowing error or a cast at each
// one.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(BinaryReaderTest, NumbersInBothByteOrders)
{
    // The last two bytes are there for the sign: FE FF read low byte first is 0xFFFE, which is -2
    // as a signed 16-bit number.
    const auto data = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFE, 0xFF});
    BinaryReader r(data);
    EXPECT_EQ(r.U16LE(), 0x0201);
    EXPECT_EQ(r.U16BE(), 0x0304);
    EXPECT_EQ(r.U32LE(), 0x08070605u);
    EXPECT_EQ(r.I16LE(), -2);
    EXPECT_TRUE(r.AtEnd());
    r.Seek(0);
    EXPECT_EQ(r.U64LE(), 0x0807060504030201ull);
    r.Seek(0);
    EXPECT_EQ(r.U64BE(), 0x0102030405060708ull);
    r.Seek(4);
    EXPECT_EQ(r.I32BE(), 0x05060708);
    // Reads at a given offset must not move the reader. The position is 8 after the I32BE from
    // offset 4, and is still 8 after these two.
    EXPECT_EQ(r.U32LEAt(0), 0x04030201u);
    EXPECT_EQ(r.I16LEAt(8), -2);
    EXPECT_EQ(r.Position(), 8u);
}

TEST(BinaryReaderTest, FloatsAndDoubles)
{
    // The layout is 8 bytes of double, 4 of float and 8 of the reversed double, 20 in all, which
    // leaves the 4 checked at the end. Copying the values in with memcpy makes them little-endian
    // only on a little-endian machine, which this test relies on.
    std::vector<std::uint8_t> data(24);
    const double d = -1234.5625;
    const float f = 3.25f;
    std::memcpy(data.data(), &d, 8);
    std::memcpy(data.data() + 8, &f, 4);
    // The same double big-endian.
    for (int i = 0; i < 8; ++i) data[12 + i] = data[7 - i];
    BinaryReader r(data);
    EXPECT_EQ(r.F64LE(), d);
    EXPECT_EQ(r.F32LE(), f);
    EXPECT_EQ(r.F64BE(), d);
    EXPECT_EQ(r.F64LEAt(0), d);
    EXPECT_EQ(r.Remaining(), 4u);
}

TEST(BinaryReaderTest, ReadsPastTheDataAreErrorsWithTheOffset)
{
    const auto data = Bytes({1, 2, 3});
    BinaryReader r(data);
    // Leaves one byte of three, so a two-byte read starts inside the data and runs out half way.
    r.Skip(2);
    try {
        r.U16LE();
        FAIL() << "no error";
    } catch (const BinaryError& e) {
        EXPECT_NE(std::string(e.what()).find("2 bytes needed at offset 2"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("ends at 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(r.Position(), 2u);  // a failed read moves nothing
    EXPECT_THROW(r.Seek(4), BinaryError);
    EXPECT_NO_THROW(r.Seek(3));  // the end itself
    EXPECT_THROW(r.Skip(1), BinaryError);
    EXPECT_THROW(r.U32LEAt(0), BinaryError);
    EXPECT_THROW(r.F64LEAt(~0ull), BinaryError);  // no wrap-around of offset + size
    // The argument counts UTF-16 units: 2^63 - 1 of them are 2^64 - 2 bytes, so the size in bytes
    // must be checked too, not just the count.
    EXPECT_THROW(r.Utf16Field(~0ull >> 1), BinaryError);
    EXPECT_THROW(r.SubAt(1, 3), BinaryError);
    // Offset 2 plus 2^64 - 1 wraps round to 1, which is less than 3, so a check on the plain sum
    // would wrongly answer yes.
    EXPECT_FALSE(r.HasAt(2, ~0ull));
}

TEST(BinaryReaderTest, SubReadersTellFileOffsets)
{
    std::vector<std::uint8_t> data(40, 0);
    BinaryReader r(data);
    r.Skip(10);
    // The parent steps over the whole record at once, from 10 to 18, however much of it is read
    // later. After skipping 6 the record stands at file offset 16 with 2 bytes left, too few for a
    // U32, and the message gives file offsets, not offsets within the record.
    BinaryReader record = r.Sub(8);
    EXPECT_EQ(r.Position(), 18u);
    EXPECT_EQ(record.Base(), 10u);
    record.Skip(6);
    try {
        record.U32LE();
        FAIL() << "no error";
    } catch (const BinaryError& e) {
        EXPECT_NE(std::string(e.what()).find("at offset 16"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ends at 18"), std::string::npos) << e.what();
    }
}

TEST(BinaryReaderTest, FixedAndUtf16Texts)
{
    std::vector<std::uint8_t> data = {'A', 'b', 0, 'x'};
    // "Zé" then a zero unit then a unit that is not read, then a surrogate pair.
    for (char16_t u : {u'Z', u'\u00E9', u'\0', u'Q', char16_t(0xD83D), char16_t(0xDE00),
                       char16_t(0xD800), u'a'}) {
        data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    BinaryReader r(data);
    // The text ends at the zero, but all four bytes are used up. Otherwise the x would be taken as
    // the start of the UTF-16 data.
    EXPECT_EQ(r.FixedString(4), "Ab");
    bool ok = false;
    // Four units are consumed although the text stops at the zero unit, so the next read begins
    // exactly at the surrogate pair.
    EXPECT_EQ(r.Utf16Field(4, &ok), "Z\xC3\xA9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.Utf16Field(2, &ok), "\xF0\x9F\x98\x80");
    EXPECT_TRUE(ok);
    // An unpaired surrogate cannot be converted: the text is empty.
    EXPECT_EQ(r.Utf16Field(2, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.Utf16FieldAt(4, 2, &ok), "Z\xC3\xA9");
}

TEST(BinaryReaderTest, Utf8ToUtf16AndBack)
{
    const std::string text = "Brantlow \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string units = import::Utf8ToUtf16(text);
    // Nine units for the ASCII part with its space, one each for the two- and three-byte
    // characters, and two for the four-byte one, which needs a surrogate pair.
    EXPECT_EQ(units.size(), 13u);
    std::string back;
    ASSERT_TRUE(import::Utf16ToUtf8(units, back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(import::Utf8ToUtf16("a\xFF"
                                  "b"),
              u"a\uFFFDb");
}

TEST(BinaryReaderTest, WholeFiles)
{
    // A missing file is reported in the returned value, not by an exception, so callers have to
    // look at opened.
    const import::FileBytes missing = import::ReadWholeFile("/nonexistent/brantlow/file.ag3");
    EXPECT_FALSE(missing.opened);
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
