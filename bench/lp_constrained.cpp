// Constrained section grading of a 40-ha field at 10 m cells (65 x 65 points,
// 8192 triangles, one Variable section with grade limits both ways): the
// model written from the job, solved by an LP run on its worker thread, and
// the solution applied to the design heights. lp_solve's own library solve
// of the same file (read_LP, unscaled, solve on the calling thread) runs as
// the reference; the counters give each figure in seconds and the ratio of
// our solve to the reference. The scratch job and every model file are
// removed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <lp_lib.h>

#include "bench/BenchSupport.h"
#include "document/BrantlowDoc.h"
#include "gridlp/ConstrainedGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ConstrainedSection40ha(benchmark::State& state)
{
    platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
    platform::ScopedPrompt prompt;
    surface::RegisterSurfaceJobParts();
    fields::RegisterFieldJobPart();
    std::string folder = benchsupport::MakeScratchFolder();
    auto doc = std::make_unique<CBrantlowDoc>();
    if (folder.empty() || !doc->OnOpenDocument(folder + "field.qrvdat")) {
        state.SkipWithError("no scratch job");
        return;
    }
    lpjob::GridLayout g;
    g.columns = g.rows = 65;
    g.cell = 10;
    g.splits = {0, 64};
    g.height = [](double dx, double dy, int n) {
        return 50 + 0.004 * dx - 0.002 * dy + 0.3 * std::sin(dx / 90) * std::cos(dy / 70) +
               ((n * 37) % 11) * 0.01;
    };
    lpjob::Build(*doc, g);
    CField& f = *fields::GetField(*doc);
    f.m_type[0] = CField::kVariable;
    f.m_bearing[0] = 90;
    f.m_cutFill[0] = 130;
    f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
    f.m_minX[0] = 0.1;
    f.m_maxX[0] = 0.5;
    f.m_minY[0] = -0.2;
    f.m_maxY[0] = 0.2;
    FormTri& model = *surface::GetWorkingModel(*doc);

    double write = 0, solving = 0, apply = 0, reference = 0;
    int solved = 0;
    for (auto _ : state) {
        gridlp::CConstrainedSectionGrading grading(*doc, model);
        grading.m_section = 0;
        std::string text;
        std::vector<std::string> lines;
        auto t0 = Clock::now();
        bool ok = grading.WriteModel(text, lines) ==
                  gridlp::CConstrainedSectionGrading::Prepared::Written;
        std::string path = ok ? core::WriteModelFile("field", ".lpx", text) : std::string();
        auto t1 = Clock::now();
        if (path.empty()) {
            state.SkipWithError("the model was not written");
            break;
        }
        core::CLpRun run;
        run.SetScaling(0);
        int owner = 0;
        run.Start(path, &owner);
        core::LpRunEnd end;
        while ((end = run.Poll()) == core::LpRunEnd::Going)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto t2 = Clock::now();
        if (end == core::LpRunEnd::Solved) {
            grading.ApplySolution(run.ColumnNames(), run.ColumnValues());
            ++solved;
        }
        auto t3 = Clock::now();

        static char name[] = "Brantlow Model";
        lprec* lp = read_LP(path.data(), NEUTRAL, name);
        auto t4 = Clock::now();
        if (lp) {
            set_scaling(lp, 0);
            solve(lp);
            delete_lp(lp);
        }
        auto t5 = Clock::now();
        run.Finish();  // removes the model file
        write += Seconds(t0, t1);
        solving += Seconds(t1, t2);
        apply += Seconds(t2, t3);
        reference += Seconds(t3, t5);  // read_LP and solve, as our run does
        (void)t4;
    }
    double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["write_s"] = write / n;
        state.counters["solve_s"] = solving / n;
        state.counters["apply_s"] = apply / n;
        state.counters["lp_solve_ref_s"] = reference / n;
        state.counters["solve_ratio"] = reference > 0 ? solving / reference : 0;
        state.counters["solved"] = solved;
        state.counters["triangles"] = 2.0 * 64 * 64;
    }
    doc->OnCloseDocument();
    doc.reset();
    benchsupport::RemoveScratchFolder(folder);
    platform::SetCurrentSettings(nullptr);
}

BENCHMARK(BM_ConstrainedSection40ha)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
