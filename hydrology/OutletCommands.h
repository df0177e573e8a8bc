// The engine side of the plan view's outlet and ponding commands: gridding
// the current outlet (joins first, then the points it replaces kept),
// ungridding, gridding every outlet parents first with one re-forming of the
// surfaces, the triangles of drain points, and the two ponding runs.
#pragma once

#include <cstdint>
#include <vector>

class Basetri;
class CBrantlowDoc;

namespace hydrology {

inline constexpr int kCommandOutletGrid = 33418;
inline constexpr int kCommandOutletUngrid = 33481;
inline constexpr int kCommandOutletGridAll = 33482;
inline constexpr int kCommandOutletParameters = 33419;
inline constexpr int kCommandSelectDrainTriangles = 33413;
inline constexpr int kCommandFixPonding = 32876;
inline constexpr int kCommandCalculatePonding = 32896;
inline constexpr int kCommandFillPonds = 33445;

inline constexpr const char* kAskFillPondsGrade = "Enter minimum grade [0.03%] ?";
inline constexpr const char* kFillPondsProblem = "problem back-filling ponds";
inline constexpr const char* kFillPondsQuestion = "Do you wish to update database.\r\n\r\n";
inline constexpr const char* kFillPondsFigures =
    "Cut  area: %.3f vol: %.3f\r\nFill  area: %.3f vol: %.3f";

inline constexpr int kPondDepthSetId = 2182;
inline constexpr const char* kPondDepthSet =
    "PondDepth attribute has been set. You can triangulate and create contours now for ponding.";

// "Grid": the current outlet. reform: re-form the surfaces afterwards (the
// flag is set again). Returns the number of grid points made.
int OutletGrid(CBrantlowDoc& doc, bool& reform);
// "UnGrid": the current outlet's points back to the survey, its junction
// nodes removed, the surfaces re-formed.
void OutletUngrid(CBrantlowDoc& doc);
// "Grid All": outlets without a parent first, then the others, in list
// order; the surfaces re-formed once at the end. Returns the outlets gridded.
int OutletGridAll(CBrantlowDoc& doc);
// The live triangles of the model whose three corners are points that
// merging one of the job's drains added.
std::vector<int> DrainTriangles(CBrantlowDoc& doc, Basetri& model);
// "Fix Ponding" on the working model: design heights raised so that the
// area drains. Returns the points raised (-1: nothing done, told).
int FixPondingCommand(CBrantlowDoc& doc);
// Water shallower than this (a depth above it; depths are 0 or negative)
// is not shaded on the plan nor counted as ponded.
inline constexpr double kPondShadedDepth = -0.01;
inline constexpr const char* kPondingSurfaceShown =
    "\n\nThe surface %s shows the pond depths on the plan: %s points lie under more than 1 cm "
    "of water";
inline constexpr const char* kPondingDeepest = ", %s deep at most.";

// The job's ponding surface made or brought up to date from the points' pond
// depths: the first ponding surface of the list, or a new one shaded by
// depth, gets the triangles of the natural surface the working model holds
// (a locked one keeps its own). The working model then holds it. Its number;
// -1 when the working model holds no natural triangles or no surface could
// be added.
int MakePondingSurface(CBrantlowDoc& doc);

// The points under more than 1 cm of water and the deepest depth (positive).
struct PondingSummary {
    int pondedPoints = 0;
    double deepest = 0;
};
PondingSummary SummarisePonds(const CBrantlowDoc& doc);

// "Calculate Ponding": "PondDepth" of every point from the natural surface,
// and the ponding surface that shows it (MakePondingSurface), told with what
// it holds. The ponding surface's number; -1 when none was made.
int CalculatePondingCommand(CBrantlowDoc& doc);

// What filling the ponds would move: over the model's triangles whose
// corners are all points with a "PondDepth" of at most 100000 in size, the
// cut and fill between 0 and minus the depth (a pond shows as fill).
struct FillPondsTotals {
    double cutArea = 0, cutVolume = 0, fillArea = 0, fillVolume = 0;
    int triangles = 0;
};
FillPondsTotals PondFillTotals(CBrantlowDoc& doc, Basetri& model);
// "Fill Ponds": asks the minimum grade, computes "PondDepth" on the design
// surface without drain and outlet triangles, shows the cut and fill and on
// Yes lowers every design height by its depth (so raises it by the pond's
// depth) and forms the contours again. Returns the points changed; -1 when
// the command stopped (Cancel, no design surface, no depths).
int FillPondsCommand(CBrantlowDoc& doc);

}  // namespace hydrology
