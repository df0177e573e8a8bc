// The number boxes of every dialog: reading what the user typed and showing
// a value. A reader takes the box's whole text (blanks around it allowed):
// text that is not entirely a number of the asked kind, or a number outside
// the field's range, is refused with a message that names the field and the
// range ("The grid size must be a number greater than 0 and at most 10000."); the
// box then gets the focus with its text selected, and the value is left as
// it was. Dialogs call a reader for each box before they close on OK.
//
// The checks on bare text (core/NumberEntry.h) serve cells of grids and
// property grids, which show the message their own way.
#pragma once

#include <string>

#include "core/NumberEntry.h"

class wxTextCtrl;

namespace kit {

using core::Between;
using core::CheckInteger;
using core::CheckNumber;
using core::IntegerMessage;
using core::IsNullText;
using core::kAnyNumber;
using core::kNoValue;
using core::kNoValueLimit;
using core::LimitText;
using core::NotNegative;
using core::NumberMessage;
using core::NumberRange;
using core::ParseInteger;
using core::ParseNumber;
using core::Positive;
using core::Trimmed;

// ---- Boxes -------------------------------------------------------------------------------

// The box's text without blanks around it.
std::string BoxText(wxTextCtrl* box);

// A real number in the range.
bool ReadNumber(wxTextCtrl* box, const std::string& field, double& value,
                const NumberRange& range = kAnyNumber);
// What an empty box reads as where "null" is no value.
enum class EmptyBox { Refused, NoValue, Zero };
// The same, but "null" (any case) reads as no value (kNoValue), and an empty
// box as `empty` says.
bool ReadNumberOrNull(wxTextCtrl* box, const std::string& field, double& value,
                      const NumberRange& range = kAnyNumber, EmptyBox empty = EmptyBox::Refused);
// Boxes whose dialog names no field nor range: anything but a number (a
// whole number that fits an int) is refused with the standard message.
inline constexpr const char* kEnterNumber = "Please enter a number.";
inline constexpr const char* kEnterInteger = "Please enter an integer.";
bool ReadAnyNumber(wxTextCtrl* box, double& value);
bool ReadAnyInteger(wxTextCtrl* box, int& value);
// A whole number from `min` to `max`.
bool ReadInteger(wxTextCtrl* box, const std::string& field, int& value, int min, int max);
// A point number: a whole number from 1 to 99999999.
bool ReadPointNumber(wxTextCtrl* box, int& value, const std::string& field = "point number");
// Decimal degrees, or degrees, minutes and seconds separated by spaces, S or W
// for the negative side; at most `limit` in size (90 for a latitude, 180 for
// a longitude). "null" reads as no value when `allowNull`.
bool ReadLatLong(wxTextCtrl* box, const std::string& field, double limit, double& value,
                 bool allowNull = false);
// A length in the job's unit: feet and inches read as 5'6, 5'6 1/2 or
// 5'6" 1/2 where the unit is feet; within the range. An empty box leaves the
// value as it was; "null" reads as no value when `allowNull`.
bool ReadDistance(wxTextCtrl* box, const std::string& field, double& value, int jobUnit,
                  const NumberRange& range = kAnyNumber, bool allowNull = false);

// A box that takes no typing for the choice made (disabled, or of another
// choice than the chosen one): its number is taken when it holds one of the
// range, otherwise the value stays as it was, without a word. True when taken.
bool TakeInteger(wxTextCtrl* box, int& value, int min, int max);
bool TakeNumber(wxTextCtrl* box, double& value, const NumberRange& range = kAnyNumber);
bool TakeLatLong(wxTextCtrl* box, double limit, double& value);

// Refuses the box's text with the message: the message is shown, then the
// box gets the focus with its text selected. Always false.
bool Refuse(wxTextCtrl* box, const std::string& message);

// The value with `decimals` decimals; "null" for no value (beyond 1e10 in size).
void ShowNumber(wxTextCtrl* box, double value, int decimals = 3);
// The value with as many digits as it needs (0.25, 100, 1e-06 as 0.000001).
void ShowPlainNumber(wxTextCtrl* box, double value);
void ShowInteger(wxTextCtrl* box, int value);
// Nine decimals; "null" for no value.
void ShowLatLong(wxTextCtrl* box, double value);
// A length in the job's unit, feet and inches where the unit is feet.
void ShowDistance(wxTextCtrl* box, double value, int jobUnit, int decimals = 3);

// The number as ShowPlainNumber writes it.
std::string PlainNumber(double value);

}  // namespace kit
