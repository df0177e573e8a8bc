/*
 * Converts between the text of an entry and a number, in the direction the caller asks for: plain
 * numbers, lengths, latitudes or longitudes, and bearings. Towards text, a null value becomes the
 * word null. Towards a number, the text is cut to a fixed length, parsed into locals and checked;
 * the caller's value is assigned only after the checks, so a refused entry leaves it unchanged and
 * returns a message. Number reading rests on ReadLeadingNumber: ReadDecimal accepts whatever
 * follows the number, ReadWholeNumber accepts only blanks there.
 */
#include "core/Ddx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "core/Geometry.h"
#include "core/Units.h"

using core::DdxDirection;
using core::DdxResult;
using core::DmsIsValid;
using core::kAngleDms;
using core::kAngleGrads;
using core::kAngleMils;
using core::kAngleQuadrant;
using core::kDdxReadLength;
using core::kDdxWriteLength;
using core::kNullLimit;
using core::kNullValue;

namespace {

constexpr const char* kNumberTooLarge = "The number is too large.";
constexpr const char* kZeroDenominator = "The fraction of an inch has a zero denominator.";
constexpr const char* kLatLongForm =
    "Enter the latitude or longitude as decimal degrees, or as degrees, minutes and seconds "
    "separated by spaces.";
constexpr const char* kAngleForm =
    "Enter the angle as ddd.mmss, or as degrees, minutes and seconds separated by spaces.";
constexpr const char* kGradsForm = "Enter the angle as a number of grads.";
constexpr const char* kMilsForm = "Enter the angle as a number of mils.";
constexpr const char* kMinutesSeconds = "Minutes and seconds must be below 60.";
constexpr const char* kQuadrantNotHere = "Quadrant letters cannot be used for this angle.";
constexpr const char* kQuadrantIncomplete =
    "Enter a quadrant bearing with one of N or S and one of E or W, such as N45 30 15E.";
constexpr const char* kQuadrantTooLarge = "A quadrant bearing cannot be more than 90 degrees.";

DdxResult Refuse(const char* message)
{
    return DdxResult{false, message};
}

// Cuts a text to at most n bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& s, std::size_t n)
{
    if (s.size() <= n) return s;
    // Here s[end] is the first byte to be dropped. If it is a continuation byte, the cut would
    // fall inside a character, so the end moves back to that character's first byte, which is
    // dropped as well.
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimLeft(const std::string& s)
{
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s)
{
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string Trim(const std::string& s)
{
    return TrimRight(TrimLeft(s));
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool StartsWithNull(const std::string& s)
{
    return Upper(TrimLeft(s)).rfind("NULL", 0) == 0;
}

enum class Parse { Ok, NotANumber, OutOfRange };

// Reads a decimal number from the start of the text (after blanks) as far as
// it is one. `used` receives the characters consumed (0 when no number).
Parse ReadLeadingNumber(const std::string& s, double* value, std::size_t* used)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    const std::size_t start = i;
    bool negative = false;
    // The sign is handled by hand because std::from_chars does not accept a leading plus.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    auto digitAt = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    // Requires a digit, or a point followed by a digit. Without this test std::from_chars would
    // also accept words such as inf and nan. So .5 and -.5 are numbers, while a lone point or sign
    // is not.
    if (!(digitAt(i) || (i < s.size() && s[i] == '.' && digitAt(i + 1)))) {
        *value = 0.0;
        *used = 0;
        (void)start;
        return Parse::NotANumber;
    }
    double v = 0.0;
    const auto result = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (result.ec == std::errc::result_out_of_range) {
        *value = 0.0;
        *used = 0;
        return Parse::OutOfRange;
    }
    if (result.ec != std::errc()) {
        *value = 0.0;
        *used = 0;
        return Parse::NotANumber;
    }
    *value = negative ? -v : v;
    *used = static_cast<std::size_t>(result.ptr - s.data());
    return Parse::Ok;
}

// atof-like: the leading number, 0 when there is none. False only when the
// number is out of range.
bool ReadDecimal(const std::string& s, double* value)
{
    std::size_t used = 0;
    // Text without a number counts as success with the value 0, so callers that must refuse such
    // text need ReadWholeNumber.
    return ReadLeadingNumber(s, value, &used) != Parse::OutOfRange;
}

// The whole text must be one number.
Parse ReadWholeNumber(const std::string& s, double* value)
{
    std::size_t used = 0;
    const Parse p = ReadLeadingNumber(s, value, &used);
    if (p != Parse::Ok) return p;
    for (std::size_t k = used; k < s.size(); ++k)
        if (!IsBlank(s[k])) return Parse::NotANumber;
    return Parse::Ok;
}

std::string FormatFixed(const char* format, int precision, double value)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    return buffer;
}

bool IsNull(double v)
{
    // The negated comparison makes NaN null as well, and large negative values count like large
    // positive ones.
    return !(std::fabs(v) <= kNullLimit);
}

// Splits at blanks; the degree sign and the minute and second marks count as
// blanks too.
std::vector<std::string> SplitAngleParts(const std::string& s)
{
    std::string t;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The degree sign is two bytes in UTF-8, and both must go, or the first would stick to the
        // number before it. The next branch takes the single byte B0 of Latin-1.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB0) {
            t += ' ';
            ++i;
        } else if (c == 0xB0 || c == '\'' || c == '"') {
            t += ' ';
        } else {
            t += s[i];
        }
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && IsBlank(t[i])) ++i;
        std::size_t j = i;
        while (j < t.size() && !IsBlank(t[j])) ++j;
        if (j > i) parts.push_back(t.substr(i, j - i));
        i = j;
    }
    return parts;
}

bool IsWholeNumberText(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

DdxResult DDX_DoubleNull(DdxDirection direction, std::string& text, double& value, int precision)
{
    if (direction == DdxDirection::ToText) {
        text = IsNull(value) ? std::string("null") : FormatFixed("%-8.*f", precision, value);
        text = CutUtf8(text, kDdxWriteLength);
        return {};
    }
    const std::string s = CutUtf8(text, kDdxReadLength);
    if (StartsWithNull(s)) {
        value = kNullValue;
        return {};
    }
    double v = 0.0;
    // Only an out-of-range number is refused. The text 12 m stores 12, and text without any number
    // stores 0.
    if (!ReadDecimal(s, &v)) return Refuse(kNumberTooLarge);
    value = v;
    return {};
}

DdxResult DDX_Distance(DdxDirection direction, std::string& text, double& value, int displayUnit,
                       int jobUnit, int precision)
{
    if (direction == DdxDirection::ToText) {
        if (IsNull(value)) {
            text = "null";
        } else if (std::fabs(value + 99999.0) <= 0.5) {
            // Values within 0.5 of -99999 show as empty text. Since reading empty text leaves the
            // value alone, such a value survives being shown and read back unchanged.
            text.clear();
        } else {
            double v = value;
            ConvertUnits(jobUnit, displayUnit, &v);
            FormatLength(jobUnit, v, text, 8, precision);
        }
        text = CutUtf8(text, kDdxWriteLength);
        return {};
    }

    std::string s = TrimLeft(CutUtf8(text, kDdxReadLength));
    if (s.empty()) return {};
    double sign = 1.0;
    // The sign is taken off first so that it applies to the whole length: -5'6 means -(5 + 6/12) =
    // -5.5, not -5 + 0.5.
    if (s[0] == '-') {
        sign = -1.0;
        s.erase(0, 1);
    }
    s = TrimRight(s);
    if (s.empty()) return {};

    double v = 0.0;
    const std::size_t foot = s.find('\'');
    if (foot == std::string::npos) {
        if (Upper(s) == "NULL") {
            value = kNullValue;
            return {};
        }
        if (!ReadDecimal(s, &v)) return Refuse(kNumberTooLarge);
        v *= sign;
    } else {
        double feet = 0.0, inches = 0.0, fraction = 0.0;
        if (!ReadDecimal(s.substr(0, foot), &feet)) return Refuse(kNumberTooLarge);
        std::string rest = TrimLeft(s.substr(foot + 1));
        const std::size_t slash = rest.find('/');
        if (slash != std::string::npos) {
            double numerator = 0.0, denominator = 0.0;
            // Copied before the last branch below shortens rest and cuts the slash off.
            const std::string afterSlash = rest.substr(slash + 1);
            const std::size_t mark = rest.find('"');
            const std::size_t space = rest.find(' ');
            bool ok = true;
            if (mark != std::string::npos) {
                ok = ReadDecimal(rest.substr(mark + 1), &numerator);
            } else if (space != std::string::npos) {
                ok = ReadDecimal(rest.substr(space + 1), &numerator);
            } else {
                // Two-digit inches followed directly by the fraction: 5'061/2.
                ok = ReadDecimal(rest.size() > 2 ? rest.substr(2) : std::string(), &numerator);
                // Keeps only the two inch digits for the reading of inches further down. For
                // 5'061/2 the numerator 1 is read from 1/2 and rest becomes 06; uncut, it would
                // read as 61 inches.
                rest = rest.substr(0, 2);
            }
            if (!ok || !ReadDecimal(afterSlash, &denominator)) return Refuse(kNumberTooLarge);
            // A missing denominator reads as 0, so an entry that stops after the slash is refused
            // here too.
            if (denominator == 0.0) return Refuse(kZeroDenominator);
            fraction = numerator / denominator;
        }
        // Reading stops at the first character that is not part of the number, so 6 1/2 gives 6
        // inches. After a bare 5' nothing is left and the inches are 0.
        if (!ReadDecimal(rest, &inches)) return Refuse(kNumberTooLarge);
        v = sign * (feet + inches / 12.0 + fraction / 12.0);
    }
    // Parts that are finite by themselves can still overflow together, for instance a huge
    // numerator over a tiny denominator.
    if (!std::isfinite(v)) return Refuse(kNumberTooLarge);
    ConvertLength(displayUnit, jobUnit, &v);
    value = v;
    return {};
}

DdxResult DDX_LatLong(DdxDirection direction, std::string& text, double& value)
{
    if (direction == DdxDirection::ToText) {
        text = IsNull(value) ? std::string("null") : FormatFixed("%-8.*f", 9, value);
        text = CutUtf8(text, kDdxWriteLength);
        return {};
    }
    std::string s = Trim(Upper(CutUtf8(text, kDdxReadLength)));
    // Must come before the letters are replaced, because the N of NULL would be taken for north.
    if (s.rfind("NULL", 0) == 0) {
        value = kNullValue;
        return {};
    }
    bool southOrWest = false;
    std::string digits;
    for (char c : s) {
        if (c == 'S' || c == 'W') southOrWest = true;
        if (c == 'N' || c == 'S' || c == 'E' || c == 'W') c = ' ';
        digits += c;
    }
    const std::vector<std::string> parts = SplitAngleParts(digits);
    if (parts.empty() || parts.size() > 3) return Refuse(kLatLongForm);

    double v = 0.0;
    if (parts.size() == 1) {
        const Parse p = ReadWholeNumber(parts[0], &v);
        if (p == Parse::OutOfRange) return Refuse(kNumberTooLarge);
        if (p != Parse::Ok) return Refuse(kLatLongForm);
        // With S or W the result is negative whether or not a minus was typed too, so S 45 and S
        // -45 both give -45.
        if (southOrWest) v = -std::fabs(v);
    } else {
        double d = 0.0, m = 0.0, sec = 0.0;
        if (ReadWholeNumber(parts[0], &d) != Parse::Ok ||
            ReadWholeNumber(parts[1], &m) != Parse::Ok)
            return Refuse(kLatLongForm);
        if (parts.size() == 3 && ReadWholeNumber(parts[2], &sec) != Parse::Ok)
            return Refuse(kLatLongForm);
        if (parts[1][0] == '-' || (parts.size() == 3 && parts[2][0] == '-'))
            return Refuse(kLatLongForm);
        if (!(m < 60.0) || !(sec < 60.0)) return Refuse(kMinutesSeconds);
        // The parts are added as magnitudes and the sign follows: 30 15 36 S gives 30 + 0.25 +
        // 0.01 = 30.26 and then -30.26.
        v = std::fabs(d) + std::fabs(m) / 60.0 + std::fabs(sec) / 3600.0;
        // Looks at the typed minus and not at d, because -0 30 0 has degrees of zero and must
        // still become -0.5.
        if (southOrWest || parts[0][0] == '-') v = -v;
    }
    // A number past the null limit would count as null when shown again, so it is refused.
    if (!std::isfinite(v) || IsNull(v)) return Refuse(kNumberTooLarge);
    value = v;
    return {};
}

DdxResult DDX_Bearing(DdxDirection direction, std::string& text, double& value, int format,
                      bool isSigned)
{
    // A signed angle takes no quadrant letters, so it is shown and read as degrees, minutes and
    // seconds instead.
    if (isSigned && format == kAngleQuadrant) format = kAngleDms;
    if (direction == DdxDirection::ToText) {
        if (IsNull(value)) {
            text = "null";
        } else {
            // The value is held in packed form, where 45.3015 means 45 degrees 30 minutes 15
            // seconds. It must become decimal degrees, about 45.5042, before the factor for
            // radians applies.
            FormatBearing(format, DmsToDegrees(value) * std::numbers::pi / 180.0, text, 10);
        }
        text = CutUtf8(text, kDdxWriteLength);
        return {};
    }

    std::string s = Trim(Upper(CutUtf8(text, kDdxReadLength)));
    if (s.rfind("NULL", 0) == 0) {
        value = kNullValue;
        return {};
    }

    const bool hasN = s.find('N') != std::string::npos;
    const bool hasS = s.find('S') != std::string::npos;
    const bool hasE = s.find('E') != std::string::npos;
    const bool hasW = s.find('W') != std::string::npos;
    const bool anyLetter = hasN || hasS || hasE || hasW;
    // Quadrants count clockwise from north: NE 1, SE 2, SW 3, NW 4. It stays 0 when a letter of
    // either pair is missing, which is refused below if any letter was typed.
    int quadrant = 0;
    if (hasN && hasE)
        quadrant = 1;
    else if (hasN && hasW)
        quadrant = 4;
    else if (hasS && hasE)
        quadrant = 2;
    else if (hasS && hasW)
        quadrant = 3;
    if (anyLetter) {
        if (isSigned || format == kAngleGrads || format == kAngleMils)
            return Refuse(kQuadrantNotHere);
        if ((hasN && hasS) || (hasE && hasW) || quadrant == 0) return Refuse(kQuadrantIncomplete);
    }
    std::string t;
    for (char c : s) t += (c == 'N' || c == 'S' || c == 'E' || c == 'W') ? ' ' : c;
    t = Trim(t);

    double v = 0.0;
    if (format == kAngleGrads || format == kAngleMils) {
        const char* suffix = format == kAngleGrads ? "G" : "MIL";
        const std::size_t n = std::char_traits<char>::length(suffix);
        // The unit letters are optional, so 50G and 50 read alike in a grads field. Empty text
        // keeps v at 0.
        if (t.size() >= n && t.compare(t.size() - n, n, suffix) == 0)
            t = Trim(t.substr(0, t.size() - n));
        if (!t.empty()) {
            const Parse p = ReadWholeNumber(t, &v);
            if (p == Parse::OutOfRange) return Refuse(kNumberTooLarge);
            if (p != Parse::Ok) return Refuse(format == kAngleGrads ? kGradsForm : kMilsForm);
        }
        AngleToDms(format, &v);
        value = v;
        return {};
    }

    if (format != kAngleDms && format != kAngleQuadrant) {
        // Unknown formats take the number as it stands.
        const Parse p = t.empty() ? Parse::Ok : ReadWholeNumber(t, &v);
        if (p != Parse::Ok) return Refuse(p == Parse::OutOfRange ? kNumberTooLarge : kAngleForm);
        value = v;
        return {};
    }

    const std::vector<std::string> parts = SplitAngleParts(t);
    // Empty text has no parts and passes both branches below with v at 0, so it stores a zero
    // bearing, whereas DDX_LatLong refuses it.
    if (parts.size() > 3) return Refuse(kAngleForm);
    if (parts.size() == 1) {
        std::string number = parts[0];
        const std::size_t dots =
            static_cast<std::size_t>(std::count(number.begin(), number.end(), '.'));
        if (dots > 2) return Refuse(kAngleForm);
        if (dots == 2) number.erase(number.rfind('.'), 1);  // 45.30.15 is 45.3015
        const Parse p = ReadWholeNumber(number, &v);
        if (p == Parse::OutOfRange) return Refuse(kNumberTooLarge);
        if (p != Parse::Ok) return Refuse(kAngleForm);
    } else if (parts.size() >= 2) {
        double d = 0.0, m = 0.0, sec = 0.0;
        // Degrees and minutes must be whole, since a decimal would spill into the next packed
        // field: 30.5 minutes would pack as .305, which reads as 30 minutes 50 seconds. Seconds
        // come last and may have decimals.
        if (!IsWholeNumberText(parts[0]) || !IsWholeNumberText(parts[1]) || parts[1][0] == '-' ||
            parts[1][0] == '+')
            return Refuse(kAngleForm);
        if (ReadWholeNumber(parts[0], &d) != Parse::Ok ||
            ReadWholeNumber(parts[1], &m) != Parse::Ok)
            return Refuse(kAngleForm);
        if (parts.size() == 3) {
            if (parts[2][0] == '-' || parts[2][0] == '+' ||
                ReadWholeNumber(parts[2], &sec) != Parse::Ok)
                return Refuse(kAngleForm);
        }
        if (!(m < 60.0) || !(sec < 60.0)) return Refuse(kMinutesSeconds);
        // Packs the parts: 45 30 15 gives 45 + 0.30 + 0.0015 = 45.3015.
        v = std::fabs(d) + m / 100.0 + sec / 10000.0;
        if (parts[0][0] == '-') v = -v;
    }
    if (!std::isfinite(v) || IsNull(v)) return Refuse(kNumberTooLarge);
    // The single-number form has had no check of its minutes and seconds so far; 45.7530, for
    // example, would mean 75 minutes.
    if (!DmsIsValid(v)) return Refuse(kMinutesSeconds);

    if (quadrant != 0) {
        if (v < 0.0) return Refuse(kAngleForm);
        // The small allowance lets exactly 90 degrees pass despite rounding. Staying below 100
        // keeps the hundreds digit free for the quadrant.
        if (DmsToDegrees(v) > 90.0 + 1e-7 || v >= 100.0) return Refuse(kQuadrantTooLarge);
        // The quadrant goes into the hundreds digit: N45 30 15W is quadrant 4 and becomes
        // 445.3015. AngleToDms is then told kAngleQuadrant and not the field's format, because
        // letters are also accepted in a kAngleDms field.
        v += 100.0 * quadrant;
        AngleToDms(kAngleQuadrant, &v);
    } else {
        AngleToDms(format, &v);
    }
    value = v;
    return {};
}
