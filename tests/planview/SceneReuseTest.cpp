// A pan moves the cached scene and draws only what came into view: the
// picture must be the one a fresh drawing of the moved view gives. A zoom
// shows the cached scene scaled: every world point must land where the new
// view puts it. Checked on a job drawn by the plan's own layers (points with
// labels, mark points, triangle edges, strings crossing the view).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "planview/DrawingPass.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/PointLayer.h"
#include "planview/SceneReuse.h"
#include "planview/StringDrawing.h"
#include "planview/TempLines.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace scene_reuse_test {

using namespace planview;

namespace {

Matrix3x2D Moved(Matrix3x2D t, double dx, double dy)
{
    t.dx += dx;
    t.dy += dy;
    return t;
}

TEST(PlanSceneReuse, TellsAPanFromAZoom)
{
    const Matrix3x2D base = BuildViewTransform({1000.0, 1500.0, 2000.0, 2300.0}, 640.0f, 480.0f);
    struct Case {
        const char* what;
        Matrix3x2D now;
        double scale;
        SceneReuse kind;
        int dx, dy;
    };
    Matrix3x2D turned = base;
    turned.m12 = 0.1;
    Matrix3x2D stretched = base;
    stretched.m11 *= 1.5;
    const Case cases[] = {
        {"unchanged", base, 1.0, SceneReuse::Shift, 0, 0},
        {"whole pixels", Moved(base, 7, -3), 1.0, SceneReuse::Shift, 7, -3},
        {"within rounding of whole pixels", Moved(base, 7.0000004, -3), 1.0, SceneReuse::Shift, 7,
         -3},
        {"half a pixel", Moved(base, 0.5, 0), 1.0, SceneReuse::None, 0, 0},
        {"half a DIP at scale 2 is a whole pixel", Moved(base, 0.5, 1.5), 2.0, SceneReuse::Shift, 1,
         3},
        {"further than the window is wide", Moved(base, 640, 0), 1.0, SceneReuse::None, 0, 0},
        {"turned", turned, 1.0, SceneReuse::None, 0, 0},
        {"stretched one way only", stretched, 1.0, SceneReuse::None, 0, 0},
    };
    for (const Case& c : cases) {
        const SceneReusePlan plan = PlanSceneReuse(base, c.now, c.scale, 640, 480);
        EXPECT_EQ(plan.kind, c.kind) << c.what;
        if (c.kind == SceneReuse::Shift) {
            EXPECT_EQ(plan.dx, c.dx) << c.what;
            EXPECT_EQ(plan.dy, c.dy) << c.what;
        }
    }
}

TEST(PlanSceneReuse, AZoomPutsEveryCachedPixelWhereTheNewViewShowsIt)
{
    const WorldWindow window{1000.0, 1500.0, 2000.0, 2300.0};
    const Matrix3x2D before = BuildViewTransform(window, 640.0f, 480.0f);
    for (double factor : {1.1, 0.9, 1.21, 3.0}) {
        for (double scale : {1.0, 2.0}) {
            // About a point off the centre, as the wheel zooms about the cursor.
            const double px = 1100.0, py = 2250.0;
            WorldWindow w = window;
            w.xmin = px + (w.xmin - px) / factor;
            w.xmax = px + (w.xmax - px) / factor;
            w.ymin = py + (w.ymin - py) / factor;
            w.ymax = py + (w.ymax - py) / factor;
            const Matrix3x2D after = BuildViewTransform(w, 640.0f, 480.0f);
            const SceneReusePlan plan = PlanSceneReuse(before, after, scale, 1280, 960);
            ASSERT_EQ(plan.kind, SceneReuse::Scale) << factor;
            EXPECT_NEAR(plan.scale, factor, 1e-9);
            for (const auto& world : {std::pair{1000.0, 2000.0}, std::pair{1377.5, 2123.25}}) {
                const auto u = before.TransformPointD(world.first, world.second);
                const auto v = after.TransformPointD(world.first, world.second);
                EXPECT_NEAR(u.x * scale * plan.scale + plan.offsetX, v.x * scale, 1e-6);
                EXPECT_NEAR(u.y * scale * plan.scale + plan.offsetY, v.y * scale, 1e-6);
            }
        }
    }
}

// Every pixel of the window is either drawn again or taken from the pixel
// the move brought there, which was inside the old window and away from its
// edges by the reach; the rectangles drawn again do not overlap.
TEST(PlanSceneReuse, TheStripsAndTheMovedSceneCoverTheWindowOnce)
{
    const int w = 90, h = 60;
    const CullReach reaches[] = {{0, 0, 0}, {4, 0, 0}, {4, 20, 7}};
    const std::pair<int, int> moves[] = {{0, 0},  {5, 0},   {-5, 0},   {0, 3},
                                         {0, -3}, {12, -9}, {-30, 20}, {89, 0}};
    for (const CullReach& r : reaches)
        for (const auto& [dx, dy] : moves) {
            const std::vector<PixelRect> strips = StripsToRedraw(dx, dy, w, h, r);
            if (dx == 0 && dy == 0) {
                EXPECT_TRUE(strips.empty()) << "the cache not moved is the view";
                continue;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int in = 0;
                    for (const PixelRect& s : strips)
                        in += x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1;
                    ASSERT_LE(in, 1) << dx << "," << dy << " at " << x << "," << y;
                    if (in) continue;
                    const int fx = x - dx, fy = y - dy;  // where the pixel came from
                    EXPECT_TRUE(fx >= r.edge + r.right && fx < w - r.edge &&
                                fy >= r.edge + r.down && fy < h - r.edge)
                        << dx << "," << dy << " at " << x << "," << y;
                    EXPECT_TRUE(x >= r.edge + r.right && x < w - r.edge && y >= r.edge + r.down &&
                                y < h - r.edge)
                        << dx << "," << dy << " at " << x << "," << y;
                }
        }
}

TEST(ImageSurfaceShift, MovesThePixelsAndFillsWhatComesIntoView)
{
    platform::ImageSurface img(20, 10);
    img.Fill(0xFFFFFF);
    {
        platform::Canvas c(img);
        c.SetDeviceMode(true);
        const platform::Brush red(platform::MakeColour(255, 0, 0));
        c.DrawRectangle(4, 2, 6, 4, nullptr, &red);  // pixels (4..5, 2..3)
    }
    for (const auto& [dx, dy] : {std::pair{3, 1}, std::pair{-2, -1}, std::pair{-3, 2}}) {
        img.Shift(dx, dy, platform::MakeColour(0, 0, 255));
        int red = 0, blue = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                red += img.PixelColour(x, y) == platform::MakeColour(255, 0, 0);
                blue += img.PixelColour(x, y) == platform::MakeColour(0, 0, 255);
            }
        EXPECT_EQ(red, 4) << dx << "," << dy;
        EXPECT_GT(blue, 0);
    }
    // (4, 2) + (3, 1) + (-2, -1) + (-3, 2) = (2, 4)
    EXPECT_EQ(img.PixelColour(2, 4), platform::MakeColour(255, 0, 0));
    EXPECT_EQ(img.PixelColour(3, 5), platform::MakeColour(255, 0, 0));
    // A move as wide as the picture leaves only the fill.
    img.Shift(20, 0, 0x000000);
    EXPECT_EQ(img.PixelColour(2, 4), 0x000000u);
}

class ScenePanTest : public jobtest::DocTest {
protected:
    static constexpr int kW = 320, kH = 240;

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
        // A jittered grid of 30 x 24 points 10 m apart, two triangles a cell.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-3.0, 3.0);
        const int cols = 30, rows = 24;
        int n = 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c, ++n) {
                const char* code = n % 97 == 0 ? "bm" : n % 89 == 0 ? "MB" : "gs";
                m_doc->AddPoint("0", n, 5000.0 + c * 10.0 + jitter(random),
                                3000.0 + r * 10.0 + jitter(random),
                                static_cast<float>(10.0 + 0.01 * n), code,
                                n % 3 ? "ditch edge long text" : "x", 0, 0, 0, 1e15f, 0, 0, true);
            }
        FormTri* model = surface::GetWorkingModel(*m_doc);
        ASSERT_NE(model, nullptr);
        model->SetModelNumber(1);
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                const int a = r * cols + c + 1;
                model->AddTriangle(a, a + 1, a + cols + 1);
                model->AddTriangle(a, a + cols + 1, a + cols);
            }
        m_doc->m_folders.push_back(
            std::make_unique<CStringFolder>("lines", "", m_dir + "/", "", &m_doc->m_points));
        CStringStore* store = m_doc->m_folders.back()->GetStore();
        store->AddStringEx("edge", 0, platform::MakeColour(0, 0, 255), 1, 2, "", 1, 0, "");
        for (int p : {1, 40, 100, 250, 400, 700}) store->AddVertex(p, 0);
        m_window = {5040.0, 5200.0, 3050.0, 3170.0};
        m_base = BuildViewTransform(m_window, kW, kH);
    }
    void TearDown() override
    {
        ReleaseViewPaintState(nullptr);
        ReleaseDocPaintCaches(nullptr);
        ReleaseRenderLots(nullptr);
        m_doc.reset();
        DocTest::TearDown();
    }

    PassTargets Targets(platform::Canvas& scene, const Matrix3x2D& t, int labelMode)
    {
        PassTargets targets;
        targets.scene = &scene;
        targets.conversion.transform = t;
        targets.width = kW;
        targets.height = kH;
        targets.flags.labelMode = labelMode;
        return targets;
    }

    PassReport Draw(platform::ImageSurface& img, const Matrix3x2D& t, int labelMode,
                    const std::vector<PixelRect>* regions = nullptr, int dx = 0, int dy = 0)
    {
        platform::Canvas scene(img);
        PassTargets targets = Targets(scene, t, labelMode);
        targets.sceneSurface = &img;
        targets.regions = regions;
        targets.moveScene = [&img, dx, dy] { img.Shift(dx, dy, 0xFFFFFF); };
        PassViewState state;
        state.initialised = true;
        state.firstDraw = false;
        state.abortDraw = &m_abort;
        return RunDrawingPass(state, *m_doc, targets, nullptr);
    }

    static CullReach Reach(int labelMode)
    {
        CullReach reach;
        reach.edge = 16;
        if (labelMode >= kLabelNumbers && labelMode <= kLabelDescriptions) {
            reach.right = static_cast<int>(std::ceil(24 * 0.6 * 12));
            reach.down = static_cast<int>(std::ceil(3 * 0.6 * 12));
        }
        return reach;
    }

    struct Difference {
        int pixels = 0;
        int largest = 0;
    };
    static Difference Compare(const platform::ImageSurface& a, const platform::ImageSurface& b)
    {
        Difference d;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const std::uint32_t p = a.PixelRgb(x, y), q = b.PixelRgb(x, y);
                int most = 0;
                for (int shift : {0, 8, 16})
                    most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                   static_cast<int>((q >> shift) & 0xFF)));
                if (most) ++d.pixels;
                d.largest = std::max(d.largest, most);
            }
        return d;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    std::atomic<int> m_abort{0};
    WorldWindow m_window;
    Matrix3x2D m_base;
};

// A run of pan steps, each drawn from the moved cache: after every step the
// picture is the fresh drawing of the view as it then is.
TEST_F(ScenePanTest, APanShowsWhatAFreshDrawingOfTheMovedViewShows)
{
    for (int labelMode : {0, int(kLabelNumbers), int(kLabelDescriptions)}) {
        platform::ImageSurface cache(kW, kH);
        ASSERT_EQ(Draw(cache, m_base, labelMode).result, PassResult::FullScene);
        Matrix3x2D now = m_base;
        const std::pair<int, int> steps[] = {{7, 0},    {-13, 0}, {0, 9},   {0, -5},
                                             {23, -17}, {-1, 1},  {150, 0}, {-40, 60}};
        for (const auto& [dx, dy] : steps) {
            now = Moved(now, dx, dy);
            const std::vector<PixelRect> strips = StripsToRedraw(dx, dy, kW, kH, Reach(labelMode));
            const PassReport report = Draw(cache, now, labelMode, &strips, dx, dy);
            ASSERT_EQ(report.result, PassResult::SceneRegions);
            platform::ImageSurface fresh(kW, kH);
            ASSERT_EQ(Draw(fresh, now, labelMode).result, PassResult::FullScene);
            // The lines sampled here land exactly; Cairo's strokes (mark
            // points, strings) may round a sample otherwise where they are
            // moved by whole pixels: a level of colour at a few pixels.
            const Difference d = Compare(cache, fresh);
            EXPECT_LE(d.largest, 2) << "labels " << labelMode << " step " << dx << "," << dy;
            EXPECT_LE(d.pixels, kW * kH / 1000)
                << "labels " << labelMode << " step " << dx << "," << dy;
            if (::testing::Test::HasFailure()) {
                cache.WritePng(m_dir + "/../pan-cache.png");
                fresh.WritePng(m_dir + "/../pan-fresh.png");
                return;
            }
        }
    }
}

// Drawing only the strips must not cost a whole scene: lines and crosses
// outside the strips are left out before they are sampled.
TEST_F(ScenePanTest, OnlyTheStripsAreDrawnAgain)
{
    platform::ImageSurface cache(kW, kH);
    ASSERT_EQ(Draw(cache, m_base, 0).result, PassResult::FullScene);
    // Paint the cache's middle black: a pan keeps it (moved), the strips do not.
    {
        platform::Canvas c(cache);
        c.SetDeviceMode(true);
        const platform::Brush black(0x000000);
        c.DrawRectangle(100, 80, 200, 160, nullptr, &black);
    }
    const std::vector<PixelRect> strips = StripsToRedraw(10, 5, kW, kH, Reach(0));
    ASSERT_EQ(Draw(cache, Moved(m_base, 10, 5), 0, &strips, 10, 5).result,
              PassResult::SceneRegions);
    EXPECT_EQ(cache.PixelColour(110 + 10, 85 + 5), 0x000000u);
    EXPECT_EQ(cache.PixelColour(199 + 10, 159 + 5), 0x000000u);
    EXPECT_NE(cache.PixelColour(99 + 10, 85 + 5), 0x000000u);
}

// The parts of a pan find their points and edges through an index made the
// first time a part is drawn: an edit of the job between two pans (a point
// moved, a surface formed, a layer hidden) must show in the parts drawn
// after it as in a fresh drawing.
TEST_F(ScenePanTest, PartsDrawnAfterAnEditShowTheEdit)
{
    FormTri* model = surface::GetWorkingModel(*m_doc);
    ASSERT_NE(model, nullptr);
    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    bool hideTriangles = false;
    const Edit edits[] = {
        {"a point moved",
         [&] {
             const std::int32_t i = 12 * 30 + 15;  // one near the middle of the view
             m_doc->m_points.SetX(i, m_doc->m_points.GetX(i) + 17.0, true);
             m_doc->m_points.SetY(i, m_doc->m_points.GetY(i) - 9.0, true);
         }},
        {"a surface formed",
         [&] {
             model->AddTriangle(5 * 30 + 6, 9 * 30 + 20, 14 * 30 + 9);
             model->m_edgeCacheValid = false;
         }},
        {"the triangles hidden", [&] { hideTriangles = true; }},
    };
    // The window cut into rectangles, each drawn on its own as a pan's strips are.
    std::vector<PixelRect> parts;
    for (int y = 0; y < kH; y += 60)
        for (int x = 0; x < kW; x += 80) parts.push_back({x, y, x + 80, y + 60});
    const auto draw = [&](platform::ImageSurface& img, const Matrix3x2D& t,
                          const std::vector<PixelRect>* regions) {
        platform::Canvas scene(img);
        PassTargets targets = Targets(scene, t, 0);
        targets.sceneSurface = &img;
        targets.regions = regions;
        targets.moveScene = [] {};
        targets.flags.showTriangles = !hideTriangles;
        PassViewState state;
        state.initialised = true;
        state.firstDraw = false;
        state.abortDraw = &m_abort;
        return RunDrawingPass(state, *m_doc, targets, nullptr).result;
    };
    for (const Edit& e : edits) {
        platform::ImageSurface cache(kW, kH);
        ASSERT_EQ(draw(cache, m_base, nullptr), PassResult::FullScene) << e.what;
        // A pan step: the strips are drawn through the indexes.
        const Matrix3x2D moved = Moved(m_base, 9, -4);
        const std::vector<PixelRect> strips = StripsToRedraw(9, -4, kW, kH, Reach(0));
        ASSERT_EQ(draw(cache, moved, &strips), PassResult::SceneRegions) << e.what;
        e.apply();
        platform::ImageSurface inParts(kW, kH);
        ASSERT_EQ(draw(inParts, moved, &parts), PassResult::SceneRegions) << e.what;
        platform::ImageSurface fresh(kW, kH);
        ASSERT_EQ(draw(fresh, moved, nullptr), PassResult::FullScene) << e.what;
        const Difference d = Compare(inParts, fresh);
        EXPECT_LE(d.largest, 2) << e.what;
        EXPECT_LE(d.pixels, kW * kH / 1000) << e.what;
        // And the edit shows against the drawing before it.
        EXPECT_GT(Compare(cache, fresh).pixels, 0) << e.what;
        if (::testing::Test::HasFailure()) {
            inParts.WritePng(m_dir + "/../parts.png");
            fresh.WritePng(m_dir + "/../fresh.png");
            return;
        }
    }
}

}  // namespace

}  // namespace scene_reuse_test
