// Raster ("simplex") grading of one section of the grading field.
//
// A grading command lays a square raster of nodes over a section, takes the
// natural heights of the nodes from a ground surface and hands the raster to
// a CSimplexGrading. The object grades a design height for every node, row
// by row and column by column within the section's grade and height limits,
// can fill the raster's ponds and correct it for the section's cut/fill
// ratio, and finally carries the graded raster over to the design heights of
// the job's points. It also holds the linear programmes that grade a raster,
// a set of surface triangles or one profile at once; they are solved by an LP
// run on a worker thread while the caller waits (and may cancel).
//
// The raster: node (i, j) is element j of row list i. Rows step along the
// section's bearing and columns across it (bearing - 90 degrees), both at the
// grid spacing. "X" grade limits govern the direction of the bearing (down a
// column, row to row); "Y" limits the direction across it (along a row).
// Heights beyond 1e10 in size are missing (1e15 is written for none). Grade
// limits are held in percent.
//
// One object serves one command run. The raster lists belong to the caller;
// the object keeps pointers to them and changes the design heights in place.
// Everything runs on the caller's thread except the LP solves; the caller
// stops a run by setting the cancel token of its progress (Esc or Cancel).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Basetri;
class CField;
class CPointDatabase;

namespace platform {
class Progress;
}

namespace gridlp {

class CSimplexGrading {
public:
    using Raster = std::vector<std::vector<double>>;
    static constexpr double kNoValue = 1e15;
    static constexpr double kNoValueLimit = 1e10;

    CSimplexGrading();

    // ---- what the command sets around Init ----------------------------------------
    // The job the graded heights go to (SetPointHeights, the triangle model).
    void SetJob(CPointDatabase* points, const CField* field)
    {
        m_points = points;
        m_field = field;
    }
    // Where progress texts go and whose cancel token stops a run; null: the
    // process-wide progress (platform::CurrentProgress).
    void SetProgress(platform::Progress* progress) { m_progress = progress; }
    // Called over and over while the caller waits for an LP solve (a UI may
    // keep its windows painted there); may be empty.
    void SetWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

    bool m_useSolver = false;  // Iterate and the profile grader solve LP models
    int m_section = -1;        // the field section graded; -1 for none
    int m_minXSet = 0, m_minYSet = 0, m_maxXSet = 0, m_maxYSet = 0;
    int m_minRLSet = 0, m_maxRLSet = 0;
    double m_minYGrade = kNoValue, m_maxYGrade = kNoValue;  // percent
    double m_minXGrade = kNoValue, m_maxXGrade = kNoValue;  // percent
    double m_minRL = -kNoValue, m_maxRL = kNoValue;         // design heights
    double m_ratio = 100.0;                                 // cut/fill ratio, percent

    // ---- the run ------------------------------------------------------------------
    // Keeps the counts and the list pointers (each rows lists of columns
    // values), extends the natural heights by one node at the ends of every
    // run of known heights and copies them into the design lists. The limit
    // lists are kept for the callers; no operation here reads them.
    void Init(int rows, int columns, Raster* x, Raster* y, Raster* natural, Raster* design,
              Raster* minX = nullptr, Raster* minY = nullptr, Raster* maxX = nullptr,
              Raster* maxY = nullptr, Raster* bearing = nullptr);
    // Design height := natural height for every node.
    void CopyHeights();
    // Grades the design raster along the rows, then down the columns, up to
    // five passes. symmetric: both directions between -g and +g, g the larger
    // size of the X grade limits, and no height limits (the object's flags are
    // changed for the rest of the run). False when the run was cancelled: the
    // design raster is then as it was before the call.
    bool Iterate(bool symmetric);
    // Raises or lowers the whole design raster by one amount so that its cut
    // balances its fill times the cut/fill ratio.
    void CorrectCutFill();
    // Raises every sink of the design raster until it drains to a neighbour
    // at the least X grade limit (0.05 % without one).
    void FillPonds();
    // Design heights of the surface's points (inside the section when one is
    // set) from the graded raster's triangles; a point beyond the raster takes
    // the plane of the triangle with the nearest centroid.
    void SetPointHeights(Basetri& surface);

    // ---- linear programmes (SimplexModels.cpp) --------------------------------------
    // Each writes its model, solves it and applies the solution only when the
    // solve found the optimum; false (nothing changed) otherwise, after its
    // message. Cancelled() tells whether the last solve was stopped.
    bool SolveGridModel();
    bool SolveSectionModel();
    // Grades the design heights of the triangles' corners (point numbers;
    // corner lists A, B, C hold one triangle per position). Grades in percent;
    // the turn angle (section bearing - 90 degrees) in radians. The factor
    // and the bearing take no part.
    bool SolveTriangleModel(double factor, double minYGrade, double maxYGrade, double minXGrade,
                            double maxXGrade, double bearing, double turn,
                            const std::vector<std::uint32_t>& points,
                            const std::vector<std::uint32_t>& cornerA,
                            const std::vector<std::uint32_t>& cornerB,
                            const std::vector<std::uint32_t>& cornerC);
    // One profile (grades as fractions); the heights are changed in place.
    bool SolveRowModel(double minGrade, double maxGrade, const std::vector<double>& chainages,
                       std::vector<double>& heights);

    // The model texts, as the solves write them (false: nothing to write).
    bool WriteGridModel(std::string& text) const;
    bool WriteSectionModel(std::string& text) const;
    bool WriteTriangleModel(double minYGrade, double maxYGrade, double minXGrade, double maxXGrade,
                            double turn, const std::vector<std::uint32_t>& points,
                            const std::vector<std::uint32_t>& cornerA,
                            const std::vector<std::uint32_t>& cornerB,
                            const std::vector<std::uint32_t>& cornerC, std::string& text) const;
    bool WriteRowModel(double minGrade, double maxGrade, const std::vector<double>& chainages,
                       const std::vector<double>& heights, std::string& text) const;

    // ---- profile grading (RowProfileGrading.cpp) --------------------------------------
    // Grades one profile (chainages increasing, heights changed in place)
    // between the grades (fractions) and the height limits (-1e15 / +1e15 for
    // none). False when the limits are in the wrong order, the lists differ in
    // length or no height is known; the heights are then as they were.
    bool GradeRow(double factor, double lowest, double highest, double minGrade, double maxGrade,
                  int flag, const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& chainages, std::vector<double>& heights);
    bool GradeProfile(double factor, double lowest, double highest, double minGrade,
                      double maxGrade, std::vector<double>& chainages, std::vector<double>& heights,
                      int flag1 = 0, int flag2 = 0);
    // Shifts W so that its cut balances its fill times the ratio against H,
    // then keeps it within the height limits.
    void BalanceProfile(double lowest, double highest, const std::vector<double>& chainages,
                        const std::vector<double>& H, std::vector<double>& W) const;
    static void SumSquaredDeviation(const std::vector<double>& chainages,
                                    const std::vector<double>& H, const std::vector<double>& W,
                                    double& above, double& below);
    static double InterpolateProfile(double x, const std::vector<double>& chainages,
                                     const std::vector<double>& heights);

    // ---- what a run leaves ------------------------------------------------------------
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // The last LP solve was stopped by the cancel token.
    bool Cancelled() const { return m_cancelled; }
    // The lp_solve result of the last solve (-1 when none ran).
    int LastResult() const { return m_lastResult; }

    static bool Known(double h) { return h >= -kNoValueLimit && h <= kNoValueLimit; }

private:
    friend class SimplexModelWriter;
    double& D(int i, int j) const { return (*m_design)[i][j]; }
    double Z(int i, int j) const { return (*m_natural)[i][j]; }
    double NX(int i, int j) const { return (*m_x)[i][j]; }
    double NY(int i, int j) const { return (*m_y)[i][j]; }
    bool HasRaster() const;
    platform::Progress& Progress() const;
    bool IsCancelled() const;
    void Status(const std::string& text) const;
    void ExtendNaturalHeights();
    double TriangleHeightAt(const double* x, const double* y, const double* z, double px,
                            double py) const;
    // Writes the text to a private model file, solves it on an LP run and
    // hands back the columns of an optimal solution. False (after message
    // 2124 when the model could not be read) when nothing is to be applied.
    bool SolveModelText(const std::string& text, const char* suffix,
                        std::vector<std::string>& names, std::vector<double>& values);
    void ApplyRasterSolution(const std::vector<std::string>& names,
                             const std::vector<double>& values);

    int m_rows = 0, m_columns = 0;
    Raster *m_x = nullptr, *m_y = nullptr, *m_natural = nullptr, *m_design = nullptr;
    Raster *m_minXList = nullptr, *m_minYList = nullptr, *m_maxXList = nullptr,
           *m_maxYList = nullptr, *m_bearingList = nullptr;
    CPointDatabase* m_points = nullptr;
    const CField* m_field = nullptr;
    platform::Progress* m_progress = nullptr;
    std::function<void()> m_waitHook;
    bool m_cancelled = false;
    int m_lastResult = -1;
};

// Texts of raster grading.
inline constexpr const char* kSimplexEscape = "Escape pressed - Aborting";       // 2297
inline constexpr const char* kSimplexFieldProblem = "Problem in current Field";  // 2177
inline constexpr const char* kSimplexNoOptimal = "no optimal solution";          // 2036
inline constexpr const char* kSimplexMinGradeError = "mingrade error";           // 2046
inline constexpr const char* kSimplexMaxGradeError = "maxgrade error";           // 2048
inline constexpr const char* kSimplexCloseWarning = "warning at 1";
inline constexpr const char* kSimplexIteration = "iteration %d of %d";
inline constexpr const char* kSimplexCorrecting = "Correct for cut and fill";
inline constexpr const char* kSimplexCorrected = "Finished correction";
inline constexpr const char* kSimplexFilling = "filling ponds %d  sinks %d";
inline constexpr const char* kSimplexUnreadable =
    "Unable to process model - can't read intermediate disk file\n";  // 2124
inline constexpr const char* kSimplexCutsIndex = "cuts index error";  // 2091
inline constexpr const char* kSimplexFillsIndex = "fills index error";

}  // namespace gridlp
