/*
 * Reads a text file into lines, checks number fields by column range, and words the troubles
 * found. A LineTrouble carries the line, column and reason from NumberField to LineErrorText,
 * which words a failed import, or to NoteTrouble, which counts a skipped line.
 */
#include "import/TextFormatLines.h"

#include <cstdio>

#include "import/VariableAscii.h"

namespace import::textfmt {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool CanBelongToNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

}  // namespace

FileRead ReadFileLines(const std::string& path, FileLines& out)
{
    out = FileLines{};
    TextLineReader reader;
    switch (reader.OpenFile(path)) {
    case TextLineReader::Open::CannotOpen:
        return FileRead::CannotOpen;
    case TextLineReader::Open::Binary:
        return FileRead::Binary;
    case TextLineReader::Open::Ok:
        break;
    }
    std::string line;
    while (reader.Next(line)) out.lines.push_back(line);
    if (reader.BinaryMet()) {
        if (out.lines.empty()) return FileRead::Binary;
        // The line after the last one read: with two lines read, this is 3.
        out.stoppedAtLine = static_cast<std::int64_t>(out.lines.size()) + 1;
    }
    return FileRead::Ok;
}

bool NumberField(std::string_view line, std::size_t from, std::size_t to, const char* fieldName,
                 std::int64_t lineNumber, double& value, LineTrouble& trouble)
{
    // Clamping both ends makes a field beyond a short line empty, and so reported as missing,
    // instead of reading past the end.
    to = std::min(to, line.size());
    from = std::min(from, to);
    std::size_t b = from, e = to;
    while (b < e && IsBlank(line[b])) ++b;
    while (e > b && IsBlank(line[e - 1])) --e;
    auto fail = [&](std::size_t at, const char* why) {
        trouble.line = lineNumber;
        trouble.column = static_cast<int>(at) + 1;
        trouble.what = std::string(fieldName) + why;
        return false;
    };
    if (b == e) return fail(b, " is missing");
    // Finds the exact column of a stray character: "12x" read from 0 fails at index 2, column 3.
    // Allowed characters in a wrong order are left to ParseNumber, and the column is then the
    // field's start.
    for (std::size_t i = b; i < e; ++i)
        if (!CanBelongToNumber(line[i])) return fail(i, " is not a number");
    bool ok = false;
    value = ParseNumber(line.substr(b, e - b), &ok);
    if (!ok) return fail(b, " is not a number");
    return true;
}

bool IsBlankLine(std::string_view line)
{
    for (char c : line)
        if (!IsBlank(c) && c != '\r' && c != '\n') return false;
    return true;
}

std::string WithPath(const char* text, const std::string& path)
{
    std::string out = text;
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, path);
    return out;
}

std::string LineErrorText(const std::string& path, const LineTrouble& t)
{
    char head[128];
    std::snprintf(head, sizeof head, "Line %lld, column %d of ", static_cast<long long>(t.line),
                  t.column);
    // The path is joined outside the fixed buffer, so its length cannot cut the message.
    return std::string(head) + path + " cannot be read: " + t.what + ".\nNothing was imported.";
}

void NoteTrouble(ImportSummary& summary, const LineTrouble& t)
{
    char tail[32];
    std::snprintf(tail, sizeof tail, " at column %d", t.column);
    summary.NoteSkipped(t.line, t.what + tail);
}

}  // namespace import::textfmt
