// The drain profile window: the current drain's long section (natural and
// design ground at its stations, the grade line with its grades and the
// junctions of other drains), the grade line edited with the mouse in the
// frame's Add, Delete and Move modes, through the Profile Design table, Up
// Down and Balance, the volume readouts, and the grade line designed by
// lp_solve (Run in the Drain Profile pane).
//
// `CDrainageFrame` is the window's page in the job notebook: the drawing on
// the left, the side bar (Add, Delete, Move, Table, Up Down, Balance, Volume
// and the readouts) on the right. The pipe profile window has the same frame.
#pragma once

#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <memory>
#include <vector>

#include "drains/DrainGradeRun.h"
#include "drains/DrainProfile.h"
#include "drains/ui/ProfileFrame.h"
#include "kit/ui/FrameInterfaces.h"

class CBrantlowDoc;
class wxTextCtrl;

namespace drains {
class CDrains;
}

namespace drainsui {

class CKelvarodrainageView;

class CDrainageFrame : public CProfileEditFrame {
public:
    enum {
        IDC_X = 1214,
        IDC_Y = 1215,
        IDC_HT_NATURAL = 1216,
        IDC_HT_DESIGN = 1217,
        IDC_TABLE = 1218,
        IDC_UP_DOWN = 1219,
        IDC_VOLUME = 1220,
        IDC_BALANCE = 1224,
        IDC_CUT = 1016,
        IDC_FILL = 1018,
        IDC_NET = 1223,
        IDD_BAR = 432,
    };
    CDrainageFrame(wxWindow* notebook, wxView* view);
};

class CKelvarodrainageView : public wxView, public kit::IProfileView {
public:
    CKelvarodrainageView();
    ~CKelvarodrainageView() override;

    Kind GetProfileKind() const override { return Kind::Drain; }

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    void OnInitialUpdate();

    // Run of the Drain Profile pane: the current drain's grade line designed
    // under the constraints; the solution comes with the timer.
    void OptimiseGrades(const drains::CDrain::Constraints& c);
    // The timer's work (every 100 ms while a design runs); public for tests.
    void PollDesign();
    bool IsDesignGoing() const { return m_design.IsGoing(); }
    void CancelDesign() { m_design.Cancel(); }

    // The side bar's commands.
    void OnTable();
    void OnUpDown();
    void OnVolume();
    void OnBalance();

    // Mouse input in window pixels (the drawing window sends them).
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);

    CBrantlowDoc* GetJob() const;
    drains::CDrains* GetDrains() const;
    CDrainageFrame* GetDrainageFrame() const { return m_page; }
    wxWindow* GetWindow() const { return m_window; }
    // The scale of the last drawing.
    const drains::ProfileScale& GetScale() const { return m_scale; }
    // Where the last drawing wrote its grade labels (their ink), each with
    // its segment (the one from node segment - 1 to node segment).
    struct GradeLabel {
        wxRect box;
        std::size_t segment = 0;
    };
    const std::vector<GradeLabel>& GetGradeLabels() const { return m_gradeLabels; }

private:
    void Repaint();
    void DrawGradeLine(wxDC& dc, const drains::CDrain& d);
    bool UpdateScale();

    CDrainageFrame* m_page = nullptr;
    wxWindow* m_window = nullptr;
    wxTimer m_timer;
    drains::CDrainGradeRun m_design;
    drains::ProfileScale m_scale;
    std::vector<GradeLabel> m_gradeLabels;
    // The depth line under the cursor: chainage and the heights it spans.
    bool m_cursorShown = false;
    double m_cursorC = 0, m_cursorTop = 0, m_cursorBottom = 0;
    bool m_initialised = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    wxDECLARE_DYNAMIC_CLASS(CKelvarodrainageView);
};

// The document's first drain profile view; null when it has none.
CKelvarodrainageView* DrainProfileViewOf(wxDocument* doc);

// The document template of the drain profile windows (the program makes one).
wxDocTemplate* CreateDrainProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass);

}  // namespace drainsui
