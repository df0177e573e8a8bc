// Boundary strings cut the sample survey's surface: an outer ("o") string
// keeps what lies inside it, an inner ("i") string removes what lies inside
// it (a hole), and an open string in the folder leaves the surface whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/StringStore.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

// Forms the sample survey's surface before and after boundary strings are put in the job, and
// compares the triangles left alive. LoadSample must run first, since Boundary refers by number to
// the corner points it adds; Form can then run repeatedly on the same job, returning the live
// count each time.
class ClipBoundaryTest : public hydrotest::HydrologyJobTest {
protected:
    bool LoadSample()
    {
        std::ifstream in(std::string(BRANTLOW_TEST_DATA) + "/../../samples/sample-survey.csv");
        if (!in) return false;
        std::string line;
        while (std::getline(in, line)) {
            int number = 0;
            double x = 0, y = 0, h = 0;
            // A blank line, or a row that doesn't begin with four numbers, converts fewer than
            // four values and is passed over.
            if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf", &number, &x, &y, &h) < 4) continue;
            m_doc->AddPoint("0", number, x, y, static_cast<float>(h), "NS", "", 0, 1e15f, 1e15f,
                            1e15f, 0, 0, false);
        }
        // The corners of the two boundary strings.
        int n = 90001;
        // Boundary relies on this order: the outer corners become 90001 to 90004, the hole's 90005
        // to 90008. Adding them here gives both Form calls the same points, so a changed count
        // comes from the strings.
        for (auto [x, y] : {std::pair{X0, Y0},
                            {X1, Y0},
                            {X1, Y1},
                            {X0, Y1},
                            {H0, K0},
                            {H1, K0},
                            {H1, K1},
                            {H0, K1}})
            m_doc->AddPoint("0", n++, x, y, 100.0f, "bnd", "", 0, 1e15f, 1e15f, 1e15f, 0, 0, false);
        m_doc->m_points.RebuildIndexes();
        return true;
    }

    void Boundary(bool closeInner)
    {
        auto* store = new CStringStore();
        store->SetName("bound");
        store->SetPointDatabase(&m_doc->m_points);
        store->AddString("o1", 0, 0, 1);
        for (int p : {90001, 90002, 90003, 90004, 90001}) store->AddVertex(p, 0);
        store->AddString("I2", 0, 0, 1);
        for (int p : {90005, 90006, 90007, 90008}) store->AddVertex(p, 0);
        // Repeating the first corner closes the string. Without it only the inner string is open,
        // yet the closed outer one is expected to cut nothing either.
        if (closeInner) store->AddVertex(90005, 0);
        m_doc->AddStringsToFolder(store, 0, 1);
    }

    int Form()
    {
        CSurfaceForming(*m_doc).OnAutocreateSurfaces();
        FormTri* model = surface::GetWorkingModel(*m_doc);
        int live = 0;
        // Deleted triangles still have an index below GetTriangleCount, so they are left out one
        // by one.
        for (int s = 0; s < model->GetTriangleCount(); ++s) live += !model->IsDeleted(s);
        return live;
    }

    static constexpr double X0 = 500050, X1 = 500350, Y0 = 6200050, Y1 = 6200250;
    static constexpr double H0 = 500150, H1 = 500250, K0 = 6200120, K1 = 6200180;
};

TEST_F(ClipBoundaryTest, OuterStringKeepsItsInsideAndInnerStringCutsAHole)
{
    if (!LoadSample()) GTEST_SKIP() << "no sample survey";
    const int whole = Form();
    ASSERT_GT(whole, 2000);

    Boundary(true);
    const int clipped = Form();
    EXPECT_LT(clipped, whole);
    FormTri* model = surface::GetWorkingModel(*m_doc);
    int inRing = 0;
    for (int s = 0; s < model->GetTriangleCount(); ++s) {
        if (model->IsDeleted(s)) continue;
        double x0, y0, x1, y1, x2, y2;
        model->GetTriangleCoordinates(s, x0, y0, x1, y1, x2, y2);
        const double cx = (x0 + x1 + x2) / 3, cy = (y0 + y1 + y2) / 3;
        // The centroid decides for the whole triangle. One exactly on a boundary passes both
        // checks, as only the outer comparison includes its limits.
        EXPECT_TRUE(cx >= X0 && cx <= X1 && cy >= Y0 && cy <= Y1) << cx << "," << cy;
        EXPECT_FALSE(cx > H0 && cx < H1 && cy > K0 && cy < K1) << cx << "," << cy;
        // The surface right outside the hole stays.
        if (cx > H0 - 20 && cx < H1 + 20 && cy > K0 - 20 && cy < K1 + 20) ++inRing;
    }
    // An empty model would pass the loop's checks, so triangles must also remain in the band 20
    // wide around the hole.
    EXPECT_GT(inRing, 20);
}

TEST_F(ClipBoundaryTest, AnOpenStringLeavesTheSurfaceWhole)
{
    if (!LoadSample()) GTEST_SKIP() << "no sample survey";
    const int whole = Form();
    Boundary(false);
    EXPECT_EQ(Form(), whole);
}

}  // namespace
