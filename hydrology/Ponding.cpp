// Fix ponding and pond depth: the priority flood over a triangle model's
// point graph.
#include "hydrology/Ponding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <queue>
#include <utility>
#include <vector>

#include "core/AttributeTable.h"
#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "core/PointRecordBytes.h"
#include "document/BrantlowDoc.h"
#include "surface/SurfaceServices.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "hydrology/AllwayStop.h"
#include "hydrology/HydrologyJobParts.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"

using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace {

constexpr double kNoValueLimit = 1e10;

bool IsMissing(double value)
{
    return !(std::fabs(value) <= kNoValueLimit);
}

// What the fill reads of every point record, gathered in one pass over the
// records (the getters' values: a missing position reads as 0).
struct PointFields {
    std::vector<double> x, y;
    std::vector<float> height, design;

    explicit PointFields(const CPointDatabase& points)
    {
        const auto count = static_cast<std::size_t>(std::max(points.GetCount(), 0));
        x.reserve(count);
        y.reserve(count);
        height.reserve(count);
        design.reserve(count);
        points.VisitRecords([&](std::int32_t index, const std::uint8_t* record) {
            if (static_cast<std::size_t>(index) != x.size() || x.size() >= count) return;
            double v = 0;
            float f = 0;
            std::memcpy(&v, record + PointRecord::kXOffset, sizeof v);
            x.push_back(core::NanAsZero(v));
            std::memcpy(&v, record + PointRecord::kYOffset, sizeof v);
            y.push_back(core::NanAsZero(v));
            std::memcpy(&f, record + PointRecord::kHeightOffset, sizeof f);
            height.push_back(f);
            std::memcpy(&f, record + PointRecord::kDesignHeightOffset, sizeof f);
            design.push_back(f);
        });
        // Records the pass did not reach are read one by one.
        for (auto r = static_cast<std::int32_t>(x.size()); static_cast<std::size_t>(r) < count;
             ++r) {
            x.push_back(points.GetX(r));
            y.push_back(points.GetY(r));
            height.push_back(static_cast<float>(points.GetHeight(r)));
            design.push_back(static_cast<float>(points.GetDesignHeight(r)));
        }
    }

    double Source(std::int32_t record, bool designHeights) const
    {
        const auto k = static_cast<std::size_t>(record);
        return designHeights ? design[k] : height[k];
    }
};

// The points of the used triangles, their edges and the outer-edge points.
// Points are kept by a dense node number in record order (node n is record
// records[n]); rank[n] is the order in which the triangles first name the
// point, which decides between entries of equal height in the flood.
struct PointGraph {
    std::vector<std::int32_t> records;
    std::vector<std::uint32_t> rank;
    std::vector<double> x, y;
    std::vector<std::uint32_t> first;  // neighbours of n: adjacent[first[n] .. first[n + 1])
    std::vector<std::uint32_t> adjacent;
    std::vector<std::uint32_t> boundary;  // nodes on an edge of one used triangle only

    std::size_t size() const { return records.size(); }
};

// Builds the graph of the triangles `use` accepts. `use` gets the slot and
// the three record indexes (all of live points of the database).
template <typename Use>
PointGraph BuildGraph(Basetri& model, const PointFields& points, Use use)
{
    PointGraph graph;
    const auto recordCount = static_cast<std::int32_t>(points.x.size());
    // Per record: the order in which the triangles first name it, then its node.
    std::vector<std::int32_t> nodeOfRecord(static_cast<std::size_t>(std::max(recordCount, 0)), -1);

    // The used triangles' corners, by record.
    const int slots = model.GetTriangleCount();
    std::vector<std::uint32_t> corners;
    corners.reserve(static_cast<std::size_t>(std::max(slots, 1)) * 3);
    std::int32_t named = 0;
    for (int s = 0; s < slots; ++s) {
        if (model.IsDeleted(s)) continue;
        std::int32_t idx[3] = {model.GetIndex0(s), model.GetIndex1(s), model.GetIndex2(s)};
        bool known = true;
        for (std::int32_t i : idx)
            if (i < 0 || i >= recordCount) known = false;
        if (!known || !use(s, idx)) continue;
        for (int k = 0; k < 3; ++k) {
            std::int32_t& r = nodeOfRecord[static_cast<std::size_t>(idx[k])];
            if (r < 0) r = named++;
            corners.push_back(static_cast<std::uint32_t>(idx[k]));
        }
    }
    // Nodes in record order, each with its rank.
    graph.records.reserve(static_cast<std::size_t>(named));
    graph.rank.reserve(static_cast<std::size_t>(named));
    for (std::int32_t r = 0; r < recordCount; ++r) {
        std::int32_t& node = nodeOfRecord[static_cast<std::size_t>(r)];
        if (node < 0) continue;
        graph.rank.push_back(static_cast<std::uint32_t>(node));
        node = static_cast<std::int32_t>(graph.records.size());
        graph.records.push_back(r);
    }
    for (std::uint32_t& c : corners) c = static_cast<std::uint32_t>(nodeOfRecord[c]);

    // Each node's raw neighbours: the other two corners of every triangle it
    // is a corner of (a corner repeated in its own triangle left out).
    const std::size_t nodes = graph.size();
    std::vector<std::uint32_t> rawFirst(nodes + 1, 0);
    auto eachPair = [&](auto visit) {
        for (std::size_t t = 0; t < corners.size(); t += 3) {
            const std::uint32_t c[3] = {corners[t], corners[t + 1], corners[t + 2]};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    if (a != b && c[a] != c[b]) visit(c[a], c[b]);
        }
    };
    eachPair([&](std::uint32_t a, std::uint32_t) { ++rawFirst[a + 1]; });
    for (std::size_t n = 0; n < nodes; ++n) rawFirst[n + 1] += rawFirst[n];
    std::vector<std::uint32_t> raw(rawFirst[nodes]);
    {
        std::vector<std::uint32_t> fill(rawFirst.begin(), rawFirst.end() - 1);
        eachPair([&](std::uint32_t a, std::uint32_t b) { raw[fill[a]++] = b; });
    }

    // Each neighbour once; one that came from one triangle only makes an edge
    // of the area, both of whose ends are edge points.
    std::vector<std::uint8_t> onBoundary(nodes, 0);
    graph.first.assign(nodes + 1, 0);
    graph.adjacent.reserve(raw.size() / 2 + nodes);
    for (std::size_t n = 0; n < nodes; ++n) {
        const auto b = raw.begin() + rawFirst[n], e = raw.begin() + rawFirst[n + 1];
        std::sort(b, e);
        for (auto i = b; i != e;) {
            auto j = i + 1;
            while (j != e && *j == *i) ++j;
            if (j - i == 1) onBoundary[n] = onBoundary[*i] = 1;
            graph.adjacent.push_back(*i);
            i = j;
        }
        graph.first[n + 1] = static_cast<std::uint32_t>(graph.adjacent.size());
    }

    graph.x.resize(nodes);
    graph.y.resize(nodes);
    for (std::size_t n = 0; n < nodes; ++n) {
        graph.x[n] = points.x[static_cast<std::size_t>(graph.records[n])];
        graph.y[n] = points.y[static_cast<std::size_t>(graph.records[n])];
        if (onBoundary[n]) graph.boundary.push_back(static_cast<std::uint32_t>(n));
    }
    return graph;
}

// The flood. seed[n] is the start height of the boundary nodes, height[n] the
// height of every node, grade(n) its minimum grade in percent. raise(n, H) is
// called for every node reached whose height is at or below the level the
// flood brings (H the new height). progress(h, left, taken) is called before
// each taken entry.
template <typename Grade, typename Raise, typename Progress>
void Flood(const PointGraph& graph, const std::vector<double>& seed,
           const std::vector<double>& height, Grade grade, Raise raise, Progress progress)
{
    // What the flood reads of a node it reaches, side by side.
    struct Node {
        double x, y, height, grade;
    };
    std::vector<Node> nodes(graph.size());
    for (std::size_t n = 0; n < graph.size(); ++n)
        nodes[n] = {graph.x[n], graph.y[n], height[n], grade(static_cast<std::uint32_t>(n))};

    // Entries leave lowest first, of equal heights the one of lower rank
    // first (each node enters once, so the order is fixed).
    struct Entry {
        double h;
        std::uint32_t rank, node;
        bool operator>(const Entry& e) const { return h > e.h || (h == e.h && rank > e.rank); }
    };
    std::vector<std::uint8_t> visited(graph.size(), 0);
    std::vector<Entry> seeds;
    seeds.reserve(graph.boundary.size());
    for (std::uint32_t b : graph.boundary) {
        visited[b] = 1;
        seeds.push_back({seed[b], graph.rank[b], b});
    }
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue(std::greater<Entry>(),
                                                                              std::move(seeds));

    std::size_t taken = 0;
    while (!queue.empty()) {
        const Entry top = queue.top();
        const double h = top.h;
        const std::uint32_t p = top.node;
        queue.pop();
        progress(h, queue.size(), taken);
        ++taken;
        const Node& from = nodes[p];
        for (std::uint32_t k = graph.first[p]; k < graph.first[p + 1]; ++k) {
            const std::uint32_t q = graph.adjacent[k];
            if (visited[q]) continue;
            visited[q] = 1;
            const Node& to = nodes[q];
            double H = to.height;
            const double rise = PointDistance(from.x, from.y, to.x, to.y) * to.grade / 100.0;
            if (H <= h + rise) {
                H = h + rise;
                raise(q, H);
            }
            queue.push({H, graph.rank[q], q});
        }
    }
}

// The sections' outlines, read once for the many point tests of one call.
class SectionTest {
public:
    explicit SectionTest(const CField* field)
    {
        if (!field) return;
        const int n = field->GetSectionCount();
        m_all.resize(static_cast<std::size_t>(n), 0);
        m_X.resize(static_cast<std::size_t>(n));
        m_Y.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // A section without links, or one that does not close, holds
            // every point (as CField::IsPointInSection answers).
            if (field->GetSectionLinks(i).empty() ||
                !field->GetSectionOutline(i, m_X[static_cast<std::size_t>(i)],
                                          m_Y[static_cast<std::size_t>(i)]))
                m_all[static_cast<std::size_t>(i)] = 1;
        }
    }

    int Count() const { return static_cast<int>(m_all.size()); }

    bool Contains(int i, double x, double y) const
    {
        const auto k = static_cast<std::size_t>(i);
        return m_all[k] || CField::IsPointInPolygon(m_X[k], m_Y[k], x, y);
    }

    // The first section holding the point, or -1.
    int First(double x, double y) const
    {
        for (int i = 0; i < Count(); ++i)
            if (Contains(i, x, y)) return i;
        return -1;
    }

private:
    std::vector<std::uint8_t> m_all;
    std::vector<std::vector<double>> m_X, m_Y;
};

// A section's minimum grade for the points inside it.
double SectionMinGrade(const CField& field, int i, double fallback)
{
    const auto k = static_cast<std::size_t>(i);
    auto at = [k](const auto& list, auto none) { return k < list.size() ? list[k] : none; };
    const std::uint16_t type = at(field.m_type, std::uint16_t{0});
    if (type == CField::kAllWay) return std::fabs(at(field.m_minX, fallback));
    if (type != CField::kVariable) return fallback;
    double grade = fallback;
    const std::pair<const std::vector<std::uint16_t>*, const std::vector<double>*> limits[] = {
        {&field.m_useMinX, &field.m_minX},
        {&field.m_useMaxX, &field.m_maxX},
        {&field.m_useMinY, &field.m_minY},
        {&field.m_useMaxY, &field.m_maxY}};
    for (const auto& [use, value] : limits) {
        if (!at(*use, std::uint16_t{0})) continue;
        const double limit = std::fabs(at(*value, fallback));
        if (limit < grade) grade = limit;
    }
    return grade;
}

int AddDoubleColumn(CAttributeTable& table, const char* name)
{
    int column = table.FindColumn(name);
    if (column < 0 || table.GetColumnType(column) != CAttributeTable::kDouble)
        column = table.AddColumn(name, CAttributeTable::kDouble);
    return column;
}

void RemoveColumn(CAttributeTable& table, const char* name)
{
    const int column = table.FindColumn(name);
    if (column >= 0) table.DeleteColumn(column);
}

// The shared part of CalcPondDepth and CalcPonding: "TempHeight" from the
// chosen heights, the flood at the grade, then "PondDepth".
void FillIntoAttributes(Basetri& model, CPondingContext& context, bool design, double minGrade,
                        const char* noTriangles)
{
    const PointFields points(*context.points);
    CAttributeTable& table = *context.attributes;
    const auto count = static_cast<std::int32_t>(points.x.size());
    const int temp = AddDoubleColumn(table, "TempHeight");
    std::vector<double> source(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) {
        source[static_cast<std::size_t>(r)] = points.Source(r, design);
        table.SetDouble(r, temp, source[static_cast<std::size_t>(r)]);
    }
    if (model.GetTriangleCount() == 0) {
        platform::CurrentPrompt().Message(noTriangles);
        return;
    }

    // A corner without a height of the chosen kind would carry "no value"
    // into the flood, so its triangles take no part.
    PointGraph graph = BuildGraph(model, points, [&](int, const std::int32_t idx[3]) {
        for (int k = 0; k < 3; ++k)
            if (IsMissing(source[static_cast<std::size_t>(idx[k])])) return false;
        return true;
    });
    std::vector<double> height(graph.size());
    for (std::size_t n = 0; n < graph.size(); ++n)
        height[n] = source[static_cast<std::size_t>(graph.records[n])];
    std::vector<double> filled(source);
    Flood(
        graph, height, height, [minGrade](std::uint32_t) { return minGrade; },
        [&](std::uint32_t n, double H) { filled[static_cast<std::size_t>(graph.records[n])] = H; },
        [](double, std::size_t, std::size_t) {});

    for (std::int32_t r = 0; r < count; ++r)
        table.SetDouble(r, temp, filled[static_cast<std::size_t>(r)]);
    const int depth = AddDoubleColumn(table, "PondDepth");
    for (std::int32_t r = 0; r < count; ++r) {
        const auto k = static_cast<std::size_t>(r);
        table.SetDouble(r, depth, source[k] - filled[k]);
    }
}

}  // namespace

CPondingContext hydrology::PondingContextFor(CBrantlowDoc& doc)
{
    CPondingContext context;
    context.points = &doc.m_points;
    context.attributes = &doc.m_attributes;
    context.field = fields::GetField(doc);
    CBrantlowDoc* d = &doc;
    context.currentModel = [d]() -> Basetri* { return surface::GetWorkingModel(*d); };
    context.selectDesignSurface = [d]() {
        FormTri* model = surface::GetWorkingModel(*d);
        if (!model || model->GetSurfaceKind() != kSurfaceDesign)
            CSurfaceServices(*d).SelectDesignSurface(CSurfaceServices::kAcceptWithTriangles);
    };
    context.selectNaturalSurface = [d]() {
        CSurfaceServices(*d).SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles);
    };
    if (const CAllwayStopList* stops = hydrology::GetStops(doc); stops && stops->GetCount() > 0)
        context.insideStop = [stops](double x, double y) { return stops->IsInsideAnyStop(x, y); };
    return context;
}

int CPonding::FixPonding(Basetri* model, CPondingContext& context, bool seedFromDesign,
                         bool pondDepthMode, bool allTriangles)
{
    if (pondDepthMode) {
        CalcPonding(context, seedFromDesign);
        return 0;
    }
    if (context.selectDesignSurface) context.selectDesignSurface();
    if (!model && context.currentModel) model = context.currentModel();
    if (!model || !context.points || !context.attributes || model->GetTriangleCount() == 0) {
        platform::CurrentPrompt().Message(kNoDesignTriangles);
        return -1;
    }
    CPointDatabase& database = *context.points;
    const PointFields points(database);
    const CField* field = context.field;
    const SectionTest sections(field);

    // The default grade: |MinX| of the first All Way section.
    double fallback = kDefaultMinGrade;
    if (field) {
        for (int i = 0; i < field->GetSectionCount(); ++i) {
            if (static_cast<std::size_t>(i) < field->m_type.size() &&
                field->m_type[static_cast<std::size_t>(i)] == CField::kAllWay &&
                static_cast<std::size_t>(i) < field->m_minX.size()) {
                fallback = std::fabs(field->m_minX[static_cast<std::size_t>(i)]);
                break;
            }
        }
    }

    PointGraph graph = BuildGraph(*model, points, [&](int s, const std::int32_t idx[3]) {
        if (!allTriangles) {
            const double cx[3] = {model->GetX0(s), model->GetX1(s), model->GetX2(s)};
            const double cy[3] = {model->GetY0(s), model->GetY1(s), model->GetY2(s)};
            bool touches = false;
            for (int k = 0; k < 3 && !touches; ++k)
                for (int i = 0; i < sections.Count() && !touches; ++i)
                    touches = sections.Contains(i, cx[k], cy[k]);
            if (!touches) return false;
        }
        for (int k = 0; k < 3; ++k)
            if (IsMissing(points.design[static_cast<std::size_t>(idx[k])])) return false;
        return true;
    });
    if (graph.size() == 0) {
        // Nothing to fill is no success: say so rather than report it fixed.
        platform::CurrentPrompt().Message(kNoUsableTriangles);
        return -1;
    }

    // Each point's minimum grade, by the first section that holds it.
    std::vector<double> grade(graph.size(), fallback);
    if (field) {
        for (std::size_t n = 0; n < graph.size(); ++n) {
            const int i = sections.First(graph.x[n], graph.y[n]);
            if (i >= 0) grade[n] = SectionMinGrade(*field, i, fallback);
        }
    }

    // Edge stretches inside an all-way stop are no outlets.
    if (context.insideStop) {
        std::erase_if(graph.boundary,
                      [&](std::uint32_t n) { return context.insideStop(graph.x[n], graph.y[n]); });
    }

    std::vector<double> design(graph.size()), seed;
    for (std::size_t n = 0; n < graph.size(); ++n)
        design[n] = points.design[static_cast<std::size_t>(graph.records[n])];
    if (seedFromDesign) {
        seed = design;
    } else {
        seed.resize(graph.size());
        for (std::size_t n = 0; n < graph.size(); ++n)
            seed[n] = points.height[static_cast<std::size_t>(graph.records[n])];
    }

    // The heights the flood brings, written to the points once it is done
    // (each point is reached once).
    int raised = 0;
    std::vector<float> level(graph.size());
    std::vector<std::uint8_t> reached(graph.size(), 0);
    Flood(
        graph, seed, design, [&grade](std::uint32_t n) { return grade[n]; },
        [&](std::uint32_t n, double H) {
            if (static_cast<float>(H) != static_cast<float>(design[n])) ++raised;
            level[n] = static_cast<float>(H);
            reached[n] = 1;
        },
        [&](double h, std::size_t left, std::size_t taken) {
            if (!context.status || taken % 100 != 0) return;
            char text[96];
            std::snprintf(text, sizeof text, "Fill %.3f (sinks %d) %d", h, static_cast<int>(left),
                          static_cast<int>(taken));
            context.status(text);
        });

    for (std::size_t n = 0; n < graph.size(); ++n)
        if (reached[n]) database.SetDesignHeight(graph.records[n], level[n]);

    // A "TempHeight" left by a pond-depth run is stale once the design moved.
    RemoveColumn(*context.attributes, "TempHeight");
    if (context.status) context.status(kFixedUpPonding);
    return raised;
}

void CPonding::CalcPondDepth(Basetri* model, CPondingContext& context, double minGrade)
{
    if (!model || !context.points || !context.attributes) return;
    const int kind = model->GetSurfaceKind();
    if (kind != kSurfaceNatural && kind != kSurfaceDesign) {
        platform::CurrentPrompt().Message(kWrongSurfaceKind);
        return;
    }
    FillIntoAttributes(*model, context, kind == kSurfaceDesign, minGrade, kNoNaturalTriangles);
}

void CPonding::CalcPonding(CPondingContext& context, bool seedFromDesign)
{
    // The flood starts from the edge points' natural heights whatever the
    // flag: seeding from design heights while the rest of the surface is
    // natural would give depths that belong to neither surface.
    (void)seedFromDesign;
    if (!context.points || !context.attributes) return;
    if (context.selectNaturalSurface) context.selectNaturalSurface();
    Basetri* model = context.currentModel ? context.currentModel() : nullptr;
    if (!model) {
        platform::CurrentPrompt().Message(kNoNaturalTriangles);
        return;
    }
    FillIntoAttributes(*model, context, false, 0.0, kNoNaturalTriangles);
}
