/*
 * Builds a dialog around one text box and lets OK close it only once the text has been read as a
 * positive number. The starting value is kept in m_value and shown in the box; OK runs OnOk, which
 * has TakeValue read the box back into m_value. The derived dialogs supply a title and a label,
 * and the grid size one also raises the on-screen keyboard while it exists.
 */
#include "fields/ui/GradingDialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>

#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace fieldsui {

namespace {

wxString FormatValue(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    // "%.3f" always leaves a decimal point, so the trimming stops there and 100.000 becomes 100,
    // not 1.
    std::string s = text;
    // 10.000 shows as 10, 2.500 as 2.5.
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return wxString::FromUTF8(s);
}

}  // namespace

COneDistanceDialog::COneDistanceDialog(wxWindow* parent, const wxString& title,
                                       const wxString& label, double value)
    : wxDialog(parent, wxID_ANY, title), m_field(label.Lower().utf8_string()), m_value(value)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_edit = new wxTextCtrl(this, wxID_ANY, FormatValue(value), wxDefaultPosition, wxSize(100, -1));
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 12);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             12);
    SetSizerAndFit(top);
    CentreOnParent();
    m_edit->SetFocus();
    m_edit->SelectAll();
    Bind(wxEVT_BUTTON, &COneDistanceDialog::OnOk, this, wxID_OK);
}

bool COneDistanceDialog::TakeValue()
{
    return kit::ReadNumber(m_edit, m_field, m_value, kit::Positive());
}

void COneDistanceDialog::OnOk(wxCommandEvent& event)
{
    // Skip passes the click on to wxDialog's own OK handling, which closes the dialog; without it
    // the dialog stays open.
    if (TakeValue()) event.Skip();
}

CMovingLeastSquares::CMovingLeastSquares(wxWindow* parent, double gridSize)
    : COneDistanceDialog(parent, "Grid Size", "Grid Size", gridSize)
{
    // The grid size is typed on the tablet's keyboard.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent& event) {
        event.Skip();
        kit::ShowKeyboard();
    });
}

CMovingLeastSquares::~CMovingLeastSquares()
{
    // Runs however the dialog was closed, OK or Cancel.
    kit::HideKeyboard();
}

CTileSize::CTileSize(wxWindow* parent, double tileSize)
    : COneDistanceDialog(parent, "Tile Size", "Tile Size", tileSize)
{
}

}  // namespace fieldsui
