// A drain of the job changes the grading of the field around it: the
// grading run on the triangles leaves the drain's triangles out of the
// design and the volumes, by the job's own drains (no drain source
// installed). On a small flat field lifted 0.5 everywhere the volumes are
// those of the triangles that are not the drain's.
#include <gtest/gtest.h>

#include <ctime>

#include "document/JobArchive.h"
#include "drains/DrainView.h"
#include "drains/Drains.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "hydrology/FieldGradingRun.h"
#include "planview/PlanViewProfile.h"
#include "surface/SurfaceServices.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/support/HydrologyJobTest.h"

namespace drain_grading_test {

namespace {

using hydrology::CFieldGradingRun;
using hydrology::DesignEnd;
using hydrology::FieldGradingEnd;

constexpr int kColumns = 9, kRows = 4;
constexpr double kCell = 10, kX0 = 1000, kY0 = 2000, kLift = 0.5;

// Every design dialog of the run lifts the points of its sections 0.5 above
// their natural height, and records how many triangles it was given.
class Lift : public hydrology::IFieldDesignSolver {
public:
    explicit Lift(CBrantlowDoc& doc) : m_doc(doc) {}
    DesignEnd GradeSection(Basetri& model, const hydrology::SectionDesign& d) override
    {
        triangles.push_back(Live(model));
        Write({d.section});
        return DesignEnd::Graded;
    }
    DesignEnd GradeHingedPlanes(Basetri& model, const std::vector<int>& sections,
                                const std::vector<int>&) override
    {
        triangles.push_back(Live(model));
        Write(sections);
        return DesignEnd::Graded;
    }
    DesignEnd GradeHingedSections(Basetri& model, const std::vector<int>& sections, double,
                                  hydrology::HingedOutcome&) override
    {
        triangles.push_back(Live(model));
        Write(sections);
        return DesignEnd::Graded;
    }
    DesignEnd GradeOutlet(int) override { return DesignEnd::Graded; }
    std::vector<int> triangles;

private:
    static int Live(Basetri& model)
    {
        int n = 0;
        for (int t = 0; t < model.GetTriangleCount(); ++t) n += model.IsDeleted(t) ? 0 : 1;
        return n;
    }
    void Write(const std::vector<int>& sections)
    {
        CPointDatabase& db = m_doc.m_points;
        const CField& f = *fields::GetField(m_doc);
        for (int r = 0; r < db.GetCount(); ++r)
            for (int s : sections)
                if (f.IsPointInSection(s, db.GetX(r), db.GetY(r))) {
                    db.SetDesignHeight(r, db.GetHeight(r) + static_cast<float>(kLift));
                    break;
                }
    }
    CBrantlowDoc& m_doc;
};

class DrainGradingTest : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        hydrology::SetGradingDrainSource(nullptr);
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        lpjob::GridLayout g = lpjob::TiltedLayout(kColumns, kRows, {0, kColumns - 1});
        g.cell = kCell;
        g.x0 = kX0;
        g.y0 = kY0;
        g.height = [](double, double, int) { return 100.0; };
        lpjob::Build(*m_doc, g);
        lpjob::SetSections(Field(), {CField::kPlane}, 100);
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        m_grids.Add(lpjob::PlanGrid(kX0, kY0, kCell * (kColumns - 1), kCell * (kRows - 1), kCell));
        lpjob::RecordFirstGrid(m_nodes);
        document::SetArchiveClockForTesting([this] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mday = 1;
            t.tm_sec = m_clock++;
            std::mktime(&t);
            return t;
        });
        ASSERT_TRUE(m_doc->OnFileSave());
        m_prompt->Clear();

        // A drain drawn along the middle row from the third column to the
        // sixth; the points of its corridor carry its name as a merged
        // drain's do: two cells, four triangles, 200 square units.
        drains::CDrainView view(m_doc.get());
        drains::CDrains& list = *drains::GetDrains(*m_doc);
        const int index =
            list.AddDrainFromPoints(view, {kX0 + 25, kX0 + 45}, {kY0 + 15, kY0 + 15}, 10);
        m_name = list.GetName(index);
        for (int c = 2; c <= 4; ++c)
            for (int r = 1; r <= 2; ++r) {
                const int rec = Points().FindPoint(lpjob::PointNumber(g, c, r));
                Points().SetCode(rec, "drain_l" + std::to_string(c));
                Points().SetDescription(rec, m_name);
            }
    }
    void TearDown() override
    {
        document::SetArchiveClockForTesting(nullptr);
        fields::SetGridNodeStoreFactory(nullptr);
        HydrologyDocTest::TearDown();
    }
    hydrology::FieldGradingHooks Hooks()
    {
        hydrology::FieldGradingHooks h;
        h.askOptions = [](hydrology::TriangleGradingOptions& o) {
            o.exactMatch = false;  // the volumes as designed, not balanced
            o.smoothBetween = false;
            return true;
        };
        return h;
    }
    CPointDatabase& Points() { return m_doc->m_points; }
    CPlanGridList m_grids;
    lpjob::NodeHeights m_nodes;
    int m_clock = 0;
    std::string m_name;
};

TEST_F(DrainGradingTest, TheDrainsTrianglesAreLeftOutOfTheDesignAndTheVolumes)
{
    const int all = 2 * (kColumns - 1) * (kRows - 1);
    Lift solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_TRUE(run.Note().empty()) << run.Note();
    ASSERT_EQ(solver.triangles.size(), 1u);
    EXPECT_EQ(solver.triangles[0], all - 4);
    // 80 by 30 lifted 0.5, less the drain's 200.
    const CField& f = Field();
    EXPECT_NEAR(f.m_fillArea[0], 2400 - 200, 1e-6);
    EXPECT_NEAR(f.m_fillVol[0], kLift * (2400 - 200), 1e-3);
    EXPECT_NEAR(f.m_cutVol[0], 0, 1e-9);
}

TEST_F(DrainGradingTest, ADrainLeftOutOfAllWayGradingIsGradedWithTheField)
{
    drains::GetDrains(*m_doc)->GetDrain(0).m_IncludeInAllWay = 0;
    Lift solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_EQ(solver.triangles[0], 2 * (kColumns - 1) * (kRows - 1));
    EXPECT_NEAR(Field().m_fillVol[0], kLift * 2400, 1e-3);
}

}  // namespace

}  // namespace drain_grading_test
