// Dialog 162 "Import AMW NEZ File": the file's path (Browse NEZ File), the
// data's unit and whether the heights are natural or design heights. OK runs
// the import (import/AmwImport.h); a file that cannot be read keeps the dialog
// open for another path or Cancel.
#pragma once

#include <wx/dialog.h>

#include "import/AmwImport.h"

class CBrantlowDoc;
class wxGauge;
class wxRadioButton;
class wxTextCtrl;

class CImportAMWNEZ : public wxDialog {
public:
    enum {
        IDD = 162,
        IDC_BROWSE = 287,
        IDC_NEZ_FILE = 1154,
        IDC_METERS = 1360,
        IDC_US_FEET = 1361,
        IDC_INTERNATIONAL_FEET = 1127,
        IDC_NATURAL = 1082,
        IDC_DESIGN = 1125,
        IDC_MESSAGE = 267,
        IDC_PROGRESS = 1039,
    };

    CImportAMWNEZ(const import::NezOptions& options, import::NezImportStep import,
                  wxWindow* parent);

    // True after an import ran (OK), false on Cancel.
    bool DoModal();
    void OnBrowse();
    void OnOK();

    import::NezOptions m_options;

    wxTextCtrl* m_Message = nullptr;  // control 267
    wxGauge* m_Progress = nullptr;    // control 1039

private:
    void TakeControls();
    void ShowMembers();
    import::NezImportStep m_import;
    wxTextCtrl* m_pPath;
    wxRadioButton* m_pUnits[3];
    wxRadioButton* m_pHeights[2];
};

namespace importui {
// Makes the NEZ reader show this dialog.
void InstallAmwNezDialog();
}  // namespace importui
