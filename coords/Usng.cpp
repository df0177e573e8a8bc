/*
 * Turns latitude and longitude into grid reference text and back, with UTM northing and easting in
 * metres as the step between. Going out, a datum's UTM conversion feeds FormatUsng, which folds
 * the metres into letters and cuts the rest to digits. Coming back, ParseUsng undoes the letter
 * shifts, restores the multiple of 2000 km that the row letter leaves out, and hands metres and
 * zone to the inverse conversion. Success is 1 and refusals are negative codes.
 */
#include "coords/Usng.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace coords {

namespace {

constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";

// Positions count from 1, as UsngLetterIndex returns them; outside 1..24 the answer is '?' rather
// than a read beyond the table.
char LetterAt(int position)
{
    return position >= 1 && position <= 24 ? kLetters[position - 1] : '?';
}

double PositiveMod(double x, double m)
{
    // fmod takes the sign of x, so a negative remainder is moved up by m: -1 with m = 100000 gives
    // 99999.
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r;
}

// Reads a whole run of decimal digits as a number; false when the run is not
// all digits.
bool ReadDigits(const std::string& s, double& value)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    value = static_cast<double>(v);
    return true;
}

}  // namespace

int UsngLetterIndex(char c)
{
    // Lower case gives 0 as well, which is why ParseUsng raises the text to capitals first.
    for (int i = 0; i < 24; ++i)
        if (kLetters[i] == c) return i + 1;
    return 0;
}

int UsngLatitudeBand(double lat)
{
    // Latitude 40 gives floor(120 / 8) + 1 = 16. FormatUsng adds 2 to reach the letter, because
    // band 1 is C: 16 becomes position 18, T.
    return static_cast<int>(std::floor((lat + 80) / 8)) + 1;
}

int UsngRowNumber(double northing)
{
    return static_cast<int>(std::floor(PositiveMod(northing, 2000000) / 100000)) + 1;
}

int UsngColumnNumber(double easting)
{
    return static_cast<int>(std::floor(PositiveMod(easting, 1000000) / 100000));
}

int FormatUsng(double lat, double lon, double northing, double easting, int digits,
               std::string& text)
{
    text.clear();
    if (digits < 2 || digits > 5) return -213;
    // Written as a negation so that a NaN latitude is refused too.
    if (!(lat >= -90 && lat <= 90)) return -214;
    const int zone = UtmZoneOfLongitude(lon);
    const int band = UsngLatitudeBand(lat);
    int row = UsngRowNumber(northing);
    // Even zones start their row letters five further on, wrapping after 20. Northing 4467000 is
    // row 5, which in zone 18 becomes 10, letter K; row 18 would become 23 and wrap to 3.
    if (zone % 2 == 0) row += 5;
    while (row > 20) row -= 20;
    int column = UsngColumnNumber(easting);
    // The column letters repeat every three zones, each set starting eight letters later. Zone 18
    // is in set 3, so easting 584000, column 5, becomes 21, letter W.
    const int set = (zone - 1) % 3 + 1;
    if (set == 2) column += 8;
    if (set == 3) column += 16;
    while (column > 24) column -= 24;
    const double d = std::pow(10.0, 5 - digits);
    // floor cuts instead of rounding, so the value fits its digits: 99999 at two digits is 99,
    // where rounding would give 100.
    const long e = static_cast<long>(std::floor(PositiveMod(easting, 100000) / d));
    const long m = static_cast<long>(std::floor(PositiveMod(northing, 100000) / d));
    char buffer[64];
    // The zone is padded to two digits, which makes the length odd, as ParseUsng expects of a
    // two-digit zone. Zero padding also keeps both digit groups equally long, so that they can be
    // split in the middle.
    std::snprintf(buffer, sizeof buffer, "%02d%c%c%c%0*ld%0*ld", zone, LetterAt(band + 2),
                  LetterAt(column), LetterAt(row), digits, e, digits, m);
    text = buffer;
    return 1;
}

int ParseUsng(double& northing, double& easting, int& zone, std::string* text)
{
    if (text == nullptr) return -200;
    // Runs before the reference is checked, so a refused text comes back in capitals too. The cast
    // keeps bytes above 127 within what toupper accepts.
    for (char& c : *text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first whitespace-delimited token. Anything longer than a reference
    // can be is refused by its length.
    size_t start = 0;
    while (start < text->size() && std::isspace(static_cast<unsigned char>((*text)[start])))
        ++start;
    size_t end = start;
    while (end < text->size() && !std::isspace(static_cast<unsigned char>((*text)[end]))) ++end;
    const std::string token = text->substr(start, end - start);
    const size_t len = token.size();
    if (len < 8 || len > 15) return -201;
    // Three letters and two equal digit groups make an odd count, so the parity of the whole
    // length tells the zone's width.
    const size_t zoneChars = len % 2 == 1 ? 2 : 1;
    int z = 0;
    for (size_t i = 0; i < zoneChars; ++i) {
        if (token[i] < '0' || token[i] > '9') return -202;
        z = z * 10 + (token[i] - '0');
    }
    if (z < 1 || z > 60) return -202;
    // Takes back the 2 added in FormatUsng: N is position 13, band 11, and X is 22, band 20. An
    // unlisted character gives -2 and is refused.
    const int band = UsngLetterIndex(token[zoneChars]) - 2;
    if (band < 11 || band > 20) return -203;
    int column = UsngLetterIndex(token[zoneChars + 1]);
    if (column < 1 || column > 24) return -204;
    int row = UsngLetterIndex(token[zoneChars + 2]);
    if (row < 1 || row > 24) return -205;
    const size_t n = (len - zoneChars - 3) / 2;
    double eDigits = 0, nDigits = 0;
    if (!ReadDigits(token.substr(zoneChars + 3, n), eDigits)) return -206;
    if (!ReadDigits(token.substr(zoneChars + 3 + n, n), nDigits)) return -207;
    // Takes back the set's shift. W in zone 18 is 21 - 16 = 5; A there would be -15 and is
    // refused.
    const int set = (z - 1) % 3 + 1;
    if (set == 2) column -= 8;
    if (set == 3) column -= 16;
    if (column < 1 || column > 8) return -204;
    if (z % 2 == 0) {
        // K is 10 and becomes 5; C is 3, becomes -2 and wraps to 18.
        row -= 5;
        if (row < 1) row += 20;
    }
    if (row < 1 || row > 20) return -205;

    // Minimum northing of the band: its southern parallel on the zone's
    // central meridian, where the parallel's northing is least. (Taken at the
    // zone's edge it would be some kilometres higher, and a point just inside
    // the band on the central meridian would come out 2000 km north.)
    UtmStageState utm;
    const double cornerLat = (band - 11) * 8.0;
    // West-positive, as the conversion takes it: zone 18 gives 75, and zone 60 gives -177, which
    // is 177 east.
    const double cornerLon = 177.0 - 6.0 * (z - 1);
    double minNorthing = 0, cornerEasting = 0, g = 0, k = 0;
    if (GeographicToUtm83(utm, z, kUnitMetre, &cornerLat, &cornerLon, &minNorthing, &cornerEasting,
                          &g, &k) != 1)
        return -208;

    // With n = 2 a unit is 1000 m, so 18TWK8467 gives easting 584000 and northing 467000; steps of
    // 2000000 up to the band's minimum then make the northing 4467000.
    const double unit = std::pow(10.0, 5 - static_cast<int>(n));
    const double e = column * 100000.0 + eDigits * unit;
    double north = (row - 1) * 100000.0 + nDigits * unit;
    while (minNorthing > north) north += 2000000;
    northing = north;
    easting = e;
    zone = z;
    return 1;
}

namespace {

using UtmForward = int (*)(UtmStageState&, int, int, const double*, const double*, double*, double*,
                           double*, double*);
using UtmInverse = int (*)(UtmStageState&, int, int, double*, double*, const double*, const double*,
                           double*, double*);

int ToUsng(UtmForward forward, int failure, UtmStageState& utm, double lat, double lon, int digits,
           std::string& text, double* convergence, double* scale)
{
    double northing = 0, easting = 0;
    // These two refusals leave the text as it was; later failures clear it.
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    if (forward(utm, 0, kUnitMetre, &lat, &lon, &northing, &easting, convergence, scale) != 1) {
        text.clear();
        return failure;
    }
    return FormatUsng(lat, lon, northing, easting, digits, text);
}

// The pointers are checked before ParseUsng so that such a refusal leaves the text unaltered.
// Parse codes pass through unchanged, and `failure` marks only the datum's inverse conversion.
int FromUsng(UtmInverse inverse, int failure, UtmStageState& utm, double* lat, double* lon,
             double* convergence, double* scale, std::string* text)
{
    if (lat == nullptr) return -3;
    if (lon == nullptr) return -5;
    if (convergence == nullptr) return -12;
    if (scale == nullptr) return -11;
    double northing = 0, easting = 0;
    int zone = 0;
    const int rc = ParseUsng(northing, easting, zone, text);
    if (rc != 1) return rc;
    double la = 0, lo = 0, g = 0, k = 0;
    if (inverse(utm, zone, kUnitMetre, &la, &lo, &northing, &easting, &g, &k) != 1) return failure;
    *lat = la;
    *lon = lo;
    *convergence = g;
    *scale = k;
    return 1;
}

}  // namespace

int GeographicToUsng83(UtmStageState& utm, double lat, double lon, int digits, std::string& text,
                       double* convergence, double* scale)
{
    return ToUsng(&GeographicToUtm83, -211, utm, lat, lon, digits, text, convergence, scale);
}

int GeographicToUsng27(UtmStageState& utm, double lat, double lon, int digits, std::string& text,
                       double* convergence, double* scale)
{
    return ToUsng(&GeographicToUtm27, -212, utm, lat, lon, digits, text, convergence, scale);
}

int Usng83ToGeographic(UtmStageState& utm, double* lat, double* lon, double* convergence,
                       double* scale, std::string* text)
{
    return FromUsng(&Utm83ToGeographic, -209, utm, lat, lon, convergence, scale, text);
}

int Usng27ToGeographic(UtmStageState& utm, double* lat, double* lon, double* convergence,
                       double* scale, std::string* text)
{
    return FromUsng(&Utm27ToGeographic, -210, utm, lat, lon, convergence, scale, text);
}

}  // namespace coords
