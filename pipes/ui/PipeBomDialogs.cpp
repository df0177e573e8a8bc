/*
 * Two dialogs edit the bills of pipes and of fittings, each either on the job's records (m_mode 0)
 * or on the part library (m_mode 1). The mode must be set before FillGrid, which loads the table
 * and shows the controls that belong to it. While a dialog is open the grid itself holds the data:
 * records are written into cells by SetRow and parsed back by RowRecord. A job dialog can open a
 * library dialog of its own class and take over the rows left in m_handOver. The templates at the
 * top carry what both kinds share.
 */
#include "pipes/ui/PipeBomDialogs.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

#include "document/BrantlowDoc.h"
#include "kit/ui/MyCug.h"
#include "pipes/PipeFlow.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "platform/Prompt.h"

namespace pipesui {

namespace {

using pipes::FittingBOM;
using pipes::PipeBOM;

// Static storage inside a function gives one override for the whole program, built on first use.
pipes::LibraryFolders& TestFolders()
{
    static pipes::LibraryFolders folders;
    return folders;
}

// Empty until a runner is set; RunPipeDialog then shows dialogs modally.
PipeDialogRunner& Runner()
{
    static PipeDialogRunner runner;
    return runner;
}

wxString Text(const std::string& s)
{
    return wxString::FromUTF8(s);
}

wxString Fixed(const char* format, double v)
{
    return wxString::Format(format, v);
}

// Takes the column before the row, the reverse of the grid's own GetCellValue(row, col), so take
// care when mixing the two.
std::string Cell(const MyCug* grid, int col, int row)
{
    return grid->GetCellValue(row, col).utf8_string();
}

// Text that does not begin with a number gives 0, as does an empty cell; "12 x" gives 12.
double CellNumber(const MyCug* grid, int col, int row)
{
    return std::atof(Cell(grid, col, row).c_str());
}

// Cells holding nothing but blanks count as empty. This test decides everywhere which rows are
// records.
bool RowEmpty(const MyCug* grid, int row, int cols)
{
    for (int c = 0; c < cols; ++c)
        if (!grid->GetCellValue(row, c).Strip(wxString::both).empty()) return false;
    return true;
}

// The rows picked: those whose far-left cell is selected, ascending.
std::vector<int> PickedRows(MyCug* grid)
{
    std::vector<int> rows;
    // A selection can come as whole rows or as single cells, so both are collected.
    const wxArrayInt whole = grid->GetSelectedRows();
    for (std::size_t i = 0; i < whole.size(); ++i) rows.push_back(whole[i]);
    int col = 0, row = 0;
    for (int more = grid->EnumFirstSelectedAt(&col, &row); more == 0;
         more = grid->EnumNextSelectedAt(&col, &row))
        if (col == 0 && row >= 0) rows.push_back(row);
    // A row found in both ways would be in the list twice; unique removes only neighbours, hence
    // the sort before it.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The first row after the last row holding anything.
int FirstFreeRow(const MyCug* grid, int cols)
{
    // Searches from the bottom, so gaps higher up are left alone: with rows 0, 1 and 5 filled the
    // result is 6, not 2.
    for (int r = grid->GetNumberRows() - 1; r >= 0; --r)
        if (!RowEmpty(grid, r, cols)) return r + 1;
    return 0;
}

// Only ever adds rows; a table that is already long enough is left as it is.
void GrowGrid(MyCug* grid, int rows)
{
    if (grid->GetNumberRows() < rows) grid->AppendRows(rows - grid->GetNumberRows());
}

// The two bills share their columns but for the pipes' colour; a dialog's
// own Column names place them in its table.
template <class Dialog, class Record>
void PutSharedCells(MyCug* grid, int row, const Record& r, bool withUsed)
{
    // TakeSharedCells later parses these texts, so the formats here set the precision that
    // survives: a price of 3.456 is shown, and read back, as 3.46.
    grid->SetCellValue(row, Dialog::kUsed, withUsed ? Fixed("%.0f", r.used) : wxString());
    grid->SetCellValue(row, Dialog::kDiam, pipes::LibraryDiameterText(r.diameter));
    grid->SetCellValue(row, Dialog::kVendor, Text(r.vendor));
    grid->SetCellValue(row, Dialog::kDescription, Text(r.description));
    grid->SetCellValue(row, Dialog::kPartCode, Text(r.partCode));
    grid->SetCellValue(row, Dialog::kLength, Fixed("%.0f", r.length));
    grid->SetCellValue(row, Dialog::kPrice, Fixed("%.2f", r.price));
}

// False for a row with nothing in it.
template <class Dialog, class Record>
bool TakeSharedCells(const MyCug* grid, int row, Record& out)
{
    if (RowEmpty(grid, row, Dialog::kCols)) return false;
    // Starts from a fresh record, so a field without a column here, such as the pipes' colour,
    // does not keep an old value. For an empty row, out is left untouched.
    out = Record{};
    out.used = CellNumber(grid, Dialog::kUsed, row);
    out.diameter = CellNumber(grid, Dialog::kDiam, row);
    out.vendor = Cell(grid, Dialog::kVendor, row);
    out.description = Cell(grid, Dialog::kDescription, row);
    out.partCode = Cell(grid, Dialog::kPartCode, row);
    out.length = CellNumber(grid, Dialog::kLength, row);
    out.price = CellNumber(grid, Dialog::kPrice, row);
    return true;
}

// The records of the rows given, those with nothing in them passed over.
template <class Record, class Dialog>
std::vector<Record> RowRecords(const Dialog& dialog, const std::vector<int>& rows)
{
    std::vector<Record> records;
    for (int row : rows) {
        Record record;
        // The result may be shorter than the list of rows, so a record's index is not its row
        // number. OnFillPipeLengths builds its own list of rows for that reason.
        if (dialog.RowRecord(row, record)) records.push_back(std::move(record));
    }
    return records;
}

// Every row of the table as a record, the cell being typed in included.
template <class Record, class Dialog>
std::vector<Record> AllRecords(const Dialog& dialog)
{
    MyCug* grid = dialog.GetGrid();
    // Text still in the cell editor is not in the table yet; without this step, pressing OK or a
    // button in the middle of typing would lose it.
    if (grid->IsCellEditControlEnabled()) grid->SaveEditControlValue();
    std::vector<int> rows;
    for (int r = 0; r < grid->GetNumberRows(); ++r) rows.push_back(r);
    return RowRecords<Record>(dialog, rows);
}

// The records from `first` on, the table grown to `atLeast` rows and to 100
// past the last record.
template <class Dialog, class Record>
void PutRecords(Dialog& dialog, int first, const std::vector<Record>& records, bool withUsed,
                int atLeast)
{
    // Leaves blank rows to type in below the records. Three records put at row 12 with atLeast 0
    // occupy rows 12 to 14 and make the table at least 12 + 3 + 100 = 115 rows long.
    GrowGrid(dialog.GetGrid(),
             std::max<int>(atLeast, first + static_cast<int>(records.size()) + 100));
    for (std::size_t i = 0; i < records.size(); ++i)
        dialog.SetRow(first + static_cast<int>(i), records[i], withUsed);
}

// The rows a library-mode dialog of the same kind hands back, put after the
// last row of the job's table that holds anything.
template <class Dialog>
void TakeFromLibrary(Dialog& job, CBrantlowDoc& doc)
{
    Dialog library(doc, &job);
    // Set between construction and running, because FillGrid reads the mode when it loads the
    // table.
    library.m_mode = 1;
    // wxID_OK alone is not enough: the library's own OK button also returns it after saving, with
    // m_handOver empty, and then the job's table gets nothing.
    if (RunPipeDialog(library) != wxID_OK || library.m_handOver.empty()) return;
    // The Used column stays blank for these rows, since nothing of them has been allotted in this
    // job yet.
    PutRecords(job, FirstFreeRow(job.GetGrid(), Dialog::kCols), library.m_handOver, false, 0);
    job.GetGrid()->ForceRefresh();
}

void SetupGrid(MyCug* grid, const std::vector<const char*>& headings,
               const std::vector<int>& widths)
{
    // widths must have at least as many entries as headings, as it is indexed by the same counter.
    for (std::size_t c = 0; c < headings.size(); ++c) {
        grid->SetColLabelValue(static_cast<int>(c), headings[c]);
        grid->SetColSize(static_cast<int>(c), widths[c]);
    }
    // One attribute object is shared by all columns through its reference count. It starts at 1,
    // SetColAttr takes over one reference per column, and the final DecRef gives up the one held
    // here. For 8 columns that is 1 + 8 - 1 = 8, one for each column.
    wxGridCellAttr* right = new wxGridCellAttr;
    right->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    for (std::size_t c = 0; c < headings.size(); ++c) {
        right->IncRef();
        grid->SetColAttr(static_cast<int>(c), right);
    }
    right->DecRef();
}

}  // namespace

// Passing folders with both paths empty switches the override off again, because LibraryFolders
// then falls back to the defaults.
void SetLibraryFoldersForTesting(const pipes::LibraryFolders& folders)
{
    TestFolders() = folders;
}

pipes::LibraryFolders LibraryFolders()
{
    const pipes::LibraryFolders& test = TestFolders();
    // One path set is enough for the override to apply as a whole; an empty second path is not
    // filled in from the defaults.
    if (!test.shared.empty() || !test.user.empty()) return test;
    return pipes::DefaultLibraryFolders();
}

void SetPipeDialogRunnerForTesting(PipeDialogRunner runner)
{
    Runner() = std::move(runner);
}

// Every nested library dialog goes through here, so a runner that is set can drive it without a
// modal loop. The value returned is treated like that of ShowModal, and a runner that presses
// buttons finds their code in the dialog's return code.
int RunPipeDialog(wxDialog& dialog)
{
    if (Runner()) return Runner()(dialog);
    return dialog.ShowModal();
}

// ---- pipes ----------------------------------------------------------------------------

struct CPipesBOMPipes::Saved {
    // The state of the job that Fill in pipe lengths can change before OK is pressed, kept so that
    // Cancel can put it back.
    std::vector<PipeBOM> records;
    double coefficient = 0;
    struct Runs {
        std::vector<double> flowLengths, flowDiameters;
        std::vector<std::uint32_t> flowColours;
        std::vector<double> sizeLengths, sizeDiameters;
        std::vector<std::uint32_t> sizeColours;
    };
    // The pointer only identifies the pipe: Restore compares it with the pipes of the network and
    // never follows it.
    std::vector<std::pair<const pipes::CPipe*, Runs>> pipes;
};

CPipesBOMPipes::CPipesBOMPipes(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxSize(1000, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, IDC_HINT,
                              "Add and or Select entries. Selected entries are added to job"),
             0, wxALL, 6);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, IDC_INTENSITY_LABEL, "Intensity"), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_intensityBox = new wxTextCtrl(this, IDC_INTENSITY, "", wxDefaultPosition, wxSize(80, -1));
    row->Add(m_intensityBox, 0, wxALL, 4);
    m_unit = new wxStaticText(this, IDC_UNIT, "mm's/day");
    row->Add(m_unit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, IDC_FILL, "Fill in pipe lengths."), 0, wxALL, 4);
    row->Add(new wxButton(this, IDC_GET, "Get Pipes from Library"), 0, wxALL, 4);
    row->Add(new wxButton(this, IDC_ADD_TO_JOB, "Add Selected To Job"), 0, wxALL, 4);
    row->Add(new wxButton(this, IDC_ADD_TO_LIBRARY, "Add Selected Pipes to Library"), 0, wxALL, 4);
    top->Add(row, 0, wxEXPAND);
    m_grid = new MyCug(this, IDC_GRID, kMinRows, kCols);
    top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFillPipeLengths(); }, IDC_FILL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetFromLibrary(); }, IDC_GET);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSelectedToJob(); }, IDC_ADD_TO_JOB);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSelectedToLibrary(); }, IDC_ADD_TO_LIBRARY);
    // Clicks in the colour column open the colour choice and are not skipped, so the grid does not
    // handle them as well. All other clicks must be skipped on, or cells could no longer be
    // selected with the mouse.
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
        if (e.GetCol() == kColor) {
            OnColourCell(e.GetRow());
            return;
        }
        e.Skip();
    });
    // The Cancel button and the window's close box both lead to OnCancel, as either way the job
    // has to be restored.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

// Defined here rather than in the class because the destructor has to destroy m_saved, and Saved
// is a complete type only in this source.
CPipesBOMPipes::~CPipesBOMPipes() = default;

void CPipesBOMPipes::SetRow(int row, const PipeBOM& r, bool withUsed)
{
    GrowGrid(m_grid, row + 1);
    PutSharedCells<CPipesBOMPipes>(m_grid, row, r, withUsed);
    // The cell's background is where the colour is stored, and RowRecord reads it from there.
    // SetRGB and GetRGB both use a number with red in the lowest byte, so the value makes the
    // round trip unchanged.
    wxColour colour;
    colour.SetRGB(r.colour);
    m_grid->SetCellValue(row, kColor, "Color");
    m_grid->SetCellBackgroundColour(row, kColor, colour);
    // Text in the colour of its background cannot be seen, so the cell looks like a plain swatch.
    m_grid->SetCellTextColour(row, kColor, colour);
}

bool CPipesBOMPipes::RowRecord(int row, PipeBOM& out) const
{
    if (!TakeSharedCells<CPipesBOMPipes>(m_grid, row, out)) return false;
    out.colour = static_cast<std::uint32_t>(m_grid->GetCellBackgroundColour(row, kColor).GetRGB());
    return true;
}

std::vector<PipeBOM> CPipesBOMPipes::TableRecords() const
{
    return AllRecords<PipeBOM>(*this);
}

std::vector<int> CPipesBOMPipes::SelectedRows() const
{
    return PickedRows(m_grid);
}

void CPipesBOMPipes::FillGrid()
{
    // Filling twice would overwrite what the user typed, and a second Snapshot would record
    // lengths already filled in, leaving Cancel nothing older to return to.
    if (m_filled) return;
    m_filled = true;
    const bool library = m_mode == 1;
    for (int id :
         {IDC_FILL, IDC_INTENSITY_LABEL, IDC_INTENSITY, IDC_UNIT, IDC_GET, IDC_ADD_TO_LIBRARY})
        if (wxWindow* w = FindWindow(id)) w->Show(!library);
    if (wxWindow* w = FindWindow(IDC_HINT)) w->Show(library);
    if (wxWindow* w = FindWindow(IDC_ADD_TO_JOB)) w->Show(library);
    m_unit->SetLabel(m_doc.m_nLengthUnit2 != 0 ? "inch's/day" : "mm's/day");
    SetupGrid(m_grid,
              {library ? "" : "Used", "Diam", "Color", "Vendor", "Description", "Part Code",
               "Length", "Price"},
              {60, 60, 100, 150, 300, 100, 100, 100});
    // Replaces the right-aligned attribute that SetupGrid gave this column, so it must come after
    // that call. Read-only keeps the user from typing over the swatch text; the colour changes
    // through OnColourCell.
    m_grid->SetColAttr(kColor, [] {
        auto* a = new wxGridCellAttr;
        a->SetReadOnly();
        a->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        return a;
    }());

    pipes::CPipes* network = pipes::GetPipes(m_doc);
    if (library) {
        std::vector<PipeBOM> rows;
        std::string error;
        // A library that cannot be read leaves an empty table after the message, and the dialog
        // remains usable.
        if (!pipes::ReadPipeLibrary(LibraryFolders(), rows, error))
            platform::CurrentPrompt().Message(pipes::kCantOpenPipeLibrary);
        else
            PutRecords(*this, 0, rows, false, kMinRows);
    } else if (network) {
        // Taken before the user can press any button, so it holds the job as it was when the
        // dialog opened. Library mode needs none, because it does not touch the job.
        Snapshot();
        PutRecords(*this, 0, network->pipeRecords, true, kMinRows);
        m_intensity = network->GetDrainageCoefficient();
        m_intensityBox->ChangeValue(wxString::Format("%g", m_intensity));
    }
    m_grid->FitToWindow(0, kCols - 1);
    Layout();
}

void CPipesBOMPipes::Snapshot()
{
    pipes::CPipes* network = pipes::GetPipes(m_doc);
    if (!network) return;
    // Everything is copied by value, as the network's own vectors are overwritten later.
    m_saved = std::make_unique<Saved>();
    m_saved->records = network->pipeRecords;
    m_saved->coefficient = network->GetDrainageCoefficient();
    for (const auto& p : network->pipes)
        m_saved->pipes.push_back({p.get(),
                                  {p->flowRunLengths, p->flowRunDiameters, p->flowRunColours,
                                   p->sizeRunLengths, p->sizeRunDiameters, p->sizeRunColours}});
}

void CPipesBOMPipes::Restore()
{
    pipes::CPipes* network = pipes::GetPipes(m_doc);
    // Does nothing without a snapshot, which is the case when FillGrid has not run for a job with
    // a network.
    if (!network || !m_saved) return;
    network->pipeRecords = m_saved->records;
    network->SetDrainageCoefficient(m_saved->coefficient);
    // Pipes are matched by identity and not by position, so a changed order does no harm, and a
    // saved pipe that is no longer in the network is passed over.
    for (const auto& [pipe, runs] : m_saved->pipes)
        for (const auto& p : network->pipes)
            if (p.get() == pipe) {
                p->flowRunLengths = runs.flowLengths;
                p->flowRunDiameters = runs.flowDiameters;
                p->flowRunColours = runs.flowColours;
                p->sizeRunLengths = runs.sizeLengths;
                p->sizeRunDiameters = runs.sizeDiameters;
                p->sizeRunColours = runs.sizeColours;
            }
}

void CPipesBOMPipes::OnCancel()
{
    if (m_mode == 0) Restore();
    EndWith(wxID_CANCEL);
}

void CPipesBOMPipes::EndWith(int code)
{
    // EndModal may be called only while the dialog runs modally. When a runner drives the dialog
    // instead, the code is stored for it to read with GetReturnCode.
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

bool CPipesBOMPipes::TransferDataFromWindow()
{
    // The table is read once for both modes, and the result replaces the whole library or the
    // whole list of the job, so a row the user has cleared is gone afterwards.
    const std::vector<PipeBOM> records = TableRecords();
    if (m_mode == 1) {
        std::string written, error;
        if (!pipes::WritePipeLibrary(LibraryFolders(), records, written, error)) {
            platform::CurrentPrompt().Message(std::string(pipes::kCantOpenPipeLibrary) + "\n" +
                                              error);
            return false;  // the dialog stays open
        }
        return true;
    }
    if (pipes::CPipes* network = pipes::GetPipes(m_doc)) {
        network->pipeRecords = records;
        m_doc.SetModifiedFlag(true);
    }
    m_intensity = std::atof(m_intensityBox->GetValue().utf8_string().c_str());
    return true;
}

void CPipesBOMPipes::OnFillPipeLengths()
{
    pipes::CPipes* network = pipes::GetPipes(m_doc);
    if (m_mode != 0 || !network) return;
    // No length is sized on no drained area: the catchments are not kept in
    // the job file, so after a reopen they must be calculated again first.
    if (const std::vector<std::string> undrained = pipes::PipesWithoutDrainedArea(*network);
        !undrained.empty()) {
        platform::CurrentPrompt().Message(pipes::NoDrainedAreaMessage(undrained));
        return;
    }
    // Read from the box on each press, so a changed intensity counts without closing the dialog
    // first.
    m_intensity = std::atof(m_intensityBox->GetValue().utf8_string().c_str());
    // Must come before the rows are listed, because it also commits the cell being edited, which
    // may turn an empty row into a filled one.
    std::vector<PipeBOM> records = TableRecords();
    std::vector<int> rows;  // the table row of each record
    // Uses the same emptiness test as TableRecords, which keeps rows and records in step: with
    // rows 0 and 2 filled and row 1 empty, records 0 and 1 belong to rows 0 and 2.
    for (int r = 0; r < m_grid->GetNumberRows(); ++r)
        if (!RowEmpty(m_grid, r, kCols)) rows.push_back(r);
    std::vector<double> sizes;
    for (const PipeBOM& record : records) sizes.push_back(record.diameter);
    std::vector<double> used;
    double unallocated = 0;
    pipes::AllocatePipeLengths(*network, m_doc, m_intensity, sizes, used, unallocated);
    // Clears old results in every row, so a size that gets no length this time does not keep its
    // earlier figure. The row list is already made, so blanking cells cannot shift it.
    for (int r = 0; r < m_grid->GetNumberRows(); ++r) m_grid->SetCellValue(r, kUsed, "");
    for (std::size_t i = 0; i < records.size(); ++i) {
        // used is indexed like sizes, and so like records: entry i is the length allotted to
        // record i. A zero is stored in the record but leaves the cell blank.
        records[i].used = used[i];
        if (used[i] > 0) m_grid->SetCellValue(rows[i], kUsed, Fixed("%.1f", used[i]));
    }
    // Remainders up to 0.1 are passed over in silence: 0.04 gives no message, 0.5 does.
    if (unallocated > 0.1)
        platform::CurrentPrompt().Message(
            wxString::Format(pipes::kUnallocated, unallocated).utf8_string());
    m_grid->ForceRefresh();
    // The runs take the sizes as the table shows them now (Cancel puts the
    // job back as it was).
    network->pipeRecords = records;
    // The records must be in the network before this call, so that the runs are rounded to the
    // sizes just read and not to the earlier list.
    network->RoundToPipeSizes();
    m_doc.SetModifiedFlag(true);
    const std::vector<pipes::RunBeyondSizes> beyond = pipes::RunsBeyondPipeSizes(*network, m_doc);
    if (!beyond.empty()) {
        double largest = 0;
        // Sizes can be in any order in the table, so the largest is searched for. It stays 0 when
        // the table has no records.
        for (double d : sizes) largest = std::max(largest, d);
        platform::CurrentPrompt().Message(
            pipes::RunsBeyondPipeSizesMessage(beyond, largest, m_doc.m_nLengthUnit2 != 0));
    }
}

void CPipesBOMPipes::OnGetFromLibrary()
{
    if (m_mode == 0) TakeFromLibrary(*this, m_doc);
}

void CPipesBOMPipes::OnAddSelectedToJob()
{
    if (m_mode != 1) return;
    // Blank rows in the selection are dropped. If nothing is left, the dialog still closes with
    // OK, and TakeFromLibrary adds nothing.
    m_handOver = RowRecords<PipeBOM>(*this, SelectedRows());
    // Back to the job's table; the library is not written.
    EndWith(wxID_OK);
}

void CPipesBOMPipes::OnAddSelectedToLibrary()
{
    if (m_mode != 0) return;
    // Rows are picked by their far-left cell or as whole rows, so a selection elsewhere in the
    // table counts as none and brings the message.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        platform::CurrentPrompt().Message(pipes::kNoRowsSelected);
        return;
    }
    m_handOver = RowRecords<PipeBOM>(*this, rows);
    std::string written, error;
    // Adds to the library file straight away, independent of how this dialog is closed later;
    // Cancel does not take it back.
    if (!pipes::AppendPipeLibrary(LibraryFolders(), m_handOver, written, error))
        platform::CurrentPrompt().Message(std::string(pipes::kCantOpenPipeLibrary) + "\n" + error);
}

void CPipesBOMPipes::OnColourCell(int row, const std::function<bool(wxColour&)>& choose)
{
    if (row < 0 || row >= m_grid->GetNumberRows()) return;
    wxColour colour = m_grid->GetCellBackgroundColour(row, kColor);
    bool chosen = false;
    // A caller can pass its own choice in place of the colour dialog. It receives the current
    // colour, may change it, and returns false to leave the cell as it is.
    if (choose) {
        chosen = choose(colour);
    } else {
        wxColourData data;
        data.SetColour(colour);
        wxColourDialog dialog(this, &data);
        if (dialog.ShowModal() == wxID_OK) {
            colour = dialog.GetColourData().GetColour();
            chosen = true;
        }
    }
    if (!chosen) return;
    // The text also makes the row count as filled, so colouring an otherwise blank row turns it
    // into a record.
    m_grid->SetCellValue(row, kColor, "Color");
    m_grid->SetCellBackgroundColour(row, kColor, colour);
    m_grid->SetCellTextColour(row, kColor, colour);
    m_grid->ForceRefresh();
}

// ---- fittings ----------------------------------------------------------------------------

CPipesBOMFittings::CPipesBOMFittings(CBrantlowDoc& doc, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxSize(900, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, IDC_GET, "Get Fittings from Library"), 0, wxALL, 4);
    row->Add(new wxButton(this, IDC_ADD_TO_JOB, "Add Selected To Job"), 0, wxALL, 4);
    row->Add(new wxButton(this, IDC_ADD_TO_LIBRARY, "Add Selected Fittings to Library"), 0, wxALL,
             4);
    top->Add(row, 0, wxEXPAND);
    m_grid = new MyCug(this, IDC_GRID, kMinRows, kCols);
    top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    // No handlers for Cancel or closing are needed here, unlike for pipes: the job's fittings
    // change only in TransferDataFromWindow, so the dialog's default handling has nothing to undo.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetFromLibrary(); }, IDC_GET);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSelectedToJob(); }, IDC_ADD_TO_JOB);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddSelectedToLibrary(); }, IDC_ADD_TO_LIBRARY);
}

void CPipesBOMFittings::SetRow(int row, const FittingBOM& r, bool withUsed)
{
    GrowGrid(m_grid, row + 1);
    PutSharedCells<CPipesBOMFittings>(m_grid, row, r, withUsed);
}

bool CPipesBOMFittings::RowRecord(int row, FittingBOM& out) const
{
    // The shared columns are the whole record here; there is no colour to add as there is for
    // pipes.
    return TakeSharedCells<CPipesBOMFittings>(m_grid, row, out);
}

std::vector<FittingBOM> CPipesBOMFittings::TableRecords() const
{
    return AllRecords<FittingBOM>(*this);
}

std::vector<int> CPipesBOMFittings::SelectedRows() const
{
    return PickedRows(m_grid);
}

void CPipesBOMFittings::FillGrid()
{
    // Loads once only, so that a repeated call cannot replace rows the user has edited.
    if (m_filled) return;
    m_filled = true;
    const bool library = m_mode == 1;
    if (wxWindow* w = FindWindow(IDC_GET)) w->Show(!library);
    if (wxWindow* w = FindWindow(IDC_ADD_TO_JOB)) w->Show(library);
    SetupGrid(m_grid, {"Used", "Diam", "Vendor", "Description", "Part Code", "Length", "Price"},
              {60, 60, 100, 300, 100, 100, 100});
    if (library) {
        std::vector<FittingBOM> rows;
        std::string error;
        if (!pipes::ReadFittingLibrary(LibraryFolders(), rows, error))
            platform::CurrentPrompt().Message(pipes::kCantOpenFittingLibrary);
        else
            PutRecords(*this, 0, rows, false, kMinRows);
    } else if (pipes::CPipes* network = pipes::GetPipes(m_doc)) {
        PutRecords(*this, 0, network->fittingRecords, true, kMinRows);
    }
    m_grid->FitToWindow(0, kCols - 1);
    Layout();
}

bool CPipesBOMFittings::TransferDataFromWindow()
{
    const std::vector<FittingBOM> records = TableRecords();
    if (m_mode == 1) {
        std::string written, error;
        if (!pipes::WriteFittingLibrary(LibraryFolders(), records, written, error)) {
            platform::CurrentPrompt().Message(std::string(pipes::kCantOpenFittingLibrary) + "\n" +
                                              error);
            // Returning false keeps the dialog open, so the edited rows are not lost when the
            // library cannot be written.
            return false;
        }
        return true;
    }
    if (pipes::CPipes* network = pipes::GetPipes(m_doc)) {
        network->fittingRecords = records;
        m_doc.SetModifiedFlag(true);
    }
    return true;
}

void CPipesBOMFittings::OnGetFromLibrary()
{
    if (m_mode == 0) TakeFromLibrary(*this, m_doc);
}

void CPipesBOMFittings::OnAddSelectedToJob()
{
    if (m_mode != 1) return;
    // Ending the dialog directly bypasses TransferDataFromWindow, so edits made in the library
    // table are handed over with the picked rows but not saved to the library.
    m_handOver = RowRecords<FittingBOM>(*this, SelectedRows());
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

void CPipesBOMFittings::OnAddSelectedToLibrary()
{
    if (m_mode != 0) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        platform::CurrentPrompt().Message(pipes::kNoRowsSelected);
        return;
    }
    // The records are taken as the table shows them, including edits not yet accepted into the job
    // with OK.
    m_handOver = RowRecords<FittingBOM>(*this, rows);
    std::string written, error;
    if (!pipes::AppendFittingLibrary(LibraryFolders(), m_handOver, written, error))
        platform::CurrentPrompt().Message(std::string(pipes::kCantCreateFittingLibrary) + "\n" +
                                          error);
}

}  // namespace pipesui
