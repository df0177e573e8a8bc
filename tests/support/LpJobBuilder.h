// A job to grade, made to order: points on a square grid, the working
// triangle model over them (two triangles per cell) and a grading field of
// side-by-side rectangular sections that share their common links; the grid
// over it and a record of the nodes a run writes there; a model text solved
// on the LP run as the dialogs solve it. Used by the grading tests, the LP
// dialog tests and the benchmark.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "planview/PlanViewProfile.h"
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

// A layout of `columns` by `rows` points from the defaults' corner and cell,
// cut into sections at `splits`, over ground that rises 1.5 % east and
// 0.4 % north with a little roughness.
inline GridLayout TiltedLayout(int columns, int rows, std::vector<int> splits)
{
    GridLayout g;
    g.columns = columns;
    g.rows = rows;
    g.splits = std::move(splits);
    g.height = [](double dx, double dy, int n) {
        return 100 + 0.015 * dx + 0.004 * dy + ((n * 37) % 7) * 0.02;
    };
    return g;
}

inline int PointNumber(const GridLayout& g, int c, int r)
{
    return r * g.columns + c + 1;
}

// Replaces the field with rectangular sections side by side from south to
// north, between each two neighbouring eastings of `xs`: the vertices first
// (the bottom and top of every easting), then the link up each easting, then
// each section's south and north links. The sections get the defaults; the
// links up the eastings are returned (none is a hinge yet).
inline std::vector<int> SideBySideSections(CField& f, const std::vector<double>& xs, double south,
                                           double north)
{
    f.Clear();
    std::vector<int> bottom, top;
    for (double x : xs) {
        bottom.push_back(f.AddVertex(x, south));
        top.push_back(f.AddVertex(x, north));
    }
    std::vector<int> uprights;
    for (size_t k = 0; k < xs.size(); ++k) uprights.push_back(f.AddLink(bottom[k], top[k]));
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        int lower = f.AddLink(bottom[k], bottom[k + 1]);
        int upper = f.AddLink(top[k + 1], top[k]);
        f.AddSection({static_cast<std::uint16_t>(lower),
                      static_cast<std::uint16_t>(uprights[k + 1]),
                      static_cast<std::uint16_t>(upper), static_cast<std::uint16_t>(uprights[k])});
    }
    f.SetSectionDefaults();
    return uprights;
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
    std::vector<double> xs;
    for (int c : g.splits) xs.push_back(g.x0 + g.cell * c);
    CField& f = *fields::GetField(doc);
    const std::vector<int> uprights = SideBySideSections(f, xs, g.y0, g.y0 + g.cell * (g.rows - 1));
    for (size_t k = 1; k + 1 < uprights.size(); ++k)
        f.SetLinkFlags(uprights[k], CField::kHingeLink);
}

// The link shared by sections k and k + 1.
inline int HingeLink(const GridLayout&, int k)
{
    return k + 1;
}

// Sections 0, 1, ... of the types given, all bearing 90 at the cut/fill
// ratio, without borrow, smoothing or a maximum cut.
inline void SetSections(CField& f, const std::vector<std::uint16_t>& types, double cutFill)
{
    for (size_t s = 0; s < types.size(); ++s) {
        f.m_type[s] = types[s];
        f.m_bearing[s] = 90;
        f.m_cutFill[s] = cutFill;
        f.m_borrow[s] = 0;
        f.m_useSmooth[s] = 0;
        f.m_useMaxCut[s] = 0;
    }
}

// A grid of square cells with its origin at the south-west corner.
inline CPlanGrid PlanGrid(double x0, double y0, double width, double height, double cell)
{
    CPlanGrid grid;
    grid.originX = x0;
    grid.originY = y0;
    grid.extentX = width;
    grid.extentY = height;
    grid.cellX = grid.cellY = cell;
    return grid;
}

// The nodes a run writes into a grid: natural and design height by (column, row).
using NodeHeights = std::map<std::pair<int, int>, std::pair<double, double>>;

struct NodeRecord : fields::GridNodeStore {
    explicit NodeRecord(NodeHeights& nodes) : m_nodes(nodes) {}
    void Reset() override { m_nodes.clear(); }
    void Set(int c, int r, double natural, double design) override
    {
        m_nodes[{c, r}] = {natural, design};
    }
    NodeHeights& m_nodes;
};

// The same with the design heights alone.
using DesignHeights = std::map<std::pair<int, int>, double>;

struct DesignRecord : fields::GridNodeStore {
    explicit DesignRecord(DesignHeights& design) : m_design(design) {}
    void Reset() override { m_design.clear(); }
    void Set(int c, int r, double, double design) override { m_design[{c, r}] = design; }
    DesignHeights& m_design;
};

// Has a run write the nodes of its first grid into `nodes` (or `design`),
// until the factory is put back with fields::SetGridNodeStoreFactory(nullptr).
inline void RecordFirstGrid(NodeHeights& nodes)
{
    fields::SetGridNodeStoreFactory([&nodes](CPlanGridList&, int index) {
        return index == 0 ? std::make_unique<NodeRecord>(nodes) : nullptr;
    });
}
inline void RecordFirstGrid(DesignHeights& design)
{
    fields::SetGridNodeStoreFactory([&design](CPlanGridList&, int index) {
        return index == 0 ? std::make_unique<DesignRecord>(design) : nullptr;
    });
}

// Solves a model text as the LP dialogs do (written to the job's model file,
// run on the LP run's worker); the columns of the solution, and whether it
// solved.
inline bool SolveModelText(const std::string& job, const std::string& text,
                           std::vector<std::string>& names, std::vector<double>& values)
{
    const std::string path = core::WriteModelFile(job, ".lpx", text);
    core::CLpRun run;
    int owner = 0;
    if (!run.Start(path, &owner)) return false;
    core::LpRunEnd end;
    while ((end = run.Poll()) == core::LpRunEnd::Going)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    names = run.ColumnNames();
    values = run.ColumnValues();
    run.Finish();
    return end == core::LpRunEnd::Solved;
}

}  // namespace lpjob
