// Swiss grid coordinates (CH1903 LV03, and LV95 with its 2,000,000 /
// 1,000,000 offsets) to WGS84 latitude and longitude by the approximate
// formulas the Swiss federal survey publishes, and the whole-job conversion
// of a Swiss job to UTM (command 33448 "Swiss to UTM").
//
// The approximation agrees with the rigorous transformation to within about
// a metre over Switzerland.
#pragma once

#include <cstdint>

class CBrantlowDoc;

namespace platform {
class Prompt;
}

namespace coords {

inline constexpr int kCommandSwissToUtm = 33448;
inline constexpr const char* kQuestion =
    "Converting points in the Job from Swiss ch1903 to WGS84 (UTM)\r\nYou can undo at File -> "
    "Restore\r\nAre you Sure?";
inline constexpr const char* kArchiveLabel = "Before Swiss to UTM";

// Easting and northing (LV03, or LV95 above 2,000,000 / 1,000,000) to
// latitude and longitude in decimal degrees.
void SwissToWgs84(double easting, double northing, double* latitude, double* longitude);

struct SwissResult {
    bool converted = false;
    std::int32_t points = 0;
    int zone = 0;  // the UTM zone every point went into
};

// The conversion of every point record (deleted ones too) after the
// question; heights stay. All points go into one UTM zone, that of the mean
// longitude of the job's live points, so that a job across the 6 degree
// meridian keeps one grid. An archive copy is taken first so that File ->
// Restore can undo it. Afterwards the indexes are rebuilt and the job's
// cached drawing data are out of date; the caller tells the views.
SwissResult ConvertSwissToUtm(CBrantlowDoc& doc, platform::Prompt& prompt);

}  // namespace coords
