// Exchange of numbers between dialog edit boxes and values, both ways. A
// dialog's validator calls these with the box's text: ToText fills the text
// from the value, FromText reads the text into the value or refuses it with a
// message for the user (the value then stays as it was).
//
// No value: a magnitude above 1e10 is shown as "null"; "NULL" in any case
// reads as 1e15. A length of -99999 is shown as an empty box.
#pragma once

#include <cstddef>
#include <string>

namespace core {

enum class DdxDirection { ToText, FromText };

struct DdxResult {
    bool ok = true;
    std::string message;  // why the text was refused
    explicit operator bool() const { return ok; }
};

// The box text length the exchange reads and the length it writes.
inline constexpr std::size_t kDdxReadLength = 18;
inline constexpr std::size_t kDdxWriteLength = 20;

}  // namespace core

// A real number with the precision; "null" for no value. An empty box reads 0;
// text that is no number reads as far as it is one (0 when not at all).
core::DdxResult DDX_DoubleNull(core::DdxDirection direction, std::string& text, double& value,
                               int precision);

// A length held in the job unit and shown in the display unit (callers pass
// the job's unit for both). Feet and inches are read as 5'6, 5'6 1/2,
// 5'6" 1/2 or 5'061/2. An empty box leaves the value unchanged; a fraction
// with a zero denominator is refused.
core::DdxResult DDX_Distance(core::DdxDirection direction, std::string& text, double& value,
                             int displayUnit, int jobUnit, int precision);

// Latitude or longitude in decimal degrees, typed as decimal degrees or as
// degrees, minutes and seconds separated by spaces; S or W (anywhere) makes it
// negative. "NULL" reads as no value (1e15); anything else is refused.
core::DdxResult DDX_LatLong(core::DdxDirection direction, std::string& text, double& value);

// An angle held as ddd.mmss, shown in an angle format (width 10). With
// isSigned the quadrant format is replaced by degrees, minutes and seconds.
// Read as ddd.mmss (45.3015 or 45.30.15), as degrees, minutes and seconds
// separated by spaces or marks (45 30 15, 45°30'15"), or with quadrant letters
// (N45°30'15"E). Minutes or seconds of 60 or more, a quadrant angle above 90°
// and quadrant letters where no quadrant bearing can be meant are refused.
core::DdxResult DDX_Bearing(core::DdxDirection direction, std::string& text, double& value,
                            int format, bool isSigned);
