// The main window's ribbon: a wxRibbonBar built from the command table in its
// two forms (no job open, job open), with the application button and its menu
// and the quick-access toolbar above it.
//
// Commands leave as wxEVT_MENU command events carrying the table's numbers,
// queued to the top-level window that holds the ribbon; the surface chooser
// sends wxEVT_COMBOBOX (and wxEVT_TEXT_ENTER) carrying its number 33364 through
// the ordinary parent chain (its window id differs: window ids end at 32767). Whether a command is
// enabled is asked of that window with wxUpdateUIEvent; a command nobody answers shows disabled.
#pragma once

#include "platform/Settings.h"
#include "shell/RibbonTable.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class wxBitmapButton;
class wxChoice;
class wxComboBox;
class wxMenu;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxRibbonButtonBarEvent;
class wxToolBar;

class CBrantlowRibbon : public wxPanel {
public:
    // Builds the ribbon into `parent` (normally the main frame) and shows the
    // no-job form. `displayMode`: 0 Desktop, 1 Tablet, 2 Tablet Small.
    CBrantlowRibbon(wxWindow* parent, platform::Settings& settings, int displayMode = 0);
    ~CBrantlowRibbon() override;

    // Switches forms: true when the first job has opened, false when the last
    // one was closed. Showing the form already shown rebuilds it alike.
    void ShowJobForm(bool job);
    bool IsJobFormShown() const { return m_documentRibbonShown == 1; }

    // Stores the quick-access toolbar under "QAT"; call when the main window
    // closes. Writes only in the job form and only more than five entries.
    void StoreQuickAccess();

    // The surface chooser (33364); null while the no-job form is shown.
    wxComboBox* GetSurfaceCombo() const { return m_pSurfaceCombo; }
    // The application menu's "Recent Documents" sub-menu, for wxFileHistory::UseMenu.
    wxMenu* GetRecentFilesMenu() const { return m_recentMenu; }
    wxMenu* GetApplicationMenu() const { return m_appMenu; }
    wxRibbonBar* GetRibbonBar() const { return m_bar; }
    wxToolBar* GetQuickAccessBar() const { return m_qat; }
    wxBitmapButton* GetApplicationButton() const { return m_appButton; }

    // Quick-access content, 0 for a separator. Numbers that no element of the
    // present form carries are kept but not shown.
    const std::vector<int>& QuickAccessIds() const { return m_qatIds; }
    void SetQuickAccessIds(const std::vector<int>& ids);
    void AddToQuickAccess(int id);
    void RemoveFromQuickAccess(size_t index);

    // Asks the frame for the state of every command of the ribbon and applies
    // it. Runs by itself on idle time; tests call it directly.
    void RefreshCommandStates();
    bool IsCommandEnabled(int id) const;

    // Sends a command as a click on the ribbon would (queued).
    void SendCommand(int id);

    // What the ribbon has built, read back from its windows.
    struct BuiltElement {
        std::string category, panel;
        int id = 0;
        std::string label;
        std::string kind;               // "button", "combo", "menuNNN"
        std::vector<std::string> menu;  // "id=label", "0=-", "S:title>id=label"
        bool panelStart = false;
    };
    std::vector<BuiltElement> DescribeBuilt() const;
    // The tab labels as shown.
    std::vector<std::string> TabLabels() const;
    // The drop-down menu of a menu button, as it pops up.
    wxMenu* CreateDropdownMenu(int menuResource) const;
    // Describes a menu's entries as DescribeBuilt does.
    std::vector<std::string> DescribeMenu(const wxMenu& menu) const;
    // The command a menu item of the ribbon's menus sends.
    int CommandOfMenuItem(int itemId) const;

    // The buttons that send `command`: their bar and window id, in building order.
    std::vector<std::pair<wxRibbonButtonBar*, int>> FindButtons(int command) const;

    // Opens the application menu under its button.
    void ShowApplicationMenu();
    // Enables and disables the items of a menu about to pop up.
    void UpdateMenuStates(wxMenu& menu);

private:
    struct Placed {
        wxRibbonButtonBar* bar = nullptr;
        int wxId = 0;
        int command = 0;
        shell::Element element;
    };

    void BuildApplicationMenu();
    void FillMenu(wxMenu& menu, const std::vector<shell::MenuEntry>& entries) const;
    int MenuItemId(int command) const;
    void ApplyFont();
    void TrimToFilePanel();
    void AppendCategory(const shell::Category& category, int tint, bool intoFirst);
    void AppendPanel(wxWindow* page, const shell::Panel& panel, int tint);
    void AppendElements(wxRibbonButtonBar* bar, const std::vector<shell::Element>& elements,
                        int tint);
    void FinishBuild();
    void RebuildQuickAccess();
    void SyncQuickAccessCombo();
    bool QueryState(int id, bool& enabled, bool& checked, bool& checkSet) const;
    const Placed* FindPlaced(wxRibbonButtonBar* bar, int wxId) const;
    const Placed* FindCommand(int command) const;

    void OnButton(wxRibbonButtonBarEvent& event);
    void OnDropdown(wxRibbonButtonBarEvent& event);
    void OnQatTool(wxCommandEvent& event);
    void OnQatChoice(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnBarContextMenu(wxContextMenuEvent& event);
    void OnQatContextMenu(wxContextMenuEvent& event);

    platform::Settings& m_settings;
    int m_displayMode = 0;
    int m_documentRibbonShown = 0;
    wxRibbonBar* m_bar = nullptr;
    wxBitmapButton* m_appButton = nullptr;
    wxToolBar* m_qat = nullptr;
    wxChoice* m_qatCombo = nullptr;
    wxMenu* m_appMenu = nullptr;
    wxMenu* m_recentMenu = nullptr;
    wxComboBox* m_pSurfaceCombo = nullptr;
    std::vector<Placed> m_placed;
    std::vector<int> m_qatIds;
    std::map<int, int> m_qatToolCommand;  // tool id -> command
    std::map<int, bool> m_enabled;
    mutable std::map<int, int> m_menuToCommand;  // menu item id -> command
    wxLongLong m_lastRefresh = 0;
};
