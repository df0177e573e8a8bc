/*
 * Builds the ribbon, the quick access toolbar and the application menu from the shell's tables,
 * and sends each choice to the top-level window as a menu command. AppendElements records each
 * button in m_placed, and the click handlers, the state refresh and the quick access toolbar all
 * look buttons up there. ShowJobForm swaps the job and no-job contents: it trims the bar to its
 * permanent File buttons, adds the new categories and only then rebuilds the toolbar, which needs
 * the new buttons and chooser. Whether a command is available is learned by sending update events
 * to the top-level window, at intervals from the idle handler and when a menu opens.
 */
#include "shell/ui/Ribbon.h"

#include "shell/QatSettings.h"
#include "shell/ui/RibbonArt.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <memory>

using shell::Element;
using shell::ElementKind;
using shell::MenuEntry;

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// Idle events can come in quick succession; this limits the idle handler to about four rounds of
// questions a second.
constexpr int kRefreshMillis = 250;

// What a ribbon button carries besides its window id.
struct ItemData : wxClientData {
    ItemData(int command, std::string label, std::string kind)
        : command(command), label(std::move(label)), kind(std::move(kind))
    {
    }
    int command;
    std::string label;
    // Either "button", or "menu" followed by the number of its menu resource, which DescribeBuilt
    // reads back out of the text.
    std::string kind;
};

// Drops each ampersand, so "&File" becomes "File": the tab label would show the mnemonic mark as
// it stands.
wxString Shown(const std::string& label)
{
    std::string out;
    for (char c : label)
        if (c != '&') out += c;
    return wxString::FromUTF8(out);
}

// Menu item ids end below 0x7fff, so commands from 32767 on are carried under
// a number of their own inside the menus and sent as themselves.
int MenuIdFor(int command)
{
    // 0x7fff is 32767. Command 57607 travels as 27607, while a command below the limit keeps its
    // number.
    return command >= 0x7fff ? command - 30000 : command;
}

}  // namespace

// Each sub-menu belongs to the menu it is appended to, so deleting the outermost menu frees the
// whole tree.
void CBrantlowRibbon::FillMenu(wxMenu& menu, const std::vector<MenuEntry>& entries) const
{
    for (const MenuEntry& e : entries) {
        if (e.IsSeparator()) {
            menu.AppendSeparator();
        } else if (!e.submenu.empty()) {
            auto* sub = new wxMenu;
            FillMenu(*sub, e.submenu);
            menu.AppendSubMenu(sub, wxString::FromUTF8(e.label));
        } else {
            menu.Append(MenuItemId(e.id), wxString::FromUTF8(e.label));
        }
    }
}

// Every item id must be obtained here, because this call also records the way back to the command.
// The map is filled even from const methods, since building a menu does not change the ribbon
// itself.
int CBrantlowRibbon::MenuItemId(int command) const
{
    const int id = MenuIdFor(command);
    m_menuToCommand[id] = command;
    return id;
}

// The reverse of MenuItemId: 27607 gives 57607 again once that command has been put in a menu. An
// id that was never recorded stands for itself.
int CBrantlowRibbon::CommandOfMenuItem(int itemId) const
{
    auto it = m_menuToCommand.find(itemId);
    return it == m_menuToCommand.end() ? itemId : it->second;
}

namespace {

}  // namespace

CBrantlowRibbon::CBrantlowRibbon(wxWindow* parent, platform::Settings& settings, int displayMode)
    : wxPanel(parent, wxID_ANY), m_settings(settings), m_displayMode(displayMode)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_appButton =
        new wxBitmapButton(this, wxID_ANY, shellui::ApplicationButtonIcon(), wxDefaultPosition,
                           wxSize(shell::kApplicationButtonSize, shell::kApplicationButtonSize));
    m_appButton->SetToolTip(shell::kApplicationMenuLabel);
    m_appButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowApplicationMenu(); });
    m_qat = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    m_qat->SetToolBitmapSize(wxSize(kSmallIcon, kSmallIcon));
    m_qat->Bind(wxEVT_TOOL, &CBrantlowRibbon::OnQatTool, this);
    m_qat->Bind(wxEVT_CONTEXT_MENU, &CBrantlowRibbon::OnQatContextMenu, this);
    top->Add(m_appButton, 0, wxALL, 2);
    top->Add(m_qat, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);

    // The bar has to exist before ApplyFont, which sets the fonts on the bar's art provider.
    m_bar = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS);
    ApplyFont();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(m_bar, 0, wxEXPAND);
    SetSizer(sizer);

    Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CBrantlowRibbon::OnButton, this);
    Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CBrantlowRibbon::OnDropdown, this);
    Bind(wxEVT_IDLE, &CBrantlowRibbon::OnIdle, this);
    // The menus' own update requests carry the menus' item numbers, which mean
    // nothing to the frame; the ribbon asks with the commands' numbers instead.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // An event that is not skipped ends here. A request under a changed number therefore never
        // reaches the frame, while one whose id equals its command passes on.
        auto it = m_menuToCommand.find(e.GetId());
        if (it == m_menuToCommand.end() || it->second == it->first) e.Skip();
    });

    // The "&File" category with New, Open and Close lives as long as the ribbon.
    std::vector<shell::Category> noJob = shell::NoJobForm();
    // Cut down to the first panel and its first three elements; the no-job form must therefore
    // begin with this category. TrimToFilePanel relies on the same number, three, when it later
    // removes everything else.
    shell::Category file = noJob.front();
    file.panels.resize(1);
    file.panels[0].elements.resize(3);
    AppendCategory(file, 0, false);
    BuildApplicationMenu();
    ShowJobForm(false);
}

CBrantlowRibbon::~CBrantlowRibbon()
{
    // The menu is only popped up and never attached to a menu bar, so no window owns it. Its
    // sub-menus, the recent files among them, go with it.
    delete m_appMenu;
}

void CBrantlowRibbon::ApplyFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The pixel height is scaled where the font has one; otherwise the point size is scaled in the
    // same way.
    const int pixels = font.GetPixelSize().GetHeight();
    if (pixels > 0)
        font.SetPixelSize(wxSize(0, shell::ScaleFontHeight(pixels, m_displayMode)));
    else
        font.SetPointSize(shell::ScaleFontHeight(font.GetPointSize(), m_displayMode));
    wxRibbonArtProvider* art = m_bar->GetArtProvider();
    art->SetFont(wxRIBBON_ART_TAB_LABEL_FONT, font);
    art->SetFont(wxRIBBON_ART_BUTTON_BAR_LABEL_FONT, font);
    art->SetFont(wxRIBBON_ART_PANEL_LABEL_FONT, font);
    // A command that cannot run now reads grey, label and all.
    art->SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_DISABLED_COLOUR, wxColour(150, 150, 150));
    m_bar->SetFont(font);
}

void CBrantlowRibbon::BuildApplicationMenu()
{
    delete m_appMenu;
    m_appMenu = new wxMenu;
    // The recent-files menu was a sub-menu of the one just deleted, so the pointer must not be
    // kept.
    m_recentMenu = nullptr;
    wxMenu* sub = nullptr;
    bool bottomStarted = false;
    for (const shell::AppMenuItem& item : shell::ApplicationMenu()) {
        // A level 1 item goes into the last sub-menu opened by the loop; before there is one it
        // lands in the main menu.
        wxMenu& target = (item.level == 1 && sub) ? *sub : *m_appMenu;
        const wxString label = wxString::FromUTF8(item.label);
        switch (item.kind) {
        case shell::AppMenuKind::Item:
            if (item.level == 0 && item.id == 57607) {
                // "&Print" opens its sub-menu; its commands are the sub-items.
                sub = new wxMenu;
                m_appMenu->AppendSubMenu(sub, label);
            } else {
                // The bitmap is set before the item is appended, as some wxWidgets ports ignore a
                // bitmap set later.
                wxMenuItem* mi = new wxMenuItem(&target, MenuItemId(item.id), label);
                if (!item.image.empty())
                    mi->SetBitmap(shellui::ElementIcon(item.image, item.label, kSmallIcon, 0));
                target.Append(mi);
            }
            break;
        case shell::AppMenuKind::Caption:
            // wxID_ANY gives the line a negative id of its own, by which UpdateMenuStates
            // recognises captions and leaves them disabled.
            target.Append(wxID_ANY, label)->Enable(false);
            break;
        case shell::AppMenuKind::RecentFiles:
            // Created empty; the pointer is kept so that its contents can be told apart from
            // commands.
            m_recentMenu = new wxMenu;
            m_appMenu->AppendSubMenu(m_recentMenu, label);
            break;
        case shell::AppMenuKind::BottomButton: {
            // One separator stands before the first bottom button, however many follow.
            if (!bottomStarted) m_appMenu->AppendSeparator();
            bottomStarted = true;
            wxMenuItem* mi = new wxMenuItem(m_appMenu, MenuItemId(item.id), label);
            mi->SetBitmap(shellui::ElementIcon(item.image, item.label, kSmallIcon, 0));
            m_appMenu->Append(mi);
            break;
        }
        }
    }
    // Chosen entries go to the frame once the menu has closed.
    m_appMenu->Bind(wxEVT_MENU,
                    [this](wxCommandEvent& e) { SendCommand(CommandOfMenuItem(e.GetId())); });
}

void CBrantlowRibbon::ShowApplicationMenu()
{
    // The menu lives on between openings, so its items would otherwise show the state of the last
    // time. It then opens directly below the button.
    UpdateMenuStates(*m_appMenu);
    PopupMenu(m_appMenu, m_appButton->GetPosition().x,
              m_appButton->GetPosition().y + m_appButton->GetSize().GetHeight());
}

void CBrantlowRibbon::UpdateMenuStates(wxMenu& menu)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            // The recent-files entries are no ribbon commands; asking the frame about them here
            // would change their enabled state.
            if (item->GetSubMenu() != m_recentMenu) UpdateMenuStates(*item->GetSubMenu());
            continue;
        }
        if (item->GetId() < 0 || item->GetId() == wxID_ANY) continue;  // caption lines
        const int id = CommandOfMenuItem(item->GetId());
        bool enabled = false, checked = false, checkSet = false;
        QueryState(id, enabled, checked, checkSet);
        item->Enable(enabled);
        // Stored under the command number, not the menu's item id, so that IsCommandEnabled gives
        // the same answer for menus and buttons.
        m_enabled[id] = enabled;
    }
}

// Takes the bar back to the page, panel and three buttons made in the constructor. The pointers to
// everything destroyed here are dropped in the same pass.
void CBrantlowRibbon::TrimToFilePanel()
{
    while (m_bar->GetPageCount() > 1) m_bar->DeletePage(1);
    // The chooser stood on a page or panel that is removed here; AppendPanel sets the pointer
    // again if the new form has one.
    m_pSurfaceCombo = nullptr;
    if (m_bar->GetPageCount() == 0) return;
    wxRibbonPage* page = m_bar->GetPage(0);
    // The panels are collected first, because Destroy changes the list of children being walked.
    std::vector<wxRibbonPanel*> panels;
    for (wxWindow* child : page->GetChildren())
        if (auto* p = wxDynamicCast(child, wxRibbonPanel)) panels.push_back(p);
    for (size_t i = 1; i < panels.size(); ++i) panels[i]->Destroy();
    wxRibbonButtonBar* first = nullptr;
    if (!panels.empty())
        for (wxWindow* child : panels[0]->GetChildren())
            if ((first = wxDynamicCast(child, wxRibbonButtonBar))) break;
    // The ids are collected before any button is deleted, since positions shift with each
    // deletion. In a bar of five buttons, positions 3 and 4 are removed and 0 to 2 stay.
    std::vector<int> extra;
    if (first)
        for (size_t i = 3; i < first->GetButtonCount(); ++i)
            extra.push_back(first->GetItemId(first->GetItem(i)));
    for (int id : extra) first->DeleteButton(id);
    // Only entries for surviving buttons of the first bar are kept. An entry left over would point
    // to a destroyed bar, and the next refresh would use it.
    std::vector<Placed> kept;
    for (const Placed& p : m_placed)
        if (p.bar == first &&
            std::none_of(extra.begin(), extra.end(), [&](int id) { return id == p.wxId; }))
            kept.push_back(p);
    m_placed.swap(kept);
}

void CBrantlowRibbon::AppendCategory(const shell::Category& category, int tint, bool intoFirst)
{
    // The first category of a form goes into the page that already exists instead of a second File
    // page.
    if (intoFirst && m_bar->GetPageCount() > 0) {
        wxRibbonPage* page = m_bar->GetPage(0);
        auto panels = category.panels;
        // The panel "File" exists already: its new elements go after New, Open, Close.
        wxRibbonButtonBar* first = nullptr;
        for (wxWindow* child : page->GetChildren())
            if (auto* p = wxDynamicCast(child, wxRibbonPanel)) {
                for (wxWindow* c : p->GetChildren())
                    if ((first = wxDynamicCast(c, wxRibbonButtonBar))) break;
                break;
            }
        if (first && !panels.empty()) {
            // The first three elements are already on the bar, so with five elements the last two
            // are added. The minimum keeps the start within a shorter list.
            std::vector<Element> more(
                panels[0].elements.begin() + std::min<size_t>(3, panels[0].elements.size()),
                panels[0].elements.end());
            AppendElements(first, more, tint);
            first->Realize();
        }
        for (size_t i = 1; i < panels.size(); ++i) AppendPanel(page, panels[i], tint);
        page->Realize();
        return;
    }
    auto* page = new wxRibbonPage(m_bar, wxID_ANY, Shown(category.label));
    // The name keeps the ampersand that the visible label has lost; TabLabels and DescribeBuilt
    // read the name.
    page->SetName(wxString::FromUTF8(category.label));
    for (const shell::Panel& panel : category.panels) AppendPanel(page, panel, tint);
}

void CBrantlowRibbon::AppendPanel(wxWindow* page, const shell::Panel& panel, int tint)
{
    auto* p = new wxRibbonPanel(page, wxID_ANY, wxString::FromUTF8(panel.label));
    // A panel that begins with a combo box holds nothing else: only its first element is used.
    if (!panel.elements.empty() && panel.elements.front().kind == ElementKind::ComboBox) {
        const Element& e = panel.elements.front();
        // Window ids stop below 32767: the chooser's events get its command number
        // on their way up to the frame.
        auto* combo =
            new wxComboBox(p, wxID_ANY, wxEmptyString, wxDefaultPosition,
                           wxSize(shell::kSurfaceComboWidth, -1), 0, nullptr, wxTE_PROCESS_ENTER);
        // The cast picks the overload for untyped client data; a bare nullptr would fit the one
        // for client objects as well.
        combo->Append(shell::kFirstSurfaceEntry, static_cast<void*>(nullptr));
        combo->SetSelection(0);
        const int command = e.id;
        // The command is captured by value, because the form's tables are gone by the time an
        // event arrives. Skip is needed for the event to travel on with its new number.
        auto renumber = [command](wxCommandEvent& ev) {
            ev.SetId(command);
            ev.Skip();
        };
        combo->Bind(wxEVT_COMBOBOX, renumber);
        combo->Bind(wxEVT_TEXT_ENTER, renumber);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->AddStretchSpacer();
        sizer->Add(combo, 0, wxALL, 4);
        sizer->AddStretchSpacer();
        p->SetSizer(sizer);
        m_pSurfaceCombo = combo;
        return;
    }
    auto* bar = new wxRibbonButtonBar(p);
    // Bound per bar, so that the handler finds the bar as the event's object.
    bar->Bind(wxEVT_CONTEXT_MENU, &CBrantlowRibbon::OnBarContextMenu, this);
    AppendElements(bar, panel.elements, tint);
}

void CBrantlowRibbon::AppendElements(wxRibbonButtonBar* bar, const std::vector<Element>& elements,
                                     int tint)
{
    for (const Element& e : elements) {
        // A number already used in this bar gets a window id of its own, so that
        // each button keeps its own enabled look; the click still sends e.id.
        int wxId = e.id;
        // m_placed grows inside the outer loop, so repeats within this same list are found as well
        // as buttons added earlier. The test covers this bar alone, since events are looked up by
        // bar and id together.
        for (const Placed& p : m_placed)
            if (p.bar == bar && p.wxId == wxId) wxId = wxWindow::NewControlId();
        // Tablet modes scale the icons with the labels.
        const wxBitmap large = shellui::ElementIcon(
            e.image, e.label, shell::ScaleFontHeight(kLargeIcon, m_displayMode), tint);
        const wxBitmap small = shellui::ElementIcon(
            e.image, e.label, shell::ScaleFontHeight(kSmallIcon, m_displayMode), tint);
        // Ordinary buttons are toggle buttons so that RefreshCommandStates can show a checked
        // command as pressed.
        const bool menu = e.kind == ElementKind::MenuButton;
        wxRibbonButtonBarButtonBase* item = bar->AddButton(
            wxId, wxString::FromUTF8(e.label), large, small, wxNullBitmap, wxNullBitmap,
            menu ? wxRIBBON_BUTTON_DROPDOWN : wxRIBBON_BUTTON_TOGGLE, wxString::FromUTF8(e.label));
        bar->SetItemClientObject(
            item,
            new ItemData(e.id, e.label, menu ? "menu" + std::to_string(e.menuResource) : "button"));
        bar->SetButtonMinSizeClass(wxId, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
        Placed placed;
        placed.bar = bar;
        placed.wxId = wxId;
        placed.command = e.id;
        // A full copy, because the category tables given to ShowJobForm's loop last only as long
        // as that call.
        placed.element = e;
        m_placed.push_back(placed);
    }
}

// The order matters: old buttons go first, new ones are added, then the toolbar is built from
// them, and the states are asked last, when every button exists. Freezing hides the steps in
// between.
void CBrantlowRibbon::ShowJobForm(bool job)
{
    if (!m_bar) return;
    Freeze();
    TrimToFilePanel();
    const std::vector<shell::Category> form = shell::Form(job);
    // The category's place in the form serves as its icon tint, and the first one is merged into
    // the File page.
    for (size_t i = 0; i < form.size(); ++i) AppendCategory(form[i], static_cast<int>(i), i == 0);
    // StoreQuickAccess passes this on, so that the list is stored for the form it belongs to.
    m_documentRibbonShown = job ? 1 : 0;
    // With a job the user's own list is read from the settings; without one the list is fixed.
    m_qatIds = job ? shell::LoadJobQuickAccess(m_settings) : shell::NoJobQuickAccess();
    FinishBuild();
    RebuildQuickAccess();
    Thaw();
    RefreshCommandStates();
}

void CBrantlowRibbon::FinishBuild()
{
    // Realize works out the sizes of the new panels; until then the layout below would use the old
    // ones.
    m_bar->Realize();
    m_bar->SetActivePage(static_cast<size_t>(0));
    InvalidateBestSize();
    Layout();
    // The ribbon's height may have changed, so the parent has to place its other children again.
    if (wxWindow* parent = GetParent()) {
        parent->Layout();
        parent->SendSizeEvent();
        parent->Refresh(true);
    }
}

// Changes the toolbar on screen only; writing the list to the settings is left to
// StoreQuickAccess.
void CBrantlowRibbon::SetQuickAccessIds(const std::vector<int>& ids)
{
    m_qatIds = ids;
    RebuildQuickAccess();
    RefreshCommandStates();
}

void CBrantlowRibbon::AddToQuickAccess(int id)
{
    m_qatIds.push_back(id);
    // The list is assigned to itself, which leaves it as it is; the call is made for the rebuild
    // and the refresh.
    SetQuickAccessIds(m_qatIds);
}

// The index counts entries of m_qatIds, including separators and entries not shown at present, so
// it is not a position on the toolbar. An index past the end changes nothing.
void CBrantlowRibbon::RemoveFromQuickAccess(size_t index)
{
    if (index < m_qatIds.size()) {
        m_qatIds.erase(m_qatIds.begin() + static_cast<long>(index));
        SetQuickAccessIds(m_qatIds);
    }
}

void CBrantlowRibbon::RebuildQuickAccess()
{
    // Clearing also destroys the chooser placed on the toolbar, so its pointer and the tool map
    // must be reset before anything uses them.
    m_qat->ClearTools();
    m_qatCombo = nullptr;
    m_qatToolCommand.clear();
    for (int id : m_qatIds) {
        if (id == 0) {
            m_qat->AddSeparator();
            continue;
        }
        if (id == shell::kSurfaceCombo) {
            // Without a chooser on the ribbon there is nothing to mirror. The entry is left out of
            // the toolbar but stays in m_qatIds, as does a command not found below.
            if (!m_pSurfaceCombo) continue;
            m_qatCombo = new wxChoice(m_qat, wxID_ANY, wxDefaultPosition,
                                      wxSize(shell::kSurfaceComboWidth, -1));
            m_qatCombo->Bind(wxEVT_CHOICE, &CBrantlowRibbon::OnQatChoice, this);
            m_qat->AddControl(m_qatCombo);
            SyncQuickAccessCombo();
            continue;
        }
        const Placed* placed = FindCommand(id);
        if (!placed || m_qatToolCommand.count(id))
            continue;  // nothing on the ribbon carries it (or it is shown already)
        const Element& e = placed->element;
        m_qat->AddTool(id, wxString::FromUTF8(e.label),
                       shellui::ElementIcon(e.image, e.label, kSmallIcon, 0),
                       wxString::FromUTF8(e.label));
        // Also serves as the test for duplicates above: a second entry with the same command is
        // not shown.
        m_qatToolCommand[id] = id;
    }
    // A wxToolBar does not show added tools until it is realized.
    m_qat->Realize();
    Layout();
}

// Copies from the ribbon's chooser to the toolbar's, never back. It runs at every refresh, so it
// writes only differences; otherwise an open list would be disturbed several times a second.
void CBrantlowRibbon::SyncQuickAccessCombo()
{
    if (!m_qatCombo || !m_pSurfaceCombo) return;
    wxArrayString items = m_pSurfaceCombo->GetStrings();
    if (items != m_qatCombo->GetStrings()) {
        // Set drops the selection, which is why the selection is compared and restored after the
        // items.
        m_qatCombo->Set(items);
    }
    const int sel = m_pSurfaceCombo->GetSelection();
    if (m_qatCombo->GetSelection() != sel) m_qatCombo->SetSelection(sel);
}

void CBrantlowRibbon::OnQatChoice(wxCommandEvent& event)
{
    if (!m_pSurfaceCombo) return;
    const int sel = event.GetSelection();
    // Selecting by code sends no event, so the handlers would not hear of the choice; the event
    // that a user's pick would cause is made by hand below.
    m_pSurfaceCombo->SetSelection(sel);
    wxCommandEvent pick(wxEVT_COMBOBOX, shell::kSurfaceCombo);
    pick.SetEventObject(m_pSurfaceCombo);
    pick.SetInt(sel);
    pick.SetString(m_pSurfaceCombo->GetString(static_cast<unsigned>(sel)));
    // Sent through the ribbon's chooser, so it takes the same way up to the frame as a pick made
    // there.
    m_pSurfaceCombo->ProcessWindowEvent(pick);
}

void CBrantlowRibbon::StoreQuickAccess()
{
    // The settings are flushed only when the store reports success.
    if (shell::StoreQuickAccess(m_settings, m_qatIds, m_documentRibbonShown == 1))
        m_settings.Flush();
}

// Asks the frame by an update event and returns whether it answered on enabling. If it did not,
// all three results stay false, even when a handler has set a check mark.
bool CBrantlowRibbon::QueryState(int id, bool& enabled, bool& checked, bool& checkSet) const
{
    enabled = false;
    checked = false;
    checkSet = false;
    wxWindow* top = wxGetTopLevelParent(const_cast<CBrantlowRibbon*>(this));
    if (!top) return false;
    wxUpdateUIEvent ev(id);
    ev.SetEventObject(const_cast<CBrantlowRibbon*>(this));
    // Goes straight to the top-level window and not through the ribbon, whose own update handler
    // would hold back renumbered ids.
    top->ProcessWindowEvent(ev);
    if (!ev.GetSetEnabled()) return false;  // nobody answers: the command is not available
    enabled = ev.GetEnabled();
    checkSet = ev.GetSetChecked();
    checked = checkSet && ev.GetChecked();
    return true;
}

void CBrantlowRibbon::RefreshCommandStates()
{
    m_lastRefresh = wxGetLocalTimeMillis();
    // Keeps the answers for this round, so a command found on several buttons and on the toolbar
    // is asked once and looks the same everywhere.
    std::map<int, std::pair<bool, bool>> states;
    auto stateOf = [&](int id) {
        auto it = states.find(id);
        if (it != states.end()) return it->second;
        bool en = false, ch = false, set = false;
        QueryState(id, en, ch, set);
        return states[id] = {en, ch};
    };
    for (const Placed& p : m_placed) {
        if (p.element.kind == ElementKind::MenuButton) {
            // A menu button only opens its menu; it is always available.
            p.bar->EnableButton(p.wxId, true);
            m_enabled[p.command] = true;
            continue;
        }
        const auto [en, ch] = stateOf(p.command);
        p.bar->EnableButton(p.wxId, en);
        p.bar->ToggleButton(p.wxId, ch);
        m_enabled[p.command] = en;
    }
    if (m_pSurfaceCombo) {
        const bool en = stateOf(shell::kSurfaceCombo).first;
        m_pSurfaceCombo->Enable(en);
        if (m_qatCombo) m_qatCombo->Enable(en);
        m_enabled[shell::kSurfaceCombo] = en;
    }
    // Toolbar tools show only whether the command can run; the pressed look stays with the ribbon
    // buttons.
    for (const auto& [tool, command] : m_qatToolCommand) {
        const auto [en, ch] = stateOf(command);
        m_qat->EnableTool(tool, en);
        m_enabled[command] = en;
    }
    SyncQuickAccessCombo();
}

// Gives the answer of the last refresh or menu opening and asks nothing itself. A command that was
// never asked about counts as disabled.
bool CBrantlowRibbon::IsCommandEnabled(int id) const
{
    auto it = m_enabled.find(id);
    return it != m_enabled.end() && it->second;
}

void CBrantlowRibbon::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (wxGetLocalTimeMillis() - m_lastRefresh >= kRefreshMillis) RefreshCommandStates();
}

// The event is queued and so handled after the current click or menu has finished. A command may
// rebuild the ribbon through ShowJobForm, which would otherwise destroy the button still handling
// its click. The queue takes ownership of the event.
void CBrantlowRibbon::SendCommand(int id)
{
    wxWindow* top = wxGetTopLevelParent(this);
    if (!top) return;
    auto* ev = new wxCommandEvent(wxEVT_MENU, id);
    ev->SetEventObject(top);
    top->GetEventHandler()->QueueEvent(ev);
}

// The window id alone is not enough, since the same command may sit on several bars under the same
// id. The pointer is valid only until m_placed changes.
const CBrantlowRibbon::Placed* CBrantlowRibbon::FindPlaced(wxRibbonButtonBar* bar, int wxId) const
{
    for (const Placed& p : m_placed)
        if (p.bar == bar && p.wxId == wxId) return &p;
    return nullptr;
}

// Returns the first ordinary button with the command. Menu buttons are passed over, so they cannot
// appear on the quick access toolbar.
const CBrantlowRibbon::Placed* CBrantlowRibbon::FindCommand(int command) const
{
    for (const Placed& p : m_placed)
        if (p.command == command && p.element.kind == ElementKind::Button) return &p;
    return nullptr;
}

// Unlike FindCommand this returns every place of the command, menu buttons included, each with the
// window id it has in its bar.
std::vector<std::pair<wxRibbonButtonBar*, int>> CBrantlowRibbon::FindButtons(int command) const
{
    std::vector<std::pair<wxRibbonButtonBar*, int>> out;
    for (const Placed& p : m_placed)
        if (p.command == command) out.emplace_back(p.bar, p.wxId);
    return out;
}

void CBrantlowRibbon::OnButton(wxRibbonButtonBarEvent& event)
{
    const Placed* p = FindPlaced(event.GetBar(), event.GetId());
    if (!p) return;
    if (p->element.kind == ElementKind::MenuButton) {
        OnDropdown(event);
        return;
    }
    // The look follows the command's state, not the click.
    p->bar->ToggleButton(p->wxId, false);
    // Sends the command and not the window id, which differs for a number that is repeated in one
    // bar.
    SendCommand(p->command);
}

// The caller owns the menu and has to delete it.
wxMenu* CBrantlowRibbon::CreateDropdownMenu(int menuResource) const
{
    auto* menu = new wxMenu;
    FillMenu(*menu, shell::MenuResource(menuResource));
    return menu;
}

void CBrantlowRibbon::OnDropdown(wxRibbonButtonBarEvent& event)
{
    const Placed* p = FindPlaced(event.GetBar(), event.GetId());
    if (!p || p->element.kind != ElementKind::MenuButton) return;
    // The menu is made anew at each opening and freed on return. PopupMenu comes back only after
    // the menu has closed, and the chosen command is already queued by then.
    std::unique_ptr<wxMenu> menu(CreateDropdownMenu(p->element.menuResource));
    UpdateMenuStates(*menu);
    menu->Bind(wxEVT_MENU,
               [this](wxCommandEvent& e) { SendCommand(CommandOfMenuItem(e.GetId())); });
    event.PopupMenu(menu.get());
}

void CBrantlowRibbon::OnQatTool(wxCommandEvent& event)
{
    auto it = m_qatToolCommand.find(event.GetId());
    if (it != m_qatToolCommand.end()) SendCommand(it->second);
}

void CBrantlowRibbon::OnBarContextMenu(wxContextMenuEvent& event)
{
    auto* bar = wxDynamicCast(event.GetEventObject(), wxRibbonButtonBar);
    // The menu is offered for a button under the pointer, not for the bar's empty space.
    if (!bar || !bar->GetHoveredItem()) return;
    const Placed* p = FindPlaced(bar, bar->GetItemId(bar->GetHoveredItem()));
    if (!p || p->element.kind != ElementKind::Button) return;
    // Copied out because p points into m_placed, and the popup runs its own event loop before the
    // number is used.
    const int command = p->command;
    wxMenu menu;
    // A fresh id cannot be confused with a command. If the menu is dismissed, the returned value
    // does not match and nothing is added.
    const int add = wxWindow::NewControlId();
    menu.Append(add, "Add to Quick Access Toolbar");
    menu.Enable(add, std::find(m_qatIds.begin(), m_qatIds.end(), command) == m_qatIds.end());
    if (bar->GetPopupMenuSelectionFromUser(menu) == add) AddToQuickAccess(command);
}

void CBrantlowRibbon::OnQatContextMenu(wxContextMenuEvent& event)
{
    // A context menu event gives screen coordinates, while the tool lookup wants the toolbar's
    // own.
    const wxPoint pos = m_qat->ScreenToClient(event.GetPosition());
    wxToolBarToolBase* tool = m_qat->FindToolForPosition(pos.x, pos.y);
    if (!tool || tool->IsSeparator()) return;
    // The surface chooser is the one control placed on this toolbar, so a control stands for its
    // command; other tools carry their command as id.
    int command = tool->IsControl() ? shell::kSurfaceCombo : tool->GetId();
    auto it = std::find(m_qatIds.begin(), m_qatIds.end(), command);
    if (it == m_qatIds.end()) return;
    wxMenu menu;
    const int remove = wxWindow::NewControlId();
    menu.Append(remove, "Remove from Quick Access Toolbar");
    if (m_qat->GetPopupMenuSelectionFromUser(menu) == remove)
        RemoveFromQuickAccess(static_cast<size_t>(it - m_qatIds.begin()));
}

std::vector<std::string> CBrantlowRibbon::TabLabels() const
{
    std::vector<std::string> out;
    for (size_t i = 0; i < m_bar->GetPageCount(); ++i)
        out.push_back(m_bar->GetPage(i)->GetName().utf8_string());
    return out;
}

// Writes a separator as "0=-", an entry as its command, "=" and label, and a sub-menu as "S:", its
// label, ">" and its entries joined by commas. A sub-menu Print with one entry reads
// "S:Print>57607=&Print". Sub-menu labels lose their ampersand; entry labels keep it.
std::vector<std::string> CBrantlowRibbon::DescribeMenu(const wxMenu& menu) const
{
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back("0=-");
        } else if (item->IsSubMenu()) {
            std::string s = "S:" + item->GetItemLabelText().utf8_string() + ">";
            const auto inner = DescribeMenu(*item->GetSubMenu());
            for (size_t i = 0; i < inner.size(); ++i) s += (i ? "," : "") + inner[i];
            out.push_back(s);
        } else {
            out.push_back(std::to_string(CommandOfMenuItem(item->GetId())) + "=" +
                          item->GetItemLabel().utf8_string());
        }
    }
    return out;
}

// Reads the widgets that stand on the bar and not the tables they were made from. panelStart is
// true for the first element of each panel and false for those after it.
std::vector<CBrantlowRibbon::BuiltElement> CBrantlowRibbon::DescribeBuilt() const
{
    std::vector<BuiltElement> out;
    for (size_t i = 0; i < m_bar->GetPageCount(); ++i) {
        wxRibbonPage* page = m_bar->GetPage(i);
        const std::string category = page->GetName().utf8_string();
        for (wxWindow* child : page->GetChildren()) {
            auto* panel = wxDynamicCast(child, wxRibbonPanel);
            if (!panel) continue;
            bool start = true;
            for (wxWindow* c : panel->GetChildren()) {
                if (wxDynamicCast(c, wxComboBox)) {
                    BuiltElement e;
                    e.category = category;
                    e.panel = panel->GetLabel().utf8_string();
                    e.id = shell::kSurfaceCombo;
                    e.kind = "combo";
                    e.panelStart = start;
                    start = false;
                    out.push_back(e);
                } else if (auto* bar = wxDynamicCast(c, wxRibbonButtonBar)) {
                    for (size_t k = 0; k < bar->GetButtonCount(); ++k) {
                        auto* data =
                            static_cast<ItemData*>(bar->GetItemClientObject(bar->GetItem(k)));
                        BuiltElement e;
                        e.category = category;
                        e.panel = panel->GetLabel().utf8_string();
                        e.panelStart = start;
                        start = false;
                        // A button without client data is still listed, with its category and
                        // panel alone.
                        if (data) {
                            e.id = data->command;
                            e.label = data->label;
                            e.kind = data->kind;
                            if (e.kind.rfind("menu", 0) == 0) {
                                std::unique_ptr<wxMenu> m(
                                    CreateDropdownMenu(std::stoi(e.kind.substr(4))));
                                e.menu = DescribeMenu(*m);
                            }
                        }
                        out.push_back(e);
                    }
                }
            }
        }
    }
    return out;
}
