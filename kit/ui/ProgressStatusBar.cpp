#include "kit/ui/ProgressStatusBar.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "resources/StringTable.h"
#include "kit/DisplayModes.h"
#include "kit/ui/ShellIds.h"

using kit::StatusBarFontHeight;

namespace {

// Field layout: the message pane, a stretching gap, then the value panes.
constexpr int kGapField = 1;
int FieldOfPane(int pane)
{
    return pane == 0 ? 0 : pane + kGapField;
}

constexpr const char* kWidthTexts[CProgressStatusBar1::kValuePanes + 1] = {
    "This is the first pane for messages", "E:99999999.999", "N:999999999.999", "H 100.000",
    "H 100.000", "H 100.000", "____________",
    // The plan's grade readouts ("X:-12.345%") show whole.
    "X:-00.000%", "Y:-00.000%"};

// The position, height and difference panes start empty: they show a
// cursor's or a fix's values once there is one (0: no initial text).
constexpr int kInitialTexts[CProgressStatusBar1::kValuePanes] = {0,     0,     0,     0,
                                                                 33272, 33273, 33274, 33275};

}  // namespace

CProgressStatusBar1::CProgressStatusBar1(wxWindow* parent, int displayMode)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP),
      m_nDisplayMode(displayMode)
{
    SetId(kit::kStatusBar);
    SetFieldsCount(kValuePanes + 2);
    SetBarFont();
    ResetPanes();
}

void CProgressStatusBar1::ResetPanes()
{
    m_strMessage = std::string(9, ' ');
    SetStatusText(wxString::FromUTF8(m_strMessage), 0);
    SetStatusText(wxString(), kGapField);
    for (int pane = 1; pane <= kValuePanes; ++pane) {
        const int text = kInitialTexts[pane - 1];
        SetStatusText(text ? wxString::FromUTF8(resources::LoadString(text)) : wxString(),
                      FieldOfPane(pane));
    }
}

void CProgressStatusBar1::SetBarFont()
{
    wxFont menuFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int menuHeight = menuFont.GetPixelSize().GetHeight() > 0
                               ? menuFont.GetPixelSize().GetHeight()
                               : GetCharHeight();
    m_font = menuFont;
    m_fontHeight = StatusBarFontHeight(menuHeight, m_nDisplayMode);
    m_font.SetPixelSize(wxSize(0, m_fontHeight));
    SetFont(m_font);
    LayOutFields();
    Refresh();
}

void CProgressStatusBar1::LayOutFields()
{
    wxClientDC dc(this);
    dc.SetFont(m_font);
    int widths[kValuePanes + 2];
    int styles[kValuePanes + 2];
    for (int pane = 0; pane <= kValuePanes; ++pane) {
        m_widths[pane] = dc.GetTextExtent(kWidthTexts[pane]).GetWidth() + 8;
        widths[FieldOfPane(pane)] = m_widths[pane];
        styles[FieldOfPane(pane)] = wxSB_SUNKEN;
    }
    // The message pane takes the room the value panes leave, so that a long
    // prompt ("Zoom Window: drag a rectangle ...") is shown whole.
    widths[0] = -1;
    widths[kGapField] = 0;
    styles[kGapField] = wxSB_FLAT;
    SetStatusWidths(kValuePanes + 2, widths);
    SetStatusStyles(kValuePanes + 2, styles);
    SetMinHeight(dc.GetCharHeight() + 8);
}

int CProgressStatusBar1::FieldWidth(int pane) const
{
    if (pane < 0 || pane > kValuePanes) return 0;
    return m_widths[pane];
}

void CProgressStatusBar1::SetMessageText(const std::string& text)
{
    m_strMessage = text;
    ++m_messageChanges;
    SetStatusText(wxString::FromUTF8(text), 0);
    Update();
}

void CProgressStatusBar1::SetPaneText(int pane, const std::string& text)
{
    if (pane < 1 || pane > kValuePanes) return;
    SetStatusText(wxString::FromUTF8(text), FieldOfPane(pane));
}

std::string CProgressStatusBar1::GetPaneText(int pane) const
{
    if (pane < 1 || pane > kValuePanes) return std::string();
    return GetStatusText(FieldOfPane(pane)).utf8_string();
}
