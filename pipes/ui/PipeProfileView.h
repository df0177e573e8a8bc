// The pipe profile window: the current pipe in profile (ground, the lines at
// its minimum, ideal and maximum depth, the design line with its nodes, the
// drop from its parent at the outlet and the pipes joining it), the readouts
// under the pointer, the design nodes edited with the mouse in the frame's
// Add, Delete and Move modes, through the design table and raised or lowered
// as a whole, and the grade design started by Run in the Pipe Profile pane.
//
// `CPipeFrame` is the window's page in the job notebook: the drawing on the
// left, the side bar (Add, Delete, Move, the readouts, Grip, Table, Raise)
// on the right.
#pragma once

#include <wx/docview.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>

#include "drains/DrainProfile.h"
#include "drains/ui/ProfileFrame.h"
#include "kit/ui/FrameInterfaces.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxCheckBox;

namespace pipes {
class CPipe;
class CPipes;
struct PipeGradeRequest;
}  // namespace pipes

namespace pipesui {

class CPipeFrame : public drainsui::CProfileEditFrame {
public:
    enum {
        IDC_GRIP = 1154,
        IDC_X = 1214,
        IDC_Y = 1215,
        IDC_SURFACE = 1216,
        IDC_DEPTH = 1217,
        IDC_TABLE = 1218,
        IDC_RAISE = 1219,  // the raise command
        IDC_DIAMETER = 1220,
        IDC_FLOW = 1221,
        IDC_VELOCITY = 1222,
        IDC_GRADE = 1225,  // the grade readout (1219 is the raise button here)
        IDD_BAR = 1341,
    };
    CPipeFrame(wxWindow* notebook, wxView* view);

    bool IsGripTicked() const;
    void SetGrip(bool ticked);

private:
    wxCheckBox* m_grip = nullptr;
};

class CKelvaropipeView : public wxView, public kit::IProfileView {
public:
    CKelvaropipeView() = default;
    ~CKelvaropipeView() override;

    Kind GetProfileKind() const override { return Kind::Pipe; }

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC* dc) override;
    void OnInitialUpdate();

    // Run of the Pipe Profile pane: the current pipe's grade designed with
    // the request, sweep 1 (normal) or 2 (without depth limits); the
    // solution comes with the design's beat.
    void OptimiseGrades(const pipes::PipeGradeRequest& request, int sweep);

    // The bar's commands.
    void OnTable();
    void OnRaise();

    // Mouse input in window pixels (the drawing window sends them).
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);

    CBrantlowDoc* GetJob() const;
    CBrantlowDocument* GetJobDocument() const;
    pipes::CPipes* GetPipes() const;
    CPipeFrame* GetPipeFrame() const { return m_page; }
    wxWindow* GetWindow() const { return m_window; }
    // The scale of the last drawing.
    const drains::ProfileScale& GetScale() const { return m_scale; }
    // The pipe the window last drew.
    std::uint64_t GetDrawnSerial() const { return m_drawnSerial; }

private:
    void Repaint();
    bool UpdateScale();
    void DrawDesign(wxDC& dc, pipes::CPipes& network, const pipes::CPipe& pipe);
    void Changed();

    CPipeFrame* m_page = nullptr;
    wxWindow* m_window = nullptr;
    drains::ProfileScale m_scale;
    bool m_initialised = false;
    std::uint64_t m_drawnSerial = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    wxDECLARE_DYNAMIC_CLASS(CKelvaropipeView);
};

// The document template of the pipe profile windows (the program makes one).
wxDocTemplate* CreatePipeProfileTemplate(wxDocManager* manager, wxClassInfo* documentClass);

}  // namespace pipesui
