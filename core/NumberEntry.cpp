/*
 * Reads numbers from typed text and words the refusal. CheckNumber and CheckInteger trim and parse
 * the text, test it against the range and on failure put the range's message in `why`; a text that
 * is no number and a number out of range get the same message. On success `why` is left as it was,
 * so the returned optional tells the outcome, not `why`.
 */
#include "core/NumberEntry.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace core {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "The grid size" from "grid size".
std::string Subject(const std::string& field)
{
    if (field.empty()) return "The value";
    return "The " + field;
}

}  // namespace

bool IsNullText(std::string_view text)
{
    if (text.size() != 4) return false;
    const char* null = "null";
    // Setting bit 0x20 turns a capital ASCII letter into its small one, so "NULL" and "Null" match
    // too.
    for (std::size_t i = 0; i < 4; ++i)
        if ((text[i] | 0x20) != null[i]) return false;
    return true;
}

std::string Trimmed(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::optional<double> ParseNumber(std::string_view text)
{
    const std::string s = Trimmed(text);
    const char* from = s.data();
    const char* to = s.data() + s.size();
    if (from != to && *from == '+') {
        // from_chars takes a minus but no plus, so the plus is skipped here; a second sign is
        // refused, or "+-5" would read as -5.
        ++from;
        if (from != to && (*from == '+' || *from == '-')) return std::nullopt;
    }
    if (from == to) return std::nullopt;
    // from_chars takes "inf" and "nan"; a box holds digits.
    const char first = (*from == '-' && from + 1 != to) ? from[1] : *from;
    if (!(first == '.' || (first >= '0' && first <= '9'))) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(from, to, v, std::chars_format::general);
    // r.ptr short of the end means text is left over, so "12 m" is refused rather than read as 12.
    if (r.ec != std::errc() || r.ptr != to || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> ParseInteger(std::string_view text)
{
    const std::string s = Trimmed(text);
    const char* from = s.data();
    const char* to = s.data() + s.size();
    if (from != to && *from == '+') {
        ++from;
        if (from != to && (*from == '+' || *from == '-')) return std::nullopt;
    }
    if (from == to) return std::nullopt;
    int v = 0;
    const auto r = std::from_chars(from, to, v, 10);
    if (r.ec != std::errc() || r.ptr != to) return std::nullopt;
    return v;
}

std::string LimitText(double limit)
{
    char text[64];
    // From 1e15 on the fixed form would show a long row of digits, so %g gives the exponent form.
    if (std::fabs(limit) >= 1e15) {
        std::snprintf(text, sizeof text, "%g", limit);
        return text;
    }
    // Six decimals, then the zeros at the end go: 0.001 is "0.001000" and then "0.001"; 25 is
    // "25.000000", then "25." and "25".
    std::snprintf(text, sizeof text, "%.6f", limit);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A small negative such as -0.0000001 rounds to "-0.000000" and would show as "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string NumberMessage(const std::string& field, const NumberRange& range)
{
    const std::string subject = Subject(field) + " must be a number ";
    const bool noMin = range.min <= -kNoValueLimit;
    const bool noMax = range.max >= kNoValueLimit;
    // The subject ends in a blank for the texts below; without limits that blank is cut off before
    // the full stop.
    if (noMin && noMax) return subject.substr(0, subject.size() - 1) + ".";
    if (range.aboveMin) {
        if (noMax) return subject + "greater than " + LimitText(range.min) + ".";
        return subject + "greater than " + LimitText(range.min) + " and at most " +
               LimitText(range.max) + ".";
    }
    if (noMin) return subject + "of " + LimitText(range.max) + " or less.";
    if (noMax) return subject + "of " + LimitText(range.min) + " or more.";
    return subject + "from " + LimitText(range.min) + " to " + LimitText(range.max) + ".";
}

std::string IntegerMessage(const std::string& field, int min, int max)
{
    const std::string subject = Subject(field) + " must be a whole number";
    constexpr int kNoLimit = 2147483647;
    // -2147483647 and the int minimum, one lower, both count as no lower limit.
    if (min <= -kNoLimit && max >= kNoLimit) return subject + ".";
    if (max >= kNoLimit) return subject + " of " + std::to_string(min) + " or more.";
    if (min <= -kNoLimit) return subject + " of " + std::to_string(max) + " or less.";
    return subject + " from " + std::to_string(min) + " to " + std::to_string(max) + ".";
}

std::optional<double> CheckNumber(std::string_view text, const std::string& field,
                                  const NumberRange& range, std::string& why)
{
    const std::optional<double> v = ParseNumber(text);
    if (!v || !range.Holds(*v)) {
        why = NumberMessage(field, range);
        return std::nullopt;
    }
    return v;
}

std::optional<int> CheckInteger(std::string_view text, const std::string& field, int min, int max,
                                std::string& why)
{
    const std::optional<int> v = ParseInteger(text);
    if (!v || *v < min || *v > max) {
        why = IntegerMessage(field, min, max);
        return std::nullopt;
    }
    return v;
}

}  // namespace core
