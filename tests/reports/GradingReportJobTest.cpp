// What the grading reports read of a job: its field, folder, unit, points and
// the current surface, and the design that the point report takes with results.
#include <gtest/gtest.h>

#include <cmath>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/GradingGrid.h"
#include "reports/ReportShell.h"
#include "reports/grading/GradingReports.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

class GradingReportJobTest : public exporttest::ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The job again, now with its grading field.
        doc_.reset();
        fields::RegisterFieldJobPart();
        doc_ = Open(job_);
        ASSERT_TRUE(doc_);
        reports::SetReportOpenerForTesting([this](const std::string& p) { opened_.push_back(p); });
    }
    void TearDown() override
    {
        reports::SetReportOpenerForTesting(nullptr);
        ExportTest::TearDown();
    }
    std::vector<std::string> opened_;
};

TEST_F(GradingReportJobTest, ReadsTheJobAndItsCurrentSurface)
{
    Add(1, 0, 0, 10, "g", 11);
    Add(2, 100, 0, 10, "g", 11);
    Add(3, 0, 100, 10, "g", 11);
    AddSurface(0, 1, {{1, 2, 3}});
    CField* field = fields::GetField(*doc_);
    ASSERT_NE(field, nullptr);
    // A plane section over part of the triangle: the design there is its plane.
    const int s = fieldtest::AddRectangle(*field, 0, 0, 20, 20);
    field->m_type[s] = CField::kPlane;
    field->m_aa[s] = 42;
    doc_->m_nLengthUnit2 = 1;
    gridlp::CGrid grid;
    const reports::GradingReportJob job = reports::ForJob(*doc_, &grid);
    EXPECT_EQ(job.field, field);
    EXPECT_EQ(job.grid, &grid);
    EXPECT_EQ(job.unit, 1);
    EXPECT_EQ(job.folder, dir_ + "/");
    EXPECT_EQ(job.points, &doc_->m_points);
    ASSERT_EQ(job.triangles.size(), 1u);
    EXPECT_EQ(job.triangles[0], (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_NEAR(job.existingAt(10, 10), 10, 1e-9);
    EXPECT_GT(std::fabs(job.existingAt(500, 500)), 1e10);  // outside the surface
    EXPECT_NEAR(job.viewDesignAt(10, 10), 42, 1e-9);
    EXPECT_NEAR(job.viewDesignAt(50, 30), 11, 1e-6);  // the design surface outside the plane

    // The point report of the job lands beside it.
    EXPECT_EQ(reports::RunPointReport(job, false), dir_ + "/point_report.rtf");
    EXPECT_EQ(opened_, std::vector<std::string>{dir_ + "/point_report.rtf"});
}

}  // namespace
