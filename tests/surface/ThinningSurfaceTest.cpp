// The natural surface after thinning: formed again from the points that are
// left, so that the whole survey still has heights, and the same as a surface
// formed from scratch from those points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

#include "surface/SurfaceServices.h"
#include "surface/FormTri.h"
#include "surface/MinDistThinning.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/SurfaceJobTest.h"

using surface::kSurfaceDesign;
using surface::kSurfaceDifference;
using surface::kSurfaceNatural;
using surface::SurfaceKind;

namespace {

using Corner = std::pair<double, double>;
using PlacedTriangle = std::array<Corner, 3>;

class ThinningSurfaceTest : public jobtest::SurfaceJobTest {
protected:
    // A field of 40 x 40 survey stations 2 units apart, each shot twice or
    // three times a little apart, as a survey walked in rows gives; heights
    // on a gentle rolling surface, with design heights when asked.
    void AddSurvey(bool design)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> jitter(-0.4, 0.4);
        int number = 1;
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 40; ++j) {
                const int shots = 1 + (i + j) % 3;
                for (int k = 0; k < shots; ++k) {
                    const double x = 400000 + 2.0 * i + jitter(rng);
                    const double y = 5100000 + 2.0 * j + jitter(rng);
                    const float h = static_cast<float>(50 + 0.01 * 2 * i + std::sin(j * 0.3));
                    const float d = design ? h + 0.2f : 1e15f;
                    m_doc->AddPoint("0", number++, x, y, h, "NS", "", 0, 1e15f, 1e15f, d, 0, 0,
                                    false);
                }
            }
        }
        m_doc->m_points.RebuildIndexes(nullptr);
    }

    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }

    std::set<PlacedTriangle> Triangles()
    {
        std::set<PlacedTriangle> all;
        FormTri& model = Model();
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            if (!model.ValidateTriangle(s)) continue;
            PlacedTriangle t;
            model.GetTriangleCoordinates(s, t[0].first, t[0].second, t[1].first, t[1].second,
                                         t[2].first, t[2].second);
            std::sort(t.begin(), t.end());
            all.insert(t);
        }
        return all;
    }

    // Lattice points 0.5 apart inside the survey (a margin of 1.5 within the
    // outermost stations) that have no height.
    int HolesInside()
    {
        FormTri& model = Model();
        model.SetGridDirty();
        int holes = 0;
        for (double x = 400001.5; x <= 400076.5; x += 0.5)
            for (double y = 5100001.5; y <= 5100076.5; y += 0.5)
                if (!(std::fabs(model.HeightAt(x, y)) < 1e10)) ++holes;
        return holes;
    }

    int Thin(double distance)
    {
        CMinDistDataThinning thinning(*m_doc);
        thinning.m_existingSize = thinning.m_newSize = m_doc->m_points.GetCount();
        thinning.m_minDistance = distance;
        thinning.m_commit = true;
        EXPECT_EQ(thinning.Run(), CMinDistDataThinning::RunResult::Done);
        return static_cast<int>(thinning.GetMarkedRecords().size());
    }
};

TEST_F(ThinningSurfaceTest, TheNaturalSurfaceIsFormedAgainFromThePointsLeft)
{
    AddSurvey(false);
    CSurfaceForming(*m_doc).CreateNaturalSurface();
    ASSERT_GT(Model().GetTriangleCount(), 0);
    ASSERT_EQ(HolesInside(), 0);

    ASSERT_GT(Thin(1.5), 1000);
    CMinDistDataThinning::RebuildNaturalSurface(*m_doc);
    EXPECT_EQ(Model().GetSurfaceKind(), 0);
    EXPECT_EQ(HolesInside(), 0);
    const std::set<PlacedTriangle> rebuilt = Triangles();
    ASSERT_FALSE(rebuilt.empty());

    // From scratch: every triangle gone, the points triangulated anew.
    for (int s = Model().GetTriangleCount() - 1; s >= 0; --s) Model().DeleteTriangle(s);
    CSurfaceForming(*m_doc).FormNaturalModel();
    EXPECT_EQ(Triangles(), rebuilt);

    // Read back from the job: the stored surface is the new one.
    surface::ReloadSurfaceIntoModel(Model(), Model().GetModelNumber(), kSurfaceNatural);
    EXPECT_EQ(Triangles(), rebuilt);
}

TEST_F(ThinningSurfaceTest, TheDesignAndDifferenceSurfacesTakeTheNewTriangles)
{
    AddSurvey(true);
    CSurfaceForming forming(*m_doc);
    forming.CreateNaturalSurface();
    ASSERT_GT(forming.CreateDesignSurface(), 0);
    ASSERT_GT(forming.CreateDifferenceSurface(), 0);

    ASSERT_GT(Thin(1.5), 1000);
    CMinDistDataThinning::RebuildNaturalSurface(*m_doc);
    EXPECT_EQ(Model().GetSurfaceKind(), 0);
    const std::set<PlacedTriangle> natural = Triangles();
    ASSERT_FALSE(natural.empty());
    CSurfaceParamsList* list = surface::GetSurfaceList(*m_doc);
    for (SurfaceKind kind : {kSurfaceDesign, kSurfaceDifference}) {
        SCOPED_TRACE(kind);
        CSurfaceParams* s = surface::FirstSurfaceOfKind(list, kind);
        ASSERT_NE(s, nullptr);
        surface::ReloadSurfaceIntoModel(Model(), s->GetNumber(), kind);
        EXPECT_EQ(Triangles(), natural);
        EXPECT_EQ(HolesInside(), 0);
    }
}

}  // namespace
