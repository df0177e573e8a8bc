// "Data Thinning" by minimum distance: the dialog over CMinDistDataThinning.
//
// Check counts what a thinning would remove and changes nothing. OK saves the
// job under a new name first when "Create New Job (recommended)" is ticked
// (when the user abandons that, nothing is thinned and the dialog stays open),
// then thins and closes with OK; a run cancelled on the way closes with
// Cancel. While a run goes on, the dialog's events are let through between
// points: Cancel (or Esc) asks the run to stop and closes the dialog with
// Cancel once it has; Check and OK are refused.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "surface/MinDistThinning.h"

class CBrantlowDoc;
class wxCheckBox;
class wxGauge;
class wxTextCtrl;
class wxButton;

class CMinDistDataThinningDlg : public wxDialog {
public:
    enum {
        IDD = 1331,
        IDC_CREATE_NEW_JOB = 1189,
        IDC_EXISTING_SIZE = 1190,
        IDC_NEW_SIZE = 268,
        IDC_MIN_DISTANCE = 1000,
        IDC_PROGRESS_TEXT = 1038,
        IDC_PROGRESS = 1039,
        IDC_CHECK = 287,
    };
    static constexpr int kCancelTimer = 1;
    static constexpr int kCancelTimerPeriodMs = 1000;
    static constexpr const char* kCaption = "Data Thinning";
    static constexpr const char* kNotSaved =
        "The job was not saved under a new name - no point has been removed";
    static constexpr const char* kCancelled = "Thinning cancelled - no point has been removed";

    // Saves the job under a new name; true when it was saved.
    using SaveAs = std::function<bool(CBrantlowDoc& doc, wxWindow* parent)>;

    CMinDistDataThinningDlg(CBrantlowDoc& doc, wxWindow* parent);
    ~CMinDistDataThinningDlg() override;

    // The file dialog "Database (*.qrvdat)" and CBrantlowDoc::SaveAs.
    static bool AskAndSaveAs(CBrantlowDoc& doc, wxWindow* parent);
    void SetSaveAs(SaveAs saveAs) { m_saveAs = std::move(saveAs); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void OnCheck();
    void OnOkButton();
    void OnCancelButton();
    void OnTimer();

    CMinDistDataThinning& Thinning() { return m_thinning; }
    wxCheckBox* CreateNewJobCtrl() const { return m_createNewJob; }
    wxTextCtrl* ExistingSizeCtrl() const { return m_existingSize; }
    wxTextCtrl* NewSizeCtrl() const { return m_newSize; }
    wxTextCtrl* MinDistanceCtrl() const { return m_minDistance; }
    wxTextCtrl* ProgressTextCtrl() const { return m_progressText; }
    wxGauge* ProgressCtrl() const { return m_progress; }
    bool IsCancelTimerRunning() const { return m_timer.IsRunning(); }

private:
    class GaugeProgress;
    CMinDistDataThinning::RunResult RunOnce();
    // Stops the cancel timer and closes with the code.
    void Finish(int code);

    CMinDistDataThinning m_thinning;
    SaveAs m_saveAs;
    wxTimer m_timer;
    std::unique_ptr<GaugeProgress> m_sink;
    wxCheckBox* m_createNewJob = nullptr;
    wxTextCtrl* m_existingSize = nullptr;
    wxTextCtrl* m_newSize = nullptr;
    wxTextCtrl* m_minDistance = nullptr;
    wxTextCtrl* m_progressText = nullptr;
    wxGauge* m_progress = nullptr;
};
