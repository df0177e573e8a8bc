/*
 * Converts the points of a job between a local grid about the master bench, UTM and state plane
 * coordinates, and keeps a point's latitude and longitude as attributes. The whole-job conversions
 * share one course: check the job, find the bench or zone, compute the new positions into a
 * separate list, then write that list and rebuild the indexes. A point that fails therefore ends
 * the run before any has moved. A refusal comes back as a result with a message and, for some
 * causes, a reason code. Where a function takes `apply`, false yields the listing and leaves the
 * points alone.
 */
#include "coords/JobConversions.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "coords/GeoidSettings.h"
#include "coords/GisTransform.h"
#include "coords/MasterBench.h"
#include "coords/Redfearn.h"
#include "coords/StatePlane.h"
#include "coords/StatePlane27.h"
#include "coords/StatePlane83.h"
#include "core/AttributeTable.h"
#include "core/PointDatabase.h"
#include "core/Units.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"

using core::kUnitMetres;

namespace coords {

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Text beyond 511 characters is cut off, as vsnprintf keeps the last byte of the buffer for the
// terminator. The arguments must match the format in type and number, since the compiler is not
// asked to check them.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Does not touch `ok`; the success paths set it to true themselves. An empty message is used when
// a callback of the caller has already said no.
JobConversionResult Refused(const std::string& message,
                            JobConversionRefusal refusal = JobConversionRefusal::None)
{
    JobConversionResult r;
    r.message = message;
    r.refusal = refusal;
    return r;
}

// ConvertLength changes its argument in place; `v` is a copy, so the caller's value stays as it
// was.
double ToMetres(int units, double v)
{
    ConvertLength(units, kUnitMetres, &v);
    return v;
}

double FromMetres(int units, double v)
{
    ConvertLength(kUnitMetres, units, &v);
    return v;
}

// Every record, deleted ones included, in the order of the number index; in
// storage order when the index does not name every record once.
std::vector<std::int32_t> RecordsInNumberOrder(const CPointDatabase& points)
{
    const std::int32_t count = points.GetCount();
    std::vector<std::int32_t> order;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    order.reserve(static_cast<std::size_t>(count));
    for (std::int32_t p = 0; p < count; ++p) {
        const std::int32_t i = points.GetByNumberIndex(p);
        // An index entry that is out of range or names a record twice ends the walk, which leaves
        // the list short. With three records and the index 2, 0, 2, the third entry stops it at
        // two records.
        if (i < 0 || i >= count || seen[static_cast<std::size_t>(i)]) break;
        seen[static_cast<std::size_t>(i)] = true;
        order.push_back(i);
    }
    // A short list is thrown away whole rather than completed, so the example above gives 0, 1, 2.
    // Each record is then converted exactly once, whatever state the index is in.
    if (static_cast<std::int32_t>(order.size()) != count) {
        order.clear();
        for (std::int32_t i = 0; i < count; ++i) order.push_back(i);
    }
    return order;
}

// A computed but unwritten move. The old position is kept beside the new one so that the listings
// can print both.
struct NewPosition {
    std::int32_t record;
    double oldX, oldY;  // job unit
    double newX, newY;  // job unit
};

// Writes the new positions and rebuilds the indexes.
void WritePositions(CPointDatabase& points, const std::vector<NewPosition>& moved)
{
    for (const auto& m : moved) {
        points.SetX(m.record, m.newX, false);
        points.SetY(m.record, m.newY, false);
    }
    // Done once for the whole batch, after the last coordinate has been set.
    points.RebuildIndexes();
}

// The number is the point number the user knows, not the record index used in the loops.
const char* kCannotConvertPoint = "Point %d could not be converted; no point was changed";
const char* kZoneOnly1927Text =
    "State plane zone %d has only a 1927 (NAD27) definition; the conversion to UTM needs a 1983 "
    "(NAD83) zone. No point was changed";
const char* kZoneUnknownText = "%d is not a state plane zone; no point was changed";

// The first lines of a bench listing.
void BenchLines(std::vector<std::string>& lines, const Redfearn& atBench, int benchNumber,
                double benchX, double benchY, double benchLatitude, double benchLongitude)
{
    // The scale and convergence come from the forward conversion of the bench, so `atBench` must
    // have completed GeoToGrid. Its convergence is in radians and is printed in degrees.
    lines.push_back(Format("local scale 0.9996  utm scale %6.4f", atBench.pointScale));
    lines.push_back(
        Format("convergence %6.4f decimal degrees", atBench.convergence * kDegreesPerRadian));
    lines.push_back("Point      East         North           Latitude          Longitude");
    lines.push_back(Format("%8d%13.3f%13.3f%17.6f%17.6f   MB point", benchNumber, benchX, benchY,
                           benchLatitude, benchLongitude));
}

void PointLinesWithDifferences(std::vector<std::string>& lines, const CPointDatabase& points,
                               const std::vector<NewPosition>& moved)
{
    lines.push_back(
        "Point      Old East     Old North       New East          New North      diff E     diff "
        "N");
    // The differences are new minus old in the job's unit, so a positive value is a move to the
    // east or north.
    for (const auto& m : moved)
        lines.push_back(Format("%8d%13.3f%13.3f%17.3f%17.3f%10.3f%10.3f",
                               points.GetPointNumber(m.record), m.oldX, m.oldY, m.newX, m.newY,
                               m.newX - m.oldX, m.newY - m.oldY));
}

bool ValidJob(const JobContext& job)
{
    return job.points != nullptr;
}

// Moves every point through a function of its metre coordinates; false as
// soon as one cannot be converted (its number in failedNumber).
template <class Convert>
bool ComputePositions(const JobContext& job, Convert convert, std::vector<NewPosition>& moved,
                      int* failedNumber)
{
    const CPointDatabase& points = *job.points;
    for (std::int32_t i : RecordsInNumberOrder(points)) {
        // The old position stays in the job's unit, while `x` and `y` are metre copies that
        // `convert` overwrites in place. On failure `moved` holds the points done so far, and the
        // caller must drop it.
        NewPosition m{i, points.GetX(i), points.GetY(i), 0, 0};
        double x = ToMetres(job.lengthUnit, m.oldX);
        double y = ToMetres(job.lengthUnit, m.oldY);
        // A conversion that reports success but yields infinity or NaN counts as failed too, so
        // such a value cannot reach the database.
        if (!convert(x, y) || !std::isfinite(x) || !std::isfinite(y)) {
            *failedNumber = points.GetPointNumber(i);
            return false;
        }
        m.newX = FromMetres(job.lengthUnit, x);
        m.newY = FromMetres(job.lengthUnit, y);
        moved.push_back(m);
    }
    return true;
}

}  // namespace

std::string ConversionReportPath(const std::string& jobFolder, const std::string& reportName)
{
    // A slash marks the name as a path of its own. Otherwise the two texts are simply joined, so
    // the folder must end in its separator: "jobs/a/" and "utm" give "jobs/a/utm.rtf".
    if (reportName.find('/') != std::string::npos) return reportName + ".rtf";
    return jobFolder + reportName + ".rtf";
}

// Treats the local grid as a transverse Mercator centred on the bench, takes each point through
// latitude and longitude, and projects it into the bench's UTM zone. Offsets from the bench are
// used as they stand, with no rotation.
JobConversionResult LocalToUtmJob(const JobContext& job, double benchLatitude,
                                  double benchLongitude, bool apply)
{
    if (!ValidJob(job)) return Refused(kNoPointsText);
    CPointDatabase& points = *job.points;
    const std::int32_t benchRecord = FindMasterBench(points);
    if (benchRecord < 0) return Refused(kNoMasterBenchText, JobConversionRefusal::NoMasterBench);

    Redfearn atBench;
    if (atBench.GeoToGrid(benchLatitude, benchLongitude, Redfearn::kDecimalDegrees,
                          Redfearn::kOwnZone) != 0)
        return Refused(
            Format("The master bench latitude %.6f and longitude %.6f cannot be converted",
                   benchLatitude, benchLongitude));
    const double E0 = atBench.easting;
    const double N0 = atBench.northing;
    // The bench's zone is worked out once and forced on all points. With the bench at longitude
    // 149.9 (zone 55), a point at 150.1 would by itself fall in zone 56 and get an easting from
    // another origin.
    const std::int16_t zone = static_cast<std::int16_t>(Redfearn::OwnZone(benchLongitude));
    // The bench's grid northing carries the false northing exactly when its
    // latitude lies south of the equator.
    const bool northern = benchLatitude >= 0;
    const double bx = ToMetres(job.lengthUnit, points.GetX(benchRecord));
    const double by = ToMetres(job.lengthUnit, points.GetY(benchRecord));

    gisTransform g(benchLatitude, benchLongitude, E0, N0);
    if (g.GridToGeo(E0, N0, northern) != 0)
        return Refused(Format(kCannotConvertPoint, points.GetPointNumber(benchRecord)));
    // N0 was measured in the zone's grid, but `g` has its central meridian through the bench, so
    // the same northing gives a slightly different latitude there. The difference is taken off
    // each point, which makes the bench come out at its given latitude and so at E0, N0.
    const double dLat = g.latitude - benchLatitude;

    std::vector<NewPosition> moved;
    int failed = 0;
    auto convert = [&](double& x, double& y) {
        // Shifts the point so that the bench lies at E0, N0. With bx 1000 and E0 500000, an x of
        // 1100 becomes 500100, still 100 m east of the bench.
        if (g.GridToGeo(x + E0 - bx, y + N0 - by, northern) != 0) return false;
        Redfearn out;
        if (out.GeoToGrid(g.latitude - dLat, g.longitude, Redfearn::kDecimalDegrees, zone) != 0)
            return false;
        x = out.easting;
        y = out.northing;
        return true;
    };
    if (!ComputePositions(job, convert, moved, &failed))
        return Refused(Format(kCannotConvertPoint, failed));

    JobConversionResult r;
    r.ok = true;
    // The bench's old coordinates are read from the database here, so the listing has to be built
    // before WritePositions.
    BenchLines(r.listing, atBench, points.GetPointNumber(benchRecord), points.GetX(benchRecord),
               points.GetY(benchRecord), benchLatitude, benchLongitude);
    r.listing.push_back("Point      Old East     Old North       New East          New North");
    for (const auto& m : moved)
        r.listing.push_back(Format("%8d%12.3f%12.3f%15.3f%15.3f", points.GetPointNumber(m.record),
                                   m.oldX, m.oldY, m.newX, m.newY));
    if (apply) WritePositions(points, moved);
    return r;
}

namespace {

// The two conversions whose bench holds UTM coordinates in (zone, northern).
template <class PointConversion>
JobConversionResult UtmBenchJob(const JobContext& job, int zone, bool northern, bool apply,
                                PointConversion pointConversion,
                                const std::function<bool()>& beforeWriting)
{
    if (!ValidJob(job)) return Refused(kNoPointsText);
    // Tested before the zone is narrowed to 16 bits or handed to the projection.
    if (zone < 1 || zone > 60) return Refused(kZoneRangeText);
    CPointDatabase& points = *job.points;
    const std::int32_t benchRecord = FindMasterBench(points);
    if (benchRecord < 0) return Refused(kNoMasterBenchText, JobConversionRefusal::NoMasterBench);

    // Copies in the job's unit, taken once, so that all points are converted against the same
    // bench position.
    const double benchX = points.GetX(benchRecord);
    const double benchY = points.GetY(benchRecord);
    // `bench` takes the grid position to latitude and longitude; `atBench` goes forward again in
    // the same zone to obtain the scale and convergence that the listing prints.
    Redfearn bench;
    Redfearn atBench;
    if (bench.GridToGeo(ToMetres(job.lengthUnit, benchX), ToMetres(job.lengthUnit, benchY), zone,
                        northern) != 0 ||
        atBench.GeoToGrid(bench.latitude, bench.longitude, Redfearn::kDecimalDegrees,
                          static_cast<std::int16_t>(zone)) != 0)
        return Refused(Format(kCannotConvertPoint, points.GetPointNumber(benchRecord)));

    std::vector<NewPosition> moved;
    const std::vector<std::int32_t> order = RecordsInNumberOrder(points);
    moved.reserve(order.size());
    for (std::int32_t i : order) {
        // The new position starts as a copy of the old one because pointConversion changes it in
        // place, in the job's unit.
        NewPosition m{i, points.GetX(i), points.GetY(i), points.GetX(i), points.GetY(i)};
        if (!pointConversion(job.lengthUnit, northern, zone, benchX, benchY, &m.newX, &m.newY) ||
            !std::isfinite(m.newX) || !std::isfinite(m.newY))
            return Refused(Format(kCannotConvertPoint, points.GetPointNumber(i)));
        moved.push_back(m);
    }

    JobConversionResult r;
    r.ok = true;
    BenchLines(r.listing, atBench, points.GetPointNumber(benchRecord), benchX, benchY,
               bench.latitude, bench.longitude);
    PointLinesWithDifferences(r.listing, points, moved);
    if (apply) {
        // Runs after every point has been computed and before the first is written, so a failure
        // here still leaves the points where they were. An empty function is skipped.
        if (beforeWriting && !beforeWriting())
            return Refused(GeoidStatusText(GeoidStatus::WriteFailed));
        WritePositions(points, moved);
    }
    return r;
}

}  // namespace

JobConversionResult UtmToLocalJob(const JobContext& job, int zone, bool northern, bool apply)
{
    JobConversionResult r = UtmBenchJob(job, zone, northern, apply, UtmToLocalPoint, nullptr);
    // A run without `apply` returns its listing with no message, as nothing was converted in the
    // job.
    if (r.ok && apply) r.message = kConvertedToLocalText;
    return r;
}

// A job without root storage has no georeference to change, and a null root therefore counts as
// success in the callback.
JobConversionResult TrimbleToUtmJob(const JobContext& job, int zone, bool northern, bool apply)
{
    // The georeference becomes UTM before any point moves; a job whose
    // settings cannot be written is not converted.
    auto setType = [&job] { return job.root == nullptr || SetGeoidType(job.root, kGeoidUtmWgs84); };
    return UtmBenchJob(job, zone, northern, apply, LocalToUtmPoint, setType);
}

bool TrimbleToUtmStartValues(platform::Storage* root, int* zone, bool* northern)
{
    // The start value matches none of the georeference types.
    int type = -1;
    if (!GetGeoidType(root, &type) || type != kGeoidTrimbleFl2) return false;
    int z = 0, n = 0;
    // The zone and hemisphere come from the record's UTM fields, not its Trimble fields. Both
    // outputs are set after the two reads succeeded, so a false answer leaves them unchanged.
    if (!GetGeoidUtmZone(root, &z, &n)) return false;
    if (zone) *zone = z;
    if (northern) *northern = n != 0;
    return true;
}

std::string StatePlaneImplausibleQuestion(double latitude, double longitude)
{
    return Format("Conversion looks wrong Lat:%.6f degs Lng: %.6f degs. Continue: Yes [No]?",
                  latitude, longitude);
}

std::string StatePlaneZoneRefusal(const std::string& zoneText)
{
    // The conversion works on the 1983 definitions; a zone the 1983 system
    // dropped would fail on the first point with nothing said of why.
    const int zone = std::atoi(zoneText.c_str());
    // atoi reads the leading digits in base ten and stops at the first other character: "0101
    // Alabama, East" gives 101. Text with no leading number gives 0. An empty answer means the
    // zone can be used.
    if (coords::IsStatePlane83Zone(zone)) return {};
    // Both texts take exactly one %d, which the choice of format relies on.
    return Format(coords::IsStatePlane27Zone(zone) ? kZoneOnly1927Text : kZoneUnknownText, zone);
}

// Checks the zone, tries one sample point to fix the UTM zone and test plausibility, then converts
// all points before writing any.
JobConversionResult StatePlaneToUtmJob(const JobContext& job, const std::string& zoneText,
                                       const std::function<bool(const std::string&)>& confirm,
                                       const std::function<bool()>& beforeWriting)
{
    if (!ValidJob(job) || job.points->GetCount() == 0) return Refused(kNoPointsText);
    if (zoneText.empty()) return Refused(kNoStateZoneText, JobConversionRefusal::NoStateZone);
    CPointDatabase& points = *job.points;

    // GetStatePlaneZone and StatePlaneToLatLong take no zone argument, so the setting is stored
    // ahead of them. It stays changed even when the conversion is refused further down.
    platform::CurrentSettings().SetString("TrimbleGPS", "StatePlane", zoneText);
    const int stateZone = GetStatePlaneZone();
    if (stateZone < 1) return Refused(resources::LoadString(2178));
    if (const std::string why = StatePlaneZoneRefusal(zoneText); !why.empty()) return Refused(why);

    // The services work in metres here; the results go back into the job's unit.
    std::int32_t first = 0;
    // The sample is the first record with a positive point number. If there is none, record 0
    // serves, which exists because an empty job was refused above.
    for (std::int32_t i = 0; i < points.GetCount(); ++i)
        if (points.GetPointNumber(i) > 0) {
            first = i;
            break;
        }
    const double fx = ToMetres(job.lengthUnit, points.GetX(first));
    const double fy = ToMetres(job.lengthUnit, points.GetY(first));
    // One UTM zone, taken from the sample, is used for the whole job, so that the points stay in a
    // single grid.
    const int utmZone = StatePlaneUtmZone(kUnitMetres, stateZone, fx, fy);
    double lat = 0, lon = 0, h = 0;
    // Mind the argument order: this call takes the northing before the easting, while
    // StatePlaneUtmZone and StatePlaneToUtm take the easting first.
    if (utmZone < 1 || utmZone > 60 || !StatePlaneToLatLong(kUnitMetres, fy, fx, 0, lat, lon, h))
        return Refused(Format(kCannotConvertPoint, points.GetPointNumber(first)));
    // A rough window for a plausible result; a sample at latitude 20, longitude -156 falls outside
    // it and raises the question. Without a `confirm` callback the answer counts as no.
    if (lat < 23 || lat > 60 || lon < -125 || lon > -65) {
        if (!confirm || !confirm(StatePlaneImplausibleQuestion(lat, lon))) return Refused("");
    }

    std::vector<NewPosition> moved;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
        NewPosition m{i, points.GetX(i), points.GetY(i), 0, 0};
        double e = 0, n = 0, hOut = 0;
        // The converted height in hOut is dropped; the conversion changes only the horizontal
        // position.
        if (!StatePlaneToUtm(kUnitMetres, stateZone, utmZone, ToMetres(job.lengthUnit, m.oldX),
                             ToMetres(job.lengthUnit, m.oldY), points.GetHeight(i), e, n, hOut) ||
            !std::isfinite(e) || !std::isfinite(n))
            return Refused(Format(kCannotConvertPoint, points.GetPointNumber(i)));
        m.newX = FromMetres(job.lengthUnit, e);
        m.newY = FromMetres(job.lengthUnit, n);
        moved.push_back(m);
    }
    // The caller's last chance to stop, with all results computed and nothing written. It gives no
    // message, so the caller has to tell the user why.
    if (beforeWriting && !beforeWriting()) return Refused("");
    WritePositions(points, moved);
    if (job.root) SetGeoidUtmZone(job.root, utmZone);
    JobConversionResult r;
    r.ok = true;
    r.message = kStatePlaneDoneText;
    return r;
}

JobConversionResult InsertLatLong(const JobContext& job, int pointNumber, double latitude,
                                  double longitude, double heightMetres)
{
    if (!ValidJob(job) || !job.attributes) return Refused(kPointNotFoundText);
    const std::int32_t record = job.points->FindPoint(pointNumber, false);
    if (record < 0) return Refused(kPointNotFoundText);
    // Values of 1e10 and above stand for "no value", which covers the 1e15 that a refused grid
    // conversion leaves in its results.
    auto noValue = [](double v) { return !std::isfinite(v) || std::fabs(v) >= 1e10; };
    // The range tests pass over missing values, which are stored as empty cells instead of being
    // refused. A longitude is kept as given within 360 degrees either way, so 200 is not turned
    // into -160.
    if (!noValue(latitude) && std::fabs(latitude) > 90.0)
        return Refused(Format("Latitude %.6f is not between -90 and 90 degrees", latitude));
    if (!noValue(longitude) && std::fabs(longitude) > 360.0)
        return Refused(Format("Longitude %.6f is not between -360 and 360 degrees", longitude));
    if (noValue(latitude)) latitude = CAttributeTable::kEmptyDouble;
    if (noValue(longitude)) longitude = CAttributeTable::kEmptyDouble;
    if (noValue(heightMetres)) heightMetres = CAttributeTable::kEmptyDouble;

    CAttributeTable& table = *job.attributes;
    // The columns are added after the checks, so a refused call leaves the table without new
    // columns.
    const int latColumn = table.AddColumn("Latitude", CAttributeTable::kDouble);
    const int lonColumn = table.AddColumn("Longitude", CAttributeTable::kDouble);
    const int heightColumn = table.AddColumn("WGS84 height", CAttributeTable::kDouble);
    table.SetDouble(record, latColumn, latitude);
    table.SetDouble(record, lonColumn, longitude);
    table.SetDouble(record, heightColumn, heightMetres);
    JobConversionResult r;
    r.ok = true;
    return r;
}

bool ReadLatLong(const JobContext& job, int pointNumber, double* latitude, double* longitude)
{
    if (!ValidJob(job) || !job.attributes) return false;
    const std::int32_t record = job.points->FindPoint(pointNumber, false);
    if (record < 0) return false;
    const int latColumn = job.attributes->FindColumn("Latitude");
    const int lonColumn = job.attributes->FindColumn("Longitude");
    // One of the two columns is enough for success; the output of the absent one is then
    // unchanged, so callers set both beforehand. True says that a column exists, not that this
    // point has a value in it.
    if (latColumn < 0 && lonColumn < 0) return false;
    if (latColumn >= 0 && latitude) *latitude = job.attributes->GetDouble(record, latColumn);
    if (lonColumn >= 0 && longitude) *longitude = job.attributes->GetDouble(record, lonColumn);
    return true;
}

}  // namespace coords
