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
#include "gridlp/LpRun.h"
#include "gridlp/LpRunFile.h"
#include "hydrology/WholeJobGrading.h"
#include "import/VariableAscii.h"
#include "import/VariableAsciiFormatFile.h"
#include "planview/PlanViewProfile.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceServices.h"
#include "tests/TestNames.h"
#include "tests/document/DocTestSupport.h"

namespace {

using hydrology::WholeJobEnd;
using Clock = std::chrono::steady_clock;

struct Nodes : fields::GridNodeStore {
    explicit Nodes(std::map<std::pair<int, int>, double>& design) : m_design(design) {}
    void Reset() override { m_design.clear(); }
    void Set(int c, int r, double, double design) override { m_design[{c, r}] = design; }
    std::map<std::pair<int, int>, double>& m_design;
};

bool SolveText(const std::string& text, std::vector<std::string>& names,
               std::vector<double>& values)
{
    const std::string path = gridlp::WriteModelFile("whole-job", ".lpx", text);
    gridlp::CLpRun run;
    int owner = 0;
    if (!run.Start(path, &owner)) return false;
    gridlp::LpRunEnd end;
    while ((end = run.Poll()) == gridlp::LpRunEnd::Going)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    names = run.ColumnNames();
    values = run.ColumnValues();
    run.Finish();
    return end == gridlp::LpRunEnd::Solved;
}

class WholeJobGrading : public jobtest::DocTest {
protected:
    // The field: three sections of kWidth by kHeight side by side about the
    // middle of the survey.
    static constexpr double kWidth = 60, kHeight = 60, kCell = 20;

    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        doc_ = Open(job_);
        ASSERT_TRUE(doc_);
        const std::string samples = std::string(BRANTLOW_TEST_DATA) + "/../../samples/";
        import::VariableAsciiSettings settings;
        std::string error;
        ASSERT_TRUE(import::LoadFormatFile(samples + "field.format", settings, &error)) << error;
        import::CVariableAsciiImport reader(doc_.get());
        reader.ReadRecords(samples + "field.csv", settings, 1, 0, false, 1, 1, *prompt_);
        ASSERT_GT(reader.GetCount(), 20000);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const auto& r : reader.Records()) {
            doc_->AddPoint(r.layer, r.number, r.x, r.y, r.height, r.code, r.description, 0, 0, 0,
                           1e15f, 0, 0, false);
            minX = std::min(minX, r.x), maxX = std::max(maxX, r.x);
            minY = std::min(minY, r.y), maxY = std::max(maxY, r.y);
        }
        doc_->m_points.RebuildIndexes(nullptr);
        CSurfaceServices services(*doc_);
        if (services.FormNaturalSurface() < 0) services.FormNaturalSurface();
        ASSERT_NE(surface::GetWorkingModel(*doc_), nullptr);
        // The design surface starts as the ground.
        for (int r = 0; r < doc_->m_points.GetCount(); ++r)
            doc_->m_points.SetDesignHeight(r, static_cast<float>(doc_->m_points.GetHeight(r)));

        x0_ = std::floor((minX + maxX) / 2 - 1.5 * kWidth);
        y0_ = std::floor((minY + maxY) / 2 - kHeight / 2);
        DrawField();
        CPlanGrid grid;
        grid.originX = x0_;
        grid.originY = y0_;
        grid.extentX = 3 * kWidth;
        grid.extentY = kHeight;
        grid.cellX = grid.cellY = kCell;
        grids_.Add(grid);
        fields::SetGridNodeStoreFactory([this](CPlanGridList&, int index) {
            return index == 0 ? std::make_unique<Nodes>(nodes_) : nullptr;
        });
        prompt_->Clear();
    }
    void TearDown() override
    {
        fields::SetGridNodeStoreFactory(nullptr);
        doc_.reset();
        DocTest::TearDown();
    }

    // Three sections sharing their two inner uprights, which are hinges.
    void DrawField()
    {
        CField& f = Field();
        f.Clear();
        std::vector<int> bottom, top, uprights;
        for (int k = 0; k <= 3; ++k) {
            bottom.push_back(f.AddVertex(x0_ + k * kWidth, y0_));
            top.push_back(f.AddVertex(x0_ + k * kWidth, y0_ + kHeight));
        }
        for (int k = 0; k <= 3; ++k) uprights.push_back(f.AddLink(bottom[k], top[k]));
        for (int k = 0; k < 3; ++k) {
            const int south = f.AddLink(bottom[k], bottom[k + 1]);
            const int north = f.AddLink(top[k + 1], top[k]);
            f.AddSection(
                {static_cast<std::uint16_t>(south), static_cast<std::uint16_t>(uprights[k + 1]),
                 static_cast<std::uint16_t>(north), static_cast<std::uint16_t>(uprights[k])});
        }
        f.SetSectionDefaults();
        for (int k = 1; k < 3; ++k) f.SetLinkFlags(uprights[k], CField::kHingeLink);
        for (int s = 0; s < 3; ++s) {
            f.m_bearing[s] = 90;
            f.m_cutFill[s] = 110;
            f.m_borrow[s] = 0;
        }
    }
    void SetTypes(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        CField& f = Field();
        const std::uint16_t types[] = {a, b, c};
        for (int s = 0; s < 3; ++s) {
            f.m_type[s] = types[s];
            f.m_useMinX[s] = f.m_useMaxX[s] = 1;
            f.m_minX[s] = 0.1;
            f.m_maxX[s] = 0.8;
            f.m_useMinY[s] = f.m_useMaxY[s] = types[s] == CField::kVariable ? 1 : 0;
            f.m_minY[s] = -0.3;
            f.m_maxY[s] = 0.3;
        }
    }

    CField& Field() { return *fields::GetField(*doc_); }
    CPointDatabase& Points() { return doc_->m_points; }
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
        fields::GradingJob job;
        job.points = &doc_->m_points;
        job.field = &Field();
        fields::CSectionGrading grading(job);
        int changed = 0;
        allKnown = true;
        for (int r = 0; r < Points().GetCount(); ++r) {
            if (!grading.IsInSection(section, Points().GetX(r), Points().GetY(r))) continue;
            const float d = Points().GetRecord(r).designHeight;
            if (!(std::fabs(d) < 1e10f)) allKnown = false;
            if (d != before[static_cast<std::size_t>(r)]) ++changed;
        }
        return changed;
    }

    hydrology::WholeJobHooks Hooks()
    {
        hydrology::WholeJobHooks h;
        h.gradeEntireJob = [this](Basetri& model) {
            ++lpRuns_;
            FormTri copy;
            copy.SetPointDatabase(&Points());
            copy.CopyFrom(model);
            gridlp::CConstrainedSectionGrading g(*doc_, copy);
            g.m_allSections = true;
            std::string text;
            std::vector<std::string> lines;
            if (g.WriteModel(text, lines) != gridlp::CConstrainedSectionGrading::Prepared::Written)
                return false;
            std::vector<std::string> names;
            std::vector<double> values;
            if (!SolveText(text, names, values)) return false;
            g.ApplySolution(names, values);
            return true;
        };
        h.askGridSize = [this](double& size) {
            asked_ = size;
            return answer_;
        };
        h.updateFieldPane = [this](CField&, int) { ++paneUpdates_; };
        h.showReport = [this](double size, bool smoothing, double d1, double d2) {
            report_ = {size, smoothing ? 1.0 : 0.0, d1, d2};
        };
        return h;
    }

    static double Seconds(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::unique_ptr<CBrantlowDoc> doc_;
    CPlanGridList grids_;
    std::map<std::pair<int, int>, double> nodes_;
    double x0_ = 0, y0_ = 0;
    double asked_ = 0;
    bool answer_ = true;
    int lpRuns_ = 0, paneUpdates_ = 0;
    std::vector<double> report_;
};

}  // namespace

TEST_F(WholeJobGrading, TheWholeJobLpGradesEveryVariableSectionInOneModel)
{
    SetTypes(CField::kVariable, CField::kVariable, CField::kVariable);
    const std::vector<float> before = Designs();
    const auto start = Clock::now();
    ASSERT_EQ(hydrology::GradeEntireJobLP(*doc_, &grids_, false, Hooks()), WholeJobEnd::Graded)
        << prompt_->LastText();
    std::printf("[ figures  ] Grade Entire Job (LP) on the sample survey: %.2f s\n",
                Seconds(start));
    EXPECT_EQ(prompt_->Texts().front().rfind("This routine grades all the sections together", 0),
              0u);
    EXPECT_EQ(lpRuns_, 1);
    for (int s = 0; s < 3; ++s) {
        bool known = false;
        EXPECT_GT(Changed(s, before, known), 10) << s;
        EXPECT_TRUE(known) << s;
        EXPECT_LT(Field().m_cutVol[static_cast<std::size_t>(s)], 0) << s;
    }
    EXPECT_EQ(paneUpdates_, 1);
    EXPECT_EQ(nodes_.size(), 9u * 3u);
    EXPECT_EQ(report_, (std::vector<double>{0, 0, 0, 0}));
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
    ASSERT_EQ(hydrology::GradeAllSections(*doc_, &grids_, false, Hooks()), WholeJobEnd::Graded)
        << prompt_->LastText();
    std::printf("[ figures  ] Grading by type (33261) on the sample survey: %.2f s\n",
                Seconds(start));
    EXPECT_DOUBLE_EQ(asked_, 10.0);
    EXPECT_NEAR(Field().m_lsqGradeX[0], 0.5, 1e-6);
    for (int s = 0; s < 3; ++s) {
        bool known = false;
        EXPECT_GT(Changed(s, before, known), 10) << s;
        EXPECT_TRUE(known) << s;
    }
    EXPECT_EQ(nodes_.size(), 9u * 3u);
    EXPECT_EQ(report_, (std::vector<double>{10, 0, 30, 50}));

    // Fix ponding then raises the sinks of the new design.
    const auto fix = Clock::now();
    const int raised = hydrology::FixPondingOnDesign(*doc_);
    std::printf("[ figures  ] Fix Ponding on the graded sample survey: %.2f s, %d points raised\n",
                Seconds(fix), raised);
    EXPECT_GE(raised, 0);
    for (float d : Designs()) EXPECT_FALSE(std::isnan(d));
}

TEST_F(WholeJobGrading, TheProposedGridSizeFollowsTheUnit)
{
    doc_->m_nLengthUnit2 = 1;
    EXPECT_DOUBLE_EQ(hydrology::WholeJobGridSize(*doc_), 30.0);
    doc_->m_nLengthUnit2 = 0;
    EXPECT_DOUBLE_EQ(hydrology::WholeJobGridSize(*doc_), 10.0);
}

struct WholeJobRefusalCase {
    std::string name;
    bool entireJob;  // 32873, else 33261
    bool noGrid;
    bool cancel;
    WholeJobEnd end;
    const char* message;  // the last text told (nullptr: none after the first)
};

class WholeJobRefusal : public WholeJobGrading,
                        public ::testing::WithParamInterface<WholeJobRefusalCase> {};

TEST_P(WholeJobRefusal, ChangesNothing)
{
    const WholeJobRefusalCase& c = GetParam();
    SetTypes(CField::kVariable, CField::kAllWay, CField::kVariable);
    if (c.entireJob && c.cancel) SetTypes(CField::kVariable, CField::kVariable, CField::kVariable);
    // Reversed limits that a run would swap.
    Field().m_minY[0] = 0.4;
    if (c.noGrid) grids_.Clear();
    answer_ = !c.cancel;
    auto hooks = Hooks();
    if (c.cancel) hooks.gradeEntireJob = [](Basetri&) { return false; };
    const std::vector<float> before = Designs();
    const std::vector<double> minY = Field().m_minY, maxY = Field().m_maxY;
    const WholeJobEnd end = c.entireJob ? hydrology::GradeEntireJobLP(*doc_, &grids_, false, hooks)
                                        : hydrology::GradeAllSections(*doc_, &grids_, false, hooks);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(Designs(), before);
    EXPECT_EQ(Field().m_minY, minY);
    EXPECT_EQ(Field().m_maxY, maxY);
    EXPECT_TRUE(nodes_.empty());
    if (c.message) {
        EXPECT_EQ(prompt_->LastText(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeJobRefusal,
    ::testing::Values(
        WholeJobRefusalCase{"EntireJobWithoutGrid", true, true, false, WholeJobEnd::Refused,
                            "no grid defined"},
        WholeJobRefusalCase{
            "EntireJobWithAnAllWaySection", true, false, false, WholeJobEnd::Refused,
            "Only setup at present when all sections are grade constrained / smooth sections"},
        WholeJobRefusalCase{"EntireJobDialogCancelled", true, false, true, WholeJobEnd::Cancelled,
                            nullptr},
        WholeJobRefusalCase{"ByTypeWithoutGrid", false, true, false, WholeJobEnd::Refused,
                            "no grid defined"},
        WholeJobRefusalCase{"ByTypeGridSizeCancelled", false, false, true, WholeJobEnd::Cancelled,
                            nullptr}),
    [](const ::testing::TestParamInfo<WholeJobRefusalCase>& info) {
        return testnames::CaseName(info.index, info.param.name);
    });
