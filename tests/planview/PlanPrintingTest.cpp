// A plan page printed to PDF: poppler reads the page size back and renders
// the page at 254 dots per inch (one pixel per 0.1 mm), where the plan's
// lines must stand at the plot scale and stop at the margins.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/PlanPrinting.h"
#include "planview/PlotWindow.h"
#include "planview/StringDrawing.h"
#include "planview/TempLines.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace plan_printing_test {

using planview::ReleaseRenderLots;

using namespace planview;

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

bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A binary PGM (P5) read back: width, height and grey bytes.
struct Grey {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    bool Dark(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return pixels[static_cast<std::size_t>(y) * width + x] < 128;
    }
    // Dark pixels within rows y-2..y+2 of the column.
    bool DarkNearRow(int x, int y) const
    {
        for (int d = -3; d <= 3; ++d)
            if (Dark(x, y + d)) return true;
        return false;
    }
    bool DarkNearColumn(int x, int y) const
    {
        for (int d = -3; d <= 3; ++d)
            if (Dark(x + d, y)) return true;
        return false;
    }
};

Grey ReadPgm(const std::string& path)
{
    Grey g;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    if (magic != "P5" || g.width <= 0 || g.height <= 0) return {};
    g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()),
            static_cast<std::streamsize>(g.pixels.size()));
    return g;
}

class PlanPrintingTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        ReleaseRenderLots(nullptr);
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        RegisterStandardLayers();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        // A rectangle 50..150 east, 50..250 north of the plot origin (1000, 2000),
        // and a line right across the page 100 north of the origin.
        const double pts[][2] = {{1050, 2050}, {1150, 2050},   {1150, 2250},
                                 {1050, 2250}, {-50000, 2100}, {50000, 2100}};
        for (int i = 0; i < 6; ++i)
            m_doc->AddPoint("0", i + 1, pts[i][0], pts[i][1], 10.0f, "gs", "", 0, 0, 0, 1e15f, 0, 0,
                            true);
        m_doc->m_folders.push_back(
            std::make_unique<CStringFolder>("lines", "", m_dir + "/", "", &m_doc->m_points));
        CStringStore* store = m_doc->m_folders.back()->GetStore();
        store->AddStringEx("box", 0, 0x000000, 1, 1, "", 1, 0, "");
        for (int p : {1, 2, 3, 4, 1}) store->AddVertex(p, 0);
        store->AddStringEx("across", 0, 0x000000, 1, 1, "", 1, 0, "");
        for (int p : {5, 6}) store->AddVertex(p, 0);
        m_content.flags.showPoints = false;
        m_content.flags.showTriangles = false;
        m_content.flags.showContours = false;
    }
    void TearDown() override
    {
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        ReleaseRenderLots(nullptr);
        m_doc.reset();
        DocTest::TearDown();
    }

    // Prints the page to PDF and renders it at 254 dpi.
    Grey PrintAndRender(const PlanPageLayout& layout)
    {
        const std::string pdf = m_dir + "/plan.pdf";
        std::string error;
        EXPECT_TRUE(PrintPlanToPdf(pdf, *m_doc, layout, m_content, error)) << error;
        m_pdfinfo = RunCommand("pdfinfo '" + pdf + "'");
        RunCommand("pdftoppm -r 254 -gray '" + pdf + "' '" + m_dir + "/page'");
        return ReadPgm(m_dir + "/page-1.pgm");
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    PlanPageContent m_content;
    std::string m_pdfinfo;
};

TEST_F(PlanPrintingTest, AnA4PageAtOneToAThousandMapsItsWindowExactly)
{
    if (!Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
    PlotPageSettings settings;
    settings.scale = 1000;
    settings.originEast = 1000;
    settings.originNorth = 2000;
    const PlotWindowOutline outline = ComputePlotWindow(210, 297, settings, 90.0);
    EXPECT_DOUBLE_EQ(outline.width, 210.0);
    EXPECT_DOUBLE_EQ(outline.height, 297.0);
    const PlanPageLayout layout =
        MakePlanPageLayout(210, 297, settings, PlacedPlotWindow(settings, outline));
    ASSERT_TRUE(layout.ok) << layout.error;
    EXPECT_EQ(layout.width, 2100);
    EXPECT_EQ(layout.height, 2970);

    const Grey page = PrintAndRender(layout);
    EXPECT_NE(m_pdfinfo.find("595.276 x 841.89 pts (A4)"), std::string::npos) << m_pdfinfo;
    // poppler rounds the page up to whole pixels.
    ASSERT_GE(page.width, 2100);
    ASSERT_LE(page.width, 2101);
    ASSERT_GE(page.height, 2970);
    // World (1000 + x, 2000 + y) lies x mm from the left and 297 - y mm from the top.
    auto col = [](double east) { return static_cast<int>((east - 1000) * 10); };
    auto row = [](double north) { return static_cast<int>((297 - (north - 2000)) * 10); };
    for (double e : {1060.0, 1100.0, 1140.0}) {
        EXPECT_TRUE(page.DarkNearRow(col(e), row(2050))) << "bottom side at " << e;
        EXPECT_TRUE(page.DarkNearRow(col(e), row(2250))) << "top side at " << e;
        EXPECT_FALSE(page.DarkNearRow(col(e), row(2150))) << "inside the box at " << e;
    }
    for (double n : {2070.0, 2150.0, 2230.0}) {
        EXPECT_TRUE(page.DarkNearColumn(col(1050), row(n))) << "left side at " << n;
        EXPECT_TRUE(page.DarkNearColumn(col(1150), row(n))) << "right side at " << n;
    }
    // Without margins the long line reaches both edges of the paper.
    EXPECT_TRUE(page.DarkNearRow(3, row(2100)));
    EXPECT_TRUE(page.DarkNearRow(2096, row(2100)));
}

TEST_F(PlanPrintingTest, MarginsAreCutToWholeMillimetresAndLeaveThePaperBlank)
{
    if (!Have("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
    PlotPageSettings settings;
    settings.originEast = 1000;
    settings.originNorth = 2000;
    settings.marginLeft = 10.7;
    settings.marginRight = 5;
    settings.marginTop = 20.9;
    settings.marginBottom = 0;
    const PlanPageLayout layout = MakePlanPageLayout(
        210, 297, settings, PlacedPlotWindow(settings, ComputePlotWindow(210, 297, settings, 90)));
    ASSERT_TRUE(layout.ok);
    EXPECT_EQ(layout.clipX, 100);
    EXPECT_EQ(layout.clipWidth, 2100 - 150);
    EXPECT_EQ(layout.clipY, 200);
    EXPECT_EQ(layout.clipHeight, 2970 - 200);
    const Grey page = PrintAndRender(layout);
    ASSERT_GE(page.width, 2100);
    const int y = (297 - 100) * 10;
    EXPECT_TRUE(page.DarkNearRow(104, y));
    EXPECT_TRUE(page.DarkNearRow(2045, y));
    for (int x : {2, 50, 95, 2056, 2080, 2097}) EXPECT_FALSE(page.DarkNearRow(x, y)) << x;
    // The box's top side lies 47 mm down, below the 20 mm top margin.
    EXPECT_TRUE(page.DarkNearRow(1000, 470));
}

TEST_F(PlanPrintingTest, WithoutAPlotWindowThePageIsCentredOnTheView)
{
    const PlotWindowRect r = DefaultPlotWindow(210, 297, 500, 1100, 2150);
    EXPECT_DOUBLE_EQ(r.width, 105);
    EXPECT_DOUBLE_EQ(r.height, 148.5);
    EXPECT_DOUBLE_EQ(r.x, 1100 - 52.5);
    EXPECT_DOUBLE_EQ(r.y, 2150 - 74.25);
    // A scale of 0 prints at 1:1000.
    const PlotWindowRect zero = DefaultPlotWindow(210, 297, 0, 0, 0);
    EXPECT_DOUBLE_EQ(zero.width, 210);
    PlotPageSettings settings;
    const PlanPageLayout layout = MakePlanPageLayout(210, 297, settings, r);
    ASSERT_TRUE(layout.ok);
    const auto c = layout.transform.TransformPointD(1100, 2150);
    EXPECT_NEAR(c.x, 1050, 1e-9);
    EXPECT_NEAR(c.y, 1485, 1e-9);
}

TEST_F(PlanPrintingTest, PagesThatCannotBeLaidOutOrDrawnAreRefused)
{
    PlotPageSettings settings;
    struct Case {
        const char* name;
        double paperW, paperH;
        PlotWindowRect window;
        double marginLeft, marginRight;
    };
    const Case cases[] = {
        {"no window", 210, 297, {0, 0, 0, 0}, 0, 0},
        {"no paper", 0, 297, {0, 0, 210, 297}, 0, 0},
        {"margins over the page", 210, 297, {0, 0, 210, 297}, 150, 60.5},
        {"window of NaN", 210, 297, {0, 0, std::nan(""), 297}, 0, 0},
    };
    for (const Case& c : cases) {
        settings.marginLeft = c.marginLeft;
        settings.marginRight = c.marginRight;
        const PlanPageLayout layout = MakePlanPageLayout(c.paperW, c.paperH, settings, c.window);
        EXPECT_FALSE(layout.ok) << c.name;
        EXPECT_FALSE(layout.error.empty()) << c.name;
        std::string error;
        EXPECT_FALSE(PrintPlanToPdf(m_dir + "/x.pdf", *m_doc, layout, m_content, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // A page whose drawing fails is not reported as drawn.
    settings = {};
    const PlanPageLayout layout = MakePlanPageLayout(210, 297, settings, {0, 0, 210, 297});
    std::string error;
    EXPECT_FALSE(PrintPageToPdf(
        m_dir + "/y.pdf", layout, false,
        [](platform::Canvas&, std::string& e) {
            e = "out of paper";
            return false;
        },
        error));
    EXPECT_EQ(error, "out of paper");
    // An interrupted plan page (Esc) is not drawn either.
    std::atomic<int> abort{1};
    m_content.abortDraw = &abort;
    EXPECT_EQ(RenderPlanPageImage(*m_doc, layout, m_content, error), nullptr);
    EXPECT_NE(error.find("interrupted"), std::string::npos);
}

TEST_F(PlanPrintingTest, ThePageImageHasOnePixelPerTenthOfAMillimetre)
{
    PlotPageSettings settings;
    settings.originEast = 1000;
    settings.originNorth = 2000;
    settings.marginLeft = 10;
    const PlanPageLayout layout = MakePlanPageLayout(
        210, 297, settings, PlacedPlotWindow(settings, ComputePlotWindow(210, 297, settings, 90)));
    std::string error;
    auto image = RenderPlanPageImage(*m_doc, layout, m_content, error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->PixelWidth(), 2100);
    EXPECT_EQ(image->PixelHeight(), 2970);
    auto dark = [&](int x, int y) {
        for (int d = -3; d <= 3; ++d)
            if ((image->PixelRgb(x, y + d) & 0xFF) < 128) return true;
        return false;
    };
    EXPECT_TRUE(dark(1000, 2470));  // the box's bottom side, 50 north
    EXPECT_TRUE(dark(105, 1970));   // the long line just inside the left margin
    EXPECT_FALSE(dark(95, 1970));   // and not in the margin
}

TEST_F(PlanPrintingTest, DesignContoursArePrintedIndexBlackAndTheOthersGrey)
{
    if (!Have("pdftoppm")) GTEST_SKIP() << "poppler's pdftoppm is not installed";
    PlotPageSettings settings;
    settings.originEast = 1000;
    settings.originNorth = 2000;
    const PlanPageLayout layout = MakePlanPageLayout(
        210, 297, settings, PlacedPlotWindow(settings, ComputePlotWindow(210, 297, settings, 90)));
    // North-south contours inside the box: an index contour 100 east of the
    // origin and an intermediate one 80 east.
    m_content.designContours = {{1100, 2060, 1100, 2240, true}, {1080, 2060, 1080, 2240, false}};
    const Grey page = PrintAndRender(layout);
    ASSERT_GT(page.width, 0);
    auto darkest = [&](int x, int y) {
        int least = 255;
        for (int d = -4; d <= 4; ++d)
            if (x + d >= 0 && x + d < page.width)
                least = std::min<int>(
                    least, page.pixels[static_cast<std::size_t>(y) * page.width + x + d]);
        return least;
    };
    const int row = page.height - 1500;  // 150 north of the origin
    EXPECT_LT(darkest(1000, row), 60);
    const int grey = darkest(800, row);
    EXPECT_GT(grey, 60);
    EXPECT_LT(grey, 220);
    // Off the contours the paper is white.
    EXPECT_GT(darkest(900, row), 240);

    // Without them nothing is drawn there.
    m_content.designContours.clear();
    const Grey plain = PrintAndRender(layout);
    ASSERT_GT(plain.width, 0);
    EXPECT_GT(plain.pixels[static_cast<std::size_t>(row) * plain.width + 1000], 240);
}

}  // namespace

TEST(PlanPrintingFit, WhatTheScreenShowsFillsThePrintableAreaOfThePage)
{
    using planview::FitPlotWindow;
    PlotPageSettings settings;
    // A wide view on an upright A4 page without margins: its width fills the
    // page's width, centred.
    const PlotWindowRect wide = FitPlotWindow(210, 297, settings, {1000, 2000, 420, 100});
    EXPECT_NEAR(wide.width, 420, 1e-9);
    EXPECT_NEAR(wide.height, 420 * 297.0 / 210.0, 1e-9);
    EXPECT_NEAR(wide.x + wide.width / 2, 1210, 1e-9);
    EXPECT_NEAR(wide.y + wide.height / 2, 2050, 1e-9);
    // A tall one fills the height.
    const PlotWindowRect tall = FitPlotWindow(210, 297, settings, {0, 0, 10, 297});
    EXPECT_NEAR(tall.height, 297, 1e-9);
    EXPECT_NEAR(tall.width, 210, 1e-9);
    // Margins: the shown rectangle fits inside them, centred in what they leave.
    settings.marginLeft = 20;
    settings.marginRight = settings.marginTop = settings.marginBottom = 10;
    const PlotWindowRect m = FitPlotWindow(210, 297, settings, {0, 0, 180, 100});
    const double k = m.width / 210;  // world units a millimetre
    EXPECT_NEAR(k, 1.0, 1e-9);
    EXPECT_NEAR(m.x + 20 * k, 0, 1e-9);  // the left margin ends where the view begins
    EXPECT_NEAR(m.x + m.width - 10 * k, 180, 1e-9);
    const double printableBottom = m.y + 10 * k, printableTop = m.y + m.height - 10 * k;
    EXPECT_NEAR((printableBottom + printableTop) / 2, 50, 1e-9);
    // Nothing shown, or margins that leave nothing: no window.
    EXPECT_EQ(FitPlotWindow(210, 297, settings, {0, 0, 0, 10}).width, 0);
    settings.marginLeft = 200;
    EXPECT_EQ(FitPlotWindow(210, 297, settings, {0, 0, 10, 10}).width, 0);
}

}  // namespace plan_printing_test
