/*
 * Brings .pt3 points, .tn3 surfaces, .gc3 control points and .ln3 line work into the job. Each
 * Button function fetches the file's bytes and hands them to its Import...Bytes function, which
 * first decodes the file into local lists. Files of which nothing could be decoded, or whose
 * points would pass the largest number, are refused before the job is touched. After that the
 * points go in through a CPointBatch, and surfaces, attributes or strings are attached to them.
 * Records refer to each other by position in the file, so the decoded lists must keep their order.
 * Skipped points and damage are told last.
 */
#include "import/TopconCivilImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/Arcs.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "import/BinaryReader.h"
#include "import/PointBatch.h"
#include "import/TopconBlockFile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceServices.h"

using core::kUnitMetres;
using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace import {

namespace {

constexpr double kNoValue = 1e15;
// Point numbers end up in 32-bit integers, so sums are formed in 64 bits and compared with this
// limit before they are narrowed.
constexpr std::int64_t kHighestNumber = std::numeric_limits<std::int32_t>::max();
constexpr double kDegreesPerRadian = 57.29577951308232;
// What our own points file writes for a point without a height.
constexpr double kNoHeightMarker = -9999.0;

std::string Printf(const char* format, const std::string& a)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, a.c_str());
    return text;
}

// Both arguments are passed as unsigned long long, so formats must use %llu; a format with one
// placeholder ignores the second.
std::string Text2(const char* format, unsigned long long a, unsigned long long b = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::int64_t NextThousand(std::int64_t highest)
{
    // The integer division rounds down, so the result always lies above `highest`: 0 and 250 give
    // 1000, 1234 gives 2000, and 999 gives 2000 as well.
    return (highest + 1) / 1000 * 1000 + 1000;
}

// A length of the file (metres) in the job's unit; no value, and what is no
// number, stay as they are for the job to judge.
double Length(double metres, int unit)
{
    // Scaling the no-value marker would turn it into another number that might no longer be
    // recognised.
    if (!std::isfinite(metres) || std::fabs(metres) >= CPointDatabase::kNoValueLimit) return metres;
    ConvertUnits(kUnitMetres, unit, &metres);
    return metres;
}

// Heights outside the window of the machine files are no value; one that is
// no number stays so, for the job to refuse.
double Windowed(double height)
{
    // The limits are in metres, so this has to run before Length. Heights of exactly -1000 and
    // 15000 are kept.
    return std::isfinite(height) && (height < -1000 || height > 15000) ? kNoValue : height;
}

// The points of a file the job could not keep, told once.
void TellRefused(platform::Prompt& prompt, ImportSummary& summary)
{
    // Call this after the batch has finished, and after any other summary has been merged in, so
    // that the count is complete.
    summary.place = SourcePlace::Point;
    if (summary.malformedLines > 0) prompt.Message(SkippedText(summary));
}

// What our own lines file writes for a vertex without a height.
double LineHeight(float height)
{
    // -999 is exact in a float, so testing for equality is reliable here.
    return height == -999.0f ? kNoValue : height;
}

// Used for layer offsets: one that is no number would otherwise spoil the coordinates of every
// point on the layer.
double Finite(double v)
{
    return std::isfinite(v) ? v : 0;
}

// Returns a failed summary the importer can pass straight on. It is called only before the job is
// changed, so a refused file leaves nothing behind.
ImportSummary Refuse(platform::Prompt& prompt, const char* kind, const std::string& path,
                     const std::string& why)
{
    ImportSummary summary;
    summary.status = ReadStatus::Failed;
    summary.failure =
        "The file " + path + " cannot be imported as a Topcon " + kind + " file: " + why + ".";
    prompt.Message(summary.failure);
    return summary;
}

void TellDamage(platform::Prompt& prompt, const std::string& path, const std::string& problem)
{
    // An empty problem means the file was read to its end. The message says the readable part was
    // imported, so call this after the points are in.
    if (problem.empty()) return;
    prompt.Message("The file " + path + " is damaged: " + problem +
                   ".\nWhat could be read before that point was imported.");
}

void Progress(platform::Progress& progress, std::int64_t index, std::int64_t count)
{
    // Speaks up at every hundredth index from 0 on: 250 points give three updates.
    if (index % 100 == 0) progress.SetText(PointProgressText(index, count));
}

// The title and the directory that follows it: where the first directory
// entry lies (28: u16 length of the title in units, the title, u16 count).
bool SkipTitle(BinaryReader& data, std::string& problem)
{
    try {
        // A title of 5 units leaves the reader at offset 40: 28, plus 2 for the length, plus 10
        // for the text.
        data.Seek(28);
        const std::uint16_t n = data.U16LE();
        data.Skip(2ull * n);
        return true;
    } catch (const BinaryError& e) {
        problem = std::string("its header is incomplete (") + e.what() + ")";
        return false;
    }
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// ---- .pt3 --------------------------------------------------------------------------------

// The number a point's name gives: leading blanks, an optional sign and the
// digits that follow; 0 when the name has no leading digits.
std::int64_t NumberOfName(const std::string& name)
{
    // "  12A" gives 12, "-7" gives -7 and "A5" gives 0. The caller treats zero and negative
    // results as no usable number.
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    bool negative = false;
    // The index moves past either sign, but only a minus is remembered.
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    std::int64_t v = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        v = v * 10 + (name[i] - '0');
        // Once over the limit the value is held one above it, so a name with any number of digits
        // cannot overflow the 64-bit product and still counts as too large.
        if (v > kHighestNumber) v = kHighestNumber + 1;  // too large to be a number
    }
    return negative ? -v : v;
}

// A point as the file describes it, in metres and with its layer's offset already added. Its
// number is provisional: it may be zero, negative, too large or taken until the renumbering pass
// is over.
struct PlannedPoint {
    std::int64_t number = 0;
    std::string layer, description, code;
    double x = 0, y = 0, z = 0;
};

}  // namespace

// Gives the colour of a palette index with red in the lowest byte, then green, then blue. Indices
// 0 to 9 and 250 to 255 come from tables, those between are computed from hue, saturation and
// value.
std::uint32_t AciColour(int index)
{
    auto rgb = [](int r, int g, int b) {
        return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
               (static_cast<std::uint32_t>(b) << 16);
    };
    // An index outside the palette becomes 7, which is white in the table below.
    if (index < 0 || index > 255) index = 7;
    static const int kFirst[10][3] = {
        {0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
        {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    if (index < 10) return rgb(kFirst[index][0], kFirst[index][1], kFirst[index][2]);
    static const int kGreys[6] = {84, 91, 152, 187, 221, 255};
    if (index >= 250) return rgb(kGreys[index - 250], kGreys[index - 250], kGreys[index - 250]);
    // Ten shades per hue, hues 15 degrees apart: five values, each fully
    // saturated and half saturated.
    static const double kValues[5] = {255, 166, 128, 76, 38};
    // The tens of k choose the hue, the pair within the ten chooses the value, and an odd k halves
    // the saturation. Index 31 gives k = 21: hue 30, value 255, saturation 0.5.
    const int k = index - 10;
    const double hue = 15.0 * (k / 10);
    const double v = kValues[(k % 10) / 2];
    const double s = (k % 2) ? 0.5 : 1.0;
    const double c = v * s;
    const double h = hue / 60.0;
    // The second strongest component; `m` is then added to all three to bring the strongest up to
    // `v`. For index 31, c and m are 127.5 and x is 63.75, which makes red 255, green 191 and blue
    // 128.
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    // The largest hue is 345, so h stays below 6 and the default case takes the last sixth of the
    // circle.
    switch (static_cast<int>(h)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    auto byte = [](double value) {
        return static_cast<int>(std::clamp(std::lround(value), 0l, 255l));
    };
    return rgb(byte(r + m), byte(g + m), byte(b + m));
}

// Points are planned first and added afterwards, because a free number for one point depends on
// the numbers of all the others. Coordinates, names and layers sit in separate lists and are
// joined here through the point objects.
ImportSummary ImportPT3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* out)
{
    ImportSummary summary;
    // An empty file returns the summary as it was created, without a message.
    if (bytes.empty()) return summary;
    BinaryReader data(bytes);
    std::string problem;
    std::uint64_t firstBlock = 0;
    if (!SkipTitle(data, problem)) return Refuse(prompt, "PT3", path, problem);
    try {
        data.Skip(2);               // the number of directory entries
        data.Skip(2 + 4);           // the first entry's kind and second value
        firstBlock = data.U32LE();  // all 32 bits: the first block may lie beyond 64 KiB
    } catch (const BinaryError& e) {
        return Refuse(prompt, "PT3", path,
                      std::string(import::kDirectoryIncomplete) + e.what() + ")");
    }
    import::TopconRecords r;
    const import::WalkResult walk = import::WalkBlocks(import::Dialect::PT3, data, firstBlock, r);
    // Only a file without a single decoded block is refused. When later blocks are damaged the
    // import goes on, and the user is told at the end.
    if (walk.blocks == 0 && !walk.problem.empty()) return Refuse(prompt, "PT3", path, walk.problem);

    CPointDatabase& points = doc.m_points;
    const int unit = doc.m_nLengthUnit;
    // The plan: every point with coordinates, numbered from its name.
    std::vector<PlannedPoint> plan;
    std::int64_t highest = std::max<std::int64_t>(points.GetHighestNumber(), 0);
    std::int64_t j = highest + 1;
    // In an empty job unnamed points start at 1; in a job whose highest number is 250 they start
    // at 1000.
    if (j > 1) j = NextThousand(highest);
    for (const auto& p : r.m_Block01) {
        PlannedPoint planned;
        // A layer index beyond the list leaves the point with an empty layer name and no offset.
        if (p.w[6] < r.m_Block0B.size()) {
            const auto& layer = r.m_Block0B[p.w[6]];
            planned.layer = layer.name;
            planned.x = Finite(layer.offsetEast);
            planned.y = Finite(layer.offsetNorth);
        }
        // The same entry number addresses the coordinates and, further down, the text references,
        // so those two lists run in parallel.
        const std::int64_t at = import::EntryOf(p.w[1], p.w[2]);
        // A point without coordinates is left out of the plan and does not use up a number.
        if (at >= static_cast<std::int64_t>(r.m_Block02.size())) continue;
        std::string name;
        bool named = false;
        if (at < static_cast<std::int64_t>(r.m_Block05.size())) {
            const auto& links = r.m_Block05[static_cast<std::size_t>(at)];
            // The reference is (text kind, block, index). If it names no text, the point counts as
            // unnamed and takes the running number.
            named = r.LookUpText(links.w[0], links.w[1], links.w[2], name);
            if (links.w[3] != 0 && links.w[4] != import::kNoReferenceBlock)
                r.LookUpText(links.w[3], links.w[4], links.w[5], planned.description);
        }
        if (named) {
            j = NumberOfName(name);
            // A name that gives no point number (a letter first, a sign, too
            // many digits) stays with the point as its code; the point is
            // numbered afresh below rather than refused.
            if (j <= 0 || j > kHighestNumber) planned.code = Trim(name);
        }
        const auto& xyz = r.m_Block02[static_cast<std::size_t>(at)];
        planned.number = j;
        planned.x += xyz.x;
        planned.y += xyz.y;
        // The height is compared in metres, before any conversion, so that the marker still
        // matches exactly.
        planned.z = xyz.z == kNoHeightMarker ? kNoValue : xyz.z;
        plan.push_back(std::move(planned));
        // Unnamed points count on from the last one: after a point named 57 the next is planned as
        // 58. Whether that number is free is settled below.
        ++j;
    }

    // Numbers the job or an earlier point of the file holds, and names that
    // give none, are given afresh from the next thousand above the highest.
    std::unordered_set<std::int64_t> taken;
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) >= 0) taken.insert(points.GetPointNumber(i));
    // Usable numbers of the file raise the highest too, so the fresh range lies above both the
    // job's points and the file's.
    for (const auto& p : plan)
        if (p.number > 0 && p.number <= kHighestNumber) highest = std::max(highest, p.number);
    std::vector<std::size_t> again;
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const std::int64_t n = plan[k].number;
        // The first point to claim a number keeps it. With points 5, 5 and 7 and an empty job,
        // only the second 5 is renumbered, to 1000.
        if (n <= 0 || n > kHighestNumber || !taken.insert(n).second) again.push_back(k);
    }
    const std::int64_t from = NextThousand(highest);
    if (!again.empty()) {
        // The last check that can refuse the file, and it still comes before the first point is
        // added.
        if (from + static_cast<std::int64_t>(again.size()) > kHighestNumber)
            return Refuse(prompt, "PT3", path, import::kNumbersPastLargest);
        std::int64_t next = from;
        for (std::size_t k : again) plan[k].number = next++;
    }

    const std::int64_t count = static_cast<std::int64_t>(plan.size());
    CPointBatch batch(points);
    for (std::int64_t k = 0; k < count; ++k) {
        Progress(progress, k, count);
        const PlannedPoint& p = plan[static_cast<std::size_t>(k)];
        batch.Add(p.layer, p.number, Length(p.x, unit), Length(p.y, unit), Length(p.z, unit),
                  p.code, p.description, 0, kNoValue, kNoValue, kNoValue, 0, k + 1);
    }
    // The count of added points is read from the summary, so the batch must be finished first.
    batch.Finish(summary);
    const std::int64_t added = summary.pointsAdded;
    if (!again.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "There are %d duplicate points",
                      static_cast<int>(again.size()));
        prompt.Message(text);
        std::snprintf(text, sizeof text, "Duplicate points are renumbered starting at point %d",
                      static_cast<int>(from));
        prompt.Message(text);
    }
    TellRefused(prompt, summary);
    TellDamage(prompt, path, walk.problem);
    // The plan view follows with the job's extents.
    document::NotifyViewsImported(doc);
    doc.SetModifiedFlag(true);
    summary.status = added > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) {
        out->points = added;
        out->renumbered = static_cast<std::int64_t>(again.size());
        out->renumberedFrom = again.empty() ? 0 : static_cast<std::int32_t>(from);
    }
    return summary;
}

// ---- .tn3 --------------------------------------------------------------------------------

bool AskTN3Design(platform::Prompt& prompt)
{
    // Every answer other than Yes means a natural surface.
    return prompt.Question(std::string(kTN3SurfaceQuestion) + "\n\nYes: Design\nNo: Natural",
                           platform::QuestionButtons::YesNo,
                           platform::Answer::No) == platform::Answer::Yes;
}

// Vertices become points numbered consecutively from n0, so a triangle's corner position turns
// into a point number by addition. `design` decides both where the heights are stored and which
// surface the triangles form.
ImportSummary ImportTN3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, bool design, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* out)
{
    ImportSummary summary;
    if (bytes.empty()) return summary;
    BinaryReader data(bytes);
    std::string problem;
    std::uint64_t firstBlock = 0;
    if (!SkipTitle(data, problem)) return Refuse(prompt, "TN3", path, problem);
    try {
        // The entry count and the first entry's kind and second value, as in the .pt3 directory.
        data.Skip(2 + 2 + 4);
        firstBlock = data.U32LE();
    } catch (const BinaryError& e) {
        return Refuse(prompt, "TN3", path,
                      std::string(import::kDirectoryIncomplete) + e.what() + ")");
    }
    if (firstBlock > data.Size())
        return Refuse(
            prompt, "TN3", path,
            Text2("its first block is said to lie at offset %llu, beyond the end of the file",
                  firstBlock));

    struct Vertex {
        double east, north, height;
    };
    std::vector<Vertex> vertices;
    // Positions are stored as read and may lie beyond the vertex list; they are checked only when
    // the triangles are built.
    std::vector<std::int64_t> corners;  // three per triangle, positions in the vertex list
    // Block headers have 22 bytes in this format, with 32-bit counts and sizes, so the shared
    // 18-byte header reader does not fit.
    constexpr std::size_t kHeader = 22;
    data.Seek(firstBlock);
    std::size_t blocks = 0;
    while (data.Has(kHeader)) {
        const std::size_t at = data.Position();
        const std::uint16_t kind = data.U16LE();
        data.Skip(4);
        const std::uint32_t number = data.U32LE();
        const std::uint32_t size = data.U32LE();
        data.Skip(8);
        // The two decoded kinds have fixed record lengths. The size in the header serves only to
        // step over other kinds.
        const std::uint64_t stride = kind == 1 ? 24 : kind == 2 ? 36 : size;
        // Both factors fit in 32 bits, so the product cannot overflow 64 bits.
        if (!data.Has(stride * number)) {
            // Leaves the loop with the earlier blocks kept; TellDamage reports the place at the
            // end.
            problem = Text2(import::kBlockPastEnd, kind, at);
            break;
        }
        BinaryReader records = data.Sub(stride * number);
        if (kind == 1) {
            for (std::uint32_t k = 0; k < number; ++k) {
                Vertex v;
                // The file stores north before east.
                v.north = records.F64LE();
                v.east = records.F64LE();
                v.height = records.F64LE();
                vertices.push_back(v);
            }
        } else if (kind == 2) {
            for (std::uint32_t k = 0; k < number; ++k) {
                BinaryReader t = records.Sub(36);
                // Each corner takes 6 bytes, of which the last four are block and index: corner 1
                // is read at offsets 8 and 10.
                for (int c = 0; c < 3; ++c)
                    corners.push_back(import::EntryOf(t.U16LEAt(6 * c + 2), t.U16LEAt(6 * c + 4)));
            }
        }
        ++blocks;
    }
    if (blocks == 0 && !problem.empty()) return Refuse(prompt, "TN3", path, problem);

    CPointDatabase& points = doc.m_points;
    const std::int64_t n0 = std::max<std::int64_t>(points.GetHighestNumber(), 0) + 1;
    const std::int64_t V = static_cast<std::int64_t>(vertices.size());
    // Keeps the narrowing of corner numbers to 32 bits further down within range.
    if (n0 + V > kHighestNumber) return Refuse(prompt, "TN3", path, import::kNumbersPastLargest);

    const int unit = doc.m_nLengthUnit;
    CPointBatch batch(points);
    std::vector<bool> kept(static_cast<std::size_t>(V), false);
    for (std::int64_t i = 0; i < V; ++i) {
        Progress(progress, i, V);
        const Vertex& v = vertices[static_cast<std::size_t>(i)];
        const double h = Length(Windowed(v.height), unit);
        // A negative result means the job refused the vertex. Its number is then left unused, so
        // that the numbers of later vertices still match their positions. For a design surface the
        // height goes into a later argument and the point's own height is no value.
        kept[static_cast<std::size_t>(i)] =
            batch.Add("0", n0 + i, Length(v.east, unit), Length(v.north, unit),
                      design ? kNoValue : h, "", "", 0, kNoValue, kNoValue, design ? h : kNoValue,
                      0, i + 1) >= 0;
    }
    batch.Finish(summary);

    // Triangles whose corners all name vertices of the file that the job
    // kept; the others would join points of the job that are not of this
    // surface, or no point at all.
    std::vector<std::int32_t> c1, c2, c3;
    std::int64_t dropped = 0;
    // The range is tested first, because a position from the file may lie outside `kept`.
    auto keptCorner = [&](std::int64_t c) {
        return c >= 0 && c < V && kept[static_cast<std::size_t>(c)];
    };
    // One unusable corner drops the whole triangle. With n0 = 501, corner 12 becomes point 513.
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        if (!keptCorner(corners[t]) || !keptCorner(corners[t + 1]) || !keptCorner(corners[t + 2])) {
            ++dropped;
            continue;
        }
        c1.push_back(static_cast<std::int32_t>(n0 + corners[t]));
        c2.push_back(static_cast<std::int32_t>(n0 + corners[t + 1]));
        c3.push_back(static_cast<std::int32_t>(n0 + corners[t + 2]));
    }
    // Without a usable triangle no surface is created. The points stay in the job either way, also
    // when the surface cannot be added.
    if (!c1.empty()) {
        CSurfaceServices services(doc);
        if (!services.AddSurfaceFromTriangles(design ? kSurfaceDesign : kSurfaceNatural, 0, c1, c2,
                                              c3))
            prompt.Message(
                "The surface of the file could not be added: the job has as many surfaces as it "
                "can hold.");
    }
    if (dropped > 0) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%lld triangles of the file name vertices it does not hold, or that the job could "
            "not keep; they were left out.",
            static_cast<long long>(dropped));
        prompt.Message(text);
    }
    TellRefused(prompt, summary);
    TellDamage(prompt, path, problem);
    doc.SetModifiedFlag(true);
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) {
        out->points = summary.pointsAdded;
        out->triangles = static_cast<std::int64_t>(c1.size());
        out->droppedTriangles = dropped;
    }
    return summary;
}

// ---- .gc3 --------------------------------------------------------------------------------

ImportSummary ImportGC3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* out)
{
    ImportSummary summary;
    if (bytes.empty()) return summary;
    CPointDatabase& points = doc.m_points;
    // The number of the first control point; further down it goes up by one for each.
    std::int64_t n = std::max<std::int64_t>(points.GetHighestNumber(), 0) + 1;
    BinaryReader data(bytes);
    std::string problem;
    if (!SkipTitle(data, problem)) return Refuse(prompt, "GC3", path, problem);
    std::int64_t chain = -1;
    try {
        // A second counted text follows the title, and then 26 bytes that are not used.
        const std::uint16_t n2 = data.U16LE();
        data.Skip(2ull * n2);
        data.Skip(26);
        // Looks through at most 20 entries of 10 bytes and stops quietly when fewer bytes are
        // left.
        for (int e = 0; e < 20 && data.Has(10); ++e) {
            const std::uint16_t kind = data.U16LE();
            const std::int32_t size = data.I32LE();
            const std::int32_t offset = data.I32LE();
            // The size is part of the test because the loop below reads blocks of exactly 278
            // bytes: 14 of header and a record of 264.
            if (kind == 1 && size == 278) {
                chain = offset;
                break;
            }
        }
    } catch (const BinaryError& e) {
        return Refuse(prompt, "GC3", path,
                      std::string("its header is incomplete (") + e.what() + ")");
    }
    // Reached when no entry matched, and also when the matching entry holds a negative offset.
    if (chain < 0) {
        summary.status = ReadStatus::Failed;
        summary.failure = std::string(kTopconCantConvert) + kTopconSupportAddress;
        prompt.Message(summary.failure);
        return summary;
    }

    // One control point as read: angles in radians, coordinates and height in metres.
    struct Control {
        std::string name, second;
        double latitude, longitude, wgs84, north, east, height;
        std::uint32_t flags;
    };
    std::vector<Control> controls;
    std::set<std::int64_t> seen;
    bool unsupported = false;
    constexpr std::size_t kBlock = 278;
    // Follows the next offsets until -2. The offset is checked against the file and against those
    // already visited before a block is read, so a damaged chain ends with a message and keeps the
    // points read so far.
    for (std::int64_t at = chain; at != import::kNoBlock;) {
        if (at < 0 || !data.HasAt(static_cast<std::uint64_t>(at), kBlock)) {
            problem = Text2("a control point is said to lie at offset %llu, outside the file",
                            static_cast<unsigned long long>(at));
            break;
        }
        if (!seen.insert(at).second) {
            problem = Text2("its chain of control points returns to offset %llu (a loop)",
                            static_cast<unsigned long long>(at));
            break;
        }
        BinaryReader block = data.SubAt(static_cast<std::uint64_t>(at), kBlock);
        // A block of another kind ends the chain. The points before it are still imported, and the
        // message about it follows the import.
        if (block.U16LEAt(0) != 1) {
            unsupported = true;
            break;
        }
        const std::int32_t next = block.I32LEAt(6);
        BinaryReader rec = block.SubAt(14, 264);
        bool ok = true;
        Control c;
        c.name = Trim(rec.Utf16FieldAt(0, 33, &ok));
        c.second = Trim(rec.Utf16FieldAt(66, 65, &ok));
        c.latitude = rec.F64LEAt(196);
        c.longitude = rec.F64LEAt(204);
        c.wgs84 = rec.F64LEAt(212);
        c.north = rec.F64LEAt(220);
        c.east = rec.F64LEAt(228);
        c.height = rec.F64LEAt(236);
        c.flags = rec.U32LEAt(260);
        controls.push_back(std::move(c));
        at = next;
    }
    if (n + static_cast<std::int64_t>(controls.size()) > kHighestNumber)
        return Refuse(prompt, "GC3", path, import::kNumbersPastLargest);

    const int unit = doc.m_nLengthUnit;
    CAttributeTable& table = doc.m_attributes;
    const std::int64_t count = static_cast<std::int64_t>(controls.size());
    CPointBatch batch(points);
    for (std::int64_t k = 0; k < count; ++k) {
        Progress(progress, k, count);
        const Control& c = controls[static_cast<std::size_t>(k)];
        // The bench's code: what the file keeps beside its name (files this
        // program writes put the job point's code there), else its name.
        const std::string code = c.second.empty() ? c.name : c.second;
        // The returned record index is where the attributes are stored; it is negative when the
        // job refused the point.
        const std::int32_t record = batch.Add("0", n, Length(c.east, unit), Length(c.north, unit),
                                              Length(Windowed(c.height), unit), code, "", 0,
                                              kNoValue, kNoValue, kNoValue, 0, k + 1);
        // The geographic values are used only if the lowest flag bit is set and both angles are
        // numbers.
        if (record >= 0 && (c.flags & 1) && std::isfinite(c.latitude) &&
            std::isfinite(c.longitude)) {
            // Columns are asked for only when there is a value to store, so a file without such
            // values adds none to the job's table.
            table.SetDouble(record, table.AddColumn("Latitude", CAttributeTable::kDouble),
                            c.latitude * kDegreesPerRadian);
            table.SetDouble(record, table.AddColumn("Longitude", CAttributeTable::kDouble),
                            c.longitude * kDegreesPerRadian);
            // A height that is no number fails both comparisons and is left out, as are -999 and
            // 10000 themselves.
            if (c.wgs84 > -999 && c.wgs84 < 10000)
                table.SetDouble(record, table.AddColumn("WGS84 height", CAttributeTable::kDouble),
                                c.wgs84);
        }
        // Counts on for refused points too, so a point's number follows its place in the chain.
        ++n;
    }
    batch.Finish(summary);
    if (unsupported) prompt.Message(std::string(kTopconUnsupportedEntity) + kTopconSupportAddress);
    TellRefused(prompt, summary);
    TellDamage(prompt, path, problem);
    // The job is marked as changed only if a point really went in.
    if (summary.pointsAdded > 0) doc.SetModifiedFlag(true);
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) out->points = summary.pointsAdded;
    return summary;
}

// ---- .ln3 --------------------------------------------------------------------------------

ImportSummary ImportLN3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, TopconCivilResult* out)
{
    ImportSummary summary;
    if (bytes.empty()) return summary;
    BinaryReader data(bytes);
    std::string problem;
    if (!SkipTitle(data, problem)) return Refuse(prompt, "LN3", path, problem);
    std::uint64_t firstBlock = 0;
    try {
        // A directory without entries gets the general message that the file cannot be converted,
        // not the one for a damaged header.
        const std::uint16_t entries = data.U16LE();
        if (entries == 0) {
            summary.status = ReadStatus::Failed;
            summary.failure = std::string(kTopconCantConvert) + kTopconSupportAddress;
            prompt.Message(summary.failure);
            return summary;
        }
        data.Skip(2 + 4);
        firstBlock = data.U32LE();
    } catch (const BinaryError& e) {
        return Refuse(prompt, "LN3", path,
                      std::string(import::kDirectoryIncomplete) + e.what() + ")");
    }
    if (firstBlock > data.Size())
        return Refuse(
            prompt, "LN3", path,
            Text2("its first block is said to lie at offset %llu, beyond the end of the file",
                  firstBlock));

    // Coordinates relative to the layer's offset. A float keeps about seven digits, so the offset
    // is added only after the change to double.
    struct Vertex {
        float east, north, height;
    };
    struct Layer {
        std::string name;
        std::uint8_t colour = 0;
        double east = 0, north = 0;
    };
    // A run of `count` vertices from position `first` of the vertex list; neither is checked
    // against the list at this stage.
    struct Line {
        std::int64_t first = 0;
        std::int64_t count = 0;
        std::uint16_t layer = 0;
        bool closed = false;
    };
    std::vector<Vertex> vertices;
    std::vector<Layer> layers;
    std::vector<Line> lines;
    // Matched to the vertices by position. The list may be shorter, and a vertex without an entry
    // has a bulge of 0.
    std::vector<float> bulges;
    data.Seek(firstBlock);
    std::size_t blocks = 0;
    while (data.Has(import::kBlockHeaderSize)) {
        const std::size_t at = data.Position();
        const import::BlockHeader h = import::ReadBlockHeader(data);
        // Vertices take 12 bytes each, three floats, whatever record size the header gives.
        const std::uint64_t stride = h.kind == 1 ? 12 : h.recordSize;
        // The bytes of a record the kind's fields need.
        const std::uint64_t need = h.kind == 5 ? 154 : h.kind == 6 ? 17 : h.kind == 7 ? 4 : 0;
        if (!data.Has(stride * h.count)) {
            problem = Text2(import::kBlockPastEnd, h.kind, at);
            break;
        }
        // The needed lengths are the ends of the last fields read: 146 + 8 = 154 for a layer, the
        // flag byte at 16 for a line, one float for a bulge. An empty block passes with any record
        // size.
        if (h.count > 0 && need > 0 && stride < need) {
            problem = Text2("the records of kind %llu at offset %llu are too short to be read",
                            h.kind, at);
            break;
        }
        BinaryReader records = data.Sub(stride * h.count);
        // Blocks of other kinds are not looped over; their bytes have already been taken from
        // `data`.
        const bool decoded = h.kind == 1 || (h.kind >= 5 && h.kind <= 7);
        for (std::uint16_t k = 0; decoded && k < h.count; ++k) {
            BinaryReader rec = records.Sub(stride);
            switch (h.kind) {
            case 1:
                vertices.push_back({rec.F32LEAt(0), rec.F32LEAt(4), rec.F32LEAt(8)});
                break;
            case 5: {
                Layer l;
                bool ok = true;
                l.name = Trim(rec.Utf16FieldAt(2, 68, &ok));
                l.colour = rec.Data()[137];
                l.east = Finite(rec.F64LEAt(138));
                l.north = Finite(rec.F64LEAt(146));
                layers.push_back(std::move(l));
                break;
            }
            case 6: {
                Line line;
                line.first = import::EntryOf(rec.U16LEAt(2), rec.U16LEAt(4));
                line.count = rec.U16LEAt(12);
                line.layer = rec.U16LEAt(14);
                const std::uint8_t flag = rec.Data()[16];
                // In records of 21 bytes only the lowest bit of the flag counts, in others any
                // non-zero value does: a flag of 2 means open in the first and closed in the
                // second.
                line.closed = stride == 21 ? (flag & 1) != 0 : flag != 0;
                lines.push_back(line);
                break;
            }
            case 7:
                bulges.push_back(rec.F32LEAt(0));
                break;
            default:
                break;
            }
        }
        ++blocks;
    }
    if (blocks == 0 && !problem.empty()) return Refuse(prompt, "LN3", path, problem);

    CPointDatabase& points = doc.m_points;
    const std::int64_t n0 = std::max<std::int64_t>(points.GetHighestNumber(), 0) + 1;
    const std::int64_t V = static_cast<std::int64_t>(vertices.size());
    // Each vertex belongs to one line: lines that together use more vertices
    // than the file holds would multiply the strings (and arc centres)
    // without end.
    std::int64_t used = 0;
    // Runs are cut at the end of the list before they are added up: with 100 vertices, a line of
    // 20 that starts at 90 counts as 10.
    for (const Line& line : lines)
        if (line.first < V) used += std::min<std::int64_t>(line.count, V - line.first);
    if (used > V)
        return Refuse(
            prompt, "LN3", path,
            Text2("its lines use %llu vertices, more than the %llu vertices the file holds",
                  static_cast<unsigned long long>(used), static_cast<unsigned long long>(V)));
    std::int64_t arcs = 0;
    // Uses the same threshold as the string loop below, so each bulge that can give a centre is
    // counted.
    for (float b : bulges) arcs += std::fabs(b) > 1e-6f;
    // A used vertex gives at most one centre, so the smaller of the two counts is enough. Room for
    // vertices and centres together is checked before either is numbered.
    if (n0 + V + std::min(arcs, used) > kHighestNumber)
        return Refuse(prompt, "LN3", path, import::kNumbersPastLargest);

    // Layers.
    for (const Layer& l : layers)
        if (!l.name.empty()) doc.m_layers.AddLayer(l.name, AciColour(l.colour), "Continuous");

    // The layer of each vertex: each line's layer for as many vertices as it has.
    std::vector<std::int64_t> vertexLayer;
    // Goes by the counts alone, in the order of the lines: a line of 3 on layer 0 and one of 2 on
    // layer 1 give 0, 0, 0, 1, 1. The cut keeps the list no longer than the vertex list.
    for (const Line& line : lines) {
        if (static_cast<std::int64_t>(vertexLayer.size()) >= V) break;
        const std::int64_t n =
            std::min<std::int64_t>(line.count, V - static_cast<std::int64_t>(vertexLayer.size()));
        vertexLayer.insert(vertexLayer.end(), static_cast<std::size_t>(n), line.layer);
    }
    // Gives null for a vertex behind the last line's share and for a layer number the file does
    // not define. Callers then use no offset and an empty layer name.
    auto layerOf = [&](std::int64_t v) -> const Layer* {
        if (v < 0 || v >= static_cast<std::int64_t>(vertexLayer.size())) return nullptr;
        const std::int64_t l = vertexLayer[static_cast<std::size_t>(v)];
        return l < static_cast<std::int64_t>(layers.size()) ? &layers[static_cast<std::size_t>(l)]
                                                            : nullptr;
    };
    auto eastOf = [&](std::int64_t v) {
        const Layer* l = layerOf(v);
        return static_cast<double>(vertices[static_cast<std::size_t>(v)].east) + (l ? l->east : 0);
    };
    auto northOf = [&](std::int64_t v) {
        const Layer* l = layerOf(v);
        return static_cast<double>(vertices[static_cast<std::size_t>(v)].north) +
               (l ? l->north : 0);
    };

    const int unit = doc.m_nLengthUnit;
    CPointBatch batch(points);
    std::vector<bool> kept(static_cast<std::size_t>(V), false);
    // Every vertex becomes a point, even one that no line uses, so that vertex v is always point
    // n0 + v.
    for (std::int64_t k = 0; k < V; ++k) {
        Progress(progress, k, V);
        const Layer* l = layerOf(k);
        kept[static_cast<std::size_t>(k)] =
            batch.Add(l ? l->name : "", n0 + k, Length(eastOf(k), unit), Length(northOf(k), unit),
                      Length(LineHeight(vertices[static_cast<std::size_t>(k)].height), unit), "",
                      "", 0, kNoValue, kNoValue, kNoValue, 0, k + 1) >= 0;
    }
    batch.Finish(summary);
    // Read again now that the vertices are in, because arc centres are numbered upwards from here.
    std::int64_t highest = std::max<std::int64_t>(points.GetHighestNumber(), 0);
    // A batch of its own keeps the count of centres apart from that of the vertices.
    CPointBatch centreBatch(points);

    // Strings: one folder per layer, in the order the layers first appear.
    std::vector<std::unique_ptr<CStringStore>> stores;
    // Finds a folder's store by name, while `stores` owns them and keeps their order of first
    // appearance. The pointers stay valid as `stores` grows, because each store is allocated
    // separately.
    std::map<std::string, CStringStore*> byName;
    std::int64_t droppedVertices = 0, centres = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::int64_t f = line.first, m = line.count;
        // A line without vertices has no layer and so goes into the default folder.
        const Layer* layer =
            m != 0 && f < static_cast<std::int64_t>(vertexLayer.size()) ? layerOf(f) : nullptr;
        const std::string layerName = layer ? layer->name : "";
        // Lines without a layer name and those on layer "0" share one folder; the string itself
        // still receives its own layer name.
        const std::string folder = layerName.empty() || layerName == "0" ? "Topcon" : layerName;
        // Looking up a new folder inserts a null pointer, and the reference lets the branch below
        // fill it in.
        CStringStore*& store = byName[folder];
        if (!store) {
            stores.push_back(std::make_unique<CStringStore>(folder));
            store = stores.back().get();
            store->SetFileParts(doc.GetDrive(), doc.GetDirectory(), doc.GetJobName());
            store->SetPointDatabase(&points);
        }
        // The id is the line's position in the file, so it does not depend on the folder the
        // string goes to.
        store->AddStringEx("id" + std::to_string(i), 0, 0, 1, 1, layerName, 1, 1, "");
        for (std::int64_t k = 0; k < m; ++k) {
            const std::int64_t v = f + k;
            if (v >= V) {
                // A vertex the file does not hold would name a point of the job.
                droppedVertices += m - k;
                break;
            }
            if (!kept[static_cast<std::size_t>(v)]) continue;  // refused, told above
            const double bulge = v < static_cast<std::int64_t>(bulges.size())
                                     ? bulges[static_cast<std::size_t>(v)]
                                     : 0;
            // The start vertex goes in before its centre, so an arc reads as start, centre, end
            // along the string.
            store->AddVertex(static_cast<int>(n0 + v), 0);
            if (std::fabs(bulge) <= 1e-6) continue;
            // The arc ends at the next vertex or, from the last one, at the line's first: in a
            // line of 3 from position 10, the arc at 12 ends at 10. The centre is left out if the
            // job did not keep that end point.
            const std::int64_t e = k + 1 < m ? v + 1 : f;
            if (e >= V || !kept[static_cast<std::size_t>(e)]) continue;
            double cx = 0, cy = 0;
            if (!ArcCentreFromBulge(&cx, &cy, eastOf(v), northOf(v), eastOf(e), northOf(e), bulge))
                continue;
            // The centre is no survey point: it has no height.
            ++highest;
            // The number has already been counted up, so a refused centre leaves a gap instead of
            // passing its number on.
            if (centreBatch.Add(layerName, highest, Length(cx, unit), Length(cy, unit), kNoValue,
                                "", "", 0, kNoValue, kNoValue, kNoValue, 0, v + 1) < 0)
                continue;
            // The second argument tells a centre from an ordinary vertex, which has 0; its sign is
            // opposite to that of the bulge.
            store->AddVertex(static_cast<int>(highest), bulge < 0 ? 1 : -1);
            ++centres;
        }
        // A closed line ends by naming its first point again. This is skipped if the job refused
        // that point.
        if (line.closed && m > 0 && f < V && kept[static_cast<std::size_t>(f)])
            store->AddVertex(static_cast<int>(n0 + f), 0);
    }
    {
        // Only the skipped points are merged, so that TellRefused covers both batches while
        // pointsAdded still counts the vertices alone.
        ImportSummary centreSummary;
        centreBatch.Finish(centreSummary);
        summary.MergeSkipped(centreSummary);
    }
    // release() gives up ownership, so from here on the document is responsible for the stores.
    for (auto& store : stores) doc.AddStringsToFolder(store.release(), 0, 0);
    if (droppedVertices > 0) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%lld line vertices of the file lie beyond its list of vertices; they were left out.",
            static_cast<long long>(droppedVertices));
        prompt.Message(text);
    }
    TellRefused(prompt, summary);
    TellDamage(prompt, path, problem);
    doc.SetModifiedFlag(true);
    const std::int64_t vertexPoints = summary.pointsAdded;
    summary.pointsAdded = vertexPoints + centres;
    // Lines alone are enough for success, since their strings have been added even if no vertex
    // became a point.
    summary.status =
        vertexPoints > 0 || !lines.empty() ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (out) {
        out->points = vertexPoints;
        out->strings = static_cast<std::int64_t>(lines.size());
        out->arcCentres = centres;
        out->droppedVertices = droppedVertices;
        out->layers = static_cast<std::int64_t>(layers.size());
    }
    return summary;
}

// ---- the flag table's readers ---------------------------------------------------------------

ImportSummary ButtonPT3(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    // When the bytes cannot be obtained, the summary goes back as TakeReaderBytes left it and
    // nothing is decoded.
    if (!TakeReaderBytes(context, kTopconCannotOpen, file, path, summary)) return summary;
    return ImportPT3Bytes(context.doc, file.bytes, path, context.prompt, context.progress);
}

ImportSummary ButtonTN3(ImportContext& context)
{
    // The question comes before the file.
    const bool design = AskTN3Design(context.prompt);
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTopconCannotOpen, file, path, summary)) return summary;
    return ImportTN3Bytes(context.doc, file.bytes, path, design, context.prompt, context.progress);
}

ImportSummary ButtonGC3(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTopconCannotOpen, file, path, summary)) return summary;
    return ImportGC3Bytes(context.doc, file.bytes, path, context.prompt, context.progress);
}

ImportSummary ButtonLN3(ImportContext& context)
{
    ImportSummary summary;
    FileBytes file;
    std::string path;
    if (!TakeReaderBytes(context, kTopconCannotOpen, file, path, summary)) return summary;
    return ImportLN3Bytes(context.doc, file.bytes, path, context.prompt, context.progress);
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// No code here refers to this object or the three after it by name, so their effect lies in being
// constructed at program start. In each, the flag, the names and the reader must belong to the
// same format.
const DeclareImportFormat kTN3Format{{
    .command = 33422,
    .label = "TN3",
    .initialName = "*.tn3",
    .filter = "TN3 files (*.tn3) | *.tn3||",
    .tail = Tail::C,
    .flag = static_cast<int>(ReaderFlag::TN3),
    .memberName = "m_bTN3",
    .operation = "ButtonTN3",
    .read = [](ImportContext& context) { return ButtonTN3(context); },
}};

// The only one of the four with Tail::B; the others use Tail::C.
const DeclareImportFormat kPT3Format{{
    .command = 33423,
    .label = "PT3",
    .initialName = "*.pt3",
    .filter = "PT3 files (*.pt3) | *.pt3||",
    .tail = Tail::B,
    .flag = static_cast<int>(ReaderFlag::PT3),
    .memberName = "m_bPT3",
    .operation = "ButtonPT3",
    .read = [](ImportContext& context) { return ButtonPT3(context); },
}};

const DeclareImportFormat kGC3Format{{
    .command = 33425,
    .label = "GC3",
    .initialName = "*.gc3",
    .filter = "GC3 files (*.gc3) | *.gc3||",
    .tail = Tail::C,
    .flag = static_cast<int>(ReaderFlag::GC3),
    .memberName = "m_bGC3",
    .operation = "ButtonGC3",
    .read = [](ImportContext& context) { return ButtonGC3(context); },
}};

const DeclareImportFormat kLN3Format{{
    .command = 33426,
    .label = "LN3",
    .initialName = "*.ln3",
    .filter = "LN3 files (*.ln3) | *.ln3||",
    .tail = Tail::C,
    .flag = static_cast<int>(ReaderFlag::LN3),
    .memberName = "m_bLN3",
    .operation = "ButtonLN3",
    .read = [](ImportContext& context) { return ButtonLN3(context); },
}};

}  // namespace
}  // namespace import
