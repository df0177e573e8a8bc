/*
 * Shows the options of a thinning command and carries them between the public members and the
 * boxes; no point is touched here. The caller sets the members, calls DoModal and reads them back
 * after OK. OK has no handler of its own: wxDialog's default one calls TransferDataFromWindow and
 * closes the dialog only when that returns true.
 */
#include "surface/ui/DataThinningDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

CDataThinning::CDataThinning(CBrantlowDoc* document, wxWindow* parent)
    : wxDialog(parent, kDialogId, "Data Thinning"), m_pDocument(document)
{
    m_pCreate = new wxCheckBox(this, 1189, "Create New Job (recommended)");
    m_pExisting = new wxTextCtrl(this, 1190, wxString(), wxDefaultPosition, wxSize(100, -1));
    // Display only: the box is filled from m_existingSize and never read back.
    m_pExisting->Enable(false);
    m_pNew = new wxTextCtrl(this, 268, wxString(), wxDefaultPosition, wxSize(100, -1));
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Existing Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pExisting);
    grid->Add(new wxStaticText(this, wxID_ANY, "New Size"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNew);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 6);
    buttons->Add(cancel, 0, wxALL, 6);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pCreate, 0, wxALL, 10);
    sizer->Add(grid, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxTOP, 6);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    SetEscapeId(wxID_CANCEL);
}

CDataThinning::~CDataThinning()
{
    kit::HideKeyboard();
}

int CDataThinning::DoModal()
{
    TransferDataToWindow();
    return ShowModal();
}

bool CDataThinning::TransferDataToWindow()
{
    m_pCreate->SetValue(m_createNewJob != 0);
    m_pExisting->ChangeValue(std::to_string(m_existingSize));
    m_pNew->ChangeValue(std::to_string(m_newSize));
    return true;
}

bool CDataThinning::TransferDataFromWindow()
{
    // The number is read before the check box, so a refused entry returns with m_createNewJob
    // unchanged and keeps the dialog open. Zero is accepted, and the upper limit is the largest
    // 32-bit signed integer.
    if (!kit::ReadInteger(m_pNew, "new size", m_newSize, 0, 2147483647)) return false;
    m_createNewJob = m_pCreate->GetValue() ? 1 : 0;
    return true;
}
