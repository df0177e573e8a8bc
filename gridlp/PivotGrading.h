// Grading a centre-pivot field: its sections are graded as constrained
// sections in coordinates about the pivot, smoothed between sections and
// balanced; their volumes are stored, the first grading grid takes the node
// heights, the report is shown and the design and difference surfaces are
// formed, with the design surface current at the end.
//
// The dialogs (options, the section grading, the report) and the save come
// through the hooks, so the run itself needs no window.
#pragma once

#include <functional>

class CBrantlowDoc;
class CPlanGridList;
class Tria;

namespace gridlp {

// The name the command is told by when it is cancelled.
inline constexpr const char* kPivotGradingCommand = "Pivot grading";
inline constexpr int kNoGridDefinedMessage = 2037;  // "no grid defined"
inline constexpr const char* kNoGridDefinedText = "no grid defined";
inline constexpr const char* kPivotNoPlanesText =
    "Only doing constrained grade's for pivot grading. No planes.";
inline constexpr const char* kPivotNoAllWayText =
    "All way grading makes no sense for pivot grading. Use normal grading.";

struct PivotGradingHooks {
    // Saves the job (after the pivot coordinates were written).
    std::function<void()> saveJob;
    // The triangle-grading options, preset from the settings; false when
    // cancelled. leastSquares and linearProgram are the two plane ticks.
    std::function<bool(bool& leastSquares, bool& linearProgram)> askOptions;
    // Grades one section on the working model (plane method 1 least squares,
    // 2 LP; the zero-grade tolerance); false when its dialog was cancelled.
    std::function<bool(Tria& model, int section, int planeMethod, double tolerance)> gradeSection;
    // The field pane shows the current section again.
    std::function<void()> updateFieldPane;
    // The report of the run.
    std::function<void()> showReport;
    // The plan view's current surface follows the working model.
    std::function<void(int surface)> setCurrentSurface;
};

enum class PivotGradingEnd {
    Refused,    // a check failed (told): nothing changed
    NoSurface,  // the job has no surface to grade
    Cancelled,  // the options or a section's grading was cancelled
    Graded,
};

// The run. `nodesOnGridLines` places the grid's node heights on the grid
// lines from its origin ("Grid Edges"); otherwise at the cell centres.
PivotGradingEnd GradePivotField(CBrantlowDoc& doc, CPlanGridList& grids, bool nodesOnGridLines,
                                const PivotGradingHooks& hooks);

}  // namespace gridlp
