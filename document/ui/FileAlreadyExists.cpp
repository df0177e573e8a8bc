// Asks what to do when the job file to be made beside an imported file exists.

#include "document/ui/FileAlreadyExists.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CFileAlreadyExists::CFileAlreadyExists(wxWindow* parent)
    : wxDialog(parent, IDD, "File Already Exists")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "There is an existing QRVDAT file."), 0, wxALL, 8);
    // wxRB_GROUP opens the group and the next two buttons join it, so selecting one clears the
    // others. The array order must match the choice values 0, 1 and 2.
    m_pButtons[0] = new wxRadioButton(this, IDC_OPEN, "Open existing QRVDAT file",
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pButtons[1] = new wxRadioButton(this, IDC_NEW_NAME, "Create new file with a different name");
    m_pButtons[2] = new wxRadioButton(this, IDC_OVERWRITE, "Overwrite existing QRVDAT file");
    for (auto* button : m_pButtons) sizer->Add(button, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
}

wxRadioButton* CFileAlreadyExists::GetChoiceButton(std::int32_t choice) const
{
    // A choice outside 0 to 2 gives null, and TransferDataToWindow then selects nothing.
    return choice >= 0 && choice < 3 ? m_pButtons[choice] : nullptr;
}

int CFileAlreadyExists::DoModal()
{
    // The first choice is selected on start.
    m_nChoice = kOpenExisting;
    // wxDialog calls TransferDataToWindow when it opens and TransferDataFromWindow on OK. Cancel
    // skips the second call, so m_nChoice stays kOpenExisting.
    return ShowModal();
}

bool CFileAlreadyExists::TransferDataToWindow()
{
    if (auto* button = GetChoiceButton(m_nChoice)) button->SetValue(true);
    return true;
}

bool CFileAlreadyExists::TransferDataFromWindow()
{
    for (std::int32_t i = 0; i < 3; ++i)
        if (m_pButtons[i]->GetValue()) m_nChoice = i;
    return true;
}
