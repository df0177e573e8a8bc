// A mouse move of the plan's measuring tools over a job of 1,000,000 points
// with about 2,000,000 triangles, on a 1920 x 1080 window: the readouts
// (position, height, design difference, slope), the tool's rubber band, and
// the overlay pass that copies the cached scene to the window and draws the
// measure overlays and temporary lines over it (redraw mode 8, never a full
// redraw). The target is 20 ms a move.
//   LengthGradeMove  the Length Grade tool with its start entered;
//   AreaMove         the Area Volume tool with four corners entered;
//   FieldEdgeMove    the Field Edge tool (a rubber-band line toggled).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/LatticeDoc.h"
#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/PlanTools.h"
#include "planview/TempLines.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"

using planview::BuildViewTransform;
using planview::ScreenPoint;
using planview::ViewConversion;
using planview::WorldWindow;
using surface::kSurfaceNatural;

namespace {

constexpr int kSide = 1000;  // kSide x kSide points, 1 unit apart
constexpr int kWidth = 1920, kHeight = 1080;

class ToolJob {
public:
    ToolJob()
        : m_lattice(kSide,
                    [](int) {
                        return benchsupport::LatticePoint{"gs", 100.2f};
                    }),
          m_doc(m_lattice.Doc())
    {
        if (!m_doc) return;
        surface::GetWorkingModel(*m_doc)->SetSurfaceKind(kSurfaceNatural);
        m_conversion.transform =
            BuildViewTransform(WorldWindow{-5.0, kSide + 5.0, -5.0, kSide + 5.0}, kWidth, kHeight);
        m_tools = std::make_unique<planview::CPlanToolController>(*m_doc, m_temp, m_host);
        m_tools->SetConversion(m_conversion);
        planview::GetViewPaintState(this).tempLines = &m_temp;
        planview::GetViewPaintState(this).tools = m_tools.get();
        // The scene once, as the view's full pass leaves it in the cache.
        m_scene = std::make_unique<platform::ImageSurface>(kWidth, kHeight);
        m_screen = std::make_unique<platform::ImageSurface>(kWidth, kHeight);
        Pass(planview::kRedrawFull);
        // Height queries build the model's buckets on first use.
        m_tools->ComputeReadouts(kSide / 2.0, kSide / 2.0);
    }
    ~ToolJob()
    {
        planview::ReleaseViewPaintState(this);
        if (m_doc) planview::ReleaseDocPaintCaches(m_doc);
        m_tools.reset();
        m_lattice.Close();
    }
    bool Ok() const { return m_doc != nullptr; }
    planview::CPlanToolController& Tools() { return *m_tools; }
    ScreenPoint Px(double x, double y) const { return m_conversion.WorldToScreen(x, y); }

    // One screen pass in the mode, as the view's paint runs it.
    planview::PassResult Pass(int mode)
    {
        platform::Canvas scene(*m_scene);
        platform::Canvas screen(*m_screen);
        planview::PassTargets t;
        t.scene = &scene;
        t.screen = &screen;
        t.blitScene = [&] { screen.DrawImage(*m_scene, 0, 0, kWidth, kHeight); };
        t.conversion = m_conversion;
        t.width = kWidth;
        t.height = kHeight;
        t.flags.showTriangles = false;
        t.view = this;
        planview::PassViewState state;
        state.initialised = true;
        state.firstDraw = false;
        state.dragMode = mode;
        state.abortDraw = &m_abort;
        return planview::RunDrawingPass(state, *m_doc, t, nullptr).result;
    }

    // A mouse move to the pixel and the overlay pass it asks for.
    void Move(int x, int y)
    {
        m_tools->OnMouseMove(x, y);
        if (Pass(m_host.mode) != planview::PassResult::Overlay) m_overlayMissed = true;
    }
    bool OverlayMissed() const { return m_overlayMissed; }

private:
    struct Host : planview::IToolHost {
        void RedrawOverlay(int m) override { mode = m; }
        void Redraw(bool) override { mode = planview::kRedrawFull; }
        int mode = planview::kRedrawRubberBand;
    };

    benchsupport::LatticeDoc m_lattice;
    CBrantlowDoc* m_doc = nullptr;
    ViewConversion m_conversion;
    CTempLines m_temp;
    Host m_host;
    std::unique_ptr<planview::CPlanToolController> m_tools;
    std::unique_ptr<platform::ImageSurface> m_scene, m_screen;
    std::atomic<int> m_abort{0};
    bool m_overlayMissed = false;
};

ToolJob& Job()
{
    static ToolJob job;
    return job;
}

ToolJob* ReadyJob(benchmark::State& state)
{
    ToolJob& job = Job();
    if (job.Ok()) return &job;
    state.SkipWithError("the job could not be made");
    return nullptr;
}

// Moves back and forth across the middle of the plan.
void Sweep(benchmark::State& state, ToolJob& job)
{
    const ScreenPoint a = job.Px(300, 500), b = job.Px(700, 520);
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % 64;
        const int step = k < 32 ? k : 63 - k;
        job.Move(a.x + (b.x - a.x) * step / 31, a.y + (b.y - a.y) * step / 31);
        benchmark::ClobberMemory();
    }
    if (job.OverlayMissed()) state.SkipWithError("a move asked for a full redraw");
}

void BM_LengthGradeMove(benchmark::State& state)
{
    ToolJob* job = ReadyJob(state);
    if (!job) return;
    job->Tools().OnEscape();
    job->Tools().OnMeasureLengthGrade();
    const ScreenPoint s = job->Px(250, 480);
    job->Tools().OnLButtonDown(s.x, s.y);
    Sweep(state, *job);
}
BENCHMARK(BM_LengthGradeMove)->Unit(benchmark::kMillisecond);

void BM_AreaMove(benchmark::State& state)
{
    ToolJob* job = ReadyJob(state);
    if (!job) return;
    job->Tools().OnEscape();
    job->Tools().OnMeasureAreaVolume();
    for (auto [x, y] : {std::pair{200.0, 200.0}, {800.0, 200.0}, {800.0, 800.0}, {200.0, 800.0}}) {
        const ScreenPoint p = job->Px(x, y);
        job->Tools().OnLButtonDown(p.x, p.y);
    }
    Sweep(state, *job);
}
BENCHMARK(BM_AreaMove)->Unit(benchmark::kMillisecond);

void BM_FieldEdgeMove(benchmark::State& state)
{
    ToolJob* job = ReadyJob(state);
    if (!job) return;
    job->Tools().OnEscape();
    job->Tools().OnInsertFieldEdge();
    const ScreenPoint s = job->Px(250, 480);
    job->Tools().OnLButtonDown(s.x, s.y);
    Sweep(state, *job);
}
BENCHMARK(BM_FieldEdgeMove)->Unit(benchmark::kMillisecond);

}  // namespace
