// The LandXML import window: a progress bar, a status text and a Read
// button. Read starts the reading on a worker thread (the file is parsed and
// gathered without touching the job); Escape while it runs cancels it and the
// job stays as it was. When the file has been read, the questions are asked
// and the points, strings and surfaces added on this thread, and the window
// ends with OK.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "import/LandXml.h"

class CBrantlowDoc;
class CBrantlowDocument;
class wxButton;
class wxGauge;
class wxStaticText;

class CImportLandXML : public wxDialog {
public:
    static constexpr int kReadButton = 967;
    static constexpr int kProgressBar = 1039;
    static constexpr int kStatusText = 732;

    CImportLandXML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent);
    ~CImportLandXML() override;

    // wxID_OK when something was imported.
    int DoModal() { return ShowModal(); }
    void OnRead();
    bool IsReading() const { return m_worker.joinable(); }
    // Stops a read under way (what Escape does).
    void CancelRead();

    CBrantlowDoc* m_pDoc;
    std::string m_strFileName;
    bool m_bSurfaceRead = false;
    import::LandXmlResult m_result;
    // The questions; null asks them in message boxes through the prompt.
    import::LandXmlUi* m_pQuestions = nullptr;

    wxGauge* m_Progress = nullptr;
    wxStaticText* m_Status = nullptr;
    wxButton* m_Read = nullptr;

private:
    class SharedProgress;
    void OnTimer(wxTimerEvent&);
    void OnCharHook(wxKeyEvent& event);
    void Finish();

    std::unique_ptr<SharedProgress> m_progress;
    import::CLandXmlImport m_reader;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    bool m_readOk = false;
    wxTimer m_timer;
};

namespace importui {
// The job document's LandXML command (32856): the pending path or a file
// chosen, the window, then the views told and, when the file held no
// surface, the automatic surfaces offered.
void RunLandXmlCommand(wxWindow* frame, CBrantlowDocument& doc);
void RegisterLandXmlCommand();
}  // namespace importui
