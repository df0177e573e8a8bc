// "String Display": the job's string folders and their strings in a tree
// with check images (none, some, all drawn); a click on an icon switches a
// folder with its strings, or one string; "Display None" and "Display All"
// switch everything; Delete removes an empty folder or one string. The
// choices and the "Display Strings" switch take effect on OK only.
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <map>
#include <utility>

#include "planview/StringDisplay.h"

class CBrantlowDoc;
class wxCheckBox;

namespace planviewui {

class CStringDisplay : public wxDialog {
public:
    enum {
        IDC_TREE = 1363,
        IDC_DISPLAY_NONE = 1171,
        IDC_DISPLAY_ALL = 1172,
        IDC_DISPLAY_STRINGS = 1173,
        IDC_DELETE = 33237,
    };
    // stringsShown: the view's switch of all strings, written on OK.
    CStringDisplay(CBrantlowDoc& doc, bool& stringsShown, wxWindow* parent);
    int DoModal();

    wxTreeCtrl* GetTree() const { return m_tree; }
    planview::CStringDisplayModel& GetModel() { return m_model; }
    // The item's folder and string (-1 for a folder item).
    std::pair<int, int> ItemOf(const wxTreeItemId& item) const;
    // What a click on the item's icon does.
    void ClickIcon(const wxTreeItemId& item);
    // Deletes the selected folder (empty only) or string.
    void DeleteSelected();

private:
    void Rebuild();
    void ShowImages();
    void OnOk();

    CBrantlowDoc& m_doc;
    bool& m_stringsShown;
    planview::CStringDisplayModel m_model;
    wxTreeCtrl* m_tree = nullptr;
    wxCheckBox* m_pDisplayStrings = nullptr;
    std::map<wxTreeItemIdValue, std::pair<int, int>> m_items;
};

}  // namespace planviewui
