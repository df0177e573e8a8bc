#include "surface/Contours.h"

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Prompt.h"
#include "platform/Progress.h"
#include "platform/Storage.h"
#include "surface/FormTri.h"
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

// Whether the edge a-b crosses the level, and where. The point is worked
// out from the lower end (by X, then Y) whichever way round the edge is
// given, so the triangles on both sides of an edge find the same crossing.
bool EdgeCrossing(const Point2& a, double za, const Point2& b, double zb, const LevelSide& side,
                  Point2& out)
{
    if (side.Above(za) == side.Above(zb)) return false;
    if (side.On(za)) {
        out = a;
        return true;
    }
    if (side.On(zb)) {
        out = b;
        return true;
    }
    const bool swap = b.x < a.x || (b.x == a.x && b.y < a.y);
    const Point2& p = swap ? b : a;
    const Point2& q = swap ? a : b;
    const double zp = swap ? zb : za, zq = swap ? za : zb;
    const double f = (side.t - zp) / (zq - zp);
    out.x = p.x + f * (q.x - p.x);
    out.y = p.y + f * (q.y - p.y);
    return true;
}

// Cuts the triangle at level t; true with the segment P-Q. A triangle is
// crossed on two of its edges or none; a cut that shrinks to one point (a
// corner on the level, the rest below it) is no segment. An edge lying on the
// level is cut from the triangle above it only.
// alongEdge tells that the segment is a side of the triangle lying on the level.
bool CutAtLevel(const Point2 c[3], const double z[3], double t, Point2& P, Point2& Q,
                bool& alongEdge)
{
    const LevelSide side{t, OnLevelTolerance(t)};
    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    int found = 0;
    int onLevel = 0;
    Point2 p;
    for (const auto& e : kEdges) {
        if (!EdgeCrossing(c[e[0]], z[e[0]], c[e[1]], z[e[1]], side, p)) continue;
        if (side.On(z[e[0]]) || side.On(z[e[1]])) ++onLevel;
        (found == 0 ? P : Q) = p;
        if (++found == 2) break;
    }
    alongEdge = onLevel == 2;
    return found == 2 && (P.x != Q.x || P.y != Q.y);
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

int CContours::FormContours(CContourFormView* view, const platform::CancelToken* cancel)
{
    Invalidate();
    if (!m_pModel) return 0;
    FormTri& model = *m_pModel;
    if (model.GetModelNumber() != m_surfaceNumber) {
        model.Clear();
        model.SetModelNumber(m_surfaceNumber);
        model.ReadModel(false);
    }
    if (model.CheckTriangles() != 0) return 0;
    SetLevels();

    std::string path = GetCutsFilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        platform::CurrentPrompt().Message("Unable to open cuts file " + path + " ");
        return 0;
    }
    CutsWriter out(file);
    auto cancelled = [&]() { return cancel && cancel->IsCancelled(); };

    // Sides lying on a level with the ground above them on both sides (a
    // ridge that only touches the level) are no contour: each triangle would
    // cut the side, and the two copies would leave a spur on the line.
    std::map<LevelSideKey, int> sidesBelowGround;
    if (m_minorInterval >= 1e-6) {
        static const int kSides[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            if (!model.ValidateTriangle(s)) continue;
            Point2 c[3];
            model.GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
            double z[3];
            model.GetVertexHeights(s, z[0], z[1], z[2]);
            for (const auto& e : kSides) {
                const double index = std::round(z[e[0]] / m_minorInterval);
                const double t = index * m_minorInterval;
                const LevelSide side{t, OnLevelTolerance(t)};
                if (side.On(z[e[0]]) && side.On(z[e[1]]) && side.Above(z[e[2]]))
                    ++sidesBelowGround[SideKey(index, c[e[0]], c[e[1]])];
            }
        }
    }
    bool headerWritten = false;
    double refX = 0;
    double refY = 0;
    const int count = model.GetTriangleCount();
    for (int s = 0; s < count; ++s) {
        if (cancelled()) {
            out.Close();
            return 0;
        }
        if (!model.ValidateTriangle(s)) continue;
        Point2 c[3];
        model.GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        double z[3];
        model.GetVertexHeights(s, z[0], z[1], z[2]);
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
            out.Close();
            return 0;
        }
        // Each level is its index times the interval, so that every triangle
        // cuts at exactly the same height.
        double index = std::floor(low / m_minorInterval);
        for (double level = index * m_minorInterval; level < high;
             index += 1, level = index * m_minorInterval) {
            if (cancelled()) {
                out.Close();
                return 0;
            }
            if (level >= m_lowest - 1e-6) {
                if (level > m_highest + 1e-6) break;
                Point2 P{}, Q{};
                bool alongEdge = false;
                if (CutAtLevel(c, z, level, P, Q, alongEdge) &&
                    !(alongEdge && sidesBelowGround[SideKey(index, P, Q)] > 1)) {
                    if (!headerWritten) {
                        refX = P.x * 1000.0;
                        refY = P.y * 1000.0;
                        std::uint8_t header[kCutsHeaderSize] = {};
                        PutInt16(header, 1);
                        PutDouble(header + 2, refX);
                        PutDouble(header + 10, refY);
                        PutDouble(header + 18, m_majorInterval);
                        PutDouble(header + 26, m_minorInterval);
                        PutDouble(header + 34, m_lowest);
                        PutDouble(header + 42, m_highest);
                        out.Put(header, sizeof header);
                        headerWritten = true;
                    }
                    std::int32_t o[4];
                    if (!Offset(P.x, refX, o[0]) || !Offset(P.y, refY, o[1]) ||
                        !Offset(Q.x, refX, o[2]) || !Offset(Q.y, refY, o[3])) {
                        out.Close();
                        std::remove(path.c_str());
                        platform::CurrentPrompt().Message(
                            "The surface reaches too far for its cuts file: its contours lie "
                            "more than 2,147,483.647 units apart.\nContours cannot be formed "
                            "for this surface.");
                        return 0;
                    }
                    if (view) view->DrawSegment(P.x, P.y, Q.x, Q.y);
                    std::uint8_t record[kCutsRecordSize];
                    float f = static_cast<float>(level);
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    PutUInt32(record, bits);
                    for (int k = 0; k < 4; ++k)
                        PutUInt32(record + 4 + 4 * k, static_cast<std::uint32_t>(o[k]));
                    out.Put(record, sizeof record);
                }
            }
        }
    }
    if (!out.Close()) {
        platform::CurrentPrompt().Message("Unable to write cuts file " + path + " ");
        return 0;
    }
    // No level crosses the surface: an empty cuts file would only stay behind.
    if (!headerWritten) std::remove(path.c_str());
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
