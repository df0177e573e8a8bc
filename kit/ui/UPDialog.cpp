/*
 * Runs a caller's work function on a worker thread while a modal dialog follows it from the window
 * thread. DoModal builds the controls, starts the worker and a 15 ms timer, then blocks in
 * ShowModal. On each tick OnTimer takes the waiting reports out of m_context, shows them, and ends
 * the dialog once the worker has finished. Cancel does not end the dialog itself; it leaves that
 * to a later tick. The control pointers are set only while DoModal runs, so the other methods test
 * them for null.
 */
#include "kit/ui/UPDialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/time.h>
#include <wx/timer.h>

CUPDialog::CUPDialog(wxWindow* parent, ProgressWorkFunction work, void* userArg,
                     const std::string& title, bool cancelAllowed)
    : m_pParent(parent), m_bCancelAllowed(cancelAllowed), m_title(title.substr(0, 255))
{
    m_context.work = work;
    m_context.pUserArg = userArg;
}

CUPDialog::~CUPDialog()
{
    Cleanup();
}

void CUPDialog::Cleanup()
{
    // The worker was joined before the dialog ended; this only covers a
    // dialog that never got to run.
    m_context.RequestTerminate();
    m_worker.Join();
    m_context.SetListening(false);
    m_context.running = false;
    m_context.terminateRequested = false;
}

std::string CUPDialog::GetShownText() const
{
    return m_pText ? m_pText->GetLabel().utf8_string() : std::string();
}

int CUPDialog::GetShownPos() const
{
    return m_pGauge ? m_pGauge->GetValue() : 0;
}

void CUPDialog::SetCancelEnabled(bool enabled)
{
    if (m_pCancel) m_pCancel->Enable(enabled);
    if (m_pDialog) m_pDialog->EnableCloseButton(enabled);
}

int CUPDialog::DoModal()
{
    Cleanup();
    m_bCancelling = false;
    m_bSecondNotice = false;
    m_result = 0;

    wxDialog dialog(m_pParent, wxID_ANY, wxString::FromUTF8(m_title), wxDefaultPosition,
                    wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    m_pDialog = &dialog;
    m_pText = new wxStaticText(&dialog, 1026, wxString(), wxDefaultPosition, wxSize(344, -1),
                               wxST_NO_AUTORESIZE);
    m_pGauge = new wxGauge(&dialog, 1018, 100, wxDefaultPosition, wxSize(344, 22));
    m_pCancel = new wxButton(&dialog, wxID_CANCEL, "&Cancel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pText, 0, wxEXPAND | wxALL, 10);
    sizer->Add(m_pGauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(m_pCancel, 0, wxALIGN_RIGHT | wxALL, 10);
    dialog.SetSizerAndFit(sizer);
    dialog.CentreOnParent();
    // Keeps wxWidgets from turning Escape into the Cancel button by itself; the key hook below
    // calls Cancel instead.
    dialog.SetEscapeId(wxID_NONE);

    // Handled without Skip, so wxDialog's own answer to wxID_CANCEL, which would end the modal
    // loop at once, does not run.
    dialog.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
    dialog.Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Cancel();
        else
            event.Skip();
    });
    // The dialog closes only when the worker has ended.
    dialog.Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
            Cancel();
        }
    });
    if (!m_bCancelAllowed) SetCancelEnabled(false);

    m_pText->SetLabel(wxString());
    m_pGauge->SetValue(0);
    // An override finds the controls complete and the worker not yet started.
    OnInitDialog();

    wxTimer timer;
    m_pTimer = &timer;
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });

    // Switched on before the start, so the worker finds the context listening from its first
    // report.
    m_context.SetListening(true);
    const bool started = !m_bFailThreadForTesting && m_worker.Start(m_context);
    int result = kNoThread;
    if (started) {
        timer.Start(15);
        dialog.ShowModal();
        timer.Stop();
        result = m_result;
    }
    // Whatever ended the dialog, the worker has ended by now.
    m_worker.Join();
    m_context.SetListening(false);
    // The dialog and the timer are locals here and the controls go with the dialog, so none of
    // these pointers may outlive the call.
    m_pTimer = nullptr;
    m_pDialog = nullptr;
    m_pText = nullptr;
    m_pGauge = nullptr;
    m_pCancel = nullptr;
    return result;
}

void CUPDialog::Cancel()
{
    if (!m_bCancelAllowed || m_bCancelling || !m_pDialog) return;
    // Work that has already returned keeps its outcome.
    if (!m_worker.RequestCancel()) return;
    // From here OnTimer discards the worker's reports, so a late one cannot replace the text set
    // below.
    m_bCancelling = true;
    m_cancelStartMs = wxGetLocalTimeMillis().GetValue();
    m_pText->SetLabel("Termination Initiated..");
    SetCancelEnabled(false);
}

void CUPDialog::OnTimer()
{
    if (!m_pDialog) return;
    const ProgressWorkerContext::Reports reports = m_context.TakeReports();
    if (!m_bCancelling) {
        if (reports.text) m_pText->SetLabel(wxString::FromUTF8(*reports.text));
        // The bar's range is 100: a report of 130 shows as 100 and one of -5 as 0.
        if (reports.position) m_pGauge->SetValue(std::max(0, std::min(100, *reports.position)));
    }
    if (m_worker.Finished()) {
        m_worker.Join();
        // Asked before the outcome, so a run that counts as cancelled gives kCancelled whatever
        // the work returned.
        if (m_worker.CancelledBeforeEnd())
            m_result = kCancelled;
        else
            m_result = m_worker.GetOutcome() == ProgressWorker::kSucceeded ? kSucceeded : kFailed;
        m_pTimer->Stop();
        m_pDialog->EndModal(m_result);
        return;
    }
    // Changes the text only; the dialog still waits for Finished. After a cancel at 10000 ms the
    // first tick at 10500 or later gets here, and the flag keeps it to one time.
    if (m_bCancelling && !m_bSecondNotice &&
        wxGetLocalTimeMillis().GetValue() - m_cancelStartMs >= kTerminationWaitMs) {
        m_bSecondNotice = true;
        m_pText->SetLabel("Termination Complete ..Shutting Down !!");
    }
}
