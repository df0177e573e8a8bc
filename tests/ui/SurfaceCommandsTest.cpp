// The surface commands and tools under the real dialogs: automatic surfaces
// without a view, the copy-triangles dialog, the boundary offset with its
// worker, and the thinning dialog's values.
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "document/ui/BrantlowDocument.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "surface/FormTri.h"
#include "surface/SurfaceForming.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParamsList.h"
#include "surface/ui/BoundaryOffsetDlg.h"
#include "surface/ui/CopyTriToSurfaceDlg.h"
#include "surface/ui/DataThinningDlg.h"
#include "surface/ui/SurfaceCommands.h"
#include "tests/ui/TempJobFolder.h"

using surfaceui::RegisterSurfaceCommands;

namespace {

// Runs surface commands and drives their dialogs against a real job file in a temporary folder,
// with settings kept in memory and questions answered by a scripted prompt. A test adds points,
// and where needed triangles or surfaces, then either runs a command through kit::Run or builds a
// dialog, fills its boxes and calls its handlers directly, with no modal loop. Results are read
// from the job, its storage, the dialog's return code and the messages the prompt saw. The
// accessors reach into the open document, so what they return must not be used after the document
// is released in TearDown.
class SurfaceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("surface-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        m_prompt = std::make_shared<platform::ScriptedPrompt>();
        platform::SetCurrentPrompt(m_prompt);
        // The surface parts are registered before the job is created and opened, because List and
        // Model dereference what those parts hold for this job.
        surface::RegisterSurfaceJobParts();
        RegisterSurfaceCommands();
        m_frame = new wxFrame(nullptr, wxID_ANY, "surfaces");
        m_frame->Show();
        const std::string job = m_dir + "/job.qrvdat";
        ASSERT_TRUE(CBrantlowDoc::CreateJobFile(job));
        m_doc = std::make_unique<CBrantlowDocument>();
        ASSERT_TRUE(m_doc->OnOpenDocument(job));
    }
    void TearDown() override
    {
        // The document goes first, while the frame, prompt, settings and job folder it was opened
        // with still exist.
        m_doc.reset();
        // Destroy only queues a top-level window for deletion; the Pump that follows lets the
        // event loop delete it before the next test.
        m_frame->Destroy();
        uitest::Pump();
        platform::SetCurrentPrompt(nullptr);
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }

    CBrantlowDoc& Job() { return m_doc->GetJob(); }
    CSurfaceParamsList& List() { return *surface::GetSurfaceList(Job()); }
    FormTri& Model() { return *surface::GetWorkingModel(Job()); }

    // n x n points 10 apart from (x0, y0), numbered from 1.
    void AddGrid(int n, double x0 = 0, double y0 = 0, bool design = false)
    {
        // The inner loop runs along y, so a point's number is i * n + j + 1. With n = 5 the
        // corners are 1 at (0, 0), 5 at (0, 40), 21 at (40, 0) and 25 at (40, 40); the tests name
        // points by these numbers.
        int number = 1;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                Job().AddPoint("0", number++, x0 + 10.0 * i, y0 + 10.0 * j,
                               static_cast<float>(50 + 0.02 * i + 0.01 * j), "NS", "", 0, 1e15f,
                               1e15f, design ? 51.0f : 1e15f, 0, 0, false);
        // Done once for the whole grid, before a test or dialog looks up a point by its number.
        Job().m_points.RebuildIndexes(nullptr);
    }
    // Adds a surface with a chosen number rather than the next free one. The list takes ownership,
    // and a failed ASSERT here leaves only this helper, so the calling test would carry on.
    void AddSurface(int kind, int number, const std::string& name)
    {
        auto s = std::make_unique<CSurfaceParams>();
        s->Setup(static_cast<std::uint16_t>(kind), static_cast<std::uint16_t>(number),
                 Job().m_points, false);
        s->SetName(name);
        ASSERT_TRUE(List().Add(std::move(s)));
    }
    // Reads a surface's triangles back from storage through a separate FormTri, so the working
    // model is neither consulted nor changed. Being a set, the result ignores the order of the
    // triangles but not the order of corners within one. The result of ReadModel is not looked at:
    // a surface with nothing stored gives an empty set, which the copy test relies on for surface
    // 3.
    std::set<std::tuple<int, int, int>> Stored(int number)
    {
        FormTri copy;
        copy.SetDocument(FormTriDocument{&Job().m_points, &Job().m_attributes, &Job().m_layers});
        copy.SetStorage(Job().GetSurfaceStorage(), "", "", "");
        copy.SetModelNumber(number);
        copy.ReadModel(false);
        std::set<std::tuple<int, int, int>> out;
        for (int s = 0; s < copy.GetTriangleCount(); ++s)
            out.insert({copy.GetP0(s), copy.GetP1(s), copy.GetP2(s)});
        return out;
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;
    // Shared with the platform, so a test can still queue answers and read messages after the
    // prompt has been installed.
    std::shared_ptr<platform::ScriptedPrompt> m_prompt;
    // A plain pointer because wxWidgets deletes the frame itself after Destroy.
    wxFrame* m_frame = nullptr;
    std::unique_ptr<CBrantlowDocument> m_doc;
};

TEST_F(SurfaceCommandsTest, AutomaticSurfacesRunWithoutAView)
{
    // Covers commands this test does not run as well, so a missing registration is reported by its
    // id.
    for (int id : {surfaceui::kCmdFormModel, surfaceui::kCmdCalculateContours,
                   surfaceui::kCmdAutocreateSurfaces, surfaceui::kCmdCopyTriangles,
                   surfaceui::kCmdBoundaryOffset})
        EXPECT_TRUE(kit::IsRegistered(id)) << id;
    AddGrid(30, 500000, 6200000, true);
    // The null third member is the view: the commands have to work from the frame and document
    // alone.
    kit::Context context{m_frame, m_doc.get(), nullptr};
    ASSERT_TRUE(kit::Run(surfaceui::kCmdAutocreateSurfaces, context));
    ASSERT_EQ(List().GetCount(), 3);
    // A full triangulation of 30 by 30 points has 29 * 29 * 2 = 1682 triangles, so 1000 leaves
    // room for some being left out.
    EXPECT_GT(Model().GetTriangleCount(), 1000);
    // Model 3 has been stored too, but the working model must end on surface 1.
    EXPECT_EQ(Model().GetModelNumber(), 1);
    EXPECT_TRUE(Job().GetSurfaceStorage()->OpenStream("contour1"));
    EXPECT_TRUE(Job().GetSurfaceStorage()->OpenStream("model3"));

    // Calculate contours, answered No: formed but not linked again.
    Job().GetSurfaceStorage()->DestroyElement("contour1");
    m_prompt->Script(platform::Answer::No);
    ASSERT_TRUE(kit::Run(surfaceui::kCmdCalculateContours, context));
    EXPECT_TRUE(m_prompt->Saw("Contours have been calculated"));
    // The stream was removed just before the run, so finding it here would mean the run had
    // written it in spite of the No.
    EXPECT_FALSE(Job().GetSurfaceStorage()->OpenStream("contour1"));
    // Answers are queued before the command, since the question comes up while Run is still
    // working.
    m_prompt->Script(platform::Answer::Yes);
    ASSERT_TRUE(kit::Run(surfaceui::kCmdCalculateContours, context));
    EXPECT_TRUE(Job().GetSurfaceStorage()->OpenStream("contour1"));
}

TEST_F(SurfaceCommandsTest, CopyTrianglesDialogChoosesSurfacesByWholeNames)
{
    AddGrid(4);
    Model().SetModelNumber(1);
    Model().SetSurfaceKind(0);
    // In a 4 by 4 grid points 1, 2, 5 and 6 are the corners of the first cell. The two triangles
    // split it along the edge 2-5, so a complete copy holds exactly two.
    Model().AddTriangle(1, 2, 5);
    Model().AddTriangle(2, 6, 5);
    ASSERT_EQ(Model().WriteModel(), 0);
    List().SurfaceByNumber(1)->SetName("Surface1");
    // Both added names begin with "Surface1", so a match on the beginning of a name could pick the
    // wrong surface.
    AddSurface(1, 2, "Surface10");
    AddSurface(1, 3, "Surface1 copy");

    {
        CCopyTriToSurface dialog(&Job(), m_frame);
        // Called by hand, as the dialog is never shown; it fills the boxes the next lines check.
        dialog.OnInitDialog();
        ASSERT_EQ(dialog.FromBox()->GetCount(), 3u);
        EXPECT_TRUE(dialog.RemoveBox()->GetValue());
        dialog.FromBox()->SetValue("Surface1 (Natural)");
        dialog.ToBox()->SetValue("Surface10 (Design)");
        dialog.OnOK();
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(Stored(2).size(), 2u);
        EXPECT_TRUE(Stored(3).empty());
        // The copy changes stored triangles, so it must also leave the working model's edge cache
        // marked as out of date.
        EXPECT_FALSE(Model().m_edgeCacheValid);
    }
    {
        // Typed: "Surface1" is Surface1, never Surface10 or "Surface1 copy".
        CCopyTriToSurface dialog(&Job(), m_frame);
        dialog.OnInitDialog();
        dialog.FromBox()->SetValue("Surface10");
        dialog.ToBox()->SetValue("Surface1 copy");
        dialog.RemoveBox()->SetValue(false);
        dialog.OnOK();
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(Stored(3).size(), 2u);
        // Surface1 takes no part in this second copy and keeps its two triangles.
        EXPECT_EQ(Stored(1).size(), 2u);
    }
    struct Case {
        const char* from;
        const char* to;
        // The first pair uses a name that every surface name starts with, the second one that is a
        // letter short. Both would be found if part of a name were enough.
        const char* message;
    } cases[] = {{"Surface", "Surface10", "From surface not found"},
                 {"Surface1", "Surface1 cop", "To surface not found"}};
    for (const Case& c : cases) {
        // Without this, a message from the round before could satisfy Saw.
        m_prompt->Clear();
        CCopyTriToSurface dialog(&Job(), m_frame);
        dialog.OnInitDialog();
        dialog.FromBox()->SetValue(c.from);
        dialog.ToBox()->SetValue(c.to);
        dialog.OnOK();
        // A refused copy ends the dialog with Cancel, unlike the boundary offset dialog below,
        // which is expected to stay open.
        EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL) << c.message;
        EXPECT_TRUE(m_prompt->Saw(c.message)) << c.message;
    }
    // Only the target, Surface10, is locked; the source stays unlocked, so the refusal can come
    // only from the surface to be written.
    List().SurfaceByNumber(2)->SetLocked(1);
    m_prompt->Clear();
    CCopyTriToSurface dialog(&Job(), m_frame);
    dialog.OnInitDialog();
    dialog.FromBox()->SetValue("Surface1");
    dialog.ToBox()->SetValue("Surface10");
    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
    EXPECT_TRUE(m_prompt->Saw("Surface to set is locked - command aborted"));
}

TEST_F(SurfaceCommandsTest, BoundaryOffsetAddsOffsetPointsFromTheNextThousand)
{
    AddGrid(5);  // points 1..25 over 0..40
    // The store is handed to the job by AddStringsToFolder, and the test does not delete it.
    auto* store = new CStringStore();
    store->SetName("bound");
    store->SetPointDatabase(&Job().m_points);
    store->AddString("o1", 0, 0, 0);
    // Walks round the grid's corners and back to the start: (0, 0), (40, 0), (40, 40), (0, 40),
    // (0, 0). The closing vertex counts, which is why five points are added and not four.
    for (int p : {1, 21, 25, 5, 1}) store->AddVertex(p, 0);
    Job().AddStringsToFolder(store, 0, 0);

    CBoundaryOffset dialog(&Job(), m_frame);
    dialog.OnInitDialog();
    // The highest number in use is 25, so the dialog suggests the next full thousand.
    EXPECT_EQ(dialog.NumberBox()->GetValue(), "1000");
    ASSERT_EQ(dialog.BoundaryBox()->GetCount(), 1u);
    EXPECT_EQ(dialog.BoundaryBox()->GetString(0), "folder: bound id: o1");
    EXPECT_EQ(dialog.BoundaryBox()->GetSelection(), 0);
    dialog.DistanceBox()->SetValue("5");
    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog.m_pointsAdded, 5);
    // Left at the next free number: 1000 + 5.
    EXPECT_EQ(dialog.m_pointNumber, 1005);
    CPointDatabase& points = Job().m_points;
    EXPECT_EQ(points.GetCount(), 30);
    for (int n = 1000; n < 1005; ++n) {
        // FindPoint gives a record index, negative when the number is missing, so it is checked
        // before the record is read.
        const std::int32_t r = points.FindPoint(n, false);
        ASSERT_GE(r, 0) << n;
        EXPECT_EQ(points.GetCode(r), "offset");
        const double x = points.GetX(r), y = points.GetY(r);
        // Both coordinates must lie outside 0..40. A corner moved away from only one of its two
        // edges would fail one of these checks.
        EXPECT_TRUE(x < 0 || x > 40) << x;
        EXPECT_TRUE(y < 0 || y > 40) << y;
    }
    EXPECT_EQ(m_prompt->Count(), 0u);
}

TEST_F(SurfaceCommandsTest, BoundaryOffsetFailuresKeepTheDialogOpen)
{
    AddGrid(3);
    {
        // No boundary strings, boundary source: nothing is selected.
        CBoundaryOffset dialog(&Job(), m_frame);
        dialog.OnInitDialog();
        // Gives the return code a known start, so a later wxID_OK could only have come from OnOK.
        dialog.SetReturnCode(0);
        dialog.DistanceBox()->SetValue("2");
        dialog.OnOK();
        EXPECT_TRUE(m_prompt->Saw("No boundary string exists."));
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
    }
    {
        // The current surface has no triangles.
        m_prompt->Clear();
        CBoundaryOffset dialog(&Job(), m_frame);
        dialog.OnInitDialog();
        dialog.SetReturnCode(0);
        // Switches the source from boundary strings to the triangles of the current surface.
        dialog.SurfaceButton()->SetValue(true);
        dialog.DistanceBox()->SetValue("2");
        dialog.OnOK();
        EXPECT_TRUE(m_prompt->Saw("Error Occurred !!"));
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
        // The 3 by 3 grid's nine points are still the only ones.
        EXPECT_EQ(Job().m_points.GetCount(), 9);
    }
    {
        // The current surface's outer edge.
        m_prompt->Clear();
        Model().SetModelNumber(1);
        // The triangles are put in the working model without being written to storage. They cover
        // the cell of points 1, 2, 4 and 5 and share the edge 2-4, so the outer edge is 1, 4, 5, 2
        // and back to 1: five vertices, five new points, 9 + 5 = 14 in the job.
        Model().AddTriangle(1, 4, 2);
        Model().AddTriangle(2, 4, 5);
        CBoundaryOffset dialog(&Job(), m_frame);
        dialog.OnInitDialog();
        dialog.SurfaceButton()->SetValue(true);
        dialog.DistanceBox()->SetValue("2");
        dialog.OnOK();
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(dialog.m_pointsAdded, 5);
        EXPECT_EQ(Job().m_points.GetCount(), 14);
    }
}

TEST_F(SurfaceCommandsTest, DataThinningDialogShowsAndTakesItsValues)
{
    CDataThinning dialog(&Job(), m_frame);
    dialog.m_createNewJob = 1;
    dialog.m_existingSize = 1271;
    dialog.m_newSize = 1271;
    dialog.TransferDataToWindow();
    EXPECT_TRUE(dialog.CreateNewJobBox()->GetValue());
    // The existing size is for information only and cannot be typed over.
    EXPECT_FALSE(dialog.ExistingSizeBox()->IsEnabled());
    EXPECT_EQ(dialog.ExistingSizeBox()->GetValue(), "1271");
    dialog.NewSizeBox()->SetValue("600");
    dialog.CreateNewJobBox()->SetValue(false);
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(dialog.m_newSize, 600);
    EXPECT_EQ(dialog.m_createNewJob, 0);
    dialog.NewSizeBox()->SetValue("six hundred");
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    // Text that is not a number makes the transfer fail and leaves the last good value in place.
    EXPECT_EQ(dialog.m_newSize, 600);
}

}  // namespace
