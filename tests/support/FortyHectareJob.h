// A 40-ha field over an exactly known surface, surveyed as a designer's job
// is: a plane falling 0.1 % to the east with a low corner in the south-west,
// rows of points every 20 m that run on past the field's edge, the edge
// walked with a shot every 5 m a few centimetres either side of it (code
// "BND", in the folder "bound"), and a master bench. The field is one Plane
// section whose edges are not square to the axes, the natural surface is
// formed and a grading grid lies over the field. Used by the grading and
// export tests that need a design reaching the field's edge.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "planview/PlanViewProfile.h"
#include "surface/SurfaceServices.h"
#include "tests/support/FieldTestSupport.h"

namespace fortyha {

// South-west corner of the field (UTM zone 55 south, metres).
inline constexpr double kE0 = 401000.0, kN0 = 6123000.0;

// The ground: 0.1 % down to the east, a low corner 0.4 m deep in the south-west.
inline double Ground(double x, double y)
{
    const double d = std::hypot(x - kE0 - 70.0, y - kN0 - 60.0);
    return 60.0 - 0.001 * (x - kE0) - 0.4 * std::exp(-(d / 80.0) * (d / 80.0));
}

// The field's corners, anticlockwise: a little off square, about 800 m by 500 m.
inline std::vector<std::pair<double, double>> Corners()
{
    return {
        {kE0, kN0}, {kE0 + 801.0, kN0 + 6.0}, {kE0 + 797.0, kN0 + 505.0}, {kE0 - 4.0, kN0 + 499.0}};
}

struct Job {
    std::vector<std::int32_t> grid;      // the row points
    std::vector<std::int32_t> boundary;  // the walked edge
    std::int32_t bench = 0;
};

// Fills an empty job; false when a part of it is missing.
inline Job Build(CBrantlowDoc& doc, CPlanGridList* grids = nullptr)
{
    Job job;
    std::int32_t n = 1;
    auto add = [&](double x, double y, const char* code) {
        doc.AddPoint("0", n, x, y, static_cast<float>(Ground(x, y)), code, "", 0, 0, 0, 1e15f, 0, 0,
                     false);
        return n++;
    };
    job.bench = add(kE0 - 30.0, kN0 - 30.0, "MB");
    // Rows every 20 m from 30 m outside the field to 30 m past it.
    for (double y = kN0 - 30.0; y <= kN0 + 535.0; y += 20.0)
        for (double x = kE0 - 30.0; x <= kE0 + 835.0; x += 20.0)
            job.grid.push_back(add(x, y, "GRD"));
    // The edge walked: a shot every 5 m, up to 3 cm either side of the line.
    auto strings = std::make_unique<CStringStore>("bound");
    strings->SetPointDatabase(&doc.m_points);
    strings->AddStringEx("boundary", 0, 0, 1, 1, "BND", 1, 0, "");
    const auto corners = Corners();
    int shot = 0;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto [x1, y1] = corners[k];
        const auto [x2, y2] = corners[(k + 1) % corners.size()];
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double nx = -(y2 - y1) / length, ny = (x2 - x1) / length;  // to the left: inside
        for (double t = 0; t < length - 1.0; t += 5.0, ++shot) {
            const double off = 0.03 * std::sin(shot * 2.399);  // -3 .. 3 cm
            const std::int32_t p = add(x1 + (x2 - x1) * t / length + nx * off,
                                       y1 + (y2 - y1) * t / length + ny * off, "BND");
            job.boundary.push_back(p);
            strings->AddVertex(p, 0);
        }
    }
    strings->AddVertex(job.boundary.front(), 0);
    doc.m_points.RebuildIndexes(nullptr);
    doc.AddStringsToFolder(strings.release(), 0, 0);

    CField& f = *fields::GetField(doc);
    f.Clear();
    const int s = fieldtest::AddPolygonSection(f, corners);
    f.m_type[s] = CField::kPlane;
    f.m_bearing[s] = 90;
    f.m_cutFill[s] = 150;
    f.m_borrow[s] = 0;
    f.m_useSmooth[s] = 0;
    f.m_useMaxCut[s] = 0;
    f.SetCurrentSection(s);

    CSurfaceServices services(doc);
    if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
    if (grids) {
        CPlanGrid g;
        g.originX = kE0;
        g.originY = kN0;
        g.extentX = 800;
        g.extentY = 500;
        g.cellX = g.cellY = 50;
        grids->Add(g);
    }
    return job;
}

}  // namespace fortyha
