// The plane LP models: golden texts for a two-section field, parsed and
// solved by lp_solve, and the designs they give. The golden texts are made by
// tests/data/gridlp/make_golden.py from the same fixture, without the C++
// writers.
#include "gridlp/PlaneModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/support/LpTestTools.h"

namespace plane_models_test {

using namespace gridlp;

namespace {

// A 5 x 3 grid of points 10 m apart (numbers 1..15, row by row from the
// south); section 0 holds columns 0..2, section 1 columns 2..4, and the link
// x = 20 between them is a hinge.
struct TwoSectionField {
    std::vector<PlanePoint> all;
    PlaneModelInput Single() const;
    PlaneModelInput Hinged() const;
    static double Natural(double x, double y, int n)
    {
        return 100 + 0.02 * x + 0.01 * y + ((n * 37) % 7) * 0.01;
    }
    TwoSectionField()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) {
                PlanePoint p;
                p.number = r * 5 + c + 1;
                p.x = 1000 + 10.0 * c;
                p.y = 2000 + 10.0 * r;
                p.natural = p.height = Natural(p.x - 1000, p.y - 2000, p.number);
                all.push_back(p);
            }
    }
    const PlanePoint& At(int c, int r) const { return all[static_cast<size_t>(r * 5 + c)]; }
    void AddSection(PlaneModelInput& in, int c0, int c1, int section) const
    {
        for (const auto& p : all) {
            int c = (p.number - 1) % 5;
            if (c < c0 || c > c1) continue;
            bool have = false;
            for (const auto& q : in.points) have = have || q.number == p.number;
            if (have) continue;
            PlanePoint q = p;
            q.section = section;
            in.points.push_back(q);
        }
        for (int r = 0; r < 2; ++r)
            for (int c = c0; c < c1; ++c) {
                const PlanePoint* a = &At(c, r);
                const PlanePoint* b = &At(c + 1, r);
                const PlanePoint* d = &At(c, r + 1);
                const PlanePoint* e = &At(c + 1, r + 1);
                for (auto tri : {std::array<const PlanePoint*, 3>{a, b, e}, {a, e, d}}) {
                    PlaneTriangle t;
                    for (int i = 0; i < 3; ++i) {
                        t.corner[i] = tri[static_cast<size_t>(i)]->number;
                        t.x[i] = tri[static_cast<size_t>(i)]->x;
                        t.y[i] = tri[static_cast<size_t>(i)]->y;
                    }
                    in.triangles.push_back(t);
                }
            }
    }
};

PlaneSection Section0()
{
    PlaneSection s;
    s.index = 0;
    s.bearing = 90;
    s.useMinX = true;
    s.minX = 0.5;
    s.ratio = 150;
    return s;
}

PlaneSection Section1()
{
    PlaneSection s;
    s.index = 1;
    s.bearing = 120;
    s.useMinY = true;
    s.minY = -0.3;
    s.ratio = 120;
    return s;
}

PlaneModelInput TwoSectionField::Single() const
{
    PlaneModelInput in;
    AddSection(in, 0, 2, 0);
    in.sections = {Section0()};
    // Point 2 is held at a fixed design height 0.25 above its natural one.
    in.points[1].constrained = true;
    in.points[1].fixedDht = in.points[1].natural + 0.25;
    return in;
}

PlaneModelInput TwoSectionField::Hinged() const
{
    PlaneModelInput in;
    AddSection(in, 0, 2, 0);
    AddSection(in, 2, 4, 1);
    std::sort(in.points.begin(), in.points.end(),
              [](const PlanePoint& a, const PlanePoint& b) { return a.number < b.number; });
    in.sections = {Section0(), Section1()};
    // The common link chain x = 20: two links, so four hinge rows.
    for (int r = 0; r < 2; ++r) {
        PlaneHinge h;
        h.s0 = 0;
        h.s1 = 1;
        h.x[0] = At(2, r).x;
        h.y[0] = At(2, r).y;
        h.x[1] = At(2, r + 1).x;
        h.y[1] = At(2, r + 1).y;
        in.hinges.push_back(h);
    }
    return in;
}

double Design(const lptest::Solution& s, const PlanePoint& p)
{
    std::string n = std::to_string(p.number);
    return p.natural + s.values.at("X" + n) - s.values.at("Y" + n);
}

// The grade of the plane through three design points along a bearing.
double GradeAlong(const PlanePoint& a, double da, const PlanePoint& b, double db,
                  const PlanePoint& c, double dc, double bearingDeg)
{
    // Solve d = k + gx x + gy y through the three points.
    double x1 = b.x - a.x, y1 = b.y - a.y, z1 = db - da;
    double x2 = c.x - a.x, y2 = c.y - a.y, z2 = dc - da;
    double det = x1 * y2 - x2 * y1;
    double gx = (z1 * y2 - z2 * y1) / det;
    double gy = (x1 * z2 - x2 * z1) / det;
    double m_b = bearingDeg * M_PI / 180;
    return gx * std::sin(m_b) + gy * std::cos(m_b);
}

}  // namespace

class PlaneModels : public ::testing::Test {
protected:
    TwoSectionField field;
};

TEST_F(PlaneModels, SingleModelMatchesGoldenAndLpSolveReadsIt)
{
    PlaneModelInput in = field.Single();
    PlaneModelError error;
    std::string text = WritePlaneModel(in, &error);
    ASSERT_EQ(error, PlaneModelError::None);
    EXPECT_TRUE(lptest::MatchesGolden("plane_single.lpx", text));

    std::string path = lptest::TempPath("plane_single.lpx");
    lptest::WriteFile(path, text);
    lptest::Solution s = lptest::SolveFile(path);
    ASSERT_TRUE(s.read);
    ASSERT_EQ(s.result, 0);
    lptest::Solution back = lptest::SolveRoundTrip(path);
    ASSERT_TRUE(back.read) << "write_lp's text is read again";
    EXPECT_NEAR(back.objective, s.objective, 1e-6);
    if (lptest::HaveLpSolveCommand()) {
        double objective = 0;
        ASSERT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, s.objective, 1e-3 * std::max(1.0, std::fabs(s.objective)));
    }

    // The design lies on one plane with 0.5 % along the bearing.
    std::vector<double> d;
    for (const auto& p : in.points) d.push_back(Design(s, p));
    const auto& P = in.points;
    double grade = GradeAlong(P[0], d[0], P[2], d[2], P[6], d[6], 90);
    EXPECT_NEAR(grade, 0.005, 1e-6);
    for (size_t k = 0; k < P.size(); ++k) {
        // Every design height is on the plane of the first three corners.
        double x1 = P[2].x - P[0].x, y1 = P[2].y - P[0].y, z1 = d[2] - d[0];
        double x2 = P[6].x - P[0].x, y2 = P[6].y - P[0].y, z2 = d[6] - d[0];
        double det = x1 * y2 - x2 * y1;
        double gx = (z1 * y2 - z2 * y1) / det, gy = (x1 * z2 - x2 * z1) / det;
        double onPlane = d[0] + gx * (P[k].x - P[0].x) + gy * (P[k].y - P[0].y);
        EXPECT_NEAR(d[k], onPlane, 1e-5) << "point " << P[k].number;
    }
    // The fixed point keeps its fixed design height.
    EXPECT_NEAR(d[1], in.points[1].fixedDht, 1e-6);
}

TEST_F(PlaneModels, HingedModelMatchesGoldenAndPlanesMeetAtTheHinge)
{
    PlaneModelInput in = field.Hinged();
    std::string text = WriteHingedModel(in);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(lptest::MatchesGolden("plane_hinged.lpx", text));
    size_t hingeRows = 0;
    for (size_t at = text.find("+AA1_0 - AA2_0 - AA1_1 + AA2_1"); at != std::string::npos;
         at = text.find("+AA1_0 - AA2_0 - AA1_1 + AA2_1", at + 1))
        ++hingeRows;
    EXPECT_EQ(hingeRows, 4u) << "two hinge links, two rows each";

    std::string path = lptest::TempPath("plane_hinged.lpx");
    lptest::WriteFile(path, text);
    lptest::Solution s = lptest::SolveFile(path);
    ASSERT_TRUE(s.read);
    ASSERT_EQ(s.result, 0);
    lptest::Solution back = lptest::SolveRoundTrip(path);
    ASSERT_TRUE(back.read);
    EXPECT_NEAR(back.objective, s.objective, 1e-6);
    if (lptest::HaveLpSolveCommand()) {
        double objective = 0;
        ASSERT_TRUE(lptest::CommandObjective(path, objective));
        EXPECT_NEAR(objective, s.objective, 1e-3 * std::max(1.0, std::fabs(s.objective)));
    }

    // Each section's plane from its variables, evaluated at the hinge ends.
    PlaneFrame frame = MakePlaneFrame(in);
    auto planeHeight = [&](const PlaneSection& sec, double x, double y) {
        double xr, yr;
        frame.Rotate(x - frame.xs, y - frame.ys, sec.bearing, xr, yr);
        std::string k = "_" + std::to_string(sec.index);
        double a = s.values.at("AA2" + k) - s.values.at("AA1" + k);
        double gx = sec.useMinX ? sec.minX / 100 : s.values.at("BB2" + k) - s.values.at("BB1" + k);
        double gy = sec.useMinY ? sec.minY / 100 : s.values.at("CC2" + k) - s.values.at("CC1" + k);
        return a + xr * gx + yr * gy;
    };
    for (const auto& h : in.hinges)
        for (int end = 0; end < 2; ++end)
            EXPECT_NEAR(planeHeight(in.sections[0], h.x[end], h.y[end]),
                        planeHeight(in.sections[1], h.x[end], h.y[end]), 1e-5);
    // The points of section 1 carry its fixed cross grade.
    for (const auto& p : in.points)
        if (p.section == 1) {
            EXPECT_NEAR(Design(s, p), planeHeight(in.sections[1], p.x, p.y), 1e-5);
        }
}

TEST_F(PlaneModels, RefusesWhatCannotBeAModel)
{
    struct Case {
        const char* name;
        size_t points;
        double ratio;
        PlaneModelError error;
    };
    for (const Case& c : {Case{"two points", 2, 150, PlaneModelError::NotEnoughPoints},
                          Case{"ratio 5 %", 9, 5, PlaneModelError::RatioTooSmall},
                          Case{"ratio 0", 9, 0, PlaneModelError::RatioTooSmall}}) {
        PlaneModelInput in = field.Single();
        in.points.resize(c.points);
        in.sections[0].ratio = c.ratio;
        PlaneModelError error;
        EXPECT_TRUE(WritePlaneModel(in, &error).empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(PlaneModelErrorText(error).empty());
    }
}

TEST_F(PlaneModels, ConstrainedPointRowsFollowTheirBounds)
{
    PlaneModelInput in = field.Single();
    in.points[3].constrained = true;
    in.points[3].fixedDht = in.points[3].natural - 0.0005;  // within 0.001: both fixed at 0
    in.points[4].constrained = true;
    in.points[4].fixedDht = 1e15;  // missing: a free point
    in.points[5].constrained = true;
    in.points[5].fixedDht = in.points[5].natural - 0.4;
    std::string text = WritePlaneModel(in);
    // The list holds points 1, 2, 3, 6, 7, 8, 11, 12, 13.
    EXPECT_NE(text.find("X6 = 0.0;\nY6 = 0.0;\n"), std::string::npos);
    EXPECT_EQ(text.find("X7 = "), std::string::npos);
    EXPECT_NE(text.find("Y8 = 0.400000;\nX8 = 0.0;\n"), std::string::npos);
    EXPECT_GT(text.find("X2 = 0.250000;"), text.find("Y13 >= 0.0;"));
}

TEST_F(PlaneModels, WeightsTakeAThirdOfEachTriangleAndAFloor)
{
    PlaneModelInput in = field.Single();
    PlaneFrame frame = MakePlaneFrame(in);
    EXPECT_DOUBLE_EQ(frame.xs, 1000);
    EXPECT_DOUBLE_EQ(frame.ys, 2000);
    auto w = PlaneWeights(in, frame);
    // Triangles of 50 m2: corner 1 is in two, corner 3 in one, the centre 7 in six.
    EXPECT_NEAR(w.at(1), 1 + 100.0 / 3, 1e-9);
    EXPECT_NEAR(w.at(3), 1 + 50.0 / 3, 1e-9);
    EXPECT_NEAR(w.at(7), 1 + 100.0, 1e-9);
    in.points.push_back(PlanePoint{99, 1005, 2005, 100, 100});
    w = PlaneWeights(in, frame);
    // A corner of no triangle keeps 1, raised to a hundredth of the largest.
    EXPECT_NEAR(w.at(99), 101.0 / 100, 1e-12);
}

}  // namespace plane_models_test
