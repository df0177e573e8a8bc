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

TEST_F(SurfaceJobPartsTest, WithoutRegistrationThereAreNoParts)
{
    ClearJobParts();
    auto doc = Open(m_job);
    ASSERT_TRUE(doc);
    EXPECT_EQ(surface::GetWorkingModel(*doc), nullptr);
    EXPECT_EQ(surface::GetSurfaceList(*doc), nullptr);
}

}  // namespace
