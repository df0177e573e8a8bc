// "Data Thinning": the options of the simple thinning command. The command
// fills the values before showing it and reads them after OK.
#pragma once

#include <wx/dialog.h>

class CBrantlowDoc;
class wxCheckBox;
class wxTextCtrl;

class CDataThinning : public wxDialog {
public:
    static constexpr int kDialogId = 176;

    CDataThinning(CBrantlowDoc* document, wxWindow* parent);
    ~CDataThinning() override;

    int DoModal();
    bool TransferDataToWindow() override;
    // False (with a message) when the new size is not a whole number.
    bool TransferDataFromWindow() override;

    int m_createNewJob = 0;  // "Create New Job (recommended)", check box 1189
    int m_existingSize = 0;  // edit 1190, shown only
    int m_newSize = 0;       // edit 268

    wxCheckBox* CreateNewJobBox() const { return m_pCreate; }
    wxTextCtrl* ExistingSizeBox() const { return m_pExisting; }
    wxTextCtrl* NewSizeBox() const { return m_pNew; }

private:
    CBrantlowDoc* m_pDocument;
    wxCheckBox* m_pCreate;
    wxTextCtrl* m_pExisting;
    wxTextCtrl* m_pNew;
};
