// The plan window's own menu on the frame: there while a job window is open,
// each entry sending the command it carries and showing that command's state.
#include "tests/ui/PlanSampleViewTest.h"

#include <wx/timer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/ui/ExportUiSupport.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "fields/SectionGrading.h"
#include "fields/ui/FieldGradingCommands.h"
#include "planview/PlanCommandMap.h"
#include "shell/PlanMenu.h"
#include "shell/ui/Ribbon.h"
#include "surface/FormTri.h"
#include "tests/ui/TwoSectionField.h"
#include "shell/ui/PlanMenuBar.h"
#include "tests/ui/DialogDriving.h"

namespace {

class PlanMenuTest : public PlanSampleViewTest {
protected:
    static void Collect(const std::vector<shell::MenuEntry>& entries, std::vector<int>& ids)
    {
        for (const shell::MenuEntry& e : entries) {
            if (!e.submenu.empty()) Collect(e.submenu, ids);
            if (e.id) ids.push_back(e.id);
        }
    }
    static std::vector<int> AllCommands()
    {
        std::vector<int> ids;
        for (const shell::MenuPopup& popup : shell::PlanMenu()) Collect(popup.entries, ids);
        return ids;
    }
    // The menu of the bar's popups that holds `item`.
    static wxMenu* MenuOf(wxMenuItem* item) { return item ? item->GetMenu() : nullptr; }
};

TEST_F(PlanMenuTest, TheMenuStaysOnTheFrameAndAnswersWhileAJobIsOpen)
{
    CMainFrame* frame = wxGetApp().GetMainFrame();
    ASSERT_NE(frame, nullptr);
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->GetMenuBar(), bar);
    ASSERT_EQ(bar->GetMenuCount(), shell::PlanMenu().size());
    for (size_t i = 0; i < shell::PlanMenu().size(); ++i)
        EXPECT_EQ(bar->GetMenuLabel(i).utf8_string(), shell::PlanMenu()[i].label);
    wxMenuItem* contours = bar->FindCommandItem(32787);
    ASSERT_NE(contours, nullptr);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_FALSE(contours->IsEnabled()) << "no plan window to show them in";

    ASSERT_NE(OpenSample(), nullptr);
    EXPECT_EQ(frame->GetPlanMenu(), bar);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsEnabled());
    uitest::SaveScreenshot("PlanMenuOnTheFrame");

    ASSERT_TRUE(frame->RunCommand(33381));  // File, Close
    uitest::Pump(std::chrono::milliseconds(300));
    EXPECT_EQ(frame->GetMenuBar(), bar);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_FALSE(contours->IsEnabled());
}

TEST_F(PlanMenuTest, EveryEntryIsAnsweredAndDesignContoursFollowsItsCheck)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);

    // Every entry reaches a handler of the program: none is left enabled
    // for a command that nothing would run.
    std::set<int> unanswered;
    for (int id : AllCommands()) {
        ASSERT_NE(bar->FindCommandItem(id), nullptr) << id;
        wxUpdateUIEvent update(id);
        update.SetEventObject(frame);
        frame->ProcessWindowEvent(update);
        if (!update.GetSetEnabled()) unanswered.insert(id);
    }
    EXPECT_TRUE(unanswered.empty()) << "first unanswered: " << *unanswered.begin();

    wxMenuItem* contours = bar->FindCommandItem(32787);
    ASSERT_NE(contours, nullptr);
    ASSERT_TRUE(contours->IsCheckable());
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsEnabled());
    EXPECT_FALSE(contours->IsChecked());

    // Choosing the entry sends 32787: the display goes on and the entry
    // shows its check the next time its popup opens.
    wxCommandEvent chosen(wxEVT_MENU, contours->GetId());
    chosen.SetEventObject(MenuOf(contours));
    MenuOf(contours)->ProcessEvent(chosen);
    for (int i = 0; i < 100 && !view->m_showDesignContours; ++i)
        uitest::Pump(std::chrono::milliseconds(30));
    EXPECT_TRUE(view->m_showDesignContours);
    bar->UpdateStates(*MenuOf(contours));
    EXPECT_TRUE(contours->IsChecked());
}

// What a run of one entry asks and does: the dialogs it opened (titles in
// order) and what the test's answer to each was.
struct EntryRun {
    int command = 0;
    // The first dialog's title ("" when the command opens none).
    std::string firstDialog;
    // What the job is made to hold first (nothing when empty).
    std::function<void()> arrange;
    // The check of what the command drew, stored or wrote.
    std::function<void(CBrantlowView&, const std::vector<std::string>& dialogs)> check;
};

TEST_F(PlanMenuTest, TheCommandsWithoutARibbonButtonRunFromTheirEntries)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CPlanMenuBar* bar = frame->GetPlanMenu();
    ASSERT_NE(bar, nullptr);
    CBrantlowDoc& job = *view->GetJob();
    uitest::DrawTwoSectionField(job);
    ASSERT_GT(view->GetGridList().GetCount(), 0) << "the ponds need the view's grid";

    const std::string exported = m_jobs.Path("design.txt");
    exportui::SetExportFileChooserForTesting(
        [exported](wxWindow*, const std::string&, const std::string&) { return exported; });
    auto designs = [&job] {
        std::vector<float> d;
        for (int r = 0; r < job.m_points.GetCount(); ++r)
            d.push_back(job.m_points.GetRecord(r).designHeight);
        return d;
    };
    // The largest change of a design height between two states (a height
    // missing on one side only counts as a change).
    auto largestChange = [](const std::vector<float>& a, const std::vector<float>& b) {
        double most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const bool hasA = std::fabs(a[i]) < 1e10f, hasB = std::fabs(b[i]) < 1e10f;
            if (hasA != hasB) return 1e9;
            if (hasA) most = std::max(most, static_cast<double>(std::fabs(a[i] - b[i])));
        }
        return most;
    };
    std::vector<float> before = designs();
    std::vector<std::string> dialogs;
    // What the run showed, for a failure's message.
    auto shown = [&] {
        std::string text = "dialogs:";
        for (const std::string& d : dialogs) text += " \"" + d + "\"";
        text += "; messages:";
        for (const std::string& m : m_prompt->Texts()) text += " \"" + m + "\"";
        return text;
    };
    auto graded = [&](const char* what) {
        const std::vector<float> now = designs();
        EXPECT_GT(largestChange(before, now), 1e-3)
            << what << " changed no design height; " << shown();
    };
    auto stringsAlong = [&]() -> std::vector<fields::GradeString> {
        const fields::GradeStrings* strings = fieldsui::GradeStringsOf(job);
        return strings ? strings->strings : std::vector<fields::GradeString>();
    };
    std::vector<fields::GradeString> along;
    std::vector<float> simplexIterated;
    // Each grading starts from the designs the survey came with, so that
    // what it graded shows; the simplex grading grades the first section
    // all ways within 0.2 % each way.
    const std::vector<float> imported = designs();
    auto fromImported = [&] {
        for (int r = 0; r < job.m_points.GetCount(); ++r)
            job.m_points.SetDesignHeight(r, imported[static_cast<size_t>(r)]);
    };
    auto allWay = [&] {
        // It grades the current surface's design: the survey's heights.
        for (int r = 0; r < job.m_points.GetCount(); ++r)
            job.m_points.SetDesignHeight(r, static_cast<float>(job.m_points.GetHeight(r)));
        CField& f = *fields::GetField(job);
        f.m_type[0] = CField::kAllWay;
        f.m_bearing[0] = 90;
        f.m_useMinX[0] = f.m_useMaxX[0] = f.m_useMinY[0] = f.m_useMaxY[0] = 1;
        f.m_minX[0] = f.m_minY[0] = -0.2;
        f.m_maxX[0] = f.m_maxY[0] = 0.2;
    };

    const std::vector<EntryRun> runs = {
        {33247,
         "",
         {},
         [&](CBrantlowView&, auto&) {
             along = stringsAlong();
             EXPECT_GT(along.size(), 0u) << "no grade strings along the sections";
         }},
        {33255,
         "",
         {},
         [&](CBrantlowView&, auto&) {
             const auto across = stringsAlong();
             EXPECT_GT(across.size(), 0u) << "no grade strings across the sections";
             EXPECT_NE(across.size(), along.size()) << "the same strings as along";
         }},
        {33246,
         "Smoothing grade strings",
         {},
         [&](CBrantlowView&, auto&) { EXPECT_TRUE(job.IsModified()) << "nothing smoothed"; }},
        {33250, "Tile Size", fromImported,
         [&](CBrantlowView&, auto&) {
             EXPECT_TRUE(m_prompt->Saw("Finished Grading")) << m_prompt->LastText();
             graded("String Grading");
         }},
        {33252, "Grid Size", fromImported,
         [&](CBrantlowView&, const std::vector<std::string>& dialogs) {
             ASSERT_GE(dialogs.size(), 2u);
             EXPECT_EQ(dialogs[1], "Plane and minimum grade grading");
             graded("Grade by Planes and Minimum Grades");
         }},
        {33261, "Grid Size", fromImported,
         [&](CBrantlowView&, auto&) {
             graded("Grade All Sections");
             const CField& f = *fields::GetField(job);
             EXPECT_NE(f.m_cutVol[0] + f.m_fillVol[0] + f.m_cutVol[1] + f.m_fillVol[1], 0)
                 << "no volumes stored";
         }},
        {33256, "Grid Size", allWay,
         [&](CBrantlowView&, auto&) {
             graded("Simplex Grading");
             simplexIterated = designs();
         }},
        {planview::cmd::kGradeRasterByLp,
         "",
         {},
         [&](CBrantlowView& v, auto&) {
             EXPECT_TRUE(v.GradesRasterByLp());
             wxMenuItem* item = bar->FindCommandItem(planview::cmd::kGradeRasterByLp);
             bar->UpdateStates(*MenuOf(item));
             EXPECT_TRUE(item->IsChecked());
         }},
        // Again, now solved as one linear programme: another grading.
        {33256, "Grid Size", allWay,
         [&](CBrantlowView&, auto&) {
             EXPECT_GT(largestChange(simplexIterated, designs()), 1e-3)
                 << "the solver switch changed nothing; " << shown();
         }},
        {33257,
         "",
         {},
         [&](CBrantlowView&, auto&) {
             const int column = job.m_attributes.FindColumn("PondDepth");
             ASSERT_GE(column, 0) << "no pond depths stored";
             EXPECT_TRUE(job.IsModified());
         }},
        {33259,
         "Export to Tillvane",
         {},
         [&](CBrantlowView&, auto&) {
             ASSERT_TRUE(std::filesystem::exists(exported)) << m_prompt->LastText();
             EXPECT_GT(std::filesystem::file_size(exported), 100u);
         }},
    };

    // The dialogs a run opens, answered from a timer (its ticks reach every
    // modal loop): the grid and tile sizes and the export take their
    // proposals, progress dialogs run to their end, any other is closed.
    std::set<wxDialog*> answered;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* top = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) top = d;
        if (!top || answered.count(top)) return;
        answered.insert(top);
        const std::string title = top->GetTitle().utf8_string();
        dialogs.push_back(title);
        if (title.find("grading") != std::string::npos || title.find("Smoothing") == 0) return;
        const bool take =
            title == "Grid Size" || title == "Tile Size" || title == "Export to Tillvane";
        const int answer = take ? wxID_OK : wxID_CANCEL;
        if (top->FindWindow(answer))
            uitest::Press(top, answer);
        else
            top->EndModal(answer);
    });
    watch.Start(50);

    for (const EntryRun& run : runs) {
        SCOPED_TRACE(run.command);
        wxMenuItem* item = bar->FindCommandItem(run.command);
        ASSERT_NE(item, nullptr) << "no menu entry";
        bar->UpdateStates(*MenuOf(item));
        EXPECT_TRUE(item->IsEnabled());
        dialogs.clear();
        answered.clear();
        m_prompt->Clear();
        job.SetModifiedFlag(false);
        if (run.arrange) run.arrange();
        before = designs();
        wxCommandEvent chosen(wxEVT_MENU, item->GetId());
        chosen.SetEventObject(MenuOf(item));
        MenuOf(item)->ProcessEvent(chosen);
        uitest::Pump(std::chrono::milliseconds(200));
        if (run.firstDialog.empty()) {
            EXPECT_TRUE(dialogs.empty()) << dialogs.front();
        } else {
            ASSERT_FALSE(dialogs.empty()) << "no dialog";
            EXPECT_EQ(dialogs.front(), run.firstDialog);
        }
        run.check(*view, dialogs);
    }
    watch.Stop();
    exportui::SetExportFileChooserForTesting(nullptr);
}

// Select Triangles Not In Section, from the ribbon's Edit Model menu: the
// triangles outside both sections are selected, none inside; with no
// sections the command says so and selects nothing.
TEST_F(PlanMenuTest, SelectTrianglesNotInSectionSelectsOnlyTheOnesOutside)
{
    CBrantlowView* view = OpenSample();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = wxGetApp().GetMainFrame();
    CBrantlowDoc& job = *view->GetJob();
    FormTri* model = surface::GetWorkingModel(job);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->GetTriangleCount(), 0);
    std::unique_ptr<wxMenu> menu(frame->GetRibbon()->CreateDropdownMenu(314));
    int entry = 0;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetItemLabelText() == "Select Triangles Not In Section") entry = item->GetId();
    ASSERT_NE(entry, 0);
    const int command = frame->GetRibbon()->CommandOfMenuItem(entry);
    EXPECT_EQ(command, planview::cmd::kSelectTrianglesNotInSection);

    struct Case {
        const char* name;
        bool sections;
    };
    for (const Case& c : {Case{"two sections", true}, Case{"no sections", false}}) {
        SCOPED_TRACE(c.name);
        CField& field = *fields::GetField(job);
        if (c.sections)
            uitest::DrawTwoSectionField(job);
        else
            field.Clear();
        job.m_selectedTriangles.clear();
        m_prompt->Clear();
        ASSERT_TRUE(frame->RunCommand(command));
        uitest::Pump(std::chrono::milliseconds(100));
        if (!c.sections) {
            EXPECT_EQ(m_prompt->LastText(), "No sections defined. Command is ignored.");
            EXPECT_TRUE(job.m_selectedTriangles.empty());
            continue;
        }
        EXPECT_EQ(m_prompt->Count(), 0u) << m_prompt->LastText();
        int outside = 0, inside = 0;
        for (int t = 0; t < model->GetTriangleCount(); ++t) {
            if (!model->ValidateTriangle(t)) continue;
            double x0, y0, x1, y1, x2, y2;
            model->GetTriangleCoordinates(t, x0, y0, x1, y1, x2, y2);
            const bool out =
                field.FindSectionContaining((x0 + x1 + x2) / 3, (y0 + y1 + y2) / 3) == -1;
            (out ? outside : inside) += 1;
            EXPECT_EQ(job.m_selectedTriangles.count(t) == 1, out) << "triangle " << t;
            if (HasFailure()) break;
        }
        EXPECT_GT(outside, 0);
        EXPECT_GT(inside, 0);
    }
}

}  // namespace
