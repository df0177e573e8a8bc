// The plan pictures of the reports: the page sizes and the fit of the world
// window, files only in the private temporary folder under names of their
// own, and the plot window's outline.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "planview/PlanPainters.h"
#include "planview/PlotWindow.h"
#include "planview/ReportImages.h"
#include "planview/StringDrawing.h"
#include "planview/TempLines.h"
#include "platform/Shell.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace report_images_test {

using planview::ReleaseRenderLots;
using planview::WorldWindow;

using namespace planview;

namespace {

// Each test gets a freshly opened job whose plan holds four points at the corners of a 1000 by 500
// world window and one black string running round its border. The drawn border is the mark the
// page test looks for, and m_content goes to the render calls with points switched off.
class ReportImagesTest : public jobtest::DocTest {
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
        // A fatal failure here makes gtest skip the test body, but TearDown still runs, then with
        // m_doc null.
        ASSERT_TRUE(m_doc);
        // The window's four corners as points.
        const double pts[][2] = {{0, 0}, {1000, 0}, {1000, 500}, {0, 500}};
        for (int i = 0; i < 4; ++i)
            m_doc->AddPoint("0", i + 1, pts[i][0], pts[i][1], 10.0f, "gs", "", 0, 0, 0, 1e15f, 0, 0,
                            true);
        m_doc->m_folders.push_back(
            std::make_unique<CStringFolder>("lines", "", m_dir + "/", "", &m_doc->m_points));
        CStringStore* store = m_doc->m_folders.back()->GetStore();
        store->AddStringEx("frame", 0, 0x000000, 1, 2, "", 1, 0, "");
        // The vertices name points by the numbers 1 to 4 given above. The fifth one returns to
        // point 1, without which the side at x = 0 would be missing.
        for (int p : {1, 2, 3, 4, 1}) store->AddVertex(p, 0);
        m_content.flags.showPoints = false;
    }
    void TearDown() override
    {
        // The paint state and caches are released while the document still exists, and the
        // document goes before the base class cleans up.
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        ReleaseRenderLots(nullptr);
        m_doc.reset();
        DocTest::TearDown();
    }
    // Looks at the 200 columns around the middle of a 2970 wide page and accepts a dark pixel up
    // to two rows from y, so rounding and stroke width do not matter. One colour byte is enough to
    // tell a black line from a light page. The row must be at least two rows inside the picture.
    static bool DarkRow(const platform::ImageSurface& img, int y)
    {
        for (int x = 1400; x < 1600; ++x)
            for (int d = -2; d <= 2; ++d)
                if ((img.PixelRgb(x, y + d) & 0xFF) < 128) return true;
        return false;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    PlanPageContent m_content;
};

TEST_F(ReportImagesTest, TheLandscapePageFitsTheWindowsWidthCentred)
{
    const WorldWindow window{0, 1000, 0, 500};
    std::string error;
    auto img = RenderPlanToImage(*m_doc, window, true, m_content, error);
    ASSERT_NE(img, nullptr) << error;
    EXPECT_EQ(img->PixelWidth(), 2970);
    EXPECT_EQ(img->PixelHeight(), 2100);
    // u = 1000 / 2970: the window's height spans 1485 of the 2100 rows, centred.
    const double top = (2100 - 1485) / 2.0, bottom = top + 1485;
    // top is 307.5 and bottom 1792.5, so rows 307 and 1791 are searched. Row 150 lies in the empty
    // band above the border and row 1050 in the middle of the window, so neither may be dark.
    EXPECT_TRUE(DarkRow(*img, static_cast<int>(top)));
    EXPECT_TRUE(DarkRow(*img, static_cast<int>(bottom) - 1));
    EXPECT_FALSE(DarkRow(*img, 150));
    EXPECT_FALSE(DarkRow(*img, 1050));
    // Portrait: u = 500 / 2970, the height fills the page.
    const Matrix3x2D m = ReportImageTransform(window, false);
    // Rows count downward: the northern edge is row 0 and the southern one row 2970.
    EXPECT_NEAR(m.TransformPointD(500, 500).y, 0.0, 1e-9);
    EXPECT_NEAR(m.TransformPointD(500, 0).y, 2970.0, 1e-9);
    // Half the page width, 1050 pixels, is about 176.8 units at this scale, so x = 676.8 must land
    // on the right edge. The window's 1000 units are wider than the page shows.
    EXPECT_NEAR(m.TransformPointD(500 + 500.0 * 1050 / 2970, 0).x, 2100.0, 1e-9);
}

TEST_F(ReportImagesTest, ImagesGoToThePrivateFolderUnderNewNames)
{
    std::string first, second, error;
    const WorldWindow window{0, 1000, 0, 500};
    // The first picture is portrait and the second landscape, which the widths 2100 and 2970 below
    // tell apart.
    ASSERT_TRUE(RenderPlanToPng(*m_doc, window, false, m_content, first, error)) << error;
    ASSERT_TRUE(RenderPlanToPng(*m_doc, window, true, m_content, second, error)) << error;
    EXPECT_NE(first, second);
    const std::string folder = platform::PrivateTempFolder();
    for (const std::string& path : {first, second}) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".png");
        auto read = platform::ImageSurface::ReadPng(path);
        ASSERT_TRUE(read && read->Ok()) << path;
    }
    EXPECT_EQ(platform::ImageSurface::ReadPng(first)->Width(), 2100);
    EXPECT_EQ(platform::ImageSurface::ReadPng(second)->Width(), 2970);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (platform::ImageSurface::JpegSupported()) {
        platform::ImageSurface scene(64, 48);
        scene.Fill(0x00FF00);
        std::string jpeg;
        ASSERT_TRUE(SaveScreenshotJpeg(scene, jpeg, error)) << error;
        EXPECT_EQ(jpeg.rfind(folder, 0), 0u);
        EXPECT_EQ(jpeg.substr(jpeg.size() - 5), ".jpeg");
        std::filesystem::remove(jpeg);
    }
    // No window: no picture and no file.
    EXPECT_FALSE(RenderPlanToPng(*m_doc, WorldWindow{}, true, m_content, first, error));
    // The string still held the portrait picture's path, so being empty shows that a failed call
    // clears it.
    EXPECT_TRUE(first.empty());
    // This window has a height of 1 but no width.
    EXPECT_FALSE(RenderPlanToPng(*m_doc, WorldWindow{5, 5, 0, 1}, true, m_content, first, error));
    std::filesystem::remove(second);
}

// Paper millimetres become world units as size * scale / 1000: at 1:250 a width of 210 gives 52.5,
// and a margin of 4 gives an inset of 1.
TEST(PlotWindowTest, TheOutlineIsThePageAtThePrintScale)
{
    struct Case {
        const char* name;
        double scale, margin, bearing;
        double width, height, inset;
    };
    const Case cases[] = {
        {"A4 at 1:1000", 1000, 0, 90, 210, 297, 0},
        {"A4 at 1:1000 with 10 mm margins", 1000, 10, 90, 210, 297, 10},
        {"A4 at 1:250 keeps the half units", 250, 4, 90, 52.5, 74.25, 1},
        {"scale 0 prints at 1:1000", 0, 0, 90, 210, 297, 0},
    };
    for (const Case& c : cases) {
        PlotPageSettings s;
        s.scale = c.scale;
        s.marginLeft = s.marginRight = s.marginTop = s.marginBottom = c.margin;
        const PlotWindowOutline o = ComputePlotWindow(210, 297, s, c.bearing);
        EXPECT_DOUBLE_EQ(o.width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(o.height, c.height) << c.name;
        CTempLines lines;
        ShowPlotWindow(lines, {100, 200}, o);
        // Four lines draw the page; margins add four more for the printable area.
        EXPECT_EQ(lines.GetCount(), c.margin > 0 ? 8 : 4) << c.name;
        const PlotWindowCorners k = PlotWindowCornersAt({100, 200}, o);
        EXPECT_NEAR(k.b.x, 100 + c.width, 1e-9) << c.name;
        EXPECT_NEAR(k.c.y, 200 + c.height, 1e-9) << c.name;
        // Corner a is the anchor and c the one diagonally opposite, so the inset is added at a and
        // taken off at c.
        const PlotWindowCorners p = PrintableCornersAt({100, 200}, o);
        EXPECT_NEAR(p.a.x, 100 + c.inset, 1e-9) << c.name;
        EXPECT_NEAR(p.a.y, 200 + c.inset, 1e-9) << c.name;
        EXPECT_NEAR(p.c.x, 100 + c.width - c.inset, 1e-9) << c.name;
        EXPECT_NEAR(p.c.y, 200 + c.height - c.inset, 1e-9) << c.name;
    }
    // A page turned to bearing 0: its width runs north.
    const PlotWindowOutline o = ComputePlotWindow(210, 297, PlotPageSettings{}, 0);
    const PlotWindowCorners k = PlotWindowCornersAt({0, 0}, o);
    // The height turns with the width and runs west, which puts c at x = -297.
    EXPECT_NEAR(k.b.y, 210, 1e-9);
    EXPECT_NEAR(k.c.x, -297, 1e-9);
}

}  // namespace

}  // namespace report_images_test
