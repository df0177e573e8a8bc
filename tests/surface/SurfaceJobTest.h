// A job document test with the surface parts of the job registered and a
// job open in doc_.
#pragma once

#include <memory>

#include "surface/SurfaceJobParts.h"
#include "tests/document/DocTestSupport.h"

namespace jobtest {

class SurfaceJobTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        doc_ = Open(job_);
        ASSERT_TRUE(doc_);
    }
    void TearDown() override
    {
        doc_.reset();
        DocTest::TearDown();
    }

    std::unique_ptr<CBrantlowDoc> doc_;
};

}  // namespace jobtest
