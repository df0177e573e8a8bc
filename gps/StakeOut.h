// Stake-out guidance: where the operator stands relative to a target set out
// from a line between two job points (a distance along the line from Pt1 and
// an offset across it, positive to the right of Pt1 -> Pt2), and the bearing
// and distance to a single job point.
//
// Bearings are radians clockwise from north; lengths are in the job's unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPointDatabase;

namespace gps {

// The line's end points must differ, or it has no direction.
inline constexpr const char* kStakeOutSamePoints =
    "Pt1 and Pt2 are the same place: the line has no direction.";
inline constexpr const char* kStakeOutNoPoint = "Point %d is not in the job.";

struct StakeOutLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Pt1 and Pt2
    double distance = 0;                    // of the target along the line from Pt1
    double offset = 0;                      // of the target, right positive
};

struct StakeOutLineResult {
    bool ok = false;
    std::string message;  // why not, when not ok
    double targetX = 0, targetY = 0;
    double bearing = 0;   // from the position to the target, degrees
    double distance = 0;  // from the position to the target
    // The position's chainage from Pt1 along the line (negative before Pt1)
    // and its offset from the line (right positive); the offset is 1e15 when
    // the position lies more than 10000 beyond either end.
    double chainage = 0, offset = 0;
    double needle = 0;  // the compass needle, radians clockwise from north
};

// Guidance for the position (east, north).
StakeOutLineResult StakeOutAlongLine(const StakeOutLine& line, double east, double north);

// The line between two job points (deleted points excluded); a refusal
// names the missing point or the coincident ends.
StakeOutLineResult StakeOutBetweenPoints(const CPointDatabase& points, int pt1, int pt2,
                                         double distance, double offset, double east, double north);

// The numbers of the job's first points, lowest first (deleted points left
// out), at most `count` of them: the line a stake-out opens on.
std::vector<std::int32_t> FirstPointNumbers(const CPointDatabase& points, std::size_t count);

// Bearing (radians) and distance from the position to a point; bearing 0
// when they coincide.
struct BearingDistance {
    double bearing = 0, distance = 0;
};
BearingDistance BearingAndDistance(double fromX, double fromY, double toX, double toY);

}  // namespace gps
