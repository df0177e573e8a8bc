// United States National Grid references (the military grid reference form
// of UTM), northern hemisphere: latitude bands N to X.
//
// A reference is one token of 8 to 15 characters: the UTM zone (one digit
// when the length is even, two when odd), the latitude band letter, the
// 100 km column and row letters, then n easting and n northing digits
// (n = 2 to 5; n = 5 is one metre).
#pragma once

#include <string>

#include "coords/Projections.h"

namespace coords {

// Position 1..24 of a capital letter in "ABCDEFGHJKLMNPQRSTUVWXYZ"; 0 for I,
// O and any other character.
int UsngLetterIndex(char c);
// floor((lat + 80) / 8) + 1.
int UsngLatitudeBand(double lat);
// floor((northing mod 2000000) / 100000) + 1.
int UsngRowNumber(double northing);
// floor((easting mod 1000000) / 100000).
int UsngColumnNumber(double easting);

// Writes the reference of a point: latitude and west-positive longitude in
// degrees, the point's UTM northing and easting in metres, 2 to 5 digits.
// 1; -213 for a bad digit count, -214 for a latitude outside -90..90. The
// text is empty after a failure.
int FormatUsng(double lat, double lon, double northing, double easting, int digits,
               std::string& text);

// Reads a reference into UTM northing, easting (metres) and zone. The text is
// upper-cased in place; leading blanks are skipped and anything after the
// first token is ignored. 1 or -200..-208; the outputs are written only on
// success.
int ParseUsng(double& northing, double& easting, int& zone, std::string* text);

// The context's output stages: latitude and west-positive longitude to a
// reference through the UTM stage of the datum.
int GeographicToUsng83(UtmStageState& utm, double lat, double lon, int digits, std::string& text,
                       double* convergence, double* scale);
int GeographicToUsng27(UtmStageState& utm, double lat, double lon, int digits, std::string& text,
                       double* convergence, double* scale);
// The input stages: a reference to latitude and west-positive longitude. The
// four outputs are written only on success.
int Usng83ToGeographic(UtmStageState& utm, double* lat, double* lon, double* convergence,
                       double* scale, std::string* text);
int Usng27ToGeographic(UtmStageState& utm, double* lat, double* lon, double* convergence,
                       double* scale, std::string* text);

}  // namespace coords
