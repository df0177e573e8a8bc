// The raster a section is graded on: rows step along the section's bearing,
// columns across it (bearing - 90), both at the cell size, from the origin
// CField::FitGridToSection gives. Node (r, c) is element c of row r of every
// list. A value beyond 1e10 in size is none (1e15 is written for it).
#pragma once

#include <string>
#include <vector>

class CField;
class CPointDatabase;

namespace gridlp {

struct SectionRaster {
    int rows = 0, columns = 0;
    std::vector<std::vector<double>> x, y, natural, design, minX, minY, maxX, maxY, bearing;
    // The section's outline (empty when it has none).
    std::vector<double> outlineX, outlineY;

    bool HasOutline() const { return !outlineX.empty(); }
    // Whether (x, y) lies in the outline, its edge included.
    bool Inside(double px, double py) const;
};

// Lays the nodes of section `section` at cell size `cell`; every value 1e15.
// False when the section is not to be graded: a section other than 0
// without an outline.
bool LayOutSectionRaster(const CField& field, const CPointDatabase& points, int section,
                         double cell, SectionRaster& raster);

// Whether a raster of that size may be graded: above 100 rows or columns the
// user is warned (OK/Cancel: OK abandons the section) once, or, for section 0
// without an outline, twice.
bool AcceptRasterSize(const SectionRaster& raster, int section);

// Every node in the section's outline gets the section's switched-on MinX,
// MinY, MaxX and MaxY and its bearing (a raster without outline keeps none).
void SetSectionLimits(const CField& field, int section, SectionRaster& raster);

inline constexpr const char* kTooLarge =
    "We have more than 100 rows or columns to include all data points\r\nWe suggest you abort "
    "and change grid size\r\nClick OK to Abort or Cancel to Continue";
inline constexpr const char* kTooLargeNoEdges =
    "We have more than 100 rows or columns to include all data points\r\nWe suggest you abort "
    "and change grid size\r\nOr define Field Edge Links to define the Section\r\nClick OK to "
    "Abort or Cancel to Continue";
inline constexpr const char* kStage1 = "Completed stage1";
inline constexpr const char* kGetResults = "get results";
inline constexpr const char* kObtainedResults = "obtained results";
inline constexpr const char* kNanSmoothed = "nan returned movingleastsquareschainage";

}  // namespace gridlp
