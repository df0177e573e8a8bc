// The job commands of the coordinate systems: the georeference dialog, the
// whole-job conversions (local grid, UTM, Trimble FL2, state plane, least
// squares, 3D transformation) and the latitude/longitude of single points.
#pragma once

namespace coordsui {

// Command numbers.
inline constexpr int kCommandGeoid = 33436;
inline constexpr int kCommandLocalToUtm = 32872;        // "Local Translate"
inline constexpr int kCommandLocalToUtmLS = 33461;      // "Local Transform"
inline constexpr int kCommandTrimbleToUtm = 32956;      // "Trimble to UTM"
inline constexpr int kCommandUtmToLocal = 32957;        // "UTM to Trimble"
inline constexpr int kCommandStatePlaneToUtm = 33531;   // "State to UTM"
inline constexpr int kCommand3DTransformation = 32857;  // "3D Transformations"
inline constexpr int kCommandInsertLatLong = 33526;     // "Lat Long"

void RegisterCoordCommands();

}  // namespace coordsui
