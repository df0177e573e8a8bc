/*
 * Turns a command id into a change of one of the view's switches and tells the caller what work
 * must follow. An id is tried in turn as a label mode, a plain switch, a grid display and a
 * position format, and the first match decides. The check mark uses the same lookups in the same
 * order, so both read an id alike. The switches belong to the view and are reached through
 * pointers, while the position format is kept in the current settings.
 */
#include "planview/DisplayToggles.h"

#include <iterator>

#include "platform/Settings.h"

namespace planview {

namespace {

constexpr const char* kSection = "Options";
constexpr const char* kPositionValue = "EastNorth";

constexpr int kIds[] = {toggle::kPoints,
                        toggle::kPointNumbers,
                        toggle::kHeights,
                        toggle::kDesignHeights,
                        toggle::kDifferenceHeights,
                        toggle::kCodes,
                        toggle::kDescriptions,
                        toggle::kTriangles,
                        toggle::kContours,
                        toggle::kFieldEdgeHeights,
                        toggle::kGridCutFill,
                        toggle::kGridHeights,
                        toggle::kImage,
                        toggle::kRotateGdi,
                        toggle::kEastNorth,
                        toggle::kDecLatLon,
                        toggle::kDmsLatLon};

// Null means that the id is no label mode or that its pointer was left unset; in both cases a
// toggle of it ends unhandled.
bool* LabelFlag(const DisplayToggleRefs& r, int id)
{
    switch (id) {
    case toggle::kPointNumbers:
        return r.labelNumbers;
    case toggle::kHeights:
        return r.labelHeights;
    case toggle::kDesignHeights:
        return r.labelDesignHeights;
    case toggle::kDifferenceHeights:
        return r.labelDifferenceHeights;
    case toggle::kCodes:
        return r.labelCodes;
    case toggle::kDescriptions:
        return r.labelDescriptions;
    default:
        return nullptr;
    }
}

bool* PlainFlag(const DisplayToggleRefs& r, int id)
{
    switch (id) {
    case toggle::kPoints:
        return r.points;
    case toggle::kTriangles:
        return r.triangles;
    case toggle::kContours:
        return r.contours;
    case toggle::kFieldEdgeHeights:
        return r.fieldEdgeHeights;
    case toggle::kImage:
        return r.images;
    case toggle::kRotateGdi:
        return r.rotateGdi;
    default:
        return nullptr;
    }
}

// The result is the very number stored in the settings, so renumbering would change what saved
// settings mean; -1 marks an id that is no position format.
int PositionOf(int id)
{
    return id == toggle::kEastNorth   ? 0
           : id == toggle::kDecLatLon ? 1
           : id == toggle::kDmsLatLon ? 2
                                      : -1;
}

bool Get(const bool* flag)
{
    return flag && *flag;
}
void Set(bool* flag, bool value)
{
    if (flag) *flag = value;
}

}  // namespace

const int* DisplayToggleIds(int& count)
{
    count = static_cast<int>(std::size(kIds));
    return kIds;
}

int PositionFormat()
{
    return platform::CurrentSettings().GetInt(kSection, kPositionValue, 0);
}

ToggleOutcome ApplyDisplayToggle(const DisplayToggleRefs& r, int id)
{
    ToggleOutcome out;
    if (bool* own = LabelFlag(r, id)) {
        // One label mode at most: the command's own again switches it off.
        if (*own) {
            *own = false;
        } else {
            // This clears all six modes, the command's own included, so its own flag has to be set
            // after the loop. With heights on, the codes command leaves only codes on.
            for (int other : {toggle::kPointNumbers, toggle::kHeights, toggle::kDesignHeights,
                              toggle::kDifferenceHeights, toggle::kCodes, toggle::kDescriptions})
                Set(LabelFlag(r, other), false);
            *own = true;
        }
        out.handled = out.redraw = true;
        out.erase = id == toggle::kDifferenceHeights;
        return out;
    }
    if (bool* flag = PlainFlag(r, id)) {
        *flag = !*flag;
        out.handled = true;
        // The rotated page is switched without asking for a redraw.
        out.redraw = id != toggle::kRotateGdi;
        // The crosses only come or go: no erase.
        out.erase = false;
        return out;
    }
    if (id == toggle::kGridCutFill || id == toggle::kGridHeights) {
        // The two grid displays exclude each other, though both may be off. A missing pointer
        // reads as off and ignores writes, so the command still counts as handled.
        bool* own = id == toggle::kGridCutFill ? r.gridCutFill : r.gridHeights;
        bool* other = id == toggle::kGridCutFill ? r.gridHeights : r.gridCutFill;
        if (Get(own)) {
            Set(own, false);
        } else {
            Set(own, true);
            Set(other, false);
        }
        out.handled = out.redraw = true;
        // Node heights ask for the computation when switched off as well as on.
        out.recomputeGrid = id == toggle::kGridHeights;
        return out;
    }
    // A format is set rather than flipped, so choosing the current one again keeps it.
    if (const int format = PositionOf(id); format >= 0) {
        platform::CurrentSettings().SetInt(kSection, kPositionValue, format);
        out.handled = true;
        return out;
    }
    return out;
}

bool IsDisplayToggleChecked(const DisplayToggleRefs& r, int id)
{
    if (const bool* flag = LabelFlag(r, id)) return *flag;
    if (const bool* flag = PlainFlag(r, id)) return *flag;
    if (id == toggle::kGridCutFill) return Get(r.gridCutFill);
    if (id == toggle::kGridHeights) return Get(r.gridHeights);
    // A stored number outside 0 to 2 leaves all three formats unchecked.
    if (const int format = PositionOf(id); format >= 0) return PositionFormat() == format;
    return false;
}

}  // namespace planview
