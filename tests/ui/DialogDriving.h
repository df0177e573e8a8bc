// Driving a dialog's controls the way a user's click or typing would: the
// event starts at the control itself and bubbles up to the dialog's handlers.
#pragma once

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/ui/UiTestSupport.h"

namespace uitest {

// Runs fn once the dialog's modal loop is running (its first events pumped).
inline void WhenShown(wxDialog& dialog, std::function<void()> fn)
{
    dialog.CallAfter([fn] {
        Pump();
        fn();
    });
}

// The modal dialog up now, or null.
inline wxDialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

// Runs `act` on the next modal dialog once it is up (for a command that
// opens its own dialog), after pumping its first events for `settle` when
// that is not zero; looks `tries` times, 10 ms apart, before it gives up.
inline void WhenModal(std::function<void(wxDialog*)> act, int tries = 300,
                      std::chrono::milliseconds settle = std::chrono::milliseconds(0))
{
    wxTheApp->CallAfter([act, tries, settle]() {
        if (wxDialog* d = ModalDialog()) {
            if (settle.count() > 0) Pump(settle);
            act(d);
            return;
        }
        if (tries > 0) {
            wxMilliSleep(10);
            WhenModal(act, tries - 1, settle);
        }
    });
}

// A click on the button with that id.
inline void Press(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}
inline void Press(wxWindow* dialog, int id)
{
    ASSERT_NE(dialog, nullptr);
    Press(*dialog, id);
}

// A click on a radio button: it becomes the chosen one of its group.
inline void Choose(wxRadioButton* radio)
{
    ASSERT_NE(radio, nullptr);
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, radio->GetId());
    click.SetEventObject(radio);
    click.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(click);
}
inline void Choose(wxWindow& dialog, int id)
{
    auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    ASSERT_NE(radio, nullptr) << id;
    Choose(radio);
}
inline void Choose(wxWindow* dialog, int id)
{
    ASSERT_NE(dialog, nullptr);
    Choose(*dialog, id);
}

// The text box with that id (null when there is none).
inline wxTextCtrl* Text(wxWindow& dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

// Replaces the text of a box without the events of typing.
inline void Type(wxWindow& dialog, int id, const std::string& text)
{
    wxTextCtrl* box = Text(dialog, id);
    ASSERT_NE(box, nullptr) << id;
    box->ChangeValue(wxString::FromUTF8(text));
}
inline void Type(wxWindow* dialog, int id, const std::string& text)
{
    ASSERT_NE(dialog, nullptr);
    Type(*dialog, id, text);
}

// Ticks a check box (no event).
inline void Tick(wxWindow& dialog, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(true);
}

// Whether the control with that id exists and takes input.
inline bool Enabled(wxWindow& dialog, int id)
{
    wxWindow* w = dialog.FindWindow(id);
    return w && w->IsEnabled();
}
inline bool Enabled(wxWindow* dialog, int id)
{
    return dialog && Enabled(*dialog, id);
}

}  // namespace uitest
