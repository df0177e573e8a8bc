// The full-pipe size that carries a drained area's water: Manning's formula
// for a pipe flowing full, with the drainage coefficient (the depth of water
// a day the drains must take off) and a roughness that grows with the flow.
#pragma once

namespace pipes {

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

inline constexpr const char* kNoPipeSizes =
    "Nothing done. You need to setup the table showing pipe sizes you are using.";

}  // namespace pipes
