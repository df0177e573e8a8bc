// The planar levelling report: a PDF in feet (a metre job's figures turned
// into feet, acres and cubic yards) of every plane section (type 0)
// of the grading field, each with a page of plane figures and, when its
// outline has more than two points, a page that plots the outline and the cut
// or fill at each node of the plan view's first grading grid. The plot writes
// the natural and design heights of the nodes it labels into that grid.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CField;
class CPointDatabase;
namespace gridlp {
class CGrid;
}
namespace platform {
class Prompt;
}

namespace gradingreports {

struct PlanarReportJob {
    CField* field = nullptr;
    const CPointDatabase* points = nullptr;
    gridlp::CGrid* grid = nullptr;  // the plan view's first grid; no node plot without one
    int unit = 0;                   // the job's distance unit (0 metres)
    std::string drive, directory, jobName;
    std::function<double(double x, double y)> existingAt;  // the current surface
    std::function<double(double x, double y)> designAt;    // the design surface
};

inline constexpr const char* kNoPlanes =
    "Only plane solutions are reported. There are no plane solutions.";

// Whether the report can run (the job has a plane section); tells the
// user why not.
bool CanWritePlanarReport(const PlanarReportJob& job, platform::Prompt& prompt);

// "<path>.pdf" unless the name already holds ".pdf".
std::string PlanarReportPath(const std::string& chosen);

// Writes the PDF (after CanWritePlanarReport). True when it was written,
// announced and opened.
bool WritePlanarReport(const PlanarReportJob& job, const std::string& path);

// The page mapping of the plot: each axis scaled to the page less 100 points
// a side (a degenerate axis maps to the page's middle).
struct PlanarPlotMapping {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double W = 0, H = 0;
    void MapToPage(double& x, double& y) const;
};

// How the plot page labels its nodes so that no two labels lie over one
// another: the Courier size that fits the closest two neighbouring nodes
// (at most 9, at least 4), and, where even 4 would not fit, only every
// step-th row and column labelled (the others keep their crosses).
struct PlanarNodePosition {
    int row = 0, column = 0;
    double x = 0, y = 0;  // on the page
};
struct PlanarLabelLayout {
    double fontSize = 9;
    int step = 1;
};
inline constexpr double kPlanarMaxFont = 9, kPlanarMinFont = 4;
inline constexpr double kPlanarLabelChars = 7, kCourierWidth = 0.6;
PlanarLabelLayout PlanarLabelsFor(const std::vector<PlanarNodePosition>& nodes);

}  // namespace gradingreports
