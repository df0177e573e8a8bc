/*
 * Asks for a node distance, a surface width and a point range, and keeps them in members.
 * wxWidgets calls TransferDataToWindow when the dialog is shown and TransferDataFromWindow on OK,
 * so callers set the members before showing it and read them after OK.
 */
#include "drains/ui/AutoDrainDialogs.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/NumberEntry.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/NumberBoxes.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

constexpr const char* kHalfPointRow =
    "Row %d has an East or a North alone: fill in both or clear the row.";
constexpr const char* kNotANumber = "Row %d: \"%s\" is not a number.";

}  // namespace

CAutoCreateDrainAlignment::CAutoCreateDrainAlignment(wxWindow* parent)
    : wxDialog(parent, 315, "Auto Create Drain Alignment")
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // Adds a label and its box as one pair to the two-column grid, so the order of the calls below
    // fixes both the rows and the tab order.
    auto box = [&](int id, const char* label) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* b = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(140, -1));
        grid->Add(b);
        return b;
    };
    m_pDistance = box(IDC_DISTANCE, "Distance between Nodes:");
    m_pWidth = box(IDC_WIDTH, "Surface Width");
    m_pRange = box(IDC_RANGE, "Point Range");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

bool CAutoCreateDrainAlignment::TransferDataToWindow()
{
    kit::ShowNumber(m_pDistance, m_distance);
    kit::ShowNumber(m_pWidth, m_width);
    m_pRange->ChangeValue(wxString::FromUTF8(m_range));
    return true;
}

bool CAutoCreateDrainAlignment::TransferDataFromWindow()
{
    // Both numbers go to locals first, so a bad width does not leave a new distance behind.
    // Returning false keeps the dialog open; the range is taken as typed, unchecked.
    double distance = m_distance, width = m_width;
    if (!kit::ReadNumber(m_pDistance, "distance between nodes", distance, kit::Positive()) ||
        !kit::ReadNumber(m_pWidth, "surface width", width, kit::NotNegative()))
        return false;
    m_distance = distance;
    m_width = width;
    m_range = m_pRange->GetValue().utf8_string();
    return true;
}

}  // namespace drainsui
