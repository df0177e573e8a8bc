// The main frame's status bar: the program-wide progress and prompt line on
// the left, eight value panes (cursor position, heights, unit, states) on the
// right. Every pane is as wide as its width text in the bar's font.
#pragma once

#include <wx/statusbr.h>

#include <array>
#include <string>

class CProgressStatusBar1 : public wxStatusBar {
public:
    // The number of value panes (1..8).
    static constexpr int kValuePanes = 8;

    CProgressStatusBar1(wxWindow* parent, int displayMode);

    // The progress and prompt line.
    void SetMessageText(const std::string& text);
    std::string GetMessageText() const { return m_strMessage; }
    // How often the line has been set (a long work's reports count).
    int MessageChanges() const { return m_messageChanges; }

    // Value pane 1..8; any other number does nothing.
    void SetPaneText(int pane, const std::string& text);
    std::string GetPaneText(int pane) const;

    // The bar as it starts, without a job: the message line empty and the
    // value panes showing their first texts (a closed job's readouts go).
    void ResetPanes();

    // The bar's font from the menu font, scaled by the display mode.
    void SetBarFont();

    // The pixel height of the bar's font.
    int FontHeight() const { return m_fontHeight; }

    // Width in pixels of a field: 0 the message pane, 1..8 the value panes.
    int FieldWidth(int pane) const;

private:
    void LayOutFields();

    int m_nDisplayMode;
    int m_fontHeight = 0;
    wxFont m_font;
    std::string m_strMessage;
    int m_messageChanges = 0;
    std::array<int, kValuePanes + 1> m_widths{};
};
