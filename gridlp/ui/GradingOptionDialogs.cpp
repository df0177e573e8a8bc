/*
 * Builds a modal dialog that carries grading options between its public members and its controls.
 * The caller presets the members; on opening, OnInitDialog settles the guide, and
 * TransferDataToWindow then fills the controls. On OK, TransferDataFromWindow checks the numbers
 * and copies the controls back into the members. The smoothing distance box follows the smoothing
 * radio buttons, both on opening and at each click.
 */
#include "gridlp/ui/GradingOptionDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace gridlpui {

namespace {

// Fifteen significant digits keep a short decimal as a user would type it: 0.1 shows as 0.1, where
// seventeen digits would show 0.10000000000000001.
wxString FormatNumber(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

}  // namespace

CPreGradeByTriangle::CPreGradeByTriangle(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pLeastSquares =
        new wxCheckBox(this, IDC_LEAST_SQUARES, "Default - grade plane by least squares");
    m_pLinear = new wxCheckBox(this, IDC_LINEAR_PROGRAM, "Default - grade plane by LP");
    top->Add(m_pLeastSquares, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pLinear, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    // wxRB_GROUP starts a new set, and the design button joins it by being created next. The
    // smoothing pair below starts its own set in the same way, so a choice there leaves the guide
    // alone.
    m_pNatural = new wxRadioButton(this, IDC_NATURAL_GUIDE, "Use natural surface as guide",
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pDesign = new wxRadioButton(this, IDC_DESIGN_GUIDE, "Use design surface as guide");
    top->Add(m_pNatural, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pDesign, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Smoothing between sections.");
    wxWindow* boxWindow = box->GetStaticBox();
    m_pSmoothOff = new wxRadioButton(boxWindow, IDC_SMOOTH_OFF, "Off", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_pSmoothOn = new wxRadioButton(boxWindow, IDC_SMOOTH_ON, "On");
    m_pSmoothDistance = new wxTextCtrl(boxWindow, IDC_SMOOTH_DISTANCE, wxEmptyString,
                                       wxDefaultPosition, wxSize(100, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pSmoothOff, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row->Add(m_pSmoothOn, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row->Add(m_pSmoothDistance, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(row, 0, wxALL, 6);
    top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    m_pExactMatch = new wxCheckBox(this, IDC_EXACT_MATCH, "Adjust height for exact cut/fill match");
    top->Add(m_pExactMatch, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* toleranceRow = new wxBoxSizer(wxHORIZONTAL);
    toleranceRow->Add(new wxStaticText(this, wxID_ANY, "Zero Grade Tolerance"), 0,
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pTolerance =
        new wxTextCtrl(this, IDC_ZERO_TOLERANCE, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
    toleranceRow->Add(m_pTolerance, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(toleranceRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    // wxWidgets sends the event for the button being switched on and not for the one that goes off
    // with it, so both are bound.
    m_pSmoothOff->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableSmoothDistance(); });
    m_pSmoothOn->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableSmoothDistance(); });
    Bind(wxEVT_INIT_DIALOG, &CPreGradeByTriangle::OnInitDialog, this);
}

CPreGradeByTriangle::~CPreGradeByTriangle()
{
    // Pairs with the ShowKeyboard call in OnInitDialog.
    kit::HideKeyboard();
}

void CPreGradeByTriangle::OnInitDialog(wxInitDialogEvent& event)
{
    // The guide follows what the caller wants, even onto a disabled button:
    // the caller asked for the design surface and gets it back.
    m_pDesign->Enable(m_designAvailable);
    // A preset m_guide is overwritten here: callers choose the guide through m_designGuideWanted,
    // where a nonzero value becomes 1.
    m_guide = m_designGuideWanted != 0 ? 1 : 0;
    event.Skip();  // the base transfers the members into the controls
    // Skip only lets the base handler run once this one returns, so the radio buttons do not hold
    // the preset values yet. TransferDataToWindow makes the same call again after it has set them.
    EnableSmoothDistance();
    kit::ShowKeyboard();
}

bool CPreGradeByTriangle::TransferDataToWindow()
{
    m_pLeastSquares->SetValue(m_leastSquares != 0);
    m_pLinear->SetValue(m_linearProgram != 0);
    m_pNatural->SetValue(m_guide == 0);
    m_pDesign->SetValue(m_guide != 0);
    m_pSmoothOff->SetValue(m_smoothing == 0);
    m_pSmoothOn->SetValue(m_smoothing != 0);
    // ChangeValue sets the text without raising a text event, which SetValue would do.
    m_pSmoothDistance->ChangeValue(FormatNumber(m_smoothDistance));
    m_pExactMatch->SetValue(m_exactMatch != 0);
    m_pTolerance->ChangeValue(FormatNumber(m_zeroTolerance));
    EnableSmoothDistance();
    return true;
}

bool CPreGradeByTriangle::TransferDataFromWindow()
{
    // The smoothing distance counts (and is open for typing) only with smoothing on.
    double distance = m_smoothDistance, tolerance = 0;
    // Both numbers land in locals first, so a refused one leaves the members untouched. With
    // smoothing off the distance box is not read: if 25 was preset, then 40 typed and smoothing
    // turned off, m_smoothDistance stays 25. A refused distance ends the test before the tolerance
    // is read.
    if ((m_pSmoothOn->GetValue() &&
         !kit::ReadNumber(m_pSmoothDistance, "smoothing distance", distance, kit::NotNegative())) ||
        !kit::ReadNumber(m_pTolerance, "zero grade tolerance", tolerance, kit::NotNegative()))
        return false;
    m_leastSquares = m_pLeastSquares->GetValue() ? 1 : 0;
    m_linearProgram = m_pLinear->GetValue() ? 1 : 0;
    m_guide = m_pDesign->GetValue() ? 1 : 0;
    m_smoothing = m_pSmoothOn->GetValue() ? 1 : 0;
    m_smoothDistance = distance;
    m_exactMatch = m_pExactMatch->GetValue() ? 1 : 0;
    m_zeroTolerance = tolerance;
    return true;
}

void CPreGradeByTriangle::EnableSmoothDistance()
{
    m_pSmoothDistance->Enable(m_pSmoothOn->GetValue());
}

}  // namespace gridlpui
