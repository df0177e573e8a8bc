// Which pipe a pipe drains into, the pipes that join a pipe along its
// length, the drained areas, and moving a new pipe's outlet onto its parent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "core/Geometry.h"
#include "pipes/Pipes.h"

namespace pipes {

namespace {

constexpr double kJoinHalfWidth = 5.0;
constexpr double kProlongation = 50.0;
// Beyond the crossing test's own tolerances.
constexpr double kBoxMargin = 0.01;

// Whether a point lies within `margin` of the box of the pipe's vertices:
// the corridor of half width w lies within w of it, 2w past the far end.
bool NearBox(const CPipe& q, double x, double y, double margin)
{
    const auto [x0, x1] = std::minmax_element(q.alignmentX.begin(), q.alignmentX.end());
    const auto [y0, y1] = std::minmax_element(q.alignmentY.begin(), q.alignmentY.end());
    return x >= *x0 - margin && x <= *x1 + margin && y >= *y0 - margin && y <= *y1 + margin;
}

// A box of plan coordinates, edges included.
struct Box {
    double x0, y0, x1, y1;
    bool Meets(const Box& b) const { return !(x0 > b.x1 || x1 < b.x0 || y0 > b.y1 || y1 < b.y0); }
};

// The box of a pipe's vertices; a box that meets nothing without any.
Box BoxOf(const CPipe& q)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (q.alignmentX.empty() || q.alignmentY.empty()) return {inf, inf, -inf, -inf};
    const auto [x0, x1] = std::minmax_element(q.alignmentX.begin(), q.alignmentX.end());
    const auto [y0, y1] = std::minmax_element(q.alignmentY.begin(), q.alignmentY.end());
    return {*x0, *y0, *x1, *y1};
}

// The network's pipes by their boxes, filed in square cells of several sizes
// (each size twice the one below): a box goes to the smallest cells at least
// as large as it, so it lies in at most four of them, and a query looks at
// the cells its box touches at each size.
class BoxIndex {
public:
    explicit BoxIndex(const std::vector<std::unique_ptr<CPipe>>& pipes)
        : m_pipes(pipes), m_boxes(pipes.size()), m_seen(pipes.size(), 0)
    {
        std::vector<double> sizes, xs, ys;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            m_boxes[i] = BoxOf(*pipes[i]);
            const Box& b = m_boxes[i];
            if (b.x0 > b.x1 || !Finite(b)) continue;
            sizes.push_back(std::max(b.x1 - b.x0, b.y1 - b.y0));
            xs.push_back(b.x0);
            ys.push_back(b.y0);
        }
        // The smallest cells as large as the middle pipe, numbered from the
        // middle corner (a pipe drawn far off does not stretch the numbers).
        auto middle = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2),
                             v.end());
            return v[v.size() / 2];
        };
        if (!sizes.empty()) {
            m_base = std::max(middle(sizes), 1e-3);
            m_originX = middle(xs);
            m_originY = middle(ys);
        }
        for (std::size_t i = 0; i < pipes.size(); ++i) File(i, true);
    }

    // Files pipe i again by its vertices as they are now.
    void Refresh(std::size_t i)
    {
        const Box now = BoxOf(*m_pipes[i]);
        const Box& was = m_boxes[i];
        if (now.x0 == was.x0 && now.y0 == was.y0 && now.x1 == was.x1 && now.y1 == was.y1) return;
        File(i, false);
        m_boxes[i] = now;
        File(i, true);
    }

    // The indexes of the pipes whose box meets the box, ascending.
    void Query(const Box& box, std::vector<std::uint32_t>& out)
    {
        out.clear();
        if (!Finite(box)) {
            for (std::size_t i = 0; i < m_boxes.size(); ++i)
                out.push_back(static_cast<std::uint32_t>(i));
            return;
        }
        ++m_stamp;
        auto take = [&](const std::vector<std::uint32_t>& cell) {
            for (std::uint32_t i : cell)
                if (m_seen[i] != m_stamp && m_boxes[i].Meets(box)) {
                    m_seen[i] = m_stamp;
                    out.push_back(i);
                }
        };
        // Boxes the cells cannot hold (coordinates out of range) are tried
        // by every query.
        for (std::uint32_t i : m_unfiled)
            if (m_seen[i] != m_stamp) {
                m_seen[i] = m_stamp;
                out.push_back(i);
            }
        for (std::size_t level = 0; level < m_levels.size(); ++level) {
            const auto& cells = m_levels[level];
            if (cells.empty()) continue;
            const Range r = Cells(level, box);
            // A query wider than the cells filed looks at each of them.
            const double count =
                (static_cast<double>(r.c1 - r.c0) + 1) * (static_cast<double>(r.r1 - r.r0) + 1);
            if (count > static_cast<double>(cells.size()) || !Fits(level, box)) {
                for (const auto& [key, cell] : cells) take(cell);
                continue;
            }
            for (std::int64_t c = r.c0; c <= r.c1; ++c)
                for (std::int64_t row = r.r0; row <= r.r1; ++row) {
                    const auto it = cells.find(Key(c, row));
                    if (it != cells.end()) take(it->second);
                }
        }
        std::sort(out.begin(), out.end());
    }

private:
    struct Range {
        std::int64_t c0, c1, r0, r1;
    };

    static bool Finite(const Box& b)
    {
        return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) &&
               std::isfinite(b.y1);
    }

    static std::uint64_t Key(std::int64_t c, std::int64_t r)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c)) << 32) |
               static_cast<std::uint32_t>(r);
    }

    double CellSize(std::size_t level) const { return std::ldexp(m_base, static_cast<int>(level)); }

    // Whether the box's cells at the level have numbers the keys hold.
    bool Fits(std::size_t level, const Box& b) const
    {
        const double size = CellSize(level), limit = 1e9;
        return std::fabs(b.x0 - m_originX) / size < limit &&
               std::fabs(b.x1 - m_originX) / size < limit &&
               std::fabs(b.y0 - m_originY) / size < limit &&
               std::fabs(b.y1 - m_originY) / size < limit;
    }

    Range Cells(std::size_t level, const Box& b) const
    {
        const double size = CellSize(level);
        auto at = [size](double v, double origin) {
            return static_cast<std::int64_t>(std::floor((v - origin) / size));
        };
        return {at(b.x0, m_originX), at(b.x1, m_originX), at(b.y0, m_originY), at(b.y1, m_originY)};
    }

    std::size_t LevelOf(const Box& b) const
    {
        const double size = std::max(b.x1 - b.x0, b.y1 - b.y0);
        std::size_t level = 0;
        while (CellSize(level) < size && level < 60) ++level;
        return level;
    }

    // Adds pipe i to (or takes it out of) the cells its filed box touches.
    void File(std::size_t i, bool add)
    {
        const Box& b = m_boxes[i];
        if (b.x0 > b.x1 || b.y0 > b.y1) return;
        const auto id = static_cast<std::uint32_t>(i);
        const std::size_t level = LevelOf(b);
        if (!Finite(b) || !Fits(level, b)) {
            if (add)
                m_unfiled.push_back(id);
            else
                std::erase(m_unfiled, id);
            return;
        }
        if (m_levels.size() <= level) m_levels.resize(level + 1);
        auto& cells = m_levels[level];
        const Range r = Cells(level, b);
        for (std::int64_t c = r.c0; c <= r.c1; ++c)
            for (std::int64_t row = r.r0; row <= r.r1; ++row) {
                if (add) {
                    cells[Key(c, row)].push_back(id);
                    continue;
                }
                const auto it = cells.find(Key(c, row));
                if (it == cells.end()) continue;
                auto& list = it->second;
                const auto at = std::find(list.begin(), list.end(), id);
                if (at != list.end()) {
                    *at = list.back();
                    list.pop_back();
                }
                if (list.empty()) cells.erase(it);
            }
    }

    const std::vector<std::unique_ptr<CPipe>>& m_pipes;
    std::vector<Box> m_boxes;
    std::vector<std::uint32_t> m_seen, m_unfiled;
    std::uint32_t m_stamp = 0;
    double m_originX = 0, m_originY = 0, m_base = 1;
    std::vector<std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>> m_levels;
};

}  // namespace

bool CPipes::FindParentIndex(const CPipe& pipe, int& index)
{
    index = -1;
    if (!pipe.IsUsable()) return false;
    const double ox = pipe.alignmentX[0], oy = pipe.alignmentY[0];
    double best = -1;
    std::vector<double> cx, cy;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        CPipe& q = *pipes[i];
        if (!q.IsUsable() || q.name == pipe.name) continue;
        // Only a pipe whose corridor may hold the outlet is tested (and
        // carries the corridor of the test afterwards).
        if (!NearBox(q, ox, oy, 2 * kJoinHalfWidth + 0.01)) continue;
        cx.clear();
        cy.clear();
        if (!q.GetCorridor(cx, cy, kJoinHalfWidth)) continue;
        if (PointInPolygonArrays(cx, cy, ox, oy) == 0) continue;
        const double d = PointDistance(ox, oy, q.alignmentX[0], q.alignmentY[0]);
        if (d > best) {
            best = d;
            index = static_cast<int>(i);
        }
    }
    return index >= 0;
}

void CPipes::UpdateParentNames()
{
    for (const auto& p : pipes) {
        int parent = -1;
        if (FindParentIndex(*p, parent))
            p->SetJoinsTo(pipes[static_cast<std::size_t>(parent)]->name);
    }
}

void CPipes::FindJoiningPipes(std::vector<std::string>& names, std::vector<unsigned>& indices,
                              std::vector<double>& chainages, std::vector<double>& heights)
{
    CPipe* current = GetCurrent();
    if (!current || current->kind == CPipe::kLateral ||
        (current->kind != CPipe::kMain && current->kind != CPipe::kSubmain))
        return;
    std::vector<double> cx, cy;
    if (!current->GetCatchCorridor(cx, cy)) return;
    const std::size_t first = names.size();
    for (std::size_t j = 0; j < pipes.size(); ++j) {
        const CPipe& q = *pipes[j];
        if (&q == current || q.alignmentX.empty() || q.alignmentY.empty()) continue;
        const double ox = q.alignmentX[0], oy = q.alignmentY[0];
        if (PointInPolygonArrays(cx, cy, ox, oy) == 0) continue;
        const double c = current->GetChainageOfPoint(ox, oy);
        if (IsNoValue(c)) continue;
        const double h = q.GetDesignHeightAt(0);
        if (IsNoValue(h)) continue;
        names.push_back(q.name);
        indices.push_back(static_cast<unsigned>(j));
        chainages.push_back(c);
        heights.push_back(h);
    }
    // By chainage, the four lists together.
    for (std::size_t r = first; r < chainages.size(); ++r)
        for (std::size_t s = r + 1; s < chainages.size(); ++s)
            if (chainages[r] > chainages[s]) {
                std::swap(names[r], names[s]);
                std::swap(indices[r], indices[s]);
                std::swap(chainages[r], chainages[s]);
                std::swap(heights[r], heights[s]);
            }
}

double CPipes::GetCurrentUpstreamArea() const
{
    if (!HasCurrent()) return 0;
    // The pipes by the name they give as their parent, so that each pass of
    // the walk looks only at the pipes that name one already taken.
    std::unordered_map<std::string, std::vector<std::size_t>> byParent;
    for (std::size_t r = 0; r < pipes.size(); ++r) byParent[pipes[r]->joinsTo].push_back(r);
    std::vector<bool> taken(pipes.size(), false);
    std::vector<std::size_t> list{static_cast<std::size_t>(currentIndex)};
    taken[list[0]] = true;
    for (std::size_t a = 0; a < list.size(); ++a) {
        const auto it = byParent.find(pipes[list[a]]->name);
        if (it == byParent.end()) continue;
        for (std::size_t r : it->second)
            if (!taken[r]) {
                taken[r] = true;
                list.push_back(r);
            }
    }
    double area = 0;
    for (std::size_t i : list) area += pipes[i]->GetCatchmentArea();
    return area;
}

double CPipes::GetUpstreamArea(int index)
{
    if (index < 0 || index >= GetPipeCount()) return 0;
    currentIndex = index;
    return GetCurrentUpstreamArea();
}

double CPipes::GetTotalCatchmentArea() const
{
    double area = 0;
    for (const auto& p : pipes) area += p->GetCatchmentArea();
    return area;
}

int CPipes::ClearCatchmentCells()
{
    for (const auto& p : pipes) p->ClearCatchmentCells();
    return GetPipeCount();
}

void CPipes::GetChildren(int index, std::vector<int>& children) const
{
    if (index < 0 || index >= GetPipeCount()) return;
    const std::string& name = pipes[static_cast<std::size_t>(index)]->name;
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (static_cast<int>(i) != index && pipes[i]->joinsTo == name)
            children.push_back(static_cast<int>(i));
}

namespace {

// The box a pipe must meet for its segments to cross the pipe's first leg
// prolonged past the outlet, and the leg itself.
struct JoinLeg {
    double x0, y0, x1, y1;
    Box box;
};

bool FirstLeg(const CPipe& pipe, JoinLeg& leg)
{
    if (!pipe.IsUsable()) return false;
    leg.x0 = pipe.alignmentX[0], leg.y0 = pipe.alignmentY[0];
    leg.x1 = pipe.alignmentX[1], leg.y1 = pipe.alignmentY[1];
    const double L = PointDistance(leg.x1, leg.y1, leg.x0, leg.y0);
    const double ex = L > 0 ? leg.x0 + (leg.x0 - leg.x1) * kProlongation / L : leg.x0;
    const double ey = L > 0 ? leg.y0 + (leg.y0 - leg.y1) * kProlongation / L : leg.y0;
    leg.box = {
        std::min({leg.x0, leg.x1, ex}) - kBoxMargin, std::min({leg.y0, leg.y1, ey}) - kBoxMargin,
        std::max({leg.x0, leg.x1, ex}) + kBoxMargin, std::max({leg.y0, leg.y1, ey}) + kBoxMargin};
    return true;
}

// Moves the pipe's outlet onto the nearest crossing of its prolonged first
// leg with the candidates: submains, then mains (then other laterals) for a
// lateral, mains for a submain; of equal distances the earlier pass, then
// the earlier pipe of the list, wins. `candidates(visit)` calls visit(i) for
// the list indexes of the pipes to try, ascending; it may leave out only
// pipes whose box misses the leg's.
template <class Candidates>
bool JoinThrough(const std::vector<std::unique_ptr<CPipe>>& pipes, CPipe& pipe, const JoinLeg& leg,
                 Candidates candidates)
{
    double best = kNoValue;
    const bool lateral = pipe.kind != CPipe::kMain && pipe.kind != CPipe::kSubmain;
    auto pass = [&](bool take, auto isCandidate) {
        if (!take) return;
        candidates([&](std::size_t i) {
            const CPipe& q = *pipes[i];
            if (&q == &pipe || !isCandidate(q) || !BoxOf(q).Meets(leg.box)) return;
            double x = 0, y = 0;
            if (!q.IntersectProlongedSegment(leg.x0, leg.y0, leg.x1, leg.y1, x, y)) return;
            const double d = PointDistance(x, y, leg.x0, leg.y0);
            if (d < best) {
                pipe.MoveFirstVertex(x, y);
                best = d;
            }
        });
    };
    pass(lateral, [](const CPipe& q) { return q.kind == CPipe::kSubmain; });
    pass(lateral || pipe.kind == CPipe::kSubmain,
         [](const CPipe& q) { return q.kind == CPipe::kMain; });
    pass(lateral,
         [](const CPipe& q) { return q.kind != CPipe::kMain && q.kind != CPipe::kSubmain; });
    return best < kNoValueLimit;
}

}  // namespace

bool CPipes::JoinToParent(CPipe& pipe)
{
    JoinLeg leg{};
    if (!FirstLeg(pipe, leg)) return false;
    return JoinThrough(pipes, pipe, leg, [&](auto visit) {
        for (std::size_t i = 0; i < pipes.size(); ++i) visit(i);
    });
}

int CPipes::RejoinKind(int kind, const std::function<void(CPipe&)>& joined)
{
    auto ofKind = [kind](const CPipe& p) {
        if (kind == CPipe::kMain || kind == CPipe::kSubmain) return p.kind == kind;
        return p.kind != CPipe::kMain && p.kind != CPipe::kSubmain;
    };
    // Each join looks only at the pipes whose boxes the index files near the
    // leg; a pipe that moves is filed again before the next one joins.
    BoxIndex index(pipes);
    std::vector<std::uint32_t> near;
    int moved = 0;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        CPipe& p = *pipes[i];
        JoinLeg leg{};
        if (!ofKind(p) || p.locked || !FirstLeg(p, leg)) continue;
        index.Query(leg.box, near);
        const bool ok = JoinThrough(pipes, p, leg, [&](auto visit) {
            for (std::uint32_t k : near) visit(k);
        });
        if (!ok) continue;
        ++moved;
        if (joined) joined(p);
        index.Refresh(i);
    }
    return moved;
}

double CPipes::GetOutletHeight(const CPipe& pipe, std::string& parentName)
{
    int index = -1;
    if (!FindParentIndex(pipe, index)) return kNoValue;
    const CPipe& parent = *pipes[static_cast<std::size_t>(index)];
    parentName = parent.name;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x = 0, y = 0;
    if (!pipe.GetFirstLeg(x0, y0, x1, y1)) return kNoValue;
    if (!parent.IntersectProlongedSegment(x0, y0, x1, y1, x, y)) return kNoValue;
    if (PointDistance(x, y, x0, y0) >= PointDistance(x, y, x1, y1)) return kNoValue;
    return parent.GetDesignHeightAtPoint(x, y);
}

double CPipes::HoldOutletAtParent(CPipe& pipe)
{
    if (pipe.IsLocked()) return kNoValue;
    std::string parent;
    const double outlet = GetOutletHeight(pipe, parent);
    if (IsNoValue(outlet)) return kNoValue;
    pipe.minHeightOn = true;
    pipe.SetMinHeight(outlet);
    pipe.SetJoinsTo(parent);
    return outlet;
}

}  // namespace pipes
