// Section measures: plane heights, grades, grid frames, link crossings,
// borrow, chainage and the cut volume against analytic prisms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fields/Field.h"
#include "surface/FormTri.h"
#include "tests/support/FieldTestSupport.h"
#include "tests/support/SurfaceTestJob.h"

using fieldtest::AddPolygonSection;
using fieldtest::AddRectangle;

namespace {

// The plane is aa + hc plus bb times the distance east of me, cc times the distance north of mn,
// and the height shift where there is one.
TEST(FieldPlaneTest, HeightsOfTheSectionPlane)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    AddRectangle(field, 20, 0, 30, 10);
    field.m_aa = {10, 20};
    field.m_hc = {0.5, 0};
    field.m_bb = {0.01, 0};
    field.m_cc = {-0.02, 0};
    field.m_me = {100, 0};
    field.m_mn = {200, 0};
    field.m_heightShift = {0.25};
    // The point is 10 east and 10 south of the reference: 10 * 0.01 = 0.1 and -10 * -0.02 = 0.2,
    // so the height is 11.05.
    EXPECT_DOUBLE_EQ(field.GetPlaneHeight(0, 110, 190), 10 + 0.5 + 0.1 + 0.2 + 0.25);
    // No shift entry for section 1.
    EXPECT_DOUBLE_EQ(field.GetPlaneHeight(1, 5, 5), 20);
    // Section 1 still exists but has lost its plane entry, so it returns 1e15, the value for no
    // height, as a negative index does.
    field.m_aa.pop_back();
    EXPECT_EQ(field.GetPlaneHeight(1, 5, 5), 1e15);
    EXPECT_EQ(field.GetPlaneHeight(-1, 5, 5), 1e15);
    // A missing plane has no height in a turned frame either.
    EXPECT_EQ(field.GetPlaneHeightRotated(1, 0, 0, 0, 5, 5), 1e15);
    // Turned by 90 degrees: the point 10 north of the origin lies 10 west.
    field.m_heightShift.clear();
    // The turned point is (-10, 0): 10.5 - 1.1 + 4 = 13.4.
    EXPECT_NEAR(field.GetPlaneHeightRotated(0, 0, 0, M_PI / 2, 0, 10),
                10.5 + (-10 - 100) * 0.01 + (0 - 200) * -0.02, 1e-9);
}

TEST(FieldPlaneTest, SteepestGradeAndItsAngles)
{
    CField field;
    AddRectangle(field, 0, 0, 10, 10);
    field.m_bb = {0};
    field.m_cc = {0};
    double cross, rise;
    EXPECT_EQ(field.GetMaxGrade(0, cross, rise), 0);
    field.m_bb = {0.03};
    field.m_cc = {0.04};
    // The grade is a percentage: the root of 0.03² + 0.04² is 0.05, so 5.
    EXPECT_NEAR(field.GetMaxGrade(0, cross, rise), 5, 1e-12);
    // The rise angle is in degrees counter-clockwise from east, about 53.13 here.
    EXPECT_NEAR(rise, std::atan2(0.04, 0.03) * 180 / M_PI, 1e-9);
    // Rising to the south-west: rise at 225, cross line at 135 reported -45.
    field.m_bb = {-0.01};
    field.m_cc = {-0.01};
    field.GetMaxGrade(0, cross, rise);
    // atan2 alone would give -135 for this slope; the rise is reported as a positive angle
    // instead.
    EXPECT_NEAR(rise, 225, 1e-9);
    EXPECT_NEAR(cross, -45, 1e-9);
    // Rising at 30 degrees: the cross line at 120 is reported as -60.
    field.m_bb = {std::cos(30 * M_PI / 180)};
    field.m_cc = {std::sin(30 * M_PI / 180)};
    field.GetMaxGrade(0, cross, rise);
    EXPECT_NEAR(rise, 30, 1e-9);
    EXPECT_NEAR(cross, -60, 1e-9);
}

TEST(FieldGridTest, FitsTheGridAlongTheBearing)
{
    CField field;
    // The side of 95 is deliberately no multiple of the spacing 10: nodes at 0, 10 to 90 fit,
    // which makes 10 each way with 5 left over.
    AddRectangle(field, 1000, 2000, 1095, 2095);
    double x0 = 0, y0 = 0;
    int columns = 0, rows = 0;
    ASSERT_TRUE(field.FitGridToSection(nullptr, 0, x0, y0, 10, columns, rows));
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(rows, 10);
    // Along 90 the grid's origin is the square's south-west corner.
    double x1 = x0, y1 = y0;
    // The origin is both input and output. Fitting again from the fitted origin must not move it,
    // hence the exact comparison.
    ASSERT_TRUE(field.FitGridToSection(nullptr, 0, x1, y1, 10, columns, rows));
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
    EXPECT_NEAR(x0, 1000, 1e-9);
    EXPECT_NEAR(y0, 2000, 1e-9);
    // Every grid node lies on the square.
    const double B = 90 * M_PI / 180;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // Bearings run clockwise from north, so sine gives east and cosine north. At 90 the
            // columns go east and the rows, 90 less, go north; the last node is (1090, 2090).
            const double nx = x0 + c * 10 * std::sin(B) + r * 10 * std::sin(B - M_PI / 2);
            const double ny = y0 + c * 10 * std::cos(B) + r * 10 * std::cos(B - M_PI / 2);
            EXPECT_TRUE(field.IsPointInSection(0, nx, ny)) << c << "," << r;
        }
}

TEST(FieldLinkCrossingTest, NearestCrossingAndFences)
{
    CField field;
    for (int k = 0; k < 3; ++k) {
        // Links 0, 1 and 2 stand at x = 25, 15 and 5, so link order runs against the order along
        // the line.
        const int a = field.AddVertex(10.0 * (2 - k) + 5, -10),
                  b = field.AddVertex(10.0 * (2 - k) + 5, 10);
        field.AddLink(a, b);
    }
    double x = -1, y = -1;
    ASSERT_TRUE(field.IntersectLinks(0, 0, 100, 0, x, y));
    // Of the three crossings the one closest to the segment's second point is returned: 25 when
    // going east, 5 when going west.
    EXPECT_NEAR(x, 25, 1e-6);
    EXPECT_NEAR(y, 0, 1e-9);
    ASSERT_TRUE(field.IntersectLinks(100, 0, 0, 0, x, y));
    EXPECT_NEAR(x, 5, 1e-6);
    double h = 0;
    ASSERT_TRUE(field.IntersectLinksEx(0, 0, 100, 0, x, y, h));
    // The extended form also gives a height, which is the no-height value for these links.
    EXPECT_EQ(h, 1e15);
    // Marker values: a miss must leave the caller's coordinates untouched.
    x = y = -7;
    EXPECT_FALSE(field.IntersectLinks(0, 20, 100, 20, x, y));
    EXPECT_EQ(x, -7);

    // The first link met (in link order) decides.
    EXPECT_TRUE(field.IsSegmentClearOfFences(0, 0, 100, 0));
    field.SetLinkFlags(0, CField::kFenceLink);
    EXPECT_FALSE(field.IsSegmentClearOfFences(0, 0, 100, 0));
    // Stops at x = 20, short of the fence at 25; the links crossed at 5 and 15 are not fences.
    EXPECT_TRUE(field.IsSegmentClearOfFences(0, 0, 20, 0));
    CField empty;
    EXPECT_TRUE(empty.IsSegmentClearOfFences(0, 0, 1, 1));
}

TEST(FieldBorrowTest, CubicYardsToCubicFeetForFeetUnits)
{
    CField field;
    field.m_borrow = {1000};
    // Units 1, 2 and 4 get the factor 27, the cubic feet in a cubic yard; the others return the
    // stored number as it is.
    const std::pair<int, double> cases[] = {{0, 1000}, {1, 27000}, {2, 27000},
                                            {3, 1000}, {4, 27000}, {5, 1000}};
    for (const auto& [unit, expected] : cases)
        EXPECT_EQ(field.GetBorrow(0, unit), expected) << unit;
    // A section without a borrow entry has 0, not the 1e15 used for missing heights.
    EXPECT_EQ(field.GetBorrow(1, 1), 0);
    EXPECT_EQ(field.GetBorrow(-1, 0), 0);
}

TEST(FieldChainageTest, AlongTheSectionsAlignment)
{
    CField field;
    AddRectangle(field, 0, 0, 100, 100);
    field.m_alignEast = {{10, 50, 90}};
    field.m_alignNorth = {{50, 50, 50}};
    double ch = 0, off = 0;
    ASSERT_TRUE(field.GetSectionChainage(0, 70, 40, ch, off));
    // The alignment starts at x = 10, so x = 70 is at chainage 60, on the second segment from 50
    // to 90.
    EXPECT_NEAR(ch, 60, 1e-9);
    EXPECT_NEAR(off, 10, 1e-9);  // right of an eastward alignment
    EXPECT_EQ(field.m_alignSegment, 1);
    ASSERT_TRUE(field.GetSectionChainage(0, 5, 55, ch, off));
    // A point before the start is measured along the first segment extended backwards, so the
    // chainage is negative; 5 to the left gives a negative offset.
    EXPECT_NEAR(ch, -5, 1e-9);
    EXPECT_NEAR(off, -5, 1e-9);
    EXPECT_EQ(field.m_alignSegment, 0);
    // One point left in the east list is too few for a segment. The chainage becomes -1e15 and the
    // segment -1, so no earlier result lingers.
    field.m_alignEast[0].resize(1);
    EXPECT_FALSE(field.GetSectionChainage(0, 70, 40, ch, off));
    EXPECT_EQ(ch, -1e15);
    EXPECT_EQ(field.m_alignSegment, -1);
    EXPECT_FALSE(field.GetSectionChainage(3, 70, 40, ch, off));
}

TEST(FieldInsetTest, PointsSetInFromTheEdges)
{
    CField field;
    AddRectangle(field, 0, 0, 20, 10);
    std::vector<double> xs, ys;
    ASSERT_TRUE(field.GetInsetEdgePoints(0, 1, 4, xs, ys));
    // Without this check an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(xs.empty());
    for (std::size_t k = 0; k < xs.size(); ++k) {
        EXPECT_TRUE(field.IsPointInSection(0, xs[k], ys[k]));
        // The distance to the nearest of the rectangle's four sides, so points near a corner must
        // keep clear of both edges.
        const double inset = std::min({xs[k], 20 - xs[k], ys[k], 10 - ys[k]});
        EXPECT_NEAR(inset, 1, 1e-9) << xs[k] << "," << ys[k];
    }
    // A section without links has no edges to set points in from.
    field.AddSection({});
    EXPECT_FALSE(field.GetInsetEdgePoints(1, 1, 4, xs, ys));
}

// Cut volumes over a triangulated grid of points against prisms worked out
// by hand: natural and design heights are planes, so every triangle is exact.
class FieldVolumeTest : public SurfaceTestJob {
protected:
    // A 10 x 10 grid of 10-unit squares over (0, 0)-(100, 100), offset to
    // survey coordinates.
    void MakeGrid(double (*natural)(double, double), double (*design)(double, double))
    {
        int number = 1;
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i) {
                const double x = 10.0 * i, y = 10.0 * j;
                // Coordinates carry the survey offset, while the height functions get the local x
                // and y, which keeps the expected volumes easy to work out.
                Add(number++, kE + x, kN + y, static_cast<float>(natural(x, y)),
                    static_cast<float>(design(x, y)));
            }
        Index();
        Bind(m_model);
        // Matches the numbering of the loop above, row by row from 1: at(0, 1) is 12 and at(10,
        // 10) is 121.
        auto at = [](int i, int j) { return 1 + i + 11 * j; };
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                // Each square is split along its south-west to north-east diagonal into two
                // counter-clockwise triangles.
                m_model.AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                m_model.AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
    }

    static constexpr double kE = 500000, kN = 6200000;
    FormTri m_model;
};

TEST_F(FieldVolumeTest, UniformCutIsABoxAndRaisingTakesOffItsTop)
{
    MakeGrid([](double, double) { return 10.0; }, [](double, double) { return 9.0; });
    CField field;
    AddRectangle(field, kE + 20, kN + 20, kE + 80, kN + 70);
    double volume = 0, change = 0;
    ASSERT_TRUE(field.CalcVolumeChange(m_points, m_model, 0, 0.25, volume, change));
    // Cut volumes are negative: 60 by 50 by 1 deep is -3000.
    EXPECT_NEAR(volume, -60 * 50 * 1.0, 1e-3);
    // The change is the old volume less the raised one: -3000 - (-2250) = -750.
    EXPECT_NEAR(change, -60 * 50 * 0.25, 1e-3);
}

TEST_F(FieldVolumeTest, TiltedDesignCutsAWedge)
{
    // Design rises 1 in 100 to the east through the natural level at x = 50:
    // the cut is the wedge over x in 0..50 of depth (0.5 - x / 100).
    MakeGrid([](double, double) { return 5.0; }, [](double x, double) { return 4.5 + x / 100; });
    CField field;
    AddRectangle(field, kE, kN, kE + 100, kN + 100);
    double volume = 0, change = 0;
    ASSERT_TRUE(field.CalcVolumeChange(m_points, m_model, 0, 0.1, volume, change));
    EXPECT_NEAR(volume, -100 * 0.5 * 50 * 0.5, 1e-2);  // -1250
    // Raised by 0.1 the wedge ends at x = 40: 100 * 0.5 * 40 * 0.4 = 800.
    EXPECT_NEAR(change, -1250 + 800, 1e-2);
}

TEST_F(FieldVolumeTest, AllFillHasNoCut)
{
    MakeGrid([](double, double) { return 5.0; }, [](double, double) { return 6.0; });
    CField field;
    AddRectangle(field, kE, kN, kE + 100, kN + 100);
    // Starting from 1 shows that the zeros were written by the call.
    double volume = 1, change = 1;
    ASSERT_TRUE(field.CalcVolumeChange(m_points, m_model, 0, 0.5, volume, change));
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(change, 0);
}

TEST_F(FieldVolumeTest, LargestCutAndFillSkipDeletedPoints)
{
    // Cut and fill grow with x, and the small y term makes the north-east corner the single
    // highest fill.
    MakeGrid([](double, double) { return 5.0; },
             [](double x, double y) { return 5.0 + (x - 50) / 10 + y / 1000; });
    CField field;
    // One unit wider than the grid on each side, so the outermost points lie clearly inside.
    AddRectangle(field, kE - 1, kN - 1, kE + 101, kN + 101);
    double x, y;
    // At x = 0, y = 0 the design is 0 against a natural 5. Unlike the volumes, the depth comes
    // back positive.
    EXPECT_NEAR(field.GetMaxCut(m_points, 0, x, y), 5.0, 1e-5);
    EXPECT_NEAR(x, kE, 1e-6);
    EXPECT_NEAR(field.GetMaxFill(m_points, 0, x, y), 5.1, 1e-5);
    EXPECT_NEAR(x, kE + 100, 1e-6);
    EXPECT_NEAR(y, kN + 100, 1e-6);
    // Point 121 is the north-east corner with the fill of 5.1; the next best is (100, 90) with
    // 5.09.
    m_points.DeletePoint(121, false);
    EXPECT_NEAR(field.GetMaxFill(m_points, 0, x, y), 5.09, 1e-5);
}

TEST_F(FieldVolumeTest, PointsInTheBandAroundALink)
{
    MakeGrid([](double, double) { return 5.0; }, [](double, double) { return 5.0; });
    CField field;
    const int a = field.AddVertex(kE + 20, kN + 20), b = field.AddVertex(kE + 60, kN + 20);
    const int link = field.AddLink(a, b);
    std::vector<std::int32_t> numbers;
    ASSERT_TRUE(field.GetPointsNearLink(m_points, link, 5, numbers));
    std::sort(numbers.begin(), numbers.end());
    // The row at y = 20 from x = 20 to 60: 1 + 2 + 22 = 25 up to 29, with the points on both link
    // ends included.
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{25, 26, 27, 28, 29}));
    // Emptied so that the size below counts this call alone.
    numbers.clear();
    field.GetPointsNearLink(m_points, link, 10, numbers);
    // Points exactly 10 away count, but those 10 beyond the link's ends do not: 3 rows of 5.
    EXPECT_EQ(numbers.size(), 15u);  // the rows 10 north and south as well
}

}  // namespace
