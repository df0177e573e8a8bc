/*
 * Shows a drain cross-section template in a dialog, a left and a right side with a live sketch
 * between them, and takes the edited template back. `m_values` holds the template last set or
 * taken: ShowValues writes it into the controls and TakeValues reads the controls back into it,
 * which the option handlers do before they enable, show or hide anything. The sketch does not use
 * `m_values`; SketchLines reads the controls at paint time, so it follows input that is still
 * being typed. Templates are saved to and read from the job's storage or section files, and one
 * that is read goes through SetFromTemplate and then TransferDataToWindow.
 */
#include "drains/ui/DrainSectionDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/Drain.h"
#include "drains/SectionTemplates.h"
#include "drains/ui/DrainCommands.h"
#include "kit/ui/Companions.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/NumberBoxes.h"
#include "kit/ui/SharedDialogs.h"
#include "platform/Prompt.h"
#include "platform/Storage.h"

namespace drainsui {

using drains::DrainTemplate;

namespace {

constexpr const char* kEnterNumber = "Enter a number.";

// The box's number; "Enter a number." and false when it holds none.
bool Take(wxTextCtrl* box, double& value)
{
    // `value` is written only after the text has parsed, so a refused box leaves the caller's old
    // number in place. The focus and selection then let the user type straight over the bad text.
    const std::optional<double> v = kit::ParseNumber(kit::BoxText(box));
    if (!v) {
        platform::CurrentPrompt().Message(kEnterNumber);
        box->SetFocus();
        box->SelectAll();
        return false;
    }
    value = *v;
    return true;
}

// Up to 15 significant digits, as the edits show numbers.
void ShowIn(wxTextCtrl* box, double value)
{
    // Fifteen digits show 0.1 as "0.1", where seventeen would show 0.10000000000000001. The
    // longest result, with sign, point and exponent, is well under 64 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so filling the edits from code does not
    // run the repaint handler bound to them.
    box->ChangeValue(text);
}

// Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
wxColour Colour(std::uint32_t bgr)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Lays the dialog out again after a side's bank or table was shown or
// hidden. A window shown or hidden inside a side's box leaves the box's size
// and layout as they were, so the table would be drawn over the template
// row: each side's panel (the parent of the box that holds `inSide`) is
// measured and laid out anew, then the dialog fitted round them.
void Relayout(wxDialog& dialog, std::initializer_list<wxWindow*> inSide)
{
    // Callers pass one control from each side, here the `on` check box. Its parent is the static
    // box and its grandparent the side's panel, so this depends on BuildSide making the controls
    // children of the static box. A control whose grandparent is missing or is the dialog itself
    // is passed over.
    for (wxWindow* w : inSide) {
        wxWindow* panel = w && w->GetParent() ? w->GetParent()->GetParent() : nullptr;
        if (!panel || panel == &dialog) continue;
        // The panel caches its best size; without dropping it the dialog's sizer would go on using
        // the size from before the bank or table changed.
        panel->InvalidateBestSize();
        panel->Layout();
    }
    if (wxSizer* sizer = dialog.GetSizer()) {
        // SetSizeHints fits the dialog and makes that size its minimum. The minimum from the last
        // call is cleared first, so that the dialog can also shrink when a table is hidden.
        dialog.SetMinSize(wxDefaultSize);
        sizer->SetSizeHints(&dialog);
        dialog.Layout();
    }
}

}  // namespace

// ---- Variable grade to minimise haul distance ---------------------------------------

CDrainageCrossSection::CDrainageCrossSection(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, 181, "Drainage Section", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc)
{
    // The values the dialog starts with.
    m_values.m_LeftIntersectSurface = m_values.m_RightIntersectSurface = 1;
    // The rows of an empty table are marked with kNoValue, not 0, since 0 is a valid offset or
    // height.
    m_values.m_LeftOffsets.fill(drains::kNoValue);
    m_values.m_LeftHeights.fill(drains::kNoValue);
    m_values.m_RightOffsets.fill(drains::kNoValue);
    m_values.m_RightHeights.fill(drains::kNoValue);

    auto* type = new wxBoxSizer(wxHORIZONTAL);
    m_typeText = new wxStaticText(this, IDC_TYPE_TEXT, "Type of Design");
    m_vDrain = new wxRadioButton(this, IDC_V_DRAIN, "V Drain", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    m_boxDrain = new wxRadioButton(this, IDC_BOX_DRAIN, "Box Drain");
    m_widthText = new wxStaticText(this, IDC_WIDTH_TEXT, "Width Drain");
    m_width = new wxTextCtrl(this, IDC_WIDTH, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    type->Add(m_typeText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    type->Add(m_vDrain, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    type->Add(m_boxDrain, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    type->Add(m_widthText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    type->Add(m_width, 0, wxALIGN_CENTER_VERTICAL);

    // SketchLines scales the section to the client size, so a resize changes every line and the
    // whole panel has to be repainted, not just the newly exposed strip.
    m_sketch = new wxPanel(this, IDC_SKETCH, wxDefaultPosition, wxSize(260, 200),
                           wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE);
    // PaintSketch clears the panel itself, so the system's separate background erase is turned
    // off; it would only add flicker.
    m_sketch->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_sketch->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintSketch(); });

    auto* sides = new wxBoxSizer(wxHORIZONTAL);
    // BuildSide fills `m_left` or `m_right` and the matching grid pointer. Both calls must come
    // before the handlers are bound below, because that code uses the controls of both sides.
    sides->Add(BuildSide(true), 0, wxALL, 4);
    sides->Add(m_sketch, 0, wxALL | wxALIGN_TOP, 8);
    sides->Add(BuildSide(false), 0, wxALL, 4);

    auto* templates = new wxBoxSizer(wxHORIZONTAL);
    templates->Add(new wxButton(this, IDC_LOCAL_SAVE, "Local Save"), 0, wxRIGHT, 6);
    templates->Add(new wxButton(this, IDC_ARCHIVE_SAVE, "Archive Save"), 0, wxRIGHT, 16);
    templates->Add(new wxStaticText(this, wxID_ANY, "Local Read"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // Drop-down lists that open wherever they are clicked (a read-only
    // combo box opens only from its arrow).
    m_localList = new wxChoice(this, IDC_LOCAL_READ, wxDefaultPosition, wxSize(160, -1));
    templates->Add(m_localList, 0, wxRIGHT, 16);
    templates->Add(new wxStaticText(this, wxID_ANY, "Archive Read"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_archiveList = new wxChoice(this, IDC_ARCHIVE_READ, wxDefaultPosition, wxSize(160, -1));
    templates->Add(m_archiveList);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(type, 0, wxALL, 8);
    top->Add(sides, 0, wxLEFT | wxRIGHT, 4);
    top->Add(templates, 0, wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    m_vDrain->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDrainType(0); });
    m_boxDrain->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDrainType(1); });
    // `left` and `k` are captured by value in these handlers, as the loop variables are gone by
    // the time an event arrives.
    for (const bool left : {true, false}) {
        Side& s = left ? m_left : m_right;
        s.on->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            TakeValues(false);
            Repaint();
        });
        s.variable->Bind(wxEVT_CHECKBOX, [this, left](wxCommandEvent&) { OnVariable(left); });
        s.bank->Bind(wxEVT_CHECKBOX, [this, left](wxCommandEvent&) { OnBank(left); });
        s.table->Bind(wxEVT_CHECKBOX, [this, left](wxCommandEvent&) { OnTable(left); });
        s.ranges->Bind(wxEVT_BUTTON, [this, left](wxCommandEvent&) { OnVariableRanges(left); });
        for (int k = 0; k < 4; ++k)
            s.type[static_cast<std::size_t>(k)]->Bind(
                wxEVT_RADIOBUTTON, [this, left, k](wxCommandEvent&) { OnBatterType(left, k); });
        // An edited cell redraws the sketch from the grid.
        Grid(left)->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
            e.Skip();
            Repaint();
        });
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLocalSave(); }, IDC_LOCAL_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnArchiveSave(); }, IDC_ARCHIVE_SAVE);
    m_localList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLocalReadSelChange(); });
    m_archiveList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnArchiveReadSelChange(); });
    // The sketch follows the widths and grades as they are typed.
    for (wxTextCtrl* edit :
         {m_width, m_left.up, m_left.down, m_left.width, m_right.up, m_right.down, m_right.width,
          m_left.bankEdits[0], m_left.bankEdits[1], m_left.bankEdits[2], m_right.bankEdits[0],
          m_right.bankEdits[1], m_right.bankEdits[2]})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
            // The typed text is not taken into `m_values` here: TakeValues would put up its
            // message at each moment the box holds no number, for instance when it is emptied
            // before a new value is typed.
            e.Skip();
            Repaint();
        });
    // The lists hold the saved templates from the start: a list without
    // entries does not open at all.
    RefreshTemplateLists();
    // Skip passes the event on to the default handler, which calls TransferDataToWindow. Without
    // it the dialog would open with empty edits and with nothing enabled or hidden to suit the
    // template.
    Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent& e) {
        e.Skip();
        kit::ShowKeyboard();
    });
}

// Hides the keyboard shown on wxEVT_INIT_DIALOG, whichever way the dialog was closed.
CDrainageCrossSection::~CDrainageCrossSection()
{
    kit::HideKeyboard();
}

// Builds one side's panel and stores its controls in `m_left` or `m_right`. The controls are
// children of the static box and not of the panel, and Relayout counts on these two levels to find
// the panel again.
wxWindow* CDrainageCrossSection::BuildSide(bool left)
{
    Side& s = left ? m_left : m_right;
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, left ? "Left side" : "Right side");
    wxWindow* in = box->GetStaticBox();
    s.on = new wxCheckBox(in, left ? IDC_LEFT : IDC_RIGHT, left ? "Left" : "Right");
    box->Add(s.on, 0, wxALL, 3);
    const std::array<int, 4> typeIds = left ? std::array<int, 4>{1216, 1217, 1229, 1230}
                                            : std::array<int, 4>{1221, 1231, 1232, 1233};
    const char* typeTexts[] = {"batter grades", "batter width", "batter field edge",
                               "join field edge"};
    // The button's index is the batter type kept in the template: 0 batter grades, 1 batter width,
    // 2 batter field edge, 3 join field edge. Changing the order of the texts would change the
    // meaning of saved templates. Only the first button has wxRB_GROUP, so the four exclude each
    // other.
    for (std::size_t k = 0; k < 4; ++k) {
        s.type[k] = new wxRadioButton(in, typeIds[k], typeTexts[k], wxDefaultPosition,
                                      wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        box->Add(s.type[k], 0, wxLEFT | wxRIGHT, 3);
    }
    auto* edits = new wxFlexGridSizer(3, 4, 6);
    auto edit = [&](int id, const char* label, const char* unit) {
        edits->Add(new wxStaticText(in, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* e = new wxTextCtrl(in, id, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
        edits->Add(e);
        edits->Add(new wxStaticText(in, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
        return e;
    };
    s.up = edit(left ? 1218 : 1222, "Up Batter", "%");
    s.down = edit(left ? 1219 : 1223, "Down Batter", "%");
    s.width = edit(left ? 1220 : 1224, "Batter Width", "");
    box->Add(edits, 0, wxALL, 3);
    auto* variable = new wxBoxSizer(wxHORIZONTAL);
    s.variable = new wxCheckBox(in, left ? IDC_LEFT_VARIABLE : IDC_RIGHT_VARIABLE, "Variable");
    s.ranges = new wxButton(in, left ? IDC_LEFT_RANGES : IDC_RIGHT_RANGES, "Grades (balance vol)");
    variable->Add(s.variable, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    variable->Add(s.ranges);
    box->Add(variable, 0, wxALL, 3);
    auto* surface = new wxBoxSizer(wxHORIZONTAL);
    surface->Add(new wxStaticText(in, wxID_ANY, "Intersect"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
    // wxRB_GROUP starts a second group here; without it Natural and Design would join the batter
    // type buttons, and choosing a surface would clear the batter type.
    s.natural = new wxRadioButton(in, left ? 1235 : 1237, "Natural", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    s.design = new wxRadioButton(in, left ? 1236 : 1238, "Design");
    surface->Add(s.natural, 0, wxRIGHT, 6);
    surface->Add(s.design);
    box->Add(surface, 0, wxALL, 3);
    s.bank = new wxCheckBox(in, left ? IDC_LEFT_BANK : IDC_RIGHT_BANK, "Include Bank");
    box->Add(s.bank, 0, wxALL, 3);
    auto* bank = new wxFlexGridSizer(2, 4, 6);
    const char* bankTexts[] = {"Height at edge of drain", "Grade out of drain", "Width Top Bank"};
    // The ids run on from the side's first one: the left edits are 1295 to 1297 and the right ones
    // 1298 to 1300. The order height, grade, top width is the one the `bank` arrays in TakeValues
    // and ShowValues rely on.
    for (std::size_t k = 0; k < 3; ++k) {
        s.bankTexts[k] = new wxStaticText(in, (left ? 1011 : 1014) + int(k), bankTexts[k]);
        s.bankEdits[k] = new wxTextCtrl(in, (left ? 1295 : 1298) + int(k), wxEmptyString,
                                        wxDefaultPosition, wxSize(70, -1));
        bank->Add(s.bankTexts[k], 0, wxALIGN_CENTER_VERTICAL);
        bank->Add(s.bankEdits[k]);
    }
    box->Add(bank, 0, wxALL, 3);
    s.table = new wxCheckBox(in, left ? IDC_LEFT_TABLE : IDC_RIGHT_TABLE, "Include Table");
    box->Add(s.table, 0, wxALL, 3);
    MyCug* grid = CreateGrid(in, left ? IDC_LEFT_GRID : IDC_RIGHT_GRID);
    (left ? m_leftGrid : m_rightGrid) = grid;
    box->Add(grid, 0, wxALL, 3);
    panel->SetSizer(box);
    return panel;
}

// Makes the grid for one side's section table, with kRows rows and the three columns Offset,
// Height and Code.
MyCug* CDrainageCrossSection::CreateGrid(wxWindow* parent, int id)
{
    auto* grid = new MyCug(parent, id, DrainTemplate::kRows, 3);
    grid->SetRowLabelSize(0);
    const char* headings[] = {"Offset", "Height", "Code"};
    for (int c = 0; c < 3; ++c) {
        // MyCug takes the column first and then the row; row -1 is the heading.
        grid->SetTextAt(c, -1, headings[c]);
        grid->SetColWidthAt(c, 70);
    }
    grid->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    grid->SetDefaultCellBackgroundColour(*wxWHITE);
    grid->SetDefaultCellTextColour(*wxBLACK);
    grid->SetMinSize(wxSize(230, 180));
    grid->SetSize(wxSize(230, 180));
    return grid;
}

// Only replaces `m_values`; the controls keep their old contents. Once the dialog is built,
// TransferDataToWindow must follow before anything calls TakeValues, or the old contents would be
// read back over the new template.
void CDrainageCrossSection::SetFromTemplate(const DrainTemplate& t)
{
    m_values = t;
}

// Copies the grid's texts as they stand, without parsing them. The cells are indexed row first,
// while the grid is asked column first. Text in a cell editor that is still open is not included
// unless it was saved before, as TakeValues does.
drains::SectionCells CDrainageCrossSection::GridCells(bool left) const
{
    drains::SectionCells cells;
    MyCug* grid = Grid(left);
    if (!grid) return cells;
    for (int r = 0; r < DrainTemplate::kRows; ++r)
        for (int c = 0; c < 3; ++c)
            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = grid->GetTextAt(c, r);
    return cells;
}

// Parses one side's grid and replaces that side's row count, offsets, heights and codes together,
// so the count always belongs to the arrays beside it.
void CDrainageCrossSection::ReadGrid(bool left)
{
    if (!Grid(left)) return;
    const drains::SectionTable t = drains::ReadSectionTable(GridCells(left));
    if (left) {
        m_values.m_LeftRowCount = t.count;
        m_values.m_LeftOffsets = t.offsets;
        m_values.m_LeftHeights = t.heights;
        m_values.m_LeftCodes = t.codes;
    } else {
        m_values.m_RightRowCount = t.count;
        m_values.m_RightOffsets = t.offsets;
        m_values.m_RightHeights = t.heights;
        m_values.m_RightCodes = t.codes;
    }
}

// The reverse of ReadGrid. All kRows rows are written, including those past the row count, so rows
// of a longer table shown before do not stay behind.
void CDrainageCrossSection::FillGrid(bool left)
{
    MyCug* grid = Grid(left);
    if (!grid) return;
    const drains::SectionCells cells =
        left ? drains::FillSectionTable(m_values.m_LeftRowCount, m_values.m_LeftOffsets,
                                        m_values.m_LeftHeights, m_values.m_LeftCodes)
             : drains::FillSectionTable(m_values.m_RightRowCount, m_values.m_RightOffsets,
                                        m_values.m_RightHeights, m_values.m_RightCodes);
    for (int r = 0; r < DrainTemplate::kRows; ++r)
        for (int c = 0; c < 3; ++c)
            grid->SetTextAt(c, r, cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    grid->RedrawAll();
}

// Reads the controls into `m_values`. An edit that holds no number is refused in either mode, with
// a message and a false result. `strict` adds the check for half-filled table rows: it is used for
// OK and for saving, while the option handlers pass false so that ticking a box does not complain
// about a table still being filled in.
bool CDrainageCrossSection::TakeValues(bool strict)
{
    // A cell being edited has its text only in the editor; it is saved into the grid first, or the
    // last entry would be missed by the table reading below.
    if (m_leftGrid && m_leftGrid->IsCellEditControlEnabled()) m_leftGrid->SaveEditControlValue();
    if (m_rightGrid && m_rightGrid->IsCellEditControlEnabled()) m_rightGrid->SaveEditControlValue();
    DrainTemplate& v = m_values;
    // In the order of the exchange: what was taken before a refused edit stays.
    if (!Take(m_width, v.m_DrainWidth) || !Take(m_left.up, v.m_LeftUpBatter) ||
        !Take(m_left.down, v.m_LeftDownBatter))
        return false;
    // One pass serves both sides, as the index of the checked button is the stored type.
    for (int k = 0; k < 4; ++k) {
        if (m_left.type[std::size_t(k)]->GetValue()) v.m_LeftBatterType = k;
        if (m_right.type[std::size_t(k)]->GetValue()) v.m_RightBatterType = k;
    }
    // 1 is a box drain and 0 a V drain. The intersect surface below is coded 0 for natural and 1
    // for design.
    v.m_DrainType = m_boxDrain->GetValue() ? 1 : 0;
    v.m_LeftEnabled = m_left.on->GetValue();
    v.m_RightEnabled = m_right.on->GetValue();
    if (!Take(m_left.width, v.m_LeftBatterWidth) || !Take(m_right.up, v.m_RightUpBatter) ||
        !Take(m_right.down, v.m_RightDownBatter) || !Take(m_right.width, v.m_RightBatterWidth))
        return false;
    v.m_LeftIntersectSurface = m_left.natural->GetValue() ? 0 : 1;
    v.m_RightIntersectSurface = m_right.natural->GetValue() ? 0 : 1;
    v.m_LeftVariable = m_left.variable->GetValue();
    v.m_RightVariable = m_right.variable->GetValue();
    v.m_LeftBank = m_left.bank->GetValue();
    v.m_RightBank = m_right.bank->GetValue();
    v.m_LeftTableEnabled = m_left.table->GetValue();
    v.m_RightTableEnabled = m_right.table->GetValue();
    double* bank[] = {&v.m_LeftBankHeight,  &v.m_LeftBankGrade,  &v.m_LeftBankTopWidth,
                      &v.m_RightBankHeight, &v.m_RightBankGrade, &v.m_RightBankTopWidth};
    // The first three pointers belong to the left side and the rest to the right: k = 4 takes the
    // right side's bankEdits[1] into m_RightBankGrade. The edits are read even while they are
    // disabled or hidden.
    for (std::size_t k = 0; k < 6; ++k)
        if (!Take((k < 3 ? m_left : m_right).bankEdits[k % 3], *bank[k])) return false;
    if (strict) {
        for (const bool left : {true, false}) {
            // ReadSectionTable lists the half-filled rows in `half`; the message names the side
            // and the first of them. The left side is checked first, so with faults on both sides
            // the right one is reported only at the next try. The tables in `m_values` have not
            // been touched yet when this returns.
            std::vector<int> half;
            drains::ReadSectionTable(GridCells(left), &half);
            if (!half.empty()) {
                platform::CurrentPrompt().Message(
                    wxString::Format(drains::kHalfSectionRow, left ? "Left" : "Right", half.front())
                        .utf8_string());
                return false;
            }
        }
    }
    // The tables come last, so a refused edit or half row leaves both as they were last taken.
    ReadGrid(true);
    ReadGrid(false);
    return true;
}

// Writes `m_values` into the controls. It does not enable, show or hide anything, and setting a
// check box or radio button from code sends no event, so a caller that changes options must run
// the handlers afterwards, as TransferDataToWindow does.
void CDrainageCrossSection::ShowValues()
{
    const DrainTemplate& v = m_values;
    ShowIn(m_width, v.m_DrainWidth);
    ShowIn(m_left.up, v.m_LeftUpBatter);
    ShowIn(m_left.down, v.m_LeftDownBatter);
    ShowIn(m_left.width, v.m_LeftBatterWidth);
    ShowIn(m_right.up, v.m_RightUpBatter);
    ShowIn(m_right.down, v.m_RightDownBatter);
    ShowIn(m_right.width, v.m_RightBatterWidth);
    // The stored type picks one of four buttons, so it is clamped: a template with type 7 selects
    // button 3 and one with -1 selects button 0, where an unclamped index would run outside the
    // array.
    m_left.type[std::size_t(std::clamp(v.m_LeftBatterType, 0, 3))]->SetValue(true);
    m_right.type[std::size_t(std::clamp(v.m_RightBatterType, 0, 3))]->SetValue(true);
    (v.m_DrainType == 1 ? m_boxDrain : m_vDrain)->SetValue(true);
    m_left.on->SetValue(v.m_LeftEnabled != 0);
    m_right.on->SetValue(v.m_RightEnabled != 0);
    (v.m_LeftIntersectSurface == 0 ? m_left.natural : m_left.design)->SetValue(true);
    (v.m_RightIntersectSurface == 0 ? m_right.natural : m_right.design)->SetValue(true);
    m_left.variable->SetValue(v.m_LeftVariable != 0);
    m_right.variable->SetValue(v.m_RightVariable != 0);
    m_left.bank->SetValue(v.m_LeftBank != 0);
    m_right.bank->SetValue(v.m_RightBank != 0);
    m_left.table->SetValue(v.m_LeftTableEnabled != 0);
    m_right.table->SetValue(v.m_RightTableEnabled != 0);
    const double bank[] = {v.m_LeftBankHeight,  v.m_LeftBankGrade,  v.m_LeftBankTopWidth,
                           v.m_RightBankHeight, v.m_RightBankGrade, v.m_RightBankTopWidth};
    for (std::size_t k = 0; k < 6; ++k)
        ShowIn((k < 3 ? m_left : m_right).bankEdits[k % 3], bank[k]);
    FillGrid(true);
    FillGrid(false);
}

// Shows `m_values` and brings the enabled and visible state into line with it. ShowValues must
// come first, because each handler starts with TakeValues and would otherwise read the old
// controls over the new values.
bool CDrainageCrossSection::TransferDataToWindow()
{
    ShowValues();
    OnDrainType(m_values.m_DrainType == 1 ? 1 : 0);
    // The banks go before the tables, which settles a template that has both on one side: OnBank
    // clears the table's check box, OnTable then finds it off, and the bank stays.
    OnBank(true);
    OnBank(false);
    OnTable(true);
    OnTable(false);
    OnBatterType(true, std::clamp(m_values.m_LeftBatterType, 0, 3));
    OnBatterType(false, std::clamp(m_values.m_RightBatterType, 0, 3));
    return true;
}

// wxDialog calls this on OK and stays open when it returns false, so a bad number or a half-filled
// row keeps the user in the dialog.
bool CDrainageCrossSection::TransferDataFromWindow()
{
    return TakeValues(true);
}

// Only marks the sketch as out of date. The drawing is done by a later paint event, which reads
// the controls as they are then, so several calls in a row cost little.
void CDrainageCrossSection::Repaint()
{
    m_sketch->Refresh();
}

// `type` only decides whether the width can be edited, which is for a box drain. The type stored
// in `m_values` comes from the radio buttons through TakeValues.
void CDrainageCrossSection::OnDrainType(int type)
{
    m_width->Enable(type == 1);
    TakeValues(false);
    Repaint();
}

// The Grades button needs both the Variable box and a batter type with ranges, which are 0
// (grades) and 1 (width). OnBatterType applies the same rule and has to be kept in step with it.
void CDrainageCrossSection::OnVariable(bool left)
{
    TakeValues(false);
    const int type = left ? m_values.m_LeftBatterType : m_values.m_RightBatterType;
    const bool variable = (left ? m_values.m_LeftVariable : m_values.m_RightVariable) != 0;
    (left ? m_left : m_right).ranges->Enable(variable && (type == 0 || type == 1));
}

void CDrainageCrossSection::OnBank(bool left)
{
    // Takes the box as just ticked. The table flag is then cleared by hand in `m_values` as well
    // as in the check box, since this reading came before the change.
    TakeValues(false);
    Side& s = left ? m_left : m_right;
    if (s.bank->GetValue()) {
        // A bank and a table exclude each other.
        (left ? m_values.m_LeftTableEnabled : m_values.m_RightTableEnabled) = 0;
        s.table->SetValue(false);
        Grid(left)->Hide();
        for (std::size_t k = 0; k < 3; ++k) {
            s.bankTexts[k]->Show();
            s.bankEdits[k]->Show();
            s.bankEdits[k]->Enable();
        }
    } else {
        // With the bank off its edits are greyed but keep their place and their numbers; it is
        // OnTable that hides them.
        for (wxTextCtrl* e : s.bankEdits) e->Disable();
    }
    Relayout(*this, {m_left.on, m_right.on});
    Repaint();
}

// The counterpart of OnBank: ticking the table clears the bank and puts the grid in place of the
// bank's edits. Unticking it hides the grid, and the bank's edits stay hidden until the bank is
// ticked.
void CDrainageCrossSection::OnTable(bool left)
{
    TakeValues(false);
    Side& s = left ? m_left : m_right;
    // The drain type and width controls are hidden only when both sides use a table. With a table
    // on the left alone they stay visible, and unticking either table shows them again.
    const bool bothTables = m_left.table->GetValue() && m_right.table->GetValue();
    if (s.table->GetValue()) {
        (left ? m_values.m_LeftBank : m_values.m_RightBank) = 0;
        s.bank->SetValue(false);
        if (bothTables)
            for (wxWindow* w : std::initializer_list<wxWindow*>{m_vDrain, m_boxDrain, m_width,
                                                                m_typeText, m_widthText})
                w->Hide();
        for (std::size_t k = 0; k < 3; ++k) {
            s.bankTexts[k]->Hide();
            s.bankEdits[k]->Hide();
        }
        Grid(left)->Show();
    } else {
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_vDrain, m_boxDrain, m_width,
                                                            m_typeText, m_widthText})
            w->Show();
        Grid(left)->Hide();
    }
    Relayout(*this, {m_left.on, m_right.on});
    Repaint();
}

// Enables what the batter type uses: types 0 and 2 the up and down grades, type 1 the width, type
// 3 none of them. Variable and its ranges are for types 0 and 1 only. Disabled edits keep their
// numbers, so going back to a type brings its values back.
void CDrainageCrossSection::OnBatterType(bool left, int type)
{
    TakeValues(false);
    Side& s = left ? m_left : m_right;
    const bool variable = (left ? m_values.m_LeftVariable : m_values.m_RightVariable) != 0;
    s.up->Enable(type == 0 || type == 2);
    s.down->Enable(type == 0 || type == 2);
    s.width->Enable(type == 1);
    s.variable->Enable(type == 0 || type == 1);
    s.ranges->Enable(variable && (type == 0 || type == 1));
    Repaint();
}

// Edits the minimum, value and maximum of the side's batter in a second dialog: for type 0 the up
// and down grades, otherwise the width. The minimum and maximum have no controls in this dialog,
// so `m_values` is the only place that keeps them.
void CDrainageCrossSection::OnVariableRanges(bool left)
{
    TakeValues(false);
    DrainTemplate& v = m_values;
    const int type = left ? v.m_LeftBatterType : v.m_RightBatterType;
    CDrainVariableBatter dialog(this);
    // Each row is minimum, value, maximum. Rows the batter type does not use stay 0 and are not
    // stored back afterwards.
    std::array<std::array<double, 3>, 3> rows{};  // up batter, down batter, width
    dialog.m_grades = type == 0;
    if (left) {
        if (type != 0)
            rows[2] = {v.m_LeftBatterWidthMin, v.m_LeftBatterWidth, v.m_LeftBatterWidthMax};
        else {
            rows[0] = {v.m_LeftUpBatterMin, v.m_LeftUpBatter, v.m_LeftUpBatterMax};
            rows[1] = {v.m_LeftDownBatterMin, v.m_LeftDownBatter, v.m_LeftDownBatterMax};
        }
    } else {
        if (type != 0)
            rows[2] = {v.m_RightBatterWidthMin, v.m_RightBatterWidth, v.m_RightBatterWidthMax};
        else {
            rows[0] = {v.m_RightUpBatterMin, v.m_RightUpBatter, v.m_RightUpBatterMax};
            rows[1] = {v.m_RightDownBatterMin, v.m_RightDownBatter, v.m_RightDownBatterMax};
        }
    }
    // The dialog holds the rows in one flat array, so the batter width, row 2 and column 1, is at
    // index 7.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dialog.m_values[i * 3 + j] = rows[i][j];
    // Nothing has been written to `m_values` from the second dialog up to here, so Cancel or a
    // refused entry keeps the old ranges.
    if (RunDialog(dialog) != wxID_OK) return;
    if (!dialog.TransferDataFromWindow()) return;
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = dialog.m_values[i * 3 + j];
    auto store = [](const std::array<double, 3>& row, double& min, double& value, double& max) {
        min = row[0];
        value = row[1];
        max = row[2];
    };
    if (left) {
        if (type != 0)
            store(r[2], v.m_LeftBatterWidthMin, v.m_LeftBatterWidth, v.m_LeftBatterWidthMax);
        else {
            store(r[0], v.m_LeftUpBatterMin, v.m_LeftUpBatter, v.m_LeftUpBatterMax);
            store(r[1], v.m_LeftDownBatterMin, v.m_LeftDownBatter, v.m_LeftDownBatterMax);
        }
    } else {
        if (type != 0)
            store(r[2], v.m_RightBatterWidthMin, v.m_RightBatterWidth, v.m_RightBatterWidthMax);
        else {
            store(r[0], v.m_RightUpBatterMin, v.m_RightUpBatter, v.m_RightUpBatterMax);
            store(r[1], v.m_RightDownBatterMin, v.m_RightDownBatter, v.m_RightDownBatterMax);
        }
    }
    // The middle column is the same number as the main dialog's edit. It must be shown now, or the
    // next TakeValues would put the old text back over it.
    ShowValues();
}

namespace {

// "Enter template name ?"; false unless OK.
bool AskName(wxWindow* parent, std::string& name)
{
    // `name` is written only on OK. It is passed on as typed, and an empty answer is not turned
    // away here.
    CAskQuestion ask(parent);
    ask.m_strQuestion = CDrainageCrossSection::kNameQuestion;
    ask.m_strQuestion2.clear();
    ask.m_strAnswer.clear();
    ask.TransferDataToWindow();
    if (RunDialog(ask) != wxID_OK) return false;
    ask.TransferDataFromWindow();
    name = ask.m_strAnswer;
    return true;
}

// Fresh names go into the list in reverse; none keep what it had. The
// list is left as it is when it holds these names already, and no entry is
// chosen for the user: choosing the entry a list already shows would tell
// nothing, so the template would not be read.
void FillList(wxChoice* list, const std::vector<std::string>& names)
{
    if (names.empty()) return;
    std::vector<wxString> entries;
    // The names A, B, C become the entries C, B, A. The comparison below is made against this
    // reversed order, which is the order the list already has.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        entries.push_back(wxString::FromUTF8(*it));
    bool same = entries.size() == list->GetCount();
    for (unsigned i = 0; same && i < entries.size(); ++i) same = list->GetString(i) == entries[i];
    if (same) return;
    // Clearing also drops the selection, so after new names arrive the user can pick any entry and
    // get a selection event.
    list->Clear();
    for (const wxString& entry : entries) list->Append(entry);
}

}  // namespace

// Fills the local list from the job's storage and the archive list from the section files. It runs
// at the end of the constructor and after each successful save, so a new name can be read back at
// once.
void CDrainageCrossSection::RefreshTemplateLists()
{
    // Quietly: the job's templates only when it has stored any.
    std::vector<std::string> local;
    platform::Storage* job = m_doc.GetJobStorage();
    // The storage is opened first just to see whether it exists; a job without one leaves `local`
    // empty, and FillList then leaves the list alone.
    if (job && job->OpenStorage(drains::kTemplateStorage)) drains::ListDrainTemplates(*job, local);
    FillList(m_localList, local);
    std::vector<std::string> files;
    drains::ListSectionFiles(files);
    FillList(m_archiveList, files);
}

// The name is asked before the values are taken, so Cancel changes nothing. The strict reading
// keeps a template with a half-filled table row from being stored, and the lists are refreshed
// only when the save succeeded.
void CDrainageCrossSection::OnLocalSave()
{
    std::string name;
    if (!AskName(this, name)) return;
    if (!TakeValues(true)) return;
    if (drains::SaveDrainTemplate(m_doc, name, m_values)) RefreshTemplateLists();
}

// Works like OnLocalSave, but writes a section file instead of storing the template in the job.
void CDrainageCrossSection::OnArchiveSave()
{
    std::string name;
    if (!AskName(this, name)) return;
    if (!TakeValues(true)) return;
    if (drains::WriteSectionFile(name, m_values)) RefreshTemplateLists();
}

void CDrainageCrossSection::OnLocalReadSelChange()
{
    const int at = m_localList->GetSelection();
    if (at == wxNOT_FOUND) return;
    // The read goes into a copy. If it fails, `m_values` and the controls stay as they are; if it
    // succeeds, whatever the read did not set keeps the value last taken.
    DrainTemplate t = m_values;
    if (!drains::ReadDrainTemplate(m_doc, m_localList->GetString(at).utf8_string(), t)) return;
    SetFromTemplate(t);
    // Goes through TransferDataToWindow and not just ShowValues, as the template may switch banks,
    // tables or batter types, which changes what is enabled and visible.
    TransferDataToWindow();
    Repaint();
}

// Works like OnLocalReadSelChange, with the chosen name looked up among the section files.
void CDrainageCrossSection::OnArchiveReadSelChange()
{
    const int at = m_archiveList->GetSelection();
    if (at == wxNOT_FOUND) return;
    DrainTemplate t = m_values;
    if (!drains::ReadSectionFileNamed(m_archiveList->GetString(at).utf8_string(), t)) return;
    SetFromTemplate(t);
    TransferDataToWindow();
    Repaint();
}

// Gathers the sketch's input from the controls and not from `m_values`, so that painting changes
// nothing and never puts up a message, even with an edit half typed.
std::vector<drains::SketchLine> CDrainageCrossSection::SketchLines() const
{
    drains::SketchState s;
    s.leftOn = m_left.on->GetValue();
    s.rightOn = m_right.on->GetValue();
    s.leftTable = m_left.table->GetValue();
    s.rightTable = m_right.table->GetValue();
    s.leftBank = m_left.bank->GetValue();
    s.rightBank = m_right.bank->GetValue();
    s.drainType = m_boxDrain->GetValue() ? 1 : 0;
    // What the edits hold now (a text that is no number draws as 0).
    auto typed = [](wxTextCtrl* box) { return kit::ParseNumber(kit::BoxText(box)).value_or(0.0); };
    s.drainWidth = typed(m_width);
    for (const bool left : {true, false}) {
        const Side& from = left ? m_left : m_right;
        drains::SketchSide& side = left ? s.left : s.right;
        for (int k = 0; k < 4; ++k)
            if (from.type[std::size_t(k)]->GetValue()) side.batterType = k;
        side.upBatter = typed(from.up);
        side.downBatter = typed(from.down);
        side.batterWidth = typed(from.width);
        side.bankHeight = typed(from.bankEdits[0]);
        side.bankGrade = typed(from.bankEdits[1]);
        side.bankTopWidth = typed(from.bankEdits[2]);
    }
    for (const bool left : {true, false}) {
        // No list of half rows is asked for here, so an unfinished table is drawn from what can be
        // read of it.
        const drains::SectionTable t = drains::ReadSectionTable(GridCells(left));
        auto& rows = left ? s.leftRows : s.rightRows;
        // Only the first `count` entries are rows of the table; the rest of the arrays is not
        // drawn.
        for (int i = 0; i < t.count; ++i)
            rows.push_back({t.offsets[std::size_t(i)], t.heights[std::size_t(i)]});
    }
    // The section is laid out for the panel's present size, so the points come back in its pixels
    // and PaintSketch draws them without scaling.
    const wxSize size = m_sketch->GetClientSize();
    return drains::SectionSketch(size.x, size.y, s);
}

void CDrainageCrossSection::PaintSketch()
{
    // A paint handler has to create its wxPaintDC even when there is nothing to draw; otherwise
    // the area stays invalid on some platforms and paint events keep coming.
    wxPaintDC dc(m_sketch);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    for (const drains::SketchLine& line : SketchLines()) {
        dc.SetPen(wxPen(Colour(line.colour), 1));
        // Joins each point to the one before it, so 4 points give 3 lines. Starting at 1 also
        // means that a line with no point or a single one draws nothing.
        for (std::size_t i = 1; i < line.points.size(); ++i)
            dc.DrawLine(line.points[i - 1][0], line.points[i - 1][1], line.points[i][0],
                        line.points[i][1]);
    }
}

}  // namespace drainsui
