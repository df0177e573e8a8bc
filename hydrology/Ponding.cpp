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
#include "hydrology/PondingSections.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"

using surface::kSurfaceDesign;
using surface::kSurfaceNatural;

namespace {

constexpr double kNoValueLimit = 1e10;

// The working arrays of a call (a column of every point, node or triangle).
// Plain heap arrays: a command run again soon after finds their pages still
// with the allocator rather than asking the system for fresh ones.
template <class T>
using Array = std::vector<T>;

bool IsMissing(double value)
{
    return !(std::fabs(value) <= kNoValueLimit);
}

// What the fill reads of every point record, gathered in one pass over the
// records (the getters' values: a missing position reads as 0), side by side
// for the point the triangles name.
struct PointFields {
    struct Point {
        double x, y;
        float height, design;
    };
    Array<Point> at;
    // The point numbers on their own, for the many checks of the triangles'
    // cached record indexes.
    Array<std::int32_t> number;

    explicit PointFields(const CPointDatabase& points)
    {
        const auto count = static_cast<std::size_t>(std::max(points.GetCount(), 0));
        at.reserve(count);
        number.reserve(count);
        points.VisitRecords([&](std::int32_t index, const std::uint8_t* record) {
            if (static_cast<std::size_t>(index) != at.size() || at.size() >= count) return;
            Point p{};
            std::memcpy(&p.x, record + PointRecord::kXOffset, sizeof p.x);
            std::memcpy(&p.y, record + PointRecord::kYOffset, sizeof p.y);
            p.x = core::NanAsZero(p.x);
            p.y = core::NanAsZero(p.y);
            std::memcpy(&p.height, record + PointRecord::kHeightOffset, sizeof p.height);
            std::memcpy(&p.design, record + PointRecord::kDesignHeightOffset, sizeof p.design);
            std::int32_t n = 0;
            std::memcpy(&n, record + PointRecord::kNumberOffset, sizeof n);
            at.push_back(p);
            number.push_back(n);
        });
        // Records the pass did not reach are read one by one.
        for (auto r = static_cast<std::int32_t>(at.size()); static_cast<std::size_t>(r) < count;
             ++r) {
            at.push_back({points.GetX(r), points.GetY(r), static_cast<float>(points.GetHeight(r)),
                          static_cast<float>(points.GetDesignHeight(r))});
            number.push_back(points.GetPointNumber(r));
        }
    }

    std::size_t size() const { return at.size(); }

    double Source(std::int32_t record, bool designHeights) const
    {
        const Point& p = at[static_cast<std::size_t>(record)];
        return designHeights ? p.design : p.height;
    }
};

// The points of the used triangles, their edges and the outer-edge points.
// Points are kept by a dense node number in record order (node n is record
// records[n]); rank[n] is the order in which the triangles first name the
// point, which decides between entries of equal height in the flood.
struct PointGraph {
    Array<std::int32_t> records;
    Array<std::uint32_t> rank;
    Array<std::uint32_t> first;  // neighbours of n: adjacent[first[n] .. first[n + 1])
    Array<std::uint32_t> adjacent;
    std::vector<std::uint32_t> boundary;  // nodes on an edge of one used triangle only

    std::size_t size() const { return records.size(); }
};

// What the pass over the triangles reads and writes of a record they name,
// side by side: its number (to check a cached index against), whether it has
// a height, the order in which the triangles first name it and its count of
// raw neighbours.
struct RecordWork {
    std::int32_t number;
    std::int32_t rank;  // -1 not named
    std::uint32_t count;
    std::uint32_t usable;
};

// What a pass over every slot reads of the model's corners. The record
// indexes are those GetIndex0..2 give: a cached index is taken when the
// record there still has the corner's number, else the model resolves it
// (and keeps what it found).
class SlotCorners {
public:
    SlotCorners(Basetri& model, const Array<RecordWork>& records)
        : m_model(model),
          m_work(records.data()),
          m_records(records.size()),
          m_checked(model.GetPointDatabase() != nullptr)
    {
        for (int k = 0; k < 3; ++k) {
            m_numbers[k] = model.GetCornerNumbers(k).data();
            m_cached[k] = model.GetCachedIndexes(k).data();
            m_place[k] = model.GetCornerPlaces().Ids(k).data();
            m_numbered = std::min(m_numbered, model.GetCornerNumbers(k).size());
            m_indexed = std::min(m_indexed, model.GetCachedIndexes(k).size());
            m_placed =
                std::min({m_placed, model.GetCornerXs(k).size(), model.GetCornerYs(k).size()});
        }
        m_places = model.GetCornerPlaces().Table().data();
    }

    // Whether slot s is deleted (as Basetri::IsDeleted answers).
    bool Deleted(int s) const
    {
        const auto at = static_cast<std::size_t>(s);
        if (at >= m_numbered) return true;
        return m_numbers[0][at] == -1 || m_numbers[1][at] == -1 || m_numbers[2][at] == -1;
    }

    // Of a slot that is not deleted.
    void Get(int s, std::int32_t idx[3]) const
    {
        const auto at = static_cast<std::size_t>(s);
        const bool cached = m_checked && at < m_indexed;
        for (int k = 0; k < 3; ++k) {
            if (cached) {
                const std::int32_t i = m_cached[k][at];
                if (i >= 0 && static_cast<std::size_t>(i) < m_records &&
                    m_work[i].number == m_numbers[k][at]) {
                    idx[k] = i;
                    continue;
                }
            }
            idx[k] = k == 0   ? m_model.GetIndex0(s)
                     : k == 1 ? m_model.GetIndex1(s)
                              : m_model.GetIndex2(s);
        }
    }

    // Whether the slot's cached corner positions are held (else the model is
    // asked for them as GetX0..2, GetY0..2 give them, into x and y).
    bool Placed(int s, double x[3], double y[3]) const
    {
        if (static_cast<std::size_t>(s) < m_placed) return true;
        m_model.GetTriangleCoordinates(s, x[0], y[0], x[1], y[1], x[2], y[2]);
        return false;
    }
    double X(int s, int k) const { return m_places[m_place[k][s]].x; }
    double Y(int s, int k) const { return m_places[m_place[k][s]].y; }

private:
    Basetri& m_model;
    const RecordWork* m_work;
    std::size_t m_records;
    // Only a model reading the same records is checked here.
    bool m_checked;
    const std::int32_t* m_numbers[3];
    const std::int32_t* m_cached[3];
    // The corners' places and their positions.
    const std::uint32_t* m_place[3];
    const surface::CornerPlaces::Place* m_places;
    // The slots all three corners' arrays hold.
    std::size_t m_numbered = static_cast<std::size_t>(-1);
    std::size_t m_indexed = static_cast<std::size_t>(-1);
    std::size_t m_placed = static_cast<std::size_t>(-1);
};

// Sorts a short list (a point's raw neighbours, a dozen or so) in place.
template <typename It>
void SortShort(It b, It e)
{
    if (e - b > 32) {
        std::sort(b, e);
        return;
    }
    for (It i = b + (b != e); i < e; ++i) {
        const auto v = *i;
        It j = i;
        for (; j != b && v < *(j - 1); --j) *j = *(j - 1);
        *j = v;
    }
}

// Builds the graph of the triangles whose corners are all usable records
// and that `use` accepts. `use` gets the model's SlotCorners, the slot and
// its three record indexes.
template <typename Use>
PointGraph BuildGraph(Basetri& model, const PointFields& points, const Array<std::uint8_t>& usable,
                      Use use)
{
    PointGraph graph;
    const auto recordCount = static_cast<std::int32_t>(points.size());
    const auto records = static_cast<std::size_t>(std::max(recordCount, 0));
    Array<RecordWork> work(records);
    for (std::size_t r = 0; r < records; ++r) work[r] = {points.number[r], -1, 0, usable[r]};

    // A node's raw neighbours: the other two corners of every triangle it is
    // a corner of (a corner repeated in its own triangle left out).
    auto eachPair = [](const std::uint32_t c[3], auto visit) {
        if (c[0] != c[1] && c[0] != c[2] && c[1] != c[2]) {
            visit(c[0], c[1]), visit(c[0], c[2]), visit(c[1], c[0]);
            visit(c[1], c[2]), visit(c[2], c[0]), visit(c[2], c[1]);
            return;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != j && c[i] != c[j]) visit(c[i], c[j]);
    };

    // The used triangles, their corners ranked as they are first named.
    const int slots = model.GetTriangleCount();
    const SlotCorners corner(model, work);
    std::int32_t named = 0;
    Array<std::uint8_t> used(static_cast<std::size_t>(std::max(slots, 0)));
    for (int s = 0; s < slots; ++s) {
        used[static_cast<std::size_t>(s)] = 0;
        if (corner.Deleted(s)) continue;
        std::int32_t idx[3];
        corner.Get(s, idx);
        bool known = true;
        for (std::int32_t i : idx)
            if (i < 0 || i >= recordCount || !work[static_cast<std::size_t>(i)].usable)
                known = false;
        if (!known || !use(corner, s, idx)) continue;
        used[static_cast<std::size_t>(s)] = 1;
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            std::int32_t& rank = work[static_cast<std::size_t>(idx[k])].rank;
            if (rank < 0) rank = named++;
            c[k] = static_cast<std::uint32_t>(idx[k]);
        }
        eachPair(c, [&](std::uint32_t a, std::uint32_t) { ++work[a].count; });
    }
    // Nodes in record order, each with its rank and count (at first[n + 1]).
    graph.records.reserve(static_cast<std::size_t>(named));
    graph.rank.reserve(static_cast<std::size_t>(named));
    Array<std::uint32_t>& first = graph.first;
    first.reserve(static_cast<std::size_t>(named) + 1);
    first.push_back(0);
    Array<std::int32_t> nodeOfRecord(records);
    for (std::size_t r = 0; r < records; ++r) {
        const RecordWork& w = work[r];
        nodeOfRecord[r] = w.rank < 0 ? -1 : static_cast<std::int32_t>(graph.records.size());
        if (w.rank < 0) continue;
        graph.rank.push_back(static_cast<std::uint32_t>(w.rank));
        graph.records.push_back(static_cast<std::int32_t>(r));
        first.push_back(w.count);
    }
    Array<RecordWork>().swap(work);
    const std::size_t nodes = graph.size();
    for (std::size_t n = 0; n < nodes; ++n) first[n + 1] += first[n];

    // The raw lists, filled at first[a]++ (which leaves first[a] where a + 1
    // starts). The first pass left every used slot's cached indexes current.
    auto& list = graph.adjacent;
    list.resize(first[nodes]);
    const std::int32_t* cached[3] = {model.GetCachedIndexes(0).data(),
                                     model.GetCachedIndexes(1).data(),
                                     model.GetCachedIndexes(2).data()};
    for (int s = 0; s < slots; ++s) {
        if (!used[static_cast<std::size_t>(s)]) continue;
        std::uint32_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<std::uint32_t>(nodeOfRecord[static_cast<std::size_t>(cached[k][s])]);
        eachPair(c, [&](std::uint32_t a, std::uint32_t b) { list[first[a]++] = b; });
    }

    // Each neighbour once, kept in place; one that came from one triangle
    // only makes an edge of the area, both of whose ends are edge points.
    std::vector<std::uint8_t> onBoundary(nodes, 0);
    std::uint32_t kept = 0, begin = 0;
    for (std::size_t n = 0; n < nodes; ++n) {
        const std::uint32_t end = first[n];
        first[n] = kept;
        const auto b = list.begin() + begin, e = list.begin() + end;
        SortShort(b, e);
        for (auto i = b; i != e;) {
            auto j = i + 1;
            while (j != e && *j == *i) ++j;
            if (j - i == 1) onBoundary[n] = onBoundary[*i] = 1;
            list[kept++] = *i;
            i = j;
        }
        begin = end;
    }
    first[nodes] = kept;
    list.resize(kept);

    for (std::size_t n = 0; n < nodes; ++n)
        if (onBoundary[n]) graph.boundary.push_back(static_cast<std::uint32_t>(n));
    return graph;
}

// What the flood reads of a node it reaches, side by side: its position, its
// height and which of the call's minimum grades (percent) applies to it.
struct FloodNode {
    double x, y;
    float height;
    std::uint32_t grade;
};

// The flood. nodes[n] holds node n's position, height and grade, grades the
// grades they name; seed(n) is the start height of boundary node n. raise(n,
// H) is called for every node reached whose height is at or below the level
// H the flood brings. progress(h, left, taken) is called before each taken
// entry.
template <typename Seed, typename Raise, typename Progress>
void Flood(const PointGraph& graph, const Array<FloodNode>& nodes, const double* grades, Seed seed,
           Raise raise, Progress progress)
{
    // Entries leave lowest first, of equal heights the one of lower rank
    // first (each node enters once, so the order is fixed).
    struct Entry {
        double h;
        std::uint32_t rank, node;
        bool operator>(const Entry& e) const { return h > e.h || (h == e.h && rank > e.rank); }
    };
    std::vector<std::uint8_t> visited(graph.size(), 0);
    Array<Entry> seeds;
    seeds.reserve(graph.boundary.size());
    for (std::uint32_t b : graph.boundary) {
        visited[b] = 1;
        seeds.push_back({seed(b), graph.rank[b], b});
    }
    std::priority_queue<Entry, Array<Entry>, std::greater<Entry>> queue(std::greater<Entry>(),
                                                                        std::move(seeds));

    const std::uint32_t* first = graph.first.data();
    const std::uint32_t* adjacent = graph.adjacent.data();
    std::size_t taken = 0;
    while (!queue.empty()) {
        const Entry top = queue.top();
        const double h = top.h;
        const std::uint32_t p = top.node;
        queue.pop();
        progress(h, queue.size(), taken);
        ++taken;
        const double px = nodes[p].x, py = nodes[p].y;
        for (std::uint32_t k = first[p]; k < first[p + 1]; ++k) {
            const std::uint32_t q = adjacent[k];
            if (visited[q]) continue;
            visited[q] = 1;
            const FloodNode& to = nodes[q];
            double H = to.height;
            const double rise = PointDistance(px, py, to.x, to.y) * grades[to.grade] / 100.0;
            if (H <= h + rise) {
                H = h + rise;
                raise(q, H);
            }
            queue.push({H, graph.rank[q], q});
        }
    }
}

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
    const auto count = static_cast<std::int32_t>(points.size());
    const int temp = AddDoubleColumn(table, "TempHeight");
    Array<double> filled(static_cast<std::size_t>(count));
    for (std::int32_t r = 0; r < count; ++r) {
        filled[static_cast<std::size_t>(r)] = points.Source(r, design);
        table.SetDouble(r, temp, filled[static_cast<std::size_t>(r)]);
    }
    if (model.GetTriangleCount() == 0) {
        platform::CurrentPrompt().Message(noTriangles);
        return;
    }

    // A corner without a height of the chosen kind would carry "no value"
    // into the flood, so its triangles take no part.
    Array<std::uint8_t> usable(static_cast<std::size_t>(count));
    for (std::size_t r = 0; r < usable.size(); ++r) usable[r] = !IsMissing(filled[r]);
    PointGraph graph = BuildGraph(
        model, points, usable, [](const SlotCorners&, int, const std::int32_t*) { return true; });
    Array<FloodNode> nodes(graph.size());
    for (std::size_t n = 0; n < graph.size(); ++n) {
        const auto& p = points.at[static_cast<std::size_t>(graph.records[n])];
        nodes[n] = {p.x, p.y, design ? p.design : p.height, 0};
    }
    Flood(
        graph, nodes, &minGrade,
        [&nodes](std::uint32_t n) { return static_cast<double>(nodes[n].height); },
        [&](std::uint32_t n, double H) { filled[static_cast<std::size_t>(graph.records[n])] = H; },
        [](double, std::size_t, std::size_t) {});

    for (std::int32_t r = 0; r < count; ++r)
        table.SetDouble(r, temp, filled[static_cast<std::size_t>(r)]);
    const int depth = AddDoubleColumn(table, "PondDepth");
    for (std::int32_t r = 0; r < count; ++r)
        table.SetDouble(r, depth, points.Source(r, design) - filled[static_cast<std::size_t>(r)]);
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
    const hydrology::SectionLookup sections(field);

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

    // Triangles with a corner without a design height take no part; unless
    // all are used, a triangle must have a corner (where the triangle has
    // it) in a section.
    Array<std::uint8_t> usable(points.size());
    for (std::size_t r = 0; r < usable.size(); ++r) usable[r] = !IsMissing(points.at[r].design);
    PointGraph graph = BuildGraph(*model, points, usable,
                                  [&](const SlotCorners& corner, int s, const std::int32_t*) {
                                      if (allTriangles) return true;
                                      if (!field) return false;
                                      double cx[3], cy[3];
                                      if (!corner.Placed(s, cx, cy)) {
                                          for (int k = 0; k < 3; ++k)
                                              if (sections.First(cx[k], cy[k]) >= 0) return true;
                                          return false;
                                      }
                                      for (int k = 0; k < 3; ++k)
                                          if (sections.First(corner.X(s, k), corner.Y(s, k)) >= 0)
                                              return true;
                                      return false;
                                  });
    if (graph.size() == 0) {
        // Nothing to fill is no success: say so rather than report it fixed.
        platform::CurrentPrompt().Message(kNoUsableTriangles);
        return -1;
    }

    // Each point's minimum grade, by the first section that holds it.
    // Grade 0 is the default, grade i + 1 that of section i.
    std::vector<double> grades{fallback};
    if (field)
        for (int i = 0; i < sections.Count(); ++i)
            grades.push_back(SectionMinGrade(*field, i, fallback));
    Array<FloodNode> nodes(graph.size());
    for (std::size_t n = 0; n < graph.size(); ++n) {
        const std::int32_t r = graph.records[n];
        const auto& p = points.at[static_cast<std::size_t>(r)];
        const int section = field ? sections.First(p.x, p.y) : -1;
        nodes[n] = {p.x, p.y, p.design, static_cast<std::uint32_t>(section + 1)};
    }

    // Edge stretches inside an all-way stop are no outlets.
    if (context.insideStop) {
        std::erase_if(graph.boundary,
                      [&](std::uint32_t n) { return context.insideStop(nodes[n].x, nodes[n].y); });
    }

    // The nodes the flood reaches at or below its level, their heights
    // written to the points once it is done (each point is reached once).
    int raised = 0;
    std::vector<std::pair<std::uint32_t, float>> reached;
    Flood(
        graph, nodes, grades.data(),
        [&](std::uint32_t n) {
            const auto& p = points.at[static_cast<std::size_t>(graph.records[n])];
            return static_cast<double>(seedFromDesign ? p.design : p.height);
        },
        [&](std::uint32_t n, double H) { reached.emplace_back(n, static_cast<float>(H)); },
        [&](double h, std::size_t left, std::size_t taken) {
            if (!context.status || taken % 100 != 0) return;
            char text[96];
            std::snprintf(text, sizeof text, "Fill %.3f (sinks %d) %d", h, static_cast<int>(left),
                          static_cast<int>(taken));
            context.status(text);
        });

    for (const auto& [n, level] : reached) {
        const std::int32_t r = graph.records[n];
        if (level != points.at[static_cast<std::size_t>(r)].design) ++raised;
        database.SetDesignHeight(r, level);
    }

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
