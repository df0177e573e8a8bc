// Simplex grading of the grading field's first section on its raster
// (command 33256, no menu or ribbon entry): the raster is laid as for an All
// Way section and filled with the design heights of the job's current model,
// graded symmetrically within the section's grade limits with its ponds
// filled and its cut and fill balanced, and carried over to the points of the
// job's own model. Then every section's volumes are stored and the first
// grading grid's nodes filled.
//
// What the run asks of the user and of the plan view comes through
// SimplexFieldHooks (the real dialog in the command, scripted answers in
// tests).
#pragma once

#include <functional>

class CBrantlowDoc;
class CField;
class CPlanGridList;

namespace gridlp {

struct SimplexFieldHooks {
    // The grid size dialog, preset; false when cancelled.
    std::function<bool(double& gridSize)> askGridSize;
    // The surface the run made current (its number), for the plan view.
    std::function<void(int surface)> setCurrentSurface;
    // The field pane, after the volumes were stored.
    std::function<void(CField& field, int section)> updateFieldPane;
    // The plan view's grading setting, copied into the solver switch: the
    // whole raster is then solved as one linear programme.
    bool solveRasterByLp = false;
};

enum class SimplexFieldEnd {
    Refused,    // no grading grid: told, nothing changed
    Cancelled,  // the grid size dialog or the grading was cancelled: told, nothing changed
    NoSection,  // section 0 has no outline: nothing to grade, nothing changed
    Failed,     // the raster could not be graded: told, nothing changed
    Graded,
};

// `grids` is the plan view's grid list (null or empty: no grid);
// `nodesOnGridLines` its "Grid Edges" node placement.
SimplexFieldEnd GradeFieldBySimplex(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                                    const SimplexFieldHooks& hooks);

inline constexpr double kSimplexFieldGridSize = 10.0;
// The name the command is told by when it is cancelled.
inline constexpr const char* kSimplexFieldCommand = "Simplex grading";

}  // namespace gridlp
