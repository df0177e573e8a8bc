// A small job drawn offscreen by the plan's own layers (mark points, points
// with labels, triangle edges, strings with arcs and linetypes, temporary
// lines), written to PNG and compared with the reference images in
// tests/data/planview/. Set BRANTLOW_UPDATE_REFERENCES=1 to write the
// references afresh after an intended change of the drawing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "planview/StringDrawing.h"
#include "planview/LineTypes.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/TempLines.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace plan_render_test {

using core::kVertexArcCCW;
using core::kVertexArcCW;
using planview::BuildViewTransform;
using planview::InstallStringLineTypes;
using planview::ReleaseRenderLots;
using planview::ViewConversion;
using planview::WorldWindow;

using namespace planview;

namespace {

// Fixture for the drawing tests. SetUp builds one small job, Draw and DrawOn run the layer
// painters over it, and the tests then judge the pixels or the caches. The painters keep state
// outside the fixture, keyed by document and by view address, so SetUp and TearDown both release
// it and no test starts from what another one left.
class PlanRenderTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before InstallStringLineTypes is given its path. The numbers 5 and 6 are the
        // linetypes that the strings "dashed" and "circle" ask for in MakeJob.
        std::ofstream(m_dir + "/ltype")
            << "*(5) Dashed\n0,0,3,0\n5,0\n*(6) Dotted\n0,0,0.5,0\n2,0\n";
        InstallStringLineTypes(m_dir + "/ltype");
        ReleaseRenderLots(nullptr);
        // Draw passes a null view unless a test gives one, so state kept under the null key would
        // otherwise carry over between tests.
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        m_doc = Open(m_job);
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(m_doc);
        MakeJob();
    }
    void TearDown() override
    {
        // The view state holds the address of m_temp, which dies with this fixture object, so it
        // is dropped while both still exist. The document follows only after the caches made from
        // it.
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        ReleaseRenderLots(nullptr);
        m_doc.reset();
        // This setting is static on CStringStore and outlives the fixture, so it is put back to an
        // empty value for whatever test runs next.
        CStringStore::SetLineTypeSupport({});
        DocTest::TearDown();
    }

    void MakeJob()
    {
        // A 6 x 5 grid of points 20 m apart, heights rising to the north-east.
        int n = 1;
        // Point n stands at row (n-1)/6 and column (n-1)%6. Point 9, for example, is row 1, column
        // 2, at (140, 220). The triangles and strings below rely on this numbering.
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 6; ++col, ++n) {
                // Three codes make mark points, in mixed case and with or without a trailing
                // digit. ARedrawUsesTheCaches counts exactly these three.
                const char* code = n == 1 ? "MB1" : n == 9 ? "bm2" : n == 28 ? "pivot" : "gs";
                m_doc->AddPoint("0", n, 100.0 + col * 20.0, 200.0 + row * 20.0,
                                static_cast<float>(10.0 + 0.1 * col + 0.05 * row), code, "", 0, 0,
                                0, static_cast<float>(10.2), 0, 0, true);
            }
        // Two points far away for a string that crosses the whole view.
        m_doc->AddPoint("0", 100, -1e6, 150.0, 0, "", "", 0, 0, 0, 1e15f, 0, 0, true);
        m_doc->AddPoint("0", 101, 1e6, 300.0, 0, "", "", 0, 0, 0, 1e15f, 0, 0, true);
        FormTri* model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(model, nullptr);
        model->SetModelNumber(1);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col) {
                // The south-west corner of a grid square: a+1 lies east of it, a+6 north and a+7
                // north-east. Square 1 gives triangles 1-2-7 and 2-8-7, which share the diagonal
                // 2-7, so 20 squares make 40 triangles.
                const int a = row * 6 + col + 1;
                model->AddTriangle(a, a + 1, a + 6);
                model->AddTriangle(a + 1, a + 7, a + 6);
            }
        // The folder is given the address of the document's own point database, through which
        // vertex numbers lead to coordinates. It must be in place before any vertex is added.
        m_doc->m_folders.push_back(
            std::make_unique<CStringFolder>("lines", "", m_dir + "/", "", &m_doc->m_points));
        CStringStore* store = m_doc->m_folders.back()->GetStore();
        // AddVertex names no string, so vertices belong to the AddStringEx before them and the
        // calls can't be reordered. This string climbs from (100, 200) to (160, 260), across the
        // mesh diagonals and not along them, which keeps it visible.
        store->AddStringEx("plain", 0, 0x000000, 1, 2, "", 1, 0, "");
        for (int p : {1, 8, 15, 22}) store->AddVertex(p, 0);
        store->AddStringEx("dashed", 0, platform::MakeColour(0, 0, 255), 5, 1, "", 1, 0, "");
        for (int p : {25, 26, 27, 21}) store->AddVertex(p, 0);
        // A half circle of radius 20 about point 4 at (160, 200), from (140, 200) to (180, 200),
        // followed by a straight piece to point 11 at (180, 220).
        store->AddStringEx("arc", 0, platform::MakeColour(200, 0, 200), 1, 2, "", 1, 0, "");
        store->AddVertex(3, 0);
        store->AddVertex(4, kVertexArcCW);  // centre
        store->AddVertex(5, 0);
        store->AddVertex(11, 0);
        // Start and end are both point 12, with the centre at point 18, 20 m to the north. This is
        // the case where equal ends have to mean a whole turn and not an empty arc.
        store->AddStringEx("circle", 0, platform::MakeColour(0, 150, 0), 6, 1, "", 1, 0, "");
        store->AddVertex(12, 0);
        store->AddVertex(18, kVertexArcCCW);
        store->AddVertex(12, 0);
        // The ends lie a million metres out on either side. At x = 150 the line is at y = 150 +
        // 150 * 1000150 / 2000000, about 225, so it passes nearly level through the middle of the
        // window.
        store->AddStringEx("far", 0, platform::MakeColour(255, 128, 0), 1, 1, "", 1, 0, "");
        store->AddVertex(100, 0);
        store->AddVertex(101, 0);
        m_temp.Add(100.0, 200.0, 200.0, 280.0, platform::MakeColour(0, 200, 200), 255, 0, 0,
                   CTempLines::kWorldLine);
    }

    // Draws the plan's layers in the pass's order into the image.
    void Draw(platform::ImageSurface& img, int labelMode, void* view = nullptr)
    {
        platform::Canvas canvas(img);
        DrawOn(canvas, img.Width(), img.Height(), labelMode, view, false);
    }

    // Shared by the image tests and the PDF test, so both get the same window, layers and order.
    // Later layers paint over earlier ones, so changing the order changes the reference images.
    void DrawOn(platform::Canvas& canvas, double width, double height, int labelMode, void* view,
                bool printing)
    {
        canvas.Clear(0xFFFFFF);
        // The grid spans 100..200 by 200..280, so this leaves a margin of 10 m on every side.
        // EveryViewOfTheJobSeesAChangeAnotherHasDrawn repeats these numbers to find a pixel and
        // must change with them.
        WorldWindow window{90.0, 210.0, 190.0, 290.0};
        ViewConversion conversion;
        conversion.transform =
            BuildViewTransform(window, static_cast<float>(width), static_cast<float>(height));
        PlanDisplayFlags flags;
        flags.labelMode = labelMode;
        std::atomic<int> abort{0};
        PlanLayerContext context{canvas, *m_doc,   conversion, width, height, 1,
                                 flags,  printing, &abort,     12,    view};
        // The context carries no temporary lines; the painter finds them through the view's state.
        // They must be set before the TempLines layer is painted, and again for each view key.
        GetViewPaintState(view).tempLines = &m_temp;
        RegisterStandardLayers();
        for (PlanLayer layer : {PlanLayer::MarkPoints, PlanLayer::Points, PlanLayer::Triangles,
                                PlanLayer::Strings, PlanLayer::TempLines})
            EXPECT_TRUE(PaintLayer(layer, context));
        m_doc->m_points.SetUnchanged(true);  // as the pass does at its end
        // ASSERT leaves only this function. The calling test goes on and compares whatever was
        // drawn.
        ASSERT_TRUE(canvas.Ok()) << canvas.Error();
    }

    // Counts the image columns holding at least one matching pixel. A thin line that runs from
    // side to side scores nearly the full width however few pixels it has, while a dropped or cut
    // line scores low.
    static int CountColumns(const platform::ImageSurface& img, bool (*match)(int r, int g, int b))
    {
        int columns = 0;
        for (int x = 0; x < img.Width(); ++x) {
            bool found = false;
            for (int y = 0; y < img.Height() && !found; ++y) {
                const platform::Colour c = img.PixelColour(x, y);
                found = match(platform::ColourRed(c), platform::ColourGreen(c),
                              platform::ColourBlue(c));
            }
            columns += found;
        }
        return columns;
    }
    // Accepts the far string's 255,128,0 and also its softened edges: blended half with white it
    // is about 255,191,128, which still passes. White fails on blue, and pure red fails on green.
    static bool Orange(int r, int g, int b) { return r > 230 && b < r - 60 && g > b + 30; }
    static bool Olive(int r, int g, int b)
    {
        return r > 90 && r < 200 && g > 90 && g < 200 && b < 90;
    }

    // Writes the image as PNG, reads it back and compares it with the
    // reference; answers the share of differing pixels.
    double CompareWithReference(const platform::ImageSurface& img, const std::string& name)
    {
        const std::string written = m_dir + "/" + name;
        std::string error;
        EXPECT_TRUE(img.WritePng(written, &error)) << error;
        auto drawn = platform::ImageSurface::ReadPng(written);
        EXPECT_TRUE(drawn && drawn->Ok());
        const std::string reference = std::string(BRANTLOW_TEST_DATA) + "/planview/" + name;
        const char* update = std::getenv("BRANTLOW_UPDATE_REFERENCES");
        // The reference is written before it is read below, so an update run compares the drawing
        // with itself. Values other than "1" leave the references untouched.
        if (update && std::string(update) == "1") {
            EXPECT_TRUE(img.WritePng(reference, &error)) << error;
        }
        auto ref = platform::ImageSurface::ReadPng(reference);
        if (!ref || !ref->Ok() || ref->Width() != drawn->Width() ||
            ref->Height() != drawn->Height()) {
            ADD_FAILURE() << "no usable reference " << reference;
            // The whole image counts as different, which is above every limit the tests use.
            return 1.0;
        }
        int differing = 0;
        for (int y = 0; y < drawn->Height(); ++y)
            for (int x = 0; x < drawn->Width(); ++x) {
                const std::uint32_t a = drawn->PixelRgb(x, y), b = ref->PixelRgb(x, y);
                // Each 8-bit channel is compared by itself, and a difference of 24 still passes.
                // The casts come before the subtraction because unsigned values would wrap below
                // zero. The break leaves only the channel loop, so a pixel counts once even if all
                // three channels differ.
                for (int shift : {0, 8, 16}) {
                    const int d = static_cast<int>((a >> shift) & 0xFF) -
                                  static_cast<int>((b >> shift) & 0xFF);
                    if (d > 24 || d < -24) {
                        ++differing;
                        break;
                    }
                }
            }
        return static_cast<double>(differing) / (drawn->Width() * drawn->Height());
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    // View states keep a plain pointer to this member, so it has to outlive every drawing made
    // with them.
    CTempLines m_temp;
};

TEST_F(PlanRenderTest, TheStandardListHasThePlanLayers)
{
    RegisterStandardLayers();
    for (PlanLayer layer : {PlanLayer::MarkPoints, PlanLayer::Points, PlanLayer::Triangles,
                            PlanLayer::Strings, PlanLayer::TempLines})
        EXPECT_TRUE(HasLayerPainter(layer)) << static_cast<int>(layer);
}

TEST_F(PlanRenderTest, GeometryMatchesTheReference)
{
    platform::ImageSurface img(320, 240);
    Draw(img, kLabelNone);
    // The limit of 0.005 allows 384 of the 76800 pixels to differ.
    EXPECT_LE(CompareWithReference(img, "plan-geometry.png"), 0.005);
    // The far string crosses the whole view (clipped, not dropped), in orange.
    EXPECT_GE(CountColumns(img, Orange), img.Width() * 9 / 10);
}

TEST_F(PlanRenderTest, LabelsMatchTheReference)
{
    platform::ImageSurface img(320, 240);
    Draw(img, kLabelNumbers);
    // Text may be laid out a little differently by other font versions.
    EXPECT_LE(CompareWithReference(img, "plan-labels.png"), 0.03);
    platform::ImageSurface diff(320, 240);
    Draw(diff, kLabelDifferenceHeights);
    EXPECT_LE(CompareWithReference(diff, "plan-difference.png"), 0.03);
}

TEST_F(PlanRenderTest, ARedrawUsesTheCaches)
{
    platform::ImageSurface img(320, 240);
    Draw(img, kLabelNone);
    // Taken after the first drawing, which is what fills the caches.
    const DocPaintCaches& state = GetDocPaintCaches(*m_doc);
    EXPECT_TRUE(state.triangles.built);
    // 25 east-west, 24 north-south and 20 diagonal edges, each once.
    EXPECT_EQ(state.triangles.edges.GetCount(), 69);
    EXPECT_EQ(state.markPoints.GetCount(), 3);
    platform::ImageSurface again(320, 240);
    // The first pass ended by marking the points unchanged, so this one can work from the caches.
    // It must match pixel for pixel, without the tolerance used for the references.
    Draw(again, kLabelNone);
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) differing += img.PixelRgb(x, y) != again.PixelRgb(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(PlanRenderTest, EveryViewOfTheJobSeesAChangeAnotherHasDrawn)
{
    // Only the addresses matter here: they serve as two distinct view keys.
    int viewA = 0, viewB = 0;
    platform::ImageSurface a(320, 240), b(320, 240);
    Draw(a, kLabelNone, &viewA);
    Draw(b, kLabelNone, &viewB);
    // The master bench moves; view A draws it first and the pass completes.
    m_doc->m_points.SetX(0, 130.0, true);
    // Record 0 is point 1, the first one added, so the bench goes from (100, 200) to (130, 255).
    m_doc->m_points.SetY(0, 255.0, true);
    Draw(a, kLabelNone, &viewA);
    // View A's pass has already marked the points unchanged, so view B can't learn of the move
    // from that mark alone. If it did, it would still show the bench at the old place.
    Draw(b, kLabelNone, &viewB);
    WorldWindow window{90.0, 210.0, 190.0, 290.0};
    const Matrix3x2D t = BuildViewTransform(window, 320.0f, 240.0f);
    const auto p = t.TransformPointD(130.0, 255.0);
    // Beside the disc's centre, clear of the string that now runs to it.
    const int x = static_cast<int>(p.x) + 3, y = static_cast<int>(p.y) - 2;
    EXPECT_EQ(a.PixelColour(x, y), platform::MakeColour(0, 128, 0));
    EXPECT_EQ(b.PixelColour(x, y), platform::MakeColour(0, 128, 0));
    // A picked mark point is the view's own.
    GetViewPaintState(&viewB).pickedMark = 1;
    Draw(a, kLabelNone, &viewA);
    Draw(b, kLabelNone, &viewB);
    EXPECT_EQ(a.PixelColour(x, y), platform::MakeColour(0, 128, 0));
    EXPECT_EQ(b.PixelColour(x, y), platform::MakeColour(255, 0, 0));
    // The keys are addresses of locals and TearDown releases only the null view. Left in place,
    // this state could be picked up by a later view at the same address.
    ReleaseViewPaintState(&viewA);
    ReleaseViewPaintState(&viewB);
}

TEST_F(PlanRenderTest, APrintedPageDrawsTheSameLayers)
{
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler missing";
    const std::string pdf = m_dir + "/plan.pdf";
    {
        platform::PdfDocument page(pdf, 320, 240);
        ASSERT_TRUE(page.Ok()) << page.Error();
        {
            // The inner block ends the canvas's life before the page is finished.
            platform::Canvas canvas(page);
            DrawOn(canvas, 320, 240, kLabelNumbers, nullptr, true);
        }
        ASSERT_TRUE(page.Finish()) << page.Error();
    }
    const std::string out = m_dir + "/page";
    // At 72 dots per inch one PDF point becomes one pixel, hence the width of 320 checked below.
    // With -singlefile no page number is added, so the result is named page.png.
    ASSERT_EQ(std::system(("pdftoppm -png -r 72 -singlefile '" + pdf + "' '" + out + "'").c_str()),
              0);
    auto img = platform::ImageSurface::ReadPng(out + ".png");
    ASSERT_TRUE(img && img->Ok());
    ASSERT_EQ(img->Width(), 320);
    // The far string crosses the page and the mesh covers its part of it.
    EXPECT_GE(CountColumns(*img, Orange), img->Width() * 9 / 10);
    // Olive stands for the triangle edges, which must reach at least 192 of the 320 columns.
    EXPECT_GE(CountColumns(*img, Olive), img->Width() * 6 / 10);
}

}  // namespace

}  // namespace plan_render_test
