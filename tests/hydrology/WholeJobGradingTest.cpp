// The whole-job grading commands on the bundled sample survey (read with its
// own import layout) and a field of three sections drawn in its middle: the
// whole-job LP (solved by lp_solve as its dialog does), grading by type and
// fix ponding run end to end; each prints how long it took. The refusals
// tell their reason and change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "gridlp/ConstrainedGrading.h"
#include "core/LpRun.h"
#include "core/LpRunFile.h"
#include "hydrology/WholeJobGrading.h"
#include "import/VariableAscii.h"
#include "import/VariableAsciiFormatFile.h"
#include "planview/PlanViewProfile.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "tests/support/TestNames.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/FieldJobTest.h"
#include "tests/support/LpJobBuilder.h"

namespace {

using hydrology::WholeJobEnd;
using Clock = std::chrono::steady_clock;

// Each test gets a freshly imported survey with a formed surface, a drawn field and a grid over
// it. The hooks take the place of the dialogs and record what the commands pass to them, so a test
// sets the section types, takes a copy of the designs, runs a command and compares.
class WholeJobGrading : public fieldtest::FieldJobTest {
protected:
    // The field: three sections of kWidth by kHeight side by side about the
    // middle of the survey.
    static constexpr double kWidth = 60, kHeight = 60, kCell = 20;

    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // to stop this one from working on a half-made job.
        ASSERT_NO_FATAL_FAILURE(FieldJobTest::SetUp());
        const std::string samples = std::string(BRANTLOW_TEST_DATA) + "/../../samples/";
        import::VariableAsciiSettings settings;
        std::string error;
        ASSERT_TRUE(import::LoadFormatFile(samples + "field.format", settings, &error)) << error;
        import::CVariableAsciiImport reader(m_doc.get());
        reader.ReadRecords(samples + "field.csv", settings, 1, 0, false, 1, 1, *m_prompt);
        // A floor on the count catches a layout that loads but reads few of the records, before
        // any surface is formed from them.
        ASSERT_GT(reader.GetCount(), 20000);
        // The bounds start inverted, so the first record sets all four.
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const auto& r : reader.Records()) {
            m_doc->AddPoint(r.layer, r.number, r.x, r.y, r.height, r.code, r.description, 0, 0, 0,
                            1e15f, 0, 0, false);
            minX = std::min(minX, r.x), maxX = std::max(maxX, r.x);
            minY = std::min(minY, r.y), maxY = std::max(maxY, r.y);
        }
        // The indexes are rebuilt once after all the points are added and before the surface is
        // formed from them.
        m_doc->m_points.RebuildIndexes(nullptr);
        CSurfaceServices services(*m_doc);
        // A negative result gets one more try. The result of that second call is not looked at;
        // the check for a working model below decides whether the setup goes on.
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        ASSERT_NE(surface::GetWorkingModel(*m_doc), nullptr);
        // The design surface starts as the ground.
        for (int r = 0; r < m_doc->m_points.GetCount(); ++r)
            m_doc->m_points.SetDesignHeight(r, static_cast<float>(m_doc->m_points.GetHeight(r)));

        // The field is 180 by 60, so its lower left corner is the middle of the survey less 90 and
        // less 30, rounded down to whole units. With x running from 0 to 1001 the middle is 500.5
        // and m_x0 becomes 410.
        m_x0 = std::floor((minX + maxX) / 2 - 1.5 * kWidth);
        m_y0 = std::floor((minY + maxY) / 2 - kHeight / 2);
        DrawField();
        // The grid covers exactly the field's rectangle: 180 by 60 in cells of 20 gives 9 by 3,
        // the 27 node heights the grading tests expect in m_nodes.
        m_grids.Add(lpjob::PlanGrid(m_x0, m_y0, 3 * kWidth, kHeight, kCell));
        lpjob::RecordFirstGrid(m_nodes);
        // Messages from the import and setup are dropped, so the first and last texts a test reads
        // come from the command it runs.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The factory is set outside the fixture and would outlive it, so it is reset before
        // m_nodes goes away.
        fields::SetGridNodeStoreFactory(nullptr);
        FieldJobTest::TearDown();
    }

    // Three sections sharing their two inner uprights, which are hinges.
    void DrawField()
    {
        // Four x positions, 0, 60, 120 and 180 from m_x0, bound three sections. Only uprights 1
        // and 2 become hinges, since 0 and 3 are the outer edges of the field and join nothing.
        CField& f = Field();
        std::vector<double> xs;
        for (int k = 0; k <= 3; ++k) xs.push_back(m_x0 + k * kWidth);
        const std::vector<int> uprights = lpjob::SideBySideSections(f, xs, m_y0, m_y0 + kHeight);
        for (int k = 1; k < 3; ++k) f.SetLinkFlags(uprights[k], CField::kHingeLink);
        for (int s = 0; s < 3; ++s) {
            f.m_bearing[s] = 90;
            f.m_cutFill[s] = 110;
            f.m_borrow[s] = 0;
        }
    }
    // Call this after DrawField, which creates the sections whose entries are filled here. It
    // overwrites the limits of all three sections, so a test that wants its own limits has to set
    // them afterwards.
    void SetTypes(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        CField& f = Field();
        const std::uint16_t types[] = {a, b, c};
        for (int s = 0; s < 3; ++s) {
            f.m_type[s] = types[s];
            f.m_useMinX[s] = f.m_useMaxX[s] = 1;
            f.m_minX[s] = 0.1;
            f.m_maxX[s] = 0.8;
            // The y limits are switched on for kVariable sections alone, although their values are
            // written for every type.
            f.m_useMinY[s] = f.m_useMaxY[s] = types[s] == CField::kVariable ? 1 : 0;
            f.m_minY[s] = -0.3;
            f.m_maxY[s] = 0.3;
        }
    }

    // The heights are in record order, and Changed compares them by index. A copy is therefore
    // only good while no points are added, removed or reordered.
    std::vector<float> Designs()
    {
        std::vector<float> d;
        for (int r = 0; r < Points().GetCount(); ++r)
            d.push_back(Points().GetRecord(r).designHeight);
        return d;
    }
    // Points of a section whose design moved, and whether all are heights.
    int Changed(int section, const std::vector<float>& before, bool& allKnown)
    {
        // Points and field are all that is filled in, because the grading object serves here only
        // to tell which points lie in a section.
        fields::GradingJob job;
        job.points = &m_doc->m_points;
        job.field = &Field();
        fields::CSectionGrading grading(job);
        int changed = 0;
        allKnown = true;
        for (int r = 0; r < Points().GetCount(); ++r) {
            if (!grading.IsInSection(section, Points().GetX(r), Points().GetY(r))) continue;
            const float d = Points().GetRecord(r).designHeight;
            // The comparison is negated so that NaN, for which every ordering test is false,
            // counts as unknown along with very large values. A section without points would leave
            // allKnown true, so callers also check the count returned.
            if (!(std::fabs(d) < 1e10f)) allKnown = false;
            if (d != before[static_cast<std::size_t>(r)]) ++changed;
        }
        return changed;
    }

    hydrology::WholeJobHooks Hooks()
    {
        hydrology::WholeJobHooks h;
        // This does the work of the LP dialog: write one model for all sections, solve it and
        // apply the solution. Both failure returns come before ApplySolution, so no solved heights
        // have been applied when it answers false.
        h.gradeEntireJob = [this](Basetri& model) {
            ++m_lpRuns;
            FormTri copy;
            copy.SetPointDatabase(&Points());
            // The grading works on its own copy of the triangles, which is given the point
            // database before the copy is made.
            copy.CopyFrom(model);
            gridlp::CConstrainedSectionGrading g(*m_doc, copy);
            g.m_allSections = true;
            std::string text;
            std::vector<std::string> lines;
            if (g.WriteModel(text, lines) != gridlp::CConstrainedSectionGrading::Prepared::Written)
                return false;
            std::vector<std::string> names;
            std::vector<double> values;
            if (!lpjob::SolveModelText("whole-job", text, names, values)) return false;
            g.ApplySolution(names, values);
            return true;
        };
        // The proposed size is recorded and left as it is, so accepting means grading with the
        // proposal. Setting m_answer to false acts as a cancel.
        h.askGridSize = [this](double& size) {
            m_asked = size;
            return m_answer;
        };
        h.updateFieldPane = [this](CField&, int) { ++m_paneUpdates; };
        h.showReport = [this](double size, bool smoothing, double d1, double d2) {
            // Smoothing is stored as 1 or 0 so that the whole report compares as one vector. It
            // stays empty until the hook is called, which tells a report of zeros from no report.
            m_report = {size, smoothing ? 1.0 : 0.0, d1, d2};
        };
        return h;
    }

    static double Seconds(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    CPlanGridList m_grids;
    lpjob::DesignHeights m_nodes;
    double m_x0 = 0, m_y0 = 0;
    double m_asked = 0;
    bool m_answer = true;
    int m_lpRuns = 0, m_paneUpdates = 0;
    std::vector<double> m_report;
};

}  // namespace

TEST_F(WholeJobGrading, TheWholeJobLpGradesEveryVariableSectionInOneModel)
{
    SetTypes(CField::kVariable, CField::kVariable, CField::kVariable);
    const std::vector<float> before = Designs();
    const auto start = Clock::now();
    ASSERT_EQ(hydrology::GradeEntireJobLP(*m_doc, &m_grids, false, Hooks()), WholeJobEnd::Graded)
        << m_prompt->LastText();
    std::printf("[ figures  ] Grade Entire Job (LP) on the sample survey: %.2f s\n",
                Seconds(start));
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(m_prompt->Texts().front().rfind("This routine grades all the sections together", 0),
              0u);
    // One run for three sections shows that they are solved together and not one after another.
    EXPECT_EQ(m_lpRuns, 1);
    for (int s = 0; s < 3; ++s) {
        bool known = false;
        EXPECT_GT(Changed(s, before, known), 10) << s;
        EXPECT_TRUE(known) << s;
        // Cut volumes are held as negative numbers, so below zero means that the section has some
        // cut.
        EXPECT_LT(Field().m_cutVol[static_cast<std::size_t>(s)], 0) << s;
    }
    EXPECT_EQ(m_paneUpdates, 1);
    EXPECT_EQ(m_nodes.size(), 9u * 3u);
    // This command reports zeros for the size, smoothing and distances, in contrast to grading by
    // type, which passes on the accepted size.
    EXPECT_EQ(m_report, (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(WholeJobGrading, GradingByTypeRunsEachSectionsOwnGrader)
{
    SetTypes(CField::kPlane, CField::kVariable, CField::kAllWay);
    // The Plane section's along grade is fixed at 0.5 %, its across grade free.
    Field().m_useMinX[0] = 1;
    Field().m_minX[0] = 0.5;
    Field().m_useMaxX[0] = 0;
    const std::vector<float> before = Designs();
    const auto start = Clock::now();
    ASSERT_EQ(hydrology::GradeAllSections(*m_doc, &m_grids, false, Hooks()), WholeJobEnd::Graded)
        << m_prompt->LastText();
    std::printf("[ figures  ] Grading by type (33261) on the sample survey: %.2f s\n",
                Seconds(start));
    EXPECT_DOUBLE_EQ(m_asked, 10.0);
    // With only the minimum switched on, the fitted x grade has to come out at that value and not
    // merely above it.
    EXPECT_NEAR(Field().m_lsqGradeX[0], 0.5, 1e-6);
    for (int s = 0; s < 3; ++s) {
        bool known = false;
        EXPECT_GT(Changed(s, before, known), 10) << s;
        EXPECT_TRUE(known) << s;
    }
    EXPECT_EQ(m_nodes.size(), 9u * 3u);
    EXPECT_EQ(m_report, (std::vector<double>{10, 0, 30, 50}));

    // Fix ponding then raises the sinks of the new design.
    const auto fix = Clock::now();
    // This works on the design the grading above has just left, so it has to stay after it. The
    // number raised depends on that design and may be zero, so it is printed and only checked not
    // to be negative.
    const int raised = hydrology::FixPondingOnDesign(*m_doc);
    std::printf("[ figures  ] Fix Ponding on the graded sample survey: %.2f s, %d points raised\n",
                Seconds(fix), raised);
    EXPECT_GE(raised, 0);
    // The check covers every point of the survey, not just those in the sections.
    for (float d : Designs()) EXPECT_FALSE(std::isnan(d));
}

TEST_F(WholeJobGrading, TheProposedGridSizeFollowsTheUnit)
{
    // The unit is changed twice on one document, so the size must be worked out from the current
    // unit at each call.
    m_doc->m_nLengthUnit2 = 1;
    EXPECT_DOUBLE_EQ(hydrology::WholeJobGridSize(*m_doc), 30.0);
    m_doc->m_nLengthUnit2 = 0;
    EXPECT_DOUBLE_EQ(hydrology::WholeJobGridSize(*m_doc), 10.0);
}

struct WholeJobRefusalCase {
    std::string name;
    bool entireJob;  // 32873, else 33261
    bool noGrid;
    // For the entire job the cancel comes from the LP hook, for grading by type from the grid size
    // question.
    bool cancel;
    WholeJobEnd end;
    const char* message;  // the last text told (nullptr: not looked at)
};

class WholeJobRefusal : public WholeJobGrading,
                        public ::testing::WithParamInterface<WholeJobRefusalCase> {};

TEST_P(WholeJobRefusal, ChangesNothing)
{
    const WholeJobRefusalCase& c = GetParam();
    SetTypes(CField::kVariable, CField::kAllWay, CField::kVariable);
    // An all-way section makes the entire job command refuse before it reaches the LP hook, so the
    // cancel case needs three variable sections to get that far.
    if (c.entireJob && c.cancel) SetTypes(CField::kVariable, CField::kVariable, CField::kVariable);
    // Reversed limits that a run would swap.
    Field().m_minY[0] = 0.4;
    if (c.noGrid) m_grids.Clear();
    m_answer = !c.cancel;
    auto hooks = Hooks();
    // Replacing the hook skips the real solve and answers as a cancelled dialog would.
    if (c.cancel) hooks.gradeEntireJob = [](Basetri&) { return false; };
    const std::vector<float> before = Designs();
    // These are copies, taken after the minimum of section 0 was raised to 0.4 over its maximum of
    // 0.3. A run that swapped the two and then stopped without restoring them would differ here.
    const std::vector<double> minY = Field().m_minY, maxY = Field().m_maxY;
    const WholeJobEnd end = c.entireJob
                                ? hydrology::GradeEntireJobLP(*m_doc, &m_grids, false, hooks)
                                : hydrology::GradeAllSections(*m_doc, &m_grids, false, hooks);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(Designs(), before);
    EXPECT_EQ(Field().m_minY, minY);
    EXPECT_EQ(Field().m_maxY, maxY);
    // No node heights may have reached the grid either, so a refusal has to come before anything
    // is stored.
    EXPECT_TRUE(m_nodes.empty());
    if (c.message) {
        EXPECT_EQ(m_prompt->LastText(), c.message);
    }
}

// Both commands are refused without a grid and can be cancelled; the section type refusal applies
// to the entire job alone, as grading by type accepts the same mix of types and gets as far as its
// question.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeJobRefusal,
    ::testing::Values(
        WholeJobRefusalCase{"EntireJobWithoutGrid", true, true, false, WholeJobEnd::Refused,
                            "no grid defined"},
        WholeJobRefusalCase{
            "EntireJobWithAnAllWaySection", true, false, false, WholeJobEnd::Refused,
            "Only setup at present when all sections are grade constrained / smooth sections"},
        WholeJobRefusalCase{"EntireJobDialogCancelled", true, false, true, WholeJobEnd::Cancelled,
                            "Grade Entire Job (LP) was cancelled.\r\nThe design is as it was "
                            "before it."},
        WholeJobRefusalCase{"ByTypeWithoutGrid", false, true, false, WholeJobEnd::Refused,
                            "no grid defined"},
        WholeJobRefusalCase{"ByTypeGridSizeCancelled", false, false, true, WholeJobEnd::Cancelled,
                            "Grading all sections was cancelled.\r\nThe design is as it was "
                            "before it."}),
    [](const ::testing::TestParamInfo<WholeJobRefusalCase>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });
