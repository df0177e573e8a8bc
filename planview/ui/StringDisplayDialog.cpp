/*
 * Shows the string folders as a tree whose icons give each one's display state, and edits a model
 * instead of the tree itself. Clicks and the two buttons change the model, then ShowImages copies
 * its states to the icons; a deletion rebuilds the whole tree. m_items ties tree items to model
 * positions, so it must be refilled whenever the items are. OnOk applies the model and writes the
 * caller's switch.
 */
#include "planview/ui/StringDisplayDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "document/BrantlowDoc.h"

namespace planviewui {

namespace {

// The check images: an empty box, a grey tick, a black tick.
wxBitmap CheckImage(int kind)
{
    // Drawn on white because the image list masks white out, leaving just the box and tick.
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(2, 2, 12, 12);
    if (kind > 0) {
        dc.SetPen(wxPen(kind == 1 ? wxColour(150, 150, 150) : *wxBLACK, 2));
        dc.DrawLine(4, 8, 7, 11);
        dc.DrawLine(7, 11, 12, 4);
    }
    // The bitmap must be released from the DC before it is handed out for use elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace

CStringDisplay::CStringDisplay(CBrantlowDoc& doc, bool& stringsShown, wxWindow* parent)
    : wxDialog(parent, 408, "String Display", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_stringsShown(stringsShown)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pDisplayStrings = new wxCheckBox(this, IDC_DISPLAY_STRINGS, "Display Strings");
    m_pDisplayStrings->SetValue(m_stringsShown);
    row->Add(m_pDisplayStrings, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    row->Add(new wxButton(this, IDC_DISPLAY_NONE, "Display None"), 0, wxRIGHT, 6);
    row->Add(new wxButton(this, IDC_DISPLAY_ALL, "Display All"));
    top->Add(row, 0, wxALL, 10);
    m_tree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxSize(460, 240),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    auto* images = new wxImageList(16, 16, true, 3);
    // Added in the order 0, 1, 2, so the model's state is directly the image index: none, some,
    // all.
    for (int kind = 0; kind < 3; ++kind) images->Add(CheckImage(kind), *wxWHITE);
    // AssignImageList gives the tree ownership, so the list is not deleted here.
    m_tree->AssignImageList(images);
    top->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_model.Fill(m_doc);
    Rebuild();

    // Only states change, so refreshing the icons is enough; a rebuild would collapse the folders
    // and lose the selection.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.SetAll(0), ShowImages(); },
        IDC_DISPLAY_NONE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.SetAll(2), ShowImages(); },
        IDC_DISPLAY_ALL);
    // This handler does not skip the event, so it replaces wxDialog's own OK handling and OnOk has
    // to close the dialog itself.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    // Reacts to hits on the icon only; Skip keeps the tree's normal selecting and expanding.
    m_tree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        const wxTreeItemId item = m_tree->HitTest(e.GetPosition(), flags);
        if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMICON)) ClickIcon(item);
        e.Skip();
    });
    m_tree->Bind(wxEVT_TREE_KEY_DOWN, [this](wxTreeEvent& e) {
        if (e.GetKeyCode() == WXK_DELETE || e.GetKeyCode() == WXK_NUMPAD_DELETE)
            DeleteSelected();
        else
            e.Skip();
    });
    m_tree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        wxMenu menu;
        menu.Append(IDC_DELETE, "Delete");
        // Dismissing the menu returns a different id, so nothing is deleted.
        if (m_tree->GetPopupMenuSelectionFromUser(menu, wxPoint(100, 40)) == IDC_DELETE)
            DeleteSelected();
        e.Skip();
    });
}

int CStringDisplay::DoModal()
{
    return ShowModal();
}

// Deleting the items makes their ids invalid, hence the map is emptied with them. The hidden root
// is not entered in it.
void CStringDisplay::Rebuild()
{
    m_tree->DeleteAllItems();
    m_items.clear();
    const wxTreeItemId root = m_tree->AddRoot("strings");
    const auto& folders = m_model.Folders();
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const wxTreeItemId item =
            m_tree->AppendItem(root, wxString::FromUTF8(folders[f].name), folders[f].image);
        // The pair is folder and string index, with -1 for the folder itself: the third string of
        // the second folder is {1, 2}.
        m_items[item.GetID()] = {static_cast<int>(f), -1};
        for (std::size_t s = 0; s < folders[f].texts.size(); ++s) {
            const wxTreeItemId child = m_tree->AppendItem(
                item, wxString::FromUTF8(folders[f].texts[s]), folders[f].images[s]);
            m_items[child.GetID()] = {static_cast<int>(f), static_cast<int>(s)};
        }
    }
}

void CStringDisplay::ShowImages()
{
    for (const auto& [id, where] : m_items) {
        const auto& folder = m_model.Folders()[static_cast<std::size_t>(where.first)];
        const int image =
            where.second < 0 ? folder.image : folder.images[static_cast<std::size_t>(where.second)];
        const wxTreeItemId item(id);
        // Both icons are set, otherwise a selected item could go on showing its former state.
        m_tree->SetItemImage(item, image, wxTreeItemIcon_Normal);
        m_tree->SetItemImage(item, image, wxTreeItemIcon_Selected);
    }
}

std::pair<int, int> CStringDisplay::ItemOf(const wxTreeItemId& item) const
{
    const auto it = m_items.find(item.GetID());
    // An item not in the map, such as the root, gives {-1, -1}, and callers stop on the negative
    // folder.
    return it == m_items.end() ? std::pair{-1, -1} : it->second;
}

void CStringDisplay::ClickIcon(const wxTreeItemId& item)
{
    const auto [folder, string] = ItemOf(item);
    if (folder < 0) return;
    if (string < 0)
        m_model.ClickFolder(folder);
    else
        m_model.ClickString(folder, string);
    // All icons are refreshed, not just the clicked one, since a click can affect a folder and its
    // strings together.
    ShowImages();
}

void CStringDisplay::DeleteSelected()
{
    const wxTreeItemId item = m_tree->GetSelection();
    if (!item.IsOk()) return;
    const auto [folder, string] = ItemOf(item);
    if (folder < 0) return;
    const bool deleted = string < 0 ? m_model.DeleteFolder(m_doc, folder)
                                    : m_model.DeleteString(m_doc, folder, string);
    // Positions after the deleted entry shift, so the map has to be rebuilt too; a declined
    // deletion leaves the tree alone.
    if (deleted) Rebuild();
}

void CStringDisplay::OnOk()
{
    m_model.Apply();
    // Writes through the reference to the caller's switch before the dialog ends, so the value is
    // ready when DoModal returns.
    m_stringsShown = m_pDisplayStrings->GetValue();
    EndModal(wxID_OK);
}

}  // namespace planviewui
