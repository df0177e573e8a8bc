// Forming triangle models: Delaunay properties on generated point sets, the
// filters, failures that must keep the previous model, and TriangulateList.
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <array>
#include <set>

#include "platform/Progress.h"
#include "tests/support/SurfaceTestJob.h"

namespace {

using Tri = std::array<int, 3>;

// Corners in ascending order make two triangles over the same points equal, whichever corner comes
// first and whichever way round they run: (7, 2, 5) and (5, 7, 2) both become (2, 5, 7).
Tri Sorted(int a, int b, int c)
{
    Tri t{a, b, c};
    std::sort(t.begin(), t.end());
    return t;
}

// The radius is kept squared so that callers compare it with squared distances and need no root.
// With ok false the other fields are plain zeros and must not be read as a circle.
struct Circle {
    double x, y, r2;
    bool ok;
};

// Solves for the point equally far from the three corners. The divisor d is four times the signed
// area, so the winding cancels out. For (0,0), (2,0), (0,2): d = 8, the centre is (8/8, 8/8) =
// (1,1) and r2 = 2.
Circle CircleOf(double ax, double ay, double bx, double by, double cx, double cy)
{
    double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    // Corners on one line have no circle, and the division below would give infinities. The limit
    // catches only a d that is practically zero; a very thin triangle still gets its huge circle.
    if (std::fabs(d) < 1e-300) return {0, 0, 0, false};
    double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    return {ux, uy, (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy), true};
}

// Half the cross product of two sides taken from the first corner. The absolute value makes the
// result independent of the winding, so areas can be summed without cancelling out.
double Area(double ax, double ay, double bx, double by, double cx, double cy)
{
    return std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
}

// Area of the convex hull (monotone chain).
double HullArea(std::vector<std::pair<double, double>> p)
{
    // The chain needs the points by X, then Y: the first pass walks them left to right for the
    // lower side, the second walks back for the upper side. At least one point is required, as
    // p.size() - 1 is unsigned.
    std::sort(p.begin(), p.end());
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) -
               (a.second - o.second) * (b.first - o.first);
    };
    // The first pass stores p.size() points at most and the second one fewer, so twice the count
    // is enough even when nothing is popped.
    std::vector<std::pair<double, double>> h(2 * p.size());
    std::size_t k = 0;
    // A new point pops those before it that would not make a left turn. Because the test is <= 0,
    // points lying along a hull edge are dropped too, which leaves the area unchanged.
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The rightmost point already ends the lower side, so the walk back starts with the one before
    // it. The limit t keeps this pass from popping anything of the finished lower side.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The second pass ends on the point the first one started from; without dropping that repeat
    // the ring would hold it twice.
    h.resize(k - 1);
    // Shoelace sum over the ring, with the modulo joining the last corner to the first. A unit
    // square sums to 2 and so gives an area of 1.
    double a = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        auto& u = h[i];
        auto& v = h[(i + 1) % h.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return std::fabs(a) / 2;
}

// Tests take their expectations from their own copies of the points or from plain geometry, and
// use the model's accessors only to read what was formed. That keeps the checks independent of the
// forming code.
class FormTriTest : public SurfaceTestJob {
protected:
    struct Pt {
        int number;
        double x, y;
    };

    // Points numbered from 1 in a square whose lower left corner is at (1000, 5000). A seed
    // repeats its points in later runs, but how the distribution maps the generator's numbers is
    // up to the standard library, so tests should check properties rather than particular
    // coordinates.
    std::vector<Pt> AddRandom(int n, unsigned seed, double size = 100.0)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, size);
        std::vector<Pt> pts;
        for (int i = 0; i < n; ++i) {
            // Braces evaluate their items from left to right, so X takes its random number before
            // Y. In a function call's arguments that order would be open.
            Pt p{i + 1, 1000 + u(rng), 5000 + u(rng)};
            Add(p.number, p.x, p.y, static_cast<float>(10 + 0.01 * p.x));
            pts.push_back(p);
        }
        Index();
        return pts;
    }

    // A set of sorted corners disregards slot order and winding, so models formed or read in
    // different ways can be compared. It holds point numbers only: positions, colours and flags
    // need a comparison of their own.
    std::set<Tri> ModelTriangles(Basetri& m)
    {
        std::set<Tri> out;
        for (int s = 0; s < m.GetTriangleCount(); ++s)
            if (!m.IsDeleted(s)) out.insert(Sorted(m.GetP0(s), m.GetP1(s), m.GetP2(s)));
        return out;
    }

    // Every circumcircle is empty of the given points (beyond a relative tolerance).
    void ExpectEmptyCircles(Basetri& m, const std::vector<Pt>& pts)
    {
        // Compares each triangle with each given point, so the cost grows with the product of the
        // two counts. A failed ASSERT here leaves only this helper, and the calling test goes on.
        for (int s = 0; s < m.GetTriangleCount(); ++s) {
            Circle c =
                CircleOf(m.GetX0(s), m.GetY0(s), m.GetX1(s), m.GetY1(s), m.GetX2(s), m.GetY2(s));
            ASSERT_TRUE(c.ok);
            for (const Pt& p : pts) {
                // The triangle's own corners lie on its circle, where rounding alone would decide
                // the outcome.
                if (p.number == m.GetP0(s) || p.number == m.GetP1(s) || p.number == m.GetP2(s))
                    continue;
                double d2 = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
                // The slack lets points on the circle pass, such as the fourth corner of a square
                // cell. For a cell of 5 by 5, r2 is 12.5, and a squared distance down to about
                // 12.4999999875 is accepted.
                EXPECT_GE(d2, c.r2 * (1 - 1e-9))
                    << "point " << p.number << " inside triangle " << s;
            }
        }
    }

    // Sums every slot without asking whether it is deleted, so it suits models just formed or
    // appended to. Overlapping triangles would count twice, which is what makes the comparison
    // with the hull's area meaningful.
    double ModelArea(Basetri& m)
    {
        double a = 0;
        for (int s = 0; s < m.GetTriangleCount(); ++s)
            a += Area(m.GetX0(s), m.GetY0(s), m.GetX1(s), m.GetY1(s), m.GetX2(s), m.GetY2(s));
        return a;
    }
};

}  // namespace

// Tries all 54,740 triples of the 70 points, each against up to 70 other places. The work grows
// with the fourth power of the count, so the set has to stay small.
TEST_F(FormTriTest, RandomPointsEqualTheDelaunayTriangulationWithTheSuperTriangle)
{
    std::vector<Pt> pts = AddRandom(70, 7);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);

    // Independent: every triple whose circumcircle is empty of the points and
    // of the super-triangle's corners (in the unit-square frame of forming).
    double minX = 1e25, minY = 1e25, maxX = -1e25, maxY = -1e25;
    for (const Pt& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // One scale for both axes, the larger extent. Scaling X and Y separately would turn circles
    // into ellipses and change which triples are Delaunay.
    double scale = std::max(maxX - minX, maxY - minY);
    // The three outer corners take places 0 to 2, so a point of pts sits three places further on
    // here; hence the - 3 when its number is looked up.
    std::vector<std::pair<double, double>> all = {{-0.51, -0.01}, {0.5, 2.0}, {1.51, -0.01}};
    for (const Pt& p : pts) all.push_back({(p.x - minX) / scale, (p.y - minY) / scale});
    std::set<Tri> expected;
    // Starting at 3 leaves out triples that use an outer corner: those triangles do not belong to
    // the model. The corners still take part in the test for emptiness below.
    for (std::size_t i = 3; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            for (std::size_t k = j + 1; k < all.size(); ++k) {
                Circle c = CircleOf(all[i].first, all[i].second, all[j].first, all[j].second,
                                    all[k].first, all[k].second);
                if (!c.ok) continue;
                bool empty = true;
                for (std::size_t q = 0; q < all.size() && empty; ++q) {
                    if (q == i || q == j || q == k) continue;
                    double dx = all[q].first - c.x, dy = all[q].second - c.y;
                    // Strictly greater, so a place exactly on the circle rules the triple out.
                    // Random points make such ties very unlikely; on a regular grid this reference
                    // would lose triangles.
                    empty = dx * dx + dy * dy > c.r2;
                }
                if (empty)
                    expected.insert(
                        Sorted(pts[i - 3].number, pts[j - 3].number, pts[k - 3].number));
            }
    EXPECT_EQ(ModelTriangles(model), expected);
    ExpectEmptyCircles(model, pts);
    // Only an upper limit: the outer corners lie at a finite distance and can fall inside the very
    // large circles of slivers along the hull, so the model may cover slightly less than the hull.
    EXPECT_LE(ModelArea(model), HullArea([&] {
                                    std::vector<std::pair<double, double>> v;
                                    for (const Pt& p : pts) v.push_back({p.x, p.y});
                                    return v;
                                }()) *
                                    (1 + 1e-12));
}

// With 1500 points there are some 561 million triples, too many for the exhaustive reference, so
// empty circles and the covered area stand in for it.
TEST_F(FormTriTest, LargerRandomSetsHaveEmptyCirclesAndNearlyFillTheHull)
{
    std::vector<Pt> pts = AddRandom(1500, 11);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    ExpectEmptyCircles(model, pts);
    std::vector<std::pair<double, double>> v;
    for (const Pt& p : pts) v.push_back({p.x, p.y});
    double hull = HullArea(v);
    double area = ModelArea(model);
    EXPECT_LE(area, hull * (1 + 1e-12));
    EXPECT_GE(area, hull * 0.97);  // only slivers along the hull may be missing
    // Triangles do not overlap: every edge has at most two triangles.
    std::vector<int> P0, P1, P2, N0, N1, N2;
    platform::ScriptedPrompt* prompt = m_prompt.Scripted();
    // The contents of the neighbour lists are not compared here. What counts is that building them
    // raises no prompt and gives one entry for each triangle.
    model.BuildNeighbours(P0, P1, P2, N0, N1, N2);
    EXPECT_EQ(prompt->Count(), 0u);
    EXPECT_EQ(static_cast<int>(P0.size()), model.GetTriangleCount());
}

// The four corners of each cell lie on one circle, so either diagonal is a valid choice. The test
// therefore checks count, area and circles, not particular triangles: 9 by 9 cells give 162
// triangles over 2025 square units.
TEST_F(FormTriTest, GridIsTriangulatedCompletelyWithEmptyCircles)
{
    std::vector<Pt> pts;
    int n = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            ++n;
            Add(n, 200 + 5.0 * i, 300 + 5.0 * j, 1.0f);
            pts.push_back({n, 200 + 5.0 * i, 300 + 5.0 * j});
        }
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_EQ(model.GetTriangleCount(), 2 * 9 * 9);
    EXPECT_NEAR(ModelArea(model), 45.0 * 45.0, 1e-6);
    ExpectEmptyCircles(model, pts);
}

// The same model object is used after the refusal, so a failed forming must leave it fit for the
// next one.
TEST_F(FormTriTest, ThreePointsFormOneTriangleAndTwoAreNotEnough)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    EXPECT_EQ(model.FormModel(nullptr, s), 0);
    // Fragments are searched for in place of the whole text, so the wording around them may change
    // without breaking the test.
    EXPECT_NE(m_prompt->LastText().find("2 points selected for triangulation"), std::string::npos);
    EXPECT_NE(m_prompt->LastText().find("\nThis is not enough to form triangles"),
              std::string::npos);

    Add(3, 3, 8);
    Index();
    EXPECT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_EQ(model.GetTriangleCount(), 1);
}

TEST_F(FormTriTest, CollinearAndRepeatedPointsGiveAValidModel)
{
    // Collinear points alone give no triangle, and no failure.
    for (int i = 0; i < 8; ++i) Add(i + 1, 10.0 * i, 5.0 * i);
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    // A minimum distance above zero could thin out the repeated points added below before they
    // reach the triangulation.
    s.minPointDistance = 0;
    // Having points but no triangle counts as success and returns 1, unlike too few points, which
    // returns 0.
    EXPECT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_EQ(model.GetTriangleCount(), 0);

    // One point off the line; points repeated at the same place (no minimum distance).
    Add(100, 30, 40);
    // The repeats carry numbers of their own, 200 to 207, at the exact places of points 1 to 8, so
    // they are separate records that share a position.
    for (int i = 0; i < 8; ++i) Add(200 + i, 10.0 * i, 5.0 * i);
    Index();
    EXPECT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_GT(model.GetTriangleCount(), 0);
    for (int t = 0; t < model.GetTriangleCount(); ++t) {
        // A triangle joining two points at the same place, or three along the line, would have no
        // area and be caught here.
        EXPECT_GT(Area(model.GetX0(t), model.GetY0(t), model.GetX1(t), model.GetY1(t),
                       model.GetX2(t), model.GetY2(t)),
                  1e-9);
    }
    std::vector<int> P0, P1, P2, N0, N1, N2;
    model.BuildNeighbours(P0, P1, P2, N0, N1, N2);
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(FormTriTest, MaximumSideDropsLongTriangles)
{
    AddRandom(300, 3);
    // The other points end at (1100, 5100), so any side to this one is at least about 283 long,
    // far over the limit of 10.
    Add(1000, 1300, 5300);  // far away: its triangles are long
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    s.maxTriangleSide = 10;
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    ASSERT_GT(model.GetTriangleCount(), 0);
    for (int t = 0; t < model.GetTriangleCount(); ++t) {
        EXPECT_LE(std::hypot(model.GetX0(t) - model.GetX1(t), model.GetY0(t) - model.GetY1(t)),
                  10.0 + 1e-6);
        EXPECT_LE(std::hypot(model.GetX1(t) - model.GetX2(t), model.GetY1(t) - model.GetY2(t)),
                  10.0 + 1e-6);
        EXPECT_LE(std::hypot(model.GetX2(t) - model.GetX0(t), model.GetY2(t) - model.GetY0(t)),
                  10.0 + 1e-6);
    }
    // The counter-check: without the limit the same points do give long sides, so the checks above
    // were not met merely because the data had none. Looking at one side of each triangle is
    // enough for that.
    FormSurfaceParams unlimited = Everything();
    ASSERT_EQ(model.FormModel(nullptr, unlimited), 1);
    bool anyLong = false;
    for (int t = 0; t < model.GetTriangleCount(); ++t)
        anyLong |=
            std::hypot(model.GetX0(t) - model.GetX1(t), model.GetY0(t) - model.GetY1(t)) > 10;
    EXPECT_TRUE(anyLong);
}

TEST_F(FormTriTest, FormedModelIsStoredAndReadBack)
{
    AddRandom(50, 5);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything(1, 3);
    s.kind = 0;
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_EQ(model.GetModelNumber(), 3);
    EXPECT_EQ(model.GetSurfaceKind(), 0);
    auto stream = m_surface->OpenStream("model3");
    ASSERT_TRUE(stream);
    // A stream of 256 bytes and 36 more for each triangle: 80 triangles would take 3136 bytes. A
    // change to the stored layout shows up here first.
    EXPECT_EQ(stream->Size(), 256u + 36u * static_cast<unsigned>(model.GetTriangleCount()));

    // A second object that shares no triangles with the first, so what it holds after reading can
    // only come from the stream.
    Basetri other;
    Bind(other);
    other.SetModelNumber(3);
    other.ReadModel(true);
    EXPECT_EQ(ModelTriangles(other), ModelTriangles(model));

    // Formed again over the stored model, and once more into another model
    // number, it stores the same bytes.
    const Bytes first = ReadStreamBytes(*m_surface->OpenStream("model3"));
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model3")), first);
    // The second argument is the model number. Storing under 4 must write the same bytes there and
    // leave the stream of model 3 as it was.
    FormSurfaceParams four = Everything(1, 4);
    four.kind = 0;
    ASSERT_EQ(model.FormModel(nullptr, four), 1);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model3")), first);
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model4")), first);
}

TEST_F(FormTriTest, FormedCornersTakeTheirPointsPositionsHeldOnce)
{
    AddRandom(400, 21);
    for (int areas : {0, 2}) {
        SCOPED_TRACE(areas);
        FormTri model;
        Bind(model);
        FormSurfaceParams s = Everything();
        if (areas) {
            // Two halves of the field, each formed from its own reading.
            s.useAreas = 1;
            // The halves meet at X = 1050 without overlapping, and together they cover the square
            // the random points lie in.
            s.areas = {{{1000, 1050, 1050, 1000}, {5000, 5000, 5100, 5100}},
                       {{1050, 1100, 1100, 1050}, {5000, 5000, 5100, 5100}}};
        }
        ASSERT_EQ(model.FormModel(nullptr, s), 1);
        ASSERT_GT(model.GetTriangleCount(), 100);
        for (int t = 0; t < model.GetTriangleCount(); ++t) {
            const std::int32_t r[3] = {model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)};
            const double x[3] = {model.GetX0(t), model.GetX1(t), model.GetX2(t)};
            const double y[3] = {model.GetY0(t), model.GetY1(t), model.GetY2(t)};
            for (int k = 0; k < 3; ++k) {
                // Checked before the row is used, since a negative index would make the two reads
                // below meaningless.
                ASSERT_GE(r[k], 0);
                // Compared exactly, not nearly: corners must take the record's own coordinates.
                // Positions scaled to the unit square and back could differ in the last digits.
                EXPECT_EQ(x[k], m_points.GetX(r[k]));
                EXPECT_EQ(y[k], m_points.GetY(r[k]));
            }
        }
        // Each point's position once for every reading of the points (and
        // the three corners of the bounding triangle).
        EXPECT_LE(model.GetCornerPlaces().Table().size(), (areas ? 2u : 1u) * (400u + 3u));
    }
}

TEST_F(FormTriTest, LockedSurfaceLeavesTheStoredModelAlone)
{
    AddRandom(20, 1);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    Bytes before = ReadStreamBytes(*m_surface->OpenStream("model1"));
    int count = model.GetTriangleCount();
    // With one more point a forming that went ahead would give another model, so the equal bytes
    // and count below show that nothing was formed.
    Add(500, 1050, 5050);
    Index();
    s.locked = true;
    EXPECT_EQ(model.FormModel(nullptr, s), 0);
    EXPECT_EQ(m_prompt->LastText(), "Surface is locked - command aborted");
    EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model1")), before);
    EXPECT_EQ(model.GetTriangleCount(), count);
}

TEST_F(FormTriTest, FailuresKeepThePreviousModel)
{
    AddRandom(200, 9);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    std::set<Tri> before = ModelTriangles(model);

    // No point in the height range.
    FormSurfaceParams high = Everything();
    // AddRandom gives heights of 10 + 0.01 X, here between 20 and 21, so this range leaves no
    // point at all.
    high.minHeight = 500;
    high.maxHeight = 600;
    EXPECT_EQ(model.FormModel(nullptr, high), 0);
    EXPECT_EQ(ModelTriangles(model), before);

    // The second area has no vertices.
    FormSurfaceParams areas = Everything();
    // The first area alone would be enough to form triangles; one area without vertices must still
    // refuse the whole forming.
    areas.useAreas = 1;
    areas.areas.push_back({{1000, 1100, 1100, 1000}, {5000, 5000, 5100, 5100}});
    areas.areas.push_back({});
    EXPECT_EQ(model.FormModel(nullptr, areas), 0);
    EXPECT_EQ(m_prompt->LastText(), "No surface area defined");
    EXPECT_EQ(ModelTriangles(model), before);

    // Cancelled part-way.
    auto progress = std::make_shared<platform::NullProgress>();
    platform::SetCurrentProgress(progress);
    progress->Token().Cancel();
    EXPECT_EQ(model.FormModel(nullptr, s), 0);
    // The progress is shared by the whole process. Left in place, its cancelled token would also
    // stop formings that come later.
    platform::SetCurrentProgress(nullptr);
    EXPECT_EQ(ModelTriangles(model), before);
}

// A failed forming puts back the previous model slot for slot, with the
// corner positions it held, whether they were the records' positions or not.
TEST_F(FormTriTest, FailuresKeepThePreviousModelWhole)
{
    // The change is a plain function pointer, so its lambdas cannot capture anything and get the
    // model and the points as arguments.
    struct Case {
        const char* name;
        void (*change)(FormTri& model, CPointDatabase& points);
    };
    // After these changes the model no longer agrees with its stored stream, with the point
    // records, or with either. Putting the previous model back by simply reading one of them again
    // would fail in some case.
    const Case cases[] = {
        {"as formed and stored", [](FormTri&, CPointDatabase&) {}},
        {"recoloured since it was stored",
         [](FormTri& model, CPointDatabase&) { model.SetTriangleColour(3, 0x00123456); }},
        {"a point moved since",
         [](FormTri& model, CPointDatabase& points) {
             const std::int32_t r = model.GetIndex1(5);
             points.SetX(r, points.GetX(r) + 0.25, false);
         }},
        {"a corner placed by hand",
         [](FormTri& model, CPointDatabase&) { model.SetY2(7, model.GetY2(7) - 0.5); }},
    };
    // Stricter than the set of ModelTriangles: slot order, corner order, exact coordinates and the
    // three extra words must all be equal.
    struct Slot {
        std::array<std::int32_t, 3> p;
        std::array<double, 6> xy;
        std::array<std::uint32_t, 3> words;
        bool operator==(const Slot&) const = default;
    };
    auto slots = [](FormTri& m) {
        std::vector<Slot> out;
        for (int s = 0; s < m.GetTriangleCount(); ++s)
            out.push_back({{m.GetP0(s), m.GetP1(s), m.GetP2(s)},
                           {m.GetX0(s), m.GetY0(s), m.GetX1(s), m.GetY1(s), m.GetX2(s), m.GetY2(s)},
                           {m.GetTriangleFlags(s), m.GetTriangleColour(s), m.GetTriangleSpare(s)}});
        return out;
    };
    AddRandom(300, 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is new for each case, but the points are shared: the one moved in the third
        // case stays moved in the fourth. That does no harm, as each case forms first and takes
        // its snapshot afterwards.
        FormTri model;
        Bind(model);
        FormSurfaceParams s = Everything();
        ASSERT_EQ(model.FormModel(nullptr, s), 1);
        c.change(model, m_points);
        // Taken after the change, so it is the changed model that has to survive the failures, not
        // the one first formed.
        const std::vector<Slot> before = slots(model);
        std::vector<std::array<std::int32_t, 3>> indexes;
        for (int t = 0; t < model.GetTriangleCount(); ++t)
            indexes.push_back({model.GetIndex0(t), model.GetIndex1(t), model.GetIndex2(t)});
        const Bytes stored = ReadStreamBytes(*m_surface->OpenStream("model1"));
        std::vector<double> heights;
        // The places run from (1010, 5020) to about (1093, 5069), inside the field. Asking again
        // after the failures checks that searching works on the restored triangles too.
        for (int q = 0; q < 50; ++q) heights.push_back(model.HeightAt(1010 + q * 1.7, 5020 + q));

        FormSurfaceParams high = Everything();
        high.minHeight = 500;
        high.maxHeight = 600;
        EXPECT_EQ(model.FormModel(nullptr, high), 0);
        EXPECT_EQ(slots(model), before);

        auto progress = std::make_shared<platform::NullProgress>();
        platform::SetCurrentProgress(progress);
        progress->Token().Cancel();
        // Runs on the model the first failure has just put back, so restoring is also checked
        // twice in a row.
        EXPECT_EQ(model.FormModel(nullptr, s), 0);
        platform::SetCurrentProgress(nullptr);
        EXPECT_EQ(slots(model), before);
        // The cached point rows are not part of Slot and are compared here. The extra parentheses
        // keep the macro from taking the commas between the braces as separators of its arguments.
        for (int t = 0; t < model.GetTriangleCount(); ++t)
            EXPECT_EQ((std::array<std::int32_t, 3>{model.GetIndex0(t), model.GetIndex1(t),
                                                   model.GetIndex2(t)}),
                      indexes[static_cast<std::size_t>(t)]);
        for (int q = 0; q < 50; ++q)
            EXPECT_EQ(model.HeightAt(1010 + q * 1.7, 5020 + q),
                      heights[static_cast<std::size_t>(q)]);
        // The job's stream of the model is as it was.
        EXPECT_EQ(ReadStreamBytes(*m_surface->OpenStream("model1")), stored);
    }
}

// Here a return of 0 does not mean that nothing changed: the points were triangulated and only the
// saving failed, so the new triangles stay in memory. Callers have to tell this from the failures
// that restore the previous model.
TEST_F(FormTriTest, WriteFailureIsReportedAndKeepsTheNewTriangles)
{
    AddRandom(30, 2);
    FormTri model;
    Bind(model);
    model.SetStorage(nullptr, "", m_folder, "job");
    FormSurfaceParams s = Everything();
    EXPECT_EQ(model.FormModel(nullptr, s), 0);
    EXPECT_EQ(m_prompt->LastText(), "Unable to save DTM into the output file");
    EXPECT_GT(model.GetTriangleCount(), 0);
}

TEST_F(FormTriTest, SurfaceNumberOutsideTheListIsRefused)
{
    AddRandom(10, 2);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything(0, 100);
    EXPECT_EQ(model.FormModel(nullptr, s), 0);
    // Neither the number asked for nor model 1 as a fallback may have been written.
    EXPECT_FALSE(m_surface->HasElement("model100"));
    EXPECT_FALSE(m_surface->HasElement("model1"));
}

TEST_F(FormTriTest, NothingBesideTheJobIsDeleted)
{
    AddRandom(10, 4);
    std::string side = m_folder + "TRIANGLE.job";
    {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the forming starts.
        std::ofstream(side) << "user data";
    }
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_TRUE(std::filesystem::exists(side));
}

TEST_F(FormTriTest, OutOfOrderXIndexIsRebuiltAndFormingGoesOn)
{
    // Added without sorting, in falling X: the X index is not in order yet.
    for (int i = 0; i < 30; ++i) Add(i + 1, 100.0 - 3.0 * i, (i * 7) % 11, 1.0f);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    EXPECT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_GT(model.GetTriangleCount(), 0);
    for (int p = 1; p < m_points.GetCount(); ++p)
        EXPECT_LE(m_points.GetX(m_points.GetByXIndex(p - 1)),
                  m_points.GetX(m_points.GetByXIndex(p)));
}

TEST_F(FormTriTest, AreaLimitedFormingKeepsTrianglesInsideTheAreas)
{
    int n = 0;
    // Gives 441 points one unit apart. X is shifted by 0, 0.01 or 0.02 depending on the row, so
    // the columns are not quite straight, while Y stays exact.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) Add(++n, i * 1.0 + 0.01 * (j % 3), j * 1.0, 2.0f);
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    s.useAreas = 1;
    s.areas.push_back({{1, 6, 6, 1}, {1, 1, 6, 6}});
    s.areas.push_back({{12, 18, 18, 12}, {12, 12, 19, 19}});
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    ASSERT_GT(model.GetTriangleCount(), 0);
    for (int t = 0; t < model.GetTriangleCount(); ++t) {
        double cx = (model.GetX0(t) + model.GetX1(t) + model.GetX2(t)) / 3;
        double cy = (model.GetY0(t) + model.GetY1(t) + model.GetY2(t)) / 3;
        // The centroid is enough to find a triangle bridging the areas: two corners at X = 6 and
        // one at X = 12 put it at X = 8, outside both.
        bool inFirst = cx >= 1 - 1e-3 && cx <= 6 + 1e-3 && cy >= 1 - 1e-3 && cy <= 6 + 1e-3;
        bool inSecond = cx >= 12 - 1e-3 && cx <= 18 + 1e-3 && cy >= 12 - 1e-3 && cy <= 19 + 1e-3;
        EXPECT_TRUE(inFirst || inSecond);
    }
    // The extents span the points of both areas.
    EXPECT_NEAR(s.minEast, 1.0, 0.05);
    EXPECT_NEAR(s.maxEast, 18.0, 0.05);
    EXPECT_DOUBLE_EQ(s.minNorth, 1.0);
    EXPECT_DOUBLE_EQ(s.maxNorth, 19.0);
}

TEST_F(FormTriTest, FormingDrawsEachTriangleOnTheView)
{
    AddRandom(25, 8);
    struct View : FormTriView {
        int lines = 0;
        std::uint32_t colour = 0;
        void DrawWorldLine(double, double, double, double, std::uint32_t c) override
        {
            ++lines;
            colour = c;
        }
    } view;
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(&view, s), 1);
    // Three lines for each triangle, so an edge shared by two triangles is drawn twice. The colour
    // checked next is that of the last line drawn.
    EXPECT_EQ(view.lines, 3 * model.GetTriangleCount());
    EXPECT_EQ(view.colour, 0x00008080u);
}

TEST_F(FormTriTest, TriangulateListCoversTheHullAndIsDelaunay)
{
    std::vector<Pt> pts = AddRandom(250, 21);
    std::vector<int> list;
    std::vector<std::pair<double, double>> v;
    for (const Pt& p : pts) {
        list.push_back(p.number);
        v.push_back({p.x, p.y});
    }
    // Not bound to a document: TriangulateList gets the point tables as an argument and returns
    // corner numbers in three parallel lists.
    FormTri tri;
    std::vector<int> p0, p1, p2;
    ASSERT_EQ(tri.TriangulateList({&m_points, &m_attributes, &m_layers}, {}, list, p0, p1, p2), 1);
    Basetri model;
    Bind(model);
    // The lists go into a separate model only so that the area and circle helpers can be used on
    // them. FindPoint turns each point number into the row that AppendTriangle also takes.
    for (std::size_t t = 0; t < p0.size(); ++t)
        model.AppendTriangle(p0[t], p1[t], p2[t], m_points.FindPoint(p0[t]),
                             m_points.FindPoint(p1[t]), m_points.FindPoint(p2[t]));
    // The limit works both ways: unlike FormModel, which may miss slivers along the hull, the
    // list's triangulation has to cover it completely.
    EXPECT_NEAR(ModelArea(model), HullArea(v), HullArea(v) * 1e-9);
    ExpectEmptyCircles(model, pts);
    EXPECT_EQ(tri.GetTriangleCount(), 0);  // the model itself is untouched
}

TEST_F(FormTriTest, TriangulateListClipsToTheBoundaryAndReportsMissingPoints)
{
    int n = 0;
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j) Add(++n, i * 2.0 + 0.001 * j, j * 2.0);
    Add(100, 2, 2);
    Add(101, 8, 2);
    Add(102, 8, 8);
    Add(103, 2, 8);
    Index();
    std::vector<int> list;
    for (int i = 1; i <= n; ++i) list.push_back(i);
    FormTri tri;
    std::vector<int> p0, p1, p2;
    FormTriDocument doc{&m_points, &m_attributes, &m_layers};
    // The boundary is a ring of point numbers closed by repeating the first. It cuts the square
    // from 2 to 8 out of a grid that runs from 0 to 12.
    ASSERT_EQ(tri.TriangulateList(doc, {100, 101, 102, 103, 100}, list, p0, p1, p2), 1);
    ASSERT_FALSE(p0.empty());
    for (std::size_t t = 0; t < p0.size(); ++t) {
        double cx = 0, cy = 0;
        for (int q : {p0[t], p1[t], p2[t]}) {
            cx += m_points.GetX(m_points.FindPoint(q)) / 3;
            cy += m_points.GetY(m_points.FindPoint(q)) / 3;
        }
        EXPECT_TRUE(cx > 2 && cx < 8 && cy > 2 && cy < 8);
    }
    // The two kinds of unknown number are told apart by the result: 0 for one in the list, -1 for
    // one in the boundary.
    EXPECT_EQ(tri.TriangulateList(doc, {}, {1, 2, 999}, p0, p1, p2), 0);
    EXPECT_EQ(tri.TriangulateList(doc, {100, 998, 102, 100}, list, p0, p1, p2), -1);
}

TEST_F(FormTriTest, RepeatedPointsInAListAreTriangulatedOnce)
{
    Add(1, 0, 0);
    Add(2, 10, 0);
    Add(3, 0, 10);
    Add(4, 10, 10);
    Index();
    FormTri tri;
    std::vector<int> p0, p1, p2;
    // The attribute and layer tables may be null here. Four corners of a square give two
    // triangles, and the repeated 2 and 3 must not add to them.
    ASSERT_EQ(
        tri.TriangulateList({&m_points, nullptr, nullptr}, {}, {1, 2, 3, 4, 2, 3}, p0, p1, p2), 1);
    EXPECT_EQ(p0.size(), 2u);
}

TEST_F(FormTriTest, SkinnyRemovalDuringFormingOnlyTouchesTheOuterEdge)
{
    // A grid with one point pushed slightly out of the bottom edge makes a
    // sliver along the outer edge.
    int n = 0;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j) Add(++n, i * 10.0, j * 10.0 + 1.0, 1.0f);
    // The grid's bottom row is at Y = 1, so this point lies 0.4 below the middle of the edge from
    // (20, 1) to (30, 1): a triangle 10 long and 0.4 high.
    Add(++n, 25.0, 0.6, 1.0f);
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    // The skinny triangles are collected from the model formed without removal, since the second
    // forming replaces those slots.
    std::set<Tri> skinny, all = ModelTriangles(model);
    for (int t = 0; t < model.GetTriangleCount(); ++t)
        if (model.IsSkinny(t, 0.05))
            skinny.insert(Sorted(model.GetP0(t), model.GetP1(t), model.GetP2(t)));
    s.removeSkinny = 1;
    s.skinnyFactor = 0.05;
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    std::set<Tri> after = ModelTriangles(model);
    EXPECT_LT(after.size(), all.size());
    // Removal may only take triangles away; a new one would mean that the gap had been
    // triangulated again. Skinny triangles may remain, so the loop below checks only those that
    // went.
    for (const Tri& t : after) EXPECT_TRUE(all.count(t));
    for (const Tri& t : all) {
        if (!after.count(t)) {
            EXPECT_TRUE(skinny.count(t)) << "a triangle that is not skinny was removed";
        }
    }
}

// The sample survey: two bench marks stand outside the field's rows. With
// the new surface's skinny removal on, the fans of slivers they make along
// the field's outer rows go, and only the short triangles beside them stay.
TEST_F(FormTriTest, BenchMarksOutsideTheSampleFieldLeaveNoLongSlivers)
{
    std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.csv");
    ASSERT_TRUE(csv);
    std::string line;
    int count = 0;
    while (std::getline(csv, line)) {
        int number = 0;
        double x = 0, y = 0, h = 0;
        char code[16] = {};
        // Reading at most 15 characters leaves room for the closing zero in code. All five fields
        // are required, so a heading or a blank line in the file fails the test.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code), 5);
        Add(number, x, y, static_cast<float>(h), 1e15f, code);
        ++count;
    }
    ASSERT_GT(count, 20000);
    Index();
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything();
    // Reads the model at the time of the call, so the same lambda measures both formings. The
    // modulo pairs corners 0-1, 1-2 and 2-0.
    auto longestSide = [&] {
        double longest = 0;
        for (int t = 0; t < model.GetTriangleCount(); ++t) {
            if (model.IsDeleted(t)) continue;
            const double x[3] = {model.GetX0(t), model.GetX1(t), model.GetX2(t)};
            const double y[3] = {model.GetY0(t), model.GetY1(t), model.GetY2(t)};
            for (int k = 0; k < 3; ++k)
                longest =
                    std::max(longest, std::hypot(x[k] - x[(k + 1) % 3], y[k] - y[(k + 1) % 3]));
        }
        return longest;
    };
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    // Shows that the long slivers really arise from this data; otherwise the limit of 60 below
    // would prove nothing about the removal.
    EXPECT_GT(longestSide(), 500.0) << "the bench marks join the far corners without the removal";
    s.removeSkinny = 1;
    s.skinnyFactor = 0.05;
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    EXPECT_LT(longestSide(), 60.0);
}

TEST_F(FormTriTest, ReportStartsWithItsTitleAndCanBeCleared)
{
    // Left unbound: the report works without points or storage, and its title is there from
    // construction.
    FormTri model;
    ASSERT_EQ(model.GetReport().size(), 1u);
    EXPECT_EQ(model.GetReport()[0], " Report on Form Triangles");
    struct View : FormTriView {
        std::vector<std::string> lines;
        bool shown = false;
        void AddMessage(const std::string& t) override { lines.push_back(t); }
        void ShowMessagePane() override { shown = true; }
    } view;
    model.AddReportLine("merging link 1 to 2");
    model.ShowReport(&view);
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{" Report on Form Triangles", "merging link 1 to 2"}));
    EXPECT_TRUE(view.shown);
    // Clearing takes the title away as well, so a report filled again afterwards does not start
    // with it by itself.
    model.ClearReport();
    EXPECT_TRUE(model.GetReport().empty());
}
