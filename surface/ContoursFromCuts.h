// The joining of one level's cut segments as BuildContoursFromCuts joins
// them, for the contouring that traces its lines in memory: a level it cannot
// trace exactly as the cuts file linker would join it is joined by the linker.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "surface/Contours.h"

namespace surface {

class CCutsLevelLinker {
public:
    // The cuts header's origin (thousandths) and major interval.
    CCutsLevelLinker(double xOrigin, double yOrigin, double major);
    ~CCutsLevelLinker();
    CCutsLevelLinker(const CCutsLevelLinker&) = delete;
    CCutsLevelLinker& operator=(const CCutsLevelLinker&) = delete;

    bool IsMajor(double level) const;
    // Joins the segments [begin, end) of `cuts`, all of one level in the cuts
    // file's order with no segment of equal ends, and appends the lines'
    // records to `out`. partners, when given, names for each end
    // (2 * (segment - begin) + end) the one other end of the level lying
    // within a thousandth of it, or -1 where that is not known; the lines are
    // the same, found sooner.
    void ProcessLevel(const std::vector<CContourCuts::Record>& cuts, std::size_t begin,
                      std::size_t end, std::vector<std::uint8_t>& out,
                      const std::int32_t* partners = nullptr);

    // The order ProcessLevel writes the lines of the segments [begin, end)
    // in: each line is read from the table at its segment of the lowest
    // place, open lines first. For each segment (segment - begin), its place
    // in the table, as a number that rises along it, and 1 where its ends lie
    // the other way round there (a ring, or a line of one segment, starts at
    // its segment's first end as it lies there).
    void TableOrder(const std::vector<CContourCuts::Record>& cuts, std::size_t begin,
                    std::size_t end, std::vector<std::uint64_t>& place,
                    std::vector<std::uint8_t>& turned);

private:
    class Build;
    std::unique_ptr<Build> m_build;
};

// The record of one line in the stream "contour<n>": closed or not, its
// level, major or not, and the count of points, whose room (16 bytes a point)
// follows at the pointer answered; StoreContourPoint fills it point by point
// (easting and northing in metres).
std::uint8_t* PutContourLine(std::vector<std::uint8_t>& out, bool closed, double level, bool major,
                             std::int16_t count);
inline std::uint8_t* StoreContourPoint(std::uint8_t* at, double x, double y)
{
    for (const double v : {x, y}) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &v, 8);
        } else {
            std::uint64_t u;
            std::memcpy(&u, &v, 8);
            for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
        }
        at += 8;
    }
    return at;
}

// The 256-byte header of the stream "contour<n>".
void PutContourStreamHeader(std::vector<std::uint8_t>& out, double major, double minor,
                            double lowest, double highest);

}  // namespace surface
