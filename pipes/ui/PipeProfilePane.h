// The "Pipe Profile" pane: the current pipe's design constraints, its
// general and pipe-only properties in the drain pane's property grid, each
// change written into the pipe at once, Lock, and Run, which designs the
// pipe's grade in its open profile window.
//
// Unset values (constraints without a value) show empty and stay unset when
// the grid is written back. The grid is only ever written into the pipe it
// was filled from; filling it changes the pipe only by holding a joined,
// unlocked pipe's outlet at its parent's design height.
#pragma once

#include "drains/ui/DrainProfilePane.h"
#include "pipes/Pipe.h"

namespace pipes {
struct PipeGradeRequest;
}

namespace pipesui {

class CPipeProfileParamsView : public drainsui::CDrainProfileParamsView,
                               public kit::IPipeProfilePane {
public:
    CPipeProfileParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);

    void SetOutletMode(int mode) override { m_nOutletMode = mode; }
    // The grid from the current pipe of the active job (nothing changes
    // without one).
    void UpdateFromPipe() override;
    // The grid into the pipe it was filled from, while that pipe is the
    // current pipe of the active job.
    void ApplyToPipe();
    // The grid filled again when the active job's current pipe is not the
    // one it shows (true when it was).
    bool FollowCurrentPipe();
    // The pipe the grid was filled from.
    std::uint64_t GetShownSerial() const { return m_filledFrom; }
    // The drain pane's calls mean nothing here.
    void UpdateFromDrain() override {}
    void ApplyToDrain() override {}

    // The grid as the pipe's constraints (an empty value is none; an empty
    // "Dist" keeps `keep`'s spacing) and as a grade request.
    pipes::CPipe::Constraints ReadConstraints(const pipes::CPipe::Constraints& keep) const;
    pipes::PipeGradeRequest ReadRequest(bool relaxed) const;

    // Run, and the same without depth limits.
    void OnOptimise();
    void OptimiseRelaxed();

protected:
    void OnPropertyChanged() override;
    void OnRun() override;
    void OnLock() override;

private:
    void BuildPipeRows();
    void Optimise(bool relaxed);

    CPropertyGridTickBox* m_pOffset = nullptr;
    wxPGProperty* m_pKind = nullptr;
    wxPGProperty* m_pJoinsTo = nullptr;
    wxPGProperty* m_pCatchWidth = nullptr;
    wxPGProperty* m_pCatchment = nullptr;
    wxPGProperty* m_pCatchExtra = nullptr;
    wxPGProperty* m_pColour = nullptr;
    wxPGProperty* m_pDescription = nullptr;
    wxPGProperty* m_pDiameter = nullptr;
    wxPGProperty* m_pFullFlow = nullptr;
    wxPGProperty* m_pVelocity = nullptr;
    // The pipe the rows were filled from (by identity); 0 before the first fill.
    std::uint64_t m_filledFrom = 0;
    bool m_loading = false;
};

// The pane factory the program registers for the Pipe Profile pane (1375).
wxWindow* MakePipeProfilePane(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace pipesui
