#include "surface/Contours.h"

#include <algorithm>
#include <array>
#include <map>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Prompt.h"
#include "platform/Progress.h"
#include "platform/Storage.h"
#include "surface/FormTri.h"
#include "surface/LargeArray.h"
#include "surface/SurfaceParamsList.h"

namespace {

constexpr double kCutTolerance = 1e-6;
constexpr double kOrderTolerance = 1e-9;

void PutInt16(std::uint8_t* p, std::int16_t v)
{
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

void PutUInt32(std::uint8_t* p, std::uint32_t u)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

void PutDouble(std::uint8_t* p, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int16_t GetInt16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

double GetDouble(const std::uint8_t* p)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// The cuts file's offset of a coordinate, or false when it does not fit the
// file's 32-bit field.
bool Offset(double value, double reference, std::int32_t& out)
{
    double v = value * 1000.0 - reference;
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) return false;
    out = static_cast<std::int32_t>(std::trunc(v));
    return true;
}

struct Point2 {
    double x;
    double y;
};

// A corner counts as on the level when it lies within the cut tolerance of
// it, widened to the precision of a stored height (heights are kept as
// 4-byte floats, so 123.4 is stored 1.5e-6 above 123.4).
double OnLevelTolerance(double t)
{
    return std::max(kCutTolerance, std::fabs(t) * 1.2e-7);
}

// Each corner is either above the level or not (on it, or below it); an edge
// is crossed when its ends lie on different sides. A corner on the level is
// the crossing itself, so every triangle round that corner cuts through the
// very same point, and a level that only touches a corner gives nothing.
struct LevelSide {
    double t;
    double tolerance;
    bool Above(double z) const { return z >= t + tolerance; }
    bool On(double z) const { return std::fabs(z - t) < tolerance; }
};

// Where a side crosses the level: on one of its corners, or the fraction of
// the way from its lower end (by X, then Y) to the other.
struct Crossing {
    bool corner = false;
    double fraction = 0;
};

// Whether the edge a-b crosses the level, and where. The point is worked
// out from the lower end (by X, then Y) whichever way round the edge is
// given, so the triangles on both sides of an edge find the same crossing.
bool EdgeCrossing(const Point2& a, double za, const Point2& b, double zb, const LevelSide& side,
                  Point2& out, Crossing& where)
{
    if (side.Above(za) == side.Above(zb)) return false;
    if (side.On(za)) {
        out = a;
        where.corner = true;
        return true;
    }
    if (side.On(zb)) {
        out = b;
        where.corner = true;
        return true;
    }
    const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
    const Point2& p = swap ? b : a;
    const Point2& q = swap ? a : b;
    const double zp = swap ? zb : za, zq = swap ? za : zb;
    const double f = (side.t - zp) / (zq - zp);
    out.x = p.x + f * (q.x - p.x);
    out.y = p.y + f * (q.y - p.y);
    where.corner = false;
    where.fraction = f;
    return true;
}

// Cuts the triangle at level t; true with the segment P-Q. A triangle is
// crossed on two of its edges or none; a cut that shrinks to one point (a
// corner on the level, the rest below it) is no segment. An edge lying on the
// level is cut from the triangle above it only.
// alongEdge tells that the segment is a side of the triangle lying on the
// level; sides gives the sides P and Q lie on (0: corners 1-2, 1: 1-3, 2: 2-3)
// and where.
bool CutAtLevel(const Point2 c[3], const double z[3], double t, Point2& P, Point2& Q,
                bool& alongEdge, int sides[2], Crossing where[2])
{
    const LevelSide side{t, OnLevelTolerance(t)};
    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    int found = 0;
    int onLevel = 0;
    Point2 p;
    for (int e = 0; e < 3; ++e) {
        Crossing w;
        if (!EdgeCrossing(c[kEdges[e][0]], z[kEdges[e][0]], c[kEdges[e][1]], z[kEdges[e][1]], side,
                          p, w))
            continue;
        if (side.On(z[kEdges[e][0]]) || side.On(z[kEdges[e][1]])) ++onLevel;
        (found == 0 ? P : Q) = p;
        sides[found] = e;
        where[found] = w;
        if (++found == 2) break;
    }
    alongEdge = onLevel == 2;
    return found == 2 && (P.x != Q.x || P.y != Q.y);
}

// What telling whether a crossing of one side of a triangle lies clear of
// its other sides needs, worked out once for all the levels crossing it:
// twice the triangle's area, and the squared lengths of the other two sides
// times the clearance squared.
struct SideReach {
    double area2 = 0;
    double farFromA = 0;  // from the side's lower end (by X, then Y) to the third corner
    double farFromB = 0;  // from its other end
};

SideReach SideReachOf(const Point2 c[3], int side)
{
    static const int kSideCorners[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    constexpr double kClear = 0.003;
    int a = kSideCorners[side][0], b = kSideCorners[side][1];
    if (c[b].x < c[a].x || (c[b].x == c[a].x && c[b].y < c[a].y)) std::swap(a, b);
    const int o = 3 - a - b;
    SideReach r;
    r.area2 =
        std::fabs((c[b].x - c[a].x) * (c[o].y - c[a].y) - (c[b].y - c[a].y) * (c[o].x - c[a].x));
    const double ao2 =
        (c[o].x - c[a].x) * (c[o].x - c[a].x) + (c[o].y - c[a].y) * (c[o].y - c[a].y);
    const double bo2 =
        (c[o].x - c[b].x) * (c[o].x - c[b].x) + (c[o].y - c[b].y) * (c[o].y - c[b].y);
    r.farFromA = kClear * kClear * ao2;
    r.farFromB = kClear * kClear * bo2;
    return r;
}

// Whether the crossing of a side at `fraction` of the way from its lower end
// (by X, then Y) lies farther than three thousandths of the unit from the
// triangle's other two sides: nothing within two thousandths of it (what the
// cuts file linker joins) then lies in this triangle but on the same side.
bool ClearOfOtherSides(const SideReach& reach, double fraction)
{
    // The crossing's distances from the lines a-o and b-o, times |a-o| and |b-o|.
    const double nearA = fraction * reach.area2, nearB = (1 - fraction) * reach.area2;
    return fraction > 0 && fraction < 1 && nearA * nearA > reach.farFromA &&
           nearB * nearB > reach.farFromB;
}

// A side on a level, by the level's index and its ends in order.
using LevelSideKey = std::array<double, 5>;

LevelSideKey SideKey(double index, Point2 a, Point2 b)
{
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    return {index, a.x, a.y, b.x, b.y};
}

// The corner that lies less than 1e-9 above (lowest) or below (highest) each
// of the other two, taken in the order 1, 2, 3.
double LowestCorner(const double z[3])
{
    if (z[0] < z[1] + kOrderTolerance && z[0] < z[2] + kOrderTolerance) return z[0];
    if (z[1] < z[0] + kOrderTolerance && z[1] < z[2] + kOrderTolerance) return z[1];
    return z[2];
}

double HighestCorner(const double z[3])
{
    if (z[0] > z[1] - kOrderTolerance && z[0] > z[2] - kOrderTolerance) return z[0];
    if (z[1] > z[0] - kOrderTolerance && z[1] > z[2] - kOrderTolerance) return z[1];
    return z[2];
}

// The cuts file as it is written: buffered, with the first write error kept.
class CutsWriter {
public:
    explicit CutsWriter(std::FILE* file) : m_file(file) { m_buffer.reserve(kChunk); }
    ~CutsWriter() { Close(); }
    void Put(const std::uint8_t* bytes, std::size_t n)
    {
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        if (m_buffer.size() >= kChunk) Flush();
    }
    // False when anything could not be written.
    bool Close()
    {
        if (!m_file) return m_ok;
        Flush();
        if (std::fclose(m_file) != 0) m_ok = false;
        m_file = nullptr;
        return m_ok;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    void Flush()
    {
        if (!m_buffer.empty() &&
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
    }
    std::FILE* m_file;
    std::vector<std::uint8_t> m_buffer;
    bool m_ok = true;
};

// The cuts file's bytes of the segments: the header, when a segment was
// found, and the records.
void PutCuts(const CContourCuts& cuts, CutsWriter& out)
{
    if (!cuts.headerWritten) return;
    std::uint8_t header[CContours::kCutsHeaderSize] = {};
    PutInt16(header, 1);
    PutDouble(header + 2, cuts.refX);
    PutDouble(header + 10, cuts.refY);
    PutDouble(header + 18, cuts.major);
    PutDouble(header + 26, cuts.minor);
    PutDouble(header + 34, cuts.lowest);
    PutDouble(header + 42, cuts.highest);
    out.Put(header, sizeof header);
    for (const CContourCuts::Record& r : cuts.records) {
        std::uint8_t record[CContours::kCutsRecordSize];
        std::uint32_t bits;
        std::memcpy(&bits, &r.level, 4);
        PutUInt32(record, bits);
        PutUInt32(record + 4, static_cast<std::uint32_t>(r.x1));
        PutUInt32(record + 8, static_cast<std::uint32_t>(r.y1));
        PutUInt32(record + 12, static_cast<std::uint32_t>(r.x2));
        PutUInt32(record + 16, static_cast<std::uint32_t>(r.y2));
        out.Put(record, sizeof record);
    }
}

}  // namespace

CContours::CContours() = default;
CContours::~CContours() = default;

void CContours::SetDocument(CBrantlowDoc* document, CPointDatabase* points)
{
    m_pDocument = document;
    m_pPoints = points;
}

void CContours::SetStorage(platform::Storage* surfaceStorage, const std::string& drive,
                           const std::string& folder, const std::string& name,
                           CSurfaceParamsList* surfaces)
{
    m_pStorage = surfaceStorage;
    m_drive = drive;
    m_folder = folder;
    m_jobName = name;
    m_pSurfaces = surfaces;
}

std::string CContours::CutsFilePath(const std::string& drive, const std::string& folder,
                                    const std::string& name, int number)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".U%02d", number);
    return drive + folder + name + suffix;
}

std::string CContours::GetCutsFilePath() const
{
    return CutsFilePath(m_drive, m_folder, m_jobName, m_surfaceNumber);
}

std::string CContours::StreamName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "contour%1d", number);
    return name;
}

void CContours::SetLevels()
{
    CSurfaceParams* surface = m_pSurfaces ? m_pSurfaces->FindByNumber(m_surfaceNumber) : nullptr;
    if (surface) {
        m_minorInterval = surface->GetContourInterval(0);
        m_majorInterval = surface->GetContourInterval(1);
        m_lowest = surface->GetMinContourLevel(0);
        m_highest = surface->GetMaxContourLevel(0);
        return;
    }
    m_lowest = 1e15;
    m_highest = -1e15;
    if (m_pModel) {
        for (int s = 0; s < m_pModel->GetTriangleCount(); ++s) {
            if (m_pModel->IsDeleted(s)) continue;
            double z[3];
            m_pModel->GetVertexHeights(s, z[0], z[1], z[2]);
            for (double h : z) {
                if (h < m_lowest) m_lowest = h;
                if (h > m_highest) m_highest = h;
            }
        }
    }
    m_minorInterval = 0.1;
    m_majorInterval = 1.0;
}

namespace {

// The surface's model in the working model, read again when the working model
// holds another surface; false without a model or a usable triangulation.
bool LoadSurfaceModel(FormTri* model, int surfaceNumber)
{
    if (!model) return false;
    if (model->GetModelNumber() != surfaceNumber) {
        model->Clear();
        model->SetModelNumber(surfaceNumber);
        model->ReadModel(false);
    }
    return model->CheckTriangles() == 0;
}

}  // namespace

int CContours::FormContours(CContourFormView* view, const platform::CancelToken* cancel)
{
    Invalidate();
    if (!LoadSurfaceModel(m_pModel, m_surfaceNumber)) return 0;

    std::string path = GetCutsFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform::CurrentPrompt().Message("Unable to open cuts file " + path + " ");
        return 0;
    }
    CContourCuts cuts;
    const int result = Cut(view, cancel, cuts);
    if (result == kTooWide) {
        std::fclose(file);
        std::remove(path.c_str());
        return 0;
    }
    // What was cut is written, also when the work stopped part way.
    CutsWriter out(file);
    PutCuts(cuts, out);
    if (result != -1) return 0;
    if (!out.Close()) {
        platform::CurrentPrompt().Message("Unable to write cuts file " + path + " ");
        return 0;
    }
    // No level crosses the surface: an empty cuts file would only stay behind.
    if (!cuts.headerWritten) std::remove(path.c_str());
    return -1;
}

int CContours::CutContours(CContourFormView* view, const platform::CancelToken* cancel,
                           CContourCuts& cuts)
{
    cuts = CContourCuts{};
    Invalidate();
    if (!LoadSurfaceModel(m_pModel, m_surfaceNumber)) return 0;
    const int result = Cut(view, cancel, cuts);
    return result == -1 ? -1 : 0;
}

int CContours::WriteCutsFile(const CContourCuts& cuts) const
{
    const std::string path = GetCutsFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform::CurrentPrompt().Message("Unable to open cuts file " + path + " ");
        return -1;
    }
    CutsWriter out(file);
    PutCuts(cuts, out);
    if (!out.Close()) {
        platform::CurrentPrompt().Message("Unable to write cuts file " + path + " ");
        return -1;
    }
    if (!cuts.headerWritten) std::remove(path.c_str());
    return 0;
}

void CContours::ReserveCuts(CContourCuts& cuts) const
{
    // Room for every level each triangle spans, counted first: a million
    // segments grown one by one are copied to larger arrays again and again,
    // and each copy meets fresh pages.
    if (!(m_minorInterval >= 1e-6)) return;
    FormTri& model = *m_pModel;
    const double lowest = std::floor((m_lowest - 1e-6) / m_minorInterval);
    const double highest = std::floor((m_highest + 1e-6) / m_minorInterval) + 1;
    double room = 0;
    for (int s = 0; s < model.GetTriangleCount(); ++s) {
        if (model.IsDeleted(s)) continue;
        double z[3];
        model.GetVertexHeights(s, z[0], z[1], z[2]);
        const double low = std::min({z[0], z[1], z[2]}), high = std::max({z[0], z[1], z[2]});
        if (!(std::fabs(low) <= 1e10 && std::fabs(high) <= 1e10)) continue;
        const double from = std::max(std::floor(low / m_minorInterval), lowest);
        const double to = std::min(std::ceil(high / m_minorInterval), highest);
        if (to > from) room += to - from;
    }
    if (room < 1 || room > 4e8) return;
    const std::size_t n = static_cast<std::size_t>(room);
    cuts.records.reserve(n);
    cuts.slots.reserve(n);
    cuts.levels.reserve(n);
    cuts.ends.reserve(n);
    AdviseLargeArray(cuts.records);
    AdviseLargeArray(cuts.slots);
    AdviseLargeArray(cuts.levels);
    AdviseLargeArray(cuts.ends);
}

int CContours::Cut(CContourFormView* view, const platform::CancelToken* cancel, CContourCuts& cuts)
{
    SetLevels();
    const int result = Cut(view, cancel, cuts, false);
    if (result != kSidesFirst) return result;
    return Cut(view, cancel, cuts, true);
}

int CContours::Cut(CContourFormView* view, const platform::CancelToken* cancel, CContourCuts& cuts,
                   bool sidesFirst)
{
    FormTri& model = *m_pModel;
    cuts = CContourCuts{};
    cuts.major = m_majorInterval;
    cuts.minor = m_minorInterval;
    cuts.lowest = m_lowest;
    cuts.highest = m_highest;
    auto cancelled = [&]() { return cancel && cancel->IsCancelled(); };

    const int count = model.GetTriangleCount();
    cuts.slotCount = count;
    cuts.corners.reserve(static_cast<std::size_t>(count) * 3);
    AdviseLargeArray(cuts.corners);
    cuts.corners.assign(static_cast<std::size_t>(count) * 3, -1);
    ReserveCuts(cuts);
    // Sides lying on a level with the ground above them on both sides (a
    // ridge that only touches the level) are no contour: each triangle would
    // cut the side, and the two copies would leave a spur on the line. Such
    // sides are counted as the triangles are cut, and the segments along a
    // side on a level wait for the count; only when the very first segment
    // (whose point the cuts are measured from) is one of them is everything
    // counted first and cut again.
    std::map<LevelSideKey, int> sidesBelowGround;
    const bool countSides = m_minorInterval >= 1e-6;
    static const int kSides[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    auto countSidesOf = [&](const Point2 c[3], const double z[3]) {
        for (const auto& e : kSides) {
            const double index = std::round(z[e[0]] / m_minorInterval);
            const double t = index * m_minorInterval;
            const LevelSide side{t, OnLevelTolerance(t)};
            if (side.On(z[e[0]]) && side.On(z[e[1]]) && side.Above(z[e[2]]))
                ++sidesBelowGround[SideKey(index, c[e[0]], c[e[1]])];
        }
    };
    auto countRest = [&](int from) {
        if (!countSides) return;
        for (int s = from; s < count; ++s) {
            if (!model.ValidateTriangle(s)) continue;
            Point2 c[3];
            model.GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
            double z[3];
            model.GetVertexHeights(s, z[0], z[1], z[2]);
            countSidesOf(c, z);
        }
    };
    if (sidesFirst) countRest(0);

    // Segments along a side on a level, waiting for the side's count: the
    // record, its key and its ends.
    struct Waiting {
        std::size_t record;
        LevelSideKey key;
        Point2 P, Q;
        bool fits;
    };
    std::vector<Waiting> waiting;
    // Takes out the waiting segments of sides that two triangles lie above;
    // false when the first segment is one of them.
    auto settle = [&]() {
        if (waiting.empty()) return true;
        std::vector<char> drop(cuts.records.size(), 0);
        bool any = false;
        for (const Waiting& w : waiting) {
            if (sidesBelowGround[w.key] > 1) {
                if (w.record == 0) return false;
                drop[w.record] = 1;
                any = true;
            }
        }
        for (const Waiting& w : waiting)
            if (!drop[w.record] && view) view->DrawSegment(w.P.x, w.P.y, w.Q.x, w.Q.y);
        if (!any) return true;
        std::size_t to = 0;
        for (std::size_t from = 0; from < cuts.records.size(); ++from) {
            if (drop[from]) continue;
            cuts.records[to] = cuts.records[from];
            cuts.slots[to] = cuts.slots[from];
            cuts.levels[to] = cuts.levels[from];
            cuts.ends[to] = cuts.ends[from];
            ++to;
        }
        cuts.records.resize(to);
        cuts.slots.resize(to);
        cuts.levels.resize(to);
        cuts.ends.resize(to);
        return true;
    };
    auto stopped = [&](int s) {
        countRest(s);
        return settle() ? 0 : kSidesFirst;
    };
    auto tooWide = [&]() {
        // Measured from a first segment that does not stay: measured again.
        if (!waiting.empty() && waiting.front().record == 0) return kSidesFirst;
        platform::CurrentPrompt().Message(
            "The surface reaches too far for its cuts file: its contours lie "
            "more than 2,147,483.647 units apart.\nContours cannot be formed "
            "for this surface.");
        return kTooWide;
    };

    for (int s = 0; s < count; ++s) {
        if (cancelled()) return sidesFirst ? 0 : stopped(s);
        if (!model.ValidateTriangle(s)) continue;
        Point2 c[3];
        model.GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        double z[3];
        model.GetVertexHeights(s, z[0], z[1], z[2]);
        if (countSides && !sidesFirst) countSidesOf(c, z);
        if (std::fabs(z[0]) > 1e10 || std::fabs(z[1]) > 1e10 || std::fabs(z[2]) > 1e10 ||
            std::isnan(z[0]) || std::isnan(z[1]) || std::isnan(z[2]))
            continue;
        double low = LowestCorner(z);
        double high = HighestCorner(z);
        if (!(m_minorInterval >= 1e-6)) {
            if (view) {
                view->AddMessage("Error - minor interval is zero or negative");
                view->ShowMessagePane();
            }
            return 0;
        }
        bool cornersKept = false;
        SideReach reach[3];
        bool reachKnown[3] = {false, false, false};
        // Each level is its index times the interval, so that every triangle
        // cuts at exactly the same height.
        double index = std::floor(low / m_minorInterval);
        for (double level = index * m_minorInterval; level < high;
             index += 1, level = index * m_minorInterval) {
            if (cancelled()) return sidesFirst ? 0 : stopped(s + 1);
            if (level >= m_lowest - 1e-6) {
                if (level > m_highest + 1e-6) break;
                Point2 P{}, Q{};
                bool alongEdge = false;
                int sides[2] = {0, 0};
                Crossing where[2];
                if (!CutAtLevel(c, z, level, P, Q, alongEdge, sides, where)) continue;
                const bool waits = alongEdge && !sidesFirst;
                if (alongEdge && sidesFirst && sidesBelowGround[SideKey(index, P, Q)] > 1) continue;
                if (!cuts.headerWritten) {
                    cuts.refX = P.x * 1000.0;
                    cuts.refY = P.y * 1000.0;
                    cuts.headerWritten = true;
                }
                std::int32_t o[4] = {0, 0, 0, 0};
                const bool fits = Offset(P.x, cuts.refX, o[0]) && Offset(P.y, cuts.refY, o[1]) &&
                                  Offset(Q.x, cuts.refX, o[2]) && Offset(Q.y, cuts.refY, o[3]);
                if (waits) {
                    waiting.push_back({cuts.records.size(), SideKey(index, P, Q), P, Q, fits});
                } else {
                    if (!fits) return tooWide();
                    if (view) view->DrawSegment(P.x, P.y, Q.x, Q.y);
                }
                if (!cornersKept) {
                    std::int32_t* corners = cuts.corners.data() + static_cast<std::size_t>(s) * 3;
                    corners[0] = model.GetIndex0(s);
                    corners[1] = model.GetIndex1(s);
                    corners[2] = model.GetIndex2(s);
                    cornersKept = true;
                }
                cuts.records.push_back({static_cast<float>(level), o[0], o[1], o[2], o[3]});
                cuts.slots.push_back(s);
                // (A level number beyond 32 bits is kept as the least one.)
                cuts.levels.push_back(
                    std::fabs(index) < 2147483647.0 ? static_cast<std::int32_t>(index) : INT32_MIN);
                int flags = sides[0] | (sides[1] << 2);
                for (int k = 0; k < 2; ++k) {
                    if (where[k].corner)
                        flags |= 16 << k;
                    else {
                        const int e = sides[k];
                        if (!reachKnown[e]) {
                            reach[e] = SideReachOf(c, e);
                            reachKnown[e] = true;
                        }
                        if (ClearOfOtherSides(reach[e], where[k].fraction)) flags |= 64 << k;
                    }
                }
                cuts.ends.push_back(static_cast<std::uint8_t>(flags));
            }
        }
    }
    if (!sidesFirst) {
        for (const Waiting& w : waiting)
            if (!w.fits && sidesBelowGround[w.key] <= 1) return tooWide();
        if (!settle()) return kSidesFirst;
    }
    return -1;
}

int CContours::OpenContourStream(int surface, std::shared_ptr<platform::Stream>& stream,
                                 std::int64_t& position)
{
    stream.reset();
    m_streamDamaged = false;
    if (!m_pStorage) return 0;
    auto opened = m_pStorage->OpenStream(StreamName(surface));
    if (!opened) return 0;
    std::uint8_t header[kStreamHeaderSize];
    if (opened->Read(header, sizeof header) != sizeof header) {
        m_streamDamaged = true;
        return 0;
    }
    stream = opened.handle;
    position = static_cast<std::int64_t>(kStreamHeaderSize);
    return 1;
}

int CContours::ReadContour(std::shared_ptr<platform::Stream>& stream, std::int64_t& position,
                           std::int16_t& major, double& level, std::int16_t& count,
                           std::vector<double>& xs, std::vector<double>& ys,
                           std::vector<double>* labels)
{
    m_streamDamaged = false;
    if (!stream) return 0;
    auto fail = [&](bool damaged) {
        m_streamDamaged = damaged;
        stream.reset();
        return 0;
    };
    if (position < 0 || stream->Seek(position) != platform::StorageError::None) return fail(false);
    std::uint64_t size = stream->Size();
    std::uint64_t at = static_cast<std::uint64_t>(position);
    if (at + 2 > size) return fail(false);
    // closed, level, major, label count
    std::uint8_t head[14];
    if (stream->Read(head, sizeof head) != sizeof head) return fail(true);
    double lv = GetDouble(head + 2);
    std::int16_t mj = GetInt16(head + 10);
    std::int16_t labelCount = GetInt16(head + 12);
    if (labelCount < 0 || static_cast<std::uint64_t>(labelCount) * 16 > size - at - 14)
        return fail(true);
    // Each label is 16 bytes; its first double is the distance along the line.
    std::vector<std::uint8_t> labelBytes;
    if (labels) {
        labelBytes.resize(static_cast<std::size_t>(labelCount) * 16);
        if (stream->Read(labelBytes.data(), labelBytes.size()) != labelBytes.size())
            return fail(true);
    } else if (stream->Seek(static_cast<std::int64_t>(labelCount) * 16,
                            platform::SeekOrigin::Current) != platform::StorageError::None) {
        return fail(true);
    }
    std::uint8_t nbytes[2];
    if (stream->Read(nbytes, 2) != 2) return fail(true);
    std::int16_t n = GetInt16(nbytes);
    if (n < 0 || static_cast<std::uint64_t>(n) * 16 > size - stream->Tell()) return fail(true);
    std::vector<std::uint8_t> pts(static_cast<std::size_t>(n) * 16);
    if (stream->Read(pts.data(), pts.size()) != pts.size()) return fail(true);
    level = lv;
    major = mj;
    count = n;
    if (labels)
        for (std::int16_t k = 0; k < labelCount; ++k)
            labels->push_back(GetDouble(labelBytes.data() + 16 * k));
    for (std::int16_t i = 0; i < n; ++i) {
        xs.push_back(GetDouble(pts.data() + 16 * i));
        ys.push_back(GetDouble(pts.data() + 16 * i + 8));
    }
    position = static_cast<std::int64_t>(stream->Tell());
    return 1;
}

double IntervalRemainder(double level, double interval)
{
    if (interval == 0 || !std::isfinite(level) || !std::isfinite(interval)) return 1.0;
    double q = std::fabs(level / interval);
    double r = std::fabs(q - std::floor(q + 0.0001));
    return r < 0.0001 ? 0.0 : r;
}
