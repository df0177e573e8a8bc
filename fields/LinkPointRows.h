// Survey points along section links. Where two graded sections meet, the
// design surface needs points close to the shared link on both sides so that
// it can break sharply there: rows of points at an offset either side of each
// selected link (described "$link<id>", with a "disconl_"/"disconr_" string
// through each row in the folder "discon"), or points along the field's outer
// edges (described "$link points"). Also the hinge toggle of the selected
// links, which makes grading take the sections either side together.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "planview/CommonLinkPoints.h"
#include "planview/LinkPoints.h"

class CBrantlowDoc;
class CField;
class CSurfaceFormingView;

namespace fields {

// Texts the commands show.
inline constexpr const char* kNoLinksSelectedText = "No links selected";
inline constexpr const char* kNoUniqueLinksText = "No unique links - nothing to do";
inline constexpr const char* kRemoveAllLinkPointsQuestion =
    "Are you sure you wish to delete all extra points along section links?";
inline constexpr const char* kLinkPointsFolder = "discon";
inline constexpr const char* kBeforeAddingLabel = "before adding section points";
inline constexpr const char* kBeforeRemovingLabel = "before removing section points";
inline constexpr const char* kBeforeRemovingAllLabel = "before removing all link points";

// One point position of a row beside a link.
struct LinkRowPosition {
    double x = 0, y = 0;
    double along = 0;  // distance along the link from its start
    bool left = true;  // the "disconl_" row (the side of B - 90 degrees by the offset)
};

// The positions of the rows beside the link from (x1, y1) to (x2, y2): from
// |offset| + 0.5 along it in steps of |spacing|, the last clamped to
// |offset| + 0.5 short of the link's end; the left row, then (when |offset|
// exceeds 0.001) the right row. A negative offset swaps the sides.
std::vector<LinkRowPosition> LinkRowPositions(double x1, double y1, double x2, double y2,
                                              double offset, double spacing);

// Why the values of the extra-points dialog are refused (empty when good):
// the spacing, the offset (only when checkOffset) and the next number.
std::string CheckLinkPointValues(const CBrantlowDoc& doc,
                                 const planview::CommonLinkPointsRequest& values, bool checkOffset);

struct LinkPointHooks {
    // The plan view whose current surface follows (null: the job's plan view).
    CSurfaceFormingView* view = nullptr;
    // Takes the surface extents again and re-forms the surfaces (empty: the
    // surface engine does it).
    std::function<void()> reformSurfaces;
};

struct LinkRowsReport {
    int added = 0;    // points added
    int strings = 0;  // strings put into the "discon" folder
};

// Gives each selected link that has no identifier yet (negative or 0xFFFF)
// the next one; the selected links' ends and identifiers in selection order.
std::vector<planview::OutlineLink> SelectedLinkEnds(CField& field, std::vector<std::int32_t>& ids);

// Adds the rows beside every selected link (the values already checked):
// the heights from the natural surface, points off it left out; then the
// design height of each new point from the current model (its natural height
// where that has none) and the surfaces formed again.
LinkRowsReport AddLinkPointRows(CBrantlowDoc& doc, CField& field,
                                const planview::CommonLinkPointsRequest& values,
                                const LinkPointHooks& hooks = {});

// Archives the job, then deletes the points of the selected links (or every
// link point) and takes them out of the strings; the surfaces are formed
// again when any point went. False when the archive copy could not be made
// (told; nothing deleted).
bool RemoveSelectedLinkPoints(CBrantlowDoc& doc, const CField& field,
                              planview::LinkPointsResult& result, const LinkPointHooks& hooks = {});
bool RemoveAllLinkPoints(CBrantlowDoc& doc, planview::LinkPointsResult& result,
                         const LinkPointHooks& hooks = {});

// The edges of the section outlines that only one section uses (the field's
// outer edges): equal edges, either way round within 0.001, go in pairs.
std::vector<planview::OutlineLink> OuterEdges(const CField& field);

// Points along each edge from its first end at 0, s, 2s, ... short of its
// length, each with the current surface's height (points off the surface are
// left out) and the description "$link points". The count added.
int AddEdgeLinkPoints(CBrantlowDoc& doc, const std::vector<planview::OutlineLink>& edges,
                      const planview::CommonLinkPointsRequest& values);

// Archives the job, then deletes the points described "$link points" (the
// points the edge command laid; any letter case), keeping those on locked
// layers (told). False when the archive copy could not be made.
bool DeleteEdgeLinkPoints(CBrantlowDoc& doc, planview::LinkPointsResult& result);

// Turns the hinge bit of every selected link over; the other bits stay.
void ToggleHingeLinks(CField& field);

}  // namespace fields
