// The full-pipe size that carries a drained area's water: Manning's formula
// for a pipe flowing full, with the drainage coefficient (the depth of water
// a day the drains must take off) and a roughness that grows with the flow.
#pragma once

#include <string>
#include <vector>

class CBrantlowDoc;

namespace pipes {

class CPipes;

// What a pipe flowing full needs and carries.
struct FullPipe {
    double diameter = 0;  // inches, or whole millimetres in metric jobs
    double flow = 0;      // cubic feet (metres) a second
    double velocity = 0;  // feet (metres) a second
};

// Roughness of the pipe for the flow figure q: 0.02 from 58 on, 0.017 from
// 20 on, else 0.015.
double PipeRoughness(double q);

// The full pipe for `acres` drained at `rateInches` a day on grade
// `gradeFraction` (rise over run). Imperial results in inches, cubic feet
// and feet a second; metric in millimetres (rounded down), cubic metres and
// metres a second. False, `out` untouched, when the grade is not above 0:
// a flat pipe carries nothing, whatever its size.
bool FullPipeFor(double acres, double rateInches, double gradeFraction, bool imperial,
                 FullPipe& out);

// The diameter calculator's figures: `area` (acres, or hectares in metric
// jobs) drained on `gradePercent` at `rate` (inches, or millimetres, a day).
bool FullPipeForArea(double area, double gradePercent, double rate, bool imperial, FullPipe& out);

// Area units: square feet or square metres to acres, millimetres to inches.
inline constexpr double kSquareFeetPerAcre = 43560.0;
inline constexpr double kSquareMetresPerHectare = 10000.0;
inline constexpr double kAcresPerHectare = 2.47105;
inline constexpr double kMillimetresPerInch = 25.4;

// The area drained at a pipe's outlet, in square job units: the catchment
// cells of the pipe and of every pipe draining into it, and its extra area.
// The pipe becomes the network's current one.
double DrainedAreaAtOutlet(CPipes& network, int index);

// The names of the pipes that drain no area at all, in list order; the
// current pipe stays. The catchment cells are worked out by Catchment and
// not kept in the job file, so after a reopen every pipe without an extra
// area is one of these until Catchment is run again.
std::vector<std::string> PipesWithoutDrainedArea(CPipes& network);

// Told instead of sizing pipes on no drained area (the pipes' names).
inline constexpr const char* kNoDrainedArea =
    "No drained area for %s. The catchment areas are not kept in the job file: run Catchment "
    "to calculate them again before sizing the pipes.";
// kNoDrainedArea naming the pipes, separated by ", ".
std::string NoDrainedAreaMessage(const std::vector<std::string>& names);

// A size run that no pipe size of the job can carry (CPipes::RoundToPipeSizes
// marks it with no value as its diameter): its pipe, its chainages and what
// it needs there, the diameter in inches (millimetres) and the flow in cubic
// feet (metres) a second.
struct RunBeyondSizes {
    std::string pipe;
    double from = 0, to = 0, diameter = 0, flow = 0;
};

// Every run beyond the sizes, with the flow at its start at the network's
// drainage coefficient; the current pipe stays.
std::vector<RunBeyondSizes> RunsBeyondPipeSizes(CPipes& network, const CBrantlowDoc& doc);

// What the user is told of them: the largest size, then a line a run.
std::string RunsBeyondPipeSizesMessage(const std::vector<RunBeyondSizes>& runs, double largest,
                                       bool imperial);

inline constexpr const char* kNoPipeSizes =
    "Nothing done. You need to setup the table showing pipe sizes you are using.";

}  // namespace pipes
