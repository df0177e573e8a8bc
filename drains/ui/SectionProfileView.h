// The profile window of the section line (Display Section): the natural and
// design ground of the job's surface model along the line, the drain's
// design surface where the line crosses a drain, gaps where a surface ends;
// the offset and height under the cursor. `CProfileFrame` is its page: the
// drawing and a bar with Left and Right (a drain section moves a station, a
// line drawn on the plan moves 10, or 30 in feet) and "Sect #", a typed
// drain station.
#pragma once

#include <wx/docview.h>

#include <memory>

#include "drains/SectionProfile.h"
#include "drains/ui/ProfileFrame.h"
#include "kit/ui/FrameInterfaces.h"

class CBrantlowDoc;
class wxTextCtrl;

namespace drainsui {

class CProfileFrame : public CProfileFrameBase {
public:
    enum {
        IDC_LEFT = 1191,
        IDC_RIGHT = 1192,
        IDC_DIST = 1119,
        IDC_HEIGHT = 1120,
        IDC_SECTION = 1121,
        IDD_BAR = 177
    };
    CProfileFrame(wxWindow* notebook, wxView* view);

    // Left (-1) and Right (+1) of the bar; the typed "Sect #" when it loses
    // the focus.
    void OnLeftRight(int direction);
    void OnSectionNumber();
};

class CKelvaroprofileView : public wxView, public kit::IProfileView {
public:
    Kind GetProfileKind() const override { return Kind::Section; }

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    // Every update builds the profile again.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    void OnMouseMove(int x, int y);

    void BuildProfile();
    const drains::SectionProfile& GetProfile() const { return m_profile; }
    CBrantlowDoc* GetJob() const;
    CProfileFrame* GetProfileFrame() const { return m_page; }
    wxWindow* GetWindow() const { return m_window; }

private:
    CProfileFrame* m_page = nullptr;
    wxWindow* m_window = nullptr;
    drains::SectionProfile m_profile;
    double m_d0 = 0, m_d1 = 1, m_h0 = 0, m_h1 = 1;

    wxDECLARE_DYNAMIC_CLASS(CKelvaroprofileView);
};

wxDocTemplate* CreateSectionProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass);

}  // namespace drainsui
