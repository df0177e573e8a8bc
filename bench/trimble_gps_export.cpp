// Machine design file speed: the design of a 1,000,000-point job (a 1000 x
// 1000 lattice one unit apart, the design a plane 0.2 below the ground, two
// triangles per cell) exported to a .gps file: local positions, master
// bench, extents, the design surface sampled at every grid point (spacing
// 2 with the margin of one spacing: 503 x 503 = 253,009 points, a
// design-only file, which holds about 500,000), the assembly and the write. The file is written in
// a scratch folder and removed with it. No outside program writes this format, so there is no
// reference to compare with.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/LatticeDoc.h"
#include "export/TrimbleMachineExport.h"
#include "platform/Progress.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"

using surface::kSurfaceDesign;

namespace {

constexpr int kSide = 1000;

void BM_ExportMachineDesign(benchmark::State& state)
{
    benchsupport::LatticeDoc job(kSide, [](int n) {
        // The middle point is the master bench; its natural height is the lattice's.
        const int col = (n - 1) % kSide;
        return benchsupport::LatticePoint{n == kSide * (kSide / 2) + kSide / 2 + 1 ? "mb" : "",
                                          static_cast<float>(100.0 + 0.001 * col - 0.2)};
    });
    CBrantlowDoc* doc = job.Doc();
    if (!doc) {
        state.SkipWithError("the job could not be made");
        return;
    }
    // The lattice's triangles as design surface 2 (the job's natural surface 1 keeps none).
    CSurfaceParamsList* list = surface::GetSurfaceList(*doc);
    auto design = std::make_unique<CSurfaceParams>();
    design->Setup(1, 2, doc->m_points, false);
    const std::string designName = design->GetName();
    list->Add(std::move(design));
    FormTri* model = surface::GetWorkingModel(*doc);
    model->SetModelNumber(2);
    model->SetSurfaceKind(kSurfaceDesign);
    if (model->WriteModel() != 0) {
        state.SkipWithError("the design surface could not be stored");
        return;
    }
    platform::ScriptedPrompt prompt;
    platform::NullProgress progress;
    const std::string folder = benchsupport::MakeScratchFolder();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        exportfmt::CExportGPS gps(*doc);
        gps.m_options.designSurface = designName;
        gps.m_options.designOnly = true;
        gps.m_options.spacingText = "2";
        // The lattice is a local grid: the bench's own latitude and longitude.
        gps.m_options.georeference = exportfmt::GpsGeoreference::LatLonOfMb;
        gps.m_options.latitude = -35.5;
        gps.m_options.longitude = 149.25;
        gps.m_options.path = folder + "design.gps";
        if (gps.WriteDesignFile(prompt, progress) != exportfmt::GpsExportOutcome::Written) {
            state.SkipWithError(("the export failed: " + prompt.LastText()).c_str());
            break;
        }
        bytes = static_cast<std::int64_t>(std::filesystem::file_size(folder + "design.gps"));
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    benchsupport::RemoveScratchFolder(folder);
}
BENCHMARK(BM_ExportMachineDesign)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
