// The Topcon civil writers: their headers, directories and block chains read
// back byte by byte from the format's tables (not through our readers), the
// collection rules (bench marks, arcs as bulges, the neighbour table), and
// the round trip of every file through its reader over the sample job with a
// formed surface, strings and bench marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Arcs.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "export/TopconCivilExport.h"
#include "import/TopconCivilImport.h"
#include "surface/SurfaceForming.h"
#include "tests/support/AG3TestSupport.h"

namespace export_topcon_civil_test {

using core::kUnitFeet;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 16-bit word. Access goes through at(), so an offset past the end throws
// and fails the test instead of reading stray memory. The cast brings the int that the shift
// yields back to 16 bits.
std::uint16_t U16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// Puts a little-endian 32-bit value together from its highest byte down. The shifting is done
// unsigned and only the result is made signed, so FE FF FF FF comes out as -2, the value the tests
// expect where a block has no neighbour in its chain.
std::int32_t I32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b.at(at + static_cast<std::size_t>(k));
    return static_cast<std::int32_t>(v);
}
// Checks the last of the eight bytes with at() and then steps back to the first, so one check
// covers the whole value. Copying with memcpy allows any alignment; the bytes are taken in the
// machine's own order, so the host must be little-endian like the integers above.
double F64(const Bytes& b, std::size_t at)
{
    double d;
    std::memcpy(&d, &b.at(at + 7) - 7, 8);
    return d;
}
// Works as F64 does, with the check on the fourth byte.
float F32(const Bytes& b, std::size_t at)
{
    float f;
    std::memcpy(&f, &b.at(at + 3) - 3, 4);
    return f;
}
// Reads a fixed-width text field of 16-bit units, up to the first zero or the full width. A field
// that is filled completely has no zero, so the width must be the field's own: "20000" in five
// units ends only because of the limit.
std::u16string Text(const Bytes& b, std::size_t at, std::size_t units)
{
    std::u16string s;
    for (std::size_t k = 0; k < units && U16(b, at + 2 * k); ++k)
        s += static_cast<char16_t>(U16(b, at + 2 * k));
    return s;
}

// One block header as read from the file. The offset is that of the header itself, so the records
// begin 18 or 22 bytes after it and record k lies k times the record length further on. The links
// are file offsets too, or -2.
struct Block {
    std::size_t at;
    std::uint16_t type;
    std::int32_t used, length, next, previous;
};

// The blocks one after the other from `start`: 18-byte headers (type, 18,
// 128, used, length, next, previous) or 22-byte ones (type, 22, used,
// length, next, previous).
std::vector<Block> Blocks(const Bytes& b, std::size_t start, bool wide)
{
    std::vector<Block> out;
    std::size_t at = start;
    const std::size_t header = wide ? 22 : 18;
    while (at + header <= b.size()) {
        Block k;
        k.at = at;
        k.type = U16(b, at);
        if (wide) {
            EXPECT_EQ(I32(b, at + 2), 22);
            k.used = I32(b, at + 6), k.length = I32(b, at + 10), k.next = I32(b, at + 14),
            k.previous = I32(b, at + 18);
        } else {
            EXPECT_EQ(U16(b, at + 2), 18);
            EXPECT_EQ(U16(b, at + 4), 128);
            k.used = U16(b, at + 6), k.length = U16(b, at + 8), k.next = I32(b, at + 10),
            k.previous = I32(b, at + 14);
        }
        out.push_back(k);
        at += header + static_cast<std::size_t>(k.used) * static_cast<std::size_t>(k.length);
    }
    // The blocks must fill the file to its last byte. A wrong count or record length sends the
    // walk off course, and it will then hardly ever end exactly here.
    EXPECT_EQ(at, b.size());
    return out;
}

// Keeps the file order, so element 0 is the block the directory should point to and element 1 the
// one that follows it in the same list.
std::vector<Block> OfType(const std::vector<Block>& blocks, std::uint16_t type)
{
    std::vector<Block> out;
    for (const auto& k : blocks)
        if (k.type == type) out.push_back(k);
    return out;
}

class ExportTopconCivilTest : public ag3test::AG3JobTest {
protected:
    // Adds a point with short defaults. A height of 1e15f stands for no height, which is why it is
    // also the default design height. The number index is not rebuilt here; the tests do that once
    // after their last point.
    void AddPoint(std::int32_t n, double x, double y, float h, const std::string& code = "",
                  const std::string& description = "", float design = 1e15f)
    {
        m_doc->AddPoint("0", n, x, y, h, code, description, 0, 1e15f, 1e15f, design, 0, 0, false);
    }
    // Builds a one-string store from pairs of point number and vertex type and puts it into the
    // job. Type 0 is a plain vertex and type 1 the centre of an arc between the vertices before
    // and after it. Numbers without a point are passed on as they are, which the lines test relies
    // on.
    void AddString(const std::vector<std::pair<int, int>>& vertices,
                   const std::string& folder = "lines")
    {
        auto* store = new CStringStore(folder);
        store->SetPointDatabase(&m_doc->m_points);
        store->AddStringEx("s", 0, 0, 1, 1, "", 1, 1, "");
        for (const auto& [v, type] : vertices) store->AddVertex(v, type);
        m_doc->AddStringsToFolder(store, 0, 0);
    }
    // A 5 x 5 grid of points 10 m apart, numbered 1..25, with design heights.
    void Grid()
    {
        int n = 1;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                AddPoint(n++, 10.0 * i, 10.0 * j, 50.0f + i + 0.5f * j, "", "", 49.0f + i);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    // Makes a writer set to the first surface of kind 0 as the natural one and the first of kind 1
    // as the design one. The names are read from the job at this moment, so a surface has to be
    // formed before the call; with no surface list both names keep their initial value.
    CExportTopconCivil Writer()
    {
        CExportTopconCivil w(*m_doc, *m_prompt);
        CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const CSurfaceParams* s = list->PeekAt(i);
            if (s->GetKind() == 0 && w.m_naturalSurface.empty()) w.m_naturalSurface = s->GetName();
            if (s->GetKind() == 1 && w.m_designSurface.empty()) w.m_designSurface = s->GetName();
        }
        return w;
    }
    // Uses a non-fatal check, so after a failed build the caller still gets whatever bytes there
    // are and the reads that follow can fail as well.
    Bytes Points()
    {
        Bytes b;
        std::string problem;
        EXPECT_TRUE(Writer().BuildPointsFile(b, problem)) << problem;
        return b;
    }
};

// Holds exactly as many live points as one block has room for, the case where the writer has to
// add an empty second block. One point is deleted to show that it takes no slot, and the last one
// has a number too long for its field and no height.
TEST_F(ExportTopconCivilTest, PointsFileOf128PointsTakesTwoBlocksPerList)
{
    for (int n = 1; n <= 128; ++n)
        AddPoint(n, n, 2.0 * n, 10.0f + n, "", n == 1 ? "a description past 17" : "");
    AddPoint(200000, 1, 1, 1e15f);  // six digits; no height
    m_doc->m_points.DeletePoint(128, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    // 128 live points: 127 of 1..128 and 200000.
    const Bytes b = Points();
    // The fixed layout adds up from here: the title's 33 units start at 30 and end at 96, the word
    // at 96 gives 20 directory entries of 10 bytes from 98 to 298, and 13 counters of 4 bytes lead
    // to the first block at 350.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Topcon PT3");
    EXPECT_EQ(I32(b, 16), 1);
    EXPECT_EQ(I32(b, 20), 7);
    EXPECT_EQ(U16(b, 28), 33);
    EXPECT_EQ(Text(b, 30, 33), u"Brantlow - Points");
    EXPECT_EQ(U16(b, 96), 20);
    const std::int32_t table[13] = {128, 128, 0, 0, 128, m_doc->m_layers.GetCount(), 128, 0,
                                    128, 0,   0, 0, 0};
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(I32(b, 298 + 4 * static_cast<std::size_t>(k)), table[k]) << k;

    const auto blocks = Blocks(b, 350, false);
    const std::uint16_t order[6] = {2, 6, 8, 5, 11, 1};
    // Record lengths in the order of the types above. They agree with the fields read below: 24 is
    // three doubles, 10 is five text units, 34 is seventeen units and 18 is nine words.
    const std::int32_t lengths[6] = {24, 10, 34, 18, 186, 30};
    for (int e = 0; e < 6; ++e) {
        // A directory entry is a 16-bit type, the 32-bit header size and the 32-bit offset of that
        // type's first block.
        const std::size_t at = 98 + 10 * static_cast<std::size_t>(e);
        EXPECT_EQ(U16(b, at), order[e]);
        EXPECT_EQ(I32(b, at + 2), 18);
        const auto list = OfType(blocks, order[e]);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(I32(b, at + 6), static_cast<std::int32_t>(list[0].at)) << order[e];
        EXPECT_EQ(list[0].length, lengths[e]);
        // Type 11 holds the layers, whose number has nothing to do with the 128 points, so the
        // rule of a full and an empty block does not apply to it.
        if (order[e] == 11) continue;
        // A full first block whose next is -2 (it holds all the records), then an empty one.
        ASSERT_EQ(list.size(), 2u) << order[e];
        EXPECT_EQ(list[0].used, 128);
        EXPECT_EQ(list[0].next, -2);
        EXPECT_EQ(list[0].previous, -2);
        EXPECT_EQ(list[1].used, 0);
        EXPECT_EQ(list[1].previous, static_cast<std::int32_t>(list[0].at));
    }
    for (int e = 6; e < 20; ++e) EXPECT_EQ(U16(b, 98 + 10 * static_cast<std::size_t>(e)), 0);
    // Records of the last point (200000): five digits kept, no height.
    const std::size_t c = OfType(blocks, 2)[0].at + 18 + 127 * 24;
    EXPECT_EQ(F64(b, c), 1.0);
    EXPECT_EQ(F64(b, c + 16), -9999.0);
    EXPECT_EQ(Text(b, OfType(blocks, 6)[0].at + 18 + 127 * 10, 5), u"20000");
    // The first point's description has 21 characters and the field 17 units, so the text is cut
    // and has no closing zero.
    EXPECT_EQ(Text(b, OfType(blocks, 8)[0].at + 18, 17), u"a description pas");
    const std::size_t link = OfType(blocks, 5)[0].at + 18 + 127 * 18;
    // References are three words: block type, block index from 0 and slot. Here {6, 0, 127} leads
    // to the number text and {8, 0, 127} to the description of the same point. 0xFFFE is -2 in 16
    // bits.
    const std::uint16_t words[9] = {6, 0, 127, 8, 0, 127, 0, 0xFFFE, 0};
    for (int w = 0; w < 9; ++w)
        EXPECT_EQ(U16(b, link + 2 * static_cast<std::size_t>(w)), words[w]) << w;
    const std::size_t object = OfType(blocks, 1)[0].at + 18 + 127 * 30;
    // The type 1 record ties the point together: it refers to the coordinates in type 2 and to the
    // type 5 record above, which in turn leads to the texts.
    const std::uint16_t objectWords[6] = {2, 0, 127, 5, 0, 127};
    for (int w = 0; w < 6; ++w)
        EXPECT_EQ(U16(b, object + 2 * static_cast<std::size_t>(w)), objectWords[w]) << w;
    // The layer block: each layer's name and the fixed bytes.
    const Block layers = OfType(blocks, 11)[0];
    EXPECT_EQ(layers.next, -2);
    EXPECT_EQ(Text(b, layers.at + 18 + 2, 65), u"0");
    EXPECT_EQ(b[layers.at + 18 + 132], 0xFF);
    EXPECT_EQ(b[layers.at + 18 + 137], 0x06);
    EXPECT_EQ(b[layers.at + 18 + 168], 0x80);
    EXPECT_EQ(b[layers.at + 18 + 169], 0x03);
}

// Forms the grid and checks the file against what its shape dictates: 4 x 4 squares of two
// triangles give 32, and 25 points less the 9 inner ones leave 16 on the boundary. Both lists fit
// in one block, so only the first block of each type is read.
TEST_F(ExportTopconCivilTest, TriangleFileNeighboursBoundaryAndTitle)
{
    Grid();
    CSurfaceForming(*m_doc).FormNaturalModel();
    const auto formed = Triangles(*m_doc, 0);
    ASSERT_EQ(formed.size(), 32u);
    Bytes b;
    std::string problem;
    CExportTopconCivil writer = Writer();
    ASSERT_TRUE(writer.BuildSurfaceFile("/some/folder/field.tn3", false, b, problem)) << problem;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Topcon TN3");
    EXPECT_EQ(Text(b, 30, 33), u"field - natural");
    EXPECT_EQ(U16(b, 96), 20);
    const auto blocks = Blocks(b, 428, true);
    const std::uint16_t order[3] = {1, 6, 2};
    for (int e = 0; e < 3; ++e) {
        const std::size_t at = 98 + 10 * static_cast<std::size_t>(e);
        EXPECT_EQ(U16(b, at), order[e]);
        EXPECT_EQ(I32(b, at + 2), 22);
        EXPECT_EQ(I32(b, at + 6), static_cast<std::int32_t>(OfType(blocks, order[e])[0].at));
    }
    const Block vertices = OfType(blocks, 1)[0], flags = OfType(blocks, 6)[0],
                tris = OfType(blocks, 2)[0];
    ASSERT_EQ(vertices.used, 25);
    ASSERT_EQ(tris.used, 32);
    // Point 7 (x 10, y 10) is inside; point 1 (0, 0) is a corner of the field.
    EXPECT_EQ(F64(b, vertices.at + 22 + 6 * 24), 10.0);      // north
    EXPECT_EQ(F64(b, vertices.at + 22 + 6 * 24 + 8), 10.0);  // east
    // The flag of a vertex is a 32-bit value in the same slot as its coordinates: 9 on the
    // boundary, 1 inside.
    int boundary = 0;
    for (int k = 0; k < 25; ++k)
        boundary += I32(b, flags.at + 22 + 4 * static_cast<std::size_t>(k)) == 9;
    EXPECT_EQ(boundary, 16);
    EXPECT_EQ(I32(b, flags.at + 22 + 6 * 4), 1);

    // Every neighbour is mutual and shares the edge; the edge triangles have
    // 0xFFFE, 0xFFFE where there is none.
    auto corner = [&](int t, int c) {
        const std::size_t at =
            tris.at + 22 + 36 * static_cast<std::size_t>(t) + 6 * static_cast<std::size_t>(c);
        EXPECT_EQ(U16(b, at), 1);
        return U16(b, at + 2) * 128 + U16(b, at + 4);
    };
    // The 32 triangles have 96 sides. The 40 inner edges are met twice, once from each side, and
    // the 16 outer ones once, so exactly 16 references must be empty.
    int missing = 0;
    for (int t = 0; t < 32; ++t) {
        const int c[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        // Neighbour k belongs to the edge from corner k to corner k + 1, with the last edge
        // closing back to corner 0. Another order in the writer would pair triangles with the
        // wrong edge.
        const int edges[3][2] = {{c[0], c[1]}, {c[1], c[2]}, {c[2], c[0]}};
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = tris.at + 22 + 36 * static_cast<std::size_t>(t) + 18 +
                                   6 * static_cast<std::size_t>(k);
            EXPECT_EQ(U16(b, at), 2);
            if (U16(b, at + 2) == 0xFFFE) {
                EXPECT_EQ(U16(b, at + 4), 0xFFFE);
                ++missing;
                continue;
            }
            const int other = U16(b, at + 2) * 128 + U16(b, at + 4);
            // Sets make the test independent of the direction in which each triangle runs along
            // the edge, and they give std::includes the sorted ranges it requires.
            std::set<int> mine = {edges[k][0], edges[k][1]};
            std::set<int> theirs = {corner(other, 0), corner(other, 1), corner(other, 2)};
            EXPECT_TRUE(std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end()))
                << t << " " << k;
        }
    }
    EXPECT_EQ(missing, 16);  // the 16 outer edges of the grid

    // The title takes the file name after the last slash or backslash and up to its first dot.
    // Without a dot, or with nothing after the last separator, it falls back to NoName;
    // "a.tn3.old" gives just "a".
    EXPECT_EQ(CExportTopconCivil::SurfaceTitle("field", true), "NoName - design");
    EXPECT_EQ(CExportTopconCivil::SurfaceTitle("/folder/", false), "NoName - natural");
    EXPECT_EQ(CExportTopconCivil::SurfaceTitle("C:\\jobs\\a.tn3.old", false), "a - natural");
}

// Uses enough vertices to reach a third block, so that references with a block index above 0 are
// tested. Of the second string's five entries three become vertices: the arc's centre turns into a
// bulge and the unknown number 777 is dropped. That makes 299 + 3 = 302.
TEST_F(ExportTopconCivilTest, LinesFileBulgesAndTheThreeHundredthVertex)
{
    // 299 plain vertices in one string, then a string with an arc.
    std::vector<std::pair<int, int>> first;
    for (int n = 1; n <= 299; ++n) {
        AddPoint(n, n, 0, 1);
        first.push_back({n, 0});
    }
    AddPoint(1001, 0, 100, 5);
    AddPoint(1002, 10, 100, 1e15f);  // centre
    AddPoint(1003, 20, 100, 7);
    AddPoint(1004, 20, 120, 8);
    m_doc->m_points.RebuildIndexes(nullptr);
    AddString(first);
    AddString({{1001, 0}, {1002, 1}, {1003, 0}, {1004, 0}, {777, 0}});  // 777 does not exist
    Bytes b;
    std::string problem;
    ASSERT_TRUE(Writer().BuildLinesFile(b, problem)) << problem;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Topcon LN3");
    EXPECT_EQ(Text(b, 30, 33), u"Brantlow - Lines");
    const std::int32_t table[7] = {302, m_doc->m_layers.GetCount(), 0, 0, 2, 302, 0};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(I32(b, 298 + 4 * static_cast<std::size_t>(k)), table[k]) << k;
    const auto blocks = Blocks(b, 326, false);
    const std::uint16_t order[5] = {1, 5, 7, 9, 6};
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(I32(b, 98 + 10 * static_cast<std::size_t>(e) + 6),
                  static_cast<std::int32_t>(OfType(blocks, order[e])[0].at));
    // 302 vertices fill two blocks of 128 and leave 46 for the third.
    ASSERT_EQ(OfType(blocks, 1).size(), 3u);
    EXPECT_EQ(OfType(blocks, 1)[0].next, static_cast<std::int32_t>(OfType(blocks, 1)[1].at));
    const Block lines = OfType(blocks, 6)[0];
    ASSERT_EQ(lines.used, 2);
    // Skips the block header and the first line's 22-byte record to reach the second line.
    const std::size_t line = lines.at + 18 + 22;
    // The second line's first vertex is the 300th: block 2, slot 43.
    const std::uint16_t words[7] = {1, 2, 43, 7, 2, 43, 3};
    for (int w = 0; w < 7; ++w)
        EXPECT_EQ(U16(b, line + 2 * static_cast<std::size_t>(w)), words[w]) << w;
    // Its first vertex starts the clockwise arc about 1002 and the centre is no vertex.
    const Block bulges = OfType(blocks, 7)[2];
    const float bulge = F32(b, bulges.at + 18 + 43 * 4);
    EXPECT_NEAR(bulge, ArcBulge(1, 0, 100, 10, 100, 20, 100), 1e-6);
    EXPECT_LT(bulge, 0);
    // Every layer carries the middle of the vertices, rounded to the metre,
    // and the vertices are written less it.
    const Block layers = OfType(blocks, 5)[0];
    for (int l = 0; l < layers.used; ++l) {
        EXPECT_EQ(F64(b, layers.at + 18 + 154 * static_cast<std::size_t>(l) + 138), 150.0) << l;
        EXPECT_EQ(F64(b, layers.at + 18 + 154 * static_cast<std::size_t>(l) + 146), 60.0) << l;
    }
    // Slots 44 and 45 of the third block are points 1003 and 1004. A vertex is three floats, 12
    // bytes; the offset is taken from x and y, giving -130 and 40 for the arc's end, while the
    // height is written as it is.
    const Block v = OfType(blocks, 1)[2];
    EXPECT_EQ(F32(b, v.at + 18 + 44 * 12), 20.0f - 150);  // the arc's end
    EXPECT_EQ(F32(b, v.at + 18 + 44 * 12 + 4), 100.0f - 60);
    EXPECT_EQ(F32(b, v.at + 18 + 45 * 12 + 8), 8.0f);
}

// Of three points only 7 may be written. The code "xBM" has the letters but not at its start, and
// point 9 has a fitting code but is deleted.
TEST_F(ExportTopconCivilTest, BenchmarksFile)
{
    AddPoint(7, 100, 200, 30, "bm7");
    AddPoint(8, 101, 201, 31, "xBM");
    AddPoint(9, 102, 202, 32, "MB");
    m_doc->m_points.RebuildIndexes(nullptr);
    m_doc->m_points.DeletePoint(9, true);
    Bytes b;
    std::string problem;
    ASSERT_TRUE(Writer().BuildControlsFile(b, problem)) << problem;
    ASSERT_EQ(b.size(), 700u + 278u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 10), "Topcon GC3");
    EXPECT_EQ(Text(b, 30, 33), u"Brantlow - BenchMarks");
    EXPECT_EQ(U16(b, 168), 10);
    // Each entry is type, size and offset, and the parts follow each other without a gap: 270 +
    // 414 = 684, 684 + 16 = 700, and the one 278-byte bench mark ends at 978, the size of the
    // file. The directory of ten 10-byte entries starts at 170 and so ends at 270.
    const std::int32_t entries[3][3] = {{5, 414, 270}, {2, 16, 684}, {1, 278, 700}};
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(U16(b, 170 + 10 * static_cast<std::size_t>(e)), entries[e][0]);
        EXPECT_EQ(I32(b, 172 + 10 * static_cast<std::size_t>(e)), entries[e][1]);
        EXPECT_EQ(I32(b, 176 + 10 * static_cast<std::size_t>(e)), entries[e][2]);
    }
    EXPECT_EQ(U16(b, 700), 1);
    EXPECT_EQ(I32(b, 702), 278);
    EXPECT_EQ(I32(b, 706), -2);
    EXPECT_EQ(I32(b, 710), -2);
    // After the 14-byte header come the number in 33 units, the code in 65 units from byte 66, and
    // from byte 220 three doubles: y, x and height.
    EXPECT_EQ(Text(b, 714, 33), u"7");
    EXPECT_EQ(Text(b, 714 + 66, 65), u"bm7");
    EXPECT_EQ(F64(b, 714 + 220), 200.0);
    EXPECT_EQ(F64(b, 714 + 228), 100.0);
    EXPECT_EQ(F64(b, 714 + 236), 30.0);

    // Without bench marks there is no file, and the user is told.
    m_doc->m_points.DeletePoint(7, true);
    const std::string path = m_dir + "/none_controls.gc3";
    EXPECT_FALSE(Writer().WriteControlsFile(path));
    EXPECT_TRUE(m_prompt->Saw(exportfmt::kNoBenchMarks));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The grid gives the writer valid points, so the missing folder is the only reason left for it to
// fail.
TEST_F(ExportTopconCivilTest, AFileThatCannotBeMadeIsToldAndLeavesNothing)
{
    Grid();
    const std::string path = m_dir + "/no/such/folder/x_points.pt3";
    EXPECT_FALSE(Writer().WritePointsFile(path));
    EXPECT_TRUE(m_prompt->Saw("could not be opened or created")) << m_prompt->LastText();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Every file back through its reader into a second job: the sample survey
// with its natural surface, a design surface, a breakline with an arc and
// two bench marks, in a job measured in feet.
TEST_F(ExportTopconCivilTest, RoundTripOverTheSampleJob)
{
    std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
    ASSERT_TRUE(csv) << "samples/sample-survey.csv";
    m_doc->m_nLengthUnit = kUnitFeet;
    std::string line;
    // What a point should read back as. The heights are stored after a cast to float, as the job
    // gets them, so the comparison does not measure the loss of that cast.
    struct P {
        double x, y, h, d;
        std::string code;
    };
    std::map<std::int32_t, P> original;
    while (std::getline(csv, line)) {
        std::int32_t n;
        double x, y, h;
        // Lines that do not begin with a number and three coordinates, such as a heading, are
        // skipped.
        if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf", &n, &x, &y, &h) != 4) continue;
        // The two bench marks use both spellings, MB and bm, and all other points get a code that
        // must not be taken for one. The descriptions are at most three characters, well within
        // the 17 units the points file keeps.
        const std::string code = n == 1 ? "MB" : n == 2 ? "bm2" : "NS";
        AddPoint(n, x, y, static_cast<float>(h), code, "d" + std::to_string(n % 97),
                 static_cast<float>(h - 0.5));
        original[n] = {x, y, static_cast<float>(h), static_cast<float>(h - 0.5), code};
    }
    // The centre of an arc from point 101 to point 102, 3 feet off the chord's middle.
    const double dx = original[102].x - original[101].x, dy = original[102].y - original[101].y;
    const double d = std::hypot(dx, dy);
    const double cx = (original[101].x + original[102].x) / 2 + 3 * dy / d;
    const double cy = (original[101].y + original[102].y) / 2 - 3 * dx / d;
    // The centre has no height and is left out of the map of originals, hence the one extra point
    // in the count after the import.
    AddPoint(5000, cx, cy, 1e15f);
    m_doc->m_points.RebuildIndexes(nullptr);
    ASSERT_GT(original.size(), 1000u);
    AddString({{100, 0}, {101, 0}, {5000, 1}, {102, 0}, {140, 0}});
    CSurfaceForming forming(*m_doc);
    forming.FormNaturalModel();
    const auto natural = Triangles(*m_doc, 0);
    ASSERT_GT(natural.size(), 2000u);

    // Made after the surface is formed, because Writer picks up the surface name when it is
    // called.
    CExportTopconCivil writer = Writer();
    const std::string base = m_dir + "/trip";
    ASSERT_TRUE(writer.WritePointsFile(base + exportfmt::kPointsSuffix));
    ASSERT_TRUE(writer.WriteSurfaceFile(base + exportfmt::kNaturalSuffix, false));
    ASSERT_TRUE(writer.WriteLinesFile(base + exportfmt::kLinesSuffix));
    ASSERT_TRUE(writer.WriteControlsFile(base + exportfmt::kControlsSuffix));

    // Points: number, place, height, description and layer.
    {
        // Every file is read into a job of its own, so no point from one import can hide a loss in
        // another. The copy is set to feet before the import so that its values can be compared
        // directly with the original job's.
        auto copy = Open(m_dir + "/points.qrvdat");
        ASSERT_TRUE(copy);
        copy->m_nLengthUnit = kUnitFeet;
        const auto s = import::ImportPT3Bytes(
            *copy, ag3test::FileBytes(base + exportfmt::kPointsSuffix), "p", *m_prompt, m_progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        CPointDatabase& p = copy->m_points;
        std::int32_t live = 0;
        // Slots with a negative number hold no live point and are not counted.
        for (std::int32_t r = 0; r < p.GetCount(); ++r) live += p.GetPointNumber(r) >= 0;
        EXPECT_EQ(live, static_cast<std::int32_t>(original.size()) + 1);
        for (const auto& [n, o] : original) {
            const std::int32_t r = p.FindPoint(n, false);
            ASSERT_GE(r, 0) << n;
            EXPECT_NEAR(p.GetX(r), o.x, 1e-6) << n;
            EXPECT_NEAR(p.GetY(r), o.y, 1e-6) << n;
            EXPECT_NEAR(p.GetHeight(r), o.h, 1e-4) << n;
            EXPECT_EQ(p.GetDescription(r), "d" + std::to_string(n % 97));
            EXPECT_EQ(p.GetLayerName(r), "0");
        }
        // The height missing from point 5000 must come back as the job's own huge marker and not
        // as -9999 or a converted form of it.
        EXPECT_GE(std::fabs(p.GetHeight(p.FindPoint(5000, false))), 1e10);
    }
    // The natural surface: the same triangles, compared by their corners' places.
    auto places = [](CBrantlowDoc& doc, const std::vector<std::vector<std::int32_t>>& tris) {
        std::multiset<std::vector<std::int64_t>> out;
        for (const auto& t : tris) {
            std::vector<std::pair<std::int64_t, std::int64_t>> c;
            for (std::int32_t n : t) {
                const std::int32_t r = doc.m_points.FindPoint(n, false);
                c.push_back({std::llround(doc.m_points.GetX(r) * 1000),
                             std::llround(doc.m_points.GetY(r) * 1000)});
            }
            std::sort(c.begin(), c.end());
            out.insert({c[0].first, c[0].second, c[1].first, c[1].second, c[2].first, c[2].second});
        }
        return out;
    };
    {
        auto copy = Open(m_dir + "/natural.qrvdat");
        ASSERT_TRUE(copy);
        copy->m_nLengthUnit = kUnitFeet;
        const auto s =
            import::ImportTN3Bytes(*copy, ag3test::FileBytes(base + exportfmt::kNaturalSuffix), "n",
                                   false, *m_prompt, m_progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        const auto back = Triangles(*copy, 0);
        ASSERT_EQ(back.size(), natural.size());
        EXPECT_EQ(places(*copy, back), places(*m_doc, natural));
        // Heights come back in feet.
        const std::int32_t r = copy->m_points.FindPoint(copy->m_points.GetHighestNumber(), false);
        // Without this flag the test would pass unnoticed if no original lay at that place, as the
        // height check would never run.
        bool found = false;
        for (const auto& [n, o] : original) {
            if (std::fabs(o.x - copy->m_points.GetX(r)) < 1e-6 &&
                std::fabs(o.y - copy->m_points.GetY(r)) < 1e-6) {
                EXPECT_NEAR(copy->m_points.GetHeight(r), o.h, 1e-4);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    // The breakline: plain vertices at their places to the millimetre (the
    // file's floats hold them less the layer's offset), the arc's centre
    // where it was.
    {
        auto copy = Open(m_dir + "/lines.qrvdat");
        ASSERT_TRUE(copy);
        copy->m_nLengthUnit = kUnitFeet;
        const auto s = import::ImportLN3Bytes(
            *copy, ag3test::FileBytes(base + exportfmt::kLinesSuffix), "l", *m_prompt, m_progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        CStringStore* store = copy->FindStringFolder("Topcon");
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->GetStringCount(), 1);
        // The file has only four vertices and a bulge for this string; the fifth is the arc's
        // centre, which the reader has to work out and put back between its ends.
        ASSERT_EQ(store->GetVertexCount(0), 5);
        const std::int32_t along[5] = {100, 101, 5000, 102, 140};
        const int types[5] = {0, 0, 1, 0, 0};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(store->GetVertexTypeByte(0, k), types[k]) << k;
            double x, y, z;
            ASSERT_TRUE(store->GetVertexCoordinates(0, k, &x, &y, &z, 1));
            // The limits are in metres and are divided by 0.3048 for a job in feet: 0.001 m is
            // about 0.0033 ft. The centre gets ten times as much because it is calculated from the
            // bulge and two rounded end points, which adds up their errors.
            const double tolerance = (k == 2 ? 0.01 : 0.001) / 0.3048;
            EXPECT_NEAR(x, k == 2 ? cx : original[along[k]].x, tolerance) << k;
            EXPECT_NEAR(y, k == 2 ? cy : original[along[k]].y, tolerance) << k;
        }
    }
    // The bench marks, with their codes.
    {
        auto copy = Open(m_dir + "/controls.qrvdat");
        ASSERT_TRUE(copy);
        copy->m_nLengthUnit = kUnitFeet;
        const auto s =
            import::ImportGC3Bytes(*copy, ag3test::FileBytes(base + exportfmt::kControlsSuffix),
                                   "c", *m_prompt, m_progress);
        ASSERT_EQ(s.status, import::ReadStatus::Imported) << s.failure;
        CPointDatabase& p = copy->m_points;
        ASSERT_EQ(p.GetCount(), 2);
        for (std::int32_t r = 0; r < 2; ++r) {
            // The two bench marks were points 1 and 2 and come back in that order, so record r
            // belongs to original r + 1.
            const P& o = original[r + 1];
            EXPECT_EQ(p.GetCode(r), o.code);
            EXPECT_NEAR(p.GetX(r), o.x, 1e-6);
            EXPECT_NEAR(p.GetY(r), o.y, 1e-6);
            EXPECT_NEAR(p.GetHeight(r), o.h, 1e-4);
        }
    }
}

}  // namespace

}  // namespace export_topcon_civil_test
