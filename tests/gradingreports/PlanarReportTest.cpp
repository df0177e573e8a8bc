// The planar levelling report: a figures page and a plot page per plane
// section, read back with poppler's pdftotext and pdfinfo; the node values
// it writes into the grid; the jobs it refuses.
#include "gradingreports/PlanarReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fields/Field.h"
#include "gridlp/GradingGrid.h"
#include "reports/PdfReport.h"
#include "reports/ReportShell.h"
#include "tests/support/GradingTestJob.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using reporttest::ReadFile;

class PlanarReportTest : public gradingtest::GradingTest {
protected:
    void SetUp() override
    {
        GradingTest::SetUp();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        // Section A (100 wide, 200 tall) and B are planes; C is graded to limits.
        m_a = Rect(0, 0, 100, 200);
        m_b = Rect(200, 0, 300, 100);
        m_c = Rect(400, 0, 500, 100);
        m_field.m_name[m_a] = "A";
        m_field.m_name[m_b] = "B";
        m_field.m_name[m_c] = "C";
        m_field.m_type[m_a] = m_field.m_type[m_b] = CField::kPlane;
        m_field.m_type[m_c] = CField::kVariable;
        m_field.m_aa[m_a] = 100;
        m_field.m_cc[m_a] = 0.01;  // rising north at 1%
        m_field.m_aa[m_b] = 50;
        m_field.m_borrow[m_a] = -270;
        m_field.m_cutArea[m_a] = 43560;
        m_field.m_fillArea[m_a] = 43560;
        m_field.m_cutVol[m_a] = -2700;
        m_field.m_fillVol[m_a] = 1350;
        m_grid.m_originX = 0;
        m_grid.m_originY = 0;
        m_grid.m_xBearing = 90;
        m_grid.m_yBearing = 0;
        m_grid.m_extentX = 300;
        m_grid.m_extentY = 200;
        m_grid.m_cellX = m_grid.m_cellY = 50;
        m_grid.m_heightMode = gridlp::CGrid::kGridEdges;
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        GradingTest::TearDown();
    }

    gradingreports::PlanarReportJob Job()
    {
        gradingreports::PlanarReportJob job;
        job.field = &m_field;
        job.points = &m_points;
        job.grid = &m_grid;
        job.unit = 1;
        job.drive = "";
        job.directory = m_folder;
        job.jobName = "farm";
        // Natural ground at 99; the design is the plane of the section there.
        job.existingAt = [](double, double) { return 99.0; };
        job.designAt = [this](double x, double y) {
            return x <= 100 ? m_field.GetPlaneHeight(m_a, x, y) : m_field.GetPlaneHeight(m_b, x, y);
        };
        return job;
    }

    // The page text with every run of blanks as one (the layout of the
    // columns is pdftotext's own).
    std::string PdfText(const std::string& pdf)
    {
        const std::string out = m_folder + "text.txt";
        EXPECT_EQ(reporttest::Run("pdftotext", {"-layout", pdf, out}), 0);
        return Squeezed(ReadFile(out));
    }
    static std::string Squeezed(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            if (c == ' ' && !out.empty() && out.back() == ' ') continue;
            out += c;
        }
        return out;
    }
    int PdfPages(const std::string& pdf)
    {
        const std::string out = m_folder + "info.txt";
        EXPECT_EQ(reporttest::Run("sh", {"-c", "pdfinfo \"$1\" > \"$2\"", "sh", pdf, out}), 0);
        const std::string info = ReadFile(out);
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }

    int m_a = 0, m_b = 0, m_c = 0;
    gridlp::CGrid m_grid;
    std::vector<std::string> m_opened;
};

TEST_F(PlanarReportTest, FiguresAndPlotPagePerPlaneSection)
{
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdfinfo"))
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_TRUE(gradingreports::CanWritePlanarReport(Job(), Prompt()));
    const std::string path = gradingreports::PlanarReportPath(m_folder + "planar");
    EXPECT_EQ(path, m_folder + "planar.pdf");
    ASSERT_TRUE(gradingreports::WritePlanarReport(Job(), path));
    EXPECT_EQ(m_opened, std::vector<std::string>{path});
    EXPECT_EQ(Prompt().LastText(), "PDF file " + path + " created");
    EXPECT_EQ(PdfPages(path), 4);  // sections A and B: figures and plot each; C is no plane

    const std::string text = PdfText(path);
    EXPECT_NE(text.find("Planar Leveling Analysis"), std::string::npos) << text;
    EXPECT_NE(text.find("Section Name: A"), std::string::npos);
    EXPECT_NE(text.find("Section Name: B"), std::string::npos);
    EXPECT_EQ(text.find("Section Name: C"), std::string::npos);
    EXPECT_NE(text.find("File: " + m_folder + "farm.qrvdat"), std::string::npos);
    EXPECT_NE(text.find(Squeezed("Total Field Area     (acres)  =        2.000")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(Squeezed("Borrow (e.g. ditches)         =        0.000 cu. yds.")),
              std::string::npos);
    EXPECT_NE(text.find(Squeezed("Compacted waste (e.g. roads)  =       10.000 cu. yds.")),
              std::string::npos);
    EXPECT_NE(text.find(Squeezed("Cut excavation                =      100.000 cu. yds.")),
              std::string::npos);
    EXPECT_NE(text.find(Squeezed("Cut used in field                 =        50.000")),
              std::string::npos);
    EXPECT_NE(text.find(Squeezed(
                  "Percent slope in Y direction      =         1.000         1.000         1.000")),
              std::string::npos);
    EXPECT_NE(text.find("1.000'/100'"), std::string::npos);  // the Y grade beside its arrow
    // Plot labels: the plane of A lies 1 above the ground at its south edge.
    EXPECT_NE(text.find("F 1.00"), std::string::npos);
    EXPECT_NE(text.find("F 3.00"), std::string::npos);   // its north edge
    EXPECT_NE(text.find("C 49.00"), std::string::npos);  // section B, 49 below the ground

    // The grid holds the labelled nodes of the last plot (B) and 0 elsewhere.
    const int columns = m_grid.NodeColumns();
    auto natural = [&](int i, int j) {
        return m_grid.m_nodeNatural[static_cast<std::size_t>(i + j * columns)];
    };
    auto design = [&](int i, int j) {
        return m_grid.m_nodeDesign[static_cast<std::size_t>(i + j * columns)];
    };
    EXPECT_DOUBLE_EQ(natural(5, 1), 99.0);  // (250, 50) inside B
    EXPECT_DOUBLE_EQ(design(5, 1), 50.0);
    EXPECT_DOUBLE_EQ(natural(1, 1), 0.0);  // (50, 50) in A, plotted before B
    EXPECT_DOUBLE_EQ(natural(5, 3), 0.0);  // (250, 150) outside every plane
}

// Where pdftotext finds a word on the first page: its left edge and its top,
// in points from the page's top left; (-1, -1) when it is not there.
std::pair<double, double> WordAt(const std::string& bbox, const std::string& word)
{
    const std::string key = ">" + word + "</word>";
    const auto end = bbox.find(key);
    if (end == std::string::npos) return {-1, -1};
    const auto start = bbox.rfind("<word", end);
    auto number = [&](const char* name) {
        const auto at = bbox.find(name, start);
        return at == std::string::npos || at > end ? -1.0
                                                   : std::stod(bbox.substr(at + std::strlen(name)));
    };
    return {number("xMin=\""), number("yMin=\"")};
}

TEST_F(PlanarReportTest, EachGradeArrowCarriesItsOwnGrade)
{
    if (!reporttest::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    m_field.m_bb[m_a] = 0.002;  // 0.2 % east
    const std::string path = gradingreports::PlanarReportPath(m_folder + "arrows");
    ASSERT_TRUE(gradingreports::WritePlanarReport(Job(), path));
    const std::string out = m_folder + "bbox.html";
    ASSERT_EQ(reporttest::Run("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, out}), 0);
    const std::string bbox = ReadFile(out);
    // A4 is 595 wide: the north arrow stands at 395, the east arrow runs
    // from there to 515 at 445 below the top.
    const auto north = WordAt(bbox, "1.000&apos;/100&apos;");
    const auto east = WordAt(bbox, "0.200&apos;/100&apos;");
    EXPECT_NEAR(north.first, 595 - 190, 2) << bbox;
    EXPECT_LT(north.second, 445);  // beside the vertical arrow, above the horizontal one
    EXPECT_NEAR(east.first, 595 - 125, 2);
    EXPECT_GT(east.second, 445);  // under the horizontal arrow
}

TEST(PlanarLabelLayoutTest, LabelsNeverRunIntoTheNextNode)
{
    for (double spacing : {60.0, 30.0, 17.0, 10.0, 3.0}) {
        std::vector<gradingreports::PlanarNodePosition> nodes;
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                nodes.push_back({r, c, 100 + c * spacing, 100 + r * spacing});
        const gradingreports::PlanarLabelLayout l = gradingreports::PlanarLabelsFor(nodes);
        EXPECT_LE(l.fontSize, 9.0) << spacing;
        EXPECT_GE(l.fontSize, 4.0) << spacing;
        // The labelled nodes lie a whole label apart.
        const double width =
            gradingreports::kPlanarLabelChars * gradingreports::kCourierWidth * l.fontSize;
        EXPECT_LE(width, spacing * l.step + 1e-9) << spacing;
        EXPECT_EQ(l.step == 1, spacing * 1 >= width) << spacing;
    }
    EXPECT_EQ(gradingreports::PlanarLabelsFor({{0, 0, 10, 10}}).fontSize,
              9.0);  // one node: the full size
}

// A metre job is reported in feet too: the same field measured in metres
// gives the figures and labels of the feet job.
TEST_F(PlanarReportTest, AMetreJobIsReportedInFeet)
{
    if (!reporttest::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    constexpr double foot = 0.3048;
    m_field.m_borrow[m_a] = -270 * foot * foot * foot;
    m_field.m_cutArea[m_a] = m_field.m_fillArea[m_a] = 43560 * foot * foot;
    m_field.m_cutVol[m_a] = -2700 * foot * foot * foot;
    m_field.m_fillVol[m_a] = 1350 * foot * foot * foot;
    gradingreports::PlanarReportJob job = Job();
    job.unit = 0;
    ASSERT_TRUE(gradingreports::CanWritePlanarReport(job, Prompt()));
    const std::string path = m_folder + "metres.pdf";
    ASSERT_TRUE(gradingreports::WritePlanarReport(job, path));
    const std::string text = PdfText(path);
    for (const char* line :
         {"Total Field Area     (acres)  =        2.000",
          "      Cut Area       (acres)  =        1.000",
          "Compacted waste (e.g. roads)  =       10.000 cu. yds.",
          "Cut excavation                =      100.000 cu. yds.",
          "Compacted fill                =       50.000 cu. yds.",
          "Cut used in field                 =        50.000",
          "Percent slope in Y direction      =         1.000         1.000         1.000"})
        EXPECT_NE(text.find(Squeezed(line)), std::string::npos) << line << "\n" << text;
    // 1 m, 3 m and 49 m in feet.
    for (const char* label : {"F 3.28", "F 9.84", "C 160.76"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
}

TEST_F(PlanarReportTest, JobsWithoutPlanesAreRefused)
{
    gradingreports::PlanarReportJob job = Job();
    m_field.m_type[m_a] = m_field.m_type[m_b] = CField::kAllWay;
    EXPECT_FALSE(gradingreports::CanWritePlanarReport(job, Prompt()));
    EXPECT_EQ(Prompt().LastText(), gradingreports::kNoPlanes);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(PlanarReportTest, AReportThatCannotBeSavedIsNeitherAnnouncedNorOpened)
{
    const std::string path = m_folder + "no/such/folder/planar.pdf";
    EXPECT_FALSE(gradingreports::WritePlanarReport(Job(), path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(Prompt().Saw("created"));
    EXPECT_EQ(Prompt().MessageCount(), 1u);
    EXPECT_EQ(Prompt().LastText(), reports::kAlreadyOpen);
}

TEST(PlanarPlotMappingTest, EachAxisFillsThePageAndAFlatOneSitsInTheMiddle)
{
    gradingreports::PlanarPlotMapping m{0, 100, 0, 200, 595, 842};
    double x = 100, y = 100;
    m.MapToPage(x, y);
    EXPECT_DOUBLE_EQ(x, 495);
    EXPECT_DOUBLE_EQ(y, 421);
    gradingreports::PlanarPlotMapping flat{5, 5, 0, 10, 600, 800};
    x = 5;
    y = 0;
    flat.MapToPage(x, y);
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 100);
}

}  // namespace
