// The keyboard's two small dialogs: Options (the layout) and About. Both
// leave the keyboard focus where it is, like the keyboard window itself, so
// that the program being typed into keeps it.
#pragma once

#include "keyboard/TapboardLayout.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/gdicmn.h>

class wxRadioButton;

namespace tapboard {

// Where the Options dialog's controls sit in its client area (a fixed
// dialog, so that a finger finds them in the same place every time).
struct OptionsPlaces {
    static inline const wxRect keyboard{16, 14, 130, 28};
    static inline const wxRect numberPad{16, 48, 130, 28};
    static inline const wxRect transparencyLabel{160, 14, 110, 20};
    static inline const wxRect transparency{160, 38, 110, 30};
    static inline const wxRect ok{60, 92, 90, 32};
    static inline const wxRect cancel{160, 92, 90, 32};
    static inline const wxSize client{280, 136};
};

class COptions : public wxDialog {
public:
    COptions(wxWindow* parent, tapboard::Layout layout);

    // The chosen layout (the radio group "Keyboard" 0 / "Number Pad" 1).
    int m_nLayout = 0;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    wxRadioButton* m_pKeyboard = nullptr;
    wxRadioButton* m_pNumberPad = nullptr;
};

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};

// Keeps a top-level window from taking the keyboard focus when it is shown
// or clicked (call before it is first shown).
void NeverTakeFocus(wxWindow* topLevel);

// The program's icon: a small keyboard.
wxBitmap TapboardIcon(int size);

}  // namespace tapboard
