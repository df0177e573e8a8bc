// The report writer: a report laid out as text lines becomes a CSV file or a
// Rich Text Format document in 9-point Courier New, with a small mark-up of
// colours, tabs and bold inside the lines:
//
//   $tab$  tab          $cf0$ automatic colour   $cf2$ blue
//   $b$    bold on      $cf4$ green              $cf6$ red
//   $b0$   bold off
//
// Lines are UTF-8 in memory. In the RTF they are Windows-1252: backslashes and
// braces are escaped, characters above 0x7F written as \'hh, a line feed
// becomes \line; a tab character stays one (readers take it as a tab). RTF
// control words of a caller's own go in as raw lines (ReportLine::Raw), never
// by sniffing a line's first character. CSV lines are
// written unchanged, each ending in CR LF.
//
// Files are written to a temporary file beside the target and renamed over it,
// so a failed write never leaves a half-written report. Every failure is told
// through the current prompt and sets m_bError; a report that was not written
// is never announced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reports {

// One line of an RTF report: text (converted) or the caller's own RTF (raw,
// written exactly as given, with no paragraph mark after it).
struct ReportLine {
    std::string text;
    bool raw = false;

    ReportLine() = default;
    ReportLine(std::string t) : text(std::move(t)) {}  // NOLINT: text lines read naturally
    ReportLine(const char* t) : text(t) {}             // NOLINT
    static ReportLine Raw(std::string rtf)
    {
        ReportLine line(std::move(rtf));
        line.raw = true;
        return line;
    }
};

class CReportFile {
public:
    // Paper size and margins 0 (not given), the error flag clear.
    CReportFile();
    // Declares the writer and writes the RTF in one statement; the caller then
    // tests m_bError. Without toString the target is a path (a new file when
    // newFile is set, else appended to an RTF written earlier by this writer);
    // with it the document is appended to the target string.
    CReportFile(const std::vector<std::string>& lines, std::string& target, bool newFile,
                bool landscape, bool toString);

    // Each line, then CR LF. An empty array gives an empty file.
    void WriteCsv(const std::vector<std::string>& lines, const std::string& path);

    void WriteRtf(const std::vector<std::string>& lines, std::string& target, bool newFile,
                  bool landscape, bool toString);
    void WriteRtfToFile(const std::vector<ReportLine>& lines, const std::string& path, bool newFile,
                        bool landscape);
    void WriteRtfToFile(const std::vector<std::string>& lines, const std::string& path,
                        bool newFile, bool landscape);
    // Appends the whole document to `out`; nothing for no lines. No file, no
    // message, the error flag left clear.
    void WriteRtfToString(const std::vector<ReportLine>& lines, std::string& out, bool landscape);
    void WriteRtfToString(const std::vector<std::string>& lines, std::string& out, bool landscape);

    // The RTF body text of one line (without "\par " and the line end).
    static std::string ConvertLine(std::string_view line);
    // Escaping only (no mark-up): \ { } doubled or escaped, Windows-1252 with
    // \'hh above 0x7F, a tab as \tab, a line feed as \line, other controls dropped.
    static std::string EscapeText(std::string_view utf8);

    std::int32_t m_paperWidth = 0;   // twips; 0 = not given
    std::int32_t m_paperHeight = 0;  // twips; 0 = not given
    std::int32_t m_marginLeft = 0;   // twips; 0 = not given
    std::int32_t m_marginRight = 0;
    std::int32_t m_marginTop = 0;
    std::int32_t m_marginBottom = 0;
    std::int32_t m_fontSize = 9;  // points
    bool m_bError = false;

    // Off for callers that tell the user about the file themselves: the writer
    // then shows neither "file %s created" nor its error boxes (m_errorText
    // still holds the reason).
    bool m_announce = true;
    // The message of the last failure and the system's reason for it (empty
    // after a success, the reason empty when there was none to give).
    std::string m_errorText;
    std::string m_reason;

private:
    static std::string Escape(std::string_view utf8, bool tabAsWord);
    void ResetRecord();
    std::string Header(bool landscape, bool full) const;
    static void AppendBody(std::string& out, const std::vector<ReportLine>& lines);
    void Fail(const std::string& message);
    void Announce(const std::string& path);
};

// The messages of the writer.
inline constexpr const char* kFileCreated = "file %s created";
inline constexpr const char* kErrorOpening = "error opening file %s";
inline constexpr const char* kErrorWritingCsv =
    "error writing to csv file (make sure file is not already open in another program - aborting";
inline constexpr const char* kErrorWritingRtf =
    "error writing to rtf file %s (make sure file is not already open in another program - "
    "aborting";
inline constexpr const char* kNothingToDisplay = "There is nothing to display/print!";

// One field of a CSV line, as RFC 4180 has it: quoted (quotes doubled) when
// it holds a comma, a quote or a line break. A field a spreadsheet would run
// as a formula (one starting with = + - @, a tab or a carriage return) gets
// a leading apostrophe, so that it is read as text; a real number (blanks
// around it allowed, "-12.5", "+3", "1e6") stays a number.
std::string CsvText(std::string_view text);
// Whether the field, less blanks at either end, is a finite real number.
bool IsCsvNumber(std::string_view text);
// The fields, each through CsvText, joined by commas.
std::string CsvLine(const std::vector<std::string>& fields);

// Writes `bytes` to path through a temporary file in the same folder that is
// renamed over it. False with the reason in *error; *opened tells whether the
// temporary file could be made at all (a failure after that is a write error).
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error,
                         bool* opened = nullptr);

}  // namespace reports
