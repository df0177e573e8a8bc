/*
 * Edits two settings values through three radio buttons and a number box. The constructor lays out
 * the controls and then calls ReadDefaults, which needs them to exist. OK runs TakeControls and
 * then WriteDefaults, so the settings change only after the ratio has been read. SolutionText and
 * SolutionIndex translate between the radio index and the stored word, and must be changed
 * together.
 */
#include "fields/ui/FieldDefaultsDialog.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/NumberBoxes.h"

namespace fieldsui {

namespace {

constexpr const char* kSection = "Options";
}  // namespace

CFieldsSaveDefaults::CFieldsSaveDefaults(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Fields Save Defaults")
{
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    const char* labels[3] = {"Plane", "Variable", "All Way"};
    const int ids[3] = {IDC_PLANE, IDC_VARIABLE, IDC_ALLWAY};
    for (int i = 0; i < 3; ++i) {
        // wxRB_GROUP on the first button alone makes the three one group, so choosing one clears
        // the others.
        m_radio[i] = new wxRadioButton(this, ids[i], labels[i], wxDefaultPosition, wxDefaultSize,
                                       i == 0 ? wxRB_GROUP : 0);
        radios->Add(m_radio[i], 0, wxALL, 5);
    }
    auto* ratio = new wxBoxSizer(wxHORIZONTAL);
    ratio->Add(new wxStaticText(this, wxID_ANY, "Cut / Fill"), 0, wxALL | wxALIGN_CENTER_VERTICAL,
               5);
    m_cutFill = new wxTextCtrl(this, IDC_CUTFILL);
    ratio->Add(m_cutFill, 0, wxALL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(radios, 0, wxALL, 10);
    sizer->Add(ratio, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CFieldsSaveDefaults::OnOk, this, wxID_OK);
    ReadDefaults();
}

std::string CFieldsSaveDefaults::SolutionText(int index)
{
    // An index other than 0 or 2 is written as "Variable".
    return index == 0 ? "Plane" : index == 2 ? "AllWay" : "Variable";
}

int CFieldsSaveDefaults::SolutionIndex(const std::string& text)
{
    // Text with neither word in it, an empty one included, gives 0. The result is therefore within
    // 0 to 2 and can index m_radio directly.
    if (text.find("Variable") != std::string::npos) return 1;
    if (text.find("AllWay") != std::string::npos) return 2;
    return 0;
}

void CFieldsSaveDefaults::ReadDefaults()
{
    const platform::Settings& settings = platform::CurrentSettings();
    m_defaultSolution = SolutionIndex(settings.GetString(kSection, "DefaultSolution", "Plane"));
    m_defaultCutFill = settings.GetInt(kSection, "CutFill", 150);
    m_radio[m_defaultSolution]->SetValue(true);
    m_cutFill->ChangeValue(wxString::Format("%d", m_defaultCutFill));
}

bool CFieldsSaveDefaults::TakeControls()
{
    // The choice is taken before the ratio is read, so a refused ratio still leaves the new choice
    // in m_defaultSolution.
    for (int i = 0; i < 3; ++i)
        if (m_radio[i]->GetValue()) m_defaultSolution = i;
    // The lower limit is INT_MIN, spelled as a subtraction because 2147483648 does not fit an int
    // literal.
    return kit::ReadInteger(m_cutFill, "cut / fill", m_defaultCutFill, -2147483647 - 1, 2147483647);
}

void CFieldsSaveDefaults::WriteDefaults() const
{
    platform::Settings& settings = platform::CurrentSettings();
    settings.SetString(kSection, "DefaultSolution", SolutionText(m_defaultSolution));
    settings.SetInt(kSection, "CutFill", m_defaultCutFill);
}

void CFieldsSaveDefaults::OnOk(wxCommandEvent&)
{
    // A ratio that is no whole number is told and nothing is written.
    if (!TakeControls()) return;
    WriteDefaults();
    EndModal(wxID_OK);
}

}  // namespace fieldsui
