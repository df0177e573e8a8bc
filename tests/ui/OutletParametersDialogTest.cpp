// The "Outlet Parameters" dialog run modally and driven through its
// controls: the kind checks and the width box, storing on a change of outlet
// and on OK, Cancel after a change, a job without outlets, and a box that
// does not hold a number.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <functional>
#include <memory>

#include "hydrology/AllwayOutlet.h"
#include "hydrology/ui/OutletParameters.h"
#include "platform/Prompt.h"

namespace {

// Fixture with two outlets: "main", left without a kind, and "spur", a box outlet that joins it
// and is current. Run shows the dialog modally while a queued function works its controls through
// Tick, Choose and Press; the tests then compare the outlet list with what was entered.
class OutletParametersDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "outlets");
        m_frame->Show();
        m_outlets.AddOutlet("main", {0, 100}, {0, 0}, 10, 0);
        m_outlets.AddOutlet("spur", {50, 50}, {0, 60}, 10, 0);
        // Index 1 is "spur", the second outlet added. Its values differ from what AddOutlet was
        // given, so the tests can recognise them in the boxes.
        CAllwayOutlet& box = m_outlets.GetOutlet(1);
        box.boxFlag = 1;
        box.boxWidth = 4;
        box.useInletHeight = 1;
        box.inletHeight = 101.25;
        box.joinsTo = "main";
        m_outlets.SetCurrent(1);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        uitest::Pump();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        m_outlets.GetNames(names);
        return names;
    }

    // Runs the dialog modally; `drive` works it and ends it.
    int Run(COutletParameters& dialog, std::function<void()> drive)
    {
        // ShowModal blocks until the dialog ends, so the work has to be queued first; it then runs
        // inside the modal loop. Capturing the dialog by reference holds because Run does not
        // return before that loop is over.
        wxTheApp->CallAfter([&dialog, drive] {
            uitest::Pump();
            drive();
            // The tests that check the result expect OK or Cancel, so wxID_ABORT also makes a
            // forgotten close visible there.
            if (dialog.IsModal()) {
                // A drive that forgot to close: cancel, so the test ends.
                dialog.EndModal(wxID_ABORT);
            }
        });
        return dialog.ShowModal();
    }

    // Sends the event a user's click would cause, without changing the control itself.
    // ProcessEvent runs the handlers before it returns, so callers can check the outcome on the
    // next line.
    static void Click(wxWindow* window, wxEventType type)
    {
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        // A real checkbox event carries the new state in its integer, which is what IsChecked
        // reads; a hand-made event has to be given it.
        if (auto* check = dynamic_cast<wxCheckBox*>(window)) event.SetInt(check->GetValue());
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void Tick(COutletParameters& d, int id, bool on)
    {
        // SetValue on a checkbox sends no event, so the state is set first and the event sent by
        // hand; in the other order the handler would see the old state.
        d.Check(id)->SetValue(on);
        Click(d.Check(id), wxEVT_CHECKBOX);
    }
    static void Choose(COutletParameters& d, int index)
    {
        // SetSelection is silent too, so the handler is told separately, after the new index is in
        // place.
        d.Combo()->SetSelection(index);
        Click(d.Combo(), wxEVT_CHOICE);
    }
    static void Press(COutletParameters& d, int id) { Click(d.FindWindow(id), wxEVT_BUTTON); }

    wxFrame* m_frame = nullptr;
    // Declared in the fixture, so it outlives the dialogs, which are locals of the tests and work
    // on it by reference.
    CAllwayOutletList m_outlets;
    platform::ScopedPrompt m_prompt;
};

TEST_F(OutletParametersDialogTest, OpensOnTheCurrentBoxOutletAndStoresOnOk)
{
    COutletParameters dialog(m_outlets, Names(), m_frame);
    const int result = Run(dialog, [&] {
        EXPECT_EQ(dialog.GetTitle(), "Outlet Parameters");
        EXPECT_EQ(dialog.Combo()->GetCount(), 2u);
        EXPECT_EQ(dialog.Combo()->GetSelection(), 1);
        EXPECT_TRUE(dialog.Check(COutletParameters::IDC_BOX_OUTLET)->GetValue());
        EXPECT_FALSE(dialog.Check(COutletParameters::IDC_V_OUTLET)->GetValue());
        EXPECT_TRUE(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->IsEnabled());
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->GetValue(), "4");
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_INLET)->GetValue(), "101.25");
        // SetUp sets no min grade, so 0.03 does not come from the fixture's own values; without
        // any outlet this box shows 0.
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_MIN_GRADE)->GetValue(), "0.03");
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_JOINS_TO)->GetValue(), "main");
        EXPECT_FALSE(dialog.Edit(COutletParameters::IDC_JOINS_TO)->IsEnabled());
        uitest::SaveScreenshot("outlet_parameters");

        // V and Box exclude each other; the width box follows the kind.
        Tick(dialog, COutletParameters::IDC_V_OUTLET, true);
        EXPECT_FALSE(dialog.Check(COutletParameters::IDC_BOX_OUTLET)->GetValue());
        EXPECT_FALSE(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->IsEnabled());
        Tick(dialog, COutletParameters::IDC_BOX_OUTLET, true);
        EXPECT_FALSE(dialog.Check(COutletParameters::IDC_V_OUTLET)->GetValue());
        EXPECT_TRUE(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->IsEnabled());

        // Unchecking Inlet Height disables its box and keeps the number.
        Tick(dialog, COutletParameters::IDC_USE_INLET, false);
        EXPECT_FALSE(dialog.Edit(COutletParameters::IDC_INLET)->IsEnabled());
        dialog.Edit(COutletParameters::IDC_MAX_GRADE)->SetValue("2.5");
        // Nothing has been compared with the list yet: the checks after Run see what OK stored
        // from all the steps above together.
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    const CAllwayOutlet& spur = m_outlets.GetOutlet(1);
    EXPECT_EQ(spur.boxFlag, 1);
    EXPECT_EQ(spur.vFlag, 0);
    EXPECT_EQ(spur.useInletHeight, 0);
    // Turning the inlet height off clears the flag but not the number, so ticking it again later
    // can bring 101.25 back.
    EXPECT_DOUBLE_EQ(spur.inletHeight, 101.25);
    EXPECT_DOUBLE_EQ(spur.maxGrade, 2.5);
    EXPECT_EQ(spur.joinsTo, "main");
}

TEST_F(OutletParametersDialogTest, ChangingTheOutletStoresTheOneShownAndCancelKeepsIt)
{
    COutletParameters dialog(m_outlets, Names(), m_frame);
    const int result = Run(dialog, [&] {
        dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->SetValue("6.5");
        // The switch first stores 6.5 in "spur", the outlet being left, and then loads "main" into
        // the same controls.
        Choose(dialog, 0);
        // "main" is new (no kind yet): shown as a V outlet.
        EXPECT_TRUE(dialog.Check(COutletParameters::IDC_V_OUTLET)->GetValue());
        EXPECT_FALSE(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->IsEnabled());
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_BOX_WIDTH)->GetValue(), "0");
        dialog.Edit(COutletParameters::IDC_MIN_DEPTH)->SetValue("0.3");
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    // Cancel does not undo the switch: what was stored when the outlet changed stays.
    EXPECT_DOUBLE_EQ(m_outlets.GetOutlet(1).boxWidth, 6.5);
    // The outlet on screen at Cancel is not stored, and its kind stays unset.
    EXPECT_DOUBLE_EQ(m_outlets.GetOutlet(0).minDepth, 0);
    // Being shown as a V outlet is a matter of display; the flag is written when the outlet is
    // stored, which Cancel skipped here.
    EXPECT_EQ(m_outlets.GetOutlet(0).vFlag, 0);
}

TEST_F(OutletParametersDialogTest, ANewOutletIsStoredAsAVOutlet)
{
    m_outlets.SetCurrent(0);
    COutletParameters dialog(m_outlets, Names(), m_frame);
    // No control is touched, so the V flag checked below comes from the dialog's preset for an
    // outlet without a kind.
    Run(dialog, [&] { Press(dialog, wxID_OK); });
    EXPECT_EQ(m_outlets.GetOutlet(0).vFlag, 1);
    EXPECT_EQ(m_outlets.GetOutlet(0).boxFlag, 0);
}

TEST_F(OutletParametersDialogTest, WithoutOutletsNothingIsStored)
{
    // An empty list and no names: the dialog must open and take OK with no outlet to load from or
    // store to.
    CAllwayOutletList none;
    COutletParameters dialog(none, {}, m_frame);
    const int result = Run(dialog, [&] {
        EXPECT_TRUE(dialog.Check(COutletParameters::IDC_V_OUTLET)->GetValue());
        EXPECT_EQ(dialog.Edit(COutletParameters::IDC_MIN_GRADE)->GetValue(), "0");
        EXPECT_EQ(dialog.Combo()->GetCount(), 0u);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(OutletParametersDialogTest, ABoxThatHoldsNoNumberIsRefused)
{
    COutletParameters dialog(m_outlets, Names(), m_frame);
    const int result = Run(dialog, [&] {
        dialog.Edit(COutletParameters::IDC_MIN_GRADE)->SetValue("steep");
        Press(dialog, wxID_OK);
        // Press returns after the OK handler has run, so a dialog that is still modal here has
        // refused to close.
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_TRUE(m_prompt->Saw("The min grade must be a number."));
        // A change of outlet is refused the same way and keeps the choice.
        Choose(dialog, 0);
        // Choose had already moved the combo to 0, so the dialog itself put the selection back to
        // the outlet whose text was refused.
        EXPECT_EQ(dialog.Combo()->GetSelection(), 1);
        dialog.Edit(COutletParameters::IDC_MIN_GRADE)->SetValue("0.1");
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_DOUBLE_EQ(m_outlets.GetOutlet(1).minGrade, 0.1);
}

}  // namespace
