/*
 * Turns the open job into a binary AG3 file, with a text listing of the breaklines beside it.
 * Gather copies benches, visible strings, points and the natural surface out of the job into
 * member lists in metres. Assemble checks those lists against the 16-bit limits, plans the
 * sequence of blocks and writes them into one memory buffer, then fills in the directory and
 * chains once the offsets are known. Write puts that buffer on disk through a temporary file.
 * Gather has to run before Write, which calls Assemble itself but reads nothing from the job's
 * points or strings. Blocks refer to each other by position, so the order in which the lists are
 * filled is part of the format.
 */
#include "export/TopconAG3Export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "reports/ReportFile.h"
#include "surface/SurfaceServices.h"
#include "import/BinaryReader.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "export/ExportFormats.h"

using core::kUnitMetres;
using import::BlockHeader;
using surface::kSurfaceNatural;

namespace {

// Written into each object record as they stand, not taken from the clock, so the time of the
// export does not change these records.
constexpr std::uint16_t kFiletimeWords[4] = {0xE1E7, 0xDFA1, 0x3A53, 0x01D7};
// The position in this table is the layer number used elsewhere: WriteObjectBlock files points
// under 0, 1 or 3, and WriteBreaklineBlock files lines under 1 or 3. Reordering the names would
// relabel those records.
constexpr const char* kLayerNames[6] = {"Interior",  "Perimeter",     "Breaklines",
                                        "Landmarks", "Section lines", "Smoothed Contours"};
// The largest count a 16-bit field can hold; Assemble accepts exactly 65535 and refuses 65536.
constexpr std::size_t kLimit16 = 0xFFFF;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The format must hold exactly one %s and no other conversion, since one string is passed. The
// result is cut at 1023 characters, so a very long path shortens the message rather than
// overrunning the buffer.
std::string Format(const char* format, const std::string& a)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, a.c_str());
    return text;
}

// Keeps the low 16 bits, so 65536 would silently become 0. The limits checked at the start of
// Assemble keep the job's counts and line positions from reaching that point.
std::uint16_t Lo(std::size_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}

// Writes all bytes to a new file beside `path`, then puts it in its place.
// errno-style text in `error` on failure; `created` tells whether the file
// could be made at all.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, bool& created,
                std::string& error)
{
    // Stays false until the temporary file exists, which lets the caller tell an unusable folder
    // from a write that failed later.
    created = false;
    const std::filesystem::path target(path);
    // A bare file name has no parent path, so the current folder is used. The temporary file must
    // lie in the target's own folder because rename cannot move a file between file systems.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the six X characters in place, so from here on pattern holds the real name
    // used by rename and unlink below.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    created = true;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from what was done. An
        // interruption by a signal is retried and does not count as a failure.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushes the data before the rename, so that the final name is not given to a file whose
    // contents have not reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Has to come straight after the failing call, before fchmod or close can overwrite errno. The
    // mode is then widened because mkstemp creates the file readable by its owner alone.
    if (!ok) error = std::strerror(errno);
    ::fchmod(fd, 0644);
    // close stands first in the condition so that it runs even after an error, while the error
    // text of an earlier failure is kept. A late write error can still surface here.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    // rename replaces an existing file of that name in one step, so a reader sees either the old
    // file or the complete new one.
    if (ok && std::rename(pattern.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    // After any failure the temporary file is removed and a previous export under the target name
    // is left as it was.
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

}  // namespace

CExportAG3::CExportAG3(CBrantlowDoc& doc) : m_doc(doc)
{
    // One offset list per block type, indexed by the type number itself. The highest type written
    // is 27, so a new type of 32 or more would need a larger table.
    m_blockOffsets.resize(32);
}

// Missing values are passed through unchanged, because scaling them could bring them below the
// limit and make them look like real numbers. The negated comparison also lets NaN through
// untouched.
double CExportAG3::Metres(double value) const
{
    if (!(std::fabs(value) < CPointDatabase::kNoValueLimit)) return value;
    ConvertUnits(m_doc.m_nLengthUnit, kUnitMetres, &value);
    return value;
}

// ---- gathering ------------------------------------------------------------------------------

void CExportAG3::Gather()
{
    // With the origins at zero, the subtractions in CollectPoints leave full coordinates. The
    // origins are in the job's unit and are converted where they are written.
    m_interiorOrigin = m_perimeterOrigin = m_landmarkOrigin = m_surfaceOrigin = Origin{};
    CollectMasterBenches();
    // Breaklines come before points because CollectPoints appends their vertices to the point
    // list, and texts come last because they are made from the finished list.
    CollectBreaklines();
    CollectPoints();
    BuildTexts();
}

// Takes live points coded exactly "mb" or starting with "bm", in any letter case, up to the
// maximum. If there are none, the first live point with a known height stands in, and a note tells
// the user. A job with neither yields no bench and no note.
void CExportAG3::CollectMasterBenches()
{
    const CPointDatabase& points = m_doc.m_points;
    const std::int32_t count = points.GetCount();
    std::int32_t skipped = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // A negative point number marks a record that is not live; the same test is used
        // throughout the gathering.
        if (points.GetPointNumber(i) < 0) continue;
        const std::string code = Lower(points.GetCode(i));
        if (code != "mb" && code.rfind("bm", 0) != 0) continue;
        if (static_cast<int>(m_masterBenches.size()) >= exportfmt::kMaxMasterBenches) {
            ++skipped;
            continue;
        }
        m_masterBenches.push_back(
            {Metres(points.GetX(i)), Metres(points.GetY(i)), Metres(points.GetHeight(i))});
    }
    char text[256];
    if (skipped > 0) {
        std::snprintf(
            text, sizeof text,
            "Only the first %d master benches are written to the file (%d more were left out).",
            exportfmt::kMaxMasterBenches, skipped);
        m_notes.push_back(text);
    }
    if (!m_masterBenches.empty()) return;
    for (std::int32_t i = 0; i < count; ++i) {
        // Written as a negated comparison so that a NaN height is skipped along with the
        // missing-height values above 1e10.
        if (points.GetPointNumber(i) < 0 || !(points.GetHeight(i) <= 1.0e10)) continue;
        m_masterBenches.push_back(
            {Metres(points.GetX(i)), Metres(points.GetY(i)), Metres(points.GetHeight(i))});
        std::snprintf(text, sizeof text,
                      "The job has no master bench (a point coded mb or bm...): point %d is "
                      "written as the master "
                      "bench.",
                      points.GetPointNumber(i));
        m_notes.push_back(text);
        return;
    }
}

void CExportAG3::CollectBreaklines()
{
    // Running position among the vertices of all lines together. Lines of 3 and 2 vertices get
    // first values 0 and 3, and the next line would start at 5. WriteBreaklineBlock relies on this
    // matching the order in which CollectPoints appends them.
    int first = 0;
    for (const auto& folder : m_doc.m_folders) {
        CStringStore* store = folder ? folder->GetStore() : nullptr;
        if (!store) continue;
        for (int i = 0; i < store->GetStringCount(); ++i) {
            if (!store->IsStringVisible(i) || store->GetVertexCount(i) < 1) continue;
            BlockC line;
            for (int j = 0; j < store->GetVertexCount(i); ++j) {
                double x = 0, y = 0, z = 0;
                if (!store->GetVertexCoordinates(i, j, &x, &y, &z, 0))
                    continue;  // its point is gone
                line.east.push_back(Metres(x));
                line.north.push_back(Metres(y));
                line.height.push_back(Metres(z));
            }
            // Counts the vertices actually read, not those the string claims, since some may have
            // been skipped. A string left with none is dropped so that no empty line is written.
            line.count = static_cast<int>(line.east.size());
            if (line.count == 0) continue;
            line.first = first;
            first += line.count;
            m_breaklines.push_back(std::move(line));
        }
    }
}

// Gives one CSV row per vertex: running number, north, east, a fixed 100.0 and a code that is BLE
// on the last vertex of a line and BL before it. Numbering runs on across lines, so lines of 3 and
// 2 vertices are rows 1 to 5 with BLE on 3 and 5. Lines of a single vertex are left out here,
// though they stay in the AG3 file.
std::string CExportAG3::BreaklineListing() const
{
    std::string text;
    int number = 0;
    char line[160];
    for (const auto& b : m_breaklines) {
        if (b.count < 2) continue;
        for (int v = 0; v < b.count; ++v) {
            const auto at = static_cast<std::size_t>(v);
            std::snprintf(line, sizeof line, "%.3f", b.north[at]);
            // Copied out because the same buffer is reused for the east value on the next line.
            const std::string north = line;
            std::snprintf(line, sizeof line, "%.3f", b.east[at]);
            text += reports::CsvLine({std::to_string(++number), north, line, "100.0",
                                      v + 1 < b.count ? "BL" : "BLE"}) +
                    "\r\n";
        }
    }
    return text;
}

// Fills the point list in the fixed order the blocks depend on: interior, perimeter and landmark
// points, which together are the N() point objects, then the perimeter polyline, the breakline
// vertices and last the surface vertices. The later groups repeat positions and get no object,
// text or layer of their own. Each group's size is taken as the growth of the list, so nothing may
// be added between the groups.
void CExportAG3::CollectPoints()
{
    CPointDatabase& points = m_doc.m_points;
    CSurfaceServices services(m_doc);
    services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    FormTri* model = surface::GetWorkingModel(m_doc);
    // The working model is checked again after the selection. Without a natural surface that has
    // triangles, points other than landmarks count as interior and no perimeter or triangles are
    // written.
    m_haveSurface =
        model && model->GetSurfaceKind() == kSurfaceNatural && model->GetTriangleCount() > 0;
    const std::int32_t count = points.GetCount();

    auto add = [&](std::int32_t record, std::int32_t number, const Origin& origin,
                   const std::string& code) {
        Point p;
        p.number = number;
        // Coordinate and origin are both in the job's unit, so they are subtracted first and the
        // difference is converted.
        p.east = Metres(points.GetX(record) - origin.east);
        p.north = Metres(points.GetY(record) - origin.north);
        p.height = Metres(points.GetHeight(record));
        p.code = code;
        m_points.push_back(p);
    };
    auto live = [&](std::int32_t i) { return points.GetPointNumber(i) >= 0; };
    auto landmark = [&](std::int32_t i) { return Lower(points.GetCode(i)) == "lm"; };

    // The boundary marks stay here: the job's own columns are not touched.
    std::vector<char> perimeter(static_cast<std::size_t>(std::max(count, 0)), 0);
    if (m_haveSurface) {
        // The edges have to be built and then chained before they are walked, since the ring below
        // is read from consecutive edges that share an end.
        model->BuildBoundaryEdges();
        model->ChainBoundaryEdges();
        std::int32_t a = 0, b = 0;
        std::vector<std::int32_t> ends;
        if (model->GetFirstBoundaryEdge(a, b)) {
            do {
                ends.push_back(a);
                ends.push_back(b);
            } while (model->GetNextBoundaryEdge(a, b));
        }
        // Each edge adds both its ends, so shared corners appear twice in a row. Edges 5-8, 8-3
        // and 3-5 give 5 8 8 3 3 5: the repeats are skipped, the return to 5 ends the walk, and
        // the ring is 5, 8, 3. Points on any further ring are not marked and count as interior.
        if (!ends.empty()) {
            m_perimeterRing.push_back(ends[0]);
            for (std::size_t k = 1; k < ends.size(); ++k) {
                if (ends[k] == ends[0]) break;
                if (ends[k] != ends[k - 1]) m_perimeterRing.push_back(ends[k]);
            }
        }
        // The ring holds point numbers while the marks are kept by record index, so each number is
        // looked up first.
        for (std::int32_t number : m_perimeterRing) {
            const std::int32_t r = points.FindPoint(number, false);
            if (r >= 0) perimeter[static_cast<std::size_t>(r)] = 1;
        }
    }
    // The three passes exclude one another: a landmark goes to the landmark group even when it
    // lies on the boundary, so no point becomes an object twice.
    for (std::int32_t i = 0; i < count; ++i)
        if (live(i) && !landmark(i) && !perimeter[static_cast<std::size_t>(i)])
            add(i, points.GetPointNumber(i), m_interiorOrigin, points.GetCode(i));
    m_nI = static_cast<int>(m_points.size());
    if (m_haveSurface) {
        for (std::int32_t i = 0; i < count; ++i)
            if (live(i) && !landmark(i) && perimeter[static_cast<std::size_t>(i)])
                add(i, points.GetPointNumber(i), m_perimeterOrigin, points.GetCode(i));
    }
    m_nE = static_cast<int>(m_points.size()) - m_nI;
    for (std::int32_t i = 0; i < count; ++i)
        if (live(i) && landmark(i)) add(i, points.GetPointNumber(i), m_landmarkOrigin, "LM");
    m_nK = static_cast<int>(m_points.size()) - m_nI - m_nE;

    // The perimeter polyline: the first E points of the ring.
    for (int k = 0; k < m_nE && k < static_cast<int>(m_perimeterRing.size()); ++k) {
        const std::int32_t r =
            points.FindPoint(m_perimeterRing[static_cast<std::size_t>(k)], false);
        if (r >= 0) add(r, 1, m_perimeterOrigin, "");
    }
    m_nPolyline = static_cast<int>(m_points.size()) - N();
    // These coordinates were already converted in CollectBreaklines, so here the origin is
    // converted before subtracting. The landmark origin is used because the lines are filed under
    // layer 3.
    for (const auto& b : m_breaklines) {
        for (int v = 0; v < b.count; ++v) {
            Point p;
            p.east = b.east[static_cast<std::size_t>(v)] - Metres(m_landmarkOrigin.east);
            p.north = b.north[static_cast<std::size_t>(v)] - Metres(m_landmarkOrigin.north);
            p.height = b.height[static_cast<std::size_t>(v)];
            m_points.push_back(p);
        }
    }
    if (m_haveSurface) {
        model->GetSurfacePoints(m_surfaceNumbers);
        // Marks the records that serve as surface vertices, so that the live points left over can
        // be counted and reported to the user.
        std::vector<char> corner(static_cast<std::size_t>(std::max(count, 0)), 0);
        for (std::int32_t number : m_surfaceNumbers) {
            const std::int32_t r = points.FindPoint(number, false);
            if (r >= 0) corner[static_cast<std::size_t>(r)] = 1;
        }
        std::int64_t notFound = 0;
        std::int32_t firstNotFound = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (corner[static_cast<std::size_t>(i)] || !live(i)) continue;
            if (notFound++ == 0) firstNotFound = points.GetPointNumber(i);
        }
        if (notFound > 0) {
            char text[256];
            // Names the first point left out and counts the rest, so four missing points read as
            // one number and "nor 3 other points". In the singular text the extra count is an
            // unused argument, which printf permits.
            std::snprintf(
                text, sizeof text,
                notFound == 1
                    ? "pt %d not found on the surface: it is written as a point but not as a "
                      "surface vertex."
                    : "pt %d not found on the surface, nor %lld other points: they are written "
                      "as points but not as surface vertices.",
                firstNotFound, static_cast<long long>(notFound - 1));
            m_notes.push_back(text);
        }
        for (std::int32_t number : m_surfaceNumbers) {
            const std::int32_t r = points.FindPoint(number, false);
            if (r >= 0) add(r, 1, m_surfaceOrigin, "");
        }
        m_nS = static_cast<int>(m_surfaceNumbers.size());
        BuildTriangleLists();
    }
}

// Translates the model's triangles from point numbers to positions in the surface vertex list.
// Dropping a triangle shifts the numbers of those after it, so the neighbour links are renumbered
// in a second pass, when the new number of each triangle is known.
void CExportAG3::BuildTriangleLists()
{
    m_tri1.clear(), m_tri2.clear(), m_tri3.clear();
    m_nb12.clear(), m_nb23.clear(), m_nb31.clear();
    FormTri* model = surface::GetWorkingModel(m_doc);
    if (!model || !m_haveSurface) return;
    std::vector<std::int32_t> p0, p1, p2, n0, n1, n2;
    model->BuildNeighbours(p0, p1, p2, n0, n1, n2);
    // Corners become positions among the surface points (the triangle set's
    // vertex list); a triangle with a corner that is no surface point (its
    // height is missing) cannot be written.
    auto position = [&](std::int32_t number) -> std::int32_t {
        // The binary search needs m_surfaceNumbers in ascending order. With the numbers 4, 7 and
        // 9, point 7 becomes position 1 and point 8 gives -1.
        auto it = std::lower_bound(m_surfaceNumbers.begin(), m_surfaceNumbers.end(), number);
        if (it == m_surfaceNumbers.end() || *it != number) return -1;
        return static_cast<std::int32_t>(it - m_surfaceNumbers.begin());
    };
    // Old triangle index to new one, -1 for a dropped triangle. If the middle one of three is
    // dropped this holds 0, -1, 1, so a link to old triangle 2 becomes 1 and a link to old
    // triangle 1 becomes -1, the same as an outer edge.
    std::vector<std::int32_t> kept(p0.size(), -1);
    std::vector<std::size_t> order;
    for (std::size_t t = 0; t < p0.size(); ++t) {
        const std::int32_t a = position(p0[t]), b = position(p1[t]), c = position(p2[t]);
        if (a < 0 || b < 0 || c < 0) continue;
        kept[t] = static_cast<std::int32_t>(order.size());
        order.push_back(t);
        m_tri1.push_back(a);
        m_tri2.push_back(b);
        m_tri3.push_back(c);
    }
    auto neighbour = [&](const std::vector<std::int32_t>& n, std::size_t t) {
        const std::int32_t other = t < n.size() ? n[t] : -1;
        return other >= 0 && static_cast<std::size_t>(other) < kept.size()
                   ? kept[static_cast<std::size_t>(other)]
                   : -1;
    };
    for (std::size_t t : order) {
        // Side k of the builder lies opposite corner k.
        m_nb12.push_back(neighbour(n2, t));
        m_nb23.push_back(neighbour(n0, t));
        m_nb31.push_back(neighbour(n1, t));
    }
}

// Gives each point object a text for its number and, if it has one, a text for its code, and notes
// where both landed. Point 12 coded "FL" followed by point 13 without a code gives texts 0, 1 and
// 2, with links (0, 1) and (2, none). The links run parallel to the point objects.
void CExportAG3::BuildTexts()
{
    m_texts.clear();
    m_nameLinks.clear();
    for (int i = 0; i < N(); ++i) {
        const Point& p = m_points[static_cast<std::size_t>(i)];
        Block5 link;
        link.number = static_cast<int>(m_texts.size());
        m_texts.push_back({import::Utf8ToUtf16(std::to_string(p.number)), 0, i});
        if (!p.code.empty()) {
            link.code = static_cast<int>(m_texts.size());
            m_texts.push_back({import::Utf8ToUtf16(p.code), 1, i});
        }
        m_nameLinks.push_back(link);
    }
}

int CExportAG3::CountBreaklineVertices() const
{
    int v = 0;
    for (const auto& b : m_breaklines) v += b.count;
    return v;
}

// ---- the file
// ------------------------------------------------------------------------------------

int CExportAG3::Used(std::size_t count, int n) const
{
    // Records falling into block n of a list cut into blocks of 128. A list of 300 fills 128, 128
    // and 44, and any later block gets 0. The 64-bit arithmetic lets the difference go negative
    // before it is clamped.
    const std::int64_t left = static_cast<std::int64_t>(count) - 128ll * n;
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 128));
}

// Fixes the order of the blocks in the file before anything is written. A list of c records gets c
// / 128 + 1 blocks, so an empty list still has one block and a list of exactly 128 has a second,
// empty one. Used supplies the matching record counts.
void CExportAG3::BuildBlockList()
{
    m_blockList.clear();
    auto add = [&](unsigned type, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) m_blockList.push_back(type);
    };
    const std::size_t P = m_points.size(), T = m_texts.size(), n = static_cast<std::size_t>(N());
    const std::size_t V = static_cast<std::size_t>(CountBreaklineVertices());
    const std::size_t R = m_tri1.size();
    add(16, 1);
    add(2, P / 128 + 1);
    add(6, T / 128 + 1);
    add(5, n / 128 + 1);
    add(1, n / 128 + 1);
    add(11, 1);
    // Surface blocks are left out together when no triangle survived, in step with the surface
    // block of type 17 further down.
    if (!m_tri1.empty()) {
        add(13, n / 128 + 1);
        add(27, n / 128 + 1);
        add(14, R / 128 + 1);
    }
    if (m_nPolyline > 0 || !m_breaklines.empty()) {
        add(13, V / 128 + 1);
        add(27, V / 128 + 1);
        add(12, static_cast<std::size_t>(LineCount()) / 128 + 1);
    }
    add(15, 1);
    if (!m_tri1.empty()) add(17, 1);
    add(20, 1);
}

// Writes the header at the current position and returns where the first record goes. It also
// records the offset, which the directory and the chains need later. A writer must leave the
// position at the end of its used records, because the next block starts there.
std::size_t CExportAG3::BeginBlock(std::uint16_t type, std::uint16_t capacity, std::uint16_t used,
                                   std::uint16_t recordLength)
{
    const std::size_t at = m_buffer.Position();
    BlockHeader h;
    h.kind = type;
    h.capacity = capacity;
    h.count = used;
    h.recordSize = recordLength;
    m_buffer.WriteBlockHeader(h);
    auto& offsets = m_blockOffsets[type];
    // The first block of each type becomes a directory entry, in order of first appearance.
    if (offsets.empty()) m_firstBlocks.push_back({type, at});
    offsets.push_back(at);
    return at + import::kBlockHeaderSize;
}

void CExportAG3::WriteHeader()
{
    m_buffer.SetPosition(0);
    m_buffer.PutBytes(0, "Topcon AG3", 10);
    m_buffer.PutI32(16, 4);
    m_buffer.PutI32(20, 1);
    m_buffer.PutI32(24, 16);
    m_buffer.PutU16(28, 33);
    m_buffer.PutUtf16(30, u"nameofjob", 33);
    // The field has 33 UTF-16 units, so it fills bytes 30 to 95 and the next length starts at 96.
    m_buffer.PutU16(96, 33);
    m_buffer.PutUtf16(98, u"Created from Brantlow", 33);
    m_buffer.PutF64(172, 1.0);
    m_buffer.PutI32(180, -1);
    m_buffer.PutU16(192, exportfmt::kDirectoryEntries);
    const std::size_t n = static_cast<std::size_t>(N());
    const std::size_t V = static_cast<std::size_t>(CountBreaklineVertices());
    // The counts of points, lines and triangles sit at 490 plus four times their block type: 494
    // for type 1, 538 for type 12 and 546 for type 14.
    m_buffer.PutU16(494, Lo(n));
    m_buffer.PutU16(498, Lo(n + V + static_cast<std::size_t>(m_nS)));
    m_buffer.PutU16(510, Lo(n));
    m_buffer.PutU16(514, 6);
    m_buffer.PutU16(518, Lo(m_texts.size()));
    m_buffer.PutU16(538, Lo(static_cast<std::size_t>(LineCount())));
    m_buffer.PutU16(542, Lo(V + static_cast<std::size_t>(m_nPolyline)));
    m_buffer.PutU16(546, Lo(m_tri1.size()));
    m_buffer.PutU16(550, Lo(m_masterBenches.size() + 1));
    m_buffer.PutU16(554, 32);
    m_buffer.PutU16(558, 0);
    m_buffer.PutU16(570, 1);
    m_buffer.PutU16(574, 0xFFFF);
    // The first block must begin right behind the fixed header, whatever field was filled last.
    m_buffer.SetPosition(exportfmt::kHeaderSize);
}

void CExportAG3::WriteReservedBlock()
{
    BeginBlock(16, 32, 32, 96);
    m_buffer.Advance(32 * 96);
}

// Records are east, north, height, eight bytes each. This covers the whole point list with its
// polyline, breakline and surface vertices, not just the point objects.
void CExportAG3::WritePointBlock(int n)
{
    const int used = Used(m_points.size(), n);
    std::size_t at = BeginBlock(2, 128, static_cast<std::uint16_t>(used), 24);
    for (int k = 0; k < used; ++k, at += 24) {
        const Point& p = m_points[static_cast<std::size_t>(128 * n + k)];
        m_buffer.PutF64(at, p.east);
        m_buffer.PutF64(at + 8, p.north);
        m_buffer.PutF64(at + 16, p.height);
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteTextBlock(int n)
{
    const int used = Used(m_texts.size(), n);
    std::size_t at = BeginBlock(6, 128, static_cast<std::uint16_t>(used), 10);
    for (int k = 0; k < used; ++k, at += 10)
        m_buffer.PutUtf16(at, m_texts[static_cast<std::size_t>(128 * n + k)].text, 5);
    m_buffer.SetPosition(at);
}

// A reference is a block type, a block number within that type and a slot in the block. Text 300
// is written as type 6, block 2, slot 44. Without a code the second reference is not written.
void CExportAG3::WriteNameLinkBlock(int n)
{
    const int used = Used(static_cast<std::size_t>(N()), n);
    std::size_t at = BeginBlock(5, 128, static_cast<std::uint16_t>(used), 18);
    for (int k = 0; k < used; ++k, at += 18) {
        const Block5& link = m_nameLinks[static_cast<std::size_t>(128 * n + k)];
        m_buffer.PutU16(at, 6);
        m_buffer.PutU16(at + 2, Lo(static_cast<std::size_t>(link.number) / 128));
        m_buffer.PutU16(at + 4, Lo(static_cast<std::size_t>(link.number) % 128));
        if (link.code >= 0) {
            m_buffer.PutU16(at + 6, 6);
            m_buffer.PutU16(at + 8, Lo(static_cast<std::size_t>(link.code) / 128));
            m_buffer.PutU16(at + 10, Lo(static_cast<std::size_t>(link.code) % 128));
        }
    }
    m_buffer.SetPosition(at);
}

// Ties each point object to its coordinates (type 2) and its name link (type 5). One index serves
// for both because the objects come first in the point list and the name links were made in the
// same order.
void CExportAG3::WriteObjectBlock(int n)
{
    const int used = Used(static_cast<std::size_t>(N()), n);
    std::size_t at = BeginBlock(1, 128, static_cast<std::uint16_t>(used), 26);
    for (int k = 0; k < used; ++k, at += 26) {
        const int i = 128 * n + k;
        m_buffer.PutU16(at, 2);
        m_buffer.PutU16(at + 2, Lo(static_cast<std::size_t>(i) / 128));
        m_buffer.PutU16(at + 4, Lo(static_cast<std::size_t>(i) % 128));
        m_buffer.PutU16(at + 6, 5);
        m_buffer.PutU16(at + 8, Lo(static_cast<std::size_t>(i) / 128));
        m_buffer.PutU16(at + 10, Lo(static_cast<std::size_t>(i) % 128));
        m_buffer.PutU16(at + 12, i < m_nI ? 0 : i < m_nI + m_nE ? 1 : 3);
        m_buffer.PutU16(at + 14, 9);
        m_buffer.PutU16(at + 16, 0);
        for (int w = 0; w < 4; ++w) m_buffer.PutU16(at + 18 + 2 * w, kFiletimeWords[w]);
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteLayerBlock()
{
    std::size_t at = BeginBlock(11, 128, 6, 210);
    for (int k = 0; k < 6; ++k, at += 210) {
        m_buffer.PutU16(at, static_cast<std::uint16_t>(k));
        m_buffer.PutUtf16(at + 2, import::Utf8ToUtf16(kLayerNames[k]), 65);
        // The origins for the interior and perimeter layers are written here; the surface has its
        // own in WriteSurfaceBlock.
        if (k == 0 || k == 1) {
            const Origin& o = k == 0 ? m_interiorOrigin : m_perimeterOrigin;
            m_buffer.PutF64(at + 138, Metres(o.east));
            m_buffer.PutF64(at + 146, Metres(o.north));
        }
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteVertexLinkBlock(int n)
{
    const int used = Used(static_cast<std::size_t>(CountBreaklineVertices()), n);
    // No record fields are filled in; the position is just moved past the used records so that the
    // next block starts in the right place.
    const std::size_t at = BeginBlock(13, 128, static_cast<std::uint16_t>(used), 4);
    m_buffer.SetPosition(at + 4 * static_cast<std::size_t>(used));
}

void CExportAG3::WriteVertexDataBlock(int n)
{
    // Each record is two int32; the header says so, so that a reader can step
    // over the block.
    const int used = Used(static_cast<std::size_t>(CountBreaklineVertices()), n);
    const std::size_t at = BeginBlock(27, 128, static_cast<std::uint16_t>(used), 8);
    m_buffer.SetPosition(at + 8 * static_cast<std::size_t>(used));
}

// Corners are positions in the surface vertex list, not point numbers of the job. Neighbours are
// triangle positions in this same list, with -1 where there is none.
void CExportAG3::WriteTriangleBlock(int n)
{
    const int used = Used(m_tri1.size(), n);
    std::size_t at = BeginBlock(14, 128, static_cast<std::uint16_t>(used), 24);
    for (int k = 0; k < used; ++k, at += 24) {
        const std::size_t j = static_cast<std::size_t>(128 * n + k);
        m_buffer.PutI32(at, m_tri1[j]);
        m_buffer.PutI32(at + 4, m_tri2[j]);
        m_buffer.PutI32(at + 8, m_tri3[j]);
        m_buffer.PutI32(at + 12, m_nb12[j]);
        m_buffer.PutI32(at + 16, m_nb23[j]);
        m_buffer.PutI32(at + 20, m_nb31[j]);
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteBreaklineBlock(int n)
{
    const int lines = LineCount();
    const int used = Used(static_cast<std::size_t>(lines), n);
    std::size_t at = BeginBlock(12, 128, static_cast<std::uint16_t>(used), 28);
    const bool perimeter = m_nPolyline > 0;
    for (int k = 0; k < used; ++k, at += 28) {
        const int j = 128 * n + k;
        std::size_t slot;
        int count;
        std::uint16_t layer;
        if (perimeter && j == 0) {
            slot = static_cast<std::size_t>(N());  // the polyline follows the point objects
            count = m_nPolyline;
            layer = 1;
        } else {
            const BlockC& b = m_breaklines[static_cast<std::size_t>(j - (perimeter ? 1 : 0))];
            // Skips the point objects and the polyline. With 10 objects, a polyline of 4 and a
            // line whose first is 3, the line starts at position 17.
            slot = static_cast<std::size_t>(N() + m_nPolyline + b.first);
            count = b.count;
            layer = 3;
        }
        m_buffer.PutU16(at, 2);
        // Unlike the name links, the start is not split into block and slot: the block stays 0 and
        // the slot carries the whole position. That is why Assemble checks the last line vertex
        // against 65535.
        m_buffer.PutU16(at + 2, 0);
        m_buffer.PutU16(at + 4, Lo(slot));
        m_buffer.PutU16(at + 6, 27);
        m_buffer.PutI32(at + 12, count);
        m_buffer.PutU16(at + 16, 0xFFFE);
        m_buffer.PutU16(at + 20, layer);
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteMasterBenchBlock()
{
    // The empty record 0 is counted too. The block has room for 32 records, so the maximum number
    // of benches must not be raised above 31.
    const int used = static_cast<int>(m_masterBenches.size()) + 1;
    std::size_t at = BeginBlock(15, 32, static_cast<std::uint16_t>(used), 264);
    at += 264;  // record 0 stays empty
    for (const MB& mb : m_masterBenches) {
        m_buffer.PutUtf16(at, u"New MB", 6);
        // North comes before east here, the reverse of the point records.
        m_buffer.PutF64(at + 220, mb.north);
        m_buffer.PutF64(at + 228, mb.east);
        m_buffer.PutF64(at + 236, mb.height);
        at += 264;
    }
    m_buffer.SetPosition(at);
}

void CExportAG3::WriteSurfaceBlock()
{
    const std::size_t at = BeginBlock(17, 128, 1, 342);
    m_buffer.PutI32(at + 4, N() + m_nPolyline);
    m_buffer.PutI32(at + 18, m_nS);
    m_buffer.PutI32(at + 22, static_cast<std::int32_t>(m_tri1.size()));
    m_buffer.PutF64(at + 160, Metres(m_surfaceOrigin.east));
    m_buffer.PutF64(at + 168, Metres(m_surfaceOrigin.north));
    m_buffer.PutF64(at + 324, 0.5);
    m_buffer.SetPosition(at + 342);
}

void CExportAG3::WriteSettingsBlock()
{
    const std::size_t at = BeginBlock(20, 8, 1, 378);
    m_buffer.PutI32(at + 232, -1);
    m_buffer.PutI32(at + 236, 0);
    m_buffer.PutI32(at + 240, 12);
    m_buffer.SetPosition(at + 378);
}

// Builds the complete file in memory, or returns false with a reason before any file is touched.
// The limits are checked first, since the narrowing in the writers gives no error of its own.
bool CExportAG3::Assemble(std::string& problem)
{
    const std::size_t n = static_cast<std::size_t>(N());
    const std::size_t V = static_cast<std::size_t>(CountBreaklineVertices());
    // The format counts in 16 bits; a job past them would come out corrupt.
    struct Limit {
        const char* what;
        std::size_t value;
    };
    // The highest start position a line could need. With 10 points, a polyline of 4 and 5
    // breakline vertices it is 18; the test for zero keeps V - 1 from wrapping around.
    const std::size_t lastSlot = n + static_cast<std::size_t>(m_nPolyline) + (V ? V - 1 : 0);
    const Limit limits[] = {
        {"points", n},
        {"points and vertices", n + V + static_cast<std::size_t>(m_nS)},
        {"point texts", m_texts.size()},
        {"lines", static_cast<std::size_t>(LineCount())},
        {"line vertices", V + static_cast<std::size_t>(m_nPolyline)},
        {"position of the last line vertex", lastSlot},
        {"triangles", m_tri1.size()},
    };
    for (const Limit& l : limits) {
        if (l.value > kLimit16) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "The job has too many %s for an AG3 file (%zu; at most %zu).", l.what,
                          l.value, kLimit16);
            problem = text;
            return false;
        }
    }
    // Buffer, offsets and directory are cleared so that a second call, for instance after a failed
    // write to another path, starts afresh.
    m_buffer = import::BlockBuffer();
    for (auto& offsets : m_blockOffsets) offsets.clear();
    m_firstBlocks.clear();
    BuildBlockList();
    WriteHeader();
    std::map<unsigned, int> written;
    for (unsigned type : m_blockList) {
        // Running block number within its type, which each writer uses to pick its 128 records. It
        // continues when a type turns up again later in the list, as types 13 and 27 can.
        const int k = written[type]++;
        switch (type) {
        case 1:
            WriteObjectBlock(k);
            break;
        case 2:
            WritePointBlock(k);
            break;
        case 5:
            WriteNameLinkBlock(k);
            break;
        case 6:
            WriteTextBlock(k);
            break;
        case 11:
            WriteLayerBlock();
            break;
        case 12:
            WriteBreaklineBlock(k);
            break;
        case 13:
            WriteVertexLinkBlock(k);
            break;
        case 14:
            WriteTriangleBlock(k);
            break;
        case 15:
            WriteMasterBenchBlock();
            break;
        case 16:
            WriteReservedBlock();
            break;
        case 17:
            WriteSurfaceBlock();
            break;
        case 20:
            WriteSettingsBlock();
            break;
        case 27:
            WriteVertexDataBlock(k);
            break;
        default:
            break;
        }
    }
    if (m_buffer.Position() > 0x7FFFFFFF) {
        problem = "The job is too large for an AG3 file (its offsets are 32-bit).";
        return false;
    }
    // The directory could not be filled in with the header because the offsets were unknown then.
    // Each entry takes ten bytes from 194 on: the type in two, then two 32-bit values, the second
    // being the offset of the type's first block.
    for (std::size_t e = 0;
         e < m_firstBlocks.size() && e < static_cast<std::size_t>(exportfmt::kDirectoryEntries);
         ++e) {
        const std::size_t at = 194 + 10 * e;
        m_buffer.PutU16(at, m_firstBlocks[e].first);
        m_buffer.PutI32(at + 2, 18);
        m_buffer.PutI32(at + 6, static_cast<std::int32_t>(m_firstBlocks[e].second));
    }
    // These are the types that can take more than one block. Chaining needs the offsets of all of
    // them, so it follows the last write.
    for (unsigned type : {2u, 6u, 5u, 1u, 13u, 12u, 27u, 14u})
        import::LinkChain(m_buffer, m_blockOffsets[type]);
    // The buffer may have grown past the last block; the file ends with it.
    std::vector<std::uint8_t> exact(
        m_buffer.Bytes().begin(),
        m_buffer.Bytes().begin() + static_cast<std::ptrdiff_t>(m_buffer.Position()));
    m_buffer = import::BlockBuffer();
    m_buffer.PutBytes(0, exact.data(), exact.size());
    m_buffer.SetPosition(exact.size());
    return true;
}

// Assembles and saves the export, then the breakline listing. In the result, created tells the
// caller whether another path is worth trying, and written tells whether the AG3 file itself is in
// place.
CExportAG3::Outcome CExportAG3::Write(const std::string& path)
{
    Outcome outcome;
    std::string problem;
    if (!Assemble(problem)) {
        outcome.created = true;  // nothing to retry with another path
        outcome.message = problem + "\nNothing was written.";
        return outcome;
    }
    bool created = false;
    std::string error;
    if (!WriteWhole(path, Bytes(), created, error)) {
        outcome.created = created;
        outcome.message =
            created ? Format("The file %s could not be written", path) + " (" + error + ")."
                    : Format(exportfmt::kCannotCreate, path);
        return outcome;
    }
    outcome.created = outcome.written = true;
    // The breakline listing goes beside the export.
    const std::filesystem::path target(path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The listing has a fixed name, so a later export to the same folder replaces it.
    outcome.listingPath = (folder / exportfmt::kListingName).string();
    const std::string listing = BreaklineListing();
    bool listingCreated = false;
    std::string listingError;
    if (WriteWhole(outcome.listingPath, std::vector<std::uint8_t>(listing.begin(), listing.end()),
                   listingCreated, listingError)) {
        outcome.message =
            Format("created agformimport.csv beside the export, in %s", folder.string());
    } else {
        outcome.message =
            Format("The AG3 file was written, but the breakline listing %s could not be written",
                   outcome.listingPath) +
            " (" + listingError + ").";
        // A failed listing does not undo the export: written stays true, the message explains, and
        // the empty path shows that there is no listing to open.
        outcome.listingPath.clear();
    }
    return outcome;
}

// ---- the export, as the export commands see it ------------------------------------

namespace exportfmt {
namespace {

// Nothing here uses this constant by name; its constructor runs during static initialisation and
// receives the command, label and extension of the format.
const DeclareExportFormat kAg3Export{{
    .command = exportfmt::kCommandExportAG3,
    .label = "AG3",
    .runs = "CExportAG3Dialog",
    .documentCommand = false,
    .extension = "ag3",
}};

}  // namespace
}  // namespace exportfmt
