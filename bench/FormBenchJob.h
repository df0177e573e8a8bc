// The sample job of the surface-forming benchmarks: points in a 1000 m
// square at random, a field surveyed in passes as a machine drives it, or the
// real rover survey of the shared data (tiled to size), in a scratch job
// whose folder goes with the object.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "bench/BenchSupport.h"
#include "bench/RoverSurvey.h"
#include "surface/FormTri.h"

namespace benchsupport {

constexpr double kFieldSide = 1000;  // metres

// Random and Survey are made here; Rover is the real survey
// (bench/RoverSurvey.h), with its own heights.
enum class Pattern { Random, Survey, Rover };

// The plan positions of a surveyed field in the order a GPS receiver on a
// machine logs them. Passes about 10 m apart are driven back and forth, each
// bending gently and wandering sideways so that neighbours overlap here and
// there; the fixes along a pass come at uneven spacing (the machine's speed
// drifts between about 0.5 and 4 m a fix, and it stops now and then, piling
// fixes up), with a few centimetres of jitter across. Two fifths of the
// points are a second survey of the same field with its passes at another
// bearing. The field is square and as large as the count needs.
template <class Add>
void MakeSurvey(int count, unsigned seed, Add add)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr double kPass = 10, kMeanStep = 2.0;
    const int first = count - count * 2 / 5;
    const double side = std::sqrt(first * kMeanStep * kPass);
    int n = 0;
    for (int survey = 0; survey < 2 && n < count; ++survey) {
        const int end = survey == 0 ? first : count;
        const double bearing = survey == 0 ? 0.0 : 0.61;  // radians: 35 degrees
        const double c = std::cos(bearing), s = std::sin(bearing);
        // The square's extent across and along the passes.
        double vMin = 1e300, vMax = -1e300, uMin = 1e300, uMax = -1e300;
        for (double cx : {0.0, side})
            for (double cy : {0.0, side}) {
                const double u = cx * c + cy * s, v = -cx * s + cy * c;
                uMin = std::min(uMin, u), uMax = std::max(uMax, u);
                vMin = std::min(vMin, v), vMax = std::max(vMax, v);
            }
        double step = kMeanStep, offset = 0;
        for (int round = 0; n < end; ++round) {
            // A later round drives between the earlier passes.
            const double start = vMin + kPass * (0.5 + 0.37 * round);
            for (int pass = 0; n < end; ++pass) {
                const double v0 = start + pass * kPass;
                if (v0 > vMax) break;
                const double phase = unit(rng) * 6.283, bend = 2 + 4 * unit(rng);
                const bool back = pass % 2 == 1;
                for (double t = 0; t <= uMax - uMin && n < end;) {
                    const double u = back ? uMax - t : uMin + t;
                    // Speed drifts; now and then the machine stops for a while.
                    step = std::clamp(step + 0.15 * normal(rng), 0.5, 4.0);
                    double advance = step;
                    if (unit(rng) < 0.0015) advance = 0.01;
                    offset = std::clamp(0.98 * offset + 0.1 * normal(rng), -3.0, 3.0);
                    const double v =
                        v0 + bend * std::sin(u / 150 + phase) + offset + 0.03 * normal(rng);
                    const double x = u * c - v * s, y = u * s + v * c;
                    if (x >= 0 && x <= side && y >= 0 && y <= side) add(++n, x, y);
                    t += advance;
                }
            }
        }
    }
}

// The plan positions of a sample field, in the order a survey gives them:
// uniform points in a 1000 m square, a survey in passes (MakeSurvey), or the
// rover survey tiled to the count (nothing without its file).
template <class Add>
void MakeField(int count, Pattern pattern, unsigned seed, Add add)
{
    if (pattern == Pattern::Rover) {
        MakeRoverField(count, [&](int n, double x, double y, float) { add(n, x, y); });
        return;
    }
    if (pattern == Pattern::Survey) {
        MakeSurvey(count, seed, add);
        return;
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, kFieldSide);
    for (int n = 1; n <= count; ++n) {
        double x = coord(rng), y = coord(rng);
        add(n, x, y);
    }
}

class FormBenchJob : public ScratchJob {
public:
    FormBenchJob() : ScratchJob(true) {}

    // False when the points could not be made (the rover survey missing).
    bool Load(int count, Pattern pattern, unsigned seed)
    {
        if (pattern == Pattern::Rover) {
            const bool made = MakeRoverField(count, [&](int n, double x, double y, float z) {
                m_points.AddPoint("0", n, x, y, z, "NS", "", 0, 1e15f, 1e15f, 1e15f, 0, false);
            });
            m_points.RebuildIndexes();
            return made;
        }
        auto height = [](double x, double y) {
            return static_cast<float>(100 + 0.002 * x - 0.001 * y + std::sin(x / 50) * 0.3);
        };
        MakeField(count, pattern, seed, [&](int n, double x, double y) {
            m_points.AddPoint("0", n, x, y, height(x, y), "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                              false);
        });
        m_points.RebuildIndexes();
        return true;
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
