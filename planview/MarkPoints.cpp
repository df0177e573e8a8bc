/*
 * Turns a designer's request for a constrained height, a bench mark or a pivot centre into changes
 * to the job's points. Both entry points follow one path: find the existing point or add a new one
 * under a free number, confirm that it can be found, then mark the points and the document as
 * changed and return the number. The failure exits return -1 before those two marks are set.
 */
#include "planview/MarkPoints.h"

#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "planview/GeoPosition.h"

namespace planview {

namespace {

constexpr const char* kFixedColumn = "fixed dht";
// Passed to AddPoint in place of the values a new mark does not have.
constexpr float kNone = 1e15f;

}  // namespace

std::int32_t ApplyPointConstraint(CBrantlowDoc& doc, const PointConstraint& c)
{
    CPointDatabase& points = doc.m_points;
    doc.m_attributes.AddColumn(kFixedColumn, CAttributeTable::kDouble);
    std::int32_t number = -1, record = -1;
    if (c.source == MarkSource::ExistingPoint) {
        record = points.FindPoint(c.number);
        if (record < 0) return -1;
        number = c.number;
        // The fixed-height bit; the point's other flags stay.
        points.SetFlags(record, static_cast<std::uint8_t>(points.GetFlags(record) | 0x01));
        points.SetDesignHeight(record, static_cast<float>(c.designHeight));
    } else {
        number = points.GetHeader() ? points.FindFreeNumbers(1, 1) : 1;
        doc.AddPoint("BM", number, c.easting, c.northing, kNone, "CP", "Constrained Point", 0,
                     kNone, kNone, static_cast<float>(c.designHeight), 1, 0, true);
        // The lookup gives the record that the attribute value is stored under, and also shows
        // whether the add took effect.
        record = points.FindPoint(number);
        if (record < 0) return -1;
    }
    doc.m_attributes.SetDoubleByName(record, kFixedColumn, c.designHeight);
    points.SetUnchanged(false);
    doc.SetModifiedFlag(true);
    return number;
}

std::int32_t ApplyMark(CBrantlowDoc& doc, const MarkRequest& r, std::string* why)
{
    if (why) why->clear();
    CPointDatabase& points = doc.m_points;
    // The pivot flag wins over kind: a pivot with kind 0 still gets PIVOT; otherwise kind 0 gives
    // MB and any other value BM.
    const char* code = r.pivot ? "PIVOT" : r.kind == 0 ? "MB" : "BM";
    const char* layer = r.pivot ? "PIVOT" : "BM";
    std::int32_t number = -1;
    if (r.source == MarkSource::ExistingPoint) {
        const std::int32_t record = points.FindPoint(r.number);
        if (record < 0) return -1;
        points.SetCode(record, code);
        number = r.number;
    } else {
        double e = r.easting, n = r.northing;
        if (r.source == MarkSource::LatLong) {
            GeoPositionJob job;
            job.root = doc.GetJobStorage();
            job.points = &points;
            job.lengthUnit = doc.m_nLengthUnit2;
            // Converted before a point is added, so a failed conversion leaves the points
            // untouched.
            const GeoPositionResult at = LatLongToJobPosition(job, r.latitude, r.longitude);
            if (!at.ok) {
                if (why) *why = at.message;
                return -1;
            }
            e = at.easting;
            n = at.northing;
        }
        number = points.GetHeader() ? points.FindFreeNumbers(1, 1) : 1;
        doc.AddPoint(layer, number, e, n, static_cast<float>(r.height), code, "", 0, kNone, kNone,
                     kNone, 0, 0, true);
        if (points.FindPoint(number) < 0) {
            if (why) *why = "The point could not be added to the job.";
            return -1;
        }
    }
    points.SetUnchanged(false);
    doc.SetModifiedFlag(true);
    return number;
}

}  // namespace planview
