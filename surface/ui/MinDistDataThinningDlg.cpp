/*
 * Runs a minimum-distance thinning on the user-interface thread and shows its progress in the
 * dialog. Check and OK both read the boxes and go through RunOnce; OK first saves the job under a
 * new name if asked, and sets m_commit. The progress sink yields at each step, so button and timer
 * handlers can run while Run is still on the stack, and each of them tests IsRunning first. A
 * Cancel during a run only asks it to stop; the dialog closes after Run has returned.
 */
#include "surface/ui/MinDistDataThinningDlg.h"

#include "document/ui/BrantlowDocument.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"

// Shows the run's texts and steps in the dialog and lets the dialog's own
// events (Cancel, Esc, the timer) through at every step.
class CMinDistDataThinningDlg::GaugeProgress : public platform::Progress {
public:
    explicit GaugeProgress(CMinDistDataThinningDlg& dlg) : m_dlg(dlg) {}
    void SetText(const std::string& text) override
    {
        m_dlg.m_progressText->ChangeValue(wxString::FromUTF8(text));
    }
    // Percent and range are ignored because Step moves the bar by itself.
    void SetPercent(int) override {}
    void SetRange(int) override {}
    void Step() override
    {
        // The bar's whole range is 100 in steps of 10; it wraps.
        int value = m_dlg.m_progress->GetValue() + 10;
        // From 90 the bar goes to 100; the next step would give 110, so it starts again at 0.
        m_dlg.m_progress->SetValue(value > 100 ? 0 : value);
        // Cancel, Esc and timer events are handled inside this call, nested in Run. The argument
        // true makes a yield within a yield return quietly instead of raising an assertion.
        if (wxTheApp) wxTheApp->Yield(true);
    }

private:
    CMinDistDataThinningDlg& m_dlg;
};

CMinDistDataThinningDlg::CMinDistDataThinningDlg(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_thinning(doc), m_timer(this, kCancelTimer)
{
    m_sink = std::make_unique<GaugeProgress>(*this);
    // The default way to save; SetSaveAs can replace it before OK is pressed.
    m_saveAs = &CMinDistDataThinningDlg::AskAndSaveAs;

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_createNewJob = new wxCheckBox(this, IDC_CREATE_NEW_JOB, "Create New Job (recommended)");
    top->Add(m_createNewJob, 0, wxALL, 8);

    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto field = [&](const char* label, int id, bool enabled) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(120, -1));
        edit->Enable(enabled);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    // Both sizes are results written by TransferDataToWindow, so their boxes are disabled; the
    // distance is the only number the user enters.
    m_existingSize = field("Existing Size", IDC_EXISTING_SIZE, false);
    m_newSize = field("New Size", IDC_NEW_SIZE, false);
    m_minDistance = field("Min distance between points", IDC_MIN_DISTANCE, true);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    m_progressText = new wxTextCtrl(this, IDC_PROGRESS_TEXT, "", wxDefaultPosition, wxSize(300, -1),
                                    wxTE_READONLY);
    top->Add(m_progressText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    m_progress = new wxGauge(this, IDC_PROGRESS, 100, wxDefaultPosition, wxSize(300, 16));
    top->Add(m_progress, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* check = new wxButton(this, IDC_CHECK, "Check");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    buttons->Add(check, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetEscapeId(wxID_CANCEL);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCheck(); }, IDC_CHECK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkButton(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); }, wxID_CANCEL);
    // The window's close box takes the same path as Cancel, so closing during a run asks it to
    // stop and leaves the dialog in place while Run still uses its controls.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelButton(); });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kCancelTimer);
}

// Defined here, where GaugeProgress is a complete type, because the unique_ptr in m_sink cannot
// delete an incomplete one.
CMinDistDataThinningDlg::~CMinDistDataThinningDlg()
{
    m_timer.Stop();
}

bool CMinDistDataThinningDlg::AskAndSaveAs(CBrantlowDoc& doc, wxWindow* parent)
{
    const std::string chosen = CBrantlowDocument::ChooseSaveAsPath(parent, doc.GetPathName());
    // An empty path means that the user gave up the file dialog; SaveAs is then not called.
    return !chosen.empty() && doc.SaveAs(chosen);
}

bool CMinDistDataThinningDlg::TransferDataToWindow()
{
    m_createNewJob->SetValue(m_thinning.m_createNewJob != 0);
    m_existingSize->ChangeValue(wxString::Format("%d", m_thinning.m_existingSize));
    m_newSize->ChangeValue(wxString::Format("%d", m_thinning.m_newSize));
    // Ten significant digits are shown, and the next button press reads them back: 0.12345678912
    // becomes 0.1234567891 after one run.
    m_minDistance->ChangeValue(wxString::Format("%.10g", m_thinning.m_minDistance));
    return true;
}

bool CMinDistDataThinningDlg::TransferDataFromWindow()
{
    if (!kit::ReadNumber(m_minDistance, "min distance between points", m_thinning.m_minDistance,
                         kit::NotNegative()))
        return false;
    m_thinning.m_createNewJob = m_createNewJob->GetValue() ? 1 : 0;
    return true;
}

CMinDistDataThinning::RunResult CMinDistDataThinningDlg::RunOnce()
{
    auto result = m_thinning.Run(m_sink.get());
    // Shows the sizes as Run left them, whatever the result was.
    TransferDataToWindow();
    if (result == CMinDistDataThinning::RunResult::Cancelled)
        m_progressText->ChangeValue(kCancelled);
    return result;
}

void CMinDistDataThinningDlg::OnCheck()
{
    // A press during a run arrives through the sink's yield; without this test a second Run would
    // start inside the first.
    if (m_thinning.IsRunning()) return;
    if (!TransferDataFromWindow()) return;
    RunOnce();
}

void CMinDistDataThinningDlg::OnOkButton()
{
    if (m_thinning.IsRunning()) return;
    if (!TransferDataFromWindow()) return;
    // The save comes after the boxes are read, so a bad distance is refused before the user is
    // asked for a file name. An empty m_saveAs counts as not saved.
    if (m_thinning.m_createNewJob) {
        // The thinning never runs on the job that was open: without the new
        // name it stops here.
        if (!m_saveAs || !m_saveAs(m_thinning.GetDocument(), this)) {
            m_progressText->ChangeValue(kNotSaved);
            return;
        }
    }
    // This flag is what sets OK apart from Check; both go on to the same RunOnce.
    m_thinning.m_commit = true;
    const auto result = RunOnce();
    Finish(result == CMinDistDataThinning::RunResult::Done ? wxID_OK : wxID_CANCEL);
}

void CMinDistDataThinningDlg::OnCancelButton()
{
    if (m_thinning.IsRunning()) {
        m_thinning.RequestCancel();
        // The dialog cannot close here, since Run is still on the stack below this handler. After
        // a cancelled OK, OnOkButton closes it; after a cancelled Check nothing else does, so the
        // timer looks once a second whether the run has ended.
        m_timer.Start(kCancelTimerPeriodMs);
        return;
    }
    Finish(wxID_CANCEL);
}

void CMinDistDataThinningDlg::OnTimer()
{
    // A tick can come through the yield while the run is still stopping; the timer stays on and
    // the next tick tries again.
    if (m_thinning.IsRunning()) return;
    Finish(wxID_CANCEL);
}

void CMinDistDataThinningDlg::Finish(int code)
{
    // Stopped first, so that no later tick calls Finish a second time.
    m_timer.Stop();
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}
