// The survey points that grading lays along field links carry the
// description "$link<id>" (the link's identifier); those laid along the
// links two sections share carry "$link points". A link that is deleted,
// moved or re-ended takes its points with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace planview {

// What deleting link points found.
struct LinkPointsResult {
    // Some point matched (deleted or not).
    bool matched = false;
    int deleted = 0;
    // Matching points left alone because their layer is locked.
    int locked = 0;
};

// Deletes the live points described (in any letter case) exactly
// "$link<linkId>", and takes each out of every string of every folder.
// Points on locked layers stay; the indexes are rebuilt once when any point
// matched; "Not all points deleted - some are on locked layers" is shown
// when a locked point was passed over.
LinkPointsResult DeleteLinkPoints(CBrantlowDoc& doc, std::int32_t linkId);
// The same for every point whose description contains "$link".
LinkPointsResult DeleteAllLinkPoints(CBrantlowDoc& doc);
// DeleteLinkPoints for several identifiers in turn (one rebuild, one message).
LinkPointsResult DeleteLinkPointsOf(CBrantlowDoc& doc, const std::vector<std::int32_t>& linkIds);
// The same for the points described exactly `description` (any letter case).
LinkPointsResult DeleteDescribedPoints(CBrantlowDoc& doc, const std::string& description);

}  // namespace planview
