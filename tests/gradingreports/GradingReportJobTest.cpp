// What the grading reports read of a job: its field, folder, unit, points and
// the current surface, and the design that the point report takes with results.
#include <gtest/gtest.h>

#include <cmath>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "reports/ReportShell.h"
#include "gradingreports/GradingReports.h"
#include "tests/support/ExportTestSupport.h"
#include "tests/support/FieldTestSupport.h"

namespace {

class GradingReportJobTest : public exporttest::ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The job again, now with its grading field.
        m_doc.reset();
        fields::RegisterFieldJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        reports::SetReportOpenerForTesting([this](const std::string& p) { m_opened.push_back(p); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        ExportTest::TearDown();
    }
    std::vector<std::string> m_opened;
};

TEST_F(GradingReportJobTest, ReadsTheJobAndItsCurrentSurface)
{
    Add(1, 0, 0, 10, "g", 11);
    Add(2, 100, 0, 10, "g", 11);
    Add(3, 0, 100, 10, "g", 11);
    AddSurface(0, 1, {{1, 2, 3}});
    CField* field = fields::GetField(*m_doc);
    ASSERT_NE(field, nullptr);
    // A plane section over part of the triangle: the design there is its plane.
    const int s = fieldtest::AddRectangle(*field, 0, 0, 20, 20);
    field->m_type[s] = CField::kPlane;
    field->m_aa[s] = 42;
    m_doc->m_nLengthUnit2 = 1;
    gridlp::CGrid grid;
    const gradingreports::GradingReportJob job = gradingreports::ForJob(*m_doc, &grid);
    EXPECT_EQ(job.field, field);
    EXPECT_EQ(job.grid, &grid);
    EXPECT_EQ(job.unit, 1);
    EXPECT_EQ(job.folder, m_dir + "/");
    EXPECT_EQ(job.points, &m_doc->m_points);
    ASSERT_EQ(job.triangles.size(), 1u);
    EXPECT_EQ(job.triangles[0], (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_NEAR(job.existingAt(10, 10), 10, 1e-9);
    EXPECT_GT(std::fabs(job.existingAt(500, 500)), 1e10);  // outside the surface
    EXPECT_NEAR(job.viewDesignAt(10, 10), 42, 1e-9);
    EXPECT_NEAR(job.viewDesignAt(50, 30), 11, 1e-6);  // the design surface outside the plane

    // With the design surface shown the existing heights are still the ground's.
    AddSurface(1, 2, {{1, 2, 3}});
    m_doc->m_nCurrentSurface = 2;
    const gradingreports::GradingReportJob onDesign = gradingreports::ForJob(*m_doc, &grid);
    EXPECT_NEAR(onDesign.existingAt(50, 30), 10, 1e-6);
    EXPECT_NEAR(onDesign.designAt(50, 30), 11, 1e-6);

    // The point report of the job lands beside it.
    EXPECT_EQ(gradingreports::RunPointReport(job, false), m_dir + "/point_report.rtf");
    EXPECT_EQ(m_opened, std::vector<std::string>{m_dir + "/point_report.rtf"});
}

}  // namespace
