/*
 * Draws the GPS feedback pane as a row of flat coloured fields and keeps their texts and colours
 * current. Each setter formats its value and hands text and colour to a CMyColorButton, which
 * repaints only when something differs from what it already holds. AdjustLayout places the fields
 * again as the pane is resized. Heartbeat takes its time from a replaceable clock shared by the
 * panes.
 */
#include "gps/ui/GpsFeedBackView.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/ui/FrameServices.h"

namespace gpsui {

namespace {

// The number the frame knows this pane by when it was shown last.
constexpr int kFeedbackPaneNumber = 4;

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CGPSFeedBackView::Clock g_clock = &SteadySeconds;

// The lowest byte is red and the third is blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
wxColour Colour(std::uint32_t bgr)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

CMyColorButton::CMyColorButton(wxWindow* parent, wxWindowID id, const wxString& text)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(40, 20)), m_colour(*wxWHITE), m_text(text)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the background being erased
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMyColorButton::OnPaint, this);
}

void CMyColorButton::SetColour(const wxColour& colour)
{
    if (colour == m_colour) return;
    m_colour = colour;
    Refresh(false);
}

void CMyColorButton::SetText(const wxString& text)
{
    if (text == m_text) return;
    m_text = text;
    Refresh(false);
}

void CMyColorButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect rect(GetClientSize());
    dc.SetBrush(wxBrush(m_colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Works on a copy, so m_text stays whole and a wider field can show it in full again.
    wxString text = m_text;
    if (dc.GetTextExtent(text).x > rect.width && !text.empty()) {
        // Cut from the end until it fits with the ellipsis.
        while (!text.empty() && dc.GetTextExtent(text + "...").x > rect.width) text.RemoveLast();
        text += "...";
    }
    dc.DrawLabel(text, rect, wxALIGN_CENTER);
}

CGPSFeedBackView::CGPSFeedBackView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    SetBackgroundColour(*wxWHITE);
    for (int f = 0; f < kFields; ++f)
        m_fields[static_cast<size_t>(f)] =
            new CMyColorButton(this, wxID_ANY, f == kHeartbeat ? "" : "######");
    m_lastChange = g_clock();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        AdjustLayout();
        e.Skip();
    });
    AdjustLayout();
}

void CGPSFeedBackView::SetClock(Clock clock)
{
    // Null brings the steady clock back. A pane reads the clock when it is built, so set it before
    // that, or m_lastChange and now come from different clocks.
    g_clock = clock ? clock : &SteadySeconds;
}

void CGPSFeedBackView::AdjustLayout()
{
    const wxSize client = GetClientSize();
    const int m = 5, s = 12;
    const int f = std::max(1, client.y - 2 * m);
    // Eight gaps of 5 and the square's 12 come off and the rest is split in six. At a width of
    // 652, b is 100: the first field starts at 22, the sixth at 547, ending 5 short of the edge.
    // The lower limit of 1 avoids zero or negative sizes.
    const int b = std::max(1, (client.x - 8 * m - s) / 6);
    m_fields[kHeartbeat]->SetSize(m, (f - s) / 2, s, s);
    for (int k = 1; k < kFields; ++k)
        m_fields[static_cast<size_t>(k)]->SetSize(s + (k + 1) * m + (k - 1) * b, m, b, f);
    if (kit::IFrameServices* frame = kit::GetFrameServices())
        frame->SetActivePane(kFeedbackPaneNumber);
}

void CGPSFeedBackView::Heartbeat()
{
    const double now = g_clock();
    const long long seconds = static_cast<long long>(std::floor(now - m_lastChange));
    // Calls less than a whole second after the last change do nothing, so a fast receiver does not
    // make the square flicker: after 0.4 s seconds is 0, after 1.2 s it is 1 and the square flips.
    if (seconds % 60 <= 0) return;
    m_phase = !m_phase;
    m_fields[kHeartbeat]->SetColour(m_phase ? *wxBLACK : *wxWHITE);
    m_lastChange = now;
}

void CGPSFeedBackView::SetFixType(const std::string& text, std::uint32_t colour)
{
    m_fields[kFixType]->SetText(wxString::FromUTF8(text));
    m_fields[kFixType]->SetColour(Colour(colour));
}

void CGPSFeedBackView::SetSatellites(int satellites, std::uint32_t colour)
{
    m_fields[kSatellites]->SetText(wxString::Format("Satellites: %d", satellites));
    m_fields[kSatellites]->SetColour(Colour(colour));
}

void CGPSFeedBackView::SetHdop(double hdop, std::uint32_t colour)
{
    m_fields[kHdop]->SetText(wxString::Format("HDOP: %.3f", hdop));
    m_fields[kHdop]->SetColour(Colour(colour));
}

void CGPSFeedBackView::SetPosition(double east, double north, double height)
{
    const Field fields[] = {kEast, kNorth, kHeight};
    // A missing position is told by a huge east alone; north and height are then not looked at.
    if (east > 1e10) {
        const char* marks[] = {"###", "####", "####"};
        for (int i = 0; i < 3; ++i) {
            m_fields[fields[i]]->SetText(marks[i]);
            m_fields[fields[i]]->SetColour(wxColour(255, 0, 0));
        }
        return;
    }
    const double values[] = {east, north, height};
    for (int i = 0; i < 3; ++i) {
        m_fields[fields[i]]->SetText(wxString::Format("%.3f", values[i]));
        m_fields[fields[i]]->SetColour(wxColour(200, 200, 200));
    }
}

wxWindow* MakeGpsFeedbackPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    return new CGPSFeedBackView(parent, id, size);
}

}  // namespace gpsui
