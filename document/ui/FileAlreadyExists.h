// Asks what to do when the job file to be made beside an imported file exists.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class wxRadioButton;

class CFileAlreadyExists : public wxDialog {
public:
    enum { IDD = 362, IDC_OPEN = 1091, IDC_NEW_NAME = 1189, IDC_OVERWRITE = 1092 };
    // The choices.
    enum : std::int32_t { kOpenExisting = 0, kNewName = 1, kOverwrite = 2 };

    explicit CFileAlreadyExists(wxWindow* parent);

    // wxID_OK or wxID_CANCEL; after OK the choice holds the selected button.
    int DoModal();
    std::int32_t m_nChoice = kOpenExisting;

    wxRadioButton* GetChoiceButton(std::int32_t choice) const;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxRadioButton* m_pButtons[3] = {nullptr, nullptr, nullptr};
};
