// "Surface Colors": eight height bands, each an upper ("To") height and a
// colour, for the elevation plot. The caller fills the two arrays, runs the
// dialog and reads them back after OK (exactly eight entries each).
#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <vector>

class wxTextCtrl;
class wxButton;
namespace surfaceui {
class CColourSwatch;
}

class CSurfaceElevation : public wxDialog {
public:
    static constexpr int kRows = 8;

    explicit CSurfaceElevation(wxWindow* parent);

    // Rows take the first eight heights and colours when the arrays hold
    // at least eight (each array on its own); the values are shown.
    void OnInitDialog();
    // Reads the edits, replaces both arrays with the eight rows and closes
    // with OK; an edit that is no number is reported and the dialog stays
    // open with the arrays unchanged.
    void OnOK();
    // The row's colour button.
    void OnColorButton(int row);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    std::array<double, kRows> m_heights{};
    std::array<std::uint32_t, kRows> m_colours{};
    std::vector<double> m_heightArray;
    std::vector<std::uint32_t> m_colourArray;

    wxTextCtrl* HeightCtrl(int row) const { return m_edits[static_cast<std::size_t>(row)]; }
    surfaceui::CColourSwatch* Swatch(int row) const
    {
        return m_swatches[static_cast<std::size_t>(row)];
    }

private:
    std::array<wxTextCtrl*, kRows> m_edits{};
    std::array<surfaceui::CColourSwatch*, kRows> m_swatches{};
};
