/*
 * Three dialogs that take numbers typed as text: a plan alignment, a grade line, and nine batter
 * and width limits. The two table dialogs fill a grid from the caller's lists in their
 * constructors; at OK ReadTableRows checks the grid and hands back trimmed rows, from which the
 * lists are rebuilt. The batter dialog moves its array to and from its boxes in the two transfer
 * methods. Each checks into a local copy first, so a refused OK leaves the dialog's values as they
 * were.
 */
#include "drains/ui/ProfileDialogs.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cctype>

#include "kit/ui/MyCug.h"
#include "kit/ui/NumberBoxes.h"
#include "platform/Prompt.h"

namespace drainsui {

namespace {

// Both texts are format strings: the arguments given in ReadTableRows must keep this order, the
// row number first and then the column's name.
constexpr const char* kHalfRow = "Row %d has no %s: fill in the row or clear it.";
constexpr const char* kNotNumber = "Row %d: the %s \"%s\" is not a number.";

MyCug* MakeGrid(wxDialog* dialog, int id, int rows, const std::vector<std::string>& names)
{
    auto* grid = new MyCug(dialog, id, rows, static_cast<int>(names.size()));
    for (std::size_t c = 0; c < names.size(); ++c)
        grid->SetColLabelValue(static_cast<int>(c), names[c]);
    return grid;
}

// Stops at the end of the list or of the grid, whichever comes first. A short list leaves the rows
// below it blank, and ReadTableRows passes over those.
void FillColumn(MyCug& grid, int col, const std::vector<std::string>& texts)
{
    for (std::size_t i = 0; i < texts.size() && i < static_cast<std::size_t>(grid.GetNumberRows());
         ++i)
        grid.SetCellValue(static_cast<int>(i), col, wxString::FromUTF8(texts[i]));
}

void LayOut(wxDialog* dialog, wxWindow* body)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 6);
    top->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog->SetSizer(top);
}

std::string Lower(std::string s)
{
    // std::tolower is undefined for a negative char, which a UTF-8 byte can be, hence the step
    // through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ReadTableRows(MyCug& grid, const TableColumns& columns,
                   std::vector<std::vector<std::string>>& rows)
{
    // A cell still being typed in has its new text in the editor only; without this the last entry
    // would be missed at OK.
    if (grid.IsCellEditControlEnabled()) grid.SaveEditControlValue();
    const int width = columns.required + columns.optional;
    std::vector<std::vector<std::string>> read;
    for (int r = 0; r < grid.GetNumberRows(); ++r) {
        std::vector<std::string> texts;
        int filled = 0, required = 0;
        for (int c = 0; c < width; ++c) {
            texts.push_back(grid.GetCellValue(r, c).Strip(wxString::both).utf8_string());
            if (!texts.back().empty()) {
                ++filled;
                if (c < columns.required) ++required;
            }
        }
        if (filled == 0) continue;
        // At least one required text is empty here, so the search below stops within the required
        // columns. With two required and only the second typed, missing stays 0 and the first
        // column's name is told.
        if (required < columns.required) {
            int missing = 0;
            while (!texts[missing].empty()) ++missing;
            platform::CurrentPrompt().Message(
                wxString::Format(kHalfRow, r, Lower(columns.names[missing])).utf8_string());
            return false;
        }
        for (int c = 0; c < width; ++c) {
            // Only an optional column can still be empty at this point. It takes emptyOptional as
            // it stands, without the number check.
            if (texts[c].empty()) {
                texts[c] = columns.emptyOptional;
                continue;
            }
            if (!core::ParseNumber(texts[c])) {
                platform::CurrentPrompt().Message(
                    wxString::Format(kNotNumber, r, Lower(columns.names[c]), texts[c])
                        .utf8_string());
                return false;
            }
        }
        read.push_back(std::move(texts));
    }
    // Handed over only once the whole grid has passed, so a refusal leaves the caller's rows
    // untouched.
    rows = std::move(read);
    return true;
}

// ---- Profile Alignment --------------------------------------------------------------------

CProfileAlignment::CProfileAlignment(wxWindow* parent, bool heights,
                                     const std::vector<std::string>& east,
                                     const std::vector<std::string>& north,
                                     const std::vector<std::string>& height)
    : wxDialog(parent, IDD, "Profile Alignment", wxDefaultPosition, wxSize(620, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_east(east),
      m_north(north),
      m_height(height),
      m_heights(heights)
{
    std::vector<std::string> names{"East", "North"};
    if (heights) names.push_back("Height");
    m_grid = MakeGrid(this, IDC_GRID, kRows, names);
    FillColumn(*m_grid, 0, east);
    FillColumn(*m_grid, 1, north);
    if (heights) FillColumn(*m_grid, 2, height);
    LayOut(this, m_grid);
}

bool CProfileAlignment::TransferDataFromWindow()
{
    TableColumns columns;
    columns.required = 2;
    // Without heights just two columns are read, so the third name below goes unused and a row has
    // no third text.
    columns.optional = m_heights ? 1 : 0;
    columns.names = {"East", "North", "Height"};
    columns.emptyOptional = "0.0";
    std::vector<std::vector<std::string>> rows;
    if (!ReadTableRows(*m_grid, columns, rows)) return false;
    m_east.clear();
    m_north.clear();
    m_height.clear();
    for (const auto& row : rows) {
        m_east.push_back(row[0]);
        m_north.push_back(row[1]);
        // The height list gets an entry for each row even without heights, which keeps the three
        // lists the same length.
        m_height.push_back(m_heights ? row[2] : std::string());
    }
    return true;
}

// ---- Profile Design -----------------------------------------------------------------------

CProfileDesignTable::CProfileDesignTable(wxWindow* parent,
                                         const std::vector<std::string>& distances,
                                         const std::vector<std::string>& heights)
    : wxDialog(parent, IDD, "Profile Design", wxDefaultPosition, wxSize(620, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_distances(distances),
      m_heights(heights)
{
    m_grid = MakeGrid(this, IDC_GRID, kRows, {"Distance", "Design"});
    FillColumn(*m_grid, 0, distances);
    FillColumn(*m_grid, 1, heights);
    LayOut(this, m_grid);
}

bool CProfileDesignTable::TransferDataFromWindow()
{
    TableColumns columns;
    columns.names = {"Distance", "Design height"};
    std::vector<std::vector<std::string>> rows;
    if (!ReadTableRows(*m_grid, columns, rows)) return false;
    m_distances.clear();
    m_heights.clear();
    for (const auto& row : rows) {
        m_distances.push_back(row[0]);
        m_heights.push_back(row[1]);
    }
    return true;
}

// ---- Variable batters ---------------------------------------------------------------------

namespace {

constexpr const char* kRowNames[] = {"up batter", "down batter", "width"};
constexpr const char* kColumnNames[] = {"min", "preferred", "max"};

}  // namespace

CDrainVariableBatter::CDrainVariableBatter(wxWindow* parent)
    : wxDialog(parent, IDD, "Variable grade to minimise haul distance")
{
    auto* grid = new wxFlexGridSizer(4, 4, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, wxEmptyString));
    for (const char* c : kColumnNames)
        grid->Add(new wxStaticText(this, wxID_ANY, c), 0, wxALIGN_CENTER_HORIZONTAL);
    for (int r = 0; r < 3; ++r) {
        grid->Add(new wxStaticText(this, wxID_ANY, kRowNames[r]), 0, wxALIGN_CENTER_VERTICAL);
        // The id runs on from IDC_UP_MIN by row and column: the greatest down batter is 1117 + 3 *
        // 1 + 2 = 1122. The loops further down rely on it, as box IDC_UP_MIN + i belongs to
        // m_values[i].
        for (int c = 0; c < 3; ++c)
            grid->Add(new wxTextCtrl(this, IDC_UP_MIN + 3 * r + c, wxEmptyString, wxDefaultPosition,
                                     wxSize(90, -1)),
                      0, wxEXPAND);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
}

wxTextCtrl* CDrainVariableBatter::Box(int id) const
{
    return dynamic_cast<wxTextCtrl*>(FindWindow(id));
}

// Boxes 0 to 5 are the two batter rows, 6 to 8 the width row. This runs from TransferDataToWindow,
// not the constructor, because the caller sets m_grades in between.
void CDrainVariableBatter::EnableRows()
{
    for (int i = 0; i < 9; ++i)
        if (wxTextCtrl* box = Box(IDC_UP_MIN + i)) box->Enable(m_grades ? i < 6 : i >= 6);
}

bool CDrainVariableBatter::TransferDataToWindow()
{
    for (int i = 0; i < 9; ++i)
        if (wxTextCtrl* box = Box(IDC_UP_MIN + i)) kit::ShowPlainNumber(box, m_values[i]);
    EnableRows();
    return true;
}

bool CDrainVariableBatter::TransferDataFromWindow()
{
    std::array<double, 9> values = m_values;
    for (int i = 0; i < 9; ++i) {
        wxTextCtrl* box = Box(IDC_UP_MIN + i);
        if (!box) continue;
        if (!box->IsEnabled()) {
            // A disabled box is read without a field name and no result is looked at, so it cannot
            // hold up OK.
            kit::TakeNumber(box, values[i]);
            continue;
        }
        // Box 4 gives row 4 / 3 = 1 and column 4 % 3 = 1, so it is told as "down batter
        // preferred".
        const std::string field = std::string(kRowNames[i / 3]) + " " + kColumnNames[i % 3];
        if (!kit::ReadNumber(box, field, values[i])) return false;
    }
    m_values = values;
    return true;
}

}  // namespace drainsui
