// The machine file dialogs driven for real: the GPS export's defaults by the
// job's unit, its enabling by georeference, the data-folder tree made twice
// and the folder browser cancelled, a Create that writes the file; the
// machine file import's Check Data before Import Data.
#include "tests/ui/TempJobFolder.h"
#include "tests/ui/UiTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Units.h"
#include "document/BrantlowDoc.h"
#include "export/TrimbleMachineExport.h"
#include "export/ui/ExportGPSDialog.h"
#include "fields/Field.h"
#include "fields/FieldJobPart.h"
#include "import/ui/ImportGPSDialog.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "kit/ui/SharedDialogs.h"
#include "surface/SurfaceJobParts.h"
#include "tests/ui/DialogDriving.h"

using core::kUnitFeet;

namespace {

using uitest::Choose;
using uitest::Enabled;
using uitest::Press;

// Each test gets its own job folder, in-memory settings and a new job, so no default or message
// carries over from the test before.
class TrimbleGpsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assert here skips the test body but still runs TearDown, which therefore has to
        // cope with a job that was never opened; resetting an empty pointer does nothing.
        ASSERT_TRUE(m_jobs.Make("gps-ui"));
        m_dir = m_jobs.Dir();
        platform::SetCurrentSettings(std::make_shared<platform::MemorySettings>());
        // The part is registered before the job is opened. The section test below keeps the same
        // order for the field part, and opens a second job for that reason.
        surface::RegisterSurfaceJobParts();
        m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("job.qrvdat");
        ASSERT_TRUE(m_doc);
        // Drops what opening the job may have said, so that a count of zero prompts later speaks
        // for the dialog alone.
        m_prompt->Clear();
    }
    void TearDown() override
    {
        // The chooser is set on the class, not on a dialog, so it would outlive the test. One
        // test's chooser captures the fixture and would be left pointing at a destroyed object.
        CExportGPSDialog::SetFolderChooserForTesting(nullptr);
        // The job is closed while its settings and its folder still exist.
        m_doc.reset();
        platform::SetCurrentSettings(nullptr);
        m_jobs.Remove();
    }
    // Gives an empty string both for an empty box and for an id that is missing or not a text box,
    // so a match with non-empty text also proves that the control is there.
    static std::string Value(wxWindow& dialog, int id)
    {
        auto* box = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
        return box ? std::string(box->GetValue().utf8_str()) : "";
    }

    uitest::TempJobFolder m_jobs;
    std::string m_dir;  // the job folder
    // The dialogs take this as a plain pointer. They are locals of the test bodies, so they are
    // gone before TearDown releases the job.
    std::unique_ptr<CBrantlowDoc> m_doc;
    platform::ScopedPrompt m_prompt;
};

TEST_F(TrimbleGpsDialogsTest, ExportDefaultsAndEnabling)
{
    // Set before the dialog is built: the checks below read the controls straight after the
    // constructor, with no call in between to refresh them.
    m_doc->m_nLengthUnit = kUnitFeet;
    CExportGPSDialog dialog(m_doc.get(), nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Export GPS");
    auto* feet = dynamic_cast<wxRadioButton*>(dialog.FindWindow(CExportGPSDialog::IDC_FEET));
    ASSERT_TRUE(feet);
    EXPECT_TRUE(feet->GetValue());
    EXPECT_EQ(Value(dialog, CExportGPSDialog::IDC_SPACING), "10.0");
    EXPECT_EQ(Value(dialog, CExportGPSDialog::IDC_CARD), "Card #1 from Brantlow");
    // The state before any choice: the UTM zone can be used and the state plane zone cannot.
    EXPECT_TRUE(Enabled(dialog, CExportGPSDialog::IDC_UTM_ZONE));
    EXPECT_FALSE(Enabled(dialog, CExportGPSDialog::IDC_ZONE));
    Choose(dialog, CExportGPSDialog::IDC_STATE_PLANE);
    EXPECT_FALSE(Enabled(dialog, CExportGPSDialog::IDC_UTM_ZONE));
    EXPECT_FALSE(Enabled(dialog, CExportGPSDialog::IDC_SOUTH));
    EXPECT_TRUE(Enabled(dialog, CExportGPSDialog::IDC_ZONE));
    EXPECT_TRUE(Enabled(dialog, CExportGPSDialog::IDC_ROTATE));
    // The rotate control was enabled by the step before, so finding it disabled now proves that
    // the choice switches it off and not just that it began that way.
    Choose(dialog, CExportGPSDialog::IDC_LATLON_MB);
    EXPECT_TRUE(Enabled(dialog, CExportGPSDialog::IDC_LAT));
    EXPECT_TRUE(Enabled(dialog, CExportGPSDialog::IDC_ROTATE_MANUAL));
    EXPECT_FALSE(Enabled(dialog, CExportGPSDialog::IDC_ROTATE));
    // Showing is needed for the picture only; the checks above work on a dialog that was never on
    // screen.
    dialog.Show();
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveScreenshot("ExportGPSDialog"));
    dialog.Hide();
}

TEST_F(TrimbleGpsDialogsTest, DataFolderTreeTwiceAndCancelled)
{
    CExportGPSDialog dialog(m_doc.get(), nullptr);
    // An empty path stands for a cancelled browser: there must be no message and no folder made.
    CExportGPSDialog::SetFolderChooserForTesting([](wxWindow*) { return std::string(); });
    Press(dialog, CExportGPSDialog::IDC_DATA_FOLDER);
    EXPECT_EQ(m_prompt->Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/AgGPS"));

    CExportGPSDialog::SetFolderChooserForTesting([this](wxWindow*) { return m_dir; });
    // The same button with a real folder makes the tree and reports it; the next press finds the
    // whole tree in place.
    Press(dialog, CExportGPSDialog::IDC_DATA_FOLDER);
    EXPECT_EQ(m_prompt->LastText(), exportfmt::kGpsFoldersSetUp);
    EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/AgGPS/Multiplane Designs"));
    Press(dialog, CExportGPSDialog::IDC_DATA_FOLDER);
    const std::string again = m_prompt->LastText();
    std::size_t lines = 0;
    // Counts one line for each folder that was there already. The closing sentence says "already
    // exist" without the s, so it is not counted, and the eleven include AgGPS itself.
    for (std::size_t at = again.find("already exists"); at != std::string::npos;
         at = again.find("already exists", at + 1))
        ++lines;
    EXPECT_EQ(lines, 11u);
    EXPECT_NE(again.find("Folder " + m_dir + "/AgGPS already exists\r\n"), std::string::npos);
    EXPECT_NE(again.find("One or more folders already exist\r\nPut .gps file into the 'Multiplane "
                         "Designs' folder"),
              std::string::npos);
}

TEST_F(TrimbleGpsDialogsTest, CreateWithoutAPathKeepsTheDialogOpen)
{
    CExportGPSDialog dialog(m_doc.get(), nullptr);
    // The handler is called directly because its return value is the outcome under test; the
    // message must send the user to Browse.
    EXPECT_EQ(dialog.OnCreateButton(), exportfmt::GpsExportOutcome::CannotCreate);
    EXPECT_NE(m_prompt->LastText().find("Browse"), std::string::npos);
}

TEST_F(TrimbleGpsDialogsTest, ImportNeedsCheckDataFirst)
{
    std::string path = BRANTLOW_TEST_DATA;
    path += "/trimble/machine_m.gps";
    // The dialog gets the path when it is built, but the import button stays disabled until the
    // file has been checked.
    CImportGPS dialog(m_doc.get(), path, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Import Trimble Machine File (*.gps)");
    EXPECT_FALSE(dialog.ImportButton()->IsEnabled());
    EXPECT_FALSE(Enabled(dialog, CImportGPS::IDC_ZONE));
    Press(dialog, CImportGPS::IDC_CHECK);
    EXPECT_TRUE(dialog.ImportButton()->IsEnabled());
    // The counts are shown with a leading space, which is part of the text compared; the height
    // has none.
    EXPECT_EQ(Value(dialog, CImportGPS::IDC_GRID_COUNT), " 12");
    EXPECT_EQ(Value(dialog, CImportGPS::IDC_VALID_COUNT), " 11");
    EXPECT_EQ(Value(dialog, CImportGPS::IDC_BENCH_COUNT), " 2");
    EXPECT_EQ(Value(dialog, CImportGPS::IDC_ENTERED_HEIGHT), "123.456");
    dialog.Show();
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveScreenshot("ImportGPSDialog"));
    dialog.Hide();
    EXPECT_TRUE(dialog.OnImportData());
    EXPECT_EQ(dialog.m_summary.status, import::ReadStatus::Imported);
    // The master bench, two benches, three track points and ten grid nodes.
    EXPECT_EQ(m_doc->m_points.GetCount(), 16);
}

TEST_F(TrimbleGpsDialogsTest, OneSectionOnlyOffersTheFieldsSections)
{
    // A job with a grading field of two square sections.
    fields::RegisterFieldJobPart();
    // The new job is opened before the assignment destroys the one from SetUp, so both exist for a
    // moment; a different file name keeps them apart in the shared folder.
    m_doc = m_jobs.OpenNewJob<CBrantlowDoc>("field.qrvdat");
    ASSERT_TRUE(m_doc);
    CField* field = fields::GetField(*m_doc);
    ASSERT_NE(field, nullptr);
    // Two squares of side 50 that meet at x = 50: the first spans x from 0 to 50, the second from
    // 50 to 100.
    for (double x0 : {0.0, 50.0}) {
        std::vector<int> v;
        for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 50, 0.0}, {x0 + 50, 50.0}, {x0, 50.0}})
            v.push_back(field->AddVertex(x, y));
        std::vector<std::uint16_t> links;
        // The remainder closes the ring: for k = 3 the link runs from the fourth corner back to
        // v[0].
        for (std::size_t k = 0; k < v.size(); ++k)
            links.push_back(static_cast<std::uint16_t>(field->AddLink(v[k], v[(k + 1) % 4])));
        field->AddSection(links);
    }
    field->SetSectionDefaults();
    // Read from the field, so the list is compared with what the field really holds.
    const int sections = field->GetSectionCount();

    CExportGPSDialog dialog(m_doc.get(), nullptr);
    auto* list = dynamic_cast<wxChoice*>(dialog.FindWindow(CExportGPSDialog::IDC_SECTION));
    auto* one = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportGPSDialog::IDC_ONE_SECTION));
    auto* lines = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CExportGPSDialog::IDC_SECTION_LINES));
    ASSERT_TRUE(list && one && lines);
    EXPECT_EQ(one->GetLabel(), "Export 1 Section Only");
    EXPECT_EQ(lines->GetLabel(), "Export Section Lines");
    ASSERT_EQ(static_cast<int>(list->GetCount()), sections);
    // The list numbers sections from 1 while its index starts at 0: index 0 reads "Section1".
    for (int s = 0; s < sections; ++s)
        EXPECT_EQ(list->GetString(static_cast<unsigned>(s)), wxString::Format("Section%d", s + 1));
    EXPECT_FALSE(list->IsEnabled());

    // Ticking the box opens the list; the pick and both boxes reach the export.
    one->SetValue(true);
    // SetValue changes the tick without sending an event, so the click's event is built and sent
    // by hand; otherwise the dialog's handler would not run and the list would stay disabled.
    wxCommandEvent tick(wxEVT_CHECKBOX, CExportGPSDialog::IDC_ONE_SECTION);
    tick.SetEventObject(one);
    tick.SetInt(1);
    one->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(list->IsEnabled());
    list->SetSelection(sections - 1);
    lines->SetValue(true);
    // Copies the controls into the export options. The section is stored as the zero-based list
    // index, so the last of two sections gives 1.
    ASSERT_TRUE(dialog.ReadControls());
    EXPECT_TRUE(dialog.m_export.m_options.oneSectionOnly);
    EXPECT_EQ(dialog.m_export.m_options.section, sections - 1);
    EXPECT_TRUE(dialog.m_export.m_options.sectionLines);
    dialog.Show();
    uitest::Pump();
    EXPECT_TRUE(uitest::SaveScreenshot("ExportGPSDialog.oneSection"));
    dialog.Hide();
}

}  // namespace
