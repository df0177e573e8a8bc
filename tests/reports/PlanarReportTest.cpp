// The planar levelling report: a figures page and a plot page per plane
// section, read back with poppler's pdftotext and pdfinfo; the node values
// it writes into the grid; the jobs it refuses.
#include "reports/grading/PlanarReport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fields/Field.h"
#include "gridlp/GradingGrid.h"
#include "reports/PdfReport.h"
#include "reports/ReportShell.h"
#include "tests/fields/GradingTestJob.h"
#include "tests/reports/ReportTestSupport.h"

namespace {

using reporttest::ReadFile;

class PlanarReportTest : public gradingtest::GradingTest {
protected:
    void SetUp() override
    {
        GradingTest::SetUp();
        reports::SetReportOpenerForTesting([this](const std::string& p) { opened_.push_back(p); });
        // Section A (100 wide, 200 tall) and B are planes; C is graded to limits.
        a_ = Rect(0, 0, 100, 200);
        b_ = Rect(200, 0, 300, 100);
        c_ = Rect(400, 0, 500, 100);
        field_.m_name[a_] = "A";
        field_.m_name[b_] = "B";
        field_.m_name[c_] = "C";
        field_.m_type[a_] = field_.m_type[b_] = CField::kPlane;
        field_.m_type[c_] = CField::kVariable;
        field_.m_aa[a_] = 100;
        field_.m_cc[a_] = 0.01;  // rising north at 1%
        field_.m_aa[b_] = 50;
        field_.m_borrow[a_] = -270;
        field_.m_cutArea[a_] = 43560;
        field_.m_fillArea[a_] = 43560;
        field_.m_cutVol[a_] = -2700;
        field_.m_fillVol[a_] = 1350;
        grid_.m_originX = 0;
        grid_.m_originY = 0;
        grid_.m_xBearing = 90;
        grid_.m_yBearing = 0;
        grid_.m_extentX = 300;
        grid_.m_extentY = 200;
        grid_.m_cellX = grid_.m_cellY = 50;
        grid_.m_heightMode = gridlp::CGrid::kGridEdges;
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        GradingTest::TearDown();
    }

    reports::PlanarReportJob Job()
    {
        reports::PlanarReportJob job;
        job.field = &field_;
        job.points = &points_;
        job.grid = &grid_;
        job.unit = 1;
        job.drive = "";
        job.directory = folder_;
        job.jobName = "farm";
        // Natural ground at 99; the design is the plane of the section there.
        job.existingAt = [](double, double) { return 99.0; };
        job.designAt = [this](double x, double y) {
            return x <= 100 ? field_.GetPlaneHeight(a_, x, y) : field_.GetPlaneHeight(b_, x, y);
        };
        return job;
    }

    // The page text with every run of blanks as one (the layout of the
    // columns is pdftotext's own).
    std::string PdfText(const std::string& pdf)
    {
        const std::string out = folder_ + "text.txt";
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
        const std::string out = folder_ + "info.txt";
        EXPECT_EQ(reporttest::Run("sh", {"-c", "pdfinfo \"$1\" > \"$2\"", "sh", pdf, out}), 0);
        const std::string info = ReadFile(out);
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }

    int a_ = 0, b_ = 0, c_ = 0;
    gridlp::CGrid grid_;
    std::vector<std::string> opened_;
};

TEST_F(PlanarReportTest, FiguresAndPlotPagePerPlaneSection)
{
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdfinfo"))
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_TRUE(reports::CanWritePlanarReport(Job(), Prompt()));
    const std::string path = reports::PlanarReportPath(folder_ + "planar");
    EXPECT_EQ(path, folder_ + "planar.pdf");
    ASSERT_TRUE(reports::WritePlanarReport(Job(), path));
    EXPECT_EQ(opened_, std::vector<std::string>{path});
    EXPECT_EQ(Prompt().LastText(), "PDF file " + path + " created");
    EXPECT_EQ(PdfPages(path), 4);  // sections A and B: figures and plot each; C is no plane

    const std::string text = PdfText(path);
    EXPECT_NE(text.find("Planar Leveling Analysis"), std::string::npos) << text;
    EXPECT_NE(text.find("Section Name: A"), std::string::npos);
    EXPECT_NE(text.find("Section Name: B"), std::string::npos);
    EXPECT_EQ(text.find("Section Name: C"), std::string::npos);
    EXPECT_NE(text.find("File: " + folder_ + "farm.qrvdat"), std::string::npos);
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
    const int columns = grid_.NodeColumns();
    auto natural = [&](int i, int j) {
        return grid_.m_nodeNatural[static_cast<std::size_t>(i + j * columns)];
    };
    auto design = [&](int i, int j) {
        return grid_.m_nodeDesign[static_cast<std::size_t>(i + j * columns)];
    };
    EXPECT_DOUBLE_EQ(natural(5, 1), 99.0);  // (250, 50) inside B
    EXPECT_DOUBLE_EQ(design(5, 1), 50.0);
    EXPECT_DOUBLE_EQ(natural(1, 1), 0.0);  // (50, 50) in A, plotted before B
    EXPECT_DOUBLE_EQ(natural(5, 3), 0.0);  // (250, 150) outside every plane
}

TEST_F(PlanarReportTest, MetricJobsAndJobsWithoutPlanesAreRefused)
{
    reports::PlanarReportJob job = Job();
    job.unit = 0;
    EXPECT_FALSE(reports::CanWritePlanarReport(job, Prompt()));
    EXPECT_EQ(Prompt().LastText(), reports::planartext::kMetres);
    job.unit = 1;
    field_.m_type[a_] = field_.m_type[b_] = CField::kAllWay;
    EXPECT_FALSE(reports::CanWritePlanarReport(job, Prompt()));
    EXPECT_EQ(Prompt().LastText(), reports::planartext::kNoPlanes);
    EXPECT_TRUE(opened_.empty());
}

TEST_F(PlanarReportTest, AReportThatCannotBeSavedIsNeitherAnnouncedNorOpened)
{
    const std::string path = folder_ + "no/such/folder/planar.pdf";
    EXPECT_FALSE(reports::WritePlanarReport(Job(), path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(Prompt().Saw("created"));
    EXPECT_EQ(Prompt().MessageCount(), 1u);
    EXPECT_EQ(Prompt().LastText(), reports::pdftext::kAlreadyOpen);
}

TEST(PlanarPlotMappingTest, EachAxisFillsThePageAndAFlatOneSitsInTheMiddle)
{
    reports::PlanarPlotMapping m{0, 100, 0, 200, 595, 842};
    double x = 100, y = 100;
    m.MapToPage(x, y);
    EXPECT_DOUBLE_EQ(x, 495);
    EXPECT_DOUBLE_EQ(y, 421);
    reports::PlanarPlotMapping flat{5, 5, 0, 10, 600, 800};
    x = 5;
    y = 0;
    flat.MapToPage(x, y);
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 100);
}

}  // namespace
