/*
 * Moves values between text boxes and variables. The readers trim the box's text, parse it into a
 * local and write the caller's variable only once the value has passed, so a failure leaves the
 * old value in place. The Read functions end a failure in Refuse, which tells the user; the Take
 * functions just return false. The Show functions go the other way, formatting a value into the
 * box.
 */
#include "kit/ui/NumberBoxes.h"

#include <wx/textctrl.h>

#include <cmath>

#include "core/Ddx.h"
#include "platform/Prompt.h"

using core::DdxDirection;

namespace kit {

namespace {

// "latitude" gives "The latitude"; an empty name gives "The value".
std::string Subject(const std::string& field)
{
    return field.empty() ? "The value" : "The " + field;
}

}  // namespace

std::string BoxText(wxTextCtrl* box)
{
    return Trimmed(box->GetValue().utf8_string());
}

// The constant false lets a reader return this call directly as its own failure.
bool Refuse(wxTextCtrl* box, const std::string& message)
{
    platform::CurrentPrompt().Message(message);
    box->SetFocus();
    box->SelectAll();
    return false;
}

bool ReadNumber(wxTextCtrl* box, const std::string& field, double& value, const NumberRange& range)
{
    std::string why;
    const std::optional<double> v = CheckNumber(BoxText(box), field, range, why);
    if (!v) return Refuse(box, why);
    value = *v;
    return true;
}

bool ReadNumberOrNull(wxTextCtrl* box, const std::string& field, double& value,
                      const NumberRange& range, EmptyBox empty)
{
    const std::string text = BoxText(box);
    if (IsNullText(text) || (empty == EmptyBox::NoValue && text.empty())) {
        value = kNoValue;
        return true;
    }
    // Where the range excludes 0, an empty box goes on to the check below like any other text.
    if (empty == EmptyBox::Zero && text.empty() && range.Holds(0)) {
        value = 0;
        return true;
    }
    std::string why;
    const std::optional<double> v = CheckNumber(text, field, range, why);
    if (!v) return Refuse(box, why + " \"null\" is no value.");
    value = *v;
    return true;
}

bool ReadAnyNumber(wxTextCtrl* box, double& value)
{
    const std::optional<double> v = ParseNumber(BoxText(box));
    if (!v) return Refuse(box, kEnterNumber);
    value = *v;
    return true;
}

bool ReadAnyInteger(wxTextCtrl* box, int& value)
{
    const std::optional<int> v = ParseInteger(BoxText(box));
    if (!v) return Refuse(box, kEnterInteger);
    value = *v;
    return true;
}

bool ReadInteger(wxTextCtrl* box, const std::string& field, int& value, int min, int max)
{
    std::string why;
    const std::optional<int> v = CheckInteger(BoxText(box), field, min, max, why);
    if (!v) return Refuse(box, why);
    value = *v;
    return true;
}

bool ReadPointNumber(wxTextCtrl* box, int& value, const std::string& field)
{
    return ReadInteger(box, field, value, 1, 99999999);
}

bool ReadLatLong(wxTextCtrl* box, const std::string& field, double limit, double& value,
                 bool allowNull)
{
    std::string text = BoxText(box);
    if (allowNull && IsNullText(text)) {
        value = kNoValue;
        return true;
    }
    double v = kNoValue;
    // Empty text and "null" are ruled out before the parse, so where "null" is not allowed it ends
    // in the refusal below.
    const bool read = !text.empty() && !IsNullText(text) &&
                      static_cast<bool>(DDX_LatLong(DdxDirection::FromText, text, v));
    // The finite test is needed because a NaN compares false with the limit and would pass. With a
    // limit of 90, -90 is taken and 90.5 is refused.
    if (!read || !std::isfinite(v) || std::fabs(v) > limit)
        return Refuse(box, Subject(field) + " must be a number of degrees from -" +
                               LimitText(limit) + " to " + LimitText(limit) +
                               ", as decimal degrees or as degrees, minutes and seconds "
                               "separated by spaces.");
    value = v;
    return true;
}

bool ReadDistance(wxTextCtrl* box, const std::string& field, double& value, int jobUnit,
                  const NumberRange& range, bool allowNull)
{
    std::string text = BoxText(box);
    // Returns before the range test, so a value kept through an empty box is not checked against
    // the range.
    if (text.empty()) return true;
    if (allowNull && IsNullText(text)) {
        value = kNoValue;
        return true;
    }
    std::optional<double> v;
    // The foot mark picks the parser: 5'6 goes to DDX_Distance, while 5.5 is read as a plain
    // number. Both results then meet the same range test.
    if (text.find('\'') != std::string::npos) {
        double d = 0;
        if (DDX_Distance(DdxDirection::FromText, text, d, jobUnit, jobUnit, 3)) v = d;
    } else {
        v = ParseNumber(text);
    }
    if (!v || !range.Holds(*v)) {
        std::string why = NumberMessage(field, range);
        if (allowNull) why += " \"null\" is no value.";
        return Refuse(box, why);
    }
    value = *v;
    return true;
}

bool TakeInteger(wxTextCtrl* box, int& value, int min, int max)
{
    const std::optional<int> v = ParseInteger(BoxText(box));
    // Both ends belong to the range: from 1 to 10, a 10 is taken and an 11 leaves the value alone.
    if (!v || *v < min || *v > max) return false;
    value = *v;
    return true;
}

bool TakeNumber(wxTextCtrl* box, double& value, const NumberRange& range)
{
    const std::optional<double> v = ParseNumber(BoxText(box));
    if (!v || !range.Holds(*v)) return false;
    value = *v;
    return true;
}

bool TakeLatLong(wxTextCtrl* box, double limit, double& value)
{
    std::string text = BoxText(box);
    double v = kNoValue;
    // "null" counts as nothing to take here, so it never stores kNoValue as ReadLatLong can.
    if (text.empty() || IsNullText(text) || !DDX_LatLong(DdxDirection::FromText, text, v) ||
        !std::isfinite(v) || std::fabs(v) > limit)
        return false;
    value = v;
    return true;
}

std::string PlainNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    // %g changes to an exponent below 1e-4, so 0.0001 is ready as it stands but 0.00001 would read
    // 1e-05 and is written again in fixed notation.
    if (std::fabs(value) >= 1e-4 || value == 0) return text;
    std::snprintf(text, sizeof text, "%.12f", value);
    // The fixed form pads to twelve decimals: 0.000001000000 loses its six last zeros and becomes
    // 0.000001.
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

void ShowNumber(wxTextCtrl* box, double value, int decimals)
{
    std::string text;
    DDX_DoubleNull(DdxDirection::ToText, text, value, decimals);
    // ChangeValue, unlike SetValue, sends no text event, so filling a box does not set off
    // handlers meant for the user's typing.
    box->ChangeValue(wxString::FromUTF8(Trimmed(text)));
}

void ShowPlainNumber(wxTextCtrl* box, double value)
{
    box->ChangeValue(wxString::FromUTF8(PlainNumber(value)));
}

void ShowInteger(wxTextCtrl* box, int value)
{
    box->ChangeValue(wxString::Format("%d", value));
}

void ShowLatLong(wxTextCtrl* box, double value)
{
    std::string text;
    DDX_LatLong(DdxDirection::ToText, text, value);
    box->ChangeValue(wxString::FromUTF8(text));
}

void ShowDistance(wxTextCtrl* box, double value, int jobUnit, int decimals)
{
    std::string text;
    DDX_Distance(DdxDirection::ToText, text, value, jobUnit, jobUnit, decimals);
    box->ChangeValue(wxString::FromUTF8(Trimmed(text)));
}

}  // namespace kit
