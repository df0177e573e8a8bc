// Contour speed: a surface of 1,000,000 points (a 1000 x 1000 lattice of
// rolling ground, two triangles per cell) contoured at 0.1-unit intervals:
// the cuts file written by FormContours, then joined into "contour1" by
// BuildContoursFromCuts. One iteration; the two stages are also reported as
// counters (milliseconds, elapsed and processor time), with the segment and
// line counts, beside gdal_contour's times on a raster of the same ground
// and their ratios.
//
// Where GDAL's library is at hand, BM_ContoursVsGdal contours a formed survey
// at 0.1 beside GDAL's contour generator run in this
// program on a raster of the model's heights with as many cells as the
// model has points, writing its lines into a layer in memory; alternating
// repetitions. /1 is the real rover survey of the shared data as it was shot
// (120,959 points, with its own heights: the row of record), /0 500,000
// points of synthetic passes. /2 is the rover survey again, GDAL's raster
// three times finer each way: with as many cells as points, GDAL's lines have
// less than a third of the points the model's lines have. minor_faults and ref_minor_faults count
// the fresh pages each side touches in one repetition.

#include <benchmark/benchmark.h>

#ifdef BRANTLOW_BENCH_GDAL
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#endif
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "platform/Storage.h"
#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/ContourLineSet.h"

using surface::kSurfaceNatural;

namespace {

constexpr int kSide = 1000;  // points per lattice row

double Ground(int i, int j)
{
    double x = i, y = j;
    return 25 + 20 * std::sin(x / 150) * std::cos(y / 170) + 0.004 * x;
}

// Processor time of this thread, in milliseconds: on a loaded machine the
// elapsed time is mostly waiting.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct GdalTimes {
    double ms = 0;     // elapsed
    double cpuMs = 0;  // user and system time of the process
};

// The reference: gdal_contour run as a process on a 1000 x 1000 raster of the
// same heights (an ASCII grid whose cell centres are the lattice points), at
// the same interval. Milliseconds of the run alone (the raster is written
// before the clock starts), and its processor time; 0 when gdal_contour is
// missing or fails. Its files are made in, and go with, a folder of their own.
GdalTimes GdalContourTimes()
{
    GdalTimes times;
    const std::string folder = benchsupport::MakeScratchFolder();
    if (folder.empty()) return times;
    const std::string grid = folder + "ground.asc", shapes = folder + "contours.shp";
    if (std::FILE* f = std::fopen(grid.c_str(), "w")) {
        std::fprintf(f, "ncols %d\nnrows %d\nxllcenter 0\nyllcenter 0\ncellsize 1\n", kSide, kSide);
        for (int row = kSide - 1; row >= 0; --row) {  // the first row is the northernmost
            for (int i = 0; i < kSide; ++i)
                std::fprintf(f, i ? " %.7g" : "%.7g",
                             static_cast<double>(static_cast<float>(Ground(i, row))));
            std::fputc('\n', f);
        }
        std::fclose(f);
        const char* argv[] = {"gdal_contour", "-q",         "-i",           "0.1",  "-a",
                              "elev",         grid.c_str(), shapes.c_str(), nullptr};
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawnp(&pid, "gdal_contour", nullptr, nullptr, const_cast<char* const*>(argv),
                         environ) == 0 &&
            wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0) {
            times.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
            times.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
        }
    }
    benchsupport::RemoveScratchFolder(folder);
    return times;
}

class ContourJob : public benchsupport::ScratchJob {
public:
    ContourJob()
    {
        if (!Opened()) return;

        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                double x = i, y = j;
                double z = Ground(i, j);
                m_points.AddPoint("0", i * kSide + j + 1, x, y, static_cast<float>(z), "NS", "", 0,
                                  1e15f, 1e15f, 1e15f, 0, false);
            }
        m_points.RebuildIndexes();
        m_model.SetStorage(m_surface.get(), "", m_folder, "job");
        m_model.SetPointDatabase(&m_points);
        m_model.SetDocument({&m_points, nullptr, &m_layers});
        m_model.SetModelNumber(1);
        m_model.SetSurfaceKind(kSurfaceNatural);
        for (int i = 0; i + 1 < kSide; ++i)
            for (int j = 0; j + 1 < kSide; ++j) {
                std::int32_t a = i * kSide + j, b = a + kSide, c = b + 1, d = a + 1;
                m_model.AppendTriangle(a + 1, b + 1, c + 1, a, b, c);
                m_model.AppendTriangle(a + 1, c + 1, d + 1, a, c, d);
            }

        auto s = std::make_unique<CSurfaceParams>();
        s->SetNumber(1);
        s->AddContourSet(0.1, "minor", -100, 100, true);
        s->AddContourSet(1.0, "major", -100, 100, true);
        m_list.Add(std::move(s));
        m_contours.SetModel(&m_model);
        m_contours.SetDocument(nullptr, &m_points);
        m_contours.SetStorage(m_surface.get(), "", m_folder, "job", &m_list);
        m_contours.SetSurfaceNumber(1);
        m_ok = true;
    }

    bool Ok() const { return m_ok; }
    CContours& Contours() { return m_contours; }
    CSurfaceParamsList& List() { return m_list; }
    platform::Storage* Surface() { return m_surface.get(); }
    const std::string& Folder() const { return m_folder; }

private:
    bool m_ok = false;
    FormTri m_model;
    CSurfaceParamsList m_list;
    CContours m_contours;
};

void BM_ContoursOfAMillionPoints(benchmark::State& state)
{
    static ContourJob job;
    if (!job.Ok()) {
        state.SkipWithError("the benchmark job could not be made");
        return;
    }
    double formMs = 0, buildMs = 0, formCpuMs = 0, buildCpuMs = 0, segments = 0, lines = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuMs();
        int formed = job.Contours().FormContours(nullptr);
        auto t1 = std::chrono::steady_clock::now();
        const double c1 = ThreadCpuMs();
        std::error_code ec;
        segments = static_cast<double>(
            (std::filesystem::file_size(job.Contours().GetCutsFilePath(), ec) - 256) / 20);
        int built = BuildContoursFromCuts(nullptr, nullptr, job.Surface(), "", job.Folder(), "job",
                                          &job.List(), 1);
        auto t2 = std::chrono::steady_clock::now();
        const double c2 = ThreadCpuMs();
        if (formed != -1 || built != 0) {
            state.SkipWithError("contouring failed");
            return;
        }
        formMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        buildMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
        formCpuMs = c1 - c0;
        buildCpuMs = c2 - c1;
        std::shared_ptr<platform::Stream> stream;
        std::int64_t position = 0;
        lines = 0;
        std::vector<double> xs, ys;
        std::int16_t major, count;
        double level;
        if (job.Contours().OpenContourStream(1, stream, position))
            while (job.Contours().ReadContour(stream, position, major, level, count, xs, ys)) {
                ++lines;
                xs.clear();
                ys.clear();
            }
    }
    const GdalTimes gdal = GdalContourTimes();
    state.counters["cuts_ms"] = formMs;
    state.counters["link_ms"] = buildMs;
    state.counters["cuts_cpu_ms"] = formCpuMs;
    state.counters["link_cpu_ms"] = buildCpuMs;
    state.counters["segments"] = segments;
    state.counters["lines"] = lines;
    state.counters["gdal_contour_ms"] = gdal.ms;
    state.counters["gdal_contour_cpu_ms"] = gdal.cpuMs;
    state.counters["ratio_to_gdal"] = gdal.ms > 0 ? (formMs + buildMs) / gdal.ms : 0;
    state.counters["cpu_ratio_to_gdal"] =
        gdal.cpuMs > 0 ? (formCpuMs + buildCpuMs) / gdal.cpuMs : 0;
}

BENCHMARK(BM_ContoursOfAMillionPoints)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef BRANTLOW_BENCH_GDAL
void BM_ContoursVsGdal(benchmark::State& state)
{
    // The rover survey as it was shot (120,959 points); the synthetic
    // survey of 500,000.
    const bool rover = state.range(0) >= 1;
    // /2: the rover survey beside a raster three times finer each way, on
    // which GDAL's lines have about as many points as ours.
    const int fineness = state.range(0) == 2 ? 3 : 1;
    const int kPoints = rover ? static_cast<int>(benchsupport::RoverSurvey().size()) : 500000;
    benchsupport::FormBenchJob job;
    if (!job.Opened()) {
        state.SkipWithError("cannot create a job");
        return;
    }
    if (kPoints == 0 ||
        !job.Load(kPoints, rover ? benchsupport::Pattern::Rover : benchsupport::Pattern::Survey,
                  7)) {
        state.SkipWithError("the rover survey is missing (shared/data)");
        return;
    }
    FormSurfaceParams params = benchsupport::NaturalSurface();
    if (job.Model().FormModel(nullptr, params) != 1) {
        state.SkipWithError("forming failed");
        return;
    }
    CSurfaceParamsList list;
    auto surfaceParams = std::make_unique<CSurfaceParams>();
    surfaceParams->SetNumber(1);
    surfaceParams->AddContourSet(0.1, "minor", -1000, 1000, true);
    list.Add(std::move(surfaceParams));
    CContours contours;
    contours.SetModel(&job.Model());
    contours.SetDocument(nullptr, &job.Points());
    contours.SetStorage(job.Surface(), "", job.Folder(), "job", &list);
    contours.SetSurfaceNumber(1);

    // The raster: the model's heights at the cell centres over the field.
    CPointDatabase& db = job.Points();
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        minX = std::min(minX, db.GetX(r)), maxX = std::max(maxX, db.GetX(r));
        minY = std::min(minY, db.GetY(r)), maxY = std::max(maxY, db.GetY(r));
    }
    const int cells = static_cast<int>(std::sqrt(static_cast<double>(kPoints))) * fineness;
    const double cellX = (maxX - minX) / cells, cellY = (maxY - minY) / cells;
    std::vector<double> heights(static_cast<std::size_t>(cells) * cells);
    for (int row = 0; row < cells; ++row)
        for (int col = 0; col < cells; ++col) {
            const double h =
                job.Model().HeightAt(minX + (col + 0.5) * cellX, maxY - (row + 0.5) * cellY);
            heights[static_cast<std::size_t>(row) * cells + col] = std::fabs(h) < 1e10 ? h : -9999;
        }
    GDALAllRegister();
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("MEM"), "", cells, cells, 1, GDT_Float64, nullptr);
    if (!raster) {
        state.SkipWithError("no GDAL raster");
        return;
    }
    double transform[6] = {minX, cellX, 0, maxY, 0, -cellY};
    GDALSetGeoTransform(raster, transform);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    GDALSetRasterNoDataValue(band, -9999);
    if (GDALRasterIO(band, GF_Write, 0, 0, cells, cells, heights.data(), cells, cells, GDT_Float64,
                     0, 0) != CE_None) {
        state.SkipWithError("raster not written");
        GDALClose(raster);
        return;
    }
    GDALDriverH memory = GDALGetDriverByName("Memory");
    double gdalFeatures = 0;
    // Fresh pages each side touches (minor faults), summed over the repetitions.
    auto minorFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return static_cast<double>(usage.ru_minflt);
    };
    double ourFaults = 0, referenceFaults = 0;
    int ourRuns = 0, referenceRuns = 0;
    for (auto _ : state) {
        const bool ok = benchsupport::Alternate(
            state, 5,
            [&] {
                // As the surface commands contour: cut and traced in memory.
                const double faults = minorFaults();
                CContourCuts cuts;
                const bool ok = contours.CutContours(nullptr, nullptr, cuts) == -1 &&
                                contours.WriteContourLines(cuts, &list) == 0;
                ourFaults += minorFaults() - faults;
                ++ourRuns;
                return ok;
            },
            [&] {
                const double faults = minorFaults();
                GDALDatasetH out = GDALCreate(memory, "contours", 0, 0, 0, GDT_Unknown, nullptr);
                OGRLayerH layer =
                    out ? GDALDatasetCreateLayer(out, "contour", nullptr, wkbLineString, nullptr)
                        : nullptr;
                if (!layer) return false;
                OGRFieldDefnH elevation = OGR_Fld_Create("elev", OFTReal);
                OGR_L_CreateField(layer, elevation, FALSE);
                OGR_Fld_Destroy(elevation);
                const CPLErr rc = GDALContourGenerate(band, 0.1, 0, 0, nullptr, TRUE, -9999, layer,
                                                      -1, 0, nullptr, nullptr);
                gdalFeatures = static_cast<double>(OGR_L_GetFeatureCount(layer, TRUE));
                GDALClose(out);
                referenceFaults += minorFaults() - faults;
                ++referenceRuns;
                return rc == CE_None;
            });
        if (!ok) state.SkipWithError("contouring failed");
    }
    state.counters["gdal_lines"] = gdalFeatures;
    // The points of GDAL's lines, from one more run outside the timing: how
    // much line each side makes.
    double gdalPoints = 0;
    if (GDALDatasetH out = GDALCreate(memory, "contours", 0, 0, 0, GDT_Unknown, nullptr)) {
        if (OGRLayerH layer =
                GDALDatasetCreateLayer(out, "contour", nullptr, wkbLineString, nullptr)) {
            OGRFieldDefnH elevation = OGR_Fld_Create("elev", OFTReal);
            OGR_L_CreateField(layer, elevation, FALSE);
            OGR_Fld_Destroy(elevation);
            if (GDALContourGenerate(band, 0.1, 0, 0, nullptr, TRUE, -9999, layer, -1, 0, nullptr,
                                    nullptr) == CE_None) {
                OGR_L_ResetReading(layer);
                while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                    if (OGRGeometryH line = OGR_F_GetGeometryRef(feature))
                        gdalPoints += OGR_G_GetPointCount(line);
                    OGR_F_Destroy(feature);
                }
            }
        }
        GDALClose(out);
    }
    state.counters["gdal_points"] = gdalPoints;
    state.counters["minor_faults"] = ourRuns ? ourFaults / ourRuns : 0;
    state.counters["ref_minor_faults"] = referenceRuns ? referenceFaults / referenceRuns : 0;
    // The lines made, as a set (tests/support/ContourLineSet.h): the hash's
    // first 48 bits, which a counter holds exactly.
    const contourlines::LineSet lines = contourlines::ReadLineSet(*job.Surface(), 1);
    state.counters["lines"] = static_cast<double>(lines.lines.size());
    state.counters["points"] = static_cast<double>(lines.points);
    state.counters["lines_hash48"] =
        static_cast<double>(std::stoull(lines.Hash(), nullptr, 16) >> 16);
    // The stream's bytes as written, lines in their order.
    std::uint64_t bytesHash = 1469598103934665603ull;
    if (auto stream = job.Surface()->OpenStream(CContours::StreamName(1))) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
        bytes.resize(stream->Read(bytes.data(), bytes.size()));
        for (std::uint8_t c : bytes) bytesHash = (bytesHash ^ c) * 1099511628211ull;
    }
    // On stderr: stdout carries the benchmark's JSON for the speed table.
    std::fprintf(stderr,
                 "contour lines of the %s survey: %zu lines, %zu points, hash %s, stream bytes "
                 "%016llx\n",
                 rover ? "rover" : "synthetic", lines.lines.size(), lines.points,
                 lines.Hash().c_str(), static_cast<unsigned long long>(bytesHash));
    GDALClose(raster);
}
BENCHMARK(BM_ContoursVsGdal)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
