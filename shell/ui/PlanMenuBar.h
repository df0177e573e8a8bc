// The menu bar a job window brings with it: the plan window's own menu
// (shell/PlanMenu), whose entries are sent to the frame as the commands they
// carry, enabled and checked as those commands' updates answer when a popup
// opens.
#pragma once

#include <wx/menu.h>

#include <map>
#include <vector>

#include "shell/PlanMenu.h"

class CPlanMenuBar : public wxMenuBar {
public:
    explicit CPlanMenuBar(wxWindow* target);

    // Enables and checks every entry of `menu` as the target's updates answer;
    // an entry whose command nobody answers is shown disabled.
    void UpdateStates(wxMenu& menu);
    // The command an entry's id carries (0 for an id not of this bar).
    int CommandOf(int itemId) const;
    // The entry that carries `command` (nullptr when none does).
    wxMenuItem* FindCommandItem(int command) const;

private:
    void Fill(wxMenu& menu, const std::vector<shell::MenuEntry>& entries);

    wxWindow* m_target;
    std::map<int, int> m_itemCommand;  // menu item id -> command
};
