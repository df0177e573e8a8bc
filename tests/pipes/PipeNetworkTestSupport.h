// A job with a pipe network and a plan view of 1 pixel per unit (Y up) for
// the tests of joins, editing, trimming and copying.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "tests/pipes/PipeTestSupport.h"
#include "tests/support/SurfaceJobTest.h"

namespace pipetest {

// The view: world (x, y) is client pixel (x, 1000 - y).
struct FakeView : pipes::IPipePlanView {
    CBrantlowDoc* GetJob() const override { return doc; }
    planview::ViewConversion GetConversion() const override
    {
        planview::ViewConversion c;
        c.transform.m22 = -1;
        c.transform.dy = 1000;
        return c;
    }
    void Redraw() override { ++redraws; }
    int GetDrawMode() const override { return drawMode; }
    void SetDrawMode(int mode) override { drawMode = mode; }
    void UpdateAllViews() override { ++updates; }
    void ShowPipePane() override { ++panes; }
    int GetCurrentSurface() const override { return surface; }
    void SelectSurface(int number) override { selectedSurface = number; }
    bool IsDrawingGuides() const override { return guides; }
    void SetDrawingGuides(bool on) override { guides = on; }
    void ResetToolPoints() override { ++resets; }
    void SetStatusText(const std::string& text) override { status = text; }

    CBrantlowDoc* doc = nullptr;
    int redraws = 0, updates = 0, panes = 0, resets = 0, drawMode = 0;
    int surface = 3, selectedSurface = -1;
    bool guides = false;
    std::string status;
};

class PipeNetworkTest : public jobtest::DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        surface::RegisterSurfaceJobParts();
        pipes::RegisterPipeJobParts();
        m_doc = Open(m_job);
        ASSERT_TRUE(m_doc);
        m_view.doc = m_doc.get();
        Network().SetView(&m_view);
    }
    void TearDown() override
    {
        pipes::SetPipeDialogs({});
        m_doc.reset();
        DocTest::TearDown();
    }
    pipes::CPipes& Network() { return *pipes::GetPipes(*m_doc); }
    // A pipe put straight into the network (no joins, no defaults).
    pipes::CPipe& Put(const std::string& name, int kind, std::vector<double> X,
                      std::vector<double> Y)
    {
        auto p = MakePipe(name, std::move(X), std::move(Y));
        p->kind = kind;
        p->FitNodeFlags();
        Network().pipes.push_back(std::move(p));
        return *Network().pipes.back();
    }
    // The client pixel of a world point.
    static planview::ScreenPoint Px(double x, double y)
    {
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(1000 - y))};
    }

    std::unique_ptr<CBrantlowDoc> m_doc;
    FakeView m_view;
};

}  // namespace pipetest
