/*
 * Shows messages in a list box inside a white panel and refits it as the panel is resized; added
 * text is split into lines, each appended as its own row.
 */
#include "shell/ui/MessageView.h"

#include <wx/listbox.h>
#include <wx/toplevel.h>
#include <wx/app.h>

#include "shell/FrameRules.h"
#include "kit/ui/ShellIds.h"

using shell::SplitMessageLines;

CMessageView::CMessageView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
    SetBackgroundColour(*wxWHITE);
    // Window numbers above 32767 are not taken at creation; the list keeps its number all the same.
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_SINGLE | wxLB_NEEDED_SB | wxBORDER_SUNKEN);
    m_list->SetId(kit::kMessageList);
    Bind(wxEVT_SIZE, &CMessageView::OnSize, this);
    AdjustLayout();
}

void CMessageView::OnSize(wxSizeEvent& event)
{
    AdjustLayout();
    event.Skip();
}

void CMessageView::AdjustLayout()
{
    if (!m_list) return;
    // While the main window is minimized its sizes mean nothing, so the list keeps its last
    // bounds.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow());
        top && top->IsIconized())
        return;
    const wxSize client = GetClientSize();
    // A 200 by 100 client area gives a 190 by 80 list; without the clamp, a width of 9 would give
    // -1, which wxWidgets reads as "default".
    m_list->SetSize(5, 5, std::max(0, client.x - 10), std::max(0, client.y - 20));
}

void CMessageView::AddText(const std::string& text)
{
    for (const std::string& line : SplitMessageLines(text))
        m_list->Append(wxString::FromUTF8(line));
}
