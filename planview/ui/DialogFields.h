// Reading and showing the number boxes of the plan view's small dialogs.
// Each reader takes the whole box: text that is not entirely a number is
// refused with a message naming the field, the box gets the focus, and the
// value is left as it was.
#pragma once

class wxTextCtrl;

namespace planviewui::dialogfields {

// Three decimals; "null" for no value (beyond 1e10 in size).
void ShowNumber(wxTextCtrl* box, double value);
// Nine decimals; "null" for no value.
void ShowLatLong(wxTextCtrl* box, double value);

// A real number; with allowNull, "null" (any case) reads as no value (1e15).
bool ReadNumber(wxTextCtrl* box, const char* name, double& value, bool allowNull = false);
// A whole number (optionally above zero).
bool ReadInteger(wxTextCtrl* box, const char* name, int& value);
// A point number: a whole number above zero.
bool ReadPointNumber(wxTextCtrl* box, int& value);
// Decimal degrees, or degrees, minutes and seconds with S or W for the
// negative side; at most `limit` in size.
bool ReadLatLong(wxTextCtrl* box, const char* name, double limit, double& value);

}  // namespace planviewui::dialogfields
