// The Message pane: a list of text lines the surface builders and other
// reports fill, one item per line, never emptied while the program runs.
#pragma once

#include <wx/panel.h>

#include <string>

class wxListBox;

class CMessageView : public wxPanel {
public:
    CMessageView(wxWindow* parent, wxWindowID id, const wxSize& size);

    // One item per line-feed separated part of the text.
    void AddText(const std::string& text);
    void AdjustLayout();

    wxListBox* GetList() const { return m_list; }

private:
    void OnSize(wxSizeEvent& event);

    wxListBox* m_list = nullptr;
};
