// The simplex grading of the field's first section (command 33256) on a
// steep synthetic field: design heights within the symmetric grade band,
// cut and fill balanced, volumes stored and the grid's nodes filled; each
// refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "fields/Field.h"
#include "fields/SectionGrading.h"
#include "gridlp/SimplexFieldGrading.h"
#include "planview/PlanViewProfile.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using gridlp::SimplexFieldEnd;

class SimplexFieldGrading : public fieldtest::FieldJobTest {
protected:
    static constexpr int kColumns = 9, kRows = 5;

    void SetUp() override
    {
        // A fatal assertion in the base SetUp only returns from that function. The wrapper stops
        // here too, before m_doc is used.
        ASSERT_NO_FATAL_FAILURE(FieldJobTest::SetUp());
        lpjob::GridLayout g;
        g.columns = kColumns;
        g.rows = kRows;
        // One section over all nine columns, so the grading of section 0 reaches every point.
        g.splits = {0, 8};
        // 3 % along X, 0.5 % along Y, a little roughness.
        g.height = [](double dx, double dy, int n) {
            // Three times the 1 % allowed below, so the ground itself breaks the band and grading
            // has to move points.
            return 100 + 0.03 * dx + 0.005 * dy + ((n * 37) % 7) * 0.02;
        };
        lpjob::Build(*m_doc, g);
        CField& f = Field();
        f.m_type[0] = CField::kAllWay;
        f.m_bearing[0] = 90;
        f.m_cutFill[0] = 100;
        f.m_useMinX[0] = f.m_useMaxX[0] = 1;
        f.m_minX[0] = 0.1;
        f.m_maxX[0] = 1.0;
        // Starting from the ground gives the refusal cases a known design to find unchanged.
        for (int r = 0; r < Points().GetCount(); ++r)
            Points().SetDesignHeight(r, static_cast<float>(Points().GetHeight(r)));
        // An extent of 80 by 40 in cells of 10 makes 8 by 4 cells, the 32 nodes counted in the
        // first test; its cell of 10 is also the size offered to askGridSize.
        m_grids.Add(lpjob::PlanGrid(1000, 2000, 80, 40, 10));
        lpjob::RecordFirstGrid(m_nodes);
        // Drops what the setup may have told, so the tests see only the messages of the grading.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The factory outlives the fixture while m_nodes does not, so it is taken out before the
        // members go.
        fields::SetGridNodeStoreFactory(nullptr);
        FieldJobTest::TearDown();
    }
    double Design(int c, int r)
    {
        return Points().GetDesignHeight(Points().FindPoint(r * kColumns + c + 1));
    }
    std::vector<float> Designs()
    {
        std::vector<float> d;
        // Reads the stored floats themselves, so two snapshots can be compared exactly.
        for (int r = 0; r < Points().GetCount(); ++r)
            d.push_back(Points().GetRecord(r).designHeight);
        return d;
    }

    gridlp::SimplexFieldHooks Hooks(bool answer = true)
    {
        gridlp::SimplexFieldHooks h;
        // The size arrives by reference and the returned flag decides whether grading goes on. The
        // lambda notes the size and leaves it as it is.
        h.askGridSize = [this, answer](double& size) {
            m_asked = size;
            return answer;
        };
        h.updateFieldPane = [this](CField&, int) { ++m_paneUpdates; };
        return h;
    }

    CPlanGridList m_grids;
    lpjob::DesignHeights m_nodes;
    double m_asked = 0;
    int m_paneUpdates = 0;
};

}  // namespace

TEST_F(SimplexFieldGrading, TheFirstSectionIsGradedWithinItsBandAndTheGridFilled)
{
    ASSERT_EQ(gridlp::GradeFieldBySimplex(*m_doc, &m_grids, false, Hooks()),
              SimplexFieldEnd::Graded);
    EXPECT_DOUBLE_EQ(m_asked, 10.0);
    // Every step between neighbouring points (10 apart) keeps within 1 %.
    double cut = 0, fill = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const double d = Design(c, r);
            // Heights of 1e10 and more stand for no height, so this catches a point that grading
            // left empty.
            ASSERT_LT(std::fabs(d), 1e10) << c << "," << r;
            const double diff = d - Points().GetHeight(Points().FindPoint(r * kColumns + c + 1));
            (diff < 0 ? cut : fill) += diff;
            if (c + 1 < kColumns) {
                // 1 % over 10 m is 0.1 m, with 2 mm of slack. The absolute value is taken because
                // the symmetric band lets the design fall as well as climb.
                EXPECT_LE(std::fabs(Design(c + 1, r) - d), 0.1 + 2e-3) << c << "," << r;
            }
            if (r + 1 < kRows) {
                EXPECT_LE(std::fabs(Design(c, r + 1) - d), 0.1 + 2e-3) << c << "," << r;
            }
        }
    // The ground climbs 3 %: the design cuts the east and fills the west.
    EXPECT_LT(cut, -1.0);
    // Cut is summed as a negative number and fill as a positive one, the same signs the stored
    // volumes are checked for below.
    EXPECT_GT(fill, 1.0);
    const CField& f = Field();
    EXPECT_LT(f.m_cutVol[0], 0);
    EXPECT_GT(f.m_fillVol[0], 0);
    EXPECT_EQ(m_paneUpdates, 1);
    // Nodes at the cell centres, each with a design height.
    EXPECT_EQ(m_nodes.size(), 8u * 4u);
    for (const auto& [node, design] : m_nodes) EXPECT_LT(std::fabs(design), 1e10) << node.first;
}

// The plan view's setting copied into the solver switch: the raster is then
// graded by its linear programme, not by the row-by-row passes.
TEST_F(SimplexFieldGrading, TheSolverSwitchGradesTheRasterByItsLinearProgramme)
{
    const std::vector<float> ground = Designs();
    ASSERT_EQ(gridlp::GradeFieldBySimplex(*m_doc, &m_grids, false, Hooks()),
              SimplexFieldEnd::Graded);
    const std::vector<float> iterated = Designs();
    // Both runs must start from the same ground. Without this the second would grade the result of
    // the first, and a difference would say nothing about the switch.
    for (int r = 0; r < Points().GetCount(); ++r)
        Points().SetDesignHeight(r, ground[static_cast<size_t>(r)]);

    gridlp::SimplexFieldHooks byLp = Hooks();
    byLp.solveRasterByLp = true;
    ASSERT_EQ(gridlp::GradeFieldBySimplex(*m_doc, &m_grids, false, byLp), SimplexFieldEnd::Graded);
    const std::vector<float> solved = Designs();
    double moved = 0;
    for (size_t i = 0; i < solved.size(); ++i) {
        ASSERT_LT(std::fabs(solved[i]), 1e10f) << i;
        moved = std::max(moved, std::fabs(static_cast<double>(solved[i] - iterated[i])));
    }
    // A point moved by more than a millimetre shows that the two solvers really took different
    // ways.
    EXPECT_GT(moved, 1e-3) << "the switch did not reach the solver";
    // Counted over both runs, one update each.
    EXPECT_EQ(m_paneUpdates, 2);
}

struct SimplexRefusal {
    std::string name;
    // Takes the base fixture because the derived one is declared further down. The cases cast back
    // to SimplexFieldRefusal, which holds since only its TEST_P runs them.
    std::function<void(SimplexFieldGrading&)> arrange;
    SimplexFieldEnd end;
    const char* message;  // nullptr: nothing told
};

class SimplexFieldRefusal : public SimplexFieldGrading,
                            public ::testing::WithParamInterface<SimplexRefusal> {
public:
    // These helpers are public so that the case lambdas can reach what the fixture keeps
    // protected.
    void NoGrid() { m_grids.Clear(); }
    void NoOutline() { Field().Clear(); }
    bool m_answer = true;
};

TEST_P(SimplexFieldRefusal, ChangesNothing)
{
    const SimplexRefusal& c = GetParam();
    // Runs before the snapshots, so what the arrangement itself changes, such as the cleared
    // field, is not taken for an effect of the grading.
    c.arrange(*this);
    const std::vector<float> before = Designs();
    const std::vector<double> cut = Field().m_cutVol;
    EXPECT_EQ(gridlp::GradeFieldBySimplex(*m_doc, &m_grids, false, Hooks(m_answer)), c.end);
    EXPECT_EQ(Designs(), before);
    EXPECT_EQ(Field().m_cutVol, cut);
    // Refusing must come before any node of the grid is stored.
    EXPECT_TRUE(m_nodes.empty());
    if (c.message) {
        EXPECT_EQ(m_prompt->LastText(), c.message);
    } else {
        EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimplexFieldRefusal,
    ::testing::Values(SimplexRefusal{"NoGrid",
                                     [](SimplexFieldGrading& t) {
                                         static_cast<SimplexFieldRefusal&>(t).NoGrid();
                                     },
                                     SimplexFieldEnd::Refused, "no grid defined"},
                      SimplexRefusal{"GridSizeCancelled",
                                     [](SimplexFieldGrading& t) {
                                         // Handed to Hooks in the test body, where it becomes the
                                         // answer of askGridSize.
                                         static_cast<SimplexFieldRefusal&>(t).m_answer = false;
                                     },
                                     SimplexFieldEnd::Cancelled,
                                     "Simplex grading was cancelled at the grid size.\r\nThe "
                                     "design is as it was before it."},
                      SimplexRefusal{"FirstSectionWithoutOutline",
                                     [](SimplexFieldGrading& t) {
                                         static_cast<SimplexFieldRefusal&>(t).NoOutline();
                                     },
                                     SimplexFieldEnd::NoSection, nullptr}),
    [](const ::testing::TestParamInfo<SimplexRefusal>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });
