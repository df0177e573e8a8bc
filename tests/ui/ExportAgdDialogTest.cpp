// The "Export AGD" dialog driven in its modal loop: surfaces listed as
// "name (kind)", the grid estimate, the state plane radio switching the
// controls, OK writing the file of the chosen surface; a file that cannot
// be written keeps it open; the Ditch Assist variant hides what its file
// does not use and writes its text file; the command is registered.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/BrantlowDoc.h"
#include "document/ui/BrantlowDocument.h"
#include "shell/JobOpening.h"
#include "export/DitchAssistExport.h"
#include "export/AgdExport.h"
#include "export/ui/ExportAgdDialog.h"
#include "export/ui/ExportCommands.h"
#include "export/ui/ExportUiSupport.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/CommandRegistry.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/FormTri.h"
#include "surface/SurfaceJobParts.h"
#include "surface/SurfaceParams.h"
#include "surface/SurfaceParamsList.h"
#include "tests/ui/DialogDriving.h"

namespace export_agd_dialog_test {

using exportui::RegisterExportCommands;
using kit::IDCANCEL_RESULT;
using kit::IDOK_RESULT;

namespace {

using uitest::Choose;
using uitest::Press;
using uitest::Text;

using Dialog = CExportAGD;

// Builds a job of nine points and two triangulated surfaces, then runs the export dialog's modal
// loop against it. Most tests queue a lambda with CallAfter before DoModal, and the loop runs it
// to set controls, press OK and note whether the dialog stayed open; a refused OK has to be
// followed by Cancel or DoModal does not return. The command test cannot reach its dialog
// beforehand, so a timer finds it among the open windows. Outcomes are read from the written
// files, the dialog's public fields and the recorded prompt text.
class ExportAgdDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.Make("agd-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        surface::RegisterSurfaceJobParts();
        m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("job.qrvdat");
        ASSERT_TRUE(m_doc);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Numbers run 1 to 9, with j changing fastest: i = 1, j = 1 gives point 5 at
                // 500010, 6900010 with height 51. The triangle lists below refer to these numbers,
                // so changing the loops changes the surfaces. Only point 1 carries "MB".
                const int n = 3 * i + j + 1;
                m_doc->AddPoint("0", n, 500000.0 + 10 * i, 6900000.0 + 10 * j, 50.0f + i,
                                n == 1 ? "MB" : "", "", 0, 1e15f, 1e15f, 49.0f, 0, 0, true);
            }
        // Ground uses points 1, 2, 4 and 5; Finished uses 1 to 6. Kind 0 is listed as "Natural"
        // and kind 1 as "Design". The surface numbers 1 and 3 differ from the list positions 0 and
        // 1, so a test can tell a number from a position.
        AddSurface(0, 1, "Ground", {{1, 4, 5}, {1, 5, 2}});
        AddSurface(1, 3, "Finished", {{1, 4, 5}, {1, 5, 2}, {2, 5, 6}, {2, 6, 3}});
        // Drops anything recorded during setup, so the tests see only messages from their own
        // steps.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The chooser lasts beyond a test, and the one set by a test below refers to a local of
        // that test's body, which is already gone by now.
        exportui::SetExportFileChooserForTesting(nullptr);
        m_doc.reset();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    void AddSurface(int kind, int number, const std::string& name,
                    const std::vector<std::array<int, 3>>& triangles)
    {
        uitest::StoreSurface(*m_doc, kind, number, name, triangles);
    }
    static std::string Read(const std::string& path)
    {
        // Binary mode keeps the carriage returns, which the search for "\r\n-2" relies on.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    std::unique_ptr<CBrantlowDoc> m_doc;
    platform::ScopedPrompt m_prompt;
};

TEST_F(ExportAgdDialogTest, OkWritesTheFileOfTheChosenSurface)
{
    const std::string path = m_dir + "/design.agd";
    // Returns the path only when asked for "agd", so a request with another extension would leave
    // the box without it and fail the check after Browse.
    exportui::SetExportFileChooserForTesting(
        [&](wxWindow*, const std::string& extension, const std::string&) {
            return extension == "agd" ? path : "";
        });
    Dialog dialog(m_doc.get(), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Export AGD");
    dialog.CallAfter([&] {
        uitest::Pump();
        auto* surfaces = dynamic_cast<wxChoice*>(dialog.FindWindow(Dialog::IDC_SURFACES));
        ASSERT_NE(surfaces, nullptr);
        ASSERT_EQ(surfaces->GetCount(), 2u);
        EXPECT_EQ(surfaces->GetString(0), "Ground (Natural)");
        EXPECT_EQ(surfaces->GetString(1), "Finished (Design)");
        EXPECT_EQ(dynamic_cast<wxChoice*>(dialog.FindWindow(Dialog::IDC_STATE_ZONES))->GetCount(),
                  138u);
        // The UTM label belongs to the Ditch Assist variant, where the radio that would name the
        // zone box is hidden.
        EXPECT_FALSE(dialog.FindWindow(Dialog::IDC_LABEL_UTM)->IsShown());
        EXPECT_TRUE(
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(Dialog::IDC_DEFAULT_CODES))->GetValue());
        // The state plane radio swaps which controls take input.
        Choose(dialog, Dialog::IDC_STATE_PLANE);
        EXPECT_TRUE(dialog.FindWindow(Dialog::IDC_STATE_ZONES)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(Dialog::IDC_UTM_ZONE)->IsEnabled());
        Choose(dialog, Dialog::IDC_UTM);
        EXPECT_TRUE(dialog.FindWindow(Dialog::IDC_UTM_ZONE)->IsEnabled());
        // The grid estimate: extents 0..20 by 0..20 at 5 gives 6 x 6.
        Choose(dialog, Dialog::IDC_USE_GRID);
        EXPECT_TRUE(dialog.FindWindow(Dialog::IDC_GRID_DISTANCE)->IsEnabled());
        // SetValue, unlike ChangeValue, sends a text event, and the estimate is expected to follow
        // at once. The extents are those of all nine points, not of Ground, whose corners span
        // only 10 by 10. The 6 per side is one more than the five positions 0, 5, 10, 15 and 20.
        Text(dialog, Dialog::IDC_GRID_DISTANCE)->SetValue("5");
        EXPECT_EQ(Text(dialog, Dialog::IDC_NUMBER_POINTS)->GetValue(), "36");
        // Also returns the export to the surface's own corners; the line count checked after the
        // dialog closes depends on it.
        Choose(dialog, Dialog::IDC_EXISTING_POINTS);
        EXPECT_FALSE(dialog.FindWindow(Dialog::IDC_GRID_DISTANCE)->IsEnabled());
        // The point coordinates suit the southern hemisphere: a northing of 6900000 lies 3100000
        // metres below the equator's 10000000, about 28 degrees south.
        Choose(dialog, Dialog::IDC_SOUTH);
        Press(dialog, Dialog::IDC_BROWSE);
        EXPECT_EQ(Text(dialog, Dialog::IDC_EXPORT_FILE)->GetValue(), path);
        // SetSelection sends no event, so the choice reaches the export only if the dialog reads
        // the list when OK is pressed.
        surfaces->SetSelection(1);
        uitest::Pump();
        EXPECT_TRUE(uitest::SaveScreenshot("ExportAgdDialog"));
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    // This is the surface's number in the job, not its list position, which is 1.
    EXPECT_EQ(dialog.m_nSurface, 3);
    EXPECT_TRUE(m_prompt->Saw("File " + path + " created")) << m_prompt->LastText();
    const std::string text = Read(path);
    // Header, the bench, then the other five corners of the design surface.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
    EXPECT_NE(text.find(",0MB,"), std::string::npos);
    // A line starting with -2 fits a latitude near -28; with the northern setting the same
    // northing would give a positive latitude.
    EXPECT_NE(text.find("\r\n-2"), std::string::npos) << "southern hemisphere";
}

// A name typed into the box keeps its case and gets ".agd" once.
TEST_F(ExportAgdDialogTest, ANameTypedWithoutTheExtensionGetsIt)
{
    Dialog dialog(m_doc.get(), nullptr);
    dialog.CallAfter([&] {
        uitest::Pump();
        // No chooser is set in this test: the name is typed straight into the box, with a capital
        // and a space that must survive in the file name.
        Text(dialog, Dialog::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(m_dir + "/Field A"));
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/Field A.agd"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Field A"));
    EXPECT_TRUE(m_prompt->Saw("File " + m_dir + "/Field A.agd created")) << m_prompt->LastText();
}

TEST_F(ExportAgdDialogTest, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    Dialog dialog(m_doc.get(), nullptr);
    bool stillOpen = false;
    dialog.CallAfter([&] {
        uitest::Pump();
        // The "missing" folder is not created, so opening the file fails although the name itself
        // is valid.
        Text(dialog, Dialog::IDC_EXPORT_FILE)
            ->ChangeValue(wxString::FromUTF8(m_dir + "/missing/x.agd"));
        Press(dialog, wxID_OK);
        uitest::Pump();
        // Taken before Cancel, which closes the dialog and would hide whether OK had left it open.
        stillOpen = dialog.IsShown();
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(m_prompt->LastText().find("could not be created"), std::string::npos)
        << m_prompt->LastText();
}

TEST_F(ExportAgdDialogTest, AZoneOrGridDistanceItCannotTakeKeepsTheDialogOpenAndSaysWhy)
{
    const std::string path = m_dir + "/refused.agd";
    const std::string zoneMessage = "The UTM zone must be a whole number from 1 to 60.";
    const std::string distanceMessage = "The grid distance must be a number from 0.01 to 100000.";
    // Each row is one OK press. The zone rows cover trailing text, an empty box and the first
    // number past 60; the distance rows cover words, an empty box and a value under 0.01. The last
    // two rows must be written, which shows that the refusals come from the values and not from
    // the setup.
    const struct {
        const char* zone;
        bool grid;
        const char* distance;
        std::string message;  // empty: written
    } cases[] = {
        {"55a", false, "", zoneMessage},
        {"", false, "", zoneMessage},
        {"61", false, "", zoneMessage},
        {"55", true, "ten", distanceMessage},
        {"55", true, "", distanceMessage},
        {"55", true, "0.001", distanceMessage},
        {"55", false, "ten", ""},  // the distance is not used without the grid
        {"55", true, "5", ""},
    };
    for (const auto& c : cases) {
        // The rows share one path. Without this, the file written by the row with the unused "ten"
        // would still be there for the final row and make its check pass by itself.
        std::filesystem::remove(path);
        m_prompt->Clear();
        Dialog dialog(m_doc.get(), nullptr);
        bool stillOpen = false;
        dialog.CallAfter([&] {
            uitest::Pump();
            Text(dialog, Dialog::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(path));
            Text(dialog, Dialog::IDC_UTM_ZONE)->ChangeValue(c.zone);
            Choose(dialog, c.grid ? Dialog::IDC_USE_GRID : Dialog::IDC_EXISTING_POINTS);
            // ChangeValue fills the box even while it is disabled, so without the grid "ten"
            // really is there when OK is pressed and has to be ignored.
            Text(dialog, Dialog::IDC_GRID_DISTANCE)->ChangeValue(c.distance);
            Press(dialog, wxID_OK);
            uitest::Pump();
            stillOpen = dialog.IsShown();
            // An accepted row has already ended the loop through OK; a refused one needs Cancel,
            // or DoModal would not return.
            if (stillOpen) Press(dialog, wxID_CANCEL);
        });
        // The result is not compared, since stillOpen already separates the accepted rows from the
        // refused ones.
        dialog.DoModal();
        if (c.message.empty()) {
            EXPECT_FALSE(stillOpen) << c.zone << " " << c.distance;
            EXPECT_TRUE(std::filesystem::exists(path)) << c.zone << " " << c.distance;
        } else {
            EXPECT_TRUE(stillOpen) << c.zone << " " << c.distance;
            EXPECT_EQ(m_prompt->LastText(), c.message) << c.zone << " " << c.distance;
            EXPECT_FALSE(std::filesystem::exists(path)) << c.zone << " " << c.distance;
        }
    }
    // The Ditch Assist variant reads its zone the same way.
    Dialog ditch(m_doc.get(), nullptr, Dialog::Mode::DitchAssist);
    bool stillOpen = false;
    ditch.CallAfter([&] {
        uitest::Pump();
        Text(ditch, Dialog::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(path));
        // Contains a digit but is not a number as a whole, so picking out the 5 would be wrong.
        // The file from the last table row still exists here, so this part checks the dialog and
        // the message, not the path.
        Text(ditch, Dialog::IDC_UTM_ZONE)->ChangeValue("zone 5");
        Press(ditch, wxID_OK);
        uitest::Pump();
        stillOpen = ditch.IsShown();
        Press(ditch, wxID_CANCEL);
    });
    EXPECT_EQ(ditch.DoModal(), IDCANCEL_RESULT);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(m_prompt->LastText(), zoneMessage);
}

TEST_F(ExportAgdDialogTest, TheDitchAssistVariantHidesWhatItsFileDoesNotUseAndWritesItsText)
{
    const std::string path = m_dir + "/ditch.txt";
    Dialog dialog(m_doc.get(), nullptr, Dialog::Mode::DitchAssist);
    EXPECT_TRUE(dialog.IsDitchAssist());
    EXPECT_EQ(dialog.GetTitle(), "TXT File for Ditch Assist");
    dialog.CallAfter([&] {
        uitest::Pump();
        // The zone is always UTM and the points are not gridded in this variant, so the radios,
        // the state zone list and the grid controls go, while the zone box and the hemisphere
        // stay.
        for (int id :
             {int(Dialog::IDC_UTM), int(Dialog::IDC_STATE_PLANE), int(Dialog::IDC_STATE_ZONES),
              int(Dialog::IDC_EXISTING_POINTS), int(Dialog::IDC_USE_GRID),
              int(Dialog::IDC_GRID_DISTANCE), int(Dialog::IDC_NUMBER_POINTS),
              int(Dialog::IDC_LABEL_GRID), int(Dialog::IDC_LABEL_NUMBER)})
            EXPECT_FALSE(dialog.FindWindow(id)->IsShown()) << id;
        for (int id :
             {int(Dialog::IDC_UTM_ZONE), int(Dialog::IDC_NORTH), int(Dialog::IDC_LABEL_UTM),
              int(Dialog::IDC_DEFAULT_CODES), int(Dialog::IDC_CONTOURS)})
            EXPECT_TRUE(dialog.FindWindow(id)->IsShown()) << id;
        // The controls that remain sit 40 pixels apart, at 100, 140 and 180. Moving one in the
        // layout means changing these numbers and rechecking the fit below.
        EXPECT_EQ(dialog.FindWindow(Dialog::IDC_EXPORT_FILE)->GetPosition().y, 100);
        EXPECT_EQ(dialog.FindWindow(Dialog::IDC_SURFACES)->GetPosition().y, 140);
        EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetPosition().y, 180);
        // The variant is 300 pixels tall, and what it shows lies inside it, none over another.
        EXPECT_EQ(dialog.GetSize().GetHeight(), 300);
        // Child rectangles are relative to the client area, so the comparison starts at 0, 0 and
        // leaves out the title bar that the height of 300 includes.
        const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
        std::vector<wxRect> shown;
        for (wxWindow* child : dialog.GetChildren())
            if (child->IsShown()) {
                const wxRect r = child->GetRect();
                EXPECT_TRUE(client.Contains(r))
                    << child->GetId() << " at " << r.y << "+" << r.height
                    << " outside the client area of height " << client.height;
                // Each visible control is compared with those already collected, so every pair is
                // tested once. Hidden controls are skipped and may lie under visible ones.
                for (const wxRect& other : shown)
                    EXPECT_FALSE(other.Intersects(r)) << child->GetId();
                shown.push_back(r);
            }
        Text(dialog, Dialog::IDC_EXPORT_FILE)->ChangeValue(wxString::FromUTF8(path));
        Text(dialog, Dialog::IDC_UTM_ZONE)->ChangeValue("56");
        dynamic_cast<wxChoice*>(dialog.FindWindow(Dialog::IDC_SURFACES))->SetSelection(1);
        uitest::Pump();
        EXPECT_TRUE(uitest::SaveScreenshot("ExportAgdDitchAssist"));
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK_RESULT);
    // The dialog object outlives its modal loop, so the values OK stored can still be read here.
    EXPECT_EQ(dialog.m_options.path, path);
    EXPECT_EQ(dialog.m_options.utmZone, 56);
    EXPECT_EQ(dialog.m_nSurface, 3);
    // The text file of the chosen design, written before the dialog closed.
    EXPECT_TRUE(std::filesystem::exists(path)) << m_prompt->LastText();
    EXPECT_EQ(m_prompt->LastText(), "File " + path + " created");
}

TEST_F(ExportAgdDialogTest, TheDitchAssistCommandRunsTheVariantAndThenItsOwnExport)
{
    RegisterExportCommands();
    const std::string job = m_dir + "/empty.qrvdat";
    ASSERT_TRUE(CreateEmptyJobFile(job));
    // The command works on a document taken from its context, so this test opens its own job
    // instead of using the fixture's, whose surfaces have triangles.
    CBrantlowDocument document;
    ASSERT_TRUE(document.OnOpenDocument(job));
    std::string title;
    bool variant = false;
    // kit::Run creates the dialog and blocks in its modal loop, so nothing can be queued on it in
    // advance. Timer events still arrive inside that loop, which lets this handler find the
    // dialog.
    wxTimer robot;
    robot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsShown() && title.empty()) {
                title = d->GetTitle().utf8_string();
                variant = d->IsDitchAssist();
                Text(*d, Dialog::IDC_EXPORT_FILE)
                    ->ChangeValue(wxString::FromUTF8(m_dir + "/ditch.txt"));
                // Queued rather than pressed here, so the walk over the top-level windows is
                // finished before a press can close one of them. The pointer is captured by value
                // because d ends with this if statement.
                d->CallAfter([d] {
                    Press(*d, wxID_OK);
                    // If OK closed the dialog there is nothing to cancel; if it stayed open, this
                    // is what lets kit::Run return.
                    if (d->IsModal()) Press(*d, wxID_CANCEL);
                });
            }
    });
    robot.Start(30);
    kit::Context context{nullptr, &document, nullptr};
    // True here does not mean that a file was written: this run ends in Cancel.
    EXPECT_TRUE(kit::Run(exportfmt::kCommandExportDitchAssist, context));
    robot.Stop();
    EXPECT_EQ(title, "TXT File for Ditch Assist");
    EXPECT_TRUE(variant);
    // The job has no triangles: the export says so, writes nothing and
    // leaves the dialog open (closed here with Cancel).
    EXPECT_EQ(m_prompt->LastText(), "There are no triangles");
    // The job folder exists and the path is usable, so the missing file is due to the refused
    // export.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/ditch.txt"));
}

TEST_F(ExportAgdDialogTest, TheCommandIsRegistered)
{
    // The other tests build the dialog directly; only those that go through the command registry
    // need this call.
    RegisterExportCommands();
    EXPECT_TRUE(kit::IsRegistered(exportfmt::kCommandExportAgd));
}

}  // namespace

}  // namespace export_agd_dialog_test
