// The section grading commands under the real dialogs: the grid-size and
// tile-size questions, the progress dialog with its Cancel, and what the
// commands leave in the job.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/AttributeTable.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldGradingCommands.h"
#include "fields/ui/GradingDialogs.h"
#include "fields/ui/GradingReport.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"

namespace field_grading_commands_test {

namespace {

// The modal dialog on top (other than one titled `except`), when there is one.
wxDialog* ModalDialog(const wxString& except = wxString())
{
    // wxTopLevelWindows also holds frames and modeless dialogs, so the cast and IsModal leave just
    // a dialog that is running its own loop. An empty `except` excludes no title.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w);
            d && d->IsModal() && (except.empty() || d->GetTitle() != except))
            return d;
    return nullptr;
}

void Press(wxDialog* dialog, int id)
{
    // The event goes straight to the dialog's handler and is processed before Press returns,
    // without mouse or focus. A test can therefore check at once whether the dialog closed or
    // stayed open.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(click);
}

// Runs `act` on the next modal dialog once it is up (polled from the loop).
void WhenModal(std::function<void(wxDialog*)> act, const wxString& except = wxString(),
               int tries = 300)
{
    // CallAfter only queues the work, so this must be called before the command that opens the
    // dialog; the blocking command's event loop then runs it. Each attempt that finds no dialog
    // sleeps 10 ms and queues the next, so 300 tries give about 3 seconds. After that it gives up
    // silently, so a test has to check for itself that `act` ran. What `act` captures by reference
    // must outlive the command.
    wxTheApp->CallAfter([act, except, tries]() {
        if (wxDialog* d = ModalDialog(except)) {
            act(d);
            return;
        }
        if (tries > 0) {
            wxMilliSleep(10);
            WhenModal(act, except, tries - 1);
        }
    });
}

class FieldGradingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("fields-ui"));
        m_dir = m_jobs.Dir();
        // Each test gets its own settings and prompt, so neither stored options nor messages from
        // an earlier test can affect what it sees.
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        fieldsui::RegisterFieldGradingCommands();
        m_frame = new wxFrame(nullptr, wxID_ANY, "grading", wxDefaultPosition, wxSize(600, 400));
        m_frame->Show();
        m_doc = m_jobs.OpenNewJob<CBrantlowDocument>("job.qrvdat");
        ASSERT_TRUE(m_doc);
    }
    void TearDown() override
    {
        // Cleared here as well as in the test, because a failed ASSERT leaves the test early and
        // the hook would still refer to its dead local variables.
        fieldsui::SetGradingReportHook(nullptr);
        m_doc.reset();
        // Destroy only schedules the frame for deletion; the Pump after it lets the event loop
        // carry that out before the next test.
        m_frame->Destroy();
        uitest::Pump();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    CBrantlowDoc& Job() { return m_doc->GetJob(); }
    CField& Field() { return *fields::GetField(Job()); }
    FormTri& Model() { return *surface::GetWorkingModel(Job()); }

    // n x n points 5 apart; a step of 1 in the design at x = 5 n / 2, and
    // two sections meeting there, both smoothing over 20.
    void MakeJob(int n)
    {
        // Point numbers start at 1 and run along x first, then up in y. With n = 21, point 1 is at
        // (0, 0), point 21 at (100, 0) and point 22 at (0, 5).
        auto number = [n](int i, int j) { return 1 + j * n + i; };
        // For an odd n this falls on a column of points: 25 for n = 11, 50 for 21 and 375 for 151.
        // The test `x < half` gives that column the eastern design height, 9.8.
        const double half = 5.0 * (n - 1) / 2;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = 5.0 * i, y = 5.0 * j;
                Job().AddPoint("0", number(i, j), x, y, static_cast<float>(10 + 0.001 * x), "NS",
                               "", 0, 1e15f, 1e15f, x < half ? 10.2f : 9.8f, 0, 0, false);
            }
        Job().m_points.RebuildIndexes(nullptr);
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                // The diagonal from the cell's lower left to its upper right corner splits it into
                // two triangles, both listed counter-clockwise.
                Model().AddTriangle(number(i, j), number(i + 1, j), number(i + 1, j + 1));
                Model().AddTriangle(number(i, j), number(i + 1, j + 1), number(i, j + 1));
            }
        CField& f = Field();
        f.Clear();
        const double w = 5.0 * (n - 1);
        const int v0 = f.AddVertex(0, 0), v1 = f.AddVertex(half, 0), v2 = f.AddVertex(w, 0),
                  v3 = f.AddVertex(w, w), v4 = f.AddVertex(half, w), v5 = f.AddVertex(0, w);
        auto L = [&](int a, int b) { return static_cast<std::uint16_t>(f.AddLink(a, b)); };
        // The common edge is one link used by both sections, not two links lying on each other. It
        // runs from v1 to v4, which follows the first outline and goes against the second.
        const std::uint16_t shared = L(v1, v4);
        f.AddSection({L(v0, v1), shared, L(v4, v5), L(v5, v0)});
        f.AddSection({L(v1, v2), L(v2, v3), L(v3, v4), shared});
        // The defaults come first so that the values below, one entry for each section, are the
        // ones that stand.
        f.SetSectionDefaults();
        f.m_useSmooth = {1, 1};
        f.m_smooth = {20, 20};
        f.m_type = {CField::kVariable, CField::kVariable};
        f.m_cutFill = {100, 100};
    }
    kit::Context Context() { return {m_frame, m_doc.get(), nullptr}; }
    double Design(int number)
    {
        // Takes a point number, not a record index; FindPoint turns the one into the other.
        return Job().m_points.GetDesignHeight(Job().m_points.FindPoint(number));
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    wxFrame* m_frame = nullptr;
    std::unique_ptr<CBrantlowDocument> m_doc;
};

TEST_F(FieldGradingCommandsTest, SmoothEntireJobAsksTheGridSizeThenBalancesEverySection)
{
    for (int id : {fieldsui::kCmdGetSectionGrades, fieldsui::kCmdSmoothEntireJob,
                   fieldsui::kCmdSmoothGradeStrings, fieldsui::kCmdBuildGradeStringsAlong,
                   fieldsui::kCmdResetDrainHeights, fieldsui::kCmdStringGrading,
                   fieldsui::kCmdSectionVolumesByTriangulation,
                   fieldsui::kCmdGradeByPlanesAndStrings, fieldsui::kCmdBuildGradeStringsAcross})
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
    MakeJob(21);
    // The design report says what was done: the grading's report, no grid,
    // no smoothing, the distances 30 and 50.
    int reports = 0;
    fieldsui::SetGradingReportHook(
        [&](CBrantlowDoc& doc, wxWindow*, double grid, bool smoothing, double d1, double d2) {
            ++reports;
            EXPECT_EQ(&doc, &Job());
            EXPECT_EQ(grid, 0);
            EXPECT_FALSE(smoothing);
            EXPECT_EQ(d1, 30);
            EXPECT_EQ(d2, 50);
        });
    std::string shown;
    // The lambda runs while kit::Run is still blocking, so `shown` is filled by the time it is
    // compared. If no dialog came up it would stay empty and that comparison would fail.
    WhenModal([&](wxDialog* d) {
        auto* edit = dynamic_cast<fieldsui::COneDistanceDialog*>(d)->GetEdit();
        shown = edit->GetValue().ToStdString();
        uitest::Pump(std::chrono::milliseconds(150));
        EXPECT_TRUE(uitest::SaveWindowShot(d, "fields-grid-size-dialog"));
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(kit::Run(fieldsui::kCmdSmoothEntireJob, Context()));
    EXPECT_EQ(shown, "10");
    // Each section moved as a whole (10.2 west of the step, 9.8 east).
    EXPECT_NEAR(Design(2) - Design(1), 0, 1e-4);
    // Point 15 is at x = 70, a full smoothing distance of 20 from the step at x = 50, so from
    // there to point 21 the design should still be level.
    EXPECT_NEAR(Design(21) - Design(15), 0, 1e-4);
    // The level checks above would also pass on an untouched design; this one shows that the
    // heights really moved.
    EXPECT_GT(std::fabs(Design(1) - 10.2), 1e-3);
    EXPECT_NE(Field().m_fillVol[0], 0);
    // The last section balanced is balanced (the first shares its edge
    // points with it, which the second balancing moved again).
    EXPECT_NEAR(Field().m_cutVol[1] + Field().m_fillVol[1], 0, 1);
    EXPECT_TRUE(Job().IsModified());
    EXPECT_EQ(reports, 1);
    fieldsui::SetGradingReportHook(nullptr);
}

TEST_F(FieldGradingCommandsTest, CancelInTheDialogOrTheProgressChangesNothing)
{
    // 151 x 151 gives 22801 points and 45000 triangles, enough work for the progress dialog to be
    // caught while the grading is still going.
    MakeJob(151);
    const auto attributes = Job().m_attributes.SaveBytes();
    // The bytes are taken from a copy, here and in the final comparison, so like is compared with
    // like.
    const auto field = CField(Field()).SaveBytes();
    auto designs = [&]() {
        std::vector<float> d;
        for (int i = 0; i < Job().m_points.GetCount(); ++i)
            d.push_back(Job().m_points.GetRecord(i).designHeight);
        return d;
    };
    const auto before = designs();

    WhenModal([](wxDialog* d) { Press(d, wxID_CANCEL); });
    kit::Run(fieldsui::kCmdSmoothEntireJob, Context());
    EXPECT_EQ(designs(), before);
    EXPECT_TRUE(m_prompt->Saw("Smooth Entire Job was cancelled.\r\nThe design is as it was"))
        << m_prompt->LastText();

    // OK in the first dialog, Cancel in the progress dialog at once.
    bool sawProgress = false;
    WhenModal([](wxDialog* d) { Press(d, wxID_OK); });
    // The progress dialog is watched for from a timer, which ticks in its loop.
    wxTimer watch;
    // The title check passes over the first dialog, which the queued OK answers.
    watch.Bind(wxEVT_TIMER, [&sawProgress](wxTimerEvent&) {
        wxDialog* progress = ModalDialog();
        if (sawProgress || !progress || progress->GetTitle() != "Plane and minimum grade grading")
            return;
        // Set before pumping, because the pump lets the timer tick again and would otherwise
        // re-enter this handler.
        sawProgress = true;
        // Until the first report shows (the smoothing distances come first).
        wxWindow* text = progress->FindWindow(1026);
        // Waits at most 40 x 25 ms, one second, for the label to get its text.
        for (int k = 0; k < 40 && text && text->GetLabel().empty(); ++k)
            uitest::Pump(std::chrono::milliseconds(25));
        uitest::Pump(std::chrono::milliseconds(30));
        EXPECT_TRUE(uitest::SaveWindowShot(progress, "fields-grading-progress"));
        Press(progress, wxID_CANCEL);
    });
    watch.Start(20);
    kit::Run(fieldsui::kCmdGradeByPlanesAndStrings, Context());
    watch.Stop();
    // Proves that the Cancel came from the progress dialog and not from the question before it.
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(designs(), before);
    EXPECT_TRUE(m_prompt->Saw("Plane and minimum grade grading was cancelled"))
        << m_prompt->LastText();
    // Beyond the design heights, the whole attribute table and the field must match byte for byte.
    EXPECT_EQ(Job().m_attributes.SaveBytes(), attributes);
    EXPECT_EQ(CField(Field()).SaveBytes(), field);
}

TEST_F(FieldGradingCommandsTest, TheTileSizeMustBeAPositiveNumber)
{
    MakeJob(11);
    // Sets a minimum grade of 0.5 percent, switched on for both sections.
    Field().m_useMinX = {1, 1};
    Field().m_minX = {0.5, 0.5};
    WhenModal([this](wxDialog* d) {
        auto* dialog = dynamic_cast<fieldsui::CTileSize*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), "Tile Size");
        // The refused value must leave the same dialog open with its message given, so that the
        // second OK can end it.
        dialog->GetEdit()->SetValue("-3");
        Press(d, wxID_OK);
        EXPECT_TRUE(d->IsModal());
        EXPECT_TRUE(m_prompt->Saw("greater than 0"));
        dialog->GetEdit()->SetValue("5");
        Press(d, wxID_OK);
    });
    ASSERT_TRUE(kit::Run(fieldsui::kCmdStringGrading, Context()));
    EXPECT_TRUE(m_prompt->Saw("Finished Grading"));
    // Along the bearing (east) the design now rises at least 0.5 percent.
    EXPECT_GT(Design(11) - Design(1), 50 * 0.005 - 0.01);
    EXPECT_EQ(fieldsui::GradeStringCount(Job()), 0);  // released at the end
}

TEST_F(FieldGradingCommandsTest, GradeStringsAreKeptBetweenCommands)
{
    MakeJob(11);
    ASSERT_TRUE(kit::Run(fieldsui::kCmdBuildGradeStringsAlong, Context()));
    // Counted after the command has returned, which shows that the strings stay with the job,
    // unlike after String Grading.
    const int along = fieldsui::GradeStringCount(Job());
    EXPECT_GT(along, 0);
    ASSERT_TRUE(kit::Run(fieldsui::kCmdBuildGradeStringsAcross, Context()));
    EXPECT_GT(fieldsui::GradeStringCount(Job()), 0);
    ASSERT_TRUE(kit::Run(fieldsui::kCmdSmoothGradeStrings, Context()));
    ASSERT_TRUE(kit::Run(fieldsui::kCmdGetSectionGrades, Context()));
    // The ground is 10 + 0.001 x, a rise of 0.001 per unit, which as a percentage is 0.1.
    EXPECT_NEAR(Field().m_lsqGradeX[0], 0.1, 1e-3);
    ASSERT_TRUE(kit::Run(fieldsui::kCmdSectionVolumesByTriangulation, Context()));
    EXPECT_NE(Field().m_fillVol[0], 0);
}

}  // namespace

}  // namespace field_grading_commands_test
