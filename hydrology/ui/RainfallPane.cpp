/*
 * Builds a panel of controls whose settings a simulation reads through getters and whose results
 * it writes back through setters. A volume handed to AddVolume goes to the property grid and to
 * the series chosen by m_chartMode; ChartLines turns both series into pixel polylines and
 * PaintChart draws them. Adding a volume does not repaint the chart, so DrawChart has to follow
 * for the new point to show. The buttons start nothing here: their presses go on to the top-level
 * window as menu commands.
 */
#include "hydrology/ui/RainfallPane.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/slider.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "document/ui/BrantlowDocument.h"
#include "kit/DisplayModes.h"
#include "kit/ui/FrameServices.h"
#include "platform/Settings.h"
#include "kit/ui/ShellIds.h"

namespace hydrologyui {

namespace {

constexpr const char* kModelNote =
    "Rain falls on every cell of the surface at the slider's rate (0.5 mm a pass at 100) and "
    "runs to the lower cells around it; water that reaches the edge of the surface leaves it. "
    "The plan shades the water by depth, full colour for the deepest cell. The run does not "
    "show water soaking in or drying off, nor what drains and pipes carry, nor channels "
    "narrower than a cell. Volume: the water on the surface; Ht: the deepest cell. End "
    "stops the run and takes the water off the plan.";

}  // namespace

CRainfallParamsView::CRainfallParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    SetBackgroundColour(*wxWHITE);
    m_start = new wxButton(this, kit::kRainfallStart, "Start");
    m_end = new wxButton(this, kit::kRainfallStop, "End");
    m_label = new wxStaticText(this, wxID_ANY, "Rainfall");
    // The default range 0..100, starting at 0: no rain until the user moves it.
    m_slider = new wxSlider(this, IDC_SLIDER, 0, 0, 100);
    m_chart = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    m_note = new wxStaticText(this, wxID_ANY, kModelNote);
    m_grid = new wxPropertyGrid(this, IDC_GRID, wxDefaultPosition, wxDefaultSize,
                                wxPG_BOLD_MODIFIED | wxPG_SPLITTER_AUTO_CENTER);
    m_grid->Append(new wxPropertyCategory("Design Properties"));
    m_gridSize = m_grid->Append(new wxStringProperty("Grid", wxPG_LABEL, "100"));
    m_gridSize->SetHelpString("Number of rows and columns.");
    // 0xFF0000 read as red in the low byte: blue.
    m_colour = m_grid->Append(new wxColourProperty("Color", wxPG_LABEL, wxColour(0, 0, 255)));
    m_colour->SetHelpString("Color of simulated water flow.");
    m_grid->Append(new wxPropertyCategory("Results"));
    m_iterations = m_grid->Append(new wxIntProperty("Iterations", wxPG_LABEL, 0));
    m_iterations->SetHelpString("Number of iterations performed.");
    m_volume = m_grid->Append(new wxFloatProperty("Volume", wxPG_LABEL, 0.0));
    m_volume->SetHelpString("Volume of water on the surface.");
    m_height = m_grid->Append(new wxFloatProperty("Ht", wxPG_LABEL, 0.0));
    m_height->SetHelpString("cell height");
    for (wxPGProperty* p : {m_iterations, m_volume, m_height}) m_grid->SetPropertyReadOnly(p);
    // This also runs AdjustLayout, which uses the children without null checks, so it must stay
    // after the last of them is created.
    SetPropListFont();

    // The buttons go to the main frame, which starts or ends the run on the
    // active plan view.
    auto toFrame = [this](wxCommandEvent& event) {
        wxWindow* frame = wxGetTopLevelParent(this);
        if (!frame) return;
        // The press is sent again under the button's own id, so the ids given to the two buttons
        // must stay the frame's command ids.
        wxCommandEvent command(wxEVT_MENU, event.GetId());
        command.SetEventObject(this);
        frame->GetEventHandler()->ProcessEvent(command);
    };
    m_start->Bind(wxEVT_BUTTON, toFrame);
    m_end->Bind(wxEVT_BUTTON, toFrame);
    // A changed setting redraws the active job's views.
    m_grid->Bind(wxEVT_PG_CHANGED, [](wxPropertyGridEvent&) {
        // Without frame services or an active job there is nothing to redraw, and the change is
        // just kept in the grid.
        if (kit::IFrameServices* frame = kit::GetFrameServices())
            if (CBrantlowDocument* doc = frame->GetActiveJob()) doc->UpdateAllViews();
    });
    m_chart->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintChart(); });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
        e.Skip();
        SetPropListFont();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        AdjustLayout();
        e.Skip();
    });
    AdjustLayout();
}

// Stacks the children downwards: the two buttons, the label beside the slider, the grid, the note,
// and the chart in the height that is left. Sizes are held to at least 1 because a tiny pane would
// otherwise give negative ones. With W = 300 the label runs from 10 to 100 and the slider from 100
// to 290.
void CRainfallParamsView::AdjustLayout()
{
    const wxSize client = GetClientSize();
    const int W = client.x, H = client.y;
    int y = m_gap;
    m_start->SetSize(10, y, std::max(1, W - 20), m_buttonHeight);
    y += m_buttonHeight + m_gap;
    m_end->SetSize(10, y, std::max(1, W - 20), m_buttonHeight);
    y += m_buttonHeight + m_gap;
    m_label->SetSize(10, y, std::max(1, W / 3 - 10), m_sliderHeight);
    m_slider->SetSize(W / 3, y, std::max(1, 2 * W / 3 - 10), m_sliderHeight);
    y += m_sliderHeight + m_gap;
    m_grid->SetSize(0, y, std::max(1, W), m_gridHeight);
    y += m_gridHeight + m_gap;
    // Wrap writes line breaks into the label itself, so the full text is set again first;
    // otherwise the breaks of an earlier, narrower width would remain.
    m_note->SetLabel(kModelNote);
    m_note->Wrap(std::max(40, W - 20));
    // Measured after wrapping, because the number of lines decides where the chart begins.
    const int noteHeight = m_note->GetBestSize().y;
    m_note->SetSize(10, y, std::max(1, W - 20), noteHeight);
    y += noteHeight + m_gap;
    m_chart->SetSize(10, y, std::max(1, W - 20), std::max(1, H - y - m_gap));
}

void CRainfallParamsView::SetPropListFont()
{
    // The menu font (the toolkit's GUI font here), grown with the display
    // mode as the status bar's is.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The mode is read at each call and not kept, so this method has to run again before a changed
    // mode shows.
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", kit::kDesktopMode);
    const int height = font.GetPixelSize().GetHeight();
    if (height > 0) font.SetPixelSize(wxSize(0, kit::StatusBarFontHeight(height, mode)));
    m_font = font;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_grid, m_start, m_end})
        if (w) w->SetFont(m_font);
    if (m_grid) m_grid->Refresh();
    AdjustLayout();
}

// Reading stops at the first character that is not part of the number: "120 cells" gives 120. No
// range is applied here, so the caller gets the number as typed.
int CRainfallParamsView::GetGridSize() const
{
    const std::string text = m_gridSize->GetValueAsString().utf8_string();
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Packs red into bits 0 to 7, green into 8 to 15 and blue into 16 to 23; the default blue (0, 0,
// 255) comes back as 0xFF0000.
std::uint32_t CRainfallParamsView::GetWaterColor() const
{
    wxColour c;
    c << m_colour->GetValue();
    return static_cast<std::uint32_t>(c.Red()) | (static_cast<std::uint32_t>(c.Green()) << 8) |
           (static_cast<std::uint32_t>(c.Blue()) << 16);
}

int CRainfallParamsView::GetRainfallRate() const
{
    return m_slider->GetValue();
}

void CRainfallParamsView::SetPassCount(int passes)
{
    // ChangePropertyValue acts as if the user had made the change and sends the property change
    // event, so the handler bound in the constructor runs as well. The same holds for the volume
    // and the cell height.
    m_grid->ChangePropertyValue(m_iterations, passes);
}

void CRainfallParamsView::AddVolume(double volume)
{
    m_grid->ChangePropertyValue(m_volume, volume);
    // The mode indexes an array of two, so with any other mode the grid shows the volume but no
    // point is stored.
    if (m_chartMode == 0 || m_chartMode == 1) m_series[m_chartMode].push_back(volume);
}

void CRainfallParamsView::SetCellHeight(double depth)
{
    m_grid->ChangePropertyValue(m_height, depth);
}

// Works on the series of the current mode, so SetChartMode has to come before it when a run
// changes surface.
void CRainfallParamsView::ClearChart()
{
    if (m_chartMode == 0 || m_chartMode == 1) m_series[m_chartMode].clear();
}

// Refresh only marks the chart as due for painting; Update paints it before returning, without
// waiting for the event loop.
void CRainfallParamsView::DrawChart()
{
    m_chart->Refresh(false);
    m_chart->Update();
}

// Both series share one scale: the longer one sets the x step and the largest volume the y step,
// with a margin of 5 pixels. The first ten volumes keep their place along x but are neither drawn
// nor counted for the scale. On a chart of 210 by 110 with 20 passes and a largest volume of 50,
// dx is 10 and dy is 2, so index 10 lies at x = 105 and the volume 50 at y = 5.
std::vector<std::vector<wxPoint>> CRainfallParamsView::ChartLines() const
{
    std::vector<std::vector<wxPoint>> lines;
    if (m_chartMode != 0 && m_chartMode != 1) return lines;
    // While the current mode's series is empty the other one is not shown either.
    if (m_series[m_chartMode].empty()) return lines;
    double most = 0;
    for (const auto& s : m_series)
        for (size_t k = 10; k < s.size(); ++k) most = std::max(most, s[k]);
    // This also keeps the division by the largest volume below away from zero.
    if (most < 1) return lines;
    const wxSize size = m_chart->GetClientSize();
    const size_t n = std::max(m_series[0].size(), m_series[1].size());
    const double dx = (size.x - 10.0) / static_cast<double>(n);
    const double dy = (size.y - 10.0) / most;
    for (const auto& s : m_series) {
        if (s.size() <= 10) continue;
        std::vector<wxPoint> line;
        for (size_t k = 10; k < s.size(); ++k)
            line.emplace_back(static_cast<int>(k * dx + 5),
                              static_cast<int>((size.y - 5) - dy * s[k]));
        lines.push_back(std::move(line));
    }
    return lines;
}

void CRainfallParamsView::PaintChart()
{
    // Created even when nothing will be drawn, because a paint handler must make a paint DC for
    // the window system to count the area as painted.
    wxPaintDC dc(m_chart);
    const auto lines = ChartLines();
    if (lines.empty()) return;
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    // A series of eleven volumes yields a single point, which makes no line.
    for (const auto& line : lines)
        if (line.size() >= 2) dc.DrawLines(static_cast<int>(line.size()), line.data());
}

// The parent window owns the new pane and deletes it along with its other children.
wxWindow* MakeRainfallPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    return new CRainfallParamsView(parent, id, size);
}

}  // namespace hydrologyui
