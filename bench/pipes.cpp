// Pipe networks laid out as users lay them (one main, submains leaving it
// 100 apart, 99 laterals on each submain 20 apart, with a little jitter in
// every vertex):
//   DrawPipes         5,000 pipes: the network's plan layer (lines, chevrons,
//                     crosses of the undesigned pipes) into a 1920 x 1080
//                     image;
//   DrawPlainLines    the reference: the same alignments stroked as plain
//                     polylines in one path per kind, straight through Cairo;
//   JoinLateralsVsGrid/n  n pipes: every lateral's outlet joined onto its
//                     parent as the network re-joins them after a drag,
//                     beside the reference: the same joins through a uniform
//                     grid of the pipes' segments, the nearest crossing first.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Geometry.h"
#include "pipes/Pipes.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

using pipes::CPipe;
using pipes::CPipes;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSubmains = 50, kLateralsEach = 99;

struct Network {
    CPipes network;
    // The laterals' outlets as laid (before any join).
    std::vector<double> outletX, outletY;
    Matrix3x2D toDips;

    explicit Network(int submains = kSubmains)
    {
        std::mt19937 random(7);
        std::normal_distribution<double> jitter(0.0, 0.05);
        auto add = [&](int kind, std::vector<double> x, std::vector<double> y) {
            auto p = std::make_unique<CPipe>();
            p->kind = kind;
            p->name = "p" + std::to_string(network.pipes.size());
            for (double& v : x) v += jitter(random);
            for (double& v : y) v += jitter(random);
            p->alignmentX = std::move(x);
            p->alignmentY = std::move(y);
            p->FitNodeFlags();
            network.pipes.push_back(std::move(p));
        };
        const double e0 = 401000, n0 = 6123000;
        const double length = 100.0 * submains + 100;
        add(CPipe::kMain, {e0, e0 + length / 2, e0 + length}, {n0, n0 + 3, n0 + 1});
        for (int s = 0; s < submains; ++s) {
            const double x = e0 + 50 + 100 * s;
            add(CPipe::kSubmain, {x, x + 2, x}, {n0 + 1, n0 + 1000, n0 + 2000});
        }
        for (int s = 0; s < submains; ++s)
            for (int k = 0; k < kLateralsEach; ++k) {
                const double x = e0 + 50 + 100 * s, y = n0 + 20 + 20 * k;
                // Drawn from a point short of the submain, out to the next one.
                add(CPipe::kLateral, {x + 3, x + 45, x + 92}, {y, y + 1, y});
            }
        for (const auto& p : network.pipes)
            if (p->kind == CPipe::kLateral) {
                outletX.push_back(p->alignmentX[0]);
                outletY.push_back(p->alignmentY[0]);
            }
        planview::WorldWindow window{e0 - 20, e0 + 5120, n0 - 20, n0 + 2020};
        toDips = planview::BuildViewTransform(window, kWidth, kHeight);
    }

    void ResetOutlets()
    {
        std::size_t i = 0;
        for (const auto& p : network.pipes)
            if (p->kind == CPipe::kLateral) {
                p->alignmentX[0] = outletX[i];
                p->alignmentY[0] = outletY[i];
                ++i;
            }
    }
};

Network& Job()
{
    static Network job;
    return job;
}

void BM_DrawPipes(benchmark::State& state)
{
    Network& job = Job();
    platform::ImageSurface image(kWidth, kHeight);
    for (auto _ : state) {
        image.Fill(0xFFFFFF);
        platform::Canvas canvas(image);
        job.network.Draw(canvas, job.toDips, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPipes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DrawPlainLines(benchmark::State& state)
{
    Network& job = Job();
    platform::ImageSurface image(kWidth, kHeight);
    const double widths[3] = {3, 2, 1};
    const double colours[3][3] = {{1, 0, 0}, {165 / 255.0, 42 / 255.0, 42 / 255.0}, {0, 0.5, 0}};
    for (auto _ : state) {
        image.Fill(0xFFFFFF);
        cairo_t* cr = cairo_create(image.Handle());
        for (int kind = 0; kind < 3; ++kind) {
            for (const auto& p : job.network.pipes) {
                if (std::min(p->kind, 2) != kind) continue;
                for (std::size_t i = 0; i < p->alignmentX.size(); ++i) {
                    const auto q = job.toDips.TransformPointD(p->alignmentX[i], p->alignmentY[i]);
                    if (i == 0)
                        cairo_move_to(cr, q.x, q.y);
                    else
                        cairo_line_to(cr, q.x, q.y);
                }
            }
            cairo_set_source_rgb(cr, colours[kind][0], colours[kind][1], colours[kind][2]);
            cairo_set_line_width(cr, widths[kind]);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPlainLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The joins of one repetition: every lateral's outlet as it lies after it.
std::uint64_t OutletHash(const CPipes& network)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const auto& p : network.pipes) {
        if (p->kind != CPipe::kLateral) continue;
        for (double v : {p->alignmentX[0], p->alignmentY[0]}) {
            unsigned char bytes[sizeof v];
            std::memcpy(bytes, &v, sizeof v);
            for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
        }
    }
    return hash;
}

// The reference: the pipes' segments in a uniform grid; each lateral's
// prolonged first leg looks only at the cells it passes, and takes the
// nearest crossing with a submain, then a main, then another lateral, as the
// network does. The grid is built within the timing.
int JoinThroughGrid(Network& job)
{
    struct Segment {
        double x1, y1, x2, y2;
        int pass;  // 0 submain, 1 main, 2 lateral
        const CPipe* pipe;
    };
    const double cell = 50;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& p : job.network.pipes)
        for (std::size_t i = 0; i < p->alignmentX.size(); ++i) {
            x0 = std::min(x0, p->alignmentX[i]);
            x1 = std::max(x1, p->alignmentX[i]);
            y0 = std::min(y0, p->alignmentY[i]);
            y1 = std::max(y1, p->alignmentY[i]);
        }
    x0 -= 100, y0 -= 100;
    const int nx = static_cast<int>((x1 + 100 - x0) / cell) + 1;
    const int ny = static_cast<int>((y1 + 100 - y0) / cell) + 1;
    std::vector<std::vector<Segment>> grid(static_cast<std::size_t>(nx) * ny);
    auto cells = [&](double ax, double ay, double bx, double by, auto each) {
        const int c0 = std::clamp(static_cast<int>((std::min(ax, bx) - x0) / cell), 0, nx - 1);
        const int c1 = std::clamp(static_cast<int>((std::max(ax, bx) - x0) / cell), 0, nx - 1);
        const int r0 = std::clamp(static_cast<int>((std::min(ay, by) - y0) / cell), 0, ny - 1);
        const int r1 = std::clamp(static_cast<int>((std::max(ay, by) - y0) / cell), 0, ny - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) each(grid[static_cast<std::size_t>(r) * nx + c]);
    };
    for (const auto& p : job.network.pipes) {
        const int pass = p->kind == CPipe::kSubmain ? 0 : p->kind == CPipe::kMain ? 1 : 2;
        for (std::size_t i = 1; i < p->alignmentX.size(); ++i) {
            const Segment s{p->alignmentX[i - 1],
                            p->alignmentY[i - 1],
                            p->alignmentX[i],
                            p->alignmentY[i],
                            pass,
                            p.get()};
            cells(s.x1, s.y1, s.x2, s.y2, [&](std::vector<Segment>& c) { c.push_back(s); });
        }
    }
    int joined = 0;
    for (const auto& p : job.network.pipes) {
        if (p->kind != CPipe::kLateral) continue;
        const double px = p->alignmentX[0], py = p->alignmentY[0];
        const double qx = p->alignmentX[1], qy = p->alignmentY[1];
        const double L = PointDistance(qx, qy, px, py);
        const double ex = qx + (px - qx) * (L + 50) / L, ey = qy + (py - qy) * (L + 50) / L;
        double best = 1e15, bx = px, by = py;
        int bestPass = 3;
        cells(qx, qy, ex, ey, [&](std::vector<Segment>& c) {
            for (const Segment& s : c) {
                if (s.pipe == p.get()) continue;
                double ix = 0, iy = 0;
                if (!SegmentIntersection(qx, qy, ex, ey, s.x1, s.y1, s.x2, s.y2, &ix, &iy))
                    continue;
                const double d = PointDistance(ix, iy, px, py);
                if (d < best || (d == best && s.pass < bestPass)) {
                    best = d, bx = ix, by = iy, bestPass = s.pass;
                }
            }
        });
        if (best < 1e10) {
            p->alignmentX[0] = bx;
            p->alignmentY[0] = by;
            ++joined;
        }
    }
    return joined;
}

// Every lateral re-joined as the network does after a main's node is
// dragged, beside the grid reference, alternating; the outlets start where
// they were drawn each time (not timed).
void BM_JoinLateralsVsGrid(benchmark::State& state)
{
    Network job(static_cast<int>(state.range(0)) / 100);
    const int repetitions = state.range(0) >= 50000 ? 5 : 11;
    std::uint64_t hash = 0;
    int joined = 0, referenceJoined = 0;
    for (auto _ : state) {
        benchsupport::Timing ours, reference;
        for (int k = 0; k < repetitions; ++k)
            for (int half = 0; half < 2; ++half) {
                const bool oursNow = (k + half) % 2 == 0;
                job.ResetOutlets();
                benchsupport::Stopwatch watch;
                if (oursNow)
                    joined = job.network.RejoinKind(CPipe::kLateral);
                else
                    referenceJoined = JoinThroughGrid(job);
                watch.AddTo(oursNow ? ours : reference);
                if (oursNow) hash = OutletHash(job.network);
            }
        benchsupport::SetReferenceCounters(state, ours, reference);
    }
    // The same joins made one pipe at a time, each against every pipe (too
    // slow to wait for at the largest size).
    if (state.range(0) <= 5000) {
        job.ResetOutlets();
        for (const auto& p : job.network.pipes)
            if (p->kind == CPipe::kLateral && !p->locked) job.network.JoinToParent(*p);
        state.counters["same_as_one_by_one"] = OutletHash(job.network) == hash ? 1 : 0;
    }
    state.counters["pipes"] = job.network.GetPipeCount();
    state.counters["joined"] = joined;
    state.counters["ref_joined"] = referenceJoined;
    // The joins made (the outlets' coordinates), to show a change of speed
    // changed none of them.
    state.counters["joins_hash48"] = static_cast<double>(hash >> 16);
    std::fprintf(stderr, "joining the laterals of %d pipes: %d joined, outlets hash %016llx\n",
                 job.network.GetPipeCount(), joined, static_cast<unsigned long long>(hash));
}
BENCHMARK(BM_JoinLateralsVsGrid)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
