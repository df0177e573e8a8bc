/*
 * Builds four Topcon files from the job: points, one chosen surface as triangles, lines, and bench
 * marks. Each Write method lets its Build method gather the data and lay out the whole file in
 * memory, and the bytes go to disk only when that succeeds; a problem is shown to the user
 * instead. The points, surface and lines files are lists of 128-record blocks that refer to each
 * other by record index, and their directory is filled in last, once the list offsets are known.
 * Heights along section lines and all surface data come through the job's working model, which has
 * to be loaded with the chosen surface first.
 */
#include "export/TopconCivilExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "core/Arcs.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/ExportFile.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "import/BinaryReader.h"
#include "import/TopconBlockFile.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "export/ExportFormats.h"

using core::kUnitMetres;
using import::BlockBuffer;

namespace {

// WriteList cuts its lists by this number and PutReference splits a record index by it. Both must
// use the same value, or references would point to the wrong record.
constexpr std::size_t kPerBlock = 128;
// A magnitude above this limit counts as a missing height. The writers test against it and put the
// format's own marker, -999 or -9999, in the file.
constexpr double kNoValueLimit = 1.0e10;
// Lies well above kNoValueLimit, so a height that starts with it reads as missing until a surface
// supplies one.
constexpr double kNoValue = 1.0e15;

// Keeps the low 16 bits only, so 70000 would become 4464. Values have to be in range before they
// come here.
std::uint16_t Lo(std::size_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}

std::u16string U16(const std::string& text)
{
    return import::Utf8ToUtf16(text);
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void PutF32(BlockBuffer& b, std::size_t at, float v)
{
    // The float's bits are copied unchanged into an integer of the same size, so that PutI32 can
    // store them. A plain cast would convert the value and lose the fraction.
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    b.PutI32(at, static_cast<std::int32_t>(u));
}

// The common start of the four files: magic, three int32, the title.
void WriteCommonHeader(BlockBuffer& b, const char* magic, std::int32_t a, std::int32_t c,
                       std::int32_t d, const std::string& title)
{
    // The magic is written without a terminator. It has to stay within the 16 bytes before the
    // first integer; the four in use are ten characters long.
    b.PutBytes(0, magic, std::strlen(magic));
    b.PutI32(16, a);
    b.PutI32(20, c);
    b.PutI32(24, d);
    b.PutU16(28, 33);
    // The title field has room for 33 UTF-16 units, so it ends at 30 + 66 = 96, the offset where
    // the four builders put their next field.
    b.PutUtf16(30, U16(title), 33);
}

// A list of n records as n / 128 + 1 blocks of the type from the buffer's
// position (the last block possibly empty), each block with an 18-byte or a
// 22-byte header. `record(i, at)` writes record i at offset at. Returns the
// offset of the first block.
template <class Record>
std::size_t WriteList(BlockBuffer& b, bool wideHeader, std::uint16_t type, std::size_t length,
                      std::size_t n, Record record)
{
    const std::size_t header = wideHeader ? 22 : import::kBlockHeaderSize;
    const std::size_t first = b.Position();
    // The distance between blocks assumes full blocks. That holds because only the last block can
    // be part filled, and nothing of the list follows it.
    const std::size_t span = header + kPerBlock * length;
    // For 300 records this gives 300 / 128 + 1 = 3 blocks with 128, 128 and 44 records. An empty
    // list still gets one block with no records, so its directory entry has a block to point to.
    const std::size_t blocks = n / kPerBlock + 1;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t at = first + k * span;
        const std::size_t left = n - kPerBlock * k;
        const std::size_t used = std::min(kPerBlock, left);
        const std::int32_t next =
            left > kPerBlock ? static_cast<std::int32_t>(at + span) : import::kNoBlock;
        const std::int32_t previous =
            k > 0 ? static_cast<std::int32_t>(at - span) : import::kNoBlock;
        b.SetPosition(at);
        if (wideHeader) {
            b.PutU16(at, type);
            b.PutI32(at + 2, 22);
            b.PutI32(at + 6, static_cast<std::int32_t>(used));
            b.PutI32(at + 10, static_cast<std::int32_t>(length));
            b.PutI32(at + 14, next);
            b.PutI32(at + 18, previous);
            b.Advance(22);
        } else {
            import::BlockHeader h;
            h.kind = type;
            h.count = static_cast<std::uint16_t>(used);
            h.recordSize = static_cast<std::uint16_t>(length);
            h.next = next;
            h.previous = previous;
            b.WriteBlockHeader(h);
        }
        // The callback gets the index in the whole list, not in the block: slot 5 of block 2 is
        // record 261. The same index therefore works for parallel lists and for PutReference.
        for (std::size_t r = 0; r < used; ++r) record(kPerBlock * k + r, at + header + r * length);
        // The last block is cut off after its used records instead of being padded to 128, so the
        // next list starts directly behind it.
        b.SetPosition(at + header + used * length);
    }
    return first;
}

// One block of all the records (capacity 128, no neighbours in the chain).
template <class Record>
std::size_t WriteSingleBlock(BlockBuffer& b, std::uint16_t type, std::size_t length, std::size_t n,
                             Record record)
{
    const std::size_t at = b.Position();
    import::BlockHeader h;
    h.kind = type;
    h.count = Lo(n);
    h.recordSize = static_cast<std::uint16_t>(length);
    b.WriteBlockHeader(h);
    // The records follow each other without a break and no second block is started, unlike in
    // WriteList.
    for (std::size_t r = 0; r < n; ++r) record(r, at + import::kBlockHeaderSize + r * length);
    b.SetPosition(at + import::kBlockHeaderSize + n * length);
    return at;
}

// Writes a six-byte link to a record: the type of the list, the block within it and the slot
// within the block. Record 300 becomes block 2, slot 44, because 2 * 128 + 44 = 300.
void PutReference(BlockBuffer& b, std::size_t at, std::uint16_t type, std::size_t entry)
{
    b.PutU16(at, type);
    b.PutU16(at + 2, Lo(entry / kPerBlock));
    b.PutU16(at + 4, Lo(entry % kPerBlock));
}

void PutEntry(BlockBuffer& b, int entry, std::uint16_t type, std::int32_t length,
              std::size_t offset)
{
    // Directory entries are ten bytes each from offset 98, so entry 2 starts at 118. The length
    // given with an entry is that of the block header, 18 or 22 bytes, and not of a record.
    const std::size_t at = 98 + 10 * static_cast<std::size_t>(entry);
    b.PutU16(at, type);
    b.PutI32(at + 2, length);
    b.PutI32(at + 6, static_cast<std::int32_t>(offset));
}

// The (block, slot) references of the format are 16-bit.
bool FitsReferences(std::size_t n, const char* what, std::string& problem)
{
    // The first test is the tighter one: block number 65535 is the last that fits, which allows
    // 65535 * 128 + 127 = 8,388,607 records.
    if (n / kPerBlock <= 0xFFFF && n <= 0x7FFFFFFF / 64) return true;
    problem = exportfmt::Format("The job has too many %s for a Topcon civil file (%zu).", what, n);
    return false;
}

}  // namespace

CExportTopconCivil::CExportTopconCivil(CBrantlowDoc& doc, platform::Prompt& prompt)
    : m_doc(doc), m_prompt(prompt)
{
}

double CExportTopconCivil::Metres(double value) const
{
    // Missing values pass through unconverted, so the tests against kNoValueLimit still recognise
    // them after the call. The test is negated so that NaN, which fails every comparison, is
    // returned as it is too.
    if (!(std::fabs(value) <= kNoValueLimit)) return value;
    ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &value);
    return value;
}

// ---- collecting ----------------------------------------------------------------------------

std::vector<std::int32_t> CExportTopconCivil::CollectPointNumbers() const
{
    // Negative point numbers are left out. The order is that of the point database, and
    // BuildPointsFile uses it as the record order of its lists.
    std::vector<std::int32_t> numbers;
    const CPointDatabase& points = m_doc.m_points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) >= 0) numbers.push_back(points.GetPointNumber(i));
    return numbers;
}

std::vector<CExportTopconCivil::BenchMarks> CExportTopconCivil::CollectBenchMarks() const
{
    std::vector<BenchMarks> out;
    const CPointDatabase& points = m_doc.m_points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        // A deleted point is no bench mark of the job.
        if (points.GetPointNumber(i) < 0) continue;
        const std::string code = Upper(points.GetCode(i));
        // A bench mark is recognised by a point code that starts with MB or BM in upper or lower
        // case, so "bm12" counts. The upper-case copy serves only this test; the description keeps
        // the code as it was entered.
        if (code.rfind("MB", 0) != 0 && code.rfind("BM", 0) != 0) continue;
        BenchMarks b;
        b.east = Metres(points.GetX(i));
        b.north = Metres(points.GetY(i));
        // A missing height stays above the limit here and is replaced by -9999 when
        // BuildControlsFile writes the mark.
        b.height = Metres(points.GetHeight(i));
        b.name = std::to_string(points.GetPointNumber(i));
        b.description = points.GetCode(i);
        out.push_back(std::move(b));
    }
    return out;
}

void CExportTopconCivil::CollectLines(std::vector<Coords>& vertices,
                                      std::vector<Lines>& lines) const
{
    const CPointDatabase& points = m_doc.m_points;
    for (const auto& folder : m_doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            const int count = store->GetVertexCount(i);
            if (!store->IsStringVisible(i) || count < 1) continue;
            Lines line;
            // A line is stored as a start position and a count in the shared vertex list. Its
            // vertices must therefore be appended without a break before the next line begins.
            line.first = static_cast<std::int32_t>(vertices.size());
            for (int b = 0; b < count; ++b) {
                if (store->GetVertexTypeByte(i, b) != 0) continue;  // an arc centre
                const std::int32_t r = points.FindPoint(store->GetVertexPoint(i, b), false);
                // A vertex whose point is not in the job is dropped, so a line can have fewer
                // vertices than its string.
                if (r < 0) continue;
                Coords c;
                c.east = Metres(points.GetX(r));
                c.north = Metres(points.GetY(r));
                const double h = Metres(points.GetHeight(r));
                // Lines mark a missing height with -999, whereas the points, surface and bench
                // mark files use -9999.
                c.height = static_cast<float>(std::fabs(h) > kNoValueLimit ? -999.0 : h);
                // Looks ahead for an arc: start, centre and end are three successive vertices of
                // the string. The bulge goes on the start vertex and the centre itself is skipped
                // above. For the last two vertices no arc can begin, so the type is taken as 0.
                const int type = b + 2 < count ? store->GetVertexTypeByte(i, b + 1) : 0;
                if (type == 1 || type == -1) {
                    const std::int32_t centre =
                        points.FindPoint(store->GetVertexPoint(i, b + 1), false);
                    const std::int32_t end =
                        points.FindPoint(store->GetVertexPoint(i, b + 2), false);
                    if (centre < 0 || end < 0) continue;
                    // All three points are converted to metres before the bulge is computed, so it
                    // matches the coordinates written for the line.
                    c.bulge = static_cast<float>(
                        ArcBulge(type, Metres(points.GetX(r)), Metres(points.GetY(r)),
                                 Metres(points.GetX(centre)), Metres(points.GetY(centre)),
                                 Metres(points.GetX(end)), Metres(points.GetY(end))));
                }
                vertices.push_back(c);
            }
            // Counts the vertices actually appended, not those of the string, since arc centres
            // and unknown points were left out.
            line.count = static_cast<std::int32_t>(vertices.size()) - line.first;
            lines.push_back(line);
        }
    }
}

std::vector<std::vector<std::pair<double, double>>> CExportTopconCivil::SectionOutlines() const
{
    std::vector<std::vector<std::pair<double, double>>> outlines;
    const CField* field = fields::GetField(m_doc);
    for (int s = 0; field && s < field->GetSectionCount(); ++s) {
        std::vector<double> X, Y;
        // Sections without an outline, or with fewer than two points, give no line. WriteLinesFile
        // relies on this when it takes an empty result to mean that there is nothing to export.
        if (!field->GetSectionOutline(s, X, Y) || X.size() < 2) continue;
        auto& outline = outlines.emplace_back();
        for (std::size_t k = 0; k < X.size() && k < Y.size(); ++k) outline.emplace_back(X[k], Y[k]);
    }
    return outlines;
}

int CExportTopconCivil::CollectSectionLines(std::vector<Coords>& vertices,
                                            std::vector<Lines>& lines)
{
    const auto outlines = SectionOutlines();
    if (outlines.empty()) return 0;
    std::vector<std::vector<double>> heights;
    // The heights run parallel to the outlines and stay in the job's unit until the lines are
    // built.
    for (const auto& outline : outlines) heights.emplace_back(outline.size(), kNoValue);
    // The design first; the natural surface fills what the design leaves.
    for (bool design : {true, false}) {
        // Loading puts the chosen surface into the working model that both passes share. All
        // heights of one pass are therefore read before the next load. A surface that is not
        // chosen or not found just skips its pass.
        if (!LoadChosen(design)) continue;
        FormTri& model = *surface::GetWorkingModel(m_doc);
        for (std::size_t s = 0; s < outlines.size(); ++s)
            for (std::size_t k = 0; k < outlines[s].size(); ++k) {
                double& h = heights[s][k];
                // Keeps a height found in the design pass. If the design gives 101.5 at one vertex
                // and no value at the next, the natural surface is asked only about the second.
                if (std::fabs(h) <= kNoValueLimit) continue;
                const auto [x, y] = outlines[s][k];
                h = design ? model.DesignHeightAt(x, y) : model.NaturalHeightAt(x, y);
            }
    }
    for (std::size_t s = 0; s < outlines.size(); ++s) {
        Lines line;
        line.first = static_cast<std::int32_t>(vertices.size());
        for (std::size_t k = 0; k < outlines[s].size(); ++k) {
            Coords c;
            c.east = Metres(outlines[s][k].first);
            c.north = Metres(outlines[s][k].second);
            const double h = heights[s][k];
            // The test comes before the conversion and still sees the model's own value. A vertex
            // that neither surface covers gets -999.
            c.height = static_cast<float>(std::fabs(h) > kNoValueLimit ? -999.0 : Metres(h));
            vertices.push_back(c);
        }
        line.count = static_cast<std::int32_t>(vertices.size()) - line.first;
        lines.push_back(line);
    }
    return static_cast<int>(outlines.size());
}

// Finds the position in the surface list of the surface with the chosen name and the matching
// kind, 1 for design and 0 for natural. A design and a natural surface may share a name, as the
// kind tells them apart. The first match wins; -1 means none, also when the job has no list.
int CExportTopconCivil::ChosenSurface(bool design) const
{
    const CSurfaceParamsList* list = surface::GetSurfaceList(m_doc);
    const std::string& name = design ? m_designSurface : m_naturalSurface;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const CSurfaceParams* s = list->PeekAt(i);
        if (s && s->GetKind() == (design ? 1 : 0) && s->GetName() == name) return i;
    }
    return -1;
}

// Returns false without loading anything when the surface or the model is missing. Callers have to
// check this before they read the model, which may hold another surface from an earlier call.
bool CExportTopconCivil::LoadChosen(bool design)
{
    const int position = ChosenSurface(design);
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (position < 0 || !model) return false;
    // The list and the entry exist here, because ChosenSurface returns a position only after it
    // has found both.
    const CSurfaceParams* s = surface::GetSurfaceList(m_doc)->PeekAt(position);
    surface::LoadSurfaceIntoModel(*model, s->GetNumber(), s->GetKind());
    return true;
}

namespace {

// The slots of the model that take part: live, valid, all corners in the job.
std::vector<int> TakingPart(FormTri& model, const CPointDatabase& points)
{
    // Point and triangle collection both pick their triangles through this method. With the same
    // surface loaded, each corner of a collected triangle is then also among the surface points,
    // which the position lookup in BuildSurfaceFile depends on.
    std::vector<int> slots;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s) || !model.ValidateTriangle(s)) continue;
        if (points.FindPoint(model.GetP0(s), false) < 0 ||
            points.FindPoint(model.GetP1(s), false) < 0 ||
            points.FindPoint(model.GetP2(s), false) < 0)
            continue;
        slots.push_back(s);
    }
    return slots;
}

}  // namespace

void CExportTopconCivil::CollectSurfacePoints(bool design, Surface& surface)
{
    surface.numbers.clear();
    surface.boundary.clear();
    if (!LoadChosen(design)) return;
    FormTri& model = *surface::GetWorkingModel(m_doc);
    if (model.GetTriangleCount() == 0) {
        m_prompt.Message(exportfmt::kNoTriangles);
        m_closeCancelled = true;
        return;
    }
    for (int s : TakingPart(model, m_doc.m_points)) {
        surface.numbers.push_back(model.GetP0(s));
        surface.numbers.push_back(model.GetP1(s));
        surface.numbers.push_back(model.GetP2(s));
    }
    // Neighbouring triangles share corners, so each number turns up several times. Sorting puts
    // equal numbers side by side for unique, and the ascending order is also what the binary
    // searches on this list need.
    std::sort(surface.numbers.begin(), surface.numbers.end());
    surface.numbers.erase(std::unique(surface.numbers.begin(), surface.numbers.end()),
                          surface.numbers.end());

    std::vector<std::int32_t> ends;
    // The boundary edges must be built before they are chained, and chained before they are walked
    // with the first and next calls.
    model.BuildBoundaryEdges();
    model.ChainBoundaryEdges();
    std::int32_t a = 0, b = 0;
    if (model.GetFirstBoundaryEdge(a, b)) {
        do {
            ends.push_back(a);
            ends.push_back(b);
        } while (model.GetNextBoundaryEdge(a, b));
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    // The flags run parallel to the point numbers: 1 for a point at the end of a boundary edge, 0
    // for the others.
    surface.boundary.assign(surface.numbers.size(), 0);
    for (std::size_t k = 0; k < surface.numbers.size(); ++k)
        surface.boundary[k] =
            std::binary_search(ends.begin(), ends.end(), surface.numbers[k]) ? 1 : 0;
}

void CExportTopconCivil::CollectSurfaceTriangles(bool design, Surface& surface)
{
    surface.c1.clear(), surface.c2.clear(), surface.c3.clear();
    surface.n12.clear(), surface.n13.clear(), surface.n23.clear();
    if (!LoadChosen(design)) return;
    FormTri& model = *surface::GetWorkingModel(m_doc);
    // The corners are gathered in local lists and moved to the surface only at the end. When an
    // error returns early, the surface is left with no triangles rather than with half of them.
    std::vector<std::int32_t> c1, c2, c3;
    for (int s : TakingPart(model, m_doc.m_points)) {
        std::int32_t p0 = model.GetP0(s), p1 = model.GetP1(s), p2 = model.GetP2(s);
        // Swapping two corners reverses the direction of a triangle, so all triangles leave here
        // clockwise. This has to happen before the edges are made, since the side numbers depend
        // on the corner order.
        if (!model.IsClockwise(s)) std::swap(p1, p2);
        c1.push_back(p0);
        c2.push_back(p1);
        c3.push_back(p2);
    }
    // Edges (smaller number first) with their triangle and side: 0 for 1-2,
    // 1 for 1-3, 2 for 2-3.
    using Edge = std::tuple<std::int32_t, std::int32_t, std::int32_t, int>;
    std::vector<Edge> edges;
    edges.reserve(3 * c1.size());
    for (std::size_t t = 0; t < c1.size(); ++t) {
        const std::int32_t ends[3][2] = {{c1[t], c2[t]}, {c1[t], c3[t]}, {c2[t], c3[t]}};
        for (int side = 0; side < 3; ++side) {
            const std::int32_t u = ends[side][0], v = ends[side][1];
            // Two equal corners make an edge of no length, which cannot have a neighbour, so the
            // whole triangle list is given up.
            if (u == v) {
                m_prompt.Message(exportfmt::kTriangleError);
                return;
            }
            edges.emplace_back(std::min(u, v), std::max(u, v), static_cast<std::int32_t>(t), side);
        }
    }
    // Sorting by the two point numbers brings the triangles that share an edge next to each other,
    // so one pass finds all neighbours.
    std::sort(edges.begin(), edges.end());
    // Three places per triangle, indexed 3 * triangle + side. Edges that belong to one triangle
    // only keep kNoNeighbour.
    std::vector<std::int32_t> neighbour(3 * c1.size(), exportfmt::kNoNeighbour);
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const auto& [u, v, t, side] = edges[k];
        const auto& [u2, v2, t2, side2] = edges[k + 1];
        if (u != u2 || v != v2) continue;
        // A third triangle on the same edge would leave the neighbour undefined, so the surface is
        // refused.
        if (k + 2 < edges.size() && std::get<0>(edges[k + 2]) == u &&
            std::get<1>(edges[k + 2]) == v) {
            m_prompt.Message(exportfmt::kTriangleError);
            return;
        }
        // Each triangle is entered as the other's neighbour. With triangle 0 as (10, 20, 30) and
        // triangle 1 as (30, 20, 40), edge 20-30 is side 2 of the first and side 0 of the second,
        // so place 2 gets 1 and place 3 gets 0.
        neighbour[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(side)] = t2;
        neighbour[3 * static_cast<std::size_t>(t2) + static_cast<std::size_t>(side2)] = t;
        // Steps over the partner edge, which has been dealt with as the second half of the pair.
        ++k;
    }
    surface.c1 = std::move(c1);
    surface.c2 = std::move(c2);
    surface.c3 = std::move(c3);
    for (std::size_t t = 0; t < surface.c1.size(); ++t) {
        surface.n12.push_back(neighbour[3 * t]);
        surface.n13.push_back(neighbour[3 * t + 1]);
        surface.n23.push_back(neighbour[3 * t + 2]);
    }
}

// ---- the files ----------------------------------------------------------------------------------

bool CExportTopconCivil::BuildPointsFile(std::vector<std::uint8_t>& out, std::string& problem)
{
    const CPointDatabase& points = m_doc.m_points;
    const std::vector<std::int32_t> numbers = CollectPointNumbers();
    const std::size_t N = numbers.size();
    if (!FitsReferences(N, "points", problem)) return false;
    // Position i stands for the same point in all lists of this file. The database record is
    // looked up once here, so that an unknown point stops the export before anything is laid out.
    std::vector<std::int32_t> records(N);
    for (std::size_t i = 0; i < N; ++i) {
        records[i] = points.FindPoint(numbers[i], false);
        if (records[i] < 0) {
            problem = exportfmt::Format(exportfmt::kCantFindPoint, numbers[i]);
            return false;
        }
    }
    CLayerTable& layerTable = m_doc.m_layers;
    const std::size_t L = static_cast<std::size_t>(std::max(layerTable.GetCount(), 0));

    BlockBuffer b;
    WriteCommonHeader(b, "Topcon PT3", 1, 7, 0, "Brantlow - Points");
    b.PutU16(96, 20);
    const std::int32_t table[13] = {static_cast<std::int32_t>(N),
                                    static_cast<std::int32_t>(N),
                                    0,
                                    0,
                                    static_cast<std::int32_t>(N),
                                    static_cast<std::int32_t>(L),
                                    static_cast<std::int32_t>(N),
                                    0,
                                    static_cast<std::int32_t>(N),
                                    0,
                                    0,
                                    0,
                                    0};
    for (int k = 0; k < 13; ++k) b.PutI32(298 + 4 * static_cast<std::size_t>(k), table[k]);
    // The 13 counts from offset 298 end at 298 + 52 = 350, where the first list begins. Another
    // count would have to move this start.
    b.SetPosition(350);

    const std::size_t coords = WriteList(b, false, 2, 24, N, [&](std::size_t i, std::size_t at) {
        const std::int32_t r = records[i];
        const double h = Metres(points.GetHeight(r));
        b.PutF64(at, Metres(points.GetX(r)));
        b.PutF64(at + 8, Metres(points.GetY(r)));
        b.PutF64(at + 16, std::fabs(h) > kNoValueLimit ? -9999.0 : h);
    });
    const std::size_t names = WriteList(b, false, 6, 10, N, [&](std::size_t i, std::size_t at) {
        b.PutUtf16(at, U16(std::to_string(numbers[i])), 5);
    });
    const std::size_t descriptions =
        WriteList(b, false, 8, 34, N, [&](std::size_t i, std::size_t at) {
            b.PutUtf16(at, U16(points.GetDescription(records[i])), 17);
        });
    // A link record ties the name and the description of point i together. The object record below
    // refers to the link and to the coordinates, so a reader gets from the object to everything
    // about the point.
    const std::size_t links = WriteList(b, false, 5, 18, N, [&](std::size_t i, std::size_t at) {
        PutReference(b, at, 6, i);
        PutReference(b, at + 6, 8, i);
        b.PutU16(at + 12, 0);
        b.PutU16(at + 14, 0xFFFE);
        b.PutU16(at + 16, 0);
    });
    const std::size_t layers = WriteSingleBlock(b, 11, 186, L, [&](std::size_t l, std::size_t at) {
        static const std::uint8_t kMarks[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x06};
        static const std::uint8_t kTail[6] = {0x80, 0x03, 0x80, 0x03, 0x80, 0x03};
        b.PutU16(at, Lo(l));
        b.PutUtf16(at + 2, U16(layerTable.GetLayerName(static_cast<unsigned>(l))), 65);
        b.PutBytes(at + 132, kMarks, 6);
        b.PutF64(at + 138, 0.0);
        b.PutF64(at + 146, 0.0);
        b.PutBytes(at + 168, kTail, 6);
        b.PutBytes(at + 180, "\0\0\0\0\0\0", 6);
    });
    // Objects can refer to coordinates and links by index alone, because those lists were written
    // with the same N records in the same order.
    const std::size_t objects = WriteList(b, false, 1, 30, N, [&](std::size_t i, std::size_t at) {
        PutReference(b, at, 2, i);
        PutReference(b, at + 6, 5, i);
        // The point's layer, so that it comes back on it.
        const std::int32_t layer = points.GetLayer(records[i]);
        // A layer number outside the job's table falls back to layer 0, so the file never names a
        // layer that it does not list.
        b.PutU16(at + 12, layer >= 0 && static_cast<std::size_t>(layer) < L
                              ? Lo(static_cast<std::size_t>(layer))
                              : 0);
    });
    const std::size_t end = b.Position();
    const std::pair<std::uint16_t, std::size_t> entries[6] = {
        {2, coords}, {6, names}, {8, descriptions}, {5, links}, {11, layers}, {1, objects}};
    // The offsets are known only after the lists have been written, so the directory is filled in
    // afterwards.
    for (int e = 0; e < 6; ++e) PutEntry(b, e, entries[e].first, 18, entries[e].second);
    // Offsets in the file are signed 32-bit numbers. A longer file is refused here, before any of
    // it reaches the caller.
    if (end > 0x7FFFFFFF) {
        problem = "The job is too large for a Topcon points file.";
        return false;
    }
    out.assign(b.Bytes().begin(), b.Bytes().begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

std::string CExportTopconCivil::SurfaceTitle(const std::string& path, bool design)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name;
    // For "/jobs/site.tn3" and the design surface the title is "site - design". A path without a
    // folder, or one that ends in a slash, gets the name "NoName".
    if (slash == std::string::npos || slash + 1 == path.size()) {
        name = "NoName";
    } else {
        name = path.substr(slash + 1);
        const std::size_t dot = name.find(".tn3");
        if (dot != std::string::npos) name.erase(dot);
    }
    return name + (design ? " - design" : " - natural");
}

bool CExportTopconCivil::BuildSurfaceFile(const std::string& path, bool design,
                                          std::vector<std::uint8_t>& out, std::string& problem)
{
    Surface surface;
    CollectSurfacePoints(design, surface);
    const CPointDatabase& points = m_doc.m_points;
    const std::size_t P = surface.numbers.size();
    std::vector<std::int32_t> records(P);
    for (std::size_t i = 0; i < P; ++i) {
        records[i] = points.FindPoint(surface.numbers[i], false);
        if (records[i] < 0) {
            problem = exportfmt::Format(exportfmt::kCantFindPoint, surface.numbers[i]);
            return false;
        }
    }
    // Points come before triangles, because triangles are written as positions among these points.
    // Without points the triangle lists stay empty and are written as a block with no records.
    if (P > 0) CollectSurfaceTriangles(design, surface);
    const std::size_t T = surface.c1.size();
    if (!FitsReferences(P, "surface points", problem) || !FitsReferences(T, "triangles", problem))
        return false;

    BlockBuffer b;
    WriteCommonHeader(b, "Topcon TN3", 0, 0, 0, SurfaceTitle(path, design));
    b.PutU16(96, 20);
    b.SetPosition(428);
    const std::size_t vertices = WriteList(b, true, 1, 24, P, [&](std::size_t i, std::size_t at) {
        const std::int32_t r = records[i];
        const double h = Metres(design ? points.GetDesignHeight(r) : points.GetHeight(r));
        // This file has north before east, the reverse of the points file. Swapping the two would
        // mirror the surface.
        b.PutF64(at, Metres(points.GetY(r)));
        b.PutF64(at + 8, Metres(points.GetX(r)));
        b.PutF64(at + 16, std::fabs(h) > kNoValueLimit ? -9999.0 : h);
    });
    const std::size_t flags = WriteList(b, true, 6, 4, P, [&](std::size_t i, std::size_t at) {
        // Boundary points are marked 9, the others 1.
        b.PutI32(at, surface.boundary[i] ? 9 : 1);
    });
    // Turns a point number into its position in the vertex list. lower_bound needs the ascending
    // order made in CollectSurfacePoints and gives the right place only for a number that is in
    // the list.
    auto position = [&](std::int32_t number) {
        return static_cast<std::size_t>(
            std::lower_bound(surface.numbers.begin(), surface.numbers.end(), number) -
            surface.numbers.begin());
    };
    const std::size_t triangles = WriteList(b, true, 2, 36, T, [&](std::size_t t, std::size_t at) {
        PutReference(b, at, 1, position(surface.c1[t]));
        PutReference(b, at + 6, 1, position(surface.c2[t]));
        PutReference(b, at + 12, 1, position(surface.c3[t]));
        // Neighbours across 1-2, 2-3 and 3-1.
        const std::int32_t across[3] = {surface.n12[t], surface.n23[t], surface.n13[t]};
        // The sides were collected in the order 1-2, 1-3, 2-3, but the file goes round the
        // triangle. That is why the array above takes n13 last. A side without a neighbour gets
        // 0xFFFE as both block and slot.
        for (int k = 0; k < 3; ++k) {
            const std::size_t where = at + 18 + 6 * static_cast<std::size_t>(k);
            if (across[k] < 0) {
                b.PutU16(where, 2);
                b.PutU16(where + 2, 0xFFFE);
                b.PutU16(where + 4, 0xFFFE);
            } else {
                PutReference(b, where, 2, static_cast<std::size_t>(across[k]));
            }
        }
    });
    const std::size_t end = b.Position();
    PutEntry(b, 0, 1, 22, vertices);
    PutEntry(b, 1, 6, 22, flags);
    PutEntry(b, 2, 2, 22, triangles);
    if (end > 0x7FFFFFFF) {
        problem = "The surface is too large for a Topcon triangle file.";
        return false;
    }
    out.assign(b.Bytes().begin(), b.Bytes().begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool CExportTopconCivil::BuildLinesFile(std::vector<std::uint8_t>& out, std::string& problem)
{
    std::vector<Coords> vertices;
    std::vector<Lines> lines;
    // Strings and section lines go into the same two lists, so either or both can be exported and
    // the rest of the method need not tell them apart.
    if (m_exportStrings) CollectLines(vertices, lines);
    if (m_exportSectionLines) CollectSectionLines(vertices, lines);
    const std::size_t V = vertices.size(), G = lines.size();
    if (!FitsReferences(V, "line vertices", problem) || !FitsReferences(G, "lines", problem))
        return false;
    // The vertex count of a line is a 16-bit field in its record, so 65535 is the most a line can
    // have.
    for (const Lines& l : lines) {
        if (l.count > 0xFFFF) {
            problem = exportfmt::Format(
                "A string of the job has too many vertices for a Topcon lines file (%d).", l.count);
            return false;
        }
    }
    CLayerTable& layerTable = m_doc.m_layers;
    const std::size_t jobLayers = static_cast<std::size_t>(std::max(layerTable.GetCount(), 0));
    // The vertices are single floats in the file, which at UTM northings
    // come in steps of an eighth of a metre. Every layer carries one offset,
    // the middle of the vertices rounded to the metre, and the vertices are
    // written less it, so that they keep their millimetres; the reader adds
    // the offset of a vertex's layer back. Without a layer in the job one
    // layer "0" carries it.
    double offsetEast = 0, offsetNorth = 0;
    if (V > 0) {
        double loE = vertices[0].east, hiE = loE, loN = vertices[0].north, hiN = loN;
        for (const Coords& c : vertices) {
            loE = std::min(loE, c.east);
            hiE = std::max(hiE, c.east);
            loN = std::min(loN, c.north);
            hiN = std::max(hiN, c.north);
        }
        // With eastings from 500000 to 500041 the middle is 500020.5 and the offset 500021. A
        // vertex at 500000.25 is then written as -20.75, which a float holds exactly.
        offsetEast = std::round((loE + hiE) / 2);
        offsetNorth = std::round((loN + hiN) / 2);
    }
    const std::size_t L = V > 0 ? std::max<std::size_t>(jobLayers, 1) : jobLayers;
    auto layerName = [&](std::size_t l) {
        return l < jobLayers ? layerTable.GetLayerName(static_cast<unsigned>(l)) : std::string("0");
    };

    BlockBuffer b;
    WriteCommonHeader(b, "Topcon LN3", 1, 2, 0, "Brantlow - Lines");
    b.PutU16(96, 20);
    const std::int32_t table[7] = {static_cast<std::int32_t>(V), static_cast<std::int32_t>(L), 0, 0,
                                   static_cast<std::int32_t>(G), static_cast<std::int32_t>(V), 0};
    for (int k = 0; k < 7; ++k) b.PutI32(298 + 4 * static_cast<std::size_t>(k), table[k]);
    // The seven counts from offset 298 end at 326, where the vertex list begins.
    b.SetPosition(326);
    const std::size_t first = WriteList(b, false, 1, 12, V, [&](std::size_t i, std::size_t at) {
        PutF32(b, at, static_cast<float>(vertices[i].east - offsetEast));
        PutF32(b, at + 4, static_cast<float>(vertices[i].north - offsetNorth));
        PutF32(b, at + 8, vertices[i].height);
    });
    const std::size_t layers = WriteSingleBlock(b, 5, 154, L, [&](std::size_t l, std::size_t at) {
        static const std::uint8_t kMarks[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00};
        b.PutU16(at, Lo(l));
        b.PutUtf16(at + 2, U16(layerName(l)), 65);
        b.PutBytes(at + 132, kMarks, 6);
        // The same offset goes on every layer, so a vertex comes back to its place whichever layer
        // it is read with.
        b.PutF64(at + 138, offsetEast);
        b.PutF64(at + 146, offsetNorth);
    });
    const std::size_t bulges = WriteList(b, false, 7, 4, V, [&](std::size_t i, std::size_t at) {
        PutF32(b, at, vertices[i].bulge);
    });
    const std::size_t extra =
        WriteList(b, false, 9, 8, V, [&](std::size_t, std::size_t at) { b.PutI32(at, 0); });
    const std::size_t lineBlocks =
        WriteList(b, false, 6, 22, G, [&](std::size_t g, std::size_t at) {
            const std::size_t s = static_cast<std::size_t>(lines[g].first);
            // Vertices and bulges are parallel lists, so the same start index serves both
            // references. A line that starts at vertex 200 refers to block 1, slot 72 in each.
            PutReference(b, at, 1, s);
            PutReference(b, at + 6, 7, s);
            b.PutU16(at + 12, Lo(static_cast<std::size_t>(lines[g].count)));
            b.PutU16(at + 20, 0);
        });
    const std::size_t end = b.Position();
    const std::pair<std::uint16_t, std::size_t> entries[5] = {
        {1, first}, {5, layers}, {7, bulges}, {9, extra}, {6, lineBlocks}};
    for (int e = 0; e < 5; ++e) PutEntry(b, e, entries[e].first, 18, entries[e].second);
    if (end > 0x7FFFFFFF) {
        problem = "The job is too large for a Topcon lines file.";
        return false;
    }
    out.assign(b.Bytes().begin(), b.Bytes().begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool CExportTopconCivil::BuildControlsFile(std::vector<std::uint8_t>& out, std::string& problem)
{
    const std::vector<BenchMarks> marks = CollectBenchMarks();
    // False with an empty problem means that the job has no bench marks, and WriteControlsFile
    // then shows its own message. An old text left in the string would hide that case.
    problem.clear();
    if (marks.empty()) return false;
    // Keeps the end of the file, 700 bytes plus 278 for each mark, within the signed 32-bit
    // offsets.
    if (marks.size() > (0x7FFFFFFF - 700) / 278) {
        problem = "The job has too many bench marks for a Topcon benchmarks file.";
        return false;
    }
    BlockBuffer b;
    WriteCommonHeader(b, "Topcon GC3", 2, 4, 0, "Brantlow - BenchMarks");
    b.PutU16(96, 33);
    b.PutUtf16(98, u"", 33);
    b.PutI32(164, 0);
    b.PutU16(168, 10);
    // Each row is type, length and offset. The areas lie end to end: 270 + 414 = 684 and 684 + 16
    // = 700, where the first bench mark starts. Changing one length moves all that follows,
    // including the 700 used below.
    const std::int32_t entries[3][3] = {{5, 414, 270}, {2, 16, 684}, {1, 278, 700}};
    for (int e = 0; e < 3; ++e) {
        const std::size_t at = 170 + 10 * static_cast<std::size_t>(e);
        b.PutU16(at, static_cast<std::uint16_t>(entries[e][0]));
        b.PutI32(at + 2, entries[e][1]);
        b.PutI32(at + 6, entries[e][2]);
    }
    b.Reserve(700);
    for (std::size_t k = 0; k < marks.size(); ++k) {
        // Each mark is a block of its own, linked both ways. Two marks lie at 700 and 978: the
        // first has 978 as next and no previous, the second has 700 as previous and no next.
        const std::size_t at = 700 + 278 * k;
        const BenchMarks& m = marks[k];
        b.PutU16(at, 1);
        b.PutI32(at + 2, 278);
        b.PutI32(at + 6,
                 k + 1 < marks.size() ? static_cast<std::int32_t>(at + 278) : import::kNoBlock);
        b.PutI32(at + 10, k > 0 ? static_cast<std::int32_t>(at - 278) : import::kNoBlock);
        // The block header takes 14 bytes and the body 264, together the 278 given as the block
        // length. The last field, at body + 260, fills the final four bytes.
        const std::size_t body = at + 14;
        b.PutUtf16(body, U16(m.name), 33);
        b.PutUtf16(body + 66, U16(m.description), 65);
        b.PutF64(body + 196, 0.0);
        b.PutF64(body + 204, 0.0);
        b.PutF64(body + 212, 0.0);
        // North comes before east here, as in the surface file.
        b.PutF64(body + 220, m.north);
        b.PutF64(body + 228, m.east);
        b.PutF64(body + 236, std::fabs(m.height) > kNoValueLimit ? -9999.0 : m.height);
        b.PutF64(body + 244, 0.0);
        b.PutF64(body + 252, 0.0);
        b.PutI32(body + 260, 0);
    }
    const std::size_t end = 700 + 278 * marks.size();
    b.Reserve(end);
    out.assign(b.Bytes().begin(), b.Bytes().begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

// ---- writing
// --------------------------------------------------------------------------------------

bool CExportTopconCivil::WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::string reason;
    // The system's reason is added in brackets only when there is one, so the message does not end
    // in an empty pair.
    if (!exportfmt::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), &reason)) {
        m_prompt.Message(exportfmt::Format(exportfmt::kCannotCreate, path.c_str()) +
                         (reason.empty() ? "" : " (" + reason + ")"));
        return false;
    }
    return true;
}

bool CExportTopconCivil::WritePointsFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!BuildPointsFile(bytes, problem)) {
        m_prompt.Message(problem);
        return false;
    }
    return WriteBytes(path, bytes);
}

bool CExportTopconCivil::WriteSurfaceFile(const std::string& path, bool design)
{
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!BuildSurfaceFile(path, design, bytes, problem)) {
        m_prompt.Message(problem);
        return false;
    }
    return WriteBytes(path, bytes);
}

bool CExportTopconCivil::WriteLinesFile(const std::string& path)
{
    // Missing section lines are reported before anything is built. The export stops only if no
    // strings were asked for either; otherwise it goes on with the strings alone.
    if (m_exportSectionLines && SectionOutlines().empty()) {
        m_prompt.Message(exportfmt::kNoSectionLines);
        if (!m_exportStrings) return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!BuildLinesFile(bytes, problem)) {
        m_prompt.Message(problem);
        return false;
    }
    return WriteBytes(path, bytes);
}

bool CExportTopconCivil::WriteControlsFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!BuildControlsFile(bytes, problem)) {
        // An empty problem is how BuildControlsFile reports a job without bench marks, so the text
        // for that is supplied here.
        m_prompt.Message(problem.empty() ? std::string(exportfmt::kNoBenchMarks) : problem);
        return false;
    }
    return WriteBytes(path, bytes);
}

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// The class name is given as text, which the compiler does not check, so renaming the class means
// changing it here by hand.
const DeclareExportFormat kCivilExport{{
    .command = exportfmt::kCommandExportCivil,
    .label = "CIVIL",
    .runs = "CExportTopconCivil",
}};

}  // namespace
}  // namespace exportfmt
