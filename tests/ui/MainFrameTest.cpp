// The program's shell under Xvfb: start-up, panes, command line imports,
// recent files, frame commands and the two ribbon forms.
#include "tests/ui/ShellTestSupport.h"

#include "document/ui/BrantlowDocument.h"
#include "document/ui/DocumentHooks.h"
#include "import/ui/ImportCommands.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "shell/JobOpening.h"
#include "shell/ui/BrantlowApp.h"
#include "kit/DisplayModes.h"
#include "kit/ui/ChildFrame.h"
#include "kit/ui/CommandRegistry.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/MessageView.h"
#include "shell/ui/PointsView.h"
#include "kit/ui/ProgressStatusBar.h"
#include "shell/ui/ShellDialogs.h"
#include "kit/ui/ShellIds.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/ribbon/bar.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using gps::SerialSettings;
using shell::NameClashChoice;

namespace fs = std::filesystem;

namespace {

// Starts the program's shell in-process and checks its frame, panes, ribbon and settings from
// outside. A test calls Start for the main frame, drives it with RunCommand or the app's own
// methods, pumps events where layout must settle, then reads the widgets back. Stop followed by
// Start plays a restart: the settings object outlives the frame, so what one run wrote the next
// run reads. Frame pointers are good only until Stop. The app object is reached through wxGetApp
// across restarts, so choosers set on it have to be taken off again.
class Shell : public shelltest::ShellTest {
protected:
    void TearDown() override
    {
        // The shell goes down first, while the panes and their handlers are still registered.
        // Clearing the Field factory then matters because the registration belongs to the class,
        // not to one frame: the factory of TheFieldPaneIsOfferedCommandsFirst holds a reference to
        // a local of that test, and a later Start must not call it.
        Stop();
        CMainFrame::RegisterPaneFactory(kit::kFieldPane, nullptr);
        ShellTest::TearDown();
    }

    // Writes a survey of two points, 10 apart in the second column, and returns its path. The
    // stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before a caller hands the path to the program. The folder and the name are joined as they
    // are, so dir has to end with a separator.
    std::string WriteSurvey(const std::string& name)
    {
        std::ofstream(dir + name)
            << "1,500000.0,6200000.0,100.0,NS\n2,500010.0,6200000.0,100.1,NS\n";
        return dir + name;
    }
    // Labels come back in page order, so comparing the whole vector checks the order of the tabs
    // as well as their names.
    static std::vector<wxString> RibbonPages(CMainFrame* frame)
    {
        std::vector<wxString> pages;
        for (size_t i = 0; i < frame->GetRibbonBar()->GetPageCount(); ++i)
            pages.push_back(frame->GetRibbonBar()->GetPage(static_cast<int>(i))->GetLabel());
        return pages;
    }
    // Screen coordinates, because tiled windows sit in different tab strips and positions relative
    // to a parent could not be compared.
    static wxRect ScreenRectOf(wxWindow* w) { return wxRect(w->GetScreenPosition(), w->GetSize()); }
    // The tabbed panes' width: the display mode's, or what shows the
    // Points table whole, within a third of the screen.
    static int PaneWidth(CMainFrame* frame)
    {
        // The same function that gives the expected width takes the display mode, the table's full
        // width and the screen, so the tests hold on any screen size. It needs a running frame, as
        // the Points view is asked for its width.
        const int width =
            kit::TabbedPaneWidth(wxGetApp().m_nDisplayMode, frame->GetPointsView()->FullWidth(),
                                 wxDisplay(0u).GetClientArea().width);
        // Checked at every call: the tabbed panes may grow for the Points table but never fall
        // below the display mode's docking width.
        EXPECT_GE(width, kit::DockingPaneWidth(wxGetApp().m_nDisplayMode));
        return width;
    }
    // What the frame answers for a command's state, as the ribbon asks it.
    static bool Enabled(CMainFrame* frame, int id)
    {
        // The event goes straight through the frame's handlers. GetSetEnabled is true only when
        // some handler called Enable, so a command that nobody answers counts as disabled here,
        // whatever GetEnabled would say.
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetSetEnabled() && event.GetEnabled();
    }
    // Runs a command and then lets events through for 300 milliseconds, so that sizes and
    // visibility read afterwards are those of the finished layout.
    static void Press(CMainFrame* frame, int command)
    {
        frame->RunCommand(command);
        uitest::Pump(std::chrono::milliseconds(300));
    }
};

// Checks the first start with no job: the ten panes by id and caption, their place in the frame,
// the short ribbon and the empty readouts.
TEST_F(Shell, StartsMaximisedWithTheTenPanes)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->IsMaximized());
    EXPECT_EQ(frame->GetTitle(), "brantlow");

    // Ids are written out as numbers rather than constants, so a change to a constant shows up
    // here. Nine of the ten panes live in the tabbed container; the GPS signal pane is handled on
    // its own in the loop.
    const std::pair<int, const char*> expected[] = {
        {1367, "Field"},
        {1368, "Grid"},
        {1374, "Rainfall"},
        {1369, "GPS"},
        {1370, "Drain Profile"},
        {1375, "Pipe Profile"},
        {1371, "Results"},
        {1372, "Message"},
        {1373, "Show HDOP and num satellites with alarm."},
        {1376, "Points"}};
    wxAuiNotebook* tabs = frame->GetTabbedPane();
    for (const auto& [id, caption] : expected) {
        wxWindow* pane = frame->GetPane(id);
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_EQ(pane->GetId(), id);
        // Finding the pane by id from the frame proves that it hangs in the frame's window tree,
        // not just in the table GetPane reads.
        EXPECT_EQ(wxWindow::FindWindowById(id, frame), pane);
        if (id == kit::kGpsSignalPane) {
            // The signal pane is managed by AUI directly: it has no tab, carries its caption in
            // the AUI pane info and starts hidden.
            EXPECT_EQ(tabs->GetPageIndex(pane), wxNOT_FOUND);
            EXPECT_EQ(frame->GetAuiManager().GetPane(pane).caption, caption);
            EXPECT_FALSE(frame->GetAuiManager().GetPane(pane).IsShown());
        } else {
            const int page = tabs->GetPageIndex(pane);
            // Must stop here on a miss, since wxNOT_FOUND is -1 and no page index for GetPageText.
            ASSERT_NE(page, wxNOT_FOUND) << caption;
            EXPECT_EQ(tabs->GetPageText(page), caption);
        }
    }
    // Tab order of the container, Field last and active.
    const int order[] = {1372, 1368, 1374, 1371, 1369, 1376, 1375, 1370, 1367};
    // Fatal, because the loop below reads nine pages by index. With the hidden signal pane left
    // out, ten panes make nine tabs.
    ASSERT_EQ(tabs->GetPageCount(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(tabs->GetPage(i)->GetId(), order[i]);
    EXPECT_EQ(tabs->GetCurrentPage()->GetId(), kit::kFieldPane);
    // Field is the front tab, yet the frame reports 0 as its active pane: the tab shown at start
    // does not count as an activated pane.
    EXPECT_EQ(frame->GetActivePane(), 0);

    // On the right, 300 pixels wide on the desktop, or as wide as the
    // Points table needs within a third of the screen.
    const wxRect client(frame->GetClientAreaOrigin(), frame->GetClientSize());
    EXPECT_GT(tabs->GetPosition().x, client.width / 2);
    // best_size is the width asked of AUI and must match exactly. The width on screen may lose a
    // few pixels to borders and sashes, hence the tolerance of 12 on the next check.
    EXPECT_EQ(frame->GetAuiManager().GetPane(tabs).best_size.x, PaneWidth(frame));
    EXPECT_NEAR(tabs->GetSize().x, PaneWidth(frame), 12);

    // The no-job ribbon and the status bar.
    EXPECT_EQ(RibbonPages(frame), (std::vector<wxString>{"File", "Options", "Help"}));
    EXPECT_FALSE(frame->IsDocumentRibbonShown());
    // No position yet: the readouts are empty, the unit is shown.
    for (int pane = 1; pane <= 4; ++pane) EXPECT_EQ(frame->GetStatusBar().GetPaneText(pane), "");
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(5), "m");
}

// Runs the shell twice, first in mode 0 for a reference font height and then in mode 2, and
// compares the two.
TEST_F(Shell, TabletSmallWidensPanesAndDoublesTheStatusFont)
{
    settings->SetInt("Options", "Display", 0);
    CMainFrame* frame = Start();
    // Copied out as a number, because the status bar goes away with the frame at Stop.
    const int desktopFont = frame->GetStatusBar().FontHeight();
    Stop();
    // The mode is read while the program starts, so it has to be written between Stop and Start.
    settings->SetInt("Options", "Display", 2);
    frame = Start();
    EXPECT_EQ(wxGetApp().m_nDisplayMode, 2);
    EXPECT_EQ(frame->GetAuiManager().GetPane(frame->GetTabbedPane()).best_size.x, PaneWidth(frame));
    EXPECT_GE(PaneWidth(frame), 400);
    EXPECT_EQ(frame->GetPane(kit::kGpsSignalPane)->GetSize().x >= 0, true);
    EXPECT_EQ(frame->GetStatusBar().FontHeight(), desktopFont * 2);
    EXPECT_GT(frame->GetStatusBar().FieldWidth(0), 0);
}

// Follows "-i field.csv" from the command line to an open job: field.qrvdat is made in the same
// folder, opened in one window, and its import stays pending.
TEST_F(Shell, ImportOnTheCommandLineCreatesTheJobBesideTheFile)
{
    const std::string csv = WriteSurvey("field.csv");
    // The plan window's first draw runs the pending import; here it only
    // records the call, so the job stays with its import pending.
    kit::RegisterAll();
    int importRuns = 0;
    // Set after RegisterAll, so that call cannot replace the counting hook. The hook imports
    // nothing, which is why the pending flag and path can still be checked further down.
    documentui::SetImportPendingFile([&](wxWindow*, CBrantlowDocument&) {
        ++importRuns;
        return 0;
    });
    // A destructor does the restoring because a failed ASSERT leaves the test early. The hook
    // refers to the local importRuns while the shell runs on until TearDown, so the real import
    // must be back before this scope ends. Being declared after the counter, this object is
    // destroyed before it.
    struct RestoreImport {
        ~RestoreImport() { importui::RegisterImportCommands(); }
    } restoreImport;
    CMainFrame* frame = Start({"-i", csv});
    CBrantlowApp& app = wxGetApp();
    // The hook is called from a window's first draw, so events must be pumped before the count is
    // read.
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(importRuns, 1);
    EXPECT_TRUE(fs::exists(dir + "field.qrvdat"));
    EXPECT_TRUE(app.m_bStartedWithImports);
    EXPECT_TRUE(app.m_bStartedByGuidance);
    EXPECT_EQ(app.m_importFiles, std::vector<std::string>{csv});
    EXPECT_EQ(app.m_bPendingImport[0], 1);
    EXPECT_EQ(app.m_strPendingImportPath, csv);
    EXPECT_EQ(app.CountOpenDocuments(), 1);
    ASSERT_NE(frame->GetActiveDocument(), nullptr);
    EXPECT_EQ(frame->GetActiveDocument()->GetFilename(), wxString::FromUTF8(dir + "field.qrvdat"));
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
    // The document form has 18 pages against the three of the form without a job.
    EXPECT_EQ(RibbonPages(frame).size(), 18u);
    EXPECT_EQ(frame->GetJobNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(frame->GetJobNotebook()->GetPageText(0), "field");
    EXPECT_EQ(prompt->Count(), 0u) << prompt->LastText();

    // A second instance of the program runs the same preparation on the
    // same job and is refused while this one has it open.
    std::string again = csv;
    // A pending import of its own, so the refused attempt does not write over the state the app
    // holds for the open job. The path is a copy for the same reason: both calls below take that
    // string.
    CPendingImport other;
    // Either step may refuse, since && stops at the first false. The prompt check that follows
    // makes sure that the reason given was the job being open already.
    EXPECT_FALSE(OpenForeignFile(again, other,
                                 [](const std::string&) { return NameClashChoice::UseExisting; }) &&
                 CreateEmptyJobFile(again));
    EXPECT_TRUE(prompt->Saw(shell::kAlreadyOpen));

    // Fills the status bar and the Message pane for the screenshot; no check depends on these
    // texts.
    frame->GetStatusBar().SetMessageText("Ready");
    frame->AddMessage("Job field opened\nImport of field.csv pending");
    uitest::Pump(std::chrono::milliseconds(300));
    shelltest::SaveFrameScreenshot(frame, "ShellWithJobOpen");
}

// The job beside the survey exists already and is held open by a storage handle, so the start with
// -i must end with a message, no document and the ribbon without a job.
TEST_F(Shell, JobOpenElsewhereIsRefusedWithTheShareViolationMessage)
{
    const std::string csv = WriteSurvey("field.csv");
    MakeJob("field.qrvdat");
    // Kept in a local until the end of the test, so the file stays held through the whole of
    // Start.
    auto held = platform::Storage::OpenFile(dir + "field.qrvdat");
    ASSERT_TRUE(held);
    // field.qrvdat already stands where the import would create its job, so the program asks what
    // to do. Answering UseExisting sends it on to the held file, and no dialog waits for a user.
    wxGetApp().SetNameClashChooser([](const std::string&) { return NameClashChoice::UseExisting; });
    Start({"-i", csv});
    // The app object stays on after this start, so the chooser is taken off before it can answer
    // for another test.
    wxGetApp().SetNameClashChooser(nullptr);
    // Either wording passes; what counts is that the user is told that the job is open elsewhere.
    EXPECT_TRUE(prompt->Saw(shell::kAlreadyOpen) ||
                prompt->Saw("already open in another application"));
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 0);
    EXPECT_FALSE(wxGetApp().GetMainFrame()->IsDocumentRibbonShown());
}

// Opens and closes twelve jobs, then checks the list in memory, in the settings, after a restart
// and through the command of its first entry.
TEST_F(Shell, RecentFilesKeepTenEntriesAcrossRestarts)
{
    Start();
    std::vector<std::string> jobs;
    for (int i = 0; i < 12; ++i) {
        jobs.push_back(MakeJob("job" + std::to_string(i) + ".qrvdat"));
        ASSERT_NE(wxGetApp().OpenDocumentFile(jobs.back()), nullptr) << prompt->LastText();
        wxGetApp().GetMainFrame()->RunCommand(kit::kCloseJob);
    }
    // Newest first: reading the twelve from the back gives job11 down to job2, while job1 and job0
    // have dropped off the end.
    std::vector<std::string> expected(jobs.rbegin(), jobs.rbegin() + 10);
    EXPECT_EQ(wxGetApp().GetDocManager()->RecentFiles(), expected);
    Stop();
    // The keys count from 1 and the vector from 0, so File1 is job11 and File10 is job2.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(settings->GetString("Recent File List", "File" + std::to_string(i + 1)),
                  expected[i]);
    EXPECT_FALSE(settings->HasValue("Recent File List", "File11"));

    Start();
    EXPECT_EQ(wxGetApp().GetDocManager()->RecentFiles(), expected);
    // In spite of its name, the call gives the full path of the newest job here, not just its
    // folder.
    EXPECT_EQ(wxGetApp().GetDefaultJobFolder(), expected.front());
    // The first recent entry opens from its command.
    wxGetApp().GetMainFrame()->RunCommand(kit::kRecentFirst);
    ASSERT_EQ(wxGetApp().CountOpenDocuments(), 1);
    EXPECT_EQ(wxGetApp().GetMainFrame()->GetActiveDocument()->GetFilename(),
              wxString::FromUTF8(expected.front()));
    EXPECT_TRUE(wxGetApp().GetMainFrame()->IsDocumentRibbonShown());
}

// Looks at what the New dialog is offered, once with a job open and once with none, by putting a
// chooser in the dialog's place.
TEST_F(Shell, NewJobStartsInTheJobsFolderWithoutItsName)
{
    Start();
    const std::string open = MakeJob("current.qrvdat");
    ASSERT_NE(wxGetApp().OpenDocumentFile(open), nullptr) << prompt->LastText();
    std::vector<std::string> offered;
    wxGetApp().SetJobFileChooser([&](const CBrantlowApp::JobDialogRequest& request) {
        EXPECT_TRUE(request.forNew);
        offered.push_back(request.initialFile);
        // The answer has a capital and no extension; the file that appears is second.qrvdat, so
        // the app lowers the name and adds the extension.
        return dir + "Second";
    });
    Press(wxGetApp().GetMainFrame(), kit::kFileNew);
    ASSERT_EQ(offered.size(), 1u);
    // The offer is a pattern in the jobs folder. Offering current.qrvdat instead would invite the
    // user to overwrite the job that is open.
    EXPECT_EQ(offered[0], dir + "*.qrvdat") << "the open job's name stands ready";
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 2);
    EXPECT_TRUE(fs::exists(dir + "second.qrvdat"));

    // With no job open, the folder of the last one.
    while (wxGetApp().CountOpenDocuments() > 0) Press(wxGetApp().GetMainFrame(), kit::kCloseJob);
    wxGetApp().SetJobFileChooser([&](const CBrantlowApp::JobDialogRequest& request) {
        offered.push_back(request.initialFile);
        // An empty path stands for a cancelled dialog: the request is recorded, but no job opens
        // and the count stays 0.
        return std::string();
    });
    Press(wxGetApp().GetMainFrame(), kit::kFileNew);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], dir + "*.qrvdat");
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 0);
    // The chooser refers to the local vector, so it is removed before the test returns.
    wxGetApp().SetJobFileChooser(nullptr);
}

// Tiles one, two and three views of one job and measures them on screen. Views add up: the round
// for 2 creates one more and the round for 3 another, so the last round starts from windows
// already tiled in two columns.
TEST_F(Shell, TileVerticalGivesEqualColumns)
{
    CMainFrame* frame = Start();
    wxDocument* doc = wxGetApp().OpenDocumentFile(MakeJob("tile.qrvdat"));
    ASSERT_NE(doc, nullptr);
    uitest::Pump(std::chrono::milliseconds(200));
    // One view: nothing moves.
    frame->RunCommand(kit::kTileVertical);
    EXPECT_EQ(frame->GetJobNotebook()->TabStripCount(), 1u);

    for (int n : {2, 3}) {
        while (static_cast<int>(doc->GetViewsVector().size()) < n)
            ASSERT_NE(wxGetApp().GetPlanTemplate()->CreateView(doc), nullptr);
        uitest::Pump(std::chrono::milliseconds(200));
        // The whole area is measured before tiling and shared out by n: an area of 900 and three
        // columns ask for 300 each, with 284 to 316 accepted.
        const int area = frame->GetJobNotebook()->GetClientSize().x;
        frame->RunCommand(kit::kTileVertical);
        uitest::Pump(std::chrono::milliseconds(300));
        EXPECT_EQ(frame->GetJobNotebook()->TabStripCount(), static_cast<size_t>(n));
        std::vector<wxRect> rects;
        for (wxView* view : doc->GetViewsVector()) {
            wxWindow* page = view->GetFrame();
            EXPECT_TRUE(page->IsShownOnScreen());
            rects.push_back(ScreenRectOf(page));
        }
        // The order of the views need not be that of the columns, so the rectangles are sorted
        // from left to right before neighbours are compared.
        std::sort(rects.begin(), rects.end(),
                  [](const wxRect& a, const wxRect& b) { return a.x < b.x; });
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_NEAR(rects[i].width, area / n, 16) << "column " << i << " of " << n;
            // Equal up to the strips' borders and sashes.
            EXPECT_NEAR(rects[i].width, rects[0].width, 8) << "column " << i << " of " << n;
            EXPECT_EQ(rects[i].y, rects[0].y);
            EXPECT_EQ(rects[i].height, rects[0].height);
            if (i > 0) {
                // GetRight is the last pixel inside a rectangle. A column at 0 of width 300 ends
                // at 299, so the next may start at 299 or beyond.
                EXPECT_GE(rects[i].x, rects[i - 1].GetRight());
            }
        }
    }
    shelltest::SaveFrameScreenshot(frame, "ShellTiledVertically");
    // Tile Horizontal of plan windows only: every window in its own row.
    frame->RunCommand(kit::kTileHorizontal);
    uitest::Pump(std::chrono::milliseconds(300));
    // The three views of the last round are still open, hence three strips again, now stacked.
    EXPECT_EQ(frame->GetJobNotebook()->TabStripCount(), 3u);
    std::vector<int> ys;
    for (wxView* view : doc->GetViewsVector()) ys.push_back(ScreenRectOf(view->GetFrame()).y);
    std::sort(ys.begin(), ys.end());
    // Strictly less, so two windows side by side in one row would fail.
    EXPECT_LT(ys[0], ys[1]);
    EXPECT_LT(ys[1], ys[2]);
}

// The Window tab's Tile Vertical and Cascade arrange every job window, of
// every open job: side by side, and back into one stack.
TEST_F(Shell, WindowTabTilesAndCascadesEveryJobWindow)
{
    CMainFrame* frame = Start();
    wxDocument* first = wxGetApp().OpenDocumentFile(MakeJob("first.qrvdat"));
    ASSERT_NE(first, nullptr);
    // A second window for the first job only. With the one of the second job that makes three
    // windows from two jobs, which shows that the command does not stop at the active job.
    ASSERT_NE(wxGetApp().GetPlanTemplate()->CreateView(first), nullptr);
    wxDocument* second = wxGetApp().OpenDocumentFile(MakeJob("second.qrvdat"));
    ASSERT_NE(second, nullptr);
    uitest::Pump(std::chrono::milliseconds(300));
    std::vector<wxWindow*> windows;
    for (wxDocument* doc : {first, second})
        for (wxView* view : doc->GetViewsVector()) windows.push_back(view->GetFrame());
    ASSERT_EQ(windows.size(), 3u);
    CJobNotebook* notebook = frame->GetJobNotebook();
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    // Each window is looked at once, as the user opening them would: a plan
    // window's first drawing puts its job's windows back into one strip.
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        notebook->SetSelection(page);
        uitest::Pump(std::chrono::milliseconds(200));
    }
    for (int id : {kit::kWindowCascade, kit::kWindowTileVertical})
        EXPECT_TRUE(Enabled(frame, id)) << id;

    // Taken while all windows share one strip; it serves for the column widths now and for the
    // full width after Cascade.
    const int area = notebook->GetClientSize().x;
    Press(frame, kit::kWindowTileVertical);
    EXPECT_EQ(notebook->TabStripCount(), 3u);
    std::vector<wxRect> columns;
    for (wxWindow* window : windows) {
        EXPECT_TRUE(window->IsShownOnScreen());
        columns.push_back(ScreenRectOf(window));
    }
    std::sort(columns.begin(), columns.end(),
              [](const wxRect& a, const wxRect& b) { return a.x < b.x; });
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_NEAR(columns[i].width, area / 3, 16) << "column " << i;
        EXPECT_EQ(columns[i].y, columns[0].y) << "column " << i;
        EXPECT_EQ(columns[i].height, columns[0].height) << "column " << i;
        if (i > 0) {
            EXPECT_GE(columns[i].x, columns[i - 1].GetRight()) << "column " << i;
        }
    }
    shelltest::SaveFrameScreenshot(frame, "ShellWindowTabTiledVertically");

    // Remembered before Cascade, which has to keep this window in front.
    wxWindow* active = notebook->GetCurrentPage();
    ASSERT_NE(active, nullptr);
    Press(frame, kit::kWindowCascade);
    EXPECT_EQ(notebook->TabStripCount(), 1u);
    ASSERT_EQ(notebook->GetPageCount(), 3u);
    // The window that was active stays in front, the whole area its own.
    EXPECT_EQ(notebook->GetCurrentPage(), active);
    const wxRect front = ScreenRectOf(active);
    // A single strip gives its page the full width apart from borders, so losing 16 pixels or more
    // fails.
    EXPECT_GT(front.width, area - 16);
    for (wxWindow* window : windows)
        if (window != active) {
            EXPECT_FALSE(window->IsShownOnScreen());
        }
    // Every other window comes forward from its tab in the same place.
    for (wxWindow* window : windows) {
        // The index is looked up afresh for each window, since Cascade may leave the tabs in
        // another order than the list.
        notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(window)));
        uitest::Pump(std::chrono::milliseconds(100));
        EXPECT_TRUE(window->IsShownOnScreen());
        // Compared exactly, with no tolerance: pages of one strip share the same page area.
        EXPECT_EQ(ScreenRectOf(window), front);
    }
    // Pressed again, Cascade leaves the one stack as it is.
    Press(frame, kit::kWindowCascade);
    EXPECT_EQ(notebook->TabStripCount(), 1u);
    EXPECT_EQ(notebook->GetPageCount(), 3u);
}

// Runs each size and mode command and reads back the stored value, then restarts to see that a
// display mode takes hold.
TEST_F(Shell, TextSizeAndDisplayModeAreWrittenAndApplied)
{
    CMainFrame* frame = Start();
    // Each height differs from the one before it, so a command that wrote nothing would leave the
    // earlier value and be caught.
    const std::pair<int, int> sizes[] = {
        {kit::kTextLarge, 24}, {kit::kTextSmall, 12}, {kit::kTextMedium, 15}};
    for (const auto& [command, height] : sizes) {
        EXPECT_TRUE(frame->RunCommand(command));
        EXPECT_EQ(settings->GetInt("MODES", "TEXTHEIGHT", 0), height);
    }
    const std::pair<int, int> modes[] = {
        {kit::kDisplayTabletSmall, 2}, {kit::kDisplayTablet, 1}, {kit::kDisplayDesktop, 0}};
    for (const auto& [command, mode] : modes) {
        // All three commands show the same text. Without clearing, the message of the round before
        // would satisfy the check.
        prompt->Clear();
        EXPECT_TRUE(frame->RunCommand(command));
        // The fallback is -1 because Desktop is stored as 0 and a missing key must not pass for
        // it.
        EXPECT_EQ(settings->GetInt("Options", "Display", -1), mode);
        EXPECT_EQ(wxGetApp().m_nDisplayMode, mode);
        EXPECT_EQ(prompt->LastText(), "You need to restart Brantlow for changes to take effect");
    }
    // Applied at the next start: Tablet Small widens the panes.
    frame->RunCommand(kit::kDisplayTabletSmall);
    // Stop ends the old frame, so the pointer is taken anew from Start.
    Stop();
    frame = Start();
    EXPECT_EQ(frame->GetAuiManager().GetPane(frame->GetTabbedPane()).best_size.x, PaneWidth(frame));
    EXPECT_GE(PaneWidth(frame), 400);
}

// Closes two jobs one after the other: the document ribbon has to survive the first close and go
// with the second, and the status bar must not keep texts of a closed job.
TEST_F(Shell, ClosingTheLastJobSwitchesBackToTheNoJobForm)
{
    CMainFrame* frame = Start();
    ASSERT_NE(wxGetApp().OpenDocumentFile(MakeJob("one.qrvdat")), nullptr);
    frame->AfterDocumentOpened();
    ASSERT_NE(wxGetApp().OpenDocumentFile(MakeJob("two.qrvdat")), nullptr);
    frame->AfterDocumentOpened();
    uitest::Pump();
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
    EXPECT_EQ(frame->GetJobNotebook()->GetPageCount(), 2u);

    // The mouse readouts of the job closed with Ctrl+W go with it.
    CProgressStatusBar1& bar = frame->GetStatusBar();
    // The text before any readout is faked; after the close, pane 1 must show exactly this again.
    const std::string first = bar.GetPaneText(1);
    bar.SetPaneText(1, "E:401692.757");
    bar.SetPaneText(3, "H:111.294");
    bar.SetMessageText("Hit delete key to delete points - escape to cancel");
    frame->RunCommand(kit::kCloseJob);
    uitest::Pump();
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 1);
    EXPECT_TRUE(frame->IsDocumentRibbonShown());
    EXPECT_EQ(bar.GetPaneText(1), first);
    // Only the old value is ruled out here, so the pane may show some other text of its own.
    EXPECT_EQ(bar.GetPaneText(3).find("111.294"), std::string::npos);
    EXPECT_EQ(bar.GetMessageText().find("delete"), std::string::npos);

    frame->RunCommand(kit::kCloseJob);
    uitest::Pump();
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 0);
    EXPECT_EQ(frame->GetJobNotebook()->GetPageCount(), 0u);
    EXPECT_FALSE(frame->IsDocumentRibbonShown());
    EXPECT_EQ(RibbonPages(frame), (std::vector<wxString>{"File", "Options", "Help"}));
    // Close without a job does nothing.
    EXPECT_TRUE(frame->RunCommand(kit::kCloseJob));
}

// The second call has to return the very same document object, and the count stays at one.
TEST_F(Shell, OpeningTheSameJobTwiceActivatesIt)
{
    Start();
    const std::string job = MakeJob("same.qrvdat");
    wxDocument* first = wxGetApp().OpenDocumentFile(job);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(wxGetApp().OpenDocumentFile(job), first);
    EXPECT_EQ(wxGetApp().CountOpenDocuments(), 1);
}

// Puts a counting panel in place of the Field pane and sends one command twice, with the pane in
// front and then behind another tab.
TEST_F(Shell, TheFieldPaneIsOfferedCommandsFirst)
{
    int handled = 0;
    // Registered before Start, because the panes are built while the frame comes up.
    CMainFrame::RegisterPaneFactory(
        kit::kFieldPane, [&handled](wxWindow* parent, wxWindowID id, const wxSize& size) {
            auto* pane = new wxPanel(parent, id, wxDefaultPosition, size);
            // The handler does not call Skip, so an event it takes goes no further and the frame
            // shows no message.
            pane->Bind(
                wxEVT_MENU, [&handled](wxCommandEvent&) { ++handled; }, kit::kProfileCommand);
            return pane;
        });
    CMainFrame* frame = Start();
    frame->RunCommand(kit::kProfileCommand);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(prompt->Count(), 0u);
    // Hidden behind another tab, the frame answers instead.
    frame->ShowPane(kit::kGridPane);
    frame->RunCommand(kit::kProfileCommand);
    // Still 1: the hidden pane was passed over, and the prompt below holds the frame's own answer.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(prompt->LastText(), "Profile view needs to be open to run this");
}

// Shows and hides panes by command, then checks how pane commands answer when no job is open.
TEST_F(Shell, PaneCommandsAndTheMessagePane)
{
    CMainFrame* frame = Start();
    frame->RunCommand(kit::kPointsTable);
    EXPECT_TRUE(frame->IsPaneShown(kit::kPointsPane));
    frame->AddMessage("one\ntwo");
    frame->AddMessage("three\n");
    frame->ShowMessagePane();
    EXPECT_TRUE(frame->IsPaneShown(kit::kMessagePane));
    wxListBox* list = frame->GetMessageView()->GetList();
    // "one\ntwo" gives two rows and "three\n" one, so a line break splits rows but one at the end
    // adds no empty row.
    ASSERT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetString(2), "three");
    EXPECT_EQ(list->GetId(), kit::kMessageList);
    frame->ShowGpsFeedbackPane();
    EXPECT_TRUE(frame->IsPaneShown(kit::kGpsSignalPane));
    frame->HideGpsFeedbackPane();
    EXPECT_FALSE(frame->IsPaneShown(kit::kGpsSignalPane));

    const std::pair<int, const char*> messages[] = {
        {kit::kShowResults, "show results"},
        {kit::kMessageCommand, "Message"},
        {kit::kDisplaySection, "No active document for profile command"},
        {kit::kDrainProfile, "No active document for drainage command"},
        {kit::kPipeProfile, "No active document for drainage command"}};
    for (const auto& [command, text] : messages) {
        frame->RunCommand(command);
        EXPECT_EQ(prompt->LastText(), text) << command;
    }
}

// The message field is field 0 and is written through SetMessageText, while SetPaneText covers 1
// to 8.
TEST_F(Shell, StatusBarPanes)
{
    CMainFrame* frame = Start();
    CProgressStatusBar1& bar = frame->GetStatusBar();
    const int width = bar.FieldWidth(0);
    bar.SetMessageText("x");
    EXPECT_EQ(bar.GetMessageText(), "x");
    // The field keeps its width whatever the text, so the readouts beside it do not jump.
    EXPECT_EQ(bar.FieldWidth(0), width);
    bar.SetPaneText(1, "E:500000.000");
    EXPECT_EQ(bar.GetPaneText(1), "E:500000.000");
    // The two numbers just outside 1 to 8. The write must be ignored: neither the message nor any
    // of the eight panes may change.
    for (int pane : {0, 9}) {
        bar.SetPaneText(pane, "nothing");
        EXPECT_EQ(bar.GetMessageText(), "x");
        for (int p = 1; p <= 8; ++p) {
            EXPECT_NE(bar.GetPaneText(p), "nothing");
        }
    }
}

// One dialog serves both ports; the output flag decides whether its values go to Comms1 for the
// receiver or Comms2 for the output.
TEST_F(Shell, SerialPortSettingsAreKept)
{
    CMainFrame* frame = Start();
    bool askedOutput = false;
    frame->SetSerialDialogRunner([&](wxWindow*, SerialSettings& s, bool output) {
        askedOutput = output;
        // The first value comes back as Baud and the last as Connector, which differs by port (2
        // or 3) so that a mix-up would show.
        s.values = {6, 0, 1, 0, 0, output ? short(3) : short(2)};
        return true;
    });
    frame->RunCommand(kit::kGpsSerialPort);
    EXPECT_FALSE(askedOutput);
    EXPECT_EQ(settings->GetInt("Comms1", "Baud", -1), 6);
    EXPECT_EQ(settings->GetInt("Comms1", "Connector", -1), 2);
    frame->RunCommand(kit::kOutputSerialPort);
    EXPECT_TRUE(askedOutput);
    EXPECT_EQ(settings->GetInt("Comms2", "Connector", -1), 3);

    // While the guidance pickup runs the receiver port is not changed.
    settings->SetInt("Comms1", "Baud", 4);
    // Baud was just set to 4 while the runner would give 6, so finding 4 afterwards proves that
    // nothing was stored.
    frame->SetTillvanePickup(1);
    frame->RunCommand(kit::kGpsSerialPort);
    EXPECT_EQ(prompt->LastText(), "Data being picked up from Tillvane Pipe");
    EXPECT_EQ(settings->GetInt("Comms1", "Baud", -1), 4);
    frame->SetTillvanePickup(0);
    frame->RunCommand(kit::kGpsSerialPort);
    EXPECT_EQ(settings->GetInt("Comms1", "Baud", -1), 6);

    // Cancel writes nothing.
    frame->SetSerialDialogRunner([](wxWindow*, SerialSettings& s, bool) {
        // The values are changed before the dialog reports Cancel, so storing them regardless
        // would turn Baud from 6 into 1.
        s.values = {1, 1, 1, 1, 1, 1};
        return false;
    });
    frame->RunCommand(kit::kGpsSerialPort);
    EXPECT_EQ(settings->GetInt("Comms1", "Baud", -1), 6);
}

// Follows the saved perspective through two closings: it survives the first and is emptied at the
// second, after a reset was asked for.
TEST_F(Shell, LayoutIsSavedAndResetAtClosing)
{
    CMainFrame* frame = Start();
    EXPECT_EQ(settings->GetInt("Layout", "ApplicationLook", 0), 210);
    frame->RunCommand(kit::kLayoutSave);
    EXPECT_FALSE(settings->GetString("Layout", "Perspective").empty());
    // The command id is itself the value stored as the look, and the next start reads it into
    // m_nAppLook.
    frame->RunCommand(208);
    EXPECT_EQ(settings->GetInt("Layout", "ApplicationLook", 0), 208);
    // Closed step by step, since what the frame does while closing is the thing under test.
    frame->Close();
    uitest::Pump();
    wxGetApp().ShutDown();
    EXPECT_FALSE(settings->GetString("Layout", "Perspective").empty());

    frame = Start();
    EXPECT_EQ(wxGetApp().m_nAppLook, 208u);
    frame->RunCommand(kit::kLayoutReset);
    EXPECT_EQ(prompt->LastText(), "Please close and restart Brantlow, layout will be reset");
    frame->Close();
    uitest::Pump();
    wxGetApp().ShutDown();
    // The first closing left a saved perspective, so an empty one here comes from the reset, and
    // closing did not write the layout back.
    EXPECT_TRUE(settings->GetString("Layout", "Perspective").empty());
}

// The dialog is built but never shown; its label must carry the version the program was compiled
// with.
TEST_F(Shell, AboutBoxShowsTheBuildVersion)
{
    Start();
    CAboutDlg dlg(wxGetApp().GetMainFrame());
    EXPECT_EQ(dlg.GetTitle(), "About brantlow");
    // The cast gives null both for a missing control and for one of another type, and the ASSERT
    // catches either.
    auto* version = dynamic_cast<wxStaticText*>(dlg.FindWindow(kit::kAboutVersion));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetLabel(), BRANTLOW_VERSION);
}

}  // namespace
