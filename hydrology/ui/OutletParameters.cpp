/*
 * Lets the user edit the parameters of one outlet at a time in a modal dialog, with a choice box
 * to move between outlets. Values travel in two steps: LoadFromOutlet and StoreToOutlet copy
 * between an outlet and the dialog's members, and the TransferData pair copies between the members
 * and the boxes. m_selectedOutlet remembers whose values are on screen, so a change of outlet has
 * to store the old one before loading the new. RunDialog, which other dialogs use too, lets a test
 * answer in place of ShowModal.
 */
#include "hydrology/ui/OutletParameters.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "hydrology/AllwayOutlet.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"

namespace hydrologyui {

namespace {
DialogRunner& Runner()
{
    static DialogRunner runner;
    return runner;
}
}  // namespace

int RunDialog(wxDialog& dialog)
{
    // An installed runner replaces ShowModal completely, and its result is taken as the dialog's
    // return code.
    if (Runner()) return Runner()(dialog);
    return dialog.ShowModal();
}

void SetDialogRunnerForTesting(DialogRunner runner)
{
    Runner() = std::move(runner);
}

}  // namespace hydrologyui

namespace {

wxString Number(double v)
{
    char text[64];
    // Fifteen significant digits show a short decimal the way it was typed: 0.1 gives "0.1" and
    // not the longer digits of its nearest double, and 2.0 gives "2".
    std::snprintf(text, sizeof text, "%.15g", v);
    return wxString::FromUTF8(text);
}

}  // namespace

COutletParameters::COutletParameters(CAllwayOutletList& outlets,
                                     const std::vector<std::string>& names, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_names(names), m_outlets(outlets)
{
    Build();
    FillOnOpen();
}

wxCheckBox* COutletParameters::Check(int id) const
{
    // Null when the id is unknown or belongs to another kind of control. Callers use the result
    // directly, as they do that of Edit, so pass only ids that Build creates.
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

wxTextCtrl* COutletParameters::Edit(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

void COutletParameters::Build()
{
    // The resource's layout in dialog units.
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    SetClientSize(size(183, 242));

    m_combo = new wxChoice(this, IDC_OUTLETS, at(19, 14), size(94, 14));
    auto check = [&](int id, const char* text, int x, int y, int w) {
        return new wxCheckBox(this, id, text, at(x, y), size(w, 10));
    };
    auto edit = [&](int id, int x, int y) {
        return new wxTextCtrl(this, id, wxEmptyString, at(x, y), size(55, 14));
    };
    auto label = [&](const char* text, int x, int y, int w) {
        new wxStaticText(this, wxID_ANY, text, at(x, y), size(w, 8));
    };
    check(IDC_V_OUTLET, "V Outlet", 18, 29, 42);
    check(IDC_BOX_OUTLET, "Box Outlet", 18, 47, 49);
    label("Width", 79, 49, 20);
    edit(IDC_BOX_WIDTH, 115, 43);
    check(IDC_USE_INLET, "Inlet Height", 18, 65, 53);
    edit(IDC_INLET, 115, 61);
    check(IDC_USE_OUTLET, "Outlet Height", 18, 83, 58);
    edit(IDC_OUTLET, 115, 79);
    check(IDC_USE_IDEAL, "Ideal Depth", 18, 101, 53);
    edit(IDC_IDEAL, 115, 97);
    check(IDC_USE_MIN_DEPTH, "Min Depth", 17, 118, 49);
    edit(IDC_MIN_DEPTH, 114, 114);
    label("Min Grade", 31, 137, 34);
    edit(IDC_MIN_GRADE, 115, 131);
    label("Max Grade", 31, 153, 36);
    edit(IDC_MAX_GRADE, 115, 147);
    check(IDC_USE_SMOOTH, "Smooth Dist", 18, 169, 55);
    edit(IDC_SMOOTH, 115, 165);
    label("Joins To", 18, 200, 28);
    // For display only: the box is disabled, and StoreToOutlet does not write the name back.
    edit(IDC_JOINS_TO, 115, 194)->Disable();
    auto* ok = new wxButton(this, wxID_OK, "OK", at(52, 221), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Cancel", at(109, 221), size(50, 14));
    ok->SetDefault();

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnVOutlet(); }, IDC_V_OUTLET);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBoxOutlet(); }, IDC_BOX_OUTLET);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnInletHeight(); }, IDC_USE_INLET);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOutletHeight(); }, IDC_USE_OUTLET);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSmoothDist(); }, IDC_USE_SMOOTH);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelchangeOutlet(); }, IDC_OUTLETS);
    // The handler does not skip the event, so the dialog's built-in OK handling stays out and OnOK
    // alone decides whether to close.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    // Without Skip the default handling, which would call TransferDataToWindow, does not run;
    // FillOnOpen has already filled the boxes from the constructor.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) { kit::ShowKeyboard(); });
}

void COutletParameters::FillOnOpen()
{
    TransferDataToWindow();
    // The choice box is still empty here, so LoadFromOutlet records the index in m_selectedOutlet
    // but cannot select it. The selection is made below, once the names are in.
    LoadFromOutlet(m_outlets.GetCurrentIndex());
    for (const std::string& n : m_names) m_combo->Append(wxString::FromUTF8(n));
    if (m_selectedOutlet >= 0 && m_selectedOutlet < static_cast<int>(m_combo->GetCount()))
        m_combo->SetSelection(m_selectedOutlet);
}

bool COutletParameters::TransferDataToWindow()
{
    Check(IDC_V_OUTLET)->SetValue(m_vOutlet != 0);
    Check(IDC_BOX_OUTLET)->SetValue(m_boxOutlet != 0);
    Check(IDC_USE_INLET)->SetValue(m_useInletHeight != 0);
    Check(IDC_USE_OUTLET)->SetValue(m_useOutletHeight != 0);
    Check(IDC_USE_SMOOTH)->SetValue(m_useSmoothing != 0);
    Check(IDC_USE_IDEAL)->SetValue(m_useIdealDepth != 0);
    Check(IDC_USE_MIN_DEPTH)->SetValue(m_useMinDepth != 0);
    const std::pair<int, double> numbers[] = {
        {IDC_BOX_WIDTH, m_boxWidth}, {IDC_INLET, m_inletHeight},  {IDC_OUTLET, m_outletHeight},
        {IDC_MIN_GRADE, m_minGrade}, {IDC_MAX_GRADE, m_maxGrade}, {IDC_SMOOTH, m_smoothDistance},
        {IDC_IDEAL, m_idealDepth},   {IDC_MIN_DEPTH, m_minDepth}};
    // ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
    // typing.
    for (const auto& [id, value] : numbers) Edit(id)->ChangeValue(Number(value));
    Edit(IDC_JOINS_TO)->ChangeValue(wxString::FromUTF8(m_joinsTo));
    return true;
}

bool COutletParameters::TransferDataFromWindow()
{
    struct Box {
        int id;
        const char* field;
        kit::NumberRange range;
        double* member;
    };
    const Box numbers[] = {
        // A width counts only for a box outlet.
        {IDC_BOX_WIDTH, "box outlet width",
         Check(IDC_BOX_OUTLET)->GetValue() ? kit::Positive() : kit::NotNegative(), &m_boxWidth},
        {IDC_INLET, "inlet height", kit::kAnyNumber, &m_inletHeight},
        {IDC_OUTLET, "outlet height", kit::kAnyNumber, &m_outletHeight},
        {IDC_MIN_GRADE, "min grade", kit::kAnyNumber, &m_minGrade},
        {IDC_MAX_GRADE, "max grade", kit::kAnyNumber, &m_maxGrade},
        {IDC_SMOOTH, "smooth distance", kit::NotNegative(), &m_smoothDistance},
        {IDC_IDEAL, "ideal depth", kit::NotNegative(), &m_idealDepth},
        {IDC_MIN_DEPTH, "min depth", kit::NotNegative(), &m_minDepth}};
    // Everything is read into copies first: a refused box changes nothing.
    double values[8];
    // A refusal returns before the first member is written: with a good inlet height and a refused
    // min depth, neither is taken over. All eight boxes are read, including those whose check box
    // is off.
    for (std::size_t k = 0; k < 8; ++k) {
        values[k] = *numbers[k].member;
        if (!kit::ReadNumber(Edit(numbers[k].id), numbers[k].field, values[k], numbers[k].range))
            return false;
    }
    for (std::size_t k = 0; k < 8; ++k) *numbers[k].member = values[k];
    m_vOutlet = Check(IDC_V_OUTLET)->GetValue() ? 1 : 0;
    m_boxOutlet = Check(IDC_BOX_OUTLET)->GetValue() ? 1 : 0;
    m_useInletHeight = Check(IDC_USE_INLET)->GetValue() ? 1 : 0;
    m_useOutletHeight = Check(IDC_USE_OUTLET)->GetValue() ? 1 : 0;
    m_useSmoothing = Check(IDC_USE_SMOOTH)->GetValue() ? 1 : 0;
    m_useIdealDepth = Check(IDC_USE_IDEAL)->GetValue() ? 1 : 0;
    m_useMinDepth = Check(IDC_USE_MIN_DEPTH)->GetValue() ? 1 : 0;
    m_joinsTo = Edit(IDC_JOINS_TO)->GetValue().utf8_string();
    return true;
}

void COutletParameters::LoadFromOutlet(int index)
{
    // An index outside the list, such as -1 or one equal to the count, changes neither the boxes
    // nor m_selectedOutlet.
    if (m_outlets.GetCount() == 0 || index < 0 || index >= m_outlets.GetCount()) return;
    const CAllwayOutlet& o = m_outlets.GetOutlet(index);
    // Both shapes come from boxFlag alone: 1 gives Box on and V off, 0 the reverse. vFlag is not
    // consulted.
    m_vOutlet = o.boxFlag ? 0 : 1;
    m_boxOutlet = o.boxFlag ? 1 : 0;
    m_boxWidth = o.boxWidth;
    m_useInletHeight = o.useInletHeight;
    m_inletHeight = o.inletHeight;
    m_useOutletHeight = o.useOutletHeight;
    m_outletHeight = o.outletHeight;
    m_useIdealDepth = o.useIdealDepth;
    m_idealDepth = o.idealDepth;
    m_useMinDepth = o.useMinDepth;
    m_minDepth = o.minDepth;
    m_minGrade = o.minGrade;
    m_maxGrade = o.maxGrade;
    m_useSmoothing = o.useSmoothing;
    m_smoothDistance = o.smoothDistance;
    m_joinsTo = o.joinsTo;
    TransferDataToWindow();
    m_boxOutlet = m_vOutlet ? 0 : 1;
    Check(IDC_BOX_OUTLET)->SetValue(m_boxOutlet != 0);
    Edit(IDC_BOX_WIDTH)->Enable(m_boxOutlet != 0);
    if (index < static_cast<int>(m_combo->GetCount())) m_combo->SetSelection(index);
    m_selectedOutlet = index;
}

void COutletParameters::StoreToOutlet(int index)
{
    if (m_outlets.GetCount() == 0 || index < 0 || index >= m_outlets.GetCount()) return;
    CAllwayOutlet& o = m_outlets.GetOutlet(index);
    // Both flags are derived from m_vOutlet, so a stored outlet has exactly one of them set: V
    // ticked gives vFlag 1 and boxFlag 0.
    o.vFlag = m_vOutlet ? 1 : 0;
    o.boxFlag = m_vOutlet ? 0 : 1;
    o.boxWidth = m_boxWidth;
    o.useInletHeight = m_useInletHeight;
    o.inletHeight = m_inletHeight;
    o.useOutletHeight = m_useOutletHeight;
    o.outletHeight = m_outletHeight;
    o.useIdealDepth = m_useIdealDepth;
    o.idealDepth = m_idealDepth;
    o.useMinDepth = m_useMinDepth;
    o.minDepth = m_minDepth;
    o.minGrade = m_minGrade;
    o.maxGrade = m_maxGrade;
    o.useSmoothing = m_useSmoothing;
    o.smoothDistance = m_smoothDistance;
}

void COutletParameters::OnVOutlet()
{
    // Reading the boxes first keeps what was typed elsewhere, since TransferDataToWindow below
    // refills them all from the members.
    if (!TransferDataFromWindow()) return;
    // Keeps the two shapes exclusive: ticking V clears Box, and unticking V turns Box on.
    m_boxOutlet = m_vOutlet ? 0 : 1;
    TransferDataToWindow();
    Edit(IDC_BOX_WIDTH)->Enable(!m_vOutlet);
}

void COutletParameters::OnBoxOutlet()
{
    if (!TransferDataFromWindow()) return;
    // The mirror of OnVOutlet, with Box as the deciding side.
    m_vOutlet = m_boxOutlet ? 0 : 1;
    TransferDataToWindow();
    Edit(IDC_BOX_WIDTH)->Enable(m_boxOutlet != 0);
}

// Only enables or disables the box; the number in it stays and is still read by
// TransferDataFromWindow. OnOutletHeight and OnSmoothDist work the same way.
void COutletParameters::OnInletHeight()
{
    Edit(IDC_INLET)->Enable(Check(IDC_USE_INLET)->GetValue());
}

void COutletParameters::OnOutletHeight()
{
    Edit(IDC_OUTLET)->Enable(Check(IDC_USE_OUTLET)->GetValue());
}

void COutletParameters::OnSmoothDist()
{
    Edit(IDC_SMOOTH)->Enable(Check(IDC_USE_SMOOTH)->GetValue());
}

void COutletParameters::OnSelchangeOutlet()
{
    // At this point the choice box already shows the new outlet while the other boxes still hold
    // the old one's values.
    const int chosen = m_combo->GetSelection();
    if (!TransferDataFromWindow()) {
        // The outlet on screen keeps its place until its numbers are right.
        m_combo->SetSelection(m_selectedOutlet);
        return;
    }
    // Stored under the old index, before LoadFromOutlet overwrites the members. Going from outlet
    // 0 to outlet 2, the boxes are saved to 0 and then filled from 2.
    StoreToOutlet(m_selectedOutlet);
    m_selectedOutlet = chosen;
    LoadFromOutlet(chosen);
    Edit(IDC_BOX_WIDTH)->Enable(m_boxOutlet != 0);
}

void COutletParameters::OnOK()
{
    // A refused number keeps the dialog open and the outlet unchanged.
    if (!TransferDataFromWindow()) return;
    StoreToOutlet(m_selectedOutlet);
    EndModal(wxID_OK);
}
