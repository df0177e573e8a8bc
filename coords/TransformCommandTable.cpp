/*
 * Holds the fixed list of transform commands with their follow-up flags, and finds an entry by
 * command id with a linear search.
 */
#include "coords/TransformCommandTable.h"

namespace coords {

const std::vector<TransformCommandInfo>& TransformCommandTable()
{
    // Built on the first call and kept until the program ends, so pointers returned by
    // FindTransformCommand stay valid.
    static const std::vector<TransformCommandInfo> table = {
        {32857, "3D Transformations", "C3DTransformation", kRefreshWorkingModel | kNotifyViews},
        {32872, "Local Translate", "CLocalToUTm", kRefreshWorkingModel | kNotifyViews},
        {33461, "Local Transform", "CLocalToUTMLS", kRefreshWorkingModel | kNotifyViews},
        {33448, "Swiss to UTM", "ConvertSwissToUtm",
         kRefreshWorkingModel | kNotifyViews | kOfferAutoSurfaces},
        {32956, "Trimble to UTM", "CTrimbleToUTm", kRefreshWorkingModel | kNotifyViews},
        {32957, "UTM to Trimble", "CUtmToLocal", kRefreshWorkingModel | kNotifyViews},
        {33531, "State to UTM", "CStatePlaneToUTM", kRefreshWorkingModel | kZoomExtents},
        {33436, "Geoid", "CGeoidDlg", kNothing},
    };
    return table;
}

// The first entry with the id wins, so ids must be unique; an unknown id gives nullptr, which
// callers must check.
const TransformCommandInfo* FindTransformCommand(int id)
{
    for (const auto& info : TransformCommandTable())
        if (info.id == id) return &info;
    return nullptr;
}

}  // namespace coords
