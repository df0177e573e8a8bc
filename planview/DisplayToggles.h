// The plan view's display switches (the View category): the point crosses,
// the point label
// mode (at most one of six), triangles, contours, the field's edge heights,
// the grid's cut and fill or node heights, background images, the rotated
// printed page, and the position format of the cursor readout ("Options" /
// "EastNorth": 0 easting and northing, 1 decimal latitude and longitude,
// 2 degrees, minutes and seconds).
#pragma once

namespace planview {

// The view's switches as the commands change them (each points into the view).
struct DisplayToggleRefs {
    bool* labelNumbers = nullptr;
    bool* labelHeights = nullptr;
    bool* labelDesignHeights = nullptr;
    bool* labelDifferenceHeights = nullptr;
    bool* labelCodes = nullptr;
    bool* labelDescriptions = nullptr;
    bool* triangles = nullptr;
    bool* contours = nullptr;
    bool* fieldEdgeHeights = nullptr;
    bool* gridCutFill = nullptr;
    bool* gridHeights = nullptr;
    bool* images = nullptr;
    bool* rotateGdi = nullptr;
    bool* points = nullptr;  // the point crosses
};

namespace toggle {
inline constexpr int kPoints = 32826;
inline constexpr int kPointNumbers = 32781;
inline constexpr int kHeights = 32782;
inline constexpr int kDesignHeights = 32783;
inline constexpr int kDifferenceHeights = 32784;
inline constexpr int kTriangles = 32785;
inline constexpr int kContours = 32786;
inline constexpr int kFieldEdgeHeights = 32788;
inline constexpr int kGridCutFill = 32789;
inline constexpr int kGridHeights = 32790;
inline constexpr int kCodes = 32926;
inline constexpr int kDescriptions = 32927;
inline constexpr int kImage = 33435;
inline constexpr int kRotateGdi = 33242;
inline constexpr int kEastNorth = 33471;
inline constexpr int kDecLatLon = 33472;
inline constexpr int kDmsLatLon = 33473;
}  // namespace toggle

// The commands above, in the order of the View category.
const int* DisplayToggleIds(int& count);

struct ToggleOutcome {
    bool handled = false;
    // The view is redrawn (with erase) after the switch.
    bool redraw = false;
    bool erase = false;
    // The grid's heights and volumes are computed again.
    bool recomputeGrid = false;
};

// Runs the switch of the command; position formats are written to the
// current settings.
ToggleOutcome ApplyDisplayToggle(const DisplayToggleRefs& refs, int id);
// The command's check mark.
bool IsDisplayToggleChecked(const DisplayToggleRefs& refs, int id);
// "Options"/"EastNorth" (0 when missing).
int PositionFormat();

}  // namespace planview
