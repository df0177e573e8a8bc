// The model a forming run leaves in memory is the model its stream reads back
// as, slot for slot, and the triangulation gives its triangles out in the
// order of the right ends of their circumcircles wherever the points lie.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "surface/DelaunaySweep.h"
#include "tests/support/SurfaceTestJob.h"

namespace {

class FormedModelTest : public SurfaceTestJob {
protected:
    // Random points in a 200 m square; every seventh is deleted again, so
    // that record indexes and point numbers part ways.
    void AddPoints(int n, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 200.0);
        for (int i = 1; i <= n; ++i) {
            const double x = 3000 + u(rng), y = 7000 + u(rng);
            Add(i * 3, x, y, static_cast<float>(50 + 0.02 * x - 0.01 * y));
        }
        for (int i = 7; i <= n; i += 7) m_points.DeletePoint(i * 3, false);
        Index();
    }

    // Everything a slot holds, through the model's own accessors.
    static std::string Slot(Basetri& m, int s)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "%d %d %d | %d %d %d | %.17g %.17g %.17g %.17g %.17g %.17g | %u %u %u",
                      m.GetP0(s), m.GetP1(s), m.GetP2(s), m.GetIndex0(s), m.GetIndex1(s),
                      m.GetIndex2(s), m.GetX0(s), m.GetY0(s), m.GetX1(s), m.GetY1(s), m.GetX2(s),
                      m.GetY2(s), m.GetTriangleFlags(s), m.GetTriangleColour(s),
                      m.GetTriangleSpare(s));
        return text;
    }

    void ExpectSameAsReadBack(FormTri& formed, int number)
    {
        Basetri read;
        Bind(read);
        read.SetModelNumber(number);
        read.ReadModel(true);
        ASSERT_GT(formed.GetTriangleCount(), 0);
        ASSERT_EQ(read.GetTriangleCount(), formed.GetTriangleCount());
        EXPECT_EQ(read.GetSurfaceKind(), formed.GetSurfaceKind());
        EXPECT_FALSE(formed.WasStreamDamaged());
        EXPECT_EQ(formed.m_pointsMissing, 0);
        for (int s = 0; s < formed.GetTriangleCount(); ++s) {
            EXPECT_FALSE(formed.IsDeleted(s));
            ASSERT_EQ(Slot(formed, s), Slot(read, s)) << "slot " << s;
        }
        // And the heights answered are those of the model read back.
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> u(2990, 3210);
        FormTri again;
        Bind(again);
        again.SetModelNumber(number);
        again.SetSurfaceKind(formed.GetSurfaceKind());
        again.ReadModel(true);
        for (int k = 0; k < 200; ++k) {
            const double x = u(rng), y = u(rng) + 4000;
            EXPECT_EQ(formed.HeightAt(x, y), again.HeightAt(x, y)) << x << ", " << y;
        }
    }
};

}  // namespace

TEST_F(FormedModelTest, FormedModelIsTheModelItsStreamReadsBackAs)
{
    AddPoints(3000, 21);
    FormTri model;
    Bind(model);
    FormSurfaceParams s = Everything(0, 4);
    ASSERT_EQ(model.FormModel(nullptr, s), 1);
    ExpectSameAsReadBack(model, 4);
}

TEST_F(FormedModelTest, LimitedAndThinnedSurfacesToo)
{
    AddPoints(3000, 22);
    struct Case {
        const char* name;
        float maxSide;
        float minDistance;
        bool areas;
        bool skinny;
    };
    const Case cases[] = {{"longest side", 8.0f, 0.001f, false, false},
                          {"point distance", 0, 4.0f, false, false},
                          {"two areas", 0, 0.001f, true, false},
                          {"skinny outer triangles removed", 0, 0.001f, false, true}};
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormTri model;
        Bind(model);
        FormSurfaceParams s = Everything(0, ++number);
        s.maxTriangleSide = c.maxSide;
        s.minPointDistance = c.minDistance;
        if (c.areas) {
            s.useAreas = 1;
            s.areas.push_back({{3010, 3150, 3120, 3020}, {7010, 7030, 7160, 7140}});
            s.areas.push_back({{3150, 3199, 3199}, {7150, 7150, 7199}});
        }
        if (c.skinny) {
            s.removeSkinny = 1;
            s.skinnyFactor = 0.2;
        }
        ASSERT_EQ(model.FormModel(nullptr, s), 1);
        ExpectSameAsReadBack(model, number);
    }
}

TEST_F(FormedModelTest, TrianglesComeInTheOrderOfTheRightEndsOfTheirCircles)
{
    // Off the unit square on purpose: right ends below zero and far from it.
    for (double shift : {-1000.0, -0.75, 0.0, 250.0}) {
        SCOPED_TRACE(shift);
        std::mt19937 rng(8);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<std::pair<double, double>> p(2000);
        for (auto& q : p) q = {shift + u(rng), u(rng)};
        std::sort(p.begin(), p.end());
        std::vector<double> x = {shift - 0.51, shift + 0.5, shift + 1.51}, y = {-0.01, 2.0, -0.01};
        for (const auto& q : p) {
            x.push_back(q.first);
            y.push_back(q.second);
        }
        DelaunaySweep sweep;
        ASSERT_TRUE(sweep.Run(x, y, true));
        ASSERT_EQ(sweep.Triangles().size(), 2 * p.size() + 1);
        double last = -1e300;
        for (const auto& t : sweep.Triangles()) {
            // The circle through the corners, as the triangulation computes it.
            const double ax = x[t.a], ay = y[t.a], bx = x[t.b], by = y[t.b];
            const double cx = x[t.c], cy = y[t.c];
            const double g = (cx * cx - ax * ax + cy * cy - ay * ay) / 2.0;
            const double h = (by * by - ay * ay + bx * bx - ax * ax) / 2.0;
            const double l = (by - ay) * (cx - ax) - (bx - ax) * (cy - ay);
            const double ux = ((by - ay) * g - h * (cy - ay)) / l;
            const double uy = (h * (cx - ax) - g * (bx - ax)) / l;
            const double right = ux + std::sqrt((ux - ax) * (ux - ax) + (uy - ay) * (uy - ay));
            ASSERT_GE(right, last);
            last = right;
        }
    }
}
