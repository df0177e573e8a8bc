// XML files of the exchange formats (LandXML, KML, field-level XML) as the
// readers see them: the bytes decoded to UTF-8 by their byte-order mark and
// encoding declaration, checked and parsed by pugixml, and the tag scanner
// the readers cut elements out with.
//
// The scanner finds elements by their tag names, as the readers always have
// (FindTaggedElement, FindTaggedContent), but on the parsed file: nesting is
// that of the document, texts inside comments, CDATA sections or attribute
// values are never taken for tags, and a namespace prefix does not hide an
// element ("<kml:Placemark>" is found with "<Placemark"). A tag text names
// every element whose name begins with it ("<survey" finds "survey_points"
// too); a closing text that ends with ">" asks for that exact name. Positions
// are byte offsets into Text(), the file as UTF-8.
//
// A file that is not well-formed, or whose bytes do not match the encoding it
// declares, is refused with a message that names the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace import {

// The file's bytes as UTF-8: the byte-order mark (UTF-8, UTF-16 LE/BE)
// decides the encoding, else the declaration's encoding (UTF-8, UTF-16,
// ISO-8859-1, Windows-1252, US-ASCII), else UTF-8. A byte 0x1A in an 8-bit
// file ends it (old DOS tools wrote one at the end). False with a message
// when the bytes do not match the encoding, or the encoding is unknown.
bool DecodeXml(std::string_view bytes, std::string& utf8, std::string& error);

// The element name without its namespace prefix.
std::string_view LocalName(const char* name);

// 1-based line of a byte offset of the text.
int LineOf(std::string_view text, std::size_t offset);

class CXmlText {
public:
    // Decodes, parses and indexes the bytes. False with a message naming the
    // line when they are not a well-formed XML document. With `fragment` a
    // text of several elements (or none) is accepted.
    bool Load(std::string_view bytes, std::string& error, bool fragment = false);
    // The same for a whole file; a file that cannot be read gives
    // "File %s could not be opened".
    bool LoadFile(const std::string& path, std::string& error);
    // The same for a text that is UTF-8 already (no declaration is looked at).
    bool LoadUtf8(std::string text, std::string& error, bool fragment = false);

    const std::string& Text() const { return m_text; }
    const pugi::xml_document& Document() const { return m_doc; }
    pugi::xml_node Root() const { return m_doc.document_element(); }

    // The next element at or after start named by openTag and closeTag
    // ("<Parcels" and "/Parcels", "<name>" and "</name>"). element receives
    // its text from its "<" to the end of the closing text (a closing text
    // without ">" leaves the final ">" out). Returns the position just after
    // that, or -1 with an empty element when there is none. When start lies
    // inside such an element and none begins before its end, the text from
    // start to its closing text is the element.
    std::int32_t FindTaggedElement(const std::string& openTag, const std::string& closeTag,
                                   std::int32_t start, std::string& element) const;
    // The same search; content receives the text between the opening text
    // (with ">" given: the whole start tag) and the closing tag.
    std::int32_t FindTaggedContent(const std::string& openTag, const std::string& closeTag,
                                   std::int32_t start, std::string& content) const;

    // Byte offsets of one element of the text.
    struct Span {
        std::uint32_t start;       // its "<"
        std::uint32_t startEnd;    // just after the ">" of its start tag
        std::uint32_t closeStart;  // the "<" of its closing tag (startEnd - 2 for "<x/>")
        std::uint32_t end;         // just after its last ">"
        std::uint32_t nameBegin;   // its local name within the text
        std::uint32_t nameLength;
        std::uint32_t prefixLength;  // "kml:" before the local name, 0 for none
        std::int32_t parent;         // index of the enclosing element, -1 for none
        bool empty;                  // written as "<x/>"
    };
    // Built on the first search (a reader that walks the parsed document
    // never pays for it).
    const std::vector<Span>& Elements() const
    {
        EnsureIndex();
        return m_spans;
    }

private:
    struct Match;
    bool Find(const std::string& openTag, const std::string& closeTag, std::int32_t start,
              Match& match) const;
    bool LoadText(bool fragment, std::string& error);
    bool Index(std::string& error, bool fragment);
    bool EnsureIndex() const;

    std::string m_text;
    pugi::xml_document m_doc;
    std::vector<Span> m_spans;  // in document order
    bool m_indexed = false;
    bool m_fragment = false;
};

// The scanner over a text of its own (parsed as a fragment on every call, so
// a reader stepping through many elements keeps a CXmlText instead). -1 and
// an empty result when the text is not well-formed.
std::int32_t FindTaggedElement(const std::string& text, const std::string& openTag,
                               const std::string& closeTag, std::int32_t start,
                               std::string& element);
std::int32_t FindTaggedContent(const std::string& text, const std::string& openTag,
                               const std::string& closeTag, std::int32_t start,
                               std::string& content);

}  // namespace import
