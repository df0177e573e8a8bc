/*
 * Shows the keyboard window and connects its events to the state object, which decides what each
 * one means. Painting and clicking both use the current client size and layout, so the keys drawn
 * are the keys hit. A click either sends a stroke through the key sender, repaints for the shift
 * lock, or queues the layout dialog. Resizing feeds the new client size back into the state, which
 * stores it only after start-up has ended. The settings and the sender are held by reference and
 * must outlive the window.
 */
#include "keyboard/ui/TapboardFrame.h"

#include <algorithm>
#include <optional>

#include "keyboard/TapboardPlacement.h"
#include "keyboard/ui/TapboardDialogs.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/settings.h>

namespace tapboard {

namespace {

constexpr int kAboutId = 16;

}  // namespace

CTapboardDlg::CTapboardDlg(platform::Settings& settings, CXKeySender& sender)
    : wxFrame(nullptr, wxID_ANY, "Tapboard", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP |
                  wxFULL_REPAINT_ON_RESIZE),
      m_state(settings),
      m_sender(sender)
{
    // wxAutoBufferedPaintDC requires this style; it also stops the background being erased
    // separately before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxIcon icon;
    icon.CopyFromBitmap(TapboardIcon(32));
    SetIcon(icon);
    // The same lower limit the state clamps to, so a size the user can reach by dragging is stored
    // as it is.
    SetMinClientSize(wxSize(kMinSide, kMinSide));
    NeverTakeFocus(this);
    // The stored measure is the client size, so it is applied as one: the
    // window keeps its size from one start to the next.
    ApplyLayoutSize();

    Bind(wxEVT_PAINT, &CTapboardDlg::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTapboardDlg::OnLButtonDown, this);
    Bind(wxEVT_SIZE, &CTapboardDlg::OnSize, this);
    Bind(wxEVT_CONTEXT_MENU, &CTapboardDlg::OnContextMenu, this);
    // Size changes count once the window has come up at its stored size.
    CallAfter([this] { CallAfter([this] { m_state.EndInitialising(); }); });
}

void CTapboardDlg::ApplyLayoutSize()
{
    const ClientSize size = m_state.CurrentSize();
    SetClientSize(size.width, size.height);
}

void CTapboardDlg::KeepClearOf(const std::vector<platform::ScreenRect>& rects, bool firstPlacing)
{
    // A window that lies on no display is placed on the first one.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    const wxSize outer = GetSize();
    const wxPoint at = GetPosition();
    // An empty position tells PlaceKeyboard that there is no earlier place to keep, as on the
    // first placing.
    std::optional<ScreenPoint> current;
    if (!firstPlacing) current = ScreenPoint{at.x, at.y};
    const ScreenPoint place = PlaceKeyboard({area.x, area.y, area.width, area.height},
                                            {outer.x, outer.y}, rects, current);
    if (place.x != at.x || place.y != at.y) Move(place.x, place.y);
}

void CTapboardDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxSize client = GetClientSize();
    const Picture picture = Paint(m_state.GetLayout(), client.x, client.y, m_state.IsShifted());
    dc.SetPen(wxPen(*wxBLACK, 1));
    for (const Line& line : picture.lines) dc.DrawLine(line.x1, line.y1, line.x2, line.y2);
    dc.SetTextForeground(*wxBLACK);
    for (const KeyFace& key : picture.keys) {
        if (key.label.empty()) continue;
        const wxRect rect(key.left, key.top, key.right - key.left, key.bottom - key.top);
        const wxString label = wxString::FromUTF8(ShownLabel(key.label));
        // The label as large as its key lets it be, smaller still when it
        // is wider than the key, so that a small keyboard's labels are whole.
        int height = LabelFontHeight(rect.height);
        wxSize extent;
        for (;; height -= 1) {
            dc.SetFont(wxFont(wxFontInfo(wxSize(0, std::max(height, 6)))
                                  .Family(wxFONTFAMILY_ROMAN)
                                  .FaceName("Times New Roman")));
            extent = dc.GetTextExtent(label);
            if (height <= 6 || extent.x <= rect.width - 4) break;
        }
        // Each label stays inside its key.
        wxDCClipper clip(dc, rect);
        // Centred in the key: a label 20 wide on a key 50 wide starts 15 pixels in. At the
        // smallest font the offset can be negative, and the clip then cuts both ends.
        dc.DrawText(label, rect.x + (rect.width - extent.x) / 2,
                    rect.y + (rect.height - extent.y) / 2);
    }
}

void CTapboardDlg::OnLButtonDown(wxMouseEvent& event)
{
    const wxSize client = GetClientSize();
    const CTapboardState::Click click =
        m_state.OnClick(client.x, client.y, event.GetX(), event.GetY());
    switch (click.action) {
    case CTapboardState::Click::Action::Nothing:
        break;
    case CTapboardState::Click::Action::Type:
        m_sender.Send(click.stroke);
        break;
    case CTapboardState::Click::Action::Repaint:
        Refresh();
        break;
    case CTapboardState::Click::Action::ChooseLayout:
        // After the click is done, so that the dialog does not run inside it.
        CallAfter(&CTapboardDlg::ChooseLayout);
        break;
    }
    // Skipping lets wxWidgets go on with its own handling of the press.
    event.Skip();
}

void CTapboardDlg::ChooseLayout()
{
    COptions options(this, m_state.GetLayout());
    // Stays empty unless OK was pressed, which the state takes as no change.
    std::optional<tapboard::Layout> chosen;
    if (options.ShowModal() == wxID_OK)
        chosen = options.m_nLayout == 1 ? tapboard::Layout::NumberPad : tapboard::Layout::Keyboard;
    if (m_state.OnLayoutChosen(chosen)) {
        // The state has already switched layouts here, so the size event this raises is stored
        // under the new layout and not over the old one's size.
        ApplyLayoutSize();
        Refresh();
    }
}

void CTapboardDlg::OnSize(wxSizeEvent& event)
{
    // Asks for the client size because the event of a frame carries the outer size, borders and
    // title included, while the stored sizes are client sizes.
    const wxSize client = GetClientSize();
    m_state.OnSize(client.x, client.y);
    Refresh();
    event.Skip();
}

void CTapboardDlg::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.Append(kAboutId, "&About Tapboard...");
    if (GetPopupMenuSelectionFromUser(menu) == kAboutId) {
        CAboutDlg about(this);
        about.ShowModal();
    }
}

}  // namespace tapboard
