// Grading the field on the survey triangles: the current section by its type
// (command 32865 "Grade Current Field (triangle based)") and every section of
// the field in one run (command 32875 "Grading (triangle based)"): outlets,
// hinged groups, single sections, smoothing between sections, the All Way
// pond fix, balancing, volumes, the grid nodes and the design and difference
// surfaces.
//
// The runs need no window. The design dialogs (plane, constrained section,
// outlet) are reached through IFieldDesignSolver, which the plan view fills
// with the real dialogs and tests with a solver that writes known designs;
// the options dialog, the report and the plan view's surface and contour
// updates come through FieldGradingHooks.
//
// Either run is all or nothing (fields::DesignGuard): when a dialog is
// cancelled or a step fails, the job is put back as it was when the run
// started and the user is told at which step it stopped. The whole-field run
// saves the job first and adds the archive copy "Grading", which is what it
// restores; the current-section run keeps what it may change in memory.
//
// The triangle filters that take drains, outlets and everything outside a
// section out of a model sit here too; the drains they need are the job's
// own (or those of a source a test installs).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Basetri;
class CBrantlowDoc;
class CPlanGridList;

namespace hydrology {

// ---- the design dialogs ------------------------------------------------------------------

enum class DesignEnd {
    Graded,     // the dialog closed after writing its design
    Cancelled,  // the user cancelled
    NotGraded,  // the dialog found nothing it could grade
};

// One section graded by its type: Plane by the plane dialog, Variable and
// All Way by the constrained section dialog.
struct SectionDesign {
    int section = -1;
    int type = 0;                // CField's section type
    bool closeWhenDone = false;  // close the dialog once solved
    int solution = 0;            // 0 let the user choose, 1 least squares, 2 linear programme
    double tolerance = 0.005;    // grade tolerance of the constrained dialog
    std::string caption;         // "Field %d of %d" (constrained dialogs)
};

// What a constrained dialog tells its caller after a hinged group.
struct HingedOutcome {
    bool fineTune = true;  // false: fixed points, a maximum cut or RL limits are set
    std::string warnings;
};

class IFieldDesignSolver {
public:
    virtual ~IFieldDesignSolver() = default;
    virtual DesignEnd GradeSection(Basetri& model, const SectionDesign& design) = 0;
    // A hinged group of Plane sections by the plane dialog (linear programme,
    // starting at once, closing when done).
    virtual DesignEnd GradeHingedPlanes(Basetri& model, const std::vector<int>& sections,
                                        const std::vector<int>& links) = 0;
    // A hinged group with Variable or All Way members by the constrained dialog.
    virtual DesignEnd GradeHingedSections(Basetri& model, const std::vector<int>& sections,
                                          double tolerance, HingedOutcome& outcome) = 0;
    virtual DesignEnd GradeOutlet(int outlet) = 0;
};

// ---- the options of the whole-field run ---------------------------------------------------

struct TriangleGradingOptions {
    bool leastSquares = false;   // single Plane sections by least squares
    bool linearProgram = true;   // ... else by the linear programme
    int guide = 0;               // 0 natural surface, 1 design surface
    bool naturalExists = false;  // set by the run
    bool designExists = false;
    bool outletsOrBanks = false;
    double zeroTolerance = 0.01;
    bool smoothBetween = false;
    double smoothDistance = 0.0;
    bool exactMatch = true;  // balance cut and fill
};

struct FieldGradingHooks {
    // The options dialog, preset; false when it was cancelled.
    std::function<bool(TriangleGradingOptions& options)> askOptions;
    // The design report after a run.
    std::function<void(double gridSize, bool smoothing, double distance1, double distance2)>
        showReport;
    // The plan view's current surface (and the contours' surface) became this one.
    std::function<void(int surface)> setCurrentSurface;
    // Forms the contours of the document's current surface.
    std::function<void()> formContours;
    // The field pane after the results changed.
    std::function<void(int section)> updateFieldPane;
};

// ---- drains --------------------------------------------------------------------------------

struct GradingDrain {
    std::string name;
    bool inAllWay = false;  // included in all-way grading
};
// The job's drains as the grading runs know them; without a source
// installed (tests install one) they are the job's own drains.
using GradingDrainSource = std::function<std::vector<GradingDrain>(const CBrantlowDoc& doc)>;
void SetGradingDrainSource(GradingDrainSource source);

// ---- the triangle filters -------------------------------------------------------------------
// Each deletes triangles of the model and purges them; the number deleted.

// Triangles whose three corners have codes beginning "drain" and whose third
// corner's description holds (in any case) the name of a drain included in
// all-way grading.
int RemoveGradingDrainTriangles(CBrantlowDoc& doc, Basetri& model);
// Keeps only the triangles of the named outlet: codes beginning "outlet" and
// descriptions beginning with the name on all three corners.
int KeepGradingOutletTriangles(CBrantlowDoc& doc, const std::string& outlet, Basetri& model);
// Triangles with a corner coded "outletcl..." or all three coded "outlet..."
// whose corners' descriptions hold the outlet's name (any case).
int RemoveGradingOutletTriangles(CBrantlowDoc& doc, Basetri& model, int outlet);
// The same for every outlet of the job.
int RemoveAllGradingOutletTriangles(CBrantlowDoc& doc, Basetri& model);
// Keeps the triangles whose three corners lie inside or on the section's outline.
int KeepSectionTriangles(CBrantlowDoc& doc, int section, Basetri& model);

// ---- the runs -------------------------------------------------------------------------------

enum class FieldGradingEnd {
    Refused,    // a check failed (told); nothing was changed
    Cancelled,  // a dialog was cancelled; the job is as it was at the start
    Failed,     // a step failed (told); the job is as it was at the start
    Graded,
};

class CFieldGradingRun {
public:
    // `grids` is the plan view's grid list (null or empty: no grid);
    // `nodesOnGridLines` its node placement.
    CFieldGradingRun(CBrantlowDoc& doc, CPlanGridList* grids, bool nodesOnGridLines,
                     IFieldDesignSolver& solver, FieldGradingHooks hooks);
    ~CFieldGradingRun();

    // Command 32865.
    FieldGradingEnd GradeCurrentField();
    // Command 32875.
    FieldGradingEnd GradeByTriangles();

    // One section by its type; the outlet dialogs for every outlet (empty
    // outlets are offered for deletion first). False when cancelled.
    DesignEnd GradeSection(Basetri& model, int section, bool closeWhenDone, int solution,
                           double tolerance);
    DesignEnd GradeAllOutlets();

    // The step the last run stopped at (empty when it did not stop).
    const std::string& FailedStep() const { return m_failedStep; }
    // The closing note of the last whole-field run.
    const std::string& Note() const { return m_note; }
    // The options the last whole-field run used.
    const TriangleGradingOptions& Options() const { return m_options; }
    // Whether the last whole-field run balanced cut and fill.
    bool Balanced() const { return m_balanced; }

private:
    bool CheckGrid() const;
    bool CheckSections() const;
    void SelectGuideSurface(int kind);
    void SwapLimits(int section);
    FieldGradingEnd Stop(FieldGradingEnd end, const std::string& step);
    FieldGradingEnd RunTriangles(Basetri& copy);
    void StoreVolumes(int section, double cutArea, double fillArea, double cutVolume,
                      double fillVolume, double matchArea, double haul);
    void FillGrid();
    void Status(const std::string& text) const;

    CBrantlowDoc& m_doc;
    CPlanGridList* m_grids;
    bool m_nodesOnGridLines;
    IFieldDesignSolver& m_solver;
    FieldGradingHooks m_hooks;
    std::string m_failedStep;
    std::string m_note;
    TriangleGradingOptions m_options;
    bool m_balanced = false;
};

inline constexpr int kNoGrid = 2037;
inline constexpr int kNotClosed = 2168;
inline constexpr const char* kSectionNotClosed = "Section %d is not closed \r\n";
inline constexpr const char* kAllWayNegative =
    "Section %d all way grading. Minimum allowed grade can not be negative.\r\n";
inline constexpr const char* kAllWayOrder =
    "Section %d all way grading. Maximum grade must be larger than minimum grade.\r\n";
inline constexpr const char* kNoNaturalSurface = "No natural surface triangles found!";
inline constexpr const char* kFieldOf = "Field %d of %d";
inline constexpr const char* kFieldOfAllWay = "Field %d of %d - Drainage To The Edge.";
inline constexpr const char* kFixingSection = "Fixing section %d of %d";
inline constexpr const char* kFinishedGrading = "Finished grading/smoothing.";
inline constexpr const char* kArchiveLabel = "Grading";
inline constexpr const char* kNotSaved =
    "The job could not be saved and archived before grading; nothing was graded.";
// The name the two runs are told by when they stop.
inline constexpr const char* kGradingCommand = "Grading";

}  // namespace hydrology
