// The Topcon AG3 writer: its header, directory and block chains read back
// byte by byte from the format's tables (not through our reader), the
// gathering rules (master benches, landmarks, the perimeter, the job left
// untouched), and the round trip through our AG3 import over the sample job
// with a formed surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "export/TopconAG3Export.h"
#include "surface/SurfaceForming.h"
#include "tests/support/AG3TestSupport.h"

namespace export_ag3_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts the low byte first, as the format stores it. at() throws past the end, so a file that is
// too short fails the test instead of yielding stray values.
std::uint16_t U16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::int32_t I32(const Bytes& b, std::size_t at)
{
    // The bytes are gathered from the highest down in an unsigned value, which keeps the shifts
    // clear of the sign bit. FE FF FF FF becomes 0xFFFFFFFE and, as a signed number, the -2 that
    // ends a chain.
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b.at(at + static_cast<std::size_t>(k));
    return static_cast<std::int32_t>(v);
}
double F64(const Bytes& b, std::size_t at)
{
    double d;
    // at() is asked for the eighth byte, so the whole value is checked against the end, and then
    // the pointer goes back to the first. The copy avoids reading a double from an unaligned
    // address; it takes the bytes in the host's order.
    std::memcpy(&d, &b.at(at + 7) - 7, 8);
    return d;
}

struct Block {
    std::size_t at;
    std::uint16_t type, capacity, used, length;
    // Offsets in the file of the neighbouring blocks of the same chain, with -2 where there is
    // none.
    std::int32_t next, previous;
};

// The blocks one after the other from byte 1390, each 18 + used x length.
std::vector<Block> Blocks(const Bytes& b)
{
    std::vector<Block> out;
    // The part before this byte has a fixed size and holds the header and the directory.
    std::size_t at = 1390;
    while (at + 18 <= b.size()) {
        Block k{at,
                U16(b, at),
                U16(b, at + 4),
                U16(b, at + 6),
                U16(b, at + 8),
                I32(b, at + 10),
                I32(b, at + 14)};
        // The header of a block states its own length, the same 18 that the walk adds.
        EXPECT_EQ(U16(b, at + 2), 18);
        out.push_back(k);
        // The step uses the used records, not the capacity, because unused room is not written. A
        // block with no records still moves the walk on by 18, so the loop ends.
        at += 18 + static_cast<std::size_t>(k.used) * k.length;
    }
    // The last block must end exactly at the end of the file; a wrong count in one of them would
    // show here.
    EXPECT_EQ(at, b.size());
    return out;
}

// Returns the types of the 30 ten-byte entries from byte 194, in order and without the empty ones.
// An entry holds the type, the number 18 and, at +6, the offset of the first block of that type.
std::vector<unsigned> Directory(const Bytes& b)
{
    std::vector<unsigned> types;
    for (int e = 0; e < 30; ++e) {
        const std::size_t at = 194 + 10 * static_cast<std::size_t>(e);
        if (U16(b, at) == 0) {
            EXPECT_EQ(I32(b, at + 6), 0);
            continue;
        }
        types.push_back(U16(b, at));
        EXPECT_EQ(I32(b, at + 2), 18);
    }
    return types;
}

class ExportAG3Test : public ag3test::AG3JobTest {
protected:
    // Runs the writer in its required order, Gather and then Assemble, and returns the bytes. A
    // test that wants to see the gathered lists or the notes passes its own writer; otherwise a
    // local one is used and dropped.
    Bytes Export(CBrantlowDoc& doc, CExportAG3* keep = nullptr)
    {
        CExportAG3 local(doc);
        CExportAG3& writer = keep ? *keep : local;
        writer.Gather();
        std::string problem;
        EXPECT_TRUE(writer.Assemble(problem)) << problem;
        return writer.Bytes();
    }
    // Adds the point without a design height. The indexes are not refreshed here, so a test calls
    // RebuildIndexes once after its last point.
    void AddPoint(std::int32_t n, double x, double y, float h, const std::string& code = "")
    {
        m_doc->AddPoint("0", n, x, y, h, code, "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
    }
    void AddString(const std::vector<int>& vertices, bool visible = true)
    {
        auto* store = new CStringStore("lines");
        store->SetPointDatabase(&m_doc->m_points);
        // The counter gives each string a name of its own.
        store->AddStringEx("s" + std::to_string(++m_strings), 0, 0, 1, 1, "", 1, 1, "");
        for (int v : vertices) store->AddVertex(v, 0);
        m_doc->AddStringsToFolder(store, 0, 0);
        // The visibility is set in the job's folder and not on the local store, and on the last
        // string there, which is the one just added.
        CStringStore* folder = m_doc->FindStringFolder("lines");
        ASSERT_NE(folder, nullptr);
        folder->SetStringVisible(folder->GetStringCount() - 1, visible);
    }
    int m_strings = 0;
    // A 5 x 5 grid of points 10 m apart with heights, numbered 1..25.
    void Grid()
    {
        // i runs along x and j along y, so point n is 5 i + j + 1. Point 7 has i = 1 and j = 1: it
        // lies at 10, 10 with the height 51.5.
        int n = 1;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) AddPoint(n++, 10.0 * i, 10.0 * j, 50.0f + i + 0.5f * j);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
};

TEST_F(ExportAG3Test, AnEmptyJob)
{
    CExportAG3 writer(*m_doc);
    const Bytes b = Export(*m_doc, &writer);
    ASSERT_GE(b.size(), 1390u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Topcon AG3");
    EXPECT_EQ(I32(b, 16), 4);
    EXPECT_EQ(I32(b, 20), 1);
    EXPECT_EQ(I32(b, 24), 16);
    EXPECT_EQ(U16(b, 28), 33);
    EXPECT_EQ(U16(b, 30), 'n');
    EXPECT_EQ(U16(b, 96), 33);
    EXPECT_EQ(U16(b, 98), 'C');
    EXPECT_EQ(F64(b, 172), 1.0);
    EXPECT_EQ(I32(b, 180), -1);
    EXPECT_EQ(U16(b, 192), 30);
    EXPECT_EQ(U16(b, 514), 6);
    // This count includes the empty first record of the master benches: 1 without a bench, 4 with
    // three.
    EXPECT_EQ(U16(b, 550), 1);
    EXPECT_EQ(U16(b, 554), 32);
    EXPECT_EQ(U16(b, 570), 1);
    EXPECT_EQ(U16(b, 574), 0xFFFF);
    // These eight types are written even when there is nothing to put in them; the polylines,
    // triangles and surface are absent.
    EXPECT_EQ(Directory(b), (std::vector<unsigned>{16, 2, 6, 5, 1, 11, 15, 20}));
    const auto blocks = Blocks(b);
    std::vector<unsigned> types;
    for (const auto& k : blocks) types.push_back(k.type);
    EXPECT_EQ(types, (std::vector<unsigned>{16, 2, 6, 5, 1, 11, 15, 20}));
    EXPECT_EQ(blocks[0].used, 32);
    EXPECT_EQ(blocks[0].length, 96);
    EXPECT_EQ(blocks[1].used, 0);
    EXPECT_EQ(blocks[5].used, 6);
    EXPECT_EQ(blocks[5].length, 210);
    // Fourth record of 210 bytes, with the name starting 2 bytes into it.
    EXPECT_EQ(U16(b, blocks[5].at + 18 + 210 * 3 + 2), 'L');  // "Landmarks"
    EXPECT_EQ(blocks[6].used, 1);  // the master-bench block's empty first record
    EXPECT_EQ(blocks[7].length, 378);
    EXPECT_EQ(I32(b, blocks[7].at + 18 + 240), 12);
    // Every directory entry points at the first block of its type.
    for (const auto& k : blocks)
        for (int e = 0; e < 8; ++e)
            if (U16(b, 194 + 10 * e) == k.type) {
                // The entry's offset is compared with where the walk found the block, so the
                // directory and the layout are checked against each other.
                EXPECT_EQ(static_cast<std::size_t>(I32(b, 194 + 10 * e + 6)), k.at);
            }
    // Without points there is none to stand in as the master bench, and no note is given.
    EXPECT_TRUE(writer.Notes().empty());
}

TEST_F(ExportAG3Test, PointObjectsTextsAndTheirChains)
{
    // With the six-digit point below this makes 128 points, which fill one block exactly. Point 5
    // alone has a code.
    for (int n = 1; n <= 127; ++n) AddPoint(n, n, 2.0 * n, 10.0f + n, n == 5 ? "fence" : "");
    AddPoint(123456, 1, 1, 1);
    m_doc->m_points.RebuildIndexes(nullptr);
    const Bytes b = Export(*m_doc);
    const auto blocks = Blocks(b);
    std::vector<Block> objects, texts, links;
    for (const auto& k : blocks) {
        if (k.type == 1) objects.push_back(k);
        if (k.type == 6) texts.push_back(k);
        if (k.type == 5) links.push_back(k);
    }
    // 128 point objects: a full block and an empty one, chained.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].used, 128);
    EXPECT_EQ(objects[1].used, 0);
    EXPECT_EQ(objects[0].next, static_cast<std::int32_t>(objects[1].at));
    EXPECT_EQ(objects[1].previous, static_cast<std::int32_t>(objects[0].at));
    EXPECT_EQ(objects[0].previous, -2);
    EXPECT_EQ(objects[1].next, -2);
    // Object 127 (the last record): its point record and its name link, layer 0, the fixed time.
    const std::size_t r = objects[0].at + 18 + 26 * 127;
    EXPECT_EQ(U16(b, r), 2);
    EXPECT_EQ(U16(b, r + 2), 0);
    EXPECT_EQ(U16(b, r + 4), 127);
    EXPECT_EQ(U16(b, r + 6), 5);
    EXPECT_EQ(U16(b, r + 12), 0);
    EXPECT_EQ(U16(b, r + 14), 9);
    std::uint64_t filetime = 0;
    // The time is stored as four words, lowest first, so they are joined from the last one down.
    for (int k = 3; k >= 0; --k) filetime = (filetime << 16) | U16(b, r + 18 + 2 * k);
    EXPECT_EQ(filetime, 0x01D73A53DFA1E1E7ull);
    // 129 texts (one code): the six-digit number keeps its first five digits.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].used + texts[1].used, 129);
    // 128 numbers and one code make 129 texts. The first block takes 128, so the first record of
    // the second block is the last text, the number 123456.
    const std::size_t last = texts[1].at + 18;
    std::u16string text;
    for (int k = 0; k < 5; ++k) text.push_back(static_cast<char16_t>(U16(b, last + 2 * k)));
    EXPECT_EQ(text, u"12345");
    EXPECT_EQ(U16(b, 518), 129);
    // Point 5's name link: number text 4, code text 5.
    const std::size_t link = links[0].at + 18 + 18 * 4;
    EXPECT_EQ(U16(b, link), 6);
    EXPECT_EQ(U16(b, link + 4), 4);
    EXPECT_EQ(U16(b, link + 6), 6);
    EXPECT_EQ(U16(b, link + 10), 5);
    // Where there is no code, the type of the second reference is 0.
    EXPECT_EQ(U16(b, links[0].at + 18 + 18 * 5 + 6), 0);  // point 6 has no code
}

TEST_F(ExportAG3Test, MasterBenches)
{
    // A code counts when it starts with mb or bm in either case: BM1, Mb and bmx do, xmb does not.
    AddPoint(1, 100, 200, 5, "BM1");
    AddPoint(2, 110, 210, 6, "Mb");
    AddPoint(3, 120, 220, 7, "xmb");
    AddPoint(4, 130, 230, 8, "bmx");
    m_doc->m_points.RebuildIndexes(nullptr);
    CExportAG3 writer(*m_doc);
    const Bytes b = Export(*m_doc, &writer);
    ASSERT_EQ(writer.m_masterBenches.size(), 3u);
    EXPECT_EQ(U16(b, 550), 4);
    for (const auto& k : Blocks(b)) {
        if (k.type != 15) continue;
        EXPECT_EQ(k.used, 4);
        EXPECT_EQ(k.capacity, 32);
        // A record has 264 bytes, so this is the second one, which holds point 1.
        const std::size_t r = k.at + 18 + 264;  // record 0 stays empty
        EXPECT_EQ(U16(b, r), 'N');
        EXPECT_EQ(U16(b, r + 10), 'B');
        EXPECT_EQ(F64(b, r + 220), 200);  // north first
        EXPECT_EQ(F64(b, r + 228), 100);
        EXPECT_EQ(F64(b, r + 236), 5);
    }
    EXPECT_TRUE(writer.Notes().empty());

    // Without one, the first point with a height is used, and the user is told.
    for (std::int32_t i = 0; i < 4; ++i) m_doc->m_points.SetCode(i, "x");
    // A new writer gathers the changed codes; the first one still holds its three benches.
    CExportAG3 fallback(*m_doc);
    Export(*m_doc, &fallback);
    ASSERT_EQ(fallback.m_masterBenches.size(), 1u);
    ASSERT_EQ(fallback.Notes().size(), 1u);
    EXPECT_NE(fallback.Notes()[0].find("point 1 is written as the master bench"),
              std::string::npos);
}

TEST_F(ExportAG3Test, ASurfaceWithPerimeterBreaklinesAndLandmarks)
{
    Grid();
    AddPoint(99, 5000, 5000, 1, "LM");  // a landmark, far off the surface
    m_doc->m_points.RebuildIndexes(nullptr);
    // The job has a PERIM column of its own, with a text in it, to show that finding the perimeter
    // leaves neither a change nor a new column behind.
    m_doc->m_attributes.AddColumn("PERIM", CAttributeTable::kText);
    m_doc->m_attributes.SetCellText(3, 0, "keep me");
    // Points 7, 8 and 9 run along x = 10. Together with the single vertex 13 they give two
    // breaklines; the listing checked at the end takes only the first.
    AddString({7, 8, 9});
    AddString({13});
    AddString({1, 2}, false);  // not visible: no breakline
    // The surface is formed after the points and strings are in place, since the perimeter and the
    // surface vertices are taken from it.
    CSurfaceForming(*m_doc).FormNaturalModel();
    ASSERT_GT(Triangles(*m_doc, 0).size(), 0u);

    CExportAG3 writer(*m_doc);
    const Bytes b = Export(*m_doc, &writer);
    EXPECT_EQ(writer.m_nI, 9);   // the 3 x 3 inner points
    EXPECT_EQ(writer.m_nE, 16);  // the boundary ring
    EXPECT_EQ(writer.m_nK, 1);
    EXPECT_EQ(writer.m_nS, 25);
    EXPECT_EQ(writer.m_breaklines.size(), 2u);
    // The list holds a position again for each use: 26 point objects, 16 perimeter vertices, 3 + 1
    // breakline vertices and 25 surface vertices, 71 in total.
    EXPECT_EQ(writer.m_points.size(), 26u + 16 + 4 + 25);
    // The objects are ordered 9 inner points, 16 on the perimeter, then the landmark, which puts
    // it at index 25.
    EXPECT_EQ(writer.m_points[25].code, "LM");
    // Five types join those of an empty job, between the same neighbours: 13, 27, 14, 12 and 17.
    // Their order in the directory is part of the check.
    EXPECT_EQ(Directory(b),
              (std::vector<unsigned>{16, 2, 6, 5, 1, 11, 13, 27, 14, 12, 15, 17, 20}));
    // The job's own column is left as it was, and no column was added.
    EXPECT_EQ(m_doc->m_attributes.GetColumnCount(), 1);
    EXPECT_EQ(m_doc->m_attributes.FormatCell(3, 0), "keep me");
    // One note for the point that is no surface corner (and one for the bench the job lacks).
    ASSERT_EQ(writer.Notes().size(), 2u);
    EXPECT_EQ(writer.Notes()[1].find("pt 99 not found"), 0u) << writer.Notes()[1];

    std::size_t lines = 0, surface = 0;
    std::vector<Block> triangles;
    for (const auto& k : Blocks(b)) {
        // The 18 bytes of the block header are skipped, so the offset is that of the first record.
        // Zero means that no such block was found.
        if (k.type == 12) lines = k.at + 18;
        if (k.type == 17) surface = k.at + 18;
        if (k.type == 14) triangles.push_back(k);
    }
    ASSERT_TRUE(lines && surface);
    // The perimeter polyline first (after the 26 point objects), then the breaklines.
    EXPECT_EQ(U16(b, lines + 4), 26);
    // A polyline record takes 28 bytes, with its first point at +4 and its vertex count at +12.
    // The runs follow one another: 26 + 16 = 42 for the first breakline, and 42 + 3 = 45 for the
    // second.
    EXPECT_EQ(I32(b, lines + 12), 16);
    EXPECT_EQ(U16(b, lines + 20), 1);
    EXPECT_EQ(U16(b, lines + 28 + 4), 26 + 16);
    EXPECT_EQ(I32(b, lines + 28 + 12), 3);
    EXPECT_EQ(U16(b, lines + 28 + 16), 0xFFFE);
    EXPECT_EQ(U16(b, lines + 28 + 20), 3);
    EXPECT_EQ(U16(b, lines + 56 + 4), 26 + 16 + 3);
    // The surface: its vertices are the last 25 points; 32 triangles over them.
    EXPECT_EQ(I32(b, surface + 18), 25);
    // The 4 by 4 cells of the grid give two triangles each.
    EXPECT_EQ(I32(b, surface + 22), 32);
    EXPECT_EQ(F64(b, surface + 324), 0.5);
    ASSERT_EQ(triangles.size(), 1u);
    ASSERT_EQ(triangles[0].used, 32);
    int neighbours = 0;
    for (int t = 0; t < 32; ++t) {
        const std::size_t r = triangles[0].at + 18 + 24 * static_cast<std::size_t>(t);
        // Corners are numbered within the surface's own 25 vertices, not within the full list of
        // points.
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(I32(b, r + 4 * c), 0);
            EXPECT_LT(I32(b, r + 4 * c), 25);
        }
        for (int e = 0; e < 3; ++e) {
            // A neighbour is the index of the triangle across that edge, or -1 on the boundary.
            const std::int32_t n = I32(b, r + 12 + 4 * e);
            EXPECT_GE(n, -1);
            EXPECT_LT(n, 32);
            neighbours += n >= 0;
        }
    }
    // 32 triangles have 96 sides, of which 16 lie on the boundary. The other 80 are the 40 inner
    // edges counted twice.
    EXPECT_EQ(neighbours, 2 * (32 * 3 - 16) / 2);  // every inner edge seen from both sides
    // The breakline listing: a string with one vertex adds nothing.
    EXPECT_EQ(writer.BreaklineListing(),
              "1,10.000,10.000,100.0,BL\r\n2,20.000,10.000,100.0,BL\r\n"
              "3,30.000,10.000,100.0,BLE\r\n");
}

TEST_F(ExportAG3Test, LengthsAreWrittenInMetres)
{
    m_doc->m_nLengthUnit = m_doc->m_nLengthUnit2 = m_doc->m_nLengthUnit3 = 1;  // feet
    AddPoint(1, 1000, 2000, 100, "mb");
    m_doc->m_points.RebuildIndexes(nullptr);
    CExportAG3 writer(*m_doc);
    Export(*m_doc, &writer);
    // 1000 feet are 304.8 m, and the bench height of 100 feet is 30.48 m, so positions and heights
    // are both converted.
    EXPECT_NEAR(writer.m_points[0].east, 304.8, 1e-9);
    EXPECT_NEAR(writer.m_masterBenches[0].height, 30.48, 1e-9);
}

TEST_F(ExportAG3Test, WritingTheFileAndTheListingBesideIt)
{
    Grid();
    AddString({1, 2, 3});
    CExportAG3 writer(*m_doc);
    // Assemble is not called here: Write builds the bytes itself from what was gathered, as the
    // comparison with Bytes() shows.
    writer.Gather();
    const CExportAG3::Outcome done = writer.Write(m_dir + "/out.ag3");
    EXPECT_TRUE(done.written) << done.message;
    EXPECT_EQ(ag3test::FileBytes(m_dir + "/out.ag3"), writer.Bytes());
    // The listing has a fixed name and goes into the folder of the export.
    EXPECT_EQ(done.listingPath, m_dir + "/agformimport.csv");
    // Opened in binary mode so that the CR LF ends reach the comparison unchanged.
    std::ifstream listing(done.listingPath, std::ios::binary);
    std::stringstream text;
    text << listing.rdbuf();
    EXPECT_EQ(text.str(), writer.BreaklineListing());
    EXPECT_NE(done.message.find("agformimport.csv"), std::string::npos);

    const CExportAG3::Outcome refused = writer.Write(m_dir + "/no/such/folder/out.ag3");
    EXPECT_FALSE(refused.created);
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.message,
              "File " + m_dir + "/no/such/folder/out.ag3 could not be opened or created");
}

TEST_F(ExportAG3Test, JobsPastTheSixteenBitCountsAreRefused)
{
    CExportAG3 writer(*m_doc);
    // The list is filled by hand and Gather is not called, which reaches the limit without a job
    // of that size. A 16-bit count ends at 65535.
    writer.m_points.resize(70000);
    writer.m_nI = 70000;
    std::string problem;
    EXPECT_FALSE(writer.Assemble(problem));
    EXPECT_NE(problem.find("too many points"), std::string::npos) << problem;
}

// Our export read back by our import: the same points, strings and surface.
TEST_F(ExportAG3Test, RoundTripOverTheSampleJob)
{
    std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
    ASSERT_TRUE(csv) << "samples/sample-survey.csv";
    std::string line;
    std::map<std::int32_t, std::tuple<double, double, double>> original;
    while (std::getline(csv, line)) {
        std::int32_t n;
        double x, y, h;
        // Lines that do not begin with four numbers, such as a heading, are passed over.
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf", &n, &x, &y, &h) != 4) continue;
        AddPoint(n, x, y, static_cast<float>(h), "NS");
        // The height goes through float here as it does in the job, so both sides carry the same
        // rounding.
        original[n] = {x, y, static_cast<float>(h)};
    }
    m_doc->m_points.RebuildIndexes(nullptr);
    // A short or unreadable sample would leave the loops below with little to check.
    ASSERT_GT(original.size(), 1000u);
    AddString({100, 101, 102, 140});
    CSurfaceForming(*m_doc).FormNaturalModel();
    const auto formed = Triangles(*m_doc, 0);
    ASSERT_GT(formed.size(), 2000u);

    CExportAG3 writer(*m_doc);
    const Bytes b = Export(*m_doc, &writer);
    // The point objects alone. The vertices of polylines and of the surface are further entries in
    // the writer's list and are not counted as points by the import.
    const int n = writer.m_nI + writer.m_nE + writer.m_nK;

    auto copy = Open(m_dir + "/copy.qrvdat");
    ASSERT_TRUE(copy);
    import::AG3Result result;
    const import::ImportSummary s = Import(*copy, b, &result);
    ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
    EXPECT_EQ(result.points, n);
    EXPECT_EQ(result.classes, std::vector<int>{0});
    CPointDatabase& p = copy->m_points;

    // Points: every job point comes back at its place, its number as its name.
    std::set<std::int32_t> seen;
    for (std::int32_t r = 0; r < n; ++r) {
        // The exported number is the object's name, and the import puts that name into the code,
        // so the original number is recovered from there.
        const std::int32_t number = std::stoi(p.GetCode(r));
        ASSERT_TRUE(original.count(number)) << number;
        // insert reports false for a number already seen. With the size check after the loop this
        // shows that no point is doubled or lost.
        EXPECT_TRUE(seen.insert(number).second);
        const auto& [x, y, h] = original[number];
        EXPECT_NEAR(p.GetX(r), x, 1e-6);
        EXPECT_NEAR(p.GetY(r), y, 1e-6);
        EXPECT_NEAR(p.GetHeight(r), h, 1e-3);
        EXPECT_EQ(p.GetDescription(r), "NS");
        // The rows keep the writer's order, inner points first. The sample has no landmarks, so
        // the rest are on the perimeter.
        EXPECT_EQ(p.GetLayerName(r), r < writer.m_nI ? "INTERIOR" : "PERIMETER");
    }
    EXPECT_EQ(seen.size(), original.size());

    // Strings: the perimeter, then the breakline.
    CStringStore* strings = copy->FindStringFolder("strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->GetStringCount(), 2);
    EXPECT_EQ(strings->GetVertexCount(0), writer.m_nE);
    ASSERT_EQ(strings->GetVertexCount(1), 4);
    const int along[] = {100, 101, 102, 140};
    for (int k = 0; k < 4; ++k) {
        double x, y, z;
        ASSERT_TRUE(strings->GetVertexCoordinates(1, k, &x, &y, &z, 2));
        // Vertices are compared by position, because the copy numbers its points anew.
        EXPECT_NEAR(x, std::get<0>(original[along[k]]), 1e-6);
        EXPECT_NEAR(y, std::get<1>(original[along[k]]), 1e-6);
        EXPECT_NEAR(z, std::get<2>(original[along[k]]), 1e-3);
    }

    // The surface: the same triangles, compared by their corners' positions.
    auto corners = [](CBrantlowDoc& doc, const std::vector<std::vector<std::int32_t>>& tris) {
        // A multiset keeps a triangle that occurs twice, so a doubled one would make the two sides
        // differ.
        std::multiset<std::vector<std::int64_t>> out;
        for (const auto& t : tris) {
            std::vector<std::int64_t> key;
            for (std::int32_t c : t) {
                const std::int32_t r = doc.m_points.FindPoint(c, false);
                // Rounding to thousandths gives whole numbers that can be compared exactly.
                key.push_back(std::llround(doc.m_points.GetX(r) * 1000));
                key.push_back(std::llround(doc.m_points.GetY(r) * 1000));
            }
            std::vector<std::vector<std::int64_t>> pts = {
                {key[0], key[1]}, {key[2], key[3]}, {key[4], key[5]}};
            // Sorting the corners removes the effect of which one comes first and of the direction
            // around the triangle.
            std::sort(pts.begin(), pts.end());
            out.insert({pts[0][0], pts[0][1], pts[1][0], pts[1][1], pts[2][0], pts[2][1]});
        }
        return out;
    };
    const auto back = Triangles(*copy, 0);
    EXPECT_EQ(back.size(), formed.size());
    EXPECT_EQ(corners(*copy, back), corners(*m_doc, Triangles(*m_doc, 0)));
    // The surface points carry the natural heights.
    const std::int32_t first = back[0][0];
    // The triangles use surface points of their own, in a separate layer, and not the imported
    // point objects.
    EXPECT_EQ(p.GetLayerName(p.FindPoint(first, false)), "TRIS_NATURAL");
}

}  // namespace

}  // namespace export_ag3_test
