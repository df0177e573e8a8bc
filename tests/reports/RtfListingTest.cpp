// The RTF listing writer: escaping, and a structural read of the document it
// writes (balanced groups, the font table, one paragraph per line, the text
// coming back as it went in).
#include "reports/RtfListing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Cp1252.h"

namespace {

// What ParseRtf found. ok is set only after the whole document was read without a fault; on an
// early return error gives the reason and the other fields hold what was read up to that point.
struct ParsedRtf {
    bool ok = false;
    std::string error;
    std::vector<std::string> controlWords;  // every control word met, in order
    std::string fontTable;                  // the text of the font table group
    std::string colourTable;                // the text of the colour table group
    std::vector<std::string> paragraphs;    // body text (CP1252), split at \par
};

// A small RTF reader: groups, control words with their numeric parameter,
// control symbols (\\ \{ \} \'hh) and plain text. The destination group
// \fonttbl collects its text separately.
ParsedRtf ParseRtf(const std::string& doc)
{
    ParsedRtf r;
    int depth = 0;
    // The depth of each table's group, or -1 while outside it. Text in groups nested inside a
    // table still counts as the table's, because only a closing brace at the recorded depth ends
    // it.
    int fontTableDepth = -1;
    int colourTableDepth = -1;
    std::string current;
    bool first = true;
    for (std::size_t i = 0; i < doc.size();) {
        const char c = doc[i];
        if (first) {
            if (doc.compare(0, 6, "{\\rtf1") != 0) {
                r.error = "does not start with {\\rtf1";
                return r;
            }
            first = false;
        }
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            // Compared before depth is lowered, because the table's depth was recorded inside its
            // group: a table opened at depth 2 ends at the brace met while depth is still 2.
            if (depth == fontTableDepth) fontTableDepth = -1;
            if (depth == colourTableDepth) colourTableDepth = -1;
            --depth;
            ++i;
            if (depth < 0) {
                r.error = "unbalanced }";
                return r;
            }
            // Once the outermost group is closed, only line ends may follow.
            if (depth == 0 && doc.find_first_not_of("\r\n", i) != std::string::npos) {
                r.error = "text after the document's group";
                return r;
            }
            continue;
        }
        // Line ends in the source are not text in RTF. Skipping them keeps the CR LF that follows
        // a \par out of the next paragraph.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Chosen anew for each character or control word, so text returns to the body as soon as a
        // table's group has ended.
        std::string* sink = fontTableDepth >= 0     ? &r.fontTable
                            : colourTableDepth >= 0 ? &r.colourTable
                                                    : &current;
        if (c == '\\') {
            if (i + 1 >= doc.size()) {
                r.error = "backslash at the end";
                return r;
            }
            const char n = doc[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                *sink += n;
                i += 2;
                continue;
            }
            if (n == '\'') {
                // The escape needs two hex digits, at i + 2 and i + 3. For example \'e9 gives the
                // single byte 0xE9, which stays CP1252 until the caller converts it.
                if (i + 3 >= doc.size()) {
                    r.error = "short \\'";
                    return r;
                }
                *sink += static_cast<char>(std::stoi(doc.substr(i + 2, 2), nullptr, 16));
                i += 4;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(n))) {
                r.error = std::string("unknown control symbol ") + n;
                return r;
            }
            std::size_t j = i + 1;
            while (j < doc.size() && std::isalpha(static_cast<unsigned char>(doc[j]))) ++j;
            const std::string word = doc.substr(i + 1, j - i - 1);
            // The number is skipped and not kept: \fs18 is recorded as the word fs, and reading
            // goes on after its delimiter.
            if (j < doc.size() &&
                (doc[j] == '-' || std::isdigit(static_cast<unsigned char>(doc[j])))) {
                ++j;
                while (j < doc.size() && std::isdigit(static_cast<unsigned char>(doc[j]))) ++j;
            }
            if (j < doc.size() && doc[j] == ' ') ++j;  // the delimiter belongs to the control word
            r.controlWords.push_back(word);
            if (word == "fonttbl")
                fontTableDepth = depth;
            else if (word == "colortbl")
                colourTableDepth = depth;
            else if (word == "par") {
                // Pushed even when empty, so that a blank line of the listing counts as a
                // paragraph and the indexes stay in step with the input lines.
                r.paragraphs.push_back(current);
                current.clear();
            } else if (word == "tab")
                *sink += '\t';
            else if (word == "line")
                *sink += '\n';
            i = j;
            continue;
        }
        // Characters outside ASCII have to arrive as \' escapes, so a raw high byte means that the
        // escaping was missed.
        if (static_cast<unsigned char>(c) >= 0x80) {
            r.error = "raw byte above 0x7f";
            return r;
        }
        *sink += c;
        ++i;
    }
    if (depth != 0) {
        r.error = "unbalanced {";
        return r;
    }
    // Each paragraph is closed by its own \par, the last one too, so body text left over here
    // means that a line was not ended.
    if (!current.empty()) {
        r.error = "text after the last \\par";
        return r;
    }
    r.ok = true;
    return r;
}

bool HasWord(const ParsedRtf& r, const std::string& word)
{
    for (const auto& w : r.controlWords)
        if (w == word) return true;
    return false;
}

}  // namespace

TEST(RtfListingTest, EscapesSpecialCharactersAndNonAscii)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text 123", "plain text 123"},
        {"C:\\data\\job", "C:\\\\data\\\\job"},
        {"{braces}", "\\{braces\\}"},
        {"caf\xc3\xa9", "caf\\'e9"},    // é
        {"\xe2\x82\xac 5", "\\'80 5"},  // euro sign is 0x80 in CP1252
        {"a\tb", "a\\tab b"},
        {"one\r\ntwo", "one\\line two"},
        {"\xe4\xb8\xad", "?"},  // no CP1252 byte
    };
    // A CR LF pair gives one \line and not two. The blank after \tab and \line is the delimiter
    // that keeps the next letter from being read as part of the control word.
    for (const auto& c : cases) EXPECT_EQ(reports::RtfEscape(c.in), c.out) << c.in;
}

TEST(RtfListingTest, DocumentIsWellFormedAndGivesBackEveryLine)
{
    // Lines that are easy to damage: columns held by runs of blanks, an empty line, backslashes
    // and braces, and characters outside ASCII.
    const std::vector<std::string> lines = {
        "local scale 0.9996  utm scale 0.9997",
        "Point      East         North           Latitude          Longitude",
        "       1   500000.000  6000000.000       -33.123456       147.000000   MB point",
        "",
        "path C:\\jobs\\{x}",
        "Se\xc3\xb1or \xc2\xb0 degrees",
    };
    const std::string doc = reports::RtfListingText(lines);
    const ParsedRtf parsed = ParseRtf(doc);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(HasWord(parsed, "ansi"));
    EXPECT_TRUE(HasWord(parsed, "fs"));
    EXPECT_NE(parsed.fontTable.find("Courier New;"), std::string::npos);
    // Looked up in the raw document because the parser drops the numbers; \fs counts half points,
    // so 18 is 9 point.
    EXPECT_NE(doc.find("\\fs18"), std::string::npos);  // 9 point
    // This has to stop the test on a mismatch, as the loop below uses the same index for both
    // lists.
    ASSERT_EQ(parsed.paragraphs.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(platform::Cp1252ToUtf8(parsed.paragraphs[i]), lines[i]) << i;
    EXPECT_FALSE(HasWord(parsed, "landscape"));
    EXPECT_TRUE(HasWord(ParseRtf(reports::RtfListingText(lines, true)), "landscape"));
}

TEST(RtfListingTest, EmptyListingIsStillADocument)
{
    // No lines still give a complete document with balanced groups, whereas the string form of
    // CReportFile adds nothing for an empty list.
    const ParsedRtf parsed = ParseRtf(reports::RtfListingText({}));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.paragraphs.empty());
}

TEST(RtfListingTest, WritesTheFileAndReportsOneThatCannotBeCreated)
{
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X characters.
    char pattern[] = "/tmp/brantlow-rtf-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/listing.rtf";
    {
        // The inner block closes this stream, so the old text is on disk before the listing
        // replaces it.
        std::ofstream old(path);
        old << "an older, longer file that must be replaced completely ......................";
    }
    ASSERT_TRUE(reports::WriteRtfListing({"one", "two"}, path));
    // Binary mode keeps the CR LF pairs as they are for the byte comparison with the string form.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), reports::RtfListingText({"one", "two"}));

    std::string error;
    EXPECT_FALSE(reports::WriteRtfListing({"x"}, dir + "/no/such/folder/x.rtf", false, &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}
