/*
 * Asks for a code and whether it is meant for one point or many. Both OK buttons store the trimmed
 * text in m_code, set m_single and end with wxID_OK, so the caller tells them apart by m_single.
 * Cancel changes neither member, so the result of DoModal must be looked at first.
 */
#include "planview/ui/GpsCodeDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/Companions.h"

namespace planviewui {

CGpsCode::CGpsCode(wxWindow* parent)
    : wxDialog(parent, 185, "Set Code", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_pCode = new wxTextCtrl(this, IDC_CODE, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    auto* multiple = new wxButton(this, wxID_OK, "OK - Multiple Codes");
    auto* single = new wxButton(this, IDC_SINGLE, "OK - Single Code");
    auto* none = new wxButton(this, wxID_CANCEL, "Cancel - No Code");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {multiple, single, none}) buttons->Add(b, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Enter GPS Code"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pCode, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxALL, 6);
    SetSizerAndFit(top);
    multiple->SetDefault();
    // The event is not skipped, so the standard OK handling does not run as well; the handler has
    // to fetch the text itself before closing.
    multiple->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        TransferDataFromWindow();
        m_single = false;
        EndModal(wxID_OK);
    });
    single->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        TransferDataFromWindow();
        m_single = true;
        EndModal(wxID_OK);
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        // Put off until the event loop runs again, after the dialog's own initialisation.
        CallAfter([this] { kit::ShowKeyboard(this); });
    });
}

CGpsCode::~CGpsCode()
{
    kit::HideKeyboard();
}

int CGpsCode::DoModal()
{
    return ShowModal();
}

bool CGpsCode::TransferDataToWindow()
{
    m_pCode->ChangeValue(wxString::FromUTF8(m_code));
    return true;
}

bool CGpsCode::TransferDataFromWindow()
{
    // Trim() cuts the right end and Trim(false) the left.
    m_code = m_pCode->GetValue().Trim().Trim(false).utf8_string();
    return true;
}

}  // namespace planviewui
