#include "shell/ui/PlanMenuBar.h"

#include <wx/window.h>

CPlanMenuBar::CPlanMenuBar(wxWindow* target) : m_target(target)
{
    for (const shell::MenuPopup& popup : shell::PlanMenu()) {
        auto* menu = new wxMenu;
        Fill(*menu, popup.entries);
        Append(menu, wxString::FromUTF8(popup.label));
    }
}

void CPlanMenuBar::Fill(wxMenu& menu, const std::vector<shell::MenuEntry>& entries)
{
    for (const shell::MenuEntry& e : entries) {
        if (e.IsSeparator()) {
            menu.AppendSeparator();
        } else if (!e.submenu.empty()) {
            auto* sub = new wxMenu;
            Fill(*sub, e.submenu);
            menu.AppendSubMenu(sub, wxString::FromUTF8(e.label));
        } else {
            // Commands from 32767 on are no valid menu ids: every entry goes
            // under an id of its own and is sent as the command it carries.
            const int itemId = wxWindow::NewControlId();
            m_itemCommand[itemId] = e.id;
            menu.Append(itemId, wxString::FromUTF8(e.label), wxEmptyString,
                        shell::IsPlanMenuCheckEntry(e.id) ? wxITEM_CHECK : wxITEM_NORMAL);
        }
    }
    // Each popup is brought up to date as it opens.
    menu.Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        if (event.GetMenu()) UpdateStates(*event.GetMenu());
    });
    // The chosen entry reaches the target as its command once the menu has
    // closed, as a ribbon button's does.
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        const int command = CommandOf(event.GetId());
        if (!command) {
            event.Skip();
            return;
        }
        auto* sent = new wxCommandEvent(wxEVT_MENU, command);
        sent->SetEventObject(m_target);
        m_target->GetEventHandler()->QueueEvent(sent);
    });
}

int CPlanMenuBar::CommandOf(int itemId) const
{
    auto it = m_itemCommand.find(itemId);
    return it == m_itemCommand.end() ? 0 : it->second;
}

wxMenuItem* CPlanMenuBar::FindCommandItem(int command) const
{
    for (const auto& [itemId, carried] : m_itemCommand)
        if (carried == command) return FindItem(itemId);
    return nullptr;
}

void CPlanMenuBar::UpdateStates(wxMenu& menu)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            UpdateStates(*item->GetSubMenu());
            continue;
        }
        const int command = CommandOf(item->GetId());
        if (!command) continue;
        wxUpdateUIEvent update(command);
        update.SetEventObject(m_target);
        m_target->ProcessWindowEvent(update);
        item->Enable(update.GetSetEnabled() && update.GetEnabled());
        if (item->IsCheckable()) item->Check(update.GetSetChecked() && update.GetChecked());
    }
}
