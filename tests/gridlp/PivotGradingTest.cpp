// Grading a centre-pivot field on a synthetic circular field of four
// quadrant sections about a pivot point, with the dialogs scripted: the
// refusals change nothing, and a run writes the pivot coordinates, saves,
// grades every section, stores the volumes, fills the grid's nodes (half a
// cell of each axis in), shows the report and ends with the design and
// difference surfaces formed and the design surface current.
#include "gridlp/PivotGrading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/PivotCoordinates.h"
#include "fields/SectionGrading.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/support/HydrologyJobTest.h"

namespace {

using gridlp::PivotGradingEnd;

class PivotGradingTest : public hydrotest::HydrologyJobTest {
protected:
    static constexpr double kCx = 100, kCy = 100, kRadius = 80;

    void SetUp() override
    {
        HydrologyJobTest::SetUp();
        m_grids = CPlanGridList();
        Plane(0, 0, 20, 10);  // 200 x 200, numbers 1 .. 441
        FormSurfaces();
        m_doc->AddPoint("", 1000, kCx, kCy, static_cast<float>(Natural(kCx, kCy)), "Pivot", "", 0,
                        0, 0, static_cast<float>(Design(kCx, kCy)), 0, 0, true);
        CircularField();
        CPlanGrid grid;
        grid.originX = 20;
        grid.originY = 30;
        grid.xBearing = 90;
        grid.yBearing = 0;
        grid.extentX = 100;
        grid.extentY = 60;
        grid.cellX = 20;
        grid.cellY = 10;
        m_grids.Add(grid);
        lpjob::RecordFirstGrid(m_nodes);
        m_progress = std::make_shared<platform::RecordingProgress>();
        platform::SetCurrentProgress(m_progress);
        m_prompt->Clear();
    }
    void TearDown() override
    {
        platform::SetCurrentProgress(nullptr);
        fields::SetGridNodeStoreFactory(nullptr);
        HydrologyJobTest::TearDown();
    }

    // Four quadrants of a 16-sided ring about the pivot, Variable sections.
    void CircularField()
    {
        CField& f = Field();
        const int centre = f.AddVertex(kCx, kCy);
        for (int k = 0; k < 16; ++k) {
            const double a = k * M_PI / 8;
            f.AddVertex(kCx + kRadius * std::sin(a), kCy + kRadius * std::cos(a));
        }
        auto ring = [](int k) { return 1 + (k % 16); };
        std::vector<int> spoke(4), arc(16);
        for (int q = 0; q < 4; ++q) spoke[q] = f.AddLink(centre, ring(4 * q));
        for (int k = 0; k < 16; ++k) arc[k] = f.AddLink(ring(k), ring(k + 1));
        for (int q = 0; q < 4; ++q) {
            std::vector<std::uint16_t> links = {static_cast<std::uint16_t>(spoke[q])};
            for (int k = 4 * q; k < 4 * q + 4; ++k)
                links.push_back(static_cast<std::uint16_t>(arc[k]));
            links.push_back(static_cast<std::uint16_t>(spoke[(q + 1) % 4]));
            f.AddSection(links);
        }
        f.SetSectionDefaults();
        for (auto& t : f.m_type) t = CField::kVariable;
        // Section 2 has its X limits reversed.
        f.m_useMinX[2] = f.m_useMaxX[2] = 1;
        f.m_minX[2] = 0.5;
        f.m_maxX[2] = 0.1;
    }

    // A grader that tilts the design of the section's points against their
    // natural heights.
    gridlp::PivotGradingHooks Hooks()
    {
        gridlp::PivotGradingHooks h;
        h.saveJob = [this] { m_order.push_back("save"); };
        h.askOptions = [this](bool& lsq, bool& lp) {
            m_order.push_back("options");
            lsq = true;
            lp = false;
            return !m_cancelOptions;
        };
        h.gradeSection = [this](Tria&, int section, int method, double tolerance) {
            m_order.push_back("grade" + std::to_string(section));
            EXPECT_EQ(method, 1);
            EXPECT_DOUBLE_EQ(tolerance, 0.005);
            CPointDatabase& p = m_doc->m_points;
            for (std::int32_t r = 0; r < p.GetCount(); ++r)
                if (Field().IsPointInSection(section, p.GetX(r), p.GetY(r)))
                    p.SetDesignHeight(r,
                                      static_cast<float>(p.GetHeight(r) + 0.01 * (p.GetX(r) - kCx) -
                                                         0.005 * (p.GetY(r) - kCy)));
            return section != m_cancelSection;
        };
        h.updateFieldPane = [this] { m_order.push_back("pane"); };
        h.showReport = [this] { m_order.push_back("report"); };
        h.setCurrentSurface = [this](int s) { m_surface = s; };
        return h;
    }

    std::string Order() const
    {
        std::string s;
        for (const std::string& o : m_order) s += (s.empty() ? "" : " ") + o;
        return s;
    }

    CPlanGridList m_grids;
    lpjob::NodeHeights m_nodes;
    std::shared_ptr<platform::RecordingProgress> m_progress;
    std::vector<std::string> m_order;
    bool m_cancelOptions = false;
    int m_cancelSection = -1;
    int m_surface = -1;
};

TEST_F(PivotGradingTest, ARunGradesEverySectionAndEndsOnTheDesignSurface)
{
    ASSERT_EQ(gridlp::GradePivotField(*m_doc, m_grids, false, Hooks()), PivotGradingEnd::Graded);
    // The whole-job section 0 and the four quadrants.
    ASSERT_EQ(Field().GetSectionCount(), 5);
    EXPECT_EQ(Order(), "save options grade0 grade1 grade2 grade3 grade4 pane report");
    CField& f = Field();
    // Reversed limits were put the right way round.
    EXPECT_DOUBLE_EQ(f.m_minX[2], 0.1);
    EXPECT_DOUBLE_EQ(f.m_maxX[2], 0.5);
    // The pivot coordinates are there.
    EXPECT_GE(m_doc->m_attributes.FindColumn(fields::kLpBear), 0);
    // Every quadrant has its cut and fill over about a quarter of the circle.
    const double quarter = M_PI * kRadius * kRadius / 4;
    for (int s = 1; s < 5; ++s) {
        ASSERT_LT(static_cast<std::size_t>(s), f.m_cutVol.size());
        EXPECT_GT(f.m_cutArea[s] + f.m_fillArea[s] + f.m_matchArea[s], 0.5 * quarter) << s;
        EXPECT_LT(f.m_cutVol[s], 0.0) << s;
        EXPECT_GT(f.m_fillVol[s], 0.0) << s;
    }
    // The grid's nodes at the cell centres: 20 x 10 cells, 5 x 6 of them.
    ASSERT_EQ(m_nodes.size(), 30u);
    const auto first = m_nodes.at({0, 0});
    EXPECT_NEAR(first.first, Natural(30, 35), 1e-3);
    const auto last = m_nodes.at({4, 5});
    EXPECT_NEAR(last.first, Natural(110, 85), 1e-3);
    // Status lines in their order.
    const std::vector<std::string> texts = m_progress->Texts();
    auto at = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) - texts.begin();
    };
    EXPECT_LT(at("Calculating section volumes"), at("Calculating section volumes 4 of 5"));
    EXPECT_LT(at("Calculating section volumes 4 of 5"), at("Filling in grid heights"));
    EXPECT_LT(at("Filling in grid heights"), at("Finished Smoothing."));
    EXPECT_LT(at("Finished Smoothing."), static_cast<std::ptrdiff_t>(texts.size()));
    // The design and difference surfaces exist; the design one is current.
    FormTri* model = surface::GetWorkingModel(*m_doc);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetSurfaceKind(), 1);
    EXPECT_GT(model->GetTriangleCount(), 0);
    EXPECT_EQ(m_surface, CSurfaceServices(*m_doc).SelectDesignSurface(1));
    EXPECT_GE(CSurfaceServices(*m_doc).SelectDifferenceSurface(1), 0);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(PivotGradingTest, RefusalsAreToldAndChangeNothing)
{
    struct Case {
        const char* name;
        int spoil;
        const char* message;
    };
    const Case cases[] = {
        {"no grid", 0, "no grid defined"},
        {"no pivot", 1, fields::kNoPivotText},
        {"plane", 2, gridlp::kPivotNoPlanesText},
        {"all way", 3, gridlp::kPivotNoAllWayText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CPointDatabase& p = m_doc->m_points;
        switch (c.spoil) {
        case 0:
            m_grids = CPlanGridList();
            break;
        case 1:
            p.SetCode(p.FindPoint(1000), "tree");
            break;
        case 2:
            Field().m_type[1] = CField::kPlane;
            break;
        default:
            Field().m_type[3] = CField::kAllWay;
            break;
        }
        EXPECT_EQ(gridlp::GradePivotField(*m_doc, m_grids, false, Hooks()),
                  PivotGradingEnd::Refused);
        EXPECT_EQ(m_prompt->LastText(), c.message);
        EXPECT_EQ(Order(), "");
        EXPECT_LT(m_doc->m_attributes.FindColumn(fields::kLpEast), 0);
        EXPECT_TRUE(m_nodes.empty());
    }
}

TEST_F(PivotGradingTest, CancellingStopsAndLeavesTheDesignAsItWas)
{
    m_cancelOptions = true;
    EXPECT_EQ(gridlp::GradePivotField(*m_doc, m_grids, false, Hooks()), PivotGradingEnd::Cancelled);
    EXPECT_EQ(Order(), "save options");
    // The coordinates and the save stay.
    EXPECT_GE(m_doc->m_attributes.FindColumn(fields::kLpEast), 0);
    EXPECT_EQ(m_prompt->LastText(),
              "Pivot grading was cancelled at the grading options.\r\nThe design is as it was "
              "before it.");

    // Section 1 graded, then a cancel at section 2: section 1 goes back too.
    std::vector<float> before;
    const CPointDatabase& db = m_doc->m_points;
    for (int r = 0; r < db.GetCount(); ++r) before.push_back(db.GetDesignHeight(r));
    m_order.clear();
    m_cancelOptions = false;
    m_cancelSection = 1;
    EXPECT_EQ(gridlp::GradePivotField(*m_doc, m_grids, false, Hooks()), PivotGradingEnd::Cancelled);
    EXPECT_EQ(Order(), "save options grade0 grade1");
    EXPECT_TRUE(m_nodes.empty());
    std::vector<float> after;
    for (int r = 0; r < db.GetCount(); ++r) after.push_back(db.GetDesignHeight(r));
    EXPECT_EQ(after, before);
    EXPECT_EQ(m_prompt->LastText(),
              "Pivot grading was cancelled at the design of section 2.\r\nThe design is as it "
              "was before it.");
}

}  // namespace
