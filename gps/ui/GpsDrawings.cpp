/*
 * Paints the small guidance pictures: a compass needle, a pair of cut/fill triangles, and arrows
 * in a dim and a lit version. The compass and the triangles keep one value; setting it asks for a
 * repaint, and the paint handler draws the whole window again from that value. An arrow's look is
 * fixed when it is made, so an indicator changes by ShowPictures swapping the two arrows that
 * MakeArrowPlace puts side by side.
 */
#include "gps/ui/GpsDrawings.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gpsui {

namespace {

// Half the width of the band around 0 in which neither triangle lights.
constexpr double kOnGrade = 0.01;

// From (60,60) with length 10, bearing 0 gives (60,50) and a bearing of pi/2 gives (70,60).
wxPoint Towards(wxPoint from, double bearing, double length)
{
    // Bearings clockwise from north; screen y grows downwards.
    return wxPoint(from.x + static_cast<int>(std::lround(length * std::sin(bearing))),
                   from.y - static_cast<int>(std::lround(length * std::cos(bearing))));
}

}  // namespace

CCompass::CCompass(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(120, 120))
{
    SetName("Compass");
    // wxAutoBufferedPaintDC needs this style: the paint handler draws the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCompass::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // The drawing scales with the window, so a new size makes all of it stale; Skip lets the
        // normal size handling go on.
        Refresh(false);
        e.Skip();
    });
}

void CCompass::SetAngle(double angle)
{
    m_angle = angle;
    Refresh(false);
}

void CCompass::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(50, 60, 70)));
    dc.Clear();
    // The dial's diameter with a margin taken off. A 120 by 120 window gives 105: a radius of 52
    // and a needle of 35.
    const int a = std::min(size.x, size.y) - 15;
    if (a <= 0) return;
    const wxPoint centre(size.x / 2, size.y / 2);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawCircle(centre, a / 2);
    // Written as a negation so that NaN, which fails any comparison, also leaves the dial without
    // a needle.
    if (!(std::fabs(m_angle) < 1e10)) return;
    dc.SetPen(wxPen(wxColour(255, 0, 255), 5));
    const wxPoint tip = Towards(centre, m_angle, a / 3.0);
    dc.DrawLine(centre, tip);
    // 135 degrees to either side of the heading, so the two strokes run back from the tip at 45
    // degrees to the shaft.
    const double back = 3.0 * std::numbers::pi / 4.0;
    dc.DrawLine(tip, Towards(tip, m_angle + back, 10));
    dc.DrawLine(tip, Towards(tip, m_angle - back, 10));
}

CCutFill::CCutFill(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(120, 120))
{
    SetName("CutFill");
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCutFill::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh(false);
        e.Skip();
    });
}

void CCutFill::SetValue(double value)
{
    m_value = value;
    Refresh(false);
}

bool CCutFill::UpperLit() const
{
    // NaN and values of 1e10 or more in size fail here and in LowerLit, which leaves both
    // triangles grey.
    return std::fabs(m_value) < 1e10 && m_value > kOnGrade;
}

bool CCutFill::LowerLit() const
{
    return std::fabs(m_value) < 1e10 && m_value < -kOnGrade;
}

void CCutFill::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour grey(200, 200, 200);
    dc.SetBackground(wxBrush(grey));
    dc.Clear();
    const int w = size.x, h = size.y;
    const wxPoint centre(w / 2, h / 2);
    dc.SetPen(wxPen(*wxBLACK, 5));
    // The two triangles meet at the centre. An unlit one is filled with the background grey, so
    // just its outline shows.
    const wxPoint upper[3] = {centre, wxPoint(w - 5, 5), wxPoint(5, 5)};
    dc.SetBrush(wxBrush(UpperLit() ? wxColour(0, 255, 0) : grey));
    dc.DrawPolygon(3, upper);
    const wxPoint lower[3] = {centre, wxPoint(w - 5, h - 5), wxPoint(5, h - 5)};
    dc.SetBrush(wxBrush(LowerLit() ? wxColour(255, 0, 0) : grey));
    dc.DrawPolygon(3, lower);
}

CArrowPicture::CArrowPicture(wxWindow* parent, wxWindowID id, bool up, const wxColour& lit)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(96, 64)), m_up(up), m_lit(lit)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CArrowPicture::OnPaint, this);
}

void CArrowPicture::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    wxPoint points[3];
    // In 96 by 64 the upward arrow has its tip at (48,4) and its base from (16,60) to (80,60).
    if (m_up) {
        points[0] = wxPoint(w / 2, 4);
        points[1] = wxPoint(w / 6, h - 4);
        points[2] = wxPoint(w - w / 6, h - 4);
    } else {
        points[0] = wxPoint(w / 2, h - 4);
        points[1] = wxPoint(w / 6, 4);
        points[2] = wxPoint(w - w / 6, 4);
    }
    // The dim arrow is made with wxNullColour, which is not Ok and selects the grey look.
    const bool lit = m_lit.IsOk();
    dc.SetBrush(wxBrush(lit ? m_lit : wxColour(200, 200, 200)));
    dc.SetPen(wxPen(lit ? wxColour(40, 40, 40) : wxColour(160, 160, 160), 2));
    dc.DrawPolygon(3, points);
}

wxSizer* MakeArrowPlace(wxWindow* parent, wxWindowID dimId, wxWindowID litId, bool up,
                        const wxColour& lit)
{
    // The parent window owns both arrows; the sizer goes to the caller, who has to place it.
    auto* place = new wxBoxSizer(wxHORIZONTAL);
    place->Add(new CArrowPicture(parent, dimId, up, wxNullColour), 0, wxALIGN_CENTER);
    place->Add(new CArrowPicture(parent, litId, up, lit), 0, wxALIGN_CENTER);
    return place;
}

bool ShowPictures(wxWindow* readout, std::initializer_list<std::pair<int, bool>> pictures)
{
    bool changed = false;
    // The enabled state serves as the record of what is shown. Ids not found in the readout are
    // skipped, and pictures already in the wanted state are left untouched, which avoids needless
    // redrawing.
    for (auto [id, enabled] : pictures)
        if (wxWindow* w = readout->FindWindow(id); w && w->IsEnabled() != enabled) {
            w->Enable(enabled);
            w->Show(enabled);  // the two of a place share it
            changed = true;
        }
    // A sizer gives hidden windows no room, so after a change the places need laying out again;
    // the result tells whether there was one.
    return changed;
}

}  // namespace gpsui
