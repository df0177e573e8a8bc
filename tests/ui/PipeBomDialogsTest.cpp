// The bills of material for real under Xvfb: a 5,000-row library through
// the library-mode dialog and back, the job's sizes with their vendors, Fill
// in pipe lengths with a real Cancel, rows taken from the library and added
// to it, with screenshots.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "document/BrantlowDoc.h"
#include "kit/ui/MyCug.h"
#include "pipes/PipeBom.h"
#include "pipes/PipeJobParts.h"
#include "pipes/Pipes.h"
#include "pipes/ui/PipeBomDialogs.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "tests/support/PipeGradeNetwork.h"

namespace pipebomuitest {

using pipes::FittingBOM;
using pipes::PipeBOM;
using pipesui::CPipesBOMFittings;
using pipesui::CPipesBOMPipes;

namespace fs = std::filesystem;

// Binary mode keeps every byte as written, so two reads of one file compare byte for byte. A path
// that cannot be opened gives an empty string rather than an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a job or library row whose colour, length and price are fixed, so that tests differ only
// in size, description and vendor.
PipeBOM Size(double d, const std::string& description, const std::string& vendor = "Acme")
{
    PipeBOM r;
    r.diameter = d;
    // The low byte is red, as in wxColour::GetRGB, so this is pure red. The job test reads the
    // Color cell's background back against the same number.
    r.colour = 0x0000FF;
    r.vendor = vendor;
    r.description = description;
    // The cast drops any fraction: 100 gives "P100".
    r.partCode = "P" + std::to_string(static_cast<int>(d));
    r.length = 6;
    r.price = 12.5;
    return r;
}

class PipeBomDialogsTest : public ::testing::Test {
protected:
    // The settings, the prompt and the pipe job parts are put in place before the document is
    // constructed, since Network() relies on GetPipes finding the pipes in it.
    void SetUp() override
    {
        m_settings = std::make_shared<platform::MemorySettings>();
        platform::SetCurrentSettings(m_settings);
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        pipes::RegisterPipeJobParts();
        m_doc = std::make_unique<CBrantlowDoc>();
        char pattern[] = "/tmp/pipe-bom-ui-XXXXXX";
        // mkdtemp writes the unique name into the X's, so the pattern has to be a writable array.
        // A failed ASSERT here keeps the test body from running.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folders = {m_root + "/shared/", m_root + "/user/"};
        // The dialogs now read and write the same temporary folders that the tests pass to the
        // library functions themselves.
        pipesui::SetLibraryFoldersForTesting(m_folders);
    }
    // The hooks are process-wide, so each is reset here or it would reach into the next test.
    // remove_all takes an error_code so that a failed cleanup does not throw, and the last Pump
    // handles events still queued.
    void TearDown() override
    {
        pipesui::SetPipeDialogRunnerForTesting({});
        pipesui::SetLibraryFoldersForTesting({});
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        std::error_code ec;
        fs::remove_all(m_root, ec);
        uitest::Pump();
    }
    pipes::CPipes& Network() { return *pipes::GetPipes(*m_doc); }
    // Shown modeless, so the test body goes on and works the dialog line by line. The 150 ms of
    // pumping give it time to paint before a picture is taken.
    static void Show(wxDialog& d)
    {
        d.TransferDataToWindow();
        d.Show();
        uitest::Pump(std::chrono::milliseconds(150));
    }
    // Hands the event straight to the button, from where it propagates up to the dialog. The
    // handlers have run by the time this returns, so results can be checked on the next line.
    static void Press(wxDialog& d, int id)
    {
        wxWindow* button = d.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent ev(wxEVT_BUTTON, id);
        ev.SetEventObject(button);
        button->ProcessWindowEvent(ev);
    }
    // Clears first and then adds row by row, so exactly the given rows end up selected.
    static void SelectRows(MyCug* grid, std::initializer_list<int> rows)
    {
        grid->ClearSelection();
        for (int r : rows) grid->SelectRow(r, true);
    }

    std::shared_ptr<platform::MemorySettings> m_settings;
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    std::unique_ptr<CBrantlowDoc> m_doc;
    std::string m_root;
    pipes::LibraryFolders m_folders;
};

TEST_F(PipeBomDialogsTest, AFiveThousandRowLibrarySurvivesTheDialog)
{
    std::vector<PipeBOM> rows;
    for (int i = 0; i < 5000; ++i) {
        // Diameters run from 50 to 449 and repeat. Every ninth row has no description: row 9 is
        // size 59 with an empty one, row 10 is "Pipe 10".
        PipeBOM r = Size(50 + i % 400, i % 9 == 0 ? "" : "Pipe " + std::to_string(i),
                         "Vendor " + std::to_string(i));
        // The modulus keeps the colour within 24 bits: row 4093 gives 16777207, and row 4094 wraps
        // round to 4090.
        r.colour = static_cast<std::uint32_t>(i * 4099 % 0x1000000);
        if (i % 11 == 0) r.diameter = 0.75;  // an inch size below 1
        rows.push_back(r);
    }
    std::string written, error;
    // On success `written` holds the path of the library file, which is what ReadAll takes below.
    ASSERT_TRUE(pipes::WritePipeLibrary(m_folders, rows, written, error)) << error;
    const std::string before = ReadAll(written);

    CPipesBOMPipes library(*m_doc, nullptr);
    // Mode 1 makes the dialog edit the library instead of the job's table. It is set before Show,
    // which does the transfer that fills the grid.
    library.m_mode = 1;
    Show(library);
    // At least 5,000, because the grid can have blank rows past the data; the job test types a new
    // size into such a row.
    EXPECT_GE(library.GetGrid()->GetNumberRows(), 5000);
    EXPECT_EQ(library.GetGrid()->GetCellValue(4999, CPipesBOMPipes::kVendor), "Vendor 4999");
    // Row 0 is a multiple of 11, so its 50 was replaced by 0.75. It shows three decimals, where a
    // size of 100 shows as plain "100".
    EXPECT_EQ(library.GetGrid()->GetCellValue(0, CPipesBOMPipes::kDiam), "0.750");
    EXPECT_FALSE(library.FindWindow(CPipesBOMPipes::IDC_FILL)->IsShown());
    EXPECT_TRUE(library.FindWindow(CPipesBOMPipes::IDC_ADD_TO_JOB)->IsShown());
    EXPECT_TRUE(uitest::SaveWindowShot(&library, "PipeBom.library"));
    ASSERT_TRUE(library.TransferDataFromWindow());
    library.Hide();
    // Nothing was edited, so storing the grid must give back the same bytes, with the empty
    // descriptions, the inch sizes and the colours intact.
    EXPECT_EQ(ReadAll(written), before);

    // The fittings' library the same way.
    std::vector<FittingBOM> fittings(5000);
    for (int i = 0; i < 5000; ++i) {
        fittings[i].diameter = 100;
        fittings[i].vendor = "V";
        fittings[i].description = "Tee " + std::to_string(i);
        // A different price on each row, 0 to 4999, so swapped or lost rows would change the file.
        fittings[i].price = i;
    }
    ASSERT_TRUE(pipes::WriteFittingLibrary(m_folders, fittings, written, error)) << error;
    const std::string fittingsBefore = ReadAll(written);
    CPipesBOMFittings fittingLibrary(*m_doc, nullptr);
    fittingLibrary.m_mode = 1;
    Show(fittingLibrary);
    ASSERT_TRUE(fittingLibrary.TransferDataFromWindow());
    fittingLibrary.Hide();
    EXPECT_EQ(ReadAll(written), fittingsBefore);
}

TEST_F(PipeBomDialogsTest, JobSizesKeepTheirVendorsAndCancelUndoesTheFill)
{
    CBrantlowDoc& job = *m_doc;
    pipetest::JobView view(job);
    Network().SetView(&view);
    for (double y : {0.0, 50.0}) {
        auto p = std::make_unique<pipes::CPipe>();
        p->name = "p" + std::to_string(static_cast<int>(y));
        p->alignmentX = {0, 200};
        // Two straight, level lines of 200 each, at y 0 and y 50. Their sum of 400 is what Fill
        // has to share out below.
        p->alignmentY = {y, y};
        p->minGrade = 0.2;
        p->extraArea = 30000;
        Network().pipes.push_back(std::move(p));
    }
    Network().currentIndex = 0;
    Network().pipeRecords = {Size(100, "PVC100", "Acme"), Size(300, "PVC300", "Bolt")};

    CPipesBOMPipes dialog(job, nullptr);
    Show(dialog);
    MyCug* grid = dialog.GetGrid();
    EXPECT_EQ(grid->GetCellValue(1, CPipesBOMPipes::kVendor), "Bolt");
    EXPECT_EQ(grid->GetCellValue(0, CPipesBOMPipes::kDiam), "100");
    EXPECT_EQ(grid->GetCellValue(0, CPipesBOMPipes::kPrice), "12.50");
    EXPECT_EQ(grid->GetCellBackgroundColour(0, CPipesBOMPipes::kColor).GetRGB(), 0x0000FFu);

    // Fill: each pipe's 200 goes to the smallest size that carries it.
    Press(dialog, CPipesBOMPipes::IDC_FILL);
    double filled = 0;
    // An empty cell reads as 0 through atof, so the sum holds whether one size or both take the
    // pipes. The tolerance allows for the rounding of the cell text.
    for (int r : {0, 1}) filled += std::atof(grid->GetCellValue(r, 0).utf8_string().c_str());
    EXPECT_NEAR(filled, 400, 0.05);
    // Fill changes the network at once, before any OK, which is why Cancel has something to undo.
    EXPECT_FALSE(Network().GetPipe(0).sizeRunLengths.empty());
    EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "PipeBom.filled"));
    // Cancel: the job as it was.
    Press(dialog, wxID_CANCEL);
    dialog.Hide();
    EXPECT_TRUE(Network().GetPipe(0).sizeRunLengths.empty());
    EXPECT_EQ(Network().pipeRecords[0].used, 0);
    // The drainage coefficient is part of what Cancel has to leave as it was, besides the lengths.
    EXPECT_DOUBLE_EQ(Network().GetDrainageCoefficient(),
                     pipes::CPipes::kDefaultDrainageCoefficient);

    // OK keeps the table, the vendors included, and rows without a
    // description.
    CPipesBOMPipes again(job, nullptr);
    Show(again);
    // Rows 0 and 1 hold the job's two sizes, so row 2 is the first free one. A diameter and a
    // vendor typed there are enough to make a third record.
    again.GetGrid()->SetCellValue(2, CPipesBOMPipes::kDiam, "150");
    again.GetGrid()->SetCellValue(2, CPipesBOMPipes::kVendor, "Cole");
    Press(again, CPipesBOMPipes::IDC_FILL);
    // Called directly in place of a press on OK; this is the step that stores the grid in the job.
    ASSERT_TRUE(again.TransferDataFromWindow());
    again.Hide();
    ASSERT_EQ(Network().pipeRecords.size(), 3u);
    EXPECT_EQ(Network().pipeRecords[1].vendor, "Bolt");
    EXPECT_EQ(Network().pipeRecords[2].vendor, "Cole");
    EXPECT_DOUBLE_EQ(Network().pipeRecords[2].diameter, 150);
    EXPECT_EQ(Network().pipeRecords[2].description, "");
    EXPECT_FALSE(Network().GetPipe(0).sizeRunLengths.empty());
}

TEST_F(PipeBomDialogsTest, RowsMoveBetweenTheJobAndTheLibrary)
{
    CBrantlowDoc& job = *m_doc;
    for (int i = 0; i < 5; ++i)
        Network().pipeRecords.push_back(Size(100 + i, "Job " + std::to_string(i)));
    std::string written, error;
    ASSERT_TRUE(pipes::WritePipeLibrary(
        m_folders, {Size(200, "Lib A", "LA"), Size(250, "Lib B", "LB"), Size(300, "Lib C", "LC")},
        written, error));

    // Get from the library: the library-mode dialog hands back rows 0 and 2;
    // they land after the job's five rows, vendors and all.
    pipesui::SetPipeDialogRunnerForTesting([](wxDialog& d) {
        // The runner takes the place of showing the nested dialog modally, so the test can work it
        // here. A dialog of another type is answered with Cancel.
        auto* library = dynamic_cast<CPipesBOMPipes*>(&d);
        // The cast makes both returns an int; without it the lambda's return type could not be
        // deduced.
        if (!library) return static_cast<int>(wxID_CANCEL);
        Show(d);
        EXPECT_EQ(library->m_mode, 1);
        SelectRows(library->GetGrid(), {0, 2});
        Press(d, CPipesBOMPipes::IDC_ADD_TO_JOB);
        d.Hide();
        // The return code set by the button is handed on as ShowModal would do it, so the calling
        // dialog learns that rows were chosen.
        return library->GetReturnCode();
    });
    CPipesBOMPipes dialog(job, nullptr);
    Show(dialog);
    Press(dialog, CPipesBOMPipes::IDC_GET);
    MyCug* grid = dialog.GetGrid();
    // The job fills rows 0 to 4, so library row 0 lands in row 5 and row 2 in row 6; "Lib B" stays
    // behind.
    EXPECT_EQ(grid->GetCellValue(5, CPipesBOMPipes::kDescription), "Lib A");
    EXPECT_EQ(grid->GetCellValue(6, CPipesBOMPipes::kDescription), "Lib C");
    EXPECT_EQ(grid->GetCellValue(6, CPipesBOMPipes::kVendor), "LC");
    EXPECT_EQ(grid->GetCellValue(5, CPipesBOMPipes::kUsed), "");
    // The library was not rewritten by "Add Selected To Job".
    std::vector<PipeBOM> library;
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, library, error));
    EXPECT_EQ(library.size(), 3u);

    // Adding to the library: nothing selected is told; rows 1 and 3 are appended.
    grid->ClearSelection();
    // The cursor stands on a row while nothing is selected, which shows that the cursor's row
    // alone does not count as a selection.
    grid->SetGridCursor(0, 3);
    m_prompt->Clear();
    Press(dialog, CPipesBOMPipes::IDC_ADD_TO_LIBRARY);
    EXPECT_EQ(m_prompt->LastText(), pipes::kNoRowsSelected);
    SelectRows(grid, {1, 3});
    Press(dialog, CPipesBOMPipes::IDC_ADD_TO_LIBRARY);
    ASSERT_TRUE(pipes::ReadPipeLibrary(m_folders, library, error));
    // Three rows from before plus two appended, so the new ones are at 3 and 4, in the order of
    // the job's rows.
    ASSERT_EQ(library.size(), 5u);
    EXPECT_EQ(library[3].description, "Job 1");
    EXPECT_EQ(library[4].description, "Job 3");
    EXPECT_EQ(library[4].vendor, "Acme");

    // The colour of a size chosen in its Color cell.
    dialog.OnColourCell(2, [](wxColour& c) {
        // The callback stands in for the colour chooser: it fills in the colour and returns true
        // for a choice made. Green 128 lies in the middle byte, hence 0x008000 below.
        c = wxColour(0, 128, 0);
        return true;
    });
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    dialog.Hide();
    // The five sizes of the job and the two fetched ones reach the records only with the transfer
    // above.
    ASSERT_EQ(Network().pipeRecords.size(), 7u);
    EXPECT_EQ(Network().pipeRecords[2].colour, 0x008000u);
    EXPECT_EQ(Network().pipeRecords[6].description, "Lib C");
}

}  // namespace pipebomuitest
