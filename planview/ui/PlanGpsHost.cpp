// The plan view's side of the receiver's fixes: what the fix handling
// (gps/FixHandler.h) asks of the view, the frame's status bar and GPS pane.
#include <wx/utils.h>

#include <cmath>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "gps/FixHandler.h"
#include "planview/ui/BrantlowView.h"
#include "platform/Canvas.h"
#include "platform/Settings.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/ProgressStatusBar.h"

namespace {

// The width of the position cross, in pixels.
constexpr int kCrossPixels = 50;

// Holds the view by reference, so the view must outlive it. GetGpsFix makes the instance and keeps
// it in the view's m_gpsHost, beside the handler that calls back through it.
class CPlanGpsHost : public gps::IFixHandlerHost {
public:
    explicit CPlanGpsHost(CBrantlowView& view) : m_view(view) {}

    CBrantlowDoc* Job() override { return m_view.GetJob(); }
    // The guidance windows are kept under the framework's view.
    const void* ViewKey() const override { return static_cast<const wxView*>(&m_view); }

    // The cross keeps its size on the screen at each zoom: the fix is taken to pixels, moved 50
    // pixels right and taken back, and the difference in east is the size in world units. At 0.1
    // units a pixel that is about 5.
    void MarkPosition(double east, double north) override
    {
        if (!m_view.GetWindow()) return;
        const planview::ScreenPoint at = m_view.WorldToScreen(east, north);
        const planview::WorldPoint right = m_view.ScreenToWorld(at.x + kCrossPixels, at.y);
        const double s = std::fabs(right.x - east);
        // A transform that gives infinity or NaN ends here, before the cross is added or the
        // marked position changes.
        if (!std::isfinite(s)) return;
        m_view.OnCalcMsg({document::kGpsCross, document::CrossRecord{east, north, s}});
        m_view.m_markedPosition[0] = east;
        m_view.m_markedPosition[1] = north;
    }
    void SetPaneText(int pane, const std::string& text) override
    {
        // The pane is written only when its text differs, so a repeated fix does not set the same
        // text again.
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            if (frame->GetStatusBar().GetPaneText(pane) != text)
                frame->GetStatusBar().SetPaneText(pane, text);
    }
    void ShowGpsPosition(double east, double north, const gps::FixTextFields& fix) override
    {
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            frame->ShowGpsPosition(east, north, fix.height, fix.hdop, fix.satellites, fix.fixName);
    }
    void ShowAlarm(const std::string& text) override
    {
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            frame->GetStatusBar().SetMessageText(text);
    }
    void PointRecorded(std::int32_t number) override
    {
        if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->RefreshPointsPane();
        m_view.DrawRecordedPoint(number);
    }
    void Beep() override { wxBell(); }
    // Saves under the path the job already has. False means that there is no document or that the
    // document's own save failed.
    bool SaveJob() override
    {
        CBrantlowDocument* doc = m_view.GetDocument();
        if (!doc) return false;
        return doc->OnSaveDocument(wxString::FromUTF8(doc->GetJob().GetPathName()));
    }
    bool GetWorldWindow(double& xmin, double& xmax, double& ymin, double& ymax) override
    {
        const planview::WorldWindow& w = m_view.GetWorldWindow();
        // On false the four outputs are left as the caller set them.
        if (w.IsUnset()) return false;
        xmin = w.xmin;
        xmax = w.xmax;
        ymin = w.ymin;
        ymax = w.ymax;
        return true;
    }
    void SetWorldWindow(double xmin, double xmax, double ymin, double ymax) override
    {
        planview::WorldWindow w;
        w.xmin = xmin;
        w.xmax = xmax;
        w.ymin = ymin;
        w.ymax = ymax;
        m_view.SetWorldWindow(w);
        m_view.UpdateViewTransform();
        m_view.InvalidateScene();
    }
    void ZoomExtents() override { m_view.OnZoomExtents(); }

private:
    CBrantlowView& m_view;
};

}  // namespace

void CBrantlowView::DrawRecordedPoint(std::int32_t number)
{
    // Drawn at once over the plan as it stands (the point's number and a red
    // dot); the next full drawing of the plan shows the point as the others.
    CBrantlowDoc* job = GetJob();
    // Without a valid cached scene there is nothing to draw over, so the point is left to the next
    // full drawing.
    if (!job || !m_sceneCache || !m_window || !m_sceneValid) return;
    const std::int32_t at = job->m_points.FindPoint(number);
    if (at < 0) return;
    const Matrix3x2D::PointF p =
        m_viewTransform.TransformPoint(job->m_points.GetX(at), job->m_points.GetY(at));
    // The canvas lives only inside this block, so it is gone before the overlay is asked to
    // repaint from the changed cache.
    try {
        platform::Canvas canvas(*m_sceneCache);
        canvas.DrawText(p.x + 5, p.y - 3, std::to_string(number), platform::Font("Modern", 12, 700),
                        0x000000);
        // Colours here carry red in the low byte, so 0x0000FF is red.
        const platform::Brush red(0x0000FF);
        canvas.DrawRectangle(p.x, p.y, p.x + 1, p.y + 1, nullptr, &red);
    } catch (const std::exception&) {
        // A label that cannot be drawn costs the point nothing.
    }
    InvalidateOverlay(planview::kRedrawOnce);
}

// Makes the handler at the first call and returns the same one afterwards. The recording rules are
// read from the settings at that moment only. The host comes first because the handler is built on
// it.
gps::CGpsFixHandler& CBrantlowView::GetGpsFix()
{
    if (!m_gpsFix) {
        m_gpsHost = std::make_unique<CPlanGpsHost>(*this);
        m_gpsFix = std::make_unique<gps::CGpsFixHandler>(
            *m_gpsHost, gps::ReadRecordingRules(platform::CurrentSettings()));
    }
    return *m_gpsFix;
}

int CBrantlowView::OnGpsInput(const std::string& fix)
{
    return GetGpsFix().OnGpsInput(fix);
}
