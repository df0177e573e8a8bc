// Grading the field on its triangles, on a synthetic job of three side-by-
// side sections over a tilted surface: a hinged pair of Plane sections and an
// All Way section. The design dialogs are stood in for by a solver that
// writes known planes (or cancels where a case says so). The run's design,
// balance, volumes, grid nodes and surfaces are checked, a cancel at every
// dialog must leave the job's streams as they were, and the triangle filters
// are checked on a table of small models.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "core/PointDatabase.h"
#include "document/JobArchive.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "hydrology/AllwayOutlet.h"
#include "hydrology/FieldGradingRun.h"
#include "hydrology/HydrologyJobParts.h"
#include "planview/PlanViewProfile.h"
#include "platform/Progress.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/SurfaceServices.h"
#include "surface/Tria.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/support/HydrologyJobTest.h"

using document::ArchiveCopyNames;
using document::ArchivePathOf;
using document::SetArchiveClockForTesting;
using hydrology::CFieldGradingRun;
using hydrology::DesignEnd;
using hydrology::FieldGradingEnd;

namespace {

constexpr int kColumns = 16, kRows = 5;
constexpr double kCell = 10, kX0 = 1000, kY0 = 2000;
// The planes the stand-in dialogs write (percent along east and north).
constexpr double kGradeEast = 1.0, kGradeNorth = 0.2;

// The dialogs of a run: each writes a plane through the mean natural height
// of its sections' points, or answers as told.
class PlaneWriter : public hydrology::IFieldDesignSolver {
public:
    explicit PlaneWriter(CBrantlowDoc& doc) : m_doc(doc) {}

    std::string cancelAt;  // "section", "hinged planes", "hinged sections", "outlet"
    std::vector<std::string> calls;
    std::vector<hydrology::SectionDesign> designs;

    DesignEnd GradeSection(Basetri&, const hydrology::SectionDesign& d) override
    {
        calls.push_back("section " + std::to_string(d.section));
        designs.push_back(d);
        if (cancelAt == "section") return DesignEnd::Cancelled;
        Write({d.section});
        return DesignEnd::Graded;
    }
    DesignEnd GradeHingedPlanes(Basetri&, const std::vector<int>& sections,
                                const std::vector<int>&) override
    {
        calls.push_back("hinged planes " + Join(sections));
        if (cancelAt == "hinged planes") return DesignEnd::Cancelled;
        Write(sections);
        return DesignEnd::Graded;
    }
    DesignEnd GradeHingedSections(Basetri&, const std::vector<int>& sections, double tolerance,
                                  hydrology::HingedOutcome& outcome) override
    {
        calls.push_back("hinged sections " + Join(sections));
        tolerances.push_back(tolerance);
        if (cancelAt == "hinged sections") return DesignEnd::Cancelled;
        Write(sections);
        outcome.warnings = "a warning\r\n";
        return DesignEnd::Graded;
    }
    DesignEnd GradeOutlet(int outlet) override
    {
        calls.push_back("outlet " + std::to_string(outlet));
        return cancelAt == "outlet" ? DesignEnd::Cancelled : DesignEnd::Graded;
    }
    std::vector<double> tolerances;

private:
    static std::string Join(const std::vector<int>& v)
    {
        std::string s;
        for (int i : v) s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    }
    void Write(const std::vector<int>& sections)
    {
        CPointDatabase& db = m_doc.m_points;
        const CField& f = *fields::GetField(m_doc);
        std::vector<int> records;
        double sum = 0, cx = 0, cy = 0;
        for (int r = 0; r < db.GetCount(); ++r)
            for (int s : sections)
                if (f.IsPointInSection(s, db.GetX(r), db.GetY(r))) {
                    records.push_back(r);
                    sum += db.GetHeight(r);
                    cx += db.GetX(r);
                    cy += db.GetY(r);
                    break;
                }
        // Through the mean height at the points' centre.
        const double n = static_cast<double>(records.size());
        for (int r : records)
            db.SetDesignHeight(
                r, static_cast<float>(sum / n + kGradeEast / 100 * (db.GetX(r) - cx / n) +
                                      kGradeNorth / 100 * (db.GetY(r) - cy / n)));
    }
    CBrantlowDoc& m_doc;
};

class FieldGradingRunTest : public hydrotest::HydrologyDocTest {
protected:
    void SetUp() override
    {
        hydrology::SetGradingDrainSource(nullptr);
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        lpjob::GridLayout g = lpjob::TiltedLayout(kColumns, kRows, {0, 5, 10, 15});
        g.cell = kCell;
        g.x0 = kX0;
        g.y0 = kY0;
        lpjob::Build(*m_doc, g);
        CField& f = Field();
        // Sections 0 and 1 are hinged; the link to the All Way section is not.
        f.SetLinkFlags(lpjob::HingeLink(g, 1), 0);
        lpjob::SetSections(f, {CField::kPlane, CField::kPlane, CField::kAllWay}, 120);
        for (int s = 0; s < 3; ++s) {
            f.m_useMinX[s] = f.m_useMaxX[s] = f.m_useMinY[s] = f.m_useMaxY[s] = 1;
            f.m_minX[s] = 0.5;
            f.m_maxX[s] = 2.0;
            f.m_minY[s] = 0.0;
            f.m_maxY[s] = 1.0;
        }
        f.m_minX[2] = 0.1;
        f.SetCurrentSection(1);
        CSurfaceServices services(*m_doc);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        ASSERT_GT(surface::GetSurfaceList(*m_doc)->GetCount(), 0);
        m_grids.Add(lpjob::PlanGrid(kX0, kY0, kCell * (kColumns - 1), kCell * (kRows - 1), kCell));
        lpjob::RecordFirstGrid(m_nodes);
        // Archive copies a second apart, so that no two share a name.
        SetArchiveClockForTesting(jobtest::TickingArchiveClock());
        m_progress = std::make_shared<platform::RecordingProgress>();
        platform::SetCurrentProgress(m_progress);
        ASSERT_TRUE(m_doc->OnFileSave());
        m_prompt->Clear();
    }
    void TearDown() override
    {
        platform::SetCurrentProgress(nullptr);
        fields::SetGridNodeStoreFactory(nullptr);
        hydrology::SetGradingDrainSource(nullptr);
        SetArchiveClockForTesting(nullptr);
        HydrologyDocTest::TearDown();
    }

    hydrology::FieldGradingHooks Hooks()
    {
        hydrology::FieldGradingHooks h;
        h.askOptions = [this](hydrology::TriangleGradingOptions& o) {
            m_asked = o;
            ++m_optionAsks;
            if (m_cancelOptions) return false;
            o.smoothBetween = false;
            return true;
        };
        h.showReport = [this](double, bool smoothing, double, double) {
            ++m_reports;
            m_reportSmoothing = smoothing;
        };
        h.setCurrentSurface = [this](int n) { m_surface = n; };
        h.updateFieldPane = [this](int s) { m_paneSection = s; };
        return h;
    }

    int Record(int c, int r) { return Points().FindPoint(r * kColumns + c + 1); }
    double Design(int c, int r) { return Points().GetDesignHeight(Record(c, r)); }

    // Every stream of the job as the document writes it now.
    std::map<std::string, jobtest::Bytes> Streams()
    {
        EXPECT_TRUE(m_doc->WriteJob());
        std::map<std::string, jobtest::Bytes> all;
        Collect(*m_doc->GetJobStorage(), "", all);
        return all;
    }
    static void Collect(platform::Storage& storage, const std::string& prefix,
                        std::map<std::string, jobtest::Bytes>& all)
    {
        for (const platform::ElementInfo& e : storage.Enumerate()) {
            if (e.kind == platform::ElementKind::Stream) {
                all[prefix + e.name] = jobtest::StreamBytes(storage, e.name);
            } else if (auto child = storage.OpenStorage(e.name)) {
                Collect(*child, prefix + e.name + "/", all);
            }
        }
    }

    CPlanGridList m_grids;
    lpjob::NodeHeights m_nodes;
    std::shared_ptr<platform::RecordingProgress> m_progress;
    hydrology::TriangleGradingOptions m_asked;
    bool m_cancelOptions = false;
    int m_optionAsks = 0, m_reports = 0, m_surface = -1, m_paneSection = -1;
    bool m_reportSmoothing = false;
};

TEST_F(FieldGradingRunTest, TriangleGradingMeetsLimitsBalancesAndFillsTheGrid)
{
    PlaneWriter solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();

    // The options dialog was preset from the job; the pair went to the plane
    // dialog together, the All Way section by itself with the LP default.
    EXPECT_EQ(m_optionAsks, 1);
    EXPECT_TRUE(m_asked.naturalExists);
    EXPECT_FALSE(m_asked.outletsOrBanks);
    EXPECT_EQ(m_asked.guide, 0);
    EXPECT_DOUBLE_EQ(m_asked.zeroTolerance, 0.01);
    EXPECT_TRUE(m_asked.exactMatch);
    EXPECT_EQ(solver.calls, (std::vector<std::string>{"hinged planes 0,1", "section 2"}));
    ASSERT_EQ(solver.designs.size(), 1u);
    EXPECT_EQ(solver.designs[0].solution, 2);
    EXPECT_TRUE(solver.designs[0].closeWhenDone);
    EXPECT_EQ(solver.designs[0].caption, "Field 3 of 3 - Drainage To The Edge.");
    EXPECT_DOUBLE_EQ(solver.designs[0].tolerance, 0.005) << "the All Way dialog keeps its own";

    // The archive copy of the start.
    auto archive = platform::Storage::OpenFile(ArchivePathOf(*m_doc), platform::OpenMode::ReadOnly);
    ASSERT_TRUE(archive);
    const std::vector<std::string> copies = ArchiveCopyNames(*archive);
    ASSERT_FALSE(copies.empty());
    EXPECT_TRUE(std::any_of(copies.begin(), copies.end(),
                            [](const std::string& c) { return c.substr(14) == "Grading"; }));

    // Design grades within every section's limits, away from the edges the
    // next section's balancing moves.
    const std::pair<int, int> inner[] = {{0, 1}, {6, 7}, {11, 12}};
    for (int s = 0; s < 3; ++s) {
        const auto [c0, c1] = inner[s];
        for (int r = 0; r + 1 < kRows; ++r) {
            const double east = (Design(c1, r) - Design(c0, r)) / kCell * 100;
            const double north = (Design(c0, r + 1) - Design(c0, r)) / kCell * 100;
            EXPECT_GE(east, Field().m_minX[s] - 1e-3) << s << " row " << r;
            EXPECT_LE(east, Field().m_maxX[s] + 1e-3) << s << " row " << r;
            EXPECT_GE(north, Field().m_minY[s] - 1e-3) << s << " row " << r;
            EXPECT_LE(north, Field().m_maxY[s] + 1e-3) << s << " row " << r;
        }
    }

    // Cut and fill balanced at the ratio: the pair together, the All Way
    // section alone.
    EXPECT_TRUE(run.Balanced());
    const CField& f = Field();
    const double pairCut = std::fabs(f.m_cutVol[0] + f.m_cutVol[1]);
    const double pairFill = f.m_fillVol[0] + f.m_fillVol[1];
    ASSERT_GT(pairFill, 0);
    EXPECT_NEAR(pairCut / pairFill, 1.20, 0.05);
    ASSERT_GT(f.m_fillVol[2], 0);
    EXPECT_NEAR(std::fabs(f.m_cutVol[2]) / f.m_fillVol[2], 1.20, 0.05);
    for (int s = 0; s < 3; ++s) {
        EXPECT_DOUBLE_EQ(f.m_ratioUsed[s], 120);
        EXPECT_GE(f.m_ratioAchieved[s], 0);
        const double area = f.m_cutArea[s] + f.m_fillArea[s] + f.m_matchArea[s];
        EXPECT_NEAR(area, 50.0 * 40.0, 1.0) << s;
        EXPECT_NEAR(f.m_cutPerHa[s], std::fabs(f.m_cutVol[s]) / area * 10000, 1e-6);
    }

    // Every grid node, at the graded heights (those on the far edges of the
    // survey find no triangle).
    ASSERT_EQ(m_nodes.size(), static_cast<std::size_t>(kColumns * kRows));
    for (int c = 0; c + 1 < kColumns; ++c)
        for (int r = 0; r + 1 < kRows; ++r)
            EXPECT_NEAR((m_nodes[{c, r}].second), Design(c, r), 1e-3) << c << "," << r;

    // The design and difference surfaces, the design surface shown.
    EXPECT_TRUE(HasSurfaceOfKind(1)) << "design";
    EXPECT_TRUE(HasSurfaceOfKind(4)) << "difference";
    EXPECT_NE(m_surface, -1);
    EXPECT_EQ(m_reports, 1);
    EXPECT_TRUE(m_reportSmoothing);
    EXPECT_EQ(m_paneSection, 1);

    // The progress lines count sections from 0.
    const std::vector<std::string> lines = m_progress->Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fixing section 0 of 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Calculating section volumes 0 of 3"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished Smoothing."), lines.end());
}

struct CancelCase {
    const char* name;
    const char* cancelAt;  // the dialog that cancels
    bool variablePair;     // section 1 Variable: the pair goes to the constrained dialog
    bool outlet;           // the job has an outlet
    const char* step;      // what the message names
};

class FieldGradingRunCancel : public FieldGradingRunTest,
                              public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FieldGradingRunCancel, LeavesTheJobAsItWas)
{
    const CancelCase& c = GetParam();
    if (c.variablePair) Field().m_type[1] = CField::kVariable;
    if (c.outlet) {
        hydrology::GetOutlets(*m_doc)->AddOutlet("drainout", {kX0 + 55, kX0 + 55},
                                                 {kY0 + 5, kY0 + 35}, 4, 0);
    }
    // Limits reversed in a Plane section: the run would swap them.
    Field().m_minY[0] = 1.5;
    ASSERT_TRUE(m_doc->OnFileSave());
    const auto before = Streams();
    m_prompt->Clear();

    PlaneWriter solver(*m_doc);
    solver.cancelAt = c.cancelAt;
    m_cancelOptions = std::string(c.cancelAt) == "options";
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Cancelled);
    EXPECT_NE(run.FailedStep().find(c.step), std::string::npos) << run.FailedStep();
    EXPECT_TRUE(m_prompt->Saw("Grading was cancelled at")) << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw(c.step));
    EXPECT_EQ(m_reports, 0);
    EXPECT_TRUE(m_nodes.empty());

    const auto after = Streams();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachDialog, FieldGradingRunCancel,
    ::testing::Values(
        CancelCase{"Options", "options", false, false, "the grading options"},
        CancelCase{"Outlet", "outlet", false, true, "the outlet grading"},
        CancelCase{"HingedPlanes", "hinged planes", false, false, "the hinged plane sections 1, 2"},
        CancelCase{"HingedSections", "hinged sections", true, false, "the hinged sections 1, 2"},
        CancelCase{"Section", "section", false, false, "the design of section 3"}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST_F(FieldGradingRunTest, AMixedHingedGroupGoesToTheConstrainedDialogOnce)
{
    Field().m_type[1] = CField::kVariable;
    Field().m_useMaxCut[1] = 0;
    PlaneWriter solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_EQ(solver.calls, (std::vector<std::string>{"hinged sections 0,1", "section 2"}));
    ASSERT_EQ(solver.tolerances.size(), 1u);
    EXPECT_DOUBLE_EQ(solver.tolerances[0], 0.01);
    // Its warnings are shown once at the end.
    EXPECT_EQ(run.Note(), "a warning\r\n");
    EXPECT_TRUE(m_prompt->Saw("a warning"));
}

TEST_F(FieldGradingRunTest, ChecksRefuseBeforeAnyDialog)
{
    PlaneWriter solver(*m_doc);
    {
        CPlanGridList none;
        CFieldGradingRun run(*m_doc, &none, true, solver, Hooks());
        EXPECT_EQ(run.GradeByTriangles(), FieldGradingEnd::Refused);
        EXPECT_EQ(run.GradeCurrentField(), FieldGradingEnd::Refused);
        EXPECT_EQ(m_prompt->MessageCount(), 2u);
    }
    // An All Way section with a negative MinX is refused even with its switch
    // off; reversed All Way limits are told too.
    m_prompt->Clear();
    Field().m_useMinX[2] = 0;
    Field().m_minX[2] = -0.5;
    Field().m_maxX[2] = -1.0;
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, Hooks());
    EXPECT_EQ(run.GradeByTriangles(), FieldGradingEnd::Refused);
    EXPECT_EQ(m_optionAsks, 0);
    EXPECT_TRUE(solver.calls.empty());
    ASSERT_EQ(m_prompt->MessageCount(), 1u);
    EXPECT_EQ(m_prompt->LastText(),
              "Section 3 all way grading. Minimum allowed grade can not be negative.\r\n"
              "Section 3 all way grading. Maximum grade must be larger than minimum grade.\r\n");
}

TEST_F(FieldGradingRunTest, BothDefaultsOffGradesSinglePlanesByLeastSquares)
{
    Field().SetLinkFlags(1, 0);  // no hinges: every section by itself
    PlaneWriter solver(*m_doc);
    auto hooks = Hooks();
    hooks.askOptions = [](hydrology::TriangleGradingOptions& o) {
        o.leastSquares = o.linearProgram = false;
        o.exactMatch = false;
        return true;
    };
    CFieldGradingRun run(*m_doc, &m_grids, true, solver, hooks);
    ASSERT_EQ(run.GradeByTriangles(), FieldGradingEnd::Graded) << m_prompt->LastText();
    ASSERT_EQ(solver.designs.size(), 3u);
    for (const auto& d : solver.designs) EXPECT_EQ(d.solution, 1) << d.section;
    EXPECT_FALSE(run.Balanced());
}

TEST_F(FieldGradingRunTest, CurrentFieldGradesOneSectionAndSwapsReversedLimits)
{
    Field().m_minX[1] = 3;
    Field().m_maxX[1] = 1;
    Field().m_minX[2] = 3;  // All Way: kept as it is
    Field().m_maxX[2] = 1;
    PlaneWriter solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, false, solver, Hooks());
    ASSERT_EQ(run.GradeCurrentField(), FieldGradingEnd::Graded) << m_prompt->LastText();
    EXPECT_EQ(solver.calls, (std::vector<std::string>{"section 1"}));
    EXPECT_EQ(solver.designs[0].solution, 0);
    EXPECT_FALSE(solver.designs[0].closeWhenDone);
    EXPECT_DOUBLE_EQ(Field().m_minX[1], 1);
    EXPECT_DOUBLE_EQ(Field().m_maxX[1], 3);
    EXPECT_DOUBLE_EQ(Field().m_minX[2], 3);
    EXPECT_GT(Field().m_fillArea[1] + Field().m_cutArea[1], 0);
    EXPECT_EQ(m_paneSection, 1);
    EXPECT_EQ(m_reports, 1);
    EXPECT_FALSE(m_reportSmoothing);
    // Nodes half a cell in: 15 x 4 of them.
    EXPECT_EQ(m_nodes.size(), 60u);
    const std::vector<std::string> lines = m_progress->Texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Calculating section volumes 1 of 3"),
              lines.end());
    EXPECT_EQ(lines.back(), "Finished grading/smoothing.");
}

TEST_F(FieldGradingRunTest, CurrentFieldCancelPutsTheSectionBack)
{
    Field().m_minX[1] = 3;
    Field().m_maxX[1] = 1;
    const auto before = Streams();
    PlaneWriter solver(*m_doc);
    solver.cancelAt = "section";
    CFieldGradingRun run(*m_doc, &m_grids, false, solver, Hooks());
    EXPECT_EQ(run.GradeCurrentField(), FieldGradingEnd::Cancelled);
    EXPECT_TRUE(m_prompt->Saw("the design of section 2"));
    EXPECT_EQ(m_reports, 0);
    EXPECT_TRUE(before == Streams());
}

TEST_F(FieldGradingRunTest, CurrentFieldRefusesAnOpenSection)
{
    CField& f = Field();
    f.SetCurrentSection(f.AddSection({0}));
    f.SetSectionDefaults();
    PlaneWriter solver(*m_doc);
    CFieldGradingRun run(*m_doc, &m_grids, false, solver, Hooks());
    EXPECT_EQ(run.GradeCurrentField(), FieldGradingEnd::Refused);
    EXPECT_EQ(m_prompt->Texts(),
              (std::vector<std::string>{"Section is not closed - unable to continue"}));
    EXPECT_TRUE(solver.calls.empty());
}

// ---- the triangle filters -----------------------------------------------------------------------

struct FilterCase {
    const char* name;
    const char* filter;  // "drains", "outlet", "all outlets", "keep outlet"
    std::array<const char*, 3> codes;
    std::array<const char*, 3> descriptions;
    bool removed;
};

class TriangleFilters : public hydrotest::HydrologyDocTest,
                        public ::testing::WithParamInterface<FilterCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HydrologyDocTest::SetUp());
        hydrology::GetOutlets(*m_doc)->AddOutlet("Creek", {0, 10}, {0, 0}, 2, 0);
        hydrology::SetGradingDrainSource([](const CBrantlowDoc&) {
            return std::vector<hydrology::GradingDrain>{{"MainDrain", true}, {"Spare", false}};
        });
    }
    void TearDown() override
    {
        hydrology::SetGradingDrainSource(nullptr);
        HydrologyDocTest::TearDown();
    }
};

TEST_P(TriangleFilters, DecideByCodesAndDescriptions)
{
    const FilterCase& c = GetParam();
    const double xy[3][2] = {{0, 0}, {10, 0}, {0, 10}};
    for (int k = 0; k < 3; ++k)
        m_doc->AddPoint("0", k + 1, xy[k][0], xy[k][1], 100, c.codes[k], c.descriptions[k], 0, 0, 0,
                        1e15f, 0, 0, false);
    // A plain triangle beside it that no filter takes.
    m_doc->AddPoint("0", 4, 10, 10, 100, "survey", "", 0, 0, 0, 1e15f, 0, 0, false);
    m_doc->m_points.RebuildIndexes(nullptr);
    Tria model;
    model.SetPointDatabase(&m_doc->m_points);
    model.AddTriangle(1, 2, 3);
    model.AddTriangle(2, 4, 3);
    const std::string filter = c.filter;
    int removed = 0;
    if (filter == "drains")
        removed = hydrology::RemoveGradingDrainTriangles(*m_doc, model);
    else if (filter == "outlet")
        removed = hydrology::RemoveGradingOutletTriangles(*m_doc, model, 0);
    else if (filter == "all outlets")
        removed = hydrology::RemoveAllGradingOutletTriangles(*m_doc, model);
    else
        removed = hydrology::KeepGradingOutletTriangles(*m_doc, "Creek", model) -
                  1;  // the plain one goes
    EXPECT_EQ(removed, c.removed ? 1 : 0);
    EXPECT_EQ(model.GetTriangleCount(),
              filter == "keep outlet" ? (c.removed ? 0 : 1) : (c.removed ? 1 : 2));
}

INSTANTIATE_TEST_SUITE_P(Table, TriangleFilters,
                         ::testing::Values(FilterCase{"DrainOfAllWayDrain",
                                                      "drains",
                                                      {"drain1", "drain2", "drain"},
                                                      {"", "", "ditch mAiNdRaIn 3"},
                                                      true},
                                           FilterCase{"DrainNotInAllWay",
                                                      "drains",
                                                      {"drain1", "drain2", "drain"},
                                                      {"", "", "spare 3"},
                                                      false},
                                           FilterCase{"DrainNameOnFirstCornerOnly",
                                                      "drains",
                                                      {"drain", "drain", "drain"},
                                                      {"MainDrain", "", ""},
                                                      false},
                                           FilterCase{"OneCornerNotDrain",
                                                      "drains",
                                                      {"drain", "survey", "drain"},
                                                      {"", "", "MainDrain"},
                                                      false},
                                           FilterCase{"OutletOutletSurveySurvives",
                                                      "outlet",
                                                      {"outlet", "outlet", "survey"},
                                                      {"creek", "creek", "creek"},
                                                      false},
                                           FilterCase{"CentreLineCornerGoes",
                                                      "outlet",
                                                      {"outletcl", "survey", "survey"},
                                                      {"", "CREEK 2", ""},
                                                      true},
                                           FilterCase{"AllOutletOtherName",
                                                      "all outlets",
                                                      {"outlet", "outlet", "outlet"},
                                                      {"river", "river", "river"},
                                                      false},
                                           FilterCase{"AllOutletNamed",
                                                      "all outlets",
                                                      {"outlet1", "outlet2", "outlet"},
                                                      {"", "", "the creek"},
                                                      true},
                                           FilterCase{"KeepOwnOutlet",
                                                      "keep outlet",
                                                      {"outlet", "outlet", "outletcl"},
                                                      {"Creek 1", "Creek 2", "Creek"},
                                                      false},
                                           FilterCase{"KeepDropsOtherCase",
                                                      "keep outlet",
                                                      {"outlet", "outlet", "outlet"},
                                                      {"creek 1", "Creek 2", "Creek"},
                                                      true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             return info.param.name;
                         });

TEST_F(FieldGradingRunTest, KeepSectionTrianglesKeepsTheSectionsOwn)
{
    Tria model;
    model.CopyFrom(*surface::GetWorkingModel(*m_doc));
    model.SetPointDatabase(&Points());
    const int all = model.GetTriangleCount();
    ASSERT_EQ(all, 2 * (kColumns - 1) * (kRows - 1));
    // Section 1 spans columns 5..10: 5 cells wide.
    EXPECT_EQ(hydrology::KeepSectionTriangles(*m_doc, 1, model), all - 2 * 5 * (kRows - 1));
    EXPECT_EQ(model.GetTriangleCount(), 2 * 5 * (kRows - 1));
    EXPECT_EQ(hydrology::KeepSectionTriangles(*m_doc, 7, model), 0) << "no such section";
}

}  // namespace
