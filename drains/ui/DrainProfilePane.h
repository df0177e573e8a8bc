// The "Drain Profile" pane: the current drain's design constraints in a
// property grid, each change written into the drain at once, and Run, which
// designs the drain's grade line in its open profile window.
//
// It is also the base of the pipe profile pane, which keeps its controls,
// layout, font and the first twelve rows (same captions) and replaces what
// the grid holds and does: it builds its rows after these (InitPropList) and
// overrides the property change, Run and Lock.
#pragma once

#include <wx/font.h>
#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>

#include "drains/Drain.h"
#include "kit/ui/FrameInterfaces.h"

class CBrantlowDoc;
class CPropertyGridTickBox;
class wxButton;
class wxCheckBox;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

namespace drainsui {

// What the job's current pipe gives the pane's Min Height row. The pipe
// network lies above the drains, so the pipes' windows install it when the
// program starts; without it the rows are the drain's alone.
struct CurrentPipeOutlet {
    // The current pipe (by its serial), 0 when there is none: the rows are
    // filled again whenever another pipe becomes current.
    std::function<std::uint64_t(CBrantlowDoc&)> currentPipe;
    // The current pipe held at its outlet height (its parent's design height
    // where it joins): that height, or kNoValue when it is not held.
    std::function<double(CBrantlowDoc&)> holdOutlet;
};
void SetCurrentPipeOutlet(CurrentPipeOutlet source);

class CDrainProfileParamsView : public wxPanel, public kit::IDrainProfilePane {
public:
    enum { IDC_RUN = 33389, IDC_GRID = 33388, IDC_LOCK = 1075 };

    CDrainProfileParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);
    ~CDrainProfileParamsView() override;

    void SetOutletMode(int mode) override { m_nOutletMode = mode; }
    // The grid from the current drain of the active job (its defaults when
    // there is none); while the job has a current pipe held at its outlet
    // height, Min Height is that height, ticked (the next write stores it).
    void UpdateFromDrain() override;
    // The grid into the drain it was filled from, while that drain is the
    // current drain of the active job (the rows are never another drain's).
    void ApplyToDrain() override;

    // The grid's rows as constraints: an empty value is no value (1e15),
    // other text reads as a number (0 when it is none). `designForRun`
    // (when given) is true for any Type other than "Natural".
    drains::CDrain::Constraints ReadGrid(bool* designForRun = nullptr) const;
    void ShowConstraints(const drains::CDrain::Constraints& c);

    // The grid's font from the system's menu font, scaled by the display
    // mode ("Options"/"Display": 1 Tablet x 3/2, 2 Tablet Small x 2).
    void SetPropListFont();
    static int ScaledFontHeight(int height, int displayMode);
    // Run at (5, 5), Lock at (5, 40), the grid from y 75 to the bottom.
    void AdjustLayout();

    wxPropertyGrid* GetGrid() const { return m_pGrid; }
    wxButton* GetRunButton() const { return m_pRun; }
    wxCheckBox* GetLockBox() const { return m_pLock; }
    wxPGProperty* GetRow(const char* caption) const;

protected:
    // The three groups and their rows (the pipe pane adds its own after).
    void InitPropList();
    // The job of the active job window; null when there is none.
    static CBrantlowDoc* ActiveJob();

    virtual void OnPropertyChanged();
    virtual void OnRun();
    virtual void OnLock();

    int m_nDisplayMode = 0;  // commands 154, 151, 136
    int m_nOutletMode = 0;   // 1: the height row reads "Outlet Ht"
    bool m_bBatch = false;   // the pipe pane's
    wxFont m_fntPropList;
    wxButton* m_pRun = nullptr;
    wxCheckBox* m_pLock = nullptr;
    wxPropertyGrid* m_pGrid = nullptr;
    // "Design Constraints" and the rows in grid order.
    wxPGProperty* m_pGroupConstraints = nullptr;
    wxPGProperty* m_pType = nullptr;
    wxPGProperty* m_pDist = nullptr;
    CPropertyGridTickBox* m_pMinDepth = nullptr;
    CPropertyGridTickBox* m_pDepth = nullptr;
    CPropertyGridTickBox* m_pMaxDepth = nullptr;
    CPropertyGridTickBox* m_pMinGrade = nullptr;
    CPropertyGridTickBox* m_pMaxGrade = nullptr;
    CPropertyGridTickBox* m_pMinHeight = nullptr;
    CPropertyGridTickBox* m_pMaxHeight = nullptr;
    CPropertyGridTickBox* m_pSmooth = nullptr;
    wxPGProperty* m_pName = nullptr;
    wxPGProperty* m_pLength = nullptr;
    // The drain the rows were filled from; null before the first fill.
    const drains::CDrain* m_pFilledFrom = nullptr;

private:
    void OnGridChanged(wxPropertyGridEvent& event);
    // While the pane is shown: the rows filled again once another job's
    // window is active, or its current drain is another (or renamed), or
    // its current pipe is another.
    void FollowActiveDrain();
    const CBrantlowDoc* m_pSeenJob = nullptr;
    const drains::CDrain* m_pSeenDrain = nullptr;
    std::string m_seenName;
    std::uint64_t m_seenPipe = 0;
};

// The pane factory the program registers for the Drain Profile pane (1370).
wxWindow* MakeDrainProfilePane(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace drainsui
