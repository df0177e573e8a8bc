// The sections' ground samples on a job's triangle model: a section line's
// heights asked at once answer, bit for bit, as the same points asked one at
// a time, inside the model, across its edge and beyond it, on a design
// surface that differs from the ground and where the two agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Geometry.h"
#include "drains/Drain.h"
#include "drains/DrainView.h"
#include "surface/FormTri.h"
#include "surface/SurfaceServices.h"
#include "tests/support/DrainTestSupport.h"

namespace {

using drains::IsMissing;
using drains::kNoValue;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class DrainSectionSamplingTest : public draintest::DrainJobTest {
protected:
    FormTri& Model()
    {
        CSurfaceServices surfaces(*m_doc);
        EXPECT_GE(surfaces.SelectNaturalSurface(CSurfaceServices::kAcceptWithTriangles), 0);
        FormTri* model = surface::GetWorkingModel(*m_doc);
        EXPECT_NE(model, nullptr);
        return *model;
    }
};

TEST_F(DrainSectionSamplingTest, HeightsAlongALineAnswerAsPointByPoint)
{
    Field(0, 0, 20, 10);
    // Some corners whose design height is the ground's, one of them at 0
    // with a design of -0, so that both the shared and the separate planes
    // are taken.
    CPointDatabase& db = m_doc->m_points;
    for (std::int32_t r = 0; r < db.GetCount(); r += 3) db.SetDesignHeight(r, db.GetHeight(r));
    db.SetHeight(0, 0.0f);
    db.SetDesignHeight(0, -0.0f);
    FormTri& model = Model();

    // Lines inside the field, through its corner point, along a lattice
    // line and out beyond its edge; fine and coarse steps.
    struct Line {
        double x0, y0, x1, y1;
        int n;
    };
    const Line lines[] = {{5, 5, 195, 180, 201},     {0.01, 0, 30, 30, 201},
                          {100, 100, 100, 260, 201}, {150, 50, 260, 40, 57},
                          {-20, -20, -5, -30, 11},   {40, 40, 40.3, 40.2, 201}};
    for (const Line& line : lines) {
        std::vector<double> x, y;
        for (int k = 0; k < line.n; ++k) {
            x.push_back(line.x0 + (line.x1 - line.x0) * k / (line.n - 1));
            y.push_back(line.y0 + (line.y1 - line.y0) * k / (line.n - 1));
        }
        std::vector<double> natural(x.size()), design(x.size());
        // Twice: the search's own copies are made on its second look at a place.
        for (int round = 0; round < 2; ++round) {
            drains::ModelHeightsAlong(model, x.data(), y.data(), x.size(), natural.data(),
                                      design.data());
            for (std::size_t i = 0; i < x.size(); ++i) {
                double n = 0, d = 0;
                drains::ModelHeightsAt(model, x[i], y[i], n, d);
                EXPECT_TRUE(SameBits(n, natural[i])) << x[i] << "," << y[i] << ": " << n;
                EXPECT_TRUE(SameBits(d, design[i])) << x[i] << "," << y[i] << ": " << d;
            }
        }
        if (line.x0 < 0) {
            EXPECT_TRUE(IsMissing(natural.front()));
            EXPECT_TRUE(IsMissing(design.back()));
        }
    }
    // Nothing asked, nothing written; at the zero corner each surface its own.
    double n = 1, d = 1;
    drains::ModelHeightsAlong(model, nullptr, nullptr, 0, &n, &d);
    EXPECT_EQ(n, 1);
    const double px = db.GetX(0), py = db.GetY(0);
    drains::ModelHeightsAlong(model, &px, &py, 1, &n, &d);
    double pn = 1, pd = 1;
    drains::ModelHeightsAt(model, px, py, pn, pd);
    EXPECT_TRUE(SameBits(n, pn));
    EXPECT_TRUE(SameBits(d, pd));
    EXPECT_NE(n, d);
}

TEST_F(DrainSectionSamplingTest, SectionsOfADrainAcrossTheFieldEdgeAreThePointByPointHeights)
{
    Field(0, 0, 20, 10);
    // A drain up the field's east side, its right half reaching beyond the
    // field, with a bend.
    auto drain = draintest::MakeDrain({185, 185, 120}, {10, 150, 190}, "edge");
    drain->m_CorridorWidth = 30;
    drain->m_GradeChainages = {0, 220};
    drain->m_GradeHeights = {98.5, 96.0};
    drain->m_LeftIntersectSurface = drain->m_RightIntersectSurface = 0;  // sampled on the ground
    drains::CDrainView view(m_doc.get());
    drain->Recalculate(view);
    const drains::DrainSectionSet& sections = *drain->m_Sections;
    ASSERT_EQ(sections.GetCount(), drain->GetStationCount());
    ASSERT_GT(sections.GetCount(), 10);
    FormTri& model = Model();
    int compared = 0, beyond = 0;
    for (int i = 0; i < sections.GetCount(); ++i) {
        const auto s = static_cast<std::size_t>(i);
        const double cx = drain->m_CentreX[s], cy = drain->m_CentreY[s];
        // The samples of each half from the centre outward, as the offsets say.
        const std::vector<double>& offsets = sections.m_Offsets[s];
        const std::vector<double>& natural = sections.m_NaturalHeights[s];
        const std::vector<double>& design = sections.m_DesignHeights[s];
        ASSERT_EQ(offsets.size(), natural.size());
        std::size_t k = 0;
        for (bool left : {true, false}) {
            const double ex = left ? drain->m_LeftX[s] : drain->m_RightX[s];
            const double ey = left ? drain->m_LeftY[s] : drain->m_RightY[s];
            if (IsMissing(ex) || IsMissing(ey)) continue;
            const double length = PointDistance(cx, cy, ex, ey);
            if (length < 1e-6) continue;
            for (int j = 0; j <= 200; ++j, ++k) {
                ASSERT_LT(k, offsets.size());
                const int step = left ? 200 - j : j;
                const double off = length * step / 200;
                EXPECT_TRUE(SameBits(offsets[k], left ? -off : off));
                double n = 0, d = 0;
                drains::ModelHeightsAt(model, cx + (ex - cx) * (off / length),
                                       cy + (ey - cy) * (off / length), n, d);
                if (IsMissing(n)) {
                    // Filled along the line from the samples inside.
                    ++beyond;
                    EXPECT_FALSE(IsMissing(natural[k]));
                    continue;
                }
                EXPECT_TRUE(SameBits(n, natural[k])) << i << " " << k;
                EXPECT_TRUE(SameBits(IsMissing(d) ? n : d, design[k])) << i << " " << k;
                ++compared;
            }
        }
        EXPECT_EQ(k, offsets.size());
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(beyond, 100);
}

// The triangles a line's samples were found in are kept between lines: a
// height, a design height, a point's place or a triangle changed between two
// lines is answered as the point-by-point query answers it.
TEST_F(DrainSectionSamplingTest, KeptTrianglesFollowTheirPointsAndTriangles)
{
    Field(0, 0, 20, 10);
    CPointDatabase& db = m_doc->m_points;
    FormTri& model = Model();
    std::vector<double> x, y;
    for (int k = 0; k <= 400; ++k) {
        x.push_back(3 + 0.4 * k);
        y.push_back(7 + 0.35 * k);
    }
    std::vector<double> natural(x.size()), design(x.size());
    auto expectPointByPoint = [&](const char* what) {
        for (int round = 0; round < 2; ++round) {
            drains::ModelHeightsAlong(model, x.data(), y.data(), x.size(), natural.data(),
                                      design.data());
            for (std::size_t i = 0; i < x.size(); ++i) {
                double n = 0, d = 0;
                drains::ModelHeightsAt(model, x[i], y[i], n, d);
                ASSERT_TRUE(SameBits(n, natural[i])) << what << " " << i << ": " << n;
                ASSERT_TRUE(SameBits(d, design[i])) << what << " " << i << ": " << d;
            }
        }
    };
    expectPointByPoint("first");
    const double before = natural[200];
    // Every corner's height and design height moved.
    for (std::int32_t r = 0; r < db.GetCount(); ++r) {
        db.SetHeight(r, static_cast<float>(db.GetHeight(r) + 1.5));
        db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r) - 0.25));
    }
    expectPointByPoint("heights");
    EXPECT_NEAR(natural[200], before + 1.5, 1e-4);
    // A corner moved (its triangles' corners refreshed) and a triangle gone.
    double X[3], Y[3];
    const int t = model.FindTriangle(x[100], y[100], X, Y);
    ASSERT_GE(t, 0);
    const std::int32_t index = model.GetIndex0(t);
    db.SetX(index, db.GetX(index) + 0.3, false);
    for (int s = 0; s < model.GetTriangleCount(); ++s) model.RefreshTriangle(s);
    expectPointByPoint("moved");
    model.DeleteTriangle(t);
    expectPointByPoint("deleted");
    double n = 0, d = 0;
    drains::ModelHeightsAt(model, x[100], y[100], n, d);
    EXPECT_TRUE(IsMissing(n));
}

}  // namespace
