// The GPS feedback pane (1373), docked low at the bottom of the frame while
// the receiver or the output port is open: a square that blinks as position
// sentences arrive, then six flat-coloured fields with the fix type, the
// HDOP, the satellite count and the easting, northing and height.
#pragma once

#include <wx/panel.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "kit/ui/FrameInterfaces.h"

namespace gpsui {

// One field: a flat colour with its text centred on one line, ended with an
// ellipsis when it does not fit.
class CMyColorButton : public wxWindow {
public:
    CMyColorButton(wxWindow* parent, wxWindowID id, const wxString& text);
    void SetColour(const wxColour& colour);
    void SetText(const wxString& text);
    const wxColour& GetColour() const { return m_colour; }
    const wxString& GetText() const { return m_text; }

private:
    void OnPaint(wxPaintEvent&);
    wxColour m_colour;
    wxString m_text;
};

class CGPSFeedBackView : public wxPanel, public kit::IGpsFeedbackPane {
public:
    enum Field { kHeartbeat, kFixType, kHdop, kSatellites, kEast, kNorth, kHeight, kFields };

    CGPSFeedBackView(wxWindow* parent, wxWindowID id, const wxSize& size);

    void Heartbeat() override;
    void SetFixType(const std::string& text, std::uint32_t colour) override;
    void SetSatellites(int satellites, std::uint32_t colour) override;
    void SetHdop(double hdop, std::uint32_t colour) override;
    void SetPosition(double east, double north, double height) override;

    CMyColorButton* FieldAt(Field f) const { return m_fields[f]; }
    void AdjustLayout();
    // Tests: the heartbeat's clock, in seconds.
    using Clock = double (*)();
    static void SetClock(Clock clock);

private:
    std::array<CMyColorButton*, kFields> m_fields{};
    double m_lastChange = 0;
    bool m_phase = false;
};

wxWindow* MakeGpsFeedbackPane(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace gpsui
