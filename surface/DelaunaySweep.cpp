#include "surface/DelaunaySweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/Progress.h"

// ---- exact orientation -------------------------------------------------------------

namespace {

inline void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    double bv = x - a;
    double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

// Adds b to the expansion e (non-overlapping, increasing magnitude).
void Grow(std::vector<double>& e, double b)
{
    double q = b;
    for (double& c : e) {
        double sum, err;
        TwoSum(q, c, sum, err);
        c = err;
        q = sum;
    }
    e.push_back(q);
}

[[gnu::noinline]] double OrientExact(double ax, double ay, double bx, double by, double cx,
                                     double cy)
{
    thread_local std::vector<double> e;
    e.clear();
    const double terms[6][2] = {{ax, by}, {-ax, cy}, {-cx, by}, {-ay, bx}, {ay, cx}, {cy, bx}};
    for (const auto& t : terms) {
        double p, q;
        TwoProduct(t[0], t[1], p, q);
        Grow(e, q);
        Grow(e, p);
    }
    for (auto it = e.rbegin(); it != e.rend(); ++it)
        if (*it != 0) return *it;
    return 0;
}

}  // namespace

namespace {

// The orientation test of the triangulation's hot loops, inline there; the
// exact sum is a call only for the rare nearly collinear case.
inline double Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    double left = (ax - cx) * (by - cy);
    double right = (ay - cy) * (bx - cx);
    double det = left - right;
    double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (det > bound || -det > bound) [[likely]]
        return det;
    return OrientExact(ax, ay, bx, by, cx, cy);
}

}  // namespace

double Orient2D(double ax, double ay, double bx, double by, double cx, double cy)
{
    return Orient(ax, ay, bx, by, cx, cy);
}

// ---- triangles ---------------------------------------------------------------------------

void DelaunaySweep::Clear()
{
    // The working arrays go with their memory: a run's triangles take more
    // room than its result, and the caller keeps the result a while.
    decltype(m_tris)().swap(m_tris);
    std::vector<std::int32_t>().swap(m_free);
    m_cavity.clear();
    m_boundary.clear();
    decltype(m_startTri)().swap(m_startTri);
    decltype(m_cells)().swap(m_cells);
    decltype(m_result)().swap(m_result);
    m_last = -1;
    m_skipped = 0;
}

void DelaunaySweep::CircumCircle(Tri& t) const
{
    const double ax = m_x[t.v[0]], ay = m_y[t.v[0]];
    const double bx = m_x[t.v[1]], by = m_y[t.v[1]];
    const double cx = m_x[t.v[2]], cy = m_y[t.v[2]];
    const double g = (cx * cx - ax * ax + cy * cy - ay * ay) / 2.0;
    const double h = (by * by - ay * ay + bx * bx - ax * ax) / 2.0;
    const double l = (by - ay) * (cx - ax) - (bx - ax) * (cy - ay);
    t.cx = ((by - ay) * g - h * (cy - ay)) / l;
    t.cy = (h * (cx - ax) - g * (bx - ax)) / l;
    t.r2 = (t.cx - ax) * (t.cx - ax) + (t.cy - ay) * (t.cy - ay);
}

std::int32_t DelaunaySweep::NewTriangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    std::int32_t id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
    } else {
        id = static_cast<std::int32_t>(m_tris.size());
        m_tris.emplace_back();
        m_tris.back().stamp = 0;
    }
    Tri& t = m_tris[static_cast<std::size_t>(id)];
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.n[0] = t.n[1] = t.n[2] = -1;
    t.alive = 1;
    CircumCircle(t);
    return id;
}

void DelaunaySweep::KillTriangle(std::int32_t id)
{
    Tri& t = m_tris[static_cast<std::size_t>(id)];
    t.alive = 0;
    m_free.push_back(id);
}

inline bool DelaunaySweep::InCircle(const Tri& t, double px, double py)
{
    const double dx = px - t.cx;
    const double dy = py - t.cy;
    if (dx * dx > t.r2) return false;
    if (dy * dy > t.r2) return false;
    return dx * dx + dy * dy <= t.r2;
}

DelaunaySweep::Cell DelaunaySweep::CellOf(std::int32_t p) const
{
    auto cell = [this](double v) {
        double c = v * m_gridN;
        if (!(c > 0)) return 0;
        if (c >= m_gridN - 1) return m_gridN - 1;
        return static_cast<int>(c);
    };
    return {cell(m_x[p]), cell(m_y[p])};
}

std::int32_t DelaunaySweep::Locate(std::int32_t p, std::int32_t start)
{
    const double* X = m_x;
    const double* Y = m_y;
    const Tri* tris = m_tris.data();
    const double px = X[p], py = Y[p];
    std::uint32_t random = m_random;
    std::int32_t t = start;
    const std::size_t limit = m_tris.size() * 2 + 64;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        const Tri& tri = tris[static_cast<std::size_t>(t)];
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        int first = static_cast<int>(random % 3);
        std::int32_t next = -2;
        for (int q = 0; q < 3; ++q) {
            int e = first + q;
            if (e >= 3) e -= 3;
            const int e1 = e == 2 ? 0 : e + 1;
            const int e2 = e == 0 ? 2 : e - 1;
            std::int32_t a = tri.v[e1], b = tri.v[e2];
            if (Orient(X[a], Y[a], X[b], Y[b], px, py) < 0) {
                next = tri.n[e];
                break;
            }
        }
        if (next == -2) {
            m_random = random;
            return t;
        }
        if (next < 0) {
            m_random = random;
            return -1;  // outside the super-triangle
        }
        t = next;
    }
    m_random = random;
    // The walk did not settle: look at every triangle.
    for (std::size_t i = 0; i < m_tris.size(); ++i) {
        const Tri& tri = tris[i];
        if (!tri.alive) continue;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            std::int32_t a = tri.v[(e + 1) % 3], b = tri.v[(e + 2) % 3];
            inside = Orient(X[a], Y[a], X[b], Y[b], px, py) >= 0;
        }
        if (inside) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool DelaunaySweep::Insert(std::int32_t p, Cell at)
{
    std::int32_t start = -1;
    if (!m_cells.empty()) {
        // The cell of the point, else its neighbours towards the swept side.
        const std::int32_t col = at.col, row = at.row;
        static constexpr int kTry[][2] = {{0, 0},   {-1, 0}, {0, -1}, {0, 1},
                                          {-1, -1}, {-1, 1}, {-2, 0}};
        for (const auto& d : kTry) {
            std::int32_t c = col + d[0], r = row + d[1];
            if (c < 0 || r < 0 || r >= m_gridN) continue;
            std::int32_t q = m_cells[static_cast<std::size_t>(c * m_gridN + r)];
            if (q >= 0 && m_startTri[static_cast<std::size_t>(q)] >= 0) {
                start = m_startTri[static_cast<std::size_t>(q)];
                break;
            }
        }
    }
    if (start < 0) start = m_last;
    std::int32_t t = Locate(p, start);
    if (t < 0) {
        ++m_skipped;
        return false;
    }
    // Nothing below adds triangles until the cavity is known, so the array
    // stays where it is until then.
    const double* X = m_x;
    const double* Y = m_y;
    Tri* tris = m_tris.data();
    const double px = X[p], py = Y[p];
    for (int k = 0; k < 3; ++k) {
        std::int32_t v = tris[static_cast<std::size_t>(t)].v[k];
        if (std::fabs(X[v] - px) < 1e-10 && std::fabs(Y[v] - py) < 1e-10) {
            ++m_skipped;  // the same place as an earlier point
            return false;
        }
    }

    // The cavity: the located triangle and every connected triangle whose
    // circumcircle holds the point.
    const std::int32_t stamp = ++m_stampValue;
    std::vector<std::int32_t>& cavity = m_cavity;
    cavity.clear();
    cavity.push_back(t);
    tris[static_cast<std::size_t>(t)].stamp = stamp;
    std::size_t grown = 0;
    for (;;) {
        for (; grown < cavity.size(); ++grown) {
            const Tri& c = tris[static_cast<std::size_t>(cavity[grown])];
            const std::int32_t nbs[3] = {c.n[0], c.n[1], c.n[2]};
            for (std::int32_t nb : nbs) {
                if (nb < 0) continue;
                Tri& o = tris[static_cast<std::size_t>(nb)];
                if (o.stamp == stamp) continue;
                if (!InCircle(o, px, py)) continue;
                o.stamp = stamp;
                cavity.push_back(nb);
            }
        }
        // Its outline must face the point everywhere; where rounding has left
        // a side that does not, the triangle beyond it joins the cavity.
        m_boundary.clear();
        bool added = false;
        for (std::size_t ci = 0; ci < cavity.size(); ++ci) {
            const std::int32_t id = cavity[ci];
            const Tri& c = tris[static_cast<std::size_t>(id)];
            for (int e = 0; e < 3; ++e) {
                std::int32_t nb = c.n[e];
                if (nb >= 0 && tris[static_cast<std::size_t>(nb)].stamp == stamp) continue;
                const int e1 = e == 2 ? 0 : e + 1;
                const int e2 = e == 0 ? 2 : e - 1;
                std::int32_t a = c.v[e1], b = c.v[e2];
                if (Orient(X[a], Y[a], X[b], Y[b], px, py) <= 0) [[unlikely]] {
                    if (nb < 0) {
                        ++m_skipped;
                        return false;
                    }
                    tris[static_cast<std::size_t>(nb)].stamp = stamp;
                    cavity.push_back(nb);
                    added = true;
                    continue;
                }
                m_boundary.push_back({a, b, nb, id});
            }
        }
        if (!added) break;
    }

    for (std::int32_t id : cavity) KillTriangle(id);
    std::int32_t firstNew = -1;
    std::int32_t* startTri = m_startTri.data();
    for (const Edge& e : m_boundary) {
        std::int32_t id = NewTriangle(e.a, e.b, p);
        if (firstNew < 0) firstNew = id;
        tris = m_tris.data();
        Tri& nt = tris[static_cast<std::size_t>(id)];
        nt.n[2] = e.outside;
        if (e.outside >= 0) {
            Tri& o = tris[static_cast<std::size_t>(e.outside)];
            for (int k = 0; k < 3; ++k) {
                const int k1 = k == 2 ? 0 : k + 1;
                const int k2 = k == 0 ? 2 : k - 1;
                if (o.v[k1] == e.b && o.v[k2] == e.a) o.n[k] = id;
            }
        }
        startTri[static_cast<std::size_t>(e.a)] = id;
    }
    for (const Edge& e : m_boundary) {
        std::int32_t id = startTri[static_cast<std::size_t>(e.a)];
        std::int32_t next = startTri[static_cast<std::size_t>(e.b)];
        tris[static_cast<std::size_t>(id)].n[0] = next;
        tris[static_cast<std::size_t>(next)].n[1] = id;
    }
    m_last = firstNew;
    startTri[static_cast<std::size_t>(p)] = firstNew;
    if (!m_cells.empty()) m_cells[static_cast<std::size_t>(at.col * m_gridN + at.row)] = p;
    return true;
}

bool DelaunaySweep::TriangulatePoints(const double* x, const double* y, std::size_t count,
                                      bool sweep, const ProgressFn& progress,
                                      const platform::CancelToken* cancel)
{
    Clear();
    m_sweep = sweep;
    m_x = x;
    m_y = y;
    m_pointCount = static_cast<std::int32_t>(count);
    if (m_pointCount < 3) return true;
    m_startTri.assign(static_cast<std::size_t>(m_pointCount), -1);
    m_tris.reserve(static_cast<std::size_t>(m_pointCount) * 2 + 16);
    m_gridN = std::max(1, static_cast<int>(std::sqrt(m_pointCount / 4.0)));
    m_cells.assign(static_cast<std::size_t>(m_gridN) * m_gridN, -1);

    // Counter-clockwise super-triangle.
    if (Orient2D(x[0], y[0], x[1], y[1], x[2], y[2]) > 0)
        m_last = NewTriangle(0, 1, 2);
    else
        m_last = NewTriangle(0, 2, 1);

    Cell at = CellOf(3 < m_pointCount ? 3 : 0);
    for (std::int32_t s = 3; s < m_pointCount; ++s) {
        if (s % 100 == 0) {
            if (progress) progress(s, m_pointCount);
            if (cancel && cancel->IsCancelled()) {
                Clear();
                return false;
            }
        }
        Cell next{};
        if (s + 1 < m_pointCount) {
            next = CellOf(s + 1);
            // The next point most likely starts its walk at the triangle
            // that its cell's last point got; ask for it now.
            const std::int32_t q = m_cells[static_cast<std::size_t>(next.col * m_gridN + next.row)];
            if (q >= 0) {
                const std::int32_t t = m_startTri[static_cast<std::size_t>(q)];
                if (t >= 0) __builtin_prefetch(&m_tris[static_cast<std::size_t>(t)]);
            }
        }
        Insert(s, at);
        at = next;
    }
    // The points are not looked at again.
    m_x = m_y = nullptr;
    return true;
}

namespace {

// The order of doubles as unsigned keys (-0 taken as +0, as < takes it).
inline std::uint64_t OrderKey(double v)
{
    v += 0.0;
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) ? ~u : u | (std::uint64_t{1} << 63);
}

// Packed to 20 bytes: the sort moves every item once a pass.
#pragma pack(push, 4)
struct Keyed {
    std::uint64_t key;
    std::int32_t v[3];
};
#pragma pack(pop)
static_assert(sizeof(Keyed) == 20);

// Stable sorts by key. The items and a spare room for as many are used in
// turn; each sort returns where the sorted items ended up.

// A block small enough for the cache: least significant digit first, 11 bits
// a pass, only the digits in which the keys differ at all. count has room
// for a pass's counts.
Keyed* SortBlock(Keyed* items, Keyed* spare, std::size_t n, std::uint32_t* count)
{
    constexpr int kBits = 11;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
    if (n < 2) return items;
    if (n <= 16) {
        for (std::size_t i = 1; i < n; ++i) {
            const Keyed k = items[i];
            std::size_t j = i;
            for (; j > 0 && items[j - 1].key > k.key; --j) items[j] = items[j - 1];
            items[j] = k;
        }
        return items;
    }
    std::uint64_t differ = 0;
    for (std::size_t i = 1; i < n; ++i) differ |= items[i].key ^ items[0].key;
    Keyed* from = items;
    Keyed* to = spare;
    for (int shift = 0; shift < 64 && (differ >> shift) != 0; shift += kBits) {
        if (((differ >> shift) & kMask) == 0) continue;
        std::fill(count, count + kMask + 1, 0u);
        for (std::size_t i = 0; i < n; ++i) ++count[(from[i].key >> shift) & kMask];
        std::uint32_t at = 0;
        for (std::uint64_t b = 0; b <= kMask; ++b) {
            const std::uint32_t c = count[b];
            count[b] = at;
            at += c;
        }
        for (std::size_t i = 0; i < n; ++i) to[count[(from[i].key >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// Any number: one pass spreads the items over 4096 ranges of key between
// the least and the greatest (the leading bits of key - least), in order;
// each range is then sorted as a block in the cache, or spread again when
// still large (keys crowded in a few ranges by a far outlier). A few reads
// of the whole array instead of one scatter over it per digit.
Keyed* SortByKey(Keyed* items, Keyed* spare, std::size_t n, std::uint32_t* count)
{
    constexpr std::size_t kBlockMax = std::size_t{1} << 16;
    constexpr int kTopBits = 12;
    if (n <= kBlockMax) return SortBlock(items, spare, n, count);
    std::uint64_t least = items[0].key, greatest = items[0].key;
    for (std::size_t i = 1; i < n; ++i) {
        least = std::min(least, items[i].key);
        greatest = std::max(greatest, items[i].key);
    }
    if (least == greatest) return items;
    const int width = std::bit_width(greatest - least);
    const int shift = std::max(0, width - kTopBits);
    std::vector<std::size_t> start((std::size_t{1} << kTopBits) + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++start[((items[i].key - least) >> shift) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) spare[at[(items[i].key - least) >> shift]++] = items[i];
    for (std::size_t b = 0; b + 1 < start.size(); ++b) {
        const std::size_t from = start[b], m = start[b + 1] - start[b];
        if (m < 2) continue;
        Keyed* sorted = SortByKey(spare + from, items + from, m, count);
        if (sorted != spare + from) std::memcpy(spare + from, sorted, m * sizeof(Keyed));
    }
    return spare;
}

}  // namespace

void DelaunaySweep::GiveOutTriangles()
{
    // In sweep order: a triangle is final once the sweep has passed the right
    // end of its circumcircle, so the triangles are given out in the order of
    // those right ends (the ones the sweep never passes last); equal ends in
    // the order of the slots.
    //
    // The keyed triangles and the sort's second buffer both go in the room of
    // the triangles themselves, which they fit in twice over: the n-th live
    // triangle's key is written at or before the n-th slot, and every slot is
    // read before anything is written over it.
    static_assert(2 * sizeof(Keyed) <= sizeof(Tri));
    static_assert(alignof(Keyed) <= alignof(Tri));
    auto* room = reinterpret_cast<unsigned char*>(m_tris.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < m_tris.size(); ++i) {
        const Tri t = m_tris[i];
        if (!t.alive) continue;
        double key = m_sweep ? t.cx + std::sqrt(t.r2) : 0.0;
        if (!(key == key)) key = 1e300;  // NaN: at the end
        const Keyed k{OrderKey(key), {t.v[0], t.v[1], t.v[2]}};
        std::memcpy(room + n * sizeof(Keyed), &k, sizeof k);
        ++n;
    }
    Keyed* items = std::launder(reinterpret_cast<Keyed*>(room));
    std::vector<std::uint32_t> count(std::size_t{1} << 11);
    const Keyed* sorted = m_sweep ? SortByKey(items, items + n, n, count.data()) : items;
    LargeVector<Triangle> result;
    result.reserve(n);
    AdviseLargeArray(result);
    for (std::size_t i = 0; i < n; ++i)
        result.push_back({sorted[i].v[0], sorted[i].v[1], sorted[i].v[2]});
    Clear();
    m_result.swap(result);
}
