// The ribbon's command table: every category, panel, element and drop-down menu
// of the two ribbon forms, the application menu and the quick-access lists.
// Plain data; the window side (shell/ui/Ribbon) builds the ribbon from it.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace shell {

enum class ElementKind {
    Button,      // plain button, always large
    MenuButton,  // opens `menu`; its own number is never sent
    ComboBox,    // the surface chooser (edit field, 150 pixels wide)
};

// One entry of a drop-down menu. A separator has id 0 and no label; an entry
// with a non-empty `submenu` is a sub-menu titled `label`.
// Images named with this prefix are the program's own icons,
// resources/icons/<rest of the name>.svg.
inline constexpr const char* kProgramIconPrefix = "brantlow-";

struct MenuEntry {
    int id = 0;
    std::string label;
    std::vector<MenuEntry> submenu;

    bool IsSeparator() const { return id == 0 && label.empty() && submenu.empty(); }
};

struct Element {
    ElementKind kind = ElementKind::Button;
    int id = 0;
    std::string label;
    std::string image;     // icon name of the desktop theme, or kProgramIconPrefix and
                           // the name of one of the program's own
    int menuResource = 0;  // menu buttons: the menu's number
    std::vector<MenuEntry> menu;
};

struct Panel {
    std::string label;
    std::vector<Element> elements;
};

struct Category {
    std::string label;
    int smallStrip = 0;  // image strip numbers of the category (16 and 32 pixel images)
    int largeStrip = 0;
    std::vector<Panel> panels;
};

enum class AppMenuKind {
    Item,          // a command of the menu panel
    Caption,       // a caption line (sends nothing)
    RecentFiles,   // the recent-files list
    BottomButton,  // a button at the menu's bottom edge
};

struct AppMenuItem {
    AppMenuKind kind = AppMenuKind::Item;
    int id = 0;
    std::string label;
    std::string image;
    int level = 0;  // 0: the menu itself; 1: sub-item of the item before
    bool showDescription = false;
};

// The surface chooser's command and its first entry.
inline constexpr int kSurfaceCombo = 33364;
inline constexpr int kSurfaceComboWidth = 150;
inline constexpr const char* kFirstSurfaceEntry = "Surface1";
inline constexpr int kRecentFilesWidth = 300;
inline constexpr int kApplicationButtonSize = 45;

// Tabs, panels and elements of the two forms, in the order they appear.
std::vector<Category> NoJobForm();
std::vector<Category> JobForm();
inline std::vector<Category> Form(bool job)
{
    return job ? JobForm() : NoJobForm();
}

// The application menu, built with the no-job form and kept in the job form.
const std::vector<AppMenuItem>& ApplicationMenu();
inline constexpr const char* kApplicationMenuLabel = "File";

// The entries of a menu button's menu by its number; empty for an unknown number.
std::vector<MenuEntry> MenuResource(int number);

// Quick-access content: command numbers in order, 0 for a separator.
std::vector<int> DefaultQuickAccess();  // the job form's 26 entries
std::vector<int> NoJobQuickAccess();    // New, Open, Exit

// Every command number an element of either form or the application menu sends
// (menu buttons contribute their entries, not their own number).
std::set<int> CommandIds();

// Ribbon font height for a display mode: 0 Desktop keeps it, 1 Tablet ×14/10,
// 2 Tablet Small ×12/10 (integer arithmetic, truncated toward zero).
int ScaleFontHeight(int height, int displayMode);

}  // namespace shell
