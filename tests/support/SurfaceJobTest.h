// A job document test with the surface parts of the job registered and a
// job open in m_doc.
#pragma once

#include <memory>

#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace jobtest {

class SurfaceJobTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        m_doc.reset();
        DocTest::TearDown();
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace jobtest
