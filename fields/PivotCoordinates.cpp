/*
 * Works out substitute coordinates for the points and writes them to the attribute table, leaving
 * the points themselves unchanged. Around a pivot, bearing and distance become an arc length and a
 * negative distance, and a second pass joins the arc lengths across north, section by section.
 * Along an alignment, chainage and offset take their place. Both kinds share the lpEast and
 * lpNorth columns, so one run overwrites the other's values.
 */
#include "fields/PivotCoordinates.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "fields/Field.h"

namespace fields {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::int32_t FindPivotPoint(const CPointDatabase& points)
{
    if (!points.GetHeader()) return -1;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        // A record numbered zero or less is not live; the loops below skip it in the same way.
        if (points.GetPointNumber(r) <= 0) continue;
        if (Lower(points.GetCode(r)).find("pivot") != std::string::npos) return r;
    }
    return -1;
}

bool WritePivotCoordinates(const CPointDatabase& points, CAttributeTable& attributes,
                           const CField* field)
{
    const std::int32_t pivot = FindPivotPoint(points);
    // Tested before any column is added, so a false return leaves the table untouched.
    if (pivot < 0) return false;
    for (const char* column : {kLpEast, kLpNorth, kLpBear, kLpDst})
        attributes.AddColumn(column, CAttributeTable::kDouble);
    const double px = points.GetX(pivot), py = points.GetY(pivot);
    const std::int32_t count = points.GetCount();
    std::vector<double> bearing(static_cast<std::size_t>(count), -1.0);
    std::vector<double> distance(static_cast<std::size_t>(count), 0.0);
    for (std::int32_t r = 0; r < count; ++r) {
        if (points.GetPointNumber(r) <= 0) continue;
        const double b = PointBearing(px, py, points.GetX(r), points.GetY(r));
        const double d = PointDistance(px, py, points.GetX(r), points.GetY(r));
        bearing[static_cast<std::size_t>(r)] = b;
        distance[static_cast<std::size_t>(r)] = d;
        attributes.SetDoubleByName(r, kLpEast, b < 0 ? 0.0 : b * d);
        // The test on d keeps a negative zero out of the table at the pivot itself.
        attributes.SetDoubleByName(r, kLpNorth, d > 0 ? -d : 0.0);
        attributes.SetDoubleByName(r, kLpBear, b);
        attributes.SetDoubleByName(r, kLpDst, d);
    }
    if (!field) return true;

    // Across north: each point is lowered at most once, also when it lies in
    // two sections that straddle north.
    std::vector<bool> lowered(static_cast<std::size_t>(count), false);
    for (int s = 0; s < field->GetSectionCount(); ++s) {
        std::vector<double> X, Y;
        if (!field->GetSectionOutline(s, X, Y) || X.empty()) continue;
        std::vector<std::int32_t> inside;
        bool west = false, east = false;
        for (std::int32_t r = 0; r < count; ++r) {
            if (points.GetPointNumber(r) <= 0) continue;
            if (!CField::IsPointInPolygon(X, Y, points.GetX(r), points.GetY(r))) continue;
            inside.push_back(r);
            const double b = bearing[static_cast<std::size_t>(r)];
            // West is above 337.5 degrees, east is from 0 up to 22.5; the pivot's own -1 is
            // neither.
            if (b > 15 * M_PI / 8) west = true;
            if (b >= 0 && b < M_PI / 8) east = true;
        }
        if (!west || !east) continue;
        for (std::int32_t r : inside) {
            const auto i = static_cast<std::size_t>(r);
            if (lowered[i] || !(bearing[i] > 3 * M_PI / 2)) continue;
            // At 350 degrees and distance 100 the arc length 610.9 becomes -17.5, which lines up
            // with +17.5 for a point at 10 degrees. The stored bearing and distance stay as they
            // are.
            attributes.SetDoubleByName(r, kLpEast,
                                       bearing[i] * distance[i] - 2 * M_PI * distance[i]);
            lowered[i] = true;
        }
    }
    return true;
}

bool WriteAlignmentCoordinates(const CPointDatabase& points, CAttributeTable& attributes,
                               CField& field)
{
    const int s = field.GetCurrentSection();
    if (s < 0 || static_cast<std::size_t>(s) >= field.m_alignEast.size() ||
        static_cast<std::size_t>(s) >= field.m_alignNorth.size())
        return false;
    attributes.AddColumn(kLpEast, CAttributeTable::kDouble);
    attributes.AddColumn(kLpNorth, CAttributeTable::kDouble);
    attributes.AddColumn(kLpCode, CAttributeTable::kText);
    // Without a header the columns exist but no row is written, and the result is still true.
    if (!points.GetHeader()) return true;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        if (points.GetPointNumber(r) <= 0) continue;
        const double x = points.GetX(r), y = points.GetY(r);
        if (!field.IsPointInSection(s, x, y)) continue;
        double chainage = 0, offset = 0;
        // m_alignSegment is looked at only after GetSectionChainage has succeeded for this point.
        if (!field.GetSectionChainage(s, x, y, chainage, offset) || field.m_alignSegment < 0)
            continue;
        char code[32];
        std::snprintf(code, sizeof code, "align%d", field.m_alignSegment);
        attributes.SetDoubleByName(r, kLpEast, chainage);
        attributes.SetDoubleByName(r, kLpNorth, offset);
        attributes.SetTextByName(r, kLpCode, code);
    }
    return true;
}

void RemoveAlignmentCoordinates(CAttributeTable& attributes)
{
    for (const char* column : {kLpEast, kLpNorth, kLpCode}) {
        // Looked up afresh for each name, since a deletion may shift the columns after it.
        const int c = attributes.FindColumn(column);
        if (c >= 0) attributes.DeleteColumn(c);
    }
}

}  // namespace fields
