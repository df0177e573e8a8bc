// Grid points over sections: the survey points inside the current section of
// the grading field (or inside every section) are replaced by a regular
// pattern, a row of edge points just inside the section's boundary and a
// square grid of points aligned with the section's bearing. The new points
// take their natural heights from the natural surface and their design
// heights from the design surface; each run of edge points becomes an
// "inner" string; then the surfaces are formed again.
//
// Points on the outer boundary of the triangle model survive, and nothing
// outside the sections taken is removed (the thinning that follows the
// replacement looks only inside them). The job is archived before the first
// change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrantlowDoc;
class CField;
class CPointDatabase;
class CSurfaceFormingView;

namespace gridlp {

// Layers, codes and texts the command writes and shows.
inline constexpr const char* kEdgeLayer = "$edge";
inline constexpr const char* kGridLayer = "$grid";
inline constexpr const char* kEdgeCode = "ip";
inline constexpr const char* kStartEdge = "startEdge";
inline constexpr const char* kInnerStrings = "inner";
inline constexpr const char* kGriddingArchiveLabel = "Gridding all sections";
inline constexpr int kProblemInCurrentSection = 2022;  // "problem in current section"
inline constexpr const char* kNoPointsAdded =
    "No points added - check we have an existing natural surface";

struct GridPointsOptions {
    bool allSections = false;
    double edgeOffset = 0.5;
    double gridSize = 5.0;
};

struct GridCandidate {
    double x = 0.0, y = 0.0;
    bool edge = false;  // an edge point ("ip"), else a grid point ("gp")
};

// The sections taken: every section, or the current one (none when it is not
// below the section count).
std::vector<int> SectionsTaken(CField& field, bool allSections);

// The grid points of a section: a grid aligned with its bearing at the grid
// size, kept where it lies in the section and no nearer than minDistance to
// any edge of the outline (measured where the perpendicular meets the edge).
// Columns outer, rows inner.
bool GetGridPoints(const CField& field, int section, double gridSize, double minDistance,
                   std::vector<double>& xs, std::vector<double>& ys);

// For each section taken, its edge points then its grid points (at least
// offset + 1 from every edge). Sections without an outline give none.
std::vector<GridCandidate> CandidatePoints(const CField& field, const std::vector<int>& sections,
                                           double edgeOffset, double gridSize);

// What "Check" shows: points with a number above 0 inside (or on) the
// outline of a section taken (once per section), and the candidates.
struct GridPointCounts {
    int inside = 0;
    int candidates = 0;
};
GridPointCounts CountGridPoints(CField& field, const CPointDatabase& points,
                                const GridPointsOptions& options);

enum class GridPointsResult {
    BadSection,    // the current section is out of range: nothing done
    NotArchived,   // the job could not be archived (told): nothing done
    NothingAdded,  // no candidate had a height (told)
    Done,
};

struct GridPointsReport {
    GridPointsResult result = GridPointsResult::BadSection;
    int added = 0;                 // new points
    int replaced = 0;              // old points deleted inside the sections
    int thinned = 0;               // points deleted by the thinning
    int strings = 0;               // "inner" strings made
    std::int32_t firstNumber = 0;  // number of the first new point
};

struct GridPointsHooks {
    // The plan view whose current surface follows the surfaces used (null:
    // the job's plan view, when there is one).
    CSurfaceFormingView* view = nullptr;
    // Forms the natural, design and difference surfaces again after the
    // surface ranges are refreshed (empty: the surface engine does it).
    std::function<void()> reformSurfaces;
};

// Lays the points (the dialog's OK). The job's field is the document's.
GridPointsReport LayGridPoints(CBrantlowDoc& doc, CField& field, const GridPointsOptions& options,
                               const GridPointsHooks& hooks = {});

}  // namespace gridlp
