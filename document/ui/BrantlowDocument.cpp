#include "document/ui/BrantlowDocument.h"

#include <wx/filename.h>

#include <map>

wxIMPLEMENT_DYNAMIC_CLASS(CBrantlowDocument, wxDocument);

CBrantlowDocument::CBrantlowDocument() : m_job(std::make_unique<CBrantlowDoc>()) {}

namespace {

std::map<int, CBrantlowDocument::CloseObserver>& CloseObservers()
{
    static std::map<int, CBrantlowDocument::CloseObserver> observers;
    return observers;
}

}  // namespace

CBrantlowDocument::~CBrantlowDocument()
{
    NotifyClosing();
}

int CBrantlowDocument::AddCloseObserver(CloseObserver observer)
{
    static int next = 0;
    CloseObservers()[++next] = std::move(observer);
    return next;
}

void CBrantlowDocument::RemoveCloseObserver(int id)
{
    CloseObservers().erase(id);
}

void CBrantlowDocument::NotifyClosing()
{
    if (m_closingNotified)
        return;
    m_closingNotified = true;
    // A copy: an observer may remove itself.
    const auto observers = CloseObservers();
    for (const auto& [id, observer] : observers)
        if (observer)
            observer(*this);
}

bool CBrantlowDocument::OnNewDocument()
{
    if (!m_job->OnNewDocument())
        return false;
    return wxDocument::OnNewDocument();
}

bool CBrantlowDocument::OnOpenDocument(const wxString& filename)
{
    if (!m_job->OnOpenDocument(filename.utf8_string()))
        return false;
    SetTitle(wxFileName(filename).GetName());
    SetFilename(filename, true);
    wxDocument::Modify(false);
    m_savedYet = true;
    UpdateAllViews();
    return true;
}

bool CBrantlowDocument::OnSaveDocument(const wxString& filename)
{
    if (!m_job->OnSaveDocument(filename.utf8_string()))
        return false;
    wxDocument::Modify(false);
    SetFilename(filename);
    m_savedYet = true;
    return true;
}

bool CBrantlowDocument::OnCloseDocument()
{
    NotifyClosing();
    m_job->OnCloseDocument();
    return wxDocument::OnCloseDocument();
}

bool CBrantlowDocument::IsModified() const
{
    return m_job->IsModified();
}

void CBrantlowDocument::Modify(bool modified)
{
    m_job->SetModifiedFlag(modified);
    wxDocument::Modify(modified);
}
