// Numbers typed by the user, read from text: a whole text that is a number
// of the asked kind and within a field's range, and the message that names
// the field and its range when it is not. Dialog boxes, grid cells,
// property grids and questions asked by engine code all read through these,
// so that every field refuses the same way ("The grid size must be a number
// greater than 0 and at most 10000.").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Units.h"

namespace core {

// No value in a box that allows it: the text "null" (any case) reads as
// this; a magnitude beyond kNoValueLimit is no value, shown as "null".
inline constexpr double kNoValue = kNullValue;
inline constexpr double kNoValueLimit = kNullLimit;

// The numbers a field takes. `min` and `max` are included unless
// `aboveMin` asks for numbers greater than `min` only (a size, a distance,
// an interval that must not be 0).
struct NumberRange {
    double min = -kNoValueLimit;
    double max = kNoValueLimit;
    bool aboveMin = false;

    bool Holds(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
};

// The common ranges.
inline constexpr NumberRange kAnyNumber{};
// Greater than 0, at most `max`.
constexpr NumberRange Positive(double max = kNoValueLimit)
{
    return {0, max, true};
}
// 0 or more, at most `max`.
constexpr NumberRange NotNegative(double max = kNoValueLimit)
{
    return {0, max, false};
}
constexpr NumberRange Between(double min, double max)
{
    return {min, max, false};
}

// The text without leading and trailing blanks and tabs.
std::string Trimmed(std::string_view text);

// The whole text as a finite number (a leading + allowed, the decimal point
// always "."); nothing for any other text.
std::optional<double> ParseNumber(std::string_view text);
// The whole text as a whole number that fits an int; nothing otherwise.
std::optional<int> ParseInteger(std::string_view text);

// The message for a field whose text was refused: names the field (as the
// dialog's label says it, "minor contour interval") and the range.
std::string NumberMessage(const std::string& field, const NumberRange& range);
std::string IntegerMessage(const std::string& field, int min, int max);
// A range limit as the messages show it: 0.001, 25, 10000.
std::string LimitText(double limit);

// The text's number when it is one in the range; otherwise nothing, with the
// message for the user in `why`.
std::optional<double> CheckNumber(std::string_view text, const std::string& field,
                                  const NumberRange& range, std::string& why);
std::optional<int> CheckInteger(std::string_view text, const std::string& field, int min, int max,
                                std::string& why);

// "null" in any case: no value.
bool IsNullText(std::string_view text);

}  // namespace core
