// The GPS pane (1369): the field-guidance controls in one place. A small
// toolbar picks the layout: the eight command buttons, the receiver's values,
// the satellites' signal bars, the stake-out to a job point with its compass,
// or the cut/fill readout with its indicator. The receiver link writes the
// receiver's state through the setters; the pane works out the stake-out
// and the cut/fill itself from the active job.
//
// While the pane is shown, "Cut/Fill" (135) and "Stakeout" (136) switch its
// layout instead of reaching the plan view.
#pragma once

#include <wx/panel.h>

#include <array>
#include <string>
#include <vector>

#include "kit/ui/FrameInterfaces.h"

class wxButton;
class wxPropertyGrid;
class wxPGProperty;
class wxToolBar;
class CPropertyGridProgress;

namespace gpsui {

class CCompass;
class CCutFill;

class CGPSParamsView : public wxPanel, public kit::IGpsPane {
public:
    // Layouts.
    enum Mode { kButtons = 0, kValues = 1, kSignal = 2, kStakeOut = 3, kCutFillMode = 5 };
    // Toolbar buttons.
    enum Tool {
        kToolButtons = 154,
        kToolValues = 151,
        kToolSignal = 33392,
        kToolStakeOut = 136,
        kToolNothing = 153,
        kToolDisplaySize = 33377
    };
    // Child ids (the signal and cut/fill grids take numbers of their own:
    // window numbers stop at 32767).
    enum { IDC_VALUES = 1341, IDC_STAKEOUT = 1350 };
    enum { IDC_COMPASS = 1122, IDC_INDICATOR = 1001 };
    static constexpr int kCutFillCommand = 135;
    static constexpr int kStakeOutCommand = 136;
    static constexpr int kBars = 16;

    CGPSParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);

    // ---- kit::IGpsPane ----
    void SetMode(int mode) override;
    void SetEast(const std::string& text) override;
    void SetNorth(const std::string& text) override;
    void SetHeight(const std::string& text) override;
    void SetHdop(const std::string& text) override;
    void SetSats(const std::string& text) override;
    void SetStatus1(const std::string& text) override;
    void SetStatus2(const std::string& text) override;
    void SetBuffer(const std::string& text) override;
    void SetUtc(const std::string& text) override;
    void SetLat(const std::string& text) override;
    void SetLon(const std::string& text) override;
    void SetSignalStrengths(const int* numbers, const double* values, int count) override;

    int GetMode() const { return m_mode; }
    // An item's value as shown ("Status1", "Point", "Cut Fill", ...).
    std::string GetValue(const std::string& item) const;
    void SetStakeOutPoint(int number);
    CPropertyGridProgress* Bar(int i) const { return m_bars[static_cast<size_t>(i)]; }
    wxButton* Button(int command) const;
    wxToolBar* GetToolBar() const { return m_toolbar; }
    // The toolbar's window number of a tool (Tool).
    int ToolId(int tool) const;
    CCompass* GetCompass() const { return m_compass; }
    CCutFill* GetIndicator() const { return m_indicator; }
    double GetEasting() const { return m_east; }
    double GetNorthing() const { return m_north; }
    // Lays the children out for the mode.
    void AdjustLayout();
    void SetPropListFont();

private:
    void OnTool(int id);
    void UpdateStakeOut();
    void UpdateCutFill(double height);
    void Set(wxPropertyGrid* grid, const char* item, const std::string& text);

    int m_mode = kButtons;
    double m_east = 1e15, m_north = 1e15;
    wxToolBar* m_toolbar = nullptr;
    std::vector<std::pair<int, int>> m_toolIds;  // tool, window number
    std::vector<wxButton*> m_buttons;
    wxPropertyGrid* m_values = nullptr;
    wxPropertyGrid* m_stakeOut = nullptr;
    wxPropertyGrid* m_signal = nullptr;
    wxPropertyGrid* m_cutFill = nullptr;
    std::array<CPropertyGridProgress*, kBars> m_bars{};
    CCompass* m_compass = nullptr;
    CCutFill* m_indicator = nullptr;
};

// The pane as the frame makes it.
wxWindow* MakeGpsParamsPane(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace gpsui
