// One graded job and every grading report: each gives the section's bearing,
// the grades of its design, its area and its volumes as the field's pane and
// the Results pane give them. The section's bearing is not 90 degrees and
// its least-squares grades are not the design's, so that a report which
// swaps the bearings, prints the fit instead of the design or leaves the
// level area out of the total shows as a wrong line. The elevation and
// cut/fill reports give the grid's own node heights and cell volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fields/Field.h"
#include "gradingreports/CombinedReport.h"
#include "gradingreports/DesignReport.h"
#include "gradingreports/ElevationPlots.h"
#include "gradingreports/GradingReports.h"
#include "gradingreports/PlanarReport.h"
#include "gridlp/GradingGrid.h"
#include "gridlp/GridHeightsAndVolumes.h"
#include "gridlp/ResultsFigures.h"
#include "planview/PlanPrinting.h"
#include "reports/ReportShell.h"
#include "reports/ReportText.h"
#include "tests/support/GradingTestJob.h"
#include "tests/support/ReportTestSupport.h"

namespace {

using reports::Sprintf;
using reporttest::ReadFile;

// The design: falling 0.1 % along 30 degrees, rising 0.05 % across (300).
constexpr double kBearing = 30, kMainGrade = -0.100, kCrossGrade = 0.050;
constexpr double kCutArea = 21152, kFillArea = 15094, kLevelArea = 963;
constexpr double kCutVolume = -4254.2, kFillVolume = 2836.1;

class ReportsAgreeTest : public gradingtest::GradingTest {
protected:
    void SetUp() override
    {
        GradingTest::SetUp();
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
        m_s = Rect(0, 0, 400, 100);
        CField& f = m_field;
        f.m_type[m_s] = CField::kPlane;
        f.m_name[m_s] = "North block";
        f.m_bearing[m_s] = kBearing;
        f.m_cutFill[m_s] = 150;
        // The plane rises by its east and north grades: the two grades above
        // along their unit vectors (east = sin, north = cos of the bearing).
        const double main = kMainGrade / 100, cross = kCrossGrade / 100;
        const double b = kBearing * std::numbers::pi / 180, c = b - std::numbers::pi / 2;
        f.m_aa[m_s] = 61.6;
        f.m_me[m_s] = 200;
        f.m_mn[m_s] = 50;
        f.m_bb[m_s] = main * std::sin(b) + cross * std::sin(c);
        f.m_cc[m_s] = main * std::cos(b) + cross * std::cos(c);
        // The natural ground's fit, which the fixed-grade design moved away from.
        f.m_lsqGraded[m_s] = 1;
        f.m_lsqGradeX[m_s] = -0.104;
        f.m_lsqGradeY[m_s] = 0.004;
        f.m_cutArea[m_s] = kCutArea;
        f.m_fillArea[m_s] = kFillArea;
        f.m_matchArea[m_s] = kLevelArea;
        f.m_cutVol[m_s] = kCutVolume;
        f.m_fillVol[m_s] = kFillVolume;
        f.m_cutPerHa[m_s] = std::fabs(kCutVolume) / (Area() / 10000);
        f.m_haul[m_s] = 18;
        // The ratio the grading measured on the model, not the pane's (1.50).
        f.m_ratioAchieved.assign(static_cast<std::size_t>(m_s) + 1, 146.0);
        m_grid.m_xBearing = 90;
        m_grid.m_yBearing = 0;
        m_grid.m_extentX = 400;
        m_grid.m_extentY = 100;
        m_grid.m_cellX = m_grid.m_cellY = 50;
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        GradingTest::TearDown();
    }

    static double Area() { return kCutArea + kFillArea + kLevelArea; }

    gradingreports::GradingReportJob GridJob()
    {
        gradingreports::GradingReportJob job;
        job.field = &m_field;
        job.grid = &m_grid;
        job.points = &m_points;
        job.folder = m_folder;
        job.jobName = "field40";
        job.existingAt = job.designAt = job.viewDesignAt = [](double, double) { return 61.6; };
        return job;
    }
    gradingreports::CombinedReportJob CombinedJob()
    {
        gradingreports::CombinedReportJob job;
        job.field = &m_field;
        job.jobPath = m_folder + "field40.qrvdat";
        return job;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    }
    // A PDF's text with every run of blanks as one.
    std::string PdfText(const std::string& pdf) { return reporttest::PdfLayoutText(pdf, m_folder); }
    static std::string Squeezed(const std::string& text)
    {
        return reporttest::SqueezedBlanks(text);
    }

    // The text of an elevation plot drawn on a landscape A4 page (the
    // reports' lines are wider than a portrait page).
    std::string PlotText(const planview::PageDrawer& draw)
    {
        const std::string pdf = m_folder + "plot.pdf";
        const planview::PlanPageLayout layout =
            planview::MakePlanPageLayout(297, 210, {}, {0, 0, 297, 210});
        std::string error;
        EXPECT_TRUE(planview::PrintPageToPdf(pdf, layout, true, draw, error)) << error;
        return PdfText(pdf);
    }

    int m_s = 0;
    gridlp::CGrid m_grid;
    std::vector<std::string> m_opened;
};

TEST_F(ReportsAgreeTest, EveryReportGivesTheBearingGradesAreaAndVolumesOfTheScreen)
{
    // The Results pane's volumes and the field pane's bearing and areas.
    const gridlp::ResultsFigures results = gridlp::ComputeResultsFigures(m_field, 0);
    ASSERT_FALSE(results.cutFill.empty());
    const double cut = std::stod(results.cutFill[0].name);
    const double fill = std::stod(results.cutFill[0].value);
    ASSERT_DOUBLE_EQ(cut, kCutVolume);
    const double hectares = Area() / 10000;
    // The Results pane's "Actual Cut Fill".
    ASSERT_FALSE(results.ratios.empty());
    const double ratio = std::stod(results.ratios[0].value);
    ASSERT_DOUBLE_EQ(ratio, 1.50);
    const bool havePoppler = reporttest::HaveProgram("pdftotext");

    struct Row {
        const char* report;
        std::function<std::string()> text;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"design report",
         [&] {
             std::vector<std::string> lines;
             gradingreports::BuildDesignReport(m_field, 0, {}, lines);
             return Joined(lines);
         },
         {Sprintf("\tMain Bearing:  %8.4f dms", kBearing), "\tCross Bearing: 300.0000 dms",
          Sprintf("\tMain Grade   (X) : %8.3f%%", kMainGrade),
          Sprintf("\tCross Grade  (Y) : %8.3f%%", kCrossGrade),
          Sprintf("Cut Area:   %8.3f ha  Cut Volume:  %8.0f m**3", kCutArea / 10000, cut),
          Sprintf("Fill Area:  %8.3f ha  Fill Volume: %8.0f m**3", kFillArea / 10000, fill),
          Sprintf("Total Area: %8.3f ha", hectares)}},
        {"volumes CSV",
         [&] { return Joined(gradingreports::VolumesCsvLines(m_field, 0)); },
         {Sprintf(",%8.4f,%8.3f,300.0000,%8.3f,", kBearing, kMainGrade, kCrossGrade),
          Sprintf(",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,", kCutArea / 10000, cut, kFillArea / 10000, fill,
                  hectares, cut + fill)}},
        {"combined CSV",
         [&] { return Joined(gradingreports::CombinedCsvLines(CombinedJob(), {})); },
         {Sprintf(",%.3f,%.0f,%.3f,%.0f,", kCutArea / 10000, std::fabs(cut), kFillArea / 10000,
                  fill),
          Sprintf(",plane,%8.4f,%8.3f,,%8.3f,,", kBearing, kMainGrade, kCrossGrade)}},
        {"combined PDF",
         [&] {
             if (!havePoppler) return std::string("no poppler");
             gradingreports::CombinedReportJob job = CombinedJob();
             const std::string path = m_folder + "combined.pdf";
             EXPECT_TRUE(gradingreports::WriteCombinedPdf(job, {}, path));
             return PdfText(path);
         },
         {Squeezed(Sprintf("Main Bearing: %.4f dms %.4f dec degrees", kBearing, kBearing)),
          "Cross Bearing: 300.0000 dms 300.0000 dec degrees",
          Squeezed(Sprintf("Main Grade (X) : %.3f%%", kMainGrade)),
          Squeezed(Sprintf("Cross Grade (Y) : %.3f%%", kCrossGrade)),
          Squeezed(
              Sprintf("Cut Area: %.3f ha Cut Volume: %.0f m**3", kCutArea / 10000, std::fabs(cut))),
          Squeezed(Sprintf("Fill Area: %.3f ha Fill Volume: %.0f m**3", kFillArea / 10000, fill)),
          Squeezed(Sprintf("Total Area: %.3f ha", hectares)),
          Squeezed(Sprintf("\n1 %.3f %.3f %.3f %.3f", kCutArea / 10000, std::fabs(cut),
                           kFillArea / 10000, fill))}},
        {"cut/fill report",
         [&] { return Joined(gradingreports::CutFillReportLines(GridJob(), m_s, false, false)); },
         {Sprintf("     Job:    %-22.22s Section: %-22.22s Area:  %6.3f Hectares", "field40",
                  "North block", hectares),
          Sprintf("     Cut:    %10.0f Fill:    %10.0f", cut, fill),
          Sprintf("     Grade:  length %5.3f Width:   %5.3f", kMainGrade, kCrossGrade)}},
        {"elevation report",
         [&] { return Joined(gradingreports::ElevationReportLines(GridJob(), m_s, false, true)); },
         {Sprintf("     Job:    %-22.22s Section: %-22.22s Area:  %6.3f Hectares", "field40",
                  "North block", hectares),
          Sprintf("     Grade:  length %5.3f Width:   %5.3f", kMainGrade, kCrossGrade)}},
        {"elevation plots",
         [&] { return Joined(gradingreports::SummaryLines(GridJob(), m_s)); },
         {Sprintf("Area %7.2f hect", hectares)}},
        {"gridded height report",
         [&] {
             if (!havePoppler) return std::string("no poppler");
             return PlotText([&](platform::Canvas& canvas, std::string& e) {
                 return gradingreports::DrawGridHeightReport(canvas, 841.89, 595.276, GridJob(), e);
             });
         },
         {Sprintf("Ratio: %.2f", ratio), Sprintf("Area %.2f hect", hectares)}},
        {"section report",
         [&] {
             if (!havePoppler) return std::string("no poppler");
             return PlotText([&](platform::Canvas& canvas, std::string& e) {
                 return gradingreports::DrawSectionReport(canvas, 841.89, 595.276, GridJob(), m_s,
                                                          false, {}, e);
             });
         },
         {Squeezed(Sprintf("%.0f %.0f 0 %.2f 18", cut, fill, ratio)),
          Sprintf("Area %.2f hect", hectares)}},
        {"point report",
         [&] { return Joined(gradingreports::PointReportLines(GridJob(), false)); },
         {Sprintf("Cut Area:   %8.0f  Cut Volume:  %8.0f", kCutArea, cut),
          Sprintf("Total Area: %8.3f", Area()),
          // The grid's X axis runs east: the plane's east grade.
          Sprintf("Axis1:    %6.3f%% at 90.0000", m_field.m_bb[m_s] * 100)}},
    };
    for (const Row& row : rows) {
        const std::string text = row.text();
        if (text == "no poppler") continue;
        for (const std::string& expected : row.expected)
            EXPECT_NE(text.find(expected), std::string::npos)
                << row.report << " lacks \"" << expected << "\" in\n"
                << text;
    }
}

// The planar report (a feet job) gives the same area and cut, and the centre
// of the section's area as its centroid.
TEST_F(ReportsAgreeTest, PlanarReportGivesTheAreaCutAndCentreOfTheSection)
{
    if (!reporttest::HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    // An L: its centre of area (125, 75) is not that of its bounding box (150, 100).
    m_field.Clear();
    m_s = fieldtest::AddPolygonSection(
        m_field, {{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 200}, {0, 200}});
    m_field.SetSectionDefaults();
    m_field.m_type[m_s] = CField::kPlane;
    m_field.m_aa[m_s] = 100;
    m_field.m_cutArea[m_s] = kCutArea;
    m_field.m_fillArea[m_s] = kFillArea;
    m_field.m_matchArea[m_s] = kLevelArea;
    m_field.m_cutVol[m_s] = kCutVolume;
    gradingreports::PlanarReportJob job;
    job.field = &m_field;
    job.points = &m_points;
    job.unit = 1;
    job.jobName = "field40";
    const std::string path = m_folder + "planar.pdf";
    ASSERT_TRUE(gradingreports::WritePlanarReport(job, path));
    const std::string text = PdfText(path);
    for (const std::string& expected :
         {Squeezed(Sprintf("Centroid in the Y direction = %12.3f", 75.0)),
          Squeezed(Sprintf("Centroid in the X direction = %12.3f", 125.0)),
          Squeezed(Sprintf("Total Field Area (acres) = %12.3f", Area() / 43560)),
          Squeezed(Sprintf("Cut excavation = %12.3f cu. yds.", std::fabs(kCutVolume) / 27))})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// On a surface of known heights the elevation report's nodes carry the
// grid's natural and design heights, the cut/fill report's cells the grid's
// cut and fill, and each report has its own file beside the job.
TEST_F(ReportsAgreeTest, GridReportsGiveTheGridsNodesAndCells)
{
    // A plane survey; the design 6 mm below it in the west, 1 cm above in the east.
    Grid(
        -50, -50, 10, 4, 50, [](double x, double y) { return 61.6 + 0.001 * x + 0.0002 * y; },
        [](double x, double y) {
            return 61.6 + 0.001 * x + 0.0002 * y + (x < 200 ? -0.006 : 0.010);
        });
    gridlp::SetGridHeightsAndVolumes(m_grid, m_model);
    gradingreports::GradingReportJob job = GridJob();
    job.existingAt = [this](double x, double y) { return m_model.NaturalHeightAt(x, y); };
    job.designAt = [this](double x, double y) { return m_model.DesignHeightAt(x, y); };

    const std::vector<std::string> nodes =
        gradingreports::ElevationReportLines(job, gradingreports::kWholeJob, false, true);
    const std::vector<std::string> cells =
        gradingreports::CutFillReportLines(job, gradingreports::kWholeJob, false, true);
    // Each row: natural (or cut) line, design (or fill) line, difference (or net) line.
    auto values = [](const std::string& line) {
        std::vector<std::string> out;
        std::string cell;
        for (char c : line.substr(line.find(',') + 1)) {
            if (c == ',') {
                out.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        return out;
    };
    const int columns = m_grid.Columns(), rows = m_grid.Rows();
    ASSERT_EQ(columns, 8);
    ASSERT_EQ(rows, 2);
    auto rowLines = [](const std::vector<std::string>& lines, int k) {
        // The rows follow the column labels; a blank line before each.
        std::size_t at = 0;
        while (at < lines.size() && lines[at].rfind(",A,", 0) != 0) ++at;
        const std::size_t first = at + 2 + 4 * static_cast<std::size_t>(k);
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                        lines.begin() + static_cast<std::ptrdiff_t>(first + 3));
    };
    const int nodeColumns = m_grid.NodeColumns(), nodeRows = m_grid.NodeRows();
    // The report's nodes at the cell centres are the grid's (its last row
    // and column, at the extents, are its own).
    for (int kr = 0; kr <= rows; ++kr) {
        const int j = rows - kr;  // the Y axis points north: the rows run backwards
        const auto three = rowLines(nodes, kr);
        const auto natural = values(three[0]), design = values(three[1]);
        for (int i = 0; i < columns && j < nodeRows; ++i) {
            const std::size_t k = static_cast<std::size_t>(i + j * nodeColumns);
            ASSERT_LT(k, m_grid.m_nodeNatural.size());
            EXPECT_EQ(natural[static_cast<std::size_t>(i)],
                      Sprintf("%.2f", m_grid.m_nodeNatural[k]))
                << "node " << i << "," << j;
            EXPECT_EQ(design[static_cast<std::size_t>(i)], Sprintf("%.2f", m_grid.m_nodeDesign[k]))
                << "node " << i << "," << j;
        }
    }
    for (int kr = 0; kr < rows; ++kr) {
        const int j = rows - 1 - kr;
        const auto three = rowLines(cells, kr);
        const auto cut = values(three[0]), fill = values(three[1]);
        for (int i = 0; i < columns; ++i) {
            double c = 0, f = 0;
            m_grid.GetCellCut(i, j, c);
            m_grid.GetCellFill(i, j, f);
            EXPECT_EQ(cut[static_cast<std::size_t>(i)], Sprintf("%.2f", c)) << "cell " << i << j;
            EXPECT_EQ(fill[static_cast<std::size_t>(i)], Sprintf("%.2f", f)) << "cell " << i << j;
        }
    }
    // A cell in the west is cut by 6 mm over its 2500 m2, one in the east filled by 1 cm.
    double westCut = 0, eastFill = 0;
    m_grid.GetCellCut(0, 0, westCut);
    m_grid.GetCellFill(7, 0, eastFill);
    EXPECT_NEAR(westCut, -15, 0.01);
    EXPECT_NEAR(eastFill, 25, 0.01);

    platform::ScriptedPrompt& prompt = Prompt();
    const std::string elevations = gradingreports::RunElevationReport(job, prompt, false);
    const std::string cutFill = gradingreports::RunCutFillReport(job, prompt, false);
    EXPECT_EQ(elevations, m_folder + gradingreports::kElevationsRtf);
    EXPECT_EQ(cutFill, m_folder + gradingreports::kCutFillRtf);
    EXPECT_NE(ReadFile(elevations).find("Brantlow - Elevation Report"), std::string::npos);
    EXPECT_NE(ReadFile(cutFill).find("Brantlow - Cut Fill Report"), std::string::npos);
    EXPECT_NE(ReadFile(cutFill).find("Job:    field40"), std::string::npos);
}

}  // namespace
