/*
 * Builds the layout and About dialogs, draws the program icon in memory and sets the GTK hints
 * that keep a window from taking focus. The layout dialog carries its choice in m_nLayout:
 * wxWidgets copies it to the radio buttons when the dialog is shown and back when OK is pressed,
 * so the caller reads it after the modal loop ends.
 */
#include "keyboard/ui/TapboardDialogs.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace tapboard {

void NeverTakeFocus(wxWindow* topLevel)
{
    if (auto* window = GTK_WINDOW(topLevel->GetHandle())) {
        // The first hint refuses focus altogether, the second refuses it at the moment the window
        // appears; without them the program being typed into would lose its focus.
        gtk_window_set_accept_focus(window, FALSE);
        gtk_window_set_focus_on_map(window, FALSE);
    }
}

wxBitmap TapboardIcon(int size)
{
    wxBitmap bitmap(size, size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(40, 70, 120)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(230, 230, 230)));
    dc.SetBrush(wxBrush(wxColour(230, 230, 230)));
    // Three rows of keys and a space bar.
    const int key = std::max(2, size / 8);
    // For size 32, key is 4 and gap is 2: columns step by 6 pixels, the middle row is shifted by
    // 2, and the space bar starts at y = 4 + 3 * 6 = 22.
    const int gap = std::max(1, size / 16);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col)
            dc.DrawRectangle(gap + col * (key + gap) + (row % 2) * gap, gap * 2 + row * (key + gap),
                             key, key);
    }
    dc.DrawRectangle(size / 4, gap * 2 + 3 * (key + gap), size / 2, key);
    // The bitmap must be deselected from the DC before it is handed out for other use.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

COptions::COptions(wxWindow* parent, tapboard::Layout layout)
    : wxDialog(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_nLayout(static_cast<int>(layout))
{
    using P = OptionsPlaces;
    // wxRB_GROUP opens the group that the next radio button joins, so selecting one clears the
    // other. The parent dialog owns and deletes the controls.
    m_pKeyboard = new wxRadioButton(this, wxID_ANY, "Keyboard", P::keyboard.GetPosition(),
                                    P::keyboard.GetSize(), wxRB_GROUP);
    m_pNumberPad = new wxRadioButton(this, wxID_ANY, "Number Pad", P::numberPad.GetPosition(),
                                     P::numberPad.GetSize());
    new wxStaticText(this, wxID_ANY, "Transperancy", P::transparencyLabel.GetPosition(),
                     P::transparencyLabel.GetSize());
    // The trackbar is shown as the keyboard always had it; nothing reads it.
    new wxSlider(this, wxID_ANY, 0, 0, 100, P::transparency.GetPosition(),
                 P::transparency.GetSize());
    auto* ok = new wxButton(this, wxID_OK, "OK", P::ok.GetPosition(), P::ok.GetSize());
    new wxButton(this, wxID_CANCEL, "Cancel", P::cancel.GetPosition(), P::cancel.GetSize());
    ok->SetDefault();
    SetClientSize(P::client);
    NeverTakeFocus(this);
}

bool COptions::TransferDataToWindow()
{
    (m_nLayout == 1 ? m_pNumberPad : m_pKeyboard)->SetValue(true);
    return true;
}

bool COptions::TransferDataFromWindow()
{
    // Not reached on Cancel, so m_nLayout then keeps the layout the dialog was opened with.
    m_nLayout = m_pNumberPad->GetValue() ? 1 : 0;
    return true;
}

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Tapboard")
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, TapboardIcon(32)), 0, wxALL, 10);
    row->Add(new wxStaticText(this, wxID_ANY, "Tapboard, Version 1.0"), 0,
             wxALL | wxALIGN_CENTER_VERTICAL, 10);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    row->Add(ok, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    SetSizerAndFit(row);
    ok->SetDefault();
    NeverTakeFocus(this);
}

}  // namespace tapboard
