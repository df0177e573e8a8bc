// Fix ponding speed.
//   FixPondingOfAMillionPoints  a 1000 x 1000 lattice (1,000,000 points, two
//       triangles per cell) of rolling ground full of hollows, filled at the
//       default 0.03 % with every triangle in use; the points raised are
//       reported as a counter.
//   FixPondingVsFlood/n  the real rover survey (shared/data), sub-sampled
//       evenly to n points or tiled to them, formed as the surface list forms
//       it, its design at its natural heights in one All Way section over the
//       whole survey: Fix Ponding as the command runs it (the field's
//       triangles only, edge points at their design heights) beside a plain
//       priority flood of the same triangles' point graph at the same grade,
//       alternating. The raised heights are hashed (a counter) to show a
//       change of speed changed none of them.
// Each repetition starts from the same design heights. The temporary jobs are
// removed.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FormBenchJob.h"
#include "bench/RoverSurvey.h"
#include "core/Geometry.h"
#include "fields/Field.h"
#include "core/AttributeTable.h"
#include "core/LayerTable.h"
#include "core/PointDatabase.h"
#include "hydrology/Ponding.h"
#include "platform/Storage.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceParams.h"

using surface::kSurfaceDesign;

namespace {

constexpr int kSide = 1000;

std::uint64_t HashHeights(const std::vector<float>& z)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (float v : z) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

class PondingJob : public benchsupport::ScratchJob {
public:
    PondingJob() : ScratchJob(true)
    {
        if (!Opened()) return;

        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                double x = i, y = j;
                double z = 25 + 2 * std::sin(x / 15) * std::cos(y / 17) + 0.004 * x;
                m_design.push_back(static_cast<float>(z));
                m_points.AddPoint("0", i * kSide + j + 1, x, y, static_cast<float>(z), "NS", "", 0,
                                  1e15f, 1e15f, static_cast<float>(z), 0, false);
            }
        m_points.RebuildIndexes();
        m_model.SetStorage(m_surface.get(), "", m_folder, "job");
        m_model.SetPointDatabase(&m_points);
        m_model.SetSurfaceKind(kSurfaceDesign);
        for (int i = 0; i + 1 < kSide; ++i)
            for (int j = 0; j + 1 < kSide; ++j) {
                std::int32_t a = i * kSide + j, b = a + kSide, c = b + 1, d = a + 1;
                m_model.AppendTriangle(a + 1, b + 1, c + 1, a, b, c);
                m_model.AppendTriangle(a + 1, c + 1, d + 1, a, c, d);
            }
        m_ok = true;
    }

    bool Ok() const { return m_ok; }

    std::vector<float> Designed() const
    {
        std::vector<float> z;
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r)
            z.push_back(static_cast<float>(m_points.GetDesignHeight(r)));
        return z;
    }

    void ResetDesign()
    {
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r)
            m_points.SetDesignHeight(r, m_design[static_cast<std::size_t>(r)]);
    }

    int Fill()
    {
        CPondingContext context;
        context.points = &m_points;
        context.attributes = &m_attributes;
        return CPonding().FixPonding(&m_model, context, true, false, true);
    }

private:
    bool m_ok = false;
    Basetri m_model;
    std::vector<float> m_design;
};

void BM_FixPondingOfAMillionPoints(benchmark::State& state)
{
    static PondingJob job;
    if (!job.Ok()) {
        state.SkipWithError("the benchmark job could not be made");
        return;
    }
    int raised = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job.ResetDesign();
        state.ResumeTiming();
        raised = job.Fill();
    }
    const std::uint64_t hash = HashHeights(job.Designed());
    state.counters["points"] = kSide * kSide;
    state.counters["raised"] = raised;
    state.counters["heights_hash48"] = static_cast<double>(hash >> 16);
    std::fprintf(stderr, "fix ponding, lattice of %d points: %d raised, heights hash %016llx\n",
                 kSide * kSide, raised, static_cast<unsigned long long>(hash));
}
BENCHMARK(BM_FixPondingOfAMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the textbook priority flood on the triangles' corners as
// they are (record numbers, no renumbering). Neighbour lists come straight
// from the triangles (two entries a corner), each sorted in place; an entry
// that occurs once is an edge of one triangle, so both its ends lie on the
// edge of the area. The edge points start the flood at their heights; the
// lowest point reached passes it to its unvisited neighbours, raising each to
// at least its height plus the distance times the grade.
struct FloodInput {
    std::vector<std::int32_t> corners;  // three record numbers a triangle
    std::vector<double> x, y;
    std::vector<float> z;
};

std::vector<float> PriorityFlood(const FloodInput& in, double grade)
{
    const std::size_t n = in.z.size();
    std::vector<std::uint32_t> first(n + 1, 0);
    for (std::int32_t c : in.corners) first[static_cast<std::size_t>(c) + 1] += 2;
    for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
    std::vector<std::uint32_t> raw(first[n]);
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::size_t t = 0; t + 2 < in.corners.size(); t += 3) {
        const auto a = static_cast<std::uint32_t>(in.corners[t]);
        const auto b = static_cast<std::uint32_t>(in.corners[t + 1]);
        const auto c = static_cast<std::uint32_t>(in.corners[t + 2]);
        raw[fill[a]++] = b, raw[fill[a]++] = c;
        raw[fill[b]++] = a, raw[fill[b]++] = c;
        raw[fill[c]++] = a, raw[fill[c]++] = b;
    }
    std::vector<std::uint32_t> start(n + 1, 0), adjacent;
    adjacent.reserve(raw.size() / 2 + n);
    std::vector<std::uint8_t> edge(n, 0);
    for (std::size_t u = 0; u < n; ++u) {
        const auto b = raw.begin() + first[u], e = raw.begin() + first[u + 1];
        std::sort(b, e);
        for (auto i = b; i != e;) {
            auto j = i + 1;
            while (j != e && *j == *i) ++j;
            if (j - i == 1) edge[u] = edge[*i] = 1;
            adjacent.push_back(*i);
            i = j;
        }
        start[u + 1] = static_cast<std::uint32_t>(adjacent.size());
    }
    std::vector<float> out(in.z);
    using Entry = std::pair<double, std::uint32_t>;
    std::vector<Entry> seeds;
    std::vector<std::uint8_t> visited(n, 0);
    for (std::size_t u = 0; u < n; ++u)
        if (edge[u]) {
            visited[u] = 1;
            seeds.emplace_back(in.z[u], static_cast<std::uint32_t>(u));
        }
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue(std::greater<Entry>(),
                                                                              std::move(seeds));
    while (!queue.empty()) {
        const auto [h, p] = queue.top();
        queue.pop();
        for (std::uint32_t k = start[p]; k < start[p + 1]; ++k) {
            const std::uint32_t q = adjacent[k];
            if (visited[q]) continue;
            visited[q] = 1;
            double H = in.z[q];
            const double rise = PointDistance(in.x[p], in.y[p], in.x[q], in.y[q]) * grade / 100.0;
            if (H <= h + rise) {
                H = h + rise;
                out[q] = static_cast<float>(H);
            }
            queue.emplace(H, q);
        }
    }
    return out;
}

// The page faults of this thread so far (each first touch of a fresh page).
long ThreadFaults()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

class RoverPondingJob : public benchsupport::FormBenchJob {
public:
    // The survey sub-sampled evenly to `count` points when it has more, else
    // tiled to them; formed; its design at its natural heights.
    bool Make(int count)
    {
        if (!Opened()) return false;
        const auto& survey = benchsupport::RoverSurvey();
        if (survey.empty()) return false;
        const auto size = static_cast<long long>(survey.size());
        if (count <= size) {
            int n = 0;
            for (long long i = 0; i < size; ++i)
                if ((i + 1) * count / size != i * count / size) {
                    const auto& p = survey[static_cast<std::size_t>(i)];
                    m_points.AddPoint("0", ++n, p.x, p.y, p.z, "NS", "", 0, 1e15f, 1e15f, p.z, 0,
                                      false);
                }
            m_points.RebuildIndexes();
        } else if (!Load(count, benchsupport::Pattern::Rover, 7)) {
            return false;
        }
        FormSurfaceParams s = benchsupport::NaturalSurface();
        if (Model().FormModel(nullptr, s) != 1) return false;

        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r) {
            const float z = static_cast<float>(m_points.GetHeight(r));
            m_points.SetDesignHeight(r, z);
            m_design.push_back(z);
            m_input.x.push_back(m_points.GetX(r));
            m_input.y.push_back(m_points.GetY(r));
            x0 = std::min(x0, m_input.x.back()), x1 = std::max(x1, m_input.x.back());
            y0 = std::min(y0, m_input.y.back()), y1 = std::max(y1, m_input.y.back());
        }
        m_input.z = m_design;
        FormTri& model = Model();
        for (int t = 0; t < model.GetTriangleCount(); ++t) {
            if (model.IsDeleted(t)) continue;
            for (std::int32_t c : {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)})
                m_input.corners.push_back(c);
        }
        // One All Way section a little larger than the survey, at the default
        // grade.
        const int v[4] = {m_field.AddVertex(x0 - 1, y0 - 1), m_field.AddVertex(x1 + 1, y0 - 1),
                          m_field.AddVertex(x1 + 1, y1 + 1), m_field.AddVertex(x0 - 1, y1 + 1)};
        std::vector<std::uint16_t> links;
        for (int k = 0; k < 4; ++k)
            links.push_back(static_cast<std::uint16_t>(m_field.AddLink(v[k], v[(k + 1) % 4])));
        m_field.AddSection(links);
        m_field.SetSectionDefaults();
        m_field.m_type[0] = CField::kAllWay;
        m_field.m_minX[0] = CPonding::kDefaultMinGrade;
        return true;
    }

    void ResetDesign()
    {
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r)
            m_points.SetDesignHeight(r, m_design[static_cast<std::size_t>(r)]);
    }

    // Fix Ponding as the command runs it: the current model, edge points at
    // their design heights, the field's triangles only.
    int Fill()
    {
        CPondingContext context;
        context.points = &m_points;
        context.attributes = &m_attributes;
        context.field = &m_field;
        FormTri* model = &Model();
        context.currentModel = [model]() -> Basetri* { return model; };
        return CPonding().FixPonding(nullptr, context, true, false, false);
    }

    std::vector<float> Designed() const
    {
        std::vector<float> z;
        for (std::int32_t r = 0; r < m_points.GetCount(); ++r)
            z.push_back(static_cast<float>(m_points.GetDesignHeight(r)));
        return z;
    }

    const FloodInput& Input() const { return m_input; }

private:
    CField m_field;
    std::vector<float> m_design;
    FloodInput m_input;
};

void BM_FixPondingVsFlood(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    RoverPondingJob job;
    if (!job.Make(count)) {
        state.SkipWithError("the rover survey is missing (shared/data) or would not form");
        return;
    }
    const int repetitions = count > 200000 ? 5 : 11;
    int raised = 0;
    std::vector<float> reference;
    // Fresh pages touched per run (the medians), ours and the reference's.
    benchsupport::Timing faults;
    for (auto _ : state) {
        benchsupport::Timing ours, flood;
        for (int k = 0; k < repetitions; ++k)
            for (int half = 0; half < 2; ++half) {
                const bool oursNow = (k + half) % 2 == 0;
                if (oursNow) job.ResetDesign();
                const long faultsBefore = ThreadFaults();
                benchsupport::Stopwatch watch;
                if (oursNow)
                    raised = job.Fill();
                else
                    reference = PriorityFlood(job.Input(), CPonding::kDefaultMinGrade);
                watch.AddTo(oursNow ? ours : flood);
                const auto touched = static_cast<double>(ThreadFaults() - faultsBefore);
                (oursNow ? faults.walls : faults.cpus).push_back(touched);
            }
        benchsupport::SetReferenceCounters(state, ours, flood);
    }
    state.counters["faults"] = benchsupport::Timing::Median(faults.walls);
    state.counters["ref_faults"] = benchsupport::Timing::Median(faults.cpus);
    const std::vector<float> designed = job.Designed();
    int differ = 0;
    for (std::size_t i = 0; i < designed.size() && i < reference.size(); ++i)
        if (designed[i] != reference[i]) ++differ;
    const std::uint64_t hash = HashHeights(designed);
    state.counters["points"] = count;
    state.counters["triangles"] = static_cast<double>(job.Input().corners.size() / 3);
    state.counters["raised"] = raised;
    // Heights the reference fills otherwise (ties of equal heights may leave
    // its queue in another order).
    state.counters["ref_differ"] = differ;
    state.counters["heights_hash48"] = static_cast<double>(hash >> 16);
    std::fprintf(stderr,
                 "fix ponding, rover survey at %d points: %d raised, heights hash %016llx\n", count,
                 raised, static_cast<unsigned long long>(hash));
}
BENCHMARK(BM_FixPondingVsFlood)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
