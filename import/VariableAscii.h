// Survey points from a line-oriented text file whose layout the user
// describes: fields separated by a delimiter, fields in fixed character
// columns, or one field per line, each field with a role (point number,
// easting, northing, height, code ...).
//
// Text is read as it comes: CR LF, LF and CR line ends, a UTF-8 byte-order
// mark, UTF-8 or Windows-1252 bytes (a line that is not valid UTF-8 is taken
// as Windows-1252); the last line counts without a line end. A file holding
// binary data is refused before anything is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportReader.h"

class CBrantlowDoc;

namespace import {

// Role codes of the fields.
namespace role {
inline constexpr char kNumber = '1';
inline constexpr char kEasting = '2';
inline constexpr char kNorthing = '3';
inline constexpr char kHeight = '4';
inline constexpr char kCode = '5';
inline constexpr char kDescription = '6';
inline constexpr char kRoadNumber = '7';
inline constexpr char kChainage = '8';
inline constexpr char kOffset = '9';
inline constexpr char kDesignHeight = 'A';
inline constexpr char kFixedPoint = 'B';
inline constexpr char kSkip = 'C';
inline constexpr char kLayer = 'D';
}  // namespace role

// Data types and delimiters of the wizard.
enum VaDataType : int { kDelimited = 0, kFixedWidth = 1, kOnePerLine = 2 };
enum VaDelimiter : int { kTab = 0, kSemicolon = 1, kComma = 2, kSpace = 3, kOther = 4 };

inline constexpr int kMaxFields = 19;
inline constexpr int kDefaultFields = 10;
inline constexpr int kMaxStartRow = 500;
inline constexpr int kPreviewLines = 1001;
inline constexpr int kBatchLines = 1001;
inline constexpr int kDefaultFinishColumn = 80;

// The role's name in the wizard's lists and header ("Point Number", ...).
std::string RoleName(char role, bool latLong);
// The role's prefix in the one-per-line preview ("ptnum ) ", ...).
std::string RolePrefix(char role);
// The radio order of the thirteen roles (Point Number ... Skip).
const std::vector<char>& RoleRadioOrder();

// The field layout of a file.
struct VariableAsciiFormat {
    std::int16_t count = 0;
    std::vector<char> roles;
    std::vector<std::int16_t> startColumns;
    std::int16_t finishColumn = kDefaultFinishColumn;
    int requiredFields = 0;
};

// The choices of one import, made in the wizard.
struct VariableAsciiSettings {
    int dataType = kDelimited;
    int delimiter = kComma;
    std::string otherCharacter = ",";
    int startRow = 1;
    int fieldCount = kDefaultFields;
    // Start column of each field, then the finish column (fixed width).
    std::vector<std::int16_t> columns;
    std::vector<char> roles;
    bool latLong = false;
    bool retrieve = false;
    // The names of the header line the start row skips (one per field), when
    // the file has one; the wizard shows them beside the fields.
    std::vector<std::string> headerNames;
    // Options for large files (texts as typed; used only when given).
    std::string readOneIn, startLine, endLine, eastFrom, eastTo, northFrom, northTo;

    VariableAsciiSettings();
    // The roles padded with Skip or cut to the field count.
    void FitRoles();
    // The column array grown with start columns 1 or cut, ending with the
    // finish column, so that it holds count + 1 entries.
    void FitColumns();
    bool HasRole(char role) const;
    // The delimiter character ('\t', ';', ',', ' ' or the other character).
    char DelimiterChar() const;
};

// The layout kept between imports (in the settings, section "VariableAscii").
bool HasStoredLayout();
// Loads the stored delimited or fixed-width layout into the settings (data
// type, delimiter, field count, columns, roles and the lat/long option);
// false when none is stored.
bool LoadStoredLayout(VariableAsciiSettings& settings);
// Stores the layout of an import (one-per-line layouts apart from the others).
void StoreLayout(const VariableAsciiSettings& settings);

// One parsed point.
struct VariableAsciiRecord {
    std::string layer = "0";
    std::int64_t number = 1;  // as written: the job refuses what it cannot keep
    double x = 0, y = 0;
    double height = 1e15;  // NaN: the file's text is no number
    std::string code, description;
    std::int32_t roadNumber = 0;
    double chainage = 1e15, offset = 1e15;
    double designHeight = 1e15;
    std::uint8_t flags = 0;
    std::int64_t line = 0;  // line of the file it came from (the first of a group)
};

// ---- text helpers (used by the reader and its tests) ----------------------
// A plain decimal number at the start of the text (leading blanks skipped);
// ok is false when the text holds none, when its exponent has no digits
// ("1e") or when it is too large for a double (the value is then 0).
double ParseNumber(std::string_view text, bool* ok = nullptr);
// A whole number at the start of the text, as large as it is written (past
// 64 bits it stays at their largest): callers refuse what they cannot keep.
std::int64_t ParseInteger(std::string_view text, bool* ok = nullptr);
// Whether the text spells a value that is no finite number ("nan", "inf",
// "-Infinity", ...): a height written so is not "no height" but no number.
bool NamesNonFiniteNumber(std::string_view text);
// A number field of a survey line: its number; `blank` when it holds nothing
// but blanks; NaN (which the job refuses) when it holds something that is no
// number.
double NumberOrNaN(std::string_view text, double blank);
bool HasDigit(std::string_view text);
std::string Trim(const std::string& text);
std::string_view TrimView(std::string_view text);
// Splits a delimited line into count fields (quotes dropped; with the space
// delimiter runs of spaces count as one).
std::vector<std::string> SplitDelimited(const std::string& line, char delimiter, int count);
// The same into fields (reused from line to line).
void SplitDelimited(const std::string& line, char delimiter, int count,
                    std::vector<std::string>& fields);
// Splits a fixed-width line; false when the line ends before a required
// field's start column.
bool SplitFixed(const std::string& line, const std::vector<std::int16_t>& columns, int count,
                int required, std::vector<std::string>& fields);
// Fields after the last whose role is neither Code, Description nor Skip may
// be missing: the count of fields up to and including it.
int RequiredFields(const std::vector<char>& roles, int count);

// Reads a text file line by line in large blocks.
class TextLineReader {
public:
    // CannotOpen also for a folder, a pipe or a device, which is never opened.
    enum class Open { Ok, CannotOpen, Binary };

    TextLineReader() = default;
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    Open OpenFile(const std::string& path);
    // The next line (UTF-8, trailing white space removed); false at the end
    // of the file or at binary data (BinaryMet() then tells).
    bool Next(std::string& line);
    bool BinaryMet() const { return m_binary; }
    // The lines of the file as CountLines counts them (its line feeds, or its
    // carriage returns where it has none, and a last line without an end),
    // once Next has read to the end of the file; -1 before that or when a
    // zero byte stopped the reading.
    std::int64_t LinesCounted() const;
    void Close();

private:
    bool Fill();
    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0, m_end = 0;
    bool m_eof = false;
    bool m_binary = false;
    bool m_ended = false;  // Next has given every line
    bool m_lastUnended = false;
    std::int64_t m_lf = 0, m_cr = 0;  // line ends passed
};

// What the reader asks of the user. Tests script it; the import dialog shows
// the wizard and the small dialogs.
class VariableAsciiUi : public virtual ImportUi {
public:
    // The three wizard steps over the preview lines; false on Cancel.
    virtual bool RunWizard(const std::string& path, const std::vector<std::string>& preview,
                           VariableAsciiSettings& settings) = 0;
    // The start-number dialog; false on Cancel (the proposal stays).
    virtual bool AskStartNumber(std::int32_t& number) = 0;
    // All points or a range; false on Cancel. choice 0 all, 1 range.
    virtual bool AskAllOrRange(int& choice, std::int32_t& minimum, std::int32_t& maximum) = 0;
};

class CVariableAsciiImport {
public:
    static constexpr const char* kFilter = "All Ascii/Text Files (*.*)|*.*||";
    static constexpr const char* kBothHeights =
        "You are reading in points that have\nboth a Natural AND a design height.\nUse the design "
        "height when doing a combined surface.";
    static constexpr const char* kCannotOpen = "Can't open file %s";
    static constexpr const char* kEmptyFile =
        "The file %s is empty: there are no points in it to import.";
    static constexpr const char* kBinary =
        "The file %s holds binary data and cannot be read as a text file of points.\nNothing was "
        "imported.";

    explicit CVariableAsciiImport(CBrantlowDoc* doc);

    // The whole reading: file dialog (empty path), preview, wizard, start
    // number, height question, all-or-range, then the records. The outcome
    // tells Cancelled / Failed; records are left in the list.
    ImportSummary Read(const std::string& path, VariableAsciiUi* ui, platform::Prompt& prompt);

    // The reading after the questions (steps 8-12), with the answers given:
    // the first automatic number, the height flags and the range (used when
    // useRange). Tests call it directly.
    ImportSummary ReadRecords(const std::string& path, const VariableAsciiSettings& settings,
                              std::int32_t firstNumber, std::uint8_t heightFlags, bool useRange,
                              std::int32_t rangeMin, std::int32_t rangeMax,
                              platform::Prompt& prompt);

    // The lowest and highest point number of the records the reading would
    // make with these settings (a pass over the file); false, leaving both,
    // when it makes none with a number.
    bool PointNumberRange(const std::string& path, const VariableAsciiSettings& settings,
                          std::int32_t& lowest, std::int32_t& highest);

    // The preview: the first lines of the file (at most 1001).
    static TextLineReader::Open ReadPreview(const std::string& path,
                                            std::vector<std::string>& lines);

    // The height flags of an import (without the question's answer: both
    // heights give 4; the answer Yes adds 2).
    static std::uint8_t HeightFlags(const VariableAsciiSettings& settings, bool* bothHeights);

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_records.size()); }
    const VariableAsciiRecord& GetRecord(std::int32_t i) const;
    std::vector<VariableAsciiRecord>& Records() { return m_records; }
    bool IsLatLong() const { return m_bLatLong; }
    const VariableAsciiSettings& Settings() const { return m_settings; }

    // The next automatic number, kept for the run of the program.
    static std::int32_t NextAutomaticNumber();

    // With a sink each kept record goes to it as it is read instead of into
    // the list (a large file is then never held whole).
    using RecordSink = std::function<void(VariableAsciiRecord&)>;
    void SetSink(RecordSink sink) { m_sink = std::move(sink); }
    // The records the reading expects (the file's lines, or rows per record):
    // known once the reading has begun.
    std::int64_t ExpectedRecords() const { return m_nExpected; }

private:
    // Sets `malformed` to why the record cannot be a point (the first reason
    // met), leaving it as it is when the field reads well.
    void AddField(VariableAsciiRecord& record, char role, std::string_view text, bool onePerLine,
                  std::string& malformed, platform::Prompt& prompt, bool& roleErrorShown);

    CBrantlowDoc* m_pDoc;
    std::vector<VariableAsciiRecord> m_records;
    VariableAsciiSettings m_settings;
    bool m_bLatLong = false;
    RecordSink m_sink;
    // While the range of the file's numbers is sought: only the fields that
    // decide whether a record is kept are read.
    bool m_numbersOnly = false;
    std::int64_t m_nExpected = 0;
    // The lines of the file the number range was read from (its path), so
    // that the reading that follows need not count them again.
    std::string m_countedPath;
    std::int64_t m_countedLines = -1;
};

// Adds records to the job as they come: lat/long converted to the job's
// grid, progress every 100 points, the indexes rebuilt once at the end.
class CVariableAsciiAdder {
public:
    CVariableAsciiAdder(CBrantlowDoc& doc, platform::Progress& progress);
    ~CVariableAsciiAdder();
    void Add(const VariableAsciiRecord& record, bool latLong, std::int64_t expected);
    // Rebuilds the indexes and completes the summary.
    void Finish(ImportSummary& summary);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The import dialog's reader: reads the file and adds its points.
ImportSummary ButtonVariableAscii(ImportContext& context);

// Adds the records of a finished reading to the job (lat/long converted),
// with progress, and rebuilds the indexes once.
ImportSummary AddVariableAsciiPoints(CBrantlowDoc& doc, CVariableAsciiImport& reader,
                                     platform::Progress& progress, ImportSummary summary);

}  // namespace import
