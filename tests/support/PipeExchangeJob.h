// A job for the pipe exchange tests (the field-level XML, Geologic PLN and
// pipe shapefile exports and the readers of those files): the surface, pipe
// and drain parts registered, a job open in m_doc, points and pipes made to
// order, and a second job to import into.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drains/DrainJobPart.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/DocTestSupport.h"

namespace pipeexchange {

// One pipe as the tests describe it: the alignment, its natural profile by
// chainage and its design nodes.
struct PipeSpec {
    std::string name;
    int kind = pipes::CPipe::kMain;
    std::vector<double> x, y;
    std::vector<double> naturalChainages, naturalHeights;
    std::vector<double> designChainages, designHeights;
};

class PipeExchangeTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        pipes::RegisterPipeJobParts();
        drains::RegisterDrainJobPart();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        m_other.reset();
        m_doc.reset();
        DocTest::TearDown();
    }

    void AddPoint(std::int32_t number, double x, double y, double h, const std::string& code)
    {
        m_doc->AddPoint("0", number, x, y, static_cast<float>(h), code, "", 0, 1e15f, 1e15f, 1e15f,
                        0, 0, false);
        m_doc->m_points.RebuildIndexes(nullptr);
    }
    pipes::CPipes& Network(CBrantlowDoc& doc) { return *pipes::GetPipes(doc); }
    pipes::CPipes& Network() { return Network(*m_doc); }
    pipes::CPipe& AddPipe(const PipeSpec& s)
    {
        auto p = std::make_unique<pipes::CPipe>();
        p->name = s.name;
        p->kind = s.kind;
        p->alignmentX = s.x;
        p->alignmentY = s.y;
        p->naturalChainages = s.naturalChainages;
        p->naturalHeights = s.naturalHeights;
        p->designChainages = s.designChainages;
        p->designHeights = s.designHeights;
        p->FitNodeFlags();
        Network().pipes.push_back(std::move(p));
        return *Network().pipes.back();
    }
    // Where the pipes lie: a UTM position in zone 56 south.
    static constexpr double kE = 500000, kN = 6950000;
    // A main northwards from (kE, kN) 100 long (a vertex at each profile point)
    // and a lateral off it with a bend.
    void AddTwoPipes()
    {
        pipes::CPipe& main = AddPipe({"main1",
                                      pipes::CPipe::kMain,
                                      {kE, kE, kE},
                                      {kN, kN + 50, kN + 100},
                                      {0, 50, 100},
                                      {20.0, 20.5, 21.0},
                                      {0, 50, 100},
                                      {18.8, 18.9, 19.0}});
        main.minDepthOn = true;
        main.minDepth = 0.8;
        main.idealDepth = 1.2;
        main.maxDepthOn = true;
        main.maxDepth = 2.5;
        main.minGradeOn = true;
        main.minGrade = 0.1;
        pipes::CPipe& lateral = AddPipe({"lat1",
                                         pipes::CPipe::kLateral,
                                         {kE, kE + 30, kE + 60},
                                         {kN + 50, kN + 50, kN + 90},
                                         {0, 30, 80},
                                         {20.5, 20.7, 21.2},
                                         {0, 30, 80},
                                         {19.6, 19.7, 20.0}});
        lateral.minDepthOn = true;
        lateral.minDepth = 0.7;
        lateral.idealDepth = 0.9;
        lateral.maxDepthOn = false;
        lateral.minGradeOn = true;
        lateral.minGrade = 0.2;
    }
    // A second, empty job beside the first.
    CBrantlowDoc& Other()
    {
        if (!m_other) {
            m_other = Open(m_dir + "/other.qrvdat");
            EXPECT_TRUE(m_other);
        }
        return *m_other;
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::unique_ptr<CBrantlowDoc> m_doc, m_other;
};

}  // namespace pipeexchange
