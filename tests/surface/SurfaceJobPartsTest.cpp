// The surface parts travel with the job: a model and a second surface made in
// one session are there when the job is opened again.
#include <gtest/gtest.h>

#include "surface/Contours.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/DocTestSupport.h"

using document::ClearJobParts;

namespace {

class SurfaceJobPartsTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
    }
};

TEST_F(SurfaceJobPartsTest, PartsAreMadeAndSurviveReopening)
{
    {
        auto doc = Open(m_job);
        ASSERT_TRUE(doc);
        ASSERT_NE(surface::GetWorkingModel(*doc), nullptr);
        ASSERT_NE(surface::GetContours(*doc), nullptr);
        CSurfaceParamsList* list = surface::GetSurfaceList(*doc);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), 1);  // a new job has its natural surface

        for (int i = 0; i < 3; ++i)
            doc->AddPoint("0", i + 1, i == 1 ? 10.0 : 0.0, i == 2 ? 10.0 : 0.0, 1.0f + i, "", "", 0,
                          0, 0, 0, 0, 0, true);
        FormTri* model = surface::GetWorkingModel(*doc);
        model->SetModelNumber(1);
        model->AddTriangle(1, 2, 3);
        auto second = std::make_unique<CSurfaceParams>();
        second->SetNumber(2);
        ASSERT_TRUE(list->Add(std::move(second)));
        ASSERT_TRUE(doc->OnFileSave());
        doc->OnCloseDocument();
    }
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    CSurfaceParamsList* list = surface::GetSurfaceList(*doc);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(surface::GetWorkingModel(*doc)->GetTriangleCount(), 1);
    EXPECT_EQ(surface::GetContours(*doc)->GetSurfaceList(), list);
}

// The job's surface list is made again whenever the job is read again; the
// contours, which keep the list they draw their colours from, follow it and
// never hold one that has gone (a read of freed memory under AddressSanitizer).
TEST_F(SurfaceJobPartsTest, TheContoursKeepNoSurfaceListThatHasGone)
{
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    CContours* contours = surface::GetContours(*doc);
    ASSERT_NE(contours, nullptr);
    EXPECT_EQ(contours->GetSurfaceList(), surface::GetSurfaceList(*doc));

    // Save As reads the job back from its new file.
    ASSERT_TRUE(doc->SaveAs(m_dir + "/other.qrvdat"));
    ASSERT_NE(surface::GetSurfaceList(*doc), nullptr);
    EXPECT_EQ(contours->GetSurfaceList(), surface::GetSurfaceList(*doc));

    // The close lets the list go before the storages.
    doc->OnCloseDocument();
    EXPECT_EQ(surface::GetSurfaceList(*doc), nullptr);
    EXPECT_EQ(contours->GetSurfaceList(), nullptr);
    contours->SetLevels();  // the drawing's first step, after the close
}

TEST_F(SurfaceJobPartsTest, WithoutRegistrationThereAreNoParts)
{
    ClearJobParts();
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(surface::GetWorkingModel(*doc), nullptr);
    EXPECT_EQ(surface::GetSurfaceList(*doc), nullptr);
}

}  // namespace
