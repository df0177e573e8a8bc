/*
 * Turns the bytes of a block file into records and adds them to the job as points, line work,
 * triangulated surfaces and control points, in that order. The order matters because the steps
 * share two counters: the highest point number, from which the next group is numbered, and the
 * count of coordinates records used, which tells where the triangle vertices start. The number
 * range is checked before the job is touched. Points the job refuses are noted and merged into the
 * summary, and at the end a bench mark with latitude and longitude can georeference the job.
 */
#include "import/TopconAG3Import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "coords/GeoidSettings.h"
#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/TopconBlockFile.h"
#include "surface/SurfaceServices.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"

using coords::kGeoidMasterBenchLatLon;
using core::kUnitMetres;
using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;

namespace import {

using import::Block_02;
using import::TopconRecords;

namespace {

// Stands for a height, design height, chainage or offset that is not known.
constexpr double kNoValue = 1e15;
// Numbers are worked out in 64 bits and narrowed to 32 when stored; Check compares its bound with
// this limit first.
constexpr std::int64_t kHighestNumber = std::numeric_limits<std::int32_t>::max();

std::string Upper(std::string s)
{
    // The inner cast is needed because a char above 127 may be negative, and toupper is undefined
    // for such values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Printf(const char* format, const std::string& a)
{
    char text[1024];
    // Text beyond 1023 characters is cut here, so callers append the reason afterwards, where it
    // cannot be lost behind a long path.
    std::snprintf(text, sizeof text, format, a.c_str());
    return text;
}

// The next round thousand above a number: the first number of a new group.
std::int64_t NextThousand(std::int64_t highest)
{
    // 1234 gives 2000 and 998 gives 1000, but 999 gives 2000: the result is at least two above the
    // number passed in.
    return (highest + 1) / 1000 * 1000 + 1000;
}

// A length of the file (metres) in the job's unit; no value, and what is no
// number, stay as they are for the job to judge.
double Length(double metres, int unit)
{
    if (!std::isfinite(metres) || std::fabs(metres) >= CPointDatabase::kNoValueLimit) return metres;
    ConvertUnits(kUnitMetres, unit, &metres);
    return metres;
}

// The coordinates of the first header fields: where the first block lies.
bool ReadHeader(import::BinaryReader data, std::uint64_t& firstBlock, std::string& problem)
{
    try {
        // Two counted lists of 16-bit values come before the directory, so its position depends on
        // both counts. With both zero the entry count is at byte 60 and the first block's position
        // at byte 68; three values in the first list move both on by 6.
        data.Seek(28);
        const std::uint16_t n1 = data.U16LE();
        data.Skip(2ull * n1);
        const std::uint16_t n2 = data.U16LE();
        data.Skip(2ull * n2);
        data.Skip(28);
        const std::uint16_t entries = data.U16LE();
        if (entries == 0) {
            problem = "its directory is empty";
            return false;
        }
        data.Skip(2 + 4);  // kind, second value
        // Taken from the first directory entry; the walk over the blocks starts there.
        firstBlock = data.U32LE();
        return true;
    } catch (const BinaryError& e) {
        problem = std::string("its header is incomplete (") + e.what() + ")";
        return false;
    }
}

// The offsets are in the file's metres and are added to coordinates before these are converted to
// the job's unit.
struct Layer {
    std::string name;
    double east = 0, north = 0;
};

}  // namespace

AG3File DecodeAG3(std::span<const std::uint8_t> bytes)
{
    AG3File file;
    const BinaryReader data(bytes);
    if (!ReadHeader(data, file.firstBlock, file.problem)) return file;
    const import::WalkResult walk =
        import::WalkBlocks(import::Dialect::AG3, data, file.firstBlock, file.records);
    file.problem = walk.problem;
    // A file that breaks off after at least one block stays usable and keeps its problem text, so
    // the import goes ahead and the damage is reported afterwards.
    file.usable = walk.blocks > 0 || walk.problem.empty();
    return file;
}

// Decides what each triangle set stands for by comparing its middle height with zero and with the
// middle of the first set. Class 0 is the natural surface, 1 design and 2 difference; 3 and 4 feed
// both design and difference, 3 with the design points added first and 4 with the difference
// points first. Set 0 always keeps class 0.
std::vector<int> ClassifyTriangleSets(const std::vector<TriangleSetStats>& sets, bool individually)
{
    std::vector<int> classes(sets.size(), 0);
    if (sets.size() < 2) return classes;
    const double base = (sets[0].lowest + sets[0].highest) / 2;
    const std::size_t n = sets.size();
    std::vector<double> mid(n);
    for (std::size_t s = 1; s < n; ++s) mid[s] = (sets[s].lowest + sets[s].highest) / 2;
    // With a base of 100, a middle of 0.5 is near zero and one of 102 is not. A tie, such as 50,
    // counts as near zero here.
    auto nearZero = [&](std::size_t s) { return std::fabs(mid[s]) <= std::fabs(mid[s] - base); };

    if (individually) {
        // Here a tie goes to design: with base 100, a middle of 50 gives class 1 and one of 49
        // gives class 2.
        for (std::size_t s = 1; s < n; ++s)
            classes[s] = std::fabs(mid[s] - base) > std::fabs(mid[s]) ? 2 : 1;
        return classes;
    }
    bool allByBase = true, allByZero = true;
    std::size_t byBase = 0, byZero = 0;
    for (std::size_t s = 1; s < n; ++s) {
        if (!(std::fabs(mid[s] - base) <= std::fabs(mid[s]))) allByBase = false;
        if (!(std::fabs(mid[s]) <= std::fabs(mid[s] - base))) allByZero = false;
        (nearZero(s) ? byZero : byBase) += 1;
    }
    // Ties satisfy both tests, so the order of these two checks decides: sets that all tie become
    // class 3.
    if (allByBase) {
        std::fill(classes.begin() + 1, classes.end(), 3);
        return classes;
    }
    if (allByZero) {
        std::fill(classes.begin() + 1, classes.end(), 4);
        return classes;
    }
    // As many sets near the base as near zero are taken as design and difference surfaces in equal
    // number, each classed by its own middle.
    if (byBase == byZero) {
        for (std::size_t s = 1; s < n; ++s) classes[s] = nearZero(s) ? 2 : 1;
        return classes;
    }
    auto ratio = [&](std::size_t s) {
        const double all = static_cast<double>(sets[s].negative + sets[s].positive);
        // The share of vertices below zero: 3 of 10 gives 0.3. For a set without vertices the
        // result is NaN, which makes the comparisons below false.
        return static_cast<double>(sets[s].negative) / all;  // 0 / 0 gives no ratio
    };
    if (n == 2) {
        // Heights nearly all on one side of zero give class 3; a mixed set, or one without a
        // ratio, gives class 4.
        const double r = ratio(1);
        classes[1] = (r < 0.1 || r > 0.9) ? 3 : 4;
        return classes;
    }
    for (std::size_t s = 1; s < n;) {
        // Neighbouring sets with the same number of vertices are treated as a design and
        // difference pair and are consumed together.
        const bool paired = s + 1 < n && sets[s].negative + sets[s].positive ==
                                             sets[s + 1].negative + sets[s + 1].positive;
        if (paired) {
            // The set more evenly spread around zero is the difference. Shares of 0.4 and 0.0 lie
            // 0.1 and 0.5 from one half, so the first is the difference. A tie or a missing ratio
            // makes the first one the design.
            const bool firstIsDifference =
                std::fabs(ratio(s + 1) - 0.5) > std::fabs(ratio(s) - 0.5);
            classes[s] = firstIsDifference ? 2 : 1;
            classes[s + 1] = firstIsDifference ? 1 : 2;
            s += 2;
        } else {
            // Without a partner the highest vertex decides: 0.8 gives class 4, 12.5 gives class 3.
            classes[s] = (sets[s].highest < -1 || sets[s].highest > 1) ? 3 : 4;
            s += 1;
        }
    }
    return classes;
}

namespace {

// Carries one import from records to job. Check must succeed before Run, because the steps of Run
// narrow point numbers to 32 bits without testing them again. An object serves a single run, since
// its counters carry on from step to step.
class CAG3Import {
public:
    CAG3Import(CBrantlowDoc& doc, const AG3File& file, const std::string& path,
               platform::Prompt& prompt, platform::Progress& progress)
        : m_doc(doc),
          m_points(doc.m_points),
          m_r(file.records),
          m_path(path),
          m_prompt(prompt),
          m_progress(progress),
          m_unit(doc.m_nLengthUnit)
    {
    }

    // Checks what the records would add; false with the message when the file
    // cannot be imported.
    bool Check(std::string& problem);
    void Run(AG3Result& result);

private:
    Layer LayerOf(std::int64_t index) const;
    // Null for an index outside the records, which callers use to skip a point or to end a line.
    const Block_02* Coordinates(std::int64_t index) const
    {
        return index >= 0 && index < static_cast<std::int64_t>(m_r.m_Block02.size())
                   ? &m_r.m_Block02[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // Adds a point of the file when the job can keep it (the record index),
    // else notes it as refused (-1). Lengths are in metres.
    std::int32_t Add(const std::string& layer, std::int64_t number, double x, double y,
                     double height, const std::string& code, const std::string& description,
                     double designHeight, bool resort);

public:
    const ImportSummary& Refused() const { return m_refused; }

private:
    void ImportPoints(AG3Result& result);
    void ImportLines(AG3Result& result);
    void ImportSurfaces(AG3Result& result);
    void ImportControlPoints(AG3Result& result);
    void SetMasterBench(AG3Result& result);
    void Progress(std::int64_t index, std::int64_t count)
    {
        // Sets the text at index 0 and at each hundredth after it, so that long loops do not
        // update it for each point.
        if (index % 100 == 0) m_progress.SetText(PointProgressText(index, count));
    }

    CBrantlowDoc& m_doc;
    CPointDatabase& m_points;
    // Refers to the records inside the decoded file, which must outlive this object.
    const TopconRecords& m_r;
    std::string m_path;
    platform::Prompt& m_prompt;
    platform::Progress& m_progress;
    int m_unit;
    // The highest point number of the job, kept as points are added.
    std::int64_t m_highest = 0;
    // Coordinates records used by the points and the line work.
    std::int64_t m_used = 0;
    // The points offered so far, and those the job could not keep.
    std::int64_t m_offered = 0;
    ImportSummary m_refused;
};

Layer CAG3Import::LayerOf(std::int64_t index) const
{
    Layer layer;
    if (index >= 0 && index < static_cast<std::int64_t>(m_r.m_Block0B.size())) {
        const auto& b = m_r.m_Block0B[static_cast<std::size_t>(index)];
        layer.name = b.name;
        // An offset that is no finite number counts as zero; otherwise it would spoil the
        // coordinates of all points on the layer.
        layer.east = std::isfinite(b.offsetEast) ? b.offsetEast : 0;
        layer.north = std::isfinite(b.offsetNorth) ? b.offsetNorth : 0;
    }
    return layer;
}

std::int32_t CAG3Import::Add(const std::string& layer, std::int64_t number, double x, double y,
                             double height, const std::string& code, const std::string& description,
                             double designHeight, bool resort)
{
    // Counted before the test, so a refused point is reported by its place among the points
    // offered, not by its record index in the file.
    ++m_offered;
    const double east = Length(x, m_unit), north = Length(y, m_unit);
    double h = Length(height, m_unit), d = Length(designHeight, m_unit);
    double chainage = kNoValue, offset = kNoValue;
    std::string why = SurveyPointFault(number, east, north, h, chainage, offset, d);
    if (!why.empty()) {
        m_refused.NoteSkipped(m_offered, std::move(why));
        return -1;
    }
    const std::int32_t record =
        m_points.AddPoint(layer, static_cast<std::int32_t>(number), east, north,
                          static_cast<float>(h), code, description, 0, static_cast<float>(kNoValue),
                          static_cast<float>(kNoValue), static_cast<float>(d), 0, resort);
    // Refused points do not raise the highest number, so numbers refused at the end of one group
    // may be given out by the next.
    if (number > m_highest) m_highest = number;
    return record;
}

bool CAG3Import::Check(std::string& problem)
{
    // Line work and control points number from the next thousand; triangle
    // sets from the highest number on. None of them may pass the largest
    // point number.
    const std::int64_t coords = static_cast<std::int64_t>(m_r.m_Block02.size());
    std::int64_t vertices = 0;
    for (const auto& line : m_r.m_Block0C) {
        const std::int64_t s = import::EntryOf(line.w[1], line.w[2]);
        // Counts just the vertices that exist: with 10 coordinates, a line starting at index 8 and
        // claiming 5 vertices counts 2. A negative count, or a start past the end, gives 0.
        const std::int64_t n =
            std::clamp<std::int64_t>(std::min<std::int64_t>(line.vertices, coords - s), 0, coords);
        vertices += n;
    }
    // A line's vertices are coordinates of its own: lines that together use
    // more than the file holds would multiply the points without end.
    if (vertices > coords) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "its lines use %lld vertices, more than the %lld coordinates the file holds",
                      static_cast<long long>(vertices), static_cast<long long>(coords));
        problem = text;
        return false;
    }
    const std::int64_t highest = std::max<std::int64_t>(m_points.GetHighestNumber(), 0);
    // A bound on every number the import can give.
    const std::int64_t lines = static_cast<std::int64_t>(m_r.m_Block0C.size());
    // Each line may jump to a new thousand, and the extra thousands leave room for the control
    // points' start. Coordinates count twice because classes 3 and 4 number each vertex twice.
    // With highest 0, 10 points, 2 lines of 8 vertices in all, 30 coordinates and 1 control point,
    // the bound is 10 + 5000 + 8 + 60 + 1 = 5079.
    const std::int64_t bound = highest + static_cast<std::int64_t>(m_r.m_Block01.size()) +
                               (lines + 3) * 1000 + vertices + 2 * coords +
                               static_cast<std::int64_t>(m_r.m_Block0F.size());
    if (bound > kHighestNumber) {
        problem = import::kNumbersPastLargest;
        return false;
    }
    return true;
}

// Adds the file's points with their names as codes. Numbers follow the count of points that have
// coordinates, while names for unnamed points come from a separate counter, so the two can differ:
// with highest number 50, the first unnamed point is called "51" even when its own number is 55.
void CAG3Import::ImportPoints(AG3Result& result)
{
    const std::int64_t h = std::max<std::int64_t>(m_points.GetHighestNumber(), 0);
    m_highest = h;
    std::int64_t r = h + 1;  // names of unnamed points
    std::int64_t c = 0;      // coordinates used
    std::int64_t kept = 0;
    const std::int64_t count = static_cast<std::int64_t>(m_r.m_Block01.size());
    for (std::int64_t k = 0; k < count; ++k) {
        Progress(k, count);
        const auto& p = m_r.m_Block01[static_cast<std::size_t>(k)];
        const Layer layer = LayerOf(p.w[6]);
        const std::int64_t at = import::EntryOf(p.w[1], p.w[2]);
        const Block_02* xyz = Coordinates(at);
        std::string name, second;
        bool named = false;
        // The link records are looked up by the coordinates index, not by the point's own index.
        if (at < static_cast<std::int64_t>(m_r.m_Block05.size())) {
            const auto& links = m_r.m_Block05[static_cast<std::size_t>(at)];
            named = m_r.LookUpText(links.w[0], links.w[1], links.w[2], name);
            // The second text is optional and becomes the point's description.
            if (links.w[3] != 0 && links.w[4] != import::kNoReferenceBlock)
                m_r.LookUpText(links.w[3], links.w[4], links.w[5], second);
        }
        if (!named) name = std::to_string(r++);
        // A point without coordinates takes no number, but it has already used up a name if it was
        // unnamed.
        if (!xyz) continue;
        // Numbered on from the job's highest number, so that no point of the
        // file takes the number of a point the job already has.
        if (Add(layer.name, h + c + 1, xyz->x + layer.east, xyz->y + layer.north, xyz->z, name,
                second, kNoValue, false) >= 0)
            ++kept;
        // Advances for a refused point too, because its coordinates record is used all the same.
        ++c;
    }
    // The points were added without resorting, so the indexes are rebuilt once for the whole
    // group.
    m_points.RebuildIndexes(nullptr);
    result.points = kept;
    // The triangle vertices are found by this count, to which the line work adds its own.
    m_used = c;
}

// Makes one string per line record, even when none of its vertices can be added. Reading of a line
// ends at the first coordinates record that does not exist, in keeping with the vertices Check
// counted.
void CAG3Import::ImportLines(AG3Result& result)
{
    auto store = std::make_unique<CStringStore>("strings");
    store->SetFileParts(m_doc.GetDrive(), m_doc.GetDirectory(), m_doc.GetJobName());
    store->SetPointDatabase(&m_points);
    std::int64_t n = 0;
    for (const auto& line : m_r.m_Block0C) {
        ++n;
        store->AddString("str" + std::to_string(n), 0, 0, 1);
        // Each line starts on a thousand above the highest number so far: after 2000 to 2004 the
        // next one starts at 3000.
        std::int64_t v = NextThousand(m_highest);
        const Layer layer = line.layer >= 0 ? LayerOf(line.layer) : Layer{};
        const std::int64_t s = import::EntryOf(line.w[1], line.w[2]);
        for (std::int64_t k = 0; k < line.vertices; ++k) {
            const Block_02* xyz = Coordinates(s + k);
            if (!xyz) break;
            // The file's height goes in as the design height and the natural height stays unknown.
            // The file's layer supplies just the offset; the points themselves go on "linework".
            if (Add("linework", v, xyz->x + layer.east, xyz->y + layer.north, kNoValue, "", "",
                    xyz->z, false) >= 0) {
                store->AddVertex(static_cast<int>(v), 0);
                ++result.lineVertices;
            }
            // Number and used count advance for a refused vertex as well, which leaves a gap in
            // the numbers but keeps the start of the triangle vertices right.
            ++v;
            ++m_used;
        }
    }
    result.strings = n;
    // Ownership of the store is given up here, so it must not be used afterwards.
    m_doc.AddStringsToFolder(store.release(), 0, 0);
    m_points.RebuildIndexes(nullptr);
}

// Works in two passes, because the class of a set depends on the heights of all sets: the first
// measures each set, the second adds its points and triangles. Natural heights follow last, once
// the natural surface is in place. ImportPoints and ImportLines must have run, since the first
// vertex is found through their used count.
void CAG3Import::ImportSurfaces(AG3Result& result)
{
    const std::int64_t coords = static_cast<std::int64_t>(m_r.m_Block02.size());
    const std::size_t sets = m_r.m_Block11.size();
    // Where each set's vertices start, and how many of them exist.
    std::vector<std::int64_t> start(sets), present(sets);
    std::vector<TriangleSetStats> stats(sets);
    std::int64_t at = m_used;
    for (std::size_t s = 0; s < sets; ++s) {
        const std::int64_t count = std::max<std::int32_t>(m_r.m_Block11[s].vertices, 0);
        start[s] = at;
        // With 100 coordinates, a set that starts at 90 and claims 20 vertices has 10 present;
        // later sets then have none.
        present[s] = std::clamp<std::int64_t>(coords - at, 0, count);
        TriangleSetStats& st = stats[s];
        // Opposite extremes let the first vertex replace both. A set without vertices keeps them,
        // and its middle comes out as 0.
        st.lowest = 1e15;
        st.highest = -1e15;
        for (std::int64_t v = 0; v < present[s]; ++v) {
            // Heights are measured in the file's metres, so the classes do not depend on the job's
            // unit.
            const double z = m_r.m_Block02[static_cast<std::size_t>(at + v)].z;
            (z < 0 ? st.negative : st.positive) += 1;
            st.lowest = std::min(st.lowest, z);
            st.highest = std::max(st.highest, z);
        }
        at += count;
    }
    // Yes classes the later sets individually (the default is No). A file
    // without triangle sets has nothing to ask about.
    if (sets == 0) return;
    const bool individually = m_prompt.Question(kAG3Individually, platform::QuestionButtons::YesNo,
                                                platform::Answer::No) == platform::Answer::Yes;
    const std::vector<int> classes = ClassifyTriangleSets(stats, individually);
    result.classes = classes;

    CSurfaceServices services(m_doc);
    std::vector<std::int32_t> designList, differenceList;  // record indexes
    std::size_t triangle = 0;
    for (std::size_t s = 0; s < sets; ++s) {
        const auto& set = m_r.m_Block11[s];
        const int cls = classes[s];
        const double east = std::isfinite(set.offsetEast) ? set.offsetEast : 0;
        const double north = std::isfinite(set.offsetNorth) ? set.offsetNorth : 0;
        // Read before the set's own points raise the highest number; the numbers of both copies
        // are counted from here.
        const std::int64_t n0 = m_highest + 1;
        const std::string code = "surf" + std::to_string(s);
        std::vector<std::int32_t> vertexNumbers;
        // Whether the job kept the vertex's points: a triangle needs all three.
        std::vector<bool> keptVertex;
        for (std::int64_t v = 0; v < present[s]; ++v) {
            Progress(v, present[s]);
            const Block_02& p = m_r.m_Block02[static_cast<std::size_t>(start[s] + v)];
            const double x = p.x + east, y = p.y + north;
            const double z = p.z;
            const double none = kNoValue;
            const std::int64_t number = n0 + v;
            // Refused vertices are listed too, because triangles name their corners by position
            // within the set. The kept flags use the same positions.
            vertexNumbers.push_back(static_cast<std::int32_t>(number));
            if (cls == 0) {
                // The natural set stores the file's height as the natural height; the other
                // classes store it as the design height.
                const bool kept = Add("tris_natural", number, x, y, z, code, "", none, false) >= 0;
                keptVertex.push_back(kept);
                result.surfacePoints += kept;
                continue;
            }
            const bool designFirst = cls == 1 || cls == 3;
            const std::int32_t first = Add(designFirst ? "tris_design" : "tris_diff", number, x, y,
                                           none, code, "", z, false);
            (designFirst ? designList : differenceList).push_back(first);
            bool kept = first >= 0;
            result.surfacePoints += kept;
            if (cls == 3 || cls == 4) {
                // The second copy is numbered after the whole first one: with 50 vertices from
                // 2001, the first copies take 2001 to 2050 and the second 2051 to 2100.
                const std::int32_t second =
                    Add(cls == 3 ? "tris_diff" : "tris_design", n0 + present[s] + v, x, y, none,
                        code, "", z, false);
                (cls == 3 ? differenceList : designList).push_back(second);
                result.surfacePoints += second >= 0;
                // The triangles are used for both surfaces, so a vertex counts as kept only when
                // both copies were.
                kept = kept && second >= 0;
            }
            keptVertex.push_back(kept);
        }
        // Done before the triangles are handed over, as they name their corners by point number.
        m_points.RebuildIndexes(nullptr);

        std::vector<std::int32_t> c1, c2, c3;
        const std::size_t end = triangle + set.triangles;
        for (std::size_t t = triangle; t < end && t < m_r.m_Block0E.size(); ++t) {
            const auto& tri = m_r.m_Block0E[t];
            // A negative corner drops this one triangle, whereas a corner past the set's present
            // vertices ends the set's triangles.
            if (tri.c[0] < 0 || tri.c[1] < 0 || tri.c[2] < 0) continue;
            const auto size = static_cast<std::int64_t>(vertexNumbers.size());
            if (tri.c[0] >= size || tri.c[1] >= size || tri.c[2] >= size) break;
            if (!keptVertex[static_cast<std::size_t>(tri.c[0])] ||
                !keptVertex[static_cast<std::size_t>(tri.c[1])] ||
                !keptVertex[static_cast<std::size_t>(tri.c[2])])
                continue;
            c1.push_back(vertexNumbers[static_cast<std::size_t>(tri.c[0])]);
            c2.push_back(vertexNumbers[static_cast<std::size_t>(tri.c[1])]);
            c3.push_back(vertexNumbers[static_cast<std::size_t>(tri.c[2])]);
        }
        // Moves on by the count the set claims, even when the loop stopped early, so that the next
        // set begins at its own triangles.
        triangle = end;

        if (s == 0) {
            // The file's natural ground replaces the job's natural surface.
            FormTri* model = surface::GetWorkingModel(m_doc);
            if (model && services.SelectNaturalSurface(CSurfaceServices::kAcceptAny) != -1)
                model->Clear();
            services.SetSurfaceTriangles(kSurfaceNatural, 0, c1, c2, c3, true);
        } else if (individually) {
            // Classes 1 and 2 are the only ones possible here, so each set becomes one added
            // surface of its own.
            services.AddSurfaceFromTriangles(cls == 1 ? kSurfaceDesign : kSurfaceDifference, 0, c1,
                                             c2, c3);
        } else {
            services.SetSurfaceTriangles(cls == 1 || cls == 3 ? kSurfaceDesign : kSurfaceDifference,
                                         0, c1, c2, c3, true);
            // Classes 3 and 4 put the same triangles, with the numbers of the first copies, into
            // the other surface too.
            if (cls == 3) services.SetSurfaceTriangles(kSurfaceDifference, 0, c1, c2, c3, true);
            if (cls == 4) services.SetSurfaceTriangles(kSurfaceDesign, 0, c1, c2, c3, true);
        }
    }

    // Natural heights of the later sets' points from the natural surface.
    const bool haveNatural =
        services.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles) != -1;
    // The heights below come from the working model, so the natural surface selected above must
    // stay selected until both loops are done.
    FormTri* model = surface::GetWorkingModel(m_doc);
    auto natural = [&](std::int32_t record) {
        if (!haveNatural || !model) return kNoValue;
        return model->HeightAt(m_points.GetX(record), m_points.GetY(record));
    };
    // NaN, infinity and values at or past the limit become the one unknown value before narrowing
    // to float.
    auto asFloat = [](double v) {
        return std::isfinite(v) && std::fabs(v) < CPointDatabase::kNoValueLimit
                   ? static_cast<float>(v)
                   : static_cast<float>(kNoValue);
    };
    for (std::int32_t record : designList) {
        // A refused point was listed as -1 and has no record to change.
        if (record < 0) continue;
        m_points.SetHeight(record, asFloat(natural(record)));
    }
    for (std::int32_t record : differenceList) {
        if (record < 0) continue;
        // Read before it is overwritten below, since the new value is worked out from it.
        const double d = m_points.GetDesignHeight(record);
        const double h = natural(record);
        m_points.SetHeight(record, asFloat(h));
        const bool known = std::fabs(h) < CPointDatabase::kNoValueLimit &&
                           std::fabs(d) < CPointDatabase::kNoValueLimit;
        // The stored value is replaced by natural height minus itself: over a natural height of
        // 100, 1.5 becomes 98.5 and 102 becomes -2. If either height is unknown, the result is
        // unknown.
        m_points.SetDesignHeight(record, known ? asFloat(h - d) : static_cast<float>(kNoValue));
    }
}

// Adds the control points from a new thousand on, with their names as codes, which is where
// SetMasterBench looks for the bench mark.
void CAG3Import::ImportControlPoints(AG3Result& result)
{
    std::int64_t n = NextThousand(m_highest);
    struct Remembered {
        std::int32_t record;
        double latitude, longitude;
    };
    std::vector<Remembered> remembered;
    for (const auto& cp : m_r.m_Block0F) {
        // Matches in any letter case and anywhere in the name, so "Base1" is left out; it takes no
        // number.
        if (Upper(cp.name).find("BASE") != std::string::npos) continue;
        const std::int32_t record =
            Add("0", n, cp.easting, cp.northing, cp.height, cp.name, "", kNoValue, true);
        // NaN fails these comparisons too, so such a position is not remembered.
        if (record >= 0 && std::fabs(cp.latitude) < 90 && std::fabs(cp.longitude) < 180)
            remembered.push_back({record, cp.latitude, cp.longitude});
        ++n;
        if (record >= 0) ++result.controlPoints;
    }
    m_points.RebuildIndexes(nullptr);
    // Without a usable position the job gets no latitude and longitude columns.
    if (remembered.empty()) return;
    CAttributeTable& table = m_doc.m_attributes;
    const int latitude = table.AddColumn("latitude", CAttributeTable::kDouble);
    const int longitude = table.AddColumn("longitude", CAttributeTable::kDouble);
    for (const auto& r : remembered) {
        table.SetDouble(r.record, latitude, r.latitude);
        table.SetDouble(r.record, longitude, r.longitude);
    }
}

// Searches the whole job, including points it held before the import. When no point has the code
// "mb", the first one coded "bm1" is renamed to it; letter case does not matter. Positions are
// read from the attribute table, so the control points must have been added first.
void CAG3Import::SetMasterBench(AG3Result& result)
{
    const std::int32_t count = m_points.GetCount();
    bool haveMb = false;
    for (std::int32_t i = 0; i < count && !haveMb; ++i)
        haveMb = m_points.GetPointNumber(i) >= 0 && Lower(m_points.GetCode(i)) == "mb";
    if (!haveMb) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (m_points.GetPointNumber(i) >= 0 && Lower(m_points.GetCode(i)) == "bm1") {
                m_points.SetCode(i, "mb");
                break;
            }
        }
    }
    const CAttributeTable& table = m_doc.m_attributes;
    for (std::int32_t i = 0; i < count; ++i) {
        if (m_points.GetPointNumber(i) < 0 || Lower(m_points.GetCode(i)) != "mb") continue;
        const double lat = table.GetDoubleByName("latitude", i);
        const double lon = table.GetDoubleByName("longitude", i);
        // Written as a negated test so that NaN also passes the point over.
        if (!(std::fabs(lat) < 90 && std::fabs(lon) < 180)) continue;
        // South of the equator gives 1, the equator and north of it 0: -33.9 gives 1, 51.5 gives
        // 0.
        const int zone = lat < 0 ? 1 : 0;
        if (WriteGeoidSettings(m_doc.GetJobStorage(), kGeoidMasterBenchLatLon, zone, 0, "", zone, 0,
                               lat, lon, 0))
            result.georeferenced = true;
    }
}

// The order is fixed: points and lines settle where the triangle vertices start, and control
// points supply the codes and positions the master bench needs.
void CAG3Import::Run(AG3Result& result)
{
    ImportPoints(result);
    ImportLines(result);
    ImportSurfaces(result);
    ImportControlPoints(result);
    SetMasterBench(result);
    m_doc.SetModifiedFlag(true);
}

}  // namespace

// Decodes, checks and then runs the import. Both ways to fail come before Run, so a failed import
// adds nothing to the job. A damaged but usable file is imported as far as it was read, and its
// message follows the one about skipped points.
ImportSummary ImportAG3Bytes(CBrantlowDoc& doc, std::span<const std::uint8_t> bytes,
                             const std::string& path, platform::Prompt& prompt,
                             platform::Progress& progress, AG3Result* out)
{
    ImportSummary summary;
    if (bytes.empty()) return summary;  // nothing to say about an empty file
    const AG3File file = DecodeAG3(bytes);
    auto fail = [&](const std::string& why) {
        summary.status = ReadStatus::Failed;
        summary.failure =
            Printf("The file %s cannot be imported as a Topcon AG3 file: ", path) + why + ".";
        prompt.Message(summary.failure);
        return summary;
    };
    if (!file.usable) return fail(file.problem);
    CAG3Import reader(doc, file, path, prompt, progress);
    std::string problem;
    if (!reader.Check(problem)) return fail(problem);
    AG3Result result;
    reader.Run(result);
    // Counts points added to the job, not file records: a vertex of class 3 or 4 counts twice when
    // both copies are kept.
    summary.pointsAdded =
        result.points + result.lineVertices + result.surfacePoints + result.controlPoints;
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    // Skipped entries are placed by the count of points offered, so the summary must speak of
    // points.
    summary.place = SourcePlace::Point;
    summary.MergeSkipped(reader.Refused());
    if (summary.malformedLines > 0) prompt.Message(SkippedText(summary));
    if (!file.problem.empty()) {
        prompt.Message(Printf("The file %s is damaged: ", path) + file.problem +
                       ".\nWhat could be read before that point was imported.");
    }
    // Filled only after a run; an empty or failed file leaves the caller's result untouched.
    if (out) *out = std::move(result);
    return summary;
}

ImportSummary ButtonAG3(ImportContext& context)
{
    std::string path;
    FileBytes file;
    ImportSummary summary;
    // When no bytes were obtained, the summary goes back as TakeReaderBytes left it.
    if (!TakeReaderBytes(context, kAG3CannotOpen, file, path, summary)) return summary;
    return ImportAG3Bytes(context.doc, file.bytes, path, context.prompt, context.progress);
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Being a file-scope object, it is constructed without a call from the code above; its read entry
// leads into ButtonAG3.
const DeclareImportFormat kAg3Format{{
    .command = 33424,
    .label = "AG3",
    .initialName = "*.ag3",
    .filter = "AG3 files (*.ag3) | *.ag3||",
    .tail = Tail::C,
    .flag = static_cast<int>(ReaderFlag::AG3),
    .memberName = "m_bAG3",
    .operation = "ButtonAG3",
    .read = [](ImportContext& context) { return ButtonAG3(context); },
}};

}  // namespace
}  // namespace import
