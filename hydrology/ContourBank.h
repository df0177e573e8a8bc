// Contour banks: earth banks laid across the slope at a chosen grade.
//
// A trace walks over the job's current surface from a seed point in steps,
// choosing each next point on a circle around the last one where the ground
// has the height the grade asks for (a fan of 45 probes 3 degrees apart on
// either side of the heading); the walked path is smoothed, its heights are
// recomputed from the grade along the smoothed path, and it is cut where it
// first crosses a bank stop line. The bank is stored as a drain of the job,
// replacing a drain of the same name, so that it goes through the drain
// views, volumes and exports.
//
// The bank calculation traces the banks of one bank alignment: from seed
// points at its spacing values (distances along it, or heights the ground
// reaches along it), a bank to its right and one to its left. Every bank is
// named after the alignment, its side, the spacing value's index and, where
// one value gives several seeds, the seed's number, so that the banks of one
// alignment never replace those of another.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CBankAlignment;
class CBrantlowDoc;

namespace drains {
class CDrainView;
}

namespace hydrology {

// The contour bank trace's messages.
inline constexpr const char* kContourBankNoStartHeight =
    "Problem getting start height of the seed point. Check triangles! Nothing created.";
inline constexpr const char* kContourBankSeedOffSurface =
    "The seed point %s lies off the surface. Check triangles! Nothing created.";
inline constexpr const char* kContourBankTooShort =
    "The contour bank %s found no ground at the grade beyond its seed point; the drain %s is "
    "left as it was.";
// A walk that stops short of the surface's edge and of its length says
// where and why: the bank's name, its points, where it stopped and a reason.
inline constexpr const char* kContourBankStopped =
    "The contour bank %s stops after %zu points at %.3f, %.3f: %s";
inline constexpr const char* kContourBankWhyAllBelow =
    "all the ground ahead lies below the height its grade asks for (a hilltop or the end of a "
    "ridge).";
inline constexpr const char* kContourBankWhyAllAbove =
    "all the ground ahead lies above the height its grade asks for (the head of a gully).";
inline constexpr const char* kContourBankWhyTurnsBack =
    "the ground at its grade turns back more sharply than 132 degrees from its heading.";
inline constexpr const char* kContourBankLocked =
    "This drain is locked. Unmerge from job and try again.";
inline constexpr const char* kContourBankNoDistance = "Distance between points is not yet set";
inline constexpr const char* kContourBankNoLength = "Maximum length of bank not yet set";
inline constexpr const char* kContourBankOverwrite = "Do you wish to overwrite existing drain?";
inline constexpr const char* kContourBankBeyondLength =
    "%s spacing values lie beyond the bank alignment's length and were passed over.";
inline constexpr const char* kContourBankNoSpacing =
    "The bank alignment %s has no spacing values: type the distances along it (or the heights) "
    "at which its banks start in the grid. Nothing was traced.";
inline constexpr const char* kContourBankPercent = "%d percent processed";
inline constexpr const char* kContourBankTracing = "Tracing bank %d of %d";

// One contour bank to trace: the grade and the drain's batters in percent,
// the direction in degrees clockwise from north, the rest in the job's
// length unit.
struct ContourBankRequest {
    std::string name = "ContourBank";
    double grade = 0;
    double startX = 0, startY = 0;
    double direction = 90;
    double step = 10;
    double maxLength = 0;
    double smoothing = 50;
    double drainHeight = 0;
    double drainWidth = 4.0;
    double drainGradeUp = 10.0;
    double drainGradeDown = 10.0;
};

struct ContourBankPath {
    // Empty when the trace was refused (message says why).
    std::vector<double> x, y, z;
    // The walk before smoothing.
    std::vector<double> walkX, walkY, walkZ;
    std::string message;
};

// The height a trace follows: the smoothed ground ("TempSmooth") on a
// natural surface that has it, else the current surface; kNone (1e15) off it.
double ContourBankHeightAt(CBrantlowDoc& doc, double x, double y);

// Traces one bank on the job's current surface and its bank stop lines;
// changes nothing in the job. A seed off the surface, or no ground one step
// ahead of it, is refused (the path is empty, the message set).
ContourBankPath TraceContourBank(CBrantlowDoc& doc, const ContourBankRequest& request);

// Stores a traced path as the drain `request.name` with the bank-drain settings
// (corridor 40, the drain height added to the grade line, the bottom width
// and the batters), replacing the first drain of that name; the drain keeps
// that name. A path of fewer than two points replaces nothing (the message
// is set when there was none). The new drain's index, or -1.
int StoreContourBank(CBrantlowDoc& doc, drains::CDrainView& view, const ContourBankRequest& request,
                     ContourBankPath& path);

// ---- the bank calculation ------------------------------------------------------

// Progress of a calculation: whole percents and a text; false cancels the run.
using BankProgress = std::function<bool(int percent, const std::string& text)>;

struct BankRun {
    std::vector<ContourBankRequest> requests;
    std::vector<ContourBankPath> paths;
    std::vector<std::string> messages;
    bool cancelled = false;
};

// The seeds of a bank alignment with their names and directions, and the
// settings of its banks (no tracing).
std::vector<ContourBankRequest> BankSeeds(CBrantlowDoc& doc, const CBankAlignment& bank,
                                          std::vector<std::string>* messages = nullptr);

// Traces every bank of the alignment (on a natural surface with a smoothing
// distance above 5, over smoothed ground heights that exist only for the
// run). Nothing of the job changes; a cancelled run traces nothing more.
BankRun TraceBanks(CBrantlowDoc& doc, const CBankAlignment& bank, const BankProgress& progress);

// Stores the traced banks of a finished run as drains; the number stored.
int StoreBanks(CBrantlowDoc& doc, drains::CDrainView& view, BankRun& run);

}  // namespace hydrology
