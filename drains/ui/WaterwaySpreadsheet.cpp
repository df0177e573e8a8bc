/*
 * Edits the waterway table of one drain at a time in a grid. Init fills the template choices and
 * the drain box, then LoadReaches shows the stored rows or, for a drain without a table, rows made
 * from its stations. The grid holds the working copy until SaveReaches stores it. Loading, saving
 * and resetting find their drain through m_shown, so a change of drain must save first, then move
 * m_shown, then load.
 */
#include "drains/ui/WaterwaySpreadsheet.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/NumberEntry.h"
#include "document/BrantlowDoc.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/SectionTemplates.h"
#include "drains/WaterwayTable.h"
#include "kit/ui/MyCug.h"
#include "platform/Prompt.h"

namespace drainsui {

using drains::TemplateUsageRow;

namespace {

std::string Trim(const wxString& s)
{
    return wxString(s).Strip(wxString::both).utf8_string();
}

}  // namespace

CWaterWaySpreadsheet::CWaterWaySpreadsheet(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, 189, "Waterway Spreadsheet", wxDefaultPosition, wxSize(820, 520),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc)
{
    // The box sorts its names, so a position in it need not be the drain's index in CDrains;
    // drains are looked up by name instead.
    m_drainBox = new wxComboBox(this, IDC_DRAIN, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                0, nullptr, wxCB_READONLY | wxCB_SORT);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(new wxStaticText(this, wxID_ANY, "Drain"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    bar->Add(m_drainBox, 0, wxRIGHT, 16);
    bar->Add(new wxButton(this, IDC_RESET, "Reset"));
    m_grid = new MyCug(this, IDC_GRID, drains::kWaterwayRows, kColumns);
    // Same order as the Column enum, which also numbers the grid's columns. Row -1 below is the
    // heading row.
    const char* headings[] = {"RoadName", "Distance", "North", "East", "Height", "Reach"};
    for (int c = 0; c < kColumns; ++c) {
        m_grid->SetTextAt(c, -1, headings[c]);
        m_grid->SetColWidthAt(c, 100);
    }
    m_grid->SetDefaultCellAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    m_grid->SetDefaultCellBackgroundColour(*wxWHITE);
    m_grid->SetDefaultCellTextColour(*wxBLACK);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(bar, 0, wxALL, 8);
    top->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(top);
    // Only a choice by the user raises this event. SetSelection in Init does not, which is why
    // Init loads the first drain itself.
    m_drainBox->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnDrainChange(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, IDC_RESET);
}

bool CWaterWaySpreadsheet::Init()
{
    m_templateNames.clear();
    drains::ListDrainTemplates(m_doc, m_templateNames);
    if (m_templateNames.empty()) {
        platform::CurrentPrompt().Message(drains::kNoSectionsSaved);
        return false;
    }
    // The Reach cells choose among the templates, in the list's order.
    wxArrayString choices;
    for (const std::string& n : m_templateNames) choices.Add(wxString::FromUTF8(n));
    // The attribute holds the editor and passes to the grid, so neither is deleted here. With
    // `false` the editor accepts listed names only.
    auto* reach = new wxGridCellAttr;
    reach->SetEditor(new wxGridCellChoiceEditor(choices, false));
    m_grid->SetColAttr(m_grid->FindDisplayedCol(kReach), reach);

    std::vector<std::string> names;
    // A job without drains leaves the box empty. ShownDrain then returns an empty name, and
    // loading, saving and resetting stop there.
    if (drains::CDrains* drains = drains::GetDrains(m_doc)) drains->GetNames(names);
    for (const std::string& n : names) m_drainBox->Append(wxString::FromUTF8(n));
    if (m_drainBox->GetCount() > 0) m_drainBox->SetSelection(0);
    m_shown = 0;
    LoadReaches();
    return true;
}

// Reads m_shown and not the box's selection, which has already moved on when OnDrainChange runs.
// An empty name means no drain, as when m_shown is -1.
std::string CWaterWaySpreadsheet::ShownDrain() const
{
    if (m_shown < 0 || m_shown >= static_cast<int>(m_drainBox->GetCount())) return std::string();
    return m_drainBox->GetString(static_cast<unsigned>(m_shown)).utf8_string();
}

void CWaterWaySpreadsheet::ClearGrid()
{
    m_grid->ClearGrid();
}

// Rows past the grid's fixed number are not shown. The order of `texts` must match the Column enum
// and GridRows.
void CWaterWaySpreadsheet::ShowRows(const std::vector<TemplateUsageRow>& rows)
{
    ClearGrid();
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(drains::kWaterwayRows);
         ++i) {
        const TemplateUsageRow& r = rows[i];
        const int row = static_cast<int>(i);
        const std::string* texts[] = {&r.roadName, &r.distance, &r.north,
                                      &r.east,     &r.height,   &r.reach};
        for (int c = 0; c < kColumns; ++c) m_grid->SetTextAt(c, row, *texts[c]);
    }
    m_grid->RedrawAll();
}

// Returns one entry for each grid row, blank rows included, with white space trimmed from both
// ends of every cell.
std::vector<TemplateUsageRow> CWaterWaySpreadsheet::GridRows() const
{
    std::vector<TemplateUsageRow> rows(static_cast<std::size_t>(m_grid->GetNumberRows()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TemplateUsageRow& r = rows[i];
        std::string* texts[] = {&r.roadName, &r.distance, &r.north, &r.east, &r.height, &r.reach};
        for (int c = 0; c < kColumns; ++c)
            *texts[c] = Trim(m_grid->GetTextAt(c, static_cast<int>(i)));
    }
    return rows;
}

void CWaterWaySpreadsheet::LoadReaches()
{
    // Cleared before the checks, so no rows of the previous drain stay when there is nothing to
    // load.
    ClearGrid();
    const std::string drain = ShownDrain();
    platform::Storage* job = m_doc.GetJobStorage();
    if (drain.empty() || !job) return;
    std::vector<TemplateUsageRow> rows;
    // A drain without a table yet starts from its stations.
    if (drains::LoadWaterwayTable(*job, drain, rows) == drains::WaterwayLoad::NotStored) {
        OnReset();
        return;
    }
    ShowRows(rows);
}

void CWaterWaySpreadsheet::SaveReaches()
{
    const std::string drain = ShownDrain();
    if (drain.empty()) return;
    // Text still being typed lives in the cell's editor; without this step GridRows would read the
    // cell's old value.
    if (m_grid->IsCellEditControlEnabled()) m_grid->SaveEditControlValue();
    drains::SaveWaterwayTable(m_doc, drain, GridRows());
}

void CWaterWaySpreadsheet::OnDrainChange()
{
    SaveReaches();
    m_shown = m_drainBox->GetSelection();
    LoadReaches();
}

// Replaces the rows, edits included, with ones made from the drain's stations. Nothing is stored
// until SaveReaches runs. When the name matches no drain the grid stays empty.
void CWaterWaySpreadsheet::OnReset()
{
    ClearGrid();
    drains::CDrains* drains = drains::GetDrains(m_doc);
    const std::string drain = ShownDrain();
    if (!drains || drain.empty()) return;
    for (int i = 0; i < drains->GetCount(); ++i)
        if (drains->GetDrain(i).m_Name == drain) {
            ShowRows(drains::ResetWaterwayTable(drains->GetDrain(i)));
            return;
        }
}

// wxDialog calls this for OK but not for Cancel, and true lets the dialog close.
bool CWaterWaySpreadsheet::TransferDataFromWindow()
{
    SaveReaches();
    return true;
}

}  // namespace drainsui
