/*
 * Offers six radio buttons for the kind of a new surface and carries the choice between them and
 * m_kind, where a button's index in m_radios is the kind's value.
 */
#include "surface/ui/SurfaceParamsAddDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CSurfaceParamsAdd::CSurfaceParamsAdd(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Add A Surface")
{
    // The order fixes the meaning of m_kind: entry 3, "Contours Only", becomes kind 3 with control
    // id 1352.
    static const char* const kLabels[] = {"Natural",       "Design",     "Combined",
                                          "Contours Only", "Difference", "Ponding Attribute"};
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Select type of Surface"), 0, wxALL, 8);
    // A hidden first member of the group, so that no kind is chosen at the start.
    auto* none =
        new wxRadioButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    none->Hide();
    for (int k = 0; k < 6; ++k) {
        m_radios[static_cast<std::size_t>(k)] = new wxRadioButton(this, 1349 + k, kLabels[k]);
        top->Add(m_radios[static_cast<std::size_t>(k)], 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }
    none->SetValue(true);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
}

bool CSurfaceParamsAdd::TransferDataToWindow()
{
    // With m_kind at -1 no index matches, and the hidden button keeps the selection.
    for (int k = 0; k < 6; ++k)
        if (k == m_kind) m_radios[static_cast<std::size_t>(k)]->SetValue(true);
    return true;
}

bool CSurfaceParamsAdd::TransferDataFromWindow()
{
    // Cleared first, so that OK without a choice yields -1. That still returns true, so the caller
    // has to handle -1.
    m_kind = -1;
    for (int k = 0; k < 6; ++k)
        if (m_radios[static_cast<std::size_t>(k)]->GetValue()) m_kind = k;
    return true;
}
