// The import dialog: the window through which most survey and design files
// enter a job. In flag mode (a reader flag set before DoModal) it runs the
// flagged readers at once and is never shown; in button mode it shows one
// button per format with a reader and waits for a choice. The readers and
// the shared work arrays are the engine's (import/ImportReader.h,
// import/ImportWork.h); this class supplies their windows.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "import/ImportReader.h"
#include "import/ImportWork.h"
#include "import/VariableAscii.h"

class CBrantlowDoc;
class wxGauge;
class wxStaticText;

class CImportDialog : public wxDialog, public import::VariableAsciiUi {
public:
    CImportDialog(CBrantlowDoc* doc, wxWindow* parent);
    ~CImportDialog() override;

    // wxID_OK when a reader imported something, wxID_CANCEL otherwise.
    int DoModal();

    void SetFlag(import::ReaderFlag flag, bool on = true)
    {
        m_work.SetFlag(static_cast<int>(flag), on);
    }
    const import::ImportSummary& GetSummary() const { return m_summary; }

    // ---- the readers' windows -----------------------------------------------------
    std::string ChooseFile(const std::string& initialName, const std::string& filter) override;
    bool RunWizard(const std::string& path, const std::vector<std::string>& preview,
                   import::VariableAsciiSettings& settings) override;
    bool AskStartNumber(std::int32_t& number) override;
    bool AskAllOrRange(int& choice, std::int32_t& minimum, std::int32_t& maximum) override;

    // Runs one reader as its button does.
    void RunButton(import::ReaderFlag flag);
    // Runs a reader with a window of its own (by its command) without it.
    void RunOwnDialogReader(int command);
    wxWindow* ButtonOf(import::ReaderFlag flag) const;

    CImportWork m_work;
    std::string& m_strFileName;
    std::vector<std::string>& m_Codes;
    wxStaticText* m_Status = nullptr;  // control 1038
    wxGauge* m_Progress = nullptr;     // control 1039

private:
    class DialogProgress;
    wxWindow* DialogParent();

    import::ImportSummary m_summary;
    bool m_bRan = false;
};
