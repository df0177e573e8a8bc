// The two small drawings of the GPS windows: the compass, whose needle
// points to the stake-out target, and the cut/fill indicator, whose upper
// triangle lights green to go up (fill) and lower one red to go down (cut).
// A cut/fill that is not known (off the design surface) lights neither.
// The readouts' arrow pictures are drawn here too.
#pragma once

#include <wx/window.h>

#include <initializer_list>
#include <utility>

class wxSizer;

namespace gpsui {

class CCompass : public wxWindow {
public:
    // No direction to show: the compass without its needle.
    static constexpr double kNoAngle = 1e15;

    CCompass(wxWindow* parent, wxWindowID id);
    // Radians clockwise from north (beyond 1e10 in size: none).
    void SetAngle(double angle);
    double GetAngle() const { return m_angle; }

private:
    void OnPaint(wxPaintEvent&);
    double m_angle = 0;
};

class CCutFill : public wxWindow {
public:
    CCutFill(wxWindow* parent, wxWindowID id);
    // The fix height minus the design height (beyond 1e10: not known).
    void SetValue(double value);
    double GetValue() const { return m_value; }
    // Which triangle is lit: above 0.01 the upper, below -0.01 the lower.
    bool UpperLit() const;
    bool LowerLit() const;

private:
    void OnPaint(wxPaintEvent&);
    double m_value = 0;
};

// One arrow picture of a readout: a triangle pointing up or down, filled in
// its colour when lit (a valid colour) or grey when dim.
class CArrowPicture : public wxWindow {
public:
    CArrowPicture(wxWindow* parent, wxWindowID id, bool up, const wxColour& lit);

private:
    void OnPaint(wxPaintEvent&);
    bool m_up;
    wxColour m_lit;
};

// One place of a readout: its dim picture and its lit one side by side; the
// readout shows one of them at a time.
wxSizer* MakeArrowPlace(wxWindow* parent, wxWindowID dimId, wxWindowID litId, bool up,
                        const wxColour& lit);
// Enables the readout's pictures as given, each shown while enabled; true
// when any changed.
bool ShowPictures(wxWindow* readout, std::initializer_list<std::pair<int, bool>> pictures);

}  // namespace gpsui
