/*
 * Shows one section of a field as rows of a property grid and writes each edit back to the field
 * as it is made. SetField and ChooseSection pick the section. ShowValues then formats the field's
 * lists into the rows and records the resulting texts in m_shownText. An edit passes through
 * OnPropertyChanged to StoreValues, which compares the rows with those texts to find what was
 * changed. The ticks of the limit rows live in m_ticked, apart from the grid, so they outlast a
 * rebuild of the rows. kRows and kLimits are the tables that building, showing and storing share.
 */
#include "fields/ui/FieldParamsView.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/artprov.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldEditing.h"
#include "fields/FieldJobPart.h"
#include "fields/NaturalGradeRanges.h"
#include "fields/SectionLayouts.h"
#include "planview/LinkPoints.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/DisplayModes.h"
#include "kit/ui/FrameServices.h"
#include "shell/FrameRules.h"
#include "kit/ui/PropertyCells.h"
#include "kit/ui/FrameInterfaces.h"
#include "kit/ui/FrameServices.h"

using kit::kDesktopMode;
using kit::StatusBarFontHeight;
using planview::ViewConversion;

namespace fieldsui {

namespace {

const wxColour kTickedColour(190, 240, 190);

// The field keeps a separate list for each property, and a list may be shorter than the number of
// sections. Each access by section index is guarded by this test.
template <class List>
bool Has(const List& list, int i)
{
    return i >= 0 && i < static_cast<int>(list.size());
}

// The decimal number at the start of the text; 0 when there is none.
double LeadingNumber(const wxString& text)
{
    const std::string s = text.ToStdString();
    return std::strtod(s.c_str(), nullptr);
}

// The job the main frame shows (null without a frame or a job).
CBrantlowDocument* ActiveJob()
{
    kit::IFrameServices* frame = kit::GetFrameServices();
    return frame ? frame->GetActiveJob() : nullptr;
}

// The field's editing as the pane's Delete needs it: the points laid along
// a deleted link go with it.
class PaneEditView : public fields::IFieldEditView {
public:
    // The job may be null. Points then answers null and DeleteLinkPoints does nothing, while the
    // field itself can still be edited.
    PaneEditView(CBrantlowDoc* job, CField& field) : m_job(job), m_field(field) {}
    const ViewConversion& Conversion() const override { return m_conversion; }
    const CPointDatabase* Points() const override { return m_job ? &m_job->m_points : nullptr; }
    void DeleteLinkPoints(int link) override
    {
        // The link comes in as a position in the field, but its points are found by the link's id.
        // The id has to be read while the link is still in the field.
        if (m_job && link >= 0 && link < m_field.GetLinkCount())
            planview::DeleteLinkPoints(*m_job, m_field.GetLinkId(link));
    }

private:
    CBrantlowDoc* m_job;
    CField& m_field;
    ViewConversion m_conversion;
};

struct RowInfo {
    // Label and name differ where a label occurs twice: "Limit MinX" and "Grade MinX" are both
    // shown as "MinX".
    const char* name;  // unique within the grid
    const char* label;
    const char* initial;
    const char* help;
};

// Indexed by Row, so the entries must stand in the order of that enum. The initial texts are also
// what ShowNoSection puts back.
const RowInfo kRows[CFieldParamsView::kRowCount] = {
    {"Description", "Description", "description", "The section description"},
    {"Name", "Name", "name", "The section name"},
    {"Cut/Fill", "Cut/Fill", "150", "Cut/Fill ratio as a percentage"},
    {"Borrow", "Borrow", "0", "Dirt to import"},
    {"Bearing", "Bearing", "90.0000", "Main grade bearing"},
    {"Cut Area", "Cut Area", "0", "Cut Area"},
    {"Fill Area", "Fill Area", "0", "Fill Area"},
    {"Match Area", "Match Area", "0", "Design and natural surface the same."},
    {"Cut Vol", "Cut Vol", "0", "Cut Volume"},
    {"Fill Vol", "Fill Vol", "0", "Fill Volume"},
    {"m**3/hectare", "m**3/hectare", "0", "metres cubed per hectare"},
    {"Haul Distance", "Haul Distance", "0", "Haul Distance"},
    {"Type", "Type", "Plane", "One of: Plane, Variable, All Way"},
    {"Limit MinX", "MinX", "0.0", "Specifies min allowable grade"},
    {"Limit MinY", "MinY", "0.0", "Specifies min allowable grade"},
    {"Limit MaxX", "MaxX", "0.0", "Specifies min allowable grade"},
    {"Limit MaxY", "MaxY", "0.0", "Specifies min allowable grade"},
    {"MinRL", "MinRL", "0.0", "Specifies min allowable grade"},
    {"MaxRL", "MaxRL", "0.0", "Specifies min allowable grade"},
    {"MaxCut", "MaxCut", "0.0", "Specifies min allowable grade"},
    {"Smooth", "Smooth", "0.0", "Specifies min allowable grade"},
    {"Grade MinX", "MinX", "0", "Minimum grade in section."},
    {"Grade MinY", "MinY", "0", "Minimum grade in section."},
    {"Grade MaxX", "MaxX", "0", "Maximum grade in section."},
    {"Grade MaxY", "MaxY", "0", "Maximum grade in section."},
    {"Least Sq X", "Least Sq X", "0", "Grade least squares along x axis"},
    {"Least Sq Y", "Least Sq Y", "0", "Grade least squares along y axis"},
};

using R = CFieldParamsView::Row;

// The limit rows with their switch and value lists.
struct Limit {
    R row;
    // Pointers to the CField lists let one loop handle every limit. ShowValues, StoreValues and
    // IsNumberRow all run over this table, so a limit added here is shown, stored and checked as a
    // number.
    std::vector<std::uint16_t> CField::*use;
    std::vector<double> CField::*value;
    const char* format;
};
const Limit kLimits[] = {
    {R::MinX, &CField::m_useMinX, &CField::m_minX, "%.3f"},
    {R::MaxX, &CField::m_useMaxX, &CField::m_maxX, "%.3f"},
    {R::MinY, &CField::m_useMinY, &CField::m_minY, "%.3f"},
    {R::MaxY, &CField::m_useMaxY, &CField::m_maxY, "%.3f"},
    {R::MinRL, &CField::m_useMinRL, &CField::m_minRL, "%.3f"},
    {R::MaxRL, &CField::m_useMaxRL, &CField::m_maxRL, "%.3f"},
    {R::MaxCut, &CField::m_useMaxCut, &CField::m_maxCut, "%.3f"},
    {R::Smooth, &CField::m_useSmooth, &CField::m_smooth, "%.0f"},
};

bool IsNumberRow(CFieldParamsView::Row row)
{
    // The result rows hold numbers too, but they are read-only and need no check of typed text.
    if (row == R::CutFill || row == R::Borrow || row == R::Bearing) return true;
    for (const Limit& l : kLimits)
        if (l.row == row) return true;
    return false;
}

}  // namespace

CFieldParamsView::CFieldParamsView(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    m_sectionCombo = new wxChoice(this, IDC_SECTION);
    // The chooser holds one selected entry even before a field is set. DeleteChosenSection ignores
    // it, because index 0 is not below a section count of 0.
    m_sectionCombo->Append("Empty");
    m_sectionCombo->SetSelection(0);
    m_deleteButton = new wxButton(this, IDC_DELETE, "Delete");
    m_toolBar = new wxToolBar(this, IDC_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    const wxSize icon(16, 16);
    m_toolBar->SetToolBitmapSize(icon);
    m_toolBar->AddTool(ID_SORT_PROPERTIES, "Alphabetic",
                       wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_TOOLBAR, icon),
                       "Alphabetic order", wxITEM_CHECK);
    m_toolBar->AddTool(ID_EXPAND_ALL, "Expand All",
                       wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR, icon), "Expand all");
    m_toolBar->Realize();
    m_grid = new kit::CCheckedPropertyGrid(this, IDC_PROPERTIES, wxDefaultPosition, wxDefaultSize,
                                           wxPG_DEFAULT_STYLE | wxPG_BOLD_MODIFIED);
    // The font is set on both the grid and the chooser, so this call has to come after both were
    // made.
    SetPropListFont();
    CreatePropertyGrid();

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_sectionCombo, 2, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(m_deleteButton, 1, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);

    m_sectionCombo->Bind(wxEVT_CHOICE,
                         [this](wxCommandEvent& e) { ChooseSection(e.GetSelection()); });
    m_deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteChosenSection(); });
    m_toolBar->Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { OnSortProperties(); }, ID_SORT_PROPERTIES);
    m_toolBar->Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { OnExpandAllProperties(); }, ID_EXPAND_ALL);
    Bind(wxEVT_SHOW, &CFieldParamsView::OnShow, this);
    // A number row reads the number its text begins with ("101.5 ft"); text
    // that does not begin with one is refused with the reason, and the row
    // keeps its value.
    m_grid->Bind(wxEVT_PG_CHANGING, [this](wxPropertyGridEvent& e) {
        // Property categories and unknown properties give -1 and are let through unchecked, as are
        // the text rows.
        const int row = RowOf(e.GetProperty());
        if (row < 0 || !IsNumberRow(static_cast<Row>(row))) return;
        bool read = false;
        fields::LeadingNumber(e.GetValue().GetString().utf8_string(), &read);
        if (!read)
            kit::RefuseChange(e,
                              core::NumberMessage(e.GetProperty()->GetLabel().Lower().utf8_string(),
                                                  core::kAnyNumber));
    });
    // This event follows only when the change was not vetoed in the handler above, so number rows
    // arrive here with text that has been checked.
    m_grid->Bind(wxEVT_PG_CHANGED,
                 [this](wxPropertyGridEvent& e) { OnPropertyChanged(e.GetProperty()); });
    // A click on a limit's name turns its tick over.
    m_grid->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        const wxPropertyGridHitTestResult hit = m_grid->HitTest(e.GetPosition());
        const int row = RowOf(hit.GetProperty());
        // Column 0 is the name column. The event is not skipped for a tick row, so the grid does
        // not also treat the click as its own; clicks elsewhere are passed on.
        if (row >= 0 && hit.GetColumn() == 0 && IsTickRow(static_cast<Row>(row))) {
            ClickName(static_cast<Row>(row));
            return;
        }
        e.Skip();
    });
}

int CFieldParamsView::PaneFontHeight(int menuFontHeight, int displayMode)
{
    return StatusBarFontHeight(menuFontHeight, displayMode);
}

void CFieldParamsView::SetPropListFont()
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int mode = platform::CurrentSettings().GetInt("Options", "Display", kDesktopMode);
    const int height = font.GetPointSize();
    // Desktop mode keeps the system font's size. A size that is not positive is no usable point
    // size and is left alone too.
    if (height > 0 && mode != kDesktopMode) font.SetPointSize(PaneFontHeight(height, mode));
    m_grid->SetFont(font);
    m_sectionCombo->SetFont(font);
}

void CFieldParamsView::OnExpandAllProperties()
{
    m_grid->ExpandAll(true);
    m_grid->Refresh();
}

void CFieldParamsView::OnSortProperties()
{
    m_alphabetic = !m_alphabetic;
    // The rows are made again in the other order, with what they show.
    std::array<wxString, kRowCount> texts, labels;
    // Texts and labels are saved because Clear destroys the properties. The labels are needed as
    // well as the texts, since ShowValues renames the CutPerArea row by the unit in use.
    for (int r = 0; r < kRowCount; ++r) {
        texts[static_cast<std::size_t>(r)] = GetRowText(static_cast<Row>(r));
        labels[static_cast<std::size_t>(r)] = GetRow(static_cast<Row>(r))->GetLabel();
    }
    m_grid->Clear();
    // The old pointers refer to destroyed properties. With null in their place, the row functions
    // that test for null do not follow them before AddRows fills the array again.
    m_rows.fill(nullptr);
    AddRows(m_alphabetic);
    for (int r = 0; r < kRowCount; ++r) {
        const Row row = static_cast<Row>(r);
        GetRow(row)->SetLabel(labels[static_cast<std::size_t>(r)]);
        SetRowText(row, texts[static_cast<std::size_t>(r)]);
        // m_ticked was not cleared with the grid, so the new property only needs its colour set
        // from it again.
        if (IsTickRow(row)) SetTick(row, m_ticked[static_cast<std::size_t>(r)]);
    }
    // Newly made rows are all visible, so the rows that do not apply to the type must be hidden
    // again. m_shownText is left as it was, because a change of order is not an edit.
    ShowTypeRows(texts[Type]);
    m_toolBar->ToggleTool(ID_SORT_PROPERTIES, m_alphabetic);
    m_grid->Refresh();
}

void CFieldParamsView::OnShow(wxShowEvent& event)
{
    // Skipped first, so that other handlers still get the event whichever way this one returns.
    event.Skip();
    if (!event.IsShown()) return;
    if (kit::IFrameServices* frame = kit::GetFrameServices()) frame->SetActivePane(kPaneNumber);
}

void CFieldParamsView::CreatePropertyGrid()
{
    AddRows(false);
    // The initial texts are recorded as shown, so that rows nobody has edited do not count as
    // changed.
    for (int r = 0; r < kRowCount; ++r)
        m_shownText[static_cast<std::size_t>(r)] = GetRowText(static_cast<Row>(r));
    ShowTypeRows("Plane");
}

void CFieldParamsView::AddRows(bool alphabetic)
{
    // Makes one property and enters it in m_rows, the only link from a Row to its property. With a
    // null group the property goes to the top level of the grid.
    auto add = [this](wxPGProperty* group, Row row, bool readOnly) {
        const RowInfo& info = kRows[row];
        wxPGProperty* p = nullptr;
        if (row == Type) {
            wxPGChoices choices;
            // The words must match those in ShowValues, StoreValues and ShowTypeRows, which work
            // with the text of the choice and not with its number.
            choices.Add("Plane", 0);
            choices.Add("Variable", 1);
            choices.Add("All Way", 2);
            p = new wxEnumProperty(info.label, info.name, choices, 0);
            p->SetClientData(reinterpret_cast<void*>(static_cast<std::intptr_t>(kTypeRowData)));
        } else {
            p = new wxStringProperty(info.label, info.name, info.initial);
        }
        p->SetHelpString(info.help);
        if (group)
            group->AppendChild(p);
        else
            m_grid->Append(p);
        if (readOnly) {
            m_grid->SetPropertyReadOnly(p, true);
            m_grid->EnableProperty(p, false);
        }
        m_rows[static_cast<std::size_t>(row)] = p;
    };
    const std::vector<Row> designRows = {Description, Name, CutFill, Borrow, Bearing};
    const std::vector<Row> constraintRows = {Type,  MinX,  MaxX,   MinY,  MaxY,
                                             MinRL, MaxRL, MaxCut, Smooth};
    const std::vector<Row> resultRows = {CutArea, FillArea,   MatchArea, CutVol,
                                         FillVol, CutPerArea, Haul};
    const std::vector<Row> gradeRows = {LeastSqX,  LeastSqY,  GradeMinX,
                                        GradeMaxX, GradeMinY, GradeMaxY};
    if (alphabetic) {
        // One list without groups, by label (rows of the same label in
        // their group order).
        std::vector<std::pair<Row, bool>> all;
        // Each row carries its read-only flag into the sort, because without groups the list no
        // longer tells results from inputs.
        for (Row r : designRows) all.push_back({r, false});
        for (Row r : constraintRows) all.push_back({r, false});
        for (Row r : resultRows) all.push_back({r, true});
        for (Row r : gradeRows) all.push_back({r, true});
        // The sort ignores case and is stable: the limit "MinX" was pushed before the grade result
        // "MinX" and stays ahead of it.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return wxString(kRows[a.first].label).CmpNoCase(kRows[b.first].label) < 0;
        });
        for (const auto& [row, readOnly] : all) add(nullptr, row, readOnly);
        return;
    }
    auto* design = m_grid->Append(new wxPropertyCategory("Design Properties", "Design Properties"));
    for (Row r : designRows) add(design, r, false);
    auto* constraints =
        m_grid->Append(new wxPropertyCategory("Design Constraints", "Design Constraints"));
    for (Row r : constraintRows) add(constraints, r, false);
    auto* results = m_grid->Append(new wxPropertyCategory("Design Results", "Design Results"));
    for (Row r : resultRows) add(results, r, true);
    // This category has the same label as the first one, but its own name, since names identify
    // properties within the grid.
    auto* grades = m_grid->Append(new wxPropertyCategory("Design Properties", "Grade Results"));
    for (Row r : gradeRows) add(grades, r, true);
}

int CFieldParamsView::RowOf(const wxPGProperty* property) const
{
    if (!property) return -1;
    // Categories are not held in m_rows, so they give -1 like a null property.
    for (int r = 0; r < kRowCount; ++r)
        if (m_rows[static_cast<std::size_t>(r)] == property) return r;
    return -1;
}

wxString CFieldParamsView::GetRowText(Row row) const
{
    const wxPGProperty* p = GetRow(row);
    return p ? p->GetValueAsString() : wxString();
}

bool CFieldParamsView::IsRowShown(Row row) const
{
    const wxPGProperty* p = GetRow(row);
    // Tests the row's own hidden flag, so a row inside a collapsed category still counts as shown.
    return p && !p->HasFlag(wxPG_PROP_HIDDEN);
}

bool CFieldParamsView::IsTicked(Row row) const
{
    return m_ticked[static_cast<std::size_t>(row)];
}

void CFieldParamsView::SetRowText(Row row, const wxString& text)
{
    wxPGProperty* p = GetRow(row);
    if (!p) return;
    // Type is an enum property, so its text has to be turned into one of the choices; the other
    // rows hold plain strings. Setting a value from code raises no change event, so nothing is
    // stored by this.
    if (row == Type)
        p->SetValueFromString(text);
    else
        p->SetValue(text);
    m_grid->RefreshProperty(p);
}

void CFieldParamsView::SetTick(Row row, bool ticked)
{
    // The array holds the state and the colour only displays it. It is therefore set before the
    // test for a missing row.
    m_ticked[static_cast<std::size_t>(row)] = ticked;
    wxPGProperty* p = GetRow(row);
    if (!p) return;
    if (ticked)
        p->SetBackgroundColour(kTickedColour, 0);
    else
        p->SetDefaultColours(0);
    m_grid->RefreshProperty(p);
}

void CFieldParamsView::ShowTypeRows(const wxString& type)
{
    // MinX is shown for each type. Plane adds MinY, Variable adds MaxX, MinY and MaxY, and any
    // other type ("All Way") adds MaxX. Hidden rows keep their text and tick, and StoreValues
    // still handles them.
    const bool plane = type == "Plane", variable = type == "Variable";
    m_grid->HideProperty(GetRow(MaxX), plane);
    m_grid->HideProperty(GetRow(MinY), !(plane || variable));
    m_grid->HideProperty(GetRow(MaxY), !variable);
    m_grid->Refresh();
}

void CFieldParamsView::SetField(CField* field, int section)
{
    // The pointer is kept for later edits, so the pane has to be given a new field, or null,
    // before this one goes away.
    m_field = field;
    m_sectionCombo->Clear();
    const int count = field ? field->GetSectionCount() : 0;
    // Entries count from 1 and indexes from 0: index 0 is listed as "Section1".
    for (int s = 0; s < count; ++s) m_sectionCombo->Append(wxString::Format("Section%1d", s + 1));
    if (count == 0) {
        // No section to show (or no job): the pane shows none, and nothing
        // typed into it can reach a field that is not there.
        m_sectionCombo->Append("Empty");
        m_sectionCombo->SetSelection(0);
        ShowNoSection();
        return;
    }
    // An index out of range shows the first section. Setting the selection from code sends no
    // choice event, so ChooseSection is not run from here.
    if (section < 0 || section >= count) section = 0;
    m_sectionCombo->SetSelection(section);
    // A section whose lists were not padded yet gets the field's defaults
    // first, so that what the grid shows and edits is that section's own.
    if (section >= static_cast<int>(field->m_description.size())) field->SetSectionDefaults();
    if (!field->m_description.empty()) ShowValues(section);
}

void CFieldParamsView::ShowSection(int section)
{
    SetField(m_field, section);
}

void CFieldParamsView::ShowNoSection()
{
    m_shownSection = 0;
    for (int r = 0; r < kRowCount; ++r) {
        const Row row = static_cast<Row>(r);
        SetRowText(row, kRows[r].initial);
        if (IsTickRow(row)) SetTick(row, false);
    }
    ShowTypeRows("Plane");
    // Recorded after the rows were reset, so the initial texts do not pass for edits.
    for (int r = 0; r < kRowCount; ++r)
        m_shownText[static_cast<std::size_t>(r)] = GetRowText(static_cast<Row>(r));
    m_grid->Refresh();
}

void CFieldParamsView::ShowValues(int i)
{
    if (!m_field) return;
    const CField& f = *m_field;
    m_imperialUnits = false;
    if (CBrantlowDocument* job = ActiveJob()) {
        // Without an active job the values are shown in metric units.
        m_imperialUnits = job->GetJob().m_nLengthUnit2 != 0;
        // A job read again shows its natural grade ranges, not zeros.
        if (fields::GetField(job->GetJob()) == m_field)
            fields::FillNaturalGradeRanges(job->GetJob());
    }
    m_shownSection = i;
    // Formats the section's entry, divided by the unit factor, into its row. When the list has no
    // entry for the section, the row keeps the text it had.
    auto show = [&](Row row, const std::vector<double>& list, const char* format, double divide) {
        if (Has(list, i))
            SetRowText(row, wxString::Format(format, list[static_cast<std::size_t>(i)] / divide));
    };
    if (Has(f.m_description, i))
        SetRowText(Description, wxString::FromUTF8(f.m_description[static_cast<std::size_t>(i)]));
    if (Has(f.m_name, i))
        SetRowText(Name, wxString::FromUTF8(f.m_name[static_cast<std::size_t>(i)]));
    show(CutFill, f.m_cutFill, "%.0f", 1);
    show(Borrow, f.m_borrow, "%.0f", 1);
    show(Bearing, f.m_bearing, "%.4f", 1);
    // Stands only when the section has no smoothing value of its own; otherwise the loop below
    // writes over it.
    SetRowText(Smooth, "40.0");
    for (const Limit& l : kLimits) {
        const auto& use = f.*(l.use);
        const auto& value = f.*(l.value);
        if (Has(use, i) && Has(value, i)) SetTick(l.row, use[static_cast<std::size_t>(i)] != 0);
        show(l.row, value, l.format, 1);
    }
    // An acre is 43560 square feet and a hectare 10000 square metres, so a stored area of 87120
    // shows as 2.000 in imperial units and 20000 as 2.000 in metric. A cubic yard is 27 cubic
    // feet.
    const double area = m_imperialUnits ? 43560.0 : 10000.0;
    const double volume = m_imperialUnits ? 27.0 : 1.0;
    show(CutArea, f.m_cutArea, "%.3f", area);
    show(FillArea, f.m_fillArea, "%.3f", area);
    show(MatchArea, f.m_matchArea, "%.3f", area);
    show(CutVol, f.m_cutVol, "%.0f", volume);
    show(FillVol, f.m_fillVol, "%.0f", volume);
    GetRow(CutPerArea)->SetLabel(m_imperialUnits ? "Yds**3/Acre" : "M**3/Hect");
    // Dividing by 27 / 4.356 is multiplying by 4.356 and dividing by 27: from a volume per 10000
    // square feet to one per acre, then from cubic feet to cubic yards. A stored 1000 gives 161.33
    // and shows as "161".
    show(CutPerArea, f.m_cutPerHa, "%.0f", m_imperialUnits ? 27.0 / 4.356 : 1.0);
    show(Haul, f.m_haul, "%.0f", 1);
    show(LeastSqX, f.m_lsqGradeX, "%.3f", 1);
    show(LeastSqY, f.m_lsqGradeY, "%.3f", 1);
    show(GradeMinX, f.m_resMinX, "%.3f", 1);
    show(GradeMaxX, f.m_resMaxX, "%.3f", 1);
    show(GradeMinY, f.m_resMinY, "%.3f", 1);
    show(GradeMaxY, f.m_resMaxY, "%.3f", 1);
    if (Has(f.m_type, i)) {
        const int type = f.m_type[static_cast<std::size_t>(i)];
        SetRowText(Type, type == 0 ? "Plane" : type == 1 ? "Variable" : "All Way");
    }
    // Must follow the Type row, whose new text decides which limits are visible.
    ShowTypeRows(GetRowText(Type));
    // Read back from the rows, not from the field, so that StoreValues compares like with like. It
    // has to come after the last SetRowText, or a row written later would look edited.
    for (int r = 0; r < kRowCount; ++r)
        m_shownText[static_cast<std::size_t>(r)] = GetRowText(static_cast<Row>(r));
    m_grid->Refresh();
}

void CFieldParamsView::StoreValues(int i)
{
    if (!m_field || i < 0 || i >= m_field->GetSectionCount()) return;
    CField& f = *m_field;
    // Only edited rows are written, because the shown text is rounded. A limit of 0.12345 shows as
    // "0.123", and storing that text untouched would lose the remaining digits.
    auto changed = [&](Row row) {
        return GetRowText(row) != m_shownText[static_cast<std::size_t>(row)];
    };
    auto text = [&](Row row, std::vector<std::string>& list) {
        if (Has(list, i) && changed(row))
            list[static_cast<std::size_t>(i)] = GetRowText(row).ToStdString(wxConvUTF8);
    };
    auto number = [&](Row row, std::vector<double>& list) {
        if (Has(list, i) && changed(row))
            list[static_cast<std::size_t>(i)] = LeadingNumber(GetRowText(row));
    };
    text(Description, f.m_description);
    text(Name, f.m_name);
    number(CutFill, f.m_cutFill);
    number(Borrow, f.m_borrow);
    number(Bearing, f.m_bearing);
    // The number goes through the change test, but the tick is written each time: it is either on
    // or off, so nothing is lost by rounding.
    for (const Limit& l : kLimits) {
        number(l.row, f.*(l.value));
        auto& use = f.*(l.use);
        if (Has(use, i)) use[static_cast<std::size_t>(i)] = IsTicked(l.row) ? 1 : 0;
    }
    if (Has(f.m_type, i)) {
        const wxString type = GetRowText(Type);
        // Any text other than "Plane" and "Variable" is stored as 2, the reverse of the mapping in
        // ShowValues.
        f.m_type[static_cast<std::size_t>(i)] = type == "Plane" ? 0 : type == "Variable" ? 1 : 2;
    }
    // What is stored now counts as shown: storing again changes nothing.
    for (int r = 0; r < kRowCount; ++r)
        m_shownText[static_cast<std::size_t>(r)] = GetRowText(static_cast<Row>(r));
}

void CFieldParamsView::OnPropertyChanged(wxPGProperty* property)
{
    const int row = RowOf(property);
    // Row is -1 when ClickName passes null; both row steps are then passed over and only the
    // storing is done.
    if (row == Type) ShowTypeRows(GetRowText(Type));
    // A limit given a new value is switched on with it.
    if (row >= 0 && IsTickRow(static_cast<Row>(row)) &&
        GetRowText(static_cast<Row>(row)) != m_shownText[static_cast<std::size_t>(row)])
        SetTick(static_cast<Row>(row), true);
    // Comes last, because it writes the tick set above and then records the new texts as shown,
    // after which the edit could no longer be recognised.
    StoreValues(m_shownSection);
}

void CFieldParamsView::EditRow(Row row, const wxString& text)
{
    // Does what typing into the row does, but without the check made while a value is changing. In
    // a number row, text that does not begin with a number is stored as 0.
    SetRowText(row, text);
    OnPropertyChanged(GetRow(row));
}

void CFieldParamsView::ClickName(Row row)
{
    if (!IsTickRow(row)) return;
    SetTick(row, !IsTicked(row));
    // Null stands for no edited row: the new tick is stored without the step that switches a limit
    // on.
    OnPropertyChanged(nullptr);
}

void CFieldParamsView::ChooseSection(int section)
{
    if (!m_field) return;
    // The rows still belong to the section shown so far, so they are stored before ShowValues
    // moves m_shownSection on. This happens even when the new index is then refused.
    StoreValues(m_shownSection);
    if (section < 0 || section >= m_field->GetSectionCount()) return;
    if (m_sectionCombo->GetSelection() != section) m_sectionCombo->SetSelection(section);
    ShowValues(section);
    // The current section is set before the views are updated, so that they draw with the new
    // choice.
    m_field->SetCurrentSection(section);
    RefreshActiveView();
}

void CFieldParamsView::DeleteChosenSection()
{
    if (!m_field) return;
    const int s = m_sectionCombo->GetSelection();
    // Also catches the "Empty" entry, which is selected at index 0 while the field has no
    // sections.
    if (s == wxNOT_FOUND || s >= m_field->GetSectionCount()) return;
    const std::string question =
        wxString::Format("Are you sure you wish to delete section%d", s + 1).ToStdString();
    if (platform::CurrentPrompt().Question(question, platform::QuestionButtons::OkCancel,
                                           platform::Answer::Ok) != platform::Answer::Ok)
        return;
    CBrantlowDocument* job = ActiveJob();
    PaneEditView view(job ? &job->GetJob() : nullptr, *m_field);
    fields::DeleteSection(*m_field, &view, s, true, false);
    // Deleting can leave the current index past the end, as when the last of three sections was
    // current at 2 and only two remain. It then goes back to 0.
    if (m_field->GetCurrentSection() >= m_field->GetSectionCount()) m_field->SetCurrentSection(0);
    // The chooser is filled again: its entries name the sections left.
    SetField(m_field, 0);
    RefreshActiveView();
}

void CFieldParamsView::RefreshActiveView()
{
    if (CBrantlowDocument* job = ActiveJob()) job->UpdateAllViews();
}

wxWindow* MakeFieldPane(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    // The window is created as a child of the parent, which destroys it with itself, so the caller
    // does not delete it.
    return new CFieldParamsView(parent, id, size);
}

void InstallFieldSectionHooks()
{
    // Gives other code two ways to a document's sections without knowing this pane. The first hook
    // answers the current section, or -1 when the document has no field. The second deletes a
    // section and makes the first one current.
    kit::SetFieldSectionHooks({[](CBrantlowDocument& doc) {
                                   CField* field = fields::GetField(doc.GetJob());
                                   return field ? field->GetCurrentSection() : -1;
                               },
                               [](CBrantlowDocument& doc, wxView*, int section) {
                                   CField* field = fields::GetField(doc.GetJob());
                                   // An index outside the field's sections is ignored and the
                                   // document is not marked as modified.
                                   if (!field || section < 0 || section >= field->GetSectionCount())
                                       return;
                                   PaneEditView view(&doc.GetJob(), *field);
                                   // No question is put to the user here, unlike in
                                   // DeleteChosenSection, so a caller that wants one asks before
                                   // calling.
                                   fields::DeleteSection(*field, &view, section, true, false);
                                   field->SetCurrentSection(0);
                                   doc.Modify(true);
                               }});
}

}  // namespace fieldsui
