// The Topcon civil export dialog driven in its modal loop: the surface boxes
// list the job's natural and design surfaces, OK writes the ticked files
// after the base path in their order, the chosen surface is the one written,
// a job without surfaces never shows the dialog, and the command is
// registered.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/StringStore.h"
#include "document/BrantlowDoc.h"
#include "export/TopconCivilExport.h"
#include "export/ui/ExportCommands.h"
#include "export/ui/ExportTopconCivilDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/ui/DialogDriving.h"

namespace export_topcon_civil_dialog_test {

using exportui::RegisterExportCommands;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using uitest::Press;
using uitest::Tick;

using Dialog = CExportTopconCivilDialog;

// Drives the dialog against a fresh nine-point job with one string, and each test adds or removes
// the surfaces it needs before creating the dialog. Where the dialog is expected to open, a
// callback queued beforehand works the controls inside the modal loop, and the results are checked
// after DoModal returns. The checks cover the list of written paths, the files on disk and the
// recorded prompts. The file chooser is replaced by a function shared by the whole class, so it is
// reset after every test.
class ExportTopconCivilDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("civil-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("job.qrvdat");
        ASSERT_TRUE(m_doc);
        m_prompt->Clear();
        // A 3 x 3 grid of points, a bench mark among them.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Point n = 3 * i + j + 1 lies at (10 * i, 10 * j), so point 6 is at (10, 20). The
                // triangles and the string below use these numbers.
                const int n = 3 * i + j + 1;
                m_doc->AddPoint("0", n, 10.0 * i, 10.0 * j, 50.0f + i, n == 1 ? "MB" : "", "", 0,
                                1e15f, 1e15f, 49.0f, 0, 0, true);
            }
        auto* store = new CStringStore("lines");
        // The store is given the job's points before vertices are added by point number. Points 1,
        // 5 and 9 form the diagonal of the grid, and this string gives the lines export something
        // to write.
        store->SetPointDatabase(&m_doc->m_points);
        store->AddStringEx("s", 0, 0, 1, 1, "", 1, 1, "");
        for (int v : {1, 5, 9}) store->AddVertex(v, 0);
        m_doc->AddStringsToFolder(store, 0, 0);
    }
    void TearDown() override
    {
        // The chooser is static and one test's version captures the fixture, so leaving it set
        // would let a later dialog call into a destroyed object.
        Dialog::SetFileChooserForTesting(nullptr);
        m_doc.reset();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Dereferences without a check, so it may be called only while the document is open and has
    // its surface list.
    CSurfaceParamsList& List() { return *surface::GetSurfaceList(*m_doc); }
    // A surface of the kind, number and name with its triangles stored.
    void AddSurface(int kind, int number, const std::string& name,
                    const std::vector<std::array<int, 3>>& triangles)
    {
        uitest::StoreSurface(*m_doc, kind, number, name, triangles);
    }
    // Gives null both when no window has the id and when the window is not a choice box, so
    // callers test the result before use.
    static wxChoice* Box(wxWindow& dialog, int id)
    {
        return dynamic_cast<wxChoice*>(dialog.FindWindow(id));
    }
    // The error_code overload does not throw. For a missing file it returns the largest uintmax_t
    // value, so a size comparison fails instead of ending the test with an exception.
    static std::uintmax_t Size(const std::string& path)
    {
        std::error_code ec;
        return std::filesystem::file_size(path, ec);
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    std::unique_ptr<CBrantlowDoc> m_doc;
    platform::ScopedPrompt m_prompt;
};

TEST_F(ExportTopconCivilDialogTest, OkWritesTheTickedFilesOfTheChosenSurface)
{
    // Kind 0 fills the natural box and kind 1 the design box. The two natural surfaces differ in
    // triangle count so that the file size can tell which one was exported.
    AddSurface(0, 1, "Ground", {{1, 2, 5}});
    AddSurface(0, 2, "Ground 2", {{1, 2, 5}, {2, 3, 6}, {2, 6, 5}, {4, 5, 8}});
    AddSurface(1, 3, "Finished", {{1, 2, 5}, {1, 5, 4}});
    // Stands in for the file dialog, which would otherwise wait for a user when the browse button
    // is pressed. The path has no extension because each export adds its own ending.
    Dialog::SetFileChooserForTesting([this] { return m_dir + "/field"; });
    Dialog dialog(m_doc.get(), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Export Topcon Civil");
    int result = 0;
    std::string progress;
    dialog.CallAfter([&] {
        uitest::Pump();
        wxChoice* natural = Box(dialog, Dialog::IDC_NATURAL_SURFACE);
        wxChoice* design = Box(dialog, Dialog::IDC_DESIGN_SURFACE);
        ASSERT_NE(natural, nullptr);
        ASSERT_NE(design, nullptr);
        ASSERT_EQ(natural->GetCount(), 2u);
        EXPECT_EQ(natural->GetString(0), "Ground");
        EXPECT_EQ(natural->GetString(1), "Ground 2");
        EXPECT_EQ(natural->GetSelection(), 0);
        ASSERT_EQ(design->GetCount(), 1u);
        EXPECT_EQ(design->GetStringSelection(), "Finished");
        // The casts give the braced list a single element type, since the dialog's ids and
        // wxID_CANCEL come from different enumerations.
        for (int id : {int(Dialog::IDC_EXPORT_FILE_NAME), int(Dialog::IDC_FILE_NAME),
                       int(Dialog::IDC_PROGRESS), int(wxID_CANCEL)})
            EXPECT_NE(dialog.FindWindow(id), nullptr) << id;
        EXPECT_EQ(dialog.FindWindow(Dialog::IDC_EXPORT_SECTION_LINES)->GetLabel(),
                  "Export Section Lines");
        Press(dialog, Dialog::IDC_EXPORT_FILE_NAME);
        // Moves off the default first entry, so a dialog that ignored the choice would write
        // Ground and miss the size check. SetSelection sends no event, so the dialog has to read
        // the box itself.
        natural->SetSelection(1);
        for (int id :
             {Dialog::IDC_EXPORT_POINTS, Dialog::IDC_EXPORT_NATURAL, Dialog::IDC_EXPORT_DESIGN,
              Dialog::IDC_EXPORT_STRINGS, Dialog::IDC_EXPORT_BENCHMARKS})
            Tick(dialog, id);
        uitest::Pump();
        EXPECT_TRUE(uitest::SaveScreenshot("ExportTopconCivilDialog"));
        Press(dialog, wxID_OK);
        // Read straight after OK has been handled; it holds the last step's text, and benchmarks
        // are the last of the five files.
        progress = dialog.m_strProgress;
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK_RESULT);
    EXPECT_EQ(dialog.m_strFileName, m_dir + "/field");
    const std::string base = m_dir + "/field";
    const std::vector<std::string> expected = {base + "_points.pt3", base + "_natural.tn3",
                                               base + "_design.tn3", base + "_lines.ln3",
                                               base + "_controls.gc3"};
    // Compares order as well as content: points, natural, design, lines, then controls.
    EXPECT_EQ(dialog.Written(), expected);
    for (const auto& path : expected) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(progress, "Creating Benchmarks File");
    // Ground 2: 7 corners and 4 triangles (the 22-byte headers of 3 blocks).
    EXPECT_EQ(Size(base + "_natural.tn3"), 428u + 3 * 22 + 7 * 24 + 7 * 4 + 4 * 36);
    // The design uses corners 1, 2, 4 and 5 and two triangles: 428 + 66 + 96 + 16 + 72 = 678
    // bytes. By the same sum Ground 2 takes 834 and Ground, with three corners and one triangle,
    // would take 614. Only points used as corners count, not all nine.
    EXPECT_EQ(Size(base + "_design.tn3"), 428u + 3 * 22 + 4 * 24 + 4 * 4 + 2 * 36);
}

TEST_F(ExportTopconCivilDialogTest, NothingTickedOrSectionLinesAloneWriteNothing)
{
    // One surface is enough to let the dialog open, as a job with none is refused before that.
    AddSurface(0, 1, "Ground", {{1, 2, 5}});
    Dialog dialog(m_doc.get(), nullptr);
    bool stillOpen = false;
    dialog.CallAfter([&] {
        uitest::Pump();
        dynamic_cast<wxTextCtrl*>(dialog.FindWindow(Dialog::IDC_FILE_NAME))
            ->ChangeValue(wxString::FromUTF8(m_dir + "/none"));
        Tick(dialog, Dialog::IDC_EXPORT_SECTION_LINES);
        Press(dialog, wxID_OK);
        // Told, and open for another choice.
        stillOpen = dialog.IsModal();
        // EndModal is valid only while the dialog is modal, hence the test; without the call
        // DoModal would not return.
        if (stillOpen) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dialog.Written().empty());
    // A job without a field has no section lines, and is told so.
    EXPECT_TRUE(m_prompt->Saw(exportfmt::kNoSectionLines)) << m_prompt->LastText();
    std::size_t files = 0;
    // Adds one for every entry except the job file, so a file written under any ending would be
    // noticed.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.path().filename() != "job.qrvdat";
    EXPECT_EQ(files, 0u);
}

TEST_F(ExportTopconCivilDialogTest, AJobWithoutSurfacesIsRefused)
{
    List().RestoreSnapshot(CSurfaceParamsList::Snapshot{});  // no surface at all
    ASSERT_EQ(List().GetCount(), 0);
    Dialog dialog(m_doc.get(), nullptr);
    // No callback is queued, so DoModal has to return by itself; a dialog that did open would wait
    // here for a user.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(m_prompt->Saw("No Triangulated surfaces are present - Aborting"))
        << m_prompt->LastText();
}

TEST_F(ExportTopconCivilDialogTest, TheCommandIsRegistered)
{
    // Registration is called explicitly, so the check does not depend on another test having done
    // it.
    RegisterExportCommands();
    EXPECT_TRUE(kit::IsRegistered(exportfmt::kCommandExportCivil));
}

}  // namespace

}  // namespace export_topcon_civil_dialog_test
