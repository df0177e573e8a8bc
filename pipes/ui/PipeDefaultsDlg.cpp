/*
 * Lays out a grid of number boxes and ticks, one row per design value and a pair of columns per
 * kind of pipe, and moves them to and from a table of pipe defaults. Build creates the controls
 * under the ids of two tables, and Edit and Tick find them again by value and kind. On opening,
 * the settings are read into m_values and shown; on OK the same exchange runs backwards, the depth
 * order is checked and the settings are written last. A refusal at either step leaves the dialog
 * open and the settings as they were.
 */
#include "pipes/ui/PipeDefaultsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "core/Text.h"
#include "platform/Prompt.h"
#include "kit/ui/Companions.h"
#include "kit/ui/DialogFit.h"
#include "kit/ui/NumberBoxes.h"

using pipes::PipeFlag;
using pipes::PipeValue;

namespace pipesui {

namespace {

// Rows follow PipeValue and columns main, submain, lateral, so row 7, column 2 gives 1168, the
// laterals' drainage width. The ids do not run on row by row: Offset's 1163 and 1164 lie between
// two of the drainage width's.
constexpr int kEditIds[pipes::kPipeKeyCount][pipes::kPipeKindCount] = {
    {1126, 1127, 1128},  // Min Depth
    {1129, 1130, 1131},  // Ideal Depth
    {1132, 1133, 1134},  // Max Depth
    {1135, 1136, 1137},  // Min Grade
    {1138, 1139, 1140},  // Max Grade
    {1141, 1142, 1143},  // Smooth
    {0, 1163, 1164},     // Offset
    {1162, 1165, 1168},  // Drainage Width
};
// The same rows again, indexed by PipeFlag; DoDataExchange casts one row number to either enum, so
// both must keep this order.
constexpr int kTickIds[pipes::kPipeKeyCount][pipes::kPipeKindCount] = {
    {1144, 1150, 1156}, {1145, 1151, 1157}, {1146, 1152, 1158}, {1147, 1153, 1159},
    {1148, 1154, 1160}, {1149, 1155, 1161}, {0, 1166, 1167},    {1169, 1170, 1171},
};
constexpr const char* kRowLabels[pipes::kPipeKeyCount] = {"Min Depth", "Ideal Depth",   "Max Depth",
                                                          "Min Grade", "Max Grade",     "Smooth",
                                                          "Offset",    "Drainage Width"};
constexpr const char* kColumnLabels[pipes::kPipeKindCount] = {"Main", "Sub-Main", "Lateral"};

// "lateral min depth": the column and the row, as a refusal names the box.
std::string FieldName(int row, int kind)
{
    return wxString(std::string(kColumnLabels[kind]) + " " + kRowLabels[row]).Lower().utf8_string();
}

// Depths, the smoothing distance and the drainage width are sizes; grades
// and offsets take either sign.
kit::NumberRange RangeOf(PipeValue key)
{
    // A key without a case of its own takes any number, so a new size needs a case here.
    switch (key) {
    case PipeValue::MinDepth:
    case PipeValue::IdealDepth:
    case PipeValue::MaxDepth:
    case PipeValue::Smooth:
        return kit::NotNegative();
    case PipeValue::Width:
        return kit::Positive();
    default:
        return kit::kAnyNumber;
    }
}

}  // namespace

int CPipeDefaults::EditId(PipeValue key, int kind)
{
    // Build indexes the table with the plain column while this goes through PipeKindRow; both
    // reach the same box only while PipeKindRow leaves 0, 1 and 2 unchanged.
    return kEditIds[static_cast<int>(key)][pipes::PipeKindRow(kind)];
}

int CPipeDefaults::TickId(PipeFlag key, int kind)
{
    return kTickIds[static_cast<int>(key)][pipes::PipeKindRow(kind)];
}

CPipeDefaults::CPipeDefaults(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    // The controls must exist first, since the exchange looks them up by id.
    Build();
    OnInitDialog();
}

wxTextCtrl* CPipeDefaults::Edit(PipeValue key, int kind) const
{
    const int id = EditId(key, kind);
    return id ? dynamic_cast<wxTextCtrl*>(FindWindow(id)) : nullptr;
}

wxCheckBox* CPipeDefaults::Tick(PipeFlag key, int kind) const
{
    const int id = TickId(key, kind);
    return id ? dynamic_cast<wxCheckBox*>(FindWindow(id)) : nullptr;
}

void CPipeDefaults::Build()
{
    // Seven columns: the row label, then a box and a tick for each of the three kinds. The sizer
    // fills its cells in order, so a cell without a control still needs a spacer or the rest would
    // shift left.
    auto* grid = new wxFlexGridSizer(1 + 2 * pipes::kPipeKindCount, wxSize(6, 4));
    grid->AddSpacer(0);
    for (const char* heading : kColumnLabels) {
        grid->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxALIGN_CENTER_HORIZONTAL);
        grid->AddSpacer(0);
    }
    const wxSize editSize = ConvertDialogToPixels(wxSize(50, 12));
    for (int row = 0; row < pipes::kPipeKeyCount; ++row) {
        grid->Add(new wxStaticText(this, wxID_ANY, kRowLabels[row]), 0, wxALIGN_CENTER_VERTICAL);
        for (int kind = 0; kind < pipes::kPipeKindCount; ++kind) {
            const int edit = kEditIds[row][kind];
            const int tick = kTickIds[row][kind];
            if (edit)
                grid->Add(new wxTextCtrl(this, edit, wxEmptyString, wxDefaultPosition, editSize));
            else
                grid->AddSpacer(0);
            if (tick)
                grid->Add(new wxCheckBox(this, tick, wxEmptyString), 0, wxALIGN_CENTER_VERTICAL);
            else
                grid->AddSpacer(0);
        }
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    ok->SetDefault();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    kit::FitToTitle(this);

    // The event is not skipped, so wxDialog's own handling of OK does not close the window; OnOK
    // decides.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent&) { kit::ShowKeyboard(); });
}

bool CPipeDefaults::OnInitDialog()
{
    m_values = pipes::ReadPipeDefaults();
    DoDataExchange(true);
    if (wxTextCtrl* first = Edit(PipeValue::MinDepth, 0)) first->SetFocus();
    return true;
}

bool CPipeDefaults::DoDataExchange(bool toControls)
{
    // A refusal midway leaves the boxes before it already copied into m_values; the settings stay
    // untouched because OnOK then returns before writing.
    for (int row = 0; row < pipes::kPipeKeyCount; ++row)
        for (int kind = 0; kind < pipes::kPipeKindCount; ++kind) {
            const auto key = static_cast<PipeValue>(row);
            wxTextCtrl* box = Edit(key, kind);
            if (!box) continue;
            double value = m_values.Value(kind, key);
            if (toControls) {
                kit::ShowNumber(box, value);
                continue;
            }
            // An empty box is 0, "null" no value.
            if (!kit::ReadNumberOrNull(box, FieldName(row, kind), value, RangeOf(key),
                                       kit::EmptyBox::Zero))
                return false;
            m_values.Value(kind, key) = value;
        }
    for (int row = 0; row < pipes::kPipeKeyCount; ++row)
        for (int kind = 0; kind < pipes::kPipeKindCount; ++kind) {
            const auto key = static_cast<PipeFlag>(row);
            wxCheckBox* box = Tick(key, kind);
            if (!box) continue;
            // A reference into the table, so the assignment below stores directly. A 2 shows
            // ticked and comes back as 1.
            int& flag = m_values.Flag(kind, key);
            // A tick shows 1 and 2 ticked; any other value (the drainage
            // width's default of 10) unticked, and reads back as 0.
            if (toControls)
                box->SetValue(flag == 1 || flag == 2);
            else
                flag = box->GetValue() ? 1 : 0;
        }
    return true;
}

void CPipeDefaults::OnOK()
{
    if (!DoDataExchange(false)) return;
    for (int kind = 0; kind < pipes::kPipeKindCount; ++kind) {
        const std::string label = pipes::PipeDepthsOutOfOrder(m_values, kind);
        if (label.empty()) continue;
        platform::CurrentPrompt().Message(core::Format(kDepthsOutOfOrder, label));
        // The ideal depth takes part in both comparisons, so the focus goes there.
        if (wxTextCtrl* box = Edit(PipeValue::IdealDepth, kind)) {
            box->SetFocus();
            box->SelectAll();
        }
        return;
    }
    pipes::WritePipeDefaults(m_values);
    EndModal(wxID_OK);
}

}  // namespace pipesui
