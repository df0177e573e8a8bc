// The plan view and the main frame as the surface commands see them: the
// forming progress drawn on the view, messages in the Message pane, the
// status text, the view's current surface, redraws and zooming.
//
// A command may run without a view (context.view null, or a view that is no
// plan view): nothing is drawn then, and the job's own current surface
// stands for the view's.
#pragma once

#include <wx/docview.h>
#include <wx/window.h>

#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"
#include "surface/SurfaceForming.h"

namespace surfaceui {

// The plan view behind a wxView, as the forming commands need it. The
// program installs the binding once the plan view exists (null for any
// other view); without it no view is drawn on.
class PlanViewBinding {
public:
    virtual ~PlanViewBinding() = default;
    virtual bool IsPlanView(wxView* view) const = 0;
    virtual int GetCurrentSurface(wxView* view) const = 0;
    virtual void SetCurrentSurface(wxView* view, int number) = 0;
    virtual void DrawWorldLine(wxView* view, double x1, double y1, double x2, double y2,
                               std::uint32_t colour) = 0;
    virtual void DrawSegment(wxView* view, double x1, double y1, double x2, double y2) = 0;
    virtual void Redraw(wxView* view) = 0;
    virtual void ZoomExtents(wxView* view) = 0;
};

void SetPlanViewBinding(std::shared_ptr<PlanViewBinding> binding);
PlanViewBinding* GetPlanViewBinding();

class CSurfaceViewAdaptor : public CSurfaceFormingView {
public:
    CSurfaceViewAdaptor(CBrantlowDoc& job, wxView* view, wxWindow* frame)
        : m_frame(dynamic_cast<kit::IFrameServices*>(frame)), m_current(job.m_nCurrentSurface)
    {
        PlanViewBinding* binding = GetPlanViewBinding();
        if (view && binding && binding->IsPlanView(view)) m_view = view;
    }

    // The job of a command's context; null without one.
    static CBrantlowDoc* JobOf(const kit::Context& context)
    {
        return context.document ? &context.document->GetJob() : nullptr;
    }

    int GetCurrentSurface() const override
    {
        return m_view ? GetPlanViewBinding()->GetCurrentSurface(m_view) : m_current;
    }
    void SetCurrentSurface(int number) override
    {
        m_current = number;
        if (m_view) GetPlanViewBinding()->SetCurrentSurface(m_view, number);
    }
    void DrawWorldLine(double x1, double y1, double x2, double y2, std::uint32_t colour) override
    {
        if (m_view) GetPlanViewBinding()->DrawWorldLine(m_view, x1, y1, x2, y2, colour);
    }
    void DrawSegment(double x1, double y1, double x2, double y2) override
    {
        if (m_view) GetPlanViewBinding()->DrawSegment(m_view, x1, y1, x2, y2);
    }
    void AddMessage(const std::string& text) override
    {
        if (m_frame) m_frame->AddMessage(text);
    }
    void ShowMessagePane() override
    {
        if (m_frame) m_frame->ShowMessagePane();
    }
    void SetStatusText(const std::string& text) override
    {
        if (m_frame) m_frame->GetStatusBar().SetMessageText(text);
    }
    void Redraw() override
    {
        if (m_view) GetPlanViewBinding()->Redraw(m_view);
    }
    void ZoomExtents() override
    {
        if (m_view) GetPlanViewBinding()->ZoomExtents(m_view);
    }

private:
    kit::IFrameServices* m_frame;
    wxView* m_view = nullptr;
    int m_current;
};

}  // namespace surfaceui
