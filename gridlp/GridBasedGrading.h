// Grid-based grading of the job's field (command 32847 "Grading (grid
// based)"): every section designed on a raster along its bearing instead of
// on the survey triangles. Plane sections get a least-squares plane; groups
// joined by hinge links go to the plane and the constrained section LP
// dialogs; Variable and All Way sections are graded on their raster. Then the
// result is smoothed, cut and fill balanced, each section's volumes and grade
// ranges stored and the nodes of the plan view's first grading grid filled.
//
// The engine runs without a window: what it asks of the user and of the plan
// view comes through GridGradingHooks, which the command fills with the real
// dialogs and tests with scripted answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CPlanGridList;
class Tria;

namespace fields {
struct GradingJob;
}

namespace gridlp {

struct GridGradingHooks {
    // The pre-grading save of the job (before the checks that follow it).
    std::function<void()> saveJob;
    // Takes the drain and outlet triangles out of the working model.
    std::function<void(Tria& model)> trimWorkingModel;
    // A hinged group of Plane sections by the plane LP dialog (auto-start,
    // close when done); false when the user cancelled.
    std::function<bool(const std::vector<int>& sections, const std::vector<int>& links,
                       Tria& model)>
        gradeHingedPlanes;
    // A hinged group of Variable and All Way sections by the constrained
    // section dialog (grade tolerance 0.01); false when cancelled.
    std::function<bool(const std::vector<int>& sections, Tria& model)> gradeHingedSections;
    // The grid size dialog, preset; false when cancelled.
    std::function<bool(double& gridSize)> askGridSize;
    // The raster grading of one Variable or All Way section.
    std::function<void(Tria& model, double cell, int section)> gradeVariable;
    std::function<void(Tria& model, double cell, int section, bool smooth)> gradeAllWay;
    // The report dialog of the run.
    std::function<void(double gridSize, bool smoothing, double distance1, double distance2)>
        showReport;
    // The surface the run selected (its number) for the plan view.
    std::function<void(int surface)> setCurrentSurface;
};

// How a run ended.
enum class GridGradingEnd {
    Refused,    // a check failed after its message: nothing was changed
    NoSurface,  // the job has no surface: nothing was graded
    Cancelled,  // a dialog was cancelled: the design is as it was (told)
    Graded,
};

class CGridBasedGrading {
public:
    // `grids` is the plan view's grid list (null or empty: no grid);
    // `nodesOnGridLines` its "Grid Edges" node placement.
    CGridBasedGrading(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                      GridGradingHooks hooks);

    GridGradingEnd Run();

    // The refusals of the first steps, in order; true when the run may go
    // on. Each refusal is told.
    bool CheckGrid() const;
    bool CheckMaxCut() const;
    bool CheckConstrainedPoints() const;
    // The sections' closure and the All Way limits, told together.
    bool CheckSections() const;

    // Sections graded in a hinged group (not graded again section by section).
    const std::vector<bool>& Done() const { return m_done; }
    // The grid size the run used.
    double GridSize() const { return m_gridSize; }
    // The sections whose plane could not be fitted (left as they were).
    const std::vector<int>& UnfittedPlanes() const { return m_unfitted; }

    // The grid size dialog's preset: 10 in metres, else 30.
    static double DefaultGridSize(const CBrantlowDoc& doc);

private:
    bool SelectSurface();
    void SwapLimits();
    bool GradeHingedGroups(Tria& model);
    void GradePlane(int section, const std::vector<std::int32_t>& points);
    void Smooth(fields::GradingJob& job, const std::vector<std::int32_t>& points);
    void StoreResults(Tria& model);
    void Status(const std::string& text) const;

    CBrantlowDoc& m_doc;
    CPlanGridList* m_grids;
    bool m_nodesOnGridLines;
    GridGradingHooks m_hooks;
    std::vector<bool> m_done;
    std::vector<int> m_unfitted;
    std::string m_stoppedAt;  // the hinged group whose dialog was cancelled
    double m_gridSize = 0;
};

inline constexpr int kNoGrid = 2037;
inline constexpr const char* kMaxCut =
    "Section %d.\r\nThe grid based grading routine doesn't support Maximum Cut constraint\r\nUse "
    "the triangle based grading.";
inline constexpr const char* kConstrainedPoints =
    "The grid based grading routine doesn't support Constrained Points.\r\nUse the triangle based "
    "grading.";
inline constexpr const char* kAllWayNegative =
    "Section %d all way grading. Minimum allowed grade can not be negative.\r\n";
inline constexpr const char* kAllWayOrder =
    "Section %d all way grading. Maximum grade must be larger than minimum grade.\r\n";
inline constexpr const char* kFieldOf = "Field %d of %d";
// The name the run is told by when it is cancelled.
inline constexpr const char* kGridBasedCommand = "Grid based grading";
inline constexpr const char* kFinished = "Finished grading/smoothing.";
inline constexpr const char* kPlaneNotFitted =
    "Section %d: no plane could be fitted to its points; the section is left as it was.";

}  // namespace gridlp
