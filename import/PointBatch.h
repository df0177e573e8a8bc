// Adding many points to a job at once: each point is appended without index
// upkeep, the four index columns are rebuilt once at the end, and the numbers
// given are checked against the job's live points so that the import can say
// when it gave a point a number that another live point already has (it
// renumbers nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPointDatabase;

namespace import {

struct ImportSummary;

class CPointBatch {
public:
    explicit CPointBatch(CPointDatabase& points);

    // Appends one point (CPointDatabase::AddPoint without re-sorting);
    // returns the record index, or -1 when the database refused it.
    std::int32_t Add(const std::string& layerName, std::int32_t number, double x, double y,
                     float height, const std::string& code, const std::string& description,
                     std::int32_t tag, float chainage, float offset, float designHeight,
                     std::uint8_t flags);

    // Makes room in the job's database stream for n more points at once, so
    // that appending them does not move the records again and again. The
    // stream keeps its size; nothing is written.
    void Reserve(std::int64_t n);

    std::int64_t Added() const { return static_cast<std::int64_t>(m_added.size()); }

    // Rebuilds the indexes (once, when anything was added) and fills the
    // summary's point count and repeated-number fields.
    void Finish(ImportSummary& summary);

    // The numbers of the added points that another live point already had
    // (an earlier point of the job or of this batch), in the order added.
    struct Duplicates {
        std::int64_t count = 0;
        std::int32_t first = 0;
    };
    Duplicates FindDuplicates() const;

private:
    CPointDatabase& m_points;
    std::int32_t m_firstNew;
    std::vector<std::int32_t> m_added;  // numbers, in the order added
    bool m_finished = false;
};

}  // namespace import
