// The job document inside the program's document/view framework: a
// wxDocument that owns the engine's job document and hands the framework's
// open, save and close steps to it.
#pragma once

#include <wx/docview.h>

#include <functional>
#include <memory>

#include "document/BrantlowDoc.h"

namespace documentui {

// The file chooser's filter for job files.
inline constexpr const char* kJobFileFilter = "Database (*.qrvdat)|*.qrvdat";

}  // namespace documentui

class CBrantlowDocument : public wxDocument {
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

    // The path Save As writes to, chosen by the user (empty: cancelled).
    // The program shows the save dialog; tests give their own chooser.
    using SaveAsChooser = std::function<std::string(wxWindow* parent, const std::string& current)>;
    static void SetSaveAsChooser(SaveAsChooser chooser);
    // The new path of a job now at `current`, by the chooser in force: the
    // name as typed, with ".qrvdat" once (core::TypedFileName); empty on Cancel.
    static std::string ChooseSaveAsPath(wxWindow* parent, const std::string& current);

    // Told when a job starts closing (before its data goes), so that windows
    // showing its data let go of it. The id removes the observer.
    using CloseObserver = std::function<void(CBrantlowDocument& doc)>;
    static int AddCloseObserver(CloseObserver observer);
    static void RemoveCloseObserver(int id);

    // Told just before the job is written (Save, Save As, Archive, close), so
    // that windows keeping job data of their own (the plan's grading grids)
    // put it into the job first and it is committed with the rest.
    using WriteObserver = CloseObserver;
    static int AddWriteObserver(WriteObserver observer);
    static void RemoveWriteObserver(int id);

private:
    void NotifyClosing();
    void NotifyWriting();
    // The document's commands: Save, Save As, Archive, Restore and the units.
    void OnSave(wxCommandEvent&);
    void OnSaveAs(wxCommandEvent&);
    void OnArchive(wxCommandEvent&);
    void OnRestore(wxCommandEvent&);
    void OnUnits(wxCommandEvent& event);
    void OnUpdateUnits(wxUpdateUIEvent& event);
    wxWindow* DialogParent() const;

    std::unique_ptr<CBrantlowDoc> m_job;
    bool m_closingNotified = false;

    wxDECLARE_DYNAMIC_CLASS(CBrantlowDocument);
};
