// "Surface Colors", the third page of the surface property sheet: shading
// mode, nine colour bands, legend, surface area and bump map of a surface.
// Colours and heights can be kept per surface number in the settings
// ("surface%1d"), computed from the surface's heights, or copied from
// another surface. The page stores into the surface it loaded.
#pragma once

#include <wx/panel.h>

#include <array>
#include <cstdint>

#include "surface/ShadeBands.h"

class CBrantlowDoc;
class CSurfaceParams;
class CSurfaceParamsList;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;
namespace surfaceui {
class CColourSwatch;
}

class CSurfaceColorsParameters : public wxPanel {
public:
    static constexpr int kBands = surface::kEditedBandCount;

    CSurfaceColorsParameters(wxWindow* parent, CBrantlowDoc& doc);

    void SetSurfaceList(CSurfaceParamsList* list, std::int16_t* sheetNumber);

    void OnInitDialog();
    // Stores the page into the surface it loaded (nothing when that surface
    // is gone or the page never started).
    void OnOK();
    void OnColorButton(int band);
    // A shading mode chosen on the page: bands of the other kind (slope or
    // height) are replaced by the new kind's defaults.
    void OnModeChosen(int mode);
    void OnDefaults();
    void OnSaveColors();
    void OnRestoreColors();
    void OnSaveHeights();
    void OnRestoreHeights();
    void OnCopyFromSurface();
    void OnBumpMap();
    void OnChangeTo(int band);
    void OnChangeFrom(int band);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    bool IsInitialised() const { return m_initialised; }
    int GetLoadedNumber() const { return m_loadedNumber; }

    double m_minHeight = 0;
    double m_maxHeight = 100;
    int m_showColours = 0;
    int m_shadingMode = 0;
    std::array<double, kBands> m_heights{};
    std::array<double, kBands> m_lowerHeights{};
    std::array<std::uint32_t, kBands> m_colours{};
    int m_showLegend = 1;
    double m_legendEasting = 0;
    double m_legendNorthing = 0;
    double m_legendSpacing = 5;
    int m_showArea = 1;
    int m_bumpMap = 0;
    double m_bumpScale = 10;

    wxCheckBox* ShowColoursCtrl() const { return m_pShowColours; }
    wxRadioButton* ModeCtrl(int mode) const { return m_pModes[mode]; }
    wxTextCtrl* ToCtrl(int band) const { return m_pTo[band]; }
    wxTextCtrl* FromCtrl(int band) const { return m_pFrom[band]; }
    surfaceui::CColourSwatch* Swatch(int band) const { return m_pSwatches[band]; }
    wxCheckBox* LegendCtrl() const { return m_pLegend; }
    wxCheckBox* AreaCtrl() const { return m_pArea; }
    wxCheckBox* BumpCtrl() const { return m_pBump; }
    wxTextCtrl* BumpScaleCtrl() const { return m_pBumpScale; }
    wxTextCtrl* EastingCtrl() const { return m_pEasting; }
    wxTextCtrl* NorthingCtrl() const { return m_pNorthing; }
    wxTextCtrl* SpacingCtrl() const { return m_pSpacing; }

private:
    CSurfaceParams* Loaded() const;
    // The surface's shading mode, colour switch and bands (the defaults when
    // it has none), shown in the page.
    void TakeShadingFrom(const CSurfaceParams& s);
    // The surface's legend and area settings, into the members only.
    void TakeLegendFrom(const CSurfaceParams& s);
    std::string Section() const;
    int Unit() const;

    CBrantlowDoc& m_doc;
    CSurfaceParamsList* m_pList = nullptr;
    std::int16_t* m_pSheetNumber = nullptr;
    int m_loadedNumber = -1;
    bool m_initialised = false;
    bool m_syncing = false;

    wxCheckBox* m_pShowColours = nullptr;
    wxRadioButton* m_pModes[6] = {};
    wxTextCtrl* m_pFrom[kBands] = {};
    wxTextCtrl* m_pTo[kBands] = {};
    surfaceui::CColourSwatch* m_pSwatches[kBands] = {};
    wxCheckBox* m_pLegend = nullptr;
    wxTextCtrl* m_pEasting = nullptr;
    wxTextCtrl* m_pNorthing = nullptr;
    wxTextCtrl* m_pSpacing = nullptr;
    wxCheckBox* m_pArea = nullptr;
    wxCheckBox* m_pBump = nullptr;
    wxTextCtrl* m_pBumpScale = nullptr;
};
