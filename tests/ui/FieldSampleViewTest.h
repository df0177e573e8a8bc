// The plan window of the bundled sample job with the program's Field pane,
// for the tests of the field's commands and tools: Open() opens the sample
// and keeps its view, job, field and the main frame.
#pragma once

#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldParamsView.h"
#include "kit/ui/ShellIds.h"

class FieldSampleViewTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, fieldsui::MakeFieldPane);
    }
    void TearDown() override
    {
        PlanSampleViewTest::TearDown();
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, nullptr);
    }

    void Open()
    {
        m_view = OpenSample();
        ASSERT_NE(m_view, nullptr);
        m_job = m_view->GetJob();
        m_field = fields::GetField(*m_job);
        ASSERT_NE(m_field, nullptr);
        m_frame = wxGetApp().GetMainFrame();
    }

    CBrantlowView* m_view = nullptr;
    CBrantlowDoc* m_job = nullptr;
    CField* m_field = nullptr;
    CMainFrame* m_frame = nullptr;
};
