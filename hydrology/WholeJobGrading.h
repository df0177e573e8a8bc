// The whole-job grading commands of the plan view: command 32873 "Grade
// Entire Job (LP)" solves every (Variable) section in one linear programme
// so that the sections match at their edges; command 33261 grades every
// section by its type (Plane sections as least-squares planes through their
// natural points, Variable sections by the grade-limit programme, All Way
// sections by their raster programme) at a grid size the user gives; command
// 32876 "Fix Ponding" fills the sinks of the design surface.
//
// The engine runs without a window: the dialogs (the whole-job LP dialog,
// the grid size dialog, the design report) come through WholeJobHooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Basetri;
class CBrantlowDoc;
class CField;
class CPlanGridList;

namespace hydrology {

struct WholeJobHooks {
    // Command 32873's dialog: every section in one model on a copy of the
    // model it is given; false when the user cancelled.
    std::function<bool(Basetri& model)> gradeEntireJob;
    // The grid size dialog, preset; false when cancelled.
    std::function<bool(double& gridSize)> askGridSize;
    // The surface the run made current (its number), for the plan view.
    std::function<void(int surface)> setCurrentSurface;
    std::function<void(CField& field, int section)> updateFieldPane;
    // The design report of the run.
    std::function<void(double gridSize, bool smoothing, double distance1, double distance2)>
        showReport;
};

enum class WholeJobEnd {
    Refused,    // told why; nothing was graded
    Cancelled,  // a dialog was cancelled: the job is as it was
    Graded,
};

// Command 32873.
WholeJobEnd GradeEntireJobLP(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                             const WholeJobHooks& hooks);
// Command 33261. The sections whose plane could not be fitted are left as
// they were and named in `unfitted` (when given).
WholeJobEnd GradeAllSections(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                             const WholeJobHooks& hooks, std::vector<int>* unfitted = nullptr);
// Command 32876 on the job's design surface; the number of points raised
// (-1 when nothing could be done).
int FixPondingOnDesign(CBrantlowDoc& doc);

// The grid size command 33261 proposes: 10 in metres, else 30.
double WholeJobGridSize(const CBrantlowDoc& doc);

// The names the two grading commands are told by when they are cancelled.
inline constexpr const char* kGradeEntireJobCommand = "Grade Entire Job (LP)";
inline constexpr const char* kGradeAllSectionsCommand = "Grading all sections";
inline constexpr int kOneContiguousArea = 2139;
inline constexpr int kWholeJobNoGrid = 2037;
inline constexpr int kOnlyVariable = 2197;
inline constexpr const char* kPlaneNotFitted =
    "Section %d: no plane could be fitted to its points; the section is left as it was.";

}  // namespace hydrology
