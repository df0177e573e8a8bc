// The keyboard window: always on top, never takes the keyboard focus, paints
// its keys and types the one clicked into whatever window has the focus.
#pragma once

#include "keyboard/TapboardState.h"
#include "keyboard/ui/XKeySender.h"

#include <wx/frame.h>

namespace tapboard {

class CTapboardDlg : public wxFrame {
public:
    CTapboardDlg(platform::Settings& settings, CXKeySender& sender);

    const CTapboardState& State() const { return m_state; }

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
