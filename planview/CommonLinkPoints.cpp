/*
 * Finds the links that outlines share and sets rows of survey points beside them. CommonLinks
 * flattens the outlines into one list of links and keeps those that occur again in it;
 * AddCommonLinkPoints walks each kept link and adds its points to the document. A request has to
 * pass CheckCommonLinkPointsRequest first, because AddCommonLinkPoints does not test the spacing
 * or the first number itself.
 */
#include "planview/CommonLinkPoints.h"

#include <cmath>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace planview {

namespace {

constexpr double kSame = 0.001;

bool Near(double a, double b)
{
    return std::fabs(a - b) <= kSame;
}

// Neighbouring outlines may run along a shared side in opposite directions, so (0,0)-(10,0) also
// matches (10,0)-(0,0). Each coordinate may differ by up to kSame.
bool SameLink(const OutlineLink& a, const OutlineLink& b)
{
    const bool forward =
        Near(a.x1, b.x1) && Near(a.y1, b.y1) && Near(a.x2, b.x2) && Near(a.y2, b.y2);
    const bool backward =
        Near(a.x1, b.x2) && Near(a.y1, b.y2) && Near(a.x2, b.x1) && Near(a.y2, b.y1);
    return forward || backward;
}

// Without a header the answer is 0, so the default request then starts at number 1.
std::int32_t HighestNumber(const CBrantlowDoc& doc)
{
    return doc.m_points.GetHeader() ? doc.m_points.GetHighestNumber() : 0;
}

}  // namespace

std::vector<OutlineLink> CommonLinks(const std::vector<std::vector<double>>& outlineX,
                                     const std::vector<std::vector<double>>& outlineY)
{
    std::vector<OutlineLink> all;
    for (std::size_t s = 0; s < outlineX.size() && s < outlineY.size(); ++s) {
        const auto& X = outlineX[s];
        const auto& Y = outlineY[s];
        std::size_t n = std::min(X.size(), Y.size());
        if (n < 2) continue;
        // A closing vertex that repeats the first adds no link of its own.
        if (n > 2 && Near(X[0], X[n - 1]) && Near(Y[0], Y[n - 1])) --n;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            // Two vertices have one link; wrapping round would add it again backwards, and
            // SameLink would take the pair for a shared link.
            if (n == 2 && j == 0) break;
            all.push_back({X[i], Y[i], X[j], Y[j]});
        }
    }
    // A link stays when a later one is its twin; the twins go, and a link
    // without a twin goes too.
    std::vector<bool> removed(all.size(), false);
    std::vector<OutlineLink> common;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (removed[i]) continue;
        bool twin = false;
        for (std::size_t k = i + 1; k < all.size(); ++k) {
            if (removed[k] || !SameLink(all[i], all[k])) continue;
            // The search goes on past the first twin, so three copies of a link still give one
            // result.
            removed[k] = true;
            twin = true;
        }
        if (twin) common.push_back(all[i]);
    }
    return common;
}

CommonLinkPointsRequest DefaultCommonLinkPointsRequest(const CBrantlowDoc& doc)
{
    CommonLinkPointsRequest r;
    r.nextNumber = HighestNumber(doc) + 1;
    return r;
}

std::string CheckCommonLinkPointsRequest(const CBrantlowDoc& doc, const CommonLinkPointsRequest& r)
{
    // The negated comparison also refuses NaN. Only the size counts: -5 passes and is used as 5.
    if (!(std::fabs(r.spacing) >= 0.5)) return kPointsTooCloseText;
    if (!(std::fabs(r.offset) <= 100.0)) return kPointsTooFarText;
    if (r.nextNumber < HighestNumber(doc) + 1) return kNumberTooSmallText;
    return {};
}

int AddCommonLinkPoints(CBrantlowDoc& doc, const std::vector<OutlineLink>& links,
                        const CommonLinkPointsRequest& r)
{
    FormTri* model = surface::GetWorkingModel(doc);
    const double spacing = std::fabs(r.spacing);
    std::int32_t number = r.nextNumber;
    int added = 0;
    auto add = [&](double x, double y) {
        // Without a working model the height is 1e15.
        const double h = model ? model->HeightAt(x, y) : 1e15;
        doc.AddPoint("", number, x, y, static_cast<float>(h), "", "$link points", 0, 0.0f, 0.0f,
                     0.0f, 0, 0, true);
        // The number moves on only when the database holds a point under it; otherwise the next
        // point tries the same number and nothing is counted.
        if (doc.m_points.FindPoint(number) >= 0) {
            ++number;
            ++added;
        }
    };
    for (const OutlineLink& link : links) {
        const double length = PointDistance(link.x1, link.y1, link.x2, link.y2);
        if (!(length > 0)) continue;
        const double bearing = PointBearing(link.x1, link.y1, link.x2, link.y2);
        // Stations start at the link's first end and stop short of its far end: length 10 at
        // spacing 5 gives 0 and 5, length 12 gives 0, 5 and 10. A spacing of zero would never end
        // the loop.
        for (double t = 0; t < length; t += spacing) {
            double ax = 0, ay = 0;
            PolarOffset(bearing, t, &ax, &ay);
            double ox = 0, oy = 0;
            PolarOffset(bearing - M_PI / 2, r.offset, &ox, &oy);
            add(link.x1 + ax + ox, link.y1 + ay + oy);
            // With a smaller offset both rows would fall on the link itself, so one is enough.
            if (std::fabs(r.offset) > 0.001) {
                PolarOffset(bearing + M_PI / 2, r.offset, &ox, &oy);
                add(link.x1 + ax + ox, link.y1 + ay + oy);
            }
        }
    }
    if (added > 0) {
        doc.m_points.SetUnchanged(false);
        doc.SetModifiedFlag(true);
    }
    return added;
}

}  // namespace planview
