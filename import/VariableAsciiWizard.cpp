/*
 * Holds the logic behind the import wizard without any window code: which step follows a button,
 * the lists and previews each step shows, and a first guess at the layout. The functions keep no
 * state of their own; they work on the preview lines and the VariableAsciiSettings passed in.
 * GuessLayout can fill in delimiter, field count, start row and roles from the first lines,
 * NextWizardStep fits roles and columns to the field count on the way to Step 3, and AssignRole
 * changes single roles. The previews of Steps 2 and 3 go through FromStartRow, so they show the
 * rows from the start row on.
 */
#include "import/VariableAsciiWizard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace import {

bool LayoutComplete(const VariableAsciiSettings& s)
{
    // Only roles within the field count matter: with three roles but a count of 2, an easting in
    // the third does not make the layout complete. The lower bound of 0 keeps a negative count
    // from turning into a huge unsigned one.
    const std::size_t n =
        std::min(s.roles.size(), static_cast<std::size_t>(std::max(0, s.fieldCount)));
    const auto begin = s.roles.begin(), end = s.roles.begin() + static_cast<std::ptrdiff_t>(n);
    return std::find(begin, end, role::kEasting) != end &&
           std::find(begin, end, role::kNorthing) != end;
}

// Cancel wins in every step. Finish in Step 1 or 2 ends the wizard only if the layout is complete;
// otherwise it acts like Next and moves one step on. The settings are changed only when the wizard
// ends early or goes from Step 2 to Step 3.
WizardStep NextWizardStep(WizardStep step, WizardButton button, VariableAsciiSettings& s)
{
    if (button == WizardButton::Cancel) return WizardStep::Cancelled;
    // Finish before Step 3 ends the wizard when every field already has its
    // role (a retrieved format, or a visit of Step 3 before).
    auto finishEarly = [&] {
        if (button != WizardButton::Finish || !LayoutComplete(s)) return false;
        s.FitRoles();
        if (s.dataType == kFixedWidth) s.FitColumns();
        return true;
    };
    switch (step) {
    case WizardStep::Step1:
        if (button == WizardButton::Back) return WizardStep::Step1;
        return finishEarly() ? WizardStep::Finished : WizardStep::Step2;
    case WizardStep::Step2:
        if (button == WizardButton::Back) return WizardStep::Step1;
        if (finishEarly()) return WizardStep::Finished;
        // Step 3 lists one entry per role, so the roles must match the field count chosen in Step
        // 2 before it is shown. The column array matters only for fixed width and is left alone
        // otherwise.
        s.FitRoles();
        if (s.dataType == kFixedWidth) s.FitColumns();
        return WizardStep::Step3;
    case WizardStep::Step3:
        if (button == WizardButton::Back) return WizardStep::Step2;
        if (button == WizardButton::Finish) return WizardStep::Finished;
        return WizardStep::Step3;
    // Finished and Cancelled are final: a further button other than Cancel leaves them as they
    // are.
    default:
        return step;
    }
}

std::vector<std::string> Step1Preview(const std::vector<std::string>& preview)
{
    std::vector<std::string> out;
    out.reserve(preview.size());
    char prefix[32];
    for (std::size_t i = 0; i < preview.size(); ++i) {
        // Rows count from 1, as the start row does, so the number shown here can be entered as the
        // start row.
        std::snprintf(prefix, sizeof prefix, "Row %ld:  ", static_cast<long>(i + 1));
        out.push_back(prefix + preview[i]);
    }
    return out;
}

std::vector<std::string> FromStartRow(const std::vector<std::string>& preview, int startRow)
{
    // Start row 3 skips two lines. A start row past the end of the preview gives an empty list,
    // which also keeps the iterator below within the vector.
    const std::size_t skip = static_cast<std::size_t>(std::clamp(startRow, 1, kMaxStartRow) - 1);
    if (skip >= preview.size()) return {};
    return std::vector<std::string>(preview.begin() + static_cast<std::ptrdiff_t>(skip),
                                    preview.end());
}

std::vector<std::string> Step2bColumnList(const std::vector<std::int16_t>& columns)
{
    std::vector<std::string> out;
    if (columns.empty()) return out;
    // The last entry is the finish column, not a further field: {1, 11, 21} lists field 1 starting
    // in 1, field 2 starting in 11, and field 2 finishing in 21.
    const std::size_t n = columns.size() - 1;
    char line[64];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "Field %2d starts in column\t%d", static_cast<int>(i + 1),
                      columns[i]);
        out.push_back(line);
    }
    std::snprintf(line, sizeof line, "Field %2d finishes in column\t%d", static_cast<int>(n),
                  columns[n]);
    out.push_back(line);
    return out;
}

std::vector<std::string> Step2bRulers(const std::vector<std::int16_t>& columns)
{
    // Each number k starts above column 10k, at index 10k - 1. The 25 starts at index 249 and
    // needs two digits, hence 251 characters where the other two lines have 250.
    std::string numbers(251, ' ');
    for (int k = 1; k <= 25; ++k) {
        const std::string digits = std::to_string(k);
        const std::size_t at = static_cast<std::size_t>(10 * k - 1);
        for (std::size_t d = 0; d < digits.size() && at + d < numbers.size(); ++d)
            numbers[at + d] = digits[d];
    }
    std::string units;
    for (int k = 0; k < 25; ++k) units += "1234567890";
    // Columns count from 1 and string indexes from 0. The finish column gets a caret too; a column
    // outside 1 to 250 gets none, as it would fall outside the string.
    std::string carets(250, '_');
    for (std::int16_t c : columns)
        if (c >= 1 && c <= 250) carets[static_cast<std::size_t>(c) - 1] = '^';
    return {numbers, units, carets};
}

std::vector<std::string> Step2bPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s)
{
    // The three ruler lines come first, so the first data row stands at index 3 of the list.
    std::vector<std::string> out = Step2bRulers(s.columns);
    for (auto& line : FromStartRow(preview, s.startRow)) out.push_back(line);
    return out;
}

std::vector<std::string> Step2cPreview(const std::vector<std::string>& preview,
                                       const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    const int rows = std::clamp(s.fieldCount, 1, kMaxFields);
    char prefix[48];
    long k = 0;
    for (auto& line : FromStartRow(preview, s.startRow)) {
        // The cycle begins at the start row, not at the top of the file, so moving the start row
        // by one shifts the field number of each line. The clamp above keeps the divisor at 1 or
        // more.
        std::snprintf(prefix, sizeof prefix, "Field %ld of %d) ", k % rows + 1, rows);
        out.push_back(prefix + line);
        ++k;
    }
    return out;
}

std::vector<std::string> Step3FieldList(const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    char prefix[32];
    // Entry i belongs to roles[i], the same index that AssignRole takes as the selection.
    for (std::size_t i = 0; i < s.roles.size(); ++i) {
        std::snprintf(prefix, sizeof prefix, "Field %2d\t", static_cast<int>(i + 1));
        out.push_back(prefix + RoleName(s.roles[i], s.latLong));
    }
    return out;
}

std::vector<std::string> Step3Preview(const std::vector<std::string>& preview,
                                      const VariableAsciiSettings& s)
{
    std::vector<std::string> out;
    const auto lines = FromStartRow(preview, s.startRow);
    if (s.dataType == kOnePerLine) {
        // At least 1, because the line index is taken modulo this number and the roles may be
        // empty.
        const std::size_t rows = std::max<std::size_t>(s.roles.size(), 1);
        for (std::size_t k = 0; k < lines.size(); ++k)
            out.push_back(RolePrefix(s.roles.empty() ? role::kSkip : s.roles[k % rows]) + lines[k]);
        return out;
    }
    // The role names are joined with the file's own delimiter, so the header divides like the
    // lines under it; fixed-width files have none and get three blanks.
    const std::string joint =
        s.dataType == kFixedWidth ? std::string("   ") : std::string(1, s.DelimiterChar());
    std::string header;
    for (std::size_t i = 0; i < s.roles.size(); ++i) {
        if (i) header += joint;
        header += RoleName(s.roles[i], s.latLong);
    }
    out.push_back(header);
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// Returns the field to select next, so roles can be given one after another. After the last field
// it wraps: with three fields, selection 2 returns 0. A selection out of range is moved to the
// nearest field.
int AssignRole(VariableAsciiSettings& s, int selected, char r)
{
    if (s.roles.empty()) return 0;
    const int n = static_cast<int>(s.roles.size());
    selected = std::clamp(selected, 0, n - 1);
    s.roles[static_cast<std::size_t>(selected)] = r;
    return (selected + 1) % n;
}

namespace {

// The fields of a line for a delimiter: delimiters outside double quotes,
// runs of spaces counting as one.
int CountFields(const std::string& line, char delimiter)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    // Blanks at either end would count as delimiters here. For the other delimiters the text stays
    // as it is, so "1,2," has three fields, the last one empty.
    if (delimiter == ' ') text = Trim(text);
    if (text.empty()) return 0;
    int count = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted || c != delimiter) continue;
        if (delimiter == ' ' && i > 0 && text[i - 1] == ' ') continue;
        ++count;
    }
    return count;
}

std::string Unquoted(std::string text)
{
    // Trimmed twice, as blanks may stand outside the quotes and inside them. The length test keeps
    // a single quote character from being taken as a pair.
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return Trim(text);
}

// Reduces a name to lower-case letters and digits, so "Point No." and "POINT_NO" both become
// "pointno". The casts matter: the character functions are undefined for negative char values.
std::string NameKey(const std::string& name)
{
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool IsNumberField(const std::string& field)
{
    bool ok = false;
    const std::string t = Unquoted(field);
    if (t.empty()) return false;
    ParseNumber(t, &ok);
    // ParseNumber is content with a number at the start of the text, so the last character must be
    // a digit as well; "12A" is therefore not a number field.
    return ok && std::isdigit(static_cast<unsigned char>(t.back()));
}

std::vector<std::string> FieldsOf(const std::string& line, char delimiter, int count)
{
    std::vector<std::string> fields = SplitDelimited(line, delimiter, count);
    for (std::string& f : fields) f = Unquoted(f);
    return fields;
}

}  // namespace

// The flag is only ever set, not cleared, so the caller starts it at false and can pass it for
// each name in turn; one latitude or longitude name is enough. A name without an entry becomes
// Skip. Keys in the table must be written as NameKey returns them, or they can never match.
char RoleOfHeaderName(const std::string& name, bool* latLong)
{
    static const struct {
        const char* key;
        char role;
        bool latLong;
    } kNames[] = {
        {"pt", role::kNumber},
        {"pnt", role::kNumber},
        {"point", role::kNumber},
        {"pointno", role::kNumber},
        {"pointnumber", role::kNumber},
        {"ptno", role::kNumber},
        {"ptnum", role::kNumber},
        {"number", role::kNumber},
        {"num", role::kNumber},
        {"no", role::kNumber},
        {"id", role::kNumber},
        {"pointid", role::kNumber},
        {"e", role::kEasting},
        {"east", role::kEasting},
        {"easting", role::kEasting},
        {"eastings", role::kEasting},
        {"x", role::kEasting},
        {"n", role::kNorthing},
        {"north", role::kNorthing},
        {"northing", role::kNorthing},
        {"northings", role::kNorthing},
        {"y", role::kNorthing},
        {"z", role::kHeight},
        {"h", role::kHeight},
        {"ht", role::kHeight},
        {"hgt", role::kHeight},
        {"height", role::kHeight},
        {"elev", role::kHeight},
        {"elevation", role::kHeight},
        {"rl", role::kHeight},
        {"level", role::kHeight},
        {"code", role::kCode},
        {"feature", role::kCode},
        {"featurecode", role::kCode},
        {"desc", role::kDescription},
        {"descr", role::kDescription},
        {"description", role::kDescription},
        {"comment", role::kDescription},
        {"note", role::kDescription},
        {"notes", role::kDescription},
        {"road", role::kRoadNumber},
        {"roadno", role::kRoadNumber},
        {"chainage", role::kChainage},
        {"ch", role::kChainage},
        {"station", role::kChainage},
        {"offset", role::kOffset},
        {"os", role::kOffset},
        {"design", role::kDesignHeight},
        {"designheight", role::kDesignHeight},
        {"dsnhgt", role::kDesignHeight},
        {"dht", role::kDesignHeight},
        {"layer", role::kLayer},
        {"lat", role::kNorthing, true},
        {"latitude", role::kNorthing, true},
        {"lon", role::kEasting, true},
        {"long", role::kEasting, true},
        {"longitude", role::kEasting, true},
        {"lng", role::kEasting, true},
    };
    const std::string key = NameKey(name);
    for (const auto& n : kNames)
        if (key == n.key) {
            if (latLong && n.latLong) *latLong = true;
            return n.role;
        }
    return role::kSkip;
}

// Works on the first twelve lines that are not blank. If no delimiter fits, the settings stay
// unchanged; if one fits but no header is recognised, only data type, delimiter and field count
// are set.
void GuessLayout(const std::vector<std::string>& preview, VariableAsciiSettings& s)
{
    std::vector<std::string> lines;
    for (const std::string& l : preview)
        if (!Trim(l).empty() && lines.size() < 12) lines.push_back(l);
    if (lines.empty()) return;
    // The delimiter the most lines split on alike, in the order a text file
    // of points uses them.
    const struct {
        int delimiter;
        char c;
    } kTried[] = {{kTab, '\t'}, {kSemicolon, ';'}, {kComma, ','}, {kSpace, ' '}};
    int chosen = -1, fields = 0;
    // The first delimiter that gives at least two fields, and the same number on every line
    // compared, wins. The order decides ties: "1;2,5;3,5" has three fields by semicolon and by
    // comma, and the semicolon is taken.
    for (const auto& t : kTried) {
        const std::size_t from = lines.size() > 1 ? 1 : 0;  // a header may differ
        const int n = CountFields(lines[from], t.c);
        if (n < 2) continue;
        bool alike = true;
        for (std::size_t i = from; i < lines.size(); ++i)
            alike = alike && CountFields(lines[i], t.c) == n;
        if (!alike) continue;
        chosen = t.delimiter;
        fields = n;
        break;
    }
    if (chosen < 0) return;
    const char c = chosen == kTab         ? '\t'
                   : chosen == kSemicolon ? ';'
                   : chosen == kComma     ? ','
                                          : ' ';
    s.dataType = kDelimited;
    s.delimiter = chosen;
    s.fieldCount = std::clamp(fields, 1, kMaxFields);
    // A header: no number on the first line, numbers on the next.
    if (lines.size() < 2) return;
    const std::vector<std::string> first = FieldsOf(lines[0], c, s.fieldCount);
    const std::vector<std::string> second = FieldsOf(lines[1], c, s.fieldCount);
    // "Pt,East,North" above "1,500.0,700.0" passes: no number in the first line, three in the
    // second. At least two numbers are required there, so two lines of plain text are not taken
    // for header and data.
    const bool names =
        std::none_of(first.begin(), first.end(), IsNumberField) &&
        std::any_of(first.begin(), first.end(), [](const std::string& f) { return !f.empty(); });
    const int numbers =
        static_cast<int>(std::count_if(second.begin(), second.end(), IsNumberField));
    if (!names || numbers < 2) return;
    // The first line of the file is the header (blank lines above it count).
    int row = 1;
    for (const std::string& l : preview) {
        if (!Trim(l).empty()) break;
        ++row;
    }
    // The row after the header: with two blank lines on top the header is row 3 and the start row
    // becomes 4.
    s.startRow = std::min(row + 1, kMaxStartRow);
    s.headerNames = first;
    bool latLong = false;
    // Replaces whatever roles were set before; header names that are not known leave their field
    // on Skip for the user to assign.
    s.roles.assign(static_cast<std::size_t>(s.fieldCount), role::kSkip);
    for (int i = 0; i < s.fieldCount; ++i)
        s.roles[static_cast<std::size_t>(i)] =
            RoleOfHeaderName(first[static_cast<std::size_t>(i)], &latLong);
    s.latLong = latLong;
}

PreviewTable FieldTable(const std::vector<std::string>& preview, const VariableAsciiSettings& s,
                        bool roles)
{
    PreviewTable t;
    const int count = std::clamp(s.fieldCount, 1, kMaxFields);
    for (int i = 0; i < count; ++i) {
        std::string heading = "Field " + std::to_string(i + 1);
        const auto k = static_cast<std::size_t>(i);
        if (k < s.headerNames.size() && !s.headerNames[k].empty())
            heading += " (" + s.headerNames[k] + ")";
        if (roles)
            heading += ": " + RoleName(k < s.roles.size() ? s.roles[k] : role::kSkip, s.latLong);
        t.headings.push_back(heading);
    }
    for (const std::string& line : FromStartRow(preview, s.startRow)) {
        std::vector<std::string> fields;
        if (s.dataType == kFixedWidth)
            SplitFixed(line, s.columns, count, 0, fields);
        else
            fields = SplitDelimited(line, s.DelimiterChar(), count);
        // Gives each row as many cells as there are headings, filling up with empty ones.
        fields.resize(static_cast<std::size_t>(count));
        t.rows.push_back(std::move(fields));
    }
    return t;
}

}  // namespace import
