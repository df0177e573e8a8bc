// The waterway table of a drain: one row per profile station (road name,
// distance, north, east, height and the reach's section template), kept in
// the job as the stream "<drain name>_tp" of the storage "DrainTemplates".
#pragma once

#include <string>
#include <vector>

#include "drains/DrainTemplate.h"

class CBrantlowDoc;

namespace platform {
class Storage;
}

namespace drains {

class CDrain;

inline constexpr int kWaterwayRows = 2000;
inline constexpr const char* kCannotCreateUsage = "Unable to create template usage file";  // 2125
inline constexpr const char* kNoSectionsSaved =
    "There are no sections yet saved. Go to Drainage Section Dialog and save a section";  // 2149

enum class WaterwayLoad {
    Loaded,     // the stored table
    NotStored,  // the drain has no table yet (no message)
    Damaged,    // the rows before the damage (told)
};

// The drain's stored table, row i of the stream in row i (rows whose first
// five texts are empty stay empty). At most kWaterwayRows rows.
WaterwayLoad LoadWaterwayTable(platform::Storage& job, const std::string& drainName,
                               std::vector<TemplateUsageRow>& rows);
// Stores the rows (empty rows inside the table kept, so that every row stays
// on its station; at most kWaterwayRows). Told and false when the storage or
// the stream cannot be made (a drain name too long for a stream with "_tp").
bool SaveWaterwayTable(platform::Storage& job, const std::string& drainName,
                       const std::vector<TemplateUsageRow>& rows);
// The same on the job, which counts as changed afterwards.
bool SaveWaterwayTable(CBrantlowDoc& doc, const std::string& drainName,
                       const std::vector<TemplateUsageRow>& rows);
// A fresh table from the drain's profile stations: the name and the
// distance (start chainage plus the plan distance along the stations).
std::vector<TemplateUsageRow> ResetWaterwayTable(const CDrain& drain);

}  // namespace drains
