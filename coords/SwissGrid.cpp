/*
 * Turns Swiss plane coordinates into latitude and longitude by a polynomial, and moves a whole job
 * through that into one UTM zone. The job conversion asks and archives before it touches a point,
 * then passes over the records twice: once to average longitudes for the zone, once to write the
 * new positions. Index rebuilding and the document's follow-up work come after the last write.
 */
#include "coords/SwissGrid.h"

#include <cmath>

#include "coords/JobConversionSteps.h"
#include "coords/Redfearn.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"

namespace coords {

void SwissToWgs84(double E, double N, double* latitude, double* longitude)
{
    // E 2600000 becomes 600000 and N 1200000 becomes 200000; LV03 values lie below the limits and
    // pass unchanged.
    if (E > 2000000.0) E -= 2000000.0;
    if (N > 1000000.0) N -= 1000000.0;
    // At 600000, 200000 both y and x are 0, which leaves the constant terms: 16.9023892 * 100 / 36
    // gives latitude 46.951.
    const double y = (E - 600000.0) / 1000000.0;
    const double x = (N - 200000.0) / 1000000.0;
    // In units of 10,000 seconds.
    const double lambda =
        2.6779094 + 4.728982 * y + 0.791484 * y * x + 0.1306 * y * x * x - 0.0436 * y * y * y;
    const double phi = 16.9023892 + 3.238272 * x - 0.270978 * y * y - 0.002528 * x * x -
                       0.0447 * y * y * x - 0.014 * x * x * x;
    *longitude = lambda * 100.0 / 36.0;
    *latitude = phi * 100.0 / 36.0;
}

SwissResult ConvertSwissToUtm(CBrantlowDoc& doc, platform::Prompt& prompt)
{
    SwissResult result;
    if (prompt.Question(kQuestion, platform::QuestionButtons::YesNo) != platform::Answer::Yes)
        return result;
    if (doc.HasJobStorage() && !coords::ArchiveBeforeConversion(doc, kArchiveLabel)) return result;

    CPointDatabase& points = doc.m_points;
    const std::int32_t count = points.GetCount();
    double sum = 0;
    std::int32_t live = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (points.GetPointNumber(i) <= 0) continue;
        double lat = 0, lon = 0;
        SwissToWgs84(points.GetX(i), points.GetY(i), &lat, &lon);
        sum += lon;
        ++live;
    }
    double meanLongitude = live ? sum / live : 0.0;
    // Without a live record the first record alone decides the zone.
    if (!live && count) {
        double lat = 0;
        SwissToWgs84(points.GetX(0), points.GetY(0), &lat, &meanLongitude);
    }
    result.zone = Redfearn::OwnZone(meanLongitude);
    for (std::int32_t i = 0; i < count; ++i) {
        double lat = 0, lon = 0;
        SwissToWgs84(points.GetX(i), points.GetY(i), &lat, &lon);
        Redfearn r;
        // A point the projection refuses keeps its Swiss position and is not counted.
        if (r.GeoToGrid(lat, lon, Redfearn::kDecimalDegrees,
                        static_cast<std::int16_t>(result.zone)) != 0)
            continue;
        points.SetX(i, r.easting, false);
        points.SetY(i, r.northing, false);
        ++result.points;
    }
    points.RebuildIndexes();
    coords::AfterConversion(doc);
    coords::RefreshWorkingModel(doc);
    result.converted = true;
    return result;
}

}  // namespace coords
