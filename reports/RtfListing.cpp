#include "reports/RtfListing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Cp1252.h"

namespace reports {

namespace {

// Courier New at 9 point (RTF counts half points).
constexpr const char* kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
    "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n";
constexpr const char* kPortrait = "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\r\n";
constexpr const char* kLandscape =
    "\\landscape\\paperw16838\\paperh11906\\margl1134\\margr1134\\margt1134\\margb1134\r\n";
constexpr const char* kBody = "\\pard\\plain\\f0\\fs18\r\n";

}  // namespace

std::string RtfEscape(std::string_view utf8)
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
            out += "\\tab ";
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

std::string RtfListingText(const std::vector<std::string>& lines, bool landscape)
{
    std::string doc = kHeader;
    doc += landscape ? kLandscape : kPortrait;
    doc += kBody;
    for (const std::string& line : lines) {
        doc += RtfEscape(line);
        doc += "\\par\r\n";
    }
    doc += "}\r\n";
    return doc;
}

bool WriteRtfListing(const std::vector<std::string>& lines, const std::string& path, bool landscape,
                     std::string* error)
{
    const std::string doc = RtfListingText(lines, landscape);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(doc.data(), 1, doc.size(), file) == doc.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error)
            *error = std::strerror(written ? errno : savedErrno);
        return false;
    }
    return true;
}

}  // namespace reports
