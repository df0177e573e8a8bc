/*
 * Lets the user edit the settings of the two drainage line methods, which are held as plain public
 * members. The caller fills the members before the dialog is shown; TransferDataToWindow copies
 * them into the controls, and TransferDataFromWindow checks the controls and copies them back.
 * Choosing a radio button only switches which controls are enabled, through EnableFor; the method
 * itself is stored when the controls are read back.
 */
#include "hydrology/ui/TributarySetup.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "hydrology/HydrologyRaster.h"
#include "platform/Prompt.h"

namespace {

// The whole number an edit holds; false when it holds anything else.
bool ReadInt(wxTextCtrl* edit, int& value)
{
    // The two calls trim the right and then the left end, so spaces around a number are accepted.
    const std::string text = edit->GetValue().Trim().Trim(false).utf8_string();
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Any character left after the digits refuses the whole text, so "12.5" and "12a" both fail.
    // The value is written only on success.
    if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

CTributarySetup::CTributarySetup(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* methods = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    m_tributaryRadio = new wxRadioButton(this, IDC_TRIBUTARY, "Tributary", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    m_rollingRadio = new wxRadioButton(this, IDC_ROLLING_BALL, "Rolling Ball");
    m_pondingCheck = new wxCheckBox(this, IDC_SHOW_PONDING, "Show Ponding");
    methods->Add(m_tributaryRadio, 0, wxALL, 5);
    methods->Add(m_rollingRadio, 0, wxALL, 5);
    methods->AddStretchSpacer();
    methods->Add(m_pondingCheck, 0, wxALL, 5);
    top->Add(methods, 0, wxEXPAND);

    // Adds a line with a label and an edit to the box, and hands the new edit back through the
    // reference so that the member points to it.
    auto row = [this](wxSizer* box, const char* label, int id, wxTextCtrl*& edit) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, wxID_ANY, label), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        edit = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(80, -1));
        line->Add(edit, 0, wxALL, 5);
        box->Add(line, 0, wxEXPAND);
    };
    auto* rolling = new wxStaticBoxSizer(wxVERTICAL, this, "Rolling Ball");
    row(rolling, "Number Lines", IDC_LINE_COUNT, m_lineEdit);
    top->Add(rolling, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxStaticBoxSizer(wxVERTICAL, this, "Tributary");
    row(grid, "Number Grids (50 - 500) ", IDC_GRID_COUNT, m_gridEdit);
    row(grid, "Threshold Number ", IDC_THRESHOLD, m_thresholdEdit);
    top->Add(grid, 0, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);

    // These events come from the user's clicks only; SetValue sends none, which is why
    // TransferDataToWindow calls OnTributary itself.
    m_tributaryRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTributary(); });
    m_rollingRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnRollingBall(); });
}

bool CTributarySetup::TransferDataToWindow()
{
    m_gridEdit->ChangeValue(std::to_string(m_gridCount));
    m_thresholdEdit->ChangeValue(std::to_string(m_threshold));
    m_lineEdit->ChangeValue(std::to_string(m_lineCount));
    m_tributaryRadio->SetValue(m_method == 0);
    m_rollingRadio->SetValue(m_method == 1);
    m_pondingCheck->SetValue(m_showPonding);
    // The dialog opens in the Tributary state whatever the method.
    OnTributary();
    return true;
}

bool CTributarySetup::TransferDataFromWindow()
{
    const struct {
        wxTextCtrl* edit;
        int* value;
    } edits[] = {
        {m_gridEdit, &m_gridCount}, {m_thresholdEdit, &m_threshold}, {m_lineEdit, &m_lineCount}};
    // All three edits must hold whole numbers, whichever method is chosen and even when disabled.
    // Members are written one at a time, so those ahead of a refused edit already have their new
    // values.
    for (const auto& e : edits) {
        int v = 0;
        if (!ReadInt(e.edit, v)) {
            platform::CurrentPrompt().Message("Please enter an integer.");
            e.edit->SetFocus();
            return false;
        }
        *e.value = v;
    }
    m_method = m_rollingRadio->GetValue() ? 1 : 0;
    m_showPonding = m_pondingCheck->GetValue();
    // The limits matter only to the raster of the Tributary method; with Rolling Ball any whole
    // number in the grid edit passes.
    if (m_method == 0 &&
        (m_gridCount < hydrology::kMinRasterCells || m_gridCount > hydrology::kMaxRasterCells)) {
        platform::CurrentPrompt().Message(
            hydrology::RasterRefusal({0, 0, 1, 1, true}, m_gridCount));
        m_gridEdit->SetFocus();
        return false;
    }
    return true;
}

// Each edit belongs to one method only, so the line count is enabled exactly when the grid count,
// the threshold and the ponding box are not.
void CTributarySetup::EnableFor(bool tributary)
{
    m_pondingCheck->Enable(tributary);
    m_gridEdit->Enable(tributary);
    m_thresholdEdit->Enable(tributary);
    m_lineEdit->Enable(!tributary);
}

void CTributarySetup::OnTributary()
{
    EnableFor(true);
}

void CTributarySetup::OnRollingBall()
{
    EnableFor(false);
}
