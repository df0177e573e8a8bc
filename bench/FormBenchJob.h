// The sample job of the surface-forming benchmarks: points in a 1000 m
// square, either at random or in rows as a machine drives a field, in a
// scratch job whose folder goes with the object.
#pragma once

#include <cmath>
#include <memory>
#include <random>

#include "bench/BenchSupport.h"
#include "surface/FormTri.h"

namespace benchsupport {

constexpr double kFieldSide = 1000;  // metres

enum class Pattern { Random, Rows };

// The plan positions of a sample field, in the order a survey gives them.
template <class Add>
void MakeField(int count, Pattern pattern, unsigned seed, Add add)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, kFieldSide);
    std::normal_distribution<double> jitter(0, 0.05);
    if (pattern == Pattern::Random) {
        for (int n = 1; n <= count; ++n) {
            double x = coord(rng), y = coord(rng);
            add(n, x, y);
        }
        return;
    }
    // Rows across the field, as a machine drives them: one point every
    // metre along rows spaced so that the field is square.
    int perRow = static_cast<int>(std::sqrt(count * 10.0));
    int rows = (count + perRow - 1) / perRow;
    double along = kFieldSide / perRow, across = kFieldSide / rows;
    int n = 0;
    for (int r = 0; r < rows && n < count; ++r)
        for (int k = 0; k < perRow && n < count; ++k) {
            double x = r * across + jitter(rng), y = k * along + jitter(rng) * 0.2;
            add(++n, x, y);
        }
}

class FormBenchJob : public ScratchJob {
public:
    FormBenchJob() : ScratchJob(true) {}

    void Load(int count, Pattern pattern, unsigned seed)
    {
        auto height = [](double x, double y) {
            return static_cast<float>(100 + 0.002 * x - 0.001 * y + std::sin(x / 50) * 0.3);
        };
        MakeField(count, pattern, seed, [&](int n, double x, double y) {
            m_points.AddPoint("0", n, x, y, height(x, y), "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                              false);
        });
        m_points.RebuildIndexes();
    }

    FormTri& Model()
    {
        if (!m_model) {
            m_model = std::make_unique<FormTri>();
            m_model->SetStorage(m_surface.get(), "", m_folder, "job");
            m_model->SetDocument({&m_points, &m_attributes, &m_layers});
        }
        return *m_model;
    }

private:
    std::unique_ptr<FormTri> m_model;
};

// A natural surface of the whole job, as the surface list forms it.
inline FormSurfaceParams NaturalSurface()
{
    FormSurfaceParams s;
    s.kind = 0;
    s.number = 1;
    s.minPointDistance = 0.001f;
    return s;
}

}  // namespace benchsupport
