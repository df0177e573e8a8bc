/*
 * Runs the KML import from the command to the redrawn views. RunKmlCommand gets a path and opens
 * the window; its Read button first parses the file into a CKmlImport, then adds the result to the
 * job. Everything happens on the window's own thread, so the window does not respond during the
 * work. The views are told only when the dialog ends with wxID_OK.
 */
#include "import/ui/KmlDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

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

// The phases of the reading in the window's status text.
class StatusProgress : public platform::Progress {
public:
    explicit StatusProgress(wxStaticText* status) : m_status(status) {}
    void SetText(const std::string& text) override
    {
        m_status->SetLabel(W(text));
        // The reading blocks the event loop, so without Update the new text would not be painted
        // until the work is over.
        m_status->Update();
    }
    // Percentages and steps are ignored. The bar jumps to its end once, when OnRead has added the
    // data.
    void SetPercent(int) override {}
    void SetRange(int) override {}
    void Step() override {}

private:
    wxStaticText* m_status;
};

}  // namespace

CImportKML::CImportKML(CBrantlowDoc* doc, const std::string& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Import KML"), m_pDoc(doc), m_strFileName(path)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_Progress = new wxGauge(this, kProgressBar, 100, wxDefaultPosition, wxSize(240, -1));
    row->Add(m_Progress, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // Without automatic resizing the text keeps its 180 pixels, however long the phase name set
    // later is.
    m_Status = new wxStaticText(this, kStatusText, "", wxDefaultPosition, wxSize(180, -1),
                                wxST_NO_AUTORESIZE);
    row->Add(m_Status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, W(m_strFileName), wxDefaultPosition, wxSize(430, -1),
                              wxST_ELLIPSIZE_MIDDLE),
             0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_Read = new wxButton(this, kReadButton, "Read");
    top->Add(m_Read, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    // Enter starts the reading.
    m_Read->SetDefault();
    SetEscapeId(wxID_CANCEL);
    m_Read->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRead(); });
}

void CImportKML::OnRead()
{
    // The button is disabled by the first run and never enabled again, so one window reads at most
    // once. Without a job nothing happens.
    if (!m_pDoc || !m_Read->IsEnabled()) return;
    m_Read->Disable();
    platform::Prompt& prompt = platform::CurrentPrompt();
    StatusProgress progress(m_Status);
    import::CKmlImport reader;
    // Read gets no access to the job, so a file that fails here leaves the job unchanged. AddToJob
    // is the step that alters it.
    if (!reader.Read(m_strFileName, progress)) {
        prompt.Message(reader.Error());
        m_result.status = import::ReadStatus::Failed;
        EndModal(wxID_CANCEL);
        return;
    }
    m_result = reader.AddToJob(*m_pDoc, progress);
    if (!m_result.message.empty()) prompt.Message(m_result.message);
    // Reported whatever AddToJob returned, so the user also learns of left-out positions when
    // nothing was imported.
    if (reader.m_nSkipped > 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "%lld positions of the file could not be read and were left out.",
                      static_cast<long long>(reader.m_nSkipped));
        prompt.Message(text);
    }
    m_Progress->SetValue(100);
    EndModal(m_result.status == import::ReadStatus::Imported ? wxID_OK : wxID_CANCEL);
}

namespace importui {

void RunKmlCommand(wxWindow* frame, CBrantlowDocument& doc)
{
    std::string path;
    // Returns before any window opens when no file was chosen.
    if (!ChooseImportPath(frame, import::kKmlInitialName, import::kKmlFilter, path)) return;
    CImportKML dialog(&doc.GetJob(), path, frame);
    if (dialog.DoModal() != wxID_OK) return;
    // Skipped unless something was imported, as the views then have nothing new to draw.
    document::NotifyViewsImported(doc.GetJob());
}

void RegisterKmlCommand()
{
    kit::Register(
        33527,
        [](const kit::Context& context, int) {
            // The handler gets its document from the context, and does nothing when there is none.
            if (context.document) RunKmlCommand(context.frame, *context.document);
        },
        {}, kit::Needs::Job);
}

}  // namespace importui

namespace {

// Set up with the import commands: the KML command runs this dialog.
const kit::DeclareFormatWindow kKmlDialogWindow(kit::FormatKind::Import,
                                                importui::RegisterKmlCommand);

}  // namespace
