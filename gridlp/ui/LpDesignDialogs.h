// The LP design dialogs: plane grading ("Grade Plane Section", dialog 156)
// and constrained section grading ("Grade Constrained Section", dialog 157).
//
// Both stand on one run frame (CLpDesignDialog): the model text written to a
// private model file, an LP run of the dialog's class solving it on a worker
// thread, the solver's progress and log lines shown as they come, a 100 ms
// timer noticing the end of the run, and the buttons Start, Cancel (a stop
// request while the solver runs, closing otherwise), Resume and Finish. The
// run state of a class outlives its dialogs, but the model a dialog wrote is
// dropped, with its file, when that dialog closes.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gridlp/ConstrainedGrading.h"
#include "core/LpRun.h"
#include "gridlp/PlaneGrading.h"

class Basetri;
class CBrantlowDoc;
class wxButton;
class wxListBox;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace gridlpui {

class CLpDesignDialog : public wxDialog, public core::ISolverMessageSink {
public:
    enum {
        IDC_OBJECTIVE = 1105,
        IDC_LOG = 1001,
        IDC_RESUME = 1104,
        IDC_FINISH = 287,
    };
    static constexpr int kTimerId = 1;
    static constexpr int kTimerPeriodMs = 100;

    ~CLpDesignDialog() override;

    void OnStart();
    void OnCancelButton();
    void OnResume();
    void OnFinish();
    void OnTimer();

    core::CLpRun& Run() { return m_run; }
    bool IsRunning() const { return m_run.IsGoing(); }
    wxTextCtrl* ObjectiveCtrl() const { return m_objective; }
    // How far the solve has come: its iterations and the time it has taken
    // ("Solving: 3500 iterations, 1 min 23 s"), then how it ended.
    wxString ProgressText() const;
    wxListBox* LogCtrl() const { return m_log; }
    wxButton* StartButton() const { return m_start; }
    // The lines of the log list.
    std::vector<std::string> LogLines() const;
    // How the dialog closed (its return code), once it has.
    bool HasClosed() const { return m_closed; }

protected:
    CLpDesignDialog(wxWindow* parent, const char* runClass, const wxString& caption);
    // Lays out the controls; `top` and `startLabel` differ between the dialogs.
    void BuildControls(wxSizer* top, const wxString& startLabel);

    // Writes the model and starts the run; false (after a message) when the
    // file could not be written. `suffix` ends the model file's name.
    bool StartRun(const std::string& jobName, const std::string& text,
                  const std::string& suffix = ".lpx");
    void AddLogLine(const std::string& line);
    // The objective so far into its box, other lines into the log.
    void OnSolverMessage(const core::SolverMessage& message) override;
    // Closes with the code, modal or not.
    void CloseWith(int code);

    virtual void Begin() = 0;                    // Start pressed
    virtual void Ended(core::LpRunEnd end) = 0;  // the timer saw the run end
    // How Cancel from Idle and Finish close the dialog: with OK only when this
    // dialog put its design into the job (MarkGraded). The run of the class
    // outlives its dialogs, so an earlier dialog's solve says nothing of this one.
    virtual int CancelCode() const { return m_graded ? wxID_OK : wxID_CANCEL; }
    virtual int FinishCode() const { return m_graded ? wxID_OK : wxID_CANCEL; }
    // The dialog wrote its design into the job.
    void MarkGraded() { m_graded = true; }
    bool Graded() const { return m_graded; }

    core::CLpRun& m_run;
    wxTextCtrl* m_objective = nullptr;
    wxListBox* m_log = nullptr;
    wxButton* m_start = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_resume = nullptr;
    wxButton* m_finish = nullptr;
    wxTimer m_timer;
    bool m_closed = false;
    bool m_graded = false;
    wxStaticText* m_progress = nullptr;

private:
    void ShowProgress(const char* state);
    struct Token;
    void OnInitDialog(wxInitDialogEvent& event);
    void TakeMessages();
    std::shared_ptr<Token> m_token;
    std::chrono::steady_clock::time_point m_runStarted{};
};

// Plane grading of Plane sections, least squares or linear programme.
class CGradeAPlane : public CLpDesignDialog {
public:
    enum { IDD = 156, IDC_LEAST_SQUARES = 1360, IDC_LINEAR_PROGRAM = 1361 };
    static constexpr const char* kRunClass = "plane";
    static constexpr const char* kCaption = "Grade Plane Section";

    explicit CGradeAPlane(wxWindow* parent);

    void Init(CBrantlowDoc& doc, Basetri& model);
    // Non-zero: start at once; 2 picks the linear programme.
    void SetSolution(int mode);

    // What the callers set before showing the dialog.
    bool m_autoStart = false;
    bool m_closeWhenDone = false;
    int m_method = 0;
    int m_section = -1;
    bool m_hinged = false;
    std::vector<int> m_hingedSections;
    std::vector<int> m_hingeLinks;

    gridlp::CPlaneGrading* Grading() { return m_grading.get(); }

protected:
    void Begin() override;
    void Ended(core::LpRunEnd end) override;

private:
    CBrantlowDoc* m_doc = nullptr;
    std::unique_ptr<gridlp::CPlaneGrading> m_grading;
    wxRadioButton* m_leastSquares = nullptr;
    wxRadioButton* m_linear = nullptr;
};

// Constrained grading of Variable and All Way sections.
class CGradeConstrainedSection : public CLpDesignDialog {
public:
    enum { IDD = 157 };
    static constexpr const char* kRunClass = "section";
    static constexpr const char* kCaption = "Grade Constrained Section";
    // The dialog's result when the checks found nothing to grade: not OK,
    // so that callers do not go on as if the sections had been graded.
    static constexpr int kNothingDone = wxID_IGNORE;

    explicit CGradeConstrainedSection(wxWindow* parent);
    ~CGradeConstrainedSection() override;

    // Keeps the document and makes the dialog's own copy of the model.
    void Init(CBrantlowDoc& doc, const Basetri& model);
    void SetAllWay() { m_allWay = true; }

    bool m_closeWhenDone = false;
    bool m_allSections = false;
    bool m_allWay = false;
    int m_section = -1;
    bool m_hinged = false;
    std::vector<int> m_hingedSections;
    double m_tolerance = 0.005;
    // For the callers after the dialog.
    bool m_fineTune = true;
    std::string m_warnings;

    void OnSolverMessage(const core::SolverMessage& message) override;
    gridlp::CConstrainedSectionGrading* Grading() { return m_grading.get(); }

protected:
    void Begin() override;
    void Ended(core::LpRunEnd end) override;
    // Cancel leaves whatever the dialog did (the callers put the design back).
    int CancelCode() const override { return wxID_CANCEL; }

private:
    CBrantlowDoc* m_doc = nullptr;
    std::unique_ptr<Basetri> m_model;
    std::unique_ptr<gridlp::CConstrainedSectionGrading> m_grading;
};

}  // namespace gridlpui
