/*
 * Asks for three numbers in a modal dialog and hands them over through public members. The caller
 * sets the members and calls DoModal; wxWidgets then fills the boxes through TransferDataToWindow,
 * and on OK runs TransferDataFromWindow, closing only if it returns true. After Cancel the members
 * still hold the presets.
 */
#include "planview/ui/ExtraSectionPoints.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace planviewui {

CExtraSectionPoints::CExtraSectionPoints(wxWindow* parent)
    : wxDialog(parent, 154, "Extra Section Points", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto box = [this](int id) {
        // The dialog is the parent and deletes its boxes, so the member pointers are never freed
        // here.
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(120, -1));
    };
    m_pNext = box(IDC_NEXT_NUMBER);
    m_pOffset = box(IDC_OFFSET);
    m_pSpacing = box(IDC_SPACING);
    // Two columns, filled row by row: each label must be added just before its box.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Next point number."), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pNext);
    grid->Add(new wxStaticText(this, wxID_ANY, "Offset distance"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pOffset);
    grid->Add(new wxStaticText(this, wxID_ANY, "Distance between points"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pSpacing);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

CExtraSectionPoints::~CExtraSectionPoints()
{
    // In the destructor this runs whichever way the dialog was closed.
    kit::HideKeyboard();
}

int CExtraSectionPoints::DoModal()
{
    return ShowModal();
}

bool CExtraSectionPoints::TransferDataToWindow()
{
    m_pNext->ChangeValue(wxString::Format("%d", m_nextNumber));
    kit::ShowNumber(m_pOffset, m_offset);
    kit::ShowNumber(m_pSpacing, m_spacing);
    return true;
}

bool CExtraSectionPoints::TransferDataFromWindow()
{
    // Reading goes into locals first, so one bad box leaves all three members alone: with 120
    // typed as the next number and a refused offset, m_nextNumber keeps its preset. The || chain
    // stops at the first refusal, so the user gets one message at a time. Only the spacing is
    // given the kit::Positive() limit.
    int next = m_nextNumber;
    double offset = m_offset, spacing = m_spacing;
    if (!kit::ReadPointNumber(m_pNext, next, "next point number") ||
        !kit::ReadNumber(m_pOffset, "offset distance", offset) ||
        !kit::ReadNumber(m_pSpacing, "distance between points", spacing, kit::Positive()))
        return false;
    m_nextNumber = next;
    m_offset = offset;
    m_spacing = spacing;
    return true;
}

}  // namespace planviewui
