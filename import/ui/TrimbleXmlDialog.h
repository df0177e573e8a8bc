// The field-level XML import window: a progress bar, a status text, the
// units of the file and of the job, and a Read button. Read reads the file,
// asks whether its section lines are pipes or drains, and adds what it holds
// to the job (import/TrimbleXmlImport.h); the window then ends with OK, or
// with Cancel when nothing was imported.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "import/TrimbleXmlImport.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxButton;
class wxChoice;
class wxGauge;
class wxStaticText;

class CImportTrimbleXML : public wxDialog {
public:
    static constexpr int kReadButton = 967;
    static constexpr int kProgressBar = 1039;
    static constexpr int kStatusText = 732;
    static constexpr int kXmlUnits = 1096;
    static constexpr int kJobUnits = 1098;

    CImportTrimbleXML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent);

    // wxID_OK when something was imported.
    int DoModal() { return ShowModal(); }
    // Both unit choices show the job's unit.
    void OnInitDialog();
    void OnRead();

    CBrantlowDoc* m_pDoc;
    std::string m_strFileName;
    int m_nXmlUnits = 0;
    int m_nJobUnits = 0;
    bool m_bDesigns = false;
    bool m_bPipes = false, m_bDrains = false;
    import::FieldLevelResult m_result;
    // Run when the file holds designs, before they are applied (the
    // surfaces question).
    std::function<void()> m_beforeDesigns;

    wxGauge* m_Progress = nullptr;
    wxStaticText* m_Status = nullptr;
    wxChoice* m_XmlUnits = nullptr;
    wxChoice* m_JobUnits = nullptr;
    wxButton* m_Read = nullptr;

private:
    void SetStatus(const std::string& text);
};

namespace importui {
// The job document's field-level XML command (33440): the pending path or a
// file chosen, the window, then the views told and the surfaces offered
// (already offered during the import when the file held designs).
void RunTrimbleXmlCommand(wxWindow* frame, CBrantlowDocument& doc);
void RegisterTrimbleXmlCommand();
}  // namespace importui
