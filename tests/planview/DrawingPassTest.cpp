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
#include "tests/surface/SurfaceJobTest.h"

namespace {

using planview::PlanLayer;

class DrawingPassTest : public jobtest::SurfaceJobTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SurfaceJobTest::SetUp());
        for (int i = 1; i <= planview::kPlanLayerCount; ++i) {
            const auto layer = static_cast<PlanLayer>(i);
            planview::RegisterLayerPainter(layer, [this, layer](planview::PlanLayerContext& c) {
                ran_.push_back(layer);
                seenSurface_ = c.currentSurface;
                seenAbort_ = c.abortDraw;
                seenCanvas_ = &c.canvas;
                canvasOf_[layer] = &c.canvas;
                if (onPaint_) onPaint_(layer, c);
            });
        }
        // A natural surface is current (a model never set has no kind).
        surface::GetWorkingModel(*doc_)->SetSurfaceKind(0);
        state_.initialised = true;
        state_.firstDraw = false;
        state_.abortDraw = &abort_;
        targets_.scene = &sceneCanvas_;
        targets_.screen = &screenCanvas_;
        targets_.blitScene = [this] { ++blits_; };
        targets_.width = 200;
        targets_.height = 100;
    }

    void TearDown() override
    {
        for (int i = 1; i <= planview::kPlanLayerCount; ++i)
            planview::RegisterLayerPainter(static_cast<PlanLayer>(i), {});
        planview::RegisterStandardLayers();
        SurfaceJobTest::TearDown();
    }

    planview::PassReport Run(const planview::FirstDrawServices* duties = nullptr)
    {
        ran_.clear();
        return planview::RunDrawingPass(state_, *doc_, targets_, duties);
    }

    void AddSurface(int number, int kind = 0)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(static_cast<std::uint16_t>(number));
        s->SetKind(static_cast<std::uint16_t>(kind));
        ASSERT_TRUE(surface::GetSurfaceList(*doc_)->Add(std::move(s)));
    }

    platform::ImageSurface sceneImage_{200, 100};
    platform::ImageSurface screenImage_{200, 100};
    platform::Canvas sceneCanvas_{sceneImage_};
    platform::Canvas screenCanvas_{screenImage_};
    std::atomic<int> abort_{0};
    planview::PassViewState state_;
    planview::PassTargets targets_;
    std::vector<PlanLayer> ran_;
    int blits_ = 0;
    int seenSurface_ = -1;
    std::atomic<int>* seenAbort_ = nullptr;
    platform::Canvas* seenCanvas_ = nullptr;
    std::map<PlanLayer, platform::Canvas*> canvasOf_;
    std::function<void(PlanLayer, planview::PlanLayerContext&)> onPaint_;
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
    targets_.flags = AllOn();
    const auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_EQ(ran_, AllLayers());
    EXPECT_EQ(report.layers, AllLayers());
    // The scene goes into the cache; the tools' overlays onto the window over
    // the copied scene, so that the overlay passes after it leave no trail.
    for (PlanLayer layer : AllLayers()) {
        const bool overlay = layer == PlanLayer::MeasureOverlays || layer == PlanLayer::TempLines;
        EXPECT_EQ(canvasOf_[layer], overlay ? &screenCanvas_ : &sceneCanvas_)
            << static_cast<int>(layer);
    }
    EXPECT_EQ(blits_, 1);  // the scene is copied to the screen once
    EXPECT_TRUE(doc_->m_points.IsUnchanged());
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
        targets_.flags = AllOn();
        targets_.flags.*(c.flag) = false;
        Run();
        std::vector<PlanLayer> expected;
        for (PlanLayer l : AllLayers())
            if (l != c.layer) expected.push_back(l);
        EXPECT_EQ(ran_, expected) << "layer " << static_cast<int>(c.layer);
    }
    // The points and the shading check their own switches: always offered.
    targets_.flags = planview::PlanDisplayFlags{};
    targets_.flags.showPoints = false;
    Run();
    EXPECT_NE(std::find(ran_.begin(), ran_.end(), PlanLayer::Points), ran_.end());
    EXPECT_NE(std::find(ran_.begin(), ran_.end(), PlanLayer::Shading), ran_.end());
}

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
        targets_.flags = planview::PlanDisplayFlags{};
        targets_.flags.showGrids = c.gridsShown;
        state_.dragMode = c.mode;
        blits_ = 0;
        const auto report = Run();
        EXPECT_EQ(report.result, c.result) << "mode " << c.mode;
        EXPECT_EQ(state_.dragMode, c.modeAfter) << "mode " << c.mode;
        EXPECT_EQ(blits_, 1) << "mode " << c.mode;
        if (c.result == planview::PassResult::Overlay) {
            EXPECT_EQ(ran_, c.layers) << "mode " << c.mode;
            if (!ran_.empty()) {
                EXPECT_EQ(seenCanvas_, &screenCanvas_) << "mode " << c.mode;
            }
        } else {
            EXPECT_GT(ran_.size(), 10u) << "mode " << c.mode;
        }
    }
}

TEST_F(DrawingPassTest, OnePassAtATimePerJob)
{
    doc_->m_bDrawing = 1;  // another view of the job is drawing
    auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::Busy);
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(blits_, 0);
    EXPECT_EQ(doc_->m_bDrawing, 1);  // the other pass still owns the flag

    // A painter that finds the flag set; and an abort request made while
    // drawing ends with the pass.
    doc_->m_bDrawing = 0;
    int flagWhileDrawing = -1;
    onPaint_ = [&](PlanLayer layer, planview::PlanLayerContext& c) {
        if (layer == PlanLayer::Points) {
            flagWhileDrawing = doc_->m_bDrawing;
            abort_.store(1);
            EXPECT_TRUE(c.Aborted());
        }
    };
    abort_.store(1);  // left from before: cleared when the pass starts
    bool abortedAtStart = true;
    onPaint_ = [&, inner = onPaint_](PlanLayer layer, planview::PlanLayerContext& c) {
        if (layer == PlanLayer::BackgroundImages) abortedAtStart = c.Aborted();
        inner(layer, c);
    };
    report = Run();
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_FALSE(abortedAtStart);
    EXPECT_EQ(flagWhileDrawing, 1);
    EXPECT_EQ(doc_->m_bDrawing, 0);
    EXPECT_EQ(abort_.load(), 0);
    // The pass still called the layers after the abort request.
    EXPECT_EQ(ran_.back(), PlanLayer::TempLines);
}

TEST_F(DrawingPassTest, BeforeTheInitialUpdateNothingIsDrawn)
{
    state_.initialised = false;
    const auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NotInitialised);
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(blits_, 0);
    EXPECT_EQ(doc_->m_bDrawing, 0);
}

TEST_F(DrawingPassTest, AMissingSceneCacheDrawsNothing)
{
    targets_.scene = nullptr;
    auto report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NoTarget);
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(doc_->m_bDrawing, 0);
    state_.dragMode = 8;
    targets_.screen = nullptr;
    report = Run();
    EXPECT_EQ(report.result, planview::PassResult::NoTarget);
    EXPECT_EQ(doc_->m_bDrawing, 0);
}

TEST_F(DrawingPassTest, CurrentSurfaceNotInTheListBecomesTheFirstSurface)
{
    CSurfaceParamsList* list = surface::GetSurfaceList(*doc_);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);  // surface 1 of a new job
    AddSurface(2);
    AddSurface(3);

    state_.currentSurface = 3;
    Run();
    EXPECT_EQ(state_.currentSurface, 3);
    EXPECT_EQ(list->GetCurrentNumber(), 3);
    EXPECT_EQ(seenSurface_, 3);

    state_.currentSurface = 7;
    doc_->m_nCurrentSurface = 7;
    Run();
    EXPECT_EQ(state_.currentSurface, 1);
    EXPECT_EQ(doc_->m_nCurrentSurface, 1);
    EXPECT_EQ(list->GetCurrentNumber(), 1);
    EXPECT_EQ(seenSurface_, 1);  // the layers draw the fixed-up surface
}

TEST_F(DrawingPassTest, ContoursOfAnotherSurfaceAreReloadedBeforeTheyAreDrawn)
{
    AddSurface(2);
    AddSurface(3);
    CContours* contours = surface::GetContours(*doc_);
    ASSERT_NE(contours, nullptr);
    contours->SetSurfaceNumber(2);
    contours->SetRenderSetValid(2);
    state_.currentSurface = 3;
    targets_.flags.showContours = true;
    bool validWhenDrawn = true;
    int surfaceWhenDrawn = -1;
    onPaint_ = [&](PlanLayer layer, planview::PlanLayerContext&) {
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

TEST_F(DrawingPassTest, TributariesAreDrawnForNaturalDesignAndPondingModelsOnly)
{
    struct Case {
        int kind;
        bool draw, natural, design;
    };
    const Case cases[] = {{0, true, true, false},   {1, true, false, true},
                          {2, false, false, false}, {3, false, false, false},
                          {4, false, false, false}, {5, true, true, false}};
    FormTri* model = surface::GetWorkingModel(*doc_);
    ASSERT_NE(model, nullptr);
    targets_.flags = planview::PlanDisplayFlags{};
    targets_.flags.showTributaries = true;
    for (const Case& c : cases) {
        const auto t = planview::TributariesForKind(c.kind);
        EXPECT_EQ(t.draw, c.draw) << c.kind;
        EXPECT_EQ(t.onNatural, c.natural) << c.kind;
        EXPECT_EQ(t.onDesign, c.design) << c.kind;
        model->SetSurfaceKind(c.kind);
        Run();
        const bool drawn =
            std::find(ran_.begin(), ran_.end(), PlanLayer::Tributaries) != ran_.end();
        EXPECT_EQ(drawn, c.draw) << c.kind;
    }
}

TEST_F(DrawingPassTest, AResizeMarksTheContoursAndEveryStringStoreStale)
{
    for (const char* name : {"one", "two"}) {
        auto folder = std::make_unique<CStringFolder>(name, "", dir_ + "/", "", &doc_->m_points);
        if (!folder->GetStore()) folder->SetStore(new CStringStore());
        folder->GetStore()->SetBatchesBuilt(true);
        doc_->m_folders.push_back(std::move(folder));
    }
    CContours* contours = surface::GetContours(*doc_);
    contours->SetRenderSetValid(1);
    planview::MarkTargetCachesStale(*doc_);
    EXPECT_FALSE(contours->IsRenderSetValid());
    for (const auto& folder : doc_->m_folders) EXPECT_FALSE(folder->GetStore()->AreBatchesBuilt());
}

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

TEST_F(DrawingPassTest, ThePassThatRanAnImportDrawsNothingAndTheNextOneDraws)
{
    DutyLog log;
    log.imported = 1;
    log.answerYes = false;
    state_.firstDraw = true;
    auto services = log.Services();
    auto report = Run(&services);
    EXPECT_EQ(report.result, planview::PassResult::FirstDrawEnded);
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(blits_, 0);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "ask2324"), 1);

    report = Run(&services);
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_FALSE(ran_.empty());
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "ask2324"), 1);

    // Without an import the first pass goes on and draws.
    DutyLog quiet;
    state_.firstDraw = true;
    auto none = quiet.Services();
    report = Run(&none);
    EXPECT_EQ(report.result, planview::PassResult::FullScene);
    EXPECT_EQ(quiet.calls, (std::vector<std::string>{"tile", "combo", "import"}));
}

TEST_F(DrawingPassTest, PaintersGetThePassState)
{
    targets_.conversion.dpiScale = 2.0;
    targets_.textHeight = 24;
    int textHeight = 0;
    double scale = 0, width = 0;
    onPaint_ = [&](PlanLayer, planview::PlanLayerContext& c) {
        textHeight = c.textHeight;
        scale = c.conversion.dpiScale;
        width = c.width;
        EXPECT_FALSE(c.printing);
        EXPECT_EQ(&c.doc, doc_.get());
    };
    Run();
    EXPECT_EQ(textHeight, 24);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(width, 200.0);
    EXPECT_EQ(seenAbort_, &abort_);
}

}  // namespace
