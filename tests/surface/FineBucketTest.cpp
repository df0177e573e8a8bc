// FindTriangle looks in a part of its bucket; it must give the triangle the
// scan of the whole bucket gives (the first in the bucket's order that holds
// the point), also on shared edges and corners, and after the model changes;
// and HeightAt the plane of that triangle, bit for bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <string>

#include "core/Geometry.h"

#include "tests/support/SurfaceTestJob.h"

namespace {

std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The model with the whole-bucket scan FindTriangle did before its buckets
// were split, as the reference.
class ScannedModel : public FormTri {
public:
    // The height on the plane of the scan's triangle through its corners'
    // heights of the model's kind.
    double ScannedHeight(double x, double y)
    {
        const int s = ScanWholeBucket(x, y);
        if (s < 0) return kNoHeight;
        double h[3];
        GetVertexHeights(s, h[0], h[1], h[2]);
        return PlaneHeight(x, y, GetX0(s), GetY0(s), h[0], GetX1(s), GetY1(s), h[1], GetX2(s),
                           GetY2(s), h[2]);
    }

    int ScanWholeBucket(double x, double y)
    {
        if (m_gridDirty) BuildBuckets();
        const int n = m_gridN;
        if (n < 1 || m_buckets.empty()) return -1;
        const double w = (m_maxX - m_minX) / n, h = (m_maxY - m_minY) / n;
        if (!(std::fabs(w) >= 0.001) || !(std::fabs(h) >= 0.001)) return -1;
        const double cf = (x - m_minX) / w, rf = (y - m_minY) / h;
        // The far edge, and the boundary tolerance past it, in the last column or row.
        if (!(cf > -1.0 && cf < n + 0.0011 / w) || !(rf > -1.0 && rf < n + 0.0011 / h)) return -1;
        const int c = std::min(static_cast<int>(cf), n - 1),
                  r = std::min(static_cast<int>(rf), n - 1);
        if (c < 0 || c >= n || r < 0 || r >= n) return -1;
        for (int s : m_buckets[static_cast<std::size_t>(c) * n + r]) {
            if (IsDeleted(s)) continue;
            const std::size_t at = static_cast<std::size_t>(s);
            const double X[3] = {m_x[0][at], m_x[1][at], m_x[2][at]};
            const double Y[3] = {m_y[0][at], m_y[1][at], m_y[2][at]};
            bool far = false;
            for (int k = 0; k < 3; ++k)
                if (std::fabs(X[k]) > kNoValueLimit || std::fabs(Y[k]) > kNoValueLimit) far = true;
            if (far) continue;
            constexpr double kMargin = 0.0011;
            if (x < std::min({X[0], X[1], X[2]}) - kMargin ||
                x > std::max({X[0], X[1], X[2]}) + kMargin ||
                y < std::min({Y[0], Y[1], Y[2]}) - kMargin ||
                y > std::max({Y[0], Y[1], Y[2]}) + kMargin)
                continue;
            if (PointInPolygon(X, Y, 3, x, y) != 0) return s;
        }
        return -1;
    }
};

struct Mesh {
    std::string name;
    int cells;  // (cells + 1)^2 points, two triangles a cell
    double spacing;
    double jitter;  // of each point, as a share of the spacing
    unsigned seed;
    double origin = 0;  // of the mesh, in X and Y
};

class FineBucketTest : public SurfaceTestJob, public ::testing::WithParamInterface<Mesh> {
protected:
    void Build(ScannedModel& m, const Mesh& mesh)
    {
        std::mt19937 rng(mesh.seed);
        std::uniform_real_distribution<double> u(-mesh.jitter, mesh.jitter);
        const int n = mesh.cells;
        auto number = [n](int i, int j) { return 1 + i * (n + 1) + j; };
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                Add(number(i, j), mesh.origin + (i + u(rng)) * mesh.spacing,
                    mesh.origin + (j + u(rng)) * mesh.spacing,
                    static_cast<float>(i * 0.37 + j * 0.11));
        Index();
        Bind(m);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                int a = number(i, j), b = number(i + 1, j), c = number(i + 1, j + 1),
                    e = number(i, j + 1);
                m.AppendTriangle(a, b, c, m_points.FindPoint(a), m_points.FindPoint(b),
                                 m_points.FindPoint(c));
                m.AppendTriangle(a, c, e, m_points.FindPoint(a), m_points.FindPoint(c),
                                 m_points.FindPoint(e));
            }
    }

    // Random places, the model's corners (where up to six triangles meet),
    // edge midpoints (two), and places just outside.
    void ExpectSameAsScan(ScannedModel& m, const Mesh& mesh, int queries)
    {
        std::mt19937 rng(mesh.seed + 1);
        const double side = mesh.cells * mesh.spacing;
        std::uniform_real_distribution<double> u(mesh.origin - 0.05 * side,
                                                 mesh.origin + 1.05 * side);
        const int count = m.GetTriangleCount();
        for (int k = 0; k < queries; ++k) {
            double x = u(rng), y = u(rng);
            const int s = std::uniform_int_distribution<int>(0, count - 1)(rng);
            if (k % 3 == 1) {
                x = m.GetX1(s);
                y = m.GetY1(s);
            } else if (k % 3 == 2) {
                x = (m.GetX0(s) + m.GetX2(s)) / 2;
                y = (m.GetY0(s) + m.GetY2(s)) / 2;
            }
            // Twice: the first search of a bucket scans it, the second its part.
            const int expect = m.ScanWholeBucket(x, y);
            ASSERT_EQ(m.FindTriangle(x, y), expect) << mesh.name << " at " << x << "," << y;
            ASSERT_EQ(m.FindTriangle(x, y), expect) << mesh.name << " at " << x << "," << y;
            ASSERT_EQ(Bits(m.HeightAt(x, y)), Bits(m.ScannedHeight(x, y)))
                << mesh.name << " at " << x << "," << y;
        }
        // On the edges of triangles' widened boxes, and the nearest places
        // either side of them, where a box kept less exactly would answer
        // otherwise.
        for (int k = 0; k < queries / 10; ++k) {
            const int s = std::uniform_int_distribution<int>(0, count - 1)(rng);
            const double lowX = std::min({m.GetX0(s), m.GetX1(s), m.GetX2(s)}) - 0.0011;
            const double highY = std::max({m.GetY0(s), m.GetY1(s), m.GetY2(s)}) + 0.0011;
            const double x0 = m.GetX0(s), y0 = m.GetY0(s);
            for (auto [x, y] : {std::pair{lowX, y0},
                                {std::nextafter(lowX, -1e300), y0},
                                {std::nextafter(lowX, 1e300), y0},
                                {x0, highY},
                                {x0, std::nextafter(highY, 1e300)},
                                {x0, std::nextafter(highY, -1e300)}}) {
                const int expect = m.ScanWholeBucket(x, y);
                ASSERT_EQ(m.FindTriangle(x, y), expect) << mesh.name << " at " << x << "," << y;
                ASSERT_EQ(m.FindTriangle(x, y), expect) << mesh.name << " at " << x << "," << y;
                ASSERT_EQ(Bits(m.HeightAt(x, y)), Bits(m.ScannedHeight(x, y)))
                    << mesh.name << " at " << x << "," << y;
            }
        }
    }
};

TEST_P(FineBucketTest, SameTriangleAsTheWholeBucketScan)
{
    ScannedModel m;
    Build(m, GetParam());
    ExpectSameAsScan(m, GetParam(), 6000);
}

TEST_P(FineBucketTest, EditsBetweenSearchesAreSeen)
{
    const Mesh& mesh = GetParam();
    ScannedModel m;
    Build(m, mesh);
    ExpectSameAsScan(m, mesh, 1500);
    std::mt19937 rng(mesh.seed + 2);
    auto any = [&] { return std::uniform_int_distribution<int>(0, m.GetTriangleCount() - 1)(rng); };
    // Deleted triangles.
    for (int k = 0; k < 50; ++k) m.DeleteTriangle(any());
    ExpectSameAsScan(m, mesh, 1500);
    // A corner moved without telling the buckets, then with.
    for (int k = 0; k < 30; ++k) {
        const int s = any();
        m.SetX1(s, m.GetX1(s) + mesh.spacing * 0.4);
    }
    ExpectSameAsScan(m, mesh, 1500);
    const int s = any();
    m.RemoveFromBuckets(s);
    m.SetY2(s, m.GetY2(s) - mesh.spacing * 0.3);
    m.AddToBuckets(s);
    ExpectSameAsScan(m, mesh, 1500);
    // The grid built again.
    m.SetGridDirty();
    ExpectSameAsScan(m, mesh, 1500);
}

// The heights a search gives with the triangle are the ones its records give
// at that moment, whatever changed since the search last looked: heights and
// design heights, a corner's point number or cached index, deleted
// triangles, and the kind of the model.
TEST_P(FineBucketTest, HeightsGivenWithTheTriangleAreTheRecordsHeights)
{
    const Mesh& mesh = GetParam();
    ScannedModel m;
    Build(m, mesh);
    for (int i = 0; i < m_points.GetCount(); i += 3)
        m_points.SetDesignHeight(i, static_cast<float>(40 + 0.01 * i));
    std::mt19937 rng(mesh.seed + 3);
    const double side = mesh.cells * mesh.spacing;
    std::uniform_real_distribution<double> u(mesh.origin, mesh.origin + side);
    auto any = [&] { return std::uniform_int_distribution<int>(0, m.GetTriangleCount() - 1)(rng); };
    auto missing = [](double z) { return !(std::fabs(z) <= Basetri::kNoValueLimit); };
    int known = 0;
    // Random places, every third one in the triangle just edited.
    double editedX = mesh.origin, editedY = mesh.origin;
    auto expectHeights = [&](int queries) {
        for (int k = 0; k < queries; ++k) {
            const double x = k % 3 ? u(rng) : editedX, y = k % 3 ? u(rng) : editedY;
            double X[3], Y[3], Z[3];
            bool heightsKnown = false;
            const int t = m.FindTriangle(x, y, X, Y, Z, heightsKnown);
            ASSERT_EQ(t, m.ScanWholeBucket(x, y)) << mesh.name << " at " << x << "," << y;
            if (t < 0 || !heightsKnown) continue;
            ++known;
            const double expect[3] = {m.GetHeight0(t), m.GetHeight1(t), m.GetHeight2(t)};
            for (int j = 0; j < 3; ++j) {
                if (missing(expect[j]))
                    EXPECT_TRUE(missing(Z[j])) << mesh.name << " slot " << t;
                else
                    ASSERT_EQ(Z[j], expect[j]) << mesh.name << " slot " << t << " corner " << j;
            }
        }
    };
    for (int kind : {0, 1, 2, 4}) {
        m.SetSurfaceKind(kind);
        expectHeights(3000);
        for (int round = 0; round < 6; ++round) {
            const int s = any();
            editedX = (m.GetX0(s) + m.GetX1(s) + m.GetX2(s)) / 3;
            editedY = (m.GetY0(s) + m.GetY1(s) + m.GetY2(s)) / 3;
            switch (round) {
            case 0:
                m_points.SetHeight(m.GetIndex0(s), static_cast<float>(round + kind));
                break;
            case 1:
                m_points.SetDesignHeight(m.GetIndex1(s), 1e15f);
                break;
            case 2:
                m.SetP2(s, -1);  // deleted
                break;
            case 3:
                m.SetP0(s, m.GetP1(any()));
                break;
            case 4:
                m.SetIndex1(s, 0);  // a stale cached index
                break;
            default:
                m.DeleteTriangle(s);
                break;
            }
            // Just after the change and once the search has taken it in.
            expectHeights(200);
            expectHeights(3000);
        }
    }
    EXPECT_GT(known, 1000) << "the search never gave its heights";
}

// Buckets built again and again as the triangles move (the portions of memory
// their parts lie in reused or dropped) keep giving the scan's answers, and
// the memory held stays within a few times what one build needs.
TEST_P(FineBucketTest, BuildingBucketsOverAndOverKeepsTheirMemoryBounded)
{
    const Mesh& mesh = GetParam();
    ScannedModel m;
    Build(m, mesh);
    ExpectSameAsScan(m, mesh, 3000);
    const std::size_t first = m.GetSearchIndexBytes();
    std::mt19937 rng(mesh.seed + 4);
    auto any = [&] { return std::uniform_int_distribution<int>(0, m.GetTriangleCount() - 1)(rng); };
    std::size_t most = first;
    for (int round = 0; round < 25; ++round) {
        for (int k = 0; k < 300; ++k) {
            const int s = any();
            m.RemoveFromBuckets(s);
            m.SetX1(s, m.GetX1(s) + mesh.spacing * (round % 2 ? -0.35 : 0.35));
            m.AddToBuckets(s);
        }
        ExpectSameAsScan(m, mesh, 1500);
        most = std::max(most, m.GetSearchIndexBytes());
    }
    EXPECT_LT(most, 3 * first + (std::size_t{12} << 20)) << mesh.name;
}

const Mesh kMeshes[] = {
    {"Square", 150, 1.0, 0, 31},  // 45,000 triangles, many shared corners
    {"Jittered", 150, 2.5, 0.3, 32},
    {"Fine", 120, 0.01, 0.2, 33},
    {"Coarse", 100, 30.0, 0.25, 34},
    // Far from the origin, as grid coordinates are: floats there are a
    // quarter of a unit apart.
    {"FarFromOrigin", 120, 0.7, 0.3, 35, 2.5e6},
};

INSTANTIATE_TEST_SUITE_P(Meshes, FineBucketTest, ::testing::ValuesIn(kMeshes),
                         [](const ::testing::TestParamInfo<Mesh>& info) {
                             return info.param.name;
                         });

}  // namespace
