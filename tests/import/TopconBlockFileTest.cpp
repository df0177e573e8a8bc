// The Topcon block walk shared by the .ag3 and .pt3 readers: record kinds,
// the two dialects, the (block, index) addressing, and damaged blocks that
// end the walk with a message instead of a read past the file. The chain
// follower stops at loops and at offsets outside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "import/TopconBlockFile.h"

namespace topcon_block_file_test {

namespace {

using namespace import;

class Bytes {
public:
    Bytes& U16(std::uint16_t v) { return Raw(&v, 2); }
    Bytes& I32(std::int32_t v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Zeros(std::size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& Utf16(const std::u16string& s, std::size_t units)
    {
        for (std::size_t i = 0; i < units; ++i) U16(i < s.size() ? s[i] : 0);
        return *this;
    }
    Bytes& Header(std::uint16_t kind, std::uint16_t count, std::uint16_t size,
                  std::int32_t next = -2)
    {
        return U16(kind).U16(18).U16(128).U16(count).U16(size).I32(next).I32(-2);
    }
    Bytes& Raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<std::uint8_t> data;
};

WalkResult Walk(const Bytes& b, TopconRecords& r, Dialect d = Dialect::AG3)
{
    return WalkBlocks(d, import::BinaryReader(b.data), 0, r);
}

TEST(TopconBlockFileTest, CoordinatesAreTwentyFourBytesWhateverTheHeaderSays)
{
    Bytes b;
    b.Header(2, 2, 32).F64(1).F64(2).F64(3).F64(4).F64(5).F64(6);
    // The next block starts right after the 48 bytes of coordinates.
    b.Header(6, 1, 4).Utf16(u"AB", 2);
    TopconRecords r;
    const WalkResult w = Walk(b, r);
    EXPECT_TRUE(w.problem.empty()) << w.problem;
    EXPECT_EQ(w.blocks, 2u);
    ASSERT_EQ(r.m_Block02.size(), 2u);
    EXPECT_EQ(r.m_Block02[1].x, 4);
    EXPECT_EQ(r.m_Block02[1].z, 6);
    ASSERT_EQ(r.m_Block06.size(), 1u);
    EXPECT_EQ(r.m_Block06[0].text, "AB");  // a field without a zero keeps its units
}

TEST(TopconBlockFileTest, DialectsDifferInLinesControlPointsTextsAndSets)
{
    Bytes b;
    // A line with layer 4 at byte 20.
    b.Header(12, 1, 28)
        .U16(2)
        .U16(0)
        .U16(7)
        .U16(27)
        .U16(0)
        .U16(0)
        .I32(9)
        .U16(0)
        .U16(0)
        .U16(4)
        .Zeros(6);
    // A control point with latitude pi/4 and a longitude that is not a number.
    Bytes cp;
    cp.Utf16(u"MB", 49)
        .Zeros(98)
        .F64(0.7853981633974483)
        .F64(std::nan(""))
        .Zeros(8)
        .F64(100)
        .F64(200)
        .F64(3);
    cp.Zeros(264 - cp.data.size());
    b.Header(15, 1, 264).Raw(cp.data.data(), cp.data.size());
    // A kind-8 text that fills its whole field.
    b.Header(8, 1, 6).Utf16(u"XYZ", 3);
    // A triangle set.
    Bytes set;
    set.Zeros(18).I32(40).U16(12).Zeros(160 - 24).F64(5).F64(6);
    set.Zeros(342 - set.data.size());
    b.Header(17, 1, 342).Raw(set.data.data(), set.data.size());

    TopconRecords ag3, pt3;
    EXPECT_TRUE(Walk(b, ag3, Dialect::AG3).problem.empty());
    EXPECT_TRUE(Walk(b, pt3, Dialect::PT3).problem.empty());
    ASSERT_EQ(ag3.m_Block0C.size(), 1u);
    EXPECT_EQ(ag3.m_Block0C[0].layer, 4);
    EXPECT_EQ(ag3.m_Block0C[0].vertices, 9);
    EXPECT_EQ(ag3.m_Block0C[0].w[2], 7);
    EXPECT_EQ(pt3.m_Block0C[0].layer, 0);
    ASSERT_EQ(ag3.m_Block0F.size(), 1u);
    EXPECT_EQ(ag3.m_Block0F[0].name, "MB");
    EXPECT_NEAR(ag3.m_Block0F[0].latitude, 45.0, 1e-12);
    EXPECT_NEAR(ag3.m_Block0F[0].longitude, 1e15 * 57.29577951308232, 1e3);
    EXPECT_EQ(ag3.m_Block0F[0].northing, 100);
    EXPECT_EQ(ag3.m_Block0F[0].easting, 200);
    EXPECT_EQ(ag3.m_Block0F[0].height, 3);
    EXPECT_EQ(pt3.m_Block0F[0].latitude, 0);
    EXPECT_EQ(ag3.m_Block08[0].text, "XYZ");
    EXPECT_EQ(pt3.m_Block08[0].text, "XY");  // the last unit counts as zero
    ASSERT_EQ(ag3.m_Block11.size(), 1u);
    EXPECT_EQ(ag3.m_Block11[0].vertices, 40);
    EXPECT_EQ(ag3.m_Block11[0].triangles, 12);
    EXPECT_EQ(ag3.m_Block11[0].offsetEast, 5);
    EXPECT_EQ(ag3.m_Block11[0].offsetNorth, 6);
    EXPECT_TRUE(pt3.m_Block11.empty());
}

TEST(TopconBlockFileTest, DamagedBlocksEndTheWalkAndKeepWhatCameBefore)
{
    Bytes good;
    good.Header(14, 1, 12).I32(0).I32(1).I32(2);
    struct Case {
        const char* name;
        Bytes tail;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"past the end", Bytes().Header(14, 3, 12).I32(1), "runs past the end"});
    cases.push_back({"records too short", Bytes().Header(1, 1, 4).Zeros(4), "too short"});
    cases.push_back(
        {"unknown kind past the end", Bytes().Header(99, 65535, 65535), "runs past the end"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        b.Raw(c.tail.data.data(), c.tail.data.size());
        TopconRecords r;
        const WalkResult w = Walk(b, r);
        EXPECT_EQ(w.blocks, 1u);
        EXPECT_NE(w.problem.find(c.message), std::string::npos) << w.problem;
        ASSERT_EQ(r.m_Block0E.size(), 1u);
        EXPECT_EQ(r.m_Block0E[0].c[2], 2);
    }
    // Fewer than 18 bytes after the last block end the walk quietly; so do
    // empty records of an unknown kind.
    Bytes tail = good;
    tail.Header(40, 60000, 0).Zeros(17);
    TopconRecords r;
    EXPECT_TRUE(Walk(tail, r).problem.empty());
    // A first block beyond the file.
    EXPECT_FALSE(
        WalkBlocks(Dialect::AG3, import::BinaryReader(good.data), 1000, r).problem.empty());
}

TEST(TopconBlockFileTest, ReferencesAddressBlockTimes128PlusIndex)
{
    TopconRecords r;
    for (int i = 0; i < 130; ++i) r.m_Block07.push_back({"t" + std::to_string(i)});
    std::string text;
    ASSERT_TRUE(r.LookUpText(7, 1, 0, text));
    EXPECT_EQ(text, "t128");
    ASSERT_TRUE(r.LookUpText(7, 0, 129, text));  // an index past 127 still counts on
    EXPECT_EQ(text, "t129");
    EXPECT_FALSE(r.LookUpText(7, 1, 2, text));
    EXPECT_FALSE(r.LookUpText(6, 0, 0, text));  // an empty list
    EXPECT_FALSE(r.LookUpText(9, 0, 0, text));  // not a text kind
    EXPECT_EQ(EntryOf(65535, 65535), 65535ll * 128 + 65535);
}

TEST(TopconBlockFileTest, ChainsStopAtLoopsAndOutsideTheFile)
{
    Bytes b;
    b.Header(2, 0, 24, 18);  // at 0, next at 18
    b.Header(2, 0, 24, 36);  // at 18, next at 36
    b.Header(2, 0, 24, -2);  // at 36, the end
    const import::BinaryReader data(b.data);
    std::string problem = "x";
    EXPECT_EQ(FollowChain(data, 0, 2, &problem), (std::vector<std::uint64_t>{0, 18, 36}));
    EXPECT_TRUE(problem.empty());

    Bytes loop = b;
    std::int32_t back = 0;
    std::memcpy(loop.data.data() + 36 + 10, &back, 4);
    EXPECT_EQ(FollowChain(import::BinaryReader(loop.data), 0, 2, &problem).size(), 3u);
    EXPECT_NE(problem.find("loop"), std::string::npos) << problem;

    Bytes outside = b;
    std::int32_t far = 1 << 30;
    std::memcpy(outside.data.data() + 18 + 10, &far, 4);
    EXPECT_EQ(FollowChain(import::BinaryReader(outside.data), 0, 2, &problem).size(), 2u);
    EXPECT_NE(problem.find("outside"), std::string::npos) << problem;

    EXPECT_TRUE(FollowChain(data, 0, 6, &problem).empty());
    EXPECT_NE(problem.find("not 6"), std::string::npos) << problem;
}

TEST(TopconBlockFileTest, BufferWritesLittleEndianAndLinksChains)
{
    BlockBuffer buffer;
    buffer.SetPosition(4);
    BlockHeader h;
    h.kind = 6;
    h.count = 2;
    h.recordSize = 10;
    buffer.WriteBlockHeader(h);
    EXPECT_EQ(buffer.Position(), 22u);
    buffer.PutUtf16(22, u"123456", 5);
    buffer.PutF64(40, 1.0);
    LinkChain(buffer, {4, 100});
    const auto& bytes = buffer.Bytes();
    ASSERT_GE(bytes.size(), 118u);
    EXPECT_EQ(bytes[4], 6);
    EXPECT_EQ(bytes[6], 18);
    EXPECT_EQ(bytes[22], '1');
    EXPECT_EQ(bytes[30], '5');
    EXPECT_EQ(bytes[32], 0);  // cut to five units
    EXPECT_EQ(bytes[47], 0x3F);
    std::int32_t next = 0, previous = 0;
    std::memcpy(&next, bytes.data() + 4 + 10, 4);
    std::memcpy(&previous, bytes.data() + 4 + 14, 4);
    EXPECT_EQ(next, 100);
    EXPECT_EQ(previous, -2);
    std::memcpy(&previous, bytes.data() + 100 + 14, 4);
    EXPECT_EQ(previous, 4);
}

}  // namespace

}  // namespace topcon_block_file_test
