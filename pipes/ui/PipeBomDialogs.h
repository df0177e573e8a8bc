// The bills of material of the pipe network in a table each:
//   CPipesBOMPipes     "Enter pipe sizes to use.": the job's pipe sizes (or,
//                      in library mode, the machine's pipe library), the
//                      drainage coefficient, and "Fill in pipe lengths.",
//                      which gives each size the length of pipe it carries;
//   CPipesBOMFittings  "Enter pipe fittings used.": the job's fittings (or
//                      the fitting library).
// A job-mode dialog takes rows from its library (a library-mode dialog of
// the same kind hands back the rows picked in it) and adds its selected rows
// to the library. OK keeps the table: every row with anything in it, as
// many rows as there are (the table grows to hold a library of any length).
// Cancel keeps the job as it was when the dialog opened, also after "Fill in
// pipe lengths.".
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pipes/PipeBom.h"

class CBrantlowDoc;
class MyCug;
class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace pipesui {

// The folders of the libraries; tests put folders of their own in place
// (an empty value restores the program's).
void SetLibraryFoldersForTesting(const pipes::LibraryFolders& folders);
pipes::LibraryFolders LibraryFolders();

// Shows a dialog of the bills of material or the pipe report modally; tests
// put a runner of their own in its place (null restores ShowModal).
using PipeDialogRunner = std::function<int(wxDialog&)>;
void SetPipeDialogRunnerForTesting(PipeDialogRunner runner);
int RunPipeDialog(wxDialog& dialog);

class CPipesBOMPipes : public wxDialog {
public:
    enum {
        IDD = 433,
        IDC_FILL = 287,
        IDC_INTENSITY_LABEL = 1104,
        IDC_HINT = 1106,
        IDC_UNIT = 1193,
        IDC_INTENSITY = 1194,
        IDC_GET = 1195,
        IDC_ADD_TO_JOB = 1196,
        IDC_ADD_TO_LIBRARY = 1197,
        IDC_GRID = 1296,
    };
    enum Column { kUsed, kDiam, kColor, kVendor, kDescription, kPartCode, kLength, kPrice, kCols };
    static constexpr const char* kCaption = "Enter pipe sizes to use.";
    static constexpr int kMinRows = 2000;

    // Job mode (0); set m_mode to 1 before showing for library mode.
    CPipesBOMPipes(CBrantlowDoc& doc, wxWindow* parent);
    ~CPipesBOMPipes() override;

    // Builds and fills the table for the mode (once, when first shown).
    void FillGrid();
    bool TransferDataToWindow() override
    {
        FillGrid();
        return true;
    }
    bool TransferDataFromWindow() override;

    void OnFillPipeLengths();
    void OnGetFromLibrary();
    void OnAddSelectedToJob();
    void OnAddSelectedToLibrary();
    // The colour chooser of a Color cell; `choose` picks the colour (the
    // system's colour dialog when not given).
    void OnColourCell(int row, const std::function<bool(wxColour&)>& choose = {});

    // The row as a record (null when every cell is empty); the table's rows.
    bool RowRecord(int row, pipes::PipeBOM& out) const;
    std::vector<pipes::PipeBOM> TableRecords() const;
    void SetRow(int row, const pipes::PipeBOM& r, bool withUsed);
    std::vector<int> SelectedRows() const;

    MyCug* GetGrid() const { return m_grid; }
    void EndWith(int code);

    std::uint8_t m_mode = 0;
    double m_intensity = 0;
    // The rows a library-mode dialog hands back.
    std::vector<pipes::PipeBOM> m_handOver;

private:
    void Snapshot();
    void Restore();
    void OnCancel();

    CBrantlowDoc& m_doc;
    MyCug* m_grid = nullptr;
    wxTextCtrl* m_intensityBox = nullptr;
    wxStaticText* m_unit = nullptr;
    bool m_filled = false;
    // The job as the dialog found it, for Cancel.
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

class CPipesBOMFittings : public wxDialog {
public:
    enum {
        IDD = 1342,
        IDC_GET = 1195,
        IDC_ADD_TO_JOB = 1196,
        IDC_ADD_TO_LIBRARY = 1197,
        IDC_GRID = 1296,
    };
    enum Column { kUsed, kDiam, kVendor, kDescription, kPartCode, kLength, kPrice, kCols };
    static constexpr const char* kCaption = "Enter pipe fittings used.";
    static constexpr int kMinRows = 2000;

    CPipesBOMFittings(CBrantlowDoc& doc, wxWindow* parent);

    void FillGrid();
    bool TransferDataToWindow() override
    {
        FillGrid();
        return true;
    }
    bool TransferDataFromWindow() override;

    void OnGetFromLibrary();
    void OnAddSelectedToJob();
    void OnAddSelectedToLibrary();

    bool RowRecord(int row, pipes::FittingBOM& out) const;
    std::vector<pipes::FittingBOM> TableRecords() const;
    void SetRow(int row, const pipes::FittingBOM& r, bool withUsed);
    std::vector<int> SelectedRows() const;

    MyCug* GetGrid() const { return m_grid; }

    std::uint8_t m_mode = 0;
    std::vector<pipes::FittingBOM> m_handOver;

private:
    CBrantlowDoc& m_doc;
    MyCug* m_grid = nullptr;
    bool m_filled = false;
};

}  // namespace pipesui
