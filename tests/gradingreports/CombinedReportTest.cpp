// The combined report: the PDF read back with poppler (pdftotext, pdfinfo,
// pdfimages, pdftoppm), the CSV read back by LibreOffice Calc, the header
// text's wrapping, the units, and the runs that must not be announced.
#include "gradingreports/CombinedReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "fields/Field.h"
#include "gradingreports/DesignReport.h"
#include "platform/Canvas.h"
#include "platform/PngEncode.h"
#include "reports/ReportShell.h"
#include "tests/support/GradingTestJob.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using gradingreports::CombinedReportJob;
using gradingreports::CombinedReportOptions;
using gradingreports::ReportSurface;
using reporttest::ReadFile;

class CombinedReportTest : public gradingtest::GradingTest {
protected:
    void SetUp() override
    {
        GradingTest::SetUp();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        GradingTest::TearDown();
    }

    struct Figures {
        std::uint16_t type;
        double cutArea, fillArea, cutVolume, fillVolume, perArea;
    };
    int Section(const Figures& s, double x0)
    {
        const int i = Rect(x0, 0, x0 + 50, 50);
        m_field.m_type[i] = s.type;
        m_field.m_name[i] = "field " + std::to_string(i + 1);
        m_field.m_description[i] = "paddock";
        m_field.m_bearing[i] = 30;
        m_field.m_cutFill[i] = 120;
        m_field.m_borrow[i] = 12;
        m_field.m_cutArea[i] = s.cutArea;
        m_field.m_fillArea[i] = s.fillArea;
        m_field.m_cutVol[i] = s.cutVolume;
        m_field.m_fillVol[i] = s.fillVolume;
        m_field.m_cutPerHa[i] = s.perArea;
        m_field.m_haul[i] = 85;
        return i;
    }

    // Three sections (a plane, one graded within limits, one draining to
    // its edge), a merged and an unmerged drain, an outlet whose fill passes
    // a million (a broken surface's), and a pipe of each kind; in metres.
    CombinedReportJob Job()
    {
        const int a = Section({CField::kPlane, 5000, 15000, -1200, 900, 600}, 0);
        m_field.m_lsqGraded[a] = 1;
        m_field.m_lsqGradeX[a] = 0.15;
        m_field.m_lsqGradeY[a] = 0.05;
        const int b = Section({CField::kVariable, 20000, 10000, -4000, 3500, 1333.3333}, 100);
        m_field.m_useMinX[b] = m_field.m_useMaxX[b] = m_field.m_useMinY[b] = 1;
        m_field.m_minX[b] = 0.1;
        m_field.m_maxX[b] = 0.3;
        m_field.m_minY[b] = 0.02;
        const int c = Section({CField::kAllWay, 10000, 0, -250, 0, 250}, 200);
        m_field.m_useMinY[c] = m_field.m_useMaxY[c] = 1;
        m_field.m_minY[c] = 0.05;
        m_field.m_maxY[c] = 0.5;
        CombinedReportJob job;
        job.field = &m_field;
        job.unit = 0;
        job.jobPath = m_folder + "job.qrvdat";
        gradingreports::CombinedDrain merged;
        merged.name = "Main drain";
        merged.merged = true;
        merged.cutVolume = -3000;
        merged.fillVolume = 250;
        merged.boxDrain = true;
        merged.channelWidth = 4;
        gradingreports::CombinedDrain loose;
        loose.name = "d2";
        loose.cutVolume = -777;
        loose.leftBatterType = 1;
        loose.batterWidth = 6;
        job.drains = {merged, loose};
        job.outlets = {{"out1", 2000, -500, 1000, 2000000}};
        job.pipes = {{2, "L1", 40.25}, {0, "M1", 250.5}, {1, "S1", 120}};
        return job;
    }

    std::string PdfText(const std::string& pdf) { return reporttest::PdfLayoutText(pdf, m_folder); }
    static std::string Squeezed(const std::string& text)
    {
        return reporttest::SqueezedBlanks(text);
    }
    int PdfPages(const std::string& pdf)
    {
        const std::string out = m_folder + "info.txt";
        EXPECT_EQ(reporttest::Run("sh", {"-c", "pdfinfo \"$1\" > \"$2\"", "sh", pdf, out}), 0);
        const std::string info = ReadFile(out);
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    static bool HavePoppler()
    {
        return reporttest::HaveProgram("pdftotext") && reporttest::HaveProgram("pdfinfo");
    }
    // Copies a report for a person to look at, when asked to.
    static void Keep(const std::string& path)
    {
        if (const char* dir = std::getenv("BRANTLOW_KEEP_REPORTS"))
            std::filesystem::copy_file(
                path, std::filesystem::path(dir) / std::filesystem::path(path).filename(),
                std::filesystem::copy_options::overwrite_existing);
    }

    // Whether two colours (0x00RRGGBB) differ by a few steps at most in each
    // channel, as a rasteriser's rounding leaves them.
    static bool Near(std::uint32_t a, std::uint32_t b)
    {
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>((a >> shift) & 0xFF);
            const int cb = static_cast<int>((b >> shift) & 0xFF);
            if (std::abs(ca - cb) > 8) return false;
        }
        return true;
    }

    std::vector<std::string> m_opened;
};

// Cut volumes as the amounts cut, names whole, and the bearings and grades
// of the field's pane: the main grade (X) along the section's bearing.
TEST_F(CombinedReportTest, PdfShowsTheJobsVolumesAndDesignValues)
{
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    CombinedReportJob job = Job();
    CombinedReportOptions options;
    options.pipeReport = true;
    options.headerText = "Design for the north block";
    const std::string path = m_folder + "combined.pdf";
    ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, options, path));
    Keep(path);
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
    EXPECT_EQ(Prompt().LastText(), "PDF file " + path + " created");
    EXPECT_EQ(m_field.m_reportHeader, "Design for the north block");

    const std::string text = PdfText(path);
    for (const char* expected : {
             "Land Grading Report",
             "created by brantlow.",
             "Design Report: Job - ",
             "Design for the north block",
             " Section Cut Area Cut Volume Fill Area Fill Volume Index",
             " 1 0.500 1200.000 1.500 900.000 600.000",
             " 2 2.000 4000.000 1.000 3500.000 1333.333",
             " 3 1.000 250.000 0.000 0.000 250.000",
             // A name longer than the column goes on in the rows below.
             " Main 3000.000 250.000\ndrain\n",
             " d2 Not Merged Not Merged",
             // Past a million: all four figures count as 0.
             " out1 0.000 0.000 0.000 0.000",
             // Sections, the merged drain and the outlet; not the unmerged drain.
             " Total 3.500 8450.000 2.500 4650.000 1408.333",
             "WARNING: No Cut/Fill ratio applied to drain volumes",
             "Section Number : 1",
             "Plane Solution",
             "Main Bearing: 30.0000 dms 30.0000 dec degrees",
             "Cross Bearing: 300.0000 dms 300.0000 dec degrees",
             "Main Grade (X) : 0.150%",
             "Cross Grade (Y) : 0.050%",
             "Graded surface to lie within specified grades.",
             "Main Grades (X) : Min 0.100% Max 0.300%",
             "Cross Grades (Y) : Min 0.020% Max --------",
             "Water drains to edge.",
             "Grades : Min 0.050% Max 0.500%",
             "Field Name: field 2",
             "Borrow: 12 m**3",
             "Cut Area: 2.000 ha Cut Volume: 4000 m**3",
             "m**3 / hect: 1333.333",
             "Haul Distance: 85 m",
             "Drain Number : 1",
             "Name: Main drain",
             "Box Drain",
             "Channel width : 4.000",
             "Drain Number : 2",
             "Batter Length : 6.000",
             "Cut Volume: 3000 m**3",
             "Pipe lengths:",
             "Main:\nM1 250.5",
             "SubMain:\nS1 120.0",
             "Lateral:\nL1 40.2",
         })
        EXPECT_NE(text.find(Squeezed(expected)), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("2000000"), std::string::npos);
    EXPECT_EQ(text.find("-1200"), std::string::npos);
}

TEST_F(CombinedReportTest, UnitsOfAFeetJob)
{
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    const int i = Section({CField::kVariable, 43560, 87120, -2700, 1350, 1000}, 0);
    m_field.m_haul[i] = 300;
    CombinedReportJob job;
    job.field = &m_field;
    job.unit = 1;
    job.jobPath = "farm.qrvdat";
    const std::string path = m_folder + "feet.pdf";
    ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, {}, path));
    const std::string text = PdfText(path);
    for (const char* expected : {
             " 1 1.000 100.000 2.000 50.000 161.333",
             "Cut Area: 4840 yds**2 1.000 acre",
             "Cut Volume: 100 yds**3",
             "Fill Area: 9680 yds**2 2.000 acre",
             "Total Area: 14520.000 yds**2 3.000 acre",
             "yd**3 / acre: 161.333",
             "Haul Distance: 300 ft",
         })
        EXPECT_NE(text.find(Squeezed(expected)), std::string::npos) << expected << "\n" << text;
    // One row: no total, and no borrow line in feet.
    EXPECT_EQ(text.find("Total 1.000"), std::string::npos);
    EXPECT_EQ(text.find("Borrow"), std::string::npos);
}

// Forty sections, their drains and a long header text take the pages they
// need: nothing is cut off, and the report is complete when announced.
TEST_F(CombinedReportTest, ManySectionsAndDrainsAreNotTruncated)
{
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    for (int k = 0; k < 40; ++k)
        Section({CField::kVariable, 100.0 * (k + 1), 0, -10.0 * (k + 1), 0, 1}, 60.0 * k);
    CombinedReportJob job;
    job.field = &m_field;
    job.jobPath = "big.qrvdat";
    for (int d = 0; d < 30; ++d) {
        gradingreports::CombinedDrain drain;
        drain.name = "drain" + std::to_string(d + 1);
        drain.merged = true;
        drain.cutVolume = -(d + 1);
        job.drains.push_back(drain);
    }
    CombinedReportOptions options;
    for (int line = 0; line < 60; ++line)
        options.headerText += "Header line " + std::to_string(line + 1) + "\n";
    const std::string path = m_folder + "big.pdf";
    ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, options, path));
    Keep(path);
    EXPECT_EQ(Prompt().LastText(), "PDF file " + path + " created");
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("Header line 60"), std::string::npos);
    EXPECT_NE(text.find("\n40 0.400 400.000 0.000 0.000 1.000"), std::string::npos) << text;
    EXPECT_NE(text.find("drain30"), std::string::npos);
    EXPECT_NE(text.find("Section Number : 40"), std::string::npos);
    EXPECT_NE(text.find("Drain Number : 30"), std::string::npos);
    // 0.01 + ... + 0.4 ha; 10 + ... + 400 m3 of the sections and 1 + ... + 30 of the drains.
    EXPECT_NE(text.find("Total 8.200 8665.000 0.000 0.000 1056.707"), std::string::npos);
    EXPECT_GT(PdfPages(path), 8);
}

TEST_F(CombinedReportTest, HeaderTextWrapsAtBreaksAndAfterFiftyFiveCharacters)
{
    using gradingreports::HeaderLine;
    using gradingreports::WrapHeaderText;
    const std::string words =
        "Levelling of the north block for spring sowing, cut to the drain at the east fence and "
        "carried to the low corner in May.";
    ASSERT_EQ(words.size(), 120u);
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, bool>> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"One line", {{"One line", true}}},
        {words,
         {{"Levelling of the north block for spring sowing, cut to the", true},
          {"drain at the east fence and carried to the low corner in", false},
          {"May.", false}}},
        {"First\r\nSecond\nThird\r\n", {{"First", true}, {"Second", true}, {"Third", true}}},
        {"a\n\nb", {{"a", true}, {"", true}, {"b", true}}},
        {std::string(70, 'x'), {{std::string(70, 'x'), true}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        for (const HeaderLine& l : WrapHeaderText(c.text)) got.emplace_back(l.text, l.afterBreak);
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

// A libHaru error, or a file that cannot be written, ends the run without
// "created" and without opening anything.
TEST_F(CombinedReportTest, AFailedRunIsNeitherAnnouncedNorOpened)
{
    CombinedReportJob job = Job();
    CombinedReportOptions options;
    options.design = true;
    job.picture = [](ReportSurface, std::vector<unsigned char>& png, std::string&) {
        png = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
        return true;
    };
    const std::string bad = m_folder + "bad.pdf";
    EXPECT_FALSE(gradingreports::WriteCombinedPdf(job, options, bad));
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_EQ(Prompt().Count(), 1u);
    EXPECT_EQ(Prompt().LastText().rfind("ERROR: error_no=", 0), 0u) << Prompt().LastText();

    job.picture = nullptr;
    const std::string nowhere = m_folder + "missing/folder/report.pdf";
    EXPECT_FALSE(gradingreports::WriteCombinedPdf(job, options, nowhere));
    EXPECT_TRUE(m_opened.empty());
    for (const std::string& shown : Prompt().Texts())
        EXPECT_EQ(shown.find("created"), std::string::npos) << shown;

    EXPECT_FALSE(gradingreports::WriteCombinedCsv(job, options, m_folder + "missing/r.csv"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Prompt().LastText().rfind("The CSV file ", 0), 0u) << Prompt().LastText();
}

// A path longer than 255 characters is written like any other.
TEST_F(CombinedReportTest, LongPathsAreWritten)
{
    std::string folder = m_folder;
    for (int k = 0; k < 6; ++k) folder += std::string(50, 'a' + k) + "/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "combined report of the north block.pdf";
    ASSERT_GT(path.size(), 300u);
    CombinedReportJob job = Job();
    ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, {}, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
}

// Pictures come from memory (no file of their own), one or two to a page,
// upright as the plan shows them with a north arrow beside them; pdftoppm's
// pages show them where they belong.
TEST_F(CombinedReportTest, PicturesFromMemoryUprightOnTheirPages)
{
    if (!HavePoppler() || !reporttest::HaveProgram("pdftoppm") ||
        !reporttest::HaveProgram("pdfimages"))
        GTEST_SKIP() << "poppler-utils are not installed";
    std::vector<ReportSurface> asked;
    // Twice as wide as tall, blue in its north-west corner.
    auto picture = [&asked](ReportSurface s, std::vector<unsigned char>& png, std::string& error) {
        asked.push_back(s);
        platform::ImageSurface image(2000, 1000);
        image.Fill(s == ReportSurface::Natural ? 0x0000FF : 0x00FF00);  // red, green (BGR)
        platform::Canvas canvas(image);
        const platform::Brush blue(0xFF0000);
        canvas.DrawRectangle(0, 0, 200, 200, nullptr, &blue);
        return platform::EncodePng(image, png, &error);
    };
    struct Case {
        int perPage;
        int pages;  // after the first page
        // Probes of the last page, as parts of its width and height.
        std::vector<std::tuple<double, double, std::uint32_t>> probes;
    };
    const Case cases[] = {
        // Centred, 476 x 238 points: wider than tall, white above and below.
        {0,
         2,
         {{0.5, 0.5, 0x00FF00u},
          {0.15, 0.5, 0x00FF00u},
          {0.85, 0.6, 0x00FF00u},
          {0.5, 0.25, 0xFFFFFFu},
          {0.5, 0.75, 0xFFFFFFu},
          {0.12, 0.38, 0x0000FFu}}},
        // The natural picture above the design picture.
        {1,
         1,
         {{0.3, 0.8, 0x00FF00u},
          {0.3, 0.35, 0xFF0000u},
          {0.1, 0.2, 0x0000FFu},
          {0.1, 0.69, 0x0000FFu},
          {0.5, 0.55, 0xFFFFFFu}}},
    };
    for (const Case& c : cases) {
        CombinedReportJob job;
        job.field = &m_field;
        job.picture = picture;
        CombinedReportOptions options;
        options.natural = options.design = true;
        options.picturesPerPage = c.perPage;
        asked.clear();
        const std::string path = m_folder + "pictures" + std::to_string(c.perPage) + ".pdf";
        ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, options, path));
        Keep(path);
        EXPECT_EQ(asked,
                  (std::vector<ReportSurface>{ReportSurface::Natural, ReportSurface::Design}));
        EXPECT_EQ(PdfPages(path), 1 + c.pages);
        const std::string text = PdfText(path);
        EXPECT_NE(text.find("Natural Surface"), std::string::npos);
        EXPECT_NE(text.find("Design Surface"), std::string::npos);
        const std::string list = m_folder + "images.txt";
        reporttest::Run("sh", {"-c", "pdfimages -list \"$1\" > \"$2\"", "sh", path, list});
        const std::string images = ReadFile(list);
        EXPECT_NE(images.find("2000  1000"), std::string::npos) << images;

        // The last page at 72 dots an inch: a pixel to a point.
        const std::string stem = m_folder + "page" + std::to_string(c.perPage);
        ASSERT_EQ(
            reporttest::Run("pdftoppm", {"-png", "-r", "72", "-f", std::to_string(1 + c.pages),
                                         "-singlefile", path, stem}),
            0);
        auto page = platform::ImageSurface::ReadPng(stem + ".png");
        ASSERT_TRUE(page && page->Ok());
        const int w = page->PixelWidth(), h = page->PixelHeight();
        for (const auto& [x, y, colour] : c.probes) {
            const std::uint32_t seen =
                page->PixelRgb(static_cast<int>(x * w), static_cast<int>(y * h));
            EXPECT_TRUE(Near(seen, colour))
                << c.perPage << ": " << x << "," << y << " " << std::hex << seen;
        }
        // The north arrow: a dark upright shaft about 40 points long beside
        // the picture (right of it), with its head's barbs 15 points below
        // its top and 7 either side.
        const int shafts = static_cast<int>(
            reporttest::FindNorthArrows(*page, static_cast<int>(0.88 * w), w - 8).size());
        EXPECT_GE(shafts, 1) << "no north arrow on the last page of " << path;
    }
}

// Two to a page, a picture as tall as it is wide (as a plan often is)
// leaves its title showing above it.
TEST_F(CombinedReportTest, TwoToAPageKeepsEachTitleAbovePicture)
{
    if (!reporttest::HaveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    CombinedReportJob job;
    job.field = &m_field;
    job.picture = [](ReportSurface s, std::vector<unsigned char>& png, std::string& error) {
        platform::ImageSurface image(1000, 1000);
        image.Fill(s == ReportSurface::Natural ? 0x0000FF : 0x00FF00);  // red, green (BGR)
        return platform::EncodePng(image, png, &error);
    };
    CombinedReportOptions options;
    options.natural = options.design = true;
    options.picturesPerPage = 1;
    const std::string path = m_folder + "square.pdf";
    ASSERT_TRUE(gradingreports::WriteCombinedPdf(job, options, path));
    Keep(path);
    const std::string stem = m_folder + "square";
    ASSERT_EQ(
        reporttest::Run("pdftoppm", {"-png", "-r", "72", "-f", "2", "-singlefile", path, stem}), 0);
    auto page = platform::ImageSurface::ReadPng(stem + ".png");
    ASSERT_TRUE(page && page->Ok());
    const int w = page->PixelWidth(), h = page->PixelHeight();
    // Each title's baseline lies 50 points under the top of its half; the
    // band of its letters holds ink and none of the picture's colour.
    for (const auto& [top, colour] : {std::pair{0, 0xFF0000u}, std::pair{h / 2, 0x00FF00u}}) {
        int ink = 0, picture = 0;
        for (int y = top + 38; y <= top + 48; ++y)
            for (int x = 40; x < w - 40; ++x) {
                const std::uint32_t seen = page->PixelRgb(x, y);
                if (Near(seen, colour)) ++picture;
                if (Near(seen, 0x000000u)) ++ink;
            }
        EXPECT_EQ(picture, 0) << "the picture covers the title at " << top;
        EXPECT_GT(ink, 20) << "no title at " << top;
        // The picture itself lies below its title.
        EXPECT_TRUE(Near(page->PixelRgb(w / 4, top + h / 4), colour)) << top;
    }
}

TEST_F(CombinedReportTest, CsvHeadersAndColumnsByUnitAndTopsoil)
{
    CombinedReportJob job = Job();
    job.cutTopsoil = [](int section, double depth) { return -100.0 * (section + 1) * depth; };
    struct Case {
        int unit;
        bool topsoil;
        const char* header;
    };
    const Case cases[] = {
        {0, false,
         "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Fill Area,Fill Volume,m**3/hectare,Haul,Type,"
         "Bear(dms),Main Grade,Main Grade,Cross Grade,Cross Grade,Smooth"},
        {0, true,
         "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Topsoil Depth,Cut TopSoil,Fill Area,Fill "
         "Volume,m**3/hectare,Haul,Type,Bear(dms),Main Grade,Main Grade,Cross Grade,Cross "
         "Grade,Smooth"},
        {1, false,
         "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Fill Area,Fill Volume,yd**3/acre,Haul,Type,"
         "Bear(dms),Main Grade,Main Grade,Cross Grade,Cross Grade,Smooth"},
        {1, true,
         "Section,Cut/Fill,Borrow,Cut Area,Cut Volume,Topsoil Depth,Cut Topsoil,Fill Area,Fill "
         "Volume,yd**3/acre,Haul,Type,Bear(dms),Main Grade,Main Grade,Cross Grade,Cross "
         "Grade,Smooth"},
    };
    auto fields = [](const std::string& line) {
        return static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1;
    };
    for (const Case& c : cases) {
        job.unit = c.unit;
        CombinedReportOptions o;
        o.topsoil = c.topsoil;
        o.topsoilDepth = 0.1;
        const std::vector<std::string> lines = gradingreports::CombinedCsvLines(job, o);
        ASSERT_EQ(lines.size(), 1u + 3 + 2 + 1 + 1);  // header, sections, drains, outlet, total
        EXPECT_EQ(lines[0], c.header);
        for (int s = 1; s <= 3; ++s) EXPECT_EQ(fields(lines[s]), fields(c.header)) << lines[s];
    }
    job.unit = 0;
    CombinedReportOptions o;
    o.topsoil = true;
    o.topsoilDepth = 0.1;
    const std::vector<std::string> lines = gradingreports::CombinedCsvLines(job, o);
    EXPECT_EQ(lines[1],
              "       1,120,12.000,0.500,1200,0.100,-10,1.500,900,600,85,plane,"
              " 30.0000,   0.150,,   0.050,,40");
    EXPECT_EQ(lines[3],
              "       3,120,12.000,1.000,250,0.100,-30,0.000,0,250,85,Allway,,   "
              "0.050,   0.500,,,40");
    EXPECT_EQ(lines[5],
              "      d2,,,              ,Not Merged,              ,Not Merged,       "
              "       ");
    // The outlet past a million counts as 0.
    EXPECT_EQ(lines[6], "out1,,,0.000,0,0.000,0,");
    // Cut over fill of everything merged, in percent.
    EXPECT_EQ(lines[7].substr(0, 12), "Total,182,36");
}

// LibreOffice reads the CSV with the cells the report wrote: figures as
// numbers, the names of drains and outlets as text, each in its own cell,
// never as formulas. The same holds for the grading volume report's
// section names.
TEST_F(CombinedReportTest, CalcReadsTheCsvCellsAsWritten)
{
    if (!reporttest::HaveProgram("soffice")) GTEST_SKIP() << "soffice is not installed";
    CombinedReportJob job = Job();
    job.drains[0].name = "a,b";
    job.outlets[0].name = "=HYPERLINK(\"x\")";
    const std::string path = m_folder + "combined.csv";
    ASSERT_TRUE(gradingreports::WriteCombinedCsv(job, {}, path));
    EXPECT_EQ(Prompt().LastText(), "CSV file " + path + " created");
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
    const reporttest::CalcRows rows = reporttest::LibreOfficeCells(path, m_folder);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].size(), 16u);
    ASSERT_EQ(rows[1].size(), 16u);
    const double section[] = {1, 120, 12, 0.5, 1200, 1.5, 900, 600, 85};
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_TRUE(rows[1][k].number) << k;
        EXPECT_DOUBLE_EQ(std::stod(rows[1][k].text), section[k]) << k;
    }
    EXPECT_EQ(rows[1][9].text, "plane");
    ASSERT_GE(rows[4].size(), 7u);
    EXPECT_EQ(rows[4][0].text, "     a,b");
    EXPECT_FALSE(rows[4][0].number || rows[4][0].formula);
    EXPECT_EQ(rows[4][4].text, "3000");
    EXPECT_TRUE(rows[4][4].number);
    ASSERT_GE(rows[6].size(), 7u);
    EXPECT_EQ(rows[6][0].text, "'=HYPERLINK(\"x\")");
    EXPECT_FALSE(rows[6][0].number || rows[6][0].formula);
    EXPECT_EQ(rows[6][6].text, "0");
    EXPECT_EQ(rows[7][0].text, "Total");
    EXPECT_EQ(rows[7][6].text, "4650");

    m_field.m_name[0] = "=HYPERLINK(\"x\")";
    m_field.m_name[1] = "a,b";
    m_field.m_designGradeX = m_field.m_lsqGradeX;
    m_field.m_matchArea.assign(3, 0);
    const std::string volumes = gradingreports::WriteVolumesCsv(m_field, 0, m_folder, "farm");
    ASSERT_FALSE(volumes.empty());
    const reporttest::CalcRows cells = reporttest::LibreOfficeCells(volumes, m_folder);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1][0].text, "'=HYPERLINK(\"x\")");
    EXPECT_FALSE(cells[1][0].formula);
    EXPECT_EQ(cells[2][0].text, "a,b");
    EXPECT_EQ(cells[2].size(), cells[0].size());
    EXPECT_EQ(cells[2][1].text, "paddock");
}

}  // namespace
