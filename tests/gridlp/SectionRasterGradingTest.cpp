// Raster grading of one section on a job: a Variable section on a raster
// that matches its points, an All Way section with its smoothing pass, the
// large-raster question and the triangle programme of the grade limits.
#include <gtest/gtest.h>

#include <cmath>

#include "fields/Field.h"
#include "gridlp/SectionRaster.h"
#include "gridlp/SectionRasterGrading.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"

namespace {

class SectionRasterGrading : public jobtest::DocTest {
protected:
    static constexpr int kColumns = 9, kRows = 5;

    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        lpjob::GridLayout g;
        g.columns = kColumns;
        g.rows = kRows;
        g.splits = {0, 4, 8};
        g.height = [](double dx, double dy, int n) {
            return 100 + 0.01 * dx + 0.004 * dy + ((n * 37) % 7) * 0.03;
        };
        lpjob::Build(*m_doc, g);
        CField& f = Field();
        f.SetLinkFlags(lpjob::HingeLink(g, 0), 0);
        for (int s = 0; s < 2; ++s) {
            f.m_bearing[s] = 90;
            f.m_cutFill[s] = 100;
        }
        // The design surface starts as the natural one.
        for (int r = 0; r < Points().GetCount(); ++r)
            Points().SetDesignHeight(r, static_cast<float>(Points().GetHeight(r)));
        m_prompt->Clear();
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }
    CField& Field() { return *fields::GetField(*m_doc); }
    CPointDatabase& Points() { return m_doc->m_points; }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    int Record(int c, int r) { return Points().FindPoint(r * kColumns + c + 1); }
    double Design(int c, int r) { return Points().GetDesignHeight(Record(c, r)); }
    double Natural(int c, int r) { return Points().GetHeight(Record(c, r)); }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace

TEST_F(SectionRasterGrading, AVariableSectionIsGradedWithinItsLimits)
{
    CField& f = Field();
    f.m_type[0] = CField::kVariable;
    f.m_useMinX[0] = f.m_useMaxX[0] = 1;
    f.m_minX[0] = 0.5;
    f.m_maxX[0] = 1.5;
    std::vector<float> before;
    for (int r = 0; r < Points().GetCount(); ++r)
        before.push_back(Points().GetRecord(r).designHeight);
    ASSERT_TRUE(gridlp::GradeVariableSectionOnGrid(*m_doc, Model(), 10, 0));
    EXPECT_EQ(m_prompt->QuestionCount(), 0u) << "5 by 5 nodes raise no question";
    // The raster's nodes lie on the points (origin at the section's west
    // corner, cell 10): along the bearing (east) each step climbs 0.5 % to
    // 1.5 % of 10.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 <= 4; ++c) {
            if (c + 1 > 4) break;
            const double step = Design(c + 1, r) - Design(c, r);
            EXPECT_GE(step, 0.05 - 2e-3) << c << "," << r;
            EXPECT_LE(step, 0.15 + 2e-3) << c << "," << r;
        }
    // Points beyond the section keep their design.
    for (int r = 0; r < kRows; ++r)
        for (int c = 5; c < kColumns; ++c)
            EXPECT_EQ(Points().GetRecord(Record(c, r)).designHeight,
                      before[static_cast<std::size_t>(Record(c, r))]);
}

TEST_F(SectionRasterGrading, ALargeRasterIsAbandonedOnOk)
{
    Field().m_type[0] = CField::kVariable;
    std::vector<float> before;
    for (int r = 0; r < Points().GetCount(); ++r)
        before.push_back(Points().GetRecord(r).designHeight);
    m_prompt->Script(platform::Answer::Ok);
    // A cell of 0.3 gives 134 rows along the 40 of the section.
    EXPECT_FALSE(gridlp::GradeVariableSectionOnGrid(*m_doc, Model(), 0.3, 0));
    EXPECT_EQ(m_prompt->QuestionCount(), 1u);
    EXPECT_EQ(m_prompt->LastText(), gridlp::kTooLarge);
    for (int r = 0; r < Points().GetCount(); ++r)
        EXPECT_EQ(Points().GetRecord(r).designHeight, before[static_cast<std::size_t>(r)]);
}

TEST_F(SectionRasterGrading, AnAllWaySectionIsGradedAndSmoothed)
{
    CField& f = Field();
    f.m_type[1] = CField::kAllWay;
    f.m_minX[1] = 0.1;
    f.m_maxX[1] = 2.0;
    f.m_useSmooth[1] = 1;
    f.m_smooth[1] = 15;
    std::vector<float> before;
    for (int r = 0; r < Points().GetCount(); ++r)
        before.push_back(Points().GetRecord(r).designHeight);
    ASSERT_TRUE(gridlp::GradeAllWaySectionOnGrid(*m_doc, Model(), 10, 1, true));
    EXPECT_EQ(m_doc->m_attributes.FindColumn("TempSmooth"), -1);
    int changed = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 4; c < kColumns; ++c) {
            EXPECT_LT(std::fabs(Design(c, r)), 1e10);
            if (Points().GetRecord(Record(c, r)).designHeight !=
                before[static_cast<std::size_t>(Record(c, r))])
                ++changed;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(m_prompt->MessageCount(), 0u) << m_prompt->LastText();
}

TEST_F(SectionRasterGrading, GradeLimitsAreEnforcedOnlyWhenASwitchIsOn)
{
    CField& f = Field();
    f.m_type[0] = CField::kVariable;
    // No switch on: nothing happens.
    EXPECT_FALSE(gridlp::EnforceGradeLimits(*m_doc, 10, 0));
    // Only MinY on: the triangles are still graded (MinX and MaxX none,
    // the stored MaxY taken as it is).
    f.m_useMinY[0] = 1;
    f.m_minY[0] = -0.2;
    f.m_maxY[0] = 0.5;
    ASSERT_TRUE(gridlp::EnforceGradeLimits(*m_doc, 10, 0)) << m_prompt->LastText();
    // Every triangle of the section now climbs north (across the bearing)
    // by -0.2 % to 0.5 %.
    FormTri& model = Model();
    int checked = 0;
    for (int t = 0; t < model.GetTriangleCount(); ++t) {
        std::int32_t p[3];
        model.GetTrianglePoints(t, p);
        double x[3], y[3], d[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const int r = Points().FindPoint(p[k]);
            x[k] = Points().GetX(r);
            y[k] = Points().GetY(r);
            d[k] = Points().GetDesignHeight(r);
            inside = inside && x[k] <= 1000 + 40 + 1e-6;
        }
        if (!inside) continue;
        const double x1 = x[1] - x[0], y1 = y[1] - y[0], z1 = d[1] - d[0];
        const double x2 = x[2] - x[0], y2 = y[2] - y[0], z2 = d[2] - d[0];
        const double north = (x1 * z2 - x2 * z1) / (x1 * y2 - x2 * y1) * 100;
        EXPECT_GE(north, -0.2 - 0.01) << t;
        EXPECT_LE(north, 0.5 + 0.01) << t;
        ++checked;
    }
    EXPECT_EQ(checked, 32);  // 4 by 4 cells of two triangles
    // A section other than 0 without an outline is not graded.
    Field().m_sections[1].pop_back();
    EXPECT_FALSE(gridlp::GradeSectionTriangles(*m_doc, 1));
}
