// The KML import window: a progress bar, a status text and a Read button.
// Read reads the file and adds its points and strings to the job, then the
// window ends with OK; closing it before that imports nothing.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "import/KmlImport.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxButton;
class wxGauge;
class wxStaticText;

class CImportKML : public wxDialog {
public:
    static constexpr int kReadButton = 967;
    static constexpr int kProgressBar = 1039;
    static constexpr int kStatusText = 732;

    CImportKML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent);

    // wxID_OK when something was imported.
    int DoModal() { return ShowModal(); }
    void OnRead();

    CBrantlowDoc* m_pDoc;
    std::string m_strFileName;
    import::KmlResult m_result;

    wxGauge* m_Progress = nullptr;
    wxStaticText* m_Status = nullptr;
    wxButton* m_Read = nullptr;
};

namespace importui {
// The job document's KML command (33527): the pending path or a file chosen,
// the window, then the views told.
void RunKmlCommand(wxWindow* frame, CBrantlowDocument& doc);
void RegisterKmlCommand();
}  // namespace importui
