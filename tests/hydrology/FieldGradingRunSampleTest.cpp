// Both field grading commands end to end on the bundled sample survey
// (samples/field.csv in the layout of field.format), with a field of three
// sections drawn over its middle: a hinged pair of Plane sections and an All
// Way section. The design programmes are solved by lp_solve as the dialogs
// solve them. Each run's time is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "hydrology/FieldGradingRun.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/PlanViewProfile.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/hydrology/FieldGradingLpSolver.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

constexpr double kLeft = 401500, kBottom = 6123550, kWidth = 120, kHeight = 180;

class FieldGradingRunSample : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        std::ifstream csv(std::string(BRANTLOW_TEST_DATA) + "/../../samples/field.csv");
        ASSERT_TRUE(csv) << "samples/field.csv";
        std::string line;
        while (std::getline(csv, line)) {
            int number = 0;
            double x = 0, y = 0, h = 0;
            char code[16] = {};
            if (std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%15s", &number, &x, &y, &h, code) != 5)
                continue;
            m_doc->AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 0, 0, 1e15f, 0,
                            0, false);
        }
        m_doc->m_points.RebuildIndexes(nullptr);
        ASSERT_GT(m_doc->m_points.GetCount(), 20000);
        CSurfaceServices services(*m_doc);
        ASSERT_GE(services.FormNaturalSurface(), 0) << m_prompt->LastText();

        // Three sections side by side, the first two hinged.
        CField& f = *fields::GetField(*m_doc);
        const std::vector<int> uprights = lpjob::SideBySideSections(
            f, {kLeft, kLeft + kWidth, kLeft + 2 * kWidth, kLeft + 3 * kWidth}, kBottom,
            kBottom + kHeight);
        f.SetLinkFlags(uprights[1], CField::kHingeLink);
        lpjob::SetSections(f, {CField::kPlane, CField::kPlane, CField::kAllWay}, 110);
        for (int s = 0; s < 3; ++s) {
            f.m_useMinX[s] = f.m_useMaxX[s] = 1;
            f.m_minX[s] = 0.0;
            f.m_maxX[s] = 0.3;
            f.m_useMinY[s] = f.m_useMaxY[s] = 1;
            f.m_minY[s] = -0.3;
            f.m_maxY[s] = 0.3;
        }
        f.m_minX[2] = 0.05;
        f.SetCurrentSection(0);

        m_grids.Add(lpjob::PlanGrid(kLeft, kBottom, 3 * kWidth, kHeight, 10));
        fields::SetGridNodeStoreFactory([this](CPlanGridList&, int index) {
            return index == 0 ? std::make_unique<Nodes>(m_nodes) : nullptr;
        });
        ASSERT_TRUE(m_doc->OnFileSave());
        m_prompt->Clear();
    }
    void TearDown() override
    {
        fields::SetGridNodeStoreFactory(nullptr);
        HydrologyDocTest::TearDown();
    }

    struct Nodes : fields::GridNodeStore {
        explicit Nodes(int& count) : m_count(count) {}
        void Reset() override { m_count = 0; }
        void Set(int, int, double, double design) override
        {
            if (std::fabs(design) < 1e10) ++m_count;
        }
        int& m_count;
    };

    CPlanGridList m_grids;
    int m_nodes = 0;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST_F(FieldGradingRunSample, BothCommandsRunEndToEnd)
{
    fieldgradingtest::HeadlessLpSolver solver(*m_doc);
    hydrology::FieldGradingHooks hooks;
    int reports = 0;
    hooks.showReport = [&reports](double, bool, double, double) { ++reports; };

    auto start = std::chrono::steady_clock::now();
    {
        hydrology::CFieldGradingRun run(*m_doc, &m_grids, false, solver, hooks);
        ASSERT_EQ(run.GradeCurrentField(), hydrology::FieldGradingEnd::Graded)
            << m_prompt->LastText();
    }
    std::printf("[ sample  ] 32865 Grade Current Field: %.2f s (%d LP solve)\n", Seconds(start),
                solver.solves);
    const CField& f = *fields::GetField(*m_doc);
    EXPECT_GT(f.m_cutArea[0] + f.m_fillArea[0], 0.9 * kWidth * kHeight);
    EXPECT_GT(m_nodes, 0);

    start = std::chrono::steady_clock::now();
    {
        hydrology::CFieldGradingRun run(*m_doc, &m_grids, false, solver, hooks);
        ASSERT_EQ(run.GradeByTriangles(), hydrology::FieldGradingEnd::Graded)
            << m_prompt->LastText();
        EXPECT_TRUE(run.Balanced());
    }
    std::printf("[ sample  ] 32875 Grading (triangle based): %.2f s (%d LP solves in all)\n",
                Seconds(start), solver.solves);
    EXPECT_EQ(reports, 2);
    // The grid nodes got design heights (but those whose triangle lost a
    // corner's design height); every section was balanced at its ratio.
    std::printf("[ sample  ] %d of %d grid nodes with a design height\n", m_nodes, 36 * 18);
    EXPECT_GT(m_nodes, 36 * 18 * 9 / 10);
    const double pairCut = std::fabs(f.m_cutVol[0] + f.m_cutVol[1]);
    const double pairFill = f.m_fillVol[0] + f.m_fillVol[1];
    ASSERT_GT(pairFill, 0);
    EXPECT_NEAR(pairCut / pairFill, 1.10, 0.05);
    ASSERT_GT(f.m_fillVol[2], 0);
    EXPECT_NEAR(std::fabs(f.m_cutVol[2]) / f.m_fillVol[2], 1.10, 0.05);
    EXPECT_TRUE(HasSurfaceOfKind(1)) << "design";
    EXPECT_TRUE(HasSurfaceOfKind(4)) << "difference";
}

}  // namespace
