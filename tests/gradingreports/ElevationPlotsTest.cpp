// The printed elevation reports on a PDF page, read back through poppler,
// and the distribution and colour rules of the section report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fields/Field.h"
#include "platform/Canvas.h"
#include "tests/support/ReportTestSupport.h"
#include "gridlp/GradingGrid.h"
#include "planview/PlanPrinting.h"
#include "gradingreports/ElevationPlots.h"

namespace {

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(ElevationPlots, DifferencesFallIntoTheirBinsAndColours)
{
    struct Case {
        double d;
        int bin;
        std::uint32_t colour;
    };
    const gradingreports::ColourLegend none;
    const Case cases[] = {
        {0.0, 0, 13172680},           // exactly 0: a cut in the first bin, light green
        {0.2 * 0.3048, 1, 16752800},  // 0.2 ft in a feet job: the second fill bin, light blue
        {0.049, 0, 13172680},        {0.12, 2, 16711680}, {0.5, 7, 16711680},
        {-0.07, 1, 10526975},        {-0.1, 2, 255},      {-0.36, 7, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gradingreports::DistributionBin(c.d), c.bin) << c.d;
        EXPECT_EQ(gradingreports::DifferenceColour(c.d, none), c.colour) << c.d;
    }
    gradingreports::ColourLegend legend{{-0.1, 0.0, 0.1}, {1, 2, 3}};
    EXPECT_EQ(gradingreports::DifferenceColour(-0.2, legend), 1u);
    EXPECT_EQ(gradingreports::DifferenceColour(0.05, legend), 3u);
    EXPECT_EQ(gradingreports::DifferenceColour(0.5, legend), 3u);
    // The settings' bands never given a colour are all black: the map keeps
    // the reports' own colours rather than turning black.
    const gradingreports::ColourLegend black{{-0.4, -0.2, -0.1, 0.0, 0.1, 0.2, 0.4, 999.0},
                                             {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_FALSE(black.Usable());
    EXPECT_EQ(gradingreports::DifferenceColour(0.12, black), 16711680u);
    EXPECT_EQ(gradingreports::DifferenceColour(-0.36, black), 255u);
}

// The slopes of a plane section are its plane's, whichever grading made it,
// along the grid's rows and down its columns.
TEST(ElevationPlots, ThePlaneSlopesFollowTheGridsBearings)
{
    CField field;
    const int v0 = field.AddVertex(0, 0), v1 = field.AddVertex(100, 0),
              v2 = field.AddVertex(100, 100), v3 = field.AddVertex(0, 100);
    field.AddLink(v0, v1);
    field.AddLink(v1, v2);
    field.AddLink(v2, v3);
    field.AddLink(v3, v0);
    field.AddSection({0, 1, 2, 3});
    field.SetSectionDefaults();
    field.m_type[0] = CField::kPlane;
    // A least squares plane falling 0.099 % east and 0.079 % north (the LP's
    // own grade lists stay empty).
    field.m_bb[0] = -0.00099;
    field.m_cc[0] = -0.00079;
    gridlp::CGrid grid = gridlp::CGrid::Default(50, 50);
    grid.m_xBearing = 90;
    grid.m_yBearing = 0;
    gradingreports::SectionSlopes k = gradingreports::ComputeSectionSlopes(field, 0, &grid);
    ASSERT_TRUE(k.plane);
    EXPECT_NEAR(k.gx, -0.00099, 1e-12);
    EXPECT_NEAR(k.gy, -0.00079, 1e-12);
    EXPECT_NEAR(k.compoundPercent, 100 * std::hypot(0.00099, 0.00079), 1e-9);
    // A grid whose rows run north and whose columns run west.
    grid.m_xBearing = 0;
    grid.m_yBearing = 270;
    k = gradingreports::ComputeSectionSlopes(field, 0, &grid);
    EXPECT_NEAR(k.gx, -0.00079, 1e-12);
    EXPECT_NEAR(k.gy, 0.00099, 1e-12);
    // The summary prints them in percent.
    gradingreports::GradingReportJob job;
    job.field = &field;
    grid.m_xBearing = 90;
    grid.m_yBearing = 0;
    job.grid = &grid;
    const std::vector<std::string> lines = gradingreports::SummaryLines(job, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("-0.079"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("-0.099"), std::string::npos) << lines[2];
    // A variable section has no plane slopes.
    field.m_type[0] = CField::kVariable;
    EXPECT_FALSE(gradingreports::ComputeSectionSlopes(field, 0, &grid).plane);
}

TEST(ElevationPlots, TheGriddedHeightReportCarriesEveryNodesHeights)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
    char pattern[] = "/tmp/brantlow-elevation-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern, pdf = dir + "/gridded.pdf";
    gridlp::CGrid grid = gridlp::CGrid::Default(0, 0);
    grid.m_originX = grid.m_originY = 0;
    grid.m_xBearing = 90;
    grid.m_yBearing = 0;
    grid.m_extentX = grid.m_extentY = 30;
    grid.m_cellX = grid.m_cellY = 10;
    gradingreports::GradingReportJob job;
    job.grid = &grid;
    // The surface 100 + x / 10; the design 100 everywhere but one node.
    job.existingAt = [](double x, double) { return 100.0 + x / 10.0; };
    job.viewDesignAt = [](double x, double y) { return x > 15 && y > 15 ? 1e15 : 100.0; };
    const planview::PlanPageLayout layout =
        planview::MakePlanPageLayout(210, 297, {}, {0, 0, 210, 297});
    std::string error;
    ASSERT_TRUE(planview::PrintPageToPdf(
        pdf, layout, true,
        [&](platform::Canvas& canvas, std::string& e) {
            return gradingreports::DrawGridHeightReport(canvas, 595.276, 841.89, job, e);
        },
        error))
        << error;
    const std::string text = RunCommand("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Gridded Height Report"), std::string::npos) << text;
    // Nodes at x = 0, 10, 20: surface 100.00, 101.00, 102.00 and differences.
    for (const char* value : {"100.00", "101.00", "102.00", "1.00", "2.00"})
        EXPECT_NE(text.find(value), std::string::npos) << value;
    // The node without a design height is left blank: 102.00 appears at most
    // for the two rows that have one (y = 0 and 10), not for y = 20.
    std::size_t count = 0;
    for (auto at = text.find("102.00"); at != std::string::npos; at = text.find("102.00", at + 1))
        ++count;
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 2u);
    // Without a grid there is nothing to report.
    job.grid = nullptr;
    platform::ImageSurface scratch(10, 10);
    platform::Canvas canvas(scratch);
    EXPECT_FALSE(gradingreports::DrawGridHeightReport(canvas, 595, 842, job, error));
    std::filesystem::remove_all(dir);
}

// Both printed reports fit the paper they are printed on, portrait and
// landscape, A4 and Letter: on a field of 40 x 30 cells graded to one plane
// the heading's last columns (Ratio, Haul Index) are read back with their
// values, and nothing is inked within a quarter inch of the paper's right
// or bottom edge.
TEST(ElevationPlots, BothReportsFitEveryPaperTheyArePrintedOn)
{
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "poppler-utils are not installed";
    char pattern[] = "/tmp/brantlow-elevation-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    CField field;
    const int v0 = field.AddVertex(0, 0), v1 = field.AddVertex(400, 0),
              v2 = field.AddVertex(400, 300), v3 = field.AddVertex(0, 300);
    field.AddLink(v0, v1);
    field.AddLink(v1, v2);
    field.AddLink(v2, v3);
    field.AddLink(v3, v0);
    field.AddSection({0, 1, 2, 3});
    field.SetSectionDefaults();
    field.m_name[0] = "North";
    field.m_type[0] = CField::kPlane;
    field.m_aa[0] = 100;
    field.m_bb[0] = -0.001;
    field.m_cc[0] = -0.0004;
    field.m_cutVol[0] = 4321;
    field.m_fillVol[0] = 3987;
    field.m_borrow[0] = 17;
    field.m_haul[0] = 98765;
    gridlp::CGrid grid = gridlp::CGrid::Default(0, 0);
    grid.m_originX = grid.m_originY = 0;
    grid.m_xBearing = 90;
    grid.m_yBearing = 0;
    grid.m_extentX = 400;
    grid.m_extentY = 300;
    grid.m_cellX = grid.m_cellY = 10;
    gradingreports::GradingReportJob job;
    job.field = &field;
    job.grid = &grid;
    job.existingAt = [](double x, double y) { return 100.0 - 0.001 * x + 0.0003 * y; };
    job.viewDesignAt = [](double x, double y) { return 100.0 - 0.001 * x - 0.0004 * y; };

    struct Paper {
        const char* name;
        double widthMm, heightMm;
    };
    const Paper papers[] = {{"A4 portrait", 210, 297},
                            {"A4 landscape", 297, 210},
                            {"Letter portrait", 215.9, 279.4},
                            {"Letter landscape", 279.4, 215.9}};
    for (const Paper& paper : papers) {
        for (const bool section : {false, true}) {
            const std::string what =
                std::string(paper.name) + (section ? ", section report" : ", gridded heights");
            SCOPED_TRACE(what);
            const std::string pdf = dir + "/page.pdf";
            const planview::PlanPageLayout layout = planview::MakePlanPageLayout(
                paper.widthMm, paper.heightMm, {}, {0, 0, paper.widthMm, paper.heightMm});
            const double w = paper.widthMm * platform::kPointsPerMillimetre;
            const double h = paper.heightMm * platform::kPointsPerMillimetre;
            std::string error;
            ASSERT_TRUE(planview::PrintPageToPdf(
                pdf, layout, true,
                [&](platform::Canvas& canvas, std::string& e) {
                    return section ? gradingreports::DrawSectionReport(canvas, w, h, job, 0, false,
                                                                       {}, e)
                                   : gradingreports::DrawGridHeightReport(canvas, w, h, job, e);
                },
                error))
                << error;
            const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
            if (section) {
                EXPECT_NE(text.find("Haul Index"), std::string::npos) << text;
                EXPECT_NE(text.find("98765"), std::string::npos) << text;
                EXPECT_NE(text.find("from Row"), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find("Ratio:"), std::string::npos) << text;
                EXPECT_NE(text.find("degrees clockwise from Row"), std::string::npos) << text;
            }
            // A pixel to a point.
            ASSERT_EQ(reporttest::Run("pdftoppm",
                                      {"-png", "-r", "72", "-singlefile", pdf, dir + "/page"}),
                      0);
            auto image = platform::ImageSurface::ReadPng(dir + "/page.png");
            ASSERT_TRUE(image && image->Ok());
            const int pw = image->PixelWidth(), ph = image->PixelHeight();
            EXPECT_NEAR(pw, w, 2);
            EXPECT_NEAR(ph, h, 2);
            int inkedRight = 0, inkedBelow = 0, inked = 0;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const std::uint32_t p = image->PixelRgb(x, y);
                    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    if (r > 235 && g > 235 && b > 235) continue;
                    ++inked;
                    // The margin is 18 points; a pixel of anti-aliasing spared.
                    if (x >= pw - 17) ++inkedRight;
                    if (y >= ph - 17) ++inkedBelow;
                }
            EXPECT_GT(inked, 1000);
            EXPECT_EQ(inkedRight, 0) << "inked past the right margin";
            EXPECT_EQ(inkedBelow, 0) << "inked past the bottom margin";
            if (std::getenv("BRANTLOW_KEEP_PAGES"))
                std::filesystem::copy_file(
                    dir + "/page.png",
                    std::string(std::getenv("BRANTLOW_KEEP_PAGES")) + "/" + what + ".png",
                    std::filesystem::copy_options::overwrite_existing);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
