// What the small text survey readers (Multiplane, Ditch Assist, AMW NEZ)
// share on top of the project's line reader and number parsing: the file's
// lines read whole, a number field checked to its last character, and the
// texts of the troubles they report (with the line and column where a line
// could not be read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportReader.h"

namespace import::textfmt {

inline constexpr const char* kCannotOpen = "File %s could not be opened";
inline constexpr const char* kEmptyFile = "The file %s holds no points.\nNothing was imported.";

enum class FileRead {
    Ok,
    CannotOpen,
    Binary,  // binary data from the start: nothing is a line
};

struct FileLines {
    std::vector<std::string> lines;  // trailing white space removed
    // Reading stopped at binary data met after the start (1-based line), 0 when none.
    std::int64_t stoppedAtLine = 0;
};

// Every line of the file through the shared line reader.
FileRead ReadFileLines(const std::string& path, FileLines& out);

// Where and why a line could not be read.
struct LineTrouble {
    std::int64_t line = 0;  // 1-based
    int column = 0;         // 1-based
    std::string what;       // "the easting is not a number", ...
    bool Any() const { return line > 0; }
};

// Reads line[from, to) as a decimal number: blanks around it are allowed,
// anything else that cannot belong to the number is a fault. On a fault the
// trouble names the field and the column of the first bad character (or of
// the field, when it is empty).
bool NumberField(std::string_view line, std::size_t from, std::size_t to, const char* fieldName,
                 std::int64_t lineNumber, double& value, LineTrouble& trouble);

// Whether the line holds nothing but white space.
bool IsBlankLine(std::string_view line);

// "Line 3, column 7 of /path/file.txt cannot be read: ...".
std::string LineErrorText(const std::string& path, const LineTrouble& trouble);
// Counts the line as skipped in the summary, with what was wrong and where
// ("... at column 7").
void NoteTrouble(ImportSummary& summary, const LineTrouble& trouble);
// The text with its "%s" replaced by the path.
std::string WithPath(const char* text, const std::string& path);

}  // namespace import::textfmt
