/*
 * Edits the plot and grid text settings held in the dialog's public members, which the caller
 * fills before showing it. TransferDataToWindow writes them into the controls, and
 * TransferDataFromWindow checks the boxes and stores them back only when all pass. Fonts, colours
 * and the printer take another path: their handlers change the members or the shared print data as
 * soon as the picker is confirmed. The printer line and full-screen scale are worked out from that
 * print data and the extents.
 */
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
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/Ddx.h"
#include "planview/ui/PlanPrintout.h"
#include "platform/Prompt.h"
#include "kit/ui/NumberBoxes.h"

using core::DdxDirection;

namespace planviewui {

namespace {

// Colours are packed with red in the lowest byte, then green, then blue: 0x0000FF is red and
// 0x00FF00 is green.
wxColour ToWx(std::uint32_t c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::uint32_t FromWx(const wxColour& c)
{
    // The reverse of ToWx; the casts widen each byte before the shift, and alpha is dropped.
    return static_cast<std::uint32_t>(c.Red()) | (static_cast<std::uint32_t>(c.Green()) << 8) |
           (static_cast<std::uint32_t>(c.Blue()) << 16);
}

std::string Number(double v)
{
    // Three decimals, so 12.3456 becomes "12.346"; snprintf cuts off text that would overrun the
    // buffer.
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
    // A new background colour alone need not repaint the control, so a redraw is requested.
    control->Refresh();
}

CPlotView::CPlotView(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Plot/View Parameters", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The grid labels: one row each for cut, fill and grid.
    auto* labels = new wxFlexGridSizer(6, wxSize(6, 4));
    // Six heads for six columns; the blank ones stand over the buttons and the swatches.
    for (const char* head : {"", "Font", "Height", "Layer", "Accuracy", ""})
        labels->Add(new wxStaticText(this, wxID_ANY, head));
    struct Row {
        const char* name;
        int button, font, height, layer, decimals, swatch;
    };
    // A decimals id of 0 means the row has no accuracy box, as for the grid.
    const Row rows[] = {
        {"Cut", kCutButton, kCutFont, kCutHeight, kCutLayer, kCutDecimals, kCutSwatch},
        {"Fill", kFillButton, kFillFont, kFillHeight, kFillLayer, kFillDecimals, kFillSwatch},
        {"Grid", kGridButton, kGridFont, kGridHeight, kGridLayer, 0, kGridSwatch}};
    for (const Row& r : rows) {
        auto* button = new wxButton(this, r.button, r.name, wxDefaultPosition, wxSize(60, -1));
        // The id is copied into the handler because r no longer exists when the button is pressed;
        // OnFont uses it to tell the rows apart.
        button->Bind(wxEVT_BUTTON, [this, id = r.button](wxCommandEvent&) { OnFont(id); });
        labels->Add(button);
        labels->Add(new wxTextCtrl(this, r.font, "", wxDefaultPosition, wxSize(110, -1)));
        labels->Add(new wxTextCtrl(this, r.height, "", wxDefaultPosition, wxSize(70, -1)));
        labels->Add(new wxTextCtrl(this, r.layer, "", wxDefaultPosition, wxSize(80, -1)));
        // The spacer takes up the accuracy cell, otherwise the grid's swatch would slide into the
        // fifth column and misalign the row.
        if (r.decimals)
            labels->Add(new wxTextCtrl(this, r.decimals, "", wxDefaultPosition, wxSize(50, -1)));
        else
            labels->AddSpacer(1);
        labels->Add(
            new wxPanel(this, r.swatch, wxDefaultPosition, wxSize(24, 20), wxBORDER_SIMPLE));
    }
    top->Add(labels, 0, wxALL, 8);

    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new set of exclusive buttons: Full and Net form one, Grid Center and
    // Grid Edges the other. Without the second flag all four would exclude each other.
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
    // Adds two cells, a label and its box, so the four-column grid holds two fields per row;
    // adding a single cell would shift everything after it.
    auto field = [&](const char* label, int id) {
        print->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        print->Add(new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(110, -1)));
    };
    field("Origin East", kOriginEast);
    field("Origin North", kOriginNorth);
    field("Print Scale     1:", kPrintScale);
    print->Add(new wxStaticText(this, wxID_ANY, "Full Screen"), 0, wxALIGN_CENTER_VERTICAL);
    // Has its own id because ShowPrinterInfo writes the computed scale here; it is shown, not
    // edited.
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
    // Skip lets the default handler run as well, which calls TransferDataToWindow. The printer
    // info waits for this event because the caller sets the extents after construction, and the
    // scale depends on them.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        ShowPrinterInfo();
    });
}

wxTextCtrl* CPlotView::Text(int id) const
{
    // Null when no control has this id or when it is not a text box.
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

wxRadioButton* CPlotView::Radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

bool CPlotView::TransferDataToWindow()
{
    auto set = [this](int id, const std::string& text) {
        // ChangeValue, unlike SetValue, sends no text-changed event while the boxes are being
        // filled.
        if (wxTextCtrl* t = Text(id)) t->ChangeValue(wxString::FromUTF8(text));
    };
    // The conversion works on a reference, so it gets the local v and the member keeps its value.
    // Heights pass a precision of 3 and margins 1.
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
    // A value other than 0 or 1, such as the default -1, sets neither button; reading back gives
    // -1 when neither is on.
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
    // Stored before the message is shown, so the text can be read whichever way it is presented.
    // Without a text box to attach it to, the message goes to the general prompt.
    m_lastRefusal = message;
    if (wxTextCtrl* box = Text(id))
        kit::Refuse(box, message);
    else
        platform::CurrentPrompt().Message(message);
}

// Checks run in a fixed order and stop at the first refusal, so the user gets one message at a
// time. Returning false keeps the dialog open under wxDialog's standard OK handling.
bool CPlotView::TransferDataFromWindow()
{
    auto text = [this](int id) {
        wxTextCtrl* t = Text(id);
        return t ? t->GetValue().utf8_string() : std::string();
    };
    // Everything is read into copies first: a refused box changes nothing.
    std::string why;
    // On refusal the target keeps its value and the false result tells the caller to stop; why
    // carries the reason from the check to the message.
    auto integer = [&](int id, const char* field, int min, int max, int& value) {
        const std::optional<int> v = kit::CheckInteger(text(id), field, min, max, why);
        if (!v) Refuse(id, why);
        value = v.value_or(value);
        return v.has_value();
    };
    // Nullable boxes accept "null" in any case, with surrounding blanks trimmed: " NULL " stores
    // kNoValue without a range check. Other text must pass CheckNumber, and the refusal then
    // mentions the "null" choice.
    auto number = [&](int id, const char* field, const kit::NumberRange& range, double& value,
                      bool nullable) {
        const std::string t = kit::Trimmed(text(id));
        if (nullable && (t.size() == 4 && wxString(t).Lower() == "null")) {
            value = kit::kNoValue;
            return true;
        }
        const std::optional<double> v = kit::CheckNumber(t, field, range, why);
        if (!v) Refuse(id, nullable ? why + " \"null\" is no value." : why);
        value = v.value_or(value);
        return v.has_value();
    };
    int cutDecimals = 0, fillDecimals = 0, scale = 0;
    double east = 0, north = 0;
    // The || chain ends at the first failing box. Both accuracies must lie in 0 to 6 and the scale
    // in 1 to 10000000, which rules out a zero scale.
    if (!integer(kCutDecimals, "cut accuracy", 0, 6, cutDecimals) ||
        !integer(kFillDecimals, "fill accuracy", 0, 6, fillDecimals) ||
        !number(kOriginEast, "origin east", kit::kAnyNumber, east, false) ||
        !number(kOriginNorth, "origin north", kit::kAnyNumber, north, false) ||
        !integer(kPrintScale, "print scale", 1, 10000000, scale))
        return false;
    // The three arrays run in parallel as cut, fill, grid, and the assignments at the end read
    // heights by the same positions; reorder them all together.
    double heights[3] = {m_cutHeight, m_fillHeight, m_gridHeight};
    const int heightIds[3] = {kCutHeight, kFillHeight, kGridHeight};
    const char* heightNames[3] = {"cut text height", "fill text height", "grid text height"};
    for (int i = 0; i < 3; ++i)
        if (!number(heightIds[i], heightNames[i], kit::Positive(1000), heights[i], true))
            return false;
    // Same pattern as the heights, in the order left, right, top, bottom; the check here is
    // NotNegative instead of Positive.
    double margins[4] = {m_marginLeft, m_marginRight, m_marginTop, m_marginBottom};
    const int marginIds[4] = {kMarginLeft, kMarginRight, kMarginTop, kMarginBottom};
    const char* marginNames[4] = {"left margin", "right margin", "top margin", "bottom margin"};
    for (int i = 0; i < 4; ++i)
        if (!number(marginIds[i], marginNames[i], kit::NotNegative(200), margins[i], true))
            return false;
    // From here on nothing can be refused, so the members change together. Font and layer names
    // are taken as typed, without a check.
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
    // Unlike the grid values there is no "neither" state: anything but Grid Edges counts as 0,
    // Grid Center.
    m_heightDisplay = Radio(kGridEdges)->GetValue() ? 1 : 0;
    m_cutHeight = heights[0];
    m_fillHeight = heights[1];
    m_gridHeight = heights[2];
    m_marginLeft = margins[0];
    m_marginRight = margins[1];
    m_marginTop = margins[2];
    m_marginBottom = margins[3];
    // An accepted dialog leaves no old refusal behind.
    m_lastRefusal.clear();
    return true;
}

std::string CPlotView::FullScreenScaleText(double minX, double minY, double maxX, double maxY,
                                           double widthMm, double heightMm)
{
    // Written as a negated "greater than" so that a NaN size is turned away too; it also keeps
    // zero out of the divisions below.
    if (!(widthMm > 10.0 && heightMm > 10.0)) return {};
    // Extents are multiplied by 1000 to match paper millimetres, and the larger ratio wins so that
    // both directions fit. Extents of 420 by 297 on 210 by 297 mm paper give 2000 and 1000, so the
    // scale is 2000. Page margins are not deducted.
    const double scale =
        std::max((maxX - minX) * 1000.0 / widthMm, (maxY - minY) * 1000.0 / heightMm);
    char buffer[64];
    // Rounded to a whole number and padded to eight characters, so 2000 gets four leading blanks.
    std::snprintf(buffer, sizeof buffer, "%8.0f", scale);
    return buffer;
}

// Runs when the dialog opens and after each visit to the page setup. Paper sizes are cut to whole
// millimetres for display, 215.9 showing as 215, while the scale uses the unrounded size.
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
    // Starts with the cut row; the fill and grid buttons redirect the pointers and ids, so the
    // code below serves all three.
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
    // Takes over a name typed in the box first, so the picker opens with what the user sees. This
    // changes the member even if the picker is then cancelled.
    if (wxTextCtrl* t = Text(fontId)) *font = t->GetValue().utf8_string();
    wxFontData data;
    wxFont initial(wxFontInfo(10).FaceName(wxString::FromUTF8(*font)));
    data.SetInitialFont(initial);
    data.SetColour(ToWx(*colour));
    // The font dialog also offers the colour here, so one picker sets both.
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFontData& chosen = dialog.GetFontData();
    *font = chosen.GetChosenFont().GetFaceName().utf8_string();
    *colour = FromWx(chosen.GetColour());
    // The box must follow the member, since TransferDataFromWindow later reads the font name from
    // the box and would otherwise restore the old one. The colour has no box and is read from its
    // member.
    if (wxTextCtrl* t = Text(fontId)) t->ChangeValue(wxString::FromUTF8(*font));
    PaintColorSwatch(this, swatch, *colour);
}

void CPlotView::OnPrinterChange()
{
    wxPageSetupDialogData data(PlanPrintData());
    wxPageSetupDialog dialog(this, &data);
    // The new print data is stored at once through the reference PlanPrintData returns, so
    // cancelling the parameters dialog afterwards does not undo it. Only the print data is taken;
    // margins set in the page setup are not.
    if (dialog.ShowModal() == wxID_OK)
        PlanPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
    ShowPrinterInfo();
}

}  // namespace planviewui
