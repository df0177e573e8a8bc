// Plan drawing speed on a job of 1,000,000 points with about 2,000,000
// triangles, into a 1920 x 1080 image surface:
//   FullRedraw     the plan's point, mark point, triangle edge and string
//                  layers drawn into the scene cache (after a pan or zoom:
//                  the caches are current, so this is transform and draw);
//   OverlayRedraw  what a tool's mouse move costs: the cached scene copied
//                  to the window's surface and the temporary lines drawn
//                  over it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/LatticeDoc.h"
#include "document/BrantlowDoc.h"
#include "planview/PlanLayers.h"
#include "planview/PlanPainters.h"
#include "planview/TempLines.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using planview::BuildViewTransform;
using planview::ViewConversion;
using planview::WorldWindow;

namespace {

constexpr int kSide = 1000;  // kSide x kSide points, 1 unit apart
constexpr int kWidth = 1920, kHeight = 1080;

class DrawJob {
public:
    DrawJob()
        : m_lattice(kSide,
                    [](int n) {
                        return benchsupport::LatticePoint{n % 5000 == 0 ? "bm" : "gs", 1e15f};
                    }),
          m_doc(m_lattice.Doc())
    {
        if (!m_doc) return;
        WorldWindow window{-5.0, kSide + 5.0, -5.0, kSide + 5.0};
        m_conversion.transform = BuildViewTransform(window, kWidth, kHeight);
        for (int k = 0; k < 12; ++k)
            m_temp.Add(100.0 + k * 50, 100.0, 800.0, 900.0 - k * 30,
                       platform::MakeColour(255, 0, 0), 255, 0, 0, CTempLines::kWorldLine);
        planview::GetViewPaintState(nullptr).tempLines = &m_temp;
    }
    ~DrawJob()
    {
        planview::ReleaseViewPaintState(nullptr);
        if (m_doc) planview::ReleaseDocPaintCaches(m_doc);
        m_lattice.Close();
    }
    bool Ok() const { return m_doc != nullptr; }

    void DrawScene(platform::ImageSurface& scene,
                   std::initializer_list<planview::PlanLayer> layers = {
                       planview::PlanLayer::MarkPoints, planview::PlanLayer::Points,
                       planview::PlanLayer::Triangles, planview::PlanLayer::Strings})
    {
        platform::Canvas canvas(scene);
        canvas.Clear(0xFFFFFF);
        planview::PlanDisplayFlags flags;
        planview::PlanLayerContext context{canvas,          *m_doc, m_conversion, double(kWidth),
                                           double(kHeight), 1,      flags,        false,
                                           &m_abort,        12,     nullptr};
        for (planview::PlanLayer layer : layers) planview::PaintLayer(layer, context);
        m_doc->m_points.SetUnchanged(true);
    }

    // The same scene with the points and edges stroked by Cairo in batches
    // (Canvas::DrawSegments), as the plan drew them before they were laid
    // down as one shape a pen: the figure to compare with.
    void DrawSceneStroked(platform::ImageSurface& scene)
    {
        platform::Canvas canvas(scene);
        canvas.Clear(0xFFFFFF);
        planview::PlanDisplayFlags flags;
        planview::PlanLayerContext context{canvas,          *m_doc, m_conversion, double(kWidth),
                                           double(kHeight), 1,      flags,        false,
                                           &m_abort,        12,     nullptr};
        planview::PaintLayer(planview::PlanLayer::MarkPoints, context);
        planview::DocPaintCaches& caches = planview::GetDocPaintCaches(*m_doc);
        const planview::PointPositionCache& at = caches.positions;
        {
            const platform::Pen red(platform::MakeColour(255, 0, 0), 0.5);
            std::vector<platform::CanvasPoint> ends;
            for (std::size_t i = 0; i < at.x.size(); ++i) {
                if (at.number[i] < 0) continue;
                const auto p = m_conversion.transform.TransformPointD(at.x[i], at.y[i]);
                if (p.x < -3 || p.x > kWidth + 3 || p.y < -3 || p.y > kHeight + 3) continue;
                ends.push_back({p.x - 2, p.y});
                ends.push_back({p.x + 2, p.y});
                ends.push_back({p.x, p.y - 2});
                ends.push_back({p.x, p.y + 2});
                if (ends.size() >= (1u << 18)) {
                    canvas.DrawSegments(ends, red);
                    ends.clear();
                }
            }
            canvas.DrawSegments(ends, red);
        }
        {
            const platform::Pen olive(planview::kTriangleEdgeColour, 1.0);
            const auto& ends = caches.triangles.edges.EndPoints();
            canvas.Save();
            canvas.SetTransform(m_conversion.transform.ToCanvas());
            std::vector<platform::CanvasPoint> batch;
            for (std::size_t i = 0; i < ends.size(); i += 1u << 16) {
                const std::size_t n = std::min<std::size_t>(ends.size() - i, 1u << 16);
                batch.assign(ends.begin() + static_cast<std::ptrdiff_t>(i),
                             ends.begin() + static_cast<std::ptrdiff_t>(i + n));
                canvas.DrawSegments(batch, olive);
            }
            canvas.Restore();
        }
        planview::PaintLayer(planview::PlanLayer::Strings, context);
    }

    void DrawOverlay(platform::ImageSurface& screen, const platform::ImageSurface& scene)
    {
        platform::Canvas canvas(screen);
        canvas.DrawImage(scene, 0, 0, kWidth, kHeight);
        planview::PlanDisplayFlags flags;
        planview::PlanLayerContext context{canvas,          *m_doc, m_conversion, double(kWidth),
                                           double(kHeight), 1,      flags,        false,
                                           &m_abort,        12,     nullptr};
        planview::PaintLayer(planview::PlanLayer::TempLines, context);
    }

private:
    benchsupport::LatticeDoc m_lattice;
    CBrantlowDoc* m_doc = nullptr;
    ViewConversion m_conversion;
    CTempLines m_temp;
    std::atomic<int> m_abort{0};
};

DrawJob& Job()
{
    static DrawJob job;
    return job;
}

// The job, or null (the benchmark then skips).
DrawJob* ReadyJob(benchmark::State& state)
{
    DrawJob& job = Job();
    if (job.Ok()) return &job;
    state.SkipWithError("the job could not be made");
    return nullptr;
}

// One layer on its own, over caches that are current.
void LayerOnly(benchmark::State& state, planview::PlanLayer layer)
{
    DrawJob* job = ReadyJob(state);
    if (!job) return;
    platform::ImageSurface scene(kWidth, kHeight);
    job->DrawScene(scene);
    for (auto _ : state) job->DrawScene(scene, {layer});
}

void BM_FullRedraw(benchmark::State& state)
{
    DrawJob* job = ReadyJob(state);
    if (!job) return;
    platform::ImageSurface scene(kWidth, kHeight);
    job->DrawScene(scene);  // fills the caches
    for (auto _ : state) {
        job->DrawScene(scene);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same redraw with the points and edges stroked by Cairo in batches.
void BM_FullRedrawStroked(benchmark::State& state)
{
    DrawJob* job = ReadyJob(state);
    if (!job) return;
    platform::ImageSurface scene(kWidth, kHeight);
    job->DrawScene(scene);  // fills the caches
    for (auto _ : state) {
        job->DrawSceneStroked(scene);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRedrawStroked)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two heavy layers on their own.
void BM_PointsLayer(benchmark::State& state)
{
    LayerOnly(state, planview::PlanLayer::Points);
}
BENCHMARK(BM_PointsLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrianglesLayer(benchmark::State& state)
{
    LayerOnly(state, planview::PlanLayer::Triangles);
}
BENCHMARK(BM_TrianglesLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OverlayRedraw(benchmark::State& state)
{
    DrawJob* job = ReadyJob(state);
    if (!job) return;
    platform::ImageSurface scene(kWidth, kHeight);
    platform::ImageSurface screen(kWidth, kHeight);
    job->DrawScene(scene);
    for (auto _ : state) {
        job->DrawOverlay(screen, scene);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
