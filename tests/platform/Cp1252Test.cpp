/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, and the UTF-8
 * validity check beside it. Fixed pairs and whole-range round trips show that known characters
 * survive, while two tables of awkward input show where question marks must appear. One test
 * compares the result with the system's iconv program over a temporary file, so the expected
 * values do not rest on this code alone. The tests share only constant data and a byte generator,
 * so they can run in any order.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

namespace {

// One character in both encodings; each entry is checked in both directions, so the mapping must
// be one to one.
struct Pair {
    const char* cp1252;
    const char* utf8;
};

// Every byte of the 0x80-0x9F range plus samples of the Latin-1 half.
const Pair kPairs[] = {
    {"\x80", "\u20AC"}, {"\x81", "\u0081"}, {"\x82", "\u201A"}, {"\x83", "\u0192"},
    {"\x84", "\u201E"}, {"\x85", "\u2026"}, {"\x86", "\u2020"}, {"\x87", "\u2021"},
    {"\x88", "\u02C6"}, {"\x89", "\u2030"}, {"\x8A", "\u0160"}, {"\x8B", "\u2039"},
    {"\x8C", "\u0152"}, {"\x8D", "\u008D"}, {"\x8E", "\u017D"}, {"\x8F", "\u008F"},
    {"\x90", "\u0090"}, {"\x91", "\u2018"}, {"\x92", "\u2019"}, {"\x93", "\u201C"},
    {"\x94", "\u201D"}, {"\x95", "\u2022"}, {"\x96", "\u2013"}, {"\x97", "\u2014"},
    {"\x98", "\u02DC"}, {"\x99", "\u2122"}, {"\x9A", "\u0161"}, {"\x9B", "\u203A"},
    {"\x9C", "\u0153"}, {"\x9D", "\u009D"}, {"\x9E", "\u017E"}, {"\x9F", "\u0178"},
    {"\xA0", "\u00A0"}, {"\xB0", "\u00B0"}, {"\xE9", "\u00E9"}, {"\xFF", "\u00FF"},
    {"A", "A"},
};

// Builds the byte values in rising order, starting at 1 because the zero byte is left to the
// caller. The result has 255 bytes, or 250 when the five bytes without a Windows-1252 character
// are skipped.
std::string AllBytes(bool skipUndefined)
{
    std::string s;
    for (int b = 1; b < 256; ++b) {
        if (skipUndefined && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            continue;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

}  // namespace

TEST(Cp1252, TableBothWays)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.utf8);
        // The five undefined bytes are expected to map to the control character of the same
        // number, so 0x81 gives U+0081 and comes back as 0x81.
        EXPECT_EQ(Cp1252ToUtf8(p.cp1252), p.utf8);
        EXPECT_EQ(Utf8ToCp1252(p.utf8), p.cp1252);
    }
}

TEST(Cp1252, DegreeSignAndAccentedLetters)
{
    const std::string utf8 = "12.5\u00B0 Caf\u00E9 M\u00FCller \u00C5s \u20AC";
    const std::string bytes = Utf8ToCp1252(utf8);
    EXPECT_EQ(bytes, std::string("12.5\xB0 Caf\xE9 M\xFCller \xC5s \x80"));
    EXPECT_EQ(Cp1252ToUtf8(bytes), utf8);
}

TEST(Cp1252, EveryByteRoundTrips)
{
    std::string all = AllBytes(false);
    // AllBytes starts at 1, so the zero byte is put in front here to make 256. It also shows that
    // the conversions go by length and do not stop at a NUL.
    all.insert(all.begin(), '\0');
    ASSERT_EQ(all.size(), 256u);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // One question mark stands for one whole character, however many UTF-8 bytes it took: the
    // four-byte U+1F600 between a and b gives "a?b". U+009F fails because byte 0x9F already
    // belongs to U+0178.
    const struct {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"\u4E2D", "?"},          // CJK
        {"a\U0001F600b", "a?b"},  // outside the BMP: one character, one '?'
        {"\u0100", "?"},          // just above Latin-1
        {"\u0080", "?"},          // C1 control that has no byte (0x80 is the euro)
        {"\u009F", "?"},         {"\u2014\u2603", "\x97?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected);
    }
}

TEST(Cp1252, InvalidUtf8BytesBecomeQuestionMarks)
{
    // For malformed input the count goes by bytes: E2 82, cut short, gives two question marks, and
    // a surrogate's three bytes give three. Decoding resumes after valid text, so C3 A9 C3 gives
    // E9 and one mark. The fields are std::string so that the last case can hold a NUL.
    const struct {
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"\xE9", "?"},                 // a lone Latin-1 byte
        {"a\x80z", "a?z"},             // stray continuation byte
        {"\xC3", "?"},                 // truncated at the end
        {"\xE2\x82", "??"},            // truncated three-byte sequence
        {"\xC0\xAF", "??"},            // overlong '/'
        {"\xE0\x80\xAF", "???"},       // overlong '/'
        {"\xED\xA0\x80", "???"},       // encoded surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"\xFF\xFE", "??"},
        {"\xC3\xA9\xC3", "\xE9?"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected);
    }
}

TEST(Cp1252, EmptyText)
{
    EXPECT_EQ(Cp1252ToUtf8(""), "");
    EXPECT_EQ(Utf8ToCp1252(""), "");
}

TEST(Cp1252, AgreesWithIconv)
{
    if (std::system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "iconv not installed";
    // iconv treats the five undefined bytes as errors, so leave them out.
    const std::string input = AllBytes(true);
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/cp1252testXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the created name is needed; the stream below opens the file again by its path.
    close(fd);
    {
        std::ofstream f(path, std::ios::binary);
        f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::string command = std::string("iconv -f CP1252 -t UTF-8 ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string fromIconv;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) fromIconv.append(buffer, n);
    const int status = pclose(pipe);
    // Removed before the status is asserted, because a failing ASSERT leaves the test at once and
    // would leave the file behind.
    std::remove(path);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Cp1252ToUtf8(input), fromIconv);
    EXPECT_EQ(Utf8ToCp1252(fromIconv), input);
}

TEST(Cp1252, Utf8Validity)
{
    // Validity is stricter than looking for lead and continuation bytes: overlong forms,
    // surrogates and values above U+10FFFF have the right bit patterns and must still be refused.
    // Empty text counts as valid.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain 123", true},
        {"\xC2\xB0 and \xE2\x82\xAC and \xF0\x9F\x98\x80", true},
        {"\xB0", false},              // a lone Windows-1252 degree sign
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"abc\xE2\x82", false},       // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.text), c.valid) << c.text;
}
