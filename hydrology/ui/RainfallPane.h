// The "Rainfall" pane: the settings of the rainfall flow simulation (grid
// size, water colour, rainfall intensity), its Start and End buttons (sent
// to the main frame as commands 2373 and 2374), the results of the running
// simulation and a chart of the water volume pass by pass.
//
// The chart holds two series: a run on the natural surface (chart mode 0)
// and one on the design surface (mode 1), so that they can be compared;
// each start empties only its own. The first ten passes are never shown.
// A note under the settings says what the run shows and what it does not.
#pragma once

#include <wx/font.h>
#include <wx/panel.h>

#include <cstdint>
#include <vector>

#include "kit/ui/FrameInterfaces.h"

class wxButton;
class wxPGProperty;
class wxPropertyGrid;
class wxSlider;
class wxStaticText;

namespace hydrologyui {

class CRainfallParamsView : public wxPanel, public kit::IRainfallPane {
public:
    enum { IDC_SLIDER = 2375, IDC_GRID = 3 };

    CRainfallParamsView(wxWindow* parent, wxWindowID id, const wxSize& size);

    // The "Grid" text read as a decimal number (0 when it has none).
    int GetGridSize() const override;
    // The "Color" value, red in the low byte.
    std::uint32_t GetWaterColor() const override;
    int GetRainfallRate() const override;
    void SetPassCount(int passes) override;
    void AddVolume(double volume) override;
    void SetCellHeight(double depth) override;
    void SetChartMode(int mode) override { m_chartMode = mode; }
    void ClearChart() override;
    void DrawChart() override;

    // The layout of the children for the pane's present size.
    void AdjustLayout();
    // The font of the settings and the buttons: the menu font's height, times
    // 3/2 in Tablet and 2 in Tablet Small ("Options"/"Display").
    void SetPropListFont();
    // The chart's polylines for its present size: one per series that has
    // something to show (empty when nothing is drawn).
    std::vector<std::vector<wxPoint>> ChartLines() const;

    wxButton* m_start = nullptr;
    wxButton* m_end = nullptr;
    wxStaticText* m_label = nullptr;
    wxSlider* m_slider = nullptr;
    wxPanel* m_chart = nullptr;
    // What the run shows and what it leaves out, under the settings.
    wxStaticText* m_note = nullptr;
    wxPropertyGrid* m_grid = nullptr;
    wxPGProperty* m_gridSize = nullptr;
    wxPGProperty* m_colour = nullptr;
    wxPGProperty* m_volume = nullptr;
    wxPGProperty* m_iterations = nullptr;
    wxPGProperty* m_height = nullptr;
    int m_chartMode = 0;
    std::vector<double> m_series[2];

private:
    void PaintChart();
    int m_buttonHeight = 25;
    int m_sliderHeight = 25;
    int m_gridHeight = 200;
    int m_gap = 6;
    wxFont m_font;
};

// The pane window the main frame hosts as "Rainfall".
wxWindow* MakeRainfallPane(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace hydrologyui
