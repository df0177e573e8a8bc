// The LP design dialogs on a small field: the plane dialog solves and
// applies, the constrained section dialog is cancelled in a long run (twice),
// tells it, resumes and applies; a closed dialog leaves no model file, and a
// field without grade constraints is said and not taken for graded.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "document/BrantlowDoc.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "tests/support/LpJobBuilder.h"
#include "tests/ui/TempJobFolder.h"

using gridlpui::CGradeAPlane;
using gridlpui::CGradeConstrainedSection;

namespace {

// An empty path counts as missing, so a run that never named a model file passes the checks for
// removal.
bool Exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The dialogs are shown modeless on a plain frame, without the program's main window. The test
// body therefore keeps control and pumps events until a dialog has reached the state it waits for.
class LpDesignDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("lpui"));
        m_dir = m_jobs.Dir();
        // Kept so that TearDown can put back the settings that were current before the test.
        m_previousSettings = platform::CurrentSettingsPtr();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // Both parts are registered before the document is made, since Field() and Model()
        // dereference what they look up in it.
        surface::RegisterSurfaceJobParts();
        fields::RegisterFieldJobPart();
        m_frame = new wxFrame(nullptr, wxID_ANY, "lp design", wxPoint(0, 0), wxSize(900, 700));
        m_frame->Show();
        m_doc = std::make_unique<CBrantlowDoc>();
        ASSERT_TRUE(m_doc->OnOpenDocument(m_dir + "/paddock.qrvdat"));
    }
    void TearDown() override
    {
        if (m_doc) m_doc->OnCloseDocument();
        m_doc.reset();
        m_frame->Destroy();
        // Destroy only schedules the frame for deletion; pumping lets it happen before the
        // settings change back and the folder goes.
        uitest::Pump();
        platform::SetCurrentSettings(m_previousSettings);
        m_jobs.Remove();
    }

    CField& Field() { return *fields::GetField(*m_doc); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_doc); }
    // Takes a point number, not a row: FindPoint turns one into the other, as in X and Y.
    double Design(int n) { return m_doc->m_points.GetDesignHeight(m_doc->m_points.FindPoint(n)); }
    double X(int n) { return m_doc->m_points.GetX(m_doc->m_points.FindPoint(n)); }
    double Y(int n) { return m_doc->m_points.GetY(m_doc->m_points.FindPoint(n)); }

    // Pumps until `done` or the time is up.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::seconds limit = std::chrono::seconds(60))
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            uitest::Pump(std::chrono::milliseconds(20));
        }
        // Asked once more after the time is up, so a condition met during the last pump still
        // counts.
        return done();
    }
    // Sends the click straight to the dialog and returns once it is handled. The button's enabled
    // state is not consulted, so a press gets through in any state.
    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog.FindWindow(id));
        dialog.ProcessWindowEvent(click);
    }

    // A Variable section over a grid whose bearing runs off the grid, so
    // that every triangle carries its own grade rows: a model the solver
    // needs a while for.
    void VariableField(int columns, int rows, double bearing)
    {
        lpjob::GridLayout g;
        g.columns = columns;
        g.rows = rows;
        g.splits = {0, columns - 1};
        // A sloping plane with a gentle wave and a jitter of 0 to 0.30 taken from the point
        // number: n = 1 gives 37 % 11 = 4, so 0.12, and n = 2 gives 74 % 11 = 8, so 0.24. The
        // ground is uneven but the same in every run.
        g.height = [](double dx, double dy, int n) {
            return 50 + 0.012 * dx - 0.004 * dy + ((n * 37) % 11) * 0.03 +
                   0.2 * std::sin(dx / 23 + dy / 31);
        };
        lpjob::Build(*m_doc, g);
        CField& f = Field();
        f.m_type[0] = CField::kVariable;
        f.m_bearing[0] = bearing;
        f.m_cutFill[0] = 130;
        // The limits below count only with these flags set. Without them a Variable section has no
        // grade constraints, the case NothingToGradeIsSaidAndNotTakenForGraded tests.
        f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
        f.m_minX[0] = 0.2;
        f.m_maxX[0] = 0.6;
        f.m_minY[0] = -0.1;
        f.m_maxY[0] = 0.3;
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    std::shared_ptr<platform::Settings> m_previousSettings;
    platform::ScopedPrompt m_prompt;
    // Owned by wxWidgets, so it is released with Destroy and not deleted.
    wxFrame* m_frame = nullptr;
    std::unique_ptr<CBrantlowDoc> m_doc;
};

}  // namespace

TEST_F(LpDesignDialogsTest, PlaneDialogSolvesASmallFieldAndCloses)
{
    lpjob::Build(*m_doc, {});
    CField& f = Field();
    f.m_type[0] = CField::kPlane;
    f.m_bearing[0] = 90;
    // Only the lower limit along the bearing is set, and the design is expected to lie right on
    // it.
    f.m_useMinX[0] = 1;
    f.m_minX[0] = 0.5;
    auto dialog = std::make_unique<CGradeAPlane>(m_frame);
    dialog->Init(*m_doc, Model());
    // With a solution mode set the dialog starts by itself once shown, so no button is pressed
    // here.
    dialog->SetSolution(2);
    dialog->m_section = 0;
    dialog->m_closeWhenDone = true;
    EXPECT_EQ(dialog->GetTitle(), "Grade Plane Section");
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->HasClosed(); }));
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog->StartButton()->IsEnabled());
    EXPECT_FALSE(dialog->LogLines().empty()) << "the solver's log reached the list";
    // Copied now, because the run goes away with the dialog and the path is needed after that.
    std::string path = dialog->Run().ModelPath();
    // The design lies on a plane of 0.5 % along the bearing (east).
    double grade = (Design(3) - Design(1)) / (X(3) - X(1));
    EXPECT_NEAR(grade, 0.005, 1e-5);
    // The same grade in percent: 0.5 here is 0.005 above, and the tolerances match in the same
    // way.
    EXPECT_NEAR(f.m_designGradeX[0], 0.5, 1e-3);
    dialog.reset();
    EXPECT_FALSE(Exists(path)) << "the closed dialog's model file is removed";
}

TEST_F(LpDesignDialogsTest, ConstrainedDialogCancelsALongRunTellsItAndResumes)
{
    // 2500 points keep the solver busy long enough for the presses on Cancel to arrive while it is
    // still running.
    VariableField(50, 50, 75);
    auto dialog = std::make_unique<CGradeConstrainedSection>(m_frame);
    dialog->SetTitle("Field 1 of 1");
    dialog->Init(*m_doc, Model());
    dialog->m_section = 0;
    dialog->m_closeWhenDone = true;
    dialog->SetPosition(wxPoint(40, 40));
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsRunning(); }, std::chrono::seconds(30)));
    std::string path = dialog->Run().ModelPath();
    EXPECT_TRUE(Exists(path));
    // The first and last match agree only if the job's name is not repeated in the path.
    EXPECT_EQ(path.rfind("/paddock-"), path.find("/paddock-")) << path;
    // The dialog tells how far the solve has come, not only its objective.
    ASSERT_TRUE(PumpUntil([&] { return dialog->ProgressText().StartsWith("Solving: "); }));
    EXPECT_TRUE(dialog->ProgressText().Contains(" iterations, ")) << dialog->ProgressText();
    Press(*dialog, wxID_CANCEL);
    Press(*dialog, wxID_CANCEL);  // the second press only repeats the request
    EXPECT_FALSE(dialog->HasClosed());
    // The stop is told as the user's, not as a design that cannot be.
    ASSERT_TRUE(
        PumpUntil([&] { return !dialog->IsRunning() && m_prompt->Saw(core::kMsgStopped); }));
    EXPECT_FALSE(m_prompt->Saw("It is not possible to get a solution!"));
    EXPECT_EQ(dialog->Run().ResultCode(), core::kLpUserAbort);
    EXPECT_TRUE(dialog->ProgressText().StartsWith("Stopped: ")) << dialog->ProgressText();
    EXPECT_FALSE(dialog->HasClosed()) << "the dialog stays for Resume, Finish or Cancel";
    // A point without a design height holds a huge number, so a value beyond 1e10 shows that the
    // stopped run stored nothing. After Resume the same point must be below it.
    EXPECT_GT(std::fabs(Design(1)), 1e10) << "nothing applied";
    auto lines = dialog->LogLines();
    // Asserted, not just expected, because the next check reads the first line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Solving field 1");
    dialog->Refresh();
    dialog->Update();
    uitest::Pump(std::chrono::milliseconds(400));
    EXPECT_TRUE(uitest::SaveScreenshot("LpDesign_constrained_cancelled"));

    // Resume carries on in the same dialog, and m_closeWhenDone, still set, closes it after the
    // solve.
    Press(*dialog, CGradeConstrainedSection::IDC_RESUME);
    ASSERT_TRUE(PumpUntil([&] { return dialog->HasClosed(); }, std::chrono::seconds(300)));
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_LT(std::fabs(Design(1)), 1e10) << "the solution was applied";
    EXPECT_TRUE(dialog->m_fineTune);
    dialog.reset();
    EXPECT_FALSE(Exists(path));
}

TEST_F(LpDesignDialogsTest, NothingToGradeIsSaidAndNotTakenForGraded)
{
    lpjob::Build(*m_doc, {});
    // Variable, but with none of the use flags set, so there is nothing to solve. The dialog must
    // close by itself although m_closeWhenDone is left alone.
    Field().m_type[0] = CField::kVariable;
    CGradeConstrainedSection dialog(m_frame);
    dialog.Init(*m_doc, Model());
    dialog.m_section = 0;
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog.HasClosed(); }, std::chrono::seconds(10)));
    // A code of its own, so a caller that checks for wxID_OK does not count the section as graded.
    EXPECT_EQ(dialog.GetReturnCode(), CGradeConstrainedSection::kNothingDone);
    EXPECT_TRUE(m_prompt->Saw("Nothing to do - no maingrade or cross-grade constraints set"));
    // Either no model file was ever named or it is already gone, even while the dialog still
    // exists.
    EXPECT_TRUE(dialog.Run().ModelPath().empty() || !Exists(dialog.Run().ModelPath()));
}

TEST_F(LpDesignDialogsTest, PlaneDialogShowsItsChoicesAndGradesByLeastSquares)
{
    lpjob::Build(*m_doc, {});
    CField& f = Field();
    f.m_type[0] = CField::kPlane;
    // No grade limits this time, unlike the first plane test: the plane is fitted to the ground
    // alone.
    f.m_bearing[0] = 90;
    CGradeAPlane dialog(m_frame);
    dialog.Init(*m_doc, Model());
    dialog.m_section = 0;
    dialog.SetPosition(wxPoint(40, 40));
    dialog.Show();
    dialog.Refresh();
    dialog.Update();
    uitest::Pump(std::chrono::milliseconds(400));
    EXPECT_FALSE(dialog.HasClosed()) << "no auto-start without a solution mode";
    EXPECT_TRUE(uitest::SaveScreenshot("LpDesign_plane"));
    // No solution mode was chosen, so the grading waits for OK and then closes the dialog.
    Press(dialog, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return dialog.HasClosed(); }, std::chrono::seconds(10)));
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    // The height stored at point 8 must agree with the plane kept in the section, which shows that
    // both were updated from the same result.
    EXPECT_NEAR(Design(8), f.GetPlaneHeight(0, X(8), Y(8)), 1e-4);
}
