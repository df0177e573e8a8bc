// The field grading commands on a real plan window of the sample job under
// Xvfb: a field of three sections laid over the survey (a hinged pair of
// Plane sections and an All Way section) and a grading grid, then
// "Grading (triangle based)" through its options dialog and the plane and
// constrained section dialogs, which solve with lp_solve and close, and
// "Grade Current Field (triangle based)" through the plane dialog's Start.
// A Cancel in either dialog leaves the job's streams as they were, and a
// Cancel after the plane dialog refused the cut/fill ratio keeps the design
// made before.
#include "tests/ui/FieldSampleViewTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "core/PointDatabase.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/ui/FieldParamsView.h"
#include "fields/ui/GradingReport.h"
#include "gridlp/ui/GradingOptionDialogs.h"
#include "gridlp/ui/LpDesignDialogs.h"
#include "hydrology/ui/FieldGradingRunCommands.h"
#include "hydrology/ui/WholeJobGradingCommands.h"
#include "planview/PlanViewProfile.h"
#include "kit/ui/ShellIds.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/support/DocTestSupport.h"
#include "tests/support/LpJobBuilder.h"

namespace field_grading_run_commands_test {

namespace {

using gridlpui::CGradeAPlane;
using gridlpui::CPreGradeByTriangle;

template <class Dialog>
Dialog* ShownModal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) return d;
    return nullptr;
}

// Runs `act` on the next modal dialog of the type once it is up.
template <class Dialog>
void WhenModal(std::function<void(Dialog*)> act, int tries = 500)
{
    wxTheApp->CallAfter([act, tries]() {
        if (Dialog* d = ShownModal<Dialog>()) {
            act(d);
            return;
        }
        if (tries > 0) {
            wxMilliSleep(10);
            WhenModal<Dialog>(act, tries - 1);
        }
    });
}

void Press(wxDialog* dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(click);
}

class FieldGradingRunCommandsTest : public FieldSampleViewTest {
protected:
    // The report dialog belongs to the reports; here it is only counted.
    void AfterStartUp() override
    {
        fieldsui::SetGradingReportHook(
            [this](CBrantlowDoc&, wxWindow*, double, bool, double, double) { ++m_reports; });
    }
    void TearDown() override
    {
        fieldsui::SetGradingReportHook(nullptr);
        FieldSampleViewTest::TearDown();
    }

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(FieldSampleViewTest::Open());
        const double x0 = m_job->m_points.GetMinX() + 20, y0 = m_job->m_points.GetMinY() + 20;
        const double width = 120, height = 260;
        CField& f = *fields::GetField(*m_job);
        const std::vector<int> uprights = lpjob::SideBySideSections(
            f, {x0, x0 + width, x0 + 2 * width, x0 + 3 * width}, y0, y0 + height);
        f.SetLinkFlags(uprights[1], CField::kHingeLink);
        lpjob::SetSections(f, {CField::kPlane, CField::kPlane, CField::kAllWay}, 110);
        for (int s = 0; s < 3; ++s) {
            f.m_useMinX[s] = f.m_useMaxX[s] = 1;
            f.m_minX[s] = 0.05;
            f.m_maxX[s] = 0.5;
        }
        f.SetCurrentSection(0);
        m_view->GetGridList().Add(lpjob::PlanGrid(x0, y0, 3 * width, height, 20));
        ASSERT_TRUE(m_job->OnFileSave());
        m_prompt->Clear();
    }

    std::map<std::string, jobtest::Bytes> Streams()
    {
        EXPECT_TRUE(m_job->WriteJob());
        std::map<std::string, jobtest::Bytes> all;
        Collect(*m_job->GetJobStorage(), "", all);
        return all;
    }
    static void Collect(platform::Storage& storage, const std::string& prefix,
                        std::map<std::string, jobtest::Bytes>& all)
    {
        for (const platform::ElementInfo& e : storage.Enumerate()) {
            if (e.kind == platform::ElementKind::Stream)
                all[prefix + e.name] = jobtest::StreamBytes(storage, e.name);
            else if (auto child = storage.OpenStorage(e.name))
                Collect(*child, prefix + e.name + "/", all);
        }
    }
    bool HasSurfaceOfKind(int kind) const
    {
        const CSurfaceParamsList* list = surface::GetSurfaceList(*m_job);
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (list->PeekAt(i)->GetKind() == kind) return true;
        return false;
    }
    static double Seconds(std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }

    int m_reports = 0;
};

TEST_F(FieldGradingRunCommandsTest, BothCommandsRunThroughTheRealDialogs)
{
    Open();
    bool optionsSeen = false;
    WhenModal<CPreGradeByTriangle>([&](CPreGradeByTriangle* d) {
        optionsSeen = true;
        EXPECT_EQ(d->GetTitle(), "Grading (using triangles)");
        EXPECT_FALSE(d->LeastSquaresCtrl()->GetValue());
        EXPECT_TRUE(d->LinearProgramCtrl()->GetValue());
        EXPECT_TRUE(d->NaturalGuideCtrl()->GetValue());
        EXPECT_FALSE(d->DesignGuideCtrl()->IsEnabled()) << "no design surface yet";
        EXPECT_TRUE(d->ExactMatchCtrl()->GetValue());
        EXPECT_EQ(d->ZeroToleranceCtrl()->GetValue(), "0.01");
        uitest::Pump(std::chrono::milliseconds(150));
        uitest::SaveScreenshot("FieldGradingRun-options");
        Press(d, wxID_OK);
    });
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeByTriangles));
    std::printf("[ sample  ] 32875 Grading (triangle based) through its dialogs: %.2f s\n",
                Seconds(start));
    EXPECT_TRUE(optionsSeen);
    EXPECT_FALSE(m_prompt->Saw("Grading was cancelled")) << m_prompt->LastText();
    EXPECT_FALSE(m_prompt->Saw("Grading stopped")) << m_prompt->LastText();
    const CField& f = *fields::GetField(*m_job);
    for (int s = 0; s < 3; ++s) EXPECT_GT(f.m_cutArea[s] + f.m_fillArea[s], 0) << s;
    EXPECT_TRUE(HasSurfaceOfKind(1));
    EXPECT_TRUE(HasSurfaceOfKind(4));
    EXPECT_EQ(m_reports, 1);
    uitest::Pump(std::chrono::milliseconds(300));
    uitest::SaveScreenshot("FieldGradingRun-graded");

    // The current section's plane: the dialog waits for Start.
    bool planeSeen = false;
    WhenModal<CGradeAPlane>([&](CGradeAPlane* d) {
        planeSeen = true;
        EXPECT_EQ(d->GetTitle(), "Grade Plane Section");
        uitest::Pump(std::chrono::milliseconds(100));
        uitest::SaveScreenshot("FieldGradingRun-plane-dialog");
        Press(d, wxID_OK);  // Start
    });
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeCurrentField));
    std::printf("[ sample  ] 32865 Grade Current Field through the plane dialog: %.2f s\n",
                Seconds(start));
    EXPECT_TRUE(planeSeen);
    EXPECT_FALSE(m_prompt->Saw("Grading was cancelled")) << m_prompt->LastText();
    EXPECT_GT(f.m_cutArea[0] + f.m_fillArea[0], 0);
}

TEST_F(FieldGradingRunCommandsTest, CancelInTheOptionsDialogLeavesTheJob)
{
    Open();
    const auto before = Streams();
    WhenModal<CPreGradeByTriangle>([](CPreGradeByTriangle* d) { Press(d, wxID_CANCEL); });
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeByTriangles));
    EXPECT_TRUE(m_prompt->Saw("Grading was cancelled at the grading options"))
        << m_prompt->LastText();
    EXPECT_TRUE(before == Streams());
    EXPECT_FALSE(HasSurfaceOfKind(1));
    // The view draws the job read back.
    m_view->InvalidateScene();
    uitest::Pump(std::chrono::milliseconds(200));
    EXPECT_NE(fields::GetField(*m_job), nullptr);
}

TEST_F(FieldGradingRunCommandsTest, CancelInThePlaneDialogLeavesTheSection)
{
    Open();
    CField& f = *fields::GetField(*m_job);
    f.m_minX[0] = 0.6;  // reversed: the command swaps them before the dialog
    f.m_maxX[0] = 0.2;
    const auto before = Streams();
    WhenModal<CGradeAPlane>([](CGradeAPlane* d) { Press(d, wxID_CANCEL); });
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeCurrentField));
    EXPECT_TRUE(m_prompt->Saw("Grading was cancelled at the design of section 1"))
        << m_prompt->LastText();
    EXPECT_TRUE(before == Streams());
    EXPECT_DOUBLE_EQ(fields::GetField(*m_job)->m_minX[0], 0.6);
}

// A cut/fill ratio of 0 is refused by the plane dialog's linear programme;
// leaving the dialog with Cancel after that ends the run as cancelled, and
// the earlier design stays, every height of it.
TEST_F(FieldGradingRunCommandsTest, CancelAfterTheRefusedRatioKeepsTheEarlierDesign)
{
    Open();
    CField& f = *fields::GetField(*m_job);
    for (int s = 0; s < f.GetSectionCount(); ++s) f.m_cutFill[static_cast<std::size_t>(s)] = 0;
    // The earlier design: 25 cm above the ground everywhere.
    CPointDatabase& db = m_job->m_points;
    for (std::int32_t r = 0; r < db.GetCount(); ++r)
        if (std::fabs(db.GetHeight(r)) < 1e10)
            db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r) + 0.25));
    ASSERT_TRUE(m_job->OnFileSave());
    std::vector<float> before;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) before.push_back(db.GetDesignHeight(r));
    m_prompt->Clear();

    WhenModal<CPreGradeByTriangle>([](CPreGradeByTriangle* d) {
        EXPECT_TRUE(d->LinearProgramCtrl()->GetValue());  // the default
        Press(d, wxID_OK);
    });
    // Cancel once the plane dialog has told why it cannot solve (watched for
    // from a timer, which ticks in the dialogs' loops).
    bool refused = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CGradeAPlane* d = ShownModal<CGradeAPlane>();
        if (refused || !d || !m_prompt->Saw("The cut/fill ratio must be more than 5%")) return;
        refused = true;
        Press(d, wxID_CANCEL);
    });
    watch.Start(20);
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeByTriangles));
    watch.Stop();
    EXPECT_TRUE(refused) << m_prompt->LastText();

    EXPECT_TRUE(m_prompt->Saw("Grading was cancelled")) << m_prompt->LastText();
    EXPECT_TRUE(m_prompt->Saw("The design is as it was before it.")) << m_prompt->LastText();
    EXPECT_FALSE(m_prompt->Saw("Grading has been performed")) << m_prompt->LastText();
    EXPECT_EQ(m_reports, 0);
    ASSERT_EQ(db.GetCount(), static_cast<std::int32_t>(before.size()));
    int changed = 0;
    for (std::int32_t r = 0; r < db.GetCount(); ++r)
        changed += db.GetDesignHeight(r) != before[static_cast<std::size_t>(r)];
    EXPECT_EQ(changed, 0) << "of " << before.size() << " design heights";
}

// Grade Entire Job (LP) left with Cancel, whether the solve was still going
// (the first Cancel stops it) or had ended: the run says it was cancelled and
// the design is as it was.
TEST_F(FieldGradingRunCommandsTest, LeavingGradeEntireJobWithCancelSaysSoAndKeepsTheDesign)
{
    Open();
    CField& f = *fields::GetField(*m_job);
    for (int s = 0; s < f.GetSectionCount(); ++s)
        f.m_type[static_cast<std::size_t>(s)] = CField::kVariable;
    CPointDatabase& db = m_job->m_points;
    for (std::int32_t r = 0; r < db.GetCount(); ++r)
        if (std::fabs(db.GetHeight(r)) < 1e10)
            db.SetDesignHeight(r, static_cast<float>(db.GetHeight(r) - 0.1));
    ASSERT_TRUE(m_job->OnFileSave());
    std::vector<float> before;
    for (std::int32_t r = 0; r < db.GetCount(); ++r) before.push_back(db.GetDesignHeight(r));
    m_prompt->Clear();

    bool left = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* d = ShownModal<gridlpui::CGradeConstrainedSection>();
        if (left || !d) return;
        const bool running = d->IsRunning();
        Press(d, wxID_CANCEL);  // stops a running solve, else leaves
        left = !running;
    });
    watch.Start(20);
    ASSERT_TRUE(m_frame->RunCommand(hydrologyui::kCmdGradeEntireJobLP));
    watch.Stop();
    EXPECT_TRUE(left);

    EXPECT_TRUE(m_prompt->Saw("Grade Entire Job (LP) was cancelled.\r\nThe design is as it was"))
        << m_prompt->LastText();
    EXPECT_EQ(m_reports, 0);
    int changed = 0;
    for (std::int32_t r = 0; r < db.GetCount(); ++r)
        changed += db.GetDesignHeight(r) != before[static_cast<std::size_t>(r)];
    EXPECT_EQ(changed, 0) << "of " << before.size() << " design heights";
}

}  // namespace

}  // namespace field_grading_run_commands_test
