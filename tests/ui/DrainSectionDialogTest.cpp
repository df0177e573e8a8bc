// The drains made in one step and designed in section on the sample job
// under Xvfb: Auto Drain on a row of the sample's points, Align Table from
// typed rows, the Drainage Section dialog with its grids, sketch and
// templates (one saved as a ".section" file and read in another job), the
// Waterway Spreadsheet keeping its rows on their stations, and the drain
// volume PDF of the Volumes command.
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "core/Text.h"
#include "document/BrantlowDoc.h"
#include "drains/AutoDrain.h"
#include "drains/DrainView.h"
#include "drains/DrainJobPart.h"
#include "drains/Drains.h"
#include "drains/SectionTemplates.h"
#include "drains/WaterwayTable.h"
#include "drains/ui/AutoDrainDialogs.h"
#include "drains/ui/DrainCommands.h"
#include "drains/ui/DrainDialogs.h"
#include "drains/ui/DrainSectionDialog.h"
#include "drains/ui/WaterwaySpreadsheet.h"
#include "kit/ui/MyCug.h"
#include "kit/ui/SharedDialogs.h"
#include "planview/ui/BrantlowView.h"
#include "reports/ReportShell.h"
#include "platform/Canvas.h"
#include "shell/ui/MainFrame.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/ui/FakeKeyboard.h"

namespace {

using drainsui::CDrainageCrossSection;

// Each test puts its steps and checks in m_onDialog and then runs a frame command. The command
// opens its dialog through the runner installed in AfterStartUp, which calls m_onDialog and hands
// back its answer, so everything has happened by the time RunCommand returns. That is why the
// handlers may capture a test's locals by reference.
class DrainSectionDialogTest : public PlanSampleViewTest {
protected:
    void BeforeStartUp() override
    {
        drains::RegisterDrainJobPart();
        // Copied into a string before setenv below, because the pointer getenv gives may no longer
        // be valid once the environment changes.
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) m_oldData = old;
        // A folder of its own: the job folder is made only after this.
        ASSERT_TRUE(m_dataFolder.Make("drain-data"));
        // Archive templates are written below this folder, as <m_data>/Brantlow4/<name>.section,
        // so the tests neither read nor change the user's own section files.
        m_data = m_dataFolder.Path("data");
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    void AfterStartUp() override
    {
        drainsui::RegisterDrainCommands();
        // Stands in for a modal run: the dialog is filled, shown without blocking and given 100 ms
        // to lay out and paint, then answered. The value returned is what the command takes as the
        // dialog's result.
        drainsui::SetDialogRunnerForTesting([this](wxDialog& dialog) {
            dialog.TransferDataToWindow();
            dialog.Show();
            uitest::Pump(std::chrono::milliseconds(100));
            // Cancel stands unless a branch below changes it, so a dialog that opens while no
            // handler is set is turned down.
            int answer = wxID_CANCEL;
            // Questions are picked out first and never reach m_onDialog. Most handlers cast their
            // dialog by reference to one type, which throws std::bad_cast on another, and some
            // save a template from inside the handler, which asks for its name while the outer
            // dialog is still up.
            if (auto* ask = dynamic_cast<CAskQuestion*>(&dialog)) {
                m_asked.push_back(ask->QuestionCtrl()->GetLabel().utf8_string());
                ask->AnswerCtrl()->SetValue(wxString::FromUTF8(m_answer));
                answer = wxID_OK;
            } else if (m_onDialog) {
                answer = m_onDialog(dialog);
            }
            // OK as its button gives it: a dialog that refuses its values stays.
            if (answer == wxID_OK && !dialog.TransferDataFromWindow()) answer = -1;
            dialog.Hide();
            return answer;
        });
        // The path has no extension; the Volumes command adds it, and its test expects
        // drain-volumes.pdf.
        drainsui::SetPdfPathChooserForTesting(
            [this](wxWindow*) { return m_jobs.Path("drain-volumes"); });
        // Keeps the path instead of starting a viewer, so a test can count what was opened.
        reports::SetReportOpenerForTesting(
            [this](const std::string& path) { m_opened.push_back(path); });
    }
    void BeforeShutDown() override
    {
        // The hooks are held outside the fixture and capture this. Left in place, a later dialog
        // or report would call into a destroyed test object.
        drainsui::SetDialogRunnerForTesting({});
        drainsui::SetPdfPathChooserForTesting({});
        reports::SetReportOpenerForTesting(nullptr);
        // An empty string here means the variable was unset or empty before the test. The XDG
        // rules treat both alike, so unsetting it restores either case.
        if (m_oldData.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
    }

    // SetValue changes a wxCheckBox without sending an event, so the event a click would give is
    // built and sent by hand; it then climbs to the dialog's own handlers. The ASSERT leaves only
    // this function: a missing box is reported, but the calling test goes on.
    static void Check(wxWindow* parent, int id, bool on)
    {
        auto* box = dynamic_cast<wxCheckBox*>(parent->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, id);
        e.SetInt(on ? 1 : 0);
        e.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(e);
    }
    // A missing window counts as not shown. IsShown reads the window's own flag and does not ask
    // whether its parents are visible.
    static bool Shown(wxWindow* parent, int id)
    {
        wxWindow* w = parent->FindWindow(id);
        return w && w->IsShown();
    }
    static void RedrawAndWait(CBrantlowView* view)
    {
        // Read before the scene is invalidated, so that a pass finishing at once still counts as
        // new. The wait then ends at the first new pass, or after 40 turns of 50 ms, about 2
        // seconds, without reporting a failure.
        const int passes = view->GetFullPassCount();
        view->InvalidateScene();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        uitest::Pump(std::chrono::milliseconds(100));
    }
    // Counts the job's points on one layer, with ASCII case ignored on both sides, so
    // "$drainAlign" also matches a layer stored as "$DRAINALIGN".
    int LayerCount(CBrantlowDoc& job, const std::string& layer)
    {
        int n = 0;
        for (int i = 0; i < job.m_points.GetCount(); ++i)
            if (core::LowerAscii(job.m_points.GetLayerName(i)) == core::LowerAscii(layer)) ++n;
        return n;
    }
    // Auto Drain on the sample's first 25 points (its first row).
    void AutoDrain(CBrantlowView* view)
    {
        // Callers wrap this helper in ASSERT_NO_FATAL_FAILURE, since an ASSERT in here returns
        // only from the helper. It also leaves its handler in m_onDialog, which accepts no dialog
        // but this one, so a test sets its own before it opens another.
        CBrantlowDoc& job = *view->GetJob();
        m_onDialog = [&](wxDialog& dialog) {
            auto& auto_ = dynamic_cast<drainsui::CAutoCreateDrainAlignment&>(dialog);
            EXPECT_EQ(auto_.DistanceCtrl()->GetValue(), "10.000");
            EXPECT_EQ(auto_.WidthCtrl()->GetValue(), "30.000");
            // The range is offered as the whole job, lowest to highest point number, before the
            // test narrows it.
            EXPECT_EQ(auto_.RangeCtrl()->GetValue(),
                      wxString::Format("%d ~ %d", job.m_points.GetLowestNumber(),
                                       job.m_points.GetHighestNumber()));
            // This changes only the control. The runner calls TransferDataFromWindow after the
            // handler answers OK, and that is when the typed range reaches the dialog's values.
            auto_.RangeCtrl()->SetValue("1 ~ 25");
            EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.autoDrainDialog",
                                               std::chrono::milliseconds(200)));
            return static_cast<int>(wxID_OK);
        };
        ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(drainsui::kCommandAutoDrain));
        EXPECT_TRUE(m_prompt->Saw("(1) Create drain alignment using all points in the database"));
    }

    // Acts on the open dialog and returns the id of the button to press. An OK can still come back
    // to the command as -1 when the dialog refuses its values.
    std::function<int(wxDialog&)> m_onDialog;
    // Typed into every question until it is changed, so it has to be set before the step that
    // asks.
    std::string m_answer;
    // Question texts and report paths in the order they came; neither is cleared during a test.
    std::vector<std::string> m_asked, m_opened;
    uitest::TempJobFolder m_dataFolder;
    std::string m_data, m_oldData;
};

// Makes one drain from points and a second from typed rows in the same job, and checks each by the
// points it leaves on its layers.
TEST_F(DrainSectionDialogTest, AutoDrainOnTheSampleMakesTheDrainItsEdgesAndSurfaces)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_NE(drains, nullptr);
    // Taken before the drain is made, so that the sum further down shows the edge points to be the
    // only ones added.
    const int points = job.m_points.GetCount();
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    ASSERT_EQ(drains->GetCount(), 1);
    drains::CDrain& d = drains->GetDrain(0);
    EXPECT_EQ(d.m_Name, "drain1");
    // The 30.000 shown as the dialog's width arrives here as 15, half of it.
    EXPECT_DOUBLE_EQ(d.m_CorridorWidth, 15);
    ASSERT_GT(d.GetStationCount(), 10);
    // One "left" and one "right" point per section line end (an end is
    // missing on the inside of a bend).
    std::vector<double> cx, cy, lx, ly, lh, rx, ry, rh;
    drains->GetStationArrays(cx, cy, lx, ly, lh, rx, ry, rh);
    // A missing end is marked by a huge coordinate, so anything beyond 1e10 in size is left out.
    // An x such as 500050 counts as an end; the marker's exact value does not matter.
    auto ends = [](const std::vector<double>& v) {
        return static_cast<int>(
            std::count_if(v.begin(), v.end(), [](double x) { return std::fabs(x) <= 1e10; }));
    };
    EXPECT_EQ(LayerCount(job, "left"), ends(lx));
    EXPECT_EQ(LayerCount(job, "right"), ends(rx));
    // Without this the two comparisons above would also hold with no edges at all, as 0 equals 0.
    EXPECT_GT(ends(lx), 10);
    EXPECT_EQ(job.m_points.GetCount(), points + ends(lx) + ends(rx));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // The shot has to show the new drain, so a full pass made after the change is awaited first.
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "DrainSection.autoDrainPlan",
                                       std::chrono::milliseconds(200)));

    // Align Table: a new drain from two typed rows 100 apart.
    m_answer = "yes";
    m_onDialog = [&](wxDialog& dialog) {
        // The pointer cast gives null for any other dialog the command may open, and such a dialog
        // is accepted as it stands.
        if (auto* table = dynamic_cast<drainsui::CProfileAlignment*>(&dialog)) {
            MyCug* grid = table->GetGrid();
            // SetTextAt takes the column first and then the row. Rows 0 and 2 hold 500050 and
            // 500150 with the same second coordinate, so the line is 100 long; only row 0 is given
            // a height.
            grid->SetTextAt(0, 0, "500050");
            grid->SetTextAt(1, 0, "6200100");
            grid->SetTextAt(2, 0, "99");
            // An empty row between rows does not end the table.
            grid->SetTextAt(0, 2, "500150");
            grid->SetTextAt(1, 2, "6200100");
            EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.alignTable",
                                               std::chrono::milliseconds(200)));
        }
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(drainsui::kCommandAlignTable));
    ASSERT_FALSE(m_asked.empty());
    // The question proves that the command asked before making a new drain; the runner answered it
    // with "yes".
    EXPECT_EQ(m_asked.back(), drainsui::kNewDrainQuestion);
    ASSERT_EQ(drains->GetCount(), 2);
    // Points every 10 along a length of 100, both ends counted, make 100 / 10 + 1 = 11. Had the
    // empty row ended the table, there would be no second end to reach.
    EXPECT_EQ(LayerCount(job, "$drainAlign"), 11);
    drains::CDrain& aligned = drains->GetDrain(1);
    EXPECT_EQ(aligned.m_GradeHeights.front(), 99);
    EXPECT_EQ(aligned.m_GradeHeights.back(), 0);  // an empty height is 0.0
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "DrainSection.alignTablePlan",
                                       std::chrono::milliseconds(200)));
}

// Runs the Drainage Section command three times: to design the drain and save the result as a
// template, to try a name that must be refused, and to apply the saved file in a second job.
TEST_F(DrainSectionDialogTest, TheSectionDialogsGridsSketchAndTemplatesDesignTheDrain)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    drains::CDrains* drains = drains::GetDrains(job);
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    ASSERT_EQ(drains->GetCount(), 1);
    drains::CDrain& d = drains->GetDrain(0);
    CMainFrame* frame = wxGetApp().GetMainFrame();

    m_onDialog = [&](wxDialog& dialog) {
        auto& section = dynamic_cast<CDrainageCrossSection&>(dialog);
        // The drain's own section: a box drain 8 wide, both sides on.
        auto* width =
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDrainageCrossSection::IDC_WIDTH));
        EXPECT_EQ(width->GetValue(), "8");
        EXPECT_TRUE(width->IsEnabled());
        EXPECT_FALSE(section.Grid(true)->IsShown());
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.dialogBox",
                                           std::chrono::milliseconds(200)));
        // Whatever each side shows (its table, its bank) sits above the
        // template row, and that row inside the dialog.
        auto clearOfTemplates = [&](const char* when) {
            // Ticking a box shows and hides controls, so the event loop runs first and the
            // positions read below are those of the new layout.
            uitest::Pump(std::chrono::milliseconds(100));
            // Where wx has put the window (not where the screen shows it
            // yet), in the dialog's client coordinates.
            auto inDialog = [&](wxWindow* w) {
                // GetPosition is relative to the parent's client area, so each parent on the way
                // up adds its own position and the origin of its client area. A window at (5, 20)
                // in a panel at (10, 100) with origin (0, 0) comes out at (15, 120). The walk
                // stops at the dialog, whose client area is the frame of reference.
                wxPoint at = w->GetPosition();
                for (wxWindow* p = w->GetParent(); p && p != &dialog; p = p->GetParent())
                    at += p->GetPosition() + p->GetClientAreaOrigin();
                return wxRect(at, w->GetSize());
            };
            const wxRect save = inDialog(dialog.FindWindow(CDrainageCrossSection::IDC_LOCAL_SAVE));
            EXPECT_LE(save.GetBottom(), dialog.GetClientSize().y) << when;
            std::vector<wxWindow*> shown = {section.Grid(true), section.Grid(false)};
            for (int id : {1295, 1296, 1297, 1298, 1299, 1300})
                shown.push_back(dialog.FindWindow(id));
            for (wxWindow* w : shown) {
                // Missing and hidden windows are passed over, so a state that shows nothing passes
                // too. That a table or bank did appear is checked separately, next to the calls.
                if (!w || !w->IsShown()) continue;
                const wxRect r = inDialog(w);
                // GetBottom is the last pixel row inside the rectangle, so a window ending at 499
                // over a row starting at 500 passes, while an overlap of one pixel fails.
                EXPECT_LT(r.GetBottom(), save.GetTop())
                    << when << ": window " << w->GetId() << " at " << r.x << "," << r.y << " "
                    << r.width << "x" << r.height << " reaches into the template row at " << save.y;
                // And inside its side's box.
                for (wxWindow* p = w->GetParent(); p && p != &dialog; p = p->GetParent())
                    if (p->GetParent() == &dialog)
                        EXPECT_LE(r.GetBottom(), inDialog(p).GetBottom())
                            << when << ": window " << w->GetId() << " runs out of its side";
            }
        };
        clearOfTemplates("no table");
        // The left side by its table: rows 1 and 3, an empty row between.
        Check(&dialog, CDrainageCrossSection::IDC_LEFT_TABLE, true);
        EXPECT_TRUE(section.Grid(true)->IsShown());
        clearOfTemplates("the left table");
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.dialogLeftTable",
                                           std::chrono::milliseconds(200)));
        MyCug* grid = section.Grid(true);
        // Column first, then row: row 0 gets 4, -1.5 and the code "toe", row 2 gets 12 and 0.5,
        // and row 1 stays empty. OK later closes the gap, giving the offsets {4, 12}.
        grid->SetTextAt(0, 0, "4");
        grid->SetTextAt(1, 0, "-1.5");
        grid->SetTextAt(2, 0, "toe");
        grid->SetTextAt(0, 2, "12");
        grid->SetTextAt(1, 2, "0.5");
        // Refresh only queues a paint; the pump lets it happen before the sketch lines are read.
        section.Sketch()->Refresh();
        uitest::Pump(std::chrono::milliseconds(100));
        bool magenta = false;
        // The magenta line has two points, as many as the rows typed, so the empty row adds none.
        // The flag is needed because the loop would pass without a word if no line had that
        // colour.
        for (const drains::SketchLine& l : section.SketchLines())
            if (l.colour == drains::kSketchMagenta) {
                magenta = true;
                EXPECT_EQ(l.points.size(), 2u);
            }
        EXPECT_TRUE(magenta);
        // Both tables: the drain type and width go.
        Check(&dialog, CDrainageCrossSection::IDC_RIGHT_TABLE, true);
        EXPECT_FALSE(Shown(&dialog, CDrainageCrossSection::IDC_V_DRAIN));
        EXPECT_FALSE(Shown(&dialog, CDrainageCrossSection::IDC_WIDTH));
        // Unticking one side is enough to bring the drain type back, since it goes only while both
        // sides use tables.
        Check(&dialog, CDrainageCrossSection::IDC_RIGHT_TABLE, false);
        EXPECT_TRUE(Shown(&dialog, CDrainageCrossSection::IDC_V_DRAIN));
        // A bank on the right.
        Check(&dialog, CDrainageCrossSection::IDC_RIGHT_BANK, true);
        EXPECT_TRUE(Shown(&dialog, 1298));
        clearOfTemplates("the left table and the right bank");
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.dialogTable",
                                           std::chrono::milliseconds(300)));
        // Kept in the job and as a file shared by every job.
        m_answer = "ditch";
        // Both saves ask for a name while this handler is still running, and the runner types
        // m_answer into each, so one template is kept twice under the same name.
        section.OnLocalSave();
        section.OnArchiveSave();
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections));
    EXPECT_EQ(d.m_LeftTableEnabled, 1);
    // The values reach the drain through OK, with the empty row dropped and the offsets in the
    // order typed.
    EXPECT_EQ(d.m_LeftTableOffsets, (std::vector<double>{4, 12}));
    EXPECT_EQ(d.m_LeftTableCodes[0], "toe");
    EXPECT_EQ(d.m_RightBank, 1);
    EXPECT_TRUE(std::filesystem::exists(m_data + "/Brantlow4/ditch.section"));
    std::vector<std::string> local;
    ASSERT_TRUE(drains::ListDrainTemplates(job, local));
    // A template kept in the job is listed by its bare name, whereas the archive list further down
    // shows the file name, "ditch.section".
    EXPECT_EQ(local, std::vector<std::string>{"ditch"});
    RedrawAndWait(view);
    EXPECT_TRUE(uitest::SaveWindowShot(view->GetWindow(), "DrainSection.designedPlan",
                                       std::chrono::milliseconds(200)));

    // A name that reaches outside the folder is refused.
    m_onDialog = [&](wxDialog& dialog) {
        // Set inside the handler, just before the save that asks for it. The answer is Cancel
        // afterwards, so the drain keeps the section designed above.
        m_answer = "../escape";
        dynamic_cast<CDrainageCrossSection&>(dialog).OnArchiveSave();
        EXPECT_TRUE(m_prompt->Saw("cannot name a section file"));
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections));
    // From the Brantlow4 folder "../escape" would land one level up, directly in m_data, so that
    // is where a stray file is looked for.
    EXPECT_FALSE(std::filesystem::exists(m_data + "/escape.section"));

    // Another job reads the archive template and applies it to its drain.
    CBrantlowView* other = OpenJobView(m_jobs.SampleJob("other.qrvdat"), 2);
    ASSERT_NE(other, nullptr);
    ASSERT_NO_FATAL_FAILURE(AutoDrain(other));
    drains::CDrains* others = drains::GetDrains(*other->GetJob());
    // Commands are given to the main frame rather than to a view. One drain in this job shows that
    // Auto Drain went to the job just opened and not to the first one.
    ASSERT_EQ(others->GetCount(), 1);
    m_onDialog = [&](wxDialog& dialog) {
        auto& section = dynamic_cast<CDrainageCrossSection&>(dialog);
        section.RefreshTemplateLists();
        EXPECT_EQ(section.ArchiveList()->GetCount(), 1u);
        EXPECT_EQ(section.ArchiveList()->GetString(0), "ditch.section");
        section.ArchiveList()->SetSelection(0);
        // SetSelection on a wxChoice sends no event, so the handler that reads the chosen template
        // is called directly.
        section.OnArchiveReadSelChange();
        EXPECT_TRUE(section.Grid(true)->IsShown());
        // The second offset was typed in row 2 and comes back in row 1, the empty row having been
        // dropped on the way, and it is shown with three decimals.
        EXPECT_EQ(section.Grid(true)->GetTextAt(0, 1), "12.000");
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.dialogFromFile",
                                           std::chrono::milliseconds(300)));
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections));
    EXPECT_EQ(others->GetDrain(0).m_LeftTableOffsets, (std::vector<double>{4, 12}));
}

// A template saved in the job and as a file, then read back from its list
// as the user reads it: by the mouse (a click opens the list, a click on
// its entry chooses it) and by the keyboard (Alt+Down opens it, Down and
// Return choose). The dialog shows the template and OK gives it to the drain.
TEST_F(DrainSectionDialogTest, ATemplateSavedIsReadByTheMouseAndByTheKeyboardAndChangesTheDrain)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    drains::CDrain& d = drains::GetDrains(job)->GetDrain(0);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // The starting width must differ from the template's 3.5, or reading the template would change
    // nothing that could be seen.
    ASSERT_EQ(d.m_DrainWidth, 8);
    auto width = [](wxDialog& dialog) {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CDrainageCrossSection::IDC_WIDTH));
    };

    // A box 3.5 wide with steeper batters, kept in the job and as a file.
    m_onDialog = [&](wxDialog& dialog) {
        auto& section = dynamic_cast<CDrainageCrossSection&>(dialog);
        width(dialog)->SetValue("3.5");
        // The value of this field ends up in the drain's m_LeftUpBatter, which is checked as 50
        // after each read below.
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1218))->SetValue("50");
        m_answer = "narrow";
        section.OnLocalSave();
        section.OnArchiveSave();
        // Cancelled on purpose: the saved templates stay while the drain keeps its width of 8, so
        // the later change to 3.5 can only come from reading a template.
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections));
    EXPECT_EQ(d.m_DrainWidth, 8);

    wxUIActionSimulator sim;
    // The simulator sends real input through the display, and it takes effect only when the event
    // loop runs. The pointer is therefore given time to arrive before the click, and the list time
    // to open or close after it.
    auto clickAt = [&](const wxPoint& at) {
        sim.MouseMove(at);
        uitest::Pump(std::chrono::milliseconds(150));
        sim.MouseClick();
        uitest::Pump(std::chrono::milliseconds(400));
    };
    // Four passes: each of the two lists, read once by the mouse and once by the keyboard.
    for (const bool local : {true, false})
        for (const bool mouse : {true, false}) {
            const std::string how = std::string(local ? "local" : "archive") + " list by the " +
                                    (mouse ? "mouse" : "keyboard");
            // The pass before left 3.5 and 50 in the drain. Without this reset a pass that read
            // nothing would still find the expected values.
            d.m_DrainWidth = 8;
            d.m_LeftUpBatter = 10;
            // Cleared so that the message count at the end of the pass covers this pass alone.
            m_prompt->Clear();
            m_onDialog = [&](wxDialog& dialog) {
                auto& section = dynamic_cast<CDrainageCrossSection&>(dialog);
                // Simulated input goes to whatever is on top on the screen, so the dialog is
                // brought forward before it is used.
                dialog.Raise();
                uitest::Pump(std::chrono::milliseconds(200));
                EXPECT_EQ(width(dialog)->GetValue(), "8") << how;
                wxChoice* list = local ? section.LocalList() : section.ArchiveList();
                // Listed from the start, none chosen.
                EXPECT_EQ(list->GetCount(), 1u) << how;
                EXPECT_EQ(list->GetSelection(), wxNOT_FOUND) << how;
                // The simulator works in screen coordinates, so the list's rectangle is taken in
                // them too.
                const wxRect box = list->GetScreenRect();
                const wxPoint centre(box.x + box.width / 2, box.y + box.height / 2);
                if (mouse) {
                    clickAt(centre);
                    uitest::SaveScreenshot("DrainSection.templateListOpen-" + how);
                    // The list opens over the box, its one entry under the pointer.
                    clickAt(centre);
                } else {
                    // Where keyboard focus follows the pointer, as it can on a bare X server, keys
                    // go to the window beneath it, so the pointer is put over the list as well as
                    // the focus.
                    sim.MouseMove(centre);
                    list->SetFocus();
                    uitest::Pump(std::chrono::milliseconds(200));
                    sim.Char(WXK_DOWN, wxMOD_ALT);
                    uitest::Pump(std::chrono::milliseconds(400));
                    uitest::SaveScreenshot("DrainSection.templateListOpen-" + how);
                    sim.Char(WXK_DOWN);
                    uitest::Pump(std::chrono::milliseconds(150));
                    sim.Char(WXK_RETURN);
                    uitest::Pump(std::chrono::milliseconds(400));
                }
                EXPECT_EQ(list->GetSelection(), 0) << how;
                // The dialog must already show the template here, before OK; the checks after the
                // command then show that OK carried it to the drain.
                EXPECT_EQ(width(dialog)->GetValue(), "3.5") << how;
                EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.templateRead-" + how,
                                                   std::chrono::milliseconds(200)));
                return static_cast<int>(wxID_OK);
            };
            ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections)) << how;
            EXPECT_EQ(d.m_DrainWidth, 3.5) << how;
            EXPECT_EQ(d.m_LeftUpBatter, 50) << how;
            EXPECT_EQ(m_prompt->MessageCount(), 0u) << how << ": " << m_prompt->LastText();
        }
}

// The two dialogs that are typed in raise the on-screen keyboard when the
// option is on.
TEST_F(DrainSectionDialogTest, DrainagePropertiesAndDrainageSectionRaiseTheKeyboard)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // Installed only after Auto Drain has run, so that its dialog adds nothing to the starts
    // counted below.
    uitest::FakeKeyboard keys;
    ASSERT_TRUE(keys.Install());
    std::vector<std::string> shown;
    m_onDialog = [&](wxDialog& dialog) {
        shown.push_back(dialog.GetTitle().utf8_string());
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandSections));
    // Kept in a variable instead of asserted, since a fatal failure here would leave the test
    // before the skip below could be decided.
    const bool first = keys.WaitForStarts(1, 300);
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandProperties));
    keys.WaitForStarts(2, 300);
    const int started = keys.Starts();
    // Read while the fake keyboard is still installed; Remove comes after both readings.
    const bool another = kit::IsKeyboardRunning();
    keys.Remove();
    EXPECT_EQ(shown, (std::vector<std::string>{"Drainage Section", "Drainage Properties"}));
    // Skips only when nothing was started and a keyboard is already running. The titles are
    // compared first, so that check counts even in a skipped run.
    if (started == 0 && another) GTEST_SKIP() << "another keyboard runs: none is started";
    EXPECT_TRUE(first);
    EXPECT_EQ(started, 2);
}

TEST_F(DrainSectionDialogTest, TheSpreadsheetKeepsEachReachOnItsStation)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    CMainFrame* frame = wxGetApp().GetMainFrame();
    // Without a template the spreadsheet is not shown.
    m_onDialog = [&](wxDialog&) {
        ADD_FAILURE() << "shown without templates";
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandWaterway));
    EXPECT_TRUE(m_prompt->Saw(drains::kNoSectionsSaved));
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    // One section is saved under two names. The spreadsheet refers to templates by name, so two
    // names are enough to tell the rows apart.
    drains::DrainTemplate t;
    ASSERT_TRUE(drains::GetDrains(job)->GetTemplate(t));
    ASSERT_TRUE(drains::SaveDrainTemplate(job, "narrow", t));
    ASSERT_TRUE(drains::SaveDrainTemplate(job, "wide", t));
    const int stations = drains::GetDrains(job)->GetDrain(0).GetStationCount();

    // Drops the messages so far, the one about missing sections among them, so that the count
    // inside the handler starts at 0.
    m_prompt->Clear();
    m_onDialog = [&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<drainsui::CWaterWaySpreadsheet&>(dialog);
        MyCug* grid = sheet.GetGrid();
        // A drain without a table starts from its stations, without a message.
        EXPECT_EQ(m_prompt->MessageCount(), 0u);
        // Column 0 holds the drain, column 1 the station and column 5 the template. There is one
        // row per station, from 0 to stations - 1, and the row after the last is empty.
        EXPECT_EQ(grid->GetTextAt(0, 0), "drain1");
        EXPECT_EQ(grid->GetTextAt(1, 0), "0.000");
        EXPECT_EQ(grid->GetTextAt(0, stations - 1), "drain1");
        EXPECT_EQ(grid->GetTextAt(0, stations), "");
        grid->SetTextAt(5, 0, "narrow");
        // Empties all six columns this test uses in row 2, so that any closing of the gap would
        // move "wide" from row 4 to row 3.
        for (int c = 0; c < 6; ++c) grid->SetTextAt(c, 2, "");  // a gap
        grid->SetTextAt(5, 4, "wide");
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.waterway",
                                           std::chrono::milliseconds(300)));
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandWaterway));
    // The job is saved to its own path before the sheet is opened again and the table is read
    // straight from the job's storage.
    ASSERT_TRUE(job.OnSaveDocument(job.GetPathName()));

    // Opened again: every reach on its station, the gap where it was.
    m_onDialog = [&](wxDialog& dialog) {
        MyCug* grid = dynamic_cast<drainsui::CWaterWaySpreadsheet&>(dialog).GetGrid();
        EXPECT_EQ(grid->GetTextAt(5, 0), "narrow");
        EXPECT_EQ(grid->GetTextAt(0, 2), "");
        EXPECT_FALSE(grid->GetTextAt(1, 4).empty());
        EXPECT_EQ(grid->GetTextAt(5, 4), "wide");
        return static_cast<int>(wxID_CANCEL);
    };
    ASSERT_TRUE(frame->RunCommand(drainsui::kCommandWaterway));
    std::vector<drains::TemplateUsageRow> rows;
    ASSERT_EQ(drains::LoadWaterwayTable(*job.GetJobStorage(), "drain1", rows),
              drains::WaterwayLoad::Loaded);
    // The stored rows keep the gap too: with row 2 dropped, "wide" would stand at index 3. The
    // size is checked first because index 4 is read next.
    ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(rows[4].reach, "wide");
}

// The Volumes command with its mass-haul box ticked by a click: the drain
// volume PDF is written and opened; poppler reads its heading and one row
// per station, and its first page shows the chart.
TEST_F(DrainSectionDialogTest, VolumesWritesTheDrainVolumePdf)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(AutoDrain(view));
    // A grade line a metre under the ground gives the drain its cut.
    drains::CDrain& d = drains::GetDrains(*view->GetJob())->GetDrain(0);
    // Copying both surface arrays gives the grade line one height for each chainage. Taking 1 off
    // every height then puts it 1 below the ground along the whole drain.
    d.m_GradeChainages = d.m_SurfaceChainages;
    d.m_GradeHeights = d.m_SurfaceNaturalHeights;
    for (double& h : d.m_GradeHeights) h -= 1;
    // The grade was written straight into the drain's fields, so the command is run to bring the
    // results that depend on it up to date.
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(drainsui::kCommandRecalculate));
    m_onDialog = [&](wxDialog& dialog) {
        auto* pdf =
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(drainsui::CDrainageVolume::IDC_PDF));
        // ASSERT macros return without a value and cannot be used in a handler that returns an
        // int, so the null case is reported and then left by hand.
        EXPECT_NE(pdf, nullptr);
        if (!pdf) return static_cast<int>(wxID_CANCEL);
        EXPECT_TRUE(pdf->IsEnabled());
        // Ticked as the user ticks it.
        dialog.Raise();
        uitest::Pump(std::chrono::milliseconds(200));
        wxUIActionSimulator sim;
        const wxRect box = pdf->GetScreenRect();
        // 8 pixels in from the left edge, at half the height, falls on the tick square rather than
        // on the label.
        sim.MouseMove(box.x + 8, box.y + box.height / 2);
        uitest::Pump(std::chrono::milliseconds(150));
        sim.MouseClick();
        uitest::Pump(std::chrono::milliseconds(300));
        EXPECT_TRUE(pdf->GetValue());
        EXPECT_TRUE(uitest::SaveWindowShot(&dialog, "DrainSection.volumeDialog",
                                           std::chrono::milliseconds(100)));
        auto* summary =
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(drainsui::CDrainageVolume::IDC_SUMMARY));
        // With the summary off, the PDF is the one report opened, as the count after the command
        // requires.
        if (summary) summary->SetValue(false);
        return static_cast<int>(wxID_OK);
    };
    ASSERT_TRUE(wxGetApp().GetMainFrame()->RunCommand(drainsui::kCommandVolumes));
    ASSERT_EQ(m_opened.size(), 1u);
    const std::string pdf = m_jobs.Path("drain-volumes.pdf");
    EXPECT_EQ(m_opened[0], pdf);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(m_prompt->Saw("PDF file " + pdf + " created"));

    // The skip stands after the checks on the file, its message and its opening, so those hold
    // even where poppler is missing.
    if (!reporttest::HaveProgram("pdftotext") || !reporttest::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "poppler-utils are not installed";
    ASSERT_EQ(reporttest::Run("pdftotext", {"-layout", pdf, pdf + ".txt"}), 0);
    const std::string text = reporttest::ReadFile(pdf + ".txt");
    for (const char* line :
         {"Drain Mass Haulage and Volumes", "Drain Name: drain1", "Sum Cut Volume"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    std::vector<double> dist, width, cutA, cutV, fillA, fillV;
    drains::CDrainView engine(view->GetJob());
    // The tables are worked out again from the drain and compared with the printed text, so no
    // volumes are fixed in the test.
    d.GetMassHaulTables(engine, dist, width, cutA, cutV, fillA, fillV);
    ASSERT_GT(dist.size(), 5u);
    // Every station's distance stands at the start of a row of the table.
    for (double c : dist)
        EXPECT_NE(text.find(wxString::Format("%.3f", c).utf8_string()), std::string::npos) << c;
    // The last running cut volume as printed.
    EXPECT_NE(text.find(wxString::Format("%.1f", cutV.back()).utf8_string()), std::string::npos)
        << cutV.back();

    // The chart on the first page: the bars and the balance line ink it.
    const std::string stem = BRANTLOW_SCREENSHOT_DIR + std::string("/DrainSection.volumePdf");
    // pdftoppm does not create folders, so the one for its output must exist first.
    std::filesystem::create_directories(BRANTLOW_SCREENSHOT_DIR);
    // With -singlefile the image is named stem.png without a page number, which is the name read
    // back below. 50 dots per inch keeps the pixel count small.
    ASSERT_EQ(reporttest::Run("pdftoppm",
                              {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, stem}),
              0);
    auto page = platform::ImageSurface::ReadPng(stem + ".png");
    ASSERT_TRUE(page && page->Ok());
    int inked = 0;
    // Scans the band from a sixth to half of the page height, below the top of the page. A page of
    // 400 by 600 pixels is read from row 100 to row 299 and needs more than 400 * 600 / 100 = 2400
    // pixels that are not white.
    for (int y = page->PixelHeight() / 6; y < page->PixelHeight() / 2; ++y)
        for (int x = 0; x < page->PixelWidth(); ++x)
            if ((page->PixelRgb(x, y) & 0xFFFFFF) != 0xFFFFFF) ++inked;
    EXPECT_GT(inked, page->PixelWidth() * page->PixelHeight() / 100) << "the chart is not drawn";
}

}  // namespace
