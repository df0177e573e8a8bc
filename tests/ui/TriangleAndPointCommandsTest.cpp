// The job's triangle, point and height commands run from the program's own
// command table on the sample job's plan window under Xvfb: swap triangle
// sides and cull edge triangles on the working model, copy triangles into a
// surface, the circular grid about a pivot, natural heights to design
// heights, and simple and closest-point thinning. Their dialogs are the real
// ones, answered while they are up; the job is checked afterwards (and what
// was saved before a command changed it for good).
#include "tests/ui/DialogDriving.h"
#include "tests/ui/PlanSampleViewTest.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "core/PointDatabase.h"
#include "document/ui/BrantlowDocument.h"
#include "fields/ui/NaturalToDesignCommand.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/CircularGrid.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceKind.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/CopyTriToSurfaceDlg.h"
#include "surface/ui/DataThinningDlg.h"
#include "surface/ui/MinDistDataThinningDlg.h"
#include "surface/ui/SurfaceCommands.h"
#include "surface/ui/ThinningCommands.h"

namespace {

using Corners = std::array<std::int32_t, 3>;

// Each test opens the sample job and runs a command by its number through the main frame. Commands
// that put up a dialog block until it closes, so the code that answers it is queued before the
// command is run. Results are then checked in up to three places: the job in memory, the triangles
// in its surface storage and the job file on disk. The helpers work on the job that Open leaves in
// m_job, so Open has to come first. Save As questions are answered with the path in m_saveAsPath.
class TriangleAndPointCommandsTest : public PlanSampleViewTest {
protected:
    void AfterStartUp() override
    {
        surfaceui::RegisterSurfaceCommands();
        surfaceui::RegisterThinningCommands();
        fieldsui::RegisterNaturalToDesignCommand();
        // The chooser reads m_saveAsPath when it is called, not when it is installed, so a test
        // can change the answer between two runs of a command.
        CBrantlowDocument::SetSaveAsChooser(
            [this](wxWindow*, const std::string&) { return m_saveAsPath; });
    }
    // The chooser holds a pointer to this fixture and is kept in a static place, so it must be
    // taken out before the fixture goes.
    void BeforeShutDown() override { CBrantlowDocument::SetSaveAsChooser({}); }

    // When the sample can't be opened the view is null and m_job stays null, which is why each
    // test asserts on the view before it touches the job.
    CBrantlowView* Open()
    {
        CBrantlowView* view = OpenSample();
        if (view) m_job = view->GetJob();
        return view;
    }
    // Asks whether a command is enabled by sending the frame an update event and reading the
    // reply. GetSetEnabled is true only if a handler gave an answer, so a command that nobody
    // answers for counts as disabled.
    static bool Enabled(int id)
    {
        CMainFrame* frame = wxGetApp().GetMainFrame();
        wxUpdateUIEvent ev(id);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return ev.GetSetEnabled() && ev.GetEnabled();
    }
    // True does not mean that the job was changed: the circular grid returns true even when it
    // stops for want of a pivot. The tests therefore look at the job as well.
    static bool Run(int id) { return wxGetApp().GetMainFrame()->RunCommand(id); }
    FormTri& Model() { return *surface::GetWorkingModel(*m_job); }
    // Counts the rows with a positive point number. GetCount takes in all rows, so the two agree
    // when no row is left with a number of zero or less.
    int Live() const
    {
        int live = 0;
        for (std::int32_t r = 0; r < m_job->m_points.GetCount(); ++r)
            if (m_job->m_points.GetPointNumber(r) > 0) ++live;
        return live;
    }
    // The triangles as a set that can be compared whatever their order. Sorting the corners makes
    // (7, 3, 5) and (5, 7, 3) the same entry (3, 5, 7), so neither the slot nor the direction of a
    // triangle matters.
    static std::set<Corners> LiveTriangles(FormTri& model)
    {
        std::set<Corners> out;
        for (int s = 0; s < model.GetTriangleCount(); ++s) {
            // A deleted triangle keeps its slot and is still in the count, so it has to be passed
            // over here.
            if (model.IsDeleted(s)) continue;
            Corners c{model.GetP0(s), model.GetP1(s), model.GetP2(s)};
            std::sort(c.begin(), c.end());
            out.insert(c);
        }
        return out;
    }
    // The triangles stored for a surface number.
    std::set<Corners> Stored(int number)
    {
        // A second model is read from the job's storage, so the result shows what a command has
        // written and not what the working model holds. The document, storage and number must be
        // set before the read.
        FormTri copy;
        copy.SetDocument(FormTriDocument{&m_job->m_points, &m_job->m_attributes, &m_job->m_layers});
        copy.SetStorage(m_job->GetSurfaceStorage(), "", "", "");
        copy.SetModelNumber(number);
        copy.ReadModel(false);
        return LiveTriangles(copy);
    }
    // Points of a job file as it lies on disk.
    static int PointsOnDisk(const std::string& path)
    {
        CBrantlowDoc doc;
        // -1 can't be mistaken for a count, so a file that won't open fails the comparison with
        // the survey's size.
        if (!doc.OnOpenDocument(path)) return -1;
        const int count = doc.m_points.GetCount();
        doc.OnCloseDocument();
        return count;
    }
    void Shot(CBrantlowView* view, const std::string& name)
    {
        view->InvalidateScene();
        // The count is taken after the scene is marked out of date, and the loop waits for it to
        // move on. After 40 waits of 50 ms, about 2 seconds, it gives up and the picture is taken
        // as it stands.
        const int passes = view->GetFullPassCount();
        for (int i = 0; i < 40 && view->GetFullPassCount() == passes; ++i)
            uitest::Pump(std::chrono::milliseconds(50));
        EXPECT_TRUE(uitest::SaveWindowShot(wxGetApp().GetMainFrame(), name,
                                           std::chrono::milliseconds(200)));
    }

    // Borrowed from the view and never deleted here.
    CBrantlowDoc* m_job = nullptr;
    std::string m_saveAsPath;
};

TEST_F(TriangleAndPointCommandsTest, SwapTriangleSidesTurnsTheCommonSideOfTheTwoSelected)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    FormTri& model = Model();
    ASSERT_GT(model.GetTriangleCount(), 100);
    EXPECT_FALSE(Enabled(surfaceui::kCmdSwapTriangleSides)) << "nothing selected";

    // Two triangles of the surface that share a side and make a convex
    // four-sided figure, found near the middle of the job.
    const double cx = (m_job->m_points.GetMinX() + m_job->m_points.GetMaxX()) / 2;
    const double cy = (m_job->m_points.GetMinY() + m_job->m_points.GetMaxY()) / 2;
    // Gives the slot of the triangle under the middle of the job, or a negative number when there
    // is none there.
    const int a = model.FindTriangle(cx, cy);
    ASSERT_GE(a, 0);
    std::int32_t pa[3];
    model.GetTrianglePoints(a, pa);
    int b = -1;
    for (int s = 0; s < model.GetTriangleCount() && b < 0; ++s) {
        if (s == a || model.IsDeleted(s)) continue;
        std::int32_t ps[3];
        model.GetTrianglePoints(s, ps);
        int shared = 0;
        // Adds one for each corner that also belongs to triangle a. With corners 4, 9, 12 and 9,
        // 12, 20 the sum is 2, which means a common side; a sum of 1 is a touch at one point.
        for (std::int32_t p : ps) shared += std::count(pa, pa + 3, p) ? 1 : 0;
        if (shared == 2) b = s;
    }
    ASSERT_GE(b, 0);
    // Taken as a copy before the command runs, because the swap changes the model in place.
    const std::set<Corners> before = LiveTriangles(model);
    // The selection is put straight into the job, which is where the command looks for its two
    // triangles.
    m_job->m_selectedTriangles = {a, b};
    EXPECT_TRUE(Enabled(surfaceui::kCmdSwapTriangleSides));
    ASSERT_TRUE(Run(surfaceui::kCmdSwapTriangleSides));

    const std::set<Corners> after = LiveTriangles(model);
    EXPECT_EQ(after.size(), before.size());
    std::vector<Corners> gone, added;
    // set_difference needs sorted input, which a std::set gives. The first call finds the
    // triangles that went, the second those that came.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    ASSERT_EQ(gone.size(), 2u);
    ASSERT_EQ(added.size(), 2u);
    // The same four corners, split along the other diagonal.
    std::set<std::int32_t> cornersGone, cornersAdded;
    for (const Corners& c : gone) cornersGone.insert(c.begin(), c.end());
    for (const Corners& c : added) cornersAdded.insert(c.begin(), c.end());
    EXPECT_EQ(cornersGone, cornersAdded);
    // Two triangles with a common side have 3 + 3 - 2 = 4 different corners. For example, 1-2-3
    // and 2-3-4 share side 2-3 and become 1-2-4 and 1-3-4 when it is turned.
    EXPECT_EQ(cornersAdded.size(), 4u);
    // Written to the job's surface at once, the selection emptied.
    EXPECT_EQ(Stored(model.GetModelNumber()), after);
    EXPECT_TRUE(m_job->m_selectedTriangles.empty());
    EXPECT_FALSE(Enabled(surfaceui::kCmdSwapTriangleSides));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    Shot(view, "TriangleAndPointCommands.swap");
}

TEST_F(TriangleAndPointCommandsTest, CullEdgeTrianglesRemovesAThinTriangleOnTheOuterEdge)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    FormTri& model = Model();
    EXPECT_TRUE(Enabled(surfaceui::kCmdCullEdgeTriangles));
    // A first run clears away whatever the command would remove from the sample as it is. Without
    // it, the fall of exactly one triangle expected further down could not be relied on.
    ASSERT_TRUE(Run(surfaceui::kCmdCullEdgeTriangles));
    // A thin triangle added outside an edge of the surface: a point just
    // beyond the edge's side.
    model.BuildBoundaryEdges();
    ASSERT_GT(model.GetBoundaryEdgeCount(), 0);
    // Copied by value, because the edge list it points into is freed on the next line.
    const BoundaryEdge edge = *model.GetBoundaryEdge(0);
    model.FreeBoundaryEdges();
    CPointDatabase& points = m_job->m_points;
    // The edge holds point numbers, while the coordinates are fetched by row, so the numbers are
    // looked up first.
    const std::int32_t ia = points.FindPoint(edge.a), ib = points.FindPoint(edge.b);
    const double ax = points.GetX(ia), ay = points.GetY(ia), bx = points.GetX(ib),
                 by = points.GetY(ib);
    const int t = edge.triangle;
    // The middle of the edge's own triangle, used to tell the inner side of the edge from the
    // outer.
    const double gx = (model.GetX0(t) + model.GetX1(t) + model.GetX2(t)) / 3,
                 gy = (model.GetY0(t) + model.GetY1(t) + model.GetY2(t)) / 3;
    // A third along the side (a thin triangle whose outer sides are equal
    // is left alone), and 3% of the side out, away from the edge's triangle.
    const double mx = ax + 0.3 * (bx - ax), my = ay + 0.3 * (by - ay);
    const double len = std::hypot(bx - ax, by - ay);
    double nx = -(by - ay) / len, ny = (bx - ax) / len;
    // A positive product means that the normal points at the triangle, so it is turned round. With
    // a at (0, 0), b at (10, 0) and the middle at (5, 3), the normal (0, 1) gives 3 and becomes
    // (0, -1); the new point then lies at (3, -0.3).
    if (nx * (gx - mx) + ny * (gy - my) > 0) nx = -nx, ny = -ny;
    // One above the highest number, so the new point can't clash with a point of the survey.
    const std::int32_t number = points.GetHighestNumber() + 1;
    m_job->AddPoint("0", number, mx + 0.03 * len * nx, my + 0.03 * len * ny,
                    static_cast<float>(points.GetHeight(ia)), "NS", "", 0, 1e15f, 1e15f, 1e15f, 0,
                    0, true);
    // The triangle refers to the new point by its number, so the point is added to the job first.
    model.AddTriangle(edge.a, number, edge.b);
    // Counted with the sliver in place, so the cull has to bring the figure down by exactly one.
    const int live = static_cast<int>(LiveTriangles(model).size());

    ASSERT_TRUE(Run(surfaceui::kCmdCullEdgeTriangles));
    const std::set<Corners> after = LiveTriangles(model);
    EXPECT_EQ(static_cast<int>(after.size()), live - 1);
    Corners sliver{edge.a, number, edge.b};
    // Sorted to match the form in which LiveTriangles stores its corners; unsorted, the lookup
    // could miss a sliver that is still there.
    std::sort(sliver.begin(), sliver.end());
    EXPECT_EQ(after.count(sliver), 0u);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(TriangleAndPointCommandsTest, CopyTrianglesGivesTheChosenSurfaceTheNaturalTriangles)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    // A design surface without triangles to copy into.
    CSurfaceParamsList& list = *surface::GetSurfaceList(*m_job);
    auto design = std::make_unique<CSurfaceParams>();
    // The new surface gets number 2, the number under which its triangles are looked up below.
    design->Setup(1, 2, m_job->m_points, false);
    design->SetName("Levelled");
    ASSERT_TRUE(list.Add(std::move(design)));
    const int natural = Model().GetModelNumber();
    const std::set<Corners> triangles = Stored(natural);
    ASSERT_FALSE(triangles.empty());
    // Starting from nothing, triangles found here after the command can only have come from the
    // copy.
    ASSERT_TRUE(Stored(2).empty());

    EXPECT_TRUE(Enabled(surfaceui::kCmdCopyTriangles));
    bool shown = false;
    uitest::WhenModal([&](wxDialog* d) {
        auto* dialog = dynamic_cast<CCopyTriToSurface*>(d);
        // A failed ASSERT leaves this lambda and not the test, so the flag set after it tells the
        // test body that the right dialog came up.
        ASSERT_NE(dialog, nullptr);
        shown = true;
        wxComboBox* from = dialog->FromBox();
        // The natural surface is found by the kind in its entry, so the test doesn't depend on the
        // name it has in the sample.
        for (unsigned k = 0; k < from->GetCount(); ++k)
            if (from->GetString(k).Contains("(Natural)")) from->SetValue(from->GetString(k));
        // The target is given by its bare name, without the kind in brackets that the From entry
        // carries.
        dialog->ToBox()->SetValue("Levelled");
        EXPECT_TRUE(uitest::SaveWindowShot(d, "TriangleAndPointCommands.copy-triangles",
                                           std::chrono::milliseconds(100)));
        dialog->OnOK();
    });
    ASSERT_TRUE(Run(surfaceui::kCmdCopyTriangles));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Stored(2), triangles);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(TriangleAndPointCommandsTest, CircularGridSavesAsThenLaysCirclesAboutThePivot)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    CPointDatabase& points = m_job->m_points;
    const std::string original = m_job->GetPathName();
    // The survey's size, against which both the refused runs and the original file are measured.
    const int survey = points.GetCount();

    // No pivot: told, nothing changes.
    EXPECT_TRUE(Enabled(surfaceui::kCmdCircularGrid));
    ASSERT_TRUE(Run(surfaceui::kCmdCircularGrid));
    EXPECT_EQ(m_prompt->LastText(), "Define a pivot point before running this option");
    EXPECT_EQ(points.GetCount(), survey);

    // The point nearest the middle is the pivot.
    const double cx = (points.GetMinX() + points.GetMaxX()) / 2;
    const double cy = (points.GetMinY() + points.GetMaxY()) / 2;
    // Starts with row 0 and moves on only for a point that is strictly nearer, so the first of two
    // equally near points is kept.
    std::int32_t pivot = 0;
    for (std::int32_t r = 1; r < points.GetCount(); ++r)
        if (std::hypot(points.GetX(r) - cx, points.GetY(r) - cy) <
            std::hypot(points.GetX(pivot) - cx, points.GetY(pivot) - cy))
            pivot = r;
    points.SetCode(pivot, "PIVOT");
    const double px = points.GetX(pivot), py = points.GetY(pivot);
    // Saved now, so that the original file is complete on disk before the job moves to a new path.
    ASSERT_TRUE(m_job->OnFileSave());

    // Save As abandoned: nothing changes.
    m_saveAsPath.clear();
    // Emptied, so the text checked next comes from this run and not from the one without a pivot.
    m_prompt->Clear();
    ASSERT_TRUE(Run(surfaceui::kCmdCircularGrid));
    EXPECT_EQ(m_prompt->LastText(), surface::kCircularGridNotSaved);
    EXPECT_EQ(points.GetCount(), survey);
    EXPECT_EQ(m_job->GetPathName(), original);

    // Saved as a new job first; the circles replace the survey there.
    m_saveAsPath = m_jobs.Path("pivot-grid.qrvdat");
    ASSERT_TRUE(Run(surfaceui::kCmdCircularGrid));
    EXPECT_EQ(m_job->GetPathName(), m_saveAsPath);
    // The original file is opened afresh and must still have all its points, which shows that the
    // grid went into the new job alone.
    EXPECT_EQ(PointsOnDisk(original), survey);
    int circles = 0, kept = 0;
    for (std::int32_t r = 0; r < points.GetCount(); ++r) {
        // No row may be left with a number of zero or less: the points that were replaced must be
        // gone and not merely marked.
        ASSERT_GT(points.GetPointNumber(r), 0) << r;
        // Points numbered from 10000 up are taken as the grid's, and those below as what is left
        // of the survey, which must be the pivot alone.
        if (points.GetPointNumber(r) >= 10000) {
            ++circles;
            EXPECT_EQ(points.GetLayerName(r), "INTERP");
            const double radius = std::hypot(points.GetX(r) - px, points.GetY(r) - py);
            // The distance from the pivot must be a multiple of 10: 49.9999999 rounds to 50 and
            // passes, while 47 is 3 away from 50 and fails.
            EXPECT_NEAR(radius, 10 * std::round(radius / 10), 1e-6);
        } else {
            ++kept;
            EXPECT_EQ(points.GetCode(r), "PIVOT");
        }
    }
    EXPECT_EQ(kept, 1);
    // The sample is 400 x 300: the circles within it, more than the first 14.
    EXPECT_GT(circles, 14 * 144);
    // At 144 points a circle, the lower bound is 14 x 144 = 2016. The upper bound is all the
    // circles in full, which must not be reached because the outer ones are cut by the edge of the
    // job.
    EXPECT_LT(circles, surface::kCircleCount * 144);
    EXPECT_GT(Model().GetTriangleCount(), circles);
    // The place is about 65.2 from the pivot, between the circles of 60 and 70, so its height has
    // to come from a triangle and not from a grid point.
    EXPECT_LT(std::fabs(Model().NaturalHeightAt(px + 55, py - 35)), 1e10);
    Shot(view, "TriangleAndPointCommands.circular-grid");
}

TEST_F(TriangleAndPointCommandsTest, NatToDsnCopiesHeightsEverywhereAndFormsTheDesignSurface)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    CPointDatabase& points = m_job->m_points;
    // A known height in each row, so any row that the command writes to can be told from one it
    // left alone.
    for (std::int32_t r = 0; r < points.GetCount(); ++r) points.SetDesignHeight(r, 7.0f);

    // No: nothing is cleared; the re-contour question is still asked.
    m_prompt->Clear();
    // No dialog answer is queued for this run, as a No to the first question means that the
    // sections question is not put.
    m_prompt->Script({platform::Answer::No, platform::Answer::No});
    ASSERT_TRUE(Run(fieldsui::kCmdNaturalToDesign));
    EXPECT_EQ(m_prompt->QuestionCount(), 2u);
    EXPECT_EQ(points.GetDesignHeight(0), 7.0);

    // Yes, "no" to the sections question, Yes to the contours.
    m_prompt->Clear();
    // These answer the two message questions. The sections question between them is a dialog of
    // its own, answered in the lambda below.
    m_prompt->Script({platform::Answer::Yes, platform::Answer::Yes});
    std::string asked;
    uitest::WhenModal([&](wxDialog* d) {
        auto* ask = dynamic_cast<CAskQuestion*>(d);
        ASSERT_NE(ask, nullptr);
        asked = ask->QuestionCtrl()->GetLabel().utf8_string();
        ask->AnswerCtrl()->SetValue("no");
        EXPECT_TRUE(uitest::SaveWindowShot(d, "TriangleAndPointCommands.nat-to-dsn",
                                           std::chrono::milliseconds(100)));
        uitest::Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(fieldsui::kCmdNaturalToDesign));
    EXPECT_EQ(asked, "Set points only in sections yes/no ? [yes]");
    EXPECT_EQ(
        m_prompt->Texts(),
        (std::vector<std::string>{"Any existing design heights will be overwritten. Are you sure?",
                                  "Do you wish to re-contour design surface?"}));
    // With "no" to the sections question the heights must be copied for each point, so none of the
    // 7.0 values may remain.
    for (std::int32_t r = 0; r < points.GetCount(); ++r)
        ASSERT_EQ(points.GetDesignHeight(r), points.GetHeight(r)) << r;
    CSurfaceParams* design =
        surface::FirstSurfaceOfKind(surface::GetSurfaceList(*m_job), surface::kSurfaceDesign);
    ASSERT_NE(design, nullptr);
    // Finding the surface in the list is not enough; its triangles must also have been written to
    // the job's storage.
    EXPECT_FALSE(Stored(design->GetNumber()).empty());
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(TriangleAndPointCommandsTest, SimpleThinningKeepsAboutTheNewSize)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    const int survey = m_job->m_points.GetCount();
    const std::string original = m_job->GetPathName();

    // "Create New Job" left ticked and its Save As abandoned: nothing goes.
    m_saveAsPath.clear();
    uitest::WhenModal([&](wxDialog* d) {
        auto* dialog = dynamic_cast<CDataThinning*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->CreateNewJobBox()->GetValue());
        EXPECT_EQ(dialog->ExistingSizeBox()->GetValue(), std::to_string(survey));
        // The new size starts out equal to the existing one, so the dialog proposes no thinning
        // until a smaller figure is typed.
        EXPECT_EQ(dialog->NewSizeBox()->GetValue(), std::to_string(survey));
        dialog->NewSizeBox()->SetValue("600");
        EXPECT_TRUE(uitest::SaveWindowShot(d, "TriangleAndPointCommands.simple-thinning",
                                           std::chrono::milliseconds(100)));
        uitest::Press(d, wxID_OK);
    });
    EXPECT_TRUE(Enabled(surfaceui::kCommandSimpleThinning));
    ASSERT_TRUE(Run(surfaceui::kCommandSimpleThinning));
    EXPECT_EQ(m_prompt->LastText(), CMinDistDataThinningDlg::kNotSaved);
    // OK was pressed with 600 typed in, yet without a new job to save into no point may be
    // removed.
    EXPECT_EQ(Live(), survey);

    // Saved as a new job, then thinned to about 600.
    m_saveAsPath = m_jobs.Path("thinned.qrvdat");
    // The second run puts up a new dialog, so an answer has to be queued for it as well.
    uitest::WhenModal([&](wxDialog* d) {
        auto* dialog = dynamic_cast<CDataThinning*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->NewSizeBox()->SetValue("600");
        uitest::Press(d, wxID_OK);
    });
    ASSERT_TRUE(Run(surfaceui::kCommandSimpleThinning));
    EXPECT_EQ(m_job->GetPathName(), m_saveAsPath);
    EXPECT_EQ(PointsOnDisk(original), survey);
    // Equal counts show that the removed points have left the table and are not just marked as
    // deleted.
    EXPECT_EQ(m_job->m_points.GetCount(), Live());
    // The thinning may miss the size asked for by up to two points either way.
    EXPECT_NEAR(Live(), 600, 2);
    // A triangulation has nearly two triangles for each point, less those lost along the outline,
    // so about 600 points should give well over 900.
    EXPECT_GT(Model().GetTriangleCount(), 900);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(TriangleAndPointCommandsTest, ClosestPointThinningRemovesPointsCloserThanTheDistance)
{
    CBrantlowView* view = Open();
    ASSERT_NE(view, nullptr);
    const int survey = m_job->m_points.GetCount();
    // Starts at a value no count can have, so a dialog that never came up fails the comparison
    // below.
    int counted = -1;
    uitest::WhenModal([&](wxDialog* d) {
        auto* dialog = dynamic_cast<CMinDistDataThinningDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ExistingSizeCtrl()->GetValue(), std::to_string(survey));
        // Unticked, so the thinning works on the opened job itself and the test needs no Save As
        // path.
        dialog->CreateNewJobCtrl()->SetValue(false);
        dialog->MinDistanceCtrl()->SetValue("12");
        uitest::Press(d, wxID_OK);
        // Read after the press but still inside the modal loop, while the dialog and its controls
        // exist. The box must hold a whole number, as stoi throws on anything else.
        counted = std::stoi(dialog->NewSizeCtrl()->GetValue().ToStdString());
    });
    EXPECT_TRUE(Enabled(surfaceui::kCommandClosestPointThinning));
    ASSERT_TRUE(Run(surfaceui::kCommandClosestPointThinning));
    CPointDatabase& points = m_job->m_points;
    const int left = points.GetCount();
    EXPECT_LT(left, survey);
    EXPECT_GT(left, 0);
    // The points left are the ones the dialog counted.
    EXPECT_EQ(left, counted);
    // Points have gone from under the old triangles, so the test also checks that the job still
    // has a surface afterwards.
    EXPECT_GT(Model().GetTriangleCount(), 0);
    Shot(view, "TriangleAndPointCommands.closest-point");
}

}  // namespace
