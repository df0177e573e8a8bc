// Conversions of a whole job between coordinate systems: local grid to UTM
// and back through the master bench, Trimble FL2 local data to UTM, state
// plane to UTM, and the latitude/longitude attributes of single points.
//
// Every conversion computes all new positions first and changes nothing
// when it is refused or when any point cannot be converted; when it runs it
// writes every point's easting and northing without re-sorting and rebuilds
// the point indexes once. The dialogs gather the user's answers and show the
// result's message; the bench conversions also give the lines of their
// listing, which the dialogs write as an RTF report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "resources/StringTable.h"

namespace platform {
class Storage;
}

class CAttributeTable;
class CPointDatabase;

namespace coords {

// The parts of a job the conversions work on.
struct JobContext {
    CPointDatabase* points = nullptr;
    CAttributeTable* attributes = nullptr;  // for the latitude/longitude attributes
    platform::Storage* root = nullptr;      // for the georeference settings
    int lengthUnit = 0;  // the job's length unit (0 metres, 1 feet, 4 US survey feet, ...)
};

// Refusals a window words itself (from its string table); every other one
// is told by its message.
enum class JobConversionRefusal { None, NoMasterBench, NoStateZone };

struct JobConversionResult {
    // True when the conversion ran (or, for a report, the listing was made).
    bool ok = false;
    // Which refusal it was, when the caller tells it in its own words.
    JobConversionRefusal refusal = JobConversionRefusal::None;
    // Why it was refused; after a conversion that ran, a message to show
    // (empty when there is none).
    std::string message;
    // The listing: one entry per line, without line ends.
    std::vector<std::string> listing;
};

// Messages.
inline const char* const kNoMasterBenchText = resources::LoadString(2222);
inline constexpr const char* kConvertedToLocalText = "coordinates converted to local";
inline const char* const kZoneRangeText = resources::LoadString(2133);
inline constexpr const char* kStatePlaneQuestionText =
    "This will convert all points in the database from State Plane to UTM. Continue?";
inline constexpr const char* kNoPointsText = "No points in database";
inline const char* const kNoStateZoneText = resources::LoadString(2250);
inline constexpr const char* kStatePlaneDoneText = "State Plane to UTM conversion complete";
inline constexpr const char* kPointNotFoundText = "Point is not in the database";

// Report names the dialogs start with.
inline constexpr const char* kLocalToUtmReportName = "localtoutm";
inline constexpr const char* kUtmToLocalReportName = "utmtolocal";
inline constexpr const char* kTrimbleToUtmReportName = "trimbletoutm";

// The listing's path: a name without a folder goes into the job's folder
// (which ends with '/'); ".rtf" is appended.
std::string ConversionReportPath(const std::string& jobFolder, const std::string& reportName);

// Local grid to UTM: the master bench is at the latitude and longitude given
// (decimal degrees); every point goes into the bench's UTM zone. With apply
// false only the listing is made.
JobConversionResult LocalToUtmJob(const JobContext& job, double benchLatitude,
                                  double benchLongitude, bool apply);

// UTM (zone, hemisphere) to the bench's local true-north grid. After it ran
// the message is "coordinates converted to local".
JobConversionResult UtmToLocalJob(const JobContext& job, int zone, bool northern, bool apply);

// Trimble FL2 local data, whose master bench holds its WGS84 UTM
// coordinates in (zone, hemisphere), to UTM in that zone. Applying it also
// sets the georeference type to UTM WGS84, every other field unchanged.
JobConversionResult TrimbleToUtmJob(const JobContext& job, int zone, bool northern, bool apply);

// The zone and hemisphere the Trimble conversion starts with: for a job of
// georeference type Trimble FL2 the UTM fields of its settings. False (and
// the outputs unchanged) otherwise.
bool TrimbleToUtmStartValues(platform::Storage* root, int* zone, bool* northern);

// Why the zone of a zone text (its leading number) cannot be converted to
// UTM: empty when the 1983 system defines it; else a message that it has
// only a 1927 definition, or that it is no state plane zone at all.
std::string StatePlaneZoneRefusal(const std::string& zoneText);

// State plane (NAD83, the zone of the list text) to UTM. The zone text is
// stored as the program setting "TrimbleGPS"/"StatePlane". When the first
// point does not lie in the contiguous United States, `confirm` is asked the
// question text; the conversion goes on only when it answers true (no
// callback: it stops). After it ran the georeference is UTM WGS84 in the
// zone of the first point, northern hemisphere. `beforeWriting`, when given,
// runs once every point has been converted and before the first one is
// written (the dialog archives the job there); when it answers false the
// conversion stops with nothing changed.
JobConversionResult StatePlaneToUtmJob(const JobContext& job, const std::string& zoneText,
                                       const std::function<bool(const std::string&)>& confirm,
                                       const std::function<bool()>& beforeWriting = {});

// The question of an implausible first point.
std::string StatePlaneImplausibleQuestion(double latitude, double longitude);

// The attributes "Latitude", "Longitude" and "WGS84 height" of the live
// point with that number: the columns are made (real numbers) when missing,
// then the point's cells set. The height is in metres. A latitude or
// longitude of 1e10 or more in size is stored as no value. Refused (job
// unchanged) with "Point is not in the database", or for a latitude beyond
// 90 or a longitude beyond 360 degrees.
JobConversionResult InsertLatLong(const JobContext& job, int pointNumber, double latitude,
                                  double longitude, double heightMetres);

// The latitude and longitude attributes of the live point with that number;
// each output is set only when its column exists. False when the point does
// not exist or the job has neither column.
bool ReadLatLong(const JobContext& job, int pointNumber, double* latitude, double* longitude);

}  // namespace coords
