/*
 * Shows the variable ASCII import as a wizard of modal steps that all edit one
 * VariableAsciiSettings. CVariableAsciiWizard::Run builds a fresh window for each step and lets
 * NextWizardStep choose the following one from the button pressed, so what has to outlast a window
 * lives in the settings or in Run's local variables. ShowStep gives a window its settings and
 * preview lines, calls Load to fill the controls, and then Run to draw the preview and wait. The
 * base class owns the preview, the buttons and the way a press ends a step. A separate small
 * window asks for the first point number.
 */
#include "import/ui/VariableAsciiDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "import/VariableAsciiFormatFile.h"
#include "kit/ui/Companions.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/WxText.h"

namespace importui {

using namespace import;

// The first five ids also appear in kRoleRadioIds. That works because the delimiters and the roles
// are in different windows, so an id has to be unique only within its own step.
const int kDelimiterRadioIds[5] = {1360, 1361, 1082, 1125, 1127};
const int kRoleRadioIds[13] = {1360, 1361, 1082, 1125, 1127, 1128, 1033,
                               143,  144,  145,  146,  147,  148};

namespace {

// Points to the step whose Run is on the stack and is null between steps. The counter beside it
// only grows here; a new wizard does not reset it.
CVariableAsciiStep* g_current = nullptr;
int g_stepsShown = 0;

using kit::W;
std::string U(const wxString& s)
{
    return std::string(s.utf8_str());
}

wxArrayString Items(const std::vector<std::string>& lines)
{
    wxArrayString items;
    items.reserve(lines.size());
    for (const auto& line : lines) items.push_back(W(line));
    return items;
}

// Reads back what the control holds, not the strings it was filled from, so the result is what the
// user sees.
std::vector<std::string> Lines(const wxListBox* list)
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(U(list->GetString(i)));
    return lines;
}

// The options for large files: their controls and the settings they fill.
constexpr int kOptionIds[7] = {kIdReadOneIn, kIdStartLine, kIdEndLine, kIdEastFrom,
                               kIdEastTo,    kIdNorthFrom, kIdNorthTo};

std::array<std::string*, 7> OptionTexts(VariableAsciiSettings& s)
{
    // The order is shared with kOptionIds and the labels in the first step's constructor: index 3
    // is kIdEastFrom, eastFrom and the label "East". A change in one needs the same change in the
    // others. The pointers refer into s and are valid only as long as it is.
    return {&s.readOneIn, &s.startLine, &s.endLine, &s.eastFrom,
            &s.eastTo,    &s.northFrom, &s.northTo};
}

// Shows one step over the settings and the preview; the button that ended it.
template <class Step>
WizardButton ShowStep(Step& dialog, VariableAsciiSettings& s,
                      const std::vector<std::string>& preview)
{
    // Both pointers are set before Load, which already works on the settings, and before Run,
    // whose Refresh also reads the lines. The step keeps only pointers, so s and preview must
    // outlive it.
    dialog.m_pSettings = &s;
    dialog.m_pLines = &preview;
    dialog.Load();
    return dialog.Run();
}

// The index is the radio button's number: the same position in kRoleRadioIds gives its id and in
// RoleRadioOrder its role. Entries 1 and 2 are only the initial labels, as SetLatLong replaces
// them.
const char* kRoleRadioTexts[13] = {"Point Number",
                                   "Easting",
                                   "Northing",
                                   "Height",
                                   "Code",
                                   "Description",
                                   "Road Number",
                                   "Chainage",
                                   "Offset",
                                   "Design Height",
                                   "Fixed Point",
                                   "Layer",
                                   "Do Not Import Field (Skip)"};

// Clears the pointer however Run is left, an exception included, so CurrentStep can't return a
// window that has been destroyed. Leaving sets null and not the former value, so steps are not
// meant to be nested.
struct CurrentStepGuard {
    explicit CurrentStepGuard(CVariableAsciiStep* step)
    {
        g_current = step;
        ++g_stepsShown;
    }
    ~CurrentStepGuard() { g_current = nullptr; }
};

}  // namespace

// Turns the code that ended the modal loop into a button. Closing the window and any code not
// listed count as Cancel.
WizardButton ButtonOfResult(int result)
{
    switch (result) {
    case kIdBack:
        return WizardButton::Back;
    case kIdNext:
        return WizardButton::Next;
    case wxID_OK:
        return WizardButton::Finish;
    default:
        return WizardButton::Cancel;
    }
}

// ---- the shared frame of a step -----------------------------------------------------

CVariableAsciiStep::CVariableAsciiStep(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
}

// Adds the preview and the row of buttons below a step's own controls and fits the window, so a
// constructor calls it after filling top. The button pointers and m_pTable are set here, which is
// why constructors disable Back or Next, or bind to the table, only afterwards.
void CVariableAsciiStep::Finish(wxSizer* top, const wxString& previewLabel, bool fixedFont,
                                int cancelId, bool table)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, previewLabel);
    m_pPreview = new wxListBox(box->GetStaticBox(), kIdPreview, wxDefaultPosition, wxSize(640, 180),
                               0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    // A fixed-pitch font keeps character positions aligned from line to line, which is needed to
    // judge column breaks.
    if (fixedFont)
        m_pPreview->SetFont(
            wxFont(wxFontInfo(m_pPreview->GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
    box->Add(m_pPreview, 1, wxEXPAND | wxALL, 4);
    if (table) {
        m_pTable = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                  wxSize(640, 180), wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
        box->Add(m_pTable, 1, wxEXPAND | wxALL, 4);
        // Hidden before the window is fitted, because a sizer leaves hidden windows out. Otherwise
        // the window would be made tall enough for the list and the table together.
        m_pTable->Hide();
    }
    top->Add(box, 1, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pCancel = new wxButton(this, cancelId, "Cancel");
    m_pBack = new wxButton(this, kIdBack, "< Back");
    m_pNext = new wxButton(this, kIdNext, "Next >");
    m_pFinish = new wxButton(this, wxID_OK, "Finish");
    buttons->Add(m_pCancel, 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(m_pBack, 0, wxALL, 4);
    buttons->Add(m_pNext, 0, wxALL, 4);
    buttons->Add(m_pFinish, 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);
    SetEscapeId(cancelId);
    // Button presses travel up from the buttons to the dialog, so this one handler receives them
    // all.
    Bind(wxEVT_BUTTON, &CVariableAsciiStep::OnButton, this);
}

void CVariableAsciiStep::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // A button shown disabled does nothing, however the press arrives.
    if (auto* button = wxDynamicCast(event.GetEventObject(), wxButton);
        button && !button->IsEnabled())
        return;
    // The controls are copied into the settings before the window ends, since Run's caller looks
    // only at the settings afterwards. Cancel skips this copy, but changes that a step wrote while
    // it was open stay.
    if (id == kIdBack || id == kIdNext || id == wxID_OK) {
        TakeControls();
        EndModal(id);
        return;
    }
    // The first step has its own Cancel id; both ids end with the same result, so ButtonOfResult
    // needs no case for it.
    if (id == wxID_CANCEL || id == kIdStep1Cancel) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Other buttons go on to the default handling.
    event.Skip();
}

WizardButton CVariableAsciiStep::Run()
{
    // The order matters: the guard makes this the current step first, then the preview and the
    // Finish button are brought up to date from the settings that Load has used, and only then
    // does ShowModal block until a button ends the step.
    CurrentStepGuard guard(this);
    Refresh();
    UpdateFinish();
    // The on-screen keyboard, when it is up, leaves the step and its buttons clear.
    kit::KeepKeyboardClearOf(this);
    return ButtonOfResult(ShowModal());
}

void CVariableAsciiStep::UpdateFinish()
{
    // Finish is available as soon as the settings describe a complete layout, so the remaining
    // steps can be skipped. Steps that change the layout call this again after each change. With
    // m_bFinishNeedsLayout off, the button is left as it is.
    if (m_pFinish && m_pSettings && m_bFinishNeedsLayout)
        m_pFinish->Enable(LayoutComplete(*m_pSettings));
}

void CVariableAsciiStep::FillPreview(const std::vector<std::string>& lines)
{
    wxBusyCursor wait;
    // List and table share one box and only one of them is visible. Layout is needed after the
    // swap to give the shown one the space.
    if (m_pTable && m_pTable->IsShown()) {
        m_pTable->Hide();
        m_pPreview->Show();
        Layout();
    }
    m_pPreview->Set(Items(lines));
}

void CVariableAsciiStep::FillTable(const import::PreviewTable& table)
{
    // Steps that called Finish without a table have nothing to fill.
    if (!m_pTable) return;
    wxBusyCursor wait;
    // Frozen while columns and rows are rebuilt, so the intermediate states are not drawn. Each
    // Freeze needs its Thaw, so no return may be added between them.
    m_pTable->Freeze();
    m_pTable->ClearAll();
    for (std::size_t c = 0; c < table.headings.size(); ++c)
        m_pTable->AppendColumn(W(table.headings[c]));
    // The preview is a look at the file, not the whole of it.
    const std::size_t rows = std::min<std::size_t>(table.rows.size(), 200);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<std::string>& fields = table.rows[r];
        // The first field is set by inserting the row and the others by SetItem. A record without
        // fields still gets a blank row, which keeps table rows in step with records. Fields
        // beyond the last heading are left out, as they have no column.
        const long item = m_pTable->InsertItem(static_cast<long>(r),
                                               W(fields.empty() ? std::string() : fields[0]));
        for (std::size_t c = 1; c < fields.size() && c < table.headings.size(); ++c)
            m_pTable->SetItem(item, static_cast<int>(c), W(fields[c]));
    }
    // Each column as wide as its heading or its widest value, whichever is wider.
    for (std::size_t c = 0; c < table.headings.size(); ++c) {
        // Two measurements are compared. With a heading 80 wide and values up to 50, the second
        // autosize gives 50 and the width is set back to 80; with values up to 120 it stays at
        // 120.
        m_pTable->SetColumnWidth(static_cast<int>(c), wxLIST_AUTOSIZE_USEHEADER);
        const int header = m_pTable->GetColumnWidth(static_cast<int>(c));
        m_pTable->SetColumnWidth(static_cast<int>(c), wxLIST_AUTOSIZE);
        if (m_pTable->GetColumnWidth(static_cast<int>(c)) < header)
            m_pTable->SetColumnWidth(static_cast<int>(c), header);
    }
    m_pTable->Thaw();
    if (!m_pTable->IsShown()) {
        m_pPreview->Hide();
        m_pTable->Show();
        Layout();
    }
}

bool CVariableAsciiStep::IsTableShown() const
{
    return m_pTable && m_pTable->IsShown();
}

import::PreviewTable CVariableAsciiStep::ShownTable() const {import::PreviewTable t;
// Without a table the result is empty. Otherwise it is read from the control, so it has at most
// the rows that FillTable inserted, and it is still returned while the table is hidden.
if (!m_pTable) return t;
const int columns = m_pTable->GetColumnCount();
for (int c = 0; c < columns; ++c) {
    wxListItem item;
    // GetColumn fills only the parts named in the mask, so without it the heading text would be
    // missing.
    item.SetMask(wxLIST_MASK_TEXT);
    m_pTable->GetColumn(c, item);
    t.headings.push_back(U(item.GetText()));
}
for (long r = 0; r < m_pTable->GetItemCount(); ++r) {
    std::vector<std::string> row;
    // Each row gets an entry for each column. A record with 3 fields under 5 headings comes back
    // with two empty texts at its end.
    for (int c = 0; c < columns; ++c) row.push_back(U(m_pTable->GetItemText(r, c)));
    t.rows.push_back(row);
}
return t;
}  // namespace importui

std::vector<std::string> CVariableAsciiStep::PreviewLines() const
{
    return Lines(m_pPreview);
}

// ---- Step 1 ----------------------------------------------------------------------------

CVariableAsciiDialog1::CVariableAsciiDialog1(wxWindow* parent)
    : CVariableAsciiStep(parent, "Variable Ascii - Step 1 of 3")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pRetrieve = new wxCheckBox(this, kIdRetrieve, "Retrieve a previously Saved Format");
    top->Add(m_pRetrieve, 0, wxALL, 6);

    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, "Original Data Type");
    types->Add(new wxStaticText(types->GetStaticBox(), wxID_ANY,
                                "Choose the file type that best describes your data:"),
               0, wxALL, 4);
    // wxRB_GROUP on the first button starts the group that the next two join. The index in m_pType
    // is the value stored as dataType, so the order of the buttons must not change.
    m_pType[0] =
        new wxRadioButton(types->GetStaticBox(), kIdTypeDelimited,
                          "Delimited     - Characters such as commas or tabs separate each field",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pType[1] = new wxRadioButton(
        types->GetStaticBox(), kIdTypeFixed,
        "Fixed Width - Fields are aligned in columns with spaces between each field");
    m_pType[2] = new wxRadioButton(types->GetStaticBox(), kIdTypeOnePerLine,
                                   "One per line - Fields are on their own line");
    for (auto* r : m_pType) types->Add(r, 0, wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(types->GetStaticBox(), wxID_ANY, "Start Import at Row "), 0,
             wxALIGN_CENTER_VERTICAL);
    m_pStartRow = new wxSpinCtrl(types->GetStaticBox(), kIdStartRow, "1", wxDefaultPosition,
                                 wxDefaultSize, wxSP_ARROW_KEYS, 1, kMaxStartRow, 1);
    row->Add(m_pStartRow, 0, wxLEFT, 4);
    types->Add(row, 0, wxALL, 4);
    top->Add(types, 0, wxEXPAND | wxALL, 6);

    auto* huge = new wxStaticBoxSizer(wxVERTICAL, this, "Options for huge files");
    auto* grid = new wxFlexGridSizer(4, 4, 4);
    const char* labels[7] = {"Read 1 point in", "start line", "end line", "East", "To",
                             "North",           "To"};
    for (int i = 0; i < 7; ++i) {
        grid->Add(new wxStaticText(huge->GetStaticBox(), wxID_ANY, labels[i]), 0,
                  wxALIGN_CENTER_VERTICAL);
        m_pOptions[i] = new wxTextCtrl(huge->GetStaticBox(), kOptionIds[i], "", wxDefaultPosition,
                                       wxSize(110, -1));
        grid->Add(m_pOptions[i]);
        // Two empty cells complete the first row of the four-column grid. The other six options
        // then fall into three rows of label and box pairs: start and end line, East and To, North
        // and To.
        if (i == 0) grid->AddSpacer(0), grid->AddSpacer(0);
    }
    huge->Add(grid, 0, wxALL, 4);
    top->Add(huge, 0, wxEXPAND | wxALL, 6);
    m_pPath = new wxStaticText(this, kIdPath, "Preview of file:");
    top->Add(m_pPath, 0, wxLEFT | wxRIGHT, 8);
    Finish(top, "", false, kIdStep1Cancel);
    m_pBack->Disable();

    m_pRetrieve->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Ticking loads the layout into the settings at once and shows its type and start row.
        // Unticking brings nothing back: the settings keep what was loaded and the controls only
        // become editable again.
        if (m_pRetrieve->GetValue() && m_pSettings) {
            RetrieveLayout();
            m_pType[std::clamp(m_pSettings->dataType, 0, 2)]->SetValue(true);
            m_pStartRow->SetValue(std::clamp(m_pSettings->startRow, 1, kMaxStartRow));
        }
        UpdateEnabled();
        UpdateFinish();
    });
}

// Tries the layout file first and falls back to the stored layout when there is no path or the
// file can't be loaded. Load clears the path when the file is unusable, so this then goes straight
// to the stored one. False means neither could be loaded.
bool CVariableAsciiDialog1::RetrieveLayout()
{
    if (!m_strFormatPath.empty() && LoadFormatFile(m_strFormatPath, *m_pSettings)) return true;
    return LoadStoredLayout(*m_pSettings);
}

wxTextCtrl* CVariableAsciiDialog1::OptionCtrl(int id) const
{
    for (int i = 0; i < 7; ++i)
        if (kOptionIds[i] == id) return m_pOptions[i];
    return nullptr;
}

void CVariableAsciiDialog1::UpdateEnabled()
{
    // A retrieved layout determines the data type and the start row, so both are locked while the
    // box is ticked. The options for huge files stay editable.
    const bool retrieve = m_pRetrieve->GetValue();
    for (auto* r : m_pType) r->Enable(!retrieve);
    m_pStartRow->Enable(!retrieve);
}

void CVariableAsciiDialog1::Load()
{
    auto& s = *m_pSettings;
    // A layout file beside the survey is the one to retrieve, and it is
    // chosen from the start; without one only a kept layout can be.
    std::error_code ec;
    // The error_code overload reports a failed look-up as false instead of throwing, so an
    // unreachable path is treated like a missing file.
    if (!m_strFormatPath.empty() && !std::filesystem::is_regular_file(m_strFormatPath, ec))
        m_strFormatPath.clear();
    // The file is read into a copy, so a failed load, or one on a later visit, leaves the user's
    // settings alone.
    VariableAsciiSettings probe = s;
    const bool haveFile = !m_strFormatPath.empty() && LoadFormatFile(m_strFormatPath, probe);
    if (!haveFile) m_strFormatPath.clear();
    // The file replaces the settings only the first time. The wizard hands the flag from one
    // window of this step to the next, so coming back with Back does not overwrite changes made in
    // later steps.
    if (haveFile && !m_bFormatOffered) {
        m_bFormatOffered = true;
        s = probe;
        s.retrieve = true;
    }
    m_pRetrieve->Enable(haveFile || HasStoredLayout());
    m_pRetrieve->SetValue(s.retrieve && (haveFile || HasStoredLayout()));
    // Settings may come from a file, so values are brought into range before they serve as an
    // index: a dataType of 7 selects button 2, and -1 selects button 0.
    m_pType[std::clamp(s.dataType, 0, 2)]->SetValue(true);
    m_pStartRow->SetValue(std::clamp(s.startRow, 1, kMaxStartRow));
    const auto texts = OptionTexts(s);
    for (int i = 0; i < 7; ++i) m_pOptions[i]->ChangeValue(W(*texts[i]));
    m_pPath->SetLabel(W("Preview of file: " + m_strPath));
    UpdateEnabled();
}

void CVariableAsciiDialog1::TakeControls()
{
    auto& s = *m_pSettings;
    s.retrieve = m_pRetrieve->GetValue();
    for (int t = 0; t < 3; ++t)
        if (m_pType[t]->GetValue()) s.dataType = t;
    s.startRow = std::clamp(m_pStartRow->GetValue(), 1, kMaxStartRow);
    const auto texts = OptionTexts(s);
    // The options are kept as typed, with no check or conversion to numbers in this step.
    for (int i = 0; i < 7; ++i) *texts[i] = U(m_pOptions[i]->GetValue());
}

void CVariableAsciiDialog1::Refresh()
{
    FillPreview(Step1Preview(*m_pLines));
}

// ---- Step 2, delimited ----------------------------------------------------------------

CVariableAsciiDialog2a::CVariableAsciiDialog2a(wxWindow* parent)
    : CVariableAsciiStep(parent, "Variable Ascii - Step 2 of 3")
{
    // Each control here reports a change by calling TakeControls, which stores all of them and
    // redraws the table. The bindings stand at the end, when the controls that TakeControls reads
    // have been created.
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "This screen lets you set the delimiters your data contains."),
             0, wxLEFT | wxTOP, 8);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "You can see how your text is affected in the preview below."),
             0, wxLEFT, 8);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "Delimiters");
    const char* names[5] = {"Tab", "Semicolon", "Comma", "Space", "Other:"};
    for (int i = 0; i < 5; ++i) {
        m_pDelimiter[i] =
            new wxRadioButton(box->GetStaticBox(), kDelimiterRadioIds[i], names[i],
                              wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        box->Add(m_pDelimiter[i], 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    }
    m_pOther =
        new wxTextCtrl(box->GetStaticBox(), kIdEdit1000, ",", wxDefaultPosition, wxSize(30, -1));
    m_pOther->SetMaxLength(1);
    box->Add(m_pOther, 0, wxALL, 3);
    top->Add(box, 0, wxEXPAND | wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Fields per record: "), 0, wxALIGN_CENTER_VERTICAL);
    m_pFields = new wxSpinCtrl(this, kIdCount, "10", wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, kMaxFields, kDefaultFields);
    row->Add(m_pFields);
    auto* consecutive = new wxCheckBox(this, kIdLatLong, "Treat consecutive delimiters as one.");
    consecutive->Disable();
    row->Add(consecutive, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 12);
    row->Add(new wxStaticText(this, wxID_ANY, "Text Qualifier: "), 0,
             wxLEFT | wxALIGN_CENTER_VERTICAL, 12);
    const wxString qualifiers[3] = {"\"", "'", "{none}"};
    auto* qualifier = new wxComboBox(this, 243, "\"", wxDefaultPosition, wxDefaultSize, 3,
                                     qualifiers, wxCB_READONLY);
    qualifier->Disable();
    row->Add(qualifier);
    top->Add(row, 0, wxALL, 6);
    Finish(top, "Data Preview", false, wxID_CANCEL, true);
    m_pNext->SetDefault();

    for (auto* r : m_pDelimiter)
        r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { TakeControls(); });
    m_pOther->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { TakeControls(); });
    m_pFields->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { TakeControls(); });
}

void CVariableAsciiDialog2a::Load()
{
    auto& s = *m_pSettings;
    m_pDelimiter[std::clamp(s.delimiter, 0, 4)]->SetValue(true);
    // ChangeValue sends no text event, unlike SetValue. An event here would run TakeControls
    // before the next line has set the field count, and a stored count of 6 would be replaced by
    // the box's initial kDefaultFields.
    m_pOther->ChangeValue(W(s.otherCharacter));
    m_pFields->SetValue(std::clamp(s.fieldCount, 1, kMaxFields));
}

void CVariableAsciiDialog2a::TakeControls()
{
    auto& s = *m_pSettings;
    for (int i = 0; i < 5; ++i)
        if (m_pDelimiter[i]->GetValue()) s.delimiter = i;
    s.otherCharacter = U(m_pOther->GetValue()).substr(0, 1);
    s.fieldCount = std::clamp(m_pFields->GetValue(), 1, kMaxFields);
    UpdateFinish();
    // While Load or the constructor is at work the window is not visible yet, and Run draws the
    // preview itself before showing it.
    if (IsShown()) Refresh();  // the columns follow the delimiter and the count
}

void CVariableAsciiDialog2a::Refresh()
{
    // The fields as the delimiter and the count split them.
    FillTable(FieldTable(*m_pLines, *m_pSettings, false));
}

// ---- Step 2, fixed width --------------------------------------------------------------

CVariableAsciiDialog2b::CVariableAsciiDialog2b(wxWindow* parent)
    : CVariableAsciiStep(parent, "Variable Ascii - Step 2 of 3")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, "This screen lets you set field widths (column breaks)."),
        0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Columns per record: "), 0, wxALIGN_CENTER_VERTICAL);
    m_pColumns = new wxSpinCtrl(this, kIdEdit1000, "10", wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 1, kMaxFields, kDefaultFields);
    row->Add(m_pColumns);
    row->Add(new wxStaticText(this, wxID_ANY, "Column:"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 12);
    m_pColumn = new wxSpinCtrl(this, kIdCount, "1", wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, 255, 1);
    row->Add(m_pColumn);
    top->Add(row, 0, wxALL, 6);
    m_pBreaks = new wxListBox(this, kIdFieldList, wxDefaultPosition, wxSize(300, 120));
    top->Add(m_pBreaks, 0, wxEXPAND | wxALL, 6);
    // Asks for the fixed-pitch font and no table, so this step shows its preview as plain lines.
    Finish(top, "Data Preview", true, wxID_CANCEL);
    m_pNext->SetDefault();

    m_pColumns->Bind(wxEVT_SPINCTRL,
                     [this](wxSpinEvent&) { SetColumnCount(m_pColumns->GetValue()); });
    m_pColumn->Bind(wxEVT_SPINCTRL,
                    [this](wxSpinEvent&) { SetSelectedColumn(m_pColumn->GetValue()); });
    m_pBreaks->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { SelectBreak(m_pBreaks->GetSelection()); });
}

void CVariableAsciiDialog2b::Load()
{
    auto& s = *m_pSettings;
    // The fit comes first because the lines below rely on fieldCount and columns agreeing. The
    // list is then filled before SelectBreak(0), which ignores an index that the list does not
    // have.
    s.FitColumns();
    m_pColumns->SetValue(s.fieldCount);
    RefreshBreaks();
    SelectBreak(0);
}

// Replacing the items drops the selection, so it is remembered and set again if the row still
// exists. With row 7 selected and only 5 rows left, nothing is selected, and SetSelectedColumn
// does nothing until a row is chosen.
void CVariableAsciiDialog2b::RefreshBreaks()
{
    const int selected = m_pBreaks->GetSelection();
    const wxArrayString items = Items(Step2bColumnList(m_pSettings->columns));
    m_pBreaks->Set(items);
    if (selected != wxNOT_FOUND && selected < static_cast<int>(items.size()))
        m_pBreaks->SetSelection(selected);
}

std::vector<std::string> CVariableAsciiDialog2b::BreakLines() const
{
    return Lines(m_pBreaks);
}

// Stores the count, fits the columns to it and then updates what depends on them: Finish, the list
// and the preview. A count below 1 becomes 1 and one above kMaxFields becomes kMaxFields.
void CVariableAsciiDialog2b::SetColumnCount(int n)
{
    m_pSettings->fieldCount = std::clamp(n, 1, kMaxFields);
    m_pSettings->FitColumns();
    UpdateFinish();
    // Shows the stored count when it differs from the box, as after clamping or a call that did
    // not come from the box.
    if (m_pColumns->GetValue() != m_pSettings->fieldCount)
        m_pColumns->SetValue(m_pSettings->fieldCount);
    RefreshBreaks();
    Refresh();
}

// Moves the break selected in the list. Without a selection there is no break to change. The value
// is held between 1 and 255, so 0 becomes 1 and 300 becomes 255.
void CVariableAsciiDialog2b::SetSelectedColumn(int column)
{
    const int selected = m_pBreaks->GetSelection();
    if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_pSettings->columns.size()))
        return;
    m_pSettings->columns[static_cast<std::size_t>(selected)] =
        static_cast<std::int16_t>(std::clamp(column, 1, 255));
    RefreshBreaks();
    Refresh();
}

// Puts the chosen break into the column box and moves the focus there, so it can be typed over
// directly. The index is checked against the list but used on columns, so the list has to be
// rebuilt whenever columns changes.
void CVariableAsciiDialog2b::SelectBreak(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pBreaks->GetCount())) return;
    m_pBreaks->SetSelection(index);
    m_pColumn->SetValue(m_pSettings->columns[static_cast<std::size_t>(index)]);
    m_pColumn->SetFocus();
}

void CVariableAsciiDialog2b::Refresh()
{
    FillPreview(Step2bPreview(*m_pLines, *m_pSettings));
}

// ---- Step 2, one per line ------------------------------------------------------------

CVariableAsciiDialog2c::CVariableAsciiDialog2c(wxWindow* parent)
    : CVariableAsciiStep(parent, "Variable Ascii - Step 2 of 3")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "This screen lets you set how many rows make up each record."),
             0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Rows per record:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pRows = new wxSpinCtrl(this, kIdEdit1000, "10", wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 1, kMaxFields, kDefaultFields);
    row->Add(m_pRows, 0, wxLEFT, 4);
    top->Add(row, 0, wxALL, 6);
    Finish(top, "Data Preview", false, wxID_CANCEL);
    m_pNext->SetDefault();
    m_pRows->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { SetRowCount(m_pRows->GetValue()); });
}

// The rows per record are kept in fieldCount, the same setting the other two kinds of step 2 use
// for their fields or columns. A count set for one data type is therefore shown again after
// switching to another.
void CVariableAsciiDialog2c::Load()
{
    m_pRows->SetValue(std::clamp(m_pSettings->fieldCount, 1, kMaxFields));
}

// Same pattern as SetColumnCount, but without a fit of the columns: store the clamped count,
// update Finish, correct the box, redraw.
void CVariableAsciiDialog2c::SetRowCount(int n)
{
    m_pSettings->fieldCount = std::clamp(n, 1, kMaxFields);
    UpdateFinish();
    if (m_pRows->GetValue() != m_pSettings->fieldCount) m_pRows->SetValue(m_pSettings->fieldCount);
    Refresh();
}

void CVariableAsciiDialog2c::Refresh()
{
    FillPreview(Step2cPreview(*m_pLines, *m_pSettings));
}

// ---- Step 3 ----------------------------------------------------------------------------

CVariableAsciiDialog3::CVariableAsciiDialog3(wxWindow* parent)
    : CVariableAsciiStep(parent, "Variable Ascii - Step 3 of 3")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "This screen lets you select each field"), 0,
             wxLEFT | wxTOP, 8);
    top->Add(new wxStaticText(this, wxID_ANY, "(column/row) and set the Data Format"), 0, wxLEFT,
             8);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    m_pFields = new wxListBox(this, kIdFieldList, wxDefaultPosition, wxSize(220, 260));
    middle->Add(m_pFields, 0, wxEXPAND | wxALL, 6);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Field Data Format");
    for (int i = 0; i < 13; ++i) {
        m_pRoles[i] = new wxRadioButton(box->GetStaticBox(), kRoleRadioIds[i], kRoleRadioTexts[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        box->Add(m_pRoles[i], 0, wxALL, 1);
        // The loop index is captured by value, so each button keeps its own number; a reference
        // would be to a variable that is gone when the click comes.
        m_pRoles[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { ClickRole(i); });
    }
    middle->Add(box, 0, wxALL, 6);
    top->Add(middle, 0, wxEXPAND);
    m_pLatLong = new wxCheckBox(this, kIdLatLong, "import lat/longs (decimal degrees only)");
    top->Add(m_pLatLong, 0, wxLEFT, 8);
    Finish(top, "Data Preview", false, wxID_CANCEL, true);
    // A click on a column's heading chooses that field.
    m_pTable->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SelectField(e.GetColumn()); });
    // This is the last step, so there is no Next.
    m_pNext->Disable();
    m_pFinish->SetDefault();
    // Finish stays enabled here even when the layout is incomplete, because UpdateFinish no longer
    // touches it.
    m_bFinishNeedsLayout = false;
    m_pFields->Bind(wxEVT_LISTBOX,
                    [this](wxCommandEvent&) { SelectField(m_pFields->GetSelection()); });
    m_pLatLong->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { SetLatLong(m_pLatLong->GetValue()); });
}

void CVariableAsciiDialog3::Load()
{
    // Fits the roles before they are used, since the record may have been given another number of
    // fields in step 2.
    m_pSettings->FitRoles();
    m_pLatLong->SetValue(m_pSettings->latLong);
    // Setting the check box by code sends no event, so the labels of the two coordinate roles are
    // updated by a direct call.
    SetLatLong(m_pSettings->latLong);
    // The selection comes from an earlier visit and may lie past the end by now: field 9 with only
    // 5 roles left becomes field 4.
    m_nSelected = std::clamp(m_nSelected, 0, static_cast<int>(m_pSettings->roles.size()) - 1);
    ShowRoleOf(0);
}

std::vector<std::string> CVariableAsciiDialog3::FieldLines() const
{
    return Lines(m_pFields);
}

// Looks for the field's role in RoleRadioOrder and sets the button at that position. Setting it by
// code does not send a click, so ClickRole is not run again. A role that is not in the order
// leaves the buttons as they are.
void CVariableAsciiDialog3::ShowRoleOf(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pSettings->roles.size())) return;
    const auto& order = RoleRadioOrder();
    const char role = m_pSettings->roles[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == role) m_pRoles[i]->SetValue(true);
}

void CVariableAsciiDialog3::ClickRole(int radio)
{
    if (radio < 0 || radio >= 13) return;
    // AssignRole changes the settings and returns the field to be selected next, which need not be
    // the one just assigned. The list is therefore redrawn first, and the buttons are then set for
    // the returned field.
    m_nSelected =
        AssignRole(*m_pSettings, m_nSelected, RoleRadioOrder()[static_cast<std::size_t>(radio)]);
    Refresh();
    ShowRoleOf(m_nSelected);
}

// Reached from the field list and from the table's headings, as column c of the table is field c.
// A negative index, which stands for no row or column, is ignored. SetSelection sends no event, so
// this does not call itself.
void CVariableAsciiDialog3::SelectField(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pSettings->roles.size())) return;
    m_nSelected = index;
    m_pFields->SetSelection(index);
    ShowRoleOf(index);
}

// Only the setting and the two labels change; the roles given to the fields stay, so a field
// marked Easting is now shown as Longitude.
void CVariableAsciiDialog3::SetLatLong(bool on)
{
    m_pSettings->latLong = on;
    m_pRoles[1]->SetLabel(on ? "Longitude" : "Easting");
    m_pRoles[2]->SetLabel(on ? "Latitude" : "Northing");
}

void CVariableAsciiDialog3::Refresh()
{
    const wxArrayString items = Items(Step3FieldList(*m_pSettings));
    // Set drops the selection, so the current field is selected again each time.
    m_pFields->Set(items);
    if (m_nSelected < static_cast<int>(items.size())) m_pFields->SetSelection(m_nSelected);
    // Delimited and fixed-width files: the fields in columns, each headed
    // by its role (and the header's name); one-per-line files: the lines.
    if (m_pSettings->dataType == import::kOnePerLine)
        FillPreview(Step3Preview(*m_pLines, *m_pSettings));
    else
        FillTable(FieldTable(*m_pLines, *m_pSettings, true));
}

// ---- the start number -----------------------------------------------------------------

CStartPointDialog::CStartPointDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Warning")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, "You are not importing any point numbers therefore you"),
        0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "need to select a value to start numbering the points from."),
             0, wxLEFT | wxRIGHT, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Start numbering the points at: "), 0,
             wxALIGN_CENTER_VERTICAL);
    m_pNumber = new wxTextCtrl(this, 1000, "1");
    row->Add(m_pNumber);
    top->Add(row, 0, wxALL, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    // A number that is no point number keeps the dialog open.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            // ReadPointNumber works on a copy, so a refused entry leaves m_nStart as it was. Skip
            // passes the press on to the dialog's own handling, which closes it; returning without
            // Skip is what keeps it open.
            int value = m_nStart;
            if (!kit::ReadPointNumber(m_pNumber, value, "first point number")) return;
            m_nStart = value;
            e.Skip();
        },
        wxID_OK);
}

int CStartPointDialog::DoModal()
{
    // The box is filled at each showing, so it offers the m_nStart that the caller has set and not
    // the text from construction.
    m_pNumber->ChangeValue(wxString::Format("%d", m_nStart));
    return ShowModal();
}

// ---- the wizard ------------------------------------------------------------------------

CVariableAsciiWizard::CVariableAsciiWizard(wxWindow* parent) : m_pParent(parent) {}

CVariableAsciiStep* CVariableAsciiWizard::CurrentStep()
{
    return g_current;
}
int CVariableAsciiWizard::StepsShown()
{
    return g_stepsShown;
}

// Returns true when the user finishes and false on cancel. The steps write directly into s and no
// copy is kept, so after false it may hold part of the changes. A caller that needs the former
// settings has to save them first.
bool CVariableAsciiWizard::Run(const std::string& path, const std::vector<std::string>& preview,
                               VariableAsciiSettings& s)
{
    WizardStep step = WizardStep::Step1;
    // This and formatOffered outlive the windows: they are copied into a new window before it is
    // shown and read back after, so a return to a step keeps the selected field and does not offer
    // the layout file twice.
    int selected = 0;
    const std::string formatPath = FormatFileBeside(path);
    bool formatOffered = false;
    for (;;) {
        WizardButton button = WizardButton::Cancel;
        if (step == WizardStep::Step1) {
            CVariableAsciiDialog1 dialog(m_pParent);
            dialog.m_strPath = path;
            dialog.m_strFormatPath = formatPath;
            dialog.m_bFormatOffered = formatOffered;
            button = ShowStep(dialog, s, preview);
            formatOffered = dialog.m_bFormatOffered;
        } else if (step == WizardStep::Step2) {
            // The type is looked up each time, so going back to step 1 and choosing another one
            // leads to the matching window. A type that is neither fixed width nor one per line is
            // treated as delimited.
            if (s.dataType == kFixedWidth) {
                CVariableAsciiDialog2b dialog(m_pParent);
                button = ShowStep(dialog, s, preview);
            } else if (s.dataType == kOnePerLine) {
                CVariableAsciiDialog2c dialog(m_pParent);
                button = ShowStep(dialog, s, preview);
            } else {
                CVariableAsciiDialog2a dialog(m_pParent);
                button = ShowStep(dialog, s, preview);
            }
        } else if (step == WizardStep::Step3) {
            CVariableAsciiDialog3 dialog(m_pParent);
            dialog.m_nSelected = selected;
            button = ShowStep(dialog, s, preview);
            selected = dialog.m_nSelected;
        }
        // The next step is chosen after the settings have been updated, so the decision can depend
        // on what was just entered.
        step = NextWizardStep(step, button, s);
        if (step == WizardStep::Finished) return true;
        if (step == WizardStep::Cancelled) return false;
    }
}

}  // namespace importui
