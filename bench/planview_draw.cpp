// Plan drawing speed on a job of 1,000,000 points with about 2,000,000
// triangles, into a 1920 x 1080 image surface:
//   FullRedraw     the plan's point, mark point, triangle edge and string
//                  layers drawn into the scene cache (the caches are current,
//                  so this is transform and draw);
//   OverlayRedraw  what a tool's mouse move costs: the cached scene copied
//                  to the window's surface and the temporary lines drawn
//                  over it.
// and, through the drawing pass as the plan view runs it (every layer, the
// scene copied to the window and the temporary lines over it), on the
// lattice and on the real rover survey (shared/data/survey-rover-120k.csv,
// tiled side by side to 1,000,000 points and formed into a natural surface):
//   PassFull       a full redraw;
//   PassPan        one step of a middle-button pan: the cached scene moved
//                  by a few pixels and the strips that came into view drawn;
//   PassZoom       one wheel step: the cached scene shown scaled (the fresh
//                  redraw that follows when the wheel pauses is PassFull).
// The lines are laid the wide way where the processor has it, as the
// program lays them; with PLAN_PLAIN_LINES set in the environment they are
// laid the plain way (one line at a time), for a comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "bench/BenchSupport.h"
#include "bench/RoverSurvey.h"
#include "bench/FormBenchJob.h"
#include "bench/LatticeDoc.h"
#include "document/BrantlowDoc.h"
#include "planview/DrawingPass.h"
#include "planview/PlanLayers.h"
#include "planview/SceneReuse.h"
#include "planview/PlanPainters.h"
#include "planview/TempLines.h"
#include "platform/Canvas.h"
#include "platform/Prompt.h"
#include "platform/SegmentRaster.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

using planview::BuildViewTransform;

namespace {
const bool kPlainLines = [] {
    if (std::getenv("PLAN_PLAIN_LINES")) platform::SegmentCoverage::AllowWide(false);
    return true;
}();
}  // namespace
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
    CBrantlowDoc* Doc() const { return m_doc; }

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

// ---- the drawing pass as the view runs it: full redraw, pan step, zoom step

// The rover survey tiled side by side to count points, formed into the
// working model of surface 1.
class RoverDoc {
public:
    explicit RoverDoc(int count)
    {
        if (benchsupport::RoverSurvey().empty()) return;
        m_folder = benchsupport::MakeScratchFolder();
        if (m_folder.empty()) return;
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        platform::SetCurrentPrompt(std::make_shared<platform::ScriptedPrompt>());
        surface::RegisterSurfaceJobParts();
        planview::RegisterStandardLayers();
        m_doc = std::make_unique<CBrantlowDoc>();
        if (!m_doc->OnOpenDocument(m_folder + "job.qrvdat")) {
            m_doc.reset();
            return;
        }
        benchsupport::MakeRoverField(count, [&](int n, double x, double y, float z) {
            m_doc->m_points.AddPoint("0", n, x, y, z, n % 5000 == 0 ? "bm" : "gs", "", 0, 1e15f,
                                     1e15f, 1e15f, 0, false);
        });
        m_doc->m_points.RebuildIndexes();
        FormTri* model = surface::GetWorkingModel(*m_doc);
        FormSurfaceParams natural = benchsupport::NaturalSurface();
        if (!model || model->FormModel(nullptr, natural) != 1) m_doc.reset();
    }
    ~RoverDoc()
    {
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        if (!m_folder.empty()) benchsupport::RemoveScratchFolder(m_folder);
    }
    CBrantlowDoc* Doc() const { return m_doc.get(); }

private:
    std::string m_folder;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

// One job's scene cache and window surface, drawn by the pass.
class PassJob {
public:
    explicit PassJob(CBrantlowDoc* doc) : m_doc(doc)
    {
        if (!m_doc) return;
        m_window = {m_doc->m_points.GetMinX(), m_doc->m_points.GetMaxX(), m_doc->m_points.GetMinY(),
                    m_doc->m_points.GetMaxY()};
        // The window's shape, as the fit to the client makes it.
        const double r = (m_window.ymax - m_window.ymin) / (m_window.xmax - m_window.xmin);
        const double c = double(kHeight) / kWidth;
        const double cx = (m_window.xmin + m_window.xmax) / 2,
                     cy = (m_window.ymin + m_window.ymax) / 2;
        double hw = (m_window.xmax - m_window.xmin) / 2 * 1.05,
               hh = (m_window.ymax - m_window.ymin) / 2 * 1.05;
        if (r > c)
            hw *= r / c;
        else
            hh *= c / r;
        m_window = {cx - hw, cx + hw, cy - hh, cy + hh};
        m_transform = BuildViewTransform(m_window, kWidth, kHeight);
        for (int k = 0; k < 12; ++k)
            m_temp.Add(m_window.xmin + (k + 1) * hw / 8, cy, cx, cy + hh / 2 - k * hh / 30,
                       platform::MakeColour(255, 0, 0), 255, 0, 0, CTempLines::kWorldLine);
        planview::GetViewPaintState(this).tempLines = &m_temp;
    }
    ~PassJob()
    {
        planview::ReleaseViewPaintState(this);
        if (m_doc) planview::ReleaseDocPaintCaches(m_doc);
    }
    bool Ok() const { return m_doc != nullptr && m_scene.Ok() && m_screen.Ok(); }

    planview::PassResult Run(const Matrix3x2D& t, const std::vector<planview::PixelRect>* regions,
                             int dx = 0, int dy = 0)
    {
        platform::Canvas scene(m_scene), screen(m_screen);
        planview::PassTargets targets;
        targets.scene = &scene;
        targets.sceneSurface = &m_scene;
        targets.screen = &screen;
        targets.blitScene = [&] { screen.DrawImage(m_scene, 0, 0, kWidth, kHeight); };
        targets.conversion.transform = t;
        targets.width = kWidth;
        targets.height = kHeight;
        targets.textHeight = 12;
        targets.view = this;
        targets.regions = regions;
        targets.moveScene = [this, dx, dy] { m_scene.Shift(dx, dy, 0xFFFFFF); };
        planview::PassViewState state;
        state.initialised = true;
        state.firstDraw = false;
        state.abortDraw = &m_abort;
        return planview::RunDrawingPass(state, *m_doc, targets, nullptr).result;
    }

    // A full redraw at the view's transform.
    void Full() { Run(m_transform, nullptr); }

    // Forgets the indexes a pan's strips are drawn through.
    void DropIndexes() const
    {
        planview::DocPaintCaches& caches = planview::GetDocPaintCaches(*m_doc);
        caches.positions.index.Stop();
        caches.triangles.DropIndex();
    }

    // Makes both indexes now, on this thread.
    void MakeIndexes() const
    {
        planview::DocPaintCaches& caches = planview::GetDocPaintCaches(*m_doc);
        caches.positions.Index();
        caches.triangles.Index();
    }

    // With PLAN_SCENE_OUT set, the scene as a PNG under that name and its
    // pixels' FNV-1a hash beside it (to compare drawings of two builds).
    void WriteScene(const char* what) const
    {
        const char* out = std::getenv("PLAN_SCENE_OUT");
        if (!out || !*out) return;
        const std::string base = std::string(out) + "-" + what;
        m_scene.WritePng(base + ".png");
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < m_scene.Height(); ++y)
            for (int x = 0; x < m_scene.Width(); ++x) {
                hash ^= m_scene.PixelRgb(x, y);
                hash *= 1099511628211ull;
            }
        if (std::FILE* f = std::fopen((base + ".hash").c_str(), "w")) {
            std::fprintf(f, "%016llx\n", static_cast<unsigned long long>(hash));
            std::fclose(f);
        }
    }

    // One pan step of (dx, dy) pixels from the cached scene.
    void Pan(int dx, int dy)
    {
        m_transform.dx += dx;
        m_transform.dy += dy;
        planview::CullReach reach;
        reach.edge = 16;
        const auto strips = planview::StripsToRedraw(dx, dy, kWidth, kHeight, reach);
        Run(m_transform, &strips, dx, dy);
    }

    // One wheel step shown from the cached scene (scaled about the centre).
    void ZoomPreview(double factor)
    {
        platform::Canvas screen(m_screen);
        screen.Clear(0xFFFFFF);
        const double w = kWidth * factor, h = kHeight * factor;
        screen.DrawImage(m_scene, (kWidth - w) / 2, (kHeight - h) / 2, w, h);
        planview::PlanDisplayFlags flags;
        ViewConversion conversion;
        conversion.transform = m_transform;
        planview::PlanLayerContext context{screen,          *m_doc, conversion, double(kWidth),
                                           double(kHeight), 1,      flags,      false,
                                           &m_abort,        12,     this};
        planview::PaintLayer(planview::PlanLayer::MeasureOverlays, context);
        planview::PaintLayer(planview::PlanLayer::TempLines, context);
    }

private:
    CBrantlowDoc* m_doc = nullptr;
    WorldWindow m_window;
    Matrix3x2D m_transform;
    CTempLines m_temp;
    std::atomic<int> m_abort{0};
    platform::ImageSurface m_scene{kWidth, kHeight};
    platform::ImageSurface m_screen{kWidth, kHeight};
};

// The lattice job (uniform points) and the rover survey job, made once.
PassJob* PassJobOf(benchmark::State& state, bool rover)
{
    if (rover) {
        static RoverDoc doc(1000000);
        static PassJob job(doc.Doc());
        if (job.Ok()) return &job;
        state.SkipWithError("the rover survey job could not be made");
        return nullptr;
    }
    static PassJob job(Job().Ok() ? Job().Doc() : nullptr);
    if (job.Ok()) return &job;
    state.SkipWithError("the job could not be made");
    return nullptr;
}

void BM_PassFull(benchmark::State& state)
{
    PassJob* job = PassJobOf(state, state.range(0) != 0);
    if (!job) return;
    job->Full();  // fills the caches
    for (auto _ : state) {
        job->Full();
        benchmark::ClobberMemory();
    }
    job->WriteScene(state.range(0) != 0 ? "full-rover" : "full-uniform");
}
BENCHMARK(BM_PassFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PassPan(benchmark::State& state)
{
    PassJob* job = PassJobOf(state, state.range(0) != 0);
    if (!job) return;
    job->Full();
    // A hand on the middle button: steps of a few pixels, back and forth.
    const std::pair<int, int> steps[] = {{12, 5}, {9, -4}, {-14, 6}, {-7, -7}};
    std::size_t k = 0;
    for (auto _ : state) {
        const auto [dx, dy] = steps[k++ % 4];
        job->Pan(dx, dy);
        benchmark::ClobberMemory();
    }
    job->WriteScene(state.range(0) != 0 ? "pan-rover" : "pan-uniform");
}
BENCHMARK(BM_PassPan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first pan step after the job's points or model were read again: the
// strips find their points and edges by a look at each, and start the
// making of the indexes the steps that follow use (on a thread of their
// own, not counted here).
void BM_PassPanFirst(benchmark::State& state)
{
    PassJob* job = PassJobOf(state, state.range(0) != 0);
    if (!job) return;
    job->Full();
    const std::pair<int, int> steps[] = {{12, 5}, {-12, -5}};
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job->DropIndexes();
        state.ResumeTiming();
        const auto [dx, dy] = steps[k++ % 2];
        job->Pan(dx, dy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PassPanFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// What the making of those indexes costs the thread it runs on (points and
// edges), made here on the benchmark's own thread.
void BM_IndexMaking(benchmark::State& state)
{
    PassJob* job = PassJobOf(state, state.range(0) != 0);
    if (!job) return;
    job->Full();
    for (auto _ : state) {
        state.PauseTiming();
        job->DropIndexes();
        state.ResumeTiming();
        job->MakeIndexes();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IndexMaking)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PassZoom(benchmark::State& state)
{
    PassJob* job = PassJobOf(state, state.range(0) != 0);
    if (!job) return;
    job->Full();
    bool in = true;
    for (auto _ : state) {
        job->ZoomPreview(in ? 1.1 : 0.9);
        in = !in;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PassZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
