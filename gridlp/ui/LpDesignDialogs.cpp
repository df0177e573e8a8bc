/*
 * Runs the linear-programming side of two grading commands from a dialog that stays responsive
 * while a worker solves. The base class owns the log, the buttons and a timer. A derived dialog
 * supplies Begin, which prepares a model and hands it to StartRun, and Ended, which applies the
 * answer to the job. Solver messages reach the UI thread by posted wake-ups and by the timer, and
 * the timer alone notices the end of a run. Init must come before the start, as Begin does nothing
 * without it.
 */
#include "gridlp/ui/LpDesignDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "document/BrantlowDoc.h"
#include "core/LpRunFile.h"
#include "platform/Prompt.h"
#include "surface/Basetri.h"

namespace gridlpui {

using core::LpRunEnd;

// Wakes the dialog on the UI thread when the worker has queued messages; at
// most one wake-up is on its way at a time. The dialog clears `dialog` when
// it goes, so a wake-up arriving later finds nobody.
struct CLpDesignDialog::Token {
    // True from the moment a wake-up is posted until the UI thread handles it.
    std::atomic<bool> pending{false};
    // Read only on the UI thread; the worker's callback leaves it alone.
    CLpDesignDialog* dialog = nullptr;
};

CLpDesignDialog::CLpDesignDialog(wxWindow* parent, const char* runClass, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_run(core::CLpRun::ForClass(runClass)),
      m_timer(this, kTimerId),
      m_token(std::make_shared<Token>())
{
    m_token->dialog = this;
    // The callback holds the token weakly, so a copy of it left in the run or in the event queue
    // does not keep the token alive.
    std::weak_ptr<Token> weak = m_token;
    m_run.Attach(this, [weak] {
        // Worker thread: only queue an event, never touch the dialog.
        auto token = weak.lock();
        // The exchange returns the old value: the first of several quick messages finds false and
        // posts, and the rest find true and leave, as that one wake-up takes them all.
        if (!token || token->pending.exchange(true) || !wxTheApp) return;
        wxTheApp->CallAfter([weak] {
            if (auto t = weak.lock()) {
                // Cleared before the messages are taken: one queued during the taking then posts a
                // new wake-up. Cleared afterwards, it could be left lying until the next timer
                // tick.
                t->pending = false;
                if (t->dialog) t->dialog->TakeMessages();
            }
        });
    });
    Bind(wxEVT_INIT_DIALOG, &CLpDesignDialog::OnInitDialog, this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kTimerId);
    // The window's close box acts as Cancel, so during a solve it stops the run and leaves the
    // dialog open.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelButton(); });
}

CLpDesignDialog::~CLpDesignDialog()
{
    m_timer.Stop();
    // Cut off before the wait below, so that a wake-up already posted finds no dialog to call.
    m_token->dialog = nullptr;
    m_run.Detach(this);
    // The program is going away under a running solve: stop it and wait, so
    // that the run never outlives what it reports to.
    if (m_run.IsGoing()) {
        m_run.Cancel();
        // This blocks the UI thread until the solver has noticed the cancel; only then is the run
        // released.
        while (m_run.Poll() == LpRunEnd::Going)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_run.Release(this);
}

// Derived constructors call this once their own choices exist, passing them as the top part. Until
// then m_progress is null, which is why the progress methods test it.
void CLpDesignDialog::BuildControls(wxSizer* top, const wxString& startLabel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (top) sizer->Add(top, 0, wxALL | wxEXPAND, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Objective"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             6);
    m_objective =
        new wxTextCtrl(this, IDC_OBJECTIVE, "", wxDefaultPosition, wxSize(220, -1), wxTE_READONLY);
    row->Add(m_objective, 1);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    m_progress = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(m_progress, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 8);
    m_log = new wxListBox(this, IDC_LOG, wxDefaultPosition, wxSize(600, 240));
    sizer->Add(m_log, 1, wxALL | wxEXPAND, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Start carries the id wxID_OK, but its handler does not skip the event, so Enter begins a
    // solve instead of closing the dialog.
    m_start = new wxButton(this, wxID_OK, startLabel);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    m_resume = new wxButton(this, IDC_RESUME, "Resume");
    m_finish = new wxButton(this, IDC_FINISH, "Finish");
    for (auto* b : {m_start, m_cancel, m_resume, m_finish}) buttons->Add(b, 0, wxRIGHT, 6);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    m_start->SetDefault();
    SetSizerAndFit(sizer);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnResume(); }, IDC_RESUME);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFinish(); }, IDC_FINISH);
}

void CLpDesignDialog::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();  // the base transfers the data
}

std::vector<std::string> CLpDesignDialog::LogLines() const
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < m_log->GetCount(); ++i)
        lines.push_back(m_log->GetString(i).utf8_string());
    return lines;
}

void CLpDesignDialog::OnSolverMessage(const core::SolverMessage& message)
{
    // Progress overwrites a single field and stays out of the log, which would otherwise fill with
    // numbers. The text is padded to eight characters: 12.5 becomes two spaces and 12.500.
    if (message.code == core::kSolverProgress) {
        char text[64];
        std::snprintf(text, sizeof text, "%8.3f", message.objective);
        m_objective->ChangeValue(text);
    } else {
        AddLogLine(message.text);
    }
}

void CLpDesignDialog::AddLogLine(const std::string& line)
{
    // Solver lines may end in line breaks, which have no place in a list row.
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    m_log->Append(wxString::FromUTF8(text));
    // Scrolls so that the newest line is in view.
    m_log->SetFirstItem(static_cast<int>(m_log->GetCount()) - 1);
}

void CLpDesignDialog::TakeMessages()
{
    m_run.TakeMessages();
}

void CLpDesignDialog::CloseWith(int code)
{
    m_timer.Stop();
    m_closed = true;
    // EndModal is valid only for a dialog shown with ShowModal. Otherwise the dialog is just
    // hidden with its return code set, and its owner still has to destroy it.
    if (IsModal())
        EndModal(code);
    else {
        SetReturnCode(code);
        Hide();
    }
}

void CLpDesignDialog::OnStart()
{
    // OnStart is also called from code, where a disabled button would not hold it back; this test
    // keeps a second start out.
    if (!m_start->IsEnabled()) return;
    Begin();
}

bool CLpDesignDialog::StartRun(const std::string& jobName, const std::string& text,
                               const std::string& suffix)
{
    std::string error;
    std::string path = core::WriteModelFile(jobName, suffix, text, &error);
    // An empty path means the file was not written, and error then holds the reason.
    if (path.empty()) {
        platform::CurrentPrompt().Message(error);
        return false;
    }
    if (!m_run.Start(path, this)) {
        // No run will read the file now, so it is removed here; after a successful start this
        // dialog does not touch it.
        core::RemoveModelFile(path);
        return false;
    }
    m_runStarted = std::chrono::steady_clock::now();
    ShowProgress("Solving");
    m_timer.Start(kTimerPeriodMs);
    return true;
}

wxString CLpDesignDialog::ProgressText() const
{
    return m_progress ? m_progress->GetLabel() : wxString();
}

void CLpDesignDialog::ShowProgress(const char* state)
{
    if (!m_progress) return;
    // The steady clock keeps the elapsed time right when the system time is changed during a
    // solve.
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now() - m_runStarted)
                                  .count();
    // 59 seconds read "59 s" and 125 seconds read "2 min 5 s".
    const wxString time = seconds >= 60
                              ? wxString::Format("%lld min %lld s", seconds / 60, seconds % 60)
                              : wxString::Format("%lld s", seconds);
    const wxString text =
        wxString::Format("%s: %lld iterations, %s", state, m_run.Iterations(), time);
    // An unchanged label is not set again, which spares a repaint.
    if (text != m_progress->GetLabel()) m_progress->SetLabel(text);
}

void CLpDesignDialog::OnCancelButton()
{
    // Leaving a running solve takes two presses: the first asks it to stop, and one made after it
    // has ended closes the dialog.
    if (m_run.IsGoing()) {
        m_run.Cancel();  // the solver stops at its next poll; the timer reports
        return;
    }
    CloseWith(CancelCode());
}

void CLpDesignDialog::OnResume()
{
    if (m_run.IsGoing()) return;
    if (m_run.Resume(this)) {
        // The shown time starts again at zero, so it covers the resumed part only.
        m_runStarted = std::chrono::steady_clock::now();
        ShowProgress("Solving");
        m_timer.Start(kTimerPeriodMs);
    }
}

void CLpDesignDialog::OnFinish()
{
    if (m_run.IsGoing()) return;
    // The run is finished before the dialog closes, and the return code tells the caller that this
    // was not a cancel.
    m_run.Finish();
    CloseWith(FinishCode());
}

void CLpDesignDialog::OnTimer()
{
    m_run.TakeMessages();
    LpRunEnd end = m_run.Poll();
    if (end == LpRunEnd::Going) {
        ShowProgress(m_run.IsStopAsked() ? "Stopping" : "Solving");
        return;
    }
    // Stopped before any message box opens: its event loop would let the timer fire again and
    // report the same end twice.
    m_timer.Stop();
    // Taken a second time because the worker may have queued its last lines between the first
    // taking and the poll; they belong in the log before the end is told.
    m_run.TakeMessages();
    if (end == LpRunEnd::Idle) return;
    ShowProgress(end == LpRunEnd::Solved    ? "Solved"
                 : end == LpRunEnd::Stopped ? "Stopped"
                                            : "Ended");
    auto& prompt = platform::CurrentPrompt();
    if (end == LpRunEnd::ReadFailed) {
        // Told here, on the UI thread; the dialog is idle again.
        prompt.Message(m_run.Error());
        return;
    }
    if (end == LpRunEnd::NoModel) {
        prompt.Message(core::kMsgNotStarted);
        return;
    }
    // Reading failures and missing models are dealt with above, so derived classes see only the
    // ends of a real solve.
    Ended(end);
}

// ---- plane grading ----------------------------------------------------------------

CGradeAPlane::CGradeAPlane(wxWindow* parent) : CLpDesignDialog(parent, kRunClass, kCaption)
{
    auto* panel = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts a new group, which the next button joins, so exactly one of the two is
    // chosen.
    m_leastSquares =
        new wxRadioButton(this, IDC_LEAST_SQUARES,
                          "Solve by least squares plane - move plane to balance cut/fill/borrow",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_linear = new wxRadioButton(this, IDC_LINEAR_PROGRAM,
                                 "Solve by linear programming - less volume but takes longer");
    panel->Add(m_leastSquares, 0, wxBOTTOM, 4);
    panel->Add(m_linear, 0);
    BuildControls(panel, "Start");
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        m_leastSquares->SetValue(m_method == 0);
        m_linear->SetValue(m_method != 0);
        // Put off until this event has been handled, because the least squares path closes the
        // dialog from inside OnStart.
        if (m_autoStart) CallAfter([this] { OnStart(); });
    });
}

void CGradeAPlane::Init(CBrantlowDoc& doc, Basetri& model)
{
    // Only the address is kept, so the job must outlive the dialog.
    m_doc = &doc;
    m_grading = std::make_unique<gridlp::CPlaneGrading>(doc, model);
}

void CGradeAPlane::SetSolution(int mode)
{
    // Mode 0 waits for the user with least squares chosen, 1 starts least squares at once, and 2
    // starts linear programming at once. Call it before the dialog is shown, as the init handler
    // reads both members.
    if (mode != 0) m_autoStart = true;
    m_method = mode == 2 ? 1 : 0;
}

void CGradeAPlane::Begin()
{
    if (!m_grading) return;
    // The buttons have the last word, so a user's choice replaces the one from SetSolution.
    m_method = m_linear->GetValue() ? 1 : 0;
    m_grading->m_section = m_section;
    m_grading->m_hinged = m_hinged;
    m_grading->m_hingedSections = m_hingedSections;
    m_grading->m_hingeLinks = m_hingeLinks;
    if (m_method == 0) {
        // Solved directly on the UI thread, with no model file, worker or timer, so the dialog can
        // close straight away.
        m_grading->GradeByLeastSquares();
        MarkGraded();
        CloseWith(wxID_OK);
        return;
    }
    m_start->Disable();  // for the rest of the dialog's life
    std::string text;
    if (!m_grading->WriteModel(text)) return;
    StartRun(m_doc->GetJobName(), text);
}

void CGradeAPlane::Ended(LpRunEnd end)
{
    auto& prompt = platform::CurrentPrompt();
    if (end == LpRunEnd::Stopped) {
        prompt.Message(core::kMsgStopped);
        return;
    }
    if (end == LpRunEnd::LowAccuracy) {
        prompt.Message(core::kMsgLowAccuracy);
        return;
    }
    if (end != LpRunEnd::Solved) {
        prompt.Message(core::kMsgNoFeasible);
        return;
    }
    m_grading->ApplySolution(m_run.ColumnNames(), m_run.ColumnValues());
    // Only after ApplySolution, which reads these columns.
    m_run.ClearColumns();
    MarkGraded();
    // Otherwise the dialog stays open with its log, and the job is already graded.
    if (m_closeWhenDone) CloseWith(wxID_OK);
}

// ---- constrained section grading ------------------------------------------------------

CGradeConstrainedSection::CGradeConstrainedSection(wxWindow* parent)
    : CLpDesignDialog(parent, kRunClass, kCaption)
{
    m_run.SetScaling(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "Hit Cancel key to stop processing. Hit cancel again to leave."));
    BuildControls(top, "OK");
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        CallAfter([this] { OnStart(); });  // always: there is no choice to make first
    });
}

CGradeConstrainedSection::~CGradeConstrainedSection() = default;

void CGradeConstrainedSection::Init(CBrantlowDoc& doc, const Basetri& model)
{
    m_doc = &doc;
    // The grading is built on a private copy of the triangles, tied to the job's own points, so
    // the caller's model stays as it was.
    m_model = std::make_unique<Basetri>();
    m_model->CopyFrom(model);
    m_model->SetPointDatabase(&doc.m_points);
    m_grading = std::make_unique<gridlp::CConstrainedSectionGrading>(doc, *m_model);
}

void CGradeConstrainedSection::Begin()
{
    if (!m_grading) return;
    m_start->Disable();
    auto& g = *m_grading;
    g.m_allSections = m_allSections;
    g.m_allWay = m_allWay;
    g.m_hinged = m_hinged;
    g.m_section = m_section;
    g.m_hingedSections = m_hingedSections;
    g.m_tolerance = m_tolerance;
    std::string text;
    std::vector<std::string> lines;
    auto prepared = g.WriteModel(text, lines);
    // Logged before the outcome is looked at, so the lines are on show even when no run follows.
    for (const auto& line : lines) AddLogLine(line);
    // Copied out for the caller to read from the dialog, whatever the preparation gave.
    m_fineTune = g.m_fineTune;
    m_warnings = g.m_warnings;
    if (prepared == gridlp::CConstrainedSectionGrading::Prepared::NothingToDo) {
        // A code of its own lets the caller tell "nothing to do" from a cancel.
        CloseWith(kNothingDone);
        return;
    }
    if (prepared != gridlp::CConstrainedSectionGrading::Prepared::Written) return;
    StartRun(m_doc->GetJobName(), text);
}

void CGradeConstrainedSection::Ended(LpRunEnd end)
{
    if (end == LpRunEnd::Solved) {
        m_grading->ApplySolution(m_run.ColumnNames(), m_run.ColumnValues());
        m_run.ClearColumns();
        MarkGraded();
        if (m_closeWhenDone) CloseWith(wxID_OK);
        return;
    }
    // Dropped without being applied, so an unfinished answer never reaches the job.
    m_run.ClearColumns();
    // Ends other than a stop, low accuracy included, are told as no solution, where the plane
    // dialog has a separate message for low accuracy.
    platform::CurrentPrompt().Message(end == LpRunEnd::Stopped ? core::kMsgStopped
                                                               : gridlp::kNoSolution);
}

void CGradeConstrainedSection::OnSolverMessage(const core::SolverMessage& message)
{
    if (message.code == core::kSolverProgress) {
        // Only reports whose count is a multiple of 100 are shown: 200 updates the field and 250
        // is passed over.
        if (message.iterations % 100 != 0) return;
        char text[96];
        std::snprintf(text, sizeof text, "iter:%d obj:%8.3f", static_cast<int>(message.iterations),
                      message.objective);
        m_objective->ChangeValue(text);
    } else {
        AddLogLine(message.text);
    }
}

}  // namespace gridlpui
