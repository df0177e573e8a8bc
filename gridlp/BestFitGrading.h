// Best-fit plane grading: every section of the grading field gets the plane
// that fits its ground in the least-squares sense, raised or lowered until
// its cut and fill balance at the section's cut/fill ratio and borrow. Two
// sections sharing a hinge or fence edge are then fitted again so that their
// planes meet along it. The planes go into the field, the design height of
// every point, the cells and nodes of the first grading grid and a short text
// report ("grading_calculations.rtf" in the job's folder).
//
// Sections are sampled on a lattice in the frame of the first grading grid
// (its origin, its Y axis as north); without a grid the frame is the world.
// The planes are stored in world coordinates (origin form, as the field
// keeps them), so that the design heights of the points, the field drawing
// and the edge matching read them the same way whatever the grid.
//
// One object serves one command; it works on the job's document, its
// current triangle model and the grid handed to it. Messages go to the
// current prompt, status lines to the current progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CField;

namespace gridlp {

class CGrid;

// The lattice samples of a section: frame coordinates, the mean height of
// the valid corners of the sample's cell and its weight (0.25 per corner).
struct BestFitSamples {
    std::vector<double> x, y, height, weight;
    std::size_t Count() const { return x.size(); }
};

// A plane in origin form with the cut and fill it gives over the samples.
struct BestFitPlane {
    double intercept = 0, gradeX = 0, originX = 1e15, gradeY = 0, originY = 1e15;
    double heightCorrection = 0;
    double cutArea = 0, fillArea = 0, cutVolume = 0, fillVolume = 0, haul = 0;
};

// A point of the sampling frame with its height (edge ends, the third point).
struct FramePoint {
    double x = 0, y = 0, height = 0;
};

class CBestFitGrading {
public:
    // `grid` is the plan view's first grading grid (null: none).
    CBestFitGrading(CBrantlowDoc& doc, CGrid* grid);

    // ---- what the plan view keeps for the commands ----------------------------------
    std::vector<std::string> m_reportLines;
    bool m_showGradeReport = true;
    double m_sampleSpacing = 0;
    // Refreshes the field pane after a run (may be empty).
    std::function<void(CField& field, int section)> m_updateFieldPane;

    // ---- the frame ----------------------------------------------------------------------
    void WorldToFrame(double X, double Y, double& x, double& y) const;
    void FrameToWorld(double x, double y, double& X, double& Y) const;
    // A plane of the frame as the same plane in world coordinates.
    void PlaneToWorld(BestFitPlane& plane) const;

    // ---- the steps ------------------------------------------------------------------------
    // The lattice over a section, or over the whole job for -1; keeps the
    // spacing in m_sampleSpacing.
    void ExtractGridPoints(int section, BestFitSamples& samples);
    // The least-squares plane of the samples (their weights take no part in
    // the fit), shifted until fill * ratio / 100 + cut + borrow is 0. False
    // with fewer than 3 samples, when no plane fits, or when the balancing
    // ran away (the plane is then not to be used). The plane is in the frame.
    bool FitPlaneAndBalance(const BestFitSamples& samples, double ratio, double borrow,
                            BestFitPlane& plane);
    // The plane through the edge S-E whose height at F balances the samples'
    // cut and fill at the ratio; F's height is updated. In the frame.
    bool BalancePlaneAboutEdge(const BestFitSamples& samples, const FramePoint& S,
                               const FramePoint& E, FramePoint& F, double ratio,
                               BestFitPlane& plane);
    // One section: sampled, fitted, stored; with showReport (and the report
    // switched on) the report lines are shown.
    void GradeSectionBestFit(int section, bool showReport);
    // Planes of sections sharing a hinge or fence edge made to meet on it.
    void MatchCommonSectionEdges();
    // The first section holding the point decides: a Plane section with a
    // plane gives its plane's height, otherwise the design surface's.
    double GetDesignHeightAt(double x, double y) const;
    // The design heights of every live point from GetDesignHeightAt.
    void SetPointDesignHeights();
    // The grid's cells and nodes from the document's model; false without a grid.
    bool SetGridHeightsAndVolumes();

    // ---- the commands ---------------------------------------------------------------------
    // Command 33267: the current section, its report shown.
    void OnGradeCurrentSectionBestFit();
    // The listed sections, then the common edges, the points, the grid and
    // the report file. False (nothing changed) without a grid.
    bool GradeFieldsBestFit(const std::vector<std::uint16_t>& sections);
    // Command 33239: every section, or the whole job when the field has none.
    bool OnGradeAllFieldsBestFit();
    // One plane for the whole job, reported but not stored.
    void GradeJobBestFit();
    // Writes the report lines to the job folder's report file and opens it;
    // false when nothing was written.
    bool WriteReportFile();
    // Where the report file goes.
    std::string ReportPath() const;

private:
    struct Measure;
    Measure MeasurePlane(const BestFitSamples& samples, double intercept, double gradeX,
                         double originX, double gradeY, double originY) const;
    bool StorePlane(int section, const BestFitPlane& plane);
    // The report's lines of a plane's figures: area, volumes, borrow, the
    // cut per area and its grades.
    void ReportFigures(const BestFitPlane& plane, double borrow);
    double PlaneHeight(int section, double X, double Y) const;
    void Status(const std::string& text) const;
    void Finish();

    CBrantlowDoc& m_doc;
    CGrid* m_grid;
    double m_originX = 0, m_originY = 0, m_cos = 1, m_sin = 0;
};

inline constexpr int kTooFewSamples = 2359;  // "2 points or less when calculating best fit plane"
inline constexpr int kNoRatio = 2238;        // "No cut fill ratio yet defined for this field"
inline constexpr int kRunaway = 2108;        // "apperars to be an internal error in grading ..."
inline constexpr int kNeedGrid = 2255;  // "Need a grid defined to match common field section edges"
inline constexpr int kBestFitNoGrid = 2037;  // "no grid defined"
inline constexpr const char* kReportFile = "grading_calculations.rtf";
inline constexpr const char* kNoFields = "No Fields defined - nothing calculated";
inline constexpr const char* kGettingHeight = "getting ht at %f,%f";
inline constexpr const char* kSection = "section %d   ";
inline constexpr const char* kStars = "*********************************************";
inline constexpr const char* kCalculatingSection = "Calculating grades for Section %d";
inline constexpr const char* kMatchedSection = "Section %d after matching its shared edges";
inline constexpr const char* kExtract = "extract points on grid";
inline constexpr const char* kCalculatePlane = "calculate plane best fit";
inline constexpr const char* kStore = "store away results";
inline constexpr const char* kSetDesign = "Set design heights of points in database";
inline constexpr const char* kSetGrid = "Set grid heights and volumes";
inline constexpr const char* kDone = "Done";
inline constexpr const char* kReady = "Ready";

}  // namespace gridlp
