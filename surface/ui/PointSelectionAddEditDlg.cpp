/*
 * Lets the user enter a minimum, a maximum and an include or exclude choice, and leaves them in
 * public members for the caller. The caller sets the members before the dialog opens; the init
 * event copies them into the controls. OK checks the numbers when a point range is asked for,
 * copies the controls back and ends the dialog, so the members hold new input only after wxID_OK.
 */
#include "surface/ui/PointSelectionAddEditDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/ui/NumberBoxes.h"

// The OK button has an id of its own instead of wxID_OK, so wxDialog's standard OK handling
// doesn't run and OnOkButton must read the boxes and end the dialog itself. Cancel keeps
// wxID_CANCEL and is handled by wxDialog.
CSurfPointSelAddEdit::CSurfPointSelAddEdit(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add a Point Range")
{
    // Without wxTE_PROCESS_ENTER the box would send no wxEVT_TEXT_ENTER, and the handlers bound
    // below would not be called.
    m_pMin = new wxTextCtrl(this, 1000, wxString(), wxDefaultPosition, wxSize(160, -1),
                            wxTE_PROCESS_ENTER);
    m_pMax = new wxTextCtrl(this, 267, wxString(), wxDefaultPosition, wxSize(160, -1),
                            wxTE_PROCESS_ENTER);
    m_pInclude =
        new wxRadioButton(this, 1328, "Include", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pExclude = new wxRadioButton(this, 1329, "Exclude");
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->Add(new wxStaticText(this, wxID_ANY, "Min"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMin);
    grid->Add(new wxStaticText(this, wxID_ANY, "Max"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMax);
    auto* ok = new wxButton(this, 222, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(m_pInclude, 0, wxLEFT | wxRIGHT, 10);
    top->Add(m_pExclude, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkButton(); });
    // Enter moves on instead of closing.
    auto next = [this](wxCommandEvent& e) {
        if (auto* w = dynamic_cast<wxWindow*>(e.GetEventObject())) w->Navigate();
    };
    m_pMin->Bind(wxEVT_TEXT_ENTER, next);
    m_pMax->Bind(wxEVT_TEXT_ENTER, next);
    // The handler doesn't skip the event, so the base class's own transfer to the window doesn't
    // run; OnInitDialog calls it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
}

void CSurfPointSelAddEdit::OnInitDialog()
{
    // SetTitle of this class only stores the text, so it has to be called before the dialog is
    // initialised. An empty title leaves the constructor's caption.
    if (!m_title.empty()) wxDialog::SetTitle(wxString::FromUTF8(m_title));
    TransferDataToWindow();
    m_pMin->SetFocus();
}

bool CSurfPointSelAddEdit::TransferDataToWindow()
{
    m_pMin->ChangeValue(wxString::FromUTF8(m_min));
    m_pMax->ChangeValue(wxString::FromUTF8(m_max));
    // The start value -1 asks for neither button.
    m_pInclude->SetValue(m_include == 0);
    m_pExclude->SetValue(m_include == 1);
    return true;
}

bool CSurfPointSelAddEdit::TransferDataFromWindow()
{
    m_min = m_pMin->GetValue().utf8_string();
    m_max = m_pMax->GetValue().utf8_string();
    m_include = m_pInclude->GetValue() ? 0 : (m_pExclude->GetValue() ? 1 : -1);
    return true;
}

void CSurfPointSelAddEdit::OnOkButton()
{
    // A point range's boxes hold point numbers: "12a" or "first" would
    // quietly become another range.
    int number = 0;
    // The parsed number is only a test and is dropped; the members receive the text of the boxes.
    // When the minimum fails, the maximum isn't tried, and the dialog stays open with its members
    // unchanged.
    if (m_pointNumbers && (!kit::ReadInteger(m_pMin, "minimum point", number, 0, 99999999) ||
                           !kit::ReadInteger(m_pMax, "maximum point", number, 0, 99999999)))
        return;
    TransferDataFromWindow();
    // EndModal is valid only inside a modal loop. Shown any other way, the dialog just records the
    // result and stays as it is.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
