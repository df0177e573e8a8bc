// A helper of the import UI tests: a timer that, while modal dialogs run,
// performs scripted actions one after another. Each action is tried on every
// tick until it reports that it acted.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "import/ui/VariableAsciiDialogs.h"
#include "tests/ui/UiTestSupport.h"

namespace importuitest {

class Robot : public wxTimer {
public:
    using Action = std::function<bool()>;

    void Add(Action action) { m_actions.push_back(std::move(action)); }
    // An action on the next wizard step shown.
    void OnStep(std::function<void(importui::CVariableAsciiStep&)> action)
    {
        Add([this, action] {
            auto* step = importui::CVariableAsciiWizard::CurrentStep();
            if (!step || !step->IsShown() ||
                importui::CVariableAsciiWizard::StepsShown() == m_lastStep)
                return false;
            m_lastStep = importui::CVariableAsciiWizard::StepsShown();
            action(*step);
            return true;
        });
    }
    void Go() { Start(30); }
    // Runs the actions while `step` runs (a command that shows modal
    // dialogs), then pumps until every action has been done or `seconds`
    // have passed; false (told) when some were not.
    bool RunWhile(const std::function<void()>& step, int seconds = 60)
    {
        Go();
        step();
        for (int i = 0; i < seconds * 20 && !Done(); ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        Stop();
        EXPECT_TRUE(Done()) << "the robot stopped after step " << Performed();
        return Done();
    }
    bool Done() const { return m_next >= m_actions.size(); }
    size_t Performed() const { return m_next; }

    void Notify() override
    {
        if (m_busy || Done()) return;
        m_busy = true;
        if (m_actions[m_next]()) ++m_next;
        m_busy = false;
    }

    static void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

private:
    std::vector<Action> m_actions;
    size_t m_next = 0;
    int m_lastStep = -1;
    bool m_busy = false;
};

}  // namespace importuitest
