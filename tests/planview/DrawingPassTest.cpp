// The plan drawing pass without a window: layer order and conditions, the
// redraw modes, the per-job guard, the current-surface fix-up, the contour
// reload and the first pass's duties, checked with painters that record
// which layers ran.
#include <gtest/gtest.h>

#include <map>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/StringStore.h"
#include "planview/DrawingPass.h"
#include "planview/PlanLayers.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

namespace {

using planview::PlanLayer;

// Runs the drawing pass on a real job document, with two 200 by 100 image canvases as the scene
// cache and the window. Recording painters are registered for the layers; the pass calls them, and
// they note the layer, the canvas and the surface they were given. A test adjusts m_state and
// m_targets, calls Run and compares the report with what the painters saw. m_onPaint lets a test
// look or act from inside a painter, while the pass is still under way. The registered painters
// are shared beyond one test, so TearDown has to put the standard ones back.
class DrawingPassTest : public jobtest::SurfaceJobTest {
protected:
    // Starts past the first pass, so a test gets a full scene unless it changes the state.
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the macro makes this
        // one return too, before m_doc is used.
        ASSERT_NO_FATAL_FAILURE(SurfaceJobTest::SetUp());
        for (int i = 1; i <= planview::kPlanLayerCount; ++i) {
            const auto layer = static_cast<PlanLayer>(i);
            // The layer is captured by value, one number per painter. The fixture is captured as a
            // plain pointer, so these painters may be called only while it lives.
            planview::RegisterLayerPainter(layer, [this, layer](planview::PlanLayerContext& c) {
                m_ran.push_back(layer);
                m_seenSurface = c.currentSurface;
                m_seenAbort = c.abortDraw;
                m_seenCanvas = &c.canvas;
                m_canvasOf[layer] = &c.canvas;
                if (m_onPaint) m_onPaint(layer, c);
            });
        }
        // A natural surface is current (a model never set has no kind).
        surface::GetWorkingModel(*m_doc)->SetSurfaceKind(0);
        m_state.initialised = true;
        m_state.firstDraw = false;
        m_state.abortDraw = &m_abort;
        m_targets.scene = &m_sceneCanvas;
        m_targets.screen = &m_screenCanvas;
        m_targets.blitScene = [this] { ++m_blits; };
        m_targets.width = 200;
        m_targets.height = 100;
    }

    void TearDown() override
    {
        // Empty painters first drop the recorders, which point at this fixture; a layer that the
        // standard set did not cover would then be left empty, not pointing at a dead object.
        for (int i = 1; i <= planview::kPlanLayerCount; ++i)
            planview::RegisterLayerPainter(static_cast<PlanLayer>(i), {});
        planview::RegisterStandardLayers();
        SurfaceJobTest::TearDown();
    }

    // Clears m_ran only. m_blits, m_canvasOf and the m_seen fields carry over from an earlier run,
    // so a test that counts over several runs resets them itself.
    planview::PassReport Run(const planview::FirstDrawServices* duties = nullptr)
    {
        m_ran.clear();
        return planview::RunDrawingPass(m_state, *m_doc, m_targets, duties);
    }

    void AddSurface(int number, int kind = 0)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(static_cast<std::uint16_t>(number));
        s->SetKind(static_cast<std::uint16_t>(kind));
        ASSERT_TRUE(surface::GetSurfaceList(*m_doc)->Add(std::move(s)));
    }

    // The images stand before the canvases because members are made in this order and each canvas
    // is built on its image.
    platform::ImageSurface m_sceneImage{200, 100};
    platform::ImageSurface m_screenImage{200, 100};
    platform::Canvas m_sceneCanvas{m_sceneImage};
    platform::Canvas m_screenCanvas{m_screenImage};
    std::atomic<int> m_abort{0};
    planview::PassViewState m_state;
    planview::PassTargets m_targets;
    std::vector<PlanLayer> m_ran;
    int m_blits = 0;
    int m_seenSurface = -1;
    std::atomic<int>* m_seenAbort = nullptr;
    platform::Canvas* m_seenCanvas = nullptr;
    std::map<PlanLayer, platform::Canvas*> m_canvasOf;
    std::function<void(PlanLayer, planview::PlanLayerContext&)> m_onPaint;
};

std::vector<PlanLayer> AllLayers()
{
    std::vector<PlanLayer> all;
    for (int i = 1; i <= planview::kPlanLayerCount; ++i) all.push_back(static_cast<PlanLayer>(i));
    return all;
}

planview::PlanDisplayFlags AllOn()
{
    planview::PlanDisplayFlags f;
    f.showImages = f.showCatchments = f.showPoints = f.showTriangles = f.showStrings = true;
    f.showContours = f.showFieldEdgeHeights = f.showTributaries = f.showGrids = true;
    return f;
}

TEST_F(DrawingPassTest, FullSceneDrawsEveryLayerInTheFixedOrderIntoTheCache)
{
    m_targets.flags = AllOn();
    const auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_EQ(m_ran, AllLayers());
    EXPECT_EQ(report.layers, AllLayers());
    // The scene goes into the cache; the tools' overlays onto the window over
    // the copied scene, so that the overlay passes after it leave no trail.
    for (PlanLayer layer : AllLayers()) {
        const bool overlay = layer == PlanLayer::MeasureOverlays || layer == PlanLayer::TempLines;
        // The map gives null for a layer that was not painted, which matches neither canvas, so a
        // missing layer fails here as well.
        EXPECT_EQ(m_canvasOf[layer], overlay ? &m_screenCanvas : &m_sceneCanvas)
            << static_cast<int>(layer);
    }
    EXPECT_EQ(m_blits, 1);  // the scene is copied to the screen once
    EXPECT_TRUE(m_doc->m_points.IsUnchanged());
}

// Each conditioned layer is left out when its switch is off, and only it.
TEST_F(DrawingPassTest, EachSwitchLeavesOutItsLayerOnly)
{
    struct Case {
        bool planview::PlanDisplayFlags::*flag;
        PlanLayer layer;
    };
    const Case cases[] = {
        {&planview::PlanDisplayFlags::showImages, PlanLayer::BackgroundImages},
        {&planview::PlanDisplayFlags::showCatchments, PlanLayer::Catchments},
        {&planview::PlanDisplayFlags::showTriangles, PlanLayer::Triangles},
        {&planview::PlanDisplayFlags::showStrings, PlanLayer::Strings},
        {&planview::PlanDisplayFlags::showContours, PlanLayer::Contours},
        {&planview::PlanDisplayFlags::showGrids, PlanLayer::Grids},
        {&planview::PlanDisplayFlags::showTributaries, PlanLayer::Tributaries},
    };
    for (const Case& c : cases) {
        // All on again first, or the switch of the row before would still be off and two layers
        // would be missing.
        m_targets.flags = AllOn();
        m_targets.flags.*(c.flag) = false;
        Run();
        std::vector<PlanLayer> expected;
        for (PlanLayer l : AllLayers())
            if (l != c.layer) expected.push_back(l);
        EXPECT_EQ(m_ran, expected) << "layer " << static_cast<int>(c.layer);
    }
    // The points and the shading check their own switches: always offered.
    m_targets.flags = planview::PlanDisplayFlags{};
    m_targets.flags.showPoints = false;
    Run();
    EXPECT_NE(std::find(m_ran.begin(), m_ran.end(), PlanLayer::Points), m_ran.end());
    EXPECT_NE(std::find(m_ran.begin(), m_ran.end(), PlanLayer::Shading), m_ran.end());
}

// Modes 1 to 4 and 6 to 9 copy the cached scene to the window and draw their own layers over it
// there; 5 and the unknown 42 and -1 fall back to the full scene. Mode 7 without grids still
// copies but adds nothing. Mode 9 draws what mode 8 draws and then sets the mode to 0.
TEST_F(DrawingPassTest, RedrawModesOverlayOneLayerOverTheCachedScene)
{
    struct Case {
        int mode;
        bool gridsShown;
        planview::PassResult result;
        std::vector<PlanLayer> layers;
        int modeAfter;
    };
    const Case cases[] = {
        {1, false, planview::PassResult::Overlay, {PlanLayer::Drains}, 1},
        {2, false, planview::PassResult::Overlay, {PlanLayer::Pipes}, 2},
        {3, false, planview::PassResult::Overlay, {PlanLayer::Banks}, 3},
        {4, false, planview::PassResult::Overlay, {PlanLayer::Stops}, 4},
        {5, false, planview::PassResult::FullScene, {}, 5},
        {6, false, planview::PassResult::Overlay, {PlanLayer::Fields}, 6},
        {7, true, planview::PassResult::Overlay, {PlanLayer::Grids}, 7},
        {7, false, planview::PassResult::Overlay, {}, 7},
        {8,
         false,
         planview::PassResult::Overlay,
         {PlanLayer::MeasureOverlays, PlanLayer::TempLines},
         8},
        {9,
         false,
         planview::PassResult::Overlay,
         {PlanLayer::MeasureOverlays, PlanLayer::TempLines},
         0},
        {42, false, planview::PassResult::FullScene, {}, 42},
        {-1, false, planview::PassResult::FullScene, {}, -1},
    };
    for (const Case& c : cases) {
        m_targets.flags = planview::PlanDisplayFlags{};
        m_targets.flags.showGrids = c.gridsShown;
        m_state.dragMode = c.mode;
        // Run does not clear the count, and each row expects one copy of its own.
        m_blits = 0;
        const auto report = Run();
        EXPECT_EQ(report.result, c.result) << "mode " << c.mode;
        EXPECT_EQ(m_state.dragMode, c.modeAfter) << "mode " << c.mode;
        EXPECT_EQ(m_blits, 1) << "mode " << c.mode;
        if (c.result == planview::PassResult::Overlay) {
            EXPECT_EQ(m_ran, c.layers) << "mode " << c.mode;
            // With no painter run, as for mode 7 without grids, m_seenCanvas still holds the
            // canvas of an earlier row and would prove nothing.
            if (!m_ran.empty()) {
                EXPECT_EQ(m_seenCanvas, &m_screenCanvas) << "mode " << c.mode;
            }
        } else {
            // A count is enough to tell a full scene from an overlay, which runs at most two
            // layers.
            EXPECT_GT(m_ran.size(), 10u) << "mode " << c.mode;
        }
    }
}

// m_bDrawing belongs to the document, so it keeps out a pass from another view of the same job,
// and a pass turned away must not clear it. The abort counter is cleared at both ends of a pass,
// so a request lasts no longer than the pass it was made in.
TEST_F(DrawingPassTest, OnePassAtATimePerJob)
{
    m_doc->m_bDrawing = 1;  // another view of the job is drawing
    auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::Busy);
    EXPECT_TRUE(m_ran.empty());
    EXPECT_EQ(m_blits, 0);
    EXPECT_EQ(m_doc->m_bDrawing, 1);  // the other pass still owns the flag

    // A painter that finds the flag set; and an abort request made while
    // drawing ends with the pass.
    m_doc->m_bDrawing = 0;
    int flagWhileDrawing = -1;
    m_onPaint = [&](PlanLayer layer, planview::PlanLayerContext& c) {
        if (layer == PlanLayer::Points) {
            flagWhileDrawing = m_doc->m_bDrawing;
            m_abort.store(1);
            EXPECT_TRUE(c.Aborted());
        }
    };
    m_abort.store(1);  // left from before: cleared when the pass starts
    // Starts true so that the check also fails if the background painter is not called.
    bool abortedAtStart = true;
    // The earlier function is copied into inner before m_onPaint is replaced; held by reference it
    // would call itself without end.
    m_onPaint = [&, inner = m_onPaint](PlanLayer layer, planview::PlanLayerContext& c) {
        if (layer == PlanLayer::BackgroundImages) abortedAtStart = c.Aborted();
        inner(layer, c);
    };
    report = Run();
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_FALSE(abortedAtStart);
    EXPECT_EQ(flagWhileDrawing, 1);
    EXPECT_EQ(m_doc->m_bDrawing, 0);
    EXPECT_EQ(m_abort.load(), 0);
    // The pass still called the layers after the abort request.
    EXPECT_EQ(m_ran.back(), PlanLayer::TempLines);
}

// A pass that gives up here leaves no trace: no layers, no copy, and m_bDrawing at 0, or the next
// pass of the job would be turned away as Busy.
TEST_F(DrawingPassTest, BeforeTheInitialUpdateNothingIsDrawn)
{
    m_state.initialised = false;
    const auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NotInitialised);
    EXPECT_TRUE(m_ran.empty());
    EXPECT_EQ(m_blits, 0);
    EXPECT_EQ(m_doc->m_bDrawing, 0);
}

// The full scene needs the cache canvas. For mode 8 the screen is taken away as well, with the
// scene still null from the first half. Both early returns must leave the drawing flag at 0, or
// later passes would report Busy.
TEST_F(DrawingPassTest, AMissingSceneCacheDrawsNothing)
{
    m_targets.scene = nullptr;
    auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NoTarget);
    EXPECT_TRUE(m_ran.empty());
    EXPECT_EQ(m_doc->m_bDrawing, 0);
    m_state.dragMode = 8;
    m_targets.screen = nullptr;
    report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NoTarget);
    EXPECT_EQ(m_doc->m_bDrawing, 0);
}

// The view's surface is looked up in the job's list. Number 3 is there and is kept; 7 is not among
// 1, 2 and 3, so the view, the document and the list all go to 1.
TEST_F(DrawingPassTest, CurrentSurfaceNotInTheListBecomesTheFirstSurface)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);  // surface 1 of a new job
    AddSurface(2);
    AddSurface(3);

    m_state.currentSurface = 3;
    Run();
    EXPECT_EQ(m_state.currentSurface, 3);
    EXPECT_EQ(list->GetCurrentNumber(), 3);
    EXPECT_EQ(m_seenSurface, 3);

    m_state.currentSurface = 7;
    m_doc->m_nCurrentSurface = 7;
    Run();
    EXPECT_EQ(m_state.currentSurface, 1);
    EXPECT_EQ(m_doc->m_nCurrentSurface, 1);
    EXPECT_EQ(list->GetCurrentNumber(), 1);
    EXPECT_EQ(m_seenSurface, 1);  // the layers draw the fixed-up surface
}

// The contours carry a surface number of their own. When it differs from the view's, here 2
// against 3, the pass sets the new number and drops the render set before the Contours painter
// runs; when the two agree the set is kept.
TEST_F(DrawingPassTest, ContoursOfAnotherSurfaceAreReloadedBeforeTheyAreDrawn)
{
    // Surface 3 must be in the list, or the fix-up would turn the current surface back to 1.
    AddSurface(2);
    AddSurface(3);
    CContours* contours = surface::GetContours(*m_doc);
    ASSERT_NE(contours, nullptr);
    contours->SetSurfaceNumber(2);
    contours->SetRenderSetValid(2);
    m_state.currentSurface = 3;
    m_targets.flags.showContours = true;
    // Starts at the opposite of what is expected, and surfaceWhenDrawn at -1, so a Contours
    // painter that is not called fails the test.
    bool validWhenDrawn = true;
    int surfaceWhenDrawn = -1;
    m_onPaint = [&](PlanLayer layer, planview::PlanLayerContext&) {
        if (layer == PlanLayer::Contours) {
            validWhenDrawn = contours->IsRenderSetValid();
            surfaceWhenDrawn = contours->GetSurfaceNumber();
        }
    };
    Run();
    EXPECT_FALSE(validWhenDrawn);
    EXPECT_EQ(surfaceWhenDrawn, 3);

    // The same surface: the render set is kept.
    contours->SetRenderSetValid(3);
    Run();
    EXPECT_TRUE(validWhenDrawn);
}

// The table is checked against the rule in TributariesForKind and against what the pass then
// draws. Kinds 0 and 5 go on the natural surface, 1 on the design one, and 2 to 4 draw none.
TEST_F(DrawingPassTest, TributariesAreDrawnForNaturalDesignAndPondingModelsOnly)
{
    struct Case {
        int kind;
        bool draw, natural, design;
    };
    const Case cases[] = {{0, true, true, false},   {1, true, false, true},
                          {2, false, false, false}, {3, false, false, false},
                          {4, false, false, false}, {5, true, true, false}};
    FormTri* model = surface::GetWorkingModel(*m_doc);
    ASSERT_NE(model, nullptr);
    m_targets.flags = planview::PlanDisplayFlags{};
    m_targets.flags.showTributaries = true;
    for (const Case& c : cases) {
        const auto t = planview::TributariesForKind(c.kind);
        EXPECT_EQ(t.draw, c.draw) << c.kind;
        EXPECT_EQ(t.onNatural, c.natural) << c.kind;
        EXPECT_EQ(t.onDesign, c.design) << c.kind;
        model->SetSurfaceKind(c.kind);
        Run();
        const bool drawn =
            std::find(m_ran.begin(), m_ran.end(), PlanLayer::Tributaries) != m_ran.end();
        EXPECT_EQ(drawn, c.draw) << c.kind;
    }
}

TEST_F(DrawingPassTest, AResizeMarksTheContoursAndEveryStringStoreStale)
{
    for (const char* name : {"one", "two"}) {
        auto folder = std::make_unique<CStringFolder>(name, "", m_dir + "/", "", &m_doc->m_points);
        // A new folder may come without a store, and the check at the end uses each folder's store
        // without testing for null.
        if (!folder->GetStore()) folder->SetStore(new CStringStore());
        folder->GetStore()->SetBatchesBuilt(true);
        m_doc->m_folders.push_back(std::move(folder));
    }
    CContours* contours = surface::GetContours(*m_doc);
    contours->SetRenderSetValid(1);
    planview::MarkTargetCachesStale(*m_doc);
    EXPECT_FALSE(contours->IsRenderSetValid());
    for (const auto& folder : m_doc->m_folders) EXPECT_FALSE(folder->GetStore()->AreBatchesBuilt());
}

// Plays the window's part in the first pass: the callbacks write a word to calls in the order they
// are run, and hand back the answers set in the fields. They hold a pointer to the log, so it must
// outlive the services made from it and stay where it is.
struct DutyLog {
    std::vector<std::string> calls;
    int imported = 0;
    bool started = false;
    bool answerYes = false;

    planview::FirstDrawServices Services(int views = 1)
    {
        planview::FirstDrawServices s;
        s.viewCount = views;
        s.arrangeWindows = [this](int n) { calls.push_back(n < 2 ? "tile" : "cascade"); };
        s.refreshSurfaceCombo = [this] { calls.push_back("combo"); };
        s.importPendingFile = [this] {
            calls.push_back("import");
            return imported;
        };
        s.startedWithImports = [this] { return started; };
        s.askAutomaticSurfaces = [this] {
            calls.push_back("ask2324");
            return answerYes;
        };
        s.automaticSurfaces = [this] { calls.push_back("32860"); };
        s.zoomExtents = [this] { calls.push_back("extents"); };
        s.tileWindows = [this] { calls.push_back("tileAfter"); };
        return s;
    }
};

// Without an import the duties stop after the import call and return false, so the pass goes on to
// draw. With one they return true. A start with imports makes the surfaces unasked, zooms and
// tiles; otherwise the question comes first, and yes leads to surfaces and zoom without the
// tiling, no to nothing more.
TEST_F(DrawingPassTest, FirstDrawDutiesFollowTheImportAndTheAnswer)
{
    struct Case {
        int imported;
        bool started, yes;
        int views;
        bool ends;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, false, false, 1, false, {"tile", "combo", "import"}},
        {0, true, false, 3, false, {"cascade", "combo", "import"}},
        {1, true, false, 1, true, {"tile", "combo", "import", "32860", "extents", "tileAfter"}},
        {1, false, true, 1, true, {"tile", "combo", "import", "ask2324", "32860", "extents"}},
        {1, false, false, 1, true, {"tile", "combo", "import", "ask2324"}},
    };
    for (const Case& c : cases) {
        DutyLog log;
        log.imported = c.imported;
        log.started = c.started;
        log.answerYes = c.yes;
        // Taken by reference and cleared by the call; with it false the second call returns false
        // and runs no callback.
        bool first = true;
        EXPECT_EQ(planview::RunFirstDrawDuties(first, log.Services(c.views)), c.ends);
        EXPECT_FALSE(first);
        EXPECT_EQ(log.calls, c.calls);
        // Only once.
        log.calls.clear();
        EXPECT_FALSE(planview::RunFirstDrawDuties(first, log.Services(c.views)));
        EXPECT_TRUE(log.calls.empty());
    }
}

// An import ends the first pass before any layer or copy, with firstDraw cleared, so the next pass
// draws and does not ask again although it gets the same services.
TEST_F(DrawingPassTest, ThePassThatRanAnImportDrawsNothingAndTheNextOneDraws)
{
    DutyLog log;
    log.imported = 1;
    log.answerYes = false;
    m_state.firstDraw = true;
    auto services = log.Services();
    auto report = Run(&services);
    EXPECT_EQ(report.result, planview::PassResult::FirstDrawEnded);
    EXPECT_TRUE(m_ran.empty());
    EXPECT_EQ(m_blits, 0);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "ask2324"), 1);

    report = Run(&services);
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_FALSE(m_ran.empty());
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "ask2324"), 1);

    // Without an import the first pass goes on and draws.
    DutyLog quiet;
    m_state.firstDraw = true;
    auto none = quiet.Services();
    report = Run(&none);
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_EQ(quiet.calls, (std::vector<std::string>{"tile", "combo", "import"}));
}

// m_onPaint runs for each layer, so the expectations inside it are checked for all of them, while
// textHeight, scale and width keep the last painter's values.
TEST_F(DrawingPassTest, PaintersGetThePassState)
{
    m_targets.conversion.dpiScale = 2.0;
    m_targets.textHeight = 24;
    int textHeight = 0;
    double scale = 0, width = 0;
    m_onPaint = [&](PlanLayer, planview::PlanLayerContext& c) {
        textHeight = c.textHeight;
        scale = c.conversion.dpiScale;
        width = c.width;
        EXPECT_FALSE(c.printing);
        EXPECT_EQ(&c.doc, m_doc.get());
    };
    Run();
    EXPECT_EQ(textHeight, 24);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(width, 200.0);
    EXPECT_EQ(m_seenAbort, &m_abort);
}

}  // namespace
