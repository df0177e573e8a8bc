// Extra survey points along the links two sections share: grading needs
// heights on both sides of such a link. The links come from the sections'
// outlines; the points go in rows on either side of each shared link, each
// with the height of the current surface there and the description
// "$link points".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBrantlowDoc;

namespace planview {

struct OutlineLink {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The links that lie on two section outlines (one copy of each, in the
// direction of its first appearance). An outline is a closed polygon: its
// last vertex is joined to its first unless it repeats the first.
std::vector<OutlineLink> CommonLinks(const std::vector<std::vector<double>>& outlineX,
                                     const std::vector<std::vector<double>>& outlineY);

struct CommonLinkPointsRequest {
    std::int32_t nextNumber = 0;
    double offset = 0.5;   // to each side of the link
    double spacing = 5.0;  // between points along it
};

// The values the dialog opens with: the next number after the highest.
CommonLinkPointsRequest DefaultCommonLinkPointsRequest(const CBrantlowDoc& doc);

// Why a request is refused (empty when it is good): too close together,
// too far from the link, or a number already in use.
std::string CheckCommonLinkPointsRequest(const CBrantlowDoc& doc,
                                         const CommonLinkPointsRequest& request);

// Adds the points (a good request); the count added.
int AddCommonLinkPoints(CBrantlowDoc& doc, const std::vector<OutlineLink>& links,
                        const CommonLinkPointsRequest& request);

inline constexpr const char* kNoCommonLinksText = "No common links - nothing to do";
inline constexpr const char* kPointsTooCloseText = "Points too close together - aborting";
inline constexpr const char* kPointsTooFarText = "points too far away from common link - aborting";
inline constexpr const char* kNumberTooSmallText =
    "Point number must be larger than existing max number";

}  // namespace planview
