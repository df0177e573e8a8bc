// A job to grade, made to order: points on a square grid, the working
// triangle model over them (two triangles per cell) and a grading field of
// side-by-side rectangular sections that share their common links. Used by
// the grading tests, the LP dialog tests and the benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace lpjob {

struct GridLayout {
    int columns = 5;  // points per row
    int rows = 3;
    double cell = 10.0;
    double x0 = 1000.0;
    double y0 = 2000.0;
    // Natural height of point n at offsets (dx, dy) from the first point.
    std::function<double(double dx, double dy, int n)> height = [](double dx, double dy, int n) {
        return 100 + 0.02 * dx + 0.01 * dy + ((n * 37) % 7) * 0.01;
    };
    // The columns where the sections change: {0, 2, 4} gives two sections,
    // columns 0..2 and 2..4, sharing the links of column 2.
    std::vector<int> splits = {0, 4};
};

inline int PointNumber(const GridLayout& g, int c, int r)
{
    return r * g.columns + c + 1;
}

// Fills the document: points 1.. row by row from the south, the model of
// natural surface 1, and the field (its whole-job section replaced).
inline void Build(CBrantlowDoc& doc, const GridLayout& g)
{
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            int n = PointNumber(g, c, r);
            double dx = g.cell * c, dy = g.cell * r;
            doc.AddPoint("0", n, g.x0 + dx, g.y0 + dy, static_cast<float>(g.height(dx, dy, n)),
                         "GND", "", 0, 0, 0, 1e15f, 0, 0, false);
        }
    doc.m_points.RebuildIndexes(nullptr);
    FormTri& model = *surface::GetWorkingModel(doc);
    model.Clear();
    model.SetModelNumber(1);
    model.SetSurfaceKind(0);
    for (int r = 0; r + 1 < g.rows; ++r)
        for (int c = 0; c + 1 < g.columns; ++c) {
            int a = PointNumber(g, c, r);
            model.AddTriangle(a, a + 1, a + g.columns + 1);
            model.AddTriangle(a, a + g.columns + 1, a + g.columns);
        }
    CField& f = *fields::GetField(doc);
    f.Clear();
    // Vertices at the section corners: bottom and top of every split column.
    std::vector<int> bottom, top;
    double yTop = g.y0 + g.cell * (g.rows - 1);
    for (int c : g.splits) {
        bottom.push_back(f.AddVertex(g.x0 + g.cell * c, g.y0));
        top.push_back(f.AddVertex(g.x0 + g.cell * c, yTop));
    }
    std::vector<int> uprights;  // the link up each split column
    for (size_t k = 0; k < g.splits.size(); ++k) uprights.push_back(f.AddLink(bottom[k], top[k]));
    for (size_t k = 0; k + 1 < g.splits.size(); ++k) {
        int south = f.AddLink(bottom[k], bottom[k + 1]);
        int north = f.AddLink(top[k + 1], top[k]);
        f.AddSection({static_cast<std::uint16_t>(south),
                      static_cast<std::uint16_t>(uprights[k + 1]),
                      static_cast<std::uint16_t>(north), static_cast<std::uint16_t>(uprights[k])});
    }
    f.SetSectionDefaults();
    for (size_t k = 1; k + 1 < uprights.size(); ++k)
        f.SetLinkFlags(uprights[k], CField::kHingeLink);
}

// The link shared by sections k and k + 1.
inline int HingeLink(const GridLayout&, int k)
{
    return k + 1;
}

}  // namespace lpjob
