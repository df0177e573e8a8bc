// The drain volume PDF read back with poppler: pdftotext finds the heading,
// the unit rows and every station's figures as the report computes them,
// pdfinfo the pages the station table needs, and the chart draws without
// areas or balance.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/Prompt.h"
#include "reports/DrainVolumeReport.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using reports::CDrainVolumeReport;

// Writes drain volume reports as real PDF files and checks them through the text and page count
// that poppler's tools extract. Report builds a drain with easily predicted figures, WritePdf
// turns it into a file in m_folder, and Text and Pages read that file back. A scripted prompt and
// a replacement opener stand in for the user's message box and viewer, so tests can see what was
// announced and opened. Both are process-wide settings, put in place before each test and cleared
// after it.
class DrainVolumeReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdfinfo"))
            GTEST_SKIP() << "poppler-utils are not installed";
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be cleared before the fixture is destroyed.
        // GoogleTest runs TearDown after a skip in SetUp too, when neither hook was set.
        reports::SetReportOpenerForTesting(nullptr);
        platform::SetCurrentPrompt(nullptr);
    }
    // n stations 10 apart: cut area 2k, fill area k, running volumes.
    static CDrainVolumeReport Report(int n, int unit = 0)
    {
        CDrainVolumeReport r;
        std::vector<double> d, ca, cv, fa, fv;
        double cut = 0, fill = 0;
        for (int k = 0; k < n; ++k) {
            d.push_back(10.0 * k);
            ca.push_back(2.0 * k);
            fa.push_back(1.0 * k);
            if (k > 0) {
                // Average of the two end areas times the spacing of 10. From station 1 to 2 the
                // cut areas are 2 and 4, so 30 is added to the 10 already there, giving 40.
                cut += 10 * (ca[k] + ca[k - 1]) / 2;
                fill += 10 * (fa[k] + fa[k - 1]) / 2;
            }
            cv.push_back(cut);
            fv.push_back(fill);
        }
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // do not compile in a function that returns one. Text and Pages do the same.
        EXPECT_EQ(r.SetColumns(d, ca, cv, fa, fv), n);
        r.m_file = "/jobs/farm.qrvdat";
        r.m_drainName = "drain1";
        // A percentage: 120 weighs the fill by 1.2 in the difference column.
        r.m_cutFillRatio = 120;
        r.m_unitMode = unit;
        r.m_dateLine = "Date: 2026-12-17  Time: 06:00";
        return r;
    }
    std::string Text(const std::string& pdf)
    {
        const std::string out = m_folder / "text.txt";
        EXPECT_EQ(reporttest::Run("pdftotext", {"-layout", pdf, out}), 0);
        std::string squeezed;
        // The -layout option pads columns with a varying number of spaces. Runs are squeezed to
        // one so that rows can be searched as plain strings, while line breaks stay.
        for (char c : reporttest::ReadFile(out)) {
            if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
            squeezed += c;
        }
        return squeezed;
    }
    int Pages(const std::string& pdf)
    {
        const std::string out = m_folder / "info.txt";
        // A shell is needed for the redirection. The paths travel as $1 and $2, with "sh" filling
        // $0, so spaces in them need no escaping.
        EXPECT_EQ(reporttest::Run("sh", {"-c", "pdfinfo \"$1\" > \"$2\"", "sh", pdf, out}), 0);
        const std::string info = reporttest::ReadFile(out);
        const auto at = info.find("Pages:");
        // Skips the six characters of "Pages:"; stoi passes over the padding and stops after the
        // digits. Without that label the result is -1, which matches no expected count.
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }

    reporttest::TempFolder m_folder;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::vector<std::string> m_opened;
};

TEST_F(DrainVolumeReportTest, TheTextHoldsTheHeadingAndEveryStationsFigures)
{
    CDrainVolumeReport r = Report(5);
    const std::string path = m_folder / "volumes";
    ASSERT_TRUE(r.WritePdf(path));
    // The path was given without an extension, so WritePdf adds ".pdf" and uses the full name for
    // the file, the opener and the message.
    EXPECT_EQ(r.m_pdfPath, path + ".pdf");
    EXPECT_EQ(m_opened, std::vector<std::string>{path + ".pdf"});
    EXPECT_EQ(m_prompt->LastText(), "PDF file " + path + ".pdf created");
    EXPECT_EQ(Pages(path + ".pdf"), 1);
    const std::string text = Text(path + ".pdf");
    for (const char* line :
         {"Drain Mass Haulage and Volumes", "Brantlow V4", "Date: 2026-12-17 Time: 06:00",
          "File: /jobs/farm.qrvdat", "Drain Name: drain1",
          "Distance Cut Area Sum Cut Volume Fill Area Sum Fill Volume Sum Difference",
          "Meters Meters Squared Meters Cubed Meters Squared Meters Cubed Meters Cubed"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Station k: the difference is the cut less 1.2 times the fill.
    for (int k = 0; k < 5; ++k) {
        // Closed forms of the running sums in Report. At station 4 the cut is 160 and the fill 80,
        // so the difference is 160 - 96 = 64.
        const double cut = 10.0 * k * k, fill = 5.0 * k * k;
        std::ostringstream row;
        row << reports::Sprintf("%.3f %.1f %.1f %.1f %.1f %.1f", 10.0 * k, 2.0 * k, cut, 1.0 * k,
                                fill, cut - 1.2 * fill);
        EXPECT_NE(text.find(row.str()), std::string::npos) << row.str() << "\n" << text;
    }
}

TEST_F(DrainVolumeReportTest, FeetAreReportedInSquareAndCubicYards)
{
    CDrainVolumeReport r = Report(2, 1);
    // Overrides the generated columns, one value per station. 90 square feet are 10 square yards
    // and 270 cubic feet are 10 cubic yards, while the distance stays in feet.
    r.m_cutArea = {90, 90};
    r.m_sumCutVolume = {0, 270};
    r.m_fillArea = {0, 0};
    r.m_sumFillVolume = {0, 0};
    const std::string path = m_folder / "feet.pdf";
    ASSERT_TRUE(r.WritePdf(path));
    const std::string text = Text(path);
    EXPECT_NE(text.find("Feet Yards Squared Yards Cubed Yards Squared Yards Cubed Yards Cubed"),
              std::string::npos);
    EXPECT_NE(text.find("10.000 10.0 10.0 0.0 0.0 10.0"), std::string::npos) << text;
}

// The first page holds 31 stations, every later page 62; the table goes on
// over as many pages as it needs, and a table that just fills a page adds
// no empty page.
TEST_F(DrainVolumeReportTest, TheTableContinuesOverPagesWithoutALimit)
{
    struct Case {
        int stations, pages;
    };
    // Each pair sits on a page boundary: 31 and 93 stations just fill one and two pages, and one
    // more station starts another. The last case fills 12 pages with 713 stations.
    for (Case c : {Case{31, 1}, Case{32, 2}, Case{93, 2}, Case{94, 3}, Case{31 + 62 * 11, 12}}) {
        CDrainVolumeReport r = Report(c.stations);
        const std::string path = m_folder / ("p" + std::to_string(c.stations) + ".pdf");
        ASSERT_TRUE(r.WritePdf(path)) << c.stations;
        EXPECT_EQ(Pages(path), c.pages) << c.stations;
        const std::string text = Text(path);
        // Every page repeats the heading and unit rows; the last station is there.
        std::size_t headings = 0;
        // The phrase occurs once in each column heading, so counting it counts the pages that
        // carry the heading.
        for (std::size_t at = text.find("Sum Fill Volume"); at != std::string::npos;
             at = text.find("Sum Fill Volume", at + 1))
            ++headings;
        EXPECT_EQ(headings, static_cast<std::size_t>(c.pages)) << c.stations;
        // Stations are 10 apart from 0, so the last of 32 stands at 310.000.
        EXPECT_NE(text.find(reports::Sprintf("%.3f ", 10.0 * (c.stations - 1))), std::string::npos);
    }
}

TEST_F(DrainVolumeReportTest, AFlatDrainIsDrawnAndTooFewStationsWriteNothing)
{
    CDrainVolumeReport flat;
    const std::vector<double> zero{0, 0, 0};
    // All distances and areas are equal, so the data gives the chart no extent in either direction
    // to scale by, and drawing must still succeed.
    flat.SetColumns({0, 0, 0}, zero, zero, zero, zero);
    const std::string path = m_folder / "flat.pdf";
    ASSERT_TRUE(flat.WritePdf(path));
    EXPECT_EQ(Pages(path), 1);
    // A difference of 0 is written, in blue.
    EXPECT_NE(Text(path).find("0.000 0.0 0.0 0.0 0.0 0.0"), std::string::npos);

    CDrainVolumeReport one = Report(1);
    // Forgets what the flat report opened, so that the check below concerns the single station
    // alone.
    m_opened.clear();
    EXPECT_FALSE(one.WritePdf(m_folder / "one.pdf"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "one.pdf"));
}

TEST_F(DrainVolumeReportTest, TheBalanceUsesTheDrainsRatio)
{
    CDrainVolumeReport r = Report(3);
    EXPECT_DOUBLE_EQ(r.FillFactor(), 1.2);
    r.m_cutFillRatio = 100;
    EXPECT_DOUBLE_EQ(r.FillFactor(), 1.0);
    // Such a huge value counts as no ratio, and the factor falls back to 1.2 instead of 1e13.
    r.m_cutFillRatio = 1e15;  // a drain without a ratio
    EXPECT_DOUBLE_EQ(r.FillFactor(), 1.2);
    r.m_cutFillRatio = 100;
    const std::string path = m_folder / "ratio.pdf";
    ASSERT_TRUE(r.WritePdf(path));
    // Station 2: cut 40, fill 20 at 100 % leaves 20.
    EXPECT_NE(Text(path).find("20.000 4.0 40.0 2.0 20.0 20.0"), std::string::npos);
}

TEST_F(DrainVolumeReportTest, AFileThatCannotBeWrittenIsNeitherAnnouncedNorOpened)
{
    CDrainVolumeReport r = Report(3);
    // The parent folders do not exist and WritePdf does not create them, so it must return false
    // before the opener or the "created" message is reached.
    EXPECT_FALSE(r.WritePdf(m_folder / "missing/folder/x.pdf"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_prompt->LastText().find("created"), std::string::npos);
}

}  // namespace
