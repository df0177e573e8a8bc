// Adding many points to a job at once: each point is appended without index
// upkeep, the four index columns are rebuilt once at the end, and the numbers
// given are checked against the job's live points so that the import can say
// when it gave a point a number that another live point already has (it
// renumbers nothing).
//
// Every survey reader hands its points to the job through here, and here
// alone is it decided which points the job can keep (SurveyPointFault): a
// point the job cannot store as it was read is refused, counted as a skipped
// line of its file and named in the import's summary, never stored changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "import/ImportReader.h"
#include "platform/LargeBuffer.h"

namespace import {

// What a point record keeps, and so what a survey point may hold:
//  - a point number from 1 to 2147483647 (0 is no point number and a
//    negative number marks a deleted point, which the next save drops);
//  - an easting and a northing below 1e9 in size: the record keeps them as
//    64-bit values and reads 1e10 or more as no position, and below 1e9 a
//    position still resolves the millionth of a unit the geometry tells
//    coinciding points apart by;
//  - heights below 1e6 in size: the record keeps them as 32-bit values,
//    which beyond that hold no better than a sixteenth of a unit, and no
//    ground lies that high or deep in any of the job's units; the chainage
//    and the offset below 1e10;
//  - for a height, design height, chainage or offset, "no value" too: what
//    the record itself reads as none (1e10 or more in size, as large as a
//    32-bit value holds), which the job stores as 1e15.
// Anything else (a number that is not a number, infinity, a value beyond
// these) is refused.
inline constexpr std::int64_t kHighestPointNumber = 2147483647;
inline constexpr double kCoordinateLimit = 1e9;
inline constexpr double kHeightLimit = 1e6;

// Why the job cannot keep a point of these values (a text for the import's
// message: "the height 1e+40 is beyond ..."), or empty when it can. The
// values the record keeps as no value are set to 1e15.
std::string SurveyPointFault(std::int64_t number, double x, double y, double& height,
                             double& chainage, double& offset, double& designHeight);

class CPointBatch {
public:
    // When the points reach the job: each as it is added, where the reader
    // looks at the job's points between its additions; or all at once at
    // Finish (or when the batch ends), with their index columns built before
    // they reach the stream, for a reader that looks at none of the job's
    // points until then (the job shows the points it had until then).
    enum class Writing { EachPoint, AtFinish };

    explicit CPointBatch(CPointDatabase& points, Writing writing = Writing::EachPoint);
    // Writes the points still held, their index columns as added.
    ~CPointBatch();
    CPointBatch(const CPointBatch&) = delete;
    CPointBatch& operator=(const CPointBatch&) = delete;

    // Appends one point (CPointDatabase::AddPoint without re-sorting) when
    // the job can keep it; returns the record index, or -1 when the point
    // was refused (SurveyPointFault, kept for the summary under `line`: the
    // line of the file it came from, or its place among the file's points).
    std::int32_t Add(const std::string& layerName, std::int64_t number, double x, double y,
                     double height, const std::string& code, const std::string& description,
                     std::int32_t tag, double chainage, double offset, double designHeight,
                     std::uint8_t flags, std::int64_t line);

    // Makes room in the job's database stream for n more points at once, so
    // that appending them does not move the records again and again. The
    // stream keeps its size; nothing is written.
    void Reserve(std::int64_t n);

    std::int64_t Added() const { return static_cast<std::int64_t>(m_added.size()); }
    std::int64_t Refused() const { return m_refused.malformedLines; }
    // Why the last point refused was refused.
    const std::string& LastRefusal() const { return m_lastRefusal; }

    // Rebuilds the indexes (once, when anything was added) and fills the
    // summary's point count, its repeated-number fields and the points it
    // refused (as skipped lines, added to those the summary holds).
    void Finish(ImportSummary& summary);

    // The numbers of the added points that another live point already had
    // (an earlier point of the job or of this batch), in the order added.
    struct Duplicates {
        std::int64_t count = 0;
        std::int32_t first = 0;
    };
    Duplicates FindDuplicates() const;

private:
    // Holding the points from the first added on, when that is asked and the
    // job's records could be copied.
    void StartHolding();
    std::int32_t Hold(const std::string& layerName, std::int32_t number, double x, double y,
                      double height, const std::string& code, const std::string& description,
                      std::int32_t tag, double chainage, double offset, double designHeight,
                      std::uint8_t flags);
    // Writes the points held (rebuilding the columns when asked); true when
    // they were written and their columns rebuilt.
    bool WriteHeld(bool rebuild);

    CPointDatabase& m_points;
    std::int32_t m_firstNew;
    bool m_holdAsked = false;
    bool m_holding = false;
    std::int64_t m_reserved = 0;
    // While holding: the job's records, then the new ones.
    std::vector<std::uint8_t> m_records;
    std::uint64_t m_copiedRevision = 0;
    std::size_t m_heldFrom = 0;  // the first of m_added held
    // The layer last looked up, while the layer table keeps its size.
    std::string m_layerName;
    std::int32_t m_layer = 0;
    std::int32_t m_layerTableSize = -1;
    CPointDatabase::NewExtents m_extents;
    platform::LargeVector<std::int32_t> m_added;  // numbers, in the order added
    ImportSummary m_refused;                      // the points refused, as skipped lines
    std::string m_lastRefusal;
    bool m_finished = false;
};

}  // namespace import
