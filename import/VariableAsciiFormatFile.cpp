/*
 * Turns the text of a layout file into import settings and refuses the whole layout at the first
 * entry it cannot use. LoadFormatFile reads a bounded amount of the file and hands the text to
 * ParseFormatText, which works on a copy of the caller's settings and assigns it back only after
 * the last check. The caller's values therefore stand in for names the file leaves out, and they
 * survive a failure untouched.
 */
#include "import/VariableAsciiFormatFile.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "import/SourceFile.h"
#include "import/VariableAsciiWizard.h"

namespace import {

namespace {

constexpr std::size_t kMaxFormatBytes = 64 * 1024;

// ParseInteger reads a number at the start of the text, so "12a" would come out as 12; the
// character check after it refuses such text. The value is written only on success.
bool IntegerIn(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 6) return false;
    bool ok = false;
    const std::int64_t v = ParseInteger(text, &ok);
    if (!ok || v < low || v > high) return false;
    // Nothing but the number.
    if (text.find_first_not_of("+-0123456789") != std::string::npos) return false;
    value = static_cast<int>(v);
    return true;
}

// The ranges cover the codes of namespace role, capitals only. A role code added there is refused
// in layout files until it is admitted here too.
bool KnownRoleCode(char c)
{
    return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'D');
}

}  // namespace

std::string FormatFileBeside(const std::string& dataPath)
{
    const std::size_t slash = dataPath.find_last_of('/');
    const std::size_t dot = dataPath.find_last_of('.');
    // The dot counts only after the last slash and not directly behind it: "a/b.txt" becomes
    // "a/b.format", but "a.b/c" has no extension and becomes "a.b/c.format".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? dataPath.substr(0, dot) : dataPath) + ".format";
}

bool ParseFormatText(const std::string& text, VariableAsciiSettings& settings, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    VariableAsciiSettings s = settings;
    bool haveFields = false, haveRoles = false;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted as well, so the number in a message matches the
        // line in the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        // The first '=' ends the name, so "Other==" gives the value "=".
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            return fail("line " + std::to_string(lineNumber) + " has no '='");
        const std::string name = Trim(trimmed.substr(0, eq));
        const std::string value = trimmed.substr(eq + 1);
        const std::string v = Trim(value);
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        int n = 0;
        if (name == "DataType") {
            // One field per line (2) is not accepted from a layout file.
            if (!IntegerIn(v, 0, 1, n)) return fail(at + "DataType must be 0 or 1");
            s.dataType = n;
        } else if (name == "Delimiter") {
            if (!IntegerIn(v, 0, 4, n)) return fail(at + "Delimiter must be 0 to 4");
            s.delimiter = n;
        } else if (name == "Other") {
            // The character itself, which may be a blank.
            if (value.size() != 1) return fail(at + "Other must be one character");
            s.otherCharacter = value;
        } else if (name == "Fields") {
            if (!IntegerIn(v, 1, kMaxFields, n)) return fail(at + "Fields must be 1 to 19");
            s.fieldCount = n;
            haveFields = true;
        } else if (name == "Roles") {
            if (v.empty() || v.size() > static_cast<std::size_t>(kMaxFields) ||
                !std::all_of(v.begin(), v.end(), KnownRoleCode))
                return fail(at + "Roles must be 1 to 19 role codes");
            s.roles.assign(v.begin(), v.end());
            haveRoles = true;
        } else if (name == "Columns") {
            std::vector<std::int16_t> columns;
            std::size_t pos = 0;
            // A position equal to the size is still read, so a trailing comma yields an empty
            // item, which IntegerIn refuses: "1,11," fails instead of passing as two columns.
            while (pos <= v.size()) {
                const std::size_t comma = v.find(',', pos);
                const std::string item = Trim(
                    v.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
                if (!IntegerIn(item, 1, 255, n))
                    return fail(at + "Columns must be numbers 1 to 255");
                columns.push_back(static_cast<std::int16_t>(n));
                if (columns.size() > static_cast<std::size_t>(kMaxFields) + 1)
                    return fail(at + "too many Columns");
                if (comma == std::string::npos) break;
                pos = comma + 1;
            }
            s.columns = columns;
        } else if (name == "LatLong") {
            if (!IntegerIn(v, 0, 1, n)) return fail(at + "LatLong must be 0 or 1");
            s.latLong = n != 0;
        } else if (name == "StartRow") {
            if (!IntegerIn(v, 1, kMaxStartRow, n)) return fail(at + "StartRow must be 1 to 500");
            s.startRow = n;
        } else {
            return fail(at + "unknown name \"" + name + "\"");
        }
    }
    if (!haveFields || !haveRoles) return fail("the layout needs Fields and Roles");
    // Fitting comes before the completeness check because it can cut roles away: Fields=2 with
    // Roles=123 leaves "12", which has no northing, and the layout is refused.
    s.FitRoles();
    s.FitColumns();
    if (!LayoutComplete(s)) return fail("no field is the easting or no field is the northing");
    settings = s;
    return true;
}

bool LoadFormatFile(const std::string& path, VariableAsciiSettings& settings, std::string* error)
{
    std::string why;
    std::FILE* in = OpenSourceFile(path, &why);
    if (!in) {
        if (error) *error = why.empty() ? "cannot be read" : "cannot be read: " + why;
        return false;
    }
    // One byte more than the limit is asked for, so that a file that is too large shows itself by
    // its size instead of being cut short unnoticed.
    std::string text(kMaxFormatBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    if (text.size() > kMaxFormatBytes) {
        if (error) *error = "is too large for a layout";
        return false;
    }
    return ParseFormatText(text, settings, error);
}

}  // namespace import
