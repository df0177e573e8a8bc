// Which pipe a pipe drains into, the pipes that join a pipe along its
// length, the drained areas, and moving a new pipe's outlet onto its parent.
#include <algorithm>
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

bool CPipes::JoinToParent(CPipe& pipe)
{
    if (!pipe.IsUsable()) return false;
    const double x0 = pipe.alignmentX[0], y0 = pipe.alignmentY[0];
    const double x1 = pipe.alignmentX[1], y1 = pipe.alignmentY[1];
    double best = kNoValue;
    const bool lateral = pipe.kind != CPipe::kMain && pipe.kind != CPipe::kSubmain;
    // The prolonged first leg's box: a pipe wholly outside it cannot cross it.
    const double L = PointDistance(x1, y1, x0, y0);
    const double ex = L > 0 ? x0 + (x0 - x1) * kProlongation / L : x0;
    const double ey = L > 0 ? y0 + (y0 - y1) * kProlongation / L : y0;
    const double bx0 = std::min({x0, x1, ex}) - kBoxMargin,
                 bx1 = std::max({x0, x1, ex}) + kBoxMargin;
    const double by0 = std::min({y0, y1, ey}) - kBoxMargin,
                 by1 = std::max({y0, y1, ey}) + kBoxMargin;
    auto outside = [&](const CPipe& q) {
        const auto [qx0, qx1] = std::minmax_element(q.alignmentX.begin(), q.alignmentX.end());
        const auto [qy0, qy1] = std::minmax_element(q.alignmentY.begin(), q.alignmentY.end());
        return q.alignmentX.empty() || q.alignmentY.empty() || *qx0 > bx1 || *qx1 < bx0 ||
               *qy0 > by1 || *qy1 < by0;
    };
    auto pass = [&](bool take, auto isCandidate) {
        if (!take) return;
        for (const auto& q : pipes) {
            if (q.get() == &pipe || !isCandidate(*q) || outside(*q)) continue;
            double x = 0, y = 0;
            if (!q->IntersectProlongedSegment(x0, y0, x1, y1, x, y)) continue;
            const double d = PointDistance(x, y, x0, y0);
            if (d < best) {
                pipe.MoveFirstVertex(x, y);
                best = d;
            }
        }
    };
    pass(lateral, [](const CPipe& q) { return q.kind == CPipe::kSubmain; });
    pass(lateral || pipe.kind == CPipe::kSubmain,
         [](const CPipe& q) { return q.kind == CPipe::kMain; });
    pass(lateral,
         [](const CPipe& q) { return q.kind != CPipe::kMain && q.kind != CPipe::kSubmain; });
    return best < kNoValueLimit;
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
