/*
 * Builds a pane whose toolbar switches between command buttons, property grids and two drawn
 * indicators, with one layout visible at a time. SetMode stores the layout and AdjustLayout shows
 * and places the children for it. Receiver values arrive as text through the setters, which write
 * grid items by name and keep easting and northing as numbers, with 1e15 for no value. A northing
 * recomputes the stake-out from the stored easting, and a height recomputes the cut and fill from
 * both, so a fix has to be fed in the order east, north, height.
 */
#include "gps/ui/GpsParamsView.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "gps/StakeOut.h"
#include "gps/ui/GpsDrawings.h"
#include "platform/Settings.h"
#include "kit/DisplayModes.h"
#include "kit/ui/FrameServices.h"
#include "kit/ui/PropGridItems.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace gpsui {

namespace {

struct ButtonPlace {
    const char* text;
    int command;
    int row, column;  // rows 1..5, columns 0 left and 1 right
};
// The constructor makes the buttons in this order, and Button and AdjustLayout pair them with the
// table by index, so skipping or reordering on one side alone would mix up commands and places.
// Rows 3 and 5 have no right-hand button.
constexpr ButtonPlace kButtonPlaces[] = {
    {"Utilities", 32852, 1, 0},    {"Options", 133, 1, 1},         {"Start/Stop", 132, 2, 0},
    {"Reset Local", 33188, 2, 1},  {"Add Point", 134, 3, 0},       {"Cut Fill", 135, 4, 0},
    {"Stakeout Point", 136, 4, 1}, {"Stakeout Line", 32933, 5, 0},
};

// The name is both the label on screen and the key that Set and GetValue look up; renaming an item
// means changing the literal in its setter too.
struct Item {
    const char* name;
    const char* value;
    const char* description;
};
constexpr Item kValueItems[] = {
    {"Status1", "Stopped", "GPS Status"},
    {"Status2", "", "GPS Status"},
    {"Buffer", "", "GPS data in buffer."},
    {"UTC", "", "Time in UTC"},
    {"Lat", "", "Latitude decimal degrees"},
    {"Lon", "", "Longitude decimal degrees"},
    {"East", "", "East"},
    {"North", "", "North"},
    {"Height", "", ""},
    {"HDOP", "", ""},
    {"Sats", "", ""},
};
// A "Point" of 0 means that no point is chosen: UpdateStakeOut stops there.
constexpr Item kStakeOutItems[] = {
    {"Point", "0", "StakeOut Point"},
    {"Bearing", "0.0000", "Bearing DMS"},
    {"Distance", "0.000", "Distance"},
};
constexpr Item kCutFillItems[] = {
    {"GPS Ht", "0.000", "GPS Height"},
    {"Dsn Ht", "0.000", "Dsn Height"},
    {"Cut Fill", "0.000", "Cut Fill"},
};

wxPropertyGrid* MakeGrid(wxWindow* parent, int id, const char* group)
{
    auto* grid = new wxPropertyGrid(parent, id, wxDefaultPosition, wxDefaultSize,
                                    wxPG_BOLD_MODIFIED | wxPG_SPLITTER_AUTO_CENTER);
    // The prefix keeps the category's name apart from the items' names. In the cut/fill grid both
    // the category and an item are labelled "Cut Fill", and a lookup by that name has to reach the
    // item.
    grid->Append(new wxPropertyCategory(group, wxString("group.") + group));
    return grid;
}

// The grid owns the properties appended here; later access goes by name.
template <size_t N>
void AddItems(wxPropertyGrid* grid, const Item (&items)[N])
{
    for (const Item& i : items) {
        wxPGProperty* p = grid->Append(new wxStringProperty(i.name, i.name, i.value));
        p->SetHelpString(i.description);
    }
}

// Reads the leading number and ignores what follows it, so "12.5 m" gives 12.5. Text that does not
// start with a number, the empty string included, gives 1e15, which Known rejects.
double Number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 1e15 : v;
}

// The finite test is needed because strtod also accepts "nan" and "inf". The limit of 1e10 lies
// far below the 1e15 used for no value.
bool Known(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e10;
}

// A value as the frame gives it; empty for no value (no position).
std::string Shown(const std::string& text)
{
    return Known(Number(text)) ? text : std::string();
}

std::string Format(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The toolbar's 16 x 15 pictures: the buttons, the values, the signal bars,
// the compass, an empty one and the text size.
wxBitmap ToolPicture(int tool)
{
    wxBitmap bitmap(16, 15);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40)));
    dc.SetBrush(wxBrush(wxColour(90, 120, 200)));
    switch (tool) {
    case CGPSParamsView::kToolButtons:
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) dc.DrawRectangle(1 + 8 * c, 1 + 5 * r, 6, 4);
        break;
    case CGPSParamsView::kToolValues:
        for (int r = 0; r < 4; ++r) dc.DrawLine(2, 2 + 4 * r, 14, 2 + 4 * r);
        break;
    case CGPSParamsView::kToolSignal:
        dc.SetBrush(wxBrush(wxColour(0, 190, 0)));
        for (int b = 0; b < 4; ++b) dc.DrawRectangle(1 + 4 * b, 12 - 3 * b, 3, 3 + 3 * b);
        break;
    case CGPSParamsView::kToolStakeOut:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(8, 7, 6);
        dc.SetPen(wxPen(wxColour(255, 0, 255), 2));
        dc.DrawLine(8, 7, 11, 3);
        break;
    case CGPSParamsView::kToolDisplaySize:
        dc.SetFont(wxFont(wxFontInfo(9).Bold()));
        dc.DrawText("A", 4, 0);
        break;
    default:
        break;
    }
    // The bitmap has to be released from the DC before the toolbar can use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Null when there is no frame yet or no job is open; both callers test for it.
CBrantlowDoc* ActiveJob()
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    CBrantlowDocument* doc = frame ? frame->GetActiveJob() : nullptr;
    return doc ? &doc->GetJob() : nullptr;
}

}  // namespace

CGPSParamsView::CGPSParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    SetBackgroundColour(*wxWHITE);
    m_toolbar =
        new wxToolBar(this, 183, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_toolbar->SetToolBitmapSize(wxSize(16, 15));
    const std::pair<int, const char*> tools[] = {
        {kToolButtons, "Buttons"},   {kToolValues, "Values"}, {kToolSignal, "Signal"},
        {kToolStakeOut, "Stakeout"}, {kToolNothing, "-"},     {kToolDisplaySize, "Size"},
    };
    // The toolbar's own buttons stay here (the same numbers mean other
    // commands elsewhere), under window numbers of their own.
    for (const auto& [tool, label] : tools) {
        wxToolBarToolBase* added = m_toolbar->AddTool(wxID_ANY, label, ToolPicture(tool), label);
        // The init capture copies the tool number, since a C++17 lambda cannot capture a
        // structured binding by name. OnTool thus gets the Tool value and not the generated window
        // id.
        m_toolbar->Bind(
            wxEVT_TOOL, [this, tool = tool](wxCommandEvent&) { OnTool(tool); }, added->GetId());
        m_toolIds.emplace_back(tool, added->GetId());
    }
    m_toolbar->Realize();

    for (const ButtonPlace& b : kButtonPlaces) {
        // Window numbers stop at 32767: the command is the button's own.
        auto* button = new wxButton(this, wxID_ANY, b.text);
        // ProcessEvent runs the command at once, before the click handler returns. For 135 and 136
        // the frame offers the command back to this pane, where the handlers bound below change
        // the layout.
        button->Bind(wxEVT_BUTTON, [command = b.command](wxCommandEvent&) {
            // The button issues its command as the ribbon would.
            kit::IFrameServices* frame = kit::GetFrameServices();
            if (wxWindow* top = frame ? frame->GetFrameWindow() : nullptr) {
                wxCommandEvent command_event(wxEVT_MENU, command);
                command_event.SetEventObject(top);
                top->GetEventHandler()->ProcessEvent(command_event);
            }
        });
        m_buttons.push_back(button);
    }

    m_values = MakeGrid(this, IDC_VALUES, "GPS Values");
    AddItems(m_values, kValueItems);
    m_stakeOut = MakeGrid(this, IDC_STAKEOUT, "StakeOut to Point");
    AddItems(m_stakeOut, kStakeOutItems);
    m_cutFill = MakeGrid(this, wxID_ANY, "Cut Fill");
    AddItems(m_cutFill, kCutFillItems);
    m_signal = MakeGrid(this, wxID_ANY, "Signal Strength");
    // The items are named "Sat1" to "Sat16". The grid owns the bars, and m_bars only keeps
    // pointers for quick access, so they must not be deleted through it.
    for (int i = 0; i < kBars; ++i) {
        auto* bar = new CPropertyGridProgress(wxString::Format("Sat%d", i + 1), "0");
        bar->SetHelpString("Signal Strength from Satellite");
        m_signal->Append(bar);
        m_bars[static_cast<size_t>(i)] = bar;
    }
    m_compass = new CCompass(this, IDC_COMPASS);
    m_compass->SetAngle(CCompass::kNoAngle);  // nothing to point to before a fix
    m_indicator = new CCutFill(this, IDC_INDICATOR);
    SetPropListFont();

    // Commands 135 and 136 switch the layout while the pane is shown (the
    // frame offers them here first).
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { SetMode(kCutFillMode); }, kCutFillCommand);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { SetMode(kStakeOut); }, kStakeOutCommand);
    for (int command : {kCutFillCommand, kStakeOutCommand})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(true); }, command);
    // Bound after all the children exist, because AdjustLayout uses every one of them and tests
    // only the toolbar for null.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        AdjustLayout();
        e.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_values->SetFocus(); });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        SetPropListFont();
        e.Skip();
    });
    AdjustLayout();
}

wxButton* CGPSParamsView::Button(int command) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (kButtonPlaces[i].command == command) return m_buttons[i];
    return nullptr;
}

// Translates a Tool value into the id wxWidgets generated for it; wxID_NONE if there is no such
// tool.
int CGPSParamsView::ToolId(int tool) const
{
    for (size_t i = 0; i < m_toolIds.size(); ++i)
        if (m_toolIds[i].first == tool) return m_toolIds[i].second;
    return wxID_NONE;
}

// Starts from the system font each time, so repeated calls do not enlarge it further. A 16 pixel
// font becomes 32 in the small tablet mode and 24 in the tablet mode; in other modes it stays as
// it is.
void CGPSParamsView::SetPropListFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", kit::kDesktopMode);
    const int height = font.GetPixelSize().GetHeight();
    if (height > 0 && mode == kit::kTabletSmallMode) font.SetPixelSize(wxSize(0, height * 2));
    if (height > 0 && mode == kit::kTabletMode) font.SetPixelSize(wxSize(0, height * 3 / 2));
    m_values->SetFont(font);
    m_stakeOut->SetFont(font);
}

void CGPSParamsView::OnTool(int id)
{
    switch (id) {
    case kToolButtons:
        SetMode(kButtons);
        break;
    case kToolValues:
        SetMode(kValues);
        break;
    case kToolSignal:
        SetMode(kSignal);
        break;
    case kToolStakeOut:
        SetMode(kStakeOut);
        break;
    case kToolDisplaySize:
        // The size button does not change the layout; it passes its number to the frame as a menu
        // command.
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            if (wxWindow* top = frame->GetFrameWindow()) {
                wxCommandEvent e(wxEVT_MENU, kToolDisplaySize);
                top->GetEventHandler()->ProcessEvent(e);
            }
        break;
    default:
        break;  // 153 does nothing here
    }
}

void CGPSParamsView::SetMode(int mode)
{
    if (mode == 4) return;  // no change
    m_mode = mode;
    // Blanks the bars on entry, because SetSignalStrengths ignores data while another layout is
    // shown and the old strengths would otherwise reappear.
    if (mode == kSignal)
        for (CPropertyGridProgress* bar : m_bars) {
            bar->m_nLabel = -1;
            bar->m_nPercentage = 0;
        }
    AdjustLayout();
    Refresh();
}

// Safe to repeat: it derives everything from m_mode and the client size. A mode without a case
// hides all the children and leaves just the toolbar.
void CGPSParamsView::AdjustLayout()
{
    if (!m_toolbar) return;
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    const int t = m_toolbar->GetBestSize().y;
    const int m = 0;  // the extra bottom margin
    m_toolbar->SetSize(0, 0, w, t);
    for (wxButton* b : m_buttons) b->Show(m_mode == kButtons);
    m_values->Show(m_mode == kValues);
    m_signal->Show(m_mode == kSignal);
    m_stakeOut->Show(m_mode == kStakeOut);
    m_compass->Show(m_mode == kStakeOut);
    m_cutFill->Show(m_mode == kCutFillMode);
    m_indicator->Show(m_mode == kCutFillMode);
    switch (m_mode) {
    case kButtons: {
        // Five rows with six gaps of 5 pixels, and two columns with three. With w 215, h 300 and t
        // 20, a button is 100 by 50; row 2 starts at 20 + 10 + 50 = 80 and the right column at
        // 110. The lower limit of 1 matters in a tiny pane, as wxWidgets takes a size of -1 to
        // mean the default.
        const int b = std::max(1, (h - t - 30) / 5);
        const int c = std::max(1, (w - 15) / 2);
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            const ButtonPlace& p = kButtonPlaces[i];
            const int y = t + 5 * p.row + b * (p.row - 1);
            const int x = p.column == 0 ? 5 : c + 10;
            m_buttons[i]->SetSize(x, y, c, b);
        }
        break;
    }
    case kValues:
        m_values->SetSize(0, t, w, std::max(1, h - m - t));
        break;
    case kSignal:
        m_signal->SetSize(0, t, w, std::max(1, h - m - t));
        m_signal->SetSplitterPosition(w / 3);
        break;
    case kStakeOut:
        // The compass is a square as wide as the pane, and the grid gets what is left below. With
        // w 250, h 600 and t 25 the grid starts at 275 and is 325 high.
        m_compass->SetSize(0, t, w, w);
        m_stakeOut->SetSize(0, t + w, w, std::max(1, h - m - t - w));
        break;
    case kCutFillMode:
        m_indicator->SetSize(0, t, w, w);
        m_cutFill->SetSize(0, t + w, w, std::max(1, h - m - t - w));
        break;
    default:
        break;
    }
}

void CGPSParamsView::Set(wxPropertyGrid* grid, const char* item, const std::string& text)
{
    // A fix comes up to ten times a second: an item is touched only when it changes.
    const wxString value = wxString::FromUTF8(text);
    if (wxPGProperty* p = grid->GetPropertyByName(item); p && p->GetValueAsString() != value)
        grid->SetPropertyValue(p, value);
}

// Takes the first grid that has the item, which works because no item name occurs in two grids. An
// unknown name gives the same empty string as a blank item.
std::string CGPSParamsView::GetValue(const std::string& item) const
{
    for (wxPropertyGrid* grid : {m_values, m_stakeOut, m_cutFill, m_signal})
        if (wxPGProperty* p = grid->GetPropertyByName(wxString::FromUTF8(item)))
            return p->GetValueAsString().utf8_string();
    return std::string();
}

// Changes the item only; bearing and distance follow with the next northing in the stake-out
// layout.
void CGPSParamsView::SetStakeOutPoint(int number)
{
    Set(m_stakeOut, "Point", std::to_string(number));
}

void CGPSParamsView::SetStatus1(const std::string& text)
{
    Set(m_values, "Status1", text);
}

void CGPSParamsView::SetStatus2(const std::string& text)
{
    Set(m_values, "Status2", text);
}

void CGPSParamsView::SetBuffer(const std::string& text)
{
    Set(m_values, "Buffer", text);
}

void CGPSParamsView::SetUtc(const std::string& text)
{
    Set(m_values, "UTC", text);
}

void CGPSParamsView::SetLat(const std::string& text)
{
    Set(m_values, "Lat", text);
}

void CGPSParamsView::SetLon(const std::string& text)
{
    Set(m_values, "Lon", text);
}

void CGPSParamsView::SetHdop(const std::string& text)
{
    Set(m_values, "HDOP", Shown(text));
}

void CGPSParamsView::SetSats(const std::string& text)
{
    Set(m_values, "Sats", text);
}

// The number is stored even when it is unknown, so a lost position replaces the old easting
// instead of leaving it in use.
void CGPSParamsView::SetEast(const std::string& text)
{
    Set(m_values, "East", Shown(text));
    m_east = Number(text);
}

void CGPSParamsView::SetNorth(const std::string& text)
{
    Set(m_values, "North", Shown(text));
    m_north = Number(text);
    // Done here and not in SetEast, so that one fix causes one calculation with both coordinates
    // new.
    if (m_mode == kStakeOut) UpdateStakeOut();
}

// Unlike the stake-out, the cut and fill are worked out in every layout, so their figures are
// already current when that layout is opened.
void CGPSParamsView::SetHeight(const std::string& text)
{
    Set(m_values, "Height", Shown(text));
    Set(m_cutFill, "GPS Ht", Shown(text));
    UpdateCutFill(Number(text));
}

void CGPSParamsView::UpdateStakeOut()
{
    // Without a position there is nothing to point to.
    if (!Known(m_east) || !Known(m_north)) {
        Set(m_stakeOut, "Bearing", "");
        Set(m_stakeOut, "Distance", "");
        m_compass->SetAngle(CCompass::kNoAngle);
        return;
    }
    // The grid item is the only place where the chosen point is kept. Zero, text without a leading
    // number, a missing job or an unknown point leave the last figures standing.
    const int number = std::atoi(GetValue("Point").c_str());
    if (number == 0) return;
    CBrantlowDoc* job = ActiveJob();
    if (!job) return;
    const std::int32_t at = job->m_points.FindPoint(number);
    if (at < 0) return;
    // The order is from the position to the point, easting before northing. The bearing comes in
    // radians: the grid shows it in degrees, while the compass takes it unconverted.
    const gps::BearingDistance to =
        gps::BearingAndDistance(m_east, m_north, job->m_points.GetX(at), job->m_points.GetY(at));
    Set(m_stakeOut, "Bearing", Format("%.4f", to.bearing * 180.0 / 3.14159265358979323846));
    Set(m_stakeOut, "Distance", Format("%.3f", to.distance));
    m_compass->SetAngle(to.bearing);
}

void CGPSParamsView::UpdateCutFill(double height)
{
    // Stays at 1e15 when there is no job, no working model or no position, and Known then treats
    // it as no design height.
    double design = 1e15;
    if (CBrantlowDoc* job = ActiveJob())
        if (FormTri* model = surface::GetWorkingModel(*job))
            if (std::fabs(m_east) < 1e10 && std::fabs(m_north) < 1e10)
                design = model->HeightAt(m_east, m_north);
    // Off the design surface there is neither a height nor a cut or fill;
    // without a position nothing is shown.
    const bool placed = Known(m_east) && Known(m_north) && Known(height);
    const bool known = Known(design) && placed;
    // Two kinds of absence are told apart: blank when the position or height is missing, "null"
    // when the position is known but has no design height.
    Set(m_cutFill, "Dsn Ht", !placed ? "" : Known(design) ? Format("%.3f", design) : "null");
    // Positive when the position is above the design, so there is material to cut: height 102.5
    // over design 100 shows 2.500. The indicator gets 1e15 when there is no result.
    const double cutFill = known ? height - design : 1e15;
    Set(m_cutFill, "Cut Fill", !placed ? "" : known ? Format("%.3f", cutFill) : "null");
    m_indicator->SetValue(cutFill);
}

// Fills every bar on each call, so satellites that have dropped out are cleared. Entries beyond
// kBars are ignored, and null arrays blank them all.
void CGPSParamsView::SetSignalStrengths(const int* numbers, const double* values, int count)
{
    if (m_mode != kSignal) return;
    for (int i = 0; i < kBars; ++i) {
        CPropertyGridProgress* bar = m_bars[static_cast<size_t>(i)];
        const bool given = i < count && numbers && values;
        bar->m_nLabel = given ? numbers[i] : -1;
        // The fraction is dropped before clamping: 47.9 becomes 47 and 130 becomes 100.
        bar->m_nPercentage = given ? std::clamp(static_cast<int>(values[i]), 0, 100) : 0;
        bar->SetValueFromString(wxString::Format("%d", bar->m_nPercentage));
    }
    m_signal->Refresh();
}

// The parent window owns the pane and destroys it with its other children.
wxWindow* MakeGpsParamsPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    return new CGPSParamsView(parent, id, size);
}

}  // namespace gpsui
