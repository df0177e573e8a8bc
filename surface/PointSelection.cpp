// Choosing the points of a surface before it is triangulated.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "core/PointRecordBytes.h"
#include "core/Units.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "surface/FormTri.h"
#include "surface/LargeArray.h"

namespace {

// Include-then-exclude: with any include entry the value must match one of
// them; then it must match no exclude entry.
template <class Entries, class Match>
bool PassesRanges(const Entries& entries, Match match)
{
    // An empty list lets everything through, since anyInclude stays false and no exclude can
    // match. With an include of 1 to 100 and an exclude of 50 to 60, the value 70 passes, 55
    // matches the include but is then turned down, and 150 fails for want of an include. The order
    // of the entries has no effect.
    bool anyInclude = false, included = false;
    for (const auto& e : entries) {
        if (e.include == 1) {
            anyInclude = true;
            if (match(e)) included = true;
        }
    }
    if (anyInclude && !included) return false;
    // Any include value other than 1 counts as an exclude here, and a single match is final
    // whatever the includes said.
    for (const auto& e : entries)
        if (e.include != 1 && match(e)) return false;
    return true;
}

// The fields of every record that choosing a surface's points reads (one
// block a record, as the choice visits them in X order, not record order),
// and the X index column (record indexes in ascending X).
struct PointFields {
    struct Record {
        double x, y;
        std::int32_t number;
        float height;
        float designHeight;
        std::uint8_t flags;
    };
    // byX[p] and records[p] are read from the same stored record but are unrelated: byX[p] names
    // the record at rank p in X. If byX[0] is 7, record 7 comes first in X, although that 7 was
    // stored in the bytes of record 0.
    LargeVector<std::int32_t> byX;
    LargeVector<Record> records;
};

// The count only sizes the reservation, with a negative one taken as 0. What the vectors really
// hold is whatever VisitRecords delivers, so ReadPoints goes by records.size() and not by
// GetCount() when it indexes them.
PointFields GatherPointFields(const CPointDatabase& points)
{
    using core::Peek;
    PointFields f;
    const std::size_t count = static_cast<std::size_t>(std::max(0, points.GetCount()));
    f.byX.reserve(count);
    f.records.reserve(count);
    AdviseLargeArray(f.records);
    points.VisitRecords([&f](std::int32_t, const std::uint8_t* b) {
        f.byX.push_back(Peek<std::int32_t>(b + PointRecord::kXIndexOffset));
        f.records.push_back({Peek<double>(b + PointRecord::kXOffset),
                             Peek<double>(b + PointRecord::kYOffset),
                             Peek<std::int32_t>(b + PointRecord::kNumberOffset),
                             Peek<float>(b + PointRecord::kHeightOffset),
                             Peek<float>(b + PointRecord::kDesignHeightOffset),
                             Peek<std::uint8_t>(b + PointRecord::kFlagsOffset)});
    });
    return f;
}

}  // namespace

// Points, codes and layers are tested in that order and the first failure returns, so at most one
// reason flag is set. False with all three flags clear means there is no database or the number
// was not found in it.
bool FormTri::IsPointSelected(std::int32_t number, const FormSurfaceParams& surface,
                              bool& pointReason, bool& codeReason, bool& layerReason) const
{
    pointReason = codeReason = layerReason = false;
    if (!m_pPoints) return false;
    std::int32_t record = m_pPoints->FindPoint(number, false);
    if (record < 0) return false;
    if (!PassesRanges(surface.pointRanges, [number](const FormSurfaceParams::PointRange& r) {
            return r.min <= number && number <= r.max;
        })) {
        pointReason = true;
        return false;
    }
    // The code is fetched only when there are ranges to test it against; the layer name below is
    // treated the same way. Both ends of a code range are inclusive under CompareNatural.
    if (!surface.codeRanges.empty()) {
        std::string code = m_pPoints->GetCode(record);
        if (!PassesRanges(surface.codeRanges, [&code](const FormSurfaceParams::CodeRange& r) {
                return CompareNatural(0, code, r.min) >= 0 && CompareNatural(0, code, r.max) <= 0;
            })) {
            codeReason = true;
            return false;
        }
    }
    if (!surface.layers.empty()) {
        // The document's layer table, when there is one, takes precedence over the name held by
        // the point database.
        std::string layer = m_doc.layers ? m_doc.layers->GetPointLayerName(record)
                                         : m_pPoints->GetLayerName(record);
        if (!PassesRanges(surface.layers, [&layer](const FormSurfaceParams::LayerEntry& e) {
                return CompareNatural(0, layer, e.name) == 0;
            })) {
            layerReason = true;
            return false;
        }
    }
    return true;
}

// Returns -1 when at least three points were accepted and 0 otherwise. A 0 with m_indexOutOfOrder
// set comes without a message and means the indexes have been rebuilt, so the caller can read
// again; the other failures leave that flag false. Accepted points go into parallel work arrays in
// ascending X, which the spacing test below depends on.
int FormTri::ReadPoints(int area, FormSurfaceParams& surface)
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    platform::Progress& progress = platform::CurrentProgress();
    m_indexOutOfOrder = false;
    ClearWorkArrays();
    if (!m_pPoints) return 0;

    const float maxSide = surface.maxTriangleSide;
    m_sideCheck = maxSide != 0.0f;
    // The side limit is kept squared, and the product is formed in float before it is widened to
    // double. A maximum side of 0 turns the check off.
    m_sideLimit2 = m_sideCheck ? static_cast<double>(maxSide * maxSide) : 0.0;

    const bool areasOn = surface.useAreas != 0;
    const double* ax = nullptr;
    const double* ay = nullptr;
    int aCount = 0;
    if (areasOn) {
        if (area < 0 || static_cast<std::size_t>(area) >= surface.areas.size() ||
            surface.areas[static_cast<std::size_t>(area)].x.empty()) {
            prompt.Message("No surface area defined");
            return 0;
        }
        const auto& poly = surface.areas[static_cast<std::size_t>(area)];
        ax = poly.x.data();
        ay = poly.y.data();
        // The shorter of the two coordinate lists sets the corner count, so neither is read past
        // its end.
        aCount = static_cast<int>(std::min(poly.x.size(), poly.y.size()));
    }

    progress.SetText("Reading in points to triangulate");
    const int kind = surface.kind;
    CAttributeTable* attributes = m_doc.attributes;
    const int pondColumn = (kind == 5 && attributes) ? attributes->FindColumn("PondDepth") : -1;
    const int nonContourColumn = attributes ? attributes->FindColumn("NonContourable") : -1;

    bool rDeleted = false, rNonContour = false, rHeights = false, rArea = false;
    bool rPoints = false, rCodes = false, rLayers = false;
    // These are references to members, so area mode widens the run's extents directly as points
    // are accepted. This body gives them no starting values.
    double& minX = m_runMinX;
    double& maxX = m_runMaxX;
    double& minY = m_runMinY;
    double& maxY = m_runMaxY;
    const double D = surface.minPointDistance;
    const bool anySelection =
        !surface.pointRanges.empty() || !surface.codeRanges.empty() || !surface.layers.empty();

    const std::int32_t count = m_pPoints->GetCount();
    // The fields the choice needs, of every record in one pass over the
    // stream, and the X index column beside them.
    const PointFields fields = GatherPointFields(*m_pPoints);
    const std::int32_t gathered = static_cast<std::int32_t>(fields.records.size());
    // One entry is appended to each of these arrays per accepted point, so an index means the same
    // point in all of them. The reservation leaves room for three entries beyond the gathered
    // count.
    m_wx.reserve(static_cast<std::size_t>(gathered) + 3);
    m_wy.reserve(static_cast<std::size_t>(gathered) + 3);
    m_wnum.reserve(static_cast<std::size_t>(gathered) + 3);
    m_widx.reserve(static_cast<std::size_t>(gathered) + 3);
    m_ux.reserve(static_cast<std::size_t>(gathered) + 3);
    m_uy.reserve(static_cast<std::size_t>(gathered) + 3);
    AdviseLargeArray(m_wx);
    AdviseLargeArray(m_wy);
    AdviseLargeArray(m_wnum);
    AdviseLargeArray(m_widx);
    AdviseLargeArray(m_ux);
    AdviseLargeArray(m_uy);
    std::size_t shownAt = static_cast<std::size_t>(-1);
    char text[96];
    for (std::int32_t p = 0; p < count; ++p) {
        std::size_t accepted = m_wx.size();
        // Progress follows accepted points, not visited ones. shownAt stops the same text from
        // being sent again while a run of rejected points leaves the total at, say, 200.
        if (accepted % 100 == 0 && accepted != shownAt) {
            shownAt = accepted;
            std::snprintf(text, sizeof text, "point %d of %d", static_cast<int>(accepted), count);
            progress.SetText(text);
        }
        // The records are visited in X order, all over the gathered block:
        // ask for one some way ahead so that it is in the cache by then.
        constexpr std::int32_t kAhead = 16;
        if (p + kAhead < gathered) {
            const std::int32_t ahead = fields.byX[static_cast<std::size_t>(p + kAhead)];
            if (ahead >= 0 && ahead < gathered)
                __builtin_prefetch(&fields.records[static_cast<std::size_t>(ahead)]);
        }
        // Ranks beyond the gathered block are looked up in the database instead, so the loop still
        // covers the whole of GetCount().
        const std::int32_t r =
            p < gathered ? fields.byX[static_cast<std::size_t>(p)] : m_pPoints->GetByXIndex(p);
        if (r < 0 || r >= count) continue;
        const std::size_t at = static_cast<std::size_t>(r);
        PointFields::Record rec;
        if (r < gathered) {
            rec = fields.records[at];
        } else {
            const PointRecord whole = m_pPoints->GetRecord(r);
            rec = {whole.x, whole.y, whole.number, whole.height, whole.designHeight, whole.flags};
        }
        if (rec.number < 0) {
            rDeleted = true;
            continue;
        }
        double g = static_cast<double>(static_cast<float>(rec.height));
        // Kind 5 takes its height from the PondDepth attribute. Without an attribute table the
        // value is 1e15, which fails the 1e14 test below, so every point is rejected.
        if (kind == 5) g = attributes ? attributes->GetDouble(r, pondColumn) : 1e15;
        const double h = rec.designHeight;
        const std::uint8_t f = rec.flags;
        // This flag excludes a point from every kind of surface. It sets two reasons, so the final
        // message lists both the non-contourable line and the heights line.
        if (f & 0x10) {
            rNonContour = true;
            rHeights = true;
            continue;
        }
        // The attribute is a bit mask by kind: 1 for kinds 0 and 3, 2 for kind 1 and 4 for kind 4.
        // A value of 2 therefore keeps a point off kind 1 only. With no such column nothing is
        // masked.
        const int N = nonContourColumn >= 0 ? attributes->GetInt(r, nonContourColumn) : 0;
        double height = 0;
        bool reject = false;
        switch (kind) {
        case 0:
        case 3:
            reject = (N & 1) || (f & 0x02) || g > 1e14;
            height = g;
            break;
        case 1:
            reject = (N & 2) || (f & 0x04) || h > 1e14;
            height = h;
            break;
        case 2: {
            // When both heights are present, one within 0.001 of zero counts as missing, and the
            // design height wins if both remain. So g = 12.5 with h = 0 gives 12.5, g = 12.5 with
            // h = 13 gives 13, and two zeros reject the point. A zero that is the only height
            // present is kept.
            bool natural = std::fabs(g) < 1e14, design = std::fabs(h) < 1e14;
            if (natural && design) {
                if (std::fabs(g) < 0.001) natural = false;
                if (std::fabs(h) < 0.001) design = false;
                if (natural && design) natural = false;
            }
            if (design)
                height = h;
            else if (natural && !(f & 0x08))
                height = g;
            else
                reject = true;
            break;
        }
        case 4:
            reject = (N & 4) || g > 1e14 || h > 1e14;
            // The result is design minus natural: g = 10.2 and h = 11.0 give 0.8. Both heights
            // must be present.
            height = h - g;
            break;
        case 5:
            reject = g > 1e14;
            height = g;
            break;
        default:
            reject = g > 1e14;
            height = g;
            break;
        }
        // The 0.002 margin lets 9.999 pass a minimum of 10. The NaN test is needed because both
        // range comparisons are false for NaN and would let it through.
        if (!reject && (height < surface.minHeight - 0.002 || height > surface.maxHeight + 0.002 ||
                        std::isnan(height)))
            reject = true;
        if (reject) {
            rHeights = true;
            continue;
        }
        const double x = rec.x, y = rec.y;
        if (areasOn) {
            if (PointInPolygon(ax, ay, aCount, x, y) == 0) {
                rArea = true;
                continue;
            }
        } else if (x < surface.minEast - 1e-6 || x > surface.maxEast + 1e-6 ||
                   y < surface.minNorth - 1e-6 || y > surface.maxNorth + 1e-6) {
            rArea = true;
            continue;
        }
        if (anySelection) {
            bool pr, cr, lr;
            // This looks the point up again by number and may fetch strings, so it runs only for
            // points that have already passed the height and area tests.
            if (!IsPointSelected(rec.number, surface, pr, cr, lr)) {
                rPoints |= pr;
                rCodes |= cr;
                rLayers |= lr;
                continue;
            }
        }
        // The spacing test is a box and not a circle. With D = 0.5 and a kept point at (10.0,
        // 5.0), a candidate at (10.4, 5.4) is dropped although it is about 0.57 away. With D = 0
        // nothing is dropped, not even an exact duplicate.
        bool near = false;
        // The search runs backwards from the latest point. Because X ascends, the first kept point
        // more than D behind ends it: older ones lie further back still.
        for (std::size_t o = m_wx.size(); o-- > 0;) {
            if (x > m_wx[o] + D) break;
            if (std::fabs(y - m_wy[o]) < D) {
                near = true;
                break;
            }
        }
        if (near) continue;
        if (!m_wx.empty() && x < m_wx.back() - 0.001) {
            // The X index is out of order: rebuild it; reading must start again.
            m_pPoints->RebuildIndexes(nullptr);
            m_indexOutOfOrder = true;
            ClearWorkArrays();
            return 0;
        }
        if (areasOn) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        m_wx.push_back(x);
        m_wy.push_back(y);
        m_wnum.push_back(rec.number);
        m_widx.push_back(r);
        // The plan position as the model keeps it for the corner.
        m_ux.push_back(std::isnan(x) ? 0.0 : x);
        m_uy.push_back(std::isnan(y) ? 0.0 : y);
    }

    if (m_wx.size() >= 3) {
        if (areasOn) {
            // In area mode the caller's limits are overwritten with the extents of the accepted
            // points, so surface is an output as well as an input.
            surface.minEast = minX;
            surface.maxEast = maxX;
            surface.minNorth = minY;
            surface.maxNorth = maxY;
        }
        progress.SetText("Finished Reading Points");
        return -1;
    }

    std::string message;
    std::snprintf(text, sizeof text, "%d points selected for triangulation",
                  static_cast<int>(m_wx.size()));
    message = text;
    message += "\nThis is not enough to form triangles";
    message += "\n\nPoints were rejected because:-";
    if (rDeleted) message += "\n* they were marked as deleted from database";
    if (rNonContour) message += "\n* they were marked as non-contourable";
    if (rHeights)
        message += "\n* their heights are not in range specified OR are null OR wrong surface";
    if (rArea) message += "\n* they were not contained in Surface Area...";
    if (rPoints) message += "\n* they were not in the point ranges selected";
    if (rCodes) message += "\n* they were not in the code ranges selected";
    if (rLayers) message += "\n* they were not in the layer ranges selected";
    prompt.Message(message);
    ClearWorkArrays();
    return 0;
}
