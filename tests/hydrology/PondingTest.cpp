// Fix ponding and pond depth on small gridded surfaces. The pond levels are
// checked against a fill computed here by a different method (repeated
// relaxation to the lowest spill level, with no queue), and the fill's result
// against what it promises: every point drains to the edge at its grade.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/Geometry.h"
#include "fields/Field.h"
#include "hydrology/Ponding.h"
#include "surface/Basetri.h"

#include "tests/support/SurfaceTestJob.h"

namespace {

using HeightFn = std::function<double(double x, double y)>;

class PondingTest : public SurfaceTestJob {
protected:
    static constexpr int kN = 20;       // cells a side
    static constexpr double kD = 10.0;  // cell size

    static int Number(int i, int j) { return 1 + i * (kN + 1) + j; }

    // A (kN + 1)^2 grid of points, natural heights and design heights by the
    // functions, two triangles a cell.
    void Grid(const HeightFn& natural, const HeightFn& design)
    {
        for (int i = 0; i <= kN; ++i)
            for (int j = 0; j <= kN; ++j)
                Add(Number(i, j), i * kD, j * kD, static_cast<float>(natural(i * kD, j * kD)),
                    static_cast<float>(design(i * kD, j * kD)));
        Index();
        Bind(m_model);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                int a = Number(i, j), b = Number(i + 1, j), c = Number(i + 1, j + 1),
                    e = Number(i, j + 1);
                Tri(a, b, c);
                Tri(a, c, e);
            }
    }

    void Tri(int a, int b, int c)
    {
        m_model.AppendTriangle(a, b, c, m_points.FindPoint(a), m_points.FindPoint(b),
                               m_points.FindPoint(c));
    }

    // One closed square section over the whole grid (and a little more).
    void OneSection(std::uint16_t type, double minX, bool useMinX = false)
    {
        const double lo = -1, hi = kN * kD + 1;
        int v[4] = {m_field.AddVertex(lo, lo), m_field.AddVertex(hi, lo), m_field.AddVertex(hi, hi),
                    m_field.AddVertex(lo, hi)};
        std::vector<std::uint16_t> links;
        for (int k = 0; k < 4; ++k)
            links.push_back(static_cast<std::uint16_t>(m_field.AddLink(v[k], v[(k + 1) % 4])));
        m_field.AddSection(links);
        m_field.SetSectionDefaults();
        m_field.m_type[0] = type;
        m_field.m_minX[0] = minX;
        m_field.m_useMinX[0] = useMinX ? 1 : 0;
    }

    CPondingContext Context()
    {
        CPondingContext c;
        c.points = &m_points;
        c.attributes = &m_attributes;
        c.field = &m_field;
        c.currentModel = [this]() -> Basetri* { return &m_model; };
        c.status = [this](const std::string& s) { m_status.push_back(s); };
        return c;
    }

    // The neighbours of every point of the grid, by record index.
    std::map<int, std::set<int>> Neighbours()
    {
        std::map<int, std::set<int>> n;
        for (int s = 0; s < m_model.GetTriangleCount(); ++s) {
            int r[3] = {m_model.GetIndex0(s), m_model.GetIndex1(s), m_model.GetIndex2(s)};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    if (a != b) n[r[a]].insert(r[b]);
        }
        return n;
    }

    static bool OnEdge(int i, int j) { return i == 0 || j == 0 || i == kN || j == kN; }
    int Record(int i, int j) { return m_points.FindPoint(Number(i, j)); }
    double Dist(int a, int b)
    {
        return PointDistance(m_points.GetX(a), m_points.GetY(a), m_points.GetX(b),
                             m_points.GetY(b));
    }

    // The level water fills to on the grid at grade g, by relaxation: edge
    // points keep their height, every other point takes the larger of its
    // height and the lowest neighbour level plus the rise, until nothing moves.
    std::vector<double> RelaxedFill(const std::vector<double>& h, double g)
    {
        auto nb = Neighbours();
        std::vector<double> w(h.size(), 1e300);
        for (int i = 0; i <= kN; ++i)
            for (int j = 0; j <= kN; ++j)
                if (OnEdge(i, j))
                    w[static_cast<std::size_t>(Record(i, j))] =
                        h[static_cast<std::size_t>(Record(i, j))];
        for (bool moved = true; moved;) {
            moved = false;
            for (auto& [q, ps] : nb) {
                const auto k = static_cast<std::size_t>(q);
                double best = 1e300;
                for (int p : ps)
                    best = std::min(best, w[static_cast<std::size_t>(p)] + Dist(p, q) * g / 100);
                const double level = std::max(h[k], best);
                if (level < w[k]) {
                    w[k] = level;
                    moved = true;
                }
            }
        }
        return w;
    }

    std::vector<double> Heights(bool design)
    {
        std::vector<double> h;
        for (int r = 0; r < m_points.GetCount(); ++r)
            h.push_back(design ? m_points.GetDesignHeight(r) : m_points.GetHeight(r));
        return h;
    }

    // Every inner point reaches the edge by steps that each fall by at least
    // distance × g / 100 (less a float's rounding).
    void ExpectDrainsEverywhere(double g)
    {
        auto nb = Neighbours();
        std::vector<double> z = Heights(true);
        std::vector<int> order;
        for (auto& [q, ps] : nb) order.push_back(q);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return z[a] < z[b]; });
        std::set<int> drains;
        for (int i = 0; i <= kN; ++i)
            for (int j = 0; j <= kN; ++j)
                if (OnEdge(i, j)) drains.insert(Record(i, j));
        // Repeated passes, so that points of equal height (a level pond at
        // grade 0) find their way out whatever the sort put first.
        for (bool grew = true; grew;) {
            grew = false;
            for (int q : order) {
                if (drains.count(q)) continue;
                for (int p : nb[q])
                    if (drains.count(p) && z[q] >= z[p] + Dist(p, q) * g / 100 - 1e-4) {
                        drains.insert(q);
                        grew = true;
                        break;
                    }
            }
        }
        for (int q : order)
            if (!drains.count(q))
                ADD_FAILURE() << "point " << m_points.GetPointNumber(q) << " at "
                              << m_points.GetX(q) << "," << m_points.GetY(q) << " is a sink";
    }

    Basetri m_model;
    CField m_field;
    std::vector<std::string> m_status;
};

// A plane falling to the south-west at 1 %, with a hollow.
double Plane(double x, double y)
{
    return 10 + 0.01 * (x + y);
}
double Pit(double x, double y)
{
    const double r = std::hypot(x - 100, y - 100);
    return Plane(x, y) - std::max(0.0, 2.0 - r / 20);
}
// A wide hollow with a deeper pit inside it, off centre.
double Nested(double x, double y)
{
    const double outer = std::max(0.0, 3.0 - std::hypot(x - 100, y - 100) / 25);
    const double inner = std::max(0.0, 1.5 - std::hypot(x - 120, y - 90) / 10);
    return Plane(x, y) - outer - inner;
}

struct FillCase {
    const char* name;
    double (*design)(double, double);
    double grade;
};

class PondingFillTest : public PondingTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(PondingFillTest, EveryPointDrainsToTheEdgeAtTheMinimumGrade)
{
    const FillCase& c = GetParam();
    Grid(Plane, c.design);
    OneSection(CField::kAllWay, -c.grade);  // |MinX|, whatever its sign and switch
    const std::vector<double> before = Heights(true);
    CPondingContext context = Context();
    const int raised = CPonding().FixPonding(&m_model, context, true, false, false);
    EXPECT_GT(raised, 0);
    ExpectDrainsEverywhere(c.grade);

    const std::vector<double> after = Heights(true);
    for (int i = 0; i <= kN; ++i)
        for (int j = 0; j <= kN; ++j) {
            const auto r = static_cast<std::size_t>(Record(i, j));
            EXPECT_GE(after[r], before[r]) << i << "," << j;  // only ever raised
            if (OnEdge(i, j)) {
                EXPECT_EQ(after[r], before[r]) << i << "," << j;
            }
        }
    // Points far from the hollow were high enough already.
    if (c.grade < 1.0) {
        EXPECT_EQ(after[static_cast<std::size_t>(Record(18, 3))],
                  before[static_cast<std::size_t>(Record(18, 3))]);
    }
    ASSERT_FALSE(m_status.empty());
    EXPECT_EQ(m_status.front().rfind("Fill ", 0), 0u);
    EXPECT_EQ(m_status.back(), "Fixed up ponding");
    EXPECT_EQ(m_attributes.FindColumn("minGrade"), -1);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PondingFillTest,
                         ::testing::Values(FillCase{"OnePit", Pit, 0.5},
                                           FillCase{"NestedPits", Nested, 0.5},
                                           FillCase{"OnePitFlat", Pit, 0.0},
                                           FillCase{"NestedPitsSteep", Nested, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PondingTest, ASurfaceThatDrainsIsLeftAsItIs)
{
    Grid(Plane, Plane);
    OneSection(CField::kAllWay, 0.5);
    const std::vector<double> before = Heights(true);
    CPondingContext context = Context();
    EXPECT_EQ(CPonding().FixPonding(&m_model, context, true, false, false), 0);
    EXPECT_EQ(Heights(true), before);
}

// Edge points of equal height leave the queue in the order the triangles
// first name them, whatever order the records are in: the point inside is
// reached, and raised, from the corner the first triangle names first.
TEST_F(PondingTest, EqualHeightsLeaveInTheOrderTheTrianglesNameThem)
{
    // Records in the order D, C, B, A, Q; the triangles name A, B, Q, C, D.
    Add(4, 0, 100, 10, 10);
    Add(3, 100, 100, 10, 10);
    Add(2, 100, 0, 10, 10);
    Add(1, 0, 0, 10, 10);
    Add(5, 30, 60, 0, 0);
    Index();
    Bind(m_model);
    Tri(1, 2, 5);
    Tri(2, 3, 5);
    Tri(3, 4, 5);
    Tri(4, 1, 5);
    OneSection(CField::kAllWay, 1.0);
    CPondingContext context = Context();
    EXPECT_EQ(CPonding().FixPonding(&m_model, context, true, false, false), 1);
    const int q = m_points.FindPoint(5), a = m_points.FindPoint(1);
    // From A, 67.08 away (not from D, the nearest, nor from the first record).
    EXPECT_EQ(m_points.GetDesignHeight(q), static_cast<float>(10 + Dist(a, q) * 1.0 / 100));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(m_points.GetDesignHeight(m_points.FindPoint(n)), 10);
}

TEST_F(PondingTest, AVariableSectionUsesItsSmallestSwitchedLimit)
{
    // A flat design: every inner point must rise at its grade from the edge.
    // The point one cell in from the west edge is reached straight from the
    // edge or along a diagonal, so it rises 10 to 14.2 m times the grade.
    Grid(Plane, [](double, double) { return 5.0; });
    OneSection(CField::kVariable, 0.8, true);  // above the default: no effect
    m_field.m_useMaxY[0] = 1;
    m_field.m_maxY[0] = -0.01;
    m_field.m_maxX[0] = 0.001;  // switched off: not used
    CPondingContext context = Context();
    CPonding().FixPonding(&m_model, context, true, false, false);
    const auto rise = [&]() { return m_points.GetDesignHeight(Record(1, 10)) - 5.0; };
    EXPECT_GE(rise(), 10 * 0.01 / 100 - 1e-6);
    EXPECT_LE(rise(), 14.2 * 0.01 / 100 + 1e-6);
    ExpectDrainsEverywhere(0.01);

    // With every switch off the default 0.03 % applies.
    for (int r = 0; r < m_points.GetCount(); ++r) m_points.SetDesignHeight(r, 5.0f);
    m_field.m_useMinX[0] = m_field.m_useMaxY[0] = 0;
    CPonding().FixPonding(&m_model, context, true, false, false);
    EXPECT_GE(rise(), 10 * 0.03 / 100 - 1e-6);
    EXPECT_LE(rise(), 14.2 * 0.03 / 100 + 1e-6);
    ExpectDrainsEverywhere(0.03);
}

TEST_F(PondingTest, EdgePointsInsideAStopAreRaisedLikeInnerPoints)
{
    Grid(Plane, [](double, double) { return 5.0; });
    OneSection(CField::kAllWay, 1.0);
    CPondingContext context = Context();
    context.insideStop = [](double x, double) { return x < 1; };  // the whole west edge
    CPonding().FixPonding(&m_model, context, true, false, false);
    EXPECT_GT(m_points.GetDesignHeight(Record(0, 10)), 5.0);
    EXPECT_EQ(m_points.GetDesignHeight(Record(kN, 10)), 5.0);
}

TEST_F(PondingTest, NothingToFillIsToldAndChangesNothing)
{
    Grid(Plane, Pit);  // the field has no section, so no triangle touches one
    const std::vector<double> before = Heights(true);
    CPondingContext context = Context();
    EXPECT_EQ(CPonding().FixPonding(&m_model, context, true, false, false), -1);
    EXPECT_EQ(Heights(true), before);
    EXPECT_EQ(m_prompt.Scripted()->Texts().back(), CPonding::kNoUsableTriangles);

    Basetri empty;
    Bind(empty);
    EXPECT_EQ(CPonding().FixPonding(&empty, context, true, false, false), -1);
    EXPECT_EQ(m_prompt.Scripted()->Texts().back(), CPonding::kNoDesignTriangles);
}

TEST_F(PondingTest, AllTrianglesFillsWithoutAField)
{
    Grid(Plane, Pit);
    CPondingContext context = Context();
    context.field = nullptr;
    EXPECT_GT(CPonding().FixPonding(&m_model, context, true, false, true), 0);
    ExpectDrainsEverywhere(CPonding::kDefaultMinGrade);
}

TEST_F(PondingTest, PondDepthOfAPitMatchesAnIndependentFill)
{
    Grid(Pit, Plane);
    m_model.SetSurfaceKind(0);
    CPondingContext context = Context();
    CPonding().CalcPondDepth(&m_model, context, 0.0);
    const std::vector<double> h = Heights(false);
    const std::vector<double> w = RelaxedFill(h, 0.0);
    int ponded = 0;
    for (std::size_t r = 0; r < h.size(); ++r) {
        const double depth = m_attributes.GetDoubleByName("PondDepth", static_cast<int>(r));
        EXPECT_DOUBLE_EQ(m_attributes.GetDoubleByName("TempHeight", static_cast<int>(r)), w[r]);
        EXPECT_DOUBLE_EQ(depth, h[r] - w[r]);
        EXPECT_LE(depth, 0.0);
        if (depth < 0) ++ponded;
    }
    EXPECT_GT(ponded, 5);
    // The deepest point stands under the spill level less its own height.
    const auto centre = static_cast<std::size_t>(Record(10, 10));
    EXPECT_LT(m_attributes.GetDoubleByName("PondDepth", static_cast<int>(centre)), -1.0);
}

TEST_F(PondingTest, PondDepthOnADrainingSurfaceIsZero)
{
    Grid(Plane, Plane);
    m_model.SetSurfaceKind(1);
    CPondingContext context = Context();
    CPonding().CalcPondDepth(&m_model, context, 0.0);
    for (int r = 0; r < m_points.GetCount(); ++r)
        EXPECT_EQ(m_attributes.GetDoubleByName("PondDepth", r), 0.0);

    // At a grade steeper than the plane's, the uphill points pond too.
    CPonding().CalcPondDepth(&m_model, context, 3.0);
    EXPECT_LT(m_attributes.GetDoubleByName("PondDepth", Record(10, 10)), 0.0);
    const std::vector<double> w = RelaxedFill(Heights(true), 3.0);
    for (int r = 0; r < m_points.GetCount(); ++r)
        EXPECT_GE(m_attributes.GetDoubleByName("TempHeight", r),
                  w[static_cast<std::size_t>(r)] - 1e-9);
}

TEST_F(PondingTest, CalcPondingUsesTheNaturalSurfaceAndKeepsHeights)
{
    Grid(Nested, Plane);
    const int gone = Add(9999, 500, 500, 1.0f, 2.0f);
    m_points.DeletePoint(9999, false);
    const std::vector<double> natural = Heights(false), design = Heights(true);
    CPondingContext context = Context();
    bool selected = false;
    context.selectNaturalSurface = [&]() { selected = true; };
    CPonding().FixPonding(nullptr, context, true, true, false);  // the pond-depth mode
    EXPECT_TRUE(selected);
    EXPECT_EQ(Heights(false), natural);
    EXPECT_EQ(Heights(true), design);
    const std::vector<double> w = RelaxedFill(natural, 0.0);
    for (int i = 0; i <= kN; ++i)
        for (int j = 0; j <= kN; ++j) {
            const auto r = static_cast<std::size_t>(Record(i, j));
            EXPECT_DOUBLE_EQ(m_attributes.GetDoubleByName("TempHeight", static_cast<int>(r)), w[r]);
        }
    // The deleted record gets both attributes too.
    EXPECT_EQ(m_attributes.GetDoubleByName("PondDepth", gone), 0.0);
    EXPECT_DOUBLE_EQ(m_attributes.GetDoubleByName("TempHeight", gone), 1.0);

    // A second run reuses the columns; the fill then drops "TempHeight".
    const int columns = m_attributes.GetColumnCount();
    CPonding().CalcPonding(context, false);
    EXPECT_EQ(m_attributes.GetColumnCount(), columns);
    context.field = nullptr;
    CPonding().FixPonding(&m_model, context, true, false, true);
    EXPECT_EQ(m_attributes.FindColumn("TempHeight"), -1);
    EXPECT_GE(m_attributes.FindColumn("PondDepth"), 0);
}

TEST_F(PondingTest, PondDepthRefusesOtherSurfacesAndEmptyModels)
{
    Grid(Pit, Plane);
    CPondingContext context = Context();
    m_model.SetSurfaceKind(2);
    CPonding().CalcPondDepth(&m_model, context, 0.0);
    EXPECT_EQ(m_prompt.Scripted()->Texts().back(), CPonding::kWrongSurfaceKind);
    EXPECT_EQ(m_attributes.FindColumn("TempHeight"), -1);

    Basetri empty;
    Bind(empty);
    empty.SetSurfaceKind(0);
    CPonding().CalcPondDepth(&empty, context, 0.0);
    EXPECT_EQ(m_prompt.Scripted()->Texts().back(), CPonding::kNoNaturalTriangles);
    EXPECT_GE(m_attributes.FindColumn("TempHeight"), 0);
    EXPECT_EQ(m_attributes.FindColumn("PondDepth"), -1);
}

}  // namespace
