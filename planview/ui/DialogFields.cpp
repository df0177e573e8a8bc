/*
 * Moves numbers between text boxes and the variables of small dialogs. The Show functions format a
 * value through the DDX routines and put the text in the box. The Read functions trim the text,
 * parse it and check its range, and write the caller's variable only when all of that succeeds.
 * Otherwise they leave through Refuse, so a caller that gets false need only stop.
 */
#include "planview/ui/DialogFields.h"

#include <wx/textctrl.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Ddx.h"
#include "platform/Prompt.h"

using core::DdxDirection;

namespace planviewui::dialogfields {

namespace {

// Typed numbers may reach this size but not pass it, which keeps them apart from the 1e15 that
// stands for no value.
constexpr double kNoValueLimit = 1e10;

std::string Trimmed(wxTextCtrl* box)
{
    std::string text = box->GetValue().utf8_string();
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The result is always false, so a reader can report and fail in one return statement.
bool Refuse(wxTextCtrl* box, const std::string& message)
{
    platform::CurrentPrompt().Message(message);
    box->SetFocus();
    box->SelectAll();
    return false;
}

bool IsNull(const std::string& text)
{
    if (text.size() != 4) return false;
    std::string lower;
    // tolower is undefined for negative values, which the bytes of non-ASCII UTF-8 text have where
    // char is signed.
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "null";
}

}  // namespace

void ShowNumber(wxTextCtrl* box, double value)
{
    std::string text;
    DDX_DoubleNull(DdxDirection::ToText, text, value, 3);
    // ChangeValue sends no text event, so filling the box does not look like typing.
    box->ChangeValue(wxString::FromUTF8(text));
}

void ShowLatLong(wxTextCtrl* box, double value)
{
    std::string text;
    DDX_LatLong(DdxDirection::ToText, text, value);
    box->ChangeValue(wxString::FromUTF8(text));
}

bool ReadNumber(wxTextCtrl* box, const char* name, double& value, bool allowNull)
{
    const std::string text = Trimmed(box);
    if (allowNull && IsNull(text)) {
        value = 1e15;
        return true;
    }
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // Parsing must reach the terminator: "12.5m" stops at the m and is refused. strtod also
    // accepts "inf" and "nan", hence the isfinite test.
    if (text.empty() || end == s || *end != '\0' || !std::isfinite(v) ||
        std::fabs(v) > kNoValueLimit)
        return Refuse(box, std::string("The ") + name + " must be a number.");
    value = v;
    return true;
}

bool ReadInteger(wxTextCtrl* box, const char* name, int& value)
{
    const std::string text = Trimmed(box);
    const char* s = text.c_str();
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // "12.5" stops at the point and is refused, not cut to 12.
    if (text.empty() || end == s || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return Refuse(box, std::string("The ") + name + " must be a whole number.");
    value = static_cast<int>(v);
    return true;
}

bool ReadPointNumber(wxTextCtrl* box, int& value)
{
    const std::string text = Trimmed(box);
    const char* s = text.c_str();
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (text.empty() || end == s || *end != '\0' || n <= 0 || n > INT_MAX)
        return Refuse(box, "Enter a point number.");
    value = static_cast<int>(n);
    return true;
}

bool ReadLatLong(wxTextCtrl* box, const char* name, double limit, double& value)
{
    std::string text = Trimmed(box);
    // The start value lies beyond the limits of 90 or 180 degrees, so a parse that stored nothing
    // would still be refused.
    double v = 1e15;
    const bool read = static_cast<bool>(DDX_LatLong(DdxDirection::FromText, text, v));
    if (!read || !std::isfinite(v) || std::fabs(v) > limit)
        return Refuse(box, std::string("The ") + name + " must be a number of degrees between -" +
                               std::to_string(static_cast<int>(limit)) + " and " +
                               std::to_string(static_cast<int>(limit)) + ".");
    value = v;
    return true;
}

}  // namespace planviewui::dialogfields
