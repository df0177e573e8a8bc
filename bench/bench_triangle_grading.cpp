// Triangle-based grading of a 40-ha field: 224 x 224 = 50,176 points 2.84 m
// apart, 99,458 triangles, 20 sections side by side (two hinged pairs of
// Plane sections, a hinged Variable and All Way pair, single Plane,
// Variable and All Way sections), one grading grid at 10 m. The design dialogs are
// stood in for by planes written at once, so the figure is the run's own
// work: the archive save, the filters, smoothing between sections, the All
// Way pond fix, balancing, volumes, the grid and the design and difference
// surfaces. The status lines of the run split its time into phases, given
// as counters (seconds per run). The scratch job and its archive are removed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bench/BenchSupport.h"
#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "hydrology/FieldGradingRun.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/SurfaceServices.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 224;
constexpr double kCell = 632.5 / (kSide - 1);  // 40 ha
constexpr int kSections = 20;

// Writes a plane through each graded group's mean height.
class PlaneWriter : public hydrology::IFieldDesignSolver {
public:
    explicit PlaneWriter(CBrantlowDoc& doc) : m_doc(doc) {}
    double seconds = 0;

    hydrology::DesignEnd GradeSection(Basetri&, const hydrology::SectionDesign& d) override
    {
        return Write({d.section});
    }
    hydrology::DesignEnd GradeHingedPlanes(Basetri&, const std::vector<int>& sections,
                                           const std::vector<int>&) override
    {
        return Write(sections);
    }
    hydrology::DesignEnd GradeHingedSections(Basetri&, const std::vector<int>& sections, double,
                                             hydrology::HingedOutcome&) override
    {
        return Write(sections);
    }
    hydrology::DesignEnd GradeOutlet(int) override { return hydrology::DesignEnd::Graded; }

private:
    hydrology::DesignEnd Write(const std::vector<int>& sections)
    {
        const auto t0 = Clock::now();
        CPointDatabase& db = m_doc.m_points;
        const CField& f = *fields::GetField(m_doc);
        std::vector<int> records;
        double sum = 0;
        for (int r = 0; r < db.GetCount(); ++r)
            for (int s : sections)
                if (f.IsPointInSection(s, db.GetX(r), db.GetY(r))) {
                    records.push_back(r);
                    sum += db.GetHeight(r);
                    break;
                }
        const double mean = records.empty() ? 0 : sum / static_cast<double>(records.size());
        for (int r : records)
            db.SetDesignHeight(r, static_cast<float>(mean + 0.002 * (db.GetX(r) - 1300) -
                                                     0.001 * (db.GetY(r) - 2300)));
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        return hydrology::DesignEnd::Graded;
    }
    CBrantlowDoc& m_doc;
};

// The time from each status line to the next, summed by the line without
// its numbers.
class PhaseClock : public platform::Progress {
public:
    void SetText(const std::string& text) override { Mark(text); }
    void SetPercent(int) override {}
    void SetRange(int) override {}
    void Step() override {}

    void Start() { Mark("before the first status line"); }
    void Stop() { Mark(""); }
    std::map<std::string, double> phases;

private:
    void Mark(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = Clock::now();
        if (!m_phase.empty())
            phases[m_phase] += std::chrono::duration<double>(now - m_since).count();
        std::string key;
        for (char c : text)
            if (!(c >= '0' && c <= '9')) key += c;
        m_phase = key;
        m_since = now;
    }
    std::mutex m_mutex;
    std::string m_phase;
    Clock::time_point m_since;
};

void BM_TriangleGrading40ha(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::ScopedPrompt prompt;
    surface::RegisterSurfaceJobParts();
    fields::RegisterFieldJobPart();
    hydrology::RegisterHydrologyJobParts();
    const std::string folder = benchsupport::MakeScratchFolder();
    auto doc = std::make_unique<CBrantlowDoc>();
    if (folder.empty() || !doc->OnOpenDocument(folder + "field.qrvdat")) {
        state.SkipWithError("no scratch job");
        benchsupport::RemoveScratchFolder(folder);
        return;
    }
    lpjob::GridLayout g;
    g.columns = g.rows = kSide;
    g.cell = kCell;
    g.splits.clear();
    for (int k = 0; k <= kSections; ++k) g.splits.push_back(k * (kSide - 1) / kSections);
    g.height = [](double dx, double dy, int n) {
        return 50 + 0.004 * dx - 0.002 * dy + 0.3 * std::sin(dx / 90) * std::cos(dy / 70) +
               ((n * 37) % 11) * 0.01;
    };
    lpjob::Build(*doc, g);
    CField& f = *fields::GetField(*doc);
    // Hinges only between 0-1, 5-6 (Plane pairs) and 10-11 (Variable and All Way).
    for (int k = 1; k < kSections; ++k)
        f.SetLinkFlags(lpjob::HingeLink(g, k - 1),
                       (k == 1 || k == 6 || k == 11) ? CField::kHingeLink : 0);
    // P Plane, V Variable, A All Way.
    const char* types = "PPVAPPPAVVVAPVPAPVPA";
    for (int s = 0; s < kSections; ++s) {
        f.m_type[s] = types[s] == 'A'   ? CField::kAllWay
                      : types[s] == 'V' ? CField::kVariable
                                        : CField::kPlane;
        f.m_bearing[s] = 90;
        f.m_cutFill[s] = 120;
        f.m_useMinX[s] = f.m_useMaxX[s] = 1;
        f.m_minX[s] = 0.05;
        f.m_maxX[s] = 0.5;
        f.m_useSmooth[s] = s % 2;
        f.m_smooth[s] = 15;
    }
    CPlanGridList grids;
    CPlanGrid grid;
    grid.originX = g.x0;
    grid.originY = g.y0;
    grid.extentX = grid.extentY = kCell * (kSide - 1);
    grid.cellX = grid.cellY = 10;
    grids.Add(grid);
    auto phases = std::make_shared<PhaseClock>();
    platform::SetCurrentProgress(phases);
    CSurfaceServices(*doc).FormNaturalSurface();

    PlaneWriter solver(*doc);
    int runs = 0;
    bool graded = true;
    for (auto _ : state) {
        phases->Start();
        hydrology::CFieldGradingRun run(*doc, &grids, false, solver, {});
        graded = graded && run.GradeByTriangles() == hydrology::FieldGradingEnd::Graded;
        phases->Stop();
        ++runs;
    }
    if (!graded) state.SkipWithError("the run did not grade");
    for (const auto& [phase, seconds] : phases->phases)
        state.counters[phase.empty() ? "?" : phase] = seconds / std::max(1, runs);
    state.counters["design writes (stand-in dialogs)"] = solver.seconds / std::max(1, runs);
    state.counters["points"] = doc->m_points.GetCount();
    platform::SetCurrentProgress(nullptr);
    doc.reset();
    benchsupport::RemoveScratchFolder(folder);
    platform::SetCurrentSettings(nullptr);
}

BENCHMARK(BM_TriangleGrading40ha)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
