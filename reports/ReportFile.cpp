/*
 * Builds RTF and CSV reports in memory and puts them on disk in one step. An RTF write resets the
 * record, makes a header, converts the lines and closes the document, while WriteCsv joins lines
 * that are already formed. File output goes through ReplaceFileContents, which PdfReport::Finish
 * uses too, so a failed write leaves the earlier file as it was. The write methods return nothing:
 * the outcome stays in m_bError, m_errorText and m_reason until the next write clears them.
 */
#include "reports/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "reports/ReportText.h"

namespace reports {

namespace {

// The table opens with an empty entry, so \cf0 is the reader's automatic colour and the others
// count from 1: \cf2 is blue, \cf4 green and \cf6 red, the ones the markers use. Reordering the
// entries would recolour the reports.
constexpr const char* kColourTableFirst =
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
    "\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;\\red0\\green0\\blue127;\\red0\\green127\\blue127;"
    "\\red0\\green127\\blue0;";
constexpr const char* kColourTableSecond =
    "\\red127\\green0\\blue127;\\red127\\green0\\blue0;\\red127\\green127\\blue0;"
    "\\red127\\green127\\blue127;"
    "\\red192\\green192\\blue192;}";

struct Marker {
    const char* from;
    const char* to;
};
// The blank after each control word ends it and is not printed; without it, the letters that
// follow would be read as part of the word.
constexpr Marker kMarkers[] = {
    {"$tab$", "\\tab "}, {"$cf0$", "\\cf0 "}, {"$cf2$", "\\cf2 "}, {"$cf4$", "\\cf4 "},
    {"$cf6$", "\\cf6 "}, {"$b$", "\\b "},     {"$b0$", "\\b0 "},
};

// The search resumes after the inserted text, so a replacement is not scanned again. An empty
// "from" is not allowed: it would match at every position without end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

std::vector<ReportLine> TextLines(const std::vector<std::string>& lines)
{
    return std::vector<ReportLine>(lines.begin(), lines.end());
}

// A missing file is a success, with exists false and out untouched, which lets an append start a
// new document. Other stat errors fail, and so does anything but a regular file.
bool ReadWholeFile(const std::string& path, std::string& out, bool& exists)
{
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    if (!exists) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

}  // namespace

// Writes a temporary file and renames it over the target, so a reader finds the old contents or
// the new, not a part. On failure, opened tells whether the temporary file had been created, and
// error gets the system's text.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error,
                         bool* opened)
{
    if (opened) *opened = false;
    auto fail = [&](int code) {
        if (error) *error = std::strerror(code);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(EISDIR);
    // Kept in the target's directory, because rename cannot cross file systems. mkstemp replaces
    // the six X's to make the name unique.
    std::string temp = path + ".XXXXXX";
    // mkstemp gives access to the owner alone, hence the fchmod below: a umask of 022 leads to
    // 0644.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(errno);
    if (opened) *opened = true;
    // The file gets the permissions a newly created one would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // One write may take fewer bytes than offered, so p and left advance by what it took. An
    // interrupted call is simply repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close and unlink may change errno.
            const int code = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(code);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file. EINVAL means the file does not support syncing, and is let pass.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(code);
    }
    // Some file systems report a failed write only here, so the rename waits for this result.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fail(code);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fail(code);
    }
    return true;
}

// Blanks may surround the number but not split it. "1-2" passes the character test, yet strtod
// stops at the minus and the end check refuses it; "1e400" is refused as out of range.
bool IsCsvNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const std::size_t last = text.find_last_not_of(' ');
    const std::string number(text.substr(first, last - first + 1));
    // strtod would also take hex, "inf" and "nan": only decimal figures count.
    if (number.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    return end == number.c_str() + number.size() && errno != ERANGE && std::isfinite(value);
}

// A field that a spreadsheet could take for a formula gets a leading apostrophe unless it is a
// number: =A1 becomes '=A1, while -12.5 stays. This comes before the quoting, so the apostrophe
// lands inside the quotes: -5,2 ends as "'-5,2".
std::string CsvText(std::string_view text)
{
    std::string field(text);
    if (!field.empty()) {
        const char c = field[0];
        const bool formula = c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
        if (formula && !IsCsvNumber(field)) field.insert(field.begin(), '\'');
    }
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvText(fields[i]);
    }
    return line;
}

CReportFile::CReportFile() = default;

CReportFile::CReportFile(const std::vector<std::string>& lines, std::string& target, bool newFile,
                         bool landscape, bool toString)
{
    WriteRtf(lines, target, newFile, landscape, toString);
}

void CReportFile::ResetRecord()
{
    m_paperWidth = m_paperHeight = 0;
    m_marginLeft = m_marginRight = m_marginTop = m_marginBottom = 0;
    m_fontSize = 9;
    m_bError = false;
    m_errorText.clear();
    m_reason.clear();
}

void CReportFile::Fail(const std::string& message)
{
    m_bError = true;
    m_errorText = message;
    if (m_announce) platform::CurrentPrompt().Message(message);
}

void CReportFile::Announce(const std::string& path)
{
    if (m_announce) platform::CurrentPrompt().Message(Sprintf(reports::kFileCreated, path.c_str()));
}

// Lines go out as they are, without quoting, so fields have to pass through CsvLine first. An
// empty list writes an empty file.
void CReportFile::WriteCsv(const std::vector<std::string>& lines, const std::string& path)
{
    m_bError = false;
    m_errorText.clear();
    m_reason.clear();
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    std::string reason;
    bool opened = false;
    if (!ReplaceFileContents(path, bytes, &reason, &opened)) {
        Fail(opened ? std::string(reports::kErrorWritingCsv)
                    : Sprintf(reports::kErrorOpening, path.c_str()));
        m_reason = reason;
        return;
    }
    Announce(path);
}

std::string CReportFile::Header(bool landscape, bool full) const
{
    std::string h = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}";
    // RTF counts font sizes in half-points: 9 gives \fs18.
    h += Sprintf("\\fs%1d ", 2 * m_fontSize);
    if (landscape) {
        // Sizes are in twips, 1440 to the inch: 11 by 8.5 inches.
        h += "\\landscape\\paperw15840\\paperh12240 ";
    } else if (full && m_paperWidth > 0 && m_paperHeight > 0) {
        if (m_paperWidth > m_paperHeight)
            h += Sprintf("\\landscape\\paperw%1d\\paperh%1d ", m_paperWidth, m_paperHeight);
        else
            h += Sprintf("\\paperh%1d\\paperw%1d ", m_paperHeight, m_paperWidth);
    }
    if (full && m_marginLeft > 0)
        h += Sprintf("\\margl%1d\\margr%1d\\margt%1d\\margb%1d ", m_marginLeft, m_marginRight,
                     m_marginTop, m_marginBottom);
    h += kColourTableFirst;
    h += kColourTableSecond;
    return h;
}

std::string CReportFile::EscapeText(std::string_view utf8)
{
    return Escape(utf8, true);
}

// The text becomes single bytes first, because the \' escape takes one byte as two hex digits: é
// turns into e9 and comes out as \'e9. Backslashes and braces get a backslash, or they would be
// read as RTF syntax.
std::string CReportFile::Escape(std::string_view utf8, bool tabAsWord)
{
    static const char kHex[] = "0123456789abcdef";
    const std::string bytes = platform::Utf8ToCp1252(utf8);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            if (tabAsWord)
                out += "\\tab ";
            else
                out += '\t';  // a reader takes the tab character itself as a tab
        } else if (c == '\n') {
            out += "\\line ";
        } else if (c < 0x20 || c == 0x7f) {
            // carriage returns and other controls have no place in the text
        } else if (c >= 0x80) {
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 0x0f];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CReportFile::ConvertLine(std::string_view line)
{
    // The markers hold no character that escaping changes, so escaping first
    // leaves them intact and the control words they bring stay single.
    std::string out = Escape(line, false);
    // "$b$Total$b0$" comes out as "\b Total\b0 ".
    for (const Marker& m : kMarkers) ReplaceAll(out, m.from, m.to);
    return out;
}

// Raw lines are copied without escaping and without \par, so they must bring their own control
// words and balanced braces.
void CReportFile::AppendBody(std::string& out, const std::vector<ReportLine>& lines)
{
    for (const ReportLine& line : lines) {
        if (line.raw) {
            out += line.text;
            continue;
        }
        out += ConvertLine(line.text);
        out += "\\par \r\n";
    }
}

// With toString, target receives the document itself; otherwise it is the path to write to.
void CReportFile::WriteRtf(const std::vector<std::string>& lines, std::string& target, bool newFile,
                           bool landscape, bool toString)
{
    if (toString)
        WriteRtfToString(lines, target, landscape);
    else
        WriteRtfToFile(lines, target, newFile, landscape);
}

void CReportFile::WriteRtfToFile(const std::vector<std::string>& lines, const std::string& path,
                                 bool newFile, bool landscape)
{
    WriteRtfToFile(TextLines(lines), path, newFile, landscape);
}

void CReportFile::WriteRtfToFile(const std::vector<ReportLine>& lines, const std::string& path,
                                 bool newFile, bool landscape)
{
    ResetRecord();
    if (lines.empty()) {
        Fail(reports::kNothingToDisplay);
        return;
    }
    std::string doc;
    if (!newFile) {
        bool exists = false;
        if (!ReadWholeFile(path, doc, exists)) {
            Fail(Sprintf(reports::kErrorOpening, path.c_str()));
            return;
        }
        // An append takes off the closing brace, which must be the last byte, adds the body and
        // closes the document again. A missing file, or one under 20 bytes, is not taken for a
        // document, and a new header replaces it.
        if (doc.size() >= 20)
            doc.pop_back();  // the earlier document's closing brace
        else
            doc = Header(landscape, false);
    } else {
        doc = Header(landscape, true);
    }
    AppendBody(doc, lines);
    doc += "}";
    std::string reason;
    bool opened = false;
    // If no temporary file could be created, the message speaks of opening; after that point it
    // speaks of writing.
    if (!ReplaceFileContents(path, doc, &reason, &opened)) {
        Fail(opened ? Sprintf(reports::kErrorWritingRtf, path.c_str())
                    : Sprintf(reports::kErrorOpening, path.c_str()));
        m_reason = reason;
        return;
    }
    Announce(path);
}

void CReportFile::WriteRtfToString(const std::vector<std::string>& lines, std::string& out,
                                   bool landscape)
{
    WriteRtfToString(TextLines(lines), out, landscape);
}

// Adds to whatever out already holds. An empty list leaves it untouched and records no error,
// unlike the file version.
void CReportFile::WriteRtfToString(const std::vector<ReportLine>& lines, std::string& out,
                                   bool landscape)
{
    ResetRecord();
    if (lines.empty()) return;
    out += Header(landscape, true);
    AppendBody(out, lines);
    out += "}";
}

}  // namespace reports
