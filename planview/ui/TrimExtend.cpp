/*
 * Runs a modal choice among four radio buttons and leaves the picked index, 0 to 3, in m_mode. The
 * labels, the m_pModes slots and the control ids share one order, so they must change together.
 */
#include "planview/ui/TrimExtend.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace planviewui {

CTrimExtend::CTrimExtend(wxWindow* parent)
    : wxDialog(parent, 389, "Trim Extend", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // "&&" shows one ampersand (a single one marks a mnemonic).
    const char* labels[4] = {"Trim", "Extend", "Trim && Extend", "Extend Perpendicular"};
    auto* choices = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 4; ++i) {
        m_pModes[i] = new wxRadioButton(this, IDC_TRIM + i, labels[i], wxDefaultPosition,
                                        wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        choices->Add(m_pModes[i], 0, wxALL, 4);
        m_pModes[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            // The click ends the dialog directly, without TransferDataFromWindow, so the mode has
            // to be stored first.
            m_mode = i;
            if (IsModal()) EndModal(wxID_OK);
        });
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(choices, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

int CTrimExtend::DoModal()
{
    return ShowModal();
}

bool CTrimExtend::TransferDataToWindow()
{
    // m_mode is public and serves as an array index here; a value such as 7 selects the first
    // choice.
    const int mode = m_mode >= 0 && m_mode <= 3 ? m_mode : 0;
    m_pModes[mode]->SetValue(true);
    return true;
}

bool CTrimExtend::TransferDataFromWindow()
{
    for (int i = 0; i < 4; ++i)
        if (m_pModes[i]->GetValue()) m_mode = i;
    return true;
}

}  // namespace planviewui
