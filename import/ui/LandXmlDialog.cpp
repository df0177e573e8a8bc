/*
 * Imports a LandXML file with the reading done on a worker thread, so the window stays responsive
 * and can cancel. OnRead starts the worker and a timer; the worker writes only to the reader, the
 * flags and SharedProgress, and OnTimer copies the progress to the controls every 100 ms. Once the
 * worker reports that it is done, the timer joins it and calls Finish, which adds the data to the
 * job on the window's thread. The command then tells the views and may offer automatic surfaces.
 */
#include "import/ui/LandXmlDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <mutex>

#include "document/BrantlowDoc.h"
#include "document/CalcMsg.h"
#include "import/ImportCommands.h"
#include "document/ui/BrantlowDocument.h"
#include "import/ui/ImportCommands.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/FormatWindows.h"
#include "kit/ui/WxText.h"

namespace {

using kit::W;

}  // namespace

// The worker's reports, picked up by the window's timer.
class CImportLandXML::SharedProgress : public platform::Progress {
public:
    void SetText(const std::string& text) override
    {
        // The worker replaces the string while the timer reads it, so both sides take the lock.
        // The numbers are atomic and need none.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }
    void SetPercent(int percent) override { m_percent = std::clamp(percent, 0, 100); }
    void SetRange(int steps) override
    {
        m_range = std::max(steps, 1);
        m_steps = 0;
        m_percent = 0;
    }
    // The bar starts again at its beginning when it passes its end.
    void Step() override { m_percent = static_cast<int>((++m_steps * 10) % 101); }
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    int Percent() const { return m_percent; }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    std::atomic<int> m_percent{0};
    std::atomic<long> m_steps{0};
    std::atomic<long> m_range{100};
};

CImportLandXML::CImportLandXML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import LandXML"),
      m_pDoc(doc),
      m_strFileName(path),
      m_progress(std::make_unique<SharedProgress>()),
      m_timer(this)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_Progress = new wxGauge(this, kProgressBar, 100, wxDefaultPosition, wxSize(230, -1));
    row->Add(m_Progress, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_Status = new wxStaticText(this, kStatusText, "", wxDefaultPosition, wxSize(190, -1),
                                wxST_NO_AUTORESIZE);
    row->Add(m_Status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    auto* file = new wxStaticText(this, wxID_ANY, W(m_strFileName), wxDefaultPosition,
                                  wxSize(430, -1), wxST_ELLIPSIZE_MIDDLE);
    top->Add(file, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_Read = new wxButton(this, kReadButton, "Read");
    top->Add(m_Read, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    m_Read->SetDefault();
    m_Read->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRead(); });
    Bind(wxEVT_TIMER, &CImportLandXML::OnTimer, this);
    Bind(wxEVT_CHAR_HOOK, &CImportLandXML::OnCharHook, this);
    // While a read runs, closing only asks it to stop. The window has to stay, since the worker
    // still uses its members; Finish ends it later.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (IsReading()) {
            CancelRead();
            event.Veto();
            return;
        }
        EndModal(wxID_CANCEL);
    });
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses members of
// this object. So it is told to cancel and waited for before they go.
CImportLandXML::~CImportLandXML()
{
    m_timer.Stop();
    if (m_worker.joinable()) {
        m_progress->Token().Cancel();
        m_worker.join();
    }
}

void CImportLandXML::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        // Passes every other key on, otherwise the controls would not receive it.
        event.Skip();
        return;
    }
    if (IsReading())
        CancelRead();
    else
        EndModal(wxID_CANCEL);
}

// Only raises the cancel token. The window ends when the reader notices it, the worker returns and
// the timer calls Finish.
void CImportLandXML::CancelRead()
{
    m_progress->Token().Cancel();
    m_Status->SetLabel("Cancelling");
}

void CImportLandXML::OnRead()
{
    // A second click while the file is read does nothing.
    if (IsReading() || !m_pDoc) return;
    m_Read->Disable();
    // Cleared before the thread starts, otherwise it could wipe out the mark of a worker that
    // finishes at once.
    m_done = false;
    m_worker = std::thread([this] {
        // The result is stored before m_done, because OnTimer takes m_done as the sign that Finish
        // may look at it.
        m_readOk = m_reader.Read(m_strFileName, *m_progress);
        m_done = true;
    });
    m_timer.Start(100);
}

void CImportLandXML::OnTimer(wxTimerEvent&)
{
    m_Progress->SetValue(m_progress->Percent());
    const std::string text = m_progress->Text();
    // After a cancel the text "Cancelling" stays, whatever the worker still reports. An unchanged
    // text is not set again.
    if (!m_progress->IsCancelled() && W(text) != m_Status->GetLabel()) m_Status->SetLabel(W(text));
    if (!m_done) return;
    // Stopped before Finish, whose messages run an event loop of their own: another tick there
    // would join the thread a second time.
    m_timer.Stop();
    m_worker.join();
    Finish();
}

void CImportLandXML::Finish()
{
    platform::Prompt& prompt = platform::CurrentPrompt();
    if (!m_readOk) {
        // The user who cancelled needs no message; a failure shows the reader's error.
        if (!m_reader.WasCancelled()) prompt.Message(m_reader.Error());
        m_result.status =
            m_reader.WasCancelled() ? import::ReadStatus::Cancelled : import::ReadStatus::Failed;
        EndModal(wxID_CANCEL);
        return;
    }
    m_bSurfaceRead = m_reader.m_bSurfaceRead;
    import::PromptUi promptUi(prompt);
    import::LandXmlUi& questions = m_pQuestions ? *m_pQuestions : promptUi;
    // The timer no longer runs, so progress from AddToJob would not reach the bar.
    platform::NullProgress quiet;
    m_Status->SetLabel("Adding to the job");
    // Paints the text now, as AddToJob keeps the event loop from doing so.
    m_Status->Update();
    m_result = m_reader.AddToJob(*m_pDoc, questions, quiet);
    const std::string text = import::ResultText(m_result, m_reader.m_nSkipped);
    if (!text.empty()) prompt.Message(text);
    m_Progress->SetValue(100);
    EndModal(m_result.status == import::ReadStatus::Imported ? wxID_OK : wxID_CANCEL);
}

namespace importui {

void RunLandXmlCommand(wxWindow* frame, CBrantlowDocument& doc)
{
    std::string path;
    if (!ChooseImportPath(frame, import::kLandXmlInitialName, import::kLandXmlFilter, path)) return;
    CImportLandXML dialog(&doc.GetJob(), path, frame);
    if (dialog.DoModal() != wxID_OK) return;
    document::NotifyViewsImported(doc.GetJob());
    // Surfaces are offered only when the reader did not mark one as read from the file itself.
    if (!dialog.m_bSurfaceRead)
        import::OfferAutoSurfaces(platform::CurrentPrompt(), TailServicesFor(frame, doc));
}

void RegisterLandXmlCommand()
{
    kit::Register(
        import::kCommandLandXml,
        [](const kit::Context& context, int) {
            if (context.document) RunLandXmlCommand(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
}

}  // namespace importui

namespace {

// Set up with the import commands: the LandXML command runs this dialog.
const kit::DeclareFormatWindow kLandXmlDialogWindow(kit::FormatKind::Import,
                                                    importui::RegisterLandXmlCommand);

}  // namespace
