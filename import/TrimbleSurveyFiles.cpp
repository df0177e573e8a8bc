/*
 * Decodes Trimble containers and terrain models from a span of bytes into plain structures, then
 * turns those into numbered points, strings and triangles of the job. The Button functions fetch
 * the bytes, two of them asking for the surface kind first; the import functions decode, check
 * that the point numbers will fit, and only then add anything. Both imports add through
 * CTrimbleImport, whose running number is spent on each point offered, kept or not, so a vertex
 * index in the file becomes a point number by plain addition. Fits has to be asked before the
 * first Add, and Finish called after the last.
 */
#include "import/TrimbleSurveyFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/BinaryReader.h"
#include "import/PointBatch.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/SurfaceServices.h"

using core::kUnitMetres;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace import {

namespace {

// Passed wherever the job wants a length that the file does not give, such as the height of a line
// work point.
constexpr double kNoValue = 1e15;
// Held in 64 bits so that Fits can compare a sum beyond the 32-bit range without overflow.
constexpr std::int64_t kHighestNumber = std::numeric_limits<std::int32_t>::max();
// Longest block name a table entry may give, in UTF-16 units.
constexpr int kLongestName = 255;

// The format must hold exactly one %s. Text beyond 1199 characters is cut off, so callers append
// long or variable parts to the result instead of passing them through here.
std::string Format(const char* format, const std::string& a)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, a.c_str());
    return text;
}

// The format must use %llu: any unsigned count or offset is widened to this parameter before it
// reaches snprintf.
std::string Format(const char* format, unsigned long long a)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// The format takes its %s before its %llu, in the order of the arguments.
std::string Format(const char* format, const std::string& a, unsigned long long b)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, a.c_str(), b);
    return text;
}

// A length of the file (metres) in the job's unit; no value, and what is no
// number, stay as they are for the job to judge.
double Length(double metres, int unit)
{
    // Scaling a no-value marker would change it: with a unit larger than the metre it would
    // shrink, and could fall below the limit and pass for a real length.
    if (!std::isfinite(metres) || std::fabs(metres) >= CPointDatabase::kNoValueLimit) return metres;
    ConvertUnits(kUnitMetres, unit, &metres);
    return metres;
}

bool Tagged(const BinaryReader& data, std::uint64_t at, const char* tag)
{
    // The bounds test has to come first, since memcmp reads the raw bytes unchecked. The reader's
    // position is not moved, so a caller still has to skip the tag itself.
    return data.HasAt(at, 8) && std::memcmp(data.Data() + at, tag, 8) == 0;
}

// ---- line work blocks --------------------------------------------------------------------

// Reads the records of one block; false (with the problem) when a record runs past the end.
void ReadLineworkRecords(BinaryReader& data, int minor, double ox, double oy, TrimbleBlock& block,
                         std::string& problem)
{
    // Minor version 6 has a record header one byte longer than versions 4 and 2; the coordinates
    // that follow are laid out alike.
    const bool six = minor == 6;
    auto pair = [&](TrimbleLineworkRecord& r) {
        // Coordinates are signed ten-thousandths of a metre from the block's origin: with ox =
        // 5000, a stored 12345 gives 5001.2345.
        const std::int32_t dx = data.I32LE();
        const std::int32_t dy = data.I32LE();
        r.x.push_back(ox + dx / 10000.0);
        r.y.push_back(oy + dy / 10000.0);
    };
    // No record count is read. The block ends at the first type byte outside the known set, or at
    // the end of the data, and neither is reported as a problem.
    while (!data.AtEnd()) {
        const std::size_t at = data.Position();
        try {
            const int type = data.U8();
            if (type != 0 && type != 1 && type != 4 && type != 5 && type != 6 && type != 7) return;
            // The header follows the type byte: 4 bytes in version 6 and 3 in the others, one less
            // for a point (3 and 2). The colour index is its third byte in version 6 and its
            // second otherwise, so it lies inside the header in all four cases.
            const int header = (six ? 4 : 3) - (type == 5 ? 1 : 0);
            data.Require(header, "a line work record header");
            TrimbleLineworkRecord r;
            r.type = type;
            // This looks at the raw data without moving the position, so the Require above is what
            // keeps it inside the file.
            r.colourIndex = data.Data()[data.Position() + (six ? 2 : 1)];
            data.Skip(header);
            switch (type) {
            case 0:
                pair(r);
                pair(r);
                break;
            case 1: {
                data.Skip(16);
                const std::int16_t count = data.I16LE();
                // Has to be caught before the multiplication below: -1 times 8ull would wrap to an
                // enormous unsigned size.
                if (count < 0) {
                    problem = Format("a polyline at offset %llu gives a negative vertex count", at);
                    return;
                }
                // Each vertex takes 8 bytes, so 3 vertices need 24. Asking for all of them first
                // means a count the file cannot hold fails before any vertex is stored.
                data.Require(8ull * count, "the polyline's vertices");
                for (int k = 0; k < count; ++k) pair(r);
                break;
            }
            case 4:
                data.Skip(16);
                // Three points of 8 bytes, and the 12 bytes after them that are skipped below.
                data.Require(24 + 12, "the arc's points");
                pair(r);
                pair(r);
                pair(r);
                data.Skip(12);
                break;
            case 5:
                pair(r);
                break;
            // Makes no record, but its length must be worked out to reach the next one: with a
            // count of 10 it takes 33 + 2 + 20 = 55 bytes after the header. The continue goes on
            // with the while loop and so passes over the push_back.
            case 6: {
                data.Skip(33);
                const std::int16_t count = data.I16LE();
                if (count < 0) {
                    problem = Format("a record at offset %llu gives a negative count", at);
                    return;
                }
                data.Skip(2ull * count);
                continue;
            }
            case 7:
                data.Skip(12);
                continue;
            }
            // Reached only when the record was read in full. One that is cut short leaves nothing
            // behind, while the records before it stay in the block.
            block.records.push_back(std::move(r));
        } catch (const BinaryError&) {
            problem =
                Format("the line work record at offset %llu runs past the end of the file", at);
            return;
        }
    }
}

// ---- surface blocks ---------------------------------------------------------------------------

bool ReadSurfaceBlock(BinaryReader& data, TrimbleBlock& block, std::string& problem)
{
    // Unlike line work, a surface block is taken whole or not at all: the caller drops the block
    // when this returns false.
    const std::size_t at = data.Position();
    try {
        // The caller has checked the 8-byte tag without moving past it, so it is skipped here
        // together with the 4 bytes after it.
        data.Skip(8 + 4);
        const std::int16_t points = data.I16LE();
        const std::int16_t edges = data.I16LE();
        const std::int16_t triangles = data.I16LE();
        data.Skip(8);
        // The origin is stored in whole metres, and the points below as doubles relative to it.
        const double ox = data.I32LE();
        const double oy = data.I32LE();
        if (points < 0 || edges < 0 || triangles < 0) {
            problem = Format("the surface block at offset %llu gives a negative count", at);
            return false;
        }
        // A point takes 8 + 8 + 4 bytes, an edge 2 + 2 + 4 and a triangle three 2-byte edge
        // indexes. For 4 points, 5 edges and 2 triangles that is 80 + 40 + 12 = 132 bytes, all
        // asked for before the first is read.
        data.Require(20ull * points + 8ull * edges + 6ull * triangles,
                     "the surface block's records");
        TrimbleSurfaceBlock& s = block.surface;
        for (int i = 0; i < points; ++i) {
            s.x.push_back(ox + data.F64LE());
            s.y.push_back(oy + data.F64LE());
            // Heights are ten-thousandths of a metre with no origin added: 125000 gives 12.5.
            s.height.push_back(data.I32LE() / 10000.0);
        }
        for (int i = 0; i < edges; ++i) {
            // Indexes are kept as stored, even when out of range; CTrimbleImport::Surface checks
            // them before use, and so loses single triangles rather than the whole block.
            s.edgeStart.push_back(data.I16LE());
            s.edgeEnd.push_back(data.I16LE());
            data.Skip(4);
        }
        for (int i = 0; i < 3 * triangles; ++i) s.triangleEdges.push_back(data.I16LE());
        return true;
    } catch (const BinaryError&) {
        problem = Format("the surface block at offset %llu runs past the end of the file", at);
        return false;
    }
}

}  // namespace

SurfaceKind AskTrimbleSurfaceKind(platform::Prompt& prompt)
{
    // Only an explicit No gives natural; any other answer counts as design.
    return prompt.Question(std::string(kTrimbleSurfaceQuestion) + "\n\nYes: Design\nNo: Natural",
                           platform::QuestionButtons::YesNo,
                           platform::Answer::Yes) == platform::Answer::No
               ? kSurfaceNatural
               : kSurfaceDesign;
}

// Red goes in the lowest byte: index 13 with 136, 120, 195 gives 0x00C37888. An index not listed,
// 1 to 7 among them, gets the pink of the default case.
std::uint32_t LineworkColour(int index)
{
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return r | (g << 8) | (b << 16);
    };
    switch (index) {
    case 0:
        return rgb(0, 0, 0);
    case 8:
        return rgb(128, 128, 128);
    case 9:
        return rgb(255, 0, 0);
    case 10:
        return rgb(0, 255, 0);
    case 11:
        return rgb(255, 255, 0);
    case 12:
        return rgb(0, 0, 255);
    case 13:
        return rgb(136, 120, 195);
    case 14:
        return rgb(0, 255, 255);
    default:
        return rgb(255, 192, 203);
    }
}

bool TriangleCornersFromEdges(const std::int32_t ends[6], std::int32_t corners[3])
{
    // In a closed triangle each corner ends two edges, so removing one later copy of each number
    // leaves three. Edges 7-8, 8-9, 9-7 give 7, 8, 9; the open chain 7-8, 8-9, 9-10 leaves 7, 8,
    // 9, 10 and is turned down.
    std::vector<std::int32_t> list(ends, ends + 6);
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        auto later =
            std::find(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(), list[i]);
        if (later != list.end()) list.erase(later);
    }
    // The corners array is left unwritten on failure, so callers must test the result before
    // reading it.
    if (list.size() != 3) return false;
    std::copy(list.begin(), list.end(), corners);
    return true;
}

TrimbleContainer DecodeTrimbleContainer(std::span<const std::uint8_t> bytes, bool surfaces)
{
    TrimbleContainer file;
    BinaryReader data(bytes);
    try {
        // The file opens with the offset of its block table. The entry count stands 8 bytes into
        // that table.
        const std::uint32_t table = data.U32LE();
        data.Seek(table);
        data.Skip(8);
        const std::int32_t entries = data.I32LE();
        // Tested before the cast to unsigned below, which would turn a negative count into a huge
        // one.
        if (entries < 0) {
            file.problem = "its block table gives a negative number of entries";
            return file;
        }
        // Each entry takes at least 10 bytes: a count past the file's end is damage, not a size to
        // reserve.
        data.Require(10ull * static_cast<std::uint64_t>(entries), "the block table");
        for (std::int32_t e = 0; e < entries; ++e) {
            const std::size_t at = data.Position();
            // An entry is a 2-byte length, that many UTF-16 units, then a 4-byte offset and a
            // 4-byte size. A name of 5 units makes it 2 + 10 + 8 = 20 bytes; an empty name gives
            // the minimum of 10.
            const std::int16_t n = data.I16LE();
            if (n < 0 || n > kLongestName) {
                // The length may be negative, so it is appended with to_string; Format takes only
                // unsigned numbers.
                file.problem =
                    Format("the block table entry at offset %llu gives a name length of ", at) +
                    std::to_string(n);
                return file;
            }
            TrimbleTableEntry entry;
            bool ok = true;
            entry.name = data.Utf16Field(static_cast<std::uint64_t>(n), &ok);
            entry.offset = data.U32LE();
            entry.size = data.U32LE();
            file.table.push_back(std::move(entry));
        }
    } catch (const BinaryError& e) {
        file.problem = std::string("its block table is incomplete (") + e.what() + ")";
        return file;
    }
    // From here on a fault ends the reading but not the import: the blocks gathered so far stay in
    // the result, with problem or tagError saying why it stopped.
    file.usable = true;

    for (const TrimbleTableEntry& entry : file.table) {
        // Blocks are picked by a part of their name. With surfaces set, a name holding both marks
        // counts as a surface, so no entry is read twice.
        const bool surface = surfaces && entry.name.find("TSF") != std::string::npos;
        const bool linework = !surface && entry.name.find("LWK") != std::string::npos;
        if (!surface && !linework) continue;
        if (entry.offset >= data.Size()) {
            file.problem =
                Format("the block %s is said to lie at offset %llu, beyond the end of the file",
                       entry.name, entry.offset);
            return file;
        }
        data.Seek(entry.offset);
        TrimbleBlock block;
        block.name = entry.name;
        if (surface) {
            block.kind = TrimbleBlock::Kind::Surface;
            if (!Tagged(data, entry.offset, "TRMSRFCE")) {
                file.tagError = kTrimbleErrorAtSurface;
                return file;
            }
            // The damaged block is not added, but those before it are returned.
            if (!ReadSurfaceBlock(data, block, file.problem)) return file;
            file.blocks.push_back(std::move(block));
            continue;
        }
        if (!Tagged(data, entry.offset, "TRMLINES")) {
            file.tagError = kTrimbleErrorAtLines;
            return file;
        }
        data.Skip(8);
        if (!data.Has(2)) {
            file.problem = Format("the line work block %s ends after its tag", entry.name);
            return file;
        }
        const int major = data.U8();
        const int minor = data.U8();
        // Skipped without a message, and the entries after it are still read.
        if (major != 1 || (minor != 6 && minor != 4 && minor != 2)) continue;  // another version
        if (!data.Has(8)) {
            file.problem = Format("the line work block %s ends before its origin", entry.name);
            return file;
        }
        const double ox = data.I32LE();
        const double oy = data.I32LE();
        ReadLineworkRecords(data, minor, ox, oy, block, file.problem);
        // Added before the problem is looked at, so that the records read ahead of the damage are
        // imported.
        file.blocks.push_back(std::move(block));
        if (!file.problem.empty()) return file;
    }
    return file;
}

namespace {

// Adds the decoded content to the job. It holds references to the document and its point database,
// which must outlive it, and hands out the consecutive point numbers that strings and triangles
// then refer to.
class CTrimbleImport {
public:
    CTrimbleImport(CBrantlowDoc& doc, platform::Progress& progress)
        : m_doc(doc),
          m_points(doc.m_points),
          m_progress(progress),
          m_unit(doc.m_nLengthUnit),
          m_batch(doc.m_points)
    {
        // Numbering starts above the highest number in use, and at 1 at the lowest, which leaves 0
        // free to mean a refused point in Add.
        m_next = std::max<std::int64_t>(m_points.GetHighestNumber(), 0) + 1;
    }

    // Asks whether the last of these points would still have a valid number: with m_next = 101, 50
    // points end at 150. Zero points fit even when the highest number is already taken.
    bool Fits(std::int64_t points) const { return m_next + points - 1 <= kHighestNumber; }

    // Adds the next point of the file (lengths in metres): its number, or 0
    // when the job could not keep it (the number is used all the same).
    std::int32_t Add(const char* layer, double x, double y, double height, double designHeight)
    {
        // Relies on Fits having been asked for the whole file; otherwise the narrowing could give
        // a wrong number. The number is spent before the job decides, so the file's point i is
        // always the first number plus i.
        const auto number = static_cast<std::int32_t>(m_next++);
        if (m_batch.Add(layer, number, Length(x, m_unit), Length(y, m_unit), Length(height, m_unit),
                        "", "", 0, kNoValue, kNoValue, Length(designHeight, m_unit), 0,
                        ++m_offered) < 0)
            return 0;
        return number;
    }

    // Rebuilds the indexes and tells the summary what was added and refused.
    void Finish(ImportSummary& summary)
    {
        // Tells the summary that the places given with each Add count points of the file, not
        // lines.
        summary.place = SourcePlace::Point;
        m_batch.Finish(summary);
    }

    void Linework(const TrimbleBlock& block, TrimbleResult& r)
    {
        m_progress.SetText("Reading line work block " + block.name);
        // As a float this is 999999986991104, a little under kNoValue. Code that looks for a
        // missing value must therefore compare with a limit, as Length does, and not for equality.
        const float none = static_cast<float>(kNoValue);
        // One store per folder name, handed over in the order the names first appear.
        std::vector<std::unique_ptr<CStringStore>> stores;
        // The returned reference stays good while more stores are added: a growing vector moves
        // the unique_ptrs, not the stores they own.
        auto storeFor = [&](const std::string& name) -> CStringStore& {
            for (auto& s : stores)
                if (s->GetName() == name) return *s;
            auto store = std::make_unique<CStringStore>(name);
            store->SetName(name);
            store->SetFileParts(m_doc.GetDrive(), m_doc.GetDirectory(), m_doc.GetJobName());
            store->SetPointDatabase(&m_points);
            stores.push_back(std::move(store));
            return *stores.back();
        };
        for (const TrimbleLineworkRecord& rec : block.records) {
            // A point record becomes a bare point on its own layer and makes no string.
            if (rec.type == 5) {
                if (Add("points", rec.x[0], rec.y[0], none, none)) ++r.points;
                continue;
            }
            const bool arc = rec.type == 4;
            CStringStore& store = storeFor(arc ? "arc" : "multi");
            store.AddStringEx(arc ? "arc" : "multi", 0,
                              static_cast<int>(LineworkColour(rec.colourIndex)), 1, 1, "0", 1, 0,
                              "");
            // Counted as soon as it is added, whatever number of its points the job then keeps.
            ++r.strings;
            if (arc) {
                // The middle of the arc first, as its start; the arc's own start marks it.
                // An arc the job could not keep whole joins what is left plainly.
                const int order[3] = {1, 0, 2};
                // Belongs to the order above: P1 goes in first, then P0 with type 1, then P2. From
                // number 101 on, P1 is 101, P0 is 102 and carries the mark, and P2 is 103.
                const int type[3] = {0, 1, 0};
                std::int32_t numbers[3];
                for (int k = 0; k < 3; ++k) {
                    numbers[k] = Add("0", rec.x[order[k]], rec.y[order[k]], none, none);
                    r.points += numbers[k] != 0;
                }
                // If any of the three is refused, the mark is dropped and the remaining points are
                // joined with type 0.
                const bool whole = numbers[0] && numbers[1] && numbers[2];
                for (int k = 0; k < 3; ++k)
                    if (numbers[k]) store.AddVertex(numbers[k], whole ? type[k] : 0);
            } else {
                for (std::size_t k = 0; k < rec.x.size(); ++k) {
                    const std::int32_t number = Add("0", rec.x[k], rec.y[k], none, none);
                    // A refused vertex is left out and its neighbours are joined directly.
                    if (!number) continue;
                    store.AddVertex(number, 0);
                    ++r.points;
                }
            }
        }
        // Done after all records, so each store is complete when handed over. The release gives up
        // ownership, and the store must not be used here afterwards.
        for (auto& store : stores) m_doc.AddStringsToFolder(store.release(), 0, 0);
        ++r.lineworkBlocks;
    }

    void Surface(const TrimbleBlock& block, SurfaceKind kind, TrimbleResult& r)
    {
        m_progress.SetText("Reading triangle block " + block.name);
        const TrimbleSurfaceBlock& s = block.surface;
        // Taken before any Add, because the file's zero-based index i becomes the number first + i
        // below.
        const std::int64_t first = m_next;
        const double none = kNoValue;
        const bool design = kind == kSurfaceDesign;
        // A triangle needs all three corners kept by the job.
        std::vector<bool> kept(s.x.size(), false);
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const double h = s.height[i];
            // The file's single height goes to the design height or to the natural height,
            // according to the kind, and the other gets no value.
            kept[i] = Add("0", s.x[i], s.y[i], design ? none : h, design ? h : none) != 0;
            r.points += kept[i];
        }
        // Finish runs only after the last block, so the new points are indexed here, ahead of the
        // triangles that name them.
        m_points.RebuildIndexes(nullptr);
        const auto points = static_cast<std::int32_t>(s.x.size());
        const auto edges = static_cast<std::int32_t>(s.edgeStart.size());
        std::vector<std::int32_t> c1, c2, c3;
        for (std::size_t t = 0; t + 2 < s.triangleEdges.size(); t += 3) {
            std::int32_t ends[6];
            bool known = true;
            // Follows each of the three edge indexes to its two end points and stops at the first
            // that is out of range or leads to a refused point. Only when known stays true are all
            // six ends filled in.
            for (int k = 0; k < 3 && known; ++k) {
                const std::int32_t e = s.triangleEdges[t + k];
                known = e >= 0 && e < edges && s.edgeStart[e] >= 0 && s.edgeStart[e] < points &&
                        s.edgeEnd[e] >= 0 && s.edgeEnd[e] < points &&
                        kept[static_cast<std::size_t>(s.edgeStart[e])] &&
                        kept[static_cast<std::size_t>(s.edgeEnd[e])];
                if (known) {
                    // With first = 101, an edge from point 0 to point 2 gives the ends 101 and
                    // 103.
                    ends[2 * k] = static_cast<std::int32_t>(first + s.edgeStart[e]);
                    ends[2 * k + 1] = static_cast<std::int32_t>(first + s.edgeEnd[e]);
                }
            }
            std::int32_t corners[3];
            // The order matters: ends may be partly unset when known is false, and the short
            // circuit keeps it from being read.
            if (!known || !TriangleCornersFromEdges(ends, corners)) {
                ++r.droppedTriangles;
                continue;
            }
            c1.push_back(corners[0]);
            c2.push_back(corners[1]);
            c3.push_back(corners[2]);
        }
        r.triangles += static_cast<std::int64_t>(c1.size());
        // When no triangle of the block survives, the surface is not touched at all.
        if (!c1.empty()) {
            CSurfaceServices services(m_doc);
            services.SetSurfaceTriangles(kind, 1, c1, c2, c3, true);
        }
        ++r.surfaceBlocks;
    }

    // The number the next Add will use. ImportTtmBytes reads it before adding, to turn vertex
    // numbers into point numbers.
    std::int64_t m_next = 1;

private:
    CBrantlowDoc& m_doc;
    CPointDatabase& m_points;
    platform::Progress& m_progress;
    int m_unit;
    CPointBatch m_batch;
    std::int64_t m_offered = 0;  // points of the file offered to the job
};

// Called before anything has been added, so the job stays as it was. The reason is given without a
// full stop, which is added here.
ImportSummary Refuse(platform::Prompt& prompt, const char* format, const std::string& path,
                     const std::string& why)
{
    ImportSummary summary;
    summary.status = ReadStatus::Failed;
    summary.failure =
        Format("The file %s cannot be imported as a ", path) + format + " file: " + why + ".";
    prompt.Message(summary.failure);
    return summary;
}

// Called once with the total over all surface blocks, so the user gets one message and not one per
// triangle.
void TellDropped(platform::Prompt& prompt, std::int64_t dropped)
{
    if (dropped <= 0) return;
    char text[300];
    std::snprintf(
        text, sizeof text,
        "%s: %lld triangles of the file do not close over three of its points; they were left out.",
        kTrimbleErrorInTri, static_cast<long long>(dropped));
    prompt.Message(text);
}

// The points of a file the job could not keep, told once.
void TellRefused(platform::Prompt& prompt, const ImportSummary& summary)
{
    // Needs the summary after Finish has filled in the refused points.
    if (summary.malformedLines > 0) prompt.Message(SkippedText(summary));
}

void TellDamage(platform::Prompt& prompt, const std::string& path, const std::string& problem)
{
    if (problem.empty()) return;
    prompt.Message(Format("The file %s is damaged: ", path) + problem +
                   ".\nWhat could be read before that point was imported.");
}

}  // namespace

ImportSummary ImportTrimbleContainerBytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                                          const std::string& path, bool svd, SurfaceKind kind,
                                          platform::Prompt& prompt, platform::Progress& progress,
                                          TrimbleResult* out)
{
    const char* format = svd ? "Trimble SVD" : "Trimble SVL";
    ImportSummary summary;
    // Empty input returns the default summary without a message and without touching the job.
    if (bytes.empty()) return summary;
    const TrimbleContainer file = DecodeTrimbleContainer(bytes, svd);
    if (!file.usable) return Refuse(prompt, format, path, file.problem);

    CTrimbleImport reader(doc, progress);
    // Counts the points of every decoded block before the first is added, so that running out of
    // numbers refuses the whole file. A block fills either its surface or its records, and the
    // other part adds zero.
    std::int64_t needed = 0;
    for (const TrimbleBlock& b : file.blocks) {
        needed += static_cast<std::int64_t>(b.surface.x.size());
        for (const auto& r : b.records) needed += static_cast<std::int64_t>(r.x.size());
    }
    if (!reader.Fits(needed))
        return Refuse(prompt, format, path,
                      "the point numbers it needs would pass the largest point number");

    TrimbleResult result;
    for (const TrimbleBlock& b : file.blocks) {
        if (b.kind == TrimbleBlock::Kind::Surface)
            reader.Surface(b, kind, result);
        else
            reader.Linework(b, result);
    }
    // Comes after the last block and before the messages, since TellRefused reads what it puts in
    // the summary.
    reader.Finish(summary);
    // The decoder returns at once on either fault, so at most one of tagError and problem is set
    // and the user hears of a single stop.
    if (!file.tagError.empty()) prompt.Message(file.tagError);
    TellDropped(prompt, result.droppedTriangles);
    TellRefused(prompt, summary);
    TellDamage(prompt, path, file.problem);
    // Only kept points count. When the job refused all of them, the document is not marked as
    // changed and the status says that nothing was imported.
    if (result.points > 0) doc.SetModifiedFlag(true);
    summary.pointsAdded = result.points;
    summary.status = result.points > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) *out = result;
    return summary;
}

TtmModel DecodeTtm(std::span<const std::uint8_t> bytes)
{
    TtmModel model;
    const BinaryReader data(bytes);
    std::uint64_t vertexAt = 0, vertexCount = 0, triangleAt = 0, triangleCount = 0;
    unsigned vertexSize = 0, triangleSize = 0;
    try {
        BinaryReader h = data;
        // The northing of the origin is stored before the easting, and the vertex records below
        // keep the same order.
        h.Seek(57);
        model.originY = h.F64LE();
        model.originX = h.F64LE();
        h.Seek(109);
        // Offsets and counts are read as signed but meant unsigned. Going through uint32 keeps a
        // value above 2147483647 from being sign-extended in the 64-bit variable.
        vertexAt = static_cast<std::uint32_t>(h.I32LE());
        vertexCount = static_cast<std::uint32_t>(h.I32LE());
        vertexSize = h.U16LE();
        triangleAt = static_cast<std::uint32_t>(h.I32LE());
        triangleCount = static_cast<std::uint32_t>(h.I32LE());
        triangleSize = h.U16LE();
    } catch (const BinaryError&) {
        model.problem = "its header is incomplete";
        return model;
    }
    // The record size is the only thing that tells the layouts apart, so a size not listed cannot
    // be read and refuses the file.
    if (vertexSize != 12 && vertexSize != 20 && vertexSize != 24) {
        model.problem =
            Format("its vertex records are %llu bytes long, not 12, 20 or 24", vertexSize);
        return model;
    }
    if (triangleSize != 12 && triangleSize != 18 && triangleSize != 24) {
        model.problem =
            Format("its triangle records are %llu bytes long, not 12, 18 or 24", triangleSize);
        return model;
    }
    // The product is formed in 64 bits: a 32-bit count times at most 24 cannot overflow. The
    // reserves below depend on this test, which ties the counts to bytes the file really holds.
    if (!data.HasAt(vertexAt, vertexCount * vertexSize)) {
        model.problem = "its vertex table runs past the end of the file";
        return model;
    }
    if (!data.HasAt(triangleAt, triangleCount * triangleSize)) {
        model.problem = "its triangle table runs past the end of the file";
        return model;
    }
    if (!std::isfinite(model.originX) || !std::isfinite(model.originY)) {
        model.problem = "its origin is not a number";
        return model;
    }
    BinaryReader v = data.SubAt(vertexAt, vertexCount * vertexSize);
    model.x.reserve(vertexCount);
    model.y.reserve(vertexCount);
    model.height.reserve(vertexCount);
    for (std::uint64_t i = 0; i < vertexCount; ++i) {
        BinaryReader rec = v.Sub(vertexSize);
        double north = 0, east = 0, z = 0;
        // 12 bytes are three floats, 20 are two doubles and a float, and 24 are three doubles.
        if (vertexSize == 12) {
            north = rec.F32LE();
            east = rec.F32LE();
            z = rec.F32LE();
        } else {
            north = rec.F64LE();
            east = rec.F64LE();
            z = vertexSize == 20 ? rec.F32LE() : rec.F64LE();
        }
        // North is added to Y and east to X, swapping the file's order into the x, y order of the
        // model.
        model.x.push_back(model.originX + east);
        model.y.push_back(model.originY + north);
        model.height.push_back(z);
    }
    BinaryReader t = data.SubAt(triangleAt, triangleCount * triangleSize);
    model.corners.reserve(3 * triangleCount);
    for (std::uint64_t i = 0; i < triangleCount; ++i) {
        // Records are taken at their full size, though only the three corners are read from them:
        // 12 of 24 bytes, or 6 of 12 or 18. The rest of each record is passed over.
        BinaryReader rec = t.Sub(triangleSize);
        for (int k = 0; k < 3; ++k)
            model.corners.push_back(triangleSize == 24 ? std::int64_t{rec.I32LE()}
                                                       : std::int64_t{rec.I16LE()});
    }
    model.usable = true;
    return model;
}

ImportSummary ImportTtmBytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, SurfaceKind kind, platform::Prompt& prompt,
                             platform::Progress& progress, TrimbleResult* out)
{
    ImportSummary summary;
    if (bytes.empty()) return summary;
    const TtmModel model = DecodeTtm(bytes);
    if (!model.usable) return Refuse(prompt, "Trimble TTM", path, model.problem);
    // Decoding has succeeded as a whole by now: unlike a container, a damaged model is refused
    // outright and never imported in part.
    CTrimbleImport reader(doc, progress);
    const auto V = static_cast<std::int64_t>(model.x.size());
    if (!reader.Fits(V))
        return Refuse(prompt, "Trimble TTM", path,
                      "the point numbers it needs would pass the largest point number");
    // Must be read before the loop, since Add moves m_next on.
    const std::int64_t first = reader.m_next;
    const bool design = kind == kSurfaceDesign;
    const double none = kNoValue;
    std::vector<bool> kept(static_cast<std::size_t>(V), false);
    for (std::int64_t i = 0; i < V; ++i) {
        // The progress text changes once every 1000 points, starting with the first.
        if (i % 1000 == 0) progress.SetText(PointProgressText(i, V));
        const double h = model.height[static_cast<std::size_t>(i)];
        kept[static_cast<std::size_t>(i)] = reader.Add("0", model.x[static_cast<std::size_t>(i)],
                                                       model.y[static_cast<std::size_t>(i)],
                                                       design ? none : h, design ? h : none) != 0;
    }
    // All points are in, so the batch is closed before the surface that refers to them is built.
    reader.Finish(summary);
    TrimbleResult result;
    result.points = summary.pointsAdded;
    // Vertex numbers in the file start at 1, so 0 and negative numbers are turned down here along
    // with those past the end and those of refused points.
    auto keptCorner = [&](std::int64_t v) {
        return v >= 1 && v <= V && kept[static_cast<std::size_t>(v - 1)];
    };
    std::vector<std::int32_t> c1, c2, c3;
    for (std::size_t t = 0; t + 2 < model.corners.size(); t += 3) {
        const std::int64_t a = model.corners[t], b = model.corners[t + 1], c = model.corners[t + 2];
        if (!keptCorner(a) || !keptCorner(b) || !keptCorner(c)) {
            ++result.droppedTriangles;
            continue;
        }
        // With first = 101, vertex 1 is point 101 and vertex 4 is point 104. The narrowing holds
        // because Fits has passed V points and each corner is at most V.
        c1.push_back(static_cast<std::int32_t>(first + a - 1));
        c2.push_back(static_cast<std::int32_t>(first + b - 1));
        c3.push_back(static_cast<std::int32_t>(first + c - 1));
    }
    result.triangles = static_cast<std::int64_t>(c1.size());
    if (!c1.empty()) {
        CSurfaceServices services(doc);
        // If the surface cannot be added, the points stay in the job and the import still counts
        // as done.
        if (!services.AddSurfaceFromTriangles(kind, 1, c1, c2, c3))
            prompt.Message(
                "The surface of the file could not be added: the job has as many surfaces as it "
                "can hold.");
    }
    if (result.droppedTriangles > 0) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%lld triangles of the file name vertices it does not hold, or that the job could "
            "not keep; they were left out.",
            static_cast<long long>(result.droppedTriangles));
        prompt.Message(text);
    }
    TellRefused(prompt, summary);
    if (result.points > 0) doc.SetModifiedFlag(true);
    summary.status = result.points > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) *out = result;
    return summary;
}

ImportSummary ButtonSVL(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTrimbleCannotOpen, file, path, summary)) return summary;
    // The surface kind has no effect here: without the svd reading the decoder makes no surface
    // blocks. The local file object keeps the bytes alive for the whole call, as the import takes
    // only a span of them.
    return ImportTrimbleContainerBytes(context.doc, file.bytes, path, false, kSurfaceDesign,
                                       context.prompt, context.progress);
}

ImportSummary ButtonSVD(ImportContext& context)
{
    // The question comes before the file.
    const SurfaceKind kind = AskTrimbleSurfaceKind(context.prompt);
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTrimbleCannotOpen, file, path, summary)) return summary;
    return ImportTrimbleContainerBytes(context.doc, file.bytes, path, true, kind, context.prompt,
                                       context.progress);
}

ImportSummary ButtonTTM(ImportContext& context)
{
    // Asked before the file is fetched, as in ButtonSVD, so the answer is spent if the file then
    // cannot be taken.
    const SurfaceKind kind = AskTrimbleSurfaceKind(context.prompt);
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTrimbleCannotOpen, file, path, summary)) return summary;
    return ImportTtmBytes(context.doc, file.bytes, path, kind, context.prompt, context.progress);
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Nothing else here names this object or the two below; they take effect by being constructed as
// the program starts. The flag, member name, operation and read function of an entry must all
// belong to the same reader.
const DeclareImportFormat kTtmFormat{{
    .command = 33443,
    .label = "Trimble TTM",
    .initialName = "*.ttm",
    .filter = "TTM files (*.ttm) | *.ttm||",
    .tail = Tail::C,
    .flag = static_cast<int>(ReaderFlag::TTM),
    .memberName = "m_bTTM",
    .operation = "ButtonTTM",
    .read = [](ImportContext& context) { return ButtonTTM(context); },
}};

const DeclareImportFormat kSvdFormat{{
    .command = 33476,
    .label = "Trimble SVD",
    .initialName = "*.svd",
    .filter = "SVD files (*.svd) | *.svd||",
    .tail = Tail::D,
    .flag = static_cast<int>(ReaderFlag::SVD),
    .memberName = "m_bSVD",
    .operation = "ButtonSVD",
    .read = [](ImportContext& context) { return ButtonSVD(context); },
}};

const DeclareImportFormat kSvlFormat{{
    .command = 33477,
    .label = "Trimble SVL",
    .initialName = "*.svl",
    .filter = "SVL files (*.svl) | *.svl||",
    .tail = Tail::D,
    .flag = static_cast<int>(ReaderFlag::SVL),
    .memberName = "m_bSVL",
    .operation = "ButtonSVL",
    .read = [](ImportContext& context) { return ButtonSVL(context); },
}};

}  // namespace
}  // namespace import
