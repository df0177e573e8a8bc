// Drawing 100 drains on a 1600 x 1000 plan: each drain 500 m long with a
// node every 10 m, its section lines, triangles and contours (as a
// recalculation leaves them), drawn through the program's canvas beside the
// same lines drawn straight into Cairo (one path a colour a drain, stroked
// once: the fastest way of drawing them with Cairo we found). Each iteration draws
// ours, then the reference: "ms" and "cairo_ms" (elapsed), "cpu_ms" and
// "cairo_cpu_ms" (thread processor time), and their ratios.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "planview/ScreenConversions.h"
#include "platform/Canvas.h"

namespace {

constexpr int kDrains = 100;

class PlaneView : public drains::CDrainView {
public:
    PlaneView() : CDrainView(nullptr) {}
    bool SelectNaturalSurface() override { return true; }
    double NaturalHeightAt(double x, double y) override { return 100 + 0.002 * x - 0.001 * y; }
    void HeightsAt(double x, double y, double& natural, double& design) override
    {
        natural = design = NaturalHeightAt(x, y);
    }
};

// Drains across a 5 km by 5 km job, gently winding.
void MakeDrains(drains::CDrains& collection)
{
    PlaneView view;
    for (int k = 0; k < kDrains; ++k) {
        auto d = std::make_unique<drains::CDrain>();
        d->m_Name = "drain" + std::to_string(k + 1);
        const double x0 = 250.0 + (k % 10) * 480, y0 = 200.0 + (k / 10) * 480;
        for (int i = 0; i <= 50; ++i) {
            d->m_NodeX.push_back(x0 + 10.0 * i);
            d->m_NodeY.push_back(y0 + 30 * std::sin(i / 8.0));
        }
        d->m_NodeSelected.assign(d->m_NodeX.size(), 0);
        d->m_CorridorWidth = 30;
        d->m_GradeChainages = {0, 600};
        d->m_GradeHeights = {98, 97.4};
        d->m_LeftIntersectSurface = d->m_RightIntersectSurface = 0;
        d->Recalculate(view);
        collection.Add(std::move(d));
    }
}

// The same lines and texts as the drains' drawing, straight into Cairo: one
// path a colour a drain (one path for all drains strokes slower: long paths
// cost Cairo more than several short ones).
void DrawWithCairo(cairo_t* cr, const drains::CDrains& collection, const Matrix3x2D& t)
{
    auto line = [&](double x1, double y1, double x2, double y2) {
        const auto a = t.TransformPointD(x1, y1), b = t.TransformPointD(x2, y2);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    };
    auto stroke = [&](double r, double g, double b) {
        cairo_set_source_rgb(cr, r, g, b);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    };
    for (int k = 0; k < collection.GetCount(); ++k) {
        const drains::CDrain& d = collection.GetDrain(k);
        for (std::size_t i = 1; i < d.m_NodeX.size(); ++i)
            line(d.m_NodeX[i - 1], d.m_NodeY[i - 1], d.m_NodeX[i], d.m_NodeY[i]);
        stroke(0, 0, 0);
        for (int i = 0; i < d.GetStationCount(); ++i) {
            line(d.m_LeftX[i], d.m_LeftY[i], d.m_CentreX[i], d.m_CentreY[i]);
            line(d.m_CentreX[i], d.m_CentreY[i], d.m_RightX[i], d.m_RightY[i]);
        }
        stroke(0.59, 0.59, 0.59);
        for (std::size_t i = 0; i < d.m_TriX1.size(); ++i) {
            line(d.m_TriX1[i], d.m_TriY1[i], d.m_TriX2[i], d.m_TriY2[i]);
            line(d.m_TriX2[i], d.m_TriY2[i], d.m_TriX3[i], d.m_TriY3[i]);
            line(d.m_TriX3[i], d.m_TriY3[i], d.m_TriX1[i], d.m_TriY1[i]);
        }
        stroke(0, 0.5, 0.5);
        for (std::size_t i = 0; i < d.m_ContourX1.size(); ++i)
            line(d.m_ContourX1[i], d.m_ContourY1[i], d.m_ContourX2[i], d.m_ContourY2[i]);
        stroke(0.5, 0, 0.5);
        const auto p = t.TransformPointD(d.m_NodeX[0], d.m_NodeY[0]);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, p.x, p.y + 12);
        cairo_show_text(cr, d.m_Name.c_str());
    }
}

void BM_Draw100Drains(benchmark::State& state)
{
    drains::CDrains collection;
    MakeDrains(collection);
    // 5 km across 1500 pixels, y up.
    const Matrix3x2D transform{0.3, 0, 0, -0.3, 50, 950};
    platform::ImageSurface ourImage(1600, 1000), cairoImage(1600, 1000);
    benchsupport::Timing ours, reference;
    for (auto _ : state) {
        {
            platform::Canvas canvas(ourImage);
            canvas.Clear(platform::MakeColour(255, 255, 255));
            benchsupport::Stopwatch watch;
            collection.Draw(canvas, transform, false);
            cairo_surface_flush(ourImage.Handle());
            watch.AddTo(ours);
        }
        {
            cairo_t* cr = cairo_create(cairoImage.Handle());
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            benchsupport::Stopwatch watch;
            DrawWithCairo(cr, collection, transform);
            cairo_surface_flush(cairoImage.Handle());
            watch.AddTo(reference);
            cairo_destroy(cr);
        }
    }
    state.counters["ms"] = ours.wall;
    state.counters["cairo_ms"] = reference.wall;
    state.counters["ratio"] = reference.wall > 0 ? ours.wall / reference.wall : 0;
    state.counters["cpu_ms"] = ours.cpu;
    state.counters["cairo_cpu_ms"] = reference.cpu;
    state.counters["cpu_ratio"] = reference.cpu > 0 ? ours.cpu / reference.cpu : 0;
    std::size_t triangles = 0;
    for (int k = 0; k < collection.GetCount(); ++k)
        triangles += collection.GetDrain(k).m_TriX1.size();
    state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_Draw100Drains)->Unit(benchmark::kMillisecond)->Iterations(10);
