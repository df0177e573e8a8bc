/*
 * Reads point files whose layout the user describes, and adds the points to the job. Read asks for
 * what it needs (file, layout, numbering, range) and then runs ReadRecords, in which
 * TextLineReader gives the lines, a splitter cuts them into fields and AddField stores each field
 * by its role. Kept records go to the sink when one is set, otherwise into m_records.
 * PointNumberRange runs the same pass beforehand with a sink of its own, to learn which numbers
 * occur. CVariableAsciiAdder takes the records into the job, and its Finish must follow the last
 * Add. The number parsers serve other import code as well.
 */
#include "import/VariableAscii.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "coords/Utm.h"
#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "import/PointBatch.h"
#include "import/SourceFile.h"
#include "import/VariableAsciiWizard.h"
#include "platform/Cp1252.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"

namespace import {

namespace {

// The settings section under which StoreLayout and LoadStoredLayout keep the layout.
constexpr const char* kSection = "VariableAscii";
constexpr int kLastRecordMissing = 2263;
constexpr int kOneArrayCorrupt = 2311;
constexpr int kColArrayCorrupt = 2312;
// First size of the line reader's buffer, 1 MiB; Fill doubles it when a single line does not fit.
constexpr std::size_t kBlockSize = 1 << 20;

// Line ends are not blanks here, so the number parsers stop at them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The stored text of a number list "1,6,16,26".
std::string JoinColumns(const std::vector<std::int16_t>& columns)
{
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) text += ",";
        text += std::to_string(columns[i]);
    }
    return text;
}

// Reads back what JoinColumns wrote, forgiving text that was edited by hand.
std::vector<std::int16_t> SplitColumns(const std::string& text)
{
    std::vector<std::int16_t> columns;
    std::size_t pos = 0;
    // The limit lets one entry more than kMaxFields through, since the list ends with the finish
    // column after the field starts.
    while (pos < text.size() && columns.size() <= kMaxFields) {
        const std::size_t comma = text.find(',', pos);
        const std::string item =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::int64_t v = ParseInteger(item);
        // An entry without a number parses as 0 and becomes column 1, so "0,6,300" gives 1, 6,
        // 255.
        columns.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(v, 1, 255)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return columns;
}

bool KnownRole(char r)
{
    return (r >= '1' && r <= '9') || (r >= 'A' && r <= 'D');
}

// An unknown letter becomes a skipped field rather than being dropped, so the roles after it keep
// their places.
std::vector<char> RolesOfText(const std::string& text)
{
    std::vector<char> roles;
    for (char c : text) {
        if (roles.size() >= kMaxFields) break;
        roles.push_back(KnownRole(c) ? c : role::kSkip);
    }
    return roles;
}

// The lines of a file: its line ends (LF, or CR where it has no LF), and a
// last line without one.
std::int64_t CountLines(const std::string& path)
{
    // A file that cannot be opened counts as 0 lines.
    std::FILE* f = OpenSourceFile(path);
    if (!f) return 0;
    std::vector<char> block(1 << 20);
    std::int64_t lf = 0, cr = 0;
    // Starting as a line end makes an empty file count 0 lines.
    char last = '\n';
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), f);
        if (got == 0) break;
        lf += std::count(block.data(), block.data() + got, '\n');
        cr += std::count(block.data(), block.data() + got, '\r');
        last = block[got - 1];
    }
    std::fclose(f);
    // Counting both characters would double the lines of a CR LF file. "a\r\nb" has one LF and an
    // unended last line, so 2.
    const std::int64_t ends = lf > 0 ? lf : cr;
    return ends + ((last != '\n' && last != '\r') ? 1 : 0);
}

// Whether no byte of the text has its high bit set, eight bytes at a time.
bool IsAscii(std::string_view text)
{
    // Every byte is gathered into `high` and the mask applied once at the end. memcpy is used
    // because the text need not be aligned for an eight-byte read.
    const char* p = text.data();
    const char* end = p + text.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        high |= word;
    }
    for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

// The fields that can refuse a record or keep it out of the reading (its
// number and position); the others never do.
bool DecidesKeeping(char r)
{
    return r == role::kNumber || r == role::kEasting || r == role::kNorthing;
}

// Whether ParseNumber reads the text as a number (its ok), without working
// out the value where the text plainly is one: digits with at most one
// decimal point and no exponent, short enough that no double overflows.
bool ReadsAsNumber(std::string_view text)
{
    // Follows the same grammar as ParseNumber and has to change with it, or the range pass and the
    // reading would disagree about which records count.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t whole = 0, fraction = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++whole;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
    }
    if (whole + fraction == 0) return false;
    // Up to 300 whole digits stay below the largest double (about 1.8e308). "1234.50" is accepted
    // without conversion, while "1e400" is passed on to ParseNumber, which refuses it.
    if ((i < n && (text[i] == 'e' || text[i] == 'E')) || whole > 300) {
        bool ok = false;
        ParseNumber(text, &ok);
        return ok;
    }
    return true;
}

// The first byte from p on (before end) that is the delimiter or a quote
// character, eight bytes at a time; end when there is none.
const char* NextSpecial(const char* p, const char* end, char delimiter)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // The multiplication copies the character into all eight bytes: a comma, 2C, becomes
    // 2C2C2C2C2C2C2C2C.
    const std::uint64_t d = kOnes * static_cast<unsigned char>(delimiter);
    const std::uint64_t q = kOnes * static_cast<unsigned char>('"');
    const std::uint64_t a = kOnes * static_cast<unsigned char>('\'');
    // Sets the high bit of a byte that is zero. XOR with a pattern turns matching bytes into zero,
    // so this finds the matches.
    auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // The place of the lowest set bit over 8 is the byte's distance from p: a match in the
        // third byte sets bit 23, and 23 >> 3 is 2. This counts on little-endian order, where the
        // word's lowest byte comes first in memory.
        const std::uint64_t hit = zeroByte(word ^ d) | zeroByte(word ^ q) | zeroByte(word ^ a);
        // The lowest flagged byte is a true match (borrows only run upwards).
        if (hit) return p + (std::countr_zero(hit) >> 3);
    }
    for (; p < end; ++p)
        if (*p == delimiter || *p == '"' || *p == '\'') return p;
    return end;
}

// Splits a line into its fields (views into the line, a field past the end
// of the line empty) where none of them holds a quote character; false,
// the views unset, where one does (what follows the last field is never
// read, so it may hold anything).
bool SplitPlainFields(const std::string& line, char delimiter, std::vector<std::string_view>& views)
{
    // The views point into `line` and hold only as long as it is unchanged. "1,2," with four views
    // gives "1", "2" and two empty fields.
    const char* p = line.data();
    const char* end = p + line.size();
    std::size_t k = 0;
    while (k < views.size()) {
        const char* stop = NextSpecial(p, end, delimiter);
        // A quote met before the delimiter means characters must be removed, which a view cannot
        // do; the caller then falls back on SplitDelimited.
        if (stop < end && *stop != delimiter) return false;
        views[k++] = std::string_view(p, static_cast<std::size_t>(stop - p));
        if (stop == end) break;
        p = stop + 1;
    }
    for (; k < views.size(); ++k) views[k] = std::string_view();
    return true;
}

// Empty text gives false, which is how an unfilled filter box is recognised.
bool OptionalNumber(const std::string& text, double& value)
{
    bool ok = false;
    value = ParseNumber(text, &ok);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Roles

std::string RoleName(char r, bool latLong)
{
    // Latitude and longitude change only the names of the easting and northing roles. An unknown
    // role has an empty name.
    switch (r) {
    case role::kNumber:
        return "Point Number";
    case role::kEasting:
        return latLong ? "Longitude" : "Easting";
    case role::kNorthing:
        return latLong ? "Latitude" : "Northing";
    case role::kHeight:
        return "Height";
    case role::kCode:
        return "Code";
    case role::kDescription:
        return "Description";
    case role::kRoadNumber:
        return "Road Number";
    case role::kChainage:
        return "Chainage";
    case role::kOffset:
        return "Offset";
    case role::kDesignHeight:
        return "Design Height";
    case role::kFixedPoint:
        return "Fixed Point";
    case role::kSkip:
        return "Skip";
    case role::kLayer:
        return "Layer";
    default:
        return "";
    }
}

// Each prefix is eight characters wide, so what follows lines up in a fixed-pitch font; keep a new
// one to that width.
std::string RolePrefix(char r)
{
    switch (r) {
    case role::kNumber:
        return "ptnum ) ";
    case role::kEasting:
        return "east  ) ";
    case role::kNorthing:
        return "north ) ";
    case role::kHeight:
        return "height) ";
    case role::kCode:
        return "code  ) ";
    case role::kDescription:
        return "descr ) ";
    case role::kRoadNumber:
        return "roadno) ";
    case role::kChainage:
        return "chain ) ";
    case role::kOffset:
        return "offset) ";
    case role::kDesignHeight:
        return "dsnhgt) ";
    case role::kFixedPoint:
        return "fixed ) ";
    case role::kSkip:
        return "skip  ) ";
    case role::kLayer:
        return "layer ) ";
    default:
        return "";
    }
}

// Lists the 13 roles that RoleName knows. The list is built once and shared by reference.
const std::vector<char>& RoleRadioOrder()
{
    static const std::vector<char> order = {
        role::kNumber,      role::kEasting,    role::kNorthing, role::kHeight, role::kCode,
        role::kDescription, role::kRoadNumber, role::kChainage, role::kOffset, role::kDesignHeight,
        role::kFixedPoint,  role::kLayer,      role::kSkip};
    return order;
}

// ---------------------------------------------------------------------------
// Settings

VariableAsciiSettings::VariableAsciiSettings()
{
    // `columns` holds the start column of each field and then one finish column, so 20 fields take
    // 21 entries.
    columns.assign(20, 1);
    columns.push_back(kDefaultFinishColumn);
}

// Afterwards there is exactly one role for each field: extra roles are cut off and new fields are
// skipped. ReadRecords indexes the roles without a check and relies on this.
void VariableAsciiSettings::FitRoles()
{
    fieldCount = std::clamp(fieldCount, 1, kMaxFields);
    roles.resize(static_cast<std::size_t>(fieldCount), role::kSkip);
}

// Brings `columns` to fieldCount starts plus the finish column, the shape SplitFixed needs.
void VariableAsciiSettings::FitColumns()
{
    fieldCount = std::clamp(fieldCount, 1, kMaxFields);
    // The finish column is taken off before resizing and put back after it, or it would turn into
    // a field start. {1, 6, 16, 26} cut to two fields gives {1, 6, 26}; widened to five it gives
    // {1, 6, 16, 1, 1, 26}.
    const std::int16_t finish =
        columns.empty() ? static_cast<std::int16_t>(kDefaultFinishColumn) : columns.back();
    if (!columns.empty()) columns.pop_back();
    columns.resize(static_cast<std::size_t>(fieldCount), 1);
    columns.push_back(finish);
}

bool VariableAsciiSettings::HasRole(char r) const
{
    return std::find(roles.begin(), roles.end(), r) != roles.end();
}

char VariableAsciiSettings::DelimiterChar() const
{
    switch (delimiter) {
    case kTab:
        return '\t';
    case kSemicolon:
        return ';';
    case kComma:
        return ',';
    case kSpace:
        return ' ';
    case kOther:
        // "Other" with no character typed falls back to the comma, so this never reads an empty
        // string.
        return otherCharacter.empty() ? ',' : otherCharacter[0];
    default:
        return ',';
    }
}

// The "Fields" value stands for the whole layout. StoreLayout does not write it for one-per-line
// files, so storing only such a layout leaves this false.
bool HasStoredLayout()
{
    return platform::CurrentSettings().HasValue(kSection, "Fields");
}

// Returns false without changing `s` when nothing is stored. Values are clamped on the way in,
// since the settings may hold anything.
bool LoadStoredLayout(VariableAsciiSettings& s)
{
    auto& st = platform::CurrentSettings();
    if (!HasStoredLayout()) return false;
    // Anything but fixed width loads as delimited.
    s.dataType =
        st.GetInt(kSection, "DataType", kDelimited) == kFixedWidth ? kFixedWidth : kDelimited;
    s.delimiter = std::clamp(st.GetInt(kSection, "Delimiter", kComma), 0, 4);
    s.otherCharacter = st.GetString(kSection, "Other", ",").substr(0, 1);
    s.fieldCount = std::clamp(st.GetInt(kSection, "Fields", kDefaultFields), 1, kMaxFields);
    s.roles = RolesOfText(st.GetString(kSection, "Roles", ""));
    auto columns = SplitColumns(st.GetString(kSection, "Columns", ""));
    // With no stored columns, those already in `s` stay.
    if (!columns.empty()) s.columns = columns;
    s.latLong = st.GetInt(kSection, "LatLong", 0) != 0;
    // The stored texts may not match the stored field count, so both lists are fitted once the
    // count is known.
    s.FitRoles();
    s.FitColumns();
    return true;
}

void StoreLayout(const VariableAsciiSettings& s)
{
    auto& st = platform::CurrentSettings();
    const std::string roles(s.roles.begin(), s.roles.end());
    // One-per-line layouts have keys of their own, so storing one does not overwrite the
    // remembered column layout, and the other way round.
    if (s.dataType == kOnePerLine) {
        st.SetInt(kSection, "RowsPerRecord", s.fieldCount);
        st.SetString(kSection, "RowRoles", roles);
        st.SetInt(kSection, "RowLatLong", s.latLong ? 1 : 0);
        return;
    }
    st.SetInt(kSection, "DataType", s.dataType);
    st.SetInt(kSection, "Delimiter", s.delimiter);
    st.SetString(kSection, "Other", s.otherCharacter);
    st.SetInt(kSection, "Fields", s.fieldCount);
    st.SetString(kSection, "Roles", roles);
    st.SetString(kSection, "Columns", JoinColumns(s.columns));
    st.SetInt(kSection, "LatLong", s.latLong ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// For a number beyond what a double holds: whether its size is beyond the
// largest double rather than below the smallest, from its decimal exponent.
bool TooLargeRatherThanTooSmall(std::string_view number)
{
    // Finds the power of ten of the first digit that is not zero, then adds the written exponent.
    // "123" gives 2, and "0.001" gives -3.
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    long long exponent = 0;
    bool seen = false;  // a digit other than zero
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        // Each whole digit after the leading one raises the power by one; leading zeros do not
        // count.
        if (seen)
            ++exponent;
        else if (number[i] != '0')
            seen = true;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            // Once a digit other than zero has been met, further decimals no longer move the
            // power.
            if (seen) continue;
            --exponent;
            if (number[i] != '0') seen = true;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        // The cap at a thousand million keeps a very long exponent from overflowing while leaving
        // it far outside the range of a double.
        long long written = 0;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            written = std::min<long long>(written * 10 + (number[i] - '0'), 1000000000LL);
        exponent += negative ? -written : written;
    }
    // A number made of zeros only is never too large, whatever its exponent.
    return seen && exponent > 0;
}

}  // namespace

// Reads the longest number at the start of the text and ignores the rest: "12.5m" gives 12.5. ".5"
// and "5." are numbers, "-" and "." are not. A failure returns 0, so only `ok` tells it from a
// real 0.
double ParseNumber(std::string_view text, bool* ok)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) {
        if (ok) *ok = false;
        return 0;
    }
    // from_chars gets exactly the stretch checked here, so it cannot accept forms this grammar
    // leaves out, such as "inf".
    std::size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < n && text[j] >= '0' && text[j] <= '9') ++j, ++expDigits;
        // An exponent without digits ("1e", "2.5E+") leaves the number unfinished.
        if (expDigits == 0) {
            if (ok) *ok = false;
            return 0;
        }
        end = j;
    }
    const char* first = text.data() + start;
    // from_chars takes a leading minus but no plus.
    if (*first == '+') ++first;
    double value = 0;
    // from_chars ignores the locale, so the decimal sign is a point on every machine.
    const auto result = std::from_chars(first, text.data() + end, value);
    // from_chars leaves `value` unchanged in this case and does not tell which end of the range
    // was passed, so the size is worked out from the text.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite (refused below); too small becomes zero.
        value = TooLargeRatherThanTooSmall(std::string_view(first, text.data() + end - first))
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
        if (*first == '-') value = -value;
    } else if (result.ec != std::errc()) {
        if (ok) *ok = false;
        return 0;
    }
    // "1e400" becomes infinite and gives 0 with `ok` false; "1e-400" gives 0 with `ok` true.
    if (ok) *ok = std::isfinite(value);
    return std::isfinite(value) ? value : 0;
}

// Reads whole digits only and stops at the first other character, so "12.7" gives 12. Text without
// digits gives 0 with `ok` false.
std::int64_t ParseInteger(std::string_view text, bool* ok)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Past what 64 bits hold the value stays at the largest they hold.
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        const int d = text[i] - '0';
        // Tests before multiplying, so the step cannot overflow. Once at the largest value it
        // stays there, because that value is above the limit for every digit.
        value = value > (kLargest - d) / 10 ? kLargest : value * 10 + d;
        ++i, ++digits;
    }
    if (ok) *ok = digits > 0;
    // The value is at most the largest positive one, so negating it cannot overflow.
    return negative ? -value : value;
}

// Recognises the written forms of a number that is not finite, in any case and with one sign, so
// "-INF" matches. AddField uses it to tell such a height from one left out.
bool NamesNonFiniteNumber(std::string_view text)
{
    text = TrimView(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    std::string word;
    // tolower is undefined for negative values, which a char above 127 can be; hence the cast.
    for (char c : text) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "nan" || word == "inf" || word == "infinity";
}

// Keeps three cases apart: blank text gives `blank`, a readable number its value, and anything
// else NaN.
double NumberOrNaN(std::string_view text, double blank)
{
    if (TrimView(text).empty()) return blank;
    bool ok = false;
    const double value = ParseNumber(text, &ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

bool HasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The result is a view into the caller's text and must not outlive it. Only spaces and tabs are
// removed, not line ends.
std::string_view TrimView(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string Trim(const std::string& text)
{
    return std::string(TrimView(text));
}

// Always gives `count` fields: missing ones are empty, and text after the last is ignored. Both
// quote characters are taken out wherever they stand, so 5'10" comes out as 510.
void SplitDelimited(const std::string& source, char delimiter, int count,
                    std::vector<std::string>& fields)
{
    // Kept from call to call so that its memory is reused for each line; thread_local keeps
    // threads from sharing it.
    static thread_local std::string collapsed;
    const std::string* text = &source;
    // With a space as delimiter a run of spaces counts as one. A leading run still ends an empty
    // first field: "  12   5" gives "", "12" and "5".
    if (delimiter == ' ') {
        collapsed.clear();
        for (char c : source)
            if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' '))
                collapsed.push_back(c);
        text = &collapsed;
    }
    fields.resize(static_cast<std::size_t>(std::max(count, 0)));
    const char* p = text->data();
    const char* end = p + text->size();
    for (auto& field : fields) {
        field.clear();
        const char* start = p;
        // Copy runs without quotes in one piece.
        while (p < end) {
            const char c = *p;
            // A line end finishes the whole split. Moving p to the end leaves the remaining fields
            // empty.
            if (c == '\r' || c == '\n') {
                field.append(start, p);
                p = end;
                start = end;
                break;
            }
            // Tested before the quotes, so a quote character chosen as the delimiter still
            // separates fields.
            if (c == delimiter) {
                field.append(start, p);
                ++p;
                // Marks the field as already stored, so the append after the loop does not add it
                // a second time.
                start = nullptr;
                break;
            }
            if (c == '"' || c == '\'') {
                field.append(start, p);
                // The next run starts behind the quote, which is how the quote is left out.
                start = ++p;
                continue;
            }
            ++p;
        }
        // Stores the tail of a field that ended with the text instead of a delimiter.
        if (start && start < p) field.append(start, p);
    }
}

std::vector<std::string> SplitDelimited(const std::string& source, char delimiter, int count)
{
    std::vector<std::string> fields;
    SplitDelimited(source, delimiter, count, fields);
    return fields;
}

// Cuts by columns counted from 1: with {1, 6, 16} and two fields, the first takes characters 1 to
// 5 and the second 6 to 16. Returns false when the line does not reach a required field.
bool SplitFixed(const std::string& line, const std::vector<std::int16_t>& columns, int count,
                int required, std::vector<std::string>& fields)
{
    fields.assign(static_cast<std::size_t>(std::max(count, 0)), std::string());
    // Needs a start for each field and the finish column; with fewer entries the fields stay empty
    // and the line is not refused.
    if (count <= 0 || columns.size() < static_cast<std::size_t>(count) + 1) return true;
    std::size_t length = line.size();
    const std::size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos) length = cut;
    for (int k = 0; k < count; ++k) {
        const std::size_t from =
            static_cast<std::size_t>(std::max<int>(columns[static_cast<std::size_t>(k)], 1)) - 1;
        // The last field runs up to and including the finish column.
        std::size_t to = k + 1 < count ? static_cast<std::size_t>(std::max<int>(
                                             columns[static_cast<std::size_t>(k) + 1], 1)) -
                                             1
                                       : static_cast<std::size_t>(std::max<int>(
                                             columns[static_cast<std::size_t>(count)], 1));
        to = std::min(to, length);
        // Skips fields that begin past the end of the line, and columns that do not ascend.
        if (from < to) fields[static_cast<std::size_t>(k)] = line.substr(from, to - from);
        if (k + 1 < required && k + 1 < count) {
            const std::size_t next = static_cast<std::size_t>(std::max<int>(
                                         columns[static_cast<std::size_t>(k) + 1], 1)) -
                                     1;
            // The line must hold at least the first character of the next required field. If that
            // starts in column 16, a line of 15 characters fails and one of 16 passes.
            if (length <= next) return false;
        }
    }
    return true;
}

// Trailing code, description and skipped fields may be missing from a line. Number, easting,
// northing, height, code, description needs 4; a code in front of a required field still counts.
int RequiredFields(const std::vector<char>& roles, int count)
{
    int required = std::min<int>(count, static_cast<int>(roles.size()));
    while (required > 0) {
        const char r = roles[static_cast<std::size_t>(required) - 1];
        if (r != role::kCode && r != role::kDescription && r != role::kSkip) break;
        --required;
    }
    return required;
}

// ---------------------------------------------------------------------------
// TextLineReader

TextLineReader::~TextLineReader()
{
    Close();
}

// May be called repeatedly: the null pointer marks the file as closed.
void TextLineReader::Close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

// Brings in more bytes behind the unread ones and tells whether any came. It may move the text and
// reallocate the buffer, so callers must keep offsets from m_pos across the call, not pointers or
// buffer positions.
bool TextLineReader::Fill()
{
    if (m_eof || !m_file) return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    // No room left after the move means that one unfinished line fills the buffer.
    if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2);
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    if (got == 0) m_eof = true;
    m_end += got;
    return got > 0;
}

TextLineReader::Open TextLineReader::OpenFile(const std::string& path)
{
    // A reader can be used again; the counts and flags of the file before are cleared below.
    Close();
    m_file = OpenSourceFile(path);
    if (!m_file) return Open::CannotOpen;
    m_buffer.assign(kBlockSize, 0);
    m_pos = m_end = 0;
    m_eof = m_binary = m_ended = m_lastUnended = false;
    m_lf = m_cr = 0;
    // A read may bring fewer bytes than asked for, so this repeats until the byte order mark can
    // be judged or the file ends.
    while (m_end < 4 && Fill()) {
    }
    // FF FE and FE FF are the UTF-16 byte order marks; such a file is reported as binary. The
    // UTF-8 mark is only stepped over, so it does not stick to the first field.
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
    if (m_end >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
        return Open::Binary;
    if (m_end >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) m_pos = 3;
    // Text holds no zero bytes: a zero byte near the start marks binary data.
    const std::size_t sniff = std::min<std::size_t>(m_end, 8192);
    if (std::memchr(m_buffer.data() + m_pos, 0, sniff - std::min(sniff, m_pos)) != nullptr)
        return Open::Binary;
    return Open::Ok;
}

// Gives the next line without its line end and trailing white space, or false at the end of the
// file or at a zero byte. LF, CR LF and a lone CR all end a line.
bool TextLineReader::Next(std::string& line)
{
    line.clear();
    if (!m_file || m_binary) return false;
    std::size_t scan = m_pos;
    for (;;) {
        // Taken afresh on each turn, because Fill may have moved the buffer.
        const char* base = m_buffer.data();
        // The first line end or zero byte from scan on (m_end when none).
        const char* from = base + scan;
        // Each search covers only the stretch before the last hit, so `stop` ends up at the
        // earliest of LF, CR and zero byte.
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', m_end - scan));
        const char* stop = lf ? lf : base + m_end;
        if (const char* cr = static_cast<const char*>(
                std::memchr(from, '\r', static_cast<std::size_t>(stop - from))))
            stop = cr;
        if (const char* zero = static_cast<const char*>(
                std::memchr(from, '\0', static_cast<std::size_t>(stop - from))))
            stop = zero;
        std::size_t i = static_cast<std::size_t>(stop - base);
        if (i < m_end) {
            // The line holding the zero byte is not handed out, and later calls return false as
            // well; lines given before it stand.
            if (base[i] == '\0') {
                m_binary = true;
                return false;
            }
            std::size_t next = i + 1;
            if (base[i] == '\r') {
                if (next >= m_end && !m_eof) {
                    // The LF of a CR LF may be in the next block.
                    const std::size_t offset = i - m_pos;
                    Fill();
                    // If Fill found the end of the file, the next turn sees m_eof and takes the CR
                    // as a line end by itself.
                    scan = m_pos + offset;
                    continue;
                }
                ++m_cr;
                // A CR LF raises both counts, which is why LinesCounted uses the LF count whenever
                // there is one.
                if (next < m_end && m_buffer[next] == '\n') ++next, ++m_lf;
            } else {
                ++m_lf;
            }
            line.assign(m_buffer.data() + m_pos, i - m_pos);
            m_pos = next;
            break;
        }
        if (m_eof) {
            // Only a call made after the last line gets here, so m_ended shows that the whole file
            // was read.
            if (m_pos >= m_end) {
                m_ended = true;
                return false;
            }
            line.assign(m_buffer.data() + m_pos,
                        m_end - m_pos);  // the last line, without a line end
            m_pos = m_end;
            m_lastUnended = true;
            break;
        }
        // No line end so far: the search goes on at the newly read bytes and does not repeat the
        // part already covered.
        const std::size_t offset = i - m_pos;
        Fill();
        scan = m_pos + offset;
    }
    while (!line.empty() && IsSpace(line.back())) line.pop_back();
    // The quick test spares plain lines the UTF-8 check. The choice is made line by line: a line
    // that is not valid UTF-8 is taken as code page 1252, where a lone byte E9 becomes é.
    if (!IsAscii(line) && !platform::IsValidUtf8(line)) line = platform::Cp1252ToUtf8(line);
    return true;
}

// Gives -1 unless the file was read to its end, so a pass that stopped early cannot pass its count
// off as the file's. The rule matches CountLines.
std::int64_t TextLineReader::LinesCounted() const
{
    if (!m_ended || m_binary) return -1;
    return (m_lf > 0 ? m_lf : m_cr) + (m_lastUnended ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The reader

namespace {
// Shared by all readers in the program, not kept for each import.
std::int32_t g_nextAutomaticNumber = 1;
}

std::int32_t CVariableAsciiImport::NextAutomaticNumber()
{
    return g_nextAutomaticNumber;
}

CVariableAsciiImport::CVariableAsciiImport(CBrantlowDoc* doc) : m_pDoc(doc) {}

// An index out of range gives a shared empty record instead of failing. The reference to a real
// record holds only until the records are read again.
const VariableAsciiRecord& CVariableAsciiImport::GetRecord(std::int32_t i) const
{
    // Clears the members whose defaults are not empty or zero, so the caller sees a blank row.
    static const VariableAsciiRecord kEmpty = [] {
        VariableAsciiRecord r;
        r.layer.clear();
        r.number = 0;
        r.height = 0;
        r.designHeight = 0;
        return r;
    }();
    if (i < 0 || i >= GetCount()) return kEmpty;
    return m_records[static_cast<std::size_t>(i)];
}

TextLineReader::Open CVariableAsciiImport::ReadPreview(const std::string& path,
                                                       std::vector<std::string>& lines)
{
    lines.clear();
    TextLineReader reader;
    const auto open = reader.OpenFile(path);
    if (open != TextLineReader::Open::Ok) return open;
    std::string line;
    while (lines.size() < static_cast<std::size_t>(kPreviewLines) && reader.Next(line)) {
        // A line starting with the old DOS end-of-file character is no data; the reading skips it
        // too, so preview and import agree.
        if (!line.empty() && line[0] == '\x1A') continue;
        lines.push_back(line);
    }
    return TextLineReader::Open::Ok;
}

// Chooses the starting flags of each record from the height roles in the layout.
std::uint8_t CVariableAsciiImport::HeightFlags(const VariableAsciiSettings& s, bool* bothHeights)
{
    if (bothHeights) *bothHeights = false;
    // With a fixed point field the file supplies the flags itself.
    if (s.HasRole(role::kFixedPoint)) return 0;
    const bool height = s.HasRole(role::kHeight);
    const bool design = s.HasRole(role::kDesignHeight);
    if (height && !design) return 0;
    if (design && !height) return PointRecord::kFlagDesignPreferred;
    if (height && design) {
        if (bothHeights) *bothHeights = true;
        // Only a provisional value: Read asks the user when both heights are present, and settles
        // on 6 for yes or 4 for no.
        return 4;
    }
    return 0;
}

// Stores one field in the record according to its role. A bad number, easting or northing puts a
// reason in `malformed`, which makes the caller drop the record; the other roles never do.
void CVariableAsciiImport::AddField(VariableAsciiRecord& r, char roleCode, std::string_view text,
                                    bool onePerLine, std::string& malformed,
                                    platform::Prompt& prompt, bool& roleErrorShown)
{
    bool ok = false;
    auto fault = [&](const char* why) {
        // The first reason stands, so a record is reported once, for its leftmost fault.
        if (malformed.empty()) malformed = why;
    };
    // A height field without a digit (empty, "-") is no height, or 0 in a
    // one-per-line file; one that holds a number no double can be (its
    // digits giving none, "nan", "inf") is not a number, which the job
    // refuses.
    auto height = [&](std::string_view t) {
        // "-" in a delimited file gives kNoValue, and in a one-per-line file 0. "nan" passes on to
        // NumberOrNaN and comes back as NaN.
        if (!HasDigit(t) && !NamesNonFiniteNumber(t))
            return onePerLine ? 0.0 : CPointDatabase::kNoValue;
        return NumberOrNaN(t, 0.0);
    };
    switch (roleCode) {
    case role::kNumber: {
        // The number as written: the job refuses what it cannot keep.
        r.number = ParseInteger(text, &ok);
        if (!ok)
            fault("the point number is not a number");
        else if (r.number == 0)
            fault("point zero is not a valid point number");
        break;
    }
    case role::kEasting:
        r.x = ParseNumber(text, &ok);
        if (!ok) fault("the easting is not a number");
        break;
    case role::kNorthing:
        r.y = ParseNumber(text, &ok);
        if (!ok) fault("the northing is not a number");
        break;
    case role::kHeight:
        r.height = height(text);
        break;
    case role::kDesignHeight:
        r.designHeight = height(text);
        break;
    case role::kCode:
        r.code = text;
        break;
    case role::kDescription:
        r.description = text;
        break;
    case role::kRoadNumber:
        r.roadNumber = static_cast<std::int16_t>(ParseInteger(text));
        break;
    case role::kChainage:
        // Unreadable text gives 0 here and does not refuse the record; the offset works the same
        // way.
        r.chainage = ParseNumber(text);
        break;
    case role::kOffset:
        r.offset = ParseNumber(text);
        break;
    case role::kFixedPoint:
        // Replaces the flags the record began with; only the low byte is kept.
        r.flags = static_cast<std::uint8_t>(ParseInteger(text) & 0xFF);
        break;
    case role::kSkip:
        break;
    case role::kLayer:
        // An empty layer field means layer "0".
        r.layer = text.empty() ? std::string("0") : std::string(text);
        break;
    default:
        // Shown once for a whole reading, not for each line.
        if (!roleErrorShown) prompt.Message(onePerLine ? kOneArrayCorrupt : kColArrayCorrupt);
        roleErrorShown = true;
        break;
    }
}

// Makes one pass over the file and gives each kept record to the sink or to m_records. With
// m_numbersOnly set, it looks only at what decides whether a record is kept. The summary tells
// which lines were skipped and why.
ImportSummary CVariableAsciiImport::ReadRecords(const std::string& path,
                                                const VariableAsciiSettings& given,
                                                std::int32_t firstNumber, std::uint8_t heightFlags,
                                                bool useRange, std::int32_t rangeMin,
                                                std::int32_t rangeMax, platform::Prompt& prompt)
{
    ImportSummary summary;
    m_records.clear();
    // Works on a copy, which FitRoles may change without touching the caller's settings.
    m_settings = given;
    VariableAsciiSettings& s = m_settings;
    s.FitRoles();
    if (s.dataType == kFixedWidth) s.FitColumns();
    // Set before the first record goes out, because the sink in ButtonVariableAscii asks for it on
    // each one.
    m_bLatLong = s.latLong;

    TextLineReader reader;
    const auto open = reader.OpenFile(path);
    if (open == TextLineReader::Open::CannotOpen) {
        summary.status = ReadStatus::Failed;
        summary.failure = CannotOpenText(kCannotOpen, path);
        prompt.Message(summary.failure);
        return summary;
    }
    if (open == TextLineReader::Open::Binary) {
        summary.status = ReadStatus::Failed;
        summary.failure = core::Format(kBinary, path);
        prompt.Message(summary.failure);
        return summary;
    }

    const bool hasNumbers = s.HasRole(role::kNumber);
    std::int32_t nextNumber = firstNumber;
    // The pass for the number range needs no count; the reading after it
    // takes the count that pass made.
    if (!m_numbersOnly) {
        // The count left by the range pass saves reading the file again, provided the path is the
        // same and that pass reached the end.
        std::int64_t expected =
            m_countedPath == path && m_countedLines >= 0 ? m_countedLines : CountLines(path);
        // Rounds up, so an unfinished last group counts: 10 lines at 4 per record give 13 / 4 = 3.
        if (s.dataType == kOnePerLine)
            expected = (expected + std::max(s.fieldCount, 1) - 1) / std::max(s.fieldCount, 1);
        if (ParseInteger(s.readOneIn) > 1) expected /= ParseInteger(s.readOneIn);
        // The count serves one reading only; the file may have changed by the next.
        m_countedLines = -1;
        // An estimate for progress and memory, not a limit: blank or filtered lines make the real
        // number smaller.
        m_nExpected = std::max<std::int64_t>(expected - std::max(s.startRow, 1) + 1, 0);
        // With a sink nothing is stored. The clamp keeps a huge file from asking for all its
        // memory at once.
        if (!m_sink)
            m_records.reserve(
                static_cast<std::size_t>(std::clamp<std::int64_t>(m_nExpected, 0, 50000000)));
    }
    const int count = s.fieldCount;
    const int required = RequiredFields(s.roles, count);
    const char delimiter = s.DelimiterChar();

    // Line filters.
    bool ok1 = false, ok2 = false;
    const std::int64_t startLine = ParseInteger(s.startLine, &ok1);
    const std::int64_t endLine = ParseInteger(s.endLine, &ok2);
    // Both ends must be numbers, or the line range is off.
    const bool lineRange = ok1 && ok2;
    const std::int64_t oneIn = ParseInteger(s.readOneIn);
    double eFrom = 0, eTo = 0, nFrom = 0, nTo = 0;
    // The single & is deliberate: && would stop at the first empty box and leave the later values
    // unread. All four must be numbers before either window applies.
    const bool windows = OptionalNumber(s.eastFrom, eFrom) & OptionalNumber(s.eastTo, eTo) &
                         OptionalNumber(s.northFrom, nFrom) & OptionalNumber(s.northTo, nTo);
    // A limit of 1e10 or more in size switches that window off.
    const bool eastWindow = windows && std::fabs(eFrom) < 1e10 && std::fabs(eTo) < 1e10;
    const bool northWindow = windows && std::fabs(nFrom) < 1e10 && std::fabs(nTo) < 1e10;

    std::int64_t kept = 0;
    // The last filters, applied to a complete record. They compare values as the file gives them,
    // before any conversion to the grid.
    auto keep = [&](VariableAsciiRecord& r) {
        if (hasNumbers && useRange && (r.number < rangeMin || r.number > rangeMax)) return;
        // The margin of 0.001 keeps points on the edge in spite of rounding: with a limit of 500,
        // an easting of 500.0005 stays.
        if (eastWindow && (r.x < eFrom - 0.001 || r.x > eTo + 0.001)) return;
        if (northWindow && (r.y < nFrom - 0.001 || r.y > nTo + 0.001)) return;
        ++kept;
        if (m_sink)
            m_sink(r);
        else
            m_records.push_back(std::move(r));
    };
    auto malformedAt = [&](std::int64_t line, std::string why) {
        summary.NoteSkipped(line, std::move(why));
    };
    auto newRecord = [&](std::int64_t line) {
        VariableAsciiRecord r;
        r.flags = heightFlags;
        r.line = line;
        // An automatic number is taken when the record is begun, so one that is refused or
        // filtered out later leaves a gap.
        r.number = hasNumbers ? 1 : nextNumber++;
        return r;
    };

    bool roleErrorShown = false;
    std::int64_t lineNumber = 0;
    // Start row 2 skips one row, usually a heading; values below 1 count as 1.
    std::int64_t skipRows = std::max(s.startRow, 1) - 1;
    std::string line;
    std::vector<std::string> fields;
    // The size matters: SplitPlainFields reads as many fields as there are views.
    std::vector<std::string_view> views(static_cast<std::size_t>(std::max(count, 0)));
    // One per line: the group being filled.
    VariableAsciiRecord group;
    int groupFill = 0;
    std::string groupMalformed;

    while (reader.Next(line)) {
        if (!line.empty() && line[0] == '\x1A') continue;
        // Counted before any filter, so reported line numbers do not depend on the filters.
        ++lineNumber;
        if (lineRange && lineNumber < startLine) continue;
        if (lineRange && lineNumber > endLine) break;
        if (oneIn > 1 && lineNumber % oneIn != 0) continue;
        if (skipRows > 0) {
            --skipRows;
            continue;
        }
        ++summary.linesRead;

        // Here each line is one field, and a blank line is an empty field instead of being passed
        // over.
        if (s.dataType == kOnePerLine) {
            if (groupFill == 0) {
                group = newRecord(lineNumber);
                groupMalformed.clear();
            }
            const std::string_view text = TrimView(line);
            AddField(group, s.roles[static_cast<std::size_t>(groupFill)], text, true,
                     groupMalformed, prompt, roleErrorShown);
            // The group is complete. A fault in any of its lines drops the whole record, reported
            // at the group's first line.
            if (++groupFill == count) {
                groupFill = 0;
                if (!groupMalformed.empty())
                    malformedAt(group.line, groupMalformed);
                else
                    keep(group);
            }
            continue;
        }

        VariableAsciiRecord r = newRecord(lineNumber);
        if (line.empty() || line[0] == '\x1A') continue;
        // A line holding only an empty quoted text is treated as blank.
        if (s.dataType == kDelimited && line == "\"\"") continue;
        // Without quotes the fields are the pieces between delimiters, read in place.
        if (s.dataType == kDelimited && delimiter != ' ' &&
            SplitPlainFields(line, delimiter, views)) {
        } else {
            // Reached for a space delimiter, for lines with quotes and for fixed width, where the
            // fields must be copied.
            if (s.dataType == kDelimited) {
                SplitDelimited(line, delimiter, count, fields);
            } else if (!SplitFixed(line, s.columns, count, required, fields)) {
                malformedAt(lineNumber, "the line is too short for its fields");
                continue;
            }
            // From here on the views point into `fields`, so both ways of splitting share the loop
            // below. They hold until the next line is read.
            for (int k = 0; k < count; ++k)
                views[static_cast<std::size_t>(k)] = fields[static_cast<std::size_t>(k)];
        }
        std::string malformed;
        for (int k = 0; k < count; ++k) {
            const char fieldRole = s.roles[static_cast<std::size_t>(k)];
            // The remaining fields cannot change which numbers are kept, so the range pass saves
            // the work of converting them.
            if (m_numbersOnly && !DecidesKeeping(fieldRole)) continue;
            // Seeking the number range, a position outside a window only
            // needs to be a number.
            if (m_numbersOnly && ((fieldRole == role::kEasting && !eastWindow) ||
                                  (fieldRole == role::kNorthing && !northWindow))) {
                if (!ReadsAsNumber(TrimView(views[static_cast<std::size_t>(k)])) &&
                    malformed.empty())
                    malformed = "not a number";
                continue;
            }
            AddField(r, fieldRole, TrimView(views[static_cast<std::size_t>(k)]), false, malformed,
                     prompt, roleErrorShown);
        }
        if (!malformed.empty())
            malformedAt(lineNumber, malformed);
        else
            keep(r);
    }
    // A zero byte stopped the reading in the line after the last one counted.
    if (reader.BinaryMet()) summary.stoppedAtLine = lineNumber + 1;
    if (m_numbersOnly) {
        m_countedPath = path;
        // This is -1 when the pass ended early, for instance at the end of a line range; the next
        // reading then counts for itself.
        m_countedLines = reader.LinesCounted();
    }
    reader.Close();

    // The file ended inside a group. The record is still kept if its lines were readable, and the
    // fields not reached keep their starting values.
    if (s.dataType == kOnePerLine && groupFill > 0) {
        const char last = s.roles.back();
        // A missing code or description at the very end is most likely a blank last line, so no
        // message is shown.
        const bool onlyLastMissing =
            groupFill == count - 1 && (last == role::kCode || last == role::kDescription);
        if (!onlyLastMissing) prompt.Message(kLastRecordMissing);
        if (!groupMalformed.empty())
            malformedAt(group.line, groupMalformed);
        else
            keep(group);
    }
    if (!hasNumbers) g_nextAutomaticNumber = nextNumber;
    // Judged by the records that passed the filters; with a sink, the job may still refuse some of
    // them afterwards.
    summary.status = kept == 0 ? ReadStatus::NothingImported : ReadStatus::Imported;
    return summary;
}

// Leads the user from the file to the records. Cancelling at any question returns before the sink
// has seen a record, so nothing has been added to the job by then.
ImportSummary CVariableAsciiImport::Read(const std::string& givenPath, VariableAsciiUi* ui,
                                         platform::Prompt& prompt)
{
    ImportSummary summary;
    m_records.clear();
    std::string path = givenPath;
    // With no path given the user chooses a file; an empty choice is a cancel.
    if (path.empty()) {
        if (ui) path = ui->ChooseFile("", kFilter);
        if (path.empty()) {
            summary.status = ReadStatus::Cancelled;
            return summary;
        }
    }
    std::vector<std::string> preview;
    const auto open = ReadPreview(path, preview);
    if (open != TextLineReader::Open::Ok) {
        summary.status = ReadStatus::Failed;
        summary.failure = open == TextLineReader::Open::Binary ? core::Format(kBinary, path)
                                                               : CannotOpenText(kCannotOpen, path);
        prompt.Message(summary.failure);
        return summary;
    }
    // A file without a line (or with blank lines only) has nothing for the wizard to show.
    if (std::all_of(preview.begin(), preview.end(),
                    [](const std::string& l) { return Trim(l).empty(); })) {
        summary.status = ReadStatus::Failed;
        summary.failure = core::Format(kEmptyFile, path);
        prompt.Message(summary.failure);
        return summary;
    }
    // Without a window there is nobody to describe the layout, so the import cannot go on.
    if (!ui) {
        summary.status = ReadStatus::Failed;
        return summary;
    }
    VariableAsciiSettings s;
    // The wizard opens on what the file shows of itself; a layout retrieved
    // in Step 1 takes over from it.
    GuessLayout(preview, s);
    if (!ui->RunWizard(path, preview, s)) {
        summary.status = ReadStatus::Cancelled;
        return summary;
    }
    // The wizard may have changed the field count, so the lists are fitted before they are stored
    // and used.
    s.FitRoles();
    if (s.dataType == kFixedWidth) s.FitColumns();
    StoreLayout(s);

    std::int32_t first = 1;
    // Without a number field the points are numbered on from the job's highest, or from 1 in an
    // empty job. The user may change the start; a false answer keeps the one proposed.
    if (!s.HasRole(role::kNumber)) {
        if (m_pDoc && m_pDoc->m_points.GetCount() > 0)
            first = m_pDoc->m_points.GetHighestNumber() + 1;
        std::int32_t typed = first;
        if (ui->AskStartNumber(typed)) first = typed;
        g_nextAutomaticNumber = first;
    }
    bool both = false;
    std::uint8_t flags = HeightFlags(s, &both);
    if (both)
        flags =
            prompt.Question(kBothHeights, platform::QuestionButtons::YesNo) == platform::Answer::Yes
                ? 6
                : 4;
    int choice = 0;
    std::int32_t minimum = 1, maximum = 1;
    // When no usable number is found, both ends stay at 1.
    if (s.HasRole(role::kNumber)) {
        // The range is offered as the file's own numbers run.
        PointNumberRange(path, s, minimum, maximum);
        if (!ui->AskAllOrRange(choice, minimum, maximum)) {
            summary.status = ReadStatus::Cancelled;
            return summary;
        }
    }
    // Choice 1 is the range; with any other choice minimum and maximum are ignored.
    return ReadRecords(path, s, first, flags, choice == 1, minimum, maximum, prompt);
}

// Finds the lowest and highest number that the reading would keep, with the same filters. Returns
// false and leaves both results alone when there is none.
bool CVariableAsciiImport::PointNumberRange(const std::string& path,
                                            const VariableAsciiSettings& settings,
                                            std::int32_t& lowest, std::int32_t& highest)
{
    // A pass over the file as the reading makes its records, keeping none and
    // telling nothing (the reading itself tells what it finds).
    struct Quiet : platform::Prompt {
        void Message(const std::string&) override {}
        // Answers with the default, so this pass never waits for the user.
        platform::Answer Question(const std::string&, platform::QuestionButtons,
                                  platform::Answer def) override
        {
            return def;
        }
    } quiet;
    // The caller's sink is set aside, or this pass would already put the points into the job. It
    // goes back once the pass is done.
    RecordSink sink = std::move(m_sink);
    m_numbersOnly = true;
    std::int32_t low = 0, high = 0;
    m_sink = [&](VariableAsciiRecord& r) {
        // Only the numbers the job can keep; the reading refuses the others.
        if (r.number < 1 || r.number > kHighestPointNumber) return;
        const auto number = static_cast<std::int32_t>(r.number);
        // 0 can mean "none yet" because numbers below 1 never get this far.
        low = low == 0 ? number : std::min(low, number);
        high = std::max(high, number);
    };
    // The number range is switched off, since it is what this pass has to find out.
    ReadRecords(path, settings, 1, 0, false, 0, 0, quiet);
    m_numbersOnly = false;
    m_sink = std::move(sink);
    m_records.clear();
    if (low == 0) return false;
    lowest = low;
    highest = high;
    return true;
}

// ---------------------------------------------------------------------------
// Adding the points

struct CVariableAsciiAdder::Impl {
    // The reading looks at none of the job's points while it adds.
    Impl(CBrantlowDoc& d, platform::Progress& p)
        : doc(d), progress(p), batch(d.m_points, CPointBatch::Writing::AtFinish)
    {
    }
    CBrantlowDoc& doc;
    platform::Progress& progress;
    CPointBatch batch;
    // One converter serves all records, so it is set up only once.
    utm converter{"AMG"};
    std::int64_t index = 0;
    ImportSummary unconverted;  // latitudes and longitudes that gave no grid position
    bool reserved = false;
};

CVariableAsciiAdder::CVariableAsciiAdder(CBrantlowDoc& doc, platform::Progress& progress)
    : m(std::make_unique<Impl>(doc, progress))
{
    // Progress is given in percent.
    progress.SetRange(100);
}

CVariableAsciiAdder::~CVariableAsciiAdder() = default;

// Takes one record into the batch, converted first when it holds latitude and longitude.
// `expected` need only be an estimate.
void CVariableAsciiAdder::Add(const VariableAsciiRecord& r, bool latLong, std::int64_t expected)
{
    // Done at the first record and not in the constructor, because the expected number is known
    // only once the reading has begun.
    if (!m->reserved) {
        m->batch.Reserve(expected);
        m->reserved = true;
    }
    const std::int64_t i = m->index++;
    // Progress is shown for every hundredth record, to keep its cost down.
    if (i % 100 == 0) {
        // The estimate may be too low; taking at least i + 1 keeps the percentage below 100 and
        // the divisor above 0.
        const std::int64_t total = std::max(expected, i + 1);
        m->progress.SetText(PointProgressText(i, total));
        m->progress.SetPercent(static_cast<int>(i * 100 / total));
    }
    double x = r.x, y = r.y;
    if (latLong) {
        // The converter takes the longitude without its sign, with the side as a flag: -93.5
        // becomes 93.5 and `east` false.
        const bool east = x > 0;
        // A result other than 0 means there is no position; the record is noted with its line and
        // does not reach the batch.
        if (m->converter.GeoToGrid(east, y, east ? x : -x, utm::kDecimalDegrees) != 0) {
            m->unconverted.NoteSkipped(r.line, "the latitude and longitude give no grid position");
            return;
        }
        x = m->converter.easting;
        y = m->converter.northing;
        // The converter works in metres, unit 0, so its result is brought to the job's unit.
        // Eastings and northings read from the file are used as they are.
        ConvertUnits(0, m->doc.m_nLengthUnit, &x);
        ConvertUnits(0, m->doc.m_nLengthUnit, &y);
    }
    m->batch.Add(r.layer, r.number, x, y, r.height, r.code, r.description, r.roadNumber, r.chainage,
                 r.offset, r.designHeight, r.flags, r.line);
}

void CVariableAsciiAdder::Finish(ImportSummary& summary)
{
    // Positions that could not be converted never reached the batch, so their notes have to be
    // added separately.
    summary.MergeSkipped(m->unconverted);
    m->batch.Finish(summary);
    // Replaces the reader's status, because the job may have refused every record the reader kept.
    summary.status = summary.pointsAdded > 0 ? ReadStatus::Imported : ReadStatus::NothingImported;
}

// For a reader used without a sink, whose records are all in memory; ButtonVariableAscii adds them
// during the reading instead.
ImportSummary AddVariableAsciiPoints(CBrantlowDoc& doc, CVariableAsciiImport& reader,
                                     platform::Progress& progress, ImportSummary summary)
{
    CVariableAsciiAdder adder(doc, progress);
    for (const VariableAsciiRecord& r : reader.Records())
        adder.Add(r, reader.IsLatLong(), reader.GetCount());
    adder.Finish(summary);
    return summary;
}

ImportSummary ButtonVariableAscii(ImportContext& context)
{
    CVariableAsciiImport reader(&context.doc);
    // A window of another kind gives null, which Read reports as a failure.
    auto* ui = dynamic_cast<VariableAsciiUi*>(context.ui);
    // Points go into the job as they are read.
    CVariableAsciiAdder adder(context.doc, context.progress);
    // Runs only in the real reading, since PointNumberRange sets the sink aside. ExpectedRecords
    // is worked out before the first record arrives.
    reader.SetSink([&](VariableAsciiRecord& r) {
        adder.Add(r, reader.IsLatLong(), reader.ExpectedRecords());
    });
    // Without the flag the path is left empty, which makes Read ask for the file.
    ImportSummary summary =
        reader.Read(context.flagged ? context.path : std::string(), ui, context.prompt);
    // A cancel or a failure comes before any record is added.
    if (summary.status == ReadStatus::Cancelled || summary.status == ReadStatus::Failed)
        return summary;
    // Must come before the message, which reports the counts this fills in.
    adder.Finish(summary);
    const std::string text = SummaryText(summary);
    if (!text.empty()) context.prompt.Message(text);
    return summary;
}

}  // namespace import

// ---- the format, as the import dialog, the ribbon and the opening of files see it ----

namespace import {
namespace {

// The `read` entry forwards to ButtonVariableAscii, so an import started through this description
// takes the same path as a direct call.
const DeclareImportFormat kVariableAsciiFormat{{
    .command = 33374,
    .label = "Variable Ascii",
    .initialName = "*.csv",
    .filter = "ascii files (*.csv) | *.csv||",
    .tail = Tail::A,
    .flag = static_cast<int>(ReaderFlag::VariableAscii),
    .memberName = "m_bVariableAscii",
    .operation = "ButtonVariableAscii",
    .button = 1035,
    .buttonText = "Import Variable Ascii",
    .buttonPlace = 7,
    .opening = ForeignOpening{.kind = ImportKind::Csv, .extension = ".csv", .place = 0},
    .read = [](ImportContext& context) { return ButtonVariableAscii(context); },
}};

}  // namespace
}  // namespace import
