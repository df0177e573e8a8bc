/*
 * Turns the bytes of an XML file into checked UTF-8, parses them with pugixml and finds elements
 * by tag text, giving results as byte offsets. Input goes through DecodeXml, or skips it when a
 * file is already valid UTF-8, and ends in LoadText, which parses m_text. Searches don't use the
 * parsed tree: the first one scans m_text into m_spans, a list of element offsets in order of
 * their start, and Find looks there. A text must therefore be loaded before a search, and offsets
 * count from the decoded text, not the file's bytes.
 */
#include "import/XmlText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

#include "import/SourceFile.h"
#include "platform/Cp1252.h"

namespace import {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters pass
// through untouched.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The format must take a string and then an int, in that order. Text beyond 511 bytes is cut off,
// which a long element name can cause.
std::string Printf(const char* format, const std::string& a, int n)
{
    char text[512];
    std::snprintf(text, sizeof text, format, a.c_str(), n);
    return text;
}

// The format must hold exactly one %d and no other conversion.
std::string WithLine(const char* format, int line)
{
    char text[256];
    std::snprintf(text, sizeof text, format, line);
    return text;
}

// The encoding the declaration at the start of the (ASCII-compatible) text
// names, lower-cased; empty when it names none.
std::string DeclaredEncoding(std::string_view text)
{
    // The declaration counts only at the very first byte, so callers strip a byte-order mark
    // before they ask.
    if (text.substr(0, 5) != "<?xml") return "";
    const auto close = text.find("?>");
    const std::string_view decl = text.substr(0, close);
    auto at = decl.find("encoding");
    if (at == std::string_view::npos) return "";
    at = decl.find('=', at);
    if (at == std::string_view::npos) return "";
    // Blanks are allowed after the equals sign, so encoding = "UTF-8" gives utf-8 just as the
    // tight form does.
    ++at;
    while (at < decl.size() &&
           (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return "";
    const char quote = decl[at];
    // The value ends at the same kind of quote that opened it; a missing one counts as no encoding
    // named.
    const auto end = decl.find(quote, at + 1);
    if (end == std::string_view::npos) return "";
    return Lower(std::string(decl.substr(at + 1, end - at - 1)));
}

// Expects the bytes after any byte-order mark. Lines are counted while decoding, so that an error
// can name the line of the broken character.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out, std::string& error)
{
    if (bytes.size() % 2 != 0) {
        error = "The file is written in UTF-16 but ends in the middle of a character.";
        return false;
    }
    out.clear();
    // One output byte per two input bytes is exact for plain ASCII; the string grows by itself for
    // other text.
    out.reserve(bytes.size() / 2);
    int line = 1;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>((a << 8) | b)
                         : static_cast<char32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // At the end of the input the missing second half reads as 0, which fails the range
            // check below and is reported as a broken character.
            const char32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                error = WithLine(
                    "The file is written in UTF-16 but holds a broken character on line %d.", line);
                return false;
            }
            // Each half carries ten bits above the first 0x10000 characters: D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2 passes the second half,
            // which would otherwise be refused as a stray one.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A second half with no first half before it is refused as well.
            error = WithLine(
                "The file is written in UTF-16 but holds a broken character on line %d.", line);
            return false;
        }
        if (c == '\n') ++line;
        platform::AppendUtf8(out, c);
    }
    return true;
}

// The line of the first byte that is not part of well-formed UTF-8.
int FirstBadUtf8Line(std::string_view text)
{
    // Find the shortest prefix that is still valid, line by line.
    int line = 1;
    std::size_t begin = 0;
    // The comparison includes the size, so that the empty line after a final newline is still
    // visited and the loop ends there.
    while (begin <= text.size()) {
        auto nl = text.find('\n', begin);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        // Cutting at newlines can't split a good character, because every byte of a multi-byte
        // UTF-8 character is above 127.
        if (!platform::IsValidUtf8(text.substr(begin, end - begin))) return line;
        if (nl == std::string_view::npos) break;
        begin = nl + 1;
        ++line;
    }
    return line;
}

// The slash is in the set so that the name in "<a/>" ends after the a.
bool IsNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The tag text's name: "<Parcels" -> "Parcels", "</name>" -> "name".
std::string TagName(const std::string& tag, bool& exact)
{
    std::size_t b = 0, e = tag.size();
    while (b < e && (tag[b] == '<' || tag[b] == '/' || tag[b] == ' ')) ++b;
    // A trailing ">" asks for the whole name; without it the name is only a beginning, so
    // "<Parcel" also finds Parcels. This must be read before the loop below strips the ">".
    exact = e > b && tag[e - 1] == '>';
    while (e > b && (tag[e - 1] == '>' || tag[e - 1] == ' ' || tag[e - 1] == '/')) --e;
    return tag.substr(b, e - b);
}

// An inexact empty name fits every element, so an empty closing tag puts no condition on the
// search.
bool NameMatches(std::string_view local, const std::string& name, bool exact)
{
    if (exact) return local == name;
    return local.substr(0, name.size()) == name;
}

}  // namespace

// Drops the namespace prefix: "gml:pos" gives "pos". A null name gives an empty view; otherwise
// the view points into the caller's characters and lives no longer than they do.
std::string_view LocalName(const char* name)
{
    std::string_view s = name ? name : "";
    const auto colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

int LineOf(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The byte-order mark or the first two bytes settle the character width, then the declared
// encoding must agree with it. On success utf8 holds no byte-order mark and no zero character.
bool DecodeXml(std::string_view bytes, std::string& utf8, std::string& error)
{
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    utf8.clear();
    // UTF-32 must be tested before UTF-16, since its little-endian mark FF FE 00 00 begins with
    // the UTF-16 mark FF FE. The lengths are given because a plain literal would end at its first
    // zero byte.
    if (starts(std::string_view("\xFF\xFE\x00\x00", 4)) ||
        starts(std::string_view("\x00\x00\xFE\xFF", 4))) {
        error = "The file is written in UTF-32, which this program does not read.";
        return false;
    }
    int utf16 = 0;  // 1 little-endian, 2 big-endian
    bool bom8 = false;
    if (starts("\xEF\xBB\xBF")) {
        bom8 = true;
        bytes.remove_prefix(3);
    } else if (starts("\xFF\xFE")) {
        utf16 = 1;
        bytes.remove_prefix(2);
    } else if (starts("\xFE\xFF")) {
        utf16 = 2;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        // Without a mark, a "<" paired with a zero byte shows both the width and the byte order.
        utf16 = 1;
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        utf16 = 2;
    }
    if (utf16) {
        if (!DecodeUtf16(bytes, utf16 == 2, utf8, error)) return false;
        const std::string declared = DeclaredEncoding(utf8);
        // The plain names fit either byte order, while utf-16le and utf-16be must match the order
        // found. The declaration can only be read after decoding, so the text is dropped again
        // when it does not fit.
        const bool fits = declared.empty() || declared == "utf-16" || declared == "ucs-2" ||
                          declared == (utf16 == 1 ? "utf-16le" : "utf-16be");
        if (!fits) {
            error = "The file is written in UTF-16 but declares the encoding \"" + declared + "\".";
            utf8.clear();
            return false;
        }
    } else {
        // Old DOS tools end a text file with 0x1A.
        const auto eof = bytes.find('\x1A');
        // Done for one-byte text only: in UTF-16 the byte 0x1A can be half of an ordinary
        // character.
        if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
        const std::string declared = DeclaredEncoding(bytes);
        if (declared.empty() || declared == "utf-8" || declared == "utf8") {
            if (!platform::IsValidUtf8(bytes)) {
                error =
                    WithLine(declared.empty() ? "The file declares no encoding, so it must be "
                                                "UTF-8, but line %d holds bytes that are not UTF-8."
                                              : "The file declares the encoding UTF-8, but line %d "
                                                "holds bytes that are not UTF-8.",
                             FirstBadUtf8Line(bytes));
                return false;
            }
            utf8.assign(bytes);
        } else if (bom8) {
            // Reached only when the declaration names something other than UTF-8, so it
            // contradicts the mark.
            error = "The file begins with the UTF-8 byte-order mark but declares the encoding \"" +
                    declared + "\".";
            return false;
        } else if (declared == "iso-8859-1" || declared == "latin1" || declared == "latin-1" ||
                   declared == "iso_8859-1" || declared == "l1") {
            // In ISO-8859-1 each byte is its own code point: 0xE9 becomes U+00E9, written in UTF-8
            // as C3 A9.
            for (unsigned char c : bytes) platform::AppendUtf8(utf8, c);
        } else if (declared == "windows-1252" || declared == "cp1252") {
            utf8 = platform::Cp1252ToUtf8(bytes);
        } else if (declared == "us-ascii" || declared == "ascii") {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                if (static_cast<unsigned char>(bytes[i]) > 127) {
                    error = WithLine(
                        "The file declares the encoding US-ASCII, but line %d holds other "
                        "characters.",
                        LineOf(bytes, i));
                    return false;
                }
            utf8.assign(bytes);
        } else if (declared.rfind("utf-16", 0) == 0 || declared == "ucs-2") {
            // The prefix test also takes in utf-16le and utf-16be; real two-byte text has gone
            // through the other branch already.
            error = "The file declares the encoding \"" + declared +
                    "\" but is written with one byte per character.";
            return false;
        } else {
            error = "The file declares the encoding \"" + declared +
                    "\", which this program does not read.";
            return false;
        }
    }
    // Checked after decoding so that it covers all encodings alike, including a zero character in
    // UTF-16. XML does not allow one.
    const auto zero = utf8.find('\0');
    if (zero != std::string::npos) {
        error = WithLine("The file holds a zero character on line %d.", LineOf(utf8, zero));
        utf8.clear();
        return false;
    }
    return true;
}

// ---- the parsed text -------------------------------------------------------------------------

bool CXmlText::LoadFile(const std::string& path, std::string& error)
{
    // Everything from an earlier load is dropped before the file is opened, so a failed load does
    // not leave the old document behind.
    m_doc.reset();
    m_spans.clear();
    m_indexed = false;
    m_text.clear();
    // The file is closed on every way out; a null handle is never passed to fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenSourceFile(path), &std::fclose);
    struct stat st {};
    if (!in || ::fstat(::fileno(in.get()), &st) != 0) {
        error = CannotOpenText("File %s could not be opened", path);
        return false;
    }
    // Search results are signed 32-bit offsets, so the size must stay below 2147483647 bytes for
    // each of them to fit.
    if (st.st_size >= std::numeric_limits<std::int32_t>::max()) {
        error = "The file is too large to be read (2 GB or more).";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
        error = "File " + path + " could not be opened";
        return false;
    }
    // Most files are UTF-8 already: they are checked where they lie.
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // The declaration is looked for past the mark, since DeclaredEncoding wants it at the first
    // byte.
    const std::string_view body = std::string_view(bytes).substr(bom ? 3 : 0);
    const std::string declared = DeclaredEncoding(body);
    // A zero in either of the first two bytes is enough to leave this short way and let DecodeXml
    // decide.
    const bool utf16 = bytes.compare(0, 2, "\xFF\xFE") == 0 ||
                       bytes.compare(0, 2, "\xFE\xFF") == 0 ||
                       (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0'));
    if (!utf16 && (declared.empty() || declared == "utf-8" || declared == "utf8")) {
        if (bom) bytes.erase(0, 3);
        const auto eof = bytes.find('\x1A');
        if (eof != std::string::npos) bytes.resize(eof);
        // Good text is moved into place without a copy. Text that fails here goes on to Load,
        // which repeats the checks and words the error with its line.
        if (platform::IsValidUtf8(bytes) && bytes.find('\0') == std::string::npos) {
            m_text = std::move(bytes);
            return LoadText(false, error);
        }
    }
    return Load(bytes, error);
}

// The bytes must not lie in this object's own m_text, which is cleared before they are read.
bool CXmlText::Load(std::string_view bytes, std::string& error, bool fragment)
{
    m_doc.reset();
    m_spans.clear();
    m_indexed = false;
    m_text.clear();
    if (bytes.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        error = "The file is too large to be read (2 GB or more).";
        return false;
    }
    if (!DecodeXml(bytes, m_text, error)) return false;
    return LoadText(fragment, error);
}

// The shared last step of the loaders: m_text must already hold UTF-8, and m_spans must be empty.
// With fragment set, the text may have several top-level elements, or none.
bool CXmlText::LoadText(bool fragment, std::string& error)
{
    m_fragment = fragment;
    const unsigned options = pugi::parse_default | (fragment ? pugi::parse_fragment : 0u);
    // load_buffer parses a copy, so m_text stays as it was and offsets into it remain good. The
    // encoding is named to keep the parser from guessing it.
    const pugi::xml_parse_result result =
        m_doc.load_buffer(m_text.data(), m_text.size(), options, pugi::encoding_utf8);
    // Index writes its own error when it returns false. Only when it finds no fault in the nesting
    // is the parser's description used, with the line of its offset.
    if (!result) {
        // The element scan names an unclosed or mismatched element better.
        if (Index(error, fragment))
            error = Printf("The file is not well-formed XML (%s) on line %d.", result.description(),
                           LineOf(m_text, static_cast<std::size_t>(
                                              std::max<std::ptrdiff_t>(result.offset, 0))));
        // The scan for the error message has filled m_spans, which must not outlive the failed
        // load.
        m_doc.reset();
        m_spans.clear();
        return false;
    }
    if (!fragment && !m_doc.document_element()) {
        error = "The file holds no XML element.";
        m_doc.reset();
        return false;
    }
    return true;
}

// Builds the offsets at the first search, so a document that is only parsed never pays for them.
// Although const, it changes the object: two threads must not make the first search on one object
// at the same time. After a failure the next call scans again.
bool CXmlText::EnsureIndex() const
{
    if (m_indexed) return true;
    std::string error;
    auto* self = const_cast<CXmlText*>(this);
    self->m_indexed = self->Index(error, m_fragment);
    if (!m_indexed) self->m_spans.clear();
    return m_indexed;
}

// For text already in memory as UTF-8: no byte-order mark is removed and no declared encoding is
// looked at. Bad UTF-8, a zero character and too great a size share one message.
bool CXmlText::LoadUtf8(std::string text, std::string& error, bool fragment)
{
    m_doc.reset();
    m_spans.clear();
    m_indexed = false;
    m_text = std::move(text);
    if (m_text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        m_text.find('\0') != std::string::npos || !platform::IsValidUtf8(m_text)) {
        error = "The text is not XML.";
        m_text.clear();
        return false;
    }
    return LoadText(fragment, error);
}

// Finds every element of the text with its byte offsets, and the first fault
// of nesting with the line it stands on (the parser then checks the rest).
bool CXmlText::Index(std::string& error, bool fragment)
{
    const std::string& t = m_text;
    const std::size_t n = t.size();
    // The stack of elements still open, as indexes into m_spans: pointers would go stale when
    // push_back moves the list. Elements are added where their start tag stands, which gives the
    // order by start that Find's binary search needs.
    std::vector<std::int32_t> open;
    auto fail = [&](const std::string& what, std::size_t at) {
        error = Printf("The file is not well-formed XML: %s on line %d.", what, LineOf(t, at));
        return false;
    };
    auto nameAt = [&](std::size_t b) {
        std::size_t e = b;
        while (e < n && !IsNameEnd(t[e])) ++e;
        return e;
    };
    std::size_t i = 0;
    while (i < n) {
        const std::size_t lt = t.find('<', i);
        if (lt == std::string::npos) break;
        // Comments and CDATA sections are tested before the general "<!" case, which would match
        // them too. Tags inside them are passed over and never become elements.
        if (t.compare(lt, 4, "<!--") == 0) {
            const auto e = t.find("-->", lt + 4);
            if (e == std::string::npos) return fail("a comment is not closed", lt);
            i = e + 3;
        } else if (t.compare(lt, 9, "<![CDATA[") == 0) {
            const auto e = t.find("]]>", lt + 9);
            if (e == std::string::npos) return fail("a CDATA section is not closed", lt);
            i = e + 3;
        } else if (t.compare(lt, 2, "<?") == 0) {
            const auto e = t.find("?>", lt + 2);
            if (e == std::string::npos) return fail("a processing instruction is not closed", lt);
            i = e + 2;
        } else if (t.compare(lt, 2, "<!") == 0) {
            // In a DOCTYPE a ">" counts only outside quotes and square brackets: <!DOCTYPE a
            // [<!ENTITY b "x>y">]> ends at its last ">".
            int depth = 0;
            char quote = 0;
            std::size_t j = lt + 2;
            for (; j < n; ++j) {
                const char c = t[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    --depth;
                } else if (c == '>' && depth <= 0) {
                    break;
                }
            }
            if (j >= n) return fail("a declaration is not closed", lt);
            i = j + 1;
        } else if (lt + 1 < n && t[lt + 1] == '/') {
            const std::size_t b = lt + 2;
            const std::size_t e = nameAt(b);
            const auto gt = t.find('>', e);
            if (gt == std::string::npos) return fail("a closing tag is not finished", lt);
            const std::string name = t.substr(b, e - b);
            if (open.empty()) return fail("the closing tag </" + name + "> has no start tag", lt);
            Span& s = m_spans[static_cast<std::size_t>(open.back())];
            // Names are compared with their prefix, so <g:a> is not closed by </a>. nameBegin lies
            // after the prefix, hence the step back.
            const std::string_view openName(t.data() + s.nameBegin - s.prefixLength,
                                            s.prefixLength + s.nameLength);
            if (openName != name)
                return fail("<" + std::string(openName) + "> (line " +
                                std::to_string(LineOf(t, s.start)) + ") is closed by </" + name +
                                ">",
                            lt);
            // closeStart is the "<" of the closing tag and end is one past its ">": <a>hi</a>
            // gives start 0, startEnd 3, closeStart 5 and end 9.
            s.closeStart = static_cast<std::uint32_t>(lt);
            s.end = static_cast<std::uint32_t>(gt + 1);
            open.pop_back();
            i = gt + 1;
        } else {
            const std::size_t b = lt + 1;
            const std::size_t e = nameAt(b);
            if (e == b) return fail("a \"<\" does not begin a tag", lt);
            // A ">" inside a quoted attribute value does not end the tag. A "<" outside quotes
            // means that the tag was never finished.
            std::size_t j = e;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = t[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c == '<') {
                    return fail("the tag <" + t.substr(b, e - b) + "> is not finished", lt);
                }
            }
            if (j >= n) return fail("the tag <" + t.substr(b, e - b) + "> is not finished", lt);
            Span s{};
            s.start = static_cast<std::uint32_t>(lt);
            s.startEnd = static_cast<std::uint32_t>(j + 1);
            const std::string_view qname(t.data() + b, e - b);
            const auto colon = qname.rfind(':');
            // The prefix length includes the colon: 2 for "g:a", 0 for a name without one.
            s.prefixLength =
                colon == std::string_view::npos ? 0 : static_cast<std::uint32_t>(colon + 1);
            s.nameBegin = static_cast<std::uint32_t>(b + s.prefixLength);
            s.nameLength = static_cast<std::uint32_t>(qname.size() - s.prefixLength);
            // The parent stands earlier in the list than its children, and -1 marks a top-level
            // element; Find climbs these links.
            s.parent = open.empty() ? -1 : open.back();
            s.empty = t[j - 1] == '/';
            if (s.empty) {
                // An element without content has no closing tag, so its own "/>" stands in for
                // one: <a/> gives closeStart 2 and end 4. It never goes on the stack.
                s.closeStart = s.startEnd - 2;
                s.end = s.startEnd;
            }
            m_spans.push_back(s);
            if (!s.empty) open.push_back(static_cast<std::int32_t>(m_spans.size() - 1));
            i = j + 1;
        }
    }
    // The innermost open element is named, with the line of its start tag rather than the last
    // line.
    if (!open.empty()) {
        const Span& s = m_spans[static_cast<std::size_t>(open.back())];
        return fail("<" + t.substr(s.nameBegin - s.prefixLength, s.prefixLength + s.nameLength) +
                        "> is not closed by the end of the file",
                    s.start);
    }
    if (!fragment && m_spans.empty()) {
        error = "The file holds no XML element.";
        return false;
    }
    return true;
}

// What Find hands to the two searches. The span points into m_spans and is good only until the
// next load.
struct CXmlText::Match {
    const Span* span = nullptr;
    std::uint32_t begin = 0;  // the element's first byte (start, or the start position)
    bool partial = false;
};

// Looks for an element whose local name fits both tags, so prefixes in the text don't matter. A
// negative start counts as 0.
bool CXmlText::Find(const std::string& openTag, const std::string& closeTag, std::int32_t start,
                    Match& match) const
{
    if (!EnsureIndex()) return false;
    if (start < 0) start = 0;
    bool openExact = false, closeExact = false;
    const std::string openName = TagName(openTag, openExact);
    const std::string closeName = TagName(closeTag, closeExact);
    auto matches = [&](const Span& s) {
        const std::string_view local(m_text.data() + s.nameBegin, s.nameLength);
        return NameMatches(local, openName, openExact) && NameMatches(local, closeName, closeExact);
    };
    const auto pos = static_cast<std::uint32_t>(start);
    // The first element that starts at or after the position.
    auto first = std::lower_bound(m_spans.begin(), m_spans.end(), pos,
                                  [](const Span& s, std::uint32_t p) { return s.start < p; });
    const Span* next = nullptr;
    for (auto it = first; it != m_spans.end(); ++it)
        if (matches(*it)) {
            next = &*it;
            break;
        }
    // The innermost such element that holds the start position.
    const Span* around = nullptr;
    // Any element that holds the position is the last one started before it or one of that
    // element's ancestors, so climbing the parents meets the innermost fitting one first.
    if (first != m_spans.begin()) {
        std::int32_t k = static_cast<std::int32_t>(std::prev(first) - m_spans.begin());
        while (k >= 0) {
            const Span& s = m_spans[static_cast<std::size_t>(k)];
            if (s.closeStart >= pos && !s.empty && matches(s)) {
                around = &s;
                break;
            }
            k = s.parent;
        }
    }
    // A later element wins if nothing fitting surrounds the position or if it lies inside the
    // surrounding one. Otherwise the rest of the surrounding one is the match: in <a>xy</a><a/> a
    // search for a from 4 begins at 4, not at the second element at 9.
    if (next && (!around || next->start < around->closeStart)) {
        match.span = next;
        match.begin = next->start;
        match.partial = false;
        return true;
    }
    if (around) {
        match.span = around;
        match.begin = pos;
        match.partial = true;
        return true;
    }
    return false;
}

// Returns the offset after the element, ready to be the start of the next search, or -1 with an
// empty element when none fits.
std::int32_t CXmlText::FindTaggedElement(const std::string& openTag, const std::string& closeTag,
                                         std::int32_t start, std::string& element) const
{
    element.clear();
    Match m;
    if (!Find(openTag, closeTag, start, m)) return -1;
    const Span& s = *m.span;
    const bool closeExact = !closeTag.empty() && closeTag.back() == '>';
    // The result stops where the given closing tag stops: for <a>hi</a>, "</a>" returns 9, while
    // "</a" returns 8 and leaves the ">" out.
    const std::uint32_t end = (closeExact || s.empty) ? s.end : s.end - 1;
    element.assign(m_text, m.begin, end - m.begin);
    return static_cast<std::int32_t>(end);
}

// Returns the same end offset as FindTaggedElement, not the end of the content, so both can walk a
// text in the same way.
std::int32_t CXmlText::FindTaggedContent(const std::string& openTag, const std::string& closeTag,
                                         std::int32_t start, std::string& content) const
{
    content.clear();
    Match m;
    if (!Find(openTag, closeTag, start, m)) return -1;
    const Span& s = *m.span;
    bool openExact = false;
    const std::string openName = TagName(openTag, openExact);
    const bool closeExact = !closeTag.empty() && closeTag.back() == '>';
    const std::uint32_t end = (closeExact || s.empty) ? s.end : s.end - 1;
    // An exact opening tag starts the content after the whole start tag. An inexact one starts it
    // right after the letters given, so "<Par" on <Parcels> leaves "cels>" at the front. From
    // inside an element it starts the opening tag's length after the start position.
    std::uint32_t begin;
    if (m.partial)
        begin = m.begin + static_cast<std::uint32_t>(openTag.size());
    else if (openExact || s.empty)
        begin = s.startEnd;
    else
        begin = s.nameBegin + static_cast<std::uint32_t>(openName.size());
    std::uint32_t finish = s.empty ? begin : s.closeStart;
    // A closing tag given without its "<" leaves that character in the content.
    if (!s.empty && !closeTag.empty() && closeTag.front() != '<') ++finish;
    // Happens when the start position lies so near the closing tag that the opening tag's length
    // reaches past it; the content stays empty.
    if (finish < begin) return -1;
    content.assign(m_text, begin, finish - begin);
    return static_cast<std::int32_t>(end);
}

// Parses the whole text anew at each call, so for many searches in one text a single CXmlText does
// less work. The text is loaded as a fragment and need not have a single root, but text that is
// not well-formed gives -1, just like no match.
std::int32_t FindTaggedElement(const std::string& text, const std::string& openTag,
                               const std::string& closeTag, std::int32_t start,
                               std::string& element)
{
    element.clear();
    CXmlText xml;
    std::string error;
    if (!xml.LoadUtf8(text, error, true)) return -1;
    return xml.FindTaggedElement(openTag, closeTag, start, element);
}

// Loads the text under the same conditions as the free FindTaggedElement; -1 again covers both bad
// text and no match.
std::int32_t FindTaggedContent(const std::string& text, const std::string& openTag,
                               const std::string& closeTag, std::int32_t start,
                               std::string& content)
{
    content.clear();
    CXmlText xml;
    std::string error;
    if (!xml.LoadUtf8(text, error, true)) return -1;
    return xml.FindTaggedContent(openTag, closeTag, start, content);
}

}  // namespace import
