// Grid-based grading on a synthetic field of four side-by-side sections: a
// hinged pair of Plane sections (solved by lp_solve as the plane dialog
// does), a Variable and an All Way section (graded on their raster), with
// scripted answers for every dialog. The design heights, the balance of cut
// and fill, the stored volumes and grade ranges, the grid node heights and
// the temporary smoothing column are checked, and every refusal is told and
// changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "fields/SectionGrading.h"
#include "gridlp/GridBasedGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "gridlp/PlaneGrading.h"
#include "gridlp/SectionRasterGrading.h"
#include "planview/PlanViewProfile.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/Tria.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/LpJobBuilder.h"

using gridlp::CGridBasedGrading;
using gridlp::GridGradingEnd;
using gridlp::GridGradingHooks;

namespace {

class GridBasedGrading : public fieldtest::FieldJobTest {
protected:
    static constexpr int kColumns = 9, kRows = 5;
    static constexpr double kCell = 10, kX0 = 1000, kY0 = 2000;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FieldJobTest::SetUp());
        lpjob::GridLayout g = lpjob::TiltedLayout(kColumns, kRows, {0, 2, 4, 6, 8});
        g.cell = kCell;
        g.x0 = kX0;
        g.y0 = kY0;
        lpjob::Build(*m_doc, g);
        // Only the link between sections 0 and 1 is a hinge.
        CField& f = Field();
        f.SetLinkFlags(lpjob::HingeLink(g, 1), 0);
        f.SetLinkFlags(lpjob::HingeLink(g, 2), 0);
        lpjob::SetSections(f, {CField::kPlane, CField::kPlane, CField::kVariable, CField::kAllWay},
                           100);
        // The Variable section smooths; its MaxX lies below its MinX.
        f.m_useSmooth[2] = 1;
        f.m_smooth[2] = 15;
        f.m_useMinX[2] = f.m_useMaxX[2] = 1;
        f.m_minX[2] = 2.0;
        f.m_maxX[2] = 1.0;
        // The All Way section: grades 0.1 to 2 and its Smooth switch on.
        f.m_minX[3] = 0.1;
        f.m_maxX[3] = 2.0;
        f.m_useSmooth[3] = 1;
        f.m_smooth[3] = 15;
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        ASSERT_GT(surface::GetSurfaceList(*m_doc)->GetCount(), 0);
        // A grid over the field with its nodes on the survey points.
        m_grids.Add(lpjob::PlanGrid(kX0, kY0, kCell * (kColumns - 1), kCell * (kRows - 1), kCell));
        lpjob::RecordFirstGrid(m_nodes);
        m_prompt->Clear();
    }
    void TearDown() override
    {
        fields::SetGridNodeStoreFactory(nullptr);
        FieldJobTest::TearDown();
    }

    int Number(int c, int r) const { return r * kColumns + c + 1; }
    int Record(int c, int r) { return Points().FindPoint(Number(c, r)); }
    double Natural(int c, int r) { return Points().GetHeight(Record(c, r)); }
    double Design(int c, int r) { return Points().GetDesignHeight(Record(c, r)); }

    // The hooks of a run that says yes to everything; the raster grading of
    // the Variable section lowers its points by 0.3, that of the All Way
    // section raises them by 0.2.
    GridGradingHooks Hooks()
    {
        GridGradingHooks h;
        h.saveJob = [this] { ++m_saves; };
        h.trimWorkingModel = [this](Tria&) { ++m_trims; };
        h.gradeHingedPlanes = [this](const std::vector<int>& sections,
                                     const std::vector<int>& links, Tria& model) {
            m_hingedGroups.push_back(sections);
            m_hingedLinks = links;
            gridlp::CPlaneGrading g(*m_doc, model);
            g.m_hinged = true;
            g.m_hingedSections = sections;
            g.m_hingeLinks = links;
            g.m_section = sections.front();
            std::string text;
            if (!g.WriteModel(text)) return false;
            std::vector<std::string> names;
            std::vector<double> values;
            if (!lpjob::SolveModelText("grid-based", text, names, values)) return false;
            g.ApplySolution(names, values);
            return true;
        };
        h.gradeHingedSections = [this](const std::vector<int>& sections, Tria&) {
            m_hingedGroups.push_back(sections);
            return true;
        };
        h.askGridSize = [this](double& size) {
            m_askedSize = size;
            return true;
        };
        auto shift = [this](int section, double by) {
            for (int r = 0; r < Points().GetCount(); ++r)
                if (Field().IsPointInSection(section, Points().GetX(r), Points().GetY(r)))
                    Points().SetDesignHeight(r, static_cast<float>(Points().GetHeight(r) + by));
        };
        h.gradeVariable = [this, shift](Tria&, double cell, int section) {
            m_rasters.push_back({section, cell, false});
            shift(section, -0.3);
        };
        h.gradeAllWay = [this, shift](Tria&, double cell, int section, bool smooth) {
            m_rasters.push_back({section, cell, smooth});
            shift(section, 0.2);
        };
        h.showReport = [this](double size, bool smoothing, double, double) {
            m_reportSize = size;
            m_reportSmoothing = smoothing;
        };
        h.setCurrentSurface = [this](int n) { m_surfaces.push_back(n); };
        return h;
    }

    struct Raster {
        int section;
        double cell;
        bool smooth;
    };
    CPlanGridList m_grids;
    lpjob::NodeHeights m_nodes;
    int m_saves = 0, m_trims = 0;
    std::vector<int> m_surfaces;  // the surfaces the run showed, in order
    double m_askedSize = 0, m_reportSize = 0;
    bool m_reportSmoothing = false;
    std::vector<std::vector<int>> m_hingedGroups;
    std::vector<int> m_hingedLinks;
    std::vector<Raster> m_rasters;
};

}  // namespace

TEST_F(GridBasedGrading, GradesEverySectionAndFillsTheGrid)
{
    CGridBasedGrading run(*m_doc, &m_grids, true, Hooks());
    ASSERT_EQ(run.Run(), GridGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_trims, 1);
    // The natural surface was current already; the design made is shown at the end.
    const CSurfaceParams* shown =
        surface::FirstSurfaceOfKind(surface::GetSurfaceList(*m_doc), surface::kSurfaceDesign);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(m_surfaces, std::vector<int>{shown->GetNumber()});
    EXPECT_DOUBLE_EQ(m_askedSize, 10.0) << "metres";
    EXPECT_DOUBLE_EQ(m_reportSize, 10.0);
    EXPECT_TRUE(m_reportSmoothing) << "the run smoothed";

    // The hinged pair went to the plane LP as one group, the other two
    // sections to their rasters at the grid size.
    ASSERT_EQ(m_hingedGroups.size(), 1u);
    EXPECT_EQ(m_hingedGroups[0], (std::vector<int>{0, 1}));
    EXPECT_EQ(m_hingedLinks, (std::vector<int>{1}));
    EXPECT_EQ(run.Done(), (std::vector<bool>{true, true, false, false}));
    ASSERT_EQ(m_rasters.size(), 2u);
    EXPECT_EQ(m_rasters[0].section, 2);
    EXPECT_DOUBLE_EQ(m_rasters[0].cell, 10);
    EXPECT_EQ(m_rasters[1].section, 3);
    EXPECT_TRUE(m_rasters[1].smooth);

    // The Variable section's MaxX below its MinX was swapped.
    EXPECT_DOUBLE_EQ(Field().m_minX[2], 1.0);
    EXPECT_DOUBLE_EQ(Field().m_maxX[2], 2.0);

    // Each hinged plane is a plane, and the two meet along the hinge
    // (column 2 lies on both).
    // Column 4 is left out: it lies on the Variable section too, whose
    // balancing moves it.
    for (int c0 : {0, 2}) {
        const double gx = Design(c0 + 1, 0) - Design(c0, 0);
        const double gy = Design(c0, 1) - Design(c0, 0);
        for (int c = c0; c <= (c0 == 0 ? 2 : 3); ++c)
            for (int r = 0; r < kRows; ++r)
                EXPECT_NEAR(Design(c, r), Design(c0, 0) + (c - c0) * gx + r * gy, 2e-3)
                    << c << "," << r;
    }

    // The All Way section's own points (columns 7 and 8) kept the raster's
    // shape: no smoothing, one balancing shift for all.
    const double shift = Design(8, 0) - Natural(8, 0);
    for (int c = 7; c <= 8; ++c)
        for (int r = 0; r < kRows; ++r)
            EXPECT_NEAR(Design(c, r) - Natural(c, r), shift, 1e-4) << c << "," << r;

    // Cut and fill of the graded sections balance (ratio 100, no borrow):
    // the All Way section, balanced last, exactly; the Variable section,
    // whose edge the All Way balancing moved again, to well within the 240
    // its raster's 0.3 of cut left. The volumes, areas and grade ranges are
    // stored.
    CField& f = Field();
    EXPECT_NEAR(f.m_cutVol[3] + f.m_fillVol[3], 0.0, 0.01 * std::fabs(f.m_cutVol[3]) + 0.5);
    EXPECT_LT(std::fabs(f.m_cutVol[2] + f.m_fillVol[2]), 24.0);
    for (int s : {2, 3}) {
        EXPECT_NEAR(f.m_cutArea[s] + f.m_fillArea[s] + f.m_matchArea[s], 20.0 * 40.0, 1.0) << s;
        const double area = f.m_cutArea[s] + f.m_fillArea[s] + f.m_matchArea[s];
        EXPECT_NEAR(f.m_cutPerHa[s], std::fabs(f.m_cutVol[s] / area * 10000), 1e-6) << s;
        EXPECT_LE(f.m_minGradeAlong[s], f.m_maxGradeAlong[s]) << s;
        EXPECT_LE(f.m_minSlope[s], f.m_maxSlope[s]) << s;
        EXPECT_LT(std::fabs(f.m_maxSlope[s]), 1.0) << s;
    }
    EXPECT_EQ(m_doc->m_attributes.FindColumn("TempSmooth"), -1);

    // The nodes lie on the survey points ("Grid Edges"): their heights are
    // the points' natural and design heights.
    // Nodes on the surface's far edges may find no triangle (none there).
    ASSERT_EQ(m_nodes.size(), static_cast<size_t>(kColumns * kRows));
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const auto& [natural, design] = m_nodes.at({c, r});
            const bool edge = c == kColumns - 1 || r == kRows - 1;
            if (edge && natural > 1e10) continue;
            EXPECT_NEAR(natural, Natural(c, r), 1e-4) << c << "," << r;
            EXPECT_NEAR(design, Design(c, r), 1e-4) << c << "," << r;
        }

    // The design surface was formed and is the current one.
    bool design = false;
    const CSurfaceParamsList& list = *surface::GetSurfaceList(*m_doc);
    for (int i = 0; i < list.GetCount(); ++i) design = design || list.PeekAt(i)->GetKind() == 1;
    EXPECT_TRUE(design);
    EXPECT_EQ(surface::GetWorkingModel(*m_doc)->GetSurfaceKind(), 1);
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(GridBasedGrading, GridCentreNodesStartHalfACellIn)
{
    CGridBasedGrading run(*m_doc, &m_grids, false, Hooks());
    ASSERT_EQ(run.Run(), GridGradingEnd::Graded);
    // Half a cell along both axes: 8 x 4 cell centres.
    EXPECT_EQ(m_nodes.size(), static_cast<size_t>((kColumns - 1) * (kRows - 1)));
    // The centre of the first cell lies in one of its triangles: its heights
    // lie within those of the cell's corners.
    const auto& [natural, design] = m_nodes.at({0, 0});
    auto within = [](double v, std::initializer_list<double> corners) {
        return v >= std::min(corners) - 1e-6 && v <= std::max(corners) + 1e-6;
    };
    EXPECT_TRUE(within(design, {Design(0, 0), Design(1, 0), Design(0, 1), Design(1, 1)}));
    EXPECT_TRUE(within(natural, {Natural(0, 0), Natural(1, 0), Natural(0, 1), Natural(1, 1)}));
    EXPECT_FALSE(within(design + 1, {Design(0, 0), Design(1, 0), Design(0, 1), Design(1, 1)}));
}

TEST_F(GridBasedGrading, APlaneSectionGetsItsLeastSquaresPlane)
{
    // Without its hinge, section 0 is graded on its own; its grades along
    // and across are fixed by the MinX and MinY switches.
    Field().SetLinkFlags(1, 0);
    Field().m_useMinX[0] = Field().m_useMinY[0] = 1;
    Field().m_minX[0] = 0.5;
    Field().m_minY[0] = -0.25;
    Field().m_heightShift[0] = 7;
    auto hooks = Hooks();
    CGridBasedGrading run(*m_doc, &m_grids, true, hooks);
    ASSERT_EQ(run.Run(), GridGradingEnd::Graded);
    EXPECT_TRUE(m_hingedGroups.empty());
    CField& f = Field();
    EXPECT_NEAR(f.m_lsqGradeX[0], 0.5, 1e-9);
    EXPECT_NEAR(f.m_lsqGradeY[0], -0.25, 1e-9);
    // Bearing 90: along is east, across (bearing - 90) is north; balancing
    // then moved the plane as a whole.
    for (int r = 0; r < kRows; ++r) {
        EXPECT_NEAR(Design(1, r) - Design(0, r), 0.005 * kCell, 1e-4) << r;
        if (r > 0) {
            EXPECT_NEAR(Design(0, r) - Design(0, r - 1), -0.0025 * kCell, 1e-4) << r;
        }
    }
    EXPECT_NE(f.m_heightShift[0], 7) << "the extra height offset starts from 0";
}

struct Refusal {
    const char* name;
    std::function<void(CField&, CBrantlowDoc&, CPlanGridList&)> make;
    const char* message;
    bool saved;  // the refusal comes after the pre-grading save
};

class GridBasedRefusals : public GridBasedGrading, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GridBasedRefusals, AreToldAndChangeNothing)
{
    const Refusal& c = GetParam();
    c.make(Field(), *m_doc, m_grids);
    std::vector<float> before;
    for (int r = 0; r < Points().GetCount(); ++r)
        before.push_back(Points().GetRecord(r).designHeight);
    const std::vector<std::uint8_t> field = Field().SaveBytes();
    const int surfaces = surface::GetSurfaceList(*m_doc)->GetCount();
    m_doc->SetModifiedFlag(false);
    m_prompt->Clear();  // writing the field's bytes tells of an unclosed section

    CGridBasedGrading run(*m_doc, &m_grids, true, Hooks());
    EXPECT_EQ(run.Run(), GridGradingEnd::Refused);
    ASSERT_EQ(m_prompt->MessageCount(), 1u) << m_prompt->Texts()[0];
    EXPECT_EQ(m_prompt->LastText(), c.message);
    EXPECT_EQ(m_saves, c.saved ? 1 : 0);
    EXPECT_TRUE(m_hingedGroups.empty());
    EXPECT_TRUE(m_rasters.empty());
    for (int r = 0; r < Points().GetCount(); ++r)
        EXPECT_EQ(Points().GetRecord(r).designHeight, before[static_cast<size_t>(r)]) << r;
    EXPECT_EQ(Field().SaveBytes(), field);  // (told again: not counted above)
    EXPECT_EQ(surface::GetSurfaceList(*m_doc)->GetCount(), surfaces);
    EXPECT_FALSE(m_doc->IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    GridBased, GridBasedRefusals,
    ::testing::Values(
        Refusal{"no grid", [](CField&, CBrantlowDoc&, CPlanGridList& g) { g.Clear(); },
                "no grid defined", false},
        Refusal{"max cut on the first section",
                [](CField& f, CBrantlowDoc&, CPlanGridList&) { f.m_useMaxCut[0] = 1; },
                "Section 1.\r\nThe grid based grading routine doesn't support Maximum Cut "
                "constraint\r\nUse the triangle based grading.",
                false},
        Refusal{"a constrained point",
                [](CField&, CBrantlowDoc& doc, CPlanGridList&) {
                    const int r = doc.m_points.FindPoint(12);
                    doc.m_points.SetFlags(r, doc.m_points.GetFlags(r) | 1);
                    doc.m_attributes.AddColumn("fixed dht", CAttributeTable::kDouble);
                    doc.m_attributes.SetDoubleByName(r, "fixed dht", 101.5);
                },
                "The grid based grading routine doesn't support Constrained Points.\r\nUse the "
                "triangle based grading.",
                false},
        Refusal{"an unclosed section",
                [](CField& f, CBrantlowDoc&, CPlanGridList&) {
                    std::vector<std::uint16_t> links = f.GetSectionLinks(2);
                    links.pop_back();
                    f.m_sections[2] = links;
                },
                "Section 3 is not closed \r\n", true},
        Refusal{"bad all way grades",
                [](CField& f, CBrantlowDoc&, CPlanGridList&) {
                    f.m_minX[3] = -0.5;
                    f.m_maxX[3] = -1.0;
                },
                "Section 4 all way grading. Minimum allowed grade can not be negative.\r\n"
                "Section 4 all way grading. Maximum grade must be larger than minimum grade.\r\n",
                true}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });

TEST_F(GridBasedGrading, AFixedFlagWithoutAHeightIsNoConstraint)
{
    const int r = Points().FindPoint(12);
    Points().SetFlags(r, Points().GetFlags(r) | 1);
    EXPECT_TRUE(CGridBasedGrading(*m_doc, &m_grids, true, Hooks()).CheckConstrainedPoints());
    // One section only: its closure is not asked.
    Field().m_sections.resize(1);
    Field().m_sections[0].pop_back();
    EXPECT_TRUE(CGridBasedGrading(*m_doc, &m_grids, true, Hooks()).CheckSections());
    EXPECT_EQ(m_prompt->MessageCount(), 0u);
}

TEST_F(GridBasedGrading, CancelEndsTheRunAndLeavesTheDesignAsItWas)
{
    std::vector<float> before;
    for (int r = 0; r < Points().GetCount(); ++r) before.push_back(Points().GetDesignHeight(r));
    auto designNow = [this] {
        std::vector<float> now;
        for (int r = 0; r < Points().GetCount(); ++r) now.push_back(Points().GetDesignHeight(r));
        return now;
    };

    // Cancel in the plane dialog: nothing after it runs.
    auto hooks = Hooks();
    hooks.gradeHingedPlanes = [](const std::vector<int>&, const std::vector<int>&, Tria&) {
        return false;
    };
    EXPECT_EQ(CGridBasedGrading(*m_doc, &m_grids, true, hooks).Run(), GridGradingEnd::Cancelled);
    EXPECT_TRUE(m_rasters.empty());
    EXPECT_TRUE(m_nodes.empty());
    EXPECT_EQ(m_prompt->LastText(),
              "Grid based grading was cancelled at the hinged plane sections 1, 2.\r\n"
              "The design is as it was before it.");
    EXPECT_EQ(designNow(), before);

    // Cancel in the grid size dialog after the hinged pair was graded: the
    // pair goes back too.
    hooks = Hooks();
    hooks.askGridSize = [](double&) { return false; };
    EXPECT_EQ(CGridBasedGrading(*m_doc, &m_grids, true, hooks).Run(), GridGradingEnd::Cancelled);
    EXPECT_EQ(m_hingedGroups.size(), 1u);
    EXPECT_EQ(m_prompt->LastText(),
              "Grid based grading was cancelled at the grid size.\r\n"
              "The design is as it was before it.");
    EXPECT_EQ(designNow(), before);
    EXPECT_TRUE(m_rasters.empty());
    EXPECT_EQ(m_doc->m_attributes.FindColumn("TempSmooth"), -1);
}

TEST_F(GridBasedGrading, TheGridSizeIsPresetByTheJobsUnit)
{
    m_doc->m_nLengthUnit2 = 1;
    EXPECT_DOUBLE_EQ(CGridBasedGrading::DefaultGridSize(*m_doc), 30.0);
    m_doc->m_nLengthUnit2 = 0;
    EXPECT_DOUBLE_EQ(CGridBasedGrading::DefaultGridSize(*m_doc), 10.0);
}

TEST_F(GridBasedGrading, TheRasterGradersGradeTheVariableAndAllWaySections)
{
    // The hooks of the command itself for the two raster sections.
    auto hooks = Hooks();
    hooks.gradeVariable = [this](Tria& model, double cell, int section) {
        m_rasters.push_back({section, cell, false});
        gridlp::GradeVariableSectionOnGrid(*m_doc, model, cell, section);
    };
    hooks.gradeAllWay = [this](Tria& model, double cell, int section, bool smooth) {
        m_rasters.push_back({section, cell, smooth});
        gridlp::GradeAllWaySectionOnGrid(*m_doc, model, cell, section, smooth);
    };
    CGridBasedGrading run(*m_doc, &m_grids, true, hooks);
    ASSERT_EQ(run.Run(), GridGradingEnd::Graded) << m_prompt->LastText();
    ASSERT_EQ(m_rasters.size(), 2u);
    EXPECT_EQ(m_doc->m_attributes.FindColumn("TempSmooth"), -1);
    CField& f = Field();
    // Every point of the two sections has a design, near its ground.
    for (int c = 4; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            ASSERT_LT(std::fabs(Design(c, r)), 1e10) << c << "," << r;
            EXPECT_NEAR(Design(c, r), Natural(c, r), 1.0) << c << "," << r;
        }
    for (int s : {2, 3}) {
        EXPECT_NEAR(f.m_cutArea[s] + f.m_fillArea[s] + f.m_matchArea[s], 800.0, 1.0) << s;
        EXPECT_LT(std::fabs(f.m_cutVol[s] + f.m_fillVol[s]), 0.05 * 800) << s;
    }
    EXPECT_FALSE(m_nodes.empty());
}
