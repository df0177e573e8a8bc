/*
 * Converts lengths between units, turns angles into bearing text or degree-minute-second numbers,
 * and orders texts so that digit runs compare by value. Lengths go through metres: ToMetres and
 * then FromMetres change the value in place, and both leave it alone for a unit they do not list.
 * Bearings come in as radians and are brought into one turn before they are formatted, whereas
 * AngleToDms reads a number already written in the given angle format. The functions keep no state
 * between calls.
 */
#include "core/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <numbers>

#include "core/Geometry.h"

using core::kAngleDms;
using core::kAngleGrads;
using core::kAngleMils;
using core::kAngleQuadrant;
using core::kDegreeSign;
using core::kNoBearing;
using core::kUnitFeet;
using core::kUnitFeetInches;
using core::kUnitLinks;
using core::kUnitMetres;
using core::kUnitUsSurveyFeet;
using core::kUnitV;
using core::UnitSuffix;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

constexpr double kFootMetres = 0.3048;
constexpr double kLinkMetres = 0.201168;
constexpr double kLinksPerMetre = 4.970969537898672;
constexpr double kUsFeetPerMetre = 3.2808333333333333;
constexpr double kVMetres = 0.11083636363636365;

// Formats into a stack buffer first and takes the heap route only when snprintf reports a length
// of 256 or more. The arguments may be read twice and go straight to a C variadic call, so pass
// numbers, characters and C strings, not std::string.
std::string Printf(const char* format, auto... args)
{
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, n);
    // One extra byte holds the terminating zero that snprintf writes; the resize below drops it
    // again.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

void ToMetres(int unit, double& v)
{
    switch (unit) {
    case kUnitFeet:
    case kUnitFeetInches:
        v *= kFootMetres;
        break;
    case kUnitLinks:
        v *= kLinkMetres;
        break;
    case kUnitUsSurveyFeet:
        // This factor is stored as feet per metre, so converting to metres divides, unlike the
        // other cases.
        v /= kUsFeetPerMetre;
        break;
    case kUnitV:
        v *= kVMetres;
        break;
    default:
        break;
    }
}

void FromMetres(int unit, double& v)
{
    switch (unit) {
    case kUnitFeet:
    case kUnitFeetInches:
        v /= kFootMetres;
        break;
    case kUnitLinks:
        v *= kLinksPerMetre;
        break;
    case kUnitUsSurveyFeet:
        v *= kUsFeetPerMetre;
        break;
    case kUnitV:
        v /= kVMetres;
        break;
    default:
        break;
    }
}

}  // namespace

// Metres in one unit, for callers that multiply by themselves. The values have to stay in step
// with ToMetres, or the two ways of converting would disagree; a unit not listed gives 1.
double core::UnitFactor(int unit)
{
    switch (unit) {
    case kUnitFeet:
    case kUnitFeetInches:
        return kFootMetres;
    case kUnitLinks:
        return kLinkMetres;
    case kUnitUsSurveyFeet:
        return 1.0 / kUsFeetPerMetre;
    case kUnitV:
        return kVMetres;
    default:
        return 1.0;
    }
}

// The result is a string literal, so the caller must not free it. Three foot units share "ft",
// which means the unit cannot be recovered from the suffix.
const char* core::UnitSuffix(int unit)
{
    switch (unit) {
    case kUnitFeet:
    case kUnitFeetInches:
    case kUnitUsSurveyFeet:
        return "ft";
    case kUnitLinks:
        return "lk";
    case kUnitV:
        return "v";
    default:
        return "m";
    }
}

double* ConvertLength(int fromUnit, int toUnit, double* value)
{
    // Equal units return before any arithmetic, so the value keeps its exact bits instead of
    // picking up rounding from a trip through metres.
    if (value == nullptr || fromUnit == toUnit) return value;
    // For example 10 ft to links: 10 * 0.3048 = 3.048 m, then 3.048 * 4.97097 = 15.1515 links.
    ToMetres(fromUnit, *value);
    FromMetres(toUnit, *value);
    return value;
}

double* ConvertUnits(int fromUnit, int toUnit, double* value)
{
    if (value == nullptr || fromUnit == toUnit) return value;
    ConvertLength(fromUnit, kUnitMetres, value);
    FromMetres(toUnit, *value);
    return value;
}

void AppendUnitSuffix(int unit, std::string& text, bool addSpace)
{
    if (addSpace) text += ' ';
    // A foot mark in the text already shows the unit. The space asked for has been added by this
    // point and stays.
    if (unit == kUnitFeetInches && text.find('\'') != std::string::npos) return;
    text += UnitSuffix(unit);
}

void FormatLength(int unit, double value, std::string& text, int width, int precision)
{
    if (unit == kUnitFeetInches) {
        // The value is in feet here, but FeetInchesText is given metres. Precision plays no part
        // in this branch, and width only pads on the left, without shortening a longer text.
        const double metres = value * kFootMetres;
        text = Printf("%f", metres);
        FeetInchesText(metres, text);
        if (width > 0 && text.size() < static_cast<std::size_t>(width))
            text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
        return;
    }
    // The value is printed as it stands, already in the given unit. Width is a minimum, and by
    // printf's rules a negative one aligns to the left.
    text = Printf("%*.*f", width, precision, value);
}

void FormatBearing(int format, double bearing, std::string& text, int width)
{
    if (bearing == kNoBearing || !std::isfinite(bearing)) {
        text = "NO BEARING.";
        return;
    }
    // For a format outside the range the text keeps what it held, so BearingText gives an empty
    // string.
    if (format < kAngleDms || format > kAngleQuadrant) return;
    double b = bearing;
    // Rounding noise down to -1e-9 stays near zero; adding a turn would make it read as almost a
    // full circle.
    if (b < -1e-9) b += kTwoPi;
    // fmod reduces very large values in one step; the loop below would need a subtraction for each
    // turn. Exactly one full turn is not reduced by the loop.
    if (b > 1e6) b = std::fmod(b, kTwoPi);
    while (b > kTwoPi) b -= kTwoPi;

    if (format == kAngleGrads) {
        const double grads = b / kTwoPi * 400.0;
        // Widths 10 and 12 select 6 or 8 decimals and are not padded. Any other width is a field
        // width, less one column for the "g".
        if (width == 10)
            text = Printf("%.6fg", grads);
        else if (width == 12)
            text = Printf("%.8fg", grads);
        else
            text = Printf("%*.4fg", width - 1, grads);
        return;
    }
    if (format == kAngleMils) {
        const double mils = b / kTwoPi * 6400.0;
        // The same rule as for grads, with three columns set aside for "mil".
        if (width == 10)
            text = Printf("%.6fmil", mils);
        else if (width == 12)
            text = Printf("%.8fmil", mils);
        else
            text = Printf("%*.3fmil", width - 3, mils);
        return;
    }

    char first = 'N', second = 'E';
    double angle = b;
    // Folds the bearing to an angle of at most 90 degrees from north or south: 135 gives S 45 E,
    // 225 gives S 45 W and 315 gives N 45 W. Up to 90 the preset N and E stand.
    if (format == kAngleQuadrant) {
        if (b > 1.5 * kPi) {
            angle = kTwoPi - b;
            second = 'W';
        } else if (b > kPi) {
            angle = b - kPi;
            first = 'S';
            second = 'W';
        } else if (b > 0.5 * kPi) {
            angle = kPi - b;
            first = 'S';
        }
    }
    int D = 0, M = 0;
    double S = 0.0;
    RadiansToDms(&D, &M, &S, angle);
    // Rounds up a fraction above one half. The added 1e-6 keeps the later cast to int from
    // dropping to the second below.
    if (S - std::floor(S) > 0.5) S = std::ceil(S) + 1e-6;
    // Rounding can reach 60, so the carry runs from seconds to minutes to degrees, in that order:
    // 44 degrees 59'59.7" becomes 45 degrees 00'00". A full 360 is then shown as 0.
    if (S >= 60.0) {
        S -= 60.0;
        ++M;
    }
    if (M >= 60) {
        M -= 60;
        ++D;
    }
    if (D >= 360) D -= 360;
    const int seconds = static_cast<int>(S);

    if (format == kAngleDms) {
        // Minutes, seconds and marks take seven columns, counting the degree sign as one; the
        // degrees get the rest, at least one.
        const int field = std::clamp(width - 7, 1, 64);
        text = Printf("%*d%s%02d'%02d\"", field, D, kDegreeSign, M, seconds);
        return;
    }
    // The quadrant text fills eleven columns with its two letters, so only the excess width
    // becomes leading blanks, 19 at most.
    const int pad = width - 11 < 0 ? 0 : (width - 11 > 19 ? 19 : width - 11);
    text = std::string(static_cast<std::size_t>(pad), ' ') +
           Printf("%c%2d%s%02d'%02d\"%c", first, D, kDegreeSign, M, seconds, second);
}

std::string BearingText(int format, double bearing, int width)
{
    std::string text;
    FormatBearing(format, bearing, text, width);
    return text;
}

double* AngleToDms(int format, double* value)
{
    if (value == nullptr) return value;
    switch (format) {
    case kAngleGrads:
        *value = DegreesToDms(*value / 400.0 * 360.0);
        break;
    case kAngleMils:
        *value = DegreesToDms(*value / 6400.0 * 360.0);
        break;
    case kAngleQuadrant: {
        const double v = *value;
        if (!std::isfinite(v)) break;
        // The hundreds digit is the quadrant and the remainder the angle within it: 245 splits
        // into 2 and 45 and gives 180 - 45 = 135, 345 gives 225 and 445 gives 315. With any other
        // quadrant number the remainder is used unchanged.
        const double q = std::trunc(v / 100.0);
        const double d = DmsToDegrees(v - 100.0 * q);
        double result = d;
        if (q == 4.0)
            result = 360.0 - d;
        else if (q == 3.0)
            result = 180.0 + d;
        else if (q == 2.0)
            result = 180.0 - d;
        *value = DegreesToDms(result);
        break;
    }
    default:
        break;
    }
    return value;
}

std::string FormatToday(char separator)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct rather than a shared static one. Its month counts
    // from 0 and its year from 1900, hence the additions below.
    localtime_r(&now, &local);
    return Printf("%02d%c%02d%c%4d", local.tm_mday, separator, local.tm_mon + 1, separator,
                  local.tm_year + 1900);
}

namespace {

std::string TrimSpaces(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(' ');
    // Without this return a text of blanks alone would pass npos to substr, which throws. Tabs are
    // not trimmed.
    if (b == std::string::npos) return {};
    const std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a digit text, saturating at the largest 32-bit integer.
std::int32_t DigitValue(const std::string& digits)
{
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Checking after each digit also keeps the 64-bit value from overflowing, however long the
        // digit text is.
        if (v > INT32_MAX) return INT32_MAX;
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace

int CompareNatural(int caseSensitive, const std::string& a0, const std::string& b0)
{
    std::string a = TrimSpaces(a0);
    std::string b = TrimSpaces(b0);
    if (a.empty() && b.empty()) return 0;
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    if (!caseSensitive) {
        // Folding to upper case affects the order too: '_' sorts after the letters, where lower
        // case would put it before them.
        for (char& c : a)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (char& c : b)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::string digitsA, digitsB;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char ca = a[i], cb = b[j];
        // Unless both characters are digits, the bytes decide. They compare as signed values, so
        // bytes from 0x80 up, as in UTF-8 letters, sort before ASCII.
        if (!IsDigit(ca) || !IsDigit(cb)) {
            if (ca == cb) {
                ++i;
                ++j;
                continue;
            }
            const auto sa = static_cast<signed char>(ca);
            const auto sb = static_cast<signed char>(cb);
            return sa < sb ? -1 : 1;
        }
        while (i < a.size() && IsDigit(a[i])) digitsA += a[i++];
        while (j < b.size() && IsDigit(b[j])) digitsB += b[j++];
        // Comparing values puts "P9" before "P10", although the character '9' is greater than '1'.
        const std::int32_t va = DigitValue(digitsA);
        const std::int32_t vb = DigitValue(digitsB);
        if (va < vb) return -1;
        if (va > vb) return 1;
    }
    // No difference was found up to the end of one text, so the longer one sorts last: "AB" before
    // "AB1", and "7" before "007", whose values are equal.
    if (a.size() > b.size()) return 1;
    if (a.size() < b.size()) return -1;
    return 0;
}
