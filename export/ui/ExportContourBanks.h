// Dialog 1339 "Export Contour Banks to ESRI Shape File": one output path,
// chosen with "Export File Name" or typed; OK writes every drain's centre
// line (export/DrainShapeExport.h) and closes, or stays open for another
// name when the files cannot be written.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "export/DrainShapeExport.h"

class CBrantlowDoc;
class wxTextCtrl;

class CExportContourBanks : public wxDialog {
public:
    enum { IDD = 1339, IDC_FILE_BUTTON = 1155, IDC_FILE = 1156 };
    static constexpr const char* kCaption = "Export Contour Banks to ESRI Shape File";

    CExportContourBanks(CBrantlowDoc& doc, wxWindow* parent);

    void OnExportFileName();
    // False when the dialog stays open.
    bool OnBnClickedOk();

    std::string m_FileName;
    exportfmt::DrainShapeResult m_result;
    wxTextCtrl* FileBox() const { return m_pFile; }

private:
    CBrantlowDoc& m_Document;
    wxTextCtrl* m_pFile;
};
