/*
 * Turns a big-endian machine file into points and line strings of a job. Decoding comes first and
 * touches no job: it fills a plain structure with header values, benches, tracks and grids, and
 * notes the first place where the file broke off. The import then works out the master bench's
 * grid position in metres, places the file's offsets around it, and adds points through one batch
 * under consecutive numbers. Only after the batch is finished is the whole job moved, pivoting on
 * the first point coded "mb", which the import itself has added. Missing heights travel as one
 * very large number, so they must be tested before any arithmetic or unit conversion.
 */
#include "import/TrimbleMachineImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "coords/Utm.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/StringStore.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/BinaryReader.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"

using coords::kGeoidStatePlane;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;

namespace import {

namespace {

constexpr double kNoValue = 1e15;
constexpr double kPi = 3.14159265358979323846;
// Held in 64 bits so that the sum of the next number and the numbers needed can be compared with
// it without overflowing.
constexpr std::int64_t kHighestNumber = std::numeric_limits<std::int32_t>::max();

const char* const kNoStateZoneText = "No State Grid Zone selected in state plane combo box";
const char* const kBadZoneText = "Problem getting zone number";
const char* const kZeroGridText = "internal error - natural height grid has zero grid size.";
const char* const kNoMasterBenchText =
    "No master bench point found.\r\nSet the code of appropriate point to mb";

// Infinity and NaN count as missing too, so a failed projection is caught by the same test as an
// absent height.
bool HasValue(double v)
{
    return std::isfinite(v) && std::fabs(v) < CPointDatabase::kNoValueLimit;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a signed char above 127 would give.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads a grid at an offset; nodes past the end of the file stay null.
void ReadGrid(const BinaryReader& data, std::uint64_t at, MachineGrid& grid, std::string& problem)
{
    // Offset 0 means the file has no such grid and is no error. Any other offset needs room for
    // the 48-byte head; without it the grid stays absent and the problem is noted unless an
    // earlier one stands.
    if (at == 0 || !data.HasAt(at, 48)) {
        if (at != 0 && problem.empty()) problem = "its design grid lies beyond the end of the file";
        return;
    }
    BinaryReader g = data.SubAt(at, data.Size() - at);
    g.Seek(24);
    grid.present = true;
    grid.xmin = g.I16BE();
    grid.ymin = g.I16BE();
    grid.xmax = g.I16BE();
    grid.ymax = g.I16BE();
    grid.spacing = g.I16BE();
    // Returning here avoids a division by zero. The grid stays marked present with no nodes, which
    // lets the import tell a zero spacing from a grid that is not there.
    if (grid.spacing == 0) return;
    // Both edges are nodes, hence the + 1: xmin -100, xmax 100 and spacing 50 give 200 / 50 + 1 =
    // 5 columns. A negative spacing works when xmax is below xmin, and the clamp to 0 catches a
    // spacing whose sign runs against the extent.
    grid.columns = std::max<std::int64_t>((grid.xmax - grid.xmin) / grid.spacing + 1, 0);
    grid.rows = std::max<std::int64_t>((grid.ymax - grid.ymin) / grid.spacing + 1, 0);
    const std::uint64_t n = static_cast<std::uint64_t>(grid.columns * grid.rows);
    g.Seek(48);
    const std::uint64_t held = std::min<std::uint64_t>(n, g.Remaining() / 2);
    if (held < n) {
        // Only the rows the file holds (the last one filled up with nulls): a head
        // must not make more nodes than the file has values.
        if (problem.empty()) problem = "a grid runs past the end of the file";
        // Rounds up so that a partly held row is kept: 7 values in 5 columns give (7 + 4) / 5 = 2
        // rows, and the last 3 of the 10 nodes stay null.
        grid.rows = grid.columns > 0
                        ? static_cast<std::int64_t>((held + grid.columns - 1) / grid.columns)
                        : 0;
    }
    grid.values.assign(static_cast<std::size_t>(grid.columns * grid.rows), kMachineNull);
    for (std::uint64_t i = 0; i < held; ++i) grid.values[i] = g.I16BE();
}

// Follows a chain of elements from the head; `read` reads one element and
// returns its size. Stops at the end of the chain, at an element that lies
// outside the file or was read already.
template <class Read>
void FollowChain(const BinaryReader& data, std::uint64_t head, const char* what,
                 std::string& problem, Read read)
{
    // Offsets already visited. Without them a damaged link pointing backwards would keep the loop
    // running for ever.
    std::set<std::uint64_t> seen;
    std::uint64_t at = head;
    while (at != 0) {
        if (!seen.insert(at).second) {
            if (problem.empty())
                problem = std::string("its chain of ") + what + " loops back on itself";
            return;
        }
        if (!data.HasAt(at, 8)) {
            if (problem.empty())
                problem = std::string("its chain of ") + what + " runs past the end of the file";
            return;
        }
        BinaryReader e = data.SubAt(at, data.Size() - at);
        const std::int32_t link = e.I32BE();
        const std::uint32_t next = e.U32BE();
        // The two links were read only to find the next element. Going back to the start lets the
        // callback use offsets counted from the element's first byte.
        e.Seek(0);
        try {
            read(e);
        } catch (const BinaryError&) {
            if (problem.empty())
                problem = std::string("its chain of ") + what + " runs past the end of the file";
            return;
        }
        // Either field being zero ends the chain, and this is tested after the callback so that
        // the last element is still read.
        if (link == 0 || next == 0) return;
        at = next;
    }
}

}  // namespace

// Returns metres whichever unit the file uses: whole feet are divided by 3.2808, otherwise the
// value counts quarter metres, so 40 becomes 10 m. Heights are scaled differently and stay in the
// file's unit.
double MachineOffset(std::int16_t value, bool feet)
{
    return feet ? value / 3.2808 : value / 4.0;
}

namespace {
// A grid node's offset: xmin + c x spacing can pass the 16-bit range of the head's fields.
double NodeOffset(double value, bool feet)
{
    return feet ? value / 3.2808 : value / 4.0;
}
}  // namespace

// Steps are hundredths of a foot or 1/400 of a metre: 250 gives 2.5 ft or 0.625 m. The null value
// must be filtered out by the caller, since here it would scale to an ordinary number.
double MachineRelativeHeight(std::int16_t value, bool feet)
{
    return feet ? value / 100.0 : value / 400.0;
}

// Works on bytes alone and reports trouble in the returned structure. An incomplete header leaves
// the file unusable; damage after it keeps what was read and records only the first problem.
MachineFile DecodeMachineFile(std::span<const std::uint8_t> bytes)
{
    MachineFile file;
    const BinaryReader data(bytes);
    file.length = bytes.size();
    std::uint32_t blocksAt = 0, designAt = 0, cutfillAt = 0, benchesAt = 0;
    try {
        BinaryReader h = data;
        // Asks for the whole header before any field is read, so a short file is refused at once
        // instead of leaving half the fields filled.
        h.Require(212, "the header");
        h.Seek(116);
        blocksAt = h.U32BE();
        h.Skip(4);
        designAt = h.U32BE();
        cutfillAt = h.U32BE();
        h.Seek(170);
        // The stored integer is in units of 1e-7 degree: 15000000 is 1.5 degrees.
        file.rotation = h.U32BE() / 1e7;
        h.Seek(185);
        file.feet = (h.U8() & 8) != 0;
        benchesAt = h.U32BE();
        h.Skip(4);
        // Latitude and longitude are signed thousandths of an arc second, 3600000 to the degree,
        // so -126000000 is -35 degrees.
        file.latitude = h.I32BE() / 3600000.0;
        file.longitude = h.I32BE() / 3600000.0;
        h.Skip(2);
        const double mm = h.I32BE();
        // The bench height is stored in millimetres even in a file in feet: 12500 becomes 12.5 m
        // or about 41.01 ft. From here on it shares the unit of the relative heights added to it.
        file.benchHeight = file.feet ? mm * 3.28084 / 1000 : mm / 1000;
    } catch (const BinaryError&) {
        file.problem = "its header is incomplete";
        return file;
    }
    file.usable = true;
    FollowChain(data, benchesAt, "bench records", file.problem, [&](BinaryReader& e) {
        e.Require(52, "a bench record");
        e.Seek(8);
        MachineBenchRecord b;
        b.name = e.FixedString(32);
        b.east = e.I16BE();
        b.north = e.I16BE();
        b.height = e.I16BE();
        file.benches.push_back(std::move(b));
    });
    FollowChain(data, blocksAt, "data blocks", file.problem, [&](BinaryReader& e) {
        e.Seek(12);
        const std::uint32_t n = e.U32BE();
        e.Seek(24);
        // Checked before the reserve, so a damaged count cannot ask for memory the file could
        // never fill. The 6ull makes the product 64-bit; a 32-bit one could wrap round and pass
        // the check. A block that fails is dropped whole, as it is stored only at the end.
        e.Require(6ull * n, "a data block's points");
        std::vector<std::int16_t> points;
        points.reserve(3ull * n);
        for (std::uint64_t k = 0; k < 3ull * n; ++k) points.push_back(e.I16BE());
        file.blocks.push_back(std::move(points));
    });
    ReadGrid(data, designAt, file.design, file.problem);
    // A cut/fill grid at or beyond the end of the file is not there.
    if (cutfillAt != 0 && cutfillAt < file.length) {
        std::string ignored;
        ReadGrid(data, cutfillAt, file.cutfill, file.problem.empty() ? file.problem : ignored);
    }
    return file;
}

// Summarises a decoded file without touching a job. The height range covers the design grid alone,
// not the benches or the tracks.
MachineCheck CheckMachineFile(const MachineFile& file)
{
    MachineCheck c;
    c.units = file.feet ? 1 : 0;
    c.rotation = file.rotation;
    c.latitude = file.latitude;
    c.longitude = file.longitude;
    c.benches = static_cast<std::int64_t>(file.benches.size());
    for (const auto& b : file.blocks) c.rawPoints += static_cast<std::int64_t>(b.size() / 3);
    c.gridPoints = file.design.columns * file.design.rows;
    // Kept as int so that the starting values lie outside the 16-bit range and the first valid
    // height replaces both. They are cast back only when a valid height was counted.
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    for (std::int16_t v : file.design.values) {
        if (v == kMachineNull) continue;
        ++c.validHeights;
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
    }
    c.benchHeight = file.benchHeight;
    // Without a height the range is the master bench's own.
    c.minHeight =
        (c.validHeights ? MachineRelativeHeight(static_cast<std::int16_t>(lo), file.feet) : 0) +
        file.benchHeight;
    c.maxHeight =
        (c.validHeights ? MachineRelativeHeight(static_cast<std::int16_t>(hi), file.feet) : 0) +
        file.benchHeight;
    char text[128];
    std::snprintf(text, sizeof text, "Lat %-16.8f   Lon %-16.8f", file.latitude, file.longitude);
    c.benchLocation = text;
    return c;
}

namespace {

// Does the work of a single import. It keeps references to the job, file and options, so these
// must outlive it, and Run sets the units, bench position and next number that the helpers rely
// on.
class CMachineImport {
public:
    CMachineImport(CBrantlowDoc& doc, const MachineFile& file, const MachineImportOptions& options,
                   platform::Prompt& prompt, platform::Progress& progress)
        : m_doc(doc),
          m_points(doc.m_points),
          m_file(file),
          m_options(options),
          m_prompt(prompt),
          m_progress(progress)
    {
    }

    ImportSummary Run(MachineImportResult& result);

private:
    // A file position (offsets in metres in the grid frame) into the job's unit.
    void Place(double dx, double dy, double& x, double& y) const
    {
        // Turns the offset by way of distance and bearing: the grid rotation is added to the
        // bearing and the pair is changed back to an east and north step. The step is added to the
        // bench in metres, and only the sum is converted, since the bench position is held in
        // metres.
        const double d = PointDistance(0, 0, dx, dy);
        double b = PointBearing(0, 0, dx, dy);
        if (b < 0) b = 0;
        b += m_file.rotation * kPi / 180;
        double ex = 0, ny = 0;
        PolarOffset(b, d, &ex, &ny);
        x = m_benchE + ex;
        y = m_benchN + ny;
        ConvertUnits(kUnitMetres, m_unit, &x);
        ConvertUnits(kUnitMetres, m_unit, &y);
    }
    // A height of the file's unit in the job's.
    double H(double v) const
    {
        // A missing height is passed on unconverted, because scaling the marker would change it
        // and it might no longer be recognised as missing.
        if (!HasValue(v)) return kNoValue;
        ConvertUnits(m_fileUnit, m_unit, &v);
        return v;
    }
    // Adds the next point of the file when the job can keep it; false when
    // it was refused (its number is used all the same).
    bool Add(const char* layer, double x, double y, double height, const std::string& code,
             const std::string& description, double designHeight, double chainage = kNoValue,
             double offset = kNoValue)
    {
        // Both heights come in the file's unit and are converted here, while x and y must already
        // be in the job's unit, as Place leaves them. The running count goes with every offer, so
        // a refused point can be reported by its place in the file.
        return m_batch->Add(layer, m_next++, x, y, H(height), code, description, 0, chainage,
                            offset, H(designHeight), 0, ++m_offered) >= 0;
    }
    bool Grids(MachineImportResult& result);

    CBrantlowDoc& m_doc;
    CPointDatabase& m_points;
    const MachineFile& m_file;
    const MachineImportOptions& m_options;
    platform::Prompt& m_prompt;
    platform::Progress& m_progress;
    int m_unit = 0, m_fileUnit = 0;
    double m_benchE = 0, m_benchN = 0, m_benchHeight = 0;
    std::int64_t m_next = 1;
    // Made once the job is as the import begins (emptied or not).
    std::unique_ptr<CPointBatch> m_batch;
    std::int64_t m_offered = 0;  // points of the file offered to the job
};

// Adds the grid nodes as points. False means a zero spacing only; a file without a design grid
// succeeds with nothing added, and its cut/fill grid is then not used either.
bool CMachineImport::Grids(MachineImportResult& result)
{
    const MachineGrid& d = m_file.design;
    if (!d.present) return true;
    const bool withCutfill = m_file.cutfill.present;
    if (d.spacing == 0 || (withCutfill && m_file.cutfill.spacing == 0)) {
        m_prompt.Message(kZeroGridText);
        return false;
    }
    const bool feet = m_file.feet;
    // Thinning keeps every fourth column of every fourth row, one node in sixteen on a large grid:
    // a 9 x 9 grid keeps indexes 0, 4 and 8 each way, so 9 nodes.
    auto keepThinned = [&](std::int64_t c, std::int64_t r) {
        return !m_options.thinPoints || (c % 4 == 0 && r % 4 == 0);
    };
    auto relative = [&](std::int16_t v) {
        return v == kMachineNull ? kNoValue : MachineRelativeHeight(v, feet);
    };
    // With a cut/fill grid its nodes decide where points go and the design grid is only looked up;
    // otherwise the design grid itself is walked.
    const MachineGrid& g = withCutfill ? m_file.cutfill : d;
    // Only the rows whose values the grid holds are walked.
    const std::int64_t rows =
        g.columns > 0
            ? std::min<std::int64_t>(g.rows, static_cast<std::int64_t>(g.values.size()) / g.columns)
            : 0;
    // One step is made per ten rows: 25 rows give a range of 3, stepped at rows 0, 10 and 20. The
    // cap keeps the cast to int in range.
    m_progress.SetRange(static_cast<int>(std::min<std::int64_t>(rows / 10 + 1, 1 << 30)));
    for (std::int64_t r = 0; r < rows; ++r) {
        if (r % 10 == 0) m_progress.Step();
        const double gy = g.ymin + static_cast<double>(r) * g.spacing;
        for (std::int64_t c = 0; c < g.columns; ++c) {
            const double gx = g.xmin + static_cast<double>(c) * g.spacing;
            const std::int16_t v = g.values[static_cast<std::size_t>(r * g.columns + c)];
            double x = 0, y = 0;
            if (!withCutfill) {
                const double rel = relative(v);
                if (!HasValue(rel) && !m_options.importNullHeights) continue;
                if (!keepThinned(c, r)) continue;
                Place(NodeOffset(gx, feet), NodeOffset(gy, feet), x, y);
                // A design grid alone says nothing about the ground, so the point's own height
                // stays missing and the value goes into the design height.
                if (Add("import_gps", x, y, kNoValue, "", "",
                        HasValue(rel) ? m_benchHeight + rel : kNoValue))
                    ++result.gridPoints;
                continue;
            }
            // The design node at the same place (grids of other extents are
            // matched by position; a negative spacing lays a grid out from
            // its far corner). A place between the design grid's nodes or
            // outside them has no design value.
            double dv = kNoValue;
            // For a design grid with xmin -40 and spacing 20, a cut/fill node at 0 gives 40, an
            // exact multiple, so column 2. A node at -10 gives 30, which leaves a remainder and so
            // has no design value.
            const std::int64_t ox = static_cast<std::int64_t>(gx) - d.xmin,
                               oy = static_cast<std::int64_t>(gy) - d.ymin;
            if (ox % d.spacing == 0 && oy % d.spacing == 0) {
                const std::int64_t dc = ox / d.spacing, dr = oy / d.spacing;
                const std::int64_t at = dr * d.columns + dc;
                // The column and row are each checked as well as the final index, since a column
                // past the edge could otherwise land on a valid node of the next row.
                if (dc >= 0 && dc < d.columns && dr >= 0 && dr < d.rows &&
                    at < static_cast<std::int64_t>(d.values.size()))
                    dv = relative(d.values[static_cast<std::size_t>(at)]);
            }
            double f = relative(v);
            // Without a cut/fill value the design value is dropped as well, so a node carries
            // either both heights or neither when null heights are imported.
            if (!HasValue(f)) dv = kNoValue;
            const bool both = HasValue(dv) && HasValue(f);
            if (!both && !m_options.importNullHeights) continue;
            if (!keepThinned(c, r)) continue;
            Place(NodeOffset(gx, feet), NodeOffset(gy, feet), x, y);
            // The ground height is bench plus design plus cut/fill: in feet, with a bench of 100,
            // a design value of 250 and a cut/fill of -50 give 100 + 2.5 - 0.5 = 102, and a design
            // height of 102.5.
            if (Add("import_gps", x, y, both ? m_benchHeight + dv + f : kNoValue, "", "",
                    HasValue(dv) ? m_benchHeight + dv : kNoValue, 0, 0))
                ++result.gridPoints;
        }
    }
    return true;
}

// Runs the import in an order that matters: unit, master bench position, number check, points,
// then the move of the job. Each stage uses what the one before it has set.
ImportSummary CMachineImport::Run(MachineImportResult& result)
{
    ImportSummary summary;
    const bool feet = m_file.feet;
    m_fileUnit = feet ? kUnitUsSurveyFeet : kUnitMetres;
    // Clearing comes before the search for live points, so an emptied job takes over the file's
    // unit.
    if (m_options.clearJobFirst) m_points.Clear();
    m_batch = std::make_unique<CPointBatch>(m_points);
    // The job takes the file's unit when it holds no points yet; otherwise the
    // file's values are converted into the job's unit.
    bool live = false;
    // Entries with a negative point number do not count as points here, so a job holding only such
    // entries counts as empty.
    for (std::int32_t i = 0; i < m_points.GetCount() && !live; ++i)
        live = m_points.GetPointNumber(i) >= 0;
    if (!live) m_doc.m_nLengthUnit = m_doc.m_nLengthUnit2 = m_doc.m_nLengthUnit3 = m_fileUnit;
    m_unit = m_doc.m_nLengthUnit;

    // Master bench position, metres.
    if (m_options.gridSystem == 0) {
        utm u("AMG");
        const double lon = m_file.longitude;
        // The hemisphere is passed as a flag and the longitude as a magnitude: -71.5 goes in as
        // false and 71.5.
        u.GeoToGrid(lon >= 0, m_file.latitude, std::fabs(lon), utm::kDecimalDegrees);
        m_benchE = u.easting;
        m_benchN = u.northing;
    } else {
        if (m_options.zoneText.empty()) {
            m_prompt.Message(kNoStateZoneText);
            result.stayOpen = true;
            summary.status = ReadStatus::Failed;
            return summary;
        }
        // Only the leading digits of the entry count, so "405 x" gives 405. Text that does not
        // start with a number gives 0 and is refused by the range check.
        const long zone = std::strtol(m_options.zoneText.c_str(), nullptr, 10);
        if (zone < 1 || zone > 9999) {
            m_prompt.Message(kBadZoneText);
            result.stayOpen = true;
            summary.status = ReadStatus::Failed;
            return summary;
        }
        // The zone is not passed to the conversion calls below as an argument. It is stored here
        // and read back from the settings when the geoid settings are written at the end.
        platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", m_options.zoneText);
        double h = 0;
        if (!LatLongToStatePlane(0, m_file.latitude, std::fabs(m_file.longitude),
                                 m_file.benchHeight, m_benchN, m_benchE, h)) {
            summary.status = ReadStatus::Failed;
            summary.failure =
                "The master bench's latitude and longitude could not be converted to the state "
                "plane zone.";
            m_prompt.Message(summary.failure);
            result.stayOpen = true;
            return summary;
        }
    }
    if (!HasValue(m_benchE) || !HasValue(m_benchN)) {
        summary.status = ReadStatus::Failed;
        summary.failure = "The master bench's latitude and longitude could not be converted.";
        m_prompt.Message(summary.failure);
        return summary;
    }
    // The default of 1e15 means nothing was entered, and any value of 10000 or more in size is
    // treated the same way. An entered height is taken to be in the file's unit, because Add
    // converts it from there.
    const bool entered = std::fabs(m_options.enteredBenchHeight) < 10000;
    m_benchHeight = entered ? m_options.enteredBenchHeight : m_file.benchHeight;
    result.benchEasting = m_benchE;
    result.benchNorthing = m_benchN;
    result.benchHeight = m_benchHeight;

    // Every point the file can give must have a number.
    std::int64_t needed = 1 + static_cast<std::int64_t>(m_file.benches.size()) +
                          m_file.design.columns * m_file.design.rows +
                          m_file.cutfill.columns * m_file.cutfill.rows;
    for (const auto& b : m_file.blocks) needed += static_cast<std::int64_t>(b.size() / 3);
    // A highest number below zero is raised to 0, so numbering then starts at 1.
    m_next = std::max<std::int64_t>(m_points.GetHighestNumber(), 0) + 1;
    // The count is an upper limit: it includes both grids in full, though only one is walked, and
    // nodes that may be skipped. Passing this test is what keeps the later cast of the next number
    // to 32 bits within range.
    if (m_next + needed > kHighestNumber) {
        summary.status = ReadStatus::Failed;
        summary.failure =
            "The file cannot be imported: the point numbers it needs would pass the largest point "
            "number.";
        m_prompt.Message(summary.failure);
        return summary;
    }

    double x = 0, y = 0;
    Place(0, 0, x, y);
    // The code "mb" is required, not decoration: the move at the end searches the job for it and
    // refuses to work without it.
    const bool benchKept = Add("0", x, y, m_benchHeight, "mb", "master bench", kNoValue);
    for (const MachineBenchRecord& b : m_file.benches) {
        Place(MachineOffset(b.east, feet), MachineOffset(b.north, feet), x, y);
        const double rel =
            b.height == kMachineNull ? kNoValue : MachineRelativeHeight(b.height, feet);
        const double h = !HasValue(rel) ? kNoValue
                         : entered      ? m_options.enteredBenchHeight + rel
                                        : rel;
        if (Add("0", x, y, h, b.name, "bench", kNoValue)) ++result.benches;
    }

    // The recorded tracks, one string per data block.
    const std::string storePath =
        std::string(m_doc.GetDrive()) + m_doc.GetDirectory() + "import_lines." + m_doc.GetJobName();
    // Owned here until at least one track point has been added. If none is, the pointer destroys
    // the store and the job's strings are left as they were.
    auto store = std::make_unique<CStringStore>(storePath);
    store->SetName("import_lines");
    store->SetFileParts(m_doc.GetDrive(), m_doc.GetDirectory(), m_doc.GetJobName());
    store->SetPointDatabase(&m_points);
    std::int64_t added = 0;
    for (std::size_t k = 0; k < m_file.blocks.size(); ++k) {
        // The string is started before its points because AddVertex is not told which string it
        // extends.
        store->AddStringEx("line" + std::to_string(k + 1), 0, 0, 1, 1, "0", 1, 0, "");
        if (!m_options.importRawPoints) continue;
        const auto& p = m_file.blocks[k];
        for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
            Place(MachineOffset(p[i], feet), MachineOffset(p[i + 1], feet), x, y);
            double rel =
                p[i + 2] == kMachineNull ? kNoValue : MachineRelativeHeight(p[i + 2], feet);
            // The smallest steps are 0.01 ft and 0.0025 m, so only a stored 0 falls under this
            // limit; a recorded height of exactly 0 is taken as no height.
            if (HasValue(rel) && std::fabs(rel) < 0.001) rel = kNoValue;
            // Taken before Add, which moves the counter on even for a refused point. The vertex
            // must refer to the number the point was really given.
            const auto number = static_cast<std::int32_t>(m_next);
            if (!Add("0", x, y, HasValue(rel) ? m_benchHeight + rel : kNoValue, "gps", "gps point",
                     kNoValue))
                continue;
            store->AddVertex(number, 0);
            ++added;
        }
    }
    result.rawPoints = added;
    if (added > 0) {
        result.lines = static_cast<std::int64_t>(m_file.blocks.size());
        // release hands the store over to the document, so the pointer here must not be used
        // afterwards.
        m_doc.AddStringsToFolder(store.release(), 0, 0);
        if (m_doc.HasJobStorage()) m_doc.SaveStrings();
    }

    // The result is kept and acted on later, so that benches and tracks already added are still
    // finished and counted when the grids are refused.
    const bool gridsRead = Grids(result);
    summary.place = SourcePlace::Point;
    m_batch->Finish(summary);
    m_doc.SetModifiedFlag(true);
    summary.pointsAdded =
        (benchKept ? 1 : 0) + result.benches + result.rawPoints + result.gridPoints;
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
    if (summary.malformedLines > 0) m_prompt.Message(SkippedText(summary));
    // A zero grid spacing ends the run before the move, so the points stay in the frame in which
    // they were placed.
    if (!gridsRead) {
        result.stayOpen = true;
        return summary;
    }
    if (!m_file.problem.empty())
        m_prompt.Message("The file is damaged: " + m_file.problem +
                         ".\nWhat could be read before that point was imported.");

    if (m_options.gridSystem == 0) {
        result.moved = ConvertJobToUtm(m_doc, m_file.latitude, m_file.longitude, m_prompt);
    } else {
        result.moved = RotateJobToStatePlane(m_doc, m_file.latitude, m_file.longitude, m_prompt);
        if (result.moved && m_doc.HasJobStorage()) {
            // This is the zone stored earlier in the same run, so the written settings match the
            // one used for the import.
            const std::string zone =
                platform::CurrentSettings().GetString("TrimbleGPS", "StatePlane", "");
            WriteGeoidSettings(m_doc.GetJobStorage(), kGeoidStatePlane, 55, 0, zone, 0, 0,
                               m_file.latitude, m_file.longitude, 0);
        }
    }
    return summary;
}

// Returns an index, not a point number, or -1 when there is none. Case is ignored, entries with
// negative numbers are skipped, and the lowest index wins when several points carry the code.
std::int32_t FirstMasterBench(const CPointDatabase& points)
{
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) >= 0 && Lower(points.GetCode(i)) == "mb") return i;
    return -1;
}

}  // namespace

// Re-projects every point of the job, not just the imported ones. Each is taken relative to the
// master bench, changed to latitude and longitude around the given position, and projected again,
// then stored in the job's unit.
bool ConvertJobToUtm(CBrantlowDoc& doc, double latitude, double longitude, platform::Prompt& prompt)
{
    CPointDatabase& points = doc.m_points;
    const std::int32_t mb = FirstMasterBench(points);
    if (mb < 0) {
        prompt.Message(kNoMasterBenchText);
        return false;
    }
    const int unit = doc.m_nLengthUnit;
    double bx = points.GetX(mb), by = points.GetY(mb);
    ConvertUnits(unit, kUnitMetres, &bx);
    ConvertUnits(unit, kUnitMetres, &by);
    const bool northern = latitude > 0;
    Redfearn r;
    if (r.GeoToGrid(latitude, longitude, Redfearn::kDecimalDegrees, Redfearn::kOwnZone) != 0)
        return false;
    const double e0 = r.easting, n0 = r.northing;
    gisTransform t(latitude, longitude, e0, n0);
    t.GridToGeo(e0, n0, northern);
    // The latitude error of the there-and-back conversion at the bench itself. It is taken off
    // every point: if -35 comes back as -35.0000002, each latitude is raised by 0.0000002, so that
    // the bench keeps its true latitude.
    const double correction = t.latitude - latitude;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        double x = points.GetX(i), y = points.GetY(i);
        ConvertUnits(unit, kUnitMetres, &x);
        ConvertUnits(unit, kUnitMetres, &y);
        // The shift puts the bench exactly at e0, n0: with the bench at 500100.0 and e0 at
        // 500100.3, a point at 500150.0 is read as 500150.3. A point that fails either conversion
        // keeps its old coordinates.
        if (t.GridToGeo(x + e0 - bx, y + n0 - by, northern) != 0) continue;
        Redfearn g;
        if (g.GeoToGrid(t.latitude - correction, t.longitude, Redfearn::kDecimalDegrees,
                        Redfearn::kOwnZone) != 0)
            continue;
        double e = g.easting, n = g.northing;
        ConvertUnits(kUnitMetres, unit, &e);
        ConvertUnits(kUnitMetres, unit, &n);
        points.SetX(i, e, false);
        points.SetY(i, n, false);
    }
    // Needed once after the loop, since the indexes must follow the coordinates that were just
    // changed.
    points.RebuildIndexes(nullptr);
    return true;
}

// Turns the whole job about the master bench by the convergence at the given position. The angle
// and the bench are both obtained before the first point changes, so a false return means nothing
// was moved.
bool RotateJobToStatePlane(CBrantlowDoc& doc, double latitude, double longitude,
                           platform::Prompt& prompt)
{
    double convergence = 0;
    if (!StatePlaneConvergence(0, latitude, std::fabs(longitude), convergence)) return false;
    CPointDatabase& points = doc.m_points;
    const std::int32_t mb = FirstMasterBench(points);
    if (mb < 0) {
        prompt.Message(kNoMasterBenchText);
        return false;
    }
    // Copied before the loop because the bench is itself one of the points rewritten there. No
    // unit conversion is needed, as turning about a point gives the same result in any length
    // unit.
    const double cx = points.GetX(mb), cy = points.GetY(mb);
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        double x = points.GetX(i), y = points.GetY(i);
        RotatePointClockwise(convergence, cx, cy, x, y);
        points.SetX(i, x, false);
        points.SetY(i, y, false);
    }
    points.RebuildIndexes(nullptr);
    return true;
}

// Lets only a file with a readable header reach the job. The caller's result is written after
// every run, even a failed one, but stays untouched when the file is unusable.
ImportSummary ImportMachineFile(CBrantlowDoc& doc, const MachineFile& file,
                                const MachineImportOptions& options, platform::Prompt& prompt,
                                platform::Progress& progress, MachineImportResult* out)
{
    if (!file.usable) {
        ImportSummary summary;
        summary.status = ReadStatus::Failed;
        summary.failure =
            "The file cannot be imported as a Trimble machine file: " + file.problem + ".";
        prompt.Message(summary.failure);
        return summary;
    }
    MachineImportResult result;
    CMachineImport reader(doc, file, options, prompt, progress);
    ImportSummary summary = reader.Run(result);
    if (out) *out = result;
    return summary;
}

ImportSummary ImportMachineFilePath(CBrantlowDoc& doc, const std::string& path,
                                    const MachineImportOptions& options, platform::Prompt& prompt,
                                    platform::Progress& progress, MachineImportResult* result)
{
    const FileBytes bytes = ReadWholeFile(path);
    // Opening and reading can fail separately, so both are checked before anything is decoded;
    // half-read bytes never reach the job.
    if (!bytes.opened || !bytes.error.empty()) {
        ImportSummary summary;
        summary.status = ReadStatus::Failed;
        summary.failure = CannotOpenText("File %s could not be opened", path);
        prompt.Message(summary.failure);
        return summary;
    }
    // The decoded file is a temporary that lives until this call returns, which is long enough
    // because the importer holding a reference to it exists only inside the call.
    return ImportMachineFile(doc, DecodeMachineFile(bytes.bytes), options, prompt, progress,
                             result);
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// Nothing here refers to this object by name; its effect comes from being constructed during
// static initialisation.
const DeclareImportFormat kTrimbleMachineFormat{{
    .command = 33373,
    .label = "Trimble (gps)",
    .initialName = "*.gps",
    .filter = "Trimble GPS files (*.gps) | *.gps||",
    .tail = Tail::B,
    .flag = static_cast<int>(ReaderFlag::TrimbleGPS),
    .memberName = "m_bTrimbleGPS",
    .operation = "ButtonTrimbleGPS",
    .button = 288,
    .buttonText = "Import Trimble Machine (*.gps)",
    .buttonPlace = 6,
    .keepsDialogOpen = true,
    .opening = ForeignOpening{.kind = ImportKind::Gps,
                              .extension = ".gps",
                              .place = 3,
                              .notice = 2271,
                              .quietWhenStarted = true},
}};

}  // namespace
}  // namespace import
