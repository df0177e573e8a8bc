// The job document inside the program's document/view framework: a
// wxDocument that owns the engine's job document and hands the framework's
// open, save and close steps to it.
#pragma once

#include <wx/docview.h>

#include <functional>
#include <memory>

#include "document/BrantlowDoc.h"

class CBrantlowDocument : public wxDocument
{
public:
    CBrantlowDocument();
    ~CBrantlowDocument() override;

    CBrantlowDoc& GetJob() { return *m_job; }
    const CBrantlowDoc& GetJob() const { return *m_job; }

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& filename) override;
    bool OnSaveDocument(const wxString& filename) override;
    // Saves and closes the job (the job's own close sequence).
    bool OnCloseDocument() override;
    // The job saves itself when it closes; the framework asks nothing.
    bool OnSaveModified() override { return true; }
    bool IsModified() const override;
    void Modify(bool modified) override;

    // Told when a job starts closing (before its data goes), so that windows
    // showing its data let go of it. The id removes the observer.
    using CloseObserver = std::function<void(CBrantlowDocument& doc)>;
    static int AddCloseObserver(CloseObserver observer);
    static void RemoveCloseObserver(int id);

private:
    void NotifyClosing();

    std::unique_ptr<CBrantlowDoc> m_job;
    bool m_closingNotified = false;

    wxDECLARE_DYNAMIC_CLASS(CBrantlowDocument);
};
