#include "planview/ui/PlotViewDialog.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/fontdlg.h>
#include <wx/panel.h>
#include <wx/printdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Ddx.h"
#include "planview/ui/PlanPrintout.h"
#include "platform/Prompt.h"

using core::DdxDirection;
using core::DdxResult;

namespace planviewui {

namespace {

wxColour ToWx(std::uint32_t c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::uint32_t FromWx(const wxColour& c)
{
    return static_cast<std::uint32_t>(c.Red()) | (static_cast<std::uint32_t>(c.Green()) << 8) |
           (static_cast<std::uint32_t>(c.Blue()) << 16);
}

std::string Trim(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool ParseInt(const std::string& text, int& value)
{
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDouble(const std::string& text, double& value)
{
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

}  // namespace

void PaintColorSwatch(wxWindow* dialog, int controlId, std::uint32_t colour)
{
    if (!dialog) return;
    wxWindow* control = dialog->FindWindow(controlId);
    if (!control) return;
    control->SetBackgroundColour(ToWx(colour));
    control->Refresh();
}

CPlotView::CPlotView(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Plot/View Parameters", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The grid labels: one row each for cut, fill and grid.
    auto* labels = new wxFlexGridSizer(6, wxSize(6, 4));
    for (const char* head : {"", "Font", "Height", "Layer", "Accuracy", ""})
        labels->Add(new wxStaticText(this, wxID_ANY, head));
    struct Row {
        const char* name;
        int button, font, height, layer, decimals, swatch;
    };
    const Row rows[] = {
        {"Cut", kCutButton, kCutFont, kCutHeight, kCutLayer, kCutDecimals, kCutSwatch},
        {"Fill", kFillButton, kFillFont, kFillHeight, kFillLayer, kFillDecimals, kFillSwatch},
        {"Grid", kGridButton, kGridFont, kGridHeight, kGridLayer, 0, kGridSwatch}};
    for (const Row& r : rows) {
        auto* button = new wxButton(this, r.button, r.name, wxDefaultPosition, wxSize(60, -1));
        button->Bind(wxEVT_BUTTON, [this, id = r.button](wxCommandEvent&) { OnFont(id); });
        labels->Add(button);
        labels->Add(new wxTextCtrl(this, r.font, "", wxDefaultPosition, wxSize(110, -1)));
        labels->Add(new wxTextCtrl(this, r.height, "", wxDefaultPosition, wxSize(70, -1)));
        labels->Add(new wxTextCtrl(this, r.layer, "", wxDefaultPosition, wxSize(80, -1)));
        if (r.decimals)
            labels->Add(new wxTextCtrl(this, r.decimals, "", wxDefaultPosition, wxSize(50, -1)));
        else
            labels->AddSpacer(1);
        labels->Add(
            new wxPanel(this, r.swatch, wxDefaultPosition, wxSize(24, 20), wxBORDER_SIMPLE));
    }
    top->Add(labels, 0, wxALL, 8);

    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(
        new wxRadioButton(this, kGridFull, "Full", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
        wxRIGHT, 8);
    radios->Add(new wxRadioButton(this, kGridNet, "Net"), 0, wxRIGHT, 24);
    radios->Add(new wxRadioButton(this, kGridCenter, "Grid Center", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP),
                0, wxRIGHT, 8);
    radios->Add(new wxRadioButton(this, kGridEdges, "Grid Edges"));
    top->Add(radios, 0, wxLEFT | wxRIGHT, 8);

    auto* print = new wxFlexGridSizer(4, wxSize(6, 4));
    auto field = [&](const char* label, int id) {
        print->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        print->Add(new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(110, -1)));
    };
    field("Origin East", kOriginEast);
    field("Origin North", kOriginNorth);
    field("Print Scale     1:", kPrintScale);
    print->Add(new wxStaticText(this, wxID_ANY, "Full Screen"), 0, wxALIGN_CENTER_VERTICAL);
    print->Add(new wxStaticText(this, kFullScreen, ""), 0, wxALIGN_CENTER_VERTICAL);
    field("Left Margin", kMarginLeft);
    field("Right Margin", kMarginRight);
    field("Top Margin", kMarginTop);
    field("Bottom Margin", kMarginBottom);
    top->Add(print, 0, wxALL, 8);

    auto* printer = new wxBoxSizer(wxHORIZONTAL);
    auto* change = new wxButton(this, kPrinterChange, "Printer Change");
    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrinterChange(); });
    printer->Add(change, 0, wxRIGHT, 8);
    printer->Add(new wxStaticText(this, kPrinterName, "", wxDefaultPosition, wxSize(160, -1)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    printer->Add(new wxStaticText(this, wxID_ANY, "X"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    printer->Add(new wxStaticText(this, kPaperWidth, "", wxDefaultPosition, wxSize(50, -1)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    printer->Add(new wxStaticText(this, wxID_ANY, "Y"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    printer->Add(new wxStaticText(this, kPaperHeight, "", wxDefaultPosition, wxSize(50, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
    top->Add(printer, 0, wxALL, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        ShowPrinterInfo();
    });
}

wxTextCtrl* CPlotView::Text(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxRadioButton* CPlotView::Radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

bool CPlotView::TransferDataToWindow()
{
    auto set = [this](int id, const std::string& text) {
        if (wxTextCtrl* t = Text(id)) t->ChangeValue(wxString::FromUTF8(text));
    };
    auto nullable = [](double value, int precision) {
        std::string text;
        double v = value;
        DDX_DoubleNull(DdxDirection::ToText, text, v, precision);
        return text;
    };
    set(kCutDecimals, std::to_string(m_cutDecimals));
    set(kCutFont, m_cutFont);
    set(kCutLayer, m_cutLayer);
    set(kFillDecimals, std::to_string(m_fillDecimals));
    set(kFillFont, m_fillFont);
    set(kFillLayer, m_fillLayer);
    set(kGridFont, m_gridFont);
    Radio(kGridFull)->SetValue(m_gridValues == 0);
    Radio(kGridNet)->SetValue(m_gridValues == 1);
    set(kGridLayer, m_gridLayer);
    set(kOriginEast, Number(m_originEast));
    set(kOriginNorth, Number(m_originNorth));
    set(kPrintScale, std::to_string(m_printScale));
    Radio(kGridCenter)->SetValue(m_heightDisplay == 0);
    Radio(kGridEdges)->SetValue(m_heightDisplay == 1);
    set(kCutHeight, nullable(m_cutHeight, 3));
    set(kFillHeight, nullable(m_fillHeight, 3));
    set(kGridHeight, nullable(m_gridHeight, 3));
    set(kMarginLeft, nullable(m_marginLeft, 1));
    set(kMarginRight, nullable(m_marginRight, 1));
    set(kMarginTop, nullable(m_marginTop, 1));
    set(kMarginBottom, nullable(m_marginBottom, 1));
    PaintColorSwatch(this, kGridSwatch, m_gridColour);
    PaintColorSwatch(this, kCutSwatch, m_cutColour);
    PaintColorSwatch(this, kFillSwatch, m_fillColour);
    return true;
}

void CPlotView::Refuse(int id, const std::string& message)
{
    m_lastRefusal = message;
    platform::CurrentPrompt().Message(message);
    if (wxWindow* w = FindWindow(id)) w->SetFocus();
}

bool CPlotView::TransferDataFromWindow()
{
    auto text = [this](int id) {
        wxTextCtrl* t = Text(id);
        return t ? t->GetValue().utf8_string() : std::string();
    };
    // Everything is read into copies first: a refused box changes nothing.
    int cutDecimals = 0, fillDecimals = 0, scale = 0;
    double east = 0, north = 0;
    if (!ParseInt(text(kCutDecimals), cutDecimals)) {
        Refuse(kCutDecimals, "Please enter an integer.");
        return false;
    }
    if (!ParseInt(text(kFillDecimals), fillDecimals)) {
        Refuse(kFillDecimals, "Please enter an integer.");
        return false;
    }
    if (!ParseDouble(text(kOriginEast), east)) {
        Refuse(kOriginEast, "Please enter a number.");
        return false;
    }
    if (!ParseDouble(text(kOriginNorth), north)) {
        Refuse(kOriginNorth, "Please enter a number.");
        return false;
    }
    if (!ParseInt(text(kPrintScale), scale)) {
        Refuse(kPrintScale, "Please enter an integer.");
        return false;
    }
    double heights[3] = {m_cutHeight, m_fillHeight, m_gridHeight};
    const int heightIds[3] = {kCutHeight, kFillHeight, kGridHeight};
    for (int i = 0; i < 3; ++i) {
        std::string t = text(heightIds[i]);
        const DdxResult r = DDX_DoubleNull(DdxDirection::FromText, t, heights[i], 3);
        if (!r) {
            Refuse(heightIds[i], r.message);
            return false;
        }
    }
    double margins[4] = {m_marginLeft, m_marginRight, m_marginTop, m_marginBottom};
    const int marginIds[4] = {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom};
    for (int i = 0; i < 4; ++i) {
        std::string t = text(marginIds[i]);
        const DdxResult r = DDX_DoubleNull(DdxDirection::FromText, t, margins[i], 1);
        if (!r) {
            Refuse(marginIds[i], r.message);
            return false;
        }
    }
    m_cutDecimals = cutDecimals;
    m_fillDecimals = fillDecimals;
    m_cutFont = text(kCutFont);
    m_cutLayer = text(kCutLayer);
    m_fillFont = text(kFillFont);
    m_fillLayer = text(kFillLayer);
    m_gridFont = text(kGridFont);
    m_gridValues = Radio(kGridFull)->GetValue() ? 0 : Radio(kGridNet)->GetValue() ? 1 : -1;
    m_gridLayer = text(kGridLayer);
    m_originEast = east;
    m_originNorth = north;
    m_printScale = scale;
    m_heightDisplay = Radio(kGridEdges)->GetValue() ? 1 : 0;
    m_cutHeight = heights[0];
    m_fillHeight = heights[1];
    m_gridHeight = heights[2];
    m_marginLeft = margins[0];
    m_marginRight = margins[1];
    m_marginTop = margins[2];
    m_marginBottom = margins[3];
    m_lastRefusal.clear();
    return true;
}

std::string CPlotView::FullScreenScaleText(double minX, double minY, double maxX, double maxY,
                                           double widthMm, double heightMm)
{
    if (!(widthMm > 10.0 && heightMm > 10.0)) return {};
    const double scale =
        std::max((maxX - minX) * 1000.0 / widthMm, (maxY - minY) * 1000.0 / heightMm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%8.0f", scale);
    return buffer;
}

void CPlotView::ShowPrinterInfo()
{
    const wxPrintData& data = PlanPrintData();
    double w = 0, h = 0;
    PaperSizeMm(data, w, h);
    wxString name = data.GetPrinterName();
    if (name.empty()) name = "Default printer";
    if (auto* t = dynamic_cast<wxStaticText*>(FindWindow(kPrinterName))) t->SetLabel(name);
    if (auto* t = dynamic_cast<wxStaticText*>(FindWindow(kPaperWidth)))
        t->SetLabel(wxString::Format("%d", static_cast<int>(w)));
    if (auto* t = dynamic_cast<wxStaticText*>(FindWindow(kPaperHeight)))
        t->SetLabel(wxString::Format("%d", static_cast<int>(h)));
    const std::string scale = FullScreenScaleText(m_minX, m_minY, m_maxX, m_maxY, w, h);
    if (!scale.empty())
        if (auto* t = dynamic_cast<wxStaticText*>(FindWindow(kFullScreen))) t->SetLabel(scale);
}

void CPlotView::OnFont(int button)
{
    std::string* font = &m_cutFont;
    std::uint32_t* colour = &m_cutColour;
    int fontId = kCutFont, swatch = kCutSwatch;
    if (button == kFillButton) {
        font = &m_fillFont;
        colour = &m_fillColour;
        fontId = kFillFont;
        swatch = kFillSwatch;
    } else if (button == kGridButton) {
        font = &m_gridFont;
        colour = &m_gridColour;
        fontId = kGridFont;
        swatch = kGridSwatch;
    }
    if (wxTextCtrl* t = Text(fontId)) *font = t->GetValue().utf8_string();
    wxFontData data;
    wxFont initial(wxFontInfo(10).FaceName(wxString::FromUTF8(*font)));
    data.SetInitialFont(initial);
    data.SetColour(ToWx(*colour));
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFontData& chosen = dialog.GetFontData();
    *font = chosen.GetChosenFont().GetFaceName().utf8_string();
    *colour = FromWx(chosen.GetColour());
    if (wxTextCtrl* t = Text(fontId)) t->ChangeValue(wxString::FromUTF8(*font));
    PaintColorSwatch(this, swatch, *colour);
}

void CPlotView::OnPrinterChange()
{
    wxPageSetupDialogData data(PlanPrintData());
    wxPageSetupDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK)
        PlanPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
    ShowPrinterInfo();
}

}  // namespace planviewui
