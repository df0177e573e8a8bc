/*
 * Edits how one surface is shaded: mode, nine height or slope bands with colours, legend, area and
 * bump map. SetSurfaceList must come first; OnInitDialog then loads the sheet's surface into the
 * members and shows them. The handlers work on the members and boxes, using TransferDataFromWindow
 * and TransferDataToWindow to move values between the two. The surface itself is written only in
 * OnOK, whereas saved colours and heights go to the settings at once. Two flags steer this:
 * m_initialised tells whether the boxes hold loaded values, and m_syncing quiets the band boxes'
 * handlers.
 */
#include "surface/ui/SurfaceColorsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Ddx.h"
#include "document/BrantlowDoc.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "kit/ui/NumberBoxes.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/ModePropertySheet.h"

using core::DdxDirection;
using surface::kSurfaceNatural;

namespace {

// Control ids of the bands (band 0 is the lowest): "From", "To", "Color", swatch.
constexpr int kBandIds[CSurfaceColorsParameters::kBands][4] = {
    {1012, 1010, 1011, 1005}, {1040, 1031, 1032, 1027}, {1009, 1007, 1008, 1028},
    {1015, 1013, 1014, 1029}, {1018, 1016, 1017, 1033}, {1021, 1019, 1020, 1034},
    {1024, 1022, 1023, 1035}, {1039, 1025, 1026, 1036}, {1041, 1030, 1037, 1038},
};

// Used for the legend spacing and the bump scale, which are plain numbers without a length unit.
std::string NullText(double v, int precision)
{
    std::string text;
    DDX_DoubleNull(DdxDirection::ToText, text, v, precision);
    return surfaceui::Trimmed(text);
}

}  // namespace

// Creates the controls empty and binds their handlers; no surface is read until OnInitDialog.
CSurfaceColorsParameters::CSurfaceColorsParameters(wxWindow* parent, CBrantlowDoc& doc)
    : wxPanel(parent, 330), m_doc(doc)
{
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, text); };
    m_pShowColours = new wxCheckBox(this, 1004, "Surface Colors");
    static const char* const kModes[] = {"No Shading",         "shade by color",
                                         "shade by slope",     "shade by height",
                                         "slope (main grade)", "slope (cross grade)"};
    // The position in this table and in kModes is the shading mode stored in the surface, so both
    // must keep the same order.
    static const int kModeIds[] = {970, 133, 134, 138, 139, 140};
    auto* modes = new wxStaticBoxSizer(wxVERTICAL, this, "Shading");
    for (int m = 0; m < 6; ++m) {
        m_pModes[m] = new wxRadioButton(this, kModeIds[m], kModes[m], wxDefaultPosition,
                                        wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
        modes->Add(m_pModes[m], 0, wxALL, 2);
        m_pModes[m]->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) { OnModeChosen(m); });
    }

    auto* bands = new wxFlexGridSizer(6, 4, 6);
    // Runs downwards so that the highest band stands in the top row, while k stays the band's
    // index with 0 as the lowest.
    for (int k = kBands - 1; k >= 0; --k) {
        m_pFrom[k] =
            new wxTextCtrl(this, kBandIds[k][0], wxString(), wxDefaultPosition, wxSize(80, -1));
        m_pTo[k] =
            new wxTextCtrl(this, kBandIds[k][1], wxString(), wxDefaultPosition, wxSize(80, -1));
        auto* button = new wxButton(this, kBandIds[k][2], "Color");
        m_pSwatches[k] = new surfaceui::CColourSwatch(this, kBandIds[k][3]);
        button->Bind(wxEVT_BUTTON, [this, k](wxCommandEvent&) { OnColorButton(k); });
        // Neighbouring bands share a limit, so an edit is passed on to the next row. The highest
        // band's To and the lowest band's From have no neighbour and get no handler.
        if (k < kBands - 1)
            m_pTo[k]->Bind(wxEVT_TEXT, [this, k](wxCommandEvent&) { OnChangeTo(k); });
        if (k > 0) m_pFrom[k]->Bind(wxEVT_TEXT, [this, k](wxCommandEvent&) { OnChangeFrom(k); });
        bands->Add(label("From"), 0, wxALIGN_CENTER_VERTICAL);
        bands->Add(m_pFrom[k]);
        bands->Add(label("To"), 0, wxALIGN_CENTER_VERTICAL);
        bands->Add(m_pTo[k]);
        bands->Add(button);
        bands->Add(m_pSwatches[k], 0, wxALIGN_CENTER_VERTICAL);
    }

    m_pLegend = new wxCheckBox(this, 973, "Legend");
    m_pEasting = new wxTextCtrl(this, 974, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_pNorthing = new wxTextCtrl(this, 975, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_pSpacing = new wxTextCtrl(this, 1069, wxString(), wxDefaultPosition, wxSize(80, -1));
    m_pArea = new wxCheckBox(this, 1068, "Surface Area");
    m_pBump = new wxCheckBox(this, 1245, "Bump Map");
    m_pBumpScale = new wxTextCtrl(this, 1246, wxString(), wxDefaultPosition, wxSize(60, -1));
    m_pBump->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBumpMap(); });

    auto* legend = new wxStaticBoxSizer(wxVERTICAL, this, "Legend position in world coords");
    auto* lg = new wxFlexGridSizer(2, 4, 6);
    lg->Add(label("Easting"), 0, wxALIGN_CENTER_VERTICAL);
    lg->Add(m_pEasting);
    lg->Add(label("Northing"), 0, wxALIGN_CENTER_VERTICAL);
    lg->Add(m_pNorthing);
    lg->Add(label("Spacing"), 0, wxALIGN_CENTER_VERTICAL);
    lg->Add(m_pSpacing);
    legend->Add(m_pLegend, 0, wxALL, 2);
    legend->Add(lg, 0, wxALL, 2);

    struct ButtonDef {
        int id;
        const char* label;
    } buttons[] = {{1003, "Defaults"},     {1079, "Save Colors"},     {1080, "Restore Colors"},
                   {1149, "Save Heights"}, {1150, "Restore heights"}, {287, "Copy From Surface"}};
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    for (const auto& b : buttons) {
        auto* button = new wxButton(this, b.id, b.label);
        buttonColumn->Add(button, 0, wxALL | wxEXPAND, 2);
        // The id is copied into the handler because b and the buttons array are gone once the
        // constructor returns.
        button->Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) {
            switch (id) {
            case 1003:
                OnDefaults();
                break;
            case 1079:
                OnSaveColors();
                break;
            case 1080:
                OnRestoreColors();
                break;
            case 1149:
                OnSaveHeights();
                break;
            case 1150:
                OnRestoreHeights();
                break;
            case 287:
                OnCopyFromSurface();
                break;
            default:
                break;
            }
        });
    }

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pShowColours, 0, wxALL, 4);
    left->Add(modes, 0, wxALL, 4);
    left->Add(legend, 0, wxALL, 4);
    left->Add(m_pArea, 0, wxALL, 4);
    auto* bump = new wxBoxSizer(wxHORIZONTAL);
    bump->Add(m_pBump, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    bump->Add(label("Scale:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bump->Add(m_pBumpScale);
    left->Add(bump, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxALL, 4);
    top->Add(bands, 0, wxALL, 8);
    top->Add(buttonColumn, 0, wxALL, 4);
    SetSizer(top);
}

void CSurfaceColorsParameters::SetSurfaceList(CSurfaceParamsList* list, std::int16_t* sheetNumber)
{
    // Neither pointer is owned, and both must stay valid as long as the page uses them. The number
    // is read through its pointer at each use, so the page follows the sheet when its surface
    // number changes.
    m_pList = list;
    m_pSheetNumber = sheetNumber;
}

int CSurfaceColorsParameters::Unit() const
{
    return m_doc.m_nLengthUnit;
}

// Names the settings section after the sheet's present number: 3 gives "surface3", and without a
// sheet number it is "surface0". Saving and restoring both go through here, so they must agree on
// this form.
std::string CSurfaceColorsParameters::Section() const
{
    char name[32];
    std::snprintf(name, sizeof name, "surface%d",
                  m_pSheetNumber ? static_cast<int>(*m_pSheetNumber) : 0);
    return name;
}

// Looks the surface up by number each time instead of keeping a pointer, because surfaces can be
// deleted while the sheet is open. The number is the one loaded, which may differ from the sheet's
// present number.
CSurfaceParams* CSurfaceColorsParameters::Loaded() const
{
    if (!m_pList || m_loadedNumber < 0) return nullptr;
    return m_pList->SurfaceByNumber(m_loadedNumber);
}

bool CSurfaceColorsParameters::TransferDataToWindow()
{
    // While this is set, OnChangeTo and OnChangeFrom return at once, so filling one row can't
    // alter another.
    m_syncing = true;
    // The lower limits are derived, not stored: each band starts where the one below ends, and the
    // lowest gets -9999. Heights 10, 20, 30 give lower limits -9999, 10, 20.
    m_lowerHeights[0] = -9999;
    for (int k = 1; k < kBands; ++k)
        m_lowerHeights[static_cast<std::size_t>(k)] = m_heights[static_cast<std::size_t>(k - 1)];
    const int u = Unit();
    for (int k = 0; k < kBands; ++k) {
        m_pFrom[k]->ChangeValue(
            surfaceui::FormatLength(m_lowerHeights[static_cast<std::size_t>(k)], u, 2));
        m_pTo[k]->ChangeValue(
            surfaceui::FormatLength(m_heights[static_cast<std::size_t>(k)], u, 2));
        m_pSwatches[k]->SetColour(m_colours[static_cast<std::size_t>(k)]);
    }
    m_syncing = false;
    m_pShowColours->SetValue(m_showColours != 0);
    for (int m = 0; m < 6; ++m) m_pModes[m]->SetValue(m == m_shadingMode);
    m_pLegend->SetValue(m_showLegend != 0);
    m_pArea->SetValue(m_showArea != 0);
    m_pEasting->ChangeValue(surfaceui::FormatLength(m_legendEasting, u, 3));
    m_pNorthing->ChangeValue(surfaceui::FormatLength(m_legendNorthing, u, 3));
    // Spacing and bump scale are shown without the document's length unit, unlike easting and
    // northing, and are read back the same way.
    m_pSpacing->ChangeValue(NullText(m_legendSpacing, 3));
    m_pBump->SetValue(m_bumpMap != 0);
    m_pBumpScale->ChangeValue(NullText(m_bumpScale, 0));
    m_pBumpScale->Enable(m_bumpMap != 0);
    return true;
}

// Reads the fields in order and stops at the first one that fails. Members read before it already
// have their new values; those after it keep the old ones.
bool CSurfaceColorsParameters::TransferDataFromWindow()
{
    const int u = Unit();
    m_showColours = m_pShowColours->GetValue() ? 1 : 0;
    for (int m = 0; m < 6; ++m)
        if (m_pModes[m]->GetValue()) m_shadingMode = m;
    // Only the To boxes are read. An edit in a From box counts because OnChangeFrom has already
    // copied it into the To box of the band below. Names shown to the user count from 1, so index
    // 0 is "height of band 1".
    for (int k = 0; k < kBands; ++k)
        if (!kit::ReadDistance(m_pTo[k], "height of band " + std::to_string(k + 1),
                               m_heights[static_cast<std::size_t>(k)], u, kit::kAnyNumber, true))
            return false;
    m_showLegend = m_pLegend->GetValue() ? 1 : 0;
    m_showArea = m_pArea->GetValue() ? 1 : 0;
    m_bumpMap = m_pBump->GetValue() ? 1 : 0;
    return kit::ReadDistance(m_pEasting, "legend easting", m_legendEasting, u, kit::kAnyNumber,
                             true) &&
           kit::ReadDistance(m_pNorthing, "legend northing", m_legendNorthing, u, kit::kAnyNumber,
                             true) &&
           kit::ReadNumberOrNull(m_pSpacing, "legend spacing", m_legendSpacing,
                                 kit::NotNegative()) &&
           kit::ReadNumberOrNull(m_pBumpScale, "bump scale", m_bumpScale, kit::NotNegative());
}

void CSurfaceColorsParameters::TakeShadingFrom(const CSurfaceParams& s)
{
    m_shadingMode = s.GetShadingMode();
    // The mode serves as an index of the six radio buttons, so a stored value outside 0 to 5
    // becomes 0, no shading.
    if (m_shadingMode < 0 || m_shadingMode > 5) m_shadingMode = 0;
    m_showColours = s.GetShowColours() ? 1 : 0;
    if (s.GetColourBandCount() > 0) {
        // A surface may hold more or fewer bands than the page edits. Extra ones are not taken;
        // with fewer, say 3, indices 0 to 2 are filled and the rest keep what the members held.
        const int n = std::min(s.GetColourBandCount(), kBands);
        for (int k = 0; k < n; ++k)
            s.GetColourBand(k, m_heights[static_cast<std::size_t>(k)],
                            m_colours[static_cast<std::size_t>(k)]);
        TransferDataToWindow();
    } else {
        // OnDefaults ends by showing the page, so the boxes are filled on either branch.
        OnDefaults();
    }
}

// Both callers show the page afterwards; a new caller must do so too.
void CSurfaceColorsParameters::TakeLegendFrom(const CSurfaceParams& s)
{
    m_showLegend = s.GetShowLegend() ? 1 : 0;
    m_legendEasting = s.GetLegendEasting();
    m_legendNorthing = s.GetLegendNorthing();
    m_legendSpacing = s.GetLegendSpacing();
    m_showArea = s.GetShowArea() ? 1 : 0;
}

void CSurfaceColorsParameters::OnInitDialog()
{
    // Returning early leaves m_initialised false, which makes OnOK do nothing.
    if (!m_pList || !m_pSheetNumber) return;
    CSurfaceParams* s = m_pList->GetSurface(*m_pSheetNumber);
    if (!s) return;
    // From here on the page belongs to this surface, even if the sheet's number changes before
    // OnOK.
    m_loadedNumber = s->GetNumber();
    TakeShadingFrom(*s);
    // All colours zero is taken to mean that none were ever set, and the saved or built-in ones
    // are used. Nine colours of the form 0x00BBGGRR add up to at most 150,994,935, so the sum
    // can't wrap round to zero.
    std::uint32_t sum = 0;
    for (std::uint32_t c : m_colours) sum += c;
    if (sum == 0) OnRestoreColors();
    TakeLegendFrom(*s);
    m_bumpMap = s->GetBumpMap() ? 1 : 0;
    m_bumpScale = s->GetBumpScale();
    TransferDataToWindow();
    // Set last: on the first opening, OnDefaults and OnRestoreColors may run above, and they would
    // otherwise read boxes that aren't ready over the surface's values.
    m_initialised = true;
}

void CSurfaceColorsParameters::OnOK()
{
    if (!m_initialised) return;
    TransferDataFromWindow();
    CSurfaceParams* s = Loaded();
    if (!s) return;
    // The old bands are dropped before the new ones are added, lowest first, so the surface ends
    // up with the page's set and not both. A surface that had no bands gets the full set as well.
    s->ClearColourBands();
    for (int k = 0; k < kBands; ++k)
        s->AddColourBand(m_heights[static_cast<std::size_t>(k)],
                         m_colours[static_cast<std::size_t>(k)]);
    s->SetShowColours(m_showColours);
    s->SetShowLegend(m_showLegend);
    s->SetLegendEasting(m_legendEasting);
    s->SetLegendNorthing(m_legendNorthing);
    s->SetLegendSpacing(m_legendSpacing);
    s->SetShowArea(static_cast<std::int16_t>(m_showArea));
    s->SetShadingMode(static_cast<std::int16_t>(m_shadingMode));
    s->SetBumpMap(m_bumpMap != 0 ? 1 : 0);
    s->SetBumpScale(m_bumpScale);
}

namespace {
// Slope modes band percent slopes; the others heights.
bool IsSlopeMode(int mode)
{
    // These are "shade by slope", "slope (main grade)" and "slope (cross grade)" in the
    // constructor's list.
    return mode == 2 || mode == 4 || mode == 5;
}
}  // namespace

void CSurfaceColorsParameters::OnModeChosen(int mode)
{
    // The member still holds the previous mode, as the radio button has changed but the page
    // hasn't been read yet.
    const int before = m_shadingMode;
    // Going from 1 to 3 stays among heights and only stores the mode, keeping the user's bands.
    // Going from 1 to 2 changes to slopes and falls through to new bands.
    if (IsSlopeMode(before) == IsSlopeMode(mode)) {
        m_shadingMode = mode;
        return;
    }
    // Slopes in percent and heights in metres share no band: going from
    // one to the other starts from the new kind's default bands (the
    // colours stay). "Defaults" reads the chosen mode from the radios.
    OnDefaults();
}

void CSurfaceColorsParameters::OnColorButton(int band)
{
    // A reference, so the dialog's choice lands directly in the member. After Cancel the colour is
    // unchanged and the swatch is set to the same value again.
    std::uint32_t& colour = m_colours[static_cast<std::size_t>(band)];
    surfaceui::ChooseColour(this, colour);
    m_pSwatches[band]->SetColour(colour);
    Refresh();
}

void CSurfaceColorsParameters::OnDefaults()
{
    // While the page opens its boxes are not filled yet: the members hold
    // the surface's values.
    if (m_initialised) TransferDataFromWindow();
    // Height modes need the surface's own extent and kind. Slope modes don't look at the surface
    // and pass the extent last held in the members, which starts as 0 to 100; a page without a
    // list takes that path too.
    if (m_pList && m_pSheetNumber &&
        !(m_shadingMode == 2 || m_shadingMode == 4 || m_shadingMode == 5)) {
        // If the sheet's number names no surface, the bands stay as they are and are just shown
        // again.
        if (CSurfaceParams* s = m_pList->GetSurface(*m_pSheetNumber)) {
            m_minHeight = s->GetMinHeight();
            m_maxHeight = s->GetMaxHeight();
            surface::DefaultBands(m_shadingMode, s->GetKind(), m_minHeight, m_maxHeight,
                                  m_heights.data(), m_colours.data());
        }
    } else {
        surface::DefaultBands(m_shadingMode, kSurfaceNatural, m_minHeight, m_maxHeight,
                              m_heights.data(), m_colours.data());
    }
    TransferDataToWindow();
    Refresh();
}

void CSurfaceColorsParameters::OnSaveColors()
{
    TransferDataFromWindow();
    platform::Settings& settings = platform::CurrentSettings();
    const std::string section = Section();
    // Keys count from 1, so band 0 is COLOR1 and band 8 is COLOR9. OnRestoreColors builds the same
    // names.
    for (int k = 0; k < kBands; ++k)
        settings.SetInt(section, "COLOR" + std::to_string(k + 1),
                        static_cast<int>(m_colours[static_cast<std::size_t>(k)]));
    // The settings are written here, apart from the sheet's OK and Cancel, whose snapshot covers
    // only the surface list.
    settings.Flush();
}

void CSurfaceColorsParameters::OnRestoreColors()
{
    // During the first opening the boxes are not filled yet, so only a started page is read.
    if (m_initialised) TransferDataFromWindow();
    const platform::Settings& settings = platform::CurrentSettings();
    const std::string section = Section();
    std::uint32_t sum = 0;
    for (int k = 0; k < kBands; ++k) {
        std::uint32_t& c = m_colours[static_cast<std::size_t>(k)];
        // The present colour is the fallback, so a band with no saved key keeps it.
        c = static_cast<std::uint32_t>(
            settings.GetInt(section, "COLOR" + std::to_string(k + 1), static_cast<int>(c)));
        // Combining with OR leaves zero only if every colour is zero; in that case the built-in
        // colours step in.
        sum |= c;
    }
    if (sum == 0) surface::BuiltInBandColours(m_colours.data());
    TransferDataToWindow();
    Refresh();
}

void CSurfaceColorsParameters::OnSaveHeights()
{
    TransferDataFromWindow();
    platform::Settings& settings = platform::CurrentSettings();
    const std::string section = Section();
    for (int k = 0; k < kBands; ++k) {
        char text[64];
        // Saves the member's value, not the text in the box, so the document's length unit doesn't
        // enter. Three decimals are kept: 12.3456 is saved as 12.346.
        std::snprintf(text, sizeof text, "%.3f", m_heights[static_cast<std::size_t>(k)]);
        settings.SetString(section, "HEIGHT" + std::to_string(k + 1), text);
    }
    settings.Flush();
}

void CSurfaceColorsParameters::OnRestoreHeights()
{
    TransferDataFromWindow();
    const platform::Settings& settings = platform::CurrentSettings();
    const std::string section = Section();
    for (int k = 0; k < kBands; ++k) {
        const std::string text = settings.GetString(section, "HEIGHT" + std::to_string(k + 1), "");
        // Text that can't be read as a number gives 0.0, whereas a missing colour keeps its
        // present value.
        m_heights[static_cast<std::size_t>(k)] = kit::ParseNumber(text).value_or(0.0);
    }
    // Also works out the From boxes again from the restored heights.
    TransferDataToWindow();
    Refresh();
}

void CSurfaceColorsParameters::OnCopyFromSurface()
{
    if (!m_pList) return;
    CAskQuestion ask(this);
    ask.m_strQuestion = "Enter surface to copy from ?";
    ask.TransferDataToWindow();
    if (surfaceui::RunDialog(ask) != wxID_OK) return;
    // m_strAnswer is read only after this transfer, which brings the typed text out of the box.
    ask.TransferDataFromWindow();
    // Only a whole number naming a surface of the list is taken.
    const std::optional<int> number = kit::ParseInteger(ask.m_strAnswer);
    CSurfaceParams* from = number ? m_pList->SurfaceByNumber(*number) : nullptr;
    if (!from) {
        platform::CurrentPrompt().Message(2022);
        return;
    }
    m_pList->SetCurrentNumber(static_cast<std::int16_t>(from->GetNumber()));
    // Only the page's members change here. m_loadedNumber stays as it is, so OnOK stores the
    // copied values into the surface the page was opened on. Bump map and scale are not copied.
    TakeShadingFrom(*from);
    TakeLegendFrom(*from);
    TransferDataToWindow();
    Refresh();
}

void CSurfaceColorsParameters::OnBumpMap()
{
    TransferDataFromWindow();
    m_pBumpScale->Enable(m_bumpMap != 0);
}

// The upper limit of one band is the lower limit of the next: typing 25 into To of band 2 puts 25
// into From of band 3. The text is copied as typed, half-finished numbers included; m_heights
// changes only when the page is next read.
void CSurfaceColorsParameters::OnChangeTo(int band)
{
    // The highest band is refused because band + 1 would run past the end of m_pFrom.
    if (m_syncing || band < 0 || band >= kBands - 1) return;
    // ChangeValue sends no text event, and the flag also keeps the two handlers from answering
    // each other.
    m_syncing = true;
    m_pFrom[band + 1]->ChangeValue(m_pTo[band]->GetValue());
    m_syncing = false;
}

// The reverse of OnChangeTo: From of band 3 is copied into To of band 2, the box that
// TransferDataFromWindow reads. Band 0 is refused because there is no band below it.
void CSurfaceColorsParameters::OnChangeFrom(int band)
{
    if (m_syncing || band < 1 || band >= kBands) return;
    m_syncing = true;
    m_pTo[band - 1]->ChangeValue(m_pFrom[band]->GetValue());
    m_syncing = false;
}
