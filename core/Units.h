// Length units, number and angle formats, today's date and the natural order
// of point codes.
#pragma once

#include <string>

namespace core {

// Length-unit codes. Point data are stored in the job's unit.
inline constexpr int kUnitMetres = 0;
inline constexpr int kUnitFeet = 1;
inline constexpr int kUnitFeetInches = 2;  // feet, shown as feet and inches
inline constexpr int kUnitLinks = 3;
inline constexpr int kUnitUsSurveyFeet = 4;
inline constexpr int kUnitV = 5;

// Angle-format codes of the bearing texts.
inline constexpr int kAngleDms = 0;       // degrees, minutes, seconds
inline constexpr int kAngleGrads = 1;     // 400 to the circle
inline constexpr int kAngleMils = 2;      // 6400 to the circle
inline constexpr int kAngleQuadrant = 3;  // N 45°30'15" E

// A real value whose magnitude is above this means "no value"; kNullValue is
// what is written for it.
inline constexpr double kNullLimit = 1e10;
inline constexpr double kNullValue = 1e15;

// The degree sign (UTF-8).
inline constexpr const char* kDegreeSign = "\xC2\xB0";

// Metres per unit (1 for unknown codes, which convert as metres).
double UnitFactor(int unit);
// "m", "ft", "lk", "v"; "m" for unknown codes.
const char* UnitSuffix(int unit);

}  // namespace core

// Converts the value in place from one unit to another (via metres) and
// returns the pointer. Equal units leave the value untouched.
double* ConvertLength(int fromUnit, int toUnit, double* value);
// The same conversion, bit for bit.
double* ConvertUnits(int fromUnit, int toUnit, double* value);

// Appends " " (when asked) and the unit's suffix; unit 2 gets no suffix when
// the text already holds "'".
void AppendUnitSuffix(int unit, std::string& text, bool addSpace);
// "%*.*f" of the value; unit 2 gives feet and inches, right-aligned to the width.
void FormatLength(int unit, double value, std::string& text, int width, int precision);

// Bearing (radians clockwise from north) as text in an angle format. -1 gives
// "NO BEARING."; an unknown format leaves the text unchanged.
void FormatBearing(int format, double bearing, std::string& text, int width);
// FormatBearing into a new text (empty for an unknown format).
std::string BearingText(int format, double bearing, int width);
// Converts an angle typed in a format into ddd.mmss, in place.
double* AngleToDms(int format, double* value);

// Today's local date as "dd<sep>mm<sep>yyyy".
std::string FormatToday(char separator);

// Natural order of codes: -1, 0 or 1. Digit runs compare by value (P2 before
// P10); case is ignored unless caseSensitive is non-zero.
int CompareNatural(int caseSensitive, const std::string& a, const std::string& b);
