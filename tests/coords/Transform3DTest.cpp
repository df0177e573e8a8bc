// The 3D transformation: a job moved by a known transformation is recovered
// by the fit, its report, and the transform of the whole job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "coords/Transform3D.h"
#include "core/Geometry.h"
#include "tests/support/PointTestJob.h"

using coords::Apply3DTransformation;
using coords::Fit3DTransformation;
using coords::Transform3DMovePoint;
using coords::Transform3DPoint;
using coords::Transform3DPointNumber;
using coords::Transform3DReport;
using coords::Transform3DTexts;

namespace {

struct Known {
    double TE, TN, TH, s, rz, rx, ry;
};

// Moves an old point into the new system by the steps of the fit, about the
// new master bench (E0, N0, H0).
Transform3DPoint MoveKnown(const Known& k, double E0, double N0, double H0, Transform3DPoint p)
{
    auto about = [](double cx, double cy, double scale, double turn, double& x, double& y) {
        const double d = std::hypot(x - cx, y - cy);
        if (d == 0) return;
        const double b = PointBearing(cx, cy, x, y);
        x = cx + d * scale * std::sin(b + turn);
        y = cy + d * scale * std::cos(b + turn);
    };
    p.E += k.TE;
    p.N += k.TN;
    p.H += k.TH;
    about(E0, N0, k.s, k.rz, p.E, p.N);
    about(N0, H0, 1, k.rx, p.N, p.H);
    about(E0, H0, 1, k.ry, p.E, p.H);
    return p;
}

// A job: old master bench 1, new master bench 2, old points 11..17 and their
// new positions 21..27, and other points 100.. in the old system.
struct Job {
    std::vector<Transform3DPoint> points;
    Transform3DTexts texts;
};

// With `axes` the old points lie on the east and north axes through the
// master bench, where the tilt steps do not disturb each other.
Job MakeJob(const Known& k, bool axes = false)
{
    Job job;
    const Transform3DPoint oldMaster{1, 1000, 2000, 50, 1e15};
    Transform3DPoint newMaster = oldMaster;
    newMaster.number = 2;
    newMaster.E += k.TE;
    newMaster.N += k.TN;
    newMaster.H += k.TH;
    job.points = {oldMaster, newMaster};
    job.texts.oldMaster = "1";
    job.texts.newMaster = " 2";
    // Old points all round the master bench, one of them due north so that
    // its bearing crosses north under the rotation.
    const double offsets[7][3] = {{0, 150, 2},   {120, 80, -3},  {-90, 60, 1},  {-60, -140, 4},
                                  {200, -30, 0}, {30, -210, -2}, {-170, -20, 3}};
    const double onAxes[7][3] = {{0, 150, 2},  {0, -120, -3}, {180, 0, 1}, {-160, 0, 4},
                                 {0, 90, 0.5}, {140, 0, -2},  {-100, 0, 3}};
    for (int i = 0; i < 7; ++i) {
        const double* d = axes ? onAxes[i] : offsets[i];
        Transform3DPoint o{11 + i, oldMaster.E + d[0], oldMaster.N + d[1], oldMaster.H + d[2],
                           1e15};
        Transform3DPoint n = MoveKnown(k, newMaster.E, newMaster.N, newMaster.H, o);
        n.number = 21 + i;
        job.points.push_back(o);
        job.points.push_back(n);
        job.texts.oldPoints[i] = std::to_string(o.number);
        job.texts.newPoints[i] = std::to_string(n.number);
    }
    job.points.push_back({100, 1050, 2100, 51, 49.5});
    job.points.push_back({101, 900, 1900, 1e15, 1e15});  // no height
    job.points.push_back({-102, 5, 5, 5, 5});            // deleted
    return job;
}

}  // namespace

TEST(Transform3D, KnownPlanTransformationIsRecovered)
{
    // A small negative plan rotation: the new bearing of the point due north
    // is just below 2 pi while the old one is 0.
    const Known k{250.125, -75.5, 3.25, 1.0004, -0.5 * std::numbers::pi / 180, 0, 0};
    Job job = MakeJob(k);
    const auto fit = Fit3DTransformation(job.texts, job.points);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->newPairNumbers.size(), 7u);
    EXPECT_DOUBLE_EQ(fit->TE, k.TE);
    EXPECT_DOUBLE_EQ(fit->TN, k.TN);
    EXPECT_DOUBLE_EQ(fit->TH, k.TH);
    EXPECT_NEAR(fit->s, k.s, 1e-12);
    EXPECT_NEAR(fit->rz, k.rz, 1e-12);
    EXPECT_NEAR(fit->rx, 0, 1e-12);
    EXPECT_NEAR(fit->ry, 0, 1e-12);
    EXPECT_LT(fit->errorE, 1e-8);
    EXPECT_LT(fit->errorN, 1e-8);
    EXPECT_LT(fit->errorH, 1e-8);
    EXPECT_EQ(Transform3DReport(*fit),
              "Translation  250.125E, -75.500N,   3.250H\r\n"
              " 1.000400\r\n"
              "average  errorE 0.000 errorN 0.000  errorH 0.000 after y rotation\r\n"
              "  rotateZ 359.3000\r\n"
              "  rotateX   0.0000\r\n"
              "  rotateY   0.0000\r\n");

    // The job: the other points move like the old control points, the new
    // points and both master benches stay, deleted points are left alone.
    std::vector<Transform3DPoint> before = job.points;
    EXPECT_EQ(Apply3DTransformation(*fit, job.points), 7 + 2);
    const Transform3DPoint& newMaster = before[1];
    for (size_t i = 0; i < job.points.size(); ++i) {
        const Transform3DPoint& b = before[i];
        const Transform3DPoint& a = job.points[i];
        SCOPED_TRACE(b.number);
        if (b.number < 0 || b.number == 1 || b.number == 2 || (b.number >= 21 && b.number <= 27)) {
            EXPECT_EQ(a.E, b.E);
            EXPECT_EQ(a.N, b.N);
            EXPECT_EQ(a.H, b.H);
        } else if (b.number >= 11 && b.number <= 17) {
            // The old control points land on their new points.
            const Transform3DPoint& target = before[i + 1];
            EXPECT_NEAR(a.E, target.E, 1e-8);
            EXPECT_NEAR(a.N, target.N, 1e-8);
            EXPECT_NEAR(a.H, target.H, 1e-8);
        } else if (b.number == 100) {
            const Transform3DPoint t = MoveKnown(k, newMaster.E, newMaster.N, newMaster.H, b);
            EXPECT_NEAR(a.E, t.E, 1e-8);
            EXPECT_NEAR(a.N, t.N, 1e-8);
            EXPECT_NEAR(a.H, t.H, 1e-8);
            EXPECT_NEAR(a.D - b.D, a.H - b.H, 1e-9);
        } else if (b.number == 101) {
            // No height: moved in plan, still no height.
            EXPECT_EQ(a.H, 1e15);
            EXPECT_EQ(a.D, 1e15);
            Transform3DPoint plan = b;
            plan.H = 0;
            const Transform3DPoint t = MoveKnown(k, newMaster.E, newMaster.N, newMaster.H, plan);
            EXPECT_NEAR(a.E, t.E, 1e-8);
            EXPECT_NEAR(a.N, t.N, 1e-8);
        }
    }
}

// Tilts are recovered when the control points lie on the axes through the
// master bench. The steps are fitted one after another, each on what the
// earlier ones left, so small errors of one step pass on to the next: the
// scale and plan rotation come out to a few parts in a million, the tilts to
// about 20 seconds of arc.
TEST(Transform3D, KnownTiltsAreRecovered)
{
    const Known cases[] = {
        {250.125, -75.5, 3.25, 1.0004, 0, 0.0002, 0},
        {250.125, -75.5, 3.25, 1.0004, 0, 0, -0.0003},
        {250.125, -75.5, 3.25, 0.9997, 0, 0.0002, -0.0003},
    };
    for (const Known& k : cases) {
        SCOPED_TRACE(k.ry);
        Job job = MakeJob(k, true);
        const auto fit = Fit3DTransformation(job.texts, job.points);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->s, k.s, 5e-6);
        EXPECT_NEAR(fit->rz, k.rz, 5e-6);
        EXPECT_NEAR(fit->rx, k.rx, 1e-4);
        EXPECT_NEAR(fit->ry, k.ry, 1e-4);
        EXPECT_LT(fit->errorE + fit->errorN + fit->errorH, 0.01);
        const std::string report = Transform3DReport(*fit);
        char line[128];
        std::snprintf(line, sizeof line,
                      "average  errorE %.3f errorN %.3f  errorH %.3f after y rotation\r\n",
                      fit->errorE, fit->errorN, fit->errorH);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
}

// With tilts in both planes the fixed steps interact (the east-height tilt is
// already in the new heights when the north-height tilt is fitted), so the
// fit is only as good as the steps allow; the report shows what is left.
TEST(Transform3D, BothTiltsAreApproximated)
{
    const Known k{250.125, -75.5, 3.25, 1.0004, 0.75 * std::numbers::pi / 180, 0.0002, -0.0003};
    Job job = MakeJob(k);
    const auto fit = Fit3DTransformation(job.texts, job.points);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->s, k.s, 1e-5);
    EXPECT_NEAR(fit->rz, k.rz, 1e-5);
    EXPECT_NEAR(fit->rx, k.rx, 1e-3);
    EXPECT_NEAR(fit->ry, k.ry, 1e-3);
    EXPECT_LT(fit->errorE + fit->errorN, 0.01);
    EXPECT_LT(fit->errorH, 0.2);
}

TEST(Transform3D, IdenticalPairsGiveATranslationOnly)
{
    const Known k{10, 20, 1, 1, 0, 0, 0};
    Job job = MakeJob(k);
    const auto fit = Fit3DTransformation(job.texts, job.points);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->s, 1, 1e-12);
    EXPECT_NEAR(fit->rz, 0, 1e-12);
    EXPECT_NEAR(fit->rx, 0, 1e-12);
    EXPECT_NEAR(fit->ry, 0, 1e-12);
    Transform3DPoint p{100, 1050, 2100, 51, 49.5};
    const Transform3DPoint q = Transform3DMovePoint(*fit, p);
    EXPECT_NEAR(q.E, 1060, 1e-9);
    EXPECT_NEAR(q.N, 2120, 1e-9);
    EXPECT_NEAR(q.H, 52, 1e-9);
    EXPECT_NEAR(q.D, 50.5, 1e-9);
}

TEST(Transform3D, MissingMasterBenchDoesNothing)
{
    Job job = MakeJob(Known{1, 2, 3, 1, 0, 0, 0});
    Transform3DTexts t = job.texts;
    t.oldMaster.clear();
    EXPECT_FALSE(Fit3DTransformation(t, job.points));
    t = job.texts;
    t.newMaster = "999";
    EXPECT_FALSE(Fit3DTransformation(t, job.points));
    t.newMaster = "-102";  // deleted
    EXPECT_FALSE(Fit3DTransformation(t, job.points));
}

// No pair kept, or every pair on the master bench: a translation only, never
// undefined values.
TEST(Transform3D, NoUsablePairsGiveATranslation)
{
    Job job = MakeJob(Known{5, -5, 2, 1, 0.01, 0, 0});
    Transform3DTexts t = job.texts;
    for (int i = 0; i < 7; ++i) {
        t.oldPoints[i] = i % 2 ? "" : "12";
        t.newPoints[i] = i % 2 ? "22" : "555";  // not found
    }
    auto fit = Fit3DTransformation(t, job.points);
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->newPairNumbers.empty());
    EXPECT_EQ(fit->s, 1);
    EXPECT_EQ(fit->rz, 0);
    const std::string report = Transform3DReport(*fit);
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_NE(report.find(" 1.000000\r\n"), std::string::npos);

    // Pairs whose points all sit on the master benches.
    t = job.texts;
    for (int i = 0; i < 7; ++i) {
        t.oldPoints[i] = "1";
        t.newPoints[i] = "2";
    }
    fit = Fit3DTransformation(t, job.points);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->s, 1);
    EXPECT_EQ(fit->rz, 0);
    EXPECT_EQ(fit->rx, 0);
    EXPECT_EQ(fit->ry, 0);
    for (Transform3DPoint& p : job.points) {
        const Transform3DPoint q = Transform3DMovePoint(*fit, p);
        EXPECT_TRUE(std::isfinite(q.E) && std::isfinite(q.N) && std::isfinite(q.H));
    }
}

TEST(Transform3D, MasterBenchWithoutHeightLeavesHeights)
{
    Job job = MakeJob(Known{5, -5, 2, 1.001, 0.01, 0.001, 0.001});
    job.points[0].H = 1e15;  // old master bench
    const auto fit = Fit3DTransformation(job.texts, job.points);
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->heights);
    EXPECT_EQ(fit->TH, 0);
    EXPECT_EQ(fit->rx, 0);
    EXPECT_EQ(fit->ry, 0);
    const Transform3DPoint q = Transform3DMovePoint(*fit, {100, 1050, 2100, 51, 49.5});
    EXPECT_EQ(q.H, 51);
    EXPECT_EQ(q.D, 49.5);
}

TEST(Transform3D, PointNumberTexts)
{
    EXPECT_EQ(Transform3DPointNumber("1002"), 1002);
    EXPECT_EQ(Transform3DPointNumber("  17abc"), 17);
    EXPECT_EQ(Transform3DPointNumber("-4"), -4);
    EXPECT_EQ(Transform3DPointNumber("abc"), 0);
    EXPECT_EQ(Transform3DPointNumber(""), 0);
}

// The same over the job's point database.
class Transform3DDatabase : public PointTestJob {};

TEST_F(Transform3DDatabase, JobPointsAreTransformed)
{
    Open();
    const Known k{250.125, -75.5, 3.25, 1.0004, 0.002, 0, 0};
    Job job = MakeJob(k);
    for (const Transform3DPoint& p : job.points) {
        if (p.number < 0) continue;
        Add(p.number, p.E, p.N, static_cast<float>(p.H), false, "", static_cast<float>(p.D));
    }
    m_points.RebuildIndexes();
    m_points.DeletePoint(11, true);  // an old control point deleted: its pair is left out
    const auto fit = Fit3DTransformation(job.texts, m_points);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->newPairNumbers.size(), 6u);
    EXPECT_NEAR(fit->s, k.s, 1e-6);
    EXPECT_NEAR(fit->rz, k.rz, 1e-6);
    // The six old control points, the new point of the dropped pair (now an
    // ordinary point) and points 100 and 101.
    EXPECT_EQ(Apply3DTransformation(*fit, m_points), 6 + 1 + 2);
    const int i100 = m_points.FindPoint(100);
    ASSERT_GE(i100, 0);
    const Transform3DPoint t = MoveKnown(k, job.points[1].E, job.points[1].N, job.points[1].H,
                                         {100, 1050, 2100, 51, 49.5});
    EXPECT_NEAR(m_points.GetX(i100), t.E, 1e-3);
    EXPECT_NEAR(m_points.GetY(i100), t.N, 1e-3);
    EXPECT_NEAR(m_points.GetHeight(i100), t.H, 1e-3);
    EXPECT_NEAR(m_points.GetDesignHeight(i100) - 49.5, m_points.GetHeight(i100) - 51, 1e-3);
    const int i101 = m_points.FindPoint(101);
    EXPECT_GT(std::fabs(m_points.GetHeight(i101)), 1e10);
    const int i2 = m_points.FindPoint(2);
    EXPECT_EQ(m_points.GetX(i2), job.points[1].E);
    // The moved points are found by position again.
    EXPECT_EQ(m_points.FindNearest(t.E, t.N), i100);
}
