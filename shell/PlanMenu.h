// The plan window's own menu: the commands of the plan view and the job that
// have no ribbon button, under the popups the job window's menu gives them.
// Plain data; the window side (shell/ui/PlanMenuBar) builds the menu bar.
#pragma once

#include <string>
#include <vector>

#include "shell/RibbonTable.h"

namespace shell {

struct MenuPopup {
    std::string label;
    std::vector<MenuEntry> entries;
};

// The popups in the order the menu bar shows them.
const std::vector<MenuPopup>& PlanMenu();

// Entries that show a check mark (their update answers with one).
bool IsPlanMenuCheckEntry(int id);

}  // namespace shell
