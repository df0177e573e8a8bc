// The section grading engine: what the plan view's grading commands do to a
// job's field and points, without a window.
//
//   SectionGrades.cpp      least-squares and grid grades of the sections (32845)
//   SectionVolumes.cpp     cut, fill and haul; balancing; volumes by a fresh
//                          triangulation (33251)
//   SectionSmoothing.cpp   smoothed heights, moving least squares, resets (33248)
//   SmoothSections.cpp     smoothing between sections and Smooth Entire Job (32867)
//   GradeStrings.cpp       grade strings along and across the sections
//                          (33246, 33247, 33250, 33255)
//   PlaneStringGrading.cpp planes and minimum-grade strings (33252)
//
// A CSectionGrading is made for one command on a job (GradingJob) and reads
// the points once when it is made: it writes design heights through to the
// point database and its own copy, but does not see changes made to the
// points by others meanwhile (Refresh reads them again).
//
// Design heights are never written to points on locked layers, and deleted
// records take no part in any fit or sum.
//
// Long passes report through platform::CurrentProgress() and stop when its
// token is cancelled; the commands (the On... members) then put the job back
// as it was before them and answer false.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Basetri;
class CAttributeTable;
class CField;
class CLayerTable;
class CPlanGridList;
class CPointDatabase;
class FormTri;

namespace fields {

// What a grading command works on: the job's data and the few settings of the
// plan view that grading reads.
struct GradingJob {
    CPointDatabase* points = nullptr;
    CAttributeTable* attributes = nullptr;
    CLayerTable* layers = nullptr;
    CField* field = nullptr;
    // The document's current triangle model (may be null: nothing to walk).
    FormTri* model = nullptr;
    // The document's length-unit code (0 metres).
    int lengthUnit = 0;
    // The job's drain names, in drain order.
    std::vector<std::string> drainNames;
    // The plan view's grading grids (the first is filled) and its node
    // placement setting (true: nodes on the grid lines from the origin).
    CPlanGridList* grids = nullptr;
    bool nodesOnGridLines = false;
    // Called after the field's results changed (the field pane).
    std::function<void(CField& field, int section)> updateFieldPane;
    // The plan view's grading report lines (may be null).
    std::vector<std::string>* reportLines = nullptr;
};

// The node values of a grading grid: the grid subsystem stores them in its
// grid. Reset sizes the lists; Set ignores nodes outside the grid.
class GridNodeStore {
public:
    virtual ~GridNodeStore() = default;
    virtual void Reset() = 0;
    virtual void Set(int column, int row, double natural, double design) = 0;
};
// The grid subsystem installs how the nodes of a grid of the plan view's
// list are stored; without it the nodes are computed and dropped.
using GridNodeStoreFactory =
    std::function<std::unique_ptr<GridNodeStore>(CPlanGridList& grids, int index)>;
void SetGridNodeStoreFactory(GridNodeStoreFactory factory);

// Areas and volumes of one section (job units; the cut volume is negative).
struct SectionVolumes {
    double cutArea = 0;
    double fillArea = 0;
    double cutVolume = 0;
    double fillVolume = 0;
    double matchArea = 0;
    double haul = 0;
};

// One vertex of a grade string.
struct GradeStringVertex {
    double chainage = 0;
    double x = 0, y = 0;
    double surfaceHeight = 1e15;
    double height = 1e15;
    double cutFillRatio = 150;
    double minGrade = 1e15, maxGrade = 1e15;  // percent; beyond 1e10 not set
    int stringNumber = 0;
};
using GradeString = std::vector<GradeStringVertex>;

// The grade strings of a plan view, kept from one build to the next.
struct GradeStrings {
    std::vector<GradeString> strings;
    double spacing = 10.0;
    // Runs smoothed by the last smoothing (run numbers count from 1).
    int runCount = 0;
};

// The line of the slope through the mean of (height - slope * chainage),
// raised by (sum of positive residuals + percentage / 100 * sum of negative
// residuals) / n; false for empty lists.
bool BalanceGradeLine(double slope, const std::vector<double>& chainages,
                      std::vector<double>& heights, double percentage);

// The least-squares line through the heights present (within 1e10), its slope
// raised to minSlope when smaller; every entry takes the line's height. False
// ("all null") when no height is present.
bool FitLineWithMinimumSlope(double minSlope, const std::vector<double>& chainages,
                             std::vector<double>& heights);

class CSectionGrading {
public:
    explicit CSectionGrading(GradingJob job);
    ~CSectionGrading();
    CSectionGrading(const CSectionGrading&) = delete;
    CSectionGrading& operator=(const CSectionGrading&) = delete;

    // Reads the points and the section outlines again.
    void Refresh();

    // ---- section grades (SectionGrades.cpp) ----------------------------------------------
    // The least-squares grades (fractions) of the ground along the section's
    // bearing and across it; false when the field has two or more sections
    // and this one is not closed.
    bool CalcSectionGrades(int section, double& along, double& across);
    // Command 32845: least-squares grades of every section, the constraints
    // of Plane sections without a switched-on limit, and the grid grades.
    void OnGetSectionGrades();
    // The smallest and largest grades of the model's triangles in the
    // section: along, across and resultant (fractions); the slot count.
    int CalcSectionGradeRange(int section, Basetri& model, double& minAlong, double& maxAlong,
                              double& minAcross, double& maxAcross, double& minResultant,
                              double& maxResultant);

    // ---- volumes and balancing (SectionVolumes.cpp) ----------------------------------------
    // Adds the section's areas and volumes over the document's model to the
    // totals; the haul is assigned (0 for a section of a hinged group).
    void CalcSectionVolumes(int section, SectionVolumes& totals);
    // The same over the given model, without the hinge test.
    void CalcModelSectionVolumes(int section, Basetri& model, SectionVolumes& totals);
    // Adds the areas and volumes inside the polygon (no haul).
    void CalcCutAreaVolumes(const std::vector<double>& X, const std::vector<double>& Y,
                            SectionVolumes& totals);
    // Command 33251: the current section's volumes from a triangulation of
    // the points inside it; false when they could not be triangulated.
    bool OnSectionVolumesByTriangulation();
    // Raises or lowers the section's design heights (at most 5 passes) until
    // its cut, at its cut/fill ratio and with its borrow, balances its fill.
    void BalanceSectionCutFill(int section, Basetri& model);
    // The same for a group of sections together.
    void BalanceHingedCutFill(const std::vector<int>& sections);
    // Stores the section's volumes in its results (the grading commands'
    // procedure); with scaleCut the cut volume is stored times the ratio.
    void StoreSectionVolumes(int section, bool scaleCut = false);
    // Fills the nodes of the first grading grid from the document's model.
    void FillGridNodes();

    // ---- smoothing (SectionSmoothing.cpp) ---------------------------------------------------
    double GetSmoothedHeight(double bearing, double minAlong, double maxAlong, double minAcross,
                             double maxAcross, int number, double x, double y);
    double GetPointSmoothedHeight(double bearing, double minAlong, double maxAlong,
                                  double minAcross, double maxAcross, int number, double x,
                                  double y);
    double MovingLeastSquaresHeight(double scale, double radius, double x, double y);
    void ResetSectionDesignHeights(int section);
    void ResetDrainHeights(Basetri& model);
    // Command 33248.
    bool OnResetDrainHeights();

    // ---- smoothing between sections (SmoothSections.cpp) --------------------------------------
    // False when cancelled (the points not reached keep their heights).
    bool SmoothSections(Basetri& model);
    // Command 32867 after its dialog: balances every section, stores the
    // volumes and fills the grid. False when cancelled: the job is then as
    // it was.
    bool OnSmoothEntireJob();

    // ---- grade strings (GradeStrings.cpp) -------------------------------------------------------
    static void FreeGradeStrings(GradeStrings& strings);
    void BuildGradeStrings(GradeStrings& strings, bool along, double spacing);
    // Chainages from the first vertex, with vertices added at every multiple
    // of the spacing (limits and ratio of the vertex before).
    static void DensifyGradeString(GradeString& string, double spacing);
    // Missing vertices at either end take the line of the two present
    // vertices beside them (one present vertex: its height).
    static void ExtrapolateStringEnds(GradeString& string);
    // False when two entries share a chainage with different heights.
    bool SmoothGradeRun(double ratio, double minGrade, double maxGrade,
                        std::vector<double>& chainages, std::vector<double>& heights,
                        int runNumber);
    static void CopyRunHeights(std::size_t start, std::vector<double>& heights,
                               const std::vector<double>& replacement);
    // Command 33246; false when cancelled (the job then as it was).
    bool OnSmoothGradeStrings(GradeStrings& strings);
    // Its passes (also those of 33250); false when cancelled.
    bool SmoothGradeStrings(GradeStrings& strings);
    // Command 33250 after its tile-size dialog.
    bool OnStringGrading(GradeStrings& strings, double tileSize);

    // ---- planes and minimum-grade strings (PlaneStringGrading.cpp) ---------------------------
    void GradeVariableSectionStrings(int section, GradeStrings& strings);
    // Command 33252 after its dialog; false when cancelled.
    bool OnGradeByPlanesAndStrings(GradeStrings& strings);

    // ---- for the passes ------------------------------------------------------------------------
    const GradingJob& Job() const { return m_job; }
    // Whether (x, y) lies in the section: a section without links holds
    // everything, one whose outline cannot be built holds nothing.
    bool IsInSection(int section, double x, double y) const;
    // Whether a triangle whose centroid is (x, y) counts in the section's
    // volumes. The section test takes a band beside the edges, so a centroid
    // on or beside an edge that two sections share lies in both; such a
    // triangle counts once: in the section whose inside holds it, else in
    // the first section that holds it.
    bool CountsInSection(int section, double x, double y) const;
    // The first section holding (x, y), -1 when none.
    int FirstSectionAt(double x, double y) const;
    // The same for a point record (kept per command).
    int FirstSectionOfPoint(int record) const;

private:
    struct Points;
    struct Outlines;

    // Writes a design height unless the point's layer is locked.
    bool SetDesign(int record, double height);
    bool Cancelled() const;
    bool ClearOfFences(double x1, double y1, double x2, double y2) const;
    // Narrows the fence test to the links near (x, y) for the segments from
    // it of at most `radius` (until the next call).
    void NearLinks(double x, double y, double radius);
    // The record indexes of each triangle's corners (-1 for a corner that is
    // no live point), read once per model.
    const std::vector<std::array<int, 3>>& CornersOf(Basetri& model);
    // The records of the model's surface points, read once per model.
    const std::vector<std::pair<std::int32_t, int>>& SurfacePointsOf(Basetri& model);
    void Status(const std::string& text) const;
    void WalkModelVolumes(int section, Basetri& model, SectionVolumes& totals, bool hingeTest);
    void ResetWalk(Basetri& model, bool allCorners);
    void SampleStrings(GradeStrings& strings);
    bool TransferStringHeights(const GradeStrings& strings, const std::vector<int>* sections);

    GradingJob m_job;
    Points* m_points = nullptr;
    Outlines* m_outlines = nullptr;
    bool m_hasFences = false;
    struct LinkBox {
        int link;
        double x1, y1, x2, y2;
        double minX, minY, maxX, maxY;
        bool fence;
    };
    std::vector<LinkBox> m_links;  // valid links in link order
    std::vector<int> m_nearLinks;  // positions in m_links
    bool m_nearValid = false;
    Basetri* m_cornersModel = nullptr;
    int m_cornersCount = -1;
    std::vector<std::array<int, 3>> m_corners;
    Basetri* m_surfaceModel = nullptr;
    int m_surfaceCount = -1;
    std::vector<std::pair<std::int32_t, int>> m_surfacePoints;
};

// Everything a grading command may change, taken before it runs so that a
// cancelled or failed run can put the job back byte for byte.
class JobSnapshot {
public:
    explicit JobSnapshot(const GradingJob& job);
    ~JobSnapshot();
    JobSnapshot(const JobSnapshot&) = delete;
    JobSnapshot& operator=(const JobSnapshot&) = delete;
    void Restore() const;

private:
    GradingJob m_job;
    std::vector<float> m_design;
    std::vector<std::uint8_t> m_attributes;
    bool m_attributesTaken = false;
    std::unique_ptr<CField> m_field;
};

// Texts of the grading commands.
inline constexpr const char* kTooSkinny = "field%d too skinny - grades not calculated";
inline constexpr const char* kNoOutline =
    "Section %d is not closed - its grid grades were not calculated.";
inline constexpr const char* kCalculatingVolumes = "Calculating section volumes";
inline constexpr const char* kCalculatingVolumesOf = "Calculating section volumes %d of %d";
inline constexpr const char* kFillingGrid = "Filling in grid heights";
inline constexpr const char* kFinishedSmoothing = "Finished Smoothing.";
inline constexpr const char* kPercentProcessed = "%d percent processed";
inline constexpr const char* kStringOf = "string %d of %d";
inline constexpr const char* kPointOfSet = "point %d of %d set";
inline constexpr const char* kOutsideLimits =
    "Vertical line grade is outside limits\n\rmingrade %8.3f maxgrade %8.3f value %d \r\n";
inline constexpr const char* kFinishedNewHeights = "Finished calculation of new design heights.";
// The names the long commands are told by when they are cancelled.
inline constexpr const char* kSmoothEntireJobCommand = "Smooth Entire Job";
inline constexpr const char* kSmoothGradeStringsCommand = "Smoothing grade strings";
inline constexpr const char* kStringGradingCommand = "String grading";
inline constexpr const char* kPlanesAndStringsCommand = "Plane and minimum grade grading";

// The grid size a grading command offers, and uses when it is given none:
// 10 in a metre job (`lengthUnit` 0), 30 in a feet job.
inline double DefaultGridSize(int lengthUnit)
{
    return lengthUnit == 0 ? 10.0 : 30.0;
}

}  // namespace fields
