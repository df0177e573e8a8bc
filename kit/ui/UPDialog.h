// Long work on a worker thread under a small modal progress dialog with a
// text line, a progress bar and a Cancel button.
//
// The dialog ends only once the worker has stopped: Cancel asks the work to
// stop and waits for it, so nothing the caller handed over is used after
// DoModal returns. A work function that had already returned when Cancel was
// pressed keeps its outcome.
#pragma once

#include "kit/ProgressWorker.h"

#include <wx/window.h>

#include <string>

class wxButton;
class wxDialog;
class wxGauge;
class wxStaticText;
class wxTimer;

class CUPDialog {
public:
    // Results of DoModal.
    static constexpr int kSucceeded = 1;
    static constexpr int kFailed = 2;
    static constexpr int kNoThread = 3;
    static constexpr int kCancelled = 0x10002;
    static constexpr int kTerminationWaitMs = 500;

    CUPDialog(wxWindow* parent, ProgressWorkFunction work, void* userArg, const std::string& title,
              bool cancelAllowed = true);
    virtual ~CUPDialog();
    CUPDialog(const CUPDialog&) = delete;
    CUPDialog& operator=(const CUPDialog&) = delete;

    int DoModal();

    const std::string& GetTitle() const { return m_title; }
    ProgressWorkerContext& GetContext() { return m_context; }

    // While the dialog is up (for tests and callers that watch it).
    wxDialog* GetDialog() const { return m_pDialog; }
    wxButton* GetCancelButton() const { return m_pCancel; }
    std::string GetShownText() const;
    int GetShownPos() const;
    // Presses Cancel (or the window's Close).
    void Cancel();

    // Test hook: the worker thread cannot be created.
    bool m_bFailThreadForTesting = false;

protected:
    // Called when the dialog initialises, after its own set-up.
    virtual void OnInitDialog() {}

private:
    void Cleanup();
    void OnTimer();
    void SetCancelEnabled(bool enabled);

    wxWindow* m_pParent;
    bool m_bCancelAllowed;
    std::string m_title;
    ProgressWorkerContext m_context;
    ProgressWorker m_worker;

    wxDialog* m_pDialog = nullptr;
    wxStaticText* m_pText = nullptr;
    wxGauge* m_pGauge = nullptr;
    wxButton* m_pCancel = nullptr;
    wxTimer* m_pTimer = nullptr;
    bool m_bCancelling = false;
    bool m_bSecondNotice = false;
    long long m_cancelStartMs = 0;
    int m_result = 0;
};
