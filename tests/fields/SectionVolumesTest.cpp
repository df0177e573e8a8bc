// Cut and fill of sections against integrals worked out here, the haul, and
// the balancing of cut against fill.

#include <gtest/gtest.h>

#include <cmath>

#include "fields/SectionGrading.h"
#include "tests/support/GradingTestJob.h"

namespace {

using fields::CSectionGrading;
using fields::SectionVolumes;

class SectionVolumesTest : public gradingtest::GradingTest {};

// Natural and design planes over the 100 x 100 square, meeting along x = 50:
// design - natural = (x - 50) / 128, cut west of the line, fill east of it.
// The slopes are binary fractions, so that the heights the points store in
// single precision are exact.
double Natural(double x, double y)
{
    return 20 + x / 512 - y / 256;
}
double DesignPlane(double x, double y)
{
    return Natural(x, y) + (x - 50) / 128;
}

// The integral of max(0, a + b x) over [x0, x1] (b != 0), exactly.
double PositivePart(double a, double b, double x0, double x1)
{
    const double zero = -a / b;
    const double lo = b > 0 ? std::max(x0, zero) : x0;
    const double hi = b > 0 ? x1 : std::min(x1, zero);
    if (hi <= lo) return 0;
    return a * (hi - lo) + b * (hi * hi - lo * lo) / 2;
}

TEST_F(SectionVolumesTest, TwoPlanesOverASquareGiveTheExactVolumesAndHaul)
{
    Grid(0, 0, 10, 10, 10, Natural, DesignPlane);
    Rect(0, 0, 100, 100);
    CSectionGrading grading(Job());
    SectionVolumes v;
    grading.CalcSectionVolumes(0, v);

    // Fill: the integral of (x - 50) / 128 where positive, times the 100 of y.
    const double fill = 100 * PositivePart(-50.0 / 128, 1.0 / 128, 0, 100);
    const double cut = -100 * PositivePart(50.0 / 128, -1.0 / 128, 0, 100);
    EXPECT_NEAR(fill, 976.5625, 1e-9);
    EXPECT_NEAR(v.fillVolume, fill, 1e-6);
    EXPECT_NEAR(v.cutVolume, cut, 1e-6);
    EXPECT_NEAR(v.cutArea, 5000, 1e-6);
    EXPECT_NEAR(v.fillArea, 5000, 1e-6);
    EXPECT_NEAR(v.matchArea, 0, 1e-9);

    // The haul joins the volume-weighted centres of the cut and the fill
    // triangles (each triangle at its centroid). On this grid every triangle
    // lies wholly on one side, so each one's volume is its area times its
    // mean difference.
    double cx[2] = {0, 0}, cy[2] = {0, 0}, sum[2] = {0, 0};
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const double x0 = 10.0 * i, y0 = 10.0 * j;
            // Centroids of the lower and upper triangles of the cell.
            const double centroids[2][2] = {{x0 + 20.0 / 3, y0 + 10.0 / 3},
                                            {x0 + 10.0 / 3, y0 + 20.0 / 3}};
            for (const auto& c : centroids) {
                const double volume = 50 * (c[0] - 50) / 128;
                const int k = volume < 0 ? 0 : 1;
                cx[k] += std::fabs(volume) * c[0];
                cy[k] += std::fabs(volume) * c[1];
                sum[k] += std::fabs(volume);
            }
        }
    EXPECT_NEAR(v.haul,
                std::hypot(cx[1] / sum[1] - cx[0] / sum[0], cy[1] / sum[1] - cy[0] / sum[0]), 1e-9);
    // Close to the centres of the two wedges (50 / 3 from either end).
    EXPECT_NEAR(v.haul, 100 - 2 * 50.0 / 3, 2.0);
}

TEST_F(SectionVolumesTest, TrianglesCountWholeByTheirCentroids)
{
    // Design 1 above natural everywhere: a section whose edge runs through
    // the middle of a row of cells takes the triangles whose centroids lie in it.
    Grid(
        0, 0, 4, 4, 10, [](double, double) { return 10.0; }, [](double, double) { return 11.0; });
    Rect(0, 0, 40, 15);
    CSectionGrading grading(Job());
    SectionVolumes v;
    grading.CalcSectionVolumes(0, v);
    // Row 0 whole (8 triangles) and, of row 1 (y 10..20), the lower
    // triangles (centroid y 13.3) but not the upper ones (16.7).
    EXPECT_NEAR(v.fillArea, 8 * 50 + 4 * 50, 1e-9);
    EXPECT_NEAR(v.fillVolume, 600, 1e-9);
    EXPECT_EQ(v.cutVolume, 0);
    EXPECT_EQ(v.haul, 0);
}

TEST_F(SectionVolumesTest, BaysSharingAnEdgeAddUpToTheWholeField)
{
    // Design 1 above natural everywhere, so each triangle's fill is its area.
    // Two bays meet at x = 6.7, 0.033 from the centroids (x 6.667) of the
    // lower triangles of the first column: within the band of both bays'
    // edge test. Those triangles count once, in the bay that holds them.
    Grid(
        0, 0, 4, 4, 10, [](double, double) { return 10.0; }, [](double, double) { return 11.0; });
    const int west = Rect(0, 0, 6.7, 40), east = Rect(6.7, 0, 40, 40);
    SectionVolumes w, e;
    {
        CSectionGrading grading(Job());
        grading.CalcSectionVolumes(west, w);
        grading.CalcSectionVolumes(east, e);
        // A centroid right on the shared edge counts in the first bay only.
        EXPECT_TRUE(grading.CountsInSection(west, 6.7, 5));
        EXPECT_FALSE(grading.CountsInSection(east, 6.7, 5));
        EXPECT_TRUE(grading.CountsInSection(east, 20, 5));
        EXPECT_FALSE(grading.CountsInSection(west, 20, 5));
    }
    // The west bay takes the four lower triangles of the first column and
    // the four upper ones whose centroids (x 3.333) lie in it.
    EXPECT_NEAR(w.fillVolume, 8 * 50, 1e-9);
    // The same ground as one field.
    m_field = CField();
    const int whole = Rect(0, 0, 40, 40);
    SectionVolumes all;
    CSectionGrading(Job()).CalcSectionVolumes(whole, all);
    EXPECT_NEAR(all.fillVolume, 1600, 1e-9);
    EXPECT_NEAR(w.fillVolume + e.fillVolume, all.fillVolume, 1e-9);
    EXPECT_NEAR(w.fillArea + e.fillArea, all.fillArea, 1e-9);
}

TEST_F(SectionVolumesTest, MissingHeightsMatchingDesignAndAddingTotals)
{
    Grid(
        0, 0, 2, 2, 10, [](double, double) { return 10.0; }, [](double, double) { return 10.0; });
    Rect(0, 0, 20, 20);
    {
        CSectionGrading grading(Job());
        SectionVolumes v;
        grading.CalcSectionVolumes(0, v);
        EXPECT_NEAR(v.matchArea, 400, 1e-9);
        EXPECT_EQ(v.cutVolume, 0);
        EXPECT_EQ(v.fillVolume, 0);
        EXPECT_EQ(v.haul, 0);
    }
    // A corner without a design height takes its triangles out.
    m_points.SetDesignHeight(m_points.FindPoint(5), 1e15f);
    CSectionGrading grading(Job());
    SectionVolumes v;
    grading.CalcSectionVolumes(0, v);
    EXPECT_NEAR(v.matchArea, 400 - 6 * 50, 1e-9);
    // Totals that were not zeroed are added to.
    grading.CalcSectionVolumes(0, v);
    EXPECT_NEAR(v.matchArea, 2 * 100, 1e-9);
}

TEST_F(SectionVolumesTest, BalancingAt150PercentReachesACutOfOneAndAHalfTimesTheFill)
{
    Grid(0, 0, 10, 10, 10, Natural, DesignPlane);
    Rect(0, 0, 100, 100);
    m_field.m_cutFill = {150};
    m_field.m_heightShift = {0.25};
    CSectionGrading grading(Job());
    SectionVolumes before;
    grading.CalcSectionVolumes(0, before);
    grading.BalanceSectionCutFill(0, m_model);
    SectionVolumes after;
    grading.CalcSectionVolumes(0, after);
    const double ratio = -after.cutVolume / after.fillVolume;
    EXPECT_NEAR(ratio, 1.5, 1.5 * 0.005)
        << "cut " << after.cutVolume << " fill " << after.fillVolume;
    // The whole section moved by one amount, and its plane follows it.
    const double shift = Design(1) - DesignPlane(0, 0);
    EXPECT_NEAR(Design(121) - DesignPlane(100, 100), shift, 1e-4);
    EXPECT_LT(shift, 0);  // more cut wanted: the design was lowered
    EXPECT_NEAR(m_field.m_heightShift[0], 0.25 + shift, 1e-4);
    std::printf("balanced 150 %%: cut %.3f fill %.3f ratio %.5f (shift %.5f)\n", after.cutVolume,
                after.fillVolume, ratio, shift);
}

TEST_F(SectionVolumesTest, BalancingWithBorrowAndLockedPoints)
{
    // All fill, 1 above natural; a borrow of 2000 (cubic metres) is wanted
    // from outside, so the cut/fill ratio 100 balances at a fill of 2000.
    Grid(
        0, 0, 10, 10, 10, [](double, double) { return 10.0; }, [](double, double) { return 11.0; });
    Rect(0, 0, 100, 100);
    m_field.m_cutFill = {100};
    m_field.m_borrow = {-2000};
    CSectionGrading grading(Job());
    grading.BalanceSectionCutFill(0, m_model);
    SectionVolumes v;
    grading.CalcSectionVolumes(0, v);
    EXPECT_NEAR(v.fillVolume, 2000, 1);
    EXPECT_NEAR(Design(1), 10.2, 1e-4);
}

TEST_F(SectionVolumesTest, LockedPointsKeepTheirDesignHeights)
{
    Grid(
        0, 0, 4, 4, 10, [](double, double) { return 10.0; }, [](double, double) { return 11.0; });
    Rect(0, 0, 40, 40);
    const int layer = m_points.FindOrAddLayer("kept");
    m_points.SetLayer(m_points.FindPoint(13), layer);
    m_points.LockLayer(layer);
    m_field.m_cutFill = {100};
    CSectionGrading grading(Job());
    grading.BalanceSectionCutFill(0, m_model);
    EXPECT_FLOAT_EQ(Design(13), 11.0f);
    EXPECT_LT(Design(1), 10.5);
}

TEST_F(SectionVolumesTest, HingedSectionsBalanceTogetherAndReportNoHaul)
{
    // Two squares sharing a hinge link; natural flat, design a plane rising east.
    Grid(
        0, 0, 20, 10, 10, [](double, double) { return 10.0; },
        [](double x, double) { return 10.0 + 0.01 * (x - 50); });
    const int v0 = m_field.AddVertex(0, 0), v1 = m_field.AddVertex(100, 0),
              v2 = m_field.AddVertex(200, 0), v3 = m_field.AddVertex(200, 100),
              v4 = m_field.AddVertex(100, 100), v5 = m_field.AddVertex(0, 100);
    const auto L = [&](int a, int b) { return static_cast<std::uint16_t>(m_field.AddLink(a, b)); };
    const std::uint16_t shared = L(v1, v4);
    m_field.AddSection({L(v0, v1), shared, L(v4, v5), L(v5, v0)});
    m_field.AddSection({L(v1, v2), L(v2, v3), L(v3, v4), shared});
    m_field.SetSectionDefaults();
    m_field.SetLinkFlags(shared, CField::kHingeLink);
    m_field.m_cutFill = {100, 100};
    CSectionGrading grading(Job());
    SectionVolumes first, model;
    grading.CalcSectionVolumes(0, first);
    grading.CalcModelSectionVolumes(0, m_model, model);
    EXPECT_EQ(first.haul, 0);
    EXPECT_GT(model.haul, 0);

    grading.BalanceHingedCutFill({0, 1});
    SectionVolumes a, b;
    grading.CalcSectionVolumes(0, a);
    grading.CalcSectionVolumes(1, b);
    EXPECT_NEAR(a.cutVolume + b.cutVolume + a.fillVolume + b.fillVolume, 0, 1.0);
    // A point on the shared edge moved once, as every other point did.
    const double shift = Design(1) - 9.5;
    EXPECT_NEAR(Design(11) - 10.5, shift, 1e-4);  // (100, 0), on the hinge
    EXPECT_NEAR(Design(21) - 11.5, shift, 1e-4);
}

TEST_F(SectionVolumesTest, CutAreaPolygonAndVolumesByTriangulation)
{
    Grid(0, 0, 10, 10, 10, Natural, DesignPlane);
    Rect(0, 0, 100, 100);
    CSectionGrading grading(Job());
    SectionVolumes v;
    // The west half (the cut wedge), with its edge on the grid line x = 50.
    grading.CalcCutAreaVolumes({0, 50, 50, 0}, {0, 0, 100, 100}, v);
    EXPECT_NEAR(v.cutVolume, -976.5625, 1e-6);
    EXPECT_NEAR(v.fillVolume, 0, 1e-9);

    m_field.m_matchArea = {99};
    ASSERT_TRUE(grading.OnSectionVolumesByTriangulation());
    EXPECT_NEAR(m_field.m_cutVol[0], -976.5625, 1e-6);
    EXPECT_NEAR(m_field.m_fillVol[0], 976.5625, 1e-6);
    EXPECT_EQ(m_field.m_matchArea[0], 0);
    EXPECT_EQ(m_field.m_haul[0], 0);
    EXPECT_NEAR(m_field.m_cutPerHa[0], 976.5625, 1e-6);
}

}  // namespace
