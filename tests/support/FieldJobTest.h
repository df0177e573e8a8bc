// The test's job opened in m_doc with the surface and field parts registered
// (and whatever parts a test adds in RegisterParts), for the tests that grade
// or edit a field on a job of their own.
#pragma once

#include <memory>

#include "core/PointDatabase.h"
#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/DocTestSupport.h"

namespace fieldtest {

class FieldJobTest : public jobtest::DocTest {
protected:
    // The job parts the job is opened with.
    virtual void RegisterParts()
    {
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
    }

    void SetUp() override
    {
        DocTest::SetUp();
        RegisterParts();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }

    CField& Field() { return *fields::GetField(*m_doc); }
    CPointDatabase& Points() { return m_doc->m_points; }
    // Whether the job's surface list holds a surface of the kind.
    bool HasSurfaceOfKind(int kind) const
    {
        const CSurfaceParamsList& list = *surface::GetSurfaceList(*m_doc);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.PeekAt(i)->GetKind() == kind) return true;
        return false;
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace fieldtest
