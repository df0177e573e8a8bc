// Topology of a triangle model: outer edges and their loops, neighbours,
// orientation and the skinny-triangle marks. Everything is derived from the
// corner point numbers; no adjacency is kept between calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/Geometry.h"
#include "core/PointDatabase.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

namespace {

// Each number goes through uint32 before widening, because a negative one would otherwise fill the
// upper half with sign bits. The order counts, so callers pass the smaller number first: 3 and 7
// give 0x0000000300000007.
std::uint64_t EdgeKey(std::int32_t a, std::int32_t b)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
}

}  // namespace

void Basetri::FreeBoundaryEdges()
{
    m_edges.clear();
    m_edgeCursor = 0;
}

// An edge is added when first met and removed when met again, so what stays are the edges met an
// odd number of times: in a proper model, those with a triangle on one side only. The list's order
// follows these removals, not the outline; ChainBoundaryEdges puts it in order.
void Basetri::BuildBoundaryEdges()
{
    FreeBoundaryEdges();
    // Where each edge of the list sits, so that an equal edge is found at once;
    // the list itself changes exactly as a linear search would change it.
    std::unordered_map<std::uint64_t, std::size_t> where;
    where.reserve(static_cast<std::size_t>(m_count) * 2 + 16);
    for (int s = 0; s < m_count; ++s) {
        if (!ValidateTriangle(s)) continue;
        std::size_t at = static_cast<std::size_t>(s);
        for (int k = 0; k < 3; ++k) {
            std::int32_t u = m_p[(k + 1) % 3][at];
            std::int32_t v = m_p[(k + 2) % 3][at];
            if (k == 1) {  // side 1 is p0-p2
                u = m_p[0][at];
                v = m_p[2][at];
            } else if (k == 2) {  // side 2 is p0-p1
                u = m_p[0][at];
                v = m_p[1][at];
            }
            std::int32_t a = std::min(u, v), b = std::max(u, v);
            std::uint64_t key = EdgeKey(a, b);
            auto found = where.find(key);
            if (found != where.end()) {
                std::size_t i = found->second;
                where.erase(found);
                std::size_t last = m_edges.size() - 1;
                if (i != last) {
                    // The last edge fills the gap, and its place in the table must follow.
                    // Triangles 1,2,3 and 2,3,4 give 2-3, 1-3, 1-2, 3-4, 2-4; when 2-3 comes up
                    // again, 2-4 moves to the front and four edges remain.
                    m_edges[i] = m_edges[last];
                    where[EdgeKey(m_edges[i].a, m_edges[i].b)] = i;
                }
                m_edges.pop_back();
            } else {
                BoundaryEdge e;
                e.a = a;
                e.b = b;
                e.triangle = s;
                e.side = static_cast<std::int16_t>(k);
                where.emplace(key, m_edges.size());
                m_edges.push_back(e);
            }
        }
    }
}

// Reorders the list in place so that each edge starts where the one before ended, one loop after
// another. From 1-2, 1-3, 2-3 it makes 1-2, 2-3, 3-1: the ends of an edge are swapped where
// needed, so afterwards a need not be the smaller number. Call it after BuildBoundaryEdges, which
// would undo the order.
void Basetri::ChainBoundaryEdges()
{
    if (m_edges.empty()) {
        platform::CurrentPrompt().Message("There are no triangle edges");
        return;
    }
    std::size_t count = m_edges.size();
    std::int32_t loopStart = m_edges[0].a;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        std::int32_t c = m_edges[i].b;
        for (std::size_t j = i + 1; j < count; ++j) {
            BoundaryEdge& e = m_edges[j];
            if (e.b == c) {
                std::swap(e.a, e.b);
                std::swap(e.spareA, e.spareB);
            }
            if (e.a == c) {
                std::swap(m_edges[i + 1], m_edges[j]);
                // The loop is closed: the next one starts at i + 2, and the extra step keeps the
                // closing edge from searching on, which could pull in an edge of another loop that
                // touches the same start point.
                if (m_edges[i + 1].b == loopStart) {
                    if (i + 2 < count) loopStart = m_edges[i + 2].a;
                    ++i;
                }
                break;
            }
        }
    }
}

int Basetri::GetFirstBoundaryEdge(std::int32_t& a, std::int32_t& b)
{
    if (m_edges.empty()) return 0;
    m_edgeCursor = 0;
    a = m_edges[0].a;
    b = m_edges[0].b;
    return 1;
}

// Steps the cursor that GetFirstBoundaryEdge resets, so only one walk can run at a time. a and b
// keep their values when 0 is returned.
int Basetri::GetNextBoundaryEdge(std::int32_t& a, std::int32_t& b)
{
    ++m_edgeCursor;
    if (m_edgeCursor < 0 || static_cast<std::size_t>(m_edgeCursor) >= m_edges.size()) return 0;
    a = m_edges[static_cast<std::size_t>(m_edgeCursor)].a;
    b = m_edges[static_cast<std::size_t>(m_edgeCursor)].b;
    return 1;
}

void Basetri::GetBoundaryEdges(std::vector<std::int32_t>& a, std::vector<std::int32_t>& b)
{
    BuildBoundaryEdges();
    for (const auto& e : m_edges) {
        a.push_back(e.a);
        b.push_back(e.b);
    }
}

void Basetri::GetBoundaryPoints(std::vector<std::int32_t>& list)
{
    list.clear();
    BuildBoundaryEdges();
    for (const auto& e : m_edges) {
        list.push_back(e.a);
        list.push_back(e.b);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Relies on bearings in radians that grow clockwise within one turn, here of sides 0-1 and 1-2.
// From 1.0 to 2.5 the turn is 1.5, at most pi, so clockwise; from 6.0 to 1.0 the bearing has
// passed the full circle, and the difference 5.0, above pi, means clockwise too.
bool Basetri::IsClockwise(int s) const
{
    double b1 = PointBearing(GetX0(s), GetY0(s), GetX1(s), GetY1(s));
    double b2 = PointBearing(GetX1(s), GetY1(s), GetX2(s), GetY2(s));
    if (b1 < b2) return b2 - b1 <= M_PI;
    return b1 - b2 > M_PI;
}

// Live triangles are numbered afresh from 0 in slot order, skipping deleted ones, and turned
// clockwise by exchanging corners 1 and 2. Neighbour entries use these new numbers, not slots, and
// -1 means none. Results are appended, and a failed sort or an edge shared by three triangles
// returns before any output is changed.
void Basetri::BuildNeighbours(std::vector<std::int32_t>& P0, std::vector<std::int32_t>& P1,
                              std::vector<std::int32_t>& P2, std::vector<std::int32_t>& N0,
                              std::vector<std::int32_t>& N1, std::vector<std::int32_t>& N2)
{
    std::vector<std::int32_t> c0, c1, c2;
    for (int s = 0; s < m_count; ++s) {
        if (IsDeleted(s) || !ValidateTriangle(s)) continue;
        std::size_t at = static_cast<std::size_t>(s);
        c0.push_back(m_p[0][at]);
        if (IsClockwise(s)) {
            c1.push_back(m_p[1][at]);
            c2.push_back(m_p[2][at]);
        } else {
            c1.push_back(m_p[2][at]);
            c2.push_back(m_p[1][at]);
        }
    }
    const std::size_t n = c0.size();
    // Sides with their triangle and which side: t * 3 + k, side k opposite corner k.
    std::vector<std::int32_t> A, B, C;
    A.reserve(n * 3);
    B.reserve(n * 3);
    C.reserve(n * 3);
    for (std::size_t j = 0; j < n; ++j) {
        auto t = static_cast<std::int32_t>(j * 3);
        A.push_back(c0[j]);
        B.push_back(c1[j]);
        C.push_back(t + 2);  // P0-P1
        A.push_back(c0[j]);
        B.push_back(c2[j]);
        C.push_back(t + 1);  // P0-P2
        A.push_back(c1[j]);
        B.push_back(c2[j]);
        C.push_back(t + 0);  // P1-P2
    }
    if (!SortEdgePairs(A, B, C)) return;
    std::vector<std::int32_t> partner(A.size(), -1);
    for (std::size_t i = 0; i + 1 < A.size();) {
        if (A[i] == A[i + 1] && B[i] == B[i + 1]) {
            if (i + 2 < A.size() && A[i + 2] == A[i] && B[i + 2] == B[i]) {
                platform::CurrentPrompt().Message(
                    "error in triangle file - please reform and try again");
                return;
            }
            // C holds triangle * 3 + side: 14 is side 2 of triangle 4, so dividing gives the
            // neighbour, and the remainder later picks N0, N1 or N2.
            partner[i] = C[i + 1] / 3;
            partner[i + 1] = C[i] / 3;
            i += 2;
        } else {
            ++i;
        }
    }
    P0.insert(P0.end(), c0.begin(), c0.end());
    P1.insert(P1.end(), c1.begin(), c1.end());
    P2.insert(P2.end(), c2.begin(), c2.end());
    const std::size_t base0 = N0.size(), base1 = N1.size(), base2 = N2.size();
    const std::size_t slots = std::max(m_p[0].size(), n);
    N0.insert(N0.end(), slots, -1);
    N1.insert(N1.end(), slots, -1);
    N2.insert(N2.end(), slots, -1);
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (partner[i] < 0) continue;
        std::size_t t = static_cast<std::size_t>(C[i] / 3);
        switch (C[i] % 3) {
        case 0:
            N0[base0 + t] = partner[i];
            break;
        case 1:
            N1[base1 + t] = partner[i];
            break;
        default:
            N2[base2 + t] = partner[i];
            break;
        }
    }
}

// Divides the height of the third corner over the longest side by that side's length: a side of 10
// and a height of 0.5 give 0.05, which is skinny for a factor of 0.1. In a near tie, within 0.001,
// side 0-1 is taken first, then 0-2.
bool Basetri::IsSkinny(int s, double factor) const
{
    double x0 = GetX0(s), y0 = GetY0(s), x1 = GetX1(s), y1 = GetY1(s), x2 = GetX2(s), y2 = GetY2(s);
    double a = std::hypot(x1 - x0, y1 - y0);
    double b = std::hypot(x2 - x0, y2 - y0);
    double c = std::hypot(x2 - x1, y2 - y1);
    double fx, fy, height, length;
    if (a > b - 0.001 && a > c - 0.001) {
        height = PointToSegment(x0, y0, x1, y1, x2, y2, &fx, &fy);
        length = a;
    } else if (c >= b + 0.001) {
        height = PointToSegment(x1, y1, x2, y2, x0, y0, &fx, &fy);
        length = c;
    } else {
        height = PointToSegment(x0, y0, x2, y2, x1, y1, &fx, &fy);
        length = b;
    }
    if (!(length > 0)) return false;
    return factor > height / length;
}

void Basetri::MarkSkinnyTriangles(double factor)
{
    m_marks.assign(m_p[0].size(), 0);
    m_markedSlots.clear();
    for (std::size_t s = 0; s < m_p[0].size(); ++s) {
        if (static_cast<std::size_t>(s) >= m_x[0].size() || s >= m_x[1].size() ||
            s >= m_x[2].size())
            continue;
        if (IsSkinny(static_cast<int>(s), factor)) {
            m_marks[s] = 1;
            m_markedSlots.push_back(static_cast<int>(s));
        }
    }
}

bool Basetri::IsMarked(int s) const
{
    return s >= 0 && static_cast<std::size_t>(s) < m_marks.size() &&
           m_marks[static_cast<std::size_t>(s)] != 0;
}

// Deletes the triangle on edge k and adds the edges this lays open, but only where a live marked
// triangle has that edge as its longest side. The list is then no longer the whole boundary. Edge
// k is erased, so after a 1 the next edge sits at k; after a 0 nothing has changed.
int Basetri::RemoveBoundaryTriangle(int k)
{
    if (k < 0 || static_cast<std::size_t>(k) >= m_edges.size()) return 0;
    const BoundaryEdge edge = m_edges[static_cast<std::size_t>(k)];
    int t = edge.triangle;
    if (IsDeleted(t)) return 0;
    std::int32_t p0 = GetP0(t), p1 = GetP1(t), p2 = GetP2(t);
    std::int32_t a = edge.a, b = edge.b;
    auto isCorner = [&](std::int32_t v) { return v == p0 || v == p1 || v == p2; };
    if (a == b || !isCorner(a) || !isCorner(b)) {
        char text[256];
        std::snprintf(text, sizeof text, "error removetrifromedge - %d,%d,%d edge %d,%d", p0, p1,
                      p2, a, b);
        platform::CurrentPrompt().Message(text);
        return 0;
    }
    std::int32_t c = (p0 != a && p0 != b) ? p0 : (p1 != a && p1 != b) ? p1 : p2;
    // Must come before the search through m_markedSlots: the removed triangle may be listed there
    // itself and holds both opened sides; the IsDeleted test then skips it.
    DeleteTriangle(t);
    m_edges.erase(m_edges.begin() + k);

    auto sideLength = [this](int o, int u, int v) {
        std::size_t at = static_cast<std::size_t>(o);
        return std::hypot(m_x[u][at] - m_x[v][at], m_y[u][at] - m_y[v][at]);
    };
    // Corner positions of a side {u, v} in slot o, or false.
    auto findSide = [this](int o, std::int32_t u, std::int32_t v, int& cu, int& cv) {
        std::size_t at = static_cast<std::size_t>(o);
        cu = cv = -1;
        for (int q = 0; q < 3; ++q) {
            if (m_p[q][at] == u) cu = q;
            if (m_p[q][at] == v) cv = q;
        }
        return cu >= 0 && cv >= 0;
    };
    auto isLongest = [&](int o, int cu, int cv) {
        // Corner positions add up to 3, so 0 and 2 leave 1.
        int cw = 3 - cu - cv;
        double l = sideLength(o, cu, cv);
        return l > sideLength(o, cu, cw) - 0.001 && l > sideLength(o, cv, cw) - 0.001;
    };
    for (int o : m_markedSlots) {
        if (IsDeleted(o)) continue;
        int cu, cv;
        if (findSide(o, a, c, cu, cv) && isLongest(o, cu, cv)) {
            BoundaryEdge e;
            e.a = a;
            e.b = c;
            e.triangle = o;
            m_edges.push_back(e);
        }
        if (findSide(o, c, b, cu, cv) && isLongest(o, cu, cv)) {
            BoundaryEdge e;
            e.a = c;
            e.b = b;
            e.triangle = o;
            m_edges.push_back(e);
        }
    }
    return 1;
}
