// The keyboard window: always on top, never takes the keyboard focus, paints
// its keys and types the one clicked into whatever window has the focus.
#pragma once

#include "keyboard/TapboardState.h"
#include "keyboard/ui/XKeySender.h"
#include "platform/KeepClear.h"

#include <vector>

#include <wx/frame.h>

namespace tapboard {

class CTapboardDlg : public wxFrame {
public:
    CTapboardDlg(platform::Settings& settings, CXKeySender& sender);

    const CTapboardState& State() const { return m_state; }

    // Moves the window off what the main program asks it to leave clear (it
    // stays where it is when it covers none of it); a first placing puts it
    // at the bottom of the screen.
    void KeepClearOf(const std::vector<platform::ScreenRect>& rects, bool firstPlacing = false);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void ChooseLayout();
    void ApplyLayoutSize();

    CTapboardState m_state;
    CXKeySender& m_sender;
};

}  // namespace tapboard
