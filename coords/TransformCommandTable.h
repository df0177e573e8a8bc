// The job document's transform commands: which dialog or operation each
// runs and what follows when it ends with OK. The commands themselves are
// registered by the coordinate systems' UI (coords/ui/CoordCommands,
// coords/ui/SwissCommand).
#pragma once

#include <vector>

namespace coords {

// What follows a conversion that ended with OK.
enum FollowUp : unsigned {
    kNothing = 0,
    kRefreshWorkingModel = 1u << 0,  // the triangle model read again with the new positions
    kNotifyViews = 1u << 1,          // "CalcMsg" 25 to every view
    kZoomExtents = 1u << 2,          // command 32801 posted to the main window
    kOfferAutoSurfaces = 1u << 3,
};

struct TransformCommandInfo {
    int id;
    const char* label;
    const char* runs;  // the dialog class or the document's operation
    unsigned followUps;
};

// Every conversion moves points, so each refreshes the working model; the
// extents and the drawing caches are marked out of date by the conversion
// itself (coords::AfterConversion).
const std::vector<TransformCommandInfo>& TransformCommandTable();
const TransformCommandInfo* FindTransformCommand(int id);

}  // namespace coords
