// The report writer: the exact RTF and CSV bytes (against files made by
// tests/data/reports/make_fixtures.py), appending, the string form, and
// failures that are told and never announced as a written report.
#include "reports/ReportFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Prompt.h"
#include "reports/RtfListing.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using reports::CReportFile;
using reports::ReportLine;
using reporttest::Fixture;
using reporttest::ReadFile;

// Shared setup: a prompt whose messages the tests read back, and a temporary folder for the
// reports. WriteRtf runs one writer from start to end and leaves its error flag in m_error, so a
// test has to look at m_error before its next WriteRtf call overwrites it.
class ReportFileTest : public ::testing::Test {
protected:
    std::string WriteRtf(const std::vector<std::string>& lines, const std::string& name,
                         bool newFile = true, bool landscape = false)
    {
        std::string path = m_dir / name;
        // The constructor does the whole job: the file is written and closed when it returns, so
        // it can be read back below while the writer still exists.
        CReportFile writer(lines, path, newFile, landscape, false);
        // The writer is local to this call, so its flag is copied out before it goes.
        m_error = writer.m_bError;
        return ReadFile(path);
    }
    platform::ScriptedPrompt& Prompt() { return *m_prompt.Scripted(); }

    platform::ScopedPrompt m_prompt;
    reporttest::TempFolder m_dir;
    bool m_error = false;
};

TEST_F(ReportFileTest, RtfBytesMatchTheDocumentedForm)
{
    EXPECT_EQ(WriteRtf({"one$tab$two"}, "tab.rtf"), Fixture("tab_line.rtf"));
    EXPECT_FALSE(m_error);
    // One byte comparison covers the markers together with the escaping: a path with backslashes,
    // bold on and off, colour changes, an empty line and tabs. The dollar markers turn into
    // control words, while the backslashes of the path must come out as text.
    EXPECT_EQ(WriteRtf({"path C:\\jobs\\farm", "$b$Total$b0$",
                        "$cf2$F .40$tab$$cf6$C1.00$tab$$cf4$C.00", "", "$cf0$A$tab$ B"},
                       "markup.rtf"),
              Fixture("markup.rtf"));
    EXPECT_EQ(WriteRtf({"wide"}, "wide.rtf", true, true), Fixture("landscape.rtf"));
    // The whole message list is compared, in writing order, so an extra message or a missing one
    // fails the test too.
    EXPECT_EQ(Prompt().Texts(),
              (std::vector<std::string>{"file " + (m_dir / "tab.rtf") + " created",
                                        "file " + (m_dir / "markup.rtf") + " created",
                                        "file " + (m_dir / "wide.rtf") + " created"}));
    // Nothing but the reports is left in the folder (no temporary files).
    EXPECT_EQ(m_dir.Files(), (std::vector<std::string>{"markup.rtf", "tab.rtf", "wide.rtf"}));
}

TEST_F(ReportFileTest, CsvLinesEndInCrLfWithTheMarkersLeftAlone)
{
    CReportFile writer;
    writer.WriteCsv({"a$tab$b,1", "", "c"}, m_dir / "lines.csv");
    EXPECT_FALSE(writer.m_bError);
    EXPECT_EQ(ReadFile(m_dir / "lines.csv"), Fixture("lines.csv"));
    // An empty list is no error for CSV: the file is created with no bytes and announced like the
    // others. The RTF file form refuses the same input, as NothingToWriteIsAnErrorForTheRtfFile
    // shows.
    writer.WriteCsv({}, m_dir / "empty.csv");
    EXPECT_FALSE(writer.m_bError);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "empty.csv"));
    EXPECT_EQ(ReadFile(m_dir / "empty.csv"), "");
    EXPECT_EQ(Prompt().LastText(), "file " + (m_dir / "empty.csv") + " created");
}

TEST_F(ReportFileTest, AppendingContinuesTheEarlierDocument)
{
    // The first call starts the document and the second passes false for newFile. The whole file
    // is then compared, so both the kept paragraph and the joint between the two runs are checked.
    WriteRtf({"one"}, "log.rtf");
    EXPECT_EQ(WriteRtf({"two", "three"}, "log.rtf", false), Fixture("appended.rtf"));
    EXPECT_FALSE(m_error);
    // A missing or empty file gets a document of its own (the short header).
    EXPECT_EQ(WriteRtf({"one$tab$two"}, "new.rtf", false), Fixture("tab_line.rtf"));
    {
        // The unnamed stream creates a file of zero length and closes it at the end of this
        // statement, before the writer opens it.
        std::ofstream(m_dir / "empty.rtf");
    }
    EXPECT_EQ(WriteRtf({"one$tab$two"}, "empty.rtf", false), Fixture("tab_line.rtf"));
}

TEST_F(ReportFileTest, StringFormAppendsTheDocumentSilently)
{
    CReportFile writer;
    std::string text = "before:";
    // The string overload adds to what the string already holds, so the prefix must survive, and
    // the bytes after it are the same as in a file of the same line.
    writer.WriteRtf({"one$tab$two"}, text, true, false, true);
    EXPECT_EQ(text, "before:" + Fixture("tab_line.rtf"));
    std::string empty;
    // No lines leave the string untouched and raise no error here, although the file form treats
    // them as one.
    writer.WriteRtfToString(std::vector<std::string>{}, empty, false);
    EXPECT_EQ(empty, "");
    EXPECT_FALSE(writer.m_bError);
    EXPECT_EQ(Prompt().Count(), 0u);
}

TEST_F(ReportFileTest, NothingToWriteIsAnErrorForTheRtfFile)
{
    CReportFile writer;
    // The refusal comes before a file is created, and its message is the only one shown: no
    // "created" line may follow it.
    writer.WriteRtfToFile(std::vector<std::string>{}, m_dir / "none.rtf", true, false);
    EXPECT_TRUE(writer.m_bError);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.rtf"));
    EXPECT_EQ(Prompt().Texts(), std::vector<std::string>{"There is nothing to display/print!"});
}

TEST_F(ReportFileTest, AFileThatCannotBeWrittenIsToldAndNotAnnounced)
{
    const std::string missing = m_dir / "no/such/folder/report.rtf";
    // WriteRtf joins the folder and the name itself, so the writer gets the same path as the one
    // kept in missing for the message check.
    WriteRtf({"x"}, "no/such/folder/report.rtf");
    EXPECT_TRUE(m_error);
    CReportFile csv;
    csv.WriteCsv({"x"}, m_dir / "no/such/folder/report.csv");
    EXPECT_TRUE(csv.m_bError);
    // A folder in the report's place: the write cannot complete.
    std::filesystem::create_directory(m_dir / "taken.rtf");
    // m_error is set afresh by each WriteRtf call, so the true below belongs to this write and is
    // not left over from the first one.
    WriteRtf({"x"}, "taken.rtf");
    EXPECT_TRUE(m_error);
    const auto texts = Prompt().Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "error opening file " + missing);
    EXPECT_EQ(texts[1], "error opening file " + (m_dir / "no/such/folder/report.csv"));
    EXPECT_EQ(texts[2], "error opening file " + (m_dir / "taken.rtf"));
    EXPECT_FALSE(Prompt().Saw("created"));
    // The folder that stood in the way is still there and is the sole entry, so the failed writes
    // left no temporary file behind.
    EXPECT_EQ(m_dir.Files(), std::vector<std::string>{"taken.rtf"});
}

TEST_F(ReportFileTest, AnOlderLongerFileIsReplacedWhole)
{
    {
        // The old content is meant to be longer than the new report. If the writer only overwrote
        // the start of the file, the remaining x characters would make the comparison fail.
        std::ofstream old(m_dir / "r.rtf");
        old << std::string(5000, 'x');
    }
    EXPECT_EQ(WriteRtf({"one$tab$two"}, "r.rtf"), Fixture("tab_line.rtf"));
}

// Job text cannot break the document or bring control words of its own:
// braces are escaped, a leading backslash is text, other characters are
// Windows-1252 escapes. Only a raw line carries RTF.
TEST_F(ReportFileTest, TextCannotInjectRtf)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"{\\field{\\*\\fldinst INCLUDEPICTURE x}}",
         "\\{\\\\field\\{\\\\*\\\\fldinst INCLUDEPICTURE x\\}\\}"},
        {"\\par oops", "\\\\par oops"},
        {"caf\xc3\xa9 $b$x", "caf\\'e9 \\b x"},
        {"a\tb", "a\tb"},
        {"$$tab$$", "$\\tab $"},
    };
    // In "$$tab$$" the first dollar sign starts no marker and stays text, $tab$ becomes the
    // control word with its closing blank, and the last dollar sign is text again. A real tab
    // character passes through unchanged, unlike in RtfEscape, which turns it into a control word.
    for (const auto& c : cases) EXPECT_EQ(CReportFile::ConvertLine(c.in), c.out) << c.in;

    std::string doc;
    CReportFile writer;
    writer.WriteRtfToString({ReportLine::Raw("\\page "), ReportLine("x")}, doc, false);
    // The raw line goes in as it is, straight after the header's last group and without a
    // paragraph end of its own. The plain line gets its \par and line end, and then the brace
    // closes the document.
    EXPECT_NE(doc.find("}\\page x\\par \r\n}"), std::string::npos);
}

TEST_F(ReportFileTest, CsvTextKeepsItsColumnAndIsNoFormula)
{
    struct Case {
        const char* text;
        const char* field;
    };
    // Two rules work together. A text that starts with =, @, +, -, a tab or a carriage return gets
    // an apostrophe in front, unless it is a plain decimal number. A text with a comma, a quote or
    // a line break is then wrapped in quotes, with inner quotes doubled. So =HYPERLINK("x") first
    // becomes '=HYPERLINK("x") and is then quoted, which puts the apostrophe inside the quotes.
    // The forms -inf and -0x10 count as text, although C number parsing would accept them.
    const Case cases[] = {
        {"North paddock", "North paddock"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\", then", "\"say \"\"hi\"\", then\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(1)", "'=HYPERLINK(1)"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"@x", "'@x"},
        {"+cmd", "'+cmd"},
        {"-2+3", "'-2+3"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        {"-inf", "'-inf"},
        {"-0x10", "'-0x10"},
        // Real numbers stay numbers.
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-1e6", "-1e6"},
        {"  -0.250   ", "  -0.250   "},
        {"12", "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(reports::CsvText(c.text), c.field) << c.text;
    // CsvLine applies the same rules field by field before joining with commas, so only the comma
    // inside "a,b" needs quotes.
    EXPECT_EQ(reports::CsvLine({"1", "a,b", "=1+1", "-4.5"}), "1,\"a,b\",'=1+1,-4.5");
}

// LibreOffice Calc, reading a CSV of the writer, finds each field in its own
// cell, the job's texts as text and the numbers as numbers.
TEST_F(ReportFileTest, CalcReadsCsvFieldsAsWritten)
{
    if (!reporttest::HaveProgram("soffice")) GTEST_SKIP() << "soffice is not installed";
    const std::vector<std::vector<std::string>> rows = {
        {"Name", "Volume"},   {"=HYPERLINK(\"x\")", "-1234.5"},
        {"a,b", "1500000"},   {"@SUM(A1:A2)", "+7"},
        {"-1+2", "  -3.250"},
    };
    std::vector<std::string> lines;
    // WriteCsv writes its lines as they come, so the quoting has to be done here, per field.
    for (const auto& r : rows) lines.push_back(reports::CsvLine(r));
    CReportFile writer;
    writer.m_announce = false;
    writer.WriteCsv(lines, m_dir / "cells.csv");
    ASSERT_FALSE(writer.m_bError);
    const reporttest::CalcRows cells =
        reporttest::LibreOfficeCells(m_dir / "cells.csv", m_dir.Path());
    ASSERT_EQ(cells.size(), rows.size());
    // The expected values leave out the heading row, hence the r - 1 below. The apostrophe is part
    // of the text that Calc reads from a CSV file, so it is expected in the cell.
    const char* texts[] = {"'=HYPERLINK(\"x\")", "a,b", "'@SUM(A1:A2)", "'-1+2"};
    const double numbers[] = {-1234.5, 1500000, 7, -3.25};
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(cells[r].size(), 2u) << r;
        EXPECT_EQ(cells[r][0].text, texts[r - 1]);
        EXPECT_FALSE(cells[r][0].number || cells[r][0].formula) << r;
        EXPECT_TRUE(cells[r][1].number) << r;
        // Compared as values, since the cell's text need not keep the written form: "+7" has to
        // equal 7 and "  -3.250" has to equal -3.25.
        EXPECT_DOUBLE_EQ(std::stod(cells[r][1].text), numbers[r - 1]);
    }
}

// The listings of other commands are documents of the same writer.
TEST_F(ReportFileTest, ListingsAreTheWritersDocuments)
{
    const std::string doc = reports::RtfListingText({"MB point", "C:\\x"});
    const std::string fixture = Fixture("tab_line.rtf");
    // The header is whatever the fixture has before its first text, so the listing must match the
    // report writer byte for byte up to there.
    const std::string header = fixture.substr(0, fixture.find("one"));
    EXPECT_EQ(doc.substr(0, doc.find("MB")), header);
    EXPECT_NE(doc.find("MB point\\par \r\nC:\\\\x\\par \r\n}"), std::string::npos);
    std::string error;
    EXPECT_TRUE(reports::WriteRtfListing({"MB point", "C:\\x"}, m_dir / "l.rtf", false, &error));
    EXPECT_EQ(ReadFile(m_dir / "l.rtf"), doc);
    // The folder "no" does not exist, so the file cannot be opened; the reason comes back through
    // error instead of a message.
    EXPECT_FALSE(reports::WriteRtfListing({"x"}, m_dir / "no/l.rtf", false, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Prompt().Count(), 0u);  // the listing's caller speaks for itself
}

}  // namespace
