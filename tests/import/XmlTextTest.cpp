// The XML text of the exchange readers: decoding by byte-order mark and
// declaration, refusal of files that are not well-formed (with the line),
// and the tag scanner over the parsed file.
#include <gtest/gtest.h>

#include <string>

#include "import/XmlText.h"

namespace {

using import::CXmlText;

std::string Utf16(const std::string& ascii, bool bigEndian, bool bom)
{
    std::string out;
    if (bom) out += bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

TEST(XmlTextScanner, SiblingsAreFoundOneAfterTheOther)
{
    const std::string text = "<a><b x=\"1\">one</b><b>two</b></a>";
    CXmlText xml;
    std::string error, element;
    ASSERT_TRUE(xml.LoadUtf8(text, error)) << error;
    std::int32_t pos = xml.FindTaggedElement("<b", "</b", 0, element);
    EXPECT_EQ(element, "<b x=\"1\">one</b");
    EXPECT_EQ(text[static_cast<std::size_t>(pos)], '>');
    pos = xml.FindTaggedElement("<b", "</b", pos, element);
    EXPECT_EQ(element, "<b>two</b");
    EXPECT_EQ(xml.FindTaggedElement("<b", "</b", pos, element), -1);
    EXPECT_EQ(element, "");
}

TEST(XmlTextScanner, NestedElementsOfOneNameComeWhole)
{
    // The outer element ends at its own closing tag, not at the inner one.
    const std::string text = "<f>x<f>y</f>z</f><f>w</f>";
    std::string element;
    std::int32_t pos = import::FindTaggedElement(text, "<f>", "</f>", 0, element);
    EXPECT_EQ(element, "<f>x<f>y</f>z</f>");
    pos = import::FindTaggedElement(text, "<f>", "</f>", pos, element);
    EXPECT_EQ(element, "<f>w</f>");
    EXPECT_EQ(pos, static_cast<std::int32_t>(text.size()));
}

TEST(XmlTextScanner, ContentAndTagPrefixes)
{
    const std::string text =
        "<doc><style id=\"s\"><x/></style><styleurl>#s</styleurl><name>A &amp; B</name></doc>";
    std::string content;
    // "<style" names every element whose name begins with it.
    std::int32_t pos = import::FindTaggedContent(text, "<style", "</style", 0, content);
    EXPECT_EQ(content, " id=\"s\"><x/>");
    // As with every scan by names, the content begins after the opening text.
    pos = import::FindTaggedContent(text, "<style", "</style", pos, content);
    EXPECT_EQ(content, "url>#s");
    // A closing text with ">" asks for the exact name.
    EXPECT_EQ(import::FindTaggedContent(text, "<style", "</style>", 0, content), 31);
    EXPECT_EQ(content, " id=\"s\"><x/>");
    pos = import::FindTaggedContent(text, "<name>", "</name>", 0, content);
    EXPECT_EQ(content, "A &amp; B");  // the text as written
    EXPECT_EQ(text.substr(static_cast<std::size_t>(pos)), "</doc>");
}

TEST(XmlTextScanner, CommentsCdataAndAttributeValuesHoldNoTags)
{
    const std::string text =
        "<r><!-- <p>no</p> --><![CDATA[<p>no</p>]]><q v=\"a>b\"/><p>yes</p><kml:p>also</kml:p></r>";
    CXmlText xml;
    std::string error, element;
    ASSERT_TRUE(xml.LoadUtf8(text, error)) << error;
    std::int32_t pos = xml.FindTaggedContent("<p>", "</p>", 0, element);
    EXPECT_EQ(element, "yes");
    // A namespace prefix does not hide the element.
    xml.FindTaggedContent("<p>", "</p>", pos, element);
    EXPECT_EQ(element, "also");
    // An empty element is an element without content.
    xml.FindTaggedElement("<q", "</q", 0, element);
    EXPECT_EQ(element, "<q v=\"a>b\"/>");
}

TEST(XmlTextScanner, AStartInsideAnElementEndsAtItsClosingTag)
{
    const std::string text = "<a><b>12345</b></a>";
    std::string content;
    // From inside <b>: the content begins as far after the start as the
    // opening text is long, and ends where the closing tag begins.
    EXPECT_EQ(import::FindTaggedContent(text, "<b>", "</b>", 6, content), 15);
    EXPECT_EQ(content, "45");
}

TEST(XmlTextScanner, TextsThatAreNotWellFormedGiveNothing)
{
    std::string element = "old";
    EXPECT_EQ(import::FindTaggedElement("<a><b>x</a>", "<b", "</b", 0, element), -1);
    EXPECT_EQ(element, "");
    EXPECT_EQ(import::FindTaggedElement("<b>never closed", "<b", "</b", 0, element), -1);
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* expected;  // part of the message
};

class XmlTextRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(XmlTextRefuses, WithAMessageNamingTheLine)
{
    CXmlText xml;
    std::string error;
    EXPECT_FALSE(xml.Load(GetParam().bytes, error));
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, XmlTextRefuses,
    ::testing::Values(
        BadFile{"UnclosedTag", "<a>\n<b>\n<c>1</c>\n</a>\n",
                "<b> (line 2) is closed by </a> on line 4"},
        BadFile{"UnclosedAtEnd", "<a>\n<b>1</b>\n",
                "<a> is not closed by the end of the file on line 1"},
        BadFile{"UnfinishedTag", "<a>\n<b x=\"1\"\n", "the tag <b> is not finished on line 2"},
        BadFile{"StrayClosingTag", "<a/>\n</b>", "the closing tag </b> has no start tag on line 2"},
        BadFile{"UnquotedAttribute", "<a>\n<b x=1/></a>", ") on line 2."},
        BadFile{"DeclaresUtf8ButIsLatin1",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\ncaf\xE9</a>",
                "declares the encoding UTF-8, but line 3 holds bytes that are not UTF-8"},
        BadFile{"NoDeclarationAndNotUtf8", "<a>\xE9</a>", "must be UTF-8, but line 1"},
        BadFile{"Utf16DeclaringLatin1",
                Utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false, true),
                "written in UTF-16 but declares the encoding \"iso-8859-1\""},
        BadFile{"OneByteDeclaringUtf16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
                "is written with one byte per character"},
        BadFile{"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>",
                "\"shift_jis\", which"},
        BadFile{"TruncatedUtf16", Utf16("<a/>", false, true) + "x",
                "ends in the middle of a character"},
        BadFile{"Empty", "", "holds no XML element"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(XmlTextDecoding, Utf16WithEitherByteOrderReadsAsUtf8)
{
    const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a n=\"x\">text</a>";
    for (bool bigEndian : {false, true})
        for (bool bom : {true, false}) {
            CXmlText xml;
            std::string error;
            ASSERT_TRUE(xml.Load(Utf16(ascii, bigEndian, bom), error)) << error;
            EXPECT_EQ(xml.Text(), ascii);
            EXPECT_STREQ(xml.Root().child_value(), "text");
        }
    // A character beyond U+00FF keeps its high byte (U+20AC, the euro sign).
    std::string euro =
        Utf16("<a>", false, true) + std::string("\xAC\x20", 2) + Utf16("</a>", false, false);
    CXmlText xml;
    std::string error;
    ASSERT_TRUE(xml.Load(euro, error)) << error;
    EXPECT_STREQ(xml.Root().child_value(), "\xE2\x82\xAC");
}

TEST(XmlTextDecoding, DeclaredEightBitEncodingsAndTheDosEndOfFile)
{
    CXmlText xml;
    std::string error;
    ASSERT_TRUE(xml.Load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>", error))
        << error;
    EXPECT_STREQ(xml.Root().child_value(), "caf\xC3\xA9");
    ASSERT_TRUE(xml.Load("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>", error))
        << error;
    EXPECT_STREQ(xml.Root().child_value(), "\xE2\x82\xAC");
    ASSERT_TRUE(xml.Load("\xEF\xBB\xBF<a>b</a>\r\n\x1A", error)) << error;
    EXPECT_STREQ(xml.Root().child_value(), "b");
}

}  // namespace
