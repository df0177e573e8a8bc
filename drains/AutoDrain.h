// A whole drain in one step from positions: Auto Drain takes the job's
// survey points of a number range in number order as the centre line (their
// missing heights filled along the chain and written back), Align Table the
// rows of a typed table (added as "$drainAlign" points coded "drain"). Both
// resample the line at the node distance, make the drain with a corridor of
// half the surface width, and add the ends of its section lines as "left"
// and "right" points: with the job's natural surface height where that
// surface reaches the end, else the height of the survey point nearest the
// station.
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;

namespace drains {

class CDrainView;

inline constexpr const char* kTooFewPoints = "DB needs 2 or more points - nothing done.";  // 2331
inline constexpr const char* kRangeTakesTooFew =
    "The point range %s takes fewer than 2 points - nothing done.";
inline constexpr const char* kTooFewRows =
    "The alignment table needs 2 or more rows of East and North - nothing done.";
inline constexpr const char* kBadNodeDistance =
    "The distance between nodes must be greater than 0 - nothing done.";
inline constexpr const char* kAutoDrainPlan =
    "We are going to do the following:\r\n"
    "(1) Create drain alignment using all points in the database\r\n"
    "(2) Create left and right edges from alignment\r\n"
    "(3) Set design height same as natural (picked up) height\r\n"
    "(4) Create appropriate surfaces\r\n";
inline constexpr const char* kLeftLayer = "left";
inline constexpr const char* kRightLayer = "right";
inline constexpr const char* kAlignLayer = "$drainAlign";
inline constexpr const char* kAlignCode = "drain";

struct AutoDrainParams {
    double nodeDistance = 10;
    double surfaceWidth = 30;
    std::string range;  // "a ~ b"; without "~" every point
};

// "a ~ b" into its bounds (atoi: blanks and a sign, digits up to the first
// other character, none giving 0); false, bounds untouched, without "~".
bool ParsePointRange(const std::string& text, int& lowest, int& highest);
// The running plan distance from the first point.
std::vector<double> Chainages(const std::vector<double>& x, const std::vector<double>& y);
// Each missing height (above 1e10 in size) between two heights, earlier
// fills counting, by chainage; others stay missing.
void FillMissingHeights(const std::vector<double>& chainages, std::vector<double>& heights);
// The first point, every point at d, 2d, ... below the last chainage on each
// segment it falls on (within 0.001), and the last point; a node within
// 0.005 of the one before is not repeated. `heights` (when not empty) is
// interpolated along.
void ResampleAlignment(const std::vector<double>& chainages, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& heights, double d,
                       std::vector<double>& nx, std::vector<double>& ny, std::vector<double>& nh);

// Auto Drain: the new drain's index, or -1 when nothing was made (told).
int CreateDrainFromAllPoints(CBrantlowDoc& doc, CDrainView& view, const AutoDrainParams& params);
// Align Table: the same from the table's rows.
int CreateDrainFromNodeTable(CBrantlowDoc& doc, CDrainView& view, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& heights,
                             const AutoDrainParams& params);

}  // namespace drains
