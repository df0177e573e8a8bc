// Band shading: the split of a triangle at the band heights, the band of a
// slope or grade, relief lighting and the per-band area table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/Canvas.h"
#include "surface/ShadeBands.h"
#include "surface/SurfaceParams.h"
#include "tests/support/SurfaceTestJob.h"

using surface::SurfaceColourBand;

namespace {

using surface::ShadePoint;

// The corners are copied into a vector, because the sink is handed just a pointer and a count and
// the tests read the pieces after the split has returned.
struct Recorded {
    std::vector<ShadePoint> corners;
    std::uint32_t colour;
};

class RecordingSink : public surface::ShadeSink {
public:
    void FillPolygon(const ShadePoint* c, int n, std::uint32_t colour) override
    {
        pieces.push_back({std::vector<ShadePoint>(c, c + n), colour});
    }
    std::vector<Recorded> pieces;
};

// Independent oracle: the part of a planar triangle between two heights, by
// clipping the polygon against both planes, and its 3D area by the cross
// product sum.
std::vector<ShadePoint> ClipAbove(const std::vector<ShadePoint>& poly, double h, bool keepAbove)
{
    // The edges p to q are walked in order, so the result keeps the corner order of the polygon. A
    // corner on the kept side is copied, and a cut point is added wherever an edge changes side.
    std::vector<ShadePoint> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const ShadePoint& p = poly[i];
        const ShadePoint& q = poly[(i + 1) % poly.size()];
        // A corner exactly at h counts as inside whichever side is kept. An edge leaving from such
        // a corner then yields the corner twice, which adds nothing to the area.
        bool pin = keepAbove ? p.z >= h : p.z <= h;
        bool qin = keepAbove ? q.z >= h : q.z <= h;
        if (pin) out.push_back(p);
        if (pin != qin) {
            // The ends lie on different sides of h here, so q.z - p.z cannot be zero. From height
            // 5 to height 15 with h at 10, t is 0.5.
            double t = (h - p.z) / (q.z - p.z);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), h});
        }
    }
    return out;
}

double PolygonArea3D(const std::vector<ShadePoint>& poly)
{
    // The cross products of successive corners sum to a vector of twice the polygon's area,
    // wherever the origin lies. This holds for planar polygons, which the clipped parts of a
    // triangle are.
    double sx = 0, sy = 0, sz = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const ShadePoint& p = poly[i];
        const ShadePoint& q = poly[(i + 1) % poly.size()];
        sx += p.y * q.z - p.z * q.y;
        sy += p.z * q.x - p.x * q.z;
        sz += p.x * q.y - p.y * q.x;
    }
    return 0.5 * std::sqrt(sx * sx + sy * sy + sz * sz);
}

double AreaBetween(const ShadePoint c[3], double lo, double hi)
{
    std::vector<ShadePoint> poly(c, c + 3);
    // A lower limit of -1e15 leaves the triangle whole, which is how the tests ask for the first
    // band. Fewer than three corners left after a cut means no area, so the second cut is skipped.
    poly = ClipAbove(poly, lo, true);
    if (poly.size() >= 3) poly = ClipAbove(poly, hi, false);
    return poly.size() >= 3 ? PolygonArea3D(poly) : 0.0;
}

std::vector<SurfaceColourBand> Bands(std::initializer_list<double> heights)
{
    std::vector<SurfaceColourBand> bands;
    // Colours count up from 0x10, so each band has its own and a recorded piece can be traced back
    // to its band by colour alone.
    std::uint32_t colour = 0x10;
    for (double h : heights) bands.push_back({h, colour++});
    return bands;
}

TEST(ShadeBandsTest, HeronAreasOfTrianglesAndQuadrilaterals)
{
    EXPECT_NEAR(surface::TriangleArea3D({0, 0, 0}, {3, 0, 0}, {0, 4, 0}), 6.0, 1e-12);
    // Tilted: the 3D area, not the plan area.
    EXPECT_NEAR(surface::TriangleArea3D({0, 0, 0}, {1, 0, 1}, {0, 1, 0}), std::sqrt(2.0) / 2,
                1e-12);
    EXPECT_NEAR(surface::QuadArea3D({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}), 6.0, 1e-12);
    // The comparison is exact: rounding in the side lengths of corners on one line may leave
    // neither a tiny area nor a NaN.
    EXPECT_EQ(surface::TriangleArea3D({0, 0, 0}, {1, 1, 0}, {2, 2, 0}), 0.0);  // collinear
}

TEST(ShadeBandsTest, SplitPiecesAddUpToTheTriangleInEveryBand)
{
    // The seed is fixed, so the trial number in a failure message leads back to the same triangle
    // on the next run.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    std::uniform_real_distribution<double> height(0.0, 40.0);
    std::uniform_int_distribution<int> bandCount(1, 9);
    int checkedBands = 0;
    for (int trial = 0; trial < 400; ++trial) {
        ShadePoint c[3];
        for (auto& p : c) p = {coord(rng), coord(rng), height(rng)};
        // Slivers are left out, as they have next to no area to compare.
        if (surface::TriangleArea3D(c[0], c[1], c[2]) < 1e-3) continue;
        // Band heights ascending, from below the triangle to above it.
        std::vector<double> heights;
        int n = bandCount(rng);
        for (int k = 0; k < n; ++k)
            heights.push_back(std::uniform_real_distribution<double>(-5.0, 45.0)(rng));
        // The split takes each band's lower limit from the height before it, so the heights must
        // ascend.
        std::sort(heights.begin(), heights.end());
        // The corners lie no higher than 40, so a last band at 1000 covers the triangle completely
        // and its whole area must come back. In the odd trials a part above the last band may stay
        // uncounted.
        if (trial % 2 == 0) heights.push_back(1000.0);  // half the sets cover the whole triangle
        std::vector<SurfaceColourBand> bands;
        for (std::size_t k = 0; k < heights.size(); ++k)
            bands.push_back({heights[k], static_cast<std::uint32_t>(k + 1)});

        // One slot per band, in band order; the split adds up the area it finds for each.
        std::vector<double> areas(bands.size(), 0.0);
        RecordingSink sink;
        surface::SplitTriangleByBands(c, bands, false, 0.0, &sink, &areas);

        double total = 0.0, expectedTotal = 0.0;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            double lo = k == 0 ? -1e15 : bands[k - 1].height;
            double expected = AreaBetween(c, lo, bands[k].height);
            // The tolerance is relative for areas above 1 and absolute below, so an empty band is
            // not asked for an impossible precision.
            EXPECT_NEAR(areas[k], expected, 1e-6 * std::max(1.0, expected))
                << "trial " << trial << " band " << k;
            total += areas[k];
            expectedTotal += expected;
            ++checkedBands;
        }
        // The pieces the sink got carry the same areas.
        double sinkTotal = 0.0;
        for (const auto& piece : sink.pieces) {
            // A band holding the middle corner cuts a five-cornered part out of the triangle, so
            // that part has to arrive as more than one piece.
            ASSERT_TRUE(piece.corners.size() == 3 || piece.corners.size() == 4);
            sinkTotal +=
                surface::PieceArea3D(piece.corners.data(), static_cast<int>(piece.corners.size()));
        }
        EXPECT_NEAR(sinkTotal, total, 1e-6 * std::max(1.0, total));
        if (bands.back().height >= 1000.0) {
            EXPECT_NEAR(total, surface::TriangleArea3D(c[0], c[1], c[2]),
                        1e-6 * std::max(1.0, total));
        }
        EXPECT_NEAR(total, expectedTotal, 1e-6 * std::max(1.0, total));
    }
    // Guards against a loop that skips its trials and passes without comparing anything. With 5.5
    // bands on average, 400 trials give about 2200.
    EXPECT_GT(checkedBands, 1000);
}

TEST(ShadeBandsTest, EqualHeightsAndBandsThroughCornersLoseNoArea)
{
    struct Case {
        ShadePoint c[3];
        std::vector<double> heights;
    } cases[] = {
        {{{0, 0, 5}, {10, 0, 5}, {0, 10, 15}}, {4, 8, 12, 100}},    // flat bottom edge
        {{{0, 0, 5}, {10, 0, 15}, {0, 10, 15}}, {4, 8, 12, 100}},   // flat top edge
        {{{0, 0, 7}, {10, 0, 7}, {0, 10, 7}}, {4, 8, 12}},          // flat, inside a band
        {{{0, 0, 5}, {10, 0, 10}, {0, 10, 15}}, {5, 10, 15, 100}},  // bands through every corner
        {{{0, 0, 5}, {10, 0, 10}, {0, 10, 15}}, {10, 100}},  // a band through the middle corner
        {{{0, 0, 5}, {10, 0, 5}, {0, 10, 15}}, {5, 100}},    // a band at the flat edge
    };
    for (const auto& tc : cases) {
        std::vector<SurfaceColourBand> bands;
        // The bands share one colour, since this test looks at the areas alone. The null sink
        // below also shows that the areas are filled when nothing is drawn.
        for (double h : tc.heights) bands.push_back({h, 1});
        std::vector<double> areas(bands.size(), 0.0);
        surface::SplitTriangleByBands(tc.c, bands, false, 0.0, nullptr, &areas);
        double total = 0;
        for (std::size_t k = 0; k < bands.size(); ++k) {
            // ClipAbove counts a level triangle lying exactly at a band height on both sides, so
            // the level case sits at 7, between 4 and 8. An edge at a band height does no harm:
            // below 5 the last case leaves a polygon folded onto that edge, with area 0.
            double lo = k == 0 ? -1e15 : bands[k - 1].height;
            EXPECT_NEAR(areas[k], AreaBetween(tc.c, lo, bands[k].height), 1e-6)
                << tc.heights.size() << " bands, band " << k;
            total += areas[k];
        }
        // In each case the last height is above the highest corner, so no part of the triangle may
        // be missing from the sum.
        EXPECT_NEAR(total, surface::TriangleArea3D(tc.c[0], tc.c[1], tc.c[2]), 1e-6);
    }
}

TEST(ShadeBandsTest, WorkedTriangleIsCutAtTheBandHeights)
{
    // Bands 10, 20, 30; corners 5, 15, 35.
    const ShadePoint c[3] = {{0, 0, 5}, {10, 0, 15}, {0, 10, 35}};
    auto bands = Bands({10, 20, 30});
    std::vector<double> areas(3, 0.0);
    RecordingSink sink;
    int pieces = surface::SplitTriangleByBands(c, bands, false, 0.0, &sink, &areas);
    // Band 1 holds the corner at 15, so its part has five corners: that corner and two cuts at
    // each of 10 and 20. It takes two pieces, while the four-cornered part between 20 and 30 takes
    // one.
    EXPECT_EQ(pieces, 4);  // band 0: one, band 1: two, band 2: one
    ASSERT_EQ(sink.pieces.size(), 4u);
    // The checks also fix the order of the pieces, from the lowest band upwards.
    EXPECT_EQ(sink.pieces[0].colour, bands[0].colour);
    EXPECT_EQ(sink.pieces[1].colour, bands[1].colour);
    EXPECT_EQ(sink.pieces[2].colour, bands[1].colour);
    EXPECT_EQ(sink.pieces[3].colour, bands[2].colour);
    EXPECT_NEAR(areas[0], AreaBetween(c, -1e15, 10), 1e-9);
    EXPECT_NEAR(areas[1], AreaBetween(c, 10, 20), 1e-9);
    EXPECT_NEAR(areas[2], AreaBetween(c, 20, 30), 1e-9);
    // The part above 30 stays uncoloured.
    double whole = surface::TriangleArea3D(c[0], c[1], c[2]);
    EXPECT_NEAR(whole - areas[0] - areas[1] - areas[2], AreaBetween(c, 30, 1e15), 1e-9);
    // Makes sure the uncoloured part is a real one. It spans 1/6 of one side and 1/4 of the other,
    // so 1/24 of about 165.8, or roughly 6.9.
    EXPECT_GT(AreaBetween(c, 30, 1e15), 1.0);
    for (const auto& piece : sink.pieces)
        for (const auto& p : piece.corners) EXPECT_LE(p.z, 30.0 + 1e-9);
}

TEST(ShadeBandsTest, TriangleInsideOneBandIsFilledWhole)
{
    const ShadePoint c[3] = {{0, 0, 12}, {10, 0, 18}, {0, 10, 15}};
    auto bands = Bands({10, 20, 30});
    std::vector<double> areas(3, 0.0);
    RecordingSink sink;
    EXPECT_EQ(surface::SplitTriangleByBands(c, bands, false, 0.0, &sink, &areas), 1);
    ASSERT_EQ(sink.pieces.size(), 1u);
    EXPECT_EQ(sink.pieces[0].colour, bands[1].colour);
    // Three corners show that the triangle was passed on uncut; a cut at 10 or 20 would have no
    // place between heights 12 and 18.
    EXPECT_EQ(sink.pieces[0].corners.size(), 3u);
    EXPECT_NEAR(areas[1], surface::TriangleArea3D(c[0], c[1], c[2]), 1e-12);
    EXPECT_EQ(areas[0], 0.0);
    EXPECT_EQ(areas[2], 0.0);
}

TEST(ShadeBandsTest, SlopeBandsAndTheirLimits)
{
    auto bands = Bands({1, 2, 5});
    struct Case {
        double slopePercent;
        // The upper limit of a band is outside it: 5.0 sits exactly at the last limit and gives
        // -1, the answer for no band, just as 7.0 does.
        int band;
    } cases[] = {{0.5, 0}, {1.5, 1}, {4.99, 2}, {5.0, -1}, {7.0, -1}};
    for (const auto& tc : cases) {
        // A plane rising to the east by the slope.
        const ShadePoint c[3] = {{0, 0, 0}, {100, 0, tc.slopePercent}, {0, 100, 0}};
        double slope = 0;
        ASSERT_TRUE(surface::TriangleSlopePercent(c, slope));
        EXPECT_NEAR(slope, tc.slopePercent, 1e-9);
        EXPECT_EQ(surface::BandOfValue(bands, slope), tc.band) << tc.slopePercent;
    }
    // These corners lie on one line in plan but not in height, so the triangle stands upright. It
    // has a 3D area, yet no slope can be given for it.
    const ShadePoint flat[3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 5}};
    double slope;
    EXPECT_FALSE(surface::TriangleSlopePercent(flat, slope));  // degenerate
    // A height of 1e15 marks a missing one, and must make the slope fail rather than come out
    // enormous.
    const ShadePoint missing[3] = {{0, 0, 0}, {1, 0, 1e15}, {0, 1, 0}};
    EXPECT_FALSE(surface::TriangleSlopePercent(missing, slope));
}

TEST(ShadeBandsTest, BumpLightingDarkensAndLightens)
{
    const std::uint32_t colour = platform::MakeColour(200, 100, 0);
    // A positive factor takes that share off each channel, so 200 becomes 100. A negative one
    // moves each channel towards 255 and drops the fraction: 200 + 55 * 0.5 = 227.5 gives 227, and
    // 0 gives 127.
    EXPECT_EQ(surface::BumpColour(colour, 0.5), platform::MakeColour(100, 50, 0));
    EXPECT_EQ(surface::BumpColour(colour, -0.5), platform::MakeColour(227, 177, 127));
    EXPECT_EQ(surface::BumpColour(colour, 0.0), colour);
    // Scale 0 gives no lighting whatever the slope.
    const ShadePoint steep[3] = {{0, 0, 0}, {1, 0, 5}, {0, 1, -3}};
    EXPECT_EQ(surface::BumpFactor(steep, 0.0), 0.0);
    // A face rising to the west (normal towards the east... and up): the
    // factor follows 0.7071 (nx - ny) and is clamped.
    const ShadePoint east[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}};  // normal (1,0,1)/sqrt2
    // Here nx is 0.7071 and ny is 0, so the factor is 0.7071 * 0.7071 = 0.5. At scale 10 it would
    // be 5, which the clamp brings back to 1.
    EXPECT_NEAR(surface::BumpFactor(east, 1.0), 0.5, 1e-4);
    EXPECT_EQ(surface::BumpFactor(east, 10.0), 1.0);
    const ShadePoint west[3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}};  // normal (-1,0,1)/sqrt2
    EXPECT_NEAR(surface::BumpFactor(west, 1.0), -0.5, 1e-4);
    EXPECT_EQ(surface::BumpFactor(west, 10.0), -1.0);
}

TEST(ShadeBandsTest, LegendRowTexts)
{
    auto bands = Bands({10, 20.5});
    // The first band has no lower limit, so its place is filled with blanks and the word "to"
    // stays in line with the rows below. Heights take seven columns with two decimals, areas
    // thirteen with three.
    EXPECT_EQ(surface::LegendRowText(bands, 0, false, 0), "        to   10.00");
    EXPECT_EQ(surface::LegendRowText(bands, 1, false, 0), "  10.00 to   20.50");
    EXPECT_EQ(surface::LegendRowText(bands, 1, true, 1234.5), "  10.00 to   20.50     1234.500");
    EXPECT_EQ(surface::LegendRowText(bands, 0, true, 0), "        to   10.00        0.000");
}

// The whole-surface loop on a small model.
class ShadeSurfaceTest : public SurfaceTestJob {
protected:
    void SetUp() override
    {
        SurfaceTestJob::SetUp();
        // A 2 x 2 grid of squares on a plane rising 2 % to the east, the
        // north-east square 10 % steeper.
        int number = 1;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i) {
                // Heights go up 0.2 for each 10 units east: 10, 10.2 and 10.4. The extra 2.0 lifts
                // the north-east corner to 12.4.
                float h = static_cast<float>(10.0 + 0.02 * 10 * i + (i == 2 && j == 2 ? 2.0 : 0.0));
                Add(number++, 10.0 * i, 10.0 * j, h);
            }
        Index();
        Bind(m_model);
        m_model.SetModelNumber(1);
        // Point numbers run east along a row and then north, so at(1, 1) is 1 + 1 + 3 = 5.
        auto at = [](int i, int j) { return 1 + i + 3 * j; };
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // Both triangles of a square share its diagonal from south-west to north-east. The
                // raised corner therefore belongs to two triangles and leaves the other six on the
                // 2 % plane.
                m_model.AddTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                m_model.AddTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        m_params.SetNumber(1);
        m_params.SetShowColours(1);
        m_params.SetShowLegend(1);
        m_params.SetShowArea(1);
    }

    surface::ShadeResult Shade(RecordingSink& sink)
    {
        surface::ShadeRequest request;
        request.model = &m_model;
        request.params = &m_params;
        request.surfaceNumber = 1;
        request.points = &m_points;
        // The bearing function is read at each call, so a test can set m_bearing between two
        // passes over the same model.
        request.sectionBearing = m_bearing;
        return surface::ShadeSurface(request, sink);
    }

    FormTri m_model;
    CSurfaceParams m_params;
    surface::SectionBearingFn m_bearing;
};

TEST_F(ShadeSurfaceTest, NothingWithoutColoursOrBands)
{
    RecordingSink sink;
    m_params.SetShadingMode(3);
    auto r = Shade(sink);  // no bands
    EXPECT_FALSE(r.drew);
    EXPECT_FALSE(r.legend);
    // With a band in place, the second empty result can come only from the colours being switched
    // off.
    m_params.AddColourBand(100, 0xFF);
    m_params.SetShowColours(0);
    r = Shade(sink);
    EXPECT_FALSE(r.drew);
    EXPECT_FALSE(r.legend);
    EXPECT_TRUE(sink.pieces.empty());
}

TEST_F(ShadeSurfaceTest, HeightModeAreasSumToTheSurface)
{
    m_params.SetShadingMode(3);
    // The highest point is at 12.4, so the band up to 100 leaves nothing uncovered and the areas
    // must add up to the whole surface.
    for (double h : {10.1, 10.3, 11.0, 100.0})
        m_params.AddColourBand(h, static_cast<std::uint32_t>(h * 10));
    RecordingSink sink;
    auto r = Shade(sink);
    EXPECT_TRUE(r.drew);
    EXPECT_TRUE(r.legend);
    double total = 0, expected = 0;
    for (double a : r.areas) total += a;
    for (int s = 0; s < m_model.GetTriangleCount(); ++s) {
        ShadePoint c[3];
        m_model.GetTriangleCoordinates(s, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
        m_model.GetVertexHeights(s, c[0].z, c[1].z, c[2].z);
        expected += surface::TriangleArea3D(c[0], c[1], c[2]);
    }
    EXPECT_NEAR(total, expected, 1e-6);
    // The first band catches a strip along the west edge, below 10.1, and the last one the ground
    // above 11 around the raised corner, so both ends of the table are in use.
    EXPECT_GT(r.areas[0], 0.0);
    EXPECT_GT(r.areas[3], 0.0);
}

TEST_F(ShadeSurfaceTest, SlopeModeColoursWholeTrianglesAndSkipsSteepOnes)
{
    m_params.SetShadingMode(2);
    m_params.AddColourBand(1, 1);
    m_params.AddColourBand(5, 2);
    m_params.AddColourBand(10, 3);
    RecordingSink sink;
    auto r = Shade(sink);
    EXPECT_TRUE(r.drew);
    // Six triangles at 2 %; the two at the raised corner (about 20 %) lie
    // above the last band and are not drawn.
    int band1 = 0;
    for (const auto& p : sink.pieces) {
        // A slope belongs to a triangle as a whole, so this mode makes no cuts, unlike the height
        // mode.
        EXPECT_EQ(p.corners.size(), 3u);
        if (p.colour == 2) ++band1;
    }
    EXPECT_EQ(band1, 6);
    EXPECT_EQ(sink.pieces.size(), 6u);
}

TEST_F(ShadeSurfaceTest, AreaShownWithoutShadingIsZero)
{
    m_params.SetShadingMode(0);
    m_params.AddColourBand(10, 1);
    m_params.AddColourBand(20, 2);
    RecordingSink sink;
    auto r = Shade(sink);
    EXPECT_FALSE(r.drew);
    EXPECT_TRUE(r.legend);
    // The area table still gets a slot for each band, which the legend needs to print 0.000
    // instead of nothing.
    ASSERT_EQ(r.areas.size(), 2u);
    EXPECT_EQ(r.areas[0], 0.0);
    EXPECT_EQ(r.areas[1], 0.0);
    EXPECT_EQ(surface::LegendRowText({{10, 1}, {20, 2}}, 1, true, r.areas[1]),
              "  10.00 to   20.00        0.000");
}

TEST_F(ShadeSurfaceTest, GradeModesNeedASectionAndKeepTheColourWord)
{
    m_params.SetShadingMode(4);
    m_params.AddColourBand(1, 11);
    m_params.AddColourBand(3, 12);
    m_params.AddColourBand(50, 13);
    // No band has the colour 99, so a triangle still holding it afterwards was not written to.
    for (int s = 0; s < m_model.GetTriangleCount(); ++s) m_model.SetTriangleColour(s, 99);

    // No sections: nothing drawn, colour words untouched.
    RecordingSink none;
    auto r = Shade(none);
    EXPECT_FALSE(r.drew);
    EXPECT_TRUE(none.pieces.empty());
    for (int s = 0; s < m_model.GetTriangleCount(); ++s)
        EXPECT_EQ(m_model.GetTriangleColour(s), 99u);

    // One section over the west half, bearing 90 (east): the main grade is
    // the 2 % rise to the east.
    m_bearing = [](double x, double, double& b) {
        // The west triangles have their centroids at x 3.33 and 6.67, the east ones at 13.33 and
        // 16.67, so a limit of 10 parts them cleanly.
        if (x > 10) return false;
        b = 90.0;
        return true;
    };
    RecordingSink sink;
    r = Shade(sink);
    EXPECT_TRUE(r.drew);
    int west = 0;
    for (int s = 0; s < m_model.GetTriangleCount(); ++s) {
        double x0, y0, x1, y1, x2, y2;
        m_model.GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
        if ((x0 + x1 + x2) / 3 <= 10) {
            EXPECT_EQ(m_model.GetTriangleColour(s), 12u);  // 2 % lies in band 1
            ++west;
        } else {
            EXPECT_EQ(m_model.GetTriangleColour(s), 99u);
        }
    }
    EXPECT_EQ(west, 4);
    // Plan areas: four triangles of 50.
    EXPECT_NEAR(r.areas[1], 200.0, 1e-9);

    // Cross grade of an east-rising plane along bearing 90: 0 % -> band 0.
    m_params.SetShadingMode(5);
    RecordingSink cross;
    // This pass also overwrites the 12 stored in the west triangles with 11, which the mode 1
    // check below relies on.
    Shade(cross);
    for (const auto& p : cross.pieces) EXPECT_EQ(p.colour, 11u);

    // Mode 1 now shows the stored colours.
    m_params.SetShadingMode(1);
    RecordingSink own;
    r = Shade(own);
    EXPECT_TRUE(r.drew);
    EXPECT_FALSE(r.legend);
    int elevens = 0;
    // The east triangles still carry 99 and may be drawn as well, so just the elevens are counted.
    for (const auto& p : own.pieces) elevens += p.colour == 11u;
    EXPECT_EQ(elevens, 4);
}

TEST_F(ShadeSurfaceTest, AbortStopsTheLoop)
{
    // Enough triangles for the 1000-slot check.
    for (int i = 0; i < 2500; ++i) m_model.AddTriangle(1, 2, 5);
    m_params.SetShadingMode(2);
    m_params.AddColourBand(100, 1);
    RecordingSink sink;
    surface::ShadeRequest request;
    request.model = &m_model;
    request.params = &m_params;
    request.surfaceNumber = 1;
    request.aborted = [] { return true; };
    auto r = surface::ShadeSurface(request, sink);
    EXPECT_TRUE(r.aborted);
    // The request asks to stop from the start, yet 1000 pieces arrive: the question is first put
    // after 1000 triangles, not before the first.
    EXPECT_EQ(sink.pieces.size(), 1000u);
}

}  // namespace

TEST_F(ShadeSurfaceTest, ColourModeLeavesUncolouredTrianglesUnfilled)
{
    // A freshly formed surface: no shading pass has coloured a triangle, so
    // "shade by color" fills nothing (it used to paint it all black).
    m_params.SetShadingMode(1);
    m_params.AddColourBand(10, 1);
    RecordingSink fresh;
    auto r = Shade(fresh);
    EXPECT_FALSE(r.drew);
    EXPECT_TRUE(fresh.pieces.empty());
    EXPECT_FALSE(surface::HasTriangleColours(m_model)) << "the user is told why";

    // Coloured triangles keep their colours; the others stay unfilled.
    m_model.SetTriangleColour(0, 0x00FF00);
    EXPECT_TRUE(surface::HasTriangleColours(m_model));
    RecordingSink one;
    r = Shade(one);
    EXPECT_TRUE(r.drew);
    ASSERT_EQ(one.pieces.size(), 1u);
    EXPECT_EQ(one.pieces[0].colour, 0x00FF00u);
}
