/*
 * Joins the wxWidgets document to the job object it owns, which does the actual reading and
 * writing. Menu commands and document overrides call the job first and update the wx title, file
 * name and modified flag only after it succeeds. Before a save, an archive or a close, the write
 * observers are called; closing then calls the close observers, once per document. Both observer
 * lists and the Save As chooser are static and shared by all documents, while the flag that
 * closing was told belongs to each document and silences both kinds of call afterwards.
 */
#include "document/ui/BrantlowDocument.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <map>

#include "core/Text.h"
#include "document/JobArchive.h"
#include "document/ui/ArchiveContents.h"

using document::kCommandArchive;
using document::kCommandFeet;
using document::kCommandMeters;
using document::kCommandRestoreArchive;
using document::kCommandSurveyFeet;
using documentui::ArchiveCommand;
using documentui::kJobFileFilter;
using documentui::RestoreArchiveCommand;

wxIMPLEMENT_DYNAMIC_CLASS(CBrantlowDocument, wxDocument);

namespace {

constexpr int kCommandSave = 57603;
constexpr int kCommandSaveAs = 57604;

// A local static is built at first use, so a chooser can be installed before any document exists.
CBrantlowDocument::SaveAsChooser& SaveAsChooserSlot()
{
    static CBrantlowDocument::SaveAsChooser chooser;
    return chooser;
}

std::string ShowSaveAsDialog(wxWindow* parent, const std::string& current)
{
    const wxFileName file(wxString::FromUTF8(current));
    wxFileDialog dlg(parent, "Save As", file.GetPath(), file.GetFullName(), kJobFileFilter,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Cancel gives an empty string; replacing an existing file has already been confirmed in the
    // dialog.
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
}

}  // namespace

CBrantlowDocument::CBrantlowDocument() : m_job(std::make_unique<CBrantlowDoc>())
{
    auto enabled = [](wxUpdateUIEvent& event) { event.Enable(true); };
    Bind(wxEVT_MENU, &CBrantlowDocument::OnSave, this, kCommandSave);
    Bind(wxEVT_MENU, &CBrantlowDocument::OnSaveAs, this, kCommandSaveAs);
    Bind(wxEVT_MENU, &CBrantlowDocument::OnArchive, this, kCommandArchive);
    Bind(wxEVT_MENU, &CBrantlowDocument::OnRestore, this, kCommandRestoreArchive);
    // These four commands stay enabled whatever the state of the job.
    for (int id : {kCommandSave, kCommandSaveAs, kCommandArchive, kCommandRestoreArchive})
        Bind(wxEVT_UPDATE_UI, enabled, id);
    // The three unit commands share their handlers, which tell them apart by the event's id.
    for (int id : {kCommandMeters, kCommandFeet, kCommandSurveyFeet}) {
        Bind(wxEVT_MENU, &CBrantlowDocument::OnUnits, this, id);
        Bind(wxEVT_UPDATE_UI, &CBrantlowDocument::OnUpdateUnits, this, id);
    }
}

void CBrantlowDocument::SetSaveAsChooser(SaveAsChooser chooser)
{
    SaveAsChooserSlot() = std::move(chooser);
}

wxWindow* CBrantlowDocument::DialogParent() const
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void CBrantlowDocument::OnSave(wxCommandEvent&)
{
    NotifyWriting();
    // The qualified call clears the wx flag alone; the override would set the job's flag too.
    // After a failed save the document still counts as modified.
    if (m_job->OnFileSave()) wxDocument::Modify(false);
}

std::string CBrantlowDocument::ChooseSaveAsPath(wxWindow* parent, const std::string& current)
{
    // An installed chooser replaces the dialog entirely and, like it, returns the path as text.
    const SaveAsChooser& chooser = SaveAsChooserSlot();
    // The name as typed, with ".qrvdat" once.
    return core::TypedFileName(
        chooser ? chooser(parent, current) : ShowSaveAsDialog(parent, current), ".qrvdat");
}

void CBrantlowDocument::OnSaveAs(wxCommandEvent&)
{
    NotifyWriting();
    const std::string chosen = ChooseSaveAsPath(DialogParent(), m_job->GetPathName());
    if (chosen.empty() || !m_job->SaveAs(chosen)) return;
    // Read back from the job after saving, so that the title, file name and history show the path
    // the job really has.
    const wxString path = wxString::FromUTF8(m_job->GetPathName());
    SetTitle(wxFileName(path).GetName());
    SetFilename(path, true);
    wxDocument::Modify(false);
    if (wxDocManager* docs = GetDocumentManager()) docs->AddFileToHistory(path);
}

void CBrantlowDocument::OnArchive(wxCommandEvent&)
{
    // Observers go first, so what they still hold can reach the job before it is archived.
    NotifyWriting();
    ArchiveCommand(DialogParent(), *m_job);
}

void CBrantlowDocument::OnRestore(wxCommandEvent&)
{
    // The views are left alone when no copy was restored.
    if (RestoreArchiveCommand(DialogParent(), *m_job)) UpdateAllViews();
}

void CBrantlowDocument::OnUnits(wxCommandEvent& event)
{
    m_job->RunUnitCommand(event.GetId());
    UpdateAllViews();
}

void CBrantlowDocument::OnUpdateUnits(wxUpdateUIEvent& event)
{
    const int code = CBrantlowDoc::UnitCodeOfCommand(event.GetId());
    event.Enable(true);
    // The check mark follows the job's current unit rather than the last command clicked.
    event.Check(m_job->m_nLengthUnit2 == code);
}

namespace {

std::map<int, CBrantlowDocument::CloseObserver>& CloseObservers()
{
    static std::map<int, CBrantlowDocument::CloseObserver> observers;
    return observers;
}

std::map<int, CBrantlowDocument::WriteObserver>& WriteObservers()
{
    static std::map<int, CBrantlowDocument::WriteObserver> observers;
    return observers;
}

}  // namespace

// Covers a document deleted without OnCloseDocument; after a normal close the flag makes this do
// nothing. The body runs before the members are destroyed, so observers can still use the job.
CBrantlowDocument::~CBrantlowDocument()
{
    NotifyClosing();
}

int CBrantlowDocument::AddCloseObserver(CloseObserver observer)
{
    // Ids start at 1 and are not reused after a removal. Write observers count separately, so the
    // same number can occur in both lists and must go back to the matching Remove method.
    static int next = 0;
    CloseObservers()[++next] = std::move(observer);
    return next;
}

void CBrantlowDocument::RemoveCloseObserver(int id)
{
    CloseObservers().erase(id);
}

int CBrantlowDocument::AddWriteObserver(WriteObserver observer)
{
    static int next = 0;
    WriteObservers()[++next] = std::move(observer);
    return next;
}

void CBrantlowDocument::RemoveWriteObserver(int id)
{
    WriteObservers().erase(id);
}

void CBrantlowDocument::NotifyWriting()
{
    if (m_closingNotified) return;
    // Iterates over a copy, so an observer may add or remove observers during the call; one
    // removed midway is still called this time. The map's order makes it the order of
    // registration.
    const auto observers = WriteObservers();
    for (const auto& [id, observer] : observers)
        if (observer) observer(*this);
}

void CBrantlowDocument::NotifyClosing()
{
    if (m_closingNotified) return;
    // Set before the loop, so an observer that leads back here does not start a second round.
    m_closingNotified = true;
    // A copy: an observer may remove itself.
    const auto observers = CloseObservers();
    for (const auto& [id, observer] : observers)
        if (observer) observer(*this);
}

bool CBrantlowDocument::OnNewDocument()
{
    if (!m_job->OnNewDocument()) return false;
    return wxDocument::OnNewDocument();
}

bool CBrantlowDocument::OnOpenDocument(const wxString& filename)
{
    if (!m_job->OnOpenDocument(filename.utf8_string())) return false;
    SetTitle(wxFileName(filename).GetName());
    SetFilename(filename, true);
    wxDocument::Modify(false);
    // Marks the file as already on disk, so that a later wx Save writes to it instead of asking
    // for a name.
    m_savedYet = true;
    UpdateAllViews();
    return true;
}

bool CBrantlowDocument::OnSaveDocument(const wxString& filename)
{
    NotifyWriting();
    if (!m_job->OnSaveDocument(filename.utf8_string())) return false;
    wxDocument::Modify(false);
    SetFilename(filename);
    m_savedYet = true;
    return true;
}

// The order matters: write observers are called while writing is still possible, since
// NotifyClosing silences them. Close observers then see the job before it is closed, and the wx
// part goes last.
bool CBrantlowDocument::OnCloseDocument()
{
    NotifyWriting();
    NotifyClosing();
    m_job->OnCloseDocument();
    return wxDocument::OnCloseDocument();
}

// The job's flag decides, so changes made directly in the job count even when wx was not told of
// them.
bool CBrantlowDocument::IsModified() const
{
    return m_job->IsModified();
}

void CBrantlowDocument::Modify(bool modified)
{
    m_job->SetModifiedFlag(modified);
    wxDocument::Modify(modified);
}
